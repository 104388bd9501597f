// Flag record "$F": clock, start time, time and laps to go, flag changes and
// their periods, and the end of the session.

#include "DecoderTest.h"
#include "common/DateTime.h"
#include "model/CompetitorRecords.h"
#include "model/LiveCars.h"
#include "model/LiveFlags.h"
#include "model/LiveModel.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "model/RefreshFlags.h"

namespace {

// The status text without its time-of-day prefix.
std::string Message(const TRMON& d) {
  // A posted message reads "13:34:23 - Green Flag at: ...", so the cut is made at the first " - "
  // and 3 characters are skipped. An empty message has no separator and comes back as it is, which
  // lets the tables below use "" for "nothing posted".
  const size_t at = d.StatsMessage.find(" - ");
  return at == std::string::npos ? d.StatsMessage : d.StatsMessage.substr(at + 3);
}

}  // namespace

class FlagTest : public DecoderTest {
 protected:
  // Puts a car straight into the live model without a feed record. The car's index in
  // LiveCompetitors follows the order of the calls, and the tests rely on that when they read
  // entries 0, 1 and 2.
  void AddCar(const std::string& number, const std::string& status, const std::string& className = "") {
    TCompetitorInfo car;
    car.Number = number;
    car.CarNumber = number;
    car.Status = status;
    car.ClassName = className;
    car.CurrentLap = 7;
    LiveCompetitors.push_back(car);
    TScoreboard slot;
    // Taken after the push_back, so size() - 1 is the index of the car just added. Moving this
    // above the push would point the slot at the car before it.
    slot.CompetitorIndex = static_cast<int32_t>(LiveCompetitors.size() - 1);
    slot.Value = 6;
    PositionOrder.push_back(slot);
  }
};

TEST_F(FlagTest, IdleHeartbeatsOnlyMoveTheClock) {
  const std::string statusBefore = LiveSession.TrackStatus;
  EXPECT_EQ(Decode(F("0", "00:00:00", "13:34:23.5", "00:00:00", "")), 0);
  // The dot of the fraction is removed and its digit kept, so "13:34:23.5" becomes "13:34:235".
  EXPECT_EQ(LiveSession.TimeOfDay, "13:34:235");
  EXPECT_EQ(LiveSession.TrackStatus, statusBefore);
  EXPECT_EQ(LiveSession.StatusText, "Waiting to Begin");
  Decode(F("0", "00:00:00", "13:34:24", "00:00:00", ""));
  EXPECT_EQ(LiveSession.TimeOfDay, "13:34:24");
  // Milliseconds since midnight: 13 * 3600 + 34 * 60 + 24 = 48864 seconds, times 1000.
  EXPECT_EQ(LiveSession.FeedTimeOfDay, 48864000);
  Decode(F("0", "00:00:00", "00:00:00", "00:00:00", ""));
  // A zero time of day does not overwrite the last good clock, so the text from the record before
  // is still there.
  EXPECT_EQ(LiveSession.TimeOfDay, "13:34:24");
  // A record with a zero time of day is dropped.
  Decode(F("5", "00:10:00", "00:00:00", "00:01:00", "G"));
  EXPECT_EQ(LiveSession.TrackStatus, statusBefore);
  EXPECT_TRUE(FlagPeriods.empty());
}

TEST_F(FlagTest, FlagChangesArePostedAsPeriods) {
  struct Step {
    // The rows run in order on one decoder, and each expects the state left by the rows above it.
    // A row added in the middle changes the times and counts of those that follow.
    std::string record;
    const char* trackStatus;
    // Counts changes to yellow, not yellow records: the second "Y" in a row leaves it at 1.
    int32_t numYellows;
    size_t periods;
    const char* message;
  };
  const Step steps[] = {
      {F("9999", "00:00:00", "10:00:00", "00:00:00", "Green"), "G", 0, 1, "Green Flag at: 00:00:00 (0 U time)"},
      {F("9999", "00:00:00", "10:10:00", "00:10:00", "GREEN"), "G", 0, 1, ""},
      {F("9999", "00:00:00", "10:20:00", "00:20:00", "Y"), "Y", 1, 2, "Y Flag at: 00:20:00 (20:00 G time)"},
      {F("9999", "00:00:00", "10:21:00", "00:21:00", "Y"), "Y", 1, 2, ""},
      {F("9999", "00:00:00", "10:25:00", "00:25:00", "G"), "G", 1, 3, "G Flag at: 00:25:00 (5:01 Y time)"},
      {F("9999", "00:00:00", "10:30:00", "00:30:00", "R"), "R", 1, 4, "R Flag at: 00:30:00 (5:01 G time)"},
      // Unflagged after a running flag waits again, without a period.
      {F("9999", "00:00:00", "10:31:00", "00:30:00", "NONE"), "U", 1, 4, ""},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.record);
    Decode(s.record);
    EXPECT_EQ(LiveSession.TrackStatus, s.trackStatus);
    EXPECT_EQ(LiveSession.NumYellows, s.numYellows);
    EXPECT_EQ(FlagPeriods.size(), s.periods);
    // A record that changes no flag leaves an empty message, so the text of an earlier change does
    // not linger.
    EXPECT_EQ(Message(decoder), s.message);
  }
  // The first green runs from 0 to 20:00, which is 1200 seconds. The second is entered at 25:00
  // and left at 30:00 and counts 301, the 5:01 of its message.
  EXPECT_DOUBLE_EQ(LiveSession.GreenTime, 1200 + 301);
  EXPECT_DOUBLE_EQ(LiveSession.YellowTime, 301);
  // Red is left through "NONE", which posts no period, and no red time is added for it.
  EXPECT_DOUBLE_EQ(LiveSession.RedTime, 0);
  EXPECT_EQ(LiveSession.StatusText, "Waiting to Begin");
  // Stops the test here if periods are missing, because the lines below index the list directly.
  ASSERT_GE(FlagPeriods.size(), 3u);
  // The period keeps the flag text as the feed sent it, while LiveSession.TrackStatus holds the
  // short form "G" for the same record.
  EXPECT_EQ(FlagPeriods[0].TrackStatus, "Green");
  EXPECT_EQ(FlagPeriods[1].TrackStatus, "Y");
  // One second before the change at 20:00: 1200 - 1 = 1199 seconds, in milliseconds. Counting from
  // there to 25:00 gives 1500 - 1199 = 301 seconds, which is why yellow shows 5:01 and not 5:00.
  EXPECT_EQ(FlagPeriods[1].ElapsedTime, 1199000);
  // Periods hold their flag times in milliseconds, while the session totals checked above are in
  // seconds.
  EXPECT_EQ(FlagPeriods[1].GreenTime, 1200000);
  EXPECT_EQ(FlagPeriods[1].NumYellows, 1);
  EXPECT_EQ(FlagPeriods[2].YellowTime, 301000);
  // The start time follows from the first running clock: 10:10:00 - 00:10:00.
  EXPECT_EQ(LiveSession.StartTime, 36000000);
  // Going back to the waiting state also resets the race time text, although the last record still
  // carried 00:30:00.
  EXPECT_EQ(LiveSession.RaceTime, "0");
}

TEST_F(FlagTest, EmptyCurrentFlagChangesWithoutAPeriod) {
  // With no current flag there is nothing to close, so the first flag is taken over silently: no
  // period and no message. A session that stands at unflagged does get both, as the test above
  // shows in its first row.
  LiveSession.TrackStatus.clear();
  Decode(F("9999", "00:00:00", "10:10:00", "00:10:00", "G"));
  EXPECT_EQ(LiveSession.TrackStatus, "G");
  EXPECT_TRUE(FlagPeriods.empty());
  EXPECT_EQ(decoder.StatsMessage, "");
}

TEST_F(FlagTest, RaceMessagesNameTheLeadersLap) {
  AddCar("12", "Active");
  // The run name is set before the first record because the messages of this test end in a lap,
  // which those of the unnamed session above do not.
  LiveSession.RunName = "Race";
  Decode(F("20", "00:00:00", "10:10:00", "00:10:00", "G"));
  EXPECT_EQ(Message(decoder), "G Flag at: 00:10:00 (10:00 U time) LAP 6");
  ASSERT_EQ(FlagPeriods.size(), 1u);
  // The period stores 7, the CurrentLap given by AddCar, while the message for the same change
  // says LAP 6.
  EXPECT_EQ(FlagPeriods[0].LeaderLap, 7);
  Decode(F("20", "00:00:00", "10:12:00", "00:12:00", "K"));
  // "K" is spelled out as "Checkered" in the message. The green period began at 09:59, one second
  // before its record, so 12:00 - 09:59 gives 2:01.
  EXPECT_EQ(Message(decoder), "Checkered Flag at: 00:12:00 (2:01 G time) LAP 6");
}

TEST_F(FlagTest, GreenStationsSafetyCars) {
  AddCar("SC1", "IN PIT");
  AddCar("E2", "Active");
  // This car has the same status and the same empty class as SC1, so only its number sets it
  // apart. It must keep "IN PIT" when the green flag stations the other two.
  AddCar("12", "IN PIT");
  LiveCompetitors[2].PassAround = true;
  Decode(F("9999", "00:00:00", "10:10:00", "00:10:00", "G"));
  EXPECT_EQ(LiveCompetitors[0].Status, "Stationed");
  EXPECT_EQ(LiveCompetitors[1].Status, "Stationed");
  EXPECT_EQ(LiveCompetitors[2].Status, "IN PIT");
  EXPECT_FALSE(LiveCompetitors[2].PassAround);
}

TEST_F(FlagTest, YellowClearsFrozenGaps) {
  AddCar("12", "Active");
  // The three fields get values other than their defaults first; otherwise the checks after the
  // yellow flag would pass even if nothing were cleared.
  LiveCompetitors[0].FrozenClassGapLaps = 2;
  LiveCompetitors[0].FrozenLapsDown = true;
  LiveCompetitors[0].PassAround = true;
  Decode(F("9999", "00:00:00", "10:10:00", "00:10:00", "Yellow"));
  EXPECT_EQ(LiveCompetitors[0].FrozenClassGapLaps, 0);
  EXPECT_FALSE(LiveCompetitors[0].FrozenLapsDown);
  EXPECT_FALSE(LiveCompetitors[0].PassAround);
  EXPECT_EQ(LiveSession.TrackStatus, "Y");
}

TEST_F(FlagTest, EndOfSession) {
  struct Case {
    const char* name;
    bool activeCar;
    bool safetyOnly;
    const char* runType;
    bool timedOut;
    // State expected after the second "Finish". After the first one every row must be at "K".
    const char* trackStatus;
    const char* statusText;
    // Start of the expected log line, or nullptr when the session must stay open and log nothing.
    const char* logStart;
  };
  // The second "Finish" closes the session when no car other than a safety car is active, or when
  // the checkered flag is too long ago. Qualifying stays at "K" here even with its only car in the
  // pits.
  const Case cases[] = {
      {"a car still running", true, false, "R", false, "K", "In Progress", nullptr},
      {"no car left", false, false, "R", false, "C", "Finished", "EndOfSession - no cars on track after Checkered @ "},
      {"only a safety car", true, true, "R", false, "C", "Finished",
       "EndOfSession - no cars on track after Checkered @ "},
      {"qualifying waits", false, false, "Q", false, "K", "In Progress", nullptr},
      {"time-out", true, false, "R", true, "C", "Finished", "EndOfSessionTimeout @ "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetDecoderModel();
    // Each row needs its own decoder, since CheckeredTime is decoder state and would carry over
    // from the row before.
    TRMON d;
    d.CreateFilters(std::string());
    debugLines.clear();
    AddCar("12", c.activeCar ? "Active" : "IN PIT", c.safetyOnly ? "Safety" : "GT");
    LiveSession.RunType = c.runType;
    std::string b = F("0", "01:00:00", "11:00:00", "01:00:00", "G") + "\r\n";
    // The running green must come first. A "Finish" with a clock that has been reset leads to the
    // waiting state, as FinishWithAResetClockWaits shows.
    d.ProcessInput(b);
    // The first "Finish" of a running clock is the checkered flag.
    b = F("0", "00:00:00", "11:00:05", "01:00:05", "Finish") + "\r\n";
    d.ProcessInput(b);
    EXPECT_EQ(LiveSession.TrackStatus, "K");
    EXPECT_NE(d.StatsMessage.find("Checkered Flag at: 01:00:05"), std::string::npos);
    EXPECT_GT(d.CheckeredTime, 0);
    // Now() counts in days and a day has 1440 minutes, so this moves the checkered flag 11 minutes
    // into the past. It must happen between the two "Finish" records, because the first one sets
    // the field.
    if (c.timedOut) d.CheckeredTime = Now() - 11.0 / 1440.0;
    b = F("0", "00:00:00", "11:00:10", "01:00:10", "Finish") + "\r\n";
    d.ProcessInput(b);
    EXPECT_EQ(LiveSession.TrackStatus, c.trackStatus);
    EXPECT_EQ(LiveSession.StatusText, c.statusText);
    if (c.logStart) {
      ASSERT_EQ(debugLines.size(), 1u);
      // Only the start is compared, because the text after "@ " varies from run to run.
      EXPECT_EQ(debugLines[0].rfind(c.logStart, 0), 0u) << debugLines[0];
      EXPECT_NE(d.StatsMessage.find("COLD Flag at:"), std::string::npos);
    } else {
      EXPECT_TRUE(debugLines.empty());
    }
  }
}

TEST_F(FlagTest, FinishWithAResetClockWaits) {
  Decode(F("0", "01:00:00", "11:00:00", "00:10:00", "G"));
  // A value the feed did not produce, so the zero below proves that the reset clock clears the
  // green time.
  LiveSession.GreenTime = 50;
  Decode(F("0", "00:00:00", "11:00:05", "00:00:00", "Finish"));
  // An elapsed time of 00:00:00 turns "Finish" into unflagged instead of checkered, and
  // CheckeredTime stays 0 so that no time-out starts to run.
  EXPECT_EQ(LiveSession.TrackStatus, "U");
  EXPECT_EQ(LiveSession.StatusText, "Waiting to Begin");
  EXPECT_EQ(LiveSession.RaceTime, "0");
  EXPECT_DOUBLE_EQ(LiveSession.GreenTime, 0);
  EXPECT_EQ(decoder.CheckeredTime, 0);
}

TEST_F(FlagTest, UnflaggedAfterCheckeredIsCold) {
  struct Case {
    const char* before;
    const char* trackStatus;
    const char* statusText;
    const char* raceTime;
  };
  // The same "U" record means two things: after "K" the session is over and its race time stays,
  // after "G" it waits again and the race time is reset.
  const Case cases[] = {
      {"K", "C", "Finished", "00:10:00"},
      {"G", "U", "Waiting to Begin", "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    ResetDecoderModel();
    TRMON d;
    d.CreateFilters(std::string());
    std::string b = F("0", "01:00:00", "11:00:00", "00:10:00", c.before) + "\r\n";
    d.ProcessInput(b);
    b = F("0", "01:00:00", "11:00:01", "00:10:00", "U") + "\r\n";
    d.ProcessInput(b);
    EXPECT_EQ(LiveSession.TrackStatus, c.trackStatus);
    EXPECT_EQ(LiveSession.StatusText, c.statusText);
    EXPECT_EQ(LiveSession.RaceTime, c.raceTime);
  }
}

TEST_F(FlagTest, TimeToGo) {
  // 50 minutes to go after 10 minutes: a one-hour session.
  Decode(F("9999", "00:50:00", "10:10:00", "00:10:00", "G"));
  EXPECT_DOUBLE_EQ(LiveSession.SessionDuration, 3600);
  EXPECT_EQ(LiveSession.TimeToGo, "50:00");
  EXPECT_DOUBLE_EQ(LiveSession.TimeToGoSeconds, 3000);
  // Both texts stand for "no time to go given". The value is then worked out from the session
  // duration: 3600 - 1200 seconds elapsed = 2400, shown as 40:00.
  for (const char* zero : {"00:00:00", "59:59:59"}) {
    SCOPED_TRACE(zero);
    Decode(F("9999", zero, "10:20:00", "00:20:00", "G"));
    EXPECT_DOUBLE_EQ(LiveSession.TimeToGoSeconds, 2400);
    EXPECT_EQ(LiveSession.TimeToGo, "40:00");
  }
  // Unflagged: the text is kept, the seconds are 0.
  Decode(F("9999", "00:45:00", "10:25:00", "00:25:00", "U"));
  EXPECT_EQ(LiveSession.TimeToGo, "00:45:00");
  EXPECT_DOUBLE_EQ(LiveSession.TimeToGoSeconds, 0);
}

TEST_F(FlagTest, LapsToGo) {
  struct Case {
    const char* laps;
    int32_t leaderLap;
    int32_t sessionLaps;
    int32_t lapsToGo;
    const char* note;
  };
  // Session laps are the laps to go plus the laps the leader has completed: 20 + 5 - 1 = 24, and 0
  // + 3 - 1 = 2. With leader lap 0 nothing is subtracted, so 20 stays 20. "9999" means no lap
  // limit, and an unreadable count keeps the old values.
  const Case cases[] = {
      {"9999", 0, 0, 99999, ""},
      {"20", 0, 20, 20, ""},
      {"20", 5, 24, 20, ""},
      {"0", 3, 2, 0, ""},
      {"x", 0, 11, 12, "INVALID LapsToGo:x\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.laps);
    ResetDecoderModel();
    TRMON d;
    d.CreateFilters(std::string());
    LiveSession.LeaderLap = c.leaderLap;
    // 11 and 12 differ from the results of the readable rows, so the "x" row can show that both
    // values were left alone.
    LiveSession.SessionLaps = 11;
    LiveSession.LapsToGo = 12;
    std::string b = F(c.laps, "00:50:00", "10:10:00", "00:10:00", "G") + "\r\n";
    d.ProcessInput(b);
    EXPECT_EQ(LiveSession.SessionLaps, c.sessionLaps);
    EXPECT_EQ(LiveSession.LapsToGo, c.lapsToGo);
    EXPECT_EQ(FeedMessage, c.note);
  }
}

TEST_F(FlagTest, ResetFlagTimesOnFirstFlag) {
  for (bool reset : {false, true}) {
    SCOPED_TRACE(reset);
    ResetDecoderModel();
    TRMON d;
    d.CreateFilters(std::string());
    d.ResetFlagsOnFirstFlag = reset;
    std::string b = F("0", "01:00:00", "11:00:00", "00:10:00", "G") + "\r\n";
    d.ProcessInput(b);
    b = F("0", "01:00:00", "11:00:10", "00:10:10", "K") + "\r\n";
    d.ProcessInput(b);
    // Green is entered at 10:00 and counted from 09:59 to 10:10, so 11 seconds. It is an ASSERT
    // because the check of the reset means nothing without a value to clear.
    ASSERT_DOUBLE_EQ(LiveSession.GreenTime, 11);
    b = F("0", "01:00:00", "11:00:20", "00:10:20", "G") + "\r\n";
    d.ProcessInput(b);
    // Going from checkered back to green clears the flag times only when the option is set.
    EXPECT_DOUBLE_EQ(LiveSession.GreenTime, reset ? 0 : 11);
  }
}

TEST_F(FlagTest, InitRecordPurgesPlaceholderCars) {
  AddCar("12", "***");
  AddCar("13", "***");
  // A name is enough to keep a car whose status is still "***"; car 12 has none and is the one
  // removed.
  LiveCompetitors[1].FirstName = "Jo";
  AddCar("14", "Active");
  Decode(F("9999", "00:00:00", "10:10:00", "00:10:00", "G"));
  // Without an init record a flag record removes nobody. The purge comes with the first flag
  // record after "$I".
  EXPECT_EQ(LiveCompetitors.size(), 3u);
  Decode("$I,\"10:03:08\",\"27 Jan 09\"");
  Decode(F("9999", "00:00:00", "10:10:01", "00:10:01", "G"));
  ASSERT_EQ(LiveCompetitors.size(), 2u);
  // Removing car 12 moves the others down, so indexes taken before the purge no longer name the
  // same cars.
  EXPECT_EQ(LiveCompetitors[0].Number, "13");
  EXPECT_EQ(LiveCompetitors[1].Number, "14");
}

TEST_F(FlagTest, RecordedFeedQuirks) {
  // "00:59:59" before the first green, blanks as the flag.
  Decode("$F,9999,\"00:00:00\",\"07:59:36\",\"00:59:59\",\"      \"");
  EXPECT_EQ(LiveSession.TrackStatus, "U");
  EXPECT_EQ(LiveSession.RaceTime, "0:00:00");
  EXPECT_TRUE(FlagPeriods.empty());
  Decode("$F,9999,\"00:00:00\",\"07:59:59\",\"00:00:00\",\"Green \"");
  // The blank after "Green" is ignored when the flag is read.
  EXPECT_EQ(LiveSession.TrackStatus, "G");
  // A flag without quotes that is the rest of the record.
  Decode("$F,9999,\"00:00:00\",\"08:00:00\",\"00:00:01\",Yellow");
  EXPECT_EQ(LiveSession.TrackStatus, "Y");
  EXPECT_EQ(LiveSession.ElapsedSeconds, 1);
}
