// The board's cell texts, grid rows, flag picture and session panel: tables
// of cases over values and session records, and the fill over the decoded
// endurance start.
#include <gtest/gtest.h>

#include <string>

#include "model/SessionRecords.h"
#include "tests/windows/scoreboards/core/ScoreboardFixture.h"
#include "windows/scoreboards/core/ScoreboardCells.h"

// Each row goes through FormatFieldCell with its own flags, and the expected text is an optional,
// so "no text" and "empty text" are different results. Times are whole milliseconds: 91234 reads
// 91.234, or 1:31.234 with minutes shown. "STINT" is in seconds instead, so 3725 gives 1:02:05.
// The no-time and no-rank values, a zero time and a "0.000" gap come out blank.
TEST(ScoreboardCellsTest, CellTexts) {
  struct Case {
    const char* Key;
    // The type varies with the field: integers for times and ranks, text for gaps, floating point
    // for speeds. DbValue() holds nothing and formats as blank.
    DbValue Value;
    bool Minutes;
    // Puts a star before the place in "P", so 3 becomes "*3".
    bool Gained;
    // std::nullopt says the formatter yields no text for this key, as for "POS"; "" is a cell
    // whose text is blank.
    std::optional<std::string> Text;
  } const Cases[] = {
      {"FastTime", 91234, false, false, "91.234"},
      {"FastTime", 91234, true, false, "1:31.234"},
      {"FastTime", ScoreboardNoTime, false, false, ""},
      {"FastTime", 0, false, false, ""},
      {"± FLT", -ScoreboardNoTime, false, false, ""},
      {"OR", ScoreboardNoRank, false, false, ""},
      {"OR", 12, false, false, "12"},
      {"Gap", "0.000", false, false, ""},
      {"Gap2Us", "0.000", false, false, ""},
      {"Gap", "1.250", false, false, "1.250"},
      {"P", 3, false, true, "*3"},
      {"P", 3, false, false, "3"},
      {"LD", 2, false, false, "2"},
      {"POS", 1, false, false, std::nullopt},
      {"STINT", 3725, false, false, "1:02:05"},
      {"ElapsedTime", 0, false, false, ""},
      {"ElapsedTime", 61500, true, false, "1:01.500"},
      {"BestSpeed", 0.0, false, false, ""},
      {"BestSpeed", 123.4567, false, false, "123.457"},
      {"Name", DbValue(), false, false, ""},
      {"CLASS", "GT'S", false, false, "GT'S"},
      {"Nr", "  7", false, false, "  7"},
  };
  for (const Case& C : Cases) {
    TScoreboardCellContext Context;
    Context.Decimals = 3;
    Context.ShowMinutes = C.Minutes;
    Context.GainedPlaces = C.Gained;
    EXPECT_EQ(FormatFieldCell(C.Key, C.Value, Context), C.Text) << C.Key << " " << C.Value.AsString();
  }
  // "Proj." and "Optimal" as speeds: 2.5 miles in 60 s.
  TScoreboardCellContext Speed;
  // 60000 ms is one sixtieth of an hour, so the speed is 2.5 × 60 = 150.
  Speed.TrackLength = 2.5;
  Speed.ShowAsSpeed = true;
  EXPECT_EQ(FormatFieldCell("Optimal", 60000, Speed), "150.000");
  // The no-time value has to be caught before the conversion, or it would be shown as a speed.
  EXPECT_EQ(FormatFieldCell("Proj.", ScoreboardNoTime, Speed), "");
}

// With two grids, 22 cars split into 11 each, and the row above them makes 12. Records and car
// rows count from 1, so record 12 is the first one past the 11 of grid 0 and lands in grid 1, row
// 1.
TEST(ScoreboardCellsTest, TwoGridPlacesAndRowCounts) {
  TScoreboardFillOptions O;
  O.TwoGrids = true;
  O.OrderLength = 22;
  O.VisibleRows = 30;
  const int Rows = ScoreboardRowCount(O, false);
  EXPECT_EQ(Rows, 12);
  EXPECT_EQ(ScoreboardRowCount(O, true), 12);
  struct Case {
    int Record, Grid, Row;
    bool Shown;
  } const Cases[] = {{1, 0, 1, true}, {11, 0, 11, true}, {12, 1, 1, true}, {22, 1, 11, true}, {23, 0, 0, false}};
  for (const Case& C : Cases) {
    const auto P = ScoreboardPlace(C.Record, Rows, true);
    ASSERT_EQ(P.has_value(), C.Shown) << C.Record;
    // Record 23 has no place, so the zeros in its table row are never compared.
    if (!P) continue;
    EXPECT_EQ(P->Grid, C.Grid) << C.Record;
    EXPECT_EQ(P->Row, C.Row) << C.Record;
  }
  // Too many rows to show: the visible count + 1; a Top Row never scrolls.
  O.VisibleRows = 8;
  EXPECT_EQ(ScoreboardRowCount(O, false), 9);
  TScoreboardFillOptions One;
  One.OrderLength = 22;
  // Without two grids or a visible limit set, all 22 cars count: 22 + 1 = 23.
  EXPECT_EQ(ScoreboardRowCount(One, false), 23);
  One.TopRow = 5;
  One.VisibleRows = 15;
  EXPECT_EQ(ScoreboardRowCount(One, false), 16);
}

// The class names are changed before the rebuild so that the board's table carries them. Both
// fills then use that one table and the same guard: the first starts at place 5, the second keeps
// only the team's class.
TEST_F(ScoreboardTest, FillFromTopRowAndTeamClass) {
  TScoreboardTable Board(0);
  TScoreboardOptions Options;
  Options.AutoDisplayMode = true;
  // "GT'" is "GT'S" without its last letter, so a filter matching on a prefix would let a third
  // car through. The quote is part of the name and must survive the comparison.
  Change([] {
    Car(0).ClassName = "GT'S";
    Car(1).ClassName = "GT'S";
    Car(2).ClassName = "GT'";
  });
  Rebuild(Board, Options);
  TModelReadGuard Guard;
  TScoreboardGridText First, Second;
  First.Keys = {"P", "Nr", "POS", "CLASS"};
  TScoreboardFillOptions O;
  // Taken from the view, so the test holds for whatever number of cars the recording has.
  O.OrderLength = static_cast<int>(Guard.View().ViewOrder().size());
  O.TopRow = 5;
  O.VisibleRows = 60;
  FillScoreboardGrids(Board.Table(), Guard.View(), O, First, Second);
  ASSERT_GT(First.Rows.size(), 2u);
  ASSERT_TRUE(First.Rows[1][0].has_value());
  // Only the last character is compared, because a gained place carries a star in front, as in
  // "*5".
  EXPECT_EQ(First.Rows[1][0]->back(), '5');
  EXPECT_FALSE(First.Rows[1][2].has_value());  // "POS" is the drawing's
  O.TopRow = 0;
  O.ExcludeOtherClasses = true;
  O.TeamClass = "GT'S";
  TScoreboardGridText A, B;
  A.Keys = {"CLASS"};
  FillScoreboardGrids(Board.Table(), Guard.View(), O, A, B);
  // The team's class in the first rows; every row after them is emptied.
  int Shown = 0;
  for (size_t R = 1; R < A.Rows.size(); ++R) {
    // An emptied row holds "" and not std::nullopt.
    ASSERT_TRUE(A.Rows[R][0].has_value()) << R;
    if (R <= 2)
      EXPECT_EQ(*A.Rows[R][0], "GT'S");
    else
      EXPECT_EQ(*A.Rows[R][0], "") << R;
    Shown += *A.Rows[R][0] == "GT'S" ? 1 : 0;
  }
  // The loop alone would also pass on a grid with too few rows; the count proves both cars were
  // seen.
  EXPECT_EQ(Shown, 2);
}

TEST(ScoreboardCellsTest, FlagPictures) {
  struct Case {
    const char* Status;
    const char* File;
  } const Cases[] = {{"", "flag_unflagged.png"}, {"K", "flag_unflagged.png"}, {"U", "flag_unflagged.png"},
                     {"C", "flag_checker.png"},  {"G", "flag_green.png"},     {"Yellow", "flag_yellow.png"},
                     {"R", "flag_red.png"},      {"W", "flag_white.png"}};
  // The file names are C strings, so EXPECT_STREQ compares their characters; EXPECT_EQ would
  // compare pointers.
  for (const Case& C : Cases) EXPECT_STREQ(ScoreboardFlagFile(ScoreboardFlagOf(C.Status)), C.File) << C.Status;
}

// All rows share the same clock: 1000 s of green so far, the present flag since 1500, now 1800.
// Under green the running 300 s are added, and the panel shows 21:39, one second below the sum of
// 1300 s. Under yellow nothing is added, and 1000 s read 16:40.
TEST(ScoreboardCellsTest, SessionPanelValues) {
  struct Case {
    const char* Name;
    const char* RunType;
    const char* TimeToGo;
    int32_t LapsToGo;
    const char* Flag;
    bool Oval;
    // Laps stand alone when the time is "0", time stands alone when the laps are 0, and with both
    // set they are joined by a slash. The caption follows the same choice.
    const char* ToGo;
    const char* Green;
    const char* ToGoCaption;
    const char* GreenCaption;
    bool TotalLaps;
  } const Cases[] = {
      {"race on laps", "R", "0", 12, "G", false, "12", "20/21:39", "Laps To Go", "Green Laps/Time", false},
      {"race on laps and time", "R", "0:10:00", 12, "G", false, "12/0:10:00", "20/21:39", "Laps/Time To Go",
       "Green Laps/Time", false},
      {"race on time", "R", "0:10:00", 0, "G", false, "0:10:00", "20/21:39", "Time To Go", "Green Laps/Time", false},
      {"oval qualifying", "Q", "0:10:00", 0, "G", true, "0:10:00", "", "Time To Go", "", true},
      {"practice under yellow", "P", "0:10:00", 0, "Y", false, "0:10:00", "16:40", "Time To Go", "Green Time", true},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    TSessionInfo S;
    S.RunType = C.RunType;
    S.TimeToGo = C.TimeToGo;
    S.LapsToGo = C.LapsToGo;
    S.TrackStatus = C.Flag;
    S.GreenLaps = 20;
    S.GreenTime = 1000;
    S.FlagStart = 1500;
    S.ElapsedSeconds = 1800;
    S.SessionLaps = 30;
    const TScoreboardPanel P = ScoreboardPanelValues(S, S, C.Oval);
    EXPECT_EQ(P.TimeToGo, C.ToGo);
    EXPECT_EQ(P.GreenTime, C.Green);
    EXPECT_EQ(P.TimeToGoCaption, C.ToGoCaption);
    EXPECT_EQ(P.GreenCaption, C.GreenCaption);
    EXPECT_EQ(P.TotalLapsVisible, C.TotalLaps);
    EXPECT_EQ(P.SessionTime, "30:00");
    if (C.Oval) {
      EXPECT_EQ(P.YellowTime, "");
    }
  }
}
