// Closing the real main window: the close question, a docked tab, the
// progress captions with their seconds, the session save rule, and a
// shut-down while the input thread reads and the processing thread decodes.
#include "MainWindowFixture.h"

#include "engine/input/FeedServer.h"
#include "model/CompetitorRecords.h"
#include "model/DebugLog.h"
#include "model/LiveCars.h"
#include "app/window/AnnouncementList.h"
#include "store/SnapshotFiles.h"

#include <QPointer>
#include <QTabWidget>

#include <atomic>

#include "app/popups/ShellWindows.h"
#include "platform/ui/Dock.h"

#include <chrono>
#include <condition_variable>
#include <thread>

namespace {

class ShutdownTest : public TMainWindowTest {
 protected:
  // The captions from the first shut-down caption on.
  std::vector<std::string> ClosingCaptions() const {
    std::vector<std::string> Out;
    bool In = false;
    for (const std::string& C : Main->CaptionHistory()) {
      In = In || C.rfind("Korvane closing...", 0) == 0;
      if (In) Out.push_back(C);
    }
    return Out;
  }
};

TEST_F(ShutdownTest, NoKeepsEverythingRunning) {
  Seed("");
  Start({"-offline"});
  Prompts.Expect(TPromptAnswer::Button(TPromptResult::No));
  Main->close();
  EXPECT_TRUE(Main->isVisible());
  EXPECT_FALSE(Main->ShutDownDone());
  EXPECT_TRUE(Main->tmrDisplay->isActive());
  EXPECT_TRUE(ClosingCaptions().empty());
  EXPECT_EQ(Prompts.Asked().back().Text, "Close Korvane?");
  CloseQuietly();
}

TEST_F(ShutdownTest, NoToSaveSettingsGoesStraightToTheTrackMap) {
  Seed("");
  Start({"-offline"});
  const auto Before = std::filesystem::last_write_time(PathOf("korvane.ini"));
  Prompts.Expect(TPromptAnswer::Button(TPromptResult::Yes));
  Prompts.Expect(TPromptAnswer::Button(TPromptResult::No));
  Main->close();
  EXPECT_TRUE(Main->ShutDownDone());
  EXPECT_EQ(ClosingCaptions(), (std::vector<std::string>{
                                   "Korvane closing... Saving settings...",
                                   "Korvane closing... Saving settings... Closing Input - 1.000",
                                   "Korvane closing... Input Thread Terminated. 2.000",
                                   "Korvane closing... Saving settings... Saving Track Map - 3.000",
                                   "Korvane closing... Settings Saved. - 4.000",
                               }));
  EXPECT_EQ(std::filesystem::last_write_time(PathOf("korvane.ini")), Before);
  EXPECT_TRUE(SessionDatabase == nullptr || !SessionDatabase->IsOpen());
}

TEST_F(ShutdownTest, YesRestartsTheSecondsAndWritesTheSettings) {
  Seed("");
  Start({"-offline"});
  Action("mnuTowFilter")->setChecked(true);
  Prompts.Expect(TPromptAnswer::Button(TPromptResult::Yes));
  Prompts.Expect(TPromptAnswer::Button(TPromptResult::Yes));
  Main->close();
  const std::vector<std::string> C = ClosingCaptions();
  const auto Has = [&](const std::string& Text) { return std::find(C.begin(), C.end(), Text) != C.end(); };
  EXPECT_TRUE(Has("Korvane closing... Saving settings... Saving Program Settings - 1.000"));
  EXPECT_TRUE(Has("Korvane closing... Saving settings... Saving Track Map - 2.000"));
  EXPECT_EQ(IniFile(PathOf("korvane.ini")).ReadString("frmMain", "mnuTowFilter", ""), "1");
}

// The shut-down's own save path: the snapshot under the automatic name
// beside the open session database and the track's default lap, only for a
// session that saw a green or yellow flag.
TEST_F(ShutdownTest, SessionWithCarsIsSavedOnlyWhenSeen) {
  for (const bool Seen : {false, true}) {
    SCOPED_TRACE(Seen ? "seen" : "not seen");
    Seed("");
    Start({"-offline"});
    {
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      LiveCompetitors.resize(1);
      LiveCompetitors[0].Number = LiveCompetitors[0].CarNumber = "7";
      LiveCompetitors[0].LastName = "Lee";
      LiveSession.EventName = "Twelve Hours";
      LiveSession.RunName = "Race";
      TrackData.Venue = "SEB";
      TrackData.TrackName = "Sebring";
    }
    const std::string File = PathOf("Databases/Twelve Hours_SEB_Race.bin");
    const std::string Lap = PathOf("Sebring_DefaultLap.lap");
    std::filesystem::remove(File);
    std::filesystem::remove(Lap);
    Main->Core().SessionSeen = Seen;
    CloseQuietly();
    EXPECT_EQ(std::filesystem::exists(File), Seen);
    EXPECT_EQ(std::filesystem::exists(Lap), Seen);
    const std::string Said = Main->Announcements->Text();
    EXPECT_EQ(Said.find("Session Saved " + File + " (") != std::string::npos, Seen) << Said;
    EXPECT_EQ(Said.find("NOT Saved"), std::string::npos) << Said;
    const std::vector<std::string> C = ClosingCaptions();
    EXPECT_EQ(std::any_of(C.begin(), C.end(),
                          [](const std::string& T) { return T.find("Saving Session - ") != std::string::npos; }),
              Seen);
    if (Seen) {
      // The file is the session: it loads back with its car.
      Main.reset();
      ResetModel();
      ASSERT_TRUE(LoadSessionFile(File, nullptr).Ok);
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      ASSERT_EQ(LiveCompetitors.size(), 1u);
      EXPECT_EQ(LiveCompetitors[0].Number, "7");
    }
    Main.reset();
    ResetModel();
  }
}

// A save that cannot write its file is announced and logged in the
// program's diagnostic log (opened at start-up in the log folder), and the
// shut-down goes on to its end.
TEST_F(ShutdownTest, AFailedSessionSaveIsAnnouncedAndLogged) {
  Seed("");
  Start({"-offline"});
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    LiveCompetitors.resize(1);
    LiveSession.RunName = "Race";
    TrackData.TrackName = "Sebring";
  }
  // Directories where the two files should go: neither can be replaced.
  const std::string File = PathOf("Databases/Race.bin");
  std::filesystem::create_directories(File + "/inside");
  std::filesystem::create_directories(PathOf("Sebring_DefaultLap.lap/inside"));
  Main->Core().SessionSeen = true;
  CloseQuietly();
  EXPECT_TRUE(Main->ShutDownDone());
  std::vector<std::string> Lines;
  {
    std::ifstream In(PathOf("Logfiles/DebugLog.txt"), std::ios::binary);
    for (std::string L; std::getline(In, L);) Lines.push_back(L);
  }
  ASSERT_FALSE(Lines.empty()) << "no diagnostic log in the log folder";
  for (const std::string& L : Lines) EXPECT_TRUE(L.ends_with("\r")) << L;
  const std::string Said = Main->Announcements->Text();
  EXPECT_NE(Said.find("Session NOT Saved " + File), std::string::npos) << Said;
  EXPECT_NE(Said.find("ERROR: Default Lap NOT Saved " + PathOf("Sebring_DefaultLap.lap")), std::string::npos) << Said;
  const auto Logged = [&](const std::string& Text) {
    return std::any_of(Lines.begin(), Lines.end(), [&](const std::string& L) { return L.find(Text) != std::string::npos; });
  };
  EXPECT_TRUE(Logged("*** Save Session " + File));
  EXPECT_TRUE(Logged("*** Error in SaveDefaultLapFile"));
  EXPECT_TRUE(Main->Core().SessionSeen);  // a failed save leaves it set
}

TEST_F(ShutdownTest, DockedTabYesClosesOnlyTheTabAllShutsDown) {
  Seed("");
  Start({"-offline"});
  if (Action("mnuDisableDocking")->isChecked()) Action("mnuDisableDocking")->trigger();
  // A real tool window, docked by the docking layer into a tab of its own.
  const auto NewWindow = [](const char* Name, const char* Caption) {
    auto* W = new QWidget;
    W->setObjectName(Name);
    W->setWindowTitle(Caption);
    W->resize(300, 200);
    MakeToolWindow(*W);
    W->show();
    return W;
  };
  std::unique_ptr<QWidget> Docked(NewWindow("frmRunningOrder", "Running Order"));
  ASSERT_TRUE(DockWindow(*Docked, Main->Windows().MasterSite()));
  ASSERT_EQ(Main->pgMaster->count(), 2);
  QPointer<QWidget> Sheet = Main->pgMaster->currentWidget();
  ASSERT_NE(Sheet.data(), Main->tabDefault);
  ASSERT_EQ(Docked->parentWidget(), Sheet.data());
  Prompts.Expect(TPromptAnswer::Button(TPromptResult::Yes));
  Main->close();
  EXPECT_FALSE(Main->ShutDownDone());
  EXPECT_EQ(Prompts.Asked().back().Text, "Close Tab Running Order (Yes)? or Close Application (All)?");
  // The window itself is closed, floating at its undocked size; its tab
  // and tab sheet are gone.
  EXPECT_EQ(Main->pgMaster->count(), 1);
  EXPECT_EQ(Docked->parentWidget(), nullptr);
  EXPECT_TRUE(Docked->isWindow());
  EXPECT_FALSE(Docked->isVisible());
  EXPECT_EQ(Docked->size(), QSize(300, 200));
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(Sheet.isNull());
  // Shown again it floats; "Undock All" has nothing to bring back.
  Docked->show();
  EXPECT_TRUE(Docked->isWindow());

  // Still docked when the window goes, it goes with it.
  QPointer<QWidget> Other = NewWindow("frmPitLaneMonitor", "Pit Lane");
  ASSERT_TRUE(DockWindow(*Other, Main->Windows().MasterSite()));
  Prompts.Expect(TPromptAnswer::Button(TPromptResult::Cancel));
  Main->close();
  EXPECT_EQ(Main->pgMaster->count(), 2);
  Prompts.Expect(TPromptAnswer::Button(TPromptResult::All));
  Prompts.Expect(TPromptAnswer::Button(TPromptResult::No));
  Main->close();
  EXPECT_TRUE(Main->ShutDownDone());
  Main.reset();
  delete Other.data();
}

TEST_F(ShutdownTest, WhileTheInputThreadReadsAndTheProcessingThreadDecodes) {
  const auto Lines = TFeedServer::ReadFeedLines(std::string(KORVANE_FEEDS_DIR) + "/2009_Sebring_ALMS_Session_4.txt");
  ASSERT_GT(Lines.size(), 1000u);
  // The feed waits until the processing thread is chosen: a slow start-up
  // would otherwise let the main thread's pump decode the whole feed first,
  // leaving the processing thread nothing to start for.
  TFeedServer Server;
  Server.AddHold();
  Server.AddLines(Lines);
  Server.SetPace(50, 1);
  Server.Start();
  Seed("", std::to_string(Server.Port()));
  Start();
  Main->Core().Options.UseThread = true;
  Server.Release();
  ASSERT_TRUE(QTest::qWaitFor([&] { return Server.LinesSent() > 2000; }, 60000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return Main->Core().ProcessInputThreadActive(); }, 60000));
  TInputThread* Thread = Main->Feed().FeedInputThread();
  ASSERT_NE(Thread, nullptr);
  CloseQuietly();
  EXPECT_TRUE(Main->ShutDownDone());
  EXPECT_FALSE(Main->Core().ProcessInputThreadActive());
  EXPECT_FALSE(Thread->Running());
  Server.Stop();
}

// The input thread stuck on the model's lock (another thread holds it until
// the diagnostic line is written): the shut-down waits for it only as long as
// its limit, writes the diagnostic line while the thread still runs and
// closes; the thread ends once the lock is free. With its socket open the
// thread cannot end while the lock is held (its last status record reads the
// session under that lock), so the order does not depend on the machine.
TEST_F(ShutdownTest, HeldInputThreadIsWaitedForOnlyUntilTheLimit) {
  std::mutex M;
  std::condition_variable Changed;
  bool Locked = false, Diagnosed = false, RunningWhenDiagnosed = false;
  std::atomic<TInputThread*> Watched{nullptr};
  std::vector<std::string> Lines;
  const auto Sink = [&](std::string_view Line) {
    std::lock_guard<std::mutex> L(M);
    Lines.emplace_back(Line);
    if (Lines.back().find("did not end within") != std::string::npos) {
      Diagnosed = true;
      const TInputThread* T = Watched.load();
      RunningWhenDiagnosed = T && T->Running();
    }
    Changed.notify_all();
  };
  const auto Feed = TFeedServer::ReadFeedLines(std::string(KORVANE_FEEDS_DIR) + "/2009_Sebring_ALMS_Session_4.txt");
  TFeedServer Server;
  Server.AddLines(Feed);
  Server.SetPace(5, 1);
  Server.Start();
  Seed("", std::to_string(Server.Port()));
  TMainWindowSetup S = Setup();
  S.InputStopLimitMs = 300;
  Main = std::make_unique<TfrmMainWindow>(std::move(S));
  Show(*Main, 1000, 700);
  // In place of the program's diagnostic log, opened by the start-up.
  const TDebugLogSink Old = SetDebugLogSink(Sink);
  TInputThread* Thread = Main->Feed().FeedInputThread();
  ASSERT_NE(Thread, nullptr);
  Watched = Thread;
  ASSERT_TRUE(QTest::qWaitFor([&] { return Thread->LinesReceived() > 200; }, 60000));
  Main->tmrDisplay->stop();
  // The holder gives the lock back at the diagnostic line; its own limit only
  // keeps a shut-down that waits without limit from hanging the test (the
  // thread then ends first and no line is written).
  std::thread Holder([&] {
    std::unique_lock<std::mutex> L(M);
    std::lock_guard<std::recursive_mutex> Model(FeedBufferLock);
    Locked = true;
    Changed.notify_all();
    Changed.wait_for(L, std::chrono::minutes(2), [&] { return Diagnosed; });
  });
  {
    std::unique_lock<std::mutex> L(M);
    Changed.wait(L, [&] { return Locked; });
  }
  // The thread blocks on the held lock with its next line; a thread that is
  // only reading would end within the limit. No events are served
  // meanwhile: a timer of the window could wait for the held lock too. The
  // poll's bound only keeps a broken thread from hanging the test.
  bool Blocked = false;
  for (int Poll = 0; Poll < 60000 && !Blocked; ++Poll) {
    Blocked = Thread->WaitingForBuffer();
    if (!Blocked) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_TRUE(Blocked);
  CloseQuietly();
  Holder.join();
  SetDebugLogSink(Old);
  EXPECT_TRUE(Main->ShutDownDone());
  EXPECT_TRUE(Diagnosed);
  EXPECT_TRUE(RunningWhenDiagnosed);
  {
    std::lock_guard<std::mutex> L(M);
    const auto It = std::find_if(Lines.begin(), Lines.end(), [](const std::string& X) {
      return X.find("did not end within") != std::string::npos;
    });
    ASSERT_NE(It, Lines.end());
    EXPECT_EQ(*It, "*** Shut-down: the input thread did not end within 0.3 s; closing without waiting for it.");
  }
  // Freed, the thread ends; the window's release does not hang.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !Thread->Running(); }, 60000));
  Main.reset();
  Server.Stop();
}

}  // namespace
