#include "model/LiveCars.h"
#include "model/LiveModel.h"
#include "model/LiveSessionRecord.h"
#include "model/PitEstimate.h"

#include <gtest/gtest.h>

namespace {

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
    car.PitWindowLaps = {999};
    EXPECT_NEAR(ComputePitWindowLaps(car), c.result, 1e-9);
    EXPECT_EQ(car.PitWindowLaps, c.windows);
  }
  ResetLiveModel();
}

TEST(PitEstimate, MissingInputsLeaveTheListAsItWas) {
  struct Case {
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
