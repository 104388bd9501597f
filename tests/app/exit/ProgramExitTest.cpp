// The program's end, on the real program: a process runs the program's own
// run (the application, the main window, the message loop) over a data
// folder of its own, with the record feed from a loopback feed, the supplier
// feed connected to a loopback supplier, the record relay listening with a
// peer on it and many windows open, and is then ended by File > "Exit", by
// the main window's close button or by a signal. Every time the process
// ends by itself, its feeds' peers see their connections closed, the
// settings are saved and the session is stored.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTcpSocket>
#include <QTimer>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/window/MainWindow.h"
#include "app/window/Program.h"
#include "engine/input/MenuItemStates.h"
#include "engine/input/RelayServer.h"
#include "model/CompetitorRecords.h"
#include "model/FeedBuffer.h"
#include "model/LiveCars.h"
#include "tests/engine/input/FeedServer.h"
#include "tests/engine/input/SupplierServer.h"
#include "tests/support/ScriptedPrompts.h"
#include "tests/support/TestEnvironment.h"
#include "tools/feed-sim/RaceGenerator.h"
#include "windows/supplier/AKSWindow.h"

namespace {

enum class TEnd { Menu, CloseButton, Terminate, Interrupt };

// The menu items of the windows a user has open on the pit wall.
constexpr const char* kWindows[] = {"mnuFastestSplits", "mnuTrapSpeeds", "mnuLineAudit", "mnuFlagTimes",
                                    "mnuLapTimes",      "mnuBestLaps",   "mnuLapChart",  "mnuAKSV2"};

// The child: the program's run, driven as a user drives it. It writes
// "ready" to Ready once the feeds are up and the windows open, then ends
// itself as the case says (a signal comes from the parent). Its lines on
// Report: the questions the program asked, then "end <code>".
[[noreturn]] void RunChild(TEnd End, const std::string& Folder, uint16_t SupplierPort, int Ready, int Report) {
  static TScriptedPrompts Prompts;
  if (End == TEnd::Menu || End == TEnd::CloseButton) {
    Prompts.Expect(TPromptAnswer::Button(TPromptResult::Yes));  // "Close Korvane?"
    Prompts.Expect(TPromptAnswer::Button(TPromptResult::Yes));  // "Save Settings"
  }
  static QTcpSocket* RelayPeer = nullptr;
  TProgramRun Run;
  Run.Configure = [Folder](TMainWindowSetup& S) {
    S.Prompts = &Prompts;
    S.FeedPassMs = 40;
    S.SetupDataFolder = [Folder] {
      TDataFolderResult R;
      R.DataFolder = Folder + "/";
      R.SettingsBase = Folder + "/korvane";
      return R;
    };
  };
  Run.Started = [=](TfrmMainWindow& Main) {
    for (const char* Item : kWindows)
      if (QAction* A = Main.Item(Item); A && A->isEnabled()) A->trigger();
    if (TfrmAKSWindow* W = Main.AKSWindow()) {
      if (!W->ckProcessAKS->isChecked()) W->ckProcessAKS->click();
      W->cbxAKSServer->setEditText("127.0.0.1");
      W->edtAKSPort->setText(QString::number(SupplierPort));
      W->ckAKS->click();
    }
    // "Relay Server" on, at the port the settings name.
    Main.CommandItems().SetChecked("mnuRelayServer", true);
    Main.Relay().toggleRelayServer(false);
    auto* Poll = new QTimer(&Main);
    Poll->setInterval(50);
    QObject::connect(Poll, &QTimer::timeout, &Main, [&Main, Poll, End, Ready] {
      if (!RelayPeer && Main.Relay().Listening()) {
        RelayPeer = new QTcpSocket(&Main);
        RelayPeer->connectToHost("127.0.0.1", Main.Relay().ServerPort());
      }
      bool Cars;
      {
        std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
        Cars = LiveCompetitors.size() >= 6;
      }
      if (!Cars || !RelayPeer || RelayPeer->state() != QAbstractSocket::ConnectedState) return;
      Poll->stop();
      (void)!::write(Ready, "ready\n", 6);
      if (End == TEnd::Menu) QTimer::singleShot(200, &Main, [&Main] { Main.Item("mnuExit")->trigger(); });
      if (End == TEnd::CloseButton) QTimer::singleShot(200, &Main, [&Main] { Main.close(); });
    });
    Poll->start();
  };
  std::string Argv0 = Folder + "/bin/korvane";
  char* Argv[] = {Argv0.data(), nullptr};
  const int Code = RunProgram(1, Argv, Run);
  std::string Out;
  for (const TAsked& A : Prompts.Asked()) Out += "asked " + A.Text + "\n";
  Out += "end " + std::to_string(Code) + "\n";
  (void)!::write(Report, Out.data(), Out.size());
  ::_exit(0);
}

// Reads from Fd until Needle has come or Limit has passed.
bool ReadUntil(int Fd, const std::string& Needle, std::chrono::milliseconds Limit, std::string& Got) {
  const auto Until = std::chrono::steady_clock::now() + Limit;
  while (Got.find(Needle) == std::string::npos) {
    const auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(Until - std::chrono::steady_clock::now());
    if (Left.count() <= 0) return false;
    pollfd P{Fd, POLLIN, 0};
    if (::poll(&P, 1, static_cast<int>(Left.count())) <= 0) continue;
    char B[4096];
    const ssize_t N = ::read(Fd, B, sizeof B);
    if (N <= 0) return Got.find(Needle) != std::string::npos;
    Got.append(B, static_cast<size_t>(N));
  }
  return true;
}

class ProgramExitTest : public ::testing::TestWithParam<TEnd> {
 protected:
  static void SetUpTestSuite() { UsePrivateTestFolders(); }
};

TEST_P(ProgramExitTest, EveryWindowClosesTheFeedsStopAndTheProcessEnds) {
  const TEnd End = GetParam();
  const std::string Folder = TestRootFolder() + "/data/exit" + std::to_string(static_cast<int>(End));
  std::filesystem::remove_all(Folder);
  std::filesystem::create_directories(Folder + "/bin");

  // The record feed: a generated race served at a steady pace, then nothing
  // until the program closes its connection.
  TRaceOptions O;
  O.Laps = 30;
  O.Cars = 10;
  TRaceGenerator Race(O);
  std::vector<std::string> Lines;
  while (!Race.Finished() && Lines.size() < 20000)
    for (const std::string& L : Race.NextSecond()) Lines.push_back(L + "\r\n");
  TFeedServer Feed;
  Feed.AddLines(Lines);
  Feed.AddStallUntilClosed();
  Feed.SetPace(50, 20);
  Feed.Start();
  TSupplierServer Supplier;
  std::ofstream(Folder + "/korvane.ini") << "[Primary]\nAddr=127.0.0.1\nPort=" << Feed.Port()
                                         << "\n[RelayServer]\nAddress=127.0.0.1\nPort=0\n";
  const auto SettingsBefore = std::filesystem::last_write_time(Folder + "/korvane.ini");

  int Ready[2], Report[2];
  ASSERT_EQ(::pipe(Ready), 0);
  ASSERT_EQ(::pipe(Report), 0);
  const pid_t Child = ::fork();
  ASSERT_GE(Child, 0);
  if (Child == 0) {
    ::close(Ready[0]);
    ::close(Report[0]);
    RunChild(End, Folder, Supplier.Port(), Ready[1], Report[1]);
  }
  ::close(Ready[1]);
  ::close(Report[1]);
  std::string Said;
  const bool Up = ReadUntil(Ready[0], "ready", std::chrono::seconds(60), Said);
  EXPECT_TRUE(Up) << "the program never had its feeds up and its windows open";
  EXPECT_TRUE(Supplier.ClientConnected()) << "the supplier feed is connected";
  if (Up && End == TEnd::Terminate) ::kill(Child, SIGTERM);
  if (Up && End == TEnd::Interrupt) ::kill(Child, SIGINT);

  // The process ends by itself; one that still runs after a minute is
  // killed and the case fails.
  int Status = 0;
  pid_t Done = 0;
  const auto Until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while ((Done = ::waitpid(Child, &Status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < Until)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  if (Done == 0) {
    ::kill(Child, SIGKILL);
    ::waitpid(Child, &Status, 0);
    ADD_FAILURE() << "the program was still running a minute after its end was asked for";
  }
  std::string Reported;
  ReadUntil(Report[0], "end ", std::chrono::seconds(1), Reported);
  ::close(Ready[0]);
  ::close(Report[0]);
  EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0) << "status " << Status;
  EXPECT_NE(Reported.find("end 0"), std::string::npos) << Reported;
  if (End == TEnd::Menu || End == TEnd::CloseButton) {
    EXPECT_NE(Reported.find("asked Close Korvane?\nasked Save Settings\n"), std::string::npos) << Reported;
  } else {
    EXPECT_EQ(Reported.find("asked "), std::string::npos) << "a signal asks nothing: " << Reported;
  }

  // The feeds' peers saw their connections closed.
  EXPECT_FALSE(Supplier.ClientConnected());
  EXPECT_FALSE(Supplier.Lines(1).empty()) << "the supplier feed logged in";
  // What must be stored: the settings with every window's layout, and the
  // session's database file.
  EXPECT_NE(std::filesystem::last_write_time(Folder + "/korvane.ini"), SettingsBefore);
  std::ifstream In(Folder + "/korvane.ini");
  std::stringstream Text;
  Text << In.rdbuf();
  EXPECT_NE(Text.str().find("[frmAKS]"), std::string::npos) << "the supplier window's settings";
  bool Session = false;
  for (const auto& E : std::filesystem::recursive_directory_iterator(Folder))
    Session = Session || E.path().extension() == ".abs";
  EXPECT_TRUE(Session) << "the session's database";
  Feed.Stop();
}

INSTANTIATE_TEST_SUITE_P(Ends, ProgramExitTest,
                         ::testing::Values(TEnd::Menu, TEnd::CloseButton, TEnd::Terminate, TEnd::Interrupt),
                         [](const ::testing::TestParamInfo<TEnd>& I) {
                           switch (I.param) {
                             case TEnd::Menu: return std::string("FileExit");
                             case TEnd::CloseButton: return std::string("CloseButton");
                             case TEnd::Terminate: return std::string("SIGTERM");
                             default: return std::string("SIGINT");
                           }
                         });

}  // namespace
