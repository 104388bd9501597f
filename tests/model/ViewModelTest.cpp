/*
 * Checks the figures worked out for the selected car and the qualifying order. SelectViewModel
 * takes a car, points the view at live or replay data, renews the car's rolling average and
 * projects how many laps it has left; for the leader it also projects the finish and the rest of
 * the field. Later cars are measured against that stored finish, so the order of calls matters.
 * Best runs of consecutive laps and the order built from them are tested separately. Lap and car
 * times are in milliseconds, session times in seconds.
 */
#include <gtest/gtest.h>

#include "StandingsFixture.h"
#include "model/CompetitorRecords.h"
#include "model/LapRecords.h"
#include "model/LiveCars.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveView.h"
#include "model/ReplayRecords.h"
#include "model/ViewModel.h"

namespace {

using Strings = std::vector<std::string>;

// Laps 0..statuses.size()-1 with the given flag letters ("G", "Y") and
// lap statuses ("T", "P").
void Laps(TCompetitorInfo& c, const std::string& flags, const std::string& statuses, std::vector<int64_t> times) {
  // Entry 0 stands for the time before lap 1, so the lap count is one less than the number of
  // flags. The statuses need at least as many letters as the flags; missing times become 100000.
  c.LapTimes.resize(flags.size());
  for (size_t i = 0; i < flags.size(); ++i) {
    c.LapTimes[i].Lap = int32_t(i);
    c.LapTimes[i].TrackStatus = std::string(1, flags[i]);
    c.LapTimes[i].LapStatus = std::string(1, statuses[i]);
    c.LapTimes[i].LapTime = i < times.size() ? times[i] : 100000;
  }
  c.Laps = int32_t(flags.size()) - 1;
}

class ViewModelTest : public StandingsTest {
 protected:
  static void Timed(double duration, double elapsed, int32_t lapsToGo = 0, int32_t sessionLaps = 0) {
    LiveSession.SessionDuration = duration;
    LiveSession.ElapsedSeconds = elapsed;
    LiveSession.LapsToGo = lapsToGo;
    LiveSession.SessionLaps = sessionLaps;
    LiveSession.TrackStatus = "G";
  }
};

// A lap counts if it and the lap before are both green track laps, and at most the latest three
// are averaged. In the second case laps 5, 2 and 1 remain: (50 + 20 + 10) / 3 rounds to 27.
TEST_F(ViewModelTest, RollingAverageOfGreenTrackLaps) {
  struct Case {
    const char* name;
    std::string flags;
    std::string statuses;
    std::vector<int64_t> times;
    int32_t average;
  };
  const Case cases[] = {
      {"lap 5 yellow: laps 4, 3 and 2", "GGGGGY", "TTTTTT", {0, 1, 2, 3, 4, 5}, 3},
      {"a green lap after a pit lap does not count", "GGGGGG", "TTTPTT", {0, 10, 20, 30, 40, 50}, 27},
      {"halves to even", "GGG", "TTT", {0, 100001, 100002}, 100002},
      {"no green pair", "GYG", "TTT", {}, 0},
  };
  for (const auto& c : cases) {
    LiveCompetitors.clear();
    TCompetitorInfo& car = AddCar("1");
    Laps(car, c.flags, c.statuses, c.times);
    // A stale value shows that the average is overwritten even when no lap counts and the result
    // is 0.
    car.RollingAverage = 777;
    SelectViewModel(LiveCompetitors[0]);
    EXPECT_EQ(LiveCompetitors[0].RollingAverage, c.average) << c.name;
  }
}

// A timed projection is the whole laps that fit plus one: 600 s at 100 s gives 7, and 500 s to go
// gives 6. The best lap case would also reach 7, but laps to go cap it at 3. In the last case 20 -
// 15 = 5 scheduled laps remain, fewer than the 10 to go.
TEST_F(ViewModelTest, ProjectedLaps) {
  struct Case {
    const char* name;
    double duration, elapsed, toGo;
    int32_t lapsToGo, sessionLaps;
    int64_t carElapsed;
    const char* flag;
    bool green;  // rolling average of 100,000 from green laps
    int64_t fastTime;
    int32_t laps;
    int32_t projected;
  };
  const Case cases[] = {
      {"timed session by rolling average", 3600, 3000, 0, 0, 0, 3000000, "G", true, 0, 3, 7},
      {"chequered: nothing more", 3600, 3000, 0, 0, 0, 3000000, "K", true, 0, 3, 0},
      {"by best lap, capped by laps to go", 3600, 3000, 0, 3, 0, 3000000, "G", false, 90000, 3, 3},
      {"clock not current: from the time to go", 3600, 3000, 500, 0, 0, 3010000, "G", true, 0, 3, 6},
      {"laps to go of 99,999", 0, 0, 0, 99999, 0, 1000, "G", true, 0, 3, 0},
      {"lap-based: laps to go within the scheduled laps", 0, 0, 0, 10, 20, 1000, "G", true, 0, 15, 5},
  };
  for (const auto& c : cases) {
    ResetModel();
    LiveSession.SessionDuration = c.duration;
    LiveSession.ElapsedSeconds = c.elapsed;
    LiveSession.TimeToGoSeconds = c.toGo;
    LiveSession.LapsToGo = c.lapsToGo;
    LiveSession.SessionLaps = c.sessionLaps;
    TCompetitorInfo& car = AddCar("1");
    // Yellow laps leave the rolling average at 0, so that case has to fall back on the best lap.
    std::string flags(size_t(c.laps) + 1, c.green ? 'G' : 'Y');
    Laps(car, flags, std::string(flags.size(), 'T'), {});
    car.ElapsedTime = c.carElapsed;
    car.TrackStatus = c.flag;
    car.FastTime = c.fastTime;
    // Rank 2 keeps the car out of the leader's projection, which has its own test.
    car.Rank = 2;
    SelectViewModel(LiveCompetitors[0]);
    EXPECT_EQ(LiveCompetitors[0].ProjectedLaps, c.projected) << c.name;
  }
}

TEST_F(ViewModelTest, TeamCarAverageOverride) {
  struct Case {
    int32_t sessionLaps;
    int32_t projected;
  };
  // 600 s left at a custom average of 120 s: 6 laps; scheduled laps cap it
  // only in a session that has them.
  const Case cases[] = {{0, 6}, {8, 3}};
  for (const auto& c : cases) {
    ResetModel();
    Timed(3600, 3000, 0, c.sessionLaps);
    TCompetitorInfo& car = AddCar("44");
    // These laps average 100000, which would project 7 laps, so 6 proves that the override is
    // used. The car is on lap 5, and 8 scheduled laps leave it 3.
    Laps(car, "GGGGGG", "TTTTTT", {});
    car.ElapsedTime = 3000000;
    car.TrackStatus = "G";
    car.AverageLapOverride = 120000;
    car.Rank = 2;
    // The override belongs to the team car, which is recognised by its number.
    TeamCarInfo.Number = "44";
    SelectViewModel(LiveCompetitors[0]);
    EXPECT_EQ(LiveCompetitors[0].ProjectedLaps, c.projected) << c.sessionLaps;
  }
}

// The leader does 7 more laps of 100 s, so the finish is 3000 + 700 = 3700 s. The near car has
// 3700 - 2950 = 750 s left, which at 105 s makes 8 laps. The far car is more than a leader lap
// behind and is given 3700 - 3000 = 700 s, which makes 7.
TEST_F(ViewModelTest, LeaderProjectsTheFinishAndTheField) {
  Timed(3600, 3000, 10, 0);
  const std::pair<const char*, int64_t> cars[] = {{"lead", 3000000}, {"near", 2950000}, {"far", 2850000}};
  for (const auto& [number, elapsed] : cars) {
    TCompetitorInfo& c = AddCar(number);
    Laps(c, "GGGG", "TTTT", {});
    c.ElapsedTime = elapsed;
    c.TrackStatus = "G";
    c.LapTime = 100000;
  }
  LiveCompetitors[1].RollingAverage = LiveCompetitors[2].RollingAverage = 105000;
  LiveCompetitors[0].Rank = 1;
  PositionOrder = {TScoreboard{}, {0, 3}, {1, 3}, {2, 3}};
  SelectViewModel(LiveCompetitors[0]);
  EXPECT_EQ(LiveCompetitors[0].ProjectedLaps, 7);
  EXPECT_EQ(ProjectionLapTime, 100000);
  EXPECT_EQ(LiveSession.LeaderProjectedLaps, 7);
  EXPECT_DOUBLE_EQ(LiveSession.ProjectedFinish, 3700.0);
  EXPECT_EQ(LiveCompetitors[1].ProjectedLaps, 8) << "within one leader lap: from its own crossing";
  EXPECT_EQ(LiveCompetitors[2].ProjectedLaps, 7) << "further back: from the leader's crossing";

  // A car behind then projects to the leader's finish.
  TCompetitorInfo& other = LiveCompetitors[1];
  other.Rank = 2;
  other.ElapsedTime = 2990000;
  // Selecting this car renews its average to 100000. Up to the leader's finish it has 710 s, so 8
  // laps; up to the end of the session it would have 610 s and get only 7.
  SelectViewModel(other);
  EXPECT_EQ(other.ProjectedLaps, 8);
}

// The view pointers refer to the replay or live lists themselves. Changing Active has no effect on
// them here until SelectViewModel is called again.
TEST_F(ViewModelTest, ViewFollowsTheReplay) {
  Timed(3600, 100);
  AddCar("live");
  ReplayState.Active = true;
  ReplayState.Session.RunType = "R";
  ReplayState.Session.SessionDuration = 1;
  TCompetitorInfo replayCar{};
  replayCar.Number = "replay";
  ReplayState.Competitors = {replayCar};
  SelectViewModel(ReplayState.Competitors[0]);
  EXPECT_EQ(ViewCompetitors, &ReplayState.Competitors);
  EXPECT_EQ(ViewScoreboard, &ReplayState.PositionOrder);
  EXPECT_EQ(ViewSession.RunType, "R");
  ReplayState.Active = false;
  SelectViewModel(LiveCompetitors[0]);
  EXPECT_EQ(ViewCompetitors, &LiveCompetitors);
  EXPECT_EQ(ViewScoreboard, &PositionOrder);
  EXPECT_DOUBLE_EQ(ViewSession.SessionDuration, 3600);
}

// Clean laps 1..n (green track laps with no tow) of the given times.
void CleanLaps(TCompetitorInfo& c, std::vector<int64_t> times) {
  // Lap numbers are used as indexes, so entry 0 stays blank.
  c.LapTimes.resize(times.size() + 1);
  for (size_t i = 1; i <= times.size(); ++i) {
    TLapTimes& lap = c.LapTimes[i];
    lap.LapTime = times[i - 1];
    lap.LapStatus = "T";
    lap.TrackStatus = "G";
    lap.GapOnTrack = 100000;
  }
  c.Laps = int32_t(times.size());
}

// A run is three laps in a row. With 10 laps and start 0 only the last run, laps 8 to 10, is
// considered. In these cases the text is N/A when the run ends on the latest lap and Calc. when
// laps follow it.
TEST_F(ViewModelTest, BestRollingLapAverageSearchWindow) {
  LiveSession.QRollingLaps = 3;
  struct Case {
    const char* name;
    std::vector<int64_t> times;
    int32_t start;
    int32_t firstLap;
    const char* text;
  };
  const Case cases[] = {
      {"4 laps: only runs from lap 2, whatever start", {10, 10, 10, 50}, 1, 2, "N/A"},
      {"10 laps, start 1: from lap 1", {10, 10, 10, 50, 50, 50, 50, 50, 50, 50}, 1, 1, "Calc."},
      {"10 laps, start 0: from lap 8", {10, 10, 10, 50, 50, 50, 50, 50, 50, 50}, 0, 8, "N/A"},
      {"a towed lap breaks the run", {10, 10, 10, 10, 10, 10}, 1, 4, "N/A"},
  };
  for (const auto& c : cases) {
    TCompetitorInfo car{};
    CleanLaps(car, c.times);
    // A gap of 70000 counts as a tow where 100000 does not. Losing lap 3 rules out the runs from
    // laps 1, 2 and 3, which leaves laps 4 to 6.
    if (std::string(c.name).find("towed") != std::string::npos) car.LapTimes[3].GapOnTrack = 70000;
    BestRollingLapAverage(car, c.start);
    EXPECT_EQ(car.QRollingFirstLap, c.firstLap) << c.name;
    EXPECT_EQ(car.QRollingText, c.text) << c.name;
  }
}

// The possible runs total 278, 276 and 284, so the one from lap 2 wins.
TEST_F(ViewModelTest, BestRollingLapAverageKeepsTheRun) {
  LiveSession.QRollingLaps = 3;
  TCompetitorInfo car{};
  CleanLaps(car, {95, 91, 92, 93, 99});
  BestRollingLapAverage(car, 1);
  EXPECT_EQ(car.QRollingTotal, 276);
  EXPECT_EQ(car.QRollingFirstLap, 2);
  EXPECT_EQ(car.QRollingText, "Calc.");
  EXPECT_EQ(car.QRollingLaps, 3);
  ASSERT_GE(car.QRollingLapList.size(), 4u);
  EXPECT_EQ(car.QRollingLapList[0].LapTime, 95) << "entry 0 is the lap before the run";
  EXPECT_EQ(car.QRollingLapList[3].LapTime, 93);
  car.LapTimes[3].LapTime = 500;  // the best run stays the best run
  BestRollingLapAverage(car, 1);
  EXPECT_EQ(car.QRollingTotal, 276);
}

// Cars with a run come first by total, and rank settles the tie between A and B. The others follow
// by rank. P9 has the lowest total but is placed among the cars without a run; besides total and
// rank, only its number sets it apart.
TEST_F(ViewModelTest, QualifyingOrder) {
  LiveSession.QRollingLaps = 3;
  struct Spec {
    const char* number;
    int32_t total;
    int32_t laps;
    int32_t rank;
  };
  const Spec specs[] = {{"A", 270000, 3, 3}, {"B", 270000, 3, 2}, {"C", 0, 0, 4},     {"P9", 260000, 3, 5},
                        {"E", 0, 0, 6},      {"F", 0, 0, 1},      {"G", 280000, 3, 7}};
  for (const auto& s : specs) {
    TCompetitorInfo& c = AddCar(s.number, 1, 1000);
    c.QRollingTotal = s.total;
    c.QRollingLaps = s.laps;
    c.Rank = s.rank;
  }
  LiveCompetitors[4].ElapsedTime = -1;
  LiveCompetitors[4].Status = "IN PIT";
  BuildQRollingAverageOrder();
  EXPECT_EQ(Numbers(QRollingOrder), (Strings{"B", "A", "G", "F", "C", "P9", "E"}));
  EXPECT_EQ(Numbers(BestLapOrder), Numbers(QRollingOrder));
  EXPECT_EQ(LiveCompetitors[1].QualifyingPosition, 1);
  EXPECT_EQ(LiveCompetitors[4].QualifyingPosition, 7);
  EXPECT_EQ(QRollingOrder[1].Value, 3);
}

}  // namespace
