#include "FakeSession.h"
#include "FeedServer.h"
#include "QtTestApp.h"
#include "engine/input/InputThread.h"
#include "model/ColorSettings.h"
#include "model/RefreshFlags.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "platform/db/SmallDisk.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <iterator>
#include "tests/support/FileText.h"
#include "ProgramTitle.h"

namespace {

const std::string Bar = "\xA6";

std::string Feed(const char* Name) { return std::string(KORVANE_FEEDS_DIR) + "/" + Name; }

std::string Today() { return QDate::currentDate().toString("yyyy-MM-dd").toStdString(); }

// A replay log cut into its three kinds of line.
struct TLogParts {
  std::string FeedBytes;              // the feed lines, concatenated as stored
  std::vector<std::string> Status;    // event texts of the "$V" records
  std::vector<std::string> Comments;  // the "*** " lines without line end
};

TLogParts SplitLog(const std::string& Bytes) {
  TLogParts P;
  size_t Start = 0;
  while (Start < Bytes.size()) {
    size_t End = Bytes.find('\n', Start);
    if (End == std::string::npos) End = Bytes.size() - 1;
    const std::string Line = Bytes.substr(Start, End + 1 - Start);
    Start = End + 1;
    if (Line.rfind("$V" + Bar + "N" + Bar + "1" + Bar, 0) == 0) {
      // $V¦N¦1¦code¦0¦0¦event (addr:port) : title version date
      size_t F = 0;
      for (int K = 0; K < 6; ++K) F = Line.find(Bar, F) + 1;
      const size_t Addr = Line.rfind(" (", Line.find(") : ", F));
      P.Status.push_back(Line.substr(F, Addr - F));
    } else if (Line.rfind("*** ", 0) == 0) {
      P.Comments.push_back(Line.substr(0, Line.find_last_not_of("\r\n") + 1));
    } else {
      P.FeedBytes += Line;
    }
  }
  return P;
}

int Count(const std::vector<std::string>& V, const std::string& S) {
  int N = 0;
  for (const auto& X : V) N += X == S;
  return N;
}

class InputThreadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureQtApp();
    ASSERT_TRUE(Dir.isValid());
    LogDir = Dir.path().toStdString() + "/Logfiles/";
    QDir().mkpath(QString::fromStdString(LogDir));
    Shared.Buffer = &Buffer;
    Shared.BufferLock = &BufferLock;
    Shared.LogWriteLock = &LogLock;
    Shared.DebugLog = [this](const std::string& L) { Debug.push_back(L); };
    Settings.PrimaryAddr = "127.0.0.1";
    Settings.LogFolder = LogDir;
    Settings.DataFolder = Dir.path().toStdString() + "/";
    Settings.VersionText = "0.1";
    Settings.PassMs = 40;
    Settings.Idletimeout = 3;
  }

  std::unique_ptr<TInputThread> MakeThread(uint16_t Port) {
    Settings.PrimaryPort = std::to_string(Port);
    return std::make_unique<TInputThread>(Settings, Shared, &Session);
  }

  std::vector<std::string> DebugLines() {
    std::lock_guard<std::recursive_mutex> L(LogLock);
    return Debug;
  }

  std::string IntersessionLog() { return LogDir + ProgramTitle + "_" + Today() + ".log"; }

  QTemporaryDir Dir;
  std::string LogDir;
  std::string Buffer;
  std::recursive_mutex BufferLock, LogLock;
  std::vector<std::string> Debug;
  TFeedShared Shared;
  TInputSettings Settings;
  TFakeSession Session;
};

TEST_F(InputThreadTest, HeldThreadNeitherConnectsNorLogs) {
  TFeedServer Server;
  ASSERT_TRUE(Server.Listening());
  Server.AddLine("$F,9999,\"00:00:00\",\"07:59:36\",\"00:59:59\",\"      \"\r\n");
  Server.Start();
  auto Thread = MakeThread(Server.Port());
  PumpFor(300);
  EXPECT_EQ(Server.Connections(), 0);
  EXPECT_FALSE(QFile::exists(QString::fromStdString(IntersessionLog())));
  EXPECT_TRUE(Buffer.empty());
}

// The whole Sebring session at high speed: the log and the buffer hold every
// byte the server sent, in order, with the socket's status records around.
TEST_F(InputThreadTest, LogsWholeSessionByteExact) {
  const auto Lines = TFeedServer::ReadFeedLines(Feed("2009_Sebring_ALMS_Session_4.txt"));
  ASSERT_GT(Lines.size(), 16000u);
  TFeedServer Server;
  Server.AddLines(Lines);
  Server.SetPace(400, 2);
  Server.Start();
  auto Thread = MakeThread(Server.Port());
  Thread->Resume();
  ASSERT_TRUE(PumpUntil([&] { return Server.Finished() && Thread->LinesReceived() == Lines.size(); }, 60000));
  Thread->Stop();

  const std::string Sent = Server.SentBytes();
  EXPECT_EQ(Sent, ReadFile(Feed("2009_Sebring_ALMS_Session_4.txt")));
  {
    std::lock_guard<std::recursive_mutex> L(BufferLock);
    EXPECT_TRUE(Buffer == Sent) << "buffer holds " << Buffer.size() << " of " << Sent.size() << " bytes";
  }
  const TLogParts Log = SplitLog(ReadFile(IntersessionLog()));
  EXPECT_TRUE(Log.FeedBytes == Sent) << "log holds " << Log.FeedBytes.size() << " of " << Sent.size() << " bytes";
  ASSERT_GE(Log.Status.size(), 2u);
  EXPECT_EQ(Log.Status[0], "Start Log");
  EXPECT_EQ(Log.Status[1], "Connected");
  // Stopped while still connected: the socket closed by the thread's end is
  // the last status record.
  EXPECT_EQ(Log.Status.back(), "Closed");
  EXPECT_EQ(Count(Log.Status, "Closed"), 1);
  ASSERT_FALSE(Log.Comments.empty());
  EXPECT_EQ(Log.Comments[0].rfind(
                "*** New Session -  () (127.0.0.1:" + std::to_string(Server.Port()) + ") : " + ProgramTitle + " 0.1 @", 0),
            0u)
      << Log.Comments[0];
  // Run 32 and then the placeholder 95: no run change.
  EXPECT_EQ(Thread->LastRunNr(), "95");
  EXPECT_FALSE(Thread->NewSessionFound());
  EXPECT_TRUE(Session.Applied.empty());
}

// The server drops the connection, or stalls until the idle rule closes it,
// in the middle of a session: the thread reconnects and the lines of both
// connections arrive once each, in order.
TEST_F(InputThreadTest, ReconnectsMidSessionWithoutLosingOrDoublingLines) {
  struct Case {
    const char* Name;
    bool Stall;  // else the server drops
  } Cases[] = {{"server drops", false}, {"feed falls silent", true}};
  const auto Lines = TFeedServer::ReadFeedLines(Feed("club_endurance_start.txt"));
  ASSERT_GT(Lines.size(), 3000u);
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    Buffer.clear();
    Debug.clear();
    QFile::remove(QString::fromStdString(IntersessionLog()));
    TFeedServer Server;
    Server.AddLines(Lines, 0, 1500);
    if (C.Stall)
      Server.AddStallUntilClosed();
    else
      Server.AddDrop();
    Server.AddLines(Lines, 1500);
    Server.SetPace(50, 2);
    Server.Start();
    auto Thread = MakeThread(Server.Port());
    Thread->Resume();
    ASSERT_TRUE(PumpUntil([&] { return Server.Finished() && Thread->LinesReceived() == Lines.size(); }, 60000));
    Thread->Stop();
    EXPECT_EQ(Server.Connections(), 2);
    const std::string Sent = Server.SentBytes();
    EXPECT_EQ(Sent, ReadFile(Feed("club_endurance_start.txt")));
    EXPECT_TRUE(Buffer == Sent);
    const TLogParts Log = SplitLog(ReadFile(IntersessionLog()));
    EXPECT_TRUE(Log.FeedBytes == Sent);
    EXPECT_EQ(Count(Log.Status, "Start Log"), 2);
    EXPECT_EQ(Count(Log.Status, "Connected"), 2);
    EXPECT_GE(Count(Log.Status, "Closed"), 1);
    bool IdleLine = false;
    for (const auto& D : DebugLines()) IdleLine |= D.rfind("SocketClosing @ ", 0) == 0;
    EXPECT_EQ(IdleLine, C.Stall);
  }
}

// Silence on a connected feed closes the socket and reconnects. The lines
// quote the time-out in force, and only a checkered session turns cold.
TEST_F(InputThreadTest, IdleCloseKeepsTrackStatusUnlessCheckered) {
  struct Case {
    const char* Status;
    const char* After;
    bool ColdLine;
  } Cases[] = {{"G", "G", false}, {"Y", "Y", false}, {"K", "C", true}, {"", "", false}};
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Status);
    Debug.clear();
    Session.SetTrackStatus(C.Status);
    TFeedServer Server;
    Server.AddLine("$F,9999,\"00:00:00\",\"07:59:36\",\"00:59:59\",\"      \"\r\n");
    Server.AddStallUntilClosed();
    Server.AddLine("$F,9999,\"00:00:00\",\"07:59:37\",\"00:59:59\",\"      \"\r\n");
    Server.Start();
    auto Thread = MakeThread(Server.Port());
    Thread->Resume();
    ASSERT_TRUE(PumpUntil([&] { return Server.Finished() && Thread->LinesReceived() == 2; }, 60000));
    Thread->Stop();
    EXPECT_EQ(Session.SessionText().TrackStatus, C.After);
    std::vector<std::string> Closing, Closed;
    for (const auto& D : DebugLines()) {
      if (D.rfind("SocketClosing @ ", 0) == 0) Closing.push_back(D);
      if (D.rfind("SocketClosed @ ", 0) == 0) Closed.push_back(D);
    }
    ASSERT_EQ(Closing.size(), 1u);
    EXPECT_NE(Closing[0].find(" - no data for 3 seconds  - "), std::string::npos) << Closing[0];
    ASSERT_EQ(Closed.size(), C.ColdLine ? 1u : 0u);
    if (C.ColdLine) {
      EXPECT_NE(Closed[0].find(" - no data for 3 seconds - "), std::string::npos) << Closed[0];
      EXPECT_EQ(Closed[0].substr(Closed[0].size() - 14), " K to COLD ***");
    }
  }
}

// A refused connect is retried on every pass; a connect that neither
// completes nor fails (the server's accept queue is full) is reset after twice
// the time-out.
TEST_F(InputThreadTest, FailedAndHangingConnectsAreRetried) {
  struct Case {
    const char* Name;
    bool Hang;
  } Cases[] = {{"refused", false}, {"hanging", true}};
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    QFile::remove(QString::fromStdString(IntersessionLog()));
    int Listen = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in A{};
    A.sin_family = AF_INET;
    A.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t Len = sizeof A;
    ASSERT_EQ(::bind(Listen, reinterpret_cast<sockaddr*>(&A), sizeof A), 0);
    ASSERT_EQ(::getsockname(Listen, reinterpret_cast<sockaddr*>(&A), &Len), 0);
    std::vector<int> Fillers;
    if (C.Hang) {
      ASSERT_EQ(::listen(Listen, 0), 0);
      for (int I = 0; I < 4; ++I) {
        int F = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        ::connect(F, reinterpret_cast<sockaddr*>(&A), sizeof A);
        Fillers.push_back(F);
      }
      QThread::msleep(50);
    }
    auto Thread = MakeThread(ntohs(A.sin_port));
    Thread->Resume();
    PumpFor(2600);  // each attempt waits up to a second for its connect
    Thread->Stop();
    for (int F : Fillers) ::close(F);
    ::close(Listen);
    const TLogParts Log = SplitLog(ReadFile(IntersessionLog()));
    EXPECT_GE(Count(Log.Status, "Start Log"), 2);
    EXPECT_EQ(Count(Log.Status, "Connected"), 0);
    if (C.Hang)
      EXPECT_GE(Count(Log.Status, "Reset Input Connection (idle)"), 1) << ::testing::PrintToString(Log.Status);
    else
      EXPECT_GE(Count(Log.Status, "Closed"), 2);
  }
}

std::vector<std::string> LogFiles(const std::string& Folder) {
  std::vector<std::string> Files;
  for (const QString& F :
       QDir(QString::fromStdString(Folder)).entryList({"*.log"}, QDir::Files, QDir::Time | QDir::Reversed))
    Files.push_back(Folder + F.toStdString());
  return Files;
}

// A whole club weekend of eleven runs: every run change opens the new run's
// log, which starts with the run's "$B" line; across the logs every byte the
// server sent is stored once.
TEST_F(InputThreadTest, RunChangesOpenOneLogPerRun) {
  const auto Lines = TFeedServer::ReadFeedLines(Feed("club_weekend_session_changes.txt"));
  TFeedServer Server;
  Server.AddLines(Lines);
  Server.SetPace(500, 1);
  Server.Start();
  auto Thread = MakeThread(Server.Port());
  Thread->Resume();
  ASSERT_TRUE(PumpUntil([&] { return Server.Finished() && Thread->LinesReceived() == Lines.size(); }, 60000));
  Thread->Stop();

  std::vector<std::string> Events;
  for (const TRunApply& A : Session.Applied) Events.push_back(A.EventName);
  const std::vector<std::string> Expected = {"HPDE S1", "Race Practice 2",    "HPDE S2", "Race Practice 3",
                                             "HPDE S3", "GTO/GTU Qualifying", "HPDE S4", "GP1/GP2/GP3",
                                             "HPDE S5", "Race Practice 4"};
  EXPECT_EQ(Events, Expected);
  EXPECT_TRUE(Thread->NewSessionFound());
  EXPECT_EQ(Thread->LastRunNr(), "66");
  ASSERT_FALSE(Session.Applied.empty());
  EXPECT_EQ(Session.Applied[0].SessionCode, "RMON");
  EXPECT_EQ(Session.Applied[0].RunNr, 55);
  EXPECT_EQ(Session.Applied[0].RunName, "Test");
  EXPECT_EQ(Session.Applied[0].Venue, "HPDE S1");

  // The logs, oldest first: the intersession log, then one per run.
  const auto Files = LogFiles(LogDir);
  ASSERT_EQ(Files.size(), 11u);
  std::string AllFeed;
  std::map<std::string, std::string> ByName;
  for (const auto& F : Files) ByName[F.substr(LogDir.size())] = ReadFile(F);
  std::vector<std::string> Order = {ProgramTitle + "_" + Today() + ".log"};
  for (const TRunApply& A : Session.Applied) {
    std::string Name = A.EventName + "()-" + A.RunName + "_(RMON)_" + Today() + ".log";
    for (char& C : Name)
      if (C == '/') C = '_';
    Order.push_back(Name);
  }
  for (size_t I = 0; I < Order.size(); ++I) {
    SCOPED_TRACE(Order[I]);
    ASSERT_EQ(ByName.count(Order[I]), 1u);
    const TLogParts Log = SplitLog(ByName[Order[I]]);
    AllFeed += Log.FeedBytes;
    ASSERT_FALSE(Log.Comments.empty());
    if (I > 0) {
      EXPECT_EQ(Log.Comments[0].rfind("*** New Session - " + Session.Applied[I - 1].EventName + " (RMON) (", 0), 0u);
      EXPECT_EQ(Log.FeedBytes.rfind("$B," + std::to_string(Session.Applied[I - 1].RunNr) + ",", 0), 0u);
    }
    if (I + 1 < Order.size()) {
      const std::string& Last = Log.Comments.back();
      EXPECT_EQ(Last.rfind("*** New RunNr: ", 0), 0u) << Last;
      EXPECT_NE(Last.find(", CloseSession @ "), std::string::npos);
      EXPECT_EQ(Last.substr(Last.size() - 4), " ***");
    }
  }
  EXPECT_TRUE(AllFeed == Server.SentBytes());
}

// What a run change asks of the session, by the track status it finds and
// the way the session close and the table post end.
TEST_F(InputThreadTest, RunChangeClosesResetsAndPosts) {
  struct Case {
    const char* Name;
    const char* Status;
    bool CloseThrows;
    bool PostFails;
    std::vector<std::string> Journal;
    const char* FeedMessage;
    bool ErrorLine;
  } Cases[] = {
      {"green: no close here", "G", false, false, {"reset", "apply", "post"}, "", false},
      {"checkered: close first", "K", false, false, {"close", "reset", "apply", "post"}, "", false},
      {"close fails: run still set up", "K", true, false, {"close", "reset", "apply", "post"}, "", true},
      {"post fails", "G", false, true, {"reset", "apply", "post"}, "Run Posting Error", false},
  };
  const std::vector<std::string> Script = {
      "$B,5,\"Practice 1\"\r\n", "$F,9999,\"00:00:00\",\"07:59:36\",\"00:59:59\",\"Green \"\r\n",
      "$B,6,\"Qualifying 2\"\r\n", "$F,9999,\"00:00:00\",\"07:59:37\",\"00:59:59\",\"Green \"\r\n"};
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    {
      std::lock_guard<std::mutex> L(Session.M);
      Session.Journal.clear();
      Session.Applied.clear();
      Session.FeedMessage.clear();
      Session.Text = {};
      Session.Text.TrackStatus = C.Status;
      Session.Text.SessionState = "F";
      Session.RunNr = 0;
      Session.CloseThrows = C.CloseThrows;
      Session.PostFails = C.PostFails;
    }
    Buffer.clear();
    Debug.clear();
    const std::string NewLog = LogDir + "Qualifying 2()-Qualifying_(RMON)_" + Today() + ".log";
    QFile::remove(QString::fromStdString(NewLog));
    TFeedServer Server;
    Server.AddLines(Script);
    Server.Start();
    auto Thread = MakeThread(Server.Port());
    Thread->Resume();
    ASSERT_TRUE(PumpUntil([&] { return Thread->LinesReceived() == Script.size(); }, 60000));
    Thread->Stop();
    EXPECT_EQ(Session.Journal, C.Journal);
    EXPECT_EQ(Session.FeedMessage, C.FeedMessage);
    EXPECT_FALSE(Session.WrongThread);
    ASSERT_EQ(Session.Applied.size(), 1u);
    EXPECT_EQ(Session.Applied[0].RunName, "Qualifying");
    EXPECT_EQ(Session.Applied[0].GridSession, 2);
    EXPECT_EQ(Session.RunNr, 6);
    EXPECT_TRUE(Thread->NewSessionFound());
    EXPECT_EQ(Buffer, Script[0] + Script[1] + Script[2] + Script[3]);
    bool Error = false, Rmon = false;
    for (const auto& D : DebugLines()) {
      Error |= D == "*** Error in CloseSession";
      Rmon |= D.rfind("New Session (New RunNr in RMON) @ ", 0) == 0 && D.find(" - LastStatus: F") != std::string::npos;
    }
    EXPECT_EQ(Error, C.ErrorLine);
    EXPECT_EQ(Rmon, std::string(C.Status) == "K");
    EXPECT_EQ(SplitLog(ReadFile(NewLog)).FeedBytes, Script[2] + Script[3]);
  }
}

TEST_F(InputThreadTest, RelayGetsEveryLineOnTheMainThread) {
  const std::vector<std::string> Script = {"$F,1\r\n", "$A,\"1\",\"1\",1,\"A\",\"B\",\"\",1\r\n", "$F,2\r\n"};
  Session.Relay = true;
  TFeedServer Server;
  Server.AddLines(Script);
  Server.Start();
  auto Thread = MakeThread(Server.Port());
  Thread->Resume();
  ASSERT_TRUE(PumpUntil([&] { return Thread->LinesReceived() == Script.size(); }, 60000));
  Thread->Stop();
  EXPECT_EQ(Session.Relayed, Script);
  EXPECT_FALSE(Session.WrongThread);
}

TEST_F(InputThreadTest, ExistingLogIsAppendedTo) {
  {
    std::ofstream Old(IntersessionLog(), std::ios::binary);
    Old << "*** earlier\r\n$F,0\r\n";
  }
  TFeedServer Server;
  Server.AddLine("$F,1\r\n");
  Server.Start();
  auto Thread = MakeThread(Server.Port());
  Thread->Resume();
  ASSERT_TRUE(PumpUntil([&] { return Thread->LinesReceived() == 1; }, 60000));
  Thread->Stop();
  const std::string Bytes = ReadFile(IntersessionLog());
  EXPECT_EQ(Bytes.rfind("*** earlier\r\n$F,0\r\n", 0), 0u);
  EXPECT_EQ(SplitLog(Bytes).FeedBytes, "$F,0\r\n$F,1\r\n");
}

// A log folder that cannot take the file: the data folder's own log folder
// takes it; when that fails too the user is told and the feed goes on.
TEST_F(InputThreadTest, LogFallsBackToDataFolder) {
  struct Case {
    const char* Name;
    bool DataFolderWritable;
  } Cases[] = {{"fallback folder", true}, {"no folder at all", false}};
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    Buffer.clear();
    const std::string Blocker = Dir.path().toStdString() + "/blocker";
    { std::ofstream(Blocker) << "x"; }
    Settings.LogFolder = Blocker + "/Logfiles/";  // a folder under a file
    Settings.DataFolder = C.DataFolderWritable ? Dir.path().toStdString() + "/data/" : Blocker + "/data/";
    TFeedServer Server;
    Server.AddLine("$F,1\r\n");
    Server.Start();
    auto Thread = MakeThread(Server.Port());
    Thread->Resume();
    ASSERT_TRUE(PumpUntil([&] { return Thread->LinesReceived() == 1; }, 60000));
    PumpFor(50);  // the message is not awaited
    Thread->Stop();
    EXPECT_EQ(Buffer, "$F,1\r\n");
    const std::string Fallback = Settings.DataFolder + "logfiles/" + ProgramTitle + "_" + Today() + ".log";
    EXPECT_EQ(Thread->CurrentLogName(), Settings.LogFolder + ProgramTitle + "_" + Today() + ".log");
    if (C.DataFolderWritable) {
      const TLogParts Log = SplitLog(ReadFile(Fallback));
      EXPECT_EQ(Log.FeedBytes, "$F,1\r\n");
      ASSERT_FALSE(Log.Comments.empty());
      EXPECT_EQ(Log.Comments[0].rfind("*** New Session (2nd attempt) - ", 0), 0u);
      EXPECT_EQ(Thread->LogFolder(), Settings.DataFolder + "logfiles/");
      EXPECT_TRUE(Session.Messages.empty());
    } else {
      ASSERT_EQ(Session.Messages.size(), 1u);
      EXPECT_EQ(Session.Messages[0], "Could not open logifle. Please check write permissions for file " + Fallback);
    }
  }
}

// A feed that sends no line end: the unfinished line is kept up to the
// bound only; it is dropped up to its line end with one diagnostic line,
// and the lines around it arrive as sent, whether the long line comes in
// pieces or in one burst.
TEST_F(InputThreadTest, OverlongLineIsDroppedUpToItsLineEnd) {
  struct Case {
    const char* Name;
    int Pieces;  // the long line is sent in this many pieces, each followed by a pause
  } Cases[] = {{"in pieces", 48}, {"in one burst", 1}};
  const size_t Long = 3 * TInputThread::kMaxUnfinishedLine;
  Settings.Idletimeout = 50;  // bytes without a line end do not count as data
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    Buffer.clear();
    {
      std::lock_guard<std::recursive_mutex> L(LogLock);
      Debug.clear();
    }
    QFile::remove(QString::fromStdString(IntersessionLog()));
    TFeedServer Server;
    Server.AddLine("$F,1\r\n");
    const size_t Piece = Long / C.Pieces;
    for (int P = 0; P < C.Pieces; ++P) {
      Server.AddLine("$A," + std::string(Piece - 3, 'x'));
      if (C.Pieces > 1) Server.AddStall(2);
    }
    Server.AddLine("end of the long line\r\n");
    Server.AddLine("$F,2\r\n");
    Server.Start();
    auto Thread = MakeThread(Server.Port());
    Thread->Resume();
    ASSERT_TRUE(PumpUntil([&] { return Server.Finished() && Thread->LinesReceived() == 2; }, 60000));
    PumpFor(100);
    Thread->Stop();
    EXPECT_EQ(Thread->LinesReceived(), 2u);
    {
      std::lock_guard<std::recursive_mutex> L(BufferLock);
      EXPECT_TRUE(Buffer == "$F,1\r\n$F,2\r\n") << Buffer.size() << " bytes in the buffer";
    }
    EXPECT_TRUE(SplitLog(ReadFile(IntersessionLog())).FeedBytes == "$F,1\r\n$F,2\r\n");
    int Dropped = 0;
    for (const auto& D : DebugLines()) Dropped += D.find("dropped") != std::string::npos;
    EXPECT_EQ(Dropped, 1);
  }
}

// A port that is no port number is kept as typed, and the user is told
// once, whatever the passes of the thread, why the feed is not connected.
TEST_F(InputThreadTest, APortThatIsNoPortIsSaidOnce) {
  for (const char* Port : {"70000", "0", "abc", "-1"}) {
    SCOPED_TRACE(Port);
    Session.Announcements.clear();
    Settings.PrimaryPort = Port;
    auto Thread = std::make_unique<TInputThread>(Settings, Shared, &Session);
    Thread->Resume();
    PumpFor(300);  // several passes of the thread's loop
    Thread->Stop();
    ASSERT_EQ(Session.Announcements.size(), 1u);
    EXPECT_EQ(Session.Announcements[0], std::string("The record feed is not connected: the port \"") + Port +
                                            "\" of 127.0.0.1 is no port number (1 to 65535). Please enter the "
                                            "feed's port in Setup.");
    EXPECT_EQ(Thread->SocketPort(), Port);
  }
}

// A peer that sends far faster than the feed is decoded: what waits to be
// decoded stays within its bound (the peer is held back), the user is told
// when the program falls behind and when it has caught up, and once the
// decoder takes the backlog every byte arrives, in order, once.
TEST_F(InputThreadTest, BacklogIsBoundedAndAFastPeerLosesNothing) {
  std::vector<std::string> Lines;
  std::string Sent;
  for (int I = 0; Sent.size() < (24u << 20); ++I) {
    Lines.push_back("$F," + std::to_string(I) + ",\"00:00:00\",\"07:59:36\",\"00:59:59\",\"" + std::string(60, 'x') +
                    "\"\r\n");
    Sent += Lines.back();
  }
  Settings.MaxBacklog = 512u << 10;
  Settings.Idletimeout = 1;  // a held-back peer is not a silent one
  TFeedServer Server;
  Server.AddLines(Lines);
  Server.SetPace(100000, 0);
  Server.Start();
  auto Thread = MakeThread(Server.Port());
  Thread->Resume();
  // Nothing is decoded: the backlog reaches its bound and stays there.
  const auto Announced = [&](const std::string& Text) {
    // Announced on this (the main) thread.
    for (const auto& A : Session.Announcements)
      if (A.find(Text) != std::string::npos) return true;
    return false;
  };
  ASSERT_TRUE(PumpUntil([&] { return Announced("comes faster than it is decoded"); }, 30000));
  PumpFor(1500);
  size_t Largest = 0;
  {
    std::lock_guard<std::recursive_mutex> L(BufferLock);
    Largest = Buffer.size();
  }
  EXPECT_GE(Largest, Settings.MaxBacklog);
  EXPECT_LE(Largest, Settings.MaxBacklog + TInputThread::kReadChunk);
  EXPECT_LT(Server.LinesSent(), Lines.size());
  EXPECT_EQ(Server.Connections(), 1);  // held back, not closed for silence
  // The decoder takes the backlog in pieces: the rest follows.
  std::string Received;
  ASSERT_TRUE(PumpUntil(
      [&] {
        std::lock_guard<std::recursive_mutex> L(BufferLock);
        Largest = std::max(Largest, Buffer.size());
        Received += Buffer.substr(0, 64u << 10);
        Buffer.erase(0, 64u << 10);
        return Received.size() == Sent.size();
      },
      60000));
  Thread->Stop();
  EXPECT_LE(Largest, Settings.MaxBacklog + TInputThread::kReadChunk);
  EXPECT_TRUE(Received == Sent) << Received.size() << " of " << Sent.size() << " bytes";
  EXPECT_TRUE(SplitLog(ReadFile(IntersessionLog())).FeedBytes == Sent);
  EXPECT_TRUE(Announced("The record feed is decoded as it comes again"));
  EXPECT_EQ(Server.Connections(), 1);
}

// Lines the replay log lost on a full disk are announced once, when the log
// has noted them.
TEST_F(InputThreadTest, LinesTheLogLostAreAnnouncedOnceNoted) {
  TSmallDisk Disk(256 * 1024);
  if (!Disk.Mounted()) GTEST_SKIP() << Disk.Why();
  auto Thread = MakeThread(1);
  Thread->WithLog([&](TReplayLog& Log, std::string&) {
    ASSERT_TRUE(Log.Open(Disk.Path() + "session.log", true));
    Disk.Fill();
    Log.WriteRaw("$A," + std::string(6000, 'x') + "\r\n");
  });
  EXPECT_TRUE(Session.Announcements.empty());
  Disk.FreeUp();
  Thread->WithLog([&](TReplayLog& Log, std::string&) { Log.WriteRaw("$F,1\r\n"); });
  Thread->WithLog([&](TReplayLog& Log, std::string&) { Log.WriteRaw("$F,2\r\n"); });
  ASSERT_EQ(Session.Announcements.size(), 1u);
  EXPECT_EQ(Session.Announcements[0].rfind("Replay log " + Disk.Path() + "session.log: 1 lines lost", 0), 0u)
      << Session.Announcements[0];
  Thread->WithLog([&](TReplayLog& Log, std::string&) { Log.Close(); });
}

// Held (a replay file is open): nothing is read, logged or timed out; on
// resume the lines that waited arrive in order.
TEST_F(InputThreadTest, HeldThreadReadsNothingUntilResumed) {
  TFeedServer Server;
  Server.AddLine("$F,1\r\n");
  Server.AddStall(600);
  Server.AddLines({"$F,2\r\n", "$F,3\r\n"});
  Server.Start();
  auto Thread = MakeThread(Server.Port());
  Thread->Resume();
  ASSERT_TRUE(PumpUntil([&] { return Thread->LinesReceived() == 1; }, 60000));
  Thread->Hold();
  // Through the stall (longer than the idle time-out of 3 passes of 40 ms)
  // and past the script's end.
  EXPECT_TRUE(PumpUntil([&] { return Server.Finished(); }, 60000));
  EXPECT_EQ(Thread->LinesReceived(), 1u);
  {
    std::lock_guard<std::recursive_mutex> L(BufferLock);
    EXPECT_EQ(Buffer, "$F,1\r\n");
  }
  for (const auto& D : DebugLines()) EXPECT_NE(D.rfind("SocketClosing @ ", 0), 0u) << D;
  Thread->Resume();
  ASSERT_TRUE(PumpUntil([&] { return Thread->LinesReceived() == 3; }, 60000));
  Thread->Stop();
  EXPECT_EQ(Buffer, "$F,1\r\n$F,2\r\n$F,3\r\n");
  EXPECT_EQ(SplitLog(ReadFile(IntersessionLog())).FeedBytes, Buffer);
}

}  // namespace

namespace {

// Holds are counted: a replay's hold until connected and a running
// command's hold keep the thread held until each is gone.
TEST_F(InputThreadTest, HoldsAreCounted) {
  auto Thread = MakeThread(1);
  EXPECT_TRUE(Thread->Held());  // not resumed yet
  Thread->Resume();
  EXPECT_FALSE(Thread->Held());
  Thread->HoldUntilConnected();
  Thread->AddHold();
  EXPECT_EQ(Thread->Holds(), 2);
  Thread->ReleaseHold();
  EXPECT_TRUE(Thread->Held()) << "the file's hold stays until the feed connects";
  Thread->AddHold();
  Thread->Resume();  // connecting releases the file's hold only
  EXPECT_TRUE(Thread->Held());
  Thread->ReleaseHold();
  EXPECT_FALSE(Thread->Held());
  Thread->ReleaseHold();  // one release too many changes nothing
  EXPECT_EQ(Thread->Holds(), 0);
  Thread->Hold();
  EXPECT_TRUE(Thread->Held());
  EXPECT_NE(Thread->Serial(), MakeThread(1)->Serial());
  Thread->Stop();
}

}  // namespace
