/*
 * Checks the average lap time and the live values LineCrossingRanking gives a car when it reaches
 * a timing line: the delta to a reference lap, the projected lap time, the place that projection
 * would earn, and the rolling lap since the same line one lap earlier. StoreLap writes completed
 * laps with consistent line and section times. The tests then set the car's current lap and last
 * line by hand, call the ranking, and compare with times worked out from those inputs.
 * PositionOrder has to be filled beforehand where the leader or the car ahead matters.
 */
#include <gtest/gtest.h>

#include "SessionFixture.h"
#include "model/CompetitorRecords.h"
#include "model/LapRecords.h"
#include "model/LineRanking.h"
#include "model/LiveCars.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "model/Settings.h"

namespace {

TEST(AverageLapTimeTest, CountsOnlyTheLapsThatQualify) {
  // Defaults to a green track lap, so a case spells out just what makes its lap different.
  auto lap = [](int64_t time, const char* flag = "G", const char* status = "T") {
    TLapTimes l;
    l.LapTime = time;
    l.TrackStatus = flag;
    l.LapStatus = status;
    return l;
  };
  const struct {
    const char* Name;
    TLapTimesArray Laps;
    // 0 stands for the MaxLapTime setting. A lap equal to the limit is already left out.
    int32_t MaxTime;
    const char* Flag;
    const char* Status;
    int32_t Expected;
  } cases[] = {
      {"a lap beyond the setting's limit is left out", {lap(90000), lap(91000), lap(1500000)}, 0, "", "", 90500},
      {"an explicit limit", {lap(90000), lap(91000), lap(95000)}, 95000, "", "", 90500},
      {"the limit itself is left out", {lap(90000), lap(1200000)}, 0, "", "", 90000},
      {"only green laps", {lap(90000), lap(120000, "Y"), lap(92000, "g")}, 0, "G", "", 91000},
      {"only track laps", {lap(90000), lap(150000, "G", "P"), lap(92000)}, 0, "", "t", 91000},
      {"halves go to the even neighbour", {lap(90000), lap(90001)}, 0, "", "", 90000},
      {"halves go to the even neighbour, upwards", {lap(90001), lap(90002)}, 0, "", "", 90002},
      {"laps without a time do not count", {lap(0), lap(-5), lap(90000)}, 0, "", "", 90000},
      {"nothing counts", {lap(0), lap(1500000)}, 0, "", "", 0},
      {"no laps", {}, 0, "", "", 0},
  };
  // This test has no fixture to reset the settings, so it sets the limit that its cases of 1200000
  // and 1500000 depend on.
  MaxLapTime = 1200000;
  // Flag and status match without regard to case ("g", "t"), and an empty one lets every lap
  // through. Halves go to the even number: 90000.5 becomes 90000, 90001.5 becomes 90002.
  for (const auto& c : cases) EXPECT_EQ(AverageLapTime(c.Laps, c.MaxTime, c.Flag, c.Status), c.Expected) << c.Name;
}

class LineRankingTest : public SessionFixture {
 protected:
  void SetUp() override {
    SessionFixture::SetUp();
    MakeTrack({"SF", "T1", "T2"}, {{"S1", "SF", "T1"}, {"S2", "T1", "T2"}, {"S3", "T2", "SF"}}, "SF");
  }

  // A completed lap j of a car: started at start, crossing SF, T1 and T2 at
  // the given times into the lap, with the next lap's SF crossing at lapTime.
  static void StoreLap(TCompetitorInfo& car, int32_t j, int64_t start, int64_t lapTime, int64_t t1, int64_t t2) {
    if (static_cast<int32_t>(car.LapTimes.size()) <= j + 1) car.LapTimes.resize(j + 2);
    TLapTimes& lap = car.LapTimes[j];
    lap.Lap = j;
    lap.LapTime = lapTime;
    // The end of lap j is the start of the next: 10000 + 90000 = 100000, which a following
    // StoreLap call or LastRecordElapsed must use.
    lap.ElapsedTime = start + lapTime;
    lap.Crossings.resize(3);
    lap.Crossings[0].ElapsedTime = start;
    lap.Crossings[1].ElapsedTime = start + t1;
    lap.Crossings[2].ElapsedTime = start + t2;
    lap.Sections.resize(3);
    // Sections are the differences between line times, so they add up to the lap: lines at 29000
    // and 59000 of an 89000 lap give 29000, 30000 and 30000.
    lap.Sections[0].SectionTime = static_cast<int32_t>(t1);
    lap.Sections[1].SectionTime = static_cast<int32_t>(t2 - t1);
    lap.Sections[2].SectionTime = static_cast<int32_t>(lapTime - t2);
  }
};

TEST_F(LineRankingTest, CarInThePitHasNoLiveValues) {
  TCompetitorInfo& car = AddCar("7");
  car.Status = "IN PIT";
  car.FastTime = 90000;
  // The live values start out non-zero, so the zeros below show that the call clears them for a
  // car in the pit.
  car.LiveDelta = 500;
  car.ProjectedLapTime = 91000;
  car.LivePosition = 3;
  LineCrossingRanking(car);
  EXPECT_EQ(car.LiveDelta, 0);
  EXPECT_EQ(car.ProjectedLapTime, 0);
  EXPECT_EQ(car.LivePosition, 0);
  EXPECT_EQ(car.ClassOrderMark, 90000);
}

TEST_F(LineRankingTest, DeltaAndProjectionAgainstTheBestLap) {
  TCompetitorInfo& car = AddCar("7");
  StoreLap(car, 1, 10000, 90000, 30000, 60000);
  car.FastLap = 1;
  car.FastTime = 90000;
  car.BestLap = car.LapTimes[1];
  car.Laps = 1;
  car.CurrentLap = 2;
  car.LastRecordElapsed = 100000;  // lap 2 began at 100,000
  car.LastLineTime = 131000;       // T1 reached 31,000 into it
  car.Live.LastTimeLine = 1;
  car.Live.LastLineElapsed = 131000;
  // Entry 0 is left blank so that a place number indexes the array directly: place 1 is entry 1.
  PositionOrder = {TScoreboard{}, TScoreboard{0, 0}};
  LineCrossingRanking(car);
  EXPECT_EQ(car.TimeToLine, 31000);
  // 131000 - 100000 is 31000 into the lap, against 30000 at T1 in the best lap. The 1000 lost is
  // added to the best time for the projection of 91000. ClassOrderMark keeps the better of the
  // two, 90000.
  EXPECT_EQ(car.LiveDelta, 1000);
  EXPECT_EQ(car.ProjectedLapTime, 91000);
  EXPECT_EQ(car.ClassOrderMark, 90000);
  EXPECT_EQ(car.RollingLapTime, 131000 - 40000);  // since the same line one lap earlier
  EXPECT_EQ(car.LivePosition, car.Rank);
}

TEST_F(LineRankingTest, ProjectionFasterThanTheCarAheadGainsAPlace) {
  AddCar("1");
  AddCar("2");
  TCompetitorInfo& ahead = LiveCompetitors[0];
  ahead.FastTime = 90000;
  TCompetitorInfo& car = LiveCompetitors[1];
  StoreLap(car, 1, 10000, 90000, 30000, 60000);
  car.FastLap = 1;
  car.FastTime = 90000;
  car.BestLap = car.LapTimes[1];
  car.Laps = 1;
  car.CurrentLap = 2;
  car.Rank = 2;
  car.LastRecordElapsed = 100000;
  car.LastLineTime = 129500;  // 0.5 s ahead of its best at T1
  car.Live.LastTimeLine = 1;
  PositionOrder = {TScoreboard{}, TScoreboard{0, 0}, TScoreboard{1, 0}};
  LineCrossingRanking(car);
  // 129500 - 100000 = 29500 at T1 is 500 faster than the best lap was there, so 90000 becomes
  // 89500. That beats the 90000 of the car in place 1.
  EXPECT_EQ(car.ProjectedLapTime, 89500);  // 0.5 s faster than the best lap of the car ahead
  EXPECT_EQ(car.LivePosition, 1);
  EXPECT_EQ(car.ClassOrderMark, 89500);

  // A projection that beats nothing keeps the car's own place.
  car.LastLineTime = 130600;
  LineCrossingRanking(car);
  EXPECT_EQ(car.ProjectedLapTime, 90600);
  EXPECT_EQ(car.LivePosition, 2);

  // In a race the place is left alone.
  LiveSession.RunType = "R";
  // Set to 0 first: outside a race the same call would write place 2, so an untouched 0 proves the
  // race is treated apart.
  car.LivePosition = 0;
  LineCrossingRanking(car);
  EXPECT_EQ(car.LivePosition, 0);
}

TEST_F(LineRankingTest, FirstLapFallsBackToTheLeader) {
  AddCar("1");
  AddCar("2");
  TCompetitorInfo& leader = LiveCompetitors[0];
  StoreLap(leader, 1, 10000, 88000, 29000, 58000);
  leader.FastTime = 88000;
  leader.BestLap = leader.LapTimes[1];
  TCompetitorInfo& car = LiveCompetitors[1];
  car.CurrentLap = 1;
  car.Laps = 0;
  car.ElapsedTime = 40000;
  car.LastRecordElapsed = 10000;
  car.LastLineTime = 40000;  // T1 after 30,000
  car.Live.LastTimeLine = 1;
  PositionOrder = {TScoreboard{}, TScoreboard{0, 0}, TScoreboard{1, 0}};
  // The car has no best lap of its own, so its delta stays 0 and the leader's best lap serves as
  // reference: 30000 against 29000 at T1 gives 1000, and a projection of 89000.
  LineCrossingRanking(car);
  EXPECT_EQ(car.LiveDelta, 0);
  EXPECT_EQ(car.LeaderDelta, 1000);
  EXPECT_EQ(car.ProjectedLapTime, 88000 + 30000 - 29000);
}

TEST_F(LineRankingTest, AloneOnTrackRollingLapIsTheGap) {
  TCompetitorInfo& car = AddCar("7");
  car.Laps = 3;
  car.CurrentLap = 4;
  car.LapTimes.resize(5);
  // Gives every lap a slot for line index 2, so the look-up finds a crossing without a time rather
  // than no crossing.
  for (auto& lap : car.LapTimes) lap.Crossings.resize(3);
  car.Live.LastTimeLine = 2;
  car.Live.LastLineElapsed = 400000;
  car.PriorCar = "7";  // the crossing before it at that line was its own
  car.GapOnTrack = 91234;
  LineCrossingRanking(car);
  EXPECT_EQ(car.RollingLapTime, 0);  // lap 3 has a slot for the line, but no time and no own prior crossing
  // The prior car must be noted on the crossing of the current lap. The car's own PriorCar, set
  // above, was not enough for the gap to be taken.
  car.LapTimes[4].Crossings[2].PriorCar = "7";
  LineCrossingRanking(car);
  EXPECT_EQ(car.RollingLapTime, 91234);
  // Also covers a line without an elapsed time. The rolling lap is cleared first, so the gap read
  // below must have been written by this call.
  car.Live.LastLineElapsed = 0;
  car.RollingLapTime = 0;
  LineCrossingRanking(car);
  EXPECT_EQ(car.RollingLapTime, 91234);
}

TEST_F(LineRankingTest, BestRollingLapTakesTheFasterRollingLap) {
  TCompetitorInfo& car = AddCar("7");
  StoreLap(car, 1, 10000, 90000, 30000, 60000);
  StoreLap(car, 2, 100000, 89000, 29000, 59000);
  car.Laps = 2;
  car.CurrentLap = 3;
  car.Rank = 1;
  car.DriverName = "A. Driver";
  car.Live.LastTimeLine = 1;
  car.Live.LastLineElapsed = 189000 + 28500;  // T1 of lap 3
  LineCrossingRanking(car);
  // T1 of lap 2 was crossed at 100000 + 29000 = 129000, which makes the rolling lap 88500, faster
  // than both stored laps.
  EXPECT_EQ(car.RollingLapTime, 217500 - 129000);
  EXPECT_EQ(car.BestRollingLap.LapTime, 88500);
  EXPECT_EQ(car.BestRollingLap.Lap, 3);
  EXPECT_EQ(car.BestRollingLap.Driver, "A. Driver");
  ASSERT_EQ(car.BestRollingLap.Sections.size(), 3u);
  EXPECT_EQ(car.BestRollingLap.Sections[0].SectionTime, 29000);  // lap 3 has none yet: the lap before
  // Now 229000 - 129000 = 100000, slower than the 88500 already kept.
  car.Live.LastLineElapsed = 189000 + 40000;
  LineCrossingRanking(car);
  EXPECT_EQ(car.BestRollingLap.LapTime, 88500);  // a slower rolling lap changes nothing
}

}  // namespace
