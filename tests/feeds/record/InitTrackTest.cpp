// Init record "$I", track definition "$T", status "$STAT", and the default
// session and elapsed-time update.

#include <cmath>

#include "DecoderTest.h"
#include "common/DateTime.h"
#include "model/CompetitorRecords.h"
#include "model/LiveCars.h"
#include "model/LiveModel.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "model/RefreshFlags.h"
#include "model/Settings.h"

using InitTrackTest = DecoderTest;

TEST_F(InitTrackTest, InitRecordSetsTheStartDateOnce) {
  struct Case {
    const char* field;
    double date;  // 0 = unreadable
  };
  // Two-digit years are read as 20xx and four-digit years as they stand. The other rows, an empty
  // field among them, have no usable date and leave the start date at 0.
  const Case cases[] = {
      {"\"12 Jan 01\"", EncodeDate(2001, 1, 12)},
      {"\"27 Jan 09\"", EncodeDate(2009, 1, 27)},
      {"\"25 Apr 25\"", EncodeDate(2025, 4, 25)},
      {"\"3 Dec 1999\"", EncodeDate(1999, 12, 3)},
      {" \"0/0/0000\"", 0},
      {"\"garbage\"", 0},
      {"", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    ResetDecoderModel();
    // A new decoder for each row, so that messages queued by one row cannot show up in the next.
    TRMON d;
    d.CreateFilters(std::string());
    debugLines.clear();
    std::string b = std::string("$I,\"10:03:08\",") + c.field + "\r\n";
    // The result is 9 for an unreadable date too; only the start date and the log show the
    // difference.
    EXPECT_EQ(d.ProcessInput(b), 9);
    // The start date is a whole day number, hence the cast from the double that EncodeDate gives.
    EXPECT_EQ(LiveSession.StartDate, static_cast<int32_t>(c.date));
    EXPECT_EQ(FeedMessage, "Init/Start Message Received\r\n");
    if (c.date == 0) {
      ASSERT_EQ(debugLines.size(), 1u);
      // Prefix check only, since the rest of the line quotes details that differ between rows.
      EXPECT_EQ(debugLines[0].rfind("Error setting StartDate using $I (", 0), 0u) << debugLines[0];
    } else {
      EXPECT_TRUE(debugLines.empty());
    }
    EXPECT_TRUE(d.TakeUserMessages().empty());
  }
  // A second init record leaves a known start date.
  Decode("$I,\"10:03:08\",\"12 Jan 01\"");
  Decode("$I,\"10:03:08\",\"13 Jan 01\"");
  EXPECT_EQ(LiveSession.StartDate, static_cast<int32_t>(EncodeDate(2001, 1, 12)));
}

TEST_F(InitTrackTest, FutureDateAsksForTheClockOnce) {
  int y, m, dd;
  DecodeDate(Today(), y, m, dd);
  // Built from today's date so that the test does not age: 28 June of next year is in the future
  // on whatever day it runs. The year is cut to two digits, as in the feed.
  const std::string field = "\"28 Jun " + std::to_string((y + 1) % 100) + "\"";
  EXPECT_EQ(Decode("$I,\"10:03:08\"," + field), 9);
  EXPECT_EQ(Decode("$I,\"10:03:08\"," + field), 9);
  const std::vector<std::string> messages = decoder.TakeUserMessages();
  // Both records carry the future date, but the message queue takes each text only once.
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "Computer Date invalid, does not match data feed. Please check the computer clock.");
  // The reader goes on: the date is still the session's start date.
  EXPECT_EQ(LiveSession.StartDate, static_cast<int32_t>(EncodeDate(y + 1, 6, 28)));
}

TEST_F(InitTrackTest, MonthNames) {
  EXPECT_EQ(ReplaceMonthNames("12 Jan 01"), "12 1 01");
  EXPECT_EQ(ReplaceMonthNames("1 Dec 2020"), "1 12 2020");
  // The month names are case-sensitive, so "dec" is left in the text.
  EXPECT_EQ(ReplaceMonthNames("1 dec 2020"), "1 dec 2020");
}

TEST_F(InitTrackTest, TrackDefinition) {
  // Other line names are set first, so the checks below can show that the "PIT" section replaced
  // them.
  PitInLine = "PI";
  PitOutLine = "PO";
  // After name, venue, length in miles and section count come groups of four: section name, start
  // line, end line and length in inches. The last length is unreadable on purpose.
  const std::string record =
      "$T,\"Sebring\",\"Sebring Venue\",3.7,6,\"LAP\",\"SF\",\"SFP\",234432,\"S01\",\"SF\",\"T1\",63360,"
      "\"S1\",\"T1\",\"T2\",10000,\"SP1\",\"T2\",\"T3\",1000,\"PIT\",\"PIN\",\"POUT\",5000,\"I1\",\"T3\",\"T4\",x";
  EXPECT_EQ(Decode(record), 2);
  EXPECT_EQ(TrackData.TrackName, "Sebring");
  EXPECT_EQ(LiveSession.TrackName, "Sebring");
  EXPECT_EQ(TrackData.Venue, "Sebring Venue");
  EXPECT_DOUBLE_EQ(TrackData.Length, 3.7);
  EXPECT_EQ(TrackData.Sections, 6);
  EXPECT_EQ(TrackData.ControlLine, "SF");
  EXPECT_EQ(TrackData.StartLine, "SF");
  // "SFP" occurs only as the end line of the "LAP" section, so that is where this value comes
  // from.
  EXPECT_EQ(TrackData.PitControlLine, "SFP");
  EXPECT_EQ(PitInLine, "PIN");
  EXPECT_EQ(PitOutLine, "POUT");

  struct Section {
    const char* name;
    const char* type;
    const char* start;
    const char* end;
    double miles;
  };
  // Lengths are converted with 63360 inches to the mile, so S01 is exactly 1 mile and the
  // unreadable length of I1 becomes 0. IL and OL are not in the record: they are added at the end,
  // built from the control line and the pit lines. The order of the rows is the order of the list.
  const Section expected[] = {
      {"LAP", "L", "SF", "SFP", 234432 / 63360.0},
      {"S01", "S", "SF", "T1", 1.0},
      {"S1", "L", "T1", "T2", 10000 / 63360.0},
      {"SP1", "T", "T2", "T3", 1000 / 63360.0},
      {"PIT", "P", "PIN", "POUT", 5000 / 63360.0},
      {"I1", "I", "T3", "T4", 0},
      {"IL", "LP", "SF", "PIN", 3.7 - 0.0621371192237334},
      {"OL", "LP", "POUT", "SF", 3.7 - 0.0621371192237334},
  };
  // Six sections from the record plus the two added laps. It is an ASSERT because the loop indexes
  // the list by the size of the table.
  ASSERT_EQ(TrackData.SectionList.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(expected[i].name);
    const TSectionData& s = TrackData.SectionList[i];
    EXPECT_EQ(s.Name, expected[i].name);
    EXPECT_EQ(s.SectionType, expected[i].type);
    EXPECT_EQ(s.StartLine, expected[i].start);
    EXPECT_EQ(s.EndLine, expected[i].end);
    EXPECT_NEAR(s.Length, expected[i].miles, 1e-12);
  }
  EXPECT_EQ(TrackData.SSections, 1);
  // LAP and S1 both have type "L", yet the count is 1.
  EXPECT_EQ(TrackData.LSections, 1);
  EXPECT_EQ(TrackData.SPSections, 1);
  ASSERT_EQ(TrackData.StandardSections.size(), 1u);
  EXPECT_EQ(TrackData.StandardSections[0].Name, "S01");
  ASSERT_EQ(TrackData.SpeedTraps.size(), 1u);
  ASSERT_EQ(TrackData.PitSections.size(), 1u);
  EXPECT_EQ(TrackData.PitSections[0].StatusCode, "U");
  EXPECT_EQ(TrackData.PitSections[0].StartLine, "PIN");
  EXPECT_EQ(TrackData.InLap, "IL");
  EXPECT_EQ(TrackData.OutLap, "OL");
  ASSERT_FALSE(debugLines.empty());
  EXPECT_EQ(debugLines.back().rfind("SortTrack = getTrackInfo @ ", 0), 0u);

  // The same text again changes nothing; still 2 for the dispatch.
  TrackData.SectionList.resize(2);
  EXPECT_EQ(decoder.getTrackInfo(record), 0);
  EXPECT_EQ(Decode(record), 2);
  EXPECT_EQ(TrackData.SectionList.size(), 2u);

  // Another definition replaces the lists instead of adding to them.
  Decode("$T,\"Sebring\",\"Sebring Venue\",3.7,1,\"S02\",\"A\",\"B\",100");
  // The first record also left one standard section, so a size of 1 together with the name S02
  // rules out appending.
  ASSERT_EQ(TrackData.StandardSections.size(), 1u);
  EXPECT_EQ(TrackData.StandardSections[0].Name, "S02");
  EXPECT_TRUE(TrackData.PitSections.empty());
}

TEST_F(InitTrackTest, TrackWithoutSections) {
  int loads = 0;
  decoder.CustomSectionsLoader = [&] {
    ++loads;
    // The custom sections come after the in-lap and out-lap.
    EXPECT_EQ(TrackData.SectionList.size(), 2u);
  };
  // -99 reports a definition without sections. The in-lap and out-lap are still made, so the list
  // is not empty.
  EXPECT_EQ(decoder.getTrackInfo("$T,\"Oval\",\"O\",1.5,0"), -99);
  EXPECT_EQ(loads, 1);
  ASSERT_EQ(TrackData.SectionList.size(), 2u);
  EXPECT_EQ(TrackData.SectionList[0].Name, "IL");
  EXPECT_EQ(TrackData.SectionList[1].Name, "OL");
  EXPECT_EQ(TrackData.Sections, 0);
}

TEST_F(InitTrackTest, UserDefinedTrackKeepsItsSections) {
  // Stands for a track the user has set up: name and length still come from the feed, but the
  // sections in the record are ignored.
  TrackData.CustomDefined = true;
  TrackData.SectionList.resize(1);
  TrackData.SectionList[0].Name = "MINE";
  TrackData.Sections = 1;
  decoder.getTrackInfo("$T,\"Sebring\",\"V\",3.7,1,\"S01\",\"A\",\"B\",100");
  EXPECT_EQ(TrackData.TrackName, "Sebring");
  EXPECT_DOUBLE_EQ(TrackData.Length, 3.7);
  EXPECT_EQ(TrackData.Sections, 1);
  // The user's own section plus IL and OL. S01 from the record must not appear.
  ASSERT_EQ(TrackData.SectionList.size(), 3u);
  EXPECT_EQ(TrackData.SectionList[0].Name, "MINE");
  EXPECT_EQ(TrackData.SectionList[1].Name, "IL");
}

TEST_F(InitTrackTest, TrackOverride) {
  CustomTrackRecord = "$T,\"Mine\",\"V\",2.0,0";
  // A custom record takes the place of the one from the feed as a whole. Its section count of 0
  // gives the -99.
  EXPECT_EQ(decoder.getTrackInfo("$T,\"Feed\",\"V\",3.7,0"), -99);
  EXPECT_EQ(TrackData.TrackName, "Mine");
}

TEST_F(InitTrackTest, StatusRecords) {
  decoder.SetFilter(TRMON::BoxLapRank, true);
  struct Case {
    const char* text;
    const char* status;
  };
  // "fin" and both spellings of "run" mean that the car is active. Other text is stored unchanged,
  // and an empty text clears the status.
  const Case cases[] = {{"fin", "Active"}, {"Run", "Active"}, {"RUN", "Active"}, {"Retired", "Retired"}, {"", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Calls the reader directly, because the dispatch result would not show the -1 checked at the
    // end. The first row also creates car 12, which the later rows then update.
    EXPECT_EQ(decoder.ReadStatusRecord(std::string("$STAT,\"12\",\"") + c.text + "\""), 0);
    EXPECT_EQ(LiveCompetitors[0].Status, c.status);
  }
  EXPECT_EQ(decoder.ReadStatusRecord("$STAT,\"\",\"RUN\""), -1);
}

TEST_F(InitTrackTest, ResetSessionKeepsAFeedSession) {
  LiveSession.SessionCode = "RMON";
  LiveSession.RunName = "Race";
  LiveSession.RunType = "R";
  LiveSession.TrackStatus = "G";
  // The default section built by the reset takes its length from here, as the 2.0 below shows.
  LiveSession.TrackLength = 2.0;
  TrackData.TrackDefinition = "$T,...";
  TrackData.SectionList.resize(4);
  TrackData.TimeLines.resize(3);
  decoder.ResetSession();
  EXPECT_EQ(LiveSession.SessionCode, "RMON");
  EXPECT_EQ(LiveSession.RunName, "Race");
  EXPECT_EQ(LiveSession.TrackStatus, "G");
  // The session survives the reset but the track does not: the definition is cleared, and four
  // sections and three lines shrink to one default each.
  EXPECT_EQ(TrackData.TrackDefinition, "");
  ASSERT_EQ(TrackData.TimeLines.size(), 1u);
  EXPECT_EQ(TrackData.TimeLines[0].Name, "T1");
  ASSERT_EQ(TrackData.SectionList.size(), 1u);
  EXPECT_DOUBLE_EQ(TrackData.SectionList[0].Length, 2.0);
  // An empty session gets the waiting state and the default code.
  LiveSession = TSessionInfo();
  decoder.ResetSession();
  // The reset writes the long word, while a flag record without a flag leads to "U". Code that
  // tests for the waiting state meets both.
  EXPECT_EQ(LiveSession.TrackStatus, "UNFLAGGED");
  EXPECT_EQ(LiveSession.StatusText, "Waiting to Begin");
  EXPECT_EQ(LiveSession.SessionCode, "ORVA");
  EXPECT_EQ(LiveSession.RunType, "U");
}

TEST_F(InitTrackTest, ElapsedTimeUpdate) {
  struct Case {
    const char* name;
    double crossingOffsetDays;  // from the session start; 0 = no crossing
    int64_t lapTime;
    int32_t currentLap;
    int32_t elapsed;
    int32_t currentLapAfter;
  };
  // Offsets are in days and results in milliseconds: 0.01 * 86400000 = 864000. A crossing before
  // the start sets the lap to 0, and one without a lap time sets it to 1. The crossing 400 days
  // later would be 34560000000 ms, more than an int32_t holds, and leaves the car alone.
  const Case cases[] = {
      {"before the start", -0.001, 90000, 5, -86400, 0},
      {"no lap time yet", 0.01, 0, 3, 864000, 1},
      {"running", 0.01, 90000, 3, 864000, 3},
      {"first crossing", 0.001, 0, 0, 86400, 1},
      {"no crossing", 0, 90000, 3, 7, 3},
      {"a year later", 400, 90000, 3, 7, 3},
  };
  LiveSession.StartDateTime = EncodeDate(2009, 1, 27) + 0.25;
  for (const Case& c : cases) {
    TCompetitorInfo car;
    car.Number = c.name;
    car.LapTime = c.lapTime;
    car.CurrentLap = c.currentLap;
    // 7 is a marker: rows that still show it afterwards were not updated.
    car.Live.LastLineElapsed = 7;
    // 0 is kept as it is and not added to the start, because a crossing time of 0 means that the
    // car has not crossed a line.
    car.Live.LastCrossingDateTime = c.crossingOffsetDays == 0 ? 0 : LiveSession.StartDateTime + c.crossingOffsetDays;
    LiveCompetitors.push_back(car);
  }
  decoder.UpdateElapsedTime();
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    // The times are differences of day numbers held as doubles, so a millisecond of rounding is
    // allowed.
    EXPECT_NEAR(LiveCompetitors[i].Live.LastLineElapsed, cases[i].elapsed, 1);
    EXPECT_EQ(LiveCompetitors[i].CurrentLap, cases[i].currentLapAfter);
  }
  // Without a start date and time nothing changes.
  LiveSession.StartDateTime = 0;
  // The first car crossed before the start, so an update would set its lap to 0. Keeping the 9
  // proves that the call did nothing.
  LiveCompetitors[0].CurrentLap = 9;
  decoder.UpdateElapsedTime();
  EXPECT_EQ(LiveCompetitors[0].CurrentLap, 9);
}
