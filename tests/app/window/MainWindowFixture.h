// The real main window on the offscreen platform with a private data folder,
// scripted prompts and a settings file the test seeds.
#pragma once

#include <QAction>
#include <QApplication>

#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>

#include "app/popups/ShellWindows.h"
#include "app/window/MainWindow.h"
#include "model/FeedBuffer.h"
#include "model/LiveClasses.h"
#include "model/LiveModel.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "store/SessionDatabase.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/Controls.h"
#include "tests/support/RecordedFeed.h"
#include "tests/support/WidgetFixture.h"
#include "windows/frame/host/LayoutWidget.h"
#include "windows/replay/ReplayRemoteWindow.h"

#include <QTimer>

// The replay remote's window, once "Remote Control" made it (the window is
// registered under its class).
inline TfrmReplayRemote* RemoteWindowOf(TfrmMainWindow& Main) {
  const auto* W = dynamic_cast<const TLayoutWidget*>(Main.Windows().Registry.Window("TfrmReplayRemote"));
  return W ? static_cast<TfrmReplayRemote*>(W->Widget()) : nullptr;
}

class TMainWindowTest : public TWidgetTest {
 public:
  // The recorded Sebring session decoded into the model; its named classes
  // in list order.
  static std::vector<std::string> DecodeSebringClasses() {
    DecodeRecordedFeed(KorvaneFeedsDir(), "2009_Sebring_ALMS_Session_4.txt");
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    std::vector<std::string> Names;
    for (const auto& C : ClassList)
      if (!C.Name.empty()) Names.push_back(C.Name);
    return Names;
  }

 protected:
  void SetUp() override {
    TWidgetTest::SetUp();
    ResetModel();
    Clock = 0;
  }
  void TearDown() override {
    Main.reset();
    CloseSessionDatabase();
    ResetModel();
    TWidgetTest::TearDown();
  }
  static void ResetModel() {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    ResetLiveModel();
    ResetSessionInfo();
    TrackData = TTrackData();
    PositionOrder.assign(1, TScoreboard());
    FeedBuffer.clear();
  }
  // The main settings file; a feed address where nothing listens unless told.
  void Seed(const std::string& Text, const std::string& Port = "1") {
    std::ofstream(PathOf("korvane.ini")) << "[Primary]\nAddr=127.0.0.1\nPort=" << Port << "\n" << Text;
  }
  TMainWindowSetup Setup(std::vector<std::string> Args = {}) {
    TMainWindowSetup S;
    S.ExecutablePath = PathOf("bin/korvane");
    S.Arguments = {S.ExecutablePath};
    for (std::string& A : Args) S.Arguments.push_back(A);
    S.Prompts = &Prompts;
    S.FeedPassMs = 40;
    const std::string Dir = DataDir;
    S.SetupDataFolder = [Dir] {
      TDataFolderResult R;
      R.DataFolder = Dir + "/";
      R.SettingsBase = Dir + "/korvane";
      return R;
    };
    S.Clock = [this] { return Clock += 1.0; };
    return S;
  }
  TfrmMainWindow& Create(std::vector<std::string> Args = {}) {
    Main.reset();  // one copy of the program on the data folder at a time
    Main = std::make_unique<TfrmMainWindow>(Setup(std::move(Args)));
    return *Main;
  }
  TfrmMainWindow& Start(std::vector<std::string> Args = {}) {
    Create(std::move(Args));
    Show(*Main, 1000, 700);
    return *Main;
  }
  // A new user's program without a feed, its session in a new session file
  // of its data folder.
  void StartOverSessionFile(const std::string& Name) {
    Seed("");
    Start({"-offline"});
    ResetModel();
    LiveSession.TimeFactor = 1;
    ASSERT_TRUE(OpenSessionDatabase(PathOf(Name), true));
  }
  // Closes the window answering "Close Korvane?" Yes and "Save Settings" No.
  void CloseQuietly() {
    if (!Main || Main->ShutDownDone() || !Main->isVisible()) return;
    Prompts.Expect(TPromptAnswer::Button(TPromptResult::Yes));
    Prompts.Expect(TPromptAnswer::Button(TPromptResult::No));
    Main->close();
  }
  QAction* Action(const char* Name) const { return Main->Item(Name); }

  double Clock = 0;
  std::unique_ptr<TfrmMainWindow> Main;
};
