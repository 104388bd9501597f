#include "engine/input/FeedConnection.h"
#include "engine/input/MainCore.h"
#include "FakeSession.h"
#include "FeedServer.h"
#include "QtTestApp.h"

#include "model/ColorSettings.h"
#include "platform/db/SmallDisk.h"
#include "platform/ini/IniFile.h"
#include "tests/support/ScriptedPrompts.h"

#include <QDate>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include "tests/support/FileText.h"
#include "ProgramTitle.h"

namespace {

const std::string Line1 = "$F,9999,\"00:00:00\",\"07:59:36\",\"00:59:59\",\"Green \"\r\n";
const std::string Line2 = "$F,9999,\"00:00:00\",\"07:59:37\",\"00:59:59\",\"Green \"\r\n";

int Occurrences(const std::string& Text, const std::string& Part) {
  int N = 0;
  for (size_t At = Text.find(Part); At != std::string::npos; At = Text.find(Part, At + 1)) ++N;
  return N;
}

// The input boxes: every question is recorded with the text it showed; the
// answers are taken in order, none meaning Cancel.
class TPrompts : public TScriptedPrompts {
 public:
  struct TAsked {
    std::string Caption, Prompt, Shown;
    bool operator==(const TAsked&) const = default;
  };
  std::vector<TAsked> Asked;
  std::vector<std::optional<std::string>> Answers;

  bool AskYesNo(const std::string&) override { return true; }
  bool InputQuery(const std::string& Caption, const std::string& Prompt, std::string& Value) override {
    Asked.push_back({Caption, Prompt, Value});
    if (Answers.empty()) return false;
    const std::optional<std::string> Answer = Answers.front();
    Answers.erase(Answers.begin());
    if (!Answer) return false;
    Value = *Answer;
    return true;
  }
};

// A session whose relay forwarding runs a step of the test once, on the main
// thread, while the input thread waits for it.
class TRelaySession : public TFakeSession {
 public:
  std::function<void()> OnRelay;
  void ForwardToRelay(const std::string& Line) override {
    TFakeSession::ForwardToRelay(Line);
    if (OnRelay) {
      const std::function<void()> Step = std::move(OnRelay);
      OnRelay = nullptr;
      Step();
    }
  }
};

class FeedConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureQtApp();
    ASSERT_TRUE(Dir.isValid());
    Base = Dir.path().toStdString() + "/korvane";
    LogDir = Dir.path().toStdString() + "/Logfiles/";
    QDir().mkpath(QString::fromStdString(LogDir));
    Config.Defaults.LogFolder = LogDir;
    Config.Defaults.DataFolder = Dir.path().toStdString() + "/";
    Config.Defaults.VersionText = "0.1";
    Config.Defaults.PassMs = 40;
    Config.SettingsBase = Base;
    Config.Shared.Buffer = &Buffer;
    Config.Shared.BufferLock = &BufferLock;
    Config.Shared.LogWriteLock = &LogLock;
    Config.Shared.DebugLog = [this](const std::string& L) { Debug.push_back(L); };
    Config.Session = &Session;
    Main.Prompts = &Prompts;
  }

  // The settings file as the program finds it at start-up. A long idle
  // time-out: a silent test feed is never closed by the idle rule.
  void WriteSettings(const std::string& Addr, const std::string& Port) {
    WriteText(Base + ".ini", "[Application]\nIdletimeout=100\n[Primary]\nAddr=" + Addr + "\nPort=" + Port + "\n");
  }

  std::unique_ptr<TFeedConnection> MakeConnection() {
    auto C = std::make_unique<TFeedConnection>(Main, Config);
    C->toggleRelayServer = [this] { ++RelayToggles; };
    return C;
  }

  std::string Setting(const char* Section, const char* Key) {
    const IniFile Ini(Base + ".ini");
    return Ini.ReadString(Section, Key, "<none>");
  }

  std::string BufferText() {
    std::lock_guard<std::recursive_mutex> L(BufferLock);
    return Buffer;
  }

  std::vector<std::string> DebugLines() {
    std::lock_guard<std::recursive_mutex> L(LogLock);
    return Debug;
  }

  std::string IntersessionLog() {
    return ReadFile(LogDir + ProgramTitle + "_" + QDate::currentDate().toString("yyyy-MM-dd").toStdString() + ".log");
  }

  QTemporaryDir Dir;
  std::string Base, LogDir;
  std::string Buffer;
  std::recursive_mutex BufferLock, LogLock;
  std::vector<std::string> Debug;
  TRelaySession Session;
  TPrompts Prompts;
  TfrmMain Main{nullptr};
  TFeedConnectionConfig Config;
  int RelayToggles = 0;
};

TPrompts::TAsked AddressAsked(const std::string& Shown) {
  return {"Timing and Scoring Server", "Please enter the Timing and Scoring IP Address.", Shown};
}
TPrompts::TAsked PortAsked(const std::string& Shown) {
  return {"Timing and Scoring Server", "Please enter the Timing and Scoring Port Number", Shown};
}

// The start-up connect asks nothing when an address and a port are set; the
// menu command always asks, pre-filled, and Cancel keeps the shown value.
// The answers are stored as the primary pair, the old one as the secondary.
TEST_F(FeedConnectionTest, ConnectAsksOnlyWhenNeededAndStoresTheAddresses) {
  struct Case {
    const char* Name;
    std::string IniAddr, IniPort;  // "@" stands for the server's port
    bool FromMenu;
    std::vector<std::optional<std::string>> Answers;
    bool Asks;
    std::string SecondaryAddr, SecondaryPort;
  } Cases[] = {
      {"start-up with address and port", "127.0.0.1", "@", false, {}, false, "", ""},
      {"start-up without an address", "", "@", false, {"127.0.0.1", std::nullopt}, true, "", "@"},
      {"menu, both cancelled", "127.0.0.1", "@", true, {std::nullopt, std::nullopt}, true, "", ""},
      {"menu, another server", "localhost", "1", true, {"127.0.0.1", "@"}, true, "localhost", "1"},
  };
  for (Case C : Cases) {
    SCOPED_TRACE(C.Name);
    Buffer.clear();
    RelayToggles = 0;
    TFeedServer Server;
    Server.AddLine(Line1);
    Server.AddStallUntilClosed();
    Server.Start();
    const std::string Port = std::to_string(Server.Port());
    for (std::string* S : {&C.IniPort, &C.SecondaryPort})
      if (*S == "@") *S = Port;
    for (auto& A : C.Answers)
      if (A && *A == "@") A = Port;
    WriteSettings(C.IniAddr, C.IniPort);
    Prompts.Asked.clear();
    Prompts.Answers = C.Answers;

    auto Conn = MakeConnection();
    Conn->SetConnectChecked(true);
    Conn->ConnectToTimingScoring(C.FromMenu);
    ASSERT_NE(Conn->FeedInputThread(), nullptr);
    EXPECT_EQ(Main.InputThread, Conn->FeedInputThread());
    if (C.Asks) {
      const std::vector<TPrompts::TAsked> Expected = {AddressAsked(C.IniAddr), PortAsked(C.IniPort)};
      EXPECT_EQ(Prompts.Asked, Expected);
    } else {
      EXPECT_TRUE(Prompts.Asked.empty());
    }
    EXPECT_EQ(Conn->FeedInputThread()->SocketAddr(), "127.0.0.1");
    EXPECT_EQ(Conn->FeedInputThread()->SocketPort(), Port);
    EXPECT_EQ(Setting("Primary", "Addr"), "127.0.0.1");
    EXPECT_EQ(Setting("Primary", "Port"), Port);
    EXPECT_EQ(Setting("Secondary", "Addr"), C.SecondaryAddr);
    EXPECT_EQ(Setting("Secondary", "Port"), C.SecondaryPort);
    // Once when the thread was made, once after the address was stored.
    EXPECT_EQ(RelayToggles, 2);
    ASSERT_TRUE(PumpUntil([&] { return BufferText() == Line1; }, 60000)) << BufferText();
    EXPECT_TRUE(Conn->FeedInputThread()->SocketConnected());

    // Connected: the command asks nothing more, even from the menu.
    Prompts.Asked.clear();
    Conn->ConnectToTimingScoring(true);
    EXPECT_TRUE(Prompts.Asked.empty());
    EXPECT_EQ(Server.Connections(), 1);
  }
}

// Unchecking "Connect V&&K" with a connected feed empties the feed buffer and
// removes the thread; checking it again creates a new held thread, asks for
// the address and port, and starts it.
TEST_F(FeedConnectionTest, UncheckEndsTheFeedAndCheckStartsANewThread) {
  TFeedServer Server;
  Server.AddLine(Line1);
  Server.AddStallUntilClosed();
  Server.AddLine(Line2);
  Server.Start();
  const std::string Port = std::to_string(Server.Port());
  WriteSettings("127.0.0.1", Port);
  auto Conn = MakeConnection();
  Conn->SetConnectChecked(true);
  Conn->ConnectToTimingScoring(false);
  ASSERT_TRUE(PumpUntil([&] { return BufferText() == Line1; }, 60000));
  ASSERT_TRUE(Server.ClientConnected());

  Conn->ConnectMenuClick();
  EXPECT_FALSE(Conn->ConnectChecked());
  EXPECT_EQ(Conn->FeedInputThread(), nullptr);
  EXPECT_EQ(Main.InputThread, nullptr);
  EXPECT_EQ(BufferText(), "");
  EXPECT_TRUE(PumpUntil([&] { return !Server.ClientConnected(); }, 60000));
  EXPECT_TRUE(Prompts.Asked.empty());

  Conn->ConnectMenuClick();
  EXPECT_TRUE(Conn->ConnectChecked());
  ASSERT_NE(Conn->FeedInputThread(), nullptr);
  EXPECT_EQ(Main.InputThread, Conn->FeedInputThread());
  const std::vector<TPrompts::TAsked> Expected = {AddressAsked("127.0.0.1"), PortAsked(Port)};
  EXPECT_EQ(Prompts.Asked, Expected);
  EXPECT_FALSE(Conn->FeedInputThread()->Held());
  ASSERT_TRUE(PumpUntil([&] { return BufferText() == Line2; }, 60000)) << BufferText();
  EXPECT_EQ(Server.Connections(), 2);
}

// Without a connected feed, unchecking removes the thread and leaves the
// buffer (text the pump has not decoded yet) alone.
TEST_F(FeedConnectionTest, UncheckWithoutConnectedFeedKeepsTheBuffer) {
  struct Case {
    const char* Name;
    bool Started;  // the thread runs, but nothing listens at the address
  } Cases[] = {{"held thread of the start-up", false}, {"running, server refuses", true}};
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    uint16_t Closed = 0;
    {
      TFeedServer Gone;  // a free port that nobody listens at any more
      Closed = Gone.Port();
    }
    WriteSettings("127.0.0.1", std::to_string(Closed));
    Buffer = "$A,\"12\",\"12\",5";
    auto Conn = MakeConnection();
    Conn->CreateInputThread();
    ASSERT_NE(Conn->FeedInputThread(), nullptr);
    EXPECT_TRUE(Conn->FeedInputThread()->Held());
    if (C.Started) {
      Conn->SetConnectChecked(true);
      Conn->ConnectToTimingScoring(false);
      TInputThread* Thread = Conn->FeedInputThread();
      ASSERT_TRUE(PumpUntil([&] { return Occurrences(IntersessionLog(), "Start Log (") >= 1; }, 60000));
      EXPECT_FALSE(Thread->SocketConnected());
    }
    Conn->SetConnectChecked(false);
    Conn->ConnectToTimingScoring(false);
    EXPECT_EQ(Conn->FeedInputThread(), nullptr);
    EXPECT_EQ(Main.InputThread, nullptr);
    EXPECT_EQ(BufferText(), "$A,\"12\",\"12\",5");
  }
}

// A restart leaves a new held thread that neither connects nor reads until
// the next connect command; the feed buffer is left as it is.
TEST_F(FeedConnectionTest, RestartLeavesAHeldThreadUntilTheNextConnect) {
  struct Case {
    const char* Name;
    bool Running;
  } Cases[] = {{"running thread", true}, {"no thread yet", false}};
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    Buffer.clear();
    TFeedServer Server;
    if (C.Running) {
      Server.AddLine(Line1);
      Server.AddStallUntilClosed();
    }
    Server.AddLine(Line2);
    Server.Start();
    WriteSettings("127.0.0.1", std::to_string(Server.Port()));
    auto Conn = MakeConnection();
    Conn->SetConnectChecked(true);
    if (C.Running) {
      Conn->ConnectToTimingScoring(false);
      ASSERT_TRUE(PumpUntil([&] { return BufferText() == Line1; }, 60000));
    }

    Conn->RestartInputThread1Click();
    TInputThread* Thread = Conn->FeedInputThread();
    ASSERT_NE(Thread, nullptr);
    EXPECT_EQ(Main.InputThread, Thread);
    EXPECT_TRUE(Thread->Held());
    EXPECT_FALSE(Thread->Running());
    EXPECT_EQ(Thread->LinesReceived(), 0u);
    PumpFor(400);
    EXPECT_EQ(Server.Connections(), C.Running ? 1 : 0);
    // The server notices the old connection's close on its own thread, which
    // can take longer than the pause above on a loaded machine.
    EXPECT_TRUE(PumpUntil([&] { return !Server.ClientConnected(); }, 60000));
    EXPECT_EQ(BufferText(), C.Running ? Line1 : "");

    Conn->ConnectToTimingScoring(false);
    EXPECT_TRUE(Prompts.Asked.empty());
    EXPECT_EQ(Conn->FeedInputThread(), Thread);
    // The thread counts a line before it reaches the feed buffer: wait for both.
    const std::string Want = C.Running ? Line1 + Line2 : Line2;
    ASSERT_TRUE(PumpUntil([&] { return Thread->LinesReceived() == 1 && BufferText() == Want; }, 60000));
    EXPECT_EQ(BufferText(), Want);
    EXPECT_EQ(Server.Connections(), C.Running ? 2 : 1);
  }
}

// Answers that are no port (empty, not a number, out of range) are stored as
// given; the thread keeps trying every second and never connects. Answers
// holding a line break are not taken: the shown value stays.
TEST_F(FeedConnectionTest, UnusableAnswersNeverCrashTheFeed) {
  struct Case {
    const char* Name;
    std::optional<std::string> Addr, Port;
    bool Connects;
    std::string StoredPort;  // "@": the server's port
  } Cases[] = {
      {"empty port", std::nullopt, "", false, ""},
      {"port not a number", std::nullopt, "ten", false, "ten"},
      {"port out of range", std::nullopt, "99999", false, "99999"},
      {"line break in the port", std::nullopt, "1\r\n[Primary]\r\nPort=2", true, "@"},
      {"line break in the address", "127.0.0.1\r\n$B,7,\"Fake\"", std::nullopt, true, "@"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    Buffer.clear();
    Debug.clear();
    QFile::remove(QString::fromStdString(LogDir + ProgramTitle + "_" +
                                         QDate::currentDate().toString("yyyy-MM-dd").toStdString() + ".log"));
    TFeedServer Server;
    Server.AddLine(Line1);
    Server.AddStallUntilClosed();
    Server.Start();
    const std::string Port = std::to_string(Server.Port());
    WriteSettings("127.0.0.1", Port);
    Prompts.Asked.clear();
    Prompts.Answers = {C.Addr, C.Port};
    auto Conn = MakeConnection();
    Conn->SetConnectChecked(true);
    Conn->ConnectToTimingScoring(true);
    ASSERT_NE(Conn->FeedInputThread(), nullptr);
    EXPECT_EQ(Setting("Primary", "Addr"), "127.0.0.1");
    EXPECT_EQ(Setting("Primary", "Port"), C.StoredPort == "@" ? Port : C.StoredPort);
    EXPECT_EQ(ReadFile(Base + ".ini").find("Port=2"), std::string::npos);
    if (C.Connects) {
      ASSERT_TRUE(PumpUntil([&] { return BufferText() == Line1; }, 60000));
      const std::vector<std::string> Lines = DebugLines();
      ASSERT_EQ(Lines.size(), 1u);
      EXPECT_NE(Lines[0].find("holds control characters"), std::string::npos) << Lines[0];
    } else {
      ASSERT_TRUE(PumpUntil([&] { return Occurrences(IntersessionLog(), "Start Log (") >= 2; }, 60000));
      EXPECT_EQ(Server.Connections(), 0);
      EXPECT_EQ(BufferText(), "");
    }
    EXPECT_EQ(IntersessionLog().find("$B,7"), std::string::npos);
    Conn->ConnectMenuClick();
    EXPECT_EQ(Conn->FeedInputThread(), nullptr);
  }
}

// The server typed at "Connect V&&K" on a full disk: the feed connects to
// it, the settings file keeps what it held, and the user is told in the
// announcements that the address is not saved, and why.
TEST_F(FeedConnectionTest, AnAddressThatCannotBeSavedIsSaid) {
  TSmallDisk Disk(1 << 20);
  if (!Disk.Mounted()) GTEST_SKIP() << Disk.Why();
  Base = Disk.Path() + "korvane";
  Config.SettingsBase = Base;
  TFeedServer Server;
  Server.AddLine(Line1);
  Server.AddStallUntilClosed();
  Server.Start();
  const std::string Port = std::to_string(Server.Port());
  WriteSettings("localhost", "1");
  const std::string Before = ReadFile(Base + ".ini");
  Disk.Fill();
  Prompts.Answers = {"127.0.0.1", Port};
  auto Conn = MakeConnection();
  Conn->SetConnectChecked(true);
  Conn->ConnectToTimingScoring(true);
  ASSERT_TRUE(PumpUntil([&] { return BufferText() == Line1; }, 60000));
  EXPECT_EQ(ReadFile(Base + ".ini"), Before);
  int Said = 0;
  for (const std::string& A : Main.Announcements())
    Said += A.rfind("ERROR: The feed server 127.0.0.1:" + Port + " is used but not saved: " + Base +
                        ".ini cannot be written (",
                    0) == 0;
  EXPECT_EQ(Said, 1);
  Conn->ConnectMenuClick();
  Disk.FreeUp();
}

// While unchecking waits for the thread to end, the thread's hand-off to the
// main thread is served; a command given from there (a second click, a
// restart) runs after the running one, on the thread that one left.
TEST_F(FeedConnectionTest, CommandsDuringTheStopRunAfterIt) {
  struct Case {
    const char* Name;
    bool Restart;  // else: "Connect V&&K" clicked again
  } Cases[] = {{"clicked again", false}, {"restart", true}};
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    Buffer.clear();
    Session.Relay = true;
    TFeedServer Server;
    Server.AddStall(200);
    Server.AddLine(Line1);
    Server.AddStallUntilClosed();
    Server.AddLine(Line2);
    Server.Start();
    WriteSettings("127.0.0.1", std::to_string(Server.Port()));
    auto Conn = MakeConnection();
    Conn->SetConnectChecked(true);
    Conn->ConnectToTimingScoring(false);
    TInputThread* First = Conn->FeedInputThread();
    // The main thread serves nothing here: the input thread receives the line
    // and then waits for its relay forwarding.
    for (int I = 0; I < 1000 && First->LinesReceived() == 0; ++I) QThread::msleep(5);
    ASSERT_EQ(First->LinesReceived(), 1u);
    Session.OnRelay = [&] {
      if (C.Restart)
        Conn->RestartInputThread1Click();
      else
        Conn->ConnectMenuClick();
    };

    Conn->ConnectMenuClick();
    EXPECT_FALSE(Session.OnRelay);  // the hand-off was served during the stop
    EXPECT_EQ(Conn->ConnectChecked(), !C.Restart);
    TInputThread* Now = Conn->FeedInputThread();
    ASSERT_NE(Now, nullptr);
    EXPECT_EQ(Main.InputThread, Now);
    if (C.Restart) {
      EXPECT_TRUE(Now->Held());
      PumpFor(300);
      EXPECT_EQ(Server.Connections(), 1);
      EXPECT_EQ(BufferText(), "");
    } else {
      EXPECT_FALSE(Now->Held());
      ASSERT_TRUE(PumpUntil([&] { return BufferText() == Line2; }, 60000)) << BufferText();
      EXPECT_EQ(Server.Connections(), 2);
    }
    Session.Relay = false;
  }
}

}  // namespace
