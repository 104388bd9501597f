// Line crossing record "$L" and the pit-lane rules.

#include <gtest/gtest.h>

#include "common/DateTime.h"
#include "model/Classes.h"
#include "model/CompetitorRecords.h"
#include "model/LiveClasses.h"
#include "model/LiveLaps.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "model/RecordBasics.h"
#include "model/RefreshFlags.h"
#include "model/Settings.h"
#include "tests/feeds/record/TimingFixture.h"

namespace {

// Line crossings are decoded one by one and checked in three places: the car, the list kept for
// each timing line, and the result code. The base fixture sets up a practice run with T1 as
// control line, and the pit-lane fixture adds a started session, three pit lines and car 12.
// Elapsed times depend on the session start, so tests that check them set it first, except the one
// about a start that becomes known late. Times are in ms, and crossings of one car are normally
// given in rising order.
constexpr int32_t kEightAm = 8 * 3600000;

class CrossingTest : public TimingTest {
 protected:
  void SetUp() override {
    TimingTest::SetUp();
    Run("P");
    TrackData.ControlLine = "T1";
    // This must be the same date as the default in Crossing(), or elapsed times would be off by
    // whole days.
    day = static_cast<int32_t>(EncodeDate(2009, 1, 27));
  }
  static std::string Crossing(const std::string& number, const std::string& line, const std::string& type,
                              const std::string& time, const std::string& date = "01/27/2009") {
    return "$L,\"" + number + "\",\"" + line + "\",\"" + type + "\",\"" + date + "\",\"" + time + "\"";
  }
  // Puts the start at 08:00:00, so a crossing at 08:00:01.000 has an elapsed time of 1000.
  // StartDateTime holds the same instant in days, here a third of a day after midnight, and has to
  // agree with the date and time fields.
  void StartedAtEight() {
    LiveSession.ElapsedSeconds = 600;  // the session clock is well past the cars' last passings
    LiveSession.StartDate = day;
    LiveSession.StartTime = kEightAm;
    LiveSession.StartDateTime = day + kEightAm / 86400000.0;
  }
  int32_t day = 0;
};

TEST_F(CrossingTest, ResultCodes) {
  // The rows run in order on one model: the older and the repeated crossing get 1 because car 5
  // was already seen at 08:00:02.000.
  struct {
    const char* name;
    std::string record;
    int32_t result;  // -1: 1000 + the car's index
  } cases[] = {
      {"unknown plain line", Crossing("5", "X9", "XYZ", "08:00:01.000"), 1},
      {"known line", Crossing("5", "T1", "SFT", "08:00:02.000"), -1},
      {"older crossing", Crossing("5", "T1", "SFT", "08:00:01.500"), 1},
      {"same crossing again", Crossing("5", "T1", "SFT", "08:00:02.000"), 1},
      {"transponder placeholder", Crossing("Tx9", "T1", "SFT", "08:00:03.000"), 1},
      {"empty line", Crossing("5", "", "SFT", "08:00:04.000"), 1},
      {"9X entry", Crossing("9X55", "T1", "SFT", "08:00:05.000"), -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int32_t result = Decode(c.record);
    if (c.result >= 0) {
      EXPECT_EQ(result, c.result);
    } else {
      EXPECT_GE(result, 1000);
      // The number starts at offset 4, after the command, the comma and the opening quote, and
      // runs to the next quote.
      EXPECT_EQ(result - 1000, CarIndex(c.record.substr(4, c.record.find('"', 4) - 4)));
    }
  }
  EXPECT_EQ(CarIndex("Tx9"), -1);
  // Nothing of the 9X entry is recorded.
  EXPECT_TRUE(Car("9X55").LapTimes.empty());
}

TEST_F(CrossingTest, UnknownStartFinishLineBecomesTheControlLine) {
  // With no control line set, the SFT crossing of an unlisted line both adds the line and makes it
  // the control line. An unlisted line of type XYZ only gives result 1 in ResultCodes.
  TrackData.ControlLine.clear();
  const int32_t result = Decode(Crossing("5", "T7", "SFT", "08:00:01.000"));
  EXPECT_EQ(result, 1000 + CarIndex("5"));
  EXPECT_GE(FindTimeLine("T7", false), 0);
  EXPECT_EQ(TrackData.ControlLine, "T7");
}

TEST_F(CrossingTest, SameCrossingTwiceIsListedTwiceLapsUnchanged) {
  Decode(Crossing("5", "T1", "SFT", "08:00:01.000"));
  const int32_t lap = Car("5").CurrentLap;
  EXPECT_EQ(Decode(Crossing("5", "T1", "SFT", "08:00:01.000")), 1);
  EXPECT_EQ(Car("5").CurrentLap, lap);
  const int32_t li = FindTimeLine("T1", false);
  ASSERT_GT(CrossingsByLine.size(), static_cast<size_t>(li));
  // Both crossings enter the line's list, although the second one gets result 1 and counts no lap.
  EXPECT_EQ(CrossingsByLine[li].Crossings.size(), 2u);
}

TEST_F(CrossingTest, LapCountingAtTheControlLine) {
  StartedAtEight();
  // Elapsed 60000 after an eight o'clock start puts the last passing at 08:01:00. So 08:01:03 is 3
  // s later and keeps lap 1, 08:01:06 is 6 s later and counts lap 2, and 08:00:59 lies before it.
  // Under "U" the same 6 s give lap 0.
  struct {
    const char* name;
    const char* flag;
    const char* time;  // crossing; the car's elapsed time is 60 s at lap 1
    int32_t lap;
  } cases[] = {
      {"within 5 s of the last passing", "G", "08:01:03.000", 1},
      {"more than 5 s after it", "G", "08:01:06.000", 2},
      {"not later than the last passing", "G", "08:00:59.000", 1},
      {"unflagged resets", "U", "08:01:06.000", 0},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own car, 40 to 43, so no lap or time carries over from the case before.
    const std::string number = std::to_string(40 + n++);
    Decode(Crossing(number, "T1", "SFT", "07:59:00.000"));
    TCompetitorInfo& car = Car(number);
    car.ElapsedTime = 60000;
    car.Laps = 1;  // a car on its first lap takes its lap from the track order
    car.CurrentLap = 1;
    car.Live.LastLineName = "P1";  // the car came round from another line
    LiveSession.TrackStatus = c.flag;
    Decode(Crossing(number, "T1", "SFT", c.time));
    EXPECT_EQ(Car(number).CurrentLap, c.lap);
    // The next case sends its opening crossing before it sets its own flag, so "U" must not be
    // left behind.
    LiveSession.TrackStatus = "G";
  }
}

TEST_F(CrossingTest, CrossingAfterMidnightCountsFromTheStartDate) {
  LiveSession.StartDate = day;
  // The second crossing is 30 s into the next day: 86400000 + 30000 - 86340000 gives 90000. Its
  // time of day is kept as 86430000, running on past midnight instead of starting again at 30000.
  LiveSession.StartTime = 86340000;  // 23:59:00
  Decode(Crossing("3", "T1", "SFT", "23:59:30.000"));
  Decode(Crossing("3", "T1", "SFT", "00:00:30.000", "01/28/2009"));
  const TCompetitorInfo& car = Car("3");
  EXPECT_EQ(car.Live.LastLineElapsed, 90000);
  // The crossing may sit in any lap, so all are searched; without this flag the test would pass
  // even if none matched.
  bool found = false;
  for (const TLapTimes& lap : car.LapTimes)
    for (const TCrossingInfo& x : lap.Crossings)
      if (x.ElapsedTime == 90000) {
        found = true;
        EXPECT_EQ(x.TOD, 86400000 + 30000);
      }
  EXPECT_TRUE(found);
}

TEST_F(CrossingTest, OutOfOrderCrossingsStayInOrderAndNeverGoNegative) {
  StartedAtEight();
  Decode(Crossing("6", "T1", "SFT", "08:02:00.000"));
  // Copied before the older crossing arrives, so that the check compares with the value as it was.
  const TDateTime latest = Car("6").Live.LastCrossingDateTime;
  EXPECT_EQ(Decode(Crossing("6", "T1", "SFT", "08:01:00.000")), 1);
  const TCompetitorInfo& car = Car("6");
  EXPECT_EQ(car.Live.LastCrossingDateTime, latest);
  EXPECT_EQ(car.Live.LastLineElapsed, 120000);
  EXPECT_GE(car.TimeToLine, 0);
  for (const TLapTimes& lap : car.LapTimes) {
    EXPECT_GE(lap.LapTime, 0);
    for (const TCrossingInfo& x : lap.Crossings) EXPECT_GE(x.ElapsedTime, 0);
  }
  const std::vector<TCrossingInfo>& list = CrossingsByLine[FindTimeLine("T1", false)].Crossings;
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].ElapsedTime, 60000);
  EXPECT_EQ(list[1].ElapsedTime, 120000);
}

// Crossings that come before the session's start is known take their elapsed
// time from the start once it is known, and the line's list holds every
// crossing in the order it happened, the line's latest the last. A line not
// crossed since (an intermediate) takes them with the first crossing of any
// line.
TEST_F(CrossingTest, CrossingsBeforeTheStartIsKnownTakeTheirPlaceOnceItIs) {
  LiveSession.StartDate = day;
  // T2 is added beforehand, because an unlisted line that is not start/finish would be skipped.
  FindTimeLine("T2", true);
  Decode(Crossing("9", "T2", "INT", "08:00:00.500"));
  Decode(Crossing("5", "T1", "SFT", "08:00:01.000"));
  Decode(Crossing("6", "T1", "SFT", "08:00:04.000"));
  const int32_t li = FindTimeLine("T1", false);
  ASSERT_GE(li, 0);
  const TLineCrossings& line = CrossingsByLine[static_cast<size_t>(li)];
  ASSERT_EQ(line.Crossings.size(), 2u);
  EXPECT_EQ(line.Crossings[1].ElapsedTime, kEightAm + 4000);  // the raw time of day until the start is known
  StartedAtEight();
  // This is the first crossing after the start is known. It turns the raw times of cars 5 and 6
  // into 1000 and 4000, and its own 2000 has to go between them although it arrived last.
  Decode(Crossing("7", "T1", "SFT", "08:00:02.000"));
  Decode(Crossing("8", "T1", "SFT", "08:00:06.000"));
  std::vector<std::pair<std::string, int64_t>> order;
  for (const TCrossingInfo& c : line.Crossings) order.emplace_back(c.Car.str(), c.ElapsedTime);
  EXPECT_EQ(order, (std::vector<std::pair<std::string, int64_t>>{{"5", 1000}, {"7", 2000}, {"6", 4000}, {"8", 6000}}));
  EXPECT_EQ(line.LastCar, "8");
  EXPECT_EQ(line.LastElapsed, 6000);
  const TLineCrossings& other = CrossingsByLine[static_cast<size_t>(FindTimeLine("T2", false))];
  ASSERT_EQ(other.Crossings.size(), 1u);
  EXPECT_EQ(other.Crossings[0].ElapsedTime, 500);
  EXPECT_EQ(other.LastElapsed, 500);
}

// The gap on the road is the time since the line's last crossing; a damaged
// time of day on either side (one far beyond any session) gives no gap and
// no overflow, and the next sound crossing is measured again.
TEST_F(CrossingTest, GapOnTrackAndADamagedTimeOfDay) {
  StartedAtEight();
  Decode(Crossing("5", "T1", "SFT", "08:00:01.000"));
  Decode(Crossing("6", "T1", "SFT", "08:00:03.500"));
  EXPECT_EQ(Car("6").GapOnTrack, 2500);
  Decode(Crossing("7", "T1", "SFT", "0805555555555555555555555555555555555555555555555556"));
  Decode(Crossing("8", "T1", "SFT", "08:00:05.000"));
  EXPECT_EQ(Car("7").GapOnTrack, 0);
  EXPECT_EQ(Car("8").GapOnTrack, 0);
  // Measured from car 8 at 08:00:05.000, hence 1000. Car 8 itself got 0 because the crossing
  // before it was the damaged one.
  Decode(Crossing("9", "T1", "SFT", "08:00:06.000"));
  EXPECT_EQ(Car("9").GapOnTrack, 1000);
}

TEST_F(CrossingTest, ClassNumberNamesAnUnnamedClass) {
  // Slot 2 has to exist and be unnamed, so that the class number and name appended to the crossing
  // can fill it.
  ClassList.resize(3);
  Decode(Crossing("8", "T1", "SFT", "08:00:01.000") + ",2,\"GTX\"");
  EXPECT_EQ(ClassList[2].Name, "GTX");
  EXPECT_EQ(Car("8").ClassName, "GTX");
  EXPECT_EQ(Car("8").ClassIndex, 2);
}

TEST_F(CrossingTest, ClockErrorRecordsNothing) {
  const TDateTime ahead = Now() + 2.5;  // the date is a whole day: two of them ahead
  // The format drops the hour. Before noon the date is two days on and after noon three, so a
  // crossing at 12:00 is more than two days ahead whenever the test runs.
  const std::string date = FormatDateTime("mm/dd/yyyy", ahead);
  EXPECT_EQ(Decode(Crossing("9", "T1", "SFT", "12:00:00.000", date)), 1);
  EXPECT_GE(CarIndex("9"), 0);
  EXPECT_TRUE(Car("9").LapTimes.empty());
  const std::vector<std::string> messages = decoder.TakeUserMessages();
  ASSERT_EQ(messages.size(), 1u);
  // Searching backwards from position 0 matches only at the start, so this checks the opening
  // words and leaves the rest of the message open.
  EXPECT_EQ(messages[0].rfind("Clock Error. Computer Clock (", 0), 0u);
}

class PitLaneTest : public CrossingTest {
 protected:
  void SetUp() override {
    CrossingTest::SetUp();
    StartedAtEight();
    // The lines are added in this order so that P2 gets its index between P1 and P3, which the
    // pit-lane test relies on.
    FindTimeLine("P1", true);
    FindTimeLine("P2", true);
    FindTimeLine("P3", true);
    Decode(Crossing("12", "T1", "SFT", "08:00:01.000"));
    Car("12").CurrentLap = 2;
  }
};

TEST_F(PitLaneTest, PitInCommitUnderCaution) {
  PitInCommitLine = "P3";
  struct {
    const char* flag;
    const char* message;
  } cases[] = {{"YELLOW", "Car 12 Crossed PIC under Caution."}, {"G", ""}};
  // Each case crosses one second later, since a crossing no later than the car's last one would
  // count as old.
  int second = 10;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flag);
    FeedMessage.clear();
    LiveSession.TrackStatus = c.flag;
    Decode(Crossing("12", "P3", "PIT", "08:00:" + std::to_string(second++) + ".000"));
    EXPECT_EQ(FeedMessage, c.message);
    EXPECT_EQ(Car("12").PitInCommitFlag, c.flag);
  }
  PitInCommitLine.clear();
}

TEST_F(PitLaneTest, PitLinesPutTheCarInThePitLane) {
  PitOutLine = "P1";
  // Name and index are set together. Pit out has the lower index and pit in the higher, and P2
  // between them puts the car in the pit lane; crossing P1 then makes it active again.
  PitOutLineIndex = FindTimeLine("P1", false);
  PitInLine = "P3";
  PitInLineIndex = FindTimeLine("P3", false);
  ASSERT_LT(PitOutLineIndex, PitInLineIndex);
  Decode(Crossing("12", "P2", "PIT", "08:00:20.000"));
  EXPECT_EQ(Car("12").Status, "In Pit");
  Decode(Crossing("12", "P1", "PIT", "08:00:40.000"));
  EXPECT_EQ(Car("12").Status, "Active");
  Decode(Crossing("12", "P3", "PIT", "08:00:50.000"));
  EXPECT_EQ(Car("12").Status, "In Pit");
  // A start/finish track line leaves the status to the control-line rule.
  Decode(Crossing("12", "T1", "SFT", "08:01:20.000"));
  EXPECT_EQ(Car("12").Status, "Active");
}

}  // namespace
