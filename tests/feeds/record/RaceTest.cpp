// Race record "$G" and the race gaps.

#include <gtest/gtest.h>

#include "feeds/record/RaceGaps.h"
#include "model/CompetitorRecords.h"
#include "model/LiveCars.h"
#include "model/LiveModel.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "model/RefreshFlags.h"
#include "model/Settings.h"
#include "tests/feeds/record/TimingFixture.h"

namespace {

// Checks what the race record "$G" does to the live model and how the gaps between cars follow
// from laps and total times. Most tests pass records through Decode and read the car back; two gap
// tests instead fill LiveCompetitors and PositionOrder by hand and call UpdateCarGaps directly,
// which lets them choose exact laps and times. RaceRecordTest starts in run type "R", while the
// tests of the other two fixtures set the type themselves. Model times are in milliseconds, and
// the tests share global state, so the order of records and resets matters.
class RaceRecordTest : public TimingTest {
 protected:
  void SetUp() override {
    TimingTest::SetUp();
    Run("R");
  }
};

struct DropCase {
  const char* record;
  int32_t result;      // the result code
  const char* number;  // the car that must (or must not) exist
  bool added;
  const char* note;  // text FeedMessage must contain ("" for none)
};

// A dropped record gives 2 and must not leave a car behind. The "Tx12", "9X01" and "9x01" rows are
// dropped without an "INVALID" note, while "9X1" is an ordinary car number. A position or total
// that can't be read is named in the note.
TEST_F(RaceRecordTest, RecordsThatAreDroppedOrRead) {
  const DropCase cases[] = {
      {"$G,1,\"Tx12\",3,\"00:01:00.000\"", 2, "Tx12", false, ""},
      {"$G,1,\"9X01\",3,\"00:01:00.000\"", 2, "9X01", false, ""},
      {"$G,1,\"9x01\",3,\"00:01:00.000\"", 2, "9x01", false, ""},
      {"$G,1,\"9X1\",3,\"00:01:00.000\"", 100, "9X1", true, ""},
      {"$G,abc,\"12\",3,\"00:01:00.000\"", 2, "12", false, "INVALID Message:abc"},
      {"$G,1,\"12\",3,\"1:zz\"", 2, "12", false, "INVALID Message:1:zz"},
      {"$G,,\"12\",3,\"00:01:00.000\"", 2, "12", false, "INVALID Message:$G"},
      // Positions no field has are refused: the model keeps a slot per position.
      {"$G,2147483647,\"12\",3,\"00:01:00.000\"", 2, "12", false, "INVALID Message:2147483647"},
      {"$G,100000,\"12\",3,\"00:01:00.000\"", 2, "12", false, "INVALID Message:100000"},
  };
  for (const DropCase& c : cases) {
    SCOPED_TRACE(c.record);
    // Each row starts from an empty model, since several rows use car 12 and a car left by one
    // would upset the next.
    ResetDecoderModel();
    Run("R");
    FeedMessage.clear();
    EXPECT_EQ(Decode(c.record), c.result);
    EXPECT_EQ(CarIndex(c.number) >= 0, c.added);
    // An empty note means that the record must leave no "INVALID" text at all.
    if (*c.note) {
      EXPECT_NE(FeedMessage.find(c.note), std::string::npos) << FeedMessage;
    } else {
      EXPECT_EQ(FeedMessage.find("INVALID"), std::string::npos) << FeedMessage;
    }
  }
}

// A lap count no session reaches is read as no laps, like an unreadable one:
// the car's lap list is never sized by it.
TEST_F(RaceRecordTest, DamagedLapCountSizesNothing) {
  // More laps than a race has is refused like an unreadable record: no car,
  // no lap entries.
  for (const char* laps : {"2147483647", "100000", "10001"}) {
    SCOPED_TRACE(laps);
    ResetDecoderModel();
    Run("R");
    // Position and total are readable here, so the lap count alone gets the record refused.
    EXPECT_EQ(Decode(std::string("$G,1,\"12\",") + laps + ",\"00:01:00.000\""), 2);
    EXPECT_EQ(CarIndex("12"), -1);
    EXPECT_NE(FeedMessage.find("INVALID Message:"), std::string::npos);
  }
}

// An empty lap count for a car that already has a time is accepted with 100 but changes nothing:
// laps, total and rank stay, although the record says position 2.
TEST_F(RaceRecordTest, NullLapChangesNothing) {
  ASSERT_EQ(Decode("$G,1,\"12\",3,\"00:03:00.000\""), 100);
  // Copied by value, to compare with the total after the second record.
  const int64_t elapsed = Car("12").ElapsedTime;
  EXPECT_EQ(Decode("$G,2,\"12\",,\"00:59:59.999\""), 100);
  EXPECT_EQ(FeedMessage, "null lap");
  EXPECT_EQ(Car("12").Laps, 3);
  EXPECT_EQ(Car("12").ElapsedTime, elapsed);
  EXPECT_EQ(Car("12").Rank, 1);
}

TEST_F(RaceRecordTest, NewLapAddsItsLapRecordAndARepeatOnlyRefreshes) {
  // The lap 0 total is the base for the first lap: 65000 - 5000 = 60000 ms.
  ASSERT_EQ(Decode("$G,1,\"7\",0,\"00:00:05.000\""), 100);
  ASSERT_EQ(Decode("$G,1,\"7\",1,\"00:01:05.000\""), 100);
  const TCompetitorInfo& car = Car("7");
  EXPECT_EQ(car.Laps, 1);
  EXPECT_EQ(car.LapTime, 60000);
  // Lap entries are indexed by lap number, with slot 0 before lap 1, so one finished lap needs at
  // least two entries.
  ASSERT_GE(car.LapTimes.size(), 2u);
  EXPECT_EQ(car.LapTimes[1].Lap, 1);
  EXPECT_EQ(car.LapTimes[1].Rank, 1);
  EXPECT_EQ(car.LapTimes[1].ElapsedTime, 65000);
  EXPECT_EQ(car.LapTimes[1].LapTime, 60000);
  EXPECT_EQ(car.LapTimes[1].TrackStatus, car.TrackStatus);
  EXPECT_EQ(car.LapTimes[1].LeaderLap, LiveSession.LeaderLap - 1);
  EXPECT_EQ(car.LapsLed, 1);

  LapsChanged = 0;
  const size_t laps = car.LapTimes.size();
  // Same lap and total, new position: the rank follows, but there is no new lap entry, no changed
  // flag and no further lap led.
  EXPECT_EQ(Decode("$G,2,\"7\",1,\"00:01:05.000\""), 100);
  EXPECT_EQ(LapsChanged, 0);
  EXPECT_EQ(Car("7").Rank, 2);
  EXPECT_EQ(Car("7").LapTimes.size(), laps);
  EXPECT_EQ(Car("7").LapsLed, 1);
}

TEST_F(RaceRecordTest, PositionGainWithoutALapCountsAndMarksTheCar) {
  Decode("$G,5,\"3\",4,\"00:04:00.000\"");
  // Cleared because the first record may have set it; only the gain from 5 to 3 on the same lap
  // should count below.
  LapsChanged = 0;
  Decode("$G,3,\"3\",4,\"00:04:00.500\"");
  EXPECT_EQ(LapsChanged, 1);
  EXPECT_EQ(Car("3").Rank, 3);
  EXPECT_EQ(Car("3").RankTrend, u'+');
}

// The order on lap 1 sets the leader without counting a change. Car 2 coming round first on lap 2
// is the first change counted.
TEST_F(RaceRecordTest, LeadChangesCountFromTheSecondLap) {
  Decode("$G,1,\"1\",1,\"00:01:00.000\"");
  Decode("$G,2,\"2\",1,\"00:01:00.400\"");
  EXPECT_EQ(LiveSession.LeadChanges, 0);
  EXPECT_EQ(LiveSession.Leader, "1");
  Decode("$G,1,\"2\",2,\"00:02:00.000\"");
  EXPECT_EQ(LiveSession.LeadChanges, 1);
  EXPECT_EQ(LiveSession.Leader, "2");
  EXPECT_NE(decoder.StatsMessage.find(" New Leader, Car #2 on LAP 2"), std::string::npos) << decoder.StatsMessage;
  EXPECT_EQ(Car("2").GapToAhead, "---");
}

// Both records say position 9 with no laps, so the grid slots 1 and 2 come from the order in which
// the cars arrive.
TEST_F(RaceRecordTest, GridSlotsBeforeTheStart) {
  LiveSession.StatusText = "Waiting to Begin";
  Decode("$G,9,\"10\",,\"00:00:00.000\"");
  Decode("$G,9,\"11\",,\"00:00:00.000\"");
  EXPECT_EQ(Car("10").StartPosition, 1);
  EXPECT_EQ(Car("11").StartPosition, 2);
  EXPECT_EQ(Car("11").Rank, 2);
  Decode("$G,1,\"11\",,\"00:00:00.000\"");
  EXPECT_EQ(Car("11").Rank, 2);  // keeps its grid slot
}

class OutsideRaceTest : public TimingTest {};

// Outside a race the record gives laps and total time, 2:10.000 being 130000 ms, but its position
// 4 is not taken and no entry for a finished lap is added. The current lap is one more than the
// laps done.
TEST_F(OutsideRaceTest, LapCountAndElapsedOnly) {
  Run("P");
  EXPECT_EQ(Decode("$G,4,\"5\",2,\"00:02:10.000\""), 100);
  EXPECT_EQ(LapsChanged, 1);
  EXPECT_EQ(Car("5").Laps, 2);
  EXPECT_EQ(Car("5").CurrentLap, 3);
  EXPECT_EQ(Car("5").ElapsedTime, 130000);
  EXPECT_EQ(Car("5").Rank, 0);
  EXPECT_LE(Car("5").LapTimes.size(), 1u);
  // Before a car's first passing the feed sends 00:59:59.999 on lap 0.
  EXPECT_EQ(Decode("$G,1,\"6\",,\"00:59:59.999\""), 101);
  // The total of 59:59.999 means no time yet, so -1 is stored instead of 3599999.
  EXPECT_EQ(Car("6").ElapsedTime, -1);
  EXPECT_EQ(FeedMessage.find("INVALID"), std::string::npos);
}

// ---------------------------------------------------------------------------
// Gap rules

struct GapCase {
  const char* name;
  int32_t leaderLaps;
  int64_t leaderElapsed, leaderLap;
  int32_t carLaps;
  int64_t carElapsed;
  bool showMinutes;
  int32_t decimals;
  // From here on the expected results: laps behind, time behind in milliseconds and the text
  // shown.
  int32_t laps;
  int64_t time;
  const char* text;
};

class RaceGapTest : public TimingTest {};

// A leader one lap ahead may still be on the same lap of the road. In the second row the car
// finished lap 10 at 601250 and the leader lap 11 at 660000; adding a lap of 60000 to the car
// gives 661250, so it is 1250 ms behind and no lap down. In the fourth row the car crossed after
// the leader, 730000 against 720000, so both laps count and the text is "2L".
TEST_F(RaceGapTest, GapToTheLeader) {
  const GapCase cases[] = {
      {"same lap", 10, 600000, 60000, 10, 601250, false, 3, 0, 1250, "1.250"},
      {"leader one lap on, same lap of the road", 11, 660000, 60000, 10, 601250, false, 3, 0, 1250, "1.250"},
      {"a lap down", 12, 720000, 60000, 10, 601250, false, 3, 1, 601250 - 720000 - 60000, "1L"},
      {"laps down after the leader's crossing", 12, 720000, 60000, 10, 730000, false, 3, 2, 10000, "2L"},
      {"minutes form", 10, 600000, 60000, 10, 675500, true, 3, 0, 75500, "1:15.500"},
      {"smaller decimals win", 10, 600000, 60000, 10, 601250, false, 2, 0, 1250, "1.25"},
  };
  for (const GapCase& c : cases) {
    SCOPED_TRACE(c.name);
    ResetDecoderModel();
    Run("R");
    ShowMinutes = c.showMinutes ? 1 : 0;
    LiveSession.Decimals = c.decimals;
    LiveCompetitors.resize(2);
    TCompetitorInfo& leader = LiveCompetitors[0];
    leader.Number = "1";
    leader.Laps = c.leaderLaps;
    leader.ElapsedTime = c.leaderElapsed;
    leader.LapTime = c.leaderLap;
    leader.Rank = 1;
    TCompetitorInfo& car = LiveCompetitors[1];
    car.Number = "2";
    car.Laps = c.carLaps;
    car.ElapsedTime = c.carElapsed;
    car.LapTime = 60000;
    car.Rank = 2;
    // Slot 0 is a filler with car index -1, so that slot 1 is the leader and slot 2 the car
    // behind. The second value is the car's laps.
    PositionOrder = {TScoreboard{-1, 0}, TScoreboard{0, c.leaderLaps}, TScoreboard{1, c.carLaps}};
    std::string stats;
    UpdateCarGaps(1, 2, c.carLaps, stats);
    EXPECT_EQ(car.GapToLeaderLaps, c.laps);
    EXPECT_EQ(car.GapToLeaderTime, c.time);
    EXPECT_EQ(car.GapToLeader, c.text);
    EXPECT_EQ(car.GapToAhead, c.text);  // the leader is also the car ahead
  }
  // ShowMinutes is global and would otherwise carry over into later tests.
  ShowMinutes = 0;
}

// The new gap is 601000 - 600000 = 1000 ms in each row, and only the previous text differs. Down
// from "2.000" gives '+', up from "0.500" gives '-', and a previous text in laps gives '-' too.
TEST_F(RaceGapTest, TrendMarksCompareThePreviousText) {
  Run("R");
  LiveCompetitors.resize(2);
  LiveCompetitors[0].Number = "1";
  LiveCompetitors[0].Laps = 10;
  LiveCompetitors[0].ElapsedTime = 600000;
  LiveCompetitors[0].Rank = 1;
  TCompetitorInfo& car = LiveCompetitors[1];
  car.Number = "2";
  car.Laps = 10;
  car.ElapsedTime = 601000;
  car.Rank = 2;
  PositionOrder = {TScoreboard{-1, 0}, TScoreboard{0, 10}, TScoreboard{1, 10}};
  struct {
    const char* previous;
    char16_t trend;
  } cases[] = {{"2L", u'-'}, {"2.000", u'+'}, {"0.500", u'-'}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.previous);
    // Set again for each row, because the call below writes the new gap text over it.
    car.GapToLeader = c.previous;
    std::string stats;
    UpdateCarGaps(1, 2, 10, stats);
    EXPECT_EQ(car.GapToLeaderTrend, c.trend);
  }
}

// The leader has no car ahead and shows "---" there, but its gap to the leader is a real zero,
// "0.000", even when it is a lap up on car 2.
TEST_F(RaceGapTest, LeaderShowsNoCarAhead) {
  Run("R");
  Decode("$G,1,\"1\",3,\"00:03:00.000\"");
  Decode("$G,2,\"2\",3,\"00:03:02.000\"");
  Decode("$G,1,\"1\",4,\"00:04:00.000\"");
  EXPECT_EQ(Car("1").GapToAhead, "---");
  EXPECT_EQ(Car("1").GapToLeader, "0.000");
  EXPECT_EQ(Car("1").GapToLeaderTime, 0);
}

}  // namespace
