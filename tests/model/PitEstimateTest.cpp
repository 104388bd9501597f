/*
 * Feeds ComputePitWindowLaps and SetPitEstimate with race, track and fuel figures. Inputs come
 * partly from the globals LiveSession and UseIndividualMaxLaps and partly from the car itself. The
 * tables check both the returned laps per tank (capacity x economy / track length) and the stop
 * laps left in the car, whose list starts with old values so that a replaced list and an untouched
 * one can be told apart.
 */
#include "model/CompetitorRecords.h"
#include "model/LiveCars.h"
#include "model/LiveModel.h"
#include "model/LiveSessionRecord.h"
#include "model/PitEstimate.h"

#include <gtest/gtest.h>

namespace {

// 18.5 x 3.25 / 2.5 gives 24.05 laps per tank, and the stops lie 24 laps apart, counted from the
// end: 200 - 24 = 176, then 152, down to 8. A 20-lap race has no room for one step back.
TEST(PitEstimate, WindowsAreWorkedBackFromTheLastLap) {
  struct Case {
    const char* name;
    int32_t sessionLaps, leaderLap, toGo, projected, laps;
    bool individual;
    double tank;
    std::vector<int32_t> windows;
    double result;
  } cases[] = {
      {"scheduled race", 200, 0, 0, 0, 0, false, 18.5, {8, 32, 56, 80, 104, 128, 152, 176}, 24.05},
      {"shorter than one tank", 20, 0, 0, 0, 0, false, 18.5, {}, 24.05},
      {"no scheduled laps: leader lap + estimate - 1 = 79", 0, 50, 30, 0, 0, false, 18.5, {7, 31, 55}, 24.05},
      {"individual: projected + completed = 100", 200, 0, 0, 60, 40, true, 18.5, {4, 28, 52, 76}, 24.05},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ResetLiveModel();
    LiveSession.TrackLength = 2.5;
    LiveSession.PaceLaps = 2;
    LiveSession.SessionLaps = c.sessionLaps;
    LiveSession.LeaderLap = c.leaderLap;
    LiveSession.LapsToGoEstimate = c.toGo;
    UseIndividualMaxLaps = c.individual;
    TCompetitorInfo car;
    car.FuelCapacity = c.tank;
    car.FuelEconomyGreen = 3.25;
    car.ProjectedLaps = c.projected;
    car.Laps = c.laps;
    // For the 20-lap race the 999 must go too: a valid estimate without stops empties the list.
    car.PitWindowLaps = {999};
    EXPECT_NEAR(ComputePitWindowLaps(car), c.result, 1e-9);
    EXPECT_EQ(car.PitWindowLaps, c.windows);
  }
  ResetLiveModel();
}

TEST(PitEstimate, MissingInputsLeaveTheListAsItWas) {
  struct Case {
    // The unusable input itself comes back as the result. In the last row all three are unusable
    // and -2 returns, so the length takes precedence.
    double length, capacity, economy, result;
  } cases[] = {{0, 18.5, 3.25, 0}, {2.5, 0, 3.25, 0}, {2.5, 18.5, -1, -1}, {-2, 0, 0, -2}};
  for (const auto& c : cases) {
    ResetLiveModel();
    LiveSession.TrackLength = c.length;
    LiveSession.SessionLaps = 200;
    TCompetitorInfo car;
    car.FuelCapacity = c.capacity;
    car.FuelEconomyGreen = c.economy;
    car.PitWindowLaps = {5, 10};
    EXPECT_EQ(ComputePitWindowLaps(car), c.result);
    EXPECT_EQ(car.PitWindowLaps, (std::vector<int32_t>{5, 10}));
  }
}

// Inputs no race has: a tank of less than one lap would put every stop on
// the same lap (or ask for more stops than memory holds), and a race longer
// than any session for millions of stops. Such inputs leave the list as it
// was; the list never has more stops than the race has laps.
TEST(PitEstimate, ImpossibleTanksAndRacesLeaveTheListAsItWas) {
  struct Case {
    const char* name;
    double capacity;
    int32_t sessionLaps, pace;
    // {5, 10} is the list the car starts with, so it means "unchanged". The last two rows are
    // still accepted: 2500 x 4 / 2 = 5000 laps per tank puts stops at 5000 and 0 of 10000 laps.
    std::vector<int32_t> windows;
    double result;
  } cases[] = {
      // Laps per tank: capacity x 4 mpg / 2 miles.
      {"a tank of 1e-8 gallons", 1e-8, 200, 2, {5, 10}, 2e-8},
      {"a quarter gallon: half a lap per tank", 0.25, 200, 2, {5, 10}, 0.5},
      {"a race of two billion laps", 18.5, 2000000000, 2, {5, 10}, 37},
      {"one lap per tank, pace laps beyond the race", 0.5, 3, 2, {0, 1, 2}, 1},
      {"the longest session", 2500, 10000, 0, {0, 5000}, 5000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LiveSession = TSessionInfo{};
    LiveSession.TrackLength = 2;
    LiveSession.PaceLaps = c.pace;
    LiveSession.SessionLaps = c.sessionLaps;
    TCompetitorInfo car;
    car.FuelCapacity = c.capacity;
    car.FuelEconomyGreen = 4;
    car.PitWindowLaps = {5, 10};
    EXPECT_NEAR(ComputePitWindowLaps(car), c.result, 1e-9);
    EXPECT_EQ(car.PitWindowLaps, c.windows);
  }
}

TEST(PitEstimate, SetPitEstimateFillsEveryCarWithItsOwnInputs) {
  ResetLiveModel();
  LiveSession.TrackLength = 2.5;
  LiveSession.PaceLaps = 2;
  LiveSession.SessionLaps = 200;
  LiveCompetitors.assign(2, TCompetitorInfo{});
  LiveCompetitors[0].FuelCapacity = 18.5;
  LiveCompetitors[0].FuelEconomyGreen = 3.25;
  LiveCompetitors[1].PitWindowLaps = {1};  // no capacity: unchanged
  SetPitEstimate();
  EXPECT_EQ(LiveCompetitors[0].PitWindowLaps, (std::vector<int32_t>{8, 32, 56, 80, 104, 128, 152, 176}));
  EXPECT_EQ(LiveCompetitors[1].PitWindowLaps, std::vector<int32_t>{1});
  ResetLiveModel();
}

}  // namespace
