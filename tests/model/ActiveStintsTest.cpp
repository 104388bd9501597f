/*
 * Checks when a silent car is taken as stopped and that its open stint is then closed. Each case
 * builds a leader and one other car, runs UpdateActiveStints once and reads the status and the
 * last stint back from LiveCompetitors. Silence is the session clock less the car's last time,
 * weighed against a lap time.
 */
#include <gtest/gtest.h>

#include "StandingsFixture.h"
#include "model/CompetitorRecords.h"
#include "model/Housekeeping.h"
#include "model/LiveCars.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "model/Settings.h"

namespace {

using ActiveStintsTest = StandingsTest;

TEST_F(ActiveStintsTest, CarsThatStoppedReportingAreMarkedAndTheirStintClosed) {
  struct Case {
    const char* name;
    int32_t laps;
    int64_t lastPitLap;
    int64_t lapTime;
    int64_t fastTime;
    int64_t elapsed;
    int32_t lastLineElapsed;
    size_t lines;
    bool stale;
  };
  // Session clock at 1000 s; the leader's last lap is 100 s.
  const Case cases[] = {
      {"four lap times silent", 10, 5, 100000, 0, 600000, 600000, 5, true},
      {"two lap times silent", 10, 5, 100000, 0, 800000, 800000, 5, false},
      {"two lap times silent on a track of two lines", 10, 5, 100000, 0, 800000, 800000, 2, true},
      {"by best lap", 10, 5, 0, 90000, 700000, 700000, 5, true},
      {"on its pit lap, silent for more than the leader's lap", 5, 5, 100000, 0, 990000, 850000, 5, true},
      {"on its pit lap, recently seen", 5, 5, 100000, 0, 990000, 950000, 5, false},
  };
  for (const auto& c : cases) {
    ResetModel();
    HideInactive = 1;
    LiveSession.ElapsedSeconds = 1000;
    TrackData.TimeLines.resize(c.lines);
    TCompetitorInfo& leader = AddCar("L", 20, 999000);
    leader.LapTime = 100000;
    // Elapsed times are in milliseconds, the clock in seconds: 1000 s less 600000 ms is 400 s of
    // silence, four laps of 100 s. At 800000 it is two laps, enough on the track of two lines but
    // not on that of five.
    TCompetitorInfo& car = AddCar("C", c.laps, c.elapsed);
    car.LastPitLap = c.lastPitLap;
    car.LapTime = c.lapTime;
    car.FastTime = c.fastTime;
    car.Live.LastLineElapsed = c.lastLineElapsed;
    TStint stint{};
    stint.StartTime = 1000;
    car.Stints = {stint};
    PositionOrder = {TScoreboard{}, {0, 20}, {1, c.laps}};
    UpdateActiveStints();
    const TCompetitorInfo& r = LiveCompetitors[1];
    EXPECT_EQ(r.Status, c.stale ? "(Active)" : "Active") << c.name;
    // A closed stint ends at the car's own elapsed time, not at the session clock; 0 means still
    // open.
    EXPECT_EQ(r.Stints.back().EndTime, c.stale ? int32_t(c.elapsed) : 0) << c.name;
    EXPECT_EQ(LiveCompetitors[0].Status, "Active") << c.name;
  }
  HideInactive = 0;
  LiveCompetitors[1].Status = "Active";
  UpdateActiveStints();
  EXPECT_EQ(LiveCompetitors[1].Status, "Active") << "only while inactive cars are hidden";
}

}  // namespace
