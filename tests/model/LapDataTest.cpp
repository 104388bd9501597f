// Laps led recomputed from the positions stored with the laps.
#include <gtest/gtest.h>

#include "StandingsFixture.h"
#include "model/ChampionshipPoints.h"
#include "model/CompetitorRecords.h"
#include "model/LapData.h"
#include "model/LiveCars.h"
#include "model/LiveLaps.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"

namespace {

class LapDataTest : public StandingsTest {
 protected:
  // Three cars over three laps; Ranks[car][lap - 1] is the car's position at
  // the end of that lap.
  static void Race(const std::string& RunType, const std::vector<std::vector<int32_t>>& Ranks) {
    LiveSession.RunType = RunType;
    LiveSession.SessionLaps = 3;
    PositionOrder.assign(1, TScoreboard{});
    for (size_t C = 0; C < Ranks.size(); ++C) {
      TCompetitorInfo& Car = AddCar(std::to_string(C + 1), 3, 300000);
      // A value no three-lap race can produce, so a count that was never recomputed stands out.
      Car.LapsLed = 99;
      // Laps count from 1 and entry 0 stays empty, so three laps need four entries.
      Car.LapTimes.assign(4, TLapTimes{});
      for (size_t L = 0; L < Ranks[C].size(); ++L) {
        Car.LapTimes[L + 1].Rank = Ranks[C][L];
        // The lap time carries the car's index in its last digit, so a time found in the leader's
        // list tells which car it came from.
        Car.LapTimes[L + 1].LapTime = 100000 + int64_t(C);
      }
      PositionOrder.push_back(TScoreboard{int32_t(C), 3});
    }
  }
  static std::vector<int64_t> Led() {
    std::vector<int64_t> Out;
    for (const TCompetitorInfo& C : LiveCompetitors) Out.push_back(C.LapsLed);
    return Out;
  }
};

TEST_F(LapDataTest, LapsLedFollowTheStoredPositions) {
  // Car 1 leads laps 1 and 2, car 2 lap 3.
  Race("R", {{1, 1, 2}, {2, 2, 1}, {3, 3, 3}});
  UpdateLapsLed(false);
  EXPECT_EQ(Led(), (std::vector<int64_t>{2, 1, 0}));
  EXPECT_EQ(MaxLapsLed, 2);
  ASSERT_GE(LeaderLapList.size(), 4u);
  // Car 2 has index 1 and led lap 3, hence 100000 + 1.
  EXPECT_EQ(LeaderLapList[3].LapTime, 100001);
}

TEST_F(LapDataTest, NothingOutsideARaceOrWithOneCar) {
  Race("P", {{1, 1, 2}, {2, 2, 1}});
  UpdateLapsLed(false);
  EXPECT_EQ(Led(), (std::vector<int64_t>{99, 99}));
  // Race adds its cars to those already there, so without this reset the single-car case would run
  // with three cars.
  ResetModel();
  Race("R", {{1, 1, 1}});
  UpdateLapsLed(false);
  EXPECT_EQ(Led(), (std::vector<int64_t>{99}));
}

}  // namespace
