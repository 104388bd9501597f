// Run record "$B", class record "$C" and setting record "$E".

#include "DecoderTest.h"
#include "model/CompetitorRecords.h"
#include "model/LiveCars.h"
#include "model/LiveClasses.h"
#include "model/LiveModel.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "model/RefreshFlags.h"

using RunClassTest = DecoderTest;

// Each case feeds one run record to a new decoder on a reset model, because a decoder remembers
// its last run record and the model keeps names between records. The description alone therefore
// decides the name, sequence and type, while the event name takes the description unchanged.
TEST_F(RunClassTest, RunNamesFromTheDescription) {
  struct Case {
    const char* description;
    const char* runName;
    int32_t sequence;
    const char* runType;
  };
  // The table pins which word and which digit count. "Pre-Race Warm-Up" is a Race, but "Morning
  // Warmup" is a Warmup. "Session Q3" and "Round R7" take their sequence from the digit, while
  // "Test Session 4", "Recon1" and "HPDE S1" stay at 1. "starting StartRank" is named Race yet
  // typed T, so the type cannot be derived from the run name.
  const Case cases[] = {
      {"Friday Practice 2", "Practice", 2, "P"},
      {"Race", "Race", 1, "R"},
      {"Session Q3", "Qualifying", 3, "Q"},
      {"Pre-Race Warm-Up", "Race", 1, "R"},
      {"Recon1", "Unknown", 1, "U"},
      {"Morning Warmup", "Warmup", 1, "W"},
      {"Test Session 4", "Test", 1, "T"},
      {"Qualifying 2 Group A", "Qualifying", 2, "Q"},
      {"HPDE S1", "Test", 1, "T"},
      {"Round R7", "Race", 7, "R"},
      {"Final Grid", "Race", 1, "R"},
      {"starting StartRank", "Race", 1, "T"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    ResetDecoderModel();
    TRMON d;
    d.CreateFilters(std::string());
    std::string b = std::string("$B,3,\"") + c.description + "\"\r\n";
    EXPECT_EQ(d.ProcessInput(b), 0);
    EXPECT_EQ(LiveSession.RunName, c.runName);
    EXPECT_EQ(LiveSession.RunSequence, c.sequence);
    EXPECT_EQ(LiveSession.RunType, c.runType);
    EXPECT_EQ(LiveSession.RunDescription, c.description);
    EXPECT_EQ(LiveSession.EventName, c.description);
    EXPECT_EQ(LiveSession.SessionCode, "RMON");
    EXPECT_EQ(LiveSession.RunNr, 3);
    EXPECT_EQ(d.RunNr, 3);
  }
}

// A known word in the description gives the series in capitals. Without one, the class names are
// joined, each followed by an underscore, and with no classes either the text is "Series".
TEST_F(RunClassTest, SeriesFromWordsAndClasses) {
  struct Case {
    std::vector<std::string> before;
    const char* description;
    const char* series;
  };
  // Quillon wins although Halvard stands first in the text. The blank name of class 1 is left out
  // of the joined names, giving "GTO_GTU_".
  const Case cases[] = {
      {{}, "Peltra Race 1", "PELTRA"},
      {{}, "Halvard and Quillon Practice", "QUILLON"},
      {{"$C,0,\"GTO\"", "$C,1,\" \"", "$C,2,\"GTU\""}, "Friday Practice 2", "GTO_GTU_"},
      {{}, "Friday Practice 2", "Series"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    ResetDecoderModel();
    TRMON d;
    d.CreateFilters(std::string());
    // Each record is copied because the table is const and the line end is appended to the copy.
    for (std::string r : c.before) {
      r += "\r\n";
      d.ProcessInput(r);
    }
    std::string b = std::string("$B,3,\"") + c.description + "\"\r\n";
    d.ProcessInput(b);
    EXPECT_EQ(LiveSession.Series, c.series);
  }
}

// The flag and elapsed time are set to running values first, so the checks show that the record
// itself puts them back. The lower-case "startrank" must match as well.
TEST_F(RunClassTest, StartRankMakesAWaitingRace) {
  LiveSession.TrackStatus = "G";
  LiveSession.ElapsedSeconds = 100;
  Decode("$B,7,\"Grid startrank\"");
  EXPECT_EQ(LiveSession.RunName, "Race");
  EXPECT_EQ(LiveSession.StatusText, "Waiting to Begin");
  EXPECT_EQ(LiveSession.TrackStatus, "UNFLAGGED");
  EXPECT_EQ(LiveSession.ElapsedSeconds, 0);
  EXPECT_EQ(LiveSession.RaceTime, "0");
}

TEST_F(RunClassTest, NewRunsResetTheModel) {
  // The first run record derives the names but keeps the model.
  Decode("$A,\"12\",\"12\",1234,\"Jo\",\"Smith\",\"\",1");
  Decode("$B,3,\"Friday Practice 2\"");
  EXPECT_EQ(LiveCompetitors.size(), 1u);
  // The remembered packet is the whole record, including its line end.
  EXPECT_EQ(decoder.LastRunPacket, "$B,3,\"Friday Practice 2\"\r\n");

  // The same record again only refreshes the run number and event name.
  LiveSession.Series = "Mine";
  // "Mine" is a marker: deriving the names a second time would overwrite it.
  Decode("$B,3,\"Friday Practice 2\"");
  EXPECT_EQ(LiveSession.Series, "Mine");
  EXPECT_EQ(LiveCompetitors.size(), 1u);

  // Run 95 derives the names but keeps the cars and session.
  LiveSession.StatusText = "In Progress";
  // The status is a marker too, since a run that clears the session sets it to "Waiting to Begin",
  // as run 4 does below.
  Decode("$B,95,\"Saturday Qualifying\"");
  EXPECT_EQ(LiveSession.RunName, "Qualifying");
  EXPECT_EQ(LiveSession.StatusText, "In Progress");
  EXPECT_EQ(LiveCompetitors.size(), 1u);

  // Another run clears cars and session.
  Decode("$B,4,\"Race\"");
  EXPECT_TRUE(LiveCompetitors.empty());
  EXPECT_EQ(LiveSession.StatusText, "Waiting to Begin");
  EXPECT_EQ(LiveSession.RunName, "Race");
  EXPECT_EQ(LiveSession.RunNr, 4);
}

// With the override on, a new run record still updates the run number and event name, but the run
// name, type, session code and cars stay. The first run is decoded before the filter is set, so
// that there are Practice names to keep.
TEST_F(RunClassTest, OverRideSessionKeepsTheSession) {
  Decode("$B,3,\"Friday Practice 2\"");
  decoder.SetFilter(TRMON::BoxOverrideSession, true);
  LiveSession.SessionCode = "MINE";
  Decode("$A,\"12\",\"12\",1234,\"Jo\",\"Smith\",\"\",1");
  Decode("$B,4,\"Sunday Race\"");
  EXPECT_EQ(LiveSession.RunName, "Practice");
  EXPECT_EQ(LiveSession.RunType, "P");
  EXPECT_EQ(LiveSession.SessionCode, "MINE");
  EXPECT_EQ(LiveSession.RunNr, 4);
  EXPECT_EQ(LiveSession.EventName, "Sunday Race");
  EXPECT_EQ(LiveCompetitors.size(), 1u);
}

// An empty description makes the record count for nothing: run number 3 is not taken and the
// packet is not remembered.
TEST_F(RunClassTest, EmptyOrUnreadableRunRecords) {
  Decode("$B,3,\"\"");
  EXPECT_EQ(LiveSession.RunNr, 0);
  EXPECT_EQ(LiveSession.RunName, "Unknown");
  EXPECT_EQ(decoder.LastRunPacket, "");
  Decode("$B,3,\"Race\"");
  FeedMessage.clear();
  // An unreadable run number keeps the one known.
  Decode("$B,x,\"Race 2\"");
  // The message quotes the rest of the record after the bad number, and the event name is still
  // taken from it.
  EXPECT_EQ(FeedMessage, "INVALID RunNr:\"Race 2\"\r\n");
  EXPECT_EQ(LiveSession.RunNr, 3);
  EXPECT_EQ(LiveSession.EventName, "Race 2");
}

TEST_F(RunClassTest, ClassRecords) {
  Decode("$C,0,\"GTO\"");
  Decode("$C,1,\"GTU\"");
  // The two records above may have counted as changes, so the counter restarts here. One record
  // must then count once, even though it adds four entries.
  ClassesChanged = 0;
  // Class 5 with two classes known: the list grows to six entries.
  EXPECT_EQ(Decode("$C,5,\"Proto\""), 4);
  ASSERT_EQ(ClassList.size(), 6u);
  for (int i = 2; i <= 4; ++i) EXPECT_EQ(ClassList[i].Name, "") << i;
  EXPECT_EQ(ClassList[5].Name, "Proto");
  EXPECT_EQ(ClassList[5].MinDriveTime, -1);
  EXPECT_EQ(ClassList[5].MaxDriveTime, -1);
  EXPECT_EQ(ClassList[5].LeaderIndex, -1);
  EXPECT_EQ(ClassesChanged, 1);
  // The unnamed entries 2 to 4 add nothing to the series, not even an underscore.
  EXPECT_EQ(LiveSession.Series, "GTO_GTU_Proto_");

  // Renaming a class renames its cars.
  Decode("$A,\"12\",\"12\",1234,\"Jo\",\"Smith\",\"\",1");
  // The last field of the competitor record, 1, is the index into the class list, hence GTU.
  ASSERT_EQ(LiveCompetitors[0].ClassName, "GTU");
  Decode("$C,1,\"GT Daytona\"");
  EXPECT_EQ(LiveCompetitors[0].ClassName, "GT Daytona");
  EXPECT_EQ(ClassList[1].Name, "GT Daytona");

  // A named series is kept; the same name changes nothing but the series word.
  LiveSession.Series = "HALVARD SERIES";
  Decode("$C,0,\"GTO\"");
  EXPECT_EQ(LiveSession.Series, "HALVARD SERIES");
}

// A bad class number still returns 4, like an accepted one, so only the message and the empty list
// tell them apart. 2000000000 fits in 32 bits and has to be refused by its size: the list grows to
// the number plus one, as class 5 gives six entries.
TEST_F(RunClassTest, BadClassNumbers) {
  const char* records[] = {"$C,x,\"GT\"", "$C,-1,\"GT\"", "$C,2000000000,\"GT\"", "$C,,\"GT\""};
  for (const char* r : records) {
    SCOPED_TRACE(r);
    FeedMessage.clear();
    EXPECT_EQ(Decode(r), 4);
    EXPECT_TRUE(ClassList.empty());
    // Searching backwards from position 0 can only match at the start, so this tests the beginning
    // of the message and ignores the rest.
    EXPECT_EQ(FeedMessage.rfind("INVALID ClassNr:", 0), 0u);
  }
}

TEST_F(RunClassTest, TrackLengthSettings) {
  struct Case {
    const char* value;
    double miles;
    const char* note;
  };
  // 2500 is scaled down to 2.5, whereas 1.5 is taken as it stands, and quotes around the value
  // make no difference. Unreadable or empty values leave every length at 0 and are named in the
  // message.
  const Case cases[] = {
      {"2500", 2.5, ""},
      {"1.5", 1.5, ""},
      {"\"3.700\"", 3.7, ""},
      {"abc", 0, "INVALID TrackLength:abc\r\n"},
      {"", 0, "INVALID TrackLength:\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    ResetDecoderModel();
    TRMON d;
    d.CreateFilters(std::string());
    std::string b = std::string("$E,\"TRACKLENGTH\",") + c.value + "\r\n";
    EXPECT_EQ(d.ProcessInput(b), 0);
    EXPECT_DOUBLE_EQ(LiveSession.TrackLength, c.miles);
    EXPECT_DOUBLE_EQ(TrackData.Length, c.miles);
    EXPECT_DOUBLE_EQ(TrackData.SectionList[0].Length, c.miles);
    EXPECT_EQ(FeedMessage, c.note);
  }
}

// The session takes the new length, but a track length already known is kept. Sections without a
// length, here 0 and 2, are filled with 2.0, while section 1 keeps its 0.5.
TEST_F(RunClassTest, TrackLengthKeepsAKnownLength) {
  TrackData.Length = 3.0;
  TrackData.SectionList.resize(3);
  TrackData.SectionList[1].Length = 0.5;
  Decode("$E,\"TrackLength\",\"2.0\"");
  EXPECT_DOUBLE_EQ(LiveSession.TrackLength, 2.0);
  EXPECT_DOUBLE_EQ(TrackData.Length, 3.0);
  EXPECT_DOUBLE_EQ(TrackData.SectionList[0].Length, 2.0);
  EXPECT_DOUBLE_EQ(TrackData.SectionList[1].Length, 0.5);
  EXPECT_DOUBLE_EQ(TrackData.SectionList[2].Length, 2.0);
}

TEST_F(RunClassTest, TrackNameInAnyCase) {
  Decode("$E,\"TrackName\",\"Sebring International Raceway\"");
  EXPECT_EQ(LiveSession.TrackName, "Sebring International Raceway");
  EXPECT_EQ(TrackData.TrackName, "Sebring International Raceway");
  EXPECT_EQ(TrackData.Venue, "Sebring International Raceway");
  // A setting with another name must leave the track name alone.
  Decode("$E,\"WEATHER\",\"Sunny\"");
  EXPECT_EQ(LiveSession.TrackName, "Sebring International Raceway");
}
