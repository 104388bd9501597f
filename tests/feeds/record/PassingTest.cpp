// Passing records "$J" and "$JQ".

#include <gtest/gtest.h>

#include "model/CompetitorRecords.h"
#include "model/LapRecords.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "model/Settings.h"
#include "tests/feeds/record/TimingFixture.h"
#include "tools/feed-sim/RaceGenerator.h"

namespace {

class PassingTest : public TimingTest {
 protected:
  void SetUp() override {
    TimingTest::SetUp();
    Run("P");
  }
  static std::string Passing(const std::string& number, const std::string& lap, const std::string& elapsed) {
    return "$J,\"" + number + "\",\"" + lap + "\",\"" + elapsed + "\"";
  }
};

TEST_F(PassingTest, LapTimeBounds) {
  struct {
    const char* lap;
    int64_t expected;  // the car's LapTime afterwards (it was 50,000)
  } cases[] = {
      {"00:00:01.000", 50000},  // 1000: the feed's "no time"
      {"00:00:01.001", 1001},
      {"00:59:59.998", 3599998},
      {"00:59:59.999", 50000},  // 3,599,999: no time either
  };
  int32_t n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lap);
    const std::string number = std::to_string(20 + n++);
    ASSERT_EQ(Decode(Passing(number, "00:00:50.000", "00:10:00.000")), 2);
    EXPECT_EQ(Car(number).LapTime, 50000);
    EXPECT_EQ(Decode(Passing(number, c.lap, "00:20:00.000")), 2);
    EXPECT_EQ(Car(number).LapTime, c.expected);
  }
}

TEST_F(PassingTest, NumbersThatAreLeftOut) {
  struct {
    const char* number;
    bool added;
  } cases[] = {{"Tx5", false}, {"9X12", false}, {"9x12", false}, {"9X1", true}, {"", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    EXPECT_EQ(Decode(Passing(c.number, "00:01:00.000", "00:05:00.000")), 2);
    EXPECT_EQ(CarIndex(c.number) >= 0, c.added);
  }
}

TEST_F(PassingTest, FirstLapAtLapsLaterLapsAfterIt) {
  Decode(Passing("4", "00:01:10.000", "00:00:40.000"));  // timed from before the clock
  const TCompetitorInfo& car = Car("4");
  ASSERT_GE(car.LapTimes.size(), 3u);
  EXPECT_EQ(car.LapTimes[0].ElapsedTime, 40000);
  EXPECT_EQ(car.LapTimes[0].LapTime, 70000);
  EXPECT_EQ(car.LapTimes[0].LapStatus, "T");
  Decode(Passing("4", "00:01:01.000", "00:01:41.000"));
  EXPECT_EQ(Car("4").LapTimes[1].ElapsedTime, 101000);
  EXPECT_EQ(Car("4").LapTimes[1].Lap, 1);
  EXPECT_EQ(Car("4").Status, "Active");
}

TEST_F(PassingTest, ALapThatArrivesTwiceIsStoredOnce) {
  // The race record that follows the passing moves the lap count on; its
  // total differs from the passing's elapsed time (the feed's UTC offset).
  LiveSession.UtcOffset = 1;
  Decode(Passing("8", "00:01:00.000", "00:01:00.000"));
  Decode("$G,1,\"8\",1,\"00:01:00.000\"");
  Decode(Passing("8", "00:01:00.000", "00:01:00.000"));
  const TCompetitorInfo& car = Car("8");
  int stored = 0;
  for (const TLapTimes& lap : car.LapTimes)
    if (lap.ElapsedTime == 60000) ++stored;
  EXPECT_EQ(stored, 1);
  // Twice with no record between: one entry, once.
  Decode(Passing("9", "00:01:02.000", "00:01:02.000"));
  Decode(Passing("9", "00:01:02.000", "00:01:02.000"));
  stored = 0;
  for (const TLapTimes& lap : Car("9").LapTimes)
    if (lap.ElapsedTime == 62000) ++stored;
  EXPECT_EQ(stored, 1);
}

TEST_F(PassingTest, RepeatOfTheCarsElapsedTimeOnlyRefreshesTheLapTime) {
  Decode("$G,1,\"3\",4,\"00:04:00.000\"");
  Decode(Passing("3", "00:00:59.000", "00:04:00.000"));
  EXPECT_EQ(Car("3").LapTime, 59000);
  for (const TLapTimes& lap : Car("3").LapTimes) EXPECT_NE(lap.ElapsedTime, 240000);
}

TEST_F(PassingTest, DayRollOverAfterADayOfSessionTime) {
  LiveSession.ElapsedSeconds = 86400 + 100;
  Decode(Passing("2", "00:01:40.000", "23:59:00.000"));
  TCompetitorInfo& car = Car("2");
  car.ElapsedTime = 86340000;  // as the race record left it
  Decode(Passing("2", "00:01:40.000", "00:00:40.000"));
  EXPECT_EQ(car.LastRecordElapsed, 86400000 + 40000);
  for (const TLapTimes& lap : car.LapTimes) EXPECT_GE(lap.ElapsedTime, 0);
}

TEST_F(PassingTest, PitStopByLapTimeOncePerLap) {
  MaxTrackTime = 180000;
  TrackData.Sections = 1;
  Decode("$G,1,\"6\",3,\"00:03:00.000\"");
  Decode(Passing("6", "00:03:00.001", "00:06:00.001"));
  EXPECT_EQ(Car("6").PitStops, 1);
  EXPECT_EQ(Car("6").LastPitLap, 3);
  Decode(Passing("6", "00:03:00.002", "00:06:00.002"));
  EXPECT_EQ(Car("6").PitStops, 1);
}

// On a track of two sections the long lap stands for a stop, but a stop the
// pit lane timed is counted there: a race whose pit laps (and out-laps) are
// longer than the new user's MaxTrackTime of three minutes counts each car's
// one stop once.
TEST_F(PassingTest, PitLapLongerThanMaxTrackTimeIsTheStopThePitLaneCounted) {
  MaxTrackTime = 180000;
  TRaceOptions options;
  options.Lines = 2;
  options.Sections = 2;
  options.Laps = 12;
  options.PaceFactor = 1.5;  // laps of 147 to 176 s, pit laps over 180 s
  Feed(RaceLogText(options));
  ASSERT_EQ(LiveSession.RunType, "R");
  ASSERT_LT(TrackData.Sections, 3);
  int32_t longLaps = 0;
  for (const TCompetitorInfo& car : LiveCompetitors) {
    SCOPED_TRACE("car " + car.Number);
    ASSERT_EQ(car.PitStopList.size(), 1u);
    EXPECT_EQ(car.PitStops, 1);
    for (const TLapTimes& lap : car.LapTimes) longLaps += lap.LapTime > MaxTrackTime;
  }
  EXPECT_GT(longLaps, 15);
}

TEST_F(PassingTest, DriverLapCounterGrowsOnlyWithANewBest) {
  Decode(Passing("11", "00:01:30.000", "00:01:30.000"));
  TCompetitorInfo& car = Car("11");
  car.DriverName = "A. Driver";
  car.Laps = 1;
  Decode(Passing("11", "00:01:20.000", "00:02:50.000"));  // best
  car.Laps = 2;
  Decode(Passing("11", "00:01:25.000", "00:04:15.000"));  // slower
  car.Laps = 3;
  Decode(Passing("11", "00:01:19.000", "00:05:34.000"));  // best
  ASSERT_FALSE(car.Drivers.empty());
  const TTeamDriver* driver = nullptr;
  for (const TTeamDriver& d : car.Drivers)
    if (d.FastTime > 0) driver = &d;
  ASSERT_NE(driver, nullptr);
  EXPECT_EQ(driver->FastTime, 79000);
  EXPECT_EQ(driver->FastLap, 4);
  EXPECT_EQ(driver->Laps, 2);
}

TEST_F(PassingTest, QualifyingPassingCountsTheLap) {
  LiveSession.ElapsedSeconds = 125;
  EXPECT_EQ(Decode("$JQ,\"14\",\"00:01:05.000\",\"x\",\"00:02:05.000\",\"Active\",\"G\""), 2);
  const TCompetitorInfo& car = Car("14");
  EXPECT_EQ(car.Laps, 1);
  EXPECT_EQ(car.ElapsedTime, 125000);
  EXPECT_EQ(car.Status, "Active");
  EXPECT_EQ(car.TrackStatus, "G");
  EXPECT_EQ(car.LapTimes[1].LapTime, 65000);
  // The same session clock again adds no lap.
  Decode("$JQ,\"14\",\"00:01:05.000\",\"x\",\"00:02:05.000\",\"Active\",\"G\"");
  EXPECT_EQ(Car("14").Laps, 1);
}

}  // namespace
