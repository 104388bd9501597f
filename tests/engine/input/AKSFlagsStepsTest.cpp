// Supplier flags messages through the client's consumers and the program's
// dispatcher into a real session database: a message's FlagTimes rows go
// in short steps with a turn of the event loop between them (the model's
// lock free at every turn), the next line waits for them, and the table
// and the flag periods come out as when each message writes all of its
// rows at once; a long line is parsed on "AKSThread".
#include "AKSSessionSupport.h"

#include "feeds/supplier/AKSDispatch.h"
#include "tests/feeds/supplier/FlagsMessage.h"
#include "feeds/supplier/JsonValues.h"
#include "model/FeedBuffer.h"
#include "model/LiveFlags.h"

#include <QDir>
#include <QTimer>

#include <numeric>


namespace {

constexpr int64_t kNoon = 1768046400000;  // 2026-01-10 12:00:00 UTC

class AKSFlagsStepsTest : public AKSClientTest {
 protected:
  void SetUp() override {
    AKSClientTest::SetUp();
    FWrite = WriteToDatabase;
    WriteToDatabase = 1;
  }
  void TearDown() override {
    AKSClientTest::TearDown();
    CloseSupplierSession();
    WriteToDatabase = FWrite;
  }
  // A fresh client and session in a folder of its own.
  void Start(const std::string& Name) {
    AKSClientTest::SetUp();
    Core->Settings.ckTiming = true;
    Core->Login();  // the logs
    const std::string Folder = Dir.path().toStdString() + "/" + Name + "/";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(Folder)));
    ASSERT_TRUE(OpenSupplierSession(Folder));
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    LiveSession.UtcOffset = 0;
    LiveSession.TimeFactor = 1;
    LiveSession.StartDateTime = ::aks::FeedTimeToLocal(kNoon, 0);
  }
  // The flags message of the records numbered First to First + Count - 1.
  static std::string Line(int First, int Count) {
    std::vector<int> Records(static_cast<size_t>(Count));
    std::iota(Records.begin(), Records.end(), First);
    return FlagsMessageLine(Records, kNoon);
  }
  // The flag periods and the session's flag state.
  static std::vector<std::string> Periods() {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    std::vector<std::string> Out;
    for (const TFlagInfo& P : FlagPeriods)
      Out.push_back(std::to_string(P.TOD) + " " + P.TrackStatus + " " + P.Comment + " " +
                    std::to_string(P.ElapsedTime) + " " + std::to_string(P.NumYellows) + " " +
                    std::to_string(P.GreenTime) + " " + std::to_string(P.YellowTime) + " " +
                    std::to_string(P.RedTime));
    Out.push_back(LiveSession.TrackStatus + " " + std::to_string(LiveSession.FlagStart) + " " +
                  std::to_string(LiveSession.YellowTime));
    return Out;
  }
  // The table and the periods of Bytes through a client whose messages
  // write all of their rows at once, on the timer.
  struct TWritten {
    std::vector<std::vector<std::string>> Rows;
    std::vector<std::string> Periods;
  };
  TWritten WrittenAtOnce(const std::string& Bytes) {
    Start("whole");
    Core->WriteWaitingRows = nullptr;
    Core->Settings.ckDisplayJSON = true;  // keeps every line on the timer
    Core->Receive(Bytes);
    Drain();
    return {FlagTimesRowsInOrder(), Periods()};
  }

  uint8_t FWrite = 0;
};

// Two messages in one read, the second repeating half of the first and
// adding as many: with steps of one row each, the timer pass dispatches the
// first and yields; the turns of the event loop between its steps find the
// model's lock free; the second line waits for the first one's rows. The
// rows (in the order they were inserted) and the periods equal those of a
// client whose messages write all of their rows at once.
TEST_F(AKSFlagsStepsTest, StepsOfAMessageTurnTheEventLoopAndKeepTheOrder) {
  const std::string Bytes = Line(0, 300) + "\r\n" + Line(150, 300) + "\r\n";
  ASSERT_LT(Bytes.size() / 2, TfrmAKS::kLongLine) << "each line stays on the timer";

  const TWritten Whole = WrittenAtOnce(Bytes);
  ASSERT_EQ(Whole.Rows.size(), 450u);

  Start("steps");
  Core->StepBudgetMs = 0;
  Core->Receive(Bytes);
  Core->tmrProcessAKSTimer();
  EXPECT_EQ(SeenLines().size(), 1u) << "the pass yields after the first message's first step";
  EXPECT_TRUE(FlagRowsPending());
  int Turns = 0, Held = 0;
  QTimer Turn;
  QObject::connect(&Turn, &QTimer::timeout, [&] {
    ++Turns;
    if (FlagRowsPending() && FeedLockHeldElsewhere()) ++Held;
  });
  Turn.start(0);
  ASSERT_TRUE(Until([&] { return Core->tmrProcessAKS.Interval() == 100; }));
  Turn.stop();
  EXPECT_FALSE(FlagRowsPending());
  const std::vector<TSeenLine> Want = {{Line(0, 300), false}, {Line(150, 300), false}};
  EXPECT_EQ(SeenLines(), Want);
  EXPECT_GT(Turns, 100) << "a turn between the steps";
  EXPECT_EQ(Held, 0) << "the lock held across a turn";
  EXPECT_EQ(FlagTimesRowsInOrder(), Whole.Rows);
  EXPECT_EQ(Periods(), Whole.Periods);
}

// A line past the long-line length that the timer pass cuts goes to
// "AKSThread", and the short line after it too, in order; the rows and
// periods are those of the messages written at once on the timer.
TEST_F(AKSFlagsStepsTest, ALongLineIsParsedOnTheThread) {
  const std::string Long = Line(0, 2000), Short = Line(1990, 20);
  ASSERT_GE(Long.size(), TfrmAKS::kLongLine);
  const std::string Bytes = Long + "\r\n" + Short + "\r\n";

  const TWritten Whole = WrittenAtOnce(Bytes);
  ASSERT_EQ(Whole.Rows.size(), 2010u);

  Start("thread");
  Core->Receive(Bytes);
  Drain();
  const std::vector<TSeenLine> Want = {{Long, true}, {Short, true}};
  EXPECT_EQ(SeenLines(), Want);
  EXPECT_EQ(Core->tmrProcessAKS.Interval(), 100u);
  EXPECT_FALSE(FlagRowsPending());
  EXPECT_EQ(FlagTimesRowsInOrder(), Whole.Rows);
  EXPECT_EQ(Periods(), Whole.Periods);
}

}  // namespace
