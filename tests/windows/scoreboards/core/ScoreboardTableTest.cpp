// The board's table over the decoded endurance start: which cars get rows
// and under which keys, the field rules on cars the feed left in known
// states, the oval qualifying without an average, resets and table names.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "model/LiveTrack.h"
#include "tests/windows/scoreboards/core/ScoreboardFixture.h"
#include "windows/scoreboards/core/ScoreboardTable.h"

// The tests change cars and session of the decoded recording through Change, which holds the feed
// lock, then rebuild a board through a read guard and compare its rows with the same model. Row
// moves the table's cursor, so IntOf and TextOf read whichever row was located last and must
// follow it. Expected row counts come from ShownCars, which applies the row rules to the current
// model, so they follow each change. The view session, the oval flag and the team car are globals
// that the fixture sets up or puts back around each test.
TEST_F(ScoreboardTest, EveryRankedCarGetsOneRowUnderItsPaddedNumber) {
  // Without this guard an empty decode would let the loops below pass with nothing checked.
  ASSERT_GE(ViewCompetitors->size(), 50u);
  TScoreboardTable Board(0);
  TScoreboardOptions Options;
  Rebuild(Board, Options);
  EXPECT_EQ(static_cast<size_t>(Board.RowCount()), ShownCars());
  EXPECT_NE(Board.Table().TableName().find("_Scoreboard_0"), std::string::npos);
  // A second rebuild updates the same rows.
  Rebuild(Board, Options);
  EXPECT_EQ(static_cast<size_t>(Board.RowCount()), ShownCars());
  int64_t Greatest = -1;
  std::string Last;
  for (const TCompetitorInfo& C : *ViewCompetitors) {
    // Unranked cars have no row to find. Every ranked car must have one here, so the recording may
    // not rank a car whose number ShownCars leaves out.
    if (C.Rank < 1) continue;
    ASSERT_TRUE(Row(Board, ScoreboardNumberKey(C.Number))) << C.Number;
    EXPECT_EQ(IntOf(Board, "P"), C.Rank);
    EXPECT_EQ(IntOf(Board, "FastTime"), C.FastTime < 1 ? ScoreboardNoTime : C.FastTime);
    EXPECT_EQ(TextOf(Board, "Gap"), C.GapToAhead);
    // The strict comparison keeps the first car when elapsed times are equal, and starting from -1
    // lets a car with time 0 count. The comma keeps both assignments under the one condition.
    if (C.ElapsedTime > Greatest) Greatest = C.ElapsedTime, Last = C.Number;
  }
  EXPECT_EQ(Board.LastCrossingCar(), Last);
  // The "P" index orders the rows by position.
  Board.Table().SetIndex("P");
  int64_t Previous = 0;
  for (Board.Table().Table().First(); !Board.Table().Table().Eof(); Board.Table().Table().Next()) {
    // Equal positions are allowed; only a step backwards fails.
    EXPECT_GE(IntOf(Board, "P"), Previous);
    Previous = IntOf(Board, "P");
  }
}

// Each case alters the first ranked car of a newly decoded model and reads one field from a new
// board. Most cases also set a number of their own, so that the row can be found by a known key.
TEST_F(ScoreboardTest, FieldRulesOnDecodedCars) {
  struct Case {
    const char* Name;
    std::function<void(TCompetitorInfo&, TSessionInfo&)> Set;
    const char* Nr;  // the row's padded number, nullptr: no row
    const char* Field;
    // -1 means that only the row and its "Nr" are checked, so no case can expect -1 as a field
    // value.
    int64_t Value;
  } const Cases[] = {
      {"four digits cut", [](TCompetitorInfo& C, TSessionInfo&) { C.Number = "1234"; }, "123", "P", -1},
      {"one digit padded", [](TCompetitorInfo& C, TSessionInfo&) { C.Number = "7"; }, "  7", "P", -1},
      {"pace car", [](TCompetitorInfo& C, TSessionInfo&) { C.Number = "P12"; }, nullptr, nullptr, 0},
      {"unnumbered UN", [](TCompetitorInfo& C, TSessionInfo&) { C.Number = "UN3"; }, nullptr, nullptr, 0},
      {"no number", [](TCompetitorInfo& C, TSessionInfo&) { C.Number.clear(); }, nullptr, nullptr, 0},
      {"no rank",
       [](TCompetitorInfo& C, TSessionInfo&) {
         C.Number = "905";
         C.Rank = 0;
       },
       nullptr, nullptr, 0},
      {"no best lap",
       [](TCompetitorInfo& C, TSessionInfo&) {
         C.Number = "901";
         C.FastTime = 0;
       },
       "901", "FastTime", ScoreboardNoTime},
      {"no overall rank",
       [](TCompetitorInfo& C, TSessionInfo&) {
         C.Number = "902";
         C.OverallRank = 0;
       },
       "902", "OR", ScoreboardNoRank},
      {"last over best",
       [](TCompetitorInfo& C, TSessionInfo&) {
         C.Number = "903";
         // 92500 - 91000 gives the expected 1500.
         C.LapTime = 92500;
         C.FastTime = 91000;
       },
       "903", "± FLT", 1500},
      {"no last lap",
       [](TCompetitorInfo& C, TSessionInfo&) {
         C.Number = "904";
         // A plain difference would give -91000; a missing last lap has to read 0.
         C.LapTime = 0;
         C.FastTime = 91000;
       },
       "904", "± FLT", 0},
      {"pit lap ahead of laps: LSP",
       [](TCompetitorInfo& C, TSessionInfo&) {
         C.Number = "906";
         // 40 - 45 is -5, which "LSP" holds at 0, while "OutingLaps" in the next case keeps the
         // negative value.
         C.Laps = 40;
         C.LastPitLap = 45;
       },
       "906", "LSP", 0},
      {"pit lap ahead of laps: outing",
       [](TCompetitorInfo& C, TSessionInfo&) {
         C.Number = "907";
         C.Laps = 40;
         C.LastPitLap = 45;
       },
       "907", "OutingLaps", -5},
      {"miles since the stop",
       [](TCompetitorInfo& C, TSessionInfo& S) {
         C.Number = "908";
         // 52 - 40 = 12 laps of 2.5 miles are 30 miles, stored in thousandths as 30000.
         C.Laps = 52;
         C.LastPitLap = 40;
         S.TrackLength = 2.5;
         S.Metric = false;
       },
       "908", "MSP", 30000},
      {"kilometres since the stop",
       [](TCompetitorInfo& C, TSessionInfo& S) {
         C.Number = "909";
         // The same 30 miles times 1.609344 are 48.280 km, so 48280: the track length is in miles
         // even when the display is metric.
         C.Laps = 52;
         C.LastPitLap = 40;
         S.TrackLength = 2.5;
         S.Metric = true;
       },
       "909", "MSP", 48280},
  };
  for (const Case& K : Cases) {
    SCOPED_TRACE(K.Name);
    DecodeRecordedFeed(KorvaneFeedsDir(), "club_endurance_start.txt");
    size_t Index = 0;
    Change([&] {
      // Copying the session again drops the track length and units that an earlier case set.
      ViewSession = LiveSession;
      while (Index < ViewCompetitors->size() && Car(Index).Rank < 1) ++Index;
      ASSERT_LT(Index, ViewCompetitors->size());
      K.Set(Car(Index), ViewSession);
    });
    const std::string Number = Car(Index).Number;
    TScoreboardTable Board(0);
    TScoreboardOptions Options;
    Rebuild(Board, Options);
    if (!K.Nr) {
      EXPECT_FALSE(Row(Board, ScoreboardNumberKey(Number)));
      EXPECT_EQ(static_cast<size_t>(Board.RowCount()), ShownCars());
      continue;
    }
    // The literal key, such as "  7", tests the padding itself instead of trusting
    // ScoreboardNumberKey to agree with itself.
    ASSERT_TRUE(Row(Board, K.Nr));
    EXPECT_EQ(TextOf(Board, "Nr"), K.Nr);
    if (K.Value != -1) {
      EXPECT_EQ(IntOf(Board, K.Field), K.Value);
    }
  }
}

TEST_F(ScoreboardTest, PointsStatusAndQualifyingDrivers) {
  Change([] {
    Car(0).Number = "951";
    Car(0).Rank = 1;
    Car(0).Points = 10;
    Car(0).Status = "IN PIT";
    Car(0).QRollingText = "Round 1 / Lap 3 of 4";
    Car(1).Number = "952";
    Car(1).Status = "In Pit";
    Car(1).QRollingText = "Round 1 / Lap 2";
  });
  TScoreboardOptions Options;
  // The list is indexed by position: rank 1 earns 50, which a race adds to the car's own 10 for
  // 60, while practice leaves 10.
  Options.PositionPoints = {0, 50, 40};
  for (const char* RunType : {"R", "P"}) {
    Change([&] { ViewSession.RunType = RunType; });
    TScoreboardTable Board(0);
    Rebuild(Board, Options);
    ASSERT_TRUE(Row(Board, "951"));
    EXPECT_EQ(IntOf(Board, "PTS"), std::string(RunType) == "R" ? 60 : 10) << RunType;
    // The part after the slash replaces the first car's pit status; the second car, whose text has
    // no "of", keeps its own.
    EXPECT_EQ(TextOf(Board, "Status"), "Lap 3 of 4");
    ASSERT_TRUE(Row(Board, "952"));
    EXPECT_EQ(TextOf(Board, "Status"), "In Pit");
  }
  // One car driven by two qualifying drivers: a row each; keyed by the
  // number alone in "IQ03", where the drivers carry no id.
  Change([] {
    Car(1).Number = Car(0).Number;
    Car(1).TransponderID = Car(0).TransponderID;
    Car(0).QualifyingDriverID = 11;
    Car(1).QualifyingDriverID = 12;
  });
  {
    TScoreboardTable Board(1);
    Rebuild(Board, Options);
    // ShownCars counts model entries, so both entries of the shared number must have kept a row.
    EXPECT_EQ(static_cast<size_t>(Board.RowCount()), ShownCars());
  }
  Change([] {
    Car(0).QualifyingDriverID = 0;
    Car(1).QualifyingDriverID = 0;
    // With different transponders, a key that used them would still give two rows; the single row
    // shows that the number alone counts.
    Car(1).TransponderID = Car(0).TransponderID + 1;
    ViewSession.SessionCode = "IQ03";
  });
  TScoreboardTable Board(2);
  Rebuild(Board, Options);
  EXPECT_EQ(static_cast<size_t>(Board.RowCount()), ShownCars() - 1);
}

TEST_F(ScoreboardTest, NoSelectedCarTurnsShowAllCarsOn) {
  Change([] {
    for (TCompetitorInfo& C : *ViewCompetitors) C.Selected = false;
  });
  TScoreboardTable Board(0);
  TScoreboardOptions Options;
  Options.ShowAllCars = false;
  Rebuild(Board, Options);
  // The rebuild that finds no selected car leaves the board empty and only switches the caller's
  // option; the next one fills the rows.
  EXPECT_EQ(Board.RowCount(), 0);
  EXPECT_TRUE(Options.ShowAllCars);
  Rebuild(Board, Options);
  EXPECT_EQ(static_cast<size_t>(Board.RowCount()), ShownCars());
  // Only the selected car with "Show All Cars" off: the others lose their
  // rows at once, without a reset, and a reset keeps the selected one.
  Change([] { Car(0).Selected = true; });
  // Has to be cleared again, since the earlier rebuild turned it on in this same object.
  Options.ShowAllCars = false;
  Rebuild(Board, Options);
  EXPECT_EQ(Board.RowCount(), 1);
  // No Row call is needed, as the board holds a single row.
  EXPECT_EQ(TextOf(Board, "CK"), "X");
  Board.ResetPending = true;
  Rebuild(Board, Options);
  EXPECT_EQ(Board.RowCount(), 1);
  EXPECT_FALSE(Board.ResetPending);
  EXPECT_EQ(TextOf(Board, "CK"), "X");
}

TEST_F(ScoreboardTest, OvalQualifyingWithoutAverageClearsTheViewedAverage) {
  Change([] {
    TrackData.OvalTrack = true;
    ViewSession.RunType = "Q";
    TeamCarIndex = 0;
    for (TCompetitorInfo& C : *ViewCompetitors) {
      C.QRollingLaps = 0;
      C.QRollingTotal = 0;
      // A value other than zero, so that the zero checked below can only come from the rebuild.
      C.AverageLapTime = 91000;
    }
  });
  TScoreboardTable Board(0);
  TScoreboardOptions Options;
  Rebuild(Board, Options);
  ASSERT_GT(Board.RowCount(), 0);
  for (const TCompetitorInfo& C : *ViewCompetitors) {
    if (C.Rank < 1) continue;
    ASSERT_TRUE(Row(Board, ScoreboardNumberKey(C.Number)));
    EXPECT_EQ(TextOf(Board, "Diff"), "---");
    EXPECT_EQ(TextOf(Board, "Gap"), "");
    EXPECT_EQ(TextOf(Board, "Gap2Us"), "");
    EXPECT_EQ(IntOf(Board, "Average"), ScoreboardNoTime);
    // The rebuild writes to the model as well as the table: it clears the car's own average.
    EXPECT_EQ(C.AverageLapTime, 0) << C.Number;
  }
}

TEST_F(ScoreboardTest, BoardsOfTwoTagsKeepTwoTables) {
  TScoreboardTable One(1), Two(2);
  EXPECT_NE(One.Table().TableName(), Two.Table().TableName());
  // "_Scoreboard_1" has 13 characters, so this compares the end of the name and leaves its prefix
  // open.
  EXPECT_EQ(One.Table().TableName().substr(One.Table().TableName().size() - 13), "_Scoreboard_1");
  TScoreboardOptions Options;
  Rebuild(One, Options);
  // Only the first board was rebuilt, so a row here would mean that the two share storage.
  EXPECT_EQ(Two.RowCount(), 0);
  EXPECT_EQ(static_cast<size_t>(One.RowCount()), ShownCars());
  // The field list offers every field, "POS" and "LD".
  const auto List = ScoreboardFieldList();
  // 67 fields and the two extra names make 69; a new field changes both counts.
  EXPECT_EQ(List.size(), 69u);
  EXPECT_EQ(ScoreboardFields().size(), 67u);
  EXPECT_TRUE(std::is_sorted(List.begin(), List.end()));
}
