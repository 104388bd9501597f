/*
 * Tests the single-instance lock between real processes, because one process alone cannot show a
 * copy dying or being raised by another. The helper started as "first" holds the lock, and the one
 * started as "second" runs the start-up check; the tests judge both by their printed lines. A test
 * waits for "locked" before it starts the second copy, otherwise either of them could win the
 * lock.
 */
#include "platform/sys/SingleInstance.h"

#include "SysFixture.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>

#include <sys/stat.h>

namespace {

// The helper program, as a real second and third process, with a runtime
// folder of the test's own.
class SingleInstanceTest : public TSysTest {
 protected:
  void SetUp() override {
    TSysTest::SetUp();
    static int Count = 0;
    // The counter gives s1, s2 and so on, so a lock or socket left by one test is not met by the
    // next.
    Runtime = TestRootFolder() + "/runtime/s" + std::to_string(++Count);
    std::filesystem::create_directories(Runtime);
    ::chmod(Runtime.c_str(), 0700);
  }
  void Start(QProcess& P, const QStringList& Args) {
    QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
    Env.insert("XDG_RUNTIME_DIR", QString::fromStdString(Runtime));
    // Lets the helper show its window on a machine without a display.
    Env.insert("QT_QPA_PLATFORM", "offscreen");
    P.setProcessEnvironment(Env);
    P.setProcessChannelMode(QProcess::MergedChannels);
    P.start(KORVANE_SINGLE_INSTANCE_HELPER, Args);
    ASSERT_TRUE(P.waitForStarted(5000));
  }
  // Reads the process's output until it holds Text.
  static bool WaitFor(QProcess& P, QByteArray& Out, const QByteArray& Text, int Ms = 10000) {
    QElapsedTimer T;
    T.start();
    while (!Out.contains(Text) && T.elapsed() < Ms) {
      // Taken before the read, so that output written just before the process ended is still
      // collected in one last round.
      const bool Running = P.state() == QProcess::Running;
      P.waitForReadyRead(100);
      Out += P.readAll();
      if (!Running) break;
    }
    return Out.contains(Text);
  }
  std::string Runtime;
};

TEST_F(SingleInstanceTest, UpdatingCopyRetriesThenRaisesTheFirstAndEnds) {
  QProcess First, Second;
  QByteArray FirstOut, SecondOut;
  Start(First, {"first"});
  ASSERT_TRUE(WaitFor(First, FirstOut, "locked")) << FirstOut.constData();
  // Three retries, 100 ms apart; UPDATING is what makes the second copy wait at all.
  Start(Second, {"second", "3", "100", "UPDATING"});
  ASSERT_TRUE(Second.waitForFinished(10000));
  SecondOut = Second.readAll();
  // Three retries before it gave up.
  EXPECT_TRUE(SecondOut.startsWith("retry 1\nretry 2\nretry 3\n")) << SecondOut.constData();
  EXPECT_FALSE(SecondOut.contains("retry 4"));
  // The check ends the process itself with 0. The helper also returns 0 after "going on", so the
  // code proves nothing without the next line.
  EXPECT_EQ(Second.exitCode(), 0);
  EXPECT_FALSE(SecondOut.contains("going on")) << SecondOut.constData();
  EXPECT_FALSE(SecondOut.contains("check returned"));
  ASSERT_TRUE(WaitFor(First, FirstOut, "raised")) << FirstOut.constData();
  // The helper's window started minimised, so "normal" shows that it was really restored.
  EXPECT_TRUE(FirstOut.contains("raised TfrmMain normal")) << FirstOut.constData();
  EXPECT_TRUE(First.waitForFinished(5000));
}

TEST_F(SingleInstanceTest, UpdatingCopyGoesOnWhenTheOldCopyEndsDuringTheRetries) {
  QProcess First, Second;
  QByteArray FirstOut;
  Start(First, {"first", "300"});
  ASSERT_TRUE(WaitFor(First, FirstOut, "locked")) << FirstOut.constData();
  // The retries cover about 3 seconds, well past the 300 ms after which the first copy gives up
  // the lock. That copy runs on for another 500 ms, so the released lock is enough.
  Start(Second, {"second", "30", "100", "UPDATING"});
  ASSERT_TRUE(Second.waitForFinished(10000));
  EXPECT_TRUE(Second.readAll().contains("going on"));
  First.waitForFinished(5000);
}

TEST_F(SingleInstanceTest, WithoutUpdatingTheSecondCopyDoesNotWait) {
  QProcess First, Second;
  QByteArray FirstOut;
  Start(First, {"first"});
  ASSERT_TRUE(WaitFor(First, FirstOut, "locked"));
  // Thirty retries of one second would overrun the 10-second limit below, so waiting by mistake
  // fails the test.
  Start(Second, {"second", "30", "1000"});
  ASSERT_TRUE(Second.waitForFinished(10000));
  const QByteArray SecondOut = Second.readAll();
  EXPECT_FALSE(SecondOut.contains("retry")) << SecondOut.constData();
  EXPECT_FALSE(SecondOut.contains("going on"));
  EXPECT_TRUE(WaitFor(First, FirstOut, "raised"));
  First.waitForFinished(5000);
}

TEST_F(SingleInstanceTest, ALockLeftByADeadCopyIsTakenOver) {
  QProcess First;
  QByteArray Out;
  Start(First, {"first"});
  ASSERT_TRUE(WaitFor(First, Out, "locked"));
  // A killed process cannot release its lock, so whatever it leaves behind stays. The wait that
  // follows makes sure it is gone before the second copy looks.
  First.kill();
  First.waitForFinished(5000);
  QProcess Second;
  // With no retries allowed, the takeover has to work straight away.
  Start(Second, {"second", "0", "100"});
  ASSERT_TRUE(Second.waitForFinished(10000));
  EXPECT_TRUE(Second.readAll().contains("going on"));
}

}  // namespace
