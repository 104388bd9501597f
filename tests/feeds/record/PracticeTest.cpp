// Practice record "$H" and qualifying record "$Q".

#include <gtest/gtest.h>

#include "model/CompetitorRecords.h"
#include "model/Competitors.h"
#include "model/LiveCars.h"
#include "model/LiveLaps.h"
#include "model/LiveModel.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "model/RefreshFlags.h"
#include "model/Settings.h"
#include "tests/feeds/record/TimingFixture.h"

namespace {

// Feeds single "$H" and "$Q" records to the decoder and checks what they leave in the live model:
// ranks, gap texts, best and second best laps, status texts and the two order lists. PracticeTest
// starts each test in run type "P" and QualifyingTest in "Q"; a test that needs another type calls
// Run again. The model, the settings and FeedMessage are globals, so records within a test build
// on each other in order, and the table that needs a fresh model for each row resets it first.
class PracticeTest : public TimingTest {
 protected:
  void SetUp() override {
    TimingTest::SetUp();
    Run("P");
  }
};

// The run type does not decide whether a record is read: "$H" and "$Q" give 100 in a race too. An
// unreadable position, an empty or unreadable lap or a "Tx" number gives 2.
TEST_F(PracticeTest, ResultCodesByRunType) {
  struct {
    const char* type;
    const char* record;
    int32_t result;
  } cases[] = {
      {"P", "$H,1,\"5\",3,\"00:01:40.000\"", 100},
      {"R", "$H,1,\"5\",3,\"00:01:40.000\"", 100},
      {"P", "$H,x,\"5\",3,\"00:01:40.000\"", 2},
      {"R", "$H,1,\"5\",,\"00:01:40.000\"", 2},
      {"P", "$H,1,\"Tx5\",3,\"00:01:40.000\"", 2},
      {"Q", "$Q,1,\"5\",3,,\"00:01:40.000\",\"Running\",,,2", 100},
      {"R", "$Q,1,\"5\",3,,\"00:01:40.000\",\"Running\",,,2", 100},
      {"Q", "$Q,1,\"5\",x,,\"00:01:40.000\",\"Running\",,,2", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + c.record);
    ResetDecoderModel();
    Run(c.type);
    // Cleared after Run, so that the check below sees only the note of this record.
    FeedMessage.clear();
    EXPECT_EQ(Decode(c.record), c.result);
    // The note is checked only for unreadable fields; the "Tx" row is left out of this check.
    if (c.result == 2 && std::string(c.record).find("Tx") == std::string::npos) {
      EXPECT_EQ(FeedMessage.rfind("INVALID Message:$", 0), 0u) << FeedMessage;
    }
  }
}

// Gaps are differences of best times: car 3 is 103000 - 100000 = 3000 ms behind the leader and
// 103000 - 101250 = 1750 ms behind car 2. Both order lists are indexed by place, so slot 3 holds
// the third car.
TEST_F(PracticeTest, StandingsByBestLap) {
  Decode("$H,1,\"1\",4,\"00:01:40.000\"");
  Decode("$H,2,\"2\",6,\"00:01:41.250\"");
  Decode("$H,3,\"3\",2,\"00:01:43.000\"");
  EXPECT_EQ(Car("1").GapToLeader, "---");
  EXPECT_EQ(Car("1").GapToAhead, "---");
  EXPECT_EQ(Car("2").GapToLeader, "1.250");
  EXPECT_EQ(Car("3").GapToLeader, "3.000");
  EXPECT_EQ(Car("3").GapToAhead, "1.750");
  EXPECT_EQ(Car("2").Rank, 2);
  EXPECT_EQ(PositionOrder[3].CompetitorIndex, CarIndex("3"));
  EXPECT_EQ(BestLapOrder[2].CompetitorIndex, CarIndex("2"));
  EXPECT_EQ(Car("2").FastLap, 6);
  EXPECT_EQ(Car("2").FastTime, 101250);
  EXPECT_EQ(Car("2").OverallBestTime, 101250);
}

TEST_F(PracticeTest, NoBestTimeOnlyMovesTheCar) {
  Decode("$H,4,\"9\",0,\"00:00:00.000\"");
  EXPECT_EQ(Car("9").Rank, 4);
  EXPECT_EQ(Car("9").FastTime, 0);
  EXPECT_EQ(Car("9").FastLap, 0);
}

TEST_F(PracticeTest, SecondBestAndBestLapTrend) {
  // Gives the car five laps first, so that a best time on lap 5 is the best of its last lap.
  Decode("$G,1,\"7\",5,\"00:08:20.000\"");
  Decode("$H,1,\"7\",3,\"00:01:40.000\"");
  Decode("$H,1,\"7\",5,\"00:01:39.000\"");
  EXPECT_EQ(Car("7").SecondBestLap, 3);
  EXPECT_EQ(Car("7").SecondBestTime, 100000);
  EXPECT_EQ(Car("7").BestLapTrend, u'+');  // its last lap is its best
  // The same best lap again keeps the second best.
  Decode("$H,1,\"7\",5,\"00:01:39.000\"");
  EXPECT_EQ(Car("7").SecondBestLap, 3);
  // The flag is not cleared between the records, so an earlier one may have set it.
  EXPECT_EQ(BestLapsChanged, 1);
}

// The best time is taken in a race as well, but position 3 is not: the rank stays 0.
TEST_F(PracticeTest, InARaceOnlyBestValuesChange) {
  Run("R");
  Decode("$H,3,\"4\",2,\"00:01:40.000\"");
  EXPECT_EQ(Car("4").FastTime, 100000);
  EXPECT_EQ(Car("4").Rank, 0);
}

TEST_F(PracticeTest, SingleCarRunMarksFinishedCars) {
  LiveSession.RunName = "Single Car";
  Decode("$H,1,\"1\",2,\"00:01:40.000\"");
  Car("1").Status = "Active";
  // Car 2 has not been in the feed yet, so the lookup has to create it before its index is used.
  TCompetitorInfo& next = LiveCompetitors[FindCompetitor("2", -1, true, 0, false)];
  next.Status = "Active";
  next.Laps = 0;
  next.ElapsedTime = 20000;
  Decode("$H,2,\"2\",0,\"00:00:00.000\"");
  EXPECT_EQ(Car("1").Status, "DONE");
  EXPECT_EQ(Car("2").Status, "Active");
}

class QualifyingTest : public TimingTest {
 protected:
  void SetUp() override {
    TimingTest::SetUp();
    Run("Q");
  }
};

// The quoted "Running" is the same in each record, so the status must come from the last field.
// Code 9 also reads as "Running".
TEST_F(QualifyingTest, QualifyingStates) {
  struct {
    const char* code;
    const char* status;
  } cases[] = {{"0", "Warmup"}, {"1", "Points"}, {"2", "Qualified"}, {"3", "Running"},
               {"4", "- ? -"},  {"5", "DNQ"},    {"9", "Running"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    Decode(std::string("$Q,1,\"5\",3,,\"00:01:40.000\",\"Running\",,,") + c.code);
    EXPECT_EQ(Car("5").Status, c.status);
  }
  FeedMessage.clear();
  Decode("$Q,1,\"5\",3,,\"00:01:40.000\",\"Running\",,,x");
  EXPECT_EQ(FeedMessage, "error calculating behindleader.");
  EXPECT_EQ(Car("5").Status, "Running");
}

// Car 6 goes from place 6 to 3 with 1:42.500, so cars 3, 4 and 5 each drop one place. Its gap is
// 102500 - 101000 = 1500 ms, and the session's best lap stays that of car 1.
TEST_F(QualifyingTest, MovingUpShiftsTheCarsPassed) {
  for (int p = 1; p <= 6; ++p)
    Decode("$Q," + std::to_string(p) + ",\"" + std::to_string(p) + "\",2,,\"00:01:" + std::to_string(40 + p) +
           ".000\",\"Running\",,,2");
  Decode("$Q,3,\"6\",3,,\"00:01:42.500\",\"Running\",,,2");
  EXPECT_EQ(Car("6").Rank, 3);
  EXPECT_EQ(Car("6").RankTrend, u'+');
  for (int n = 3; n <= 5; ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(Car(std::to_string(n)).Rank, n + 1);
    EXPECT_EQ(Car(std::to_string(n)).RankTrend, u'-');
    EXPECT_EQ(PositionOrder[n + 1].CompetitorIndex, CarIndex(std::to_string(n)));
  }
  EXPECT_EQ(PositionOrder[3].CompetitorIndex, CarIndex("6"));
  EXPECT_EQ(Car("6").GapToLeader, "1.500");
  EXPECT_EQ(Car("1").GapToLeader, "0.000");
  EXPECT_EQ(SessionBestSectors.LapTime, 101000);
}

TEST_F(QualifyingTest, GapsUseThreeDecimalsWhateverTheSettings) {
  ShowMinutes = 1;
  LiveSession.Decimals = 1;
  Decode("$Q,1,\"1\",2,,\"00:01:40.000\",\"Running\",,,2");
  Decode("$Q,2,\"2\",2,,\"00:01:41.234\",\"Running\",,,2");
  EXPECT_EQ(Car("2").GapToLeader, "1.234");
  // A global setting, put back for the tests that follow.
  ShowMinutes = 0;
}

}  // namespace
