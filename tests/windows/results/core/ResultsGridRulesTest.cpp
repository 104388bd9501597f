// The results grid without a window: which car each row shows, the status
// texts, the cell looks of the three grids, the car commands and the column
// layout commands.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <map>

#include "windows/frame/grids/core/ResultsColouring.h"
#include "windows/results/core/ResultsCommands.h"
#include "windows/frame/grids/core/ResultsLayout.h"
#include "windows/frame/grids/core/ResultsRows.h"
#include "common/DataFolder.h"
#include "model/ColorSettings.h"
#include "model/CompetitorRecords.h"
#include "model/LiveView.h"
#include "model/ModelView.h"
#include "platform/ini/IniFile.h"
#include "tests/windows/results/core/ColumnsFixture.h"

namespace {

// A grid of texts, row 0 the titles.
class TCells : public IGridCells {
 public:
  // Row 0 exists from construction on. ColCount and Set rely on that: both take the width of the
  // grid from the titles.
  explicit TCells(std::vector<std::string> Titles) { Rows.push_back(std::move(Titles)); }
  int ColCount() const override { return int(Rows[0].size()); }
  int RowCount() const override { return int(Rows.size()); }
  std::string Cell(int Col, int Row) const override {
    // Both indexes are tested for below zero before the cast to size_t, which would turn -1 into a
    // huge number. A cell outside the grid reads as an empty text.
    if (Row < 0 || size_t(Row) >= Rows.size() || Col < 0 || size_t(Col) >= Rows[size_t(Row)].size()) return "";
    return Rows[size_t(Row)][size_t(Col)];
  }
  int ColWidth(int) const override { return 64; }
  // Grows the grid down to Row with blank rows as wide as the titles, so Set(0, 7, "1.5") on a
  // grid of titles alone also makes rows 1 to 6. Col is not checked and must lie within the
  // titles.
  void Set(int Col, int Row, const std::string& T) {
    while (Rows.size() <= size_t(Row)) Rows.emplace_back(Rows[0].size());
    Rows[size_t(Row)][size_t(Col)] = T;
  }
  std::vector<std::vector<std::string>> Rows;
};

class ResultsGridRulesTest : public ColumnsTest {
 protected:
  void SetUp() override {
    ColumnsTest::SetUp();
    ImprovementList.clear();
    // Ranked gives its cars this colour, so it has to be set before the first car is made. The
    // colour tests treat a car that still has it as one without a colour of its own.
    DefaultCarColor = 0x00008000;
  }
  // A car in the live list and in slot Rank of the overall order.
  int32_t Ranked(const std::string& Number, int32_t Rank, const std::string& Status = "Active",
                 const std::string& Class = "") {
    TCompetitorInfo C = Car(Number);
    C.Rank = Rank;
    C.Status = Status;
    C.ClassName = Class;
    C.CarColor = DefaultCarColor;
    const int32_t I = AddCar(C);
    // Ranks count from 1 and slot 0 stays a default entry, hence the size Rank + 1. The list is
    // never shortened here, so cars may be added in any order of rank.
    if (PositionOrder.size() <= size_t(Rank)) PositionOrder.resize(size_t(Rank) + 1);
    PositionOrder[size_t(Rank)].CompetitorIndex = I;
    return I;
  }
  // Inside EXPECT_EQ the commas of a bare braced list would split the macro's arguments; the
  // parentheses of this call keep them together. Each pair is a grid row and an index into
  // LiveCompetitors, with -1 for a row to be emptied.
  static std::vector<TResultsRowWrite> W(std::initializer_list<TResultsRowWrite> L) { return L; }
  // The look of the cell (Col, Row) of a results grid.
  TGridCellStyle Look(const TCells& Cells, int Col, int Row, TPaintGrid Grid = TPaintGrid::Results,
                      const IGridCells* Sections = nullptr) {
    TGridCellInput In;
    In.Grid = Grid;
    In.Cells = &Cells;
    In.LiveSections = Sections;
    In.Col = Col;
    In.Row = Row;
    // Rows are 24 high, so the title row begins at 0 and row 1 at 24. A data row that began at 0
    // would not be drawn.
    In.Top = 24 * Row;
    In.Bottom = In.Top + 24;
    In.Facts = Facts;
    // Error is shared by the Look calls of a test, so one check at the end covers all the cells
    // looked at before it.
    return ColorizeGridCell(In, Paint, "sgdSessionResults", &Error);
  }
  // Keeps its values between Look calls, so a setting switched on for one part of a test has to be
  // switched off again before the next.
  TGridPaintSettings Paint;
  const TGridPaintFacts* Facts = nullptr;  // what a refresh copied; none: the look reads the model
  std::string Error;
};

// ---- Rows -----------------------------------------------------------------

TEST_F(ResultsGridRulesTest, OverallRowsLeaveOutSafetyCarsAndHiddenClassesButCountThem) {
  Ranked("7", 1);
  Ranked("12", 2);
  TResultsRowPlan P = PlanResultRows({});
  EXPECT_EQ(P.Writes, W({{1, 0}, {2, 1}}));
  EXPECT_EQ(P.RowCount, 5);  // two cars: the title row and four car rows, 3 and 4 empty
  EXPECT_EQ(P.CarsOnTrack, 2);

  // The indexes start again from 0: SC is 0, 7 is 1, 12 is 2, P5 is 3 and 5 is 4. The writes
  // expected below name the cars by these numbers.
  ColumnsTest::ResetModel();
  Ranked("SC", 1);
  Ranked("7", 2, "In Pit", "GT");
  Ranked("12", 3, "Active", "LM");
  Ranked("P5", 4);
  Ranked("5", 5, "Active", "GT");
  ClassList.resize(2);
  TResultsRowOptions O;
  O.ClassHidden = [](const std::string& C) { return C == "LM"; };
  P = PlanResultRows(O);
  // The safety car and the hidden class get no row; the "P" car's row stays
  // empty and the rows below keep their places.
  EXPECT_EQ(P.Writes, W({{1, 1}, {2, -1}, {3, 4}}));
  EXPECT_EQ(P.CarsOnTrack, 4);  // SC, 12, P5 and 5 are "Active"
  // With a single class the check marks are not consulted.
  ClassList.resize(1);
  // Car 12 now takes row 2, which moves the empty row of P5 to 3 and car 5 to 4. The safety car
  // still has no row.
  EXPECT_EQ(PlanResultRows(O).Writes, W({{1, 1}, {2, 2}, {3, -1}, {4, 4}}));
}

// Planning the rows also changes the model: a slot whose car has another Rank gets an empty row,
// and the car is put into the slot of its Rank for the next call. Code that plans twice can
// therefore see two different results for the same ranks.
TEST_F(ResultsGridRulesTest, ARankLaggingItsSlotEmptiesTheRowOnceAndRepairsTheSlot) {
  Ranked("7", 1);
  const int32_t B = Ranked("12", 2);
  const int32_t C = Ranked("5", 3);
  LiveCompetitors[size_t(B)].Rank = 3;  // car 12 fell back, car 5 is second
  LiveCompetitors[size_t(C)].Rank = 2;
  TResultsRowPlan P = PlanResultRows({});
  // Slot 2 still holds car 12 with Rank 3 and slot 3 holds car 5 with Rank 2, so both rows are
  // emptied. Car 7 agrees with its slot and is shown at once.
  EXPECT_EQ(P.Writes, W({{1, 0}, {2, -1}, {3, -1}}));
  EXPECT_EQ(PositionOrder[2].CompetitorIndex, C);
  EXPECT_EQ(PositionOrder[3].CompetitorIndex, B);
  EXPECT_EQ(PlanResultRows({}).Writes, W({{1, 0}, {2, C}, {3, B}}));
}

TEST_F(ResultsGridRulesTest, ImprovementListIsBuiltOnlyWithAnImpColumn) {
  const int32_t A = Ranked("7", 1);
  const int32_t B = Ranked("12", 2);
  LiveCompetitors[size_t(A)].StartPosition = 5;
  LiveCompetitors[size_t(B)].StartPosition = 1;
  TResultsRowOptions O;
  PlanResultRows(O);
  // The default options have no Imp column, and the start positions set above are then left
  // unused.
  EXPECT_TRUE(ImprovementList.empty());
  O.HasImpColumn = true;
  PlanResultRows(O);
  // The gain is the start position less the present rank: car 12 has 1 - 2 = -1 and car 7 has 5 -
  // 1 = 4. The list is in rising order, not in the order of the rows, and the colouring of the Imp
  // column reads the largest gains from its end.
  EXPECT_EQ(ImprovementList, (std::vector<int32_t>{-1, 4}));
}

TEST_F(ResultsGridRulesTest, SortModesChooseTheirOrder) {
  const int32_t A = Ranked("7", 1, "Active", "GT");
  const int32_t B = Ranked("12", 2, "Active", "LM");
  const int32_t C = Ranked("5", 3, "Active", "GT");
  // Non-tow order 12, 7, 5 with LM hidden: the rows show the cars that pass
  // the class test, never a car of the hidden class.
  NonTowOrder = {{}, {B, 0}, {A, 0}, {C, 0}};
  // All three cars get the same NonTowRank, so the rank cannot tell them apart.
  for (int32_t I : {A, B, C}) LiveCompetitors[size_t(I)].NonTowRank = 1;
  ClassList.resize(2);
  TResultsRowOptions O;
  O.Mode = TResultsSortMode::NonTowRank;
  O.ClassHidden = [](const std::string& Cl) { return Cl == "LM"; };
  TResultsRowPlan P = PlanResultRows(O);
  // Car 12 is first in NonTowOrder but hidden, so car 7 from the second slot moves up to row 1 and
  // no gap is left. The hidden car still counts as on track, which makes 3.
  EXPECT_EQ(P.Writes, W({{1, A}, {2, C}}));
  EXPECT_EQ(P.CarsOnTrack, 3);

  // Qualifying order: a car's row is empty until its position is its row.
  BestLapOrder = {{}, {C, 0}, {A, 0}};
  O.Mode = TResultsSortMode::QRank;
  // Without a ClassHidden function no class is hidden, even though ClassList still has two
  // entries. That is why the LM car can appear in row 3.
  O.ClassHidden = nullptr;
  P = PlanResultRows(O);
  // Car 12 has no qualifying position and follows in overall order.
  EXPECT_EQ(P.Writes, W({{1, -1}, {2, -1}, {3, B}}));
  EXPECT_EQ(LiveCompetitors[size_t(C)].QualifyingPosition, 1);
  // The first call gave cars 5 and 7 their qualifying positions 1 and 2 while it emptied their
  // rows. The second call finds position and row in agreement and fills them.
  EXPECT_EQ(PlanResultRows(O).Writes, W({{1, C}, {2, A}, {3, B}}));

  // QRank+: the rank at the lap; without a lap the option switches off.
  LiveCompetitors[size_t(B)].QRollingLapList.resize(4);
  // The lap number is used directly as the index, so lap 3 needs a list of at least four entries.
  LiveCompetitors[size_t(B)].QRollingLapList[3].Rank = 2;
  O.Mode = TResultsSortMode::QRankPlus;
  O.QRankLap = 3;
  P = PlanResultRows(O);
  // Car 12 had rank 2 at lap 3 and goes to row 2. The other two cars have no entry for that lap
  // and cause no write, not even one that empties a row.
  EXPECT_EQ(P.Writes, W({{2, B}}));
  EXPECT_EQ(P.RowCount, -1);
  O.QRankLap = -1;
  P = PlanResultRows(O);
  EXPECT_TRUE(P.UncheckQRankPlus);
  EXPECT_TRUE(P.Writes.empty());
}

TEST_F(ResultsGridRulesTest, StatusTextsShowTheFeedWarningOrThePitLane) {
  const int32_t A = Ranked("7", 1, "In Pit");
  const int32_t B = Ranked("P12", 2, "In Pit");
  Ranked("123456", 3, "In Pit");
  // All three cars stand in the pit lane, but the summary names just car 7: neither P12 nor 123456
  // appears in the expected text. Slot 0 is unused, as in the other orders.
  PitOrder = {{}, {A, 0}, {B, 0}, {2, 0}};
  TFeedWarningInput Silent;
  // This is the state in which the warning shows. Each case copies it and changes at most one
  // field, so a failure points to a single condition.
  Silent.RemoteWindowHidden = Silent.HasSocket = Silent.Connected = true;
  // Three idle seconds are enough for the warning; the case with 2 below stays just under the
  // limit.
  Silent.IdleSeconds = 3;
  Silent.Address = "10.0.0.5";
  Silent.Port = "50000";
  struct Case {
    const char* note;
    std::function<void(TFeedWarningInput&)> change;
    std::string text;
    // Colours are written as blue, green, red from the high byte down: 0x000000FF is red and
    // 0x0000FFFF yellow. The warning alternates between the two with even and odd seconds.
    uint32_t color;
  } cases[] = {
      {"silent, even second", [](TFeedWarningInput&) {}, "NO DATA FEED (10.0.0.5:50000)", 0x000000FF},
      {"silent, odd second", [](TFeedWarningInput& I) { I.Second = 1; }, "NO DATA FEED (10.0.0.5:50000)", 0x0000FFFF},
      {"not connected", [](TFeedWarningInput& I) { I.Connected = false; }, "NOT CONNECTED", 0x000000FF},
      {"two seconds is not silent", [](TFeedWarningInput& I) { I.IdleSeconds = 2; }, "IN PIT: 7 [4 cars on track]",
       clBtnFace},
      {"a replay log loaded", [](TFeedWarningInput& I) { I.ReplayLoaded = true; }, "IN PIT: 7 [4 cars on track]",
       clBtnFace},
      {"supplier feed connected", [](TFeedWarningInput& I) { I.SupplierConnected = true; },
       "IN PIT: 7 [4 cars on track]", clBtnFace},
  };
  for (const Case& c : cases) {
    TFeedWarningInput In = Silent;
    c.change(In);
    // Both texts start with an old warning, so the cases without a warning prove that it is
    // replaced and does not stay on the screen.
    TStatusText Pit{"NO DATA FEED (old)", 0}, Ann{"NOT CONNECTED", 0};
    UpdateStatusTexts(In, 4, Pit, Ann);
    EXPECT_EQ(Pit.Text, c.text) << c.note;
    EXPECT_EQ(Pit.Color, c.color) << c.note;
    // The second text repeats a warning but is cleared when the first one shows the pit lane.
    // rfind with position 0 tests only the beginning of the text.
    EXPECT_EQ(Ann.Text, c.text.rfind("IN PIT", 0) == 0 ? "" : c.text) << c.note;
  }
  // Only the unused slot 0 is left. An empty pit lane leaves the place of the numbers blank, which
  // gives the two spaces in the expected text.
  PitOrder.assign(1, {});
  EXPECT_EQ(PitLaneSummary(2), "IN PIT:  [2 cars on track]");
}

// ---- Looks ----------------------------------------------------------------

TEST_F(ResultsGridRulesTest, RowsStartShadedAndTheTeamListColoursItsCars) {
  TCells G({"P", "X", "Nr", "Name"});
  for (int R = 1; R <= 9; ++R) G.Set(2, R, "");
  Paint.ShadeRows = true;
  // The bands are three rows deep and the first one is plain: rows 1 to 3 have the window colour,
  // 4 to 6 are shaded and 7 to 9 are plain again.
  Paint.RowsToShade = 3;
  for (int R = 1; R <= 9; ++R)
    EXPECT_EQ(Look(G, 1, R).Background, R >= 4 && R <= 6 ? Paint.ShadedColor : clWindow) << R;
  Paint.ShadeRows = false;
  // The order in the list matters: the first number is drawn in TeamCarColor with the larger font,
  // the later one only in HighlightColor. Numbers are compared whole, so "1" and "2" do not match
  // "12", while "K7" counts as 7.
  Paint.TeamCars = "7,12";
  Paint.TeamGrowFont = 2;
  Paint.TeamCarColor = 0x111111;
  Paint.HighlightColor = 0x222222;
  const struct {
    const char* nr;
    TColor bg;
    int grow;
  } cases[] = {{"7", 0x111111, 2}, {"K7", 0x111111, 2}, {"12", 0x222222, 0}, {"1", clWindow, 0}, {"2", clWindow, 0}};
  for (const auto& c : cases) {
    G.Set(2, 1, c.nr);
    const TGridCellStyle S = Look(G, 1, 1);
    EXPECT_EQ(S.Background, c.bg) << c.nr;
    EXPECT_EQ(S.FontGrow, c.grow) << c.nr;
  }
  // With no "Nr" title the number is read from column 2.
  TCells NoNr({"P", "X", "Y"});
  NoNr.Set(2, 1, "7");
  EXPECT_EQ(Look(NoNr, 0, 1).Background, 0x111111u);
  // The title row is on TitleColor, centred, the first "*" removed.
  TCells T({"S1*"});
  const TGridCellStyle Title = Look(T, 0, 0);
  EXPECT_EQ(Title.Background, Paint.TitleColor);
  EXPECT_EQ(Title.Text, "S1");
  EXPECT_EQ(Title.Align, TCellTextAlign::Center);
  // A data row whose rectangle begins at the top edge is not drawn.
  TGridCellInput In;
  // The input is built by hand because Look would place row 1 at 24.
  In.Cells = &G;
  In.Row = 1;
  In.Top = 0;
  EXPECT_FALSE(ColorizeGridCell(In, Paint, "g").Draw);
}

TEST_F(ResultsGridRulesTest, NumberCellsFindTheirCarThroughFlagLetters) {
  const int32_t I = Ranked("42", 1);
  LiveCompetitors[size_t(I)].CarColor = 0x0000AA00;
  LiveCompetitors[size_t(I)].PenColor = 0x00FFFFFF;
  Paint.CarColorRows = true;
  TCells G({"X", "Y", "Nr"});
  for (const char* Nr : {"42", "K42", "C42"}) {
    G.Set(2, 1, Nr);
    // The cell looked at is in column 0, so the colour found through the number in column 2 fills
    // the row and not just the number cell.
    EXPECT_EQ(Look(G, 0, 1).Background, 0x0000AA00u) << Nr;
  }
  // Blanks around the number go as well, and more than one flag letter is removed.
  EXPECT_EQ(CarNumberOfCell(" CK7 "), "7");
  // Flag letters on a car without a colour of its own.
  LiveCompetitors[size_t(I)].CarColor = DefaultCarColor;
  // Here the number cell itself is looked at, and its text loses the letters. K gives white on
  // black and C cyan on black, but CK gives black on white: the pair is a case of its own and not
  // a mixture of the two.
  const struct {
    const char* nr;
    TColor bg, fg;
    const char* shown;
  } cases[] = {
      {"K42", 0, 0xFFFFFF, "42"}, {"C42", 0, 0xFFFF00, "42"}, {"CK42", 0xFFFFFF, 0, "42"}, {"Y42", 0x00FFFF, 0, "42"}};
  for (const auto& c : cases) {
    G.Set(2, 1, c.nr);
    const TGridCellStyle S = Look(G, 2, 1);
    EXPECT_EQ(S.Background, c.bg) << c.nr;
    EXPECT_EQ(S.TextColor, c.fg) << c.nr;
    EXPECT_EQ(S.Text, c.shown) << c.nr;
  }
}

// A repaint reads only what the refresh copied: with the facts of one
// refresh the looks stay as they were while the model changes, and the next
// refresh's facts show the change.
TEST_F(ResultsGridRulesTest, LooksReadTheFactsTheRefreshCopied) {
  const int32_t I = Ranked("42", 1);
  LiveCompetitors[size_t(I)].CarColor = 0x0000AA00;
  LiveSession.WarningThreshold = 32;
  LiveSession.AlertThreshold = 34;
  Paint.CarColorRows = true;
  TCells G({"X", "LST", "Nr"});
  G.Set(2, 1, "42");
  // 33 has reached the warning limit of 32 but not the alert limit of 34. When the alert limit
  // falls to 33 the same text becomes an alert, since a value equal to the limit counts.
  G.Set(1, 1, "33");
  // The copy is made from the model, the cells and the paint settings together, so all three are
  // filled in before it.
  const TGridPaintFacts First = CopyGridPaintFacts(ModelViewUnderLock(), G, Paint);
  Facts = &First;
  EXPECT_EQ(Look(G, 0, 1).Background, 0x0000AA00u);
  EXPECT_EQ(Look(G, 1, 1).Background, Paint.WarnColor);
  LiveCompetitors[size_t(I)].CarColor = 0x00BB0000;
  LiveSession.AlertThreshold = 33;
  // The model now has the new colour and the new limit, but Facts still points to First.
  EXPECT_EQ(Look(G, 0, 1).Background, 0x0000AA00u);
  EXPECT_EQ(Look(G, 1, 1).Background, Paint.WarnColor);
  const TGridPaintFacts Next = CopyGridPaintFacts(ModelViewUnderLock(), G, Paint);
  Facts = &Next;
  EXPECT_EQ(Look(G, 0, 1).Background, 0x00BB0000u);
  EXPECT_EQ(Look(G, 1, 1).Background, Paint.AlertColor);
}

TEST_F(ResultsGridRulesTest, ColumnRulesGiveTheirColours) {
  LiveSession.WarningThreshold = 32;
  LiveSession.AlertThreshold = 34;
  const int32_t I = Ranked("7", 1);
  // The fuel colours depend on what is left of this capacity: 17.2 used leaves 1.3 and gives
  // yellow, 18.1 used leaves 0.4 and gives red with white text.
  LiveCompetitors[size_t(I)].FuelCapacity = 18.5;
  const struct {
    const char* title;
    const char* text;
    TColor bg;
    TColor fg;  // ~0u: not checked
    // Marks in the text choose the colour and are then removed: "-3" under P turns red and shows
    // "3", "**1:01.0" under Proj. turns purple and shows "1:01.0", and "1.2P" under LTR gets blue
    // text and shows "1.2".
    const char* shown;
    TCellTextAlign align;
  } cases[] = {
      {"FuelUsed", "17.2", 0x00FFFF, 0, "17.2", TCellTextAlign::Left},
      {"FuelUsed", "18.1", 0x0000FF, 0xFFFFFF, "18.1", TCellTextAlign::Left},
      {"FuelUsed", "", clWindow, ~0u, "", TCellTextAlign::Right},
      {"LST", "(33)", 0x0000A5FF, ~0u, "(33)", TCellTextAlign::Right},
      {"LST", "34", 0x000000FF, ~0u, "34", TCellTextAlign::Right},
      {"LST", "31", clWindow, ~0u, "31", TCellTextAlign::Right},
      {"Status", "In Pit", 0x0000FF, 0xFFFFFF, "In Pit", TCellTextAlign::Right},
      {"Status", "Retired", clWindow, ~0u, "Retired", TCellTextAlign::Right},
      {"ThisPit", "2", 0x0000FF, 0xFFFFFF, "2", TCellTextAlign::Right},
      {"ThisPit", "0:35.120", clWindow, ~0u, "0:35.120", TCellTextAlign::Right},
      {"P", "-3", 0x0000FF, ~0u, "3", TCellTextAlign::Center},
      {"CK", "*X", 0x00FF00, ~0u, "X", TCellTextAlign::Center},
      {"P+", "-2-", 0x0000FF, ~0u, "2", TCellTextAlign::Right},
      {"P+", "*4", 0x00FF00, ~0u, "4", TCellTextAlign::Right},
      {"Tire", "W", 0xC0C0C0, 0, "W", TCellTextAlign::Center},
      {"Tire", "", clWindow, ~0u, "", TCellTextAlign::Center},
      {"LTR", "1.2P", clWindow, 0xFF0000, "1.2", TCellTextAlign::Right},
      {"Diff", "*1 L", 0xC0C0C0, ~0u, "1 L", TCellTextAlign::Right},
      {"Proj.", "**1:01.0", 0x800080, ~0u, "1:01.0", TCellTextAlign::Right},
      {"Imp", "abc", clWindow, ~0u, "abc", TCellTextAlign::Right},  // no whole number: no colour, no failure
  };
  for (const auto& c : cases) {
    // The column's rule is found by its title, and the "Nr" column beside it leads to car 7, whose
    // capacity the FuelUsed cases need.
    TCells G({c.title, "Nr"});
    G.Set(1, 1, "7");
    G.Set(0, 1, c.text);
    const TGridCellStyle S = Look(G, 0, 1);
    const std::string note = std::string(c.title) + " " + c.text;
    EXPECT_TRUE(S.Draw) << note;
    EXPECT_EQ(S.Background, c.bg) << note;
    if (c.fg != ~0u) {
      EXPECT_EQ(S.TextColor, c.fg) << note;
    }
    EXPECT_EQ(S.Text, c.shown) << note;
    EXPECT_EQ(S.Align, c.align) << note;
  }
  // Covers all the cases above, including the Imp text that is not a number: it must not be
  // reported as an error.
  EXPECT_TRUE(Error.empty());
  // A grid with nothing but a title, without an "Nr" column or any car row, still draws.
  EXPECT_TRUE(Look(TCells({"LTR"}), 0, 0).Draw);
}

TEST_F(ResultsGridRulesTest, OverdueCarsAndGainedPositions) {
  const int32_t I = Ranked("7", 1);
  LiveCompetitors[size_t(I)].LapTime = 60000;
  LiveCompetitors[size_t(I)].ElapsedTime = 100000;
  TCells G({"ElapsedTime", "Nr", "Imp"});
  G.Set(1, 1, "7");
  // The car last crossed the line at 100 s and laps in 60 s. After 50 s it is still within its
  // lap; 70 s is 10 s over and yellow, 100 s is 40 s over and orange, and 130 s is more than two
  // laps and red.
  const std::pair<double, TColor> overdue[] = {{50, clWindow}, {70, 0x00FFFF}, {100, 0x00A5FF}, {130, 0x0000FF}};
  for (const auto& [after, bg] : overdue) {
    // The session clock is in seconds, while the car's times are in milliseconds.
    ViewSession.ElapsedSeconds = 100 + after;
    EXPECT_EQ(Look(G, 0, 1).Background, bg) << after;
  }
  // The clock still stands at 130 s after the last crossing, which was red a moment ago. A car in
  // the pits is not treated as overdue.
  LiveCompetitors[size_t(I)].Status = "In Pit";
  EXPECT_EQ(Look(G, 0, 1).Background, clWindow);

  // The list must be in rising order, as the row plan builds it. The largest gain, 8, is green,
  // the next three, 5, 3 and 2, are yellow, and the rest stay plain.
  ImprovementList = {0, 1, 2, 3, 5, 8};
  const std::pair<const char*, TColor> gains[] = {{"8", 0x00FF00}, {"5", 0x00FFFF}, {"3", 0x00FFFF},
                                                  {"2", 0x00FFFF}, {"1", clWindow}, {"0", clWindow}};
  for (const auto& [text, bg] : gains) {
    G.Set(2, 1, text);
    EXPECT_EQ(Look(G, 2, 1).Background, bg) << text;
  }
}

TEST_F(ResultsGridRulesTest, HeatMapRowsFollowTheDifferenceToTheLeader) {
  HeatMap.clear();
  const double T[] = {-100, -10, -5, -2, -1, -0.5, -0.0000001, 0, 0.5, 1, 2, 5, 10, 100};
  // The colour of an entry is its place counted from 1, so a background in the checks below tells
  // which entry was chosen.
  for (size_t I = 0; I < 14; ++I) HeatMap.push_back({T[I], uint32_t(I + 1), {}});
  const std::pair<double, double> cases[] = {{-15, -100}, {-3, -5}, {0, -0.0000001}, {20, 10}};
  // The entry chosen is the last one whose threshold lies below the difference. An equal threshold
  // does not count, so 0 gives the entry just under zero and not the one at 0.
  for (const auto& [pct, threshold] : cases) EXPECT_EQ(HeatMap[HeatMapRow(HeatMap, pct)].Threshold, threshold) << pct;

  // A car 3 % slower than the leader in S1 on its best lap.
  TrackData.SectionList.resize(1);
  TrackData.SectionList[0].Name = "S1";
  const int32_t L = Ranked("1", 1), C = Ranked("7", 2);
  PositionOrder.resize(3);
  LiveCompetitors[size_t(L)].BestLap.Sections.resize(1);
  LiveCompetitors[size_t(L)].BestLap.Sections[0].SectionTime = 100000;
  LiveCompetitors[size_t(C)].BestLap.Sections.resize(1);
  // Slower counts as negative: 3000 more than 100000 is about -3 %, which lies between -5 and -2
  // and takes the -5 entry.
  LiveCompetitors[size_t(C)].BestLap.Sections[0].SectionTime = 103000;
  TCells G({"BL_S1", "Nr"});
  G.Set(1, 1, "7");
  G.Set(0, 1, "1:43.000");
  Paint.HeatMap = true;
  EXPECT_EQ(Look(G, 0, 1).Background, 3u);  // the -5 row
  // A leading "<" is how the delta columns mark the reference car's own time, and such a cell gets
  // no heat colour.
  G.Set(0, 1, "<1:43.000");
  EXPECT_EQ(Look(G, 0, 1).Background, clWindow);
  Paint.HeatMap = false;
  G.Set(0, 1, "1:43.000");
  EXPECT_EQ(Look(G, 0, 1).Background, clWindow);
}

TEST_F(ResultsGridRulesTest, FastestSplitsRowsFollowTheTeamCarsRanks) {
  TrackData.SectionList.resize(1);
  TrackData.SectionList[0].Name = "S1";
  TeamCarInfo.BestSectorsDelta.Sections.resize(1);
  TCells G({"S1"});
  // Rank and sign decide together. With a delta of 100, rank 2 gives orange red and rank 5 pink;
  // at rank 5 a delta of -100 gives green. A delta of 0 leaves the cell plain even at rank 2.
  const struct {
    int32_t rank;
    int32_t delta;
    TColor bg;
  } cases[] = {{2, 100, 0x000045FF}, {5, -100, 0x00008000}, {5, 100, 0x00CBC0FF}, {2, 0, clWindow}};
  for (const auto& c : cases) {
    TeamCarInfo.BestSectorsDelta.Sections[0].SectionRank = c.rank;
    TeamCarInfo.BestSectorsDelta.Sections[0].SectionTime = c.delta;
    // The text is the same in all the cases, so the colour can come only from TeamCarInfo.
    G.Set(0, 3, "0.1");
    EXPECT_EQ(Look(G, 0, 3, TPaintGrid::FastestSplits).Background, c.bg) << c.rank << " " << c.delta;
  }
  // Row 7 follows the live sections grid's title: a speed column is lime
  // for a positive value.
  TCells Sections({"S1*"});
  G.Set(0, 7, "1.5");
  EXPECT_EQ(Look(G, 0, 7, TPaintGrid::FastestSplits, &Sections).Background, 0x0000FF00u);
  G.Set(0, 7, "-1.5");
  EXPECT_EQ(Look(G, 0, 7, TPaintGrid::FastestSplits, &Sections).Background, clWindow);
}

// ---- Car commands ------------------------------------------------------------

TEST_F(ResultsGridRulesTest, TeamListEdits) {
  const struct {
    const char* list;
    const char* n;
    bool alt;
    const char* after;
  } clicks[] = {{"7,5", "12", false, "12,7,5"},
                {"7,5", "12", true, "7,5,12"},
                {"7,5,3", "5", false, "7,3"},
                {"7", "7", false, ""},
                {"", "9", false, "9"}};
  // A number not yet listed goes to the front, the place that is drawn as the team car, or to the
  // end with alt. A number already listed is taken out, and removing the only one leaves an empty
  // list.
  for (const auto& c : clicks) EXPECT_EQ(ShiftClickTeamCars(c.list, c.n, c.alt), c.after) << c.list << " " << c.n;
  const struct {
    const char* list;
    const char* answer;
    const char* after;
  } finds[] = {{"5,12,7", "12", "12,5,7"}, {"5,12,7", "5", "5,12,7"}, {"5,12,7", "x12", "5,7"},
               {"5,12,7", "X", ""},        {"5,12,7", "", "5,12,7"},  {"5", "3 4", "3,4,5"}};
  // A number typed here moves to the front without being doubled, an x before it removes it, and a
  // lone X clears the list. An empty answer changes nothing. "3 4" puts both numbers in front in
  // the order typed.
  for (const auto& c : finds) EXPECT_EQ(FindCarTeamCars(c.list, c.answer), c.after) << c.list << " " << c.answer;
  EXPECT_EQ(FindCarTitle("5,7"), "Find Car (5,7)");
}

TEST_F(ResultsGridRulesTest, QRankLapAnswersAndCaptions) {
  EXPECT_EQ(ReadQRankLap(" 3 ").Lap, 3);
  EXPECT_EQ(QRankCaption(3), "Sort By QRank_3");
  EXPECT_EQ(QRankCaption(-1), "Sort By QRank+");
  const TQRankAnswer Bad = ReadQRankLap("abc");
  EXPECT_FALSE(Bad.Valid);
  EXPECT_EQ(Bad.Message, "Invalid Lap Number abc. Lap not changed.");
  EXPECT_EQ(*HiddenCarStatus("Active"), "(Active)");
  EXPECT_EQ(*HiddenCarStatus("in pit"), "(Active)");
  // A status that is already in parentheses gives no new one, so hiding a car twice does not wrap
  // it twice. A car in the pits also becomes "(Active)".
  EXPECT_FALSE(HiddenCarStatus("(Active)"));
  EXPECT_EQ(ResultsPrintTitle("Sebring 12h", "Sebring", "2026-03-14 10:00:00"),
            "Sebring 12h-Sebring (Printed at:2026-03-14 10:00:00)");
}

TEST_F(ResultsGridRulesTest, CheckMarksAreStoredAndClearAllStoresToo) {
  const std::string Saved = DataFolder;
  // The process id keeps test runs that go on at the same time out of each other's files. The
  // closing slash is needed because file names are appended directly.
  const std::string Dir = ::testing::TempDir() + "results_marks_" + std::to_string(::getpid()) + "/";
  // Marks left behind by an earlier run with the same process id would otherwise be read as if
  // this test had stored them.
  std::filesystem::remove_all(Dir);
  std::filesystem::create_directories(Dir);
  DataFolder = Dir;
  Ranked("7", 1, "Active", "GT");
  Ranked("12", 2, "Active", "LM");
  EXPECT_FALSE(ToggleCarSelected("99"));  // an unknown number adds no car
  EXPECT_EQ(LiveCompetitors.size(), 2u);
  EXPECT_TRUE(ToggleCarSelected("7"));
  EXPECT_TRUE(ToggleCarSelected("12"));
  EXPECT_TRUE(IniFile(Dir + "CarColors.ini").ReadBool("7", "Selected", false));
  ClassList.resize(2);
  // The result is the number of cars cleared: car 7 alone, as car 12 belongs to the hidden class.
  EXPECT_EQ(ClearAllSelected([](const std::string& C) { return C == "LM"; }), 1);
  EXPECT_FALSE(LiveCompetitors[0].Selected);
  EXPECT_TRUE(LiveCompetitors[1].Selected);  // its class is unchecked
  const IniFile After(Dir + "CarColors.ini");
  // The default is the opposite of the expected value here and in the next check, so a key missing
  // from the file would fail the test.
  EXPECT_FALSE(After.ReadBool("7", "Selected", true));  // a restart keeps the cleared mark
  EXPECT_TRUE(After.ReadBool("12", "Selected", false));
  // DataFolder is shared by the whole process. The checks above are all EXPECTs, which carry on
  // after a failure, so the old value is put back even then.
  DataFolder = Saved;
}

// ---- Columns --------------------------------------------------------------------

TEST_F(ResultsGridRulesTest, InsertDeleteAndEditColumns) {
  TColumnLayout L;
  for (const char* T : {"P", "CK", "Nr", "Name", "Laps"}) L.Columns.push_back({T, 40});
  L.NrCol = 2;
  // The result is the index of the new blank column. The columns from there on move right, and
  // NrCol has to move with "Nr" from 2 to 3.
  EXPECT_EQ(InsertColumn(L, 2), 2);
  ASSERT_EQ(L.Columns.size(), 6u);
  EXPECT_EQ(L.Columns[2].Title, "");
  EXPECT_EQ(L.Columns[3].Title, "Nr");
  EXPECT_EQ(L.Columns[5].Title, "Laps");
  EXPECT_EQ(L.NrCol, 3);
  // A known field is found without regard to case and stored in its own spelling. Column keys are
  // compared with case, so "laps" kept as typed would find no key.
  ChangeResultsField(L, 2, "laps");
  EXPECT_EQ(L.Columns[2].Title, "Laps");
  ChangeResultsField(L, 2, "LAP_12");
  EXPECT_EQ(L.Columns[2].Title, "LAP_12");
  // An empty field deletes the column, and NrCol goes back to 2 with it.
  ChangeResultsField(L, 2, "");
  EXPECT_EQ(L.Columns.size(), 5u);
  EXPECT_EQ(L.NrCol, 2);
  // With no column chosen, given as -1, the new one is added at the end.
  EXPECT_EQ(InsertColumn(L, -1), 5);
  DeleteColumn(L, 5);
  EXPECT_EQ(L.Columns.back().Title, "Laps");
  EXPECT_EQ(ResultsFieldList().size(), 60u);
  EXPECT_EQ(ResultsFieldItems(true).front(), "2ndFTime");
  EXPECT_EQ(*ColumnSampleText("Name"), std::string(20, 'X'));
  EXPECT_EQ(*ColumnSampleText("\xC2\xB1 FLT"), "0:00.000");
  EXPECT_FALSE(ColumnSampleText("Pace"));
  // The argument is the number of digits after the decimal point.
  EXPECT_EQ(DefaultColumnSample(4), "0:00.0000");
}

TEST_F(ResultsGridRulesTest, LayoutsAreSavedAndReadBack) {
  TColumnLayout L;
  for (int I = 0; I < 7; ++I) L.Columns.push_back({I == 3 ? "LastTime" : "C" + std::to_string(I), I == 5 ? 0 : 30});
  IniFile Ini;
  // Entries of a wider layout that is already in the file. They must not come back as extra
  // columns when the seven are read.
  Ini.WriteString("SessionResults", "ColumnTitle_9", "stale");
  Ini.WriteString("SessionResults", "ColumnWidth_9", "1");
  WriteColumnLayout(Ini, "SessionResults", L);
  // A width of 0 is stored as a value of its own, so a hidden column keeps its place.
  EXPECT_EQ(Ini.ReadString("SessionResults", "ColumnWidth_5", ""), "0");
  EXPECT_TRUE(Ini.ValueExists("SessionResults", "ColumnTitle_6"));
  EXPECT_FALSE(Ini.ValueExists("SessionResults", "ColumnTitle_7"));
  const TColumnLayout Back = ReadColumnLayout(Ini, "SessionResults");
  ASSERT_EQ(Back.Columns.size(), 7u);
  // Written as "LastTime" above: reading the layout replaces that title with "LapTime".
  EXPECT_EQ(Back.Columns[3].Title, "LapTime");
}

TEST_F(ResultsGridRulesTest, LiveSectionsColumns) {
  TrackData.SectionList.resize(2);
  TrackData.SectionList[0].Name = "S1";
  TrackData.SectionList[0].SectionType = "S";
  TrackData.SectionList[1].Name = "S2";
  TrackData.SectionList[1].SectionType = "S";
  TColumnLayout L;
  for (const char* T : {"S1", "DS1", "S2*", "Lap"}) L.Columns.push_back({T, 40});
  ResetSectionColumns(L, {}, 50);
  // The old section columns are dropped, also the speed form "S2*", and "Lap" moves to the front.
  // Two new columns for each of the two sections follow, which makes 5.
  ASSERT_EQ(L.Columns.size(), 5u);
  EXPECT_EQ(L.Columns[0].Title, "Lap");
  // The width is the 50 passed in plus 5.
  EXPECT_EQ(L.Columns[1], (TColumnEntry{"S1", 55}));
  EXPECT_EQ(L.Columns[2], (TColumnEntry{"DS1", 55}));
  TSectionColumnOptions O;
  O.TrackSections = false;
  ResetSectionColumns(L, O, 50);
  // Switching the track sections off leaves their columns in the layout with no width.
  EXPECT_EQ(L.Columns[1].Width, 0);
  EXPECT_EQ(L.Columns[2].Width, 0);
  const std::pair<const char*, const char*> speeds[] = {
      {"Time", "LapSpeed"}, {"LapSpeed", "Time"}, {"FastTime", "FastSpeed"}, {"S1", "S1*"}, {"S1*", "S1"},
      {"P", "P"},           {"DS1", "DS1"}};
  // The exchange works both ways, so a second use restores the time title. Titles without a speed
  // form come back unchanged.
  for (const auto& [from, to] : speeds) EXPECT_EQ(ShowAsSpeedTitle(from), to) << from;
  EXPECT_TRUE(IsSpeedColumnTitle("LapSpeed"));
  EXPECT_FALSE(IsSpeedColumnTitle("Speed"));
}

}  // namespace
