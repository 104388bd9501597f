/*
 * Checks what CheckLapValidity derives from a car's stored laps: the best lap driven clear of
 * other cars, the smallest gaps of a lap, the best section times of car and session, the optimal
 * lap added up from them, and the refreshed team-car record. The fixture lays out a track of three
 * lines and three sections with lower limits for lap and section times, and SetLap writes one lap
 * with its gaps. Each test stores laps, runs the check, and reads the results back from the car or
 * the session globals. Several change one input and run it again, so the results must be worked
 * out anew.
 */
#include <gtest/gtest.h>

#include "SessionFixture.h"
#include "model/CompetitorRecords.h"
#include "model/LapValidity.h"
#include "model/LiveCars.h"
#include "model/LiveLaps.h"
#include "model/LiveTrack.h"
#include "model/Settings.h"
#include "model/SectionBests.h"

namespace {

class LapValidityTest : public SessionFixture {
 protected:
  // The table tests call this again after ResetModel, because the reset also clears the track and
  // the minimum section times that SetLap and the check rely on.
  void SetUp() override {
    SessionFixture::SetUp();
    MakeTrack({"SF", "T1", "BS"}, {{"S1", "SF", "T1"}, {"S2", "T1", "BS"}, {"S3", "BS", "SF"}}, "SF");
    TrackData.MinLapTime = 36000;
    MinimumSectionTimes.resize(3);
    // Three floors of 12000 add up to the track's minimum lap time of 36000. A section of 11000 or
    // a lap of 30000 is therefore too fast to count.
    for (auto& m : MinimumSectionTimes) m.SectionTime = 12000;
  }

  // Lap j of the car: lap time, status, a gap at each line (0 = none).
  static void SetLap(TCompetitorInfo& car, int32_t j, int64_t lapTime, const std::string& status,
                     std::vector<int64_t> lineGaps, std::vector<int32_t> sections = {30000, 30000, 30000},
                     int32_t sectionGap = 0) {
    // Keeps one entry beyond lap j, because the control-line crossing that ends lap j is stored
    // with lap j + 1.
    if (static_cast<int32_t>(car.LapTimes.size()) <= j + 1) car.LapTimes.resize(j + 2);
    TLapTimes& lap = car.LapTimes[j];
    lap.Lap = j;
    lap.LapTime = lapTime;
    lap.LapStatus = status;
    lap.Crossings.resize(3);
    for (size_t l = 0; l < lineGaps.size(); ++l) {
      // Takes the line names from TrackData, so the track must be set up first and lineGaps may
      // not hold more gaps than the track has lines.
      lap.Crossings[l].TimeLine = TrackData.TimeLines[l].Name;
      lap.Crossings[l].GapOnTrack = lineGaps[l];
    }
    // Three sections exist even when fewer times are given: {30000, 45000} leaves the third
    // without a time.
    lap.Sections.resize(3);
    for (size_t s = 0; s < sections.size(); ++s) {
      lap.Sections[s].SectionTime = sections[s];
      lap.Sections[s].GapOnTrack = sectionGap;
      lap.Sections[s].TrackStatus = "G";
    }
    // Raises the lap count but does not lower it, so laps may be stored in any order.
    if (car.Laps < j) car.Laps = j;
  }
};

TEST_F(LapValidityTest, BestNonTowLap) {
  // The gaps of 200000 and of 1000 or 2000 lie on either side of the built-in TowThreshold of
  // 70000. With the filter off a towed car keeps its FastTime of 90000 and just lacks a non-tow
  // lap; with the filter on, FastTime falls to 0 as well.
  const struct {
    const char* Name;
    uint8_t TowFilter;
    int64_t CarLastLap;                                           // the car's LapTime field
    std::vector<std::tuple<int64_t, std::string, int64_t>> Laps;  // time, status, gap at every line
    int32_t NonTowTime, NonTowLap;
    int64_t FastTimeAfter;
  } cases[] = {
      {"clear laps", 0, 91000, {{91000, "T", 200000}, {90000, "T", 200000}}, 90000, 2, 90000},
      {"every lap in a tow", 0, 91000, {{91000, "T", 1000}, {90000, "T", 2000}}, 0, 0, 90000},
      {"every lap in a tow, filter on", 1, 91000, {{91000, "T", 1000}, {90000, "T", 2000}}, 0, 0, 0},
      {"a tow lap is never the best", 0, 91000, {{91000, "T", 200000}, {90000, "TOWLAP", 200000}}, 91000, 1, 90000},
      {"an invalidated lap is never the best",
       0,
       91000,
       {{95000, "T", 200000}, {90000, "INVALIDATED", 200000}},
       95000,
       1,
       90000},
      // The lap's own time decides, not the car's last lap: a car whose last
      // lap has no time still has a best non-tow lap.
      {"the car's last lap has no time", 0, 0, {{91000, "T", 200000}, {90000, "T", 200000}}, 90000, 2, 90000},
      {"a lap faster than the track allows", 0, 91000, {{30000, "T", 200000}, {91000, "T", 200000}}, 91000, 2, 30000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ResetModel();
    SetUp();
    TowFilter = c.TowFilter;
    TCompetitorInfo& car = AddCar("7");
    car.LapTime = c.CarLastLap;
    int64_t best = 0;
    int32_t j = 0;
    for (const auto& [time, status, gap] : c.Laps) {
      SetLap(car, ++j, time, status, {gap, gap, gap});
      // Picks the best lap by time alone, whatever its status or gaps, and keeps the first of
      // equal times. In the last case this is the 30000 lap, which the check must then pass over
      // for the non-tow lap.
      if (best == 0 || time < best) {
        best = time;
        car.FastLap = j;
      }
    }
    car.FastTime = best;
    car.BestLap = car.LapTimes[car.FastLap];
    CheckLapValidity();
    EXPECT_EQ(car.NonTowFastTime, c.NonTowTime);
    EXPECT_EQ(car.NonTowFastLap, c.NonTowLap);
    EXPECT_EQ(car.FastTime, c.FastTimeAfter);
    // Without a non-tow lap the test expects nothing of the copied lap, just zeros for its time
    // and number.
    if (c.NonTowLap > 0) {
      EXPECT_EQ(car.BestNonTowLap.LapTime, c.NonTowTime);
    }
  }
}

TEST_F(LapValidityTest, TowedFasterTrackLapDoesNotReplaceTheNonTowLap) {
  TCompetitorInfo& car = AddCar("7");
  car.LapTime = 92000;
  SetLap(car, 1, 92000, "T", {200000, 200000, 200000});
  // Faster, but in a tow at T1 (its control-line crossing, which ends lap 1,
  // was clear).
  SetLap(car, 2, 89000, "T", {200000, 1000, 1000});
  car.FastTime = 92000;  // the best lap kept by the feed
  car.FastLap = 1;
  car.BestLap = car.LapTimes[1];
  // The best non-tow time, its lap number and the copy of the lap all
  // describe one lap: the fastest lap not driven in a tow.
  auto expectNonTowLap = [&car](int32_t lap, int32_t time) {
    // Holds the car by reference, so each call reads the values left by the latest
    // CheckLapValidity.
    EXPECT_EQ(car.NonTowFastTime, time);
    EXPECT_EQ(car.NonTowFastLap, lap);
    EXPECT_EQ(car.BestNonTowLap.LapTime, time);
    EXPECT_EQ(car.BestNonTowLap.Lap, lap);
  };
  CheckLapValidity();
  {
    SCOPED_TRACE("lap 2 towed");
    expectNonTowLap(1, 92000);
  }

  // A faster track lap driven clear of other cars does.
  car.LapTimes[2].Crossings[0].GapOnTrack = 200000;
  // The lap time stays at 89000 and nothing but the gaps changes, so the second check must judge
  // the lap afresh to let it replace the 92000 lap.
  car.LapTimes[2].Crossings[1].GapOnTrack = 200000;
  car.LapTimes[2].Crossings[2].GapOnTrack = 200000;
  CheckLapValidity();
  {
    SCOPED_TRACE("lap 2 clear");
    expectNonTowLap(2, 89000);
  }
}

TEST_F(LapValidityTest, OptimalLapOnlyWhenEverySectionHasATime) {
  TCompetitorInfo& car = AddCar("7");
  car.CurrentLap = 2;
  SetLap(car, 1, 90000, "T", {200000, 200000, 200000}, {30000, 45000});  // S3 untimed
  CheckLapValidity();
  // A section without a counting time reads 3600000. It must not enter the sum, so the optimal lap
  // stays 0.
  EXPECT_EQ(car.BestSectors.Sections[2].SectionTime, 3600000);
  EXPECT_EQ(car.BestSectors.LapTime, 0);
  EXPECT_EQ(SessionBestSectors.LapTime, 0);
  const int64_t checked = car.BestSectors.LapTime;
  // UpdateSectionTimes works out the same optimal lap by another route, and is compared with the
  // value saved from CheckLapValidity.
  UpdateSectionTimes(car, -1);
  EXPECT_EQ(car.BestSectors.LapTime, checked) << "both recomputations agree";

  // The best sections now come from two laps: 30000 and 45000 from lap 1, 14000 from lap 2. Their
  // sum of 89000 is faster than both laps, 90000 and 91000.
  SetLap(car, 2, 91000, "T", {200000, 200000, 200000}, {31000, 46000, 14000});
  CheckLapValidity();
  EXPECT_EQ(car.BestSectors.LapTime, 30000 + 45000 + 14000);
  EXPECT_EQ(SessionBestSectors.LapTime, 30000 + 45000 + 14000);
}

// Zero gaps are passed over. With ",T1," and gaps of 5000, 9000 and 3000 the lap's minimum is 3000
// from BS, while the straights give 9000. With ",SF," the next lap's control crossing of 2000
// lowers the straights' minimum but not MinimumGap, which stays 3000.
TEST_F(LapValidityTest, MinimumGaps) {
  const struct {
    const char* Name;
    std::string Straights;
    int64_t LapGap;
    std::vector<int64_t> LineGaps;  // SF, T1, BS
    int64_t NextLapControlGap;
    int32_t MinimumGap, MinGapOnStraights;
  } cases[] = {
      {"no positive gap keeps the last lap time", ",SF,T1,", 0, {0, 0, 0}, 0, 88000, 88000},
      {"only straight lines count for the tow test", ",T1,", 0, {5000, 9000, 3000}, 0, 3000, 9000},
      {"every line counts without straight lines", "", 0, {5000, 9000, 3000}, 0, 3000, 3000},
      {"the crossing that ends the lap counts", ",SF,", 0, {5000, 9000, 3000}, 2000, 3000, 2000},
      {"the lap's own gap starts the minimum", ",T1,", 4000, {0, 9000, 0}, 0, 4000, 9000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ResetModel();
    SetUp();
    StraightLines = c.Straights;
    TCompetitorInfo& car = AddCar("7");
    // Differs from the lap's own time of 90000, so the first case shows that the car's LapTime is
    // the value to fall back on.
    car.LapTime = 88000;
    SetLap(car, 1, 90000, "T", c.LineGaps);
    car.LapTimes[1].GapOnTrack = static_cast<int32_t>(c.LapGap);
    // SetLap made the entry for lap 2 but gave it no crossings, so the slot for the control line
    // has to be created first.
    car.LapTimes[2].Crossings.resize(3);
    car.LapTimes[2].Crossings[0].GapOnTrack = c.NextLapControlGap;
    CheckLapValidity();
    EXPECT_EQ(car.LapTimes[1].MinimumGap, c.MinimumGap);
    EXPECT_EQ(car.LapTimes[1].MinGapOnStraights, c.MinGapOnStraights);
  }
}

TEST_F(LapValidityTest, SectionBestsRespectFloorAndTowFilter) {
  AddCar("7");
  AddCar("8");
  // Both cars are added before the references are taken, as adding a car can move those already in
  // the list.
  TCompetitorInfo& a = LiveCompetitors[0];
  SetLap(a, 1, 90000, "T", {200000, 200000, 200000}, {31000, 30000, 29000}, 100000);
  SetLap(a, 2, 91000, "T", {200000, 200000, 200000}, {11000, 29500, 29500}, 100000);  // 11,000: below the floor
  TCompetitorInfo& b = LiveCompetitors[1];
  // The line gaps are as clear as those of the other car. The section gap of 50000 against 100000
  // is what makes these times count as towed.
  SetLap(b, 1, 90000, "T", {200000, 200000, 200000}, {30500, 28000, 30000}, 50000);  // in a tow
  TowFilter = 1;
  CheckLapValidity();
  EXPECT_EQ(a.BestSectors.Sections[0].SectionTime, 31000);
  EXPECT_EQ(a.BestSectors.Sections[1].SectionTime, 29500);
  // Sections 1 and 3 come from lap 1, section 2 from lap 2, in total 89500.
  EXPECT_EQ(a.BestSectors.LapTime, 31000 + 29500 + 29000);
  EXPECT_EQ(b.BestSectors.Sections[1].SectionTime, 3600000);  // towed times do not count
  EXPECT_EQ(b.BestSectors.LapTime, 0) << "no optimal lap without a time in every section";
  EXPECT_EQ(SessionBestSectors.Sections[1].SectionTime, 29500);
  // In the session bests the Section field holds the number of the car that set the time.
  EXPECT_EQ(SessionBestSectors.Sections[1].Section, "7");
  EXPECT_EQ(SessionBestSectors.LapTime, 31000 + 29500 + 29000);

  TowFilter = 0;
  // Recomputed with the filter off, the second car's times count: its 28000 and 30500 beat 29500
  // and 31000, and its optimal lap is 88500.
  CheckLapValidity();
  EXPECT_EQ(b.BestSectors.Sections[1].SectionTime, 28000);
  EXPECT_EQ(SessionBestSectors.Sections[1].Section, "8");
  EXPECT_EQ(SessionBestSectors.Sections[0].SectionTime, 30500);
  EXPECT_EQ(b.BestSectors.LapTime, 30500 + 28000 + 30000);
}

TEST_F(LapValidityTest, TeamCarCopyIsRefreshed) {
  TCompetitorInfo& car = AddCar("7");
  SetLap(car, 1, 90000, "T", {200000, 200000, 200000});
  car.FastTime = 90000;
  car.FastLap = 1;
  // Just the number is given to the team-car record, and the live car's BestLap is left unset too.
  // The 90000 read below must have been put there by the check, which finds the car by its number.
  TeamCarInfo.Number = "7";
  CheckLapValidity();
  EXPECT_EQ(TeamCarInfo.NonTowFastTime, 90000);
  EXPECT_EQ(TeamCarInfo.BestLap.LapTime, 90000);
}

}  // namespace
