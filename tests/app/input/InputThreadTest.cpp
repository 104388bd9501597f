/*
 * Runs the input thread against loopback sockets and checks what it leaves behind: the shared
 * buffer, the replay log, the debug lines and the fake session's state. A typical test queues
 * lines, drops or stalls on a feed server, starts it, makes a thread for its port, resumes the
 * thread and pumps events until the expected lines are in. The thread is stopped before its
 * results are compared with the bytes the server sent. SplitLog parts the thread's own records
 * from the feed bytes, so that both can be checked from one log.
 */
#include "app/input/InputThread.h"
#include "FakeSession.h"
#include "FeedServer.h"
#include "QtTestApp.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

namespace {

// This text is both the start of the log's file name and part of the "New Session" comment, so
// both checks depend on it.
const std::string Title = "Korvane V&K Analysis Module (ORVA Vestral)";
// The broken bar as a single Windows-1252 byte, not its two-byte UTF-8 form; it separates the
// fields of a status record.
const std::string Bar = "\xA6";

// Returns an empty string for a missing file, so a log that was never written appears as one
// without feed bytes, status records or comments.
std::string ReadFile(const std::string &Path) {
  std::ifstream In(Path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
}

std::string Feed(const char *Name) { return std::string(KORVANE_FEEDS_DIR) + "/" + Name; }

std::string Today() { return QDate::currentDate().toString("yyyy-MM-dd").toStdString(); }

// A replay log cut into its three kinds of line.
struct TLogParts {
  std::string FeedBytes;               // the feed lines, concatenated as stored
  std::vector<std::string> Status;     // event texts of the "$V" records
  std::vector<std::string> Comments;   // the "*** " lines without line end
};

// Walks the log line by line. Whatever is neither a status record nor a comment counts as feed, so
// a damaged record of the thread's own ends up in FeedBytes and fails the byte comparison.
TLogParts SplitLog(const std::string &Bytes) {
  TLogParts P;
  size_t Start = 0;
  while (Start < Bytes.size()) {
    size_t End = Bytes.find('\n', Start);
    // Takes an unfinished last line up to the final byte, so it is kept and the loop still ends.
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

int Count(const std::vector<std::string> &V, const std::string &S) {
  int N = 0;
  for (const auto &X : V) N += X == S;
  return N;
}

// Owns everything the thread works on: Shared points at Buffer and the two locks, and the debug
// callback captures the fixture. A thread must therefore be gone before the fixture is; the tests
// keep theirs in local variables.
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
    Shared.DebugLog = [this](const std::string &L) { Debug.push_back(L); };
    Settings.PrimaryAddr = "127.0.0.1";
    Settings.LogFolder = LogDir;
    Settings.DataFolder = Dir.path().toStdString() + "/";
    Settings.VersionText = "0.1";
    Settings.PassMs = 40;
    // The idle test looks for "no data for 3 seconds" in the debug lines, so this value and those
    // texts must change together.
    Settings.Idletimeout = 3;
  }

  // Writes the port into the settings first, because the thread gets them at construction. The
  // thread comes back held and does nothing until the caller resumes it. Successive threads of one
  // test share Buffer, Debug and Session, so looping tests clear what they compare.
  std::unique_ptr<TInputThread> MakeThread(uint16_t Port) {
    Settings.PrimaryPort = std::to_string(Port);
    return std::make_unique<TInputThread>(Settings, Shared, &Session);
  }

  // Copies under LogLock, the lock that the thread receives as LogWriteLock.
  std::vector<std::string> DebugLines() {
    std::lock_guard<std::recursive_mutex> L(LogLock);
    return Debug;
  }

  // The log used while the session has no event name: the title and the current date.
  std::string IntersessionLog() { return LogDir + Title + "_" + Today() + ".log"; }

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
  // Makes sure the server could accept, so that zero connections below can only come from the held
  // thread.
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
  ASSERT_TRUE(PumpUntil([&] { return Server.Finished() && Thread->LinesReceived() == Lines.size(); }, 30000));
  // Stopping comes before the comparisons, so that nothing is still being added to the log or the
  // buffer while they are read.
  Thread->Stop();

  const std::string Sent = Server.SentBytes();
  EXPECT_EQ(Sent, ReadFile(Feed("2009_Sebring_ALMS_Session_4.txt")));
  {
    std::lock_guard<std::recursive_mutex> L(BufferLock);
    // Compares inside EXPECT_TRUE so that a failure prints two sizes and not the whole recording
    // twice.
    EXPECT_TRUE(Buffer == Sent) << "buffer holds " << Buffer.size() << " of " << Sent.size() << " bytes";
  }
  const TLogParts Log = SplitLog(ReadFile(IntersessionLog()));
  EXPECT_TRUE(Log.FeedBytes == Sent) << "log holds " << Log.FeedBytes.size() << " of " << Sent.size() << " bytes";
  ASSERT_GE(Log.Status.size(), 2u);
  EXPECT_EQ(Log.Status[0], "Start Log");
  EXPECT_EQ(Log.Status[1], "Connected");
  ASSERT_FALSE(Log.Comments.empty());
  // Searching backwards from position 0 makes this a test for a prefix; what follows the "@" is
  // not compared. The blanks and the empty brackets after "New Session -" belong to the expected
  // text.
  EXPECT_EQ(Log.Comments[0].rfind("*** New Session -  () (127.0.0.1:" + std::to_string(Server.Port()) + ") : " +
                                      Title + " 0.1 @",
                                  0),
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
    const char *Name;
    bool Stall; // else the server drops
  } Cases[] = {{"server drops", false}, {"feed falls silent", true}};
  const auto Lines = TFeedServer::ReadFeedLines(Feed("club_endurance_start.txt"));
  ASSERT_GT(Lines.size(), 3000u);
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    // Buffer, debug lines and log belong to the fixture and the day, not to the case. Leftovers of
    // the first case would spoil the byte comparison and the exact counts of the second.
    Buffer.clear();
    Debug.clear();
    QFile::remove(QString::fromStdString(IntersessionLog()));
    TFeedServer Server;
    Server.AddLines(Lines, 0, 1500);
    if (C.Stall) Server.AddStallUntilClosed();
    else Server.AddDrop();
    Server.AddLines(Lines, 1500);
    Server.SetPace(50, 2);
    Server.Start();
    auto Thread = MakeThread(Server.Port());
    Thread->Resume();
    ASSERT_TRUE(PumpUntil([&] { return Server.Finished() && Thread->LinesReceived() == Lines.size(); }, 20000));
    Thread->Stop();
    EXPECT_EQ(Server.Connections(), 2);
    const std::string Sent = Server.SentBytes();
    EXPECT_EQ(Sent, ReadFile(Feed("club_endurance_start.txt")));
    EXPECT_TRUE(Buffer == Sent);
    const TLogParts Log = SplitLog(ReadFile(IntersessionLog()));
    EXPECT_TRUE(Log.FeedBytes == Sent);
    // Both records are written once per connection, so one reconnect makes two of each.
    EXPECT_EQ(Count(Log.Status, "Start Log"), 2);
    EXPECT_EQ(Count(Log.Status, "Connected"), 2);
    EXPECT_GE(Count(Log.Status, "Closed"), 1);
    bool IdleLine = false;
    for (const auto &D : DebugLines()) IdleLine |= D.rfind("SocketClosing @ ", 0) == 0;
    // Only the silent feed may leave a "SocketClosing" line; a drop by the server must not be
    // reported as an idle close.
    EXPECT_EQ(IdleLine, C.Stall);
  }
}

// Silence on a connected feed closes the socket and reconnects. The lines
// quote the time-out in force, and only a checkered session turns cold.
TEST_F(InputThreadTest, IdleCloseKeepsTrackStatusUnlessCheckered) {
  // After is the track status expected once the feed has fallen silent. Only "K" changes, to "C",
  // and only then is a "SocketClosed" line expected; an empty status stays empty.
  struct Case {
    const char *Status;
    const char *After;
    bool ColdLine;
  } Cases[] = {{"G", "G", false}, {"Y", "Y", false}, {"K", "C", true}, {"", "", false}};
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Status);
    Debug.clear();
    Session.SetTrackStatus(C.Status);
    TFeedServer Server;
    Server.AddLine("$F,9999,\"00:00:00\",\"07:59:36\",\"00:59:59\",\"      \"\r\n");
    Server.AddStallUntilClosed();
    // This line is sent only after the stalled connection has been closed, so a count of two
    // received lines proves the reconnect.
    Server.AddLine("$F,9999,\"00:00:00\",\"07:59:37\",\"00:59:59\",\"      \"\r\n");
    Server.Start();
    auto Thread = MakeThread(Server.Port());
    Thread->Resume();
    ASSERT_TRUE(PumpUntil([&] { return Server.Finished() && Thread->LinesReceived() == 2; }, 10000));
    Thread->Stop();
    EXPECT_EQ(Session.SessionText().TrackStatus, C.After);
    std::vector<std::string> Closing, Closed;
    for (const auto &D : DebugLines()) {
      if (D.rfind("SocketClosing @ ", 0) == 0) Closing.push_back(D);
      if (D.rfind("SocketClosed @ ", 0) == 0) Closed.push_back(D);
    }
    ASSERT_EQ(Closing.size(), 1u);
    // The closing line has two blanks after "seconds" and the closed line below has one. Both are
    // matched exactly.
    EXPECT_NE(Closing[0].find(" - no data for 3 seconds  - "), std::string::npos) << Closing[0];
    ASSERT_EQ(Closed.size(), C.ColdLine ? 1u : 0u);
    if (C.ColdLine) {
      EXPECT_NE(Closed[0].find(" - no data for 3 seconds - "), std::string::npos) << Closed[0];
      // The expected ending is 14 characters long, hence the 14 taken from the end of the line.
      EXPECT_EQ(Closed[0].substr(Closed[0].size() - 14), " K to COLD ***");
    }
  }
}

// A refused connect is retried on every pass; a connect that neither
// completes nor fails (the server's accept queue is full) is reset after twice
// the time-out.
TEST_F(InputThreadTest, FailedAndHangingConnectsAreRetried) {
  struct Case {
    const char *Name;
    bool Hang;
  } Cases[] = {{"refused", false}, {"hanging", true}};
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    QFile::remove(QString::fromStdString(IntersessionLog()));
    // The socket is bound to port 0, so the system picks a free port and getsockname reads it
    // back. Left without listen, it makes the system refuse connects to that port, which is the
    // "refused" case.
    int Listen = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in A{};
    A.sin_family = AF_INET;
    A.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t Len = sizeof A;
    ASSERT_EQ(::bind(Listen, reinterpret_cast<sockaddr *>(&A), sizeof A), 0);
    ASSERT_EQ(::getsockname(Listen, reinterpret_cast<sockaddr *>(&A), &Len), 0);
    std::vector<int> Fillers;
    if (C.Hang) {
      ASSERT_EQ(::listen(Listen, 0), 0);
      // With a backlog of 0, these connects fill the accept queue, and nothing ever accepts them.
      // They are non-blocking because those that find the queue full would otherwise hang the test
      // itself.
      for (int I = 0; I < 4; ++I) {
        int F = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        ::connect(F, reinterpret_cast<sockaddr *>(&A), sizeof A);
        Fillers.push_back(F);
      }
      // Gives the filling connects time to reach the queue before the thread makes its own
      // attempt.
      QThread::msleep(50);
    }
    auto Thread = MakeThread(ntohs(A.sin_port));
    Thread->Resume();
    PumpFor(2600); // each attempt waits up to a second for its connect
    Thread->Stop();
    // The fillers stay open until the thread has stopped; closing them earlier could let one of
    // its attempts through.
    for (int F : Fillers) ::close(F);
    ::close(Listen);
    const TLogParts Log = SplitLog(ReadFile(IntersessionLog()));
    EXPECT_GE(Count(Log.Status, "Start Log"), 2);
    EXPECT_EQ(Count(Log.Status, "Connected"), 0);
    if (C.Hang) EXPECT_GE(Count(Log.Status, "Reset Input Connection (idle)"), 1) << ::testing::PrintToString(Log.Status);
    else EXPECT_GE(Count(Log.Status, "Closed"), 2);
  }
}

} // namespace
