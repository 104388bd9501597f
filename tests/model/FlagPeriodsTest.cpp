/*
 * Checks how flag periods are turned into data on laps. FlagPeriodAt finds the period in force at
 * a time, and ApplyFlagPeriods uses the periods to stamp a flag on laps, crossings and sections,
 * and also works out the leader's lap, the class leader's lap and the gap text. The tests fill the
 * global lists by hand and then call ApplyFlagPeriods once everything is in place. Times are in
 * milliseconds, and laps and positions in PerLapOrder count from 1.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <random>

#include "SessionFixture.h"
#include "model/CompetitorRecords.h"
#include "model/FlagPeriods.h"
#include "model/LiveCars.h"
#include "model/LiveClasses.h"
#include "model/LiveFlags.h"
#include "model/LiveLaps.h"
#include "model/LiveSessionRecord.h"
#include "model/GapTexts.h"
#include "CommaLocale.h"

namespace {

class FlagPeriodsTest : public SessionFixture {
 protected:
  // Periods are appended as given and not sorted, so the caller decides their order; one test
  // relies on being able to mix it up.
  static void AddPeriod(const std::string& flag, int32_t start) {
    TFlagInfo p;
    p.TrackStatus = flag;
    p.ElapsedTime = start;
    FlagPeriods.push_back(p);
  }
};

TEST_F(FlagPeriodsTest, PeriodInForce) {
  AddPeriod("G", 1000);
  AddPeriod("Y", 50000);
  AddPeriod("G", 90000);
  const struct {
    int64_t T;
    // A period includes its start and lasts until the next one starts: 49999 is still period 0,
    // 50000 is period 1. Before the first start the result is -1, and the last period has no end.
    int32_t Period;
  } cases[] = {{999, -1}, {1000, 0}, {49999, 0}, {50000, 1}, {89999, 1}, {90000, 2}, {5000000, 2}};
  for (const auto& c : cases) EXPECT_EQ(FlagPeriodAt(c.T), c.Period) << c.T;
}

TEST_F(FlagPeriodsTest, PeriodInForceFollowsTheScanForAnyOrder) {
  // The seed is fixed so that a failing round can be run again with the same data.
  std::mt19937 rng(7);
  std::uniform_int_distribution<int32_t> start(0, 1000);
  for (int round = 0; round < 200; ++round) {
    FlagPeriods.clear();
    // The count runs from 0 to 6, so empty and single-entry lists are covered too.
    const int n = round % 7;
    for (int i = 0; i < n; ++i) AddPeriod("G", start(rng));
    for (int64_t t = -1; t <= 1001; t += 7) {
      // This plain scan defines the right answer: it stops at the first period that starts after
      // t, even if a later one starts earlier. With starts 500 and 100 and t = 200 the result is
      // -1, not 1, so a quicker search must agree on unsorted lists as well.
      int32_t scan = -1;
      for (int32_t i = 0; i < static_cast<int32_t>(FlagPeriods.size()) && FlagPeriods[i].ElapsedTime <= t; ++i)
        scan = i;
      ASSERT_EQ(FlagPeriodAt(t), scan) << "round " << round << " t " << t;
    }
  }
}

TEST_F(FlagPeriodsTest, FlagsAreStampedOnLapsCrossingsAndSections) {
  MakeTrack({"T1", "T2"}, {{"S1", "T1", "T2"}}, "T1");
  AddPeriod("G", 10000);
  AddPeriod("Y", 50000);
  AddPeriod("SC", 70000);
  TCompetitorInfo& car = AddCar("7");
  car.LapTimes.resize(4);
  const struct {
    int64_t LapEnd;
    const char* Before;
    const char* After;
  } laps[] = {{5000, "K", "K"}, {30000, "Y", "G"}, {50000, "G", "Y"}, {80000, "G", "SC"}};
  for (int j = 0; j < 4; ++j) {
    TLapTimes& lap = car.LapTimes[j];
    // Being first on each lap, the car is its own leader, so LeaderLap has to equal the lap's own
    // index j.
    lap.Rank = 1;
    lap.ElapsedTime = laps[j].LapEnd;
    lap.TrackStatus = laps[j].Before;
    lap.Crossings.resize(2);
    lap.Crossings[0].ElapsedTime = laps[j].LapEnd;
    lap.Crossings[0].TrackStatus = laps[j].Before;
    lap.Sections.resize(1);
    lap.Sections[0].ElapsedTime = static_cast<int32_t>(laps[j].LapEnd);
    lap.Sections[0].TrackStatus = laps[j].Before;
  }
  CrossingsByLine.resize(1);
  CrossingsByLine[0].Crossings.resize(2);
  CrossingsByLine[0].Crossings[0].ElapsedTime = 49999;
  CrossingsByLine[0].Crossings[1].ElapsedTime = 50000;  // exactly at the start of the yellow
  CrossingsByLap.resize(1);
  CrossingsByLap[0].Lines.resize(1);
  CrossingsByLap[0].Lines[0].Crossings.resize(1);
  CrossingsByLap[0].Lines[0].Crossings[0].ElapsedTime = 75000;
  ApplyFlagPeriods();
  for (int j = 0; j < 4; ++j) {
    SCOPED_TRACE(j);
    EXPECT_EQ(car.LapTimes[j].TrackStatus, laps[j].After);
    EXPECT_EQ(car.LapTimes[j].Crossings[0].TrackStatus, laps[j].After);
    EXPECT_EQ(car.LapTimes[j].Sections[0].TrackStatus, laps[j].After);
    EXPECT_EQ(car.LapTimes[j].LeaderLap, j);
  }
  EXPECT_EQ(car.LapTimes[1].Crossings[1].TrackStatus, "");  // an empty slot lies before every period: kept
  EXPECT_EQ(CrossingsByLine[0].Crossings[0].TrackStatus, "G");
  EXPECT_EQ(CrossingsByLine[0].Crossings[1].TrackStatus, "Y");
  EXPECT_EQ(CrossingsByLap[0].Lines[0].Crossings[0].TrackStatus, "SC");
}

TEST_F(FlagPeriodsTest, LeaderLapAndGapTexts) {
  // Leader "1" finishes lap n at n x 60,000; "2" runs on the lead lap 1.5 s
  // behind; "3" is two laps down at the end of lap 10.
  LiveSession.Decimals = 3;
  AddCar("1");
  AddCar("2");
  AddCar("3");
  const int64_t leaderLap = 60000;
  // Index 0 stays unused for laps and positions alike: 13 entries hold laps 1 to 12, and 4 entries
  // hold positions 1 to 3.
  PerLapOrder.resize(13);
  for (int n = 1; n <= 12; ++n) {
    PerLapOrder[n].resize(4);
    PerLapOrder[n][1].Number = "1";
    PerLapOrder[n][1].ElapsedTime = static_cast<int32_t>(n * leaderLap);
    PerLapOrder[n][2].Number = "2";
    PerLapOrder[n][3].Number = "3";
  }
  for (auto& car : LiveCompetitors) car.LapTimes.resize(13);
  for (int n = 1; n <= 12; ++n) {
    TLapTimes& a = LiveCompetitors[0].LapTimes[n];
    a.Rank = 1;
    a.ElapsedTime = n * leaderLap;
    TLapTimes& b = LiveCompetitors[1].LapTimes[n];
    b.Rank = 2;
    b.ElapsedTime = n * leaderLap + 1500;
    TLapTimes& c = LiveCompetitors[2].LapTimes[n];
    c.Rank = 3;
    // Lap 8 of this car ends at 10 * 60000 + 10000 = 610000. The leader finished lap 10 at 600000
    // and lap 11 only at 660000, so the leader's lap is 10 and the gap is 10 - 8 = 2 laps, "2L".
    c.ElapsedTime = (n + 2) * leaderLap + 10000;  // its lap 10 ends during the leader's lap 13
  }
  // The leader has no gap, so the old text must be cleared and not just left alone.
  LiveCompetitors[0].LapTimes[10].GapToLeader = "stale";
  ApplyFlagPeriods();
  EXPECT_EQ(LiveCompetitors[0].LapTimes[10].GapToLeader, "");
  EXPECT_EQ(LiveCompetitors[0].LapTimes[10].LeaderLap, 10);
  EXPECT_EQ(LiveCompetitors[1].LapTimes[10].GapToLeader, "1.500");
  EXPECT_EQ(LiveCompetitors[1].LapTimes[10].LeaderLap, 10);
  EXPECT_EQ(LiveCompetitors[2].LapTimes[8].GapToLeader, "2L");
  EXPECT_EQ(LiveCompetitors[2].LapTimes[8].LeaderLap, 10);
  // Beyond the recorded order the leader's lap is the last one known.
  EXPECT_EQ(LiveCompetitors[2].LapTimes[10].LeaderLap, 12);
}

// The gap text of lap 1 of car "2", which ends it on the leader's lap, `gap`
// behind it.
std::string LapOneGapText(int64_t gap) {
  LiveSession.Decimals = 3;
  // The helper runs several times within one test, so the cars and the lap order are rebuilt from
  // scratch on each call.
  LiveCompetitors.clear();
  for (const char* number : {"1", "2"}) {
    TCompetitorInfo c;
    c.Number = c.CarNumber = number;
    c.LapTimes.resize(2);
    LiveCompetitors.push_back(c);
  }
  PerLapOrder.assign(2, {});
  PerLapOrder[1].resize(3);
  PerLapOrder[1][1].Number = "1";
  PerLapOrder[1][1].ElapsedTime = 60000;
  PerLapOrder[1][2].Number = "2";
  LiveCompetitors[0].LapTimes[1].Rank = 1;
  LiveCompetitors[0].LapTimes[1].ElapsedTime = 60000;
  LiveCompetitors[1].LapTimes[1].Rank = 2;
  LiveCompetitors[1].LapTimes[1].ElapsedTime = 60000 + gap;
  ApplyFlagPeriods();
  return LiveCompetitors[1].LapTimes[1].GapToLeader;
}

TEST_F(FlagPeriodsTest, LapGapTextIsTheStandingsTimeText) {
  const struct {
    int64_t Gap;
    // The last gap is 12345.679 s. Seven significant digits round it to 12345.68, and three
    // decimals then pad it to "12345.680".
    const char* Text;
  } cases[] = {{1500, "1.500"}, {61234, "61.234"}, {12345679, "12345.680"}};  // 7 significant digits
  for (const auto& c : cases) {
    EXPECT_EQ(LapOneGapText(c.Gap), c.Text);
    // Comparing with StandingsTimeText directly keeps the two texts from drifting apart, even if
    // the expected strings are changed one day.
    EXPECT_EQ(LapOneGapText(c.Gap), StandingsTimeText(c.Gap, 1, 3));
  }
}

TEST_F(FlagPeriodsTest, LapGapTextUsesTheLocaleSeparator) {
  const char* chosen = UseCommaLocale();
  if (!chosen) GTEST_SKIP() << "no comma-separator locale installed";
  const std::string text = LapOneGapText(1500);
  const std::string standings = StandingsTimeText(1500, 1, 3);
  // Both texts are built while the comma locale is active. The locale belongs to the whole
  // process, so it is set back before the checks, and later tests see the point again.
  std::setlocale(LC_NUMERIC, "C");
  EXPECT_EQ(text, "1,500") << chosen;
  EXPECT_EQ(text, standings);
}

TEST_F(FlagPeriodsTest, ClassLeaderLap) {
  TClassLeader a, b;
  a.Name = "P";
  b.Name = "GT";
  ClassList = {a, b};
  // The second argument is the class index: car 1 is alone in P, while cars 2 and 3 share GT.
  AddCar("1", 0);
  AddCar("2", 1);
  AddCar("3", 1);
  PerLapOrder.resize(6);
  for (int n = 1; n <= 5; ++n) {
    PerLapOrder[n].resize(4);
    for (int p = 1; p <= 3; ++p) PerLapOrder[n][p].Number = std::to_string(p);
    PerLapOrder[n][1].ElapsedTime = n * 50000;
  }
  for (auto& car : LiveCompetitors) car.LapTimes.resize(6);
  for (int n = 1; n <= 5; ++n) {
    LiveCompetitors[0].LapTimes[n] = TLapTimes{};
    LiveCompetitors[0].LapTimes[n].Rank = 1;
    LiveCompetitors[0].LapTimes[n].ClassRank = 1;
    LiveCompetitors[0].LapTimes[n].ElapsedTime = n * 50000;
    // Car 2 is second overall but first in its class, and that ClassRank is what makes it the
    // reference for car 3.
    LiveCompetitors[1].LapTimes[n].Rank = 2;
    LiveCompetitors[1].LapTimes[n].ClassRank = 1;
    LiveCompetitors[1].LapTimes[n].ElapsedTime = n * 60000;
    LiveCompetitors[2].LapTimes[n].Rank = 3;
    LiveCompetitors[2].LapTimes[n].ClassRank = 2;
    LiveCompetitors[2].LapTimes[n].ElapsedTime = n * 61000;
  }
  ApplyFlagPeriods();
  // Car 3's class leader is car 2 (car 1 is of another class): car 2 had
  // finished lap 2 (120,000) but not lap 3 when car 3 ended its lap 2 (122,000).
  EXPECT_EQ(LiveCompetitors[2].LapTimes[2].ClassLeaderLap, 2);
}

}  // namespace
