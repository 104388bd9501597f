// The session clock: start date and start time from the flag record, the
// crossings and the passings, times of day with fractions, race times of
// days, and the heartbeat before the green flag.

#include <cmath>
#include <string>
#include <vector>

#include "TimingFixture.h"
#include "common/DateTime.h"

namespace {

std::string L(const std::string& date, const std::string& tod, const std::string& line = "T1",
              const std::string& type = "SFT") {
  return "$L,\"12\",\"" + line + "\",\"" + type + "\",\"" + date + "\",\"" + tod + "\",1,\"GT\"";
}

constexpr int64_t kNone = -1;

}  // namespace

using ClockTest = TimingTest;

TEST_F(ClockTest, StartDateAndStartTime) {
  const int32_t day = static_cast<int32_t>(EncodeDate(2009, 1, 27));
  struct Case {
    const char* name;
    const char* runType;
    std::vector<std::string> records;
    int32_t startDay;         // start date, in days after 01/27/2009
    int64_t startTime;        // ms after midnight of the start date
    int64_t lastLineElapsed;  // car 12's last crossing, ms after the start (kNone: not checked)
    int64_t feedTimeOfDay;    // kNone: not checked
  };
  const Case cases[] = {
      {"green after midnight, the start from the flag record",
       "R",
       {L("01/27/2009", "23:59:50.000"), F("9999", "00:00:00", "00:00:05", "00:00:01", "G"),
        L("01/28/2009", "00:01:05.000")},
       1,
       4000,
       61000,
       kNone},
      {"green after midnight, the start from a crossing",
       "R",
       {L("01/27/2009", "23:59:50.000"), F("9999", "00:00:00", "00:00:05", "00:00:00", "G"),
        "$G,1,\"12\",1,\"00:01:00.000\"", L("01/28/2009", "00:01:05.000")},
       1,
       5000,
       60000,
       kNone},
      {"green before midnight stays on its day",
       "R",
       {L("01/27/2009", "23:50:00.000"), F("9999", "00:00:00", "23:55:00", "00:01:00", "G"),
        L("01/27/2009", "23:56:30.000")},
       0,
       86040000,
       150000,
       kNone},
      {"a time of day with a fraction is read as a time",
       "P",
       {L("01/27/2009", "07:59:00.000"), F("10", "00:10:00", "08:00:00.500", "00:00:10", "G")},
       0,
       28790500,
       kNone,
       28800500},
      {"a race time past 48 hours goes back whole days, once",
       "R",
       {L("01/27/2009", "09:59:00.000"), F("10", "00:10:00", "10:00:00", "49:00:00", "G"),
        F("10", "00:10:00", "10:00:01", "49:00:01", "G")},
       -2,
       32400000,
       kNone,
       36001000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetLiveModel();
    decoder.ResetSession();
    Run(c.runType);
    LiveSession.TrackStatus = "U";
    for (const std::string& r : c.records) Decode(r);
    EXPECT_EQ(LiveSession.StartDate, day + c.startDay);
    EXPECT_EQ(LiveSession.StartTime, c.startTime);
    EXPECT_NEAR(LiveSession.StartDateTime, day + c.startDay + c.startTime / 86400000.0, 1e-6);
    if (c.lastLineElapsed != kNone) {
      EXPECT_EQ(Car("12").Live.LastLineElapsed, c.lastLineElapsed);
    }
    if (c.feedTimeOfDay != kNone) {
      EXPECT_EQ(LiveSession.FeedTimeOfDay, c.feedTimeOfDay);
    }
  }
}

TEST_F(ClockTest, ARaceTimeBeyondAWeekIsRefused) {
  // Found by the fuzzer: a race time of more milliseconds than the clock
  // holds, then a standing whose staleness check reads the clock.
  struct Case {
    const char* race;
    bool taken;
  };
  const Case cases[] = {
      {"167:59:59.999", true},
      {"-167:59:59", true},
      {"168:00:00.001", false},
      {"-168:00:01", false},
      {"00:5955555555555555555555555555555551", false},
      {"2000000000:00:00", false},
      {"-00:00:99999999999999999999999", false},
  };
  Run("R");
  Decode(L("01/27/2009", "09:59:00.000"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.race);
    Decode(F("10", "00:10:00", "10:00:00", "01:00:00", "G"));
    ASSERT_DOUBLE_EQ(LiveSession.ElapsedSeconds, 3600);
    Decode("$G,1,\"12\",3,\"00:59:00.000\"");
    Car("12").Status = "Active";  // whatever the case before left
    FeedMessage.clear();
    Decode(F("10", "00:10:00", "10:00:01", c.race, "G"));
    if (c.taken) {
      EXPECT_EQ(LiveSession.RaceTime, c.race);
      EXPECT_EQ(FeedMessage, "");
    } else {
      // The clock keeps its race time; the time of day is still taken.
      EXPECT_EQ(LiveSession.RaceTime, "01:00:00");
      EXPECT_DOUBLE_EQ(LiveSession.ElapsedSeconds, 3600);
      EXPECT_EQ(LiveSession.FeedTimeOfDay, 36001000);
      EXPECT_EQ(FeedMessage, std::string("INVALID RaceTime:") + c.race + "\r\n");
      Decode("$G,1,\"12\",3,\"00:59:30.000\"");
      EXPECT_EQ(Car("12").Status, "Active");
    }
  }
}

TEST_F(ClockTest, PassingAfterMidnightMovesTheStartDate) {
  // The start from a passing at the finish line lies on the day of that
  // passing, not on the day of the car's first crossing.
  const int32_t day = static_cast<int32_t>(EncodeDate(2009, 1, 27));
  Run("R");
  LiveSession.TrackStatus = "G";
  Decode(L("01/27/2009", "23:59:50.000"));
  Decode(F("9999", "00:00:00", "00:01:05", "00:00:00", "G"));
  Decode(L("01/28/2009", "00:01:05.000"));
  ASSERT_EQ(Decode("$J,\"12\",\"00:01:00.000\",\"00:01:00.000\""), 2);
  EXPECT_EQ(LiveSession.StartTime, 5000);
  EXPECT_EQ(LiveSession.StartDate, day + 1);
  Decode(L("01/28/2009", "00:02:05.000"));
  EXPECT_EQ(Car("12").Live.LastLineElapsed, 120000);
}

TEST_F(ClockTest, HeartbeatBeforeTheGreenFlag) {
  struct Case {
    const char* raceTime;
    const char* flag;
    const char* statusText;
  };
  const Case cases[] = {
      {"00:59:59", "      ", "Waiting to Begin"},  // as recorded feeds send it
      {"00:59:59.999", "      ", "Waiting to Begin"},
      {"00:59:58", "      ", "In Progress"},
      {"00:59:59", "G", "In Progress"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.raceTime) + " [" + c.flag + "]");
    ResetLiveModel();
    decoder.ResetSession();
    ASSERT_EQ(LiveSession.StatusText, "Waiting to Begin");
    Decode(F("9999", "00:00:00", "07:59:36", c.raceTime, c.flag));
    Decode(F("9999", "00:00:00", "07:59:37", c.raceTime, c.flag));
    EXPECT_EQ(LiveSession.StatusText, c.statusText);
  }
}
