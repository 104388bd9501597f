// The ranking report sheets on the in-memory spreadsheet: the start cell, the
// columns the options give, the cells' kinds, the delta formulas, the row
// fills, the clear, and a refused call; the cars come from the recorded
// Sebring session decoded into the model and ranked by the model itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>

#include "common/Colors.h"
#include "common/TimeText.h"
#include "model/LapValidity.h"
#include "model/ModelView.h"
#include "model/SectionBests.h"
#include "platform/sheet/FakeSpreadsheet.h"
#include "tests/support/RecordedFeed.h"
#include "tests/support/TestPaths.h"
#include "windows/spreadsheet/core/ReportSheets.h"

namespace {

using TKind = TFakeSpreadsheet::TKind;

// The decoded session's copy, taken once: every case works on its own copy.
const TReportModel& ReportSebring() {
  // The lambda runs on the first call only, and its steps depend on each other: decoding fills the
  // session model, the ranking works on that model, the copy takes the ranked result, and the
  // reset comes last. Callers get a const reference, so a case that changes cars or sections has
  // to copy it into its own TReportModel first.
  static const TReportModel M = [] {
    DecodeRecordedFeed(KorvaneFeedsDir(), "2009_Sebring_ALMS_Session_4.txt");
    {
      // The laps checked (the non-tow order), then the model's ranking of the
      // best and optimal laps, as the reports have it run.
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      CheckLapValidity();
      RecalcAllSectionBests();
    }
    // The block above has ended, so FeedBufferLock is already released when the read guard is
    // taken.
    TModelReadGuard G;
    TReportModel Copy = CopyReportModel(G.View());
    // The copy must be complete before this point, since the session it is taken from is reset
    // here.
    ResetSessionModel();
    return Copy;
  }();
  return M;
}

// Each case builds a list of sheet operations from a model, plays it through Sheet and then reads
// the resulting cells back from Calc. Cases with several rounds call SetUp themselves to get a
// blank sheet. SetUp sets only DefaultCarColor in Looks, so other looks changed by a case, such as
// FollowCars, survive it.
struct ReportSheetsTest : ::testing::Test {
  TFakeSpreadsheet Calc;
  std::shared_ptr<ISheet> Sheet;
  TReportLooks Looks;
  void SetUp() override {
    // The handle was obtained from the old Calc, so it is let go before that object is replaced.
    Sheet.reset();
    Calc = TFakeSpreadsheet();
    Calc.AddFile("/w/report.ods", {"Report"});
    Calc.Connect();
    // Sheets are counted from 1 here, while Report() reads the same sheet as element 0 of the
    // fake's book.
    Sheet = Calc.Open("/w/report.ods")->Sheet(1);
    Looks.DefaultCarColor = 0x008000;
  }
  // The sheet is looked up anew on each call because SetUp replaces Calc; a reference kept across
  // SetUp would no longer stand for the current sheet.
  const TFakeSpreadsheet::TFakeSheet& Report() { return Calc.Book("/w/report.ods").Sheets[0]; }
  // The row comes first and both numbers count from 1. A start cell is written the other way
  // round, column first: the start {2, 1} puts the header's first cell at At(1, 2).
  const TFakeSpreadsheet::TCell& At(int32_t Row, int32_t Column) { return Report().At(Row, Column); }
  std::string Text(int32_t Row, int32_t Column) { return At(Row, Column).Text; }
  // The result equals Ops.size() when the whole list went through; otherwise it is the index of
  // the operation that was refused.
  size_t Play(const TSheetOps& Ops) { return PlaySheetOps(*Sheet, Ops); }
  // The car of the copy at that rank of a report.
  template <class F>
  static const TReportCar* RankedAt(const TReportModel& M, int32_t Rank, F RankOf) {
    // The pointer leads into M.Cars, so it holds only as long as that vector is not resized. The
    // first match wins, and a rank that no car has gives null, which the cases check before use.
    for (const auto& C : M.Cars)
      if (RankOf(C) == Rank) return &C;
    return nullptr;
  }
};

// Covers the two text helpers on their own, without a sheet: reading a start cell such as "C4",
// and writing the formula of a delta cell.
TEST(ReportSheetsStart, StartCellsAndDeltaFormulas) {
  struct TCase {
    const char* Text;
    bool Valid;
    int32_t Column, Row;
  } Cases[] = {{"C4", true, 3, 4}, {"Z1", true, 26, 1}, {"AB12", true, 28, 12}, {"a1", false, 0, 0},
               {"12", false, 0, 0}, {"C", false, 0, 0},  {"C0", false, 0, 0},   {"C4x", false, 0, 0},
               {"", false, 0, 0},   {"C-4", false, 0, 0}};
  for (const auto& C : Cases) {
    // Column letters count in base 26 with A as 1, so "AB12" gives 1 * 26 + 2 = 28 and row 12.
    // Lower case, a missing part, row 0, a sign and trailing characters all give an empty result.
    const auto S = ParseStartCell(C.Text);
    ASSERT_EQ(S.has_value(), C.Valid) << C.Text;
    if (!S) continue;
    EXPECT_EQ(S->Column, C.Column) << C.Text;
    EXPECT_EQ(S->Row, C.Row) << C.Text;
  }
  // The arguments are the column, the row and the row compared against. Column 7 is G, so (7, 7,
  // 5) gives "=G7-G$5"; the $ pins the reference row, and on that row itself the cell is
  // subtracted from itself.
  EXPECT_EQ(DeltaFormula(7, 5, 5), "=G5-G$5");
  EXPECT_EQ(DeltaFormula(7, 7, 5), "=G7-G$5");
  EXPECT_EQ(DeltaFormula(5, 5, 2), "=E5-E$2");
}

// Runs the same report from different start cells and with different option boxes. Everything is
// checked relative to the start cell, and Z1 makes the columns run past Z into two-letter names.
TEST_F(ReportSheetsTest, FastLapColumnsFollowTheStartCellAndTheOptions) {
  struct TCase {
    const char* Start;
    bool Speed, Engine;
    std::vector<std::string> Headers;
  } Cases[] = {
      {"C4", false, false, {"P", "Car", "Driver", "FLap", "Time", "Delta"}},
      {"Z1", false, false, {"P", "Car", "Driver", "FLap", "Time", "Delta"}},
      {"A1", false, true, {"P", "Car", "Driver", "FLap", "Time", "Delta", "Engine"}},
      {"A1", true, true, {"P", "Car", "Driver", "FLap", "Time", "Delta", "Speed", "Engine"}},
  };
  for (const auto& C : Cases) {
    // A blank sheet for each round; otherwise cells left by the previous start cell would break
    // the checks for empty cells and for the single bold row.
    SetUp();
    const TStartCell S = *ParseStartCell(C.Start);
    TReportOptions O;
    O.Speed = C.Speed;
    O.Engine = C.Engine;
    const TSheetOps Ops = FastLapReport(ReportSebring(), O, Looks, S);
    ASSERT_EQ(Play(Ops), Ops.size());
    // The last column written: from C4 with six headers it is 3 + 6 - 1 = 8, which is H.
    const int32_t Last = S.Column + int32_t(C.Headers.size()) - 1;
    for (size_t K = 0; K < C.Headers.size(); ++K) EXPECT_EQ(Text(S.Row, S.Column + int32_t(K)), C.Headers[K]) << C.Start;
    EXPECT_EQ(At(S.Row, Last + 1).Kind, TKind::Empty) << C.Start;
    // The header's fill ends at the last column; its whole row is bold.
    EXPECT_EQ(At(S.Row, Last).Fill, Looks.TitleColor) << C.Start;
    // This value is what the fake reports for a cell that no operation has filled.
    EXPECT_EQ(At(S.Row, Last + 1).Fill, 0xFFFFFFFFu) << C.Start;
    EXPECT_EQ(Report().BoldRows, std::vector<int32_t>{S.Row}) << C.Start;
    EXPECT_EQ(Report().RowFontColors.at(S.Row), ContrastColor(Looks.TitleColor, 0)) << C.Start;
    EXPECT_EQ(Report().ColumnWidths.at(S.Column + 2), 15) << C.Start;
    EXPECT_EQ(Report().ColumnWidths.at(S.Column), 2) << C.Start;
    // Rank 1 right under the header, its delta against itself; rank 3 two
    // rows further down against rank 1.
    const int32_t TimeCol = S.Column + 4;
    // Time is the fifth column: C4 gives 3 + 4 = 7 (G), A1 gives 5 (E) and Z1 gives 30 (AD). Any
    // other column falls through to "AD", so a new start cell in the table needs its letters added
    // here.
    const std::string T = TimeCol == 5 ? "E" : TimeCol == 7 ? "G" : "AD";
    EXPECT_EQ(Text(S.Row + 1, S.Column + 5), "=" + T + std::to_string(S.Row + 1) + "-" + T + "$" + std::to_string(S.Row + 1));
    EXPECT_EQ(Text(S.Row + 3, S.Column + 5), "=" + T + std::to_string(S.Row + 3) + "-" + T + "$" + std::to_string(S.Row + 1));
    EXPECT_EQ(At(S.Row + 3, S.Column + 5).Kind, TKind::Formula);
    const TReportCar* First = RankedAt(ReportSebring(), 1, [](const TReportCar& R) { return R.BestLapRank; });
    ASSERT_NE(First, nullptr);
    EXPECT_EQ(At(S.Row + 1, S.Column).Integer, 1);
    EXPECT_EQ(At(S.Row + 1, S.Column + 1).Kind, TKind::Text);
    EXPECT_EQ(Text(S.Row + 1, S.Column + 1), First->Number);
    EXPECT_EQ(Text(S.Row + 1, S.Column + 2), First->LastName);
    EXPECT_EQ(At(S.Row + 1, S.Column + 3).Integer, First->BestLapLap);
    EXPECT_EQ(At(S.Row + 1, TimeCol).Kind, TKind::Real);
    // The model keeps times as whole thousandths of a second, and the sheet gets seconds as a real
    // number.
    EXPECT_DOUBLE_EQ(At(S.Row + 1, TimeCol).Real, double(First->BestLapTime) / 1000.0);
    if (C.Engine) {
      EXPECT_EQ(Text(S.Row + 1, Last), First->Engine);
    }
  }
}

// The range to clear is sized by the number of cars in the model and by the options, not by the
// ranked cars alone.
TEST_F(ReportSheetsTest, ClearCellsCoversEveryCarAndTheLastColumn) {
  TReportOptions O;
  O.ClearCells = O.Speed = O.Engine = true;
  TReportModel M = ReportSebring();
  M.Cars.resize(30);
  const TSheetOps Ops = FastLapReport(M, O, Looks, {1, 1});
  ASSERT_FALSE(Ops.empty());
  EXPECT_EQ(Ops[0].Kind, TSheetOp::TKind::Clear);
  // The range reads first row, first column, last row, last column. Thirty cars and the header
  // make 31 rows; the six fixed columns with Speed and Engine make 8, hence A1:H31 below.
  EXPECT_EQ(Ops[0].Range, (TCellRange{1, 1, 31, 8}));
  ASSERT_EQ(Play(Ops), Ops.size());
  // The clear is the first call on the sheet.
  const auto Got = std::find(Calc.Calls.begin(), Calc.Calls.end(), "Sheet report.ods 1");
  // The entry looked for is the one that SetUp's Sheet(1) call leaves in the log; whatever follows
  // it is the first thing the report did.
  ASSERT_NE(Got, Calc.Calls.end());
  ASSERT_NE(std::next(Got), Calc.Calls.end());
  EXPECT_EQ(*std::next(Got), "Clear Report!A1:H31");
}

TEST_F(ReportSheetsTest, CarNumbersStayTextAndUnrankedCarsGetNoRow) {
  TReportModel M = ReportSebring();
  ASSERT_GE(M.Cars.size(), 5u);
  // A car numbered 07, and a car the model has not ranked (rank 0): the
  // ranks around the hole keep their rows, the hole stays unwritten.
  auto Rank = [](const TReportCar& R) { return R.BestLapRank; };
  // Casting const away is allowed because M is this case's own, non-const copy; RankedAt merely
  // hands it back as const.
  TReportCar* Second = const_cast<TReportCar*>(RankedAt(M, 2, Rank));
  TReportCar* Third = const_cast<TReportCar*>(RankedAt(M, 3, Rank));
  ASSERT_TRUE(Second && Third);
  Second->Number = "07";
  Third->BestLapRank = 0;
  const TSheetOps Ops = FastLapReport(M, {}, Looks, {1, 1});
  ASSERT_EQ(Play(Ops), Ops.size());
  // A car's row is the header row plus its rank, so rank 2 is in row 3, the missing rank 3 leaves
  // row 4 empty, and rank 4 stays in row 5 with its delta still against row 2.
  EXPECT_EQ(At(3, 2).Kind, TKind::Text);
  EXPECT_EQ(Text(3, 2), "07");
  EXPECT_EQ(At(4, 1).Kind, TKind::Empty);
  EXPECT_EQ(At(4, 6).Kind, TKind::Empty);
  EXPECT_EQ(At(5, 1).Integer, 4);
  EXPECT_EQ(Text(5, 6), "=E5-E$2");
}

TEST_F(ReportSheetsTest, RowFillsFollowTheTeamListAndTheCarColours) {
  TReportCar Car;
  Car.CarColor = Looks.DefaultCarColor;
  Looks.TeamCarColor = 0x0000FF;
  Looks.FollowCarsColor = 0x00FFFF;
  // The first number in the list gets TeamCarColor and later ones FollowCarsColor. Entries are
  // compared whole and with their spaces, so "1" does not match "12" and " 7" does not match "7".
  // With CarColors on, a car's own colour wins unless it equals DefaultCarColor; then the list
  // decides. With it off, the own colour is ignored.
  struct TCase {
    const char* List;
    const char* Number;
    bool CarColors;
    uint32_t Own;
    std::optional<uint32_t> Fill;
  } Cases[] = {
      {"12,7,33", "12", false, 0x008000, 0x0000FF}, {"12,7,33", "7", false, 0x008000, 0x00FFFF},
      {"12,7,33", "33", false, 0x008000, 0x00FFFF}, {"12,7,33", "3", false, 0x008000, std::nullopt},
      {"12, 7", "12", false, 0x008000, 0x0000FF},   {"12, 7", "7", false, 0x008000, std::nullopt},
      {"", "12", false, 0x008000, std::nullopt},    {"12,7", "12", true, 0x123456, 0x123456},
      {"12,7", "12", true, 0x008000, 0x0000FF},     {"12,7", "9", true, 0x123456, 0x123456},
      {"12,7", "9", false, 0x123456, std::nullopt}, {"1", "12", false, 0x008000, std::nullopt},
  };
  for (const auto& C : Cases) {
    Looks.FollowCars = C.List;
    Car.Number = C.Number;
    Car.CarColor = C.Own;
    EXPECT_EQ(ReportRowFill(Car, C.CarColors, Looks), C.Fill) << C.List << " / " << C.Number;
  }
  // On the sheet: the row of the first car of the list, from the start
  // column to the last one, the others untouched.
  TReportModel M = ReportSebring();
  auto Rank = [](const TReportCar& R) { return R.BestLapRank; };
  const TReportCar* First = RankedAt(M, 1, Rank);
  const TReportCar* Third = RankedAt(M, 3, Rank);
  ASSERT_TRUE(First && Third);
  // The car of rank 3 is put first in the list, so its row 4 gets the team colour and rank 1 in
  // row 2 gets the follow colour. This shows that the order of the list counts, not the ranking.
  Looks.FollowCars = Third->Number + "," + First->Number;
  // Starting in column 2, the six columns end at 7, so column 8 must stay unfilled.
  const TSheetOps Ops = FastLapReport(M, {}, Looks, {2, 1});
  ASSERT_EQ(Play(Ops), Ops.size());
  EXPECT_EQ(At(4, 2).Fill, 0x0000FFu);
  EXPECT_EQ(At(4, 7).Fill, 0x0000FFu);
  EXPECT_EQ(At(4, 8).Fill, 0xFFFFFFFFu);
  EXPECT_EQ(At(2, 2).Fill, 0x00FFFFu);
  EXPECT_EQ(At(3, 2).Fill, 0xFFFFFFFFu);
  EXPECT_EQ(At(4, 2).FontColor, 0xFFFFFFFFu);
}

TEST_F(ReportSheetsTest, SpeedsInMilesOrKilometres) {
  TReportModel M = ReportSebring();
  auto Rank = [](const TReportCar& R) { return R.BestLapRank; };
  const TReportCar* First = RankedAt(M, 1, Rank);
  ASSERT_NE(First, nullptr);
  ASSERT_GT(First->BestSpeed, 0);
  TReportOptions O;
  O.Speed = true;
  for (bool Metric : {false, true}) {
    M.Metric = Metric;
    SetUp();
    ASSERT_EQ(Play(FastLapReport(M, O, Looks, {1, 1})), FastLapReport(M, O, Looks, {1, 1}).size());
    // BestSpeed is held in miles per hour and multiplied by 1.609344 only when the model is
    // metric. Speed is the first optional column, the seventh from the start.
    EXPECT_DOUBLE_EQ(At(2, 7).Real, Metric ? First->BestSpeed * 1.609344 : First->BestSpeed);
  }
}

TEST_F(ReportSheetsTest, TheoreticalAndTowColumnsAndValues) {
  TReportModel M = ReportSebring();
  TReportOptions O;
  // These options go to the tow report only; the theoretical report below is built with none, so
  // it ends at its sixth column.
  O.Speed = O.Engine = O.ClearCells = true;
  {
    const TSheetOps Ops = TheoreticalReport(M, {}, Looks, {1, 1});
    ASSERT_EQ(Play(Ops), Ops.size());
    // The two bytes are the plus-minus sign in UTF-8. The space belongs to the header and also
    // ends the escape, as the F after it would otherwise be read as another hex digit.
    const std::vector<std::string> H = {"P", "Car", "Driver", "Time", "Delta", "\xC2\xB1 FL"};
    for (size_t K = 0; K < H.size(); ++K) EXPECT_EQ(Text(1, int32_t(K) + 1), H[K]);
    EXPECT_EQ(At(1, 7).Kind, TKind::Empty);
    EXPECT_EQ(Text(2, 5), "=D2-D$2");
    for (const auto& C : M.Cars) {
      if (C.BestSectorsRank <= 0) continue;
      // The sixth column is the best lap less the sum of the best sectors: the time the driver
      // left on the track, in seconds.
      EXPECT_DOUBLE_EQ(At(1 + C.BestSectorsRank, 6).Real, double(C.BestLapTime - C.BestSectorsTime) / 1000.0);
      EXPECT_DOUBLE_EQ(At(1 + C.BestSectorsRank, 4).Real, double(C.BestSectorsTime) / 1000.0);
    }
  }
  {
    SetUp();
    const TSheetOps Ops = TowReport(M, O, Looks, {1, 1});
    // The tow report has five fixed columns, and Speed and Engine bring it to 7. The rows are the
    // header and one for each car, ranked or not.
    EXPECT_EQ(Ops[0].Range, (TCellRange{1, 1, 1 + int32_t(M.Cars.size()), 7}));
    ASSERT_EQ(Play(Ops), Ops.size());
    EXPECT_EQ(Text(1, 6), "Speed");
    EXPECT_EQ(Text(1, 7), "Engine");
    for (const auto& C : M.Cars) {
      if (C.NonTowRank <= 0) continue;
      EXPECT_DOUBLE_EQ(At(1 + C.NonTowRank, 4).Real, double(C.NonTowFastTime) / 1000.0);
      // A car without a lap free of a tow: time 0, no speed.
      if (C.NonTowFastTime == 0) {
        EXPECT_EQ(At(1 + C.NonTowRank, 6).Kind, TKind::Empty) << C.Number;
      } else if (M.TrackLength > 0) {
        EXPECT_EQ(At(1 + C.NonTowRank, 6).Kind, TKind::Real) << C.Number;
      }
    }
  }
}

TEST_F(ReportSheetsTest, LapSpeedsOverTheTrackLength) {
  TReportModel M = ReportSebring();
  auto Rank = [](const TReportCar& R) { return R.BestSectorsRank; };
  TReportCar* First = const_cast<TReportCar*>(RankedAt(M, 1, Rank));
  ASSERT_NE(First, nullptr);
  TReportCar* TowFirst =
      const_cast<TReportCar*>(RankedAt(M, 1, [](const TReportCar& R) { return R.NonTowRank; }));
  ASSERT_NE(TowFirst, nullptr);
  // Only the times are overwritten. The ranks were worked out earlier and stay, so both cars are
  // still written in row 2.
  First->BestSectorsTime = 90000;
  TowFirst->NonTowFastTime = 90000;
  TReportOptions O;
  O.Speed = true;
  struct TCase {
    double Length;
    bool Metric;
    std::optional<double> Speed;
  } Cases[] = {{2.0, false, 80.0}, {2.0, true, 128.74752}, {0, false, std::nullopt}};
  for (const auto& C : Cases) {
    M.TrackLength = C.Length;
    M.Metric = C.Metric;
    for (int Tow = 0; Tow < 2; ++Tow) {
      SetUp();
      const TSheetOps Ops = Tow ? TowReport(M, O, Looks, {1, 1}) : TheoreticalReport(M, O, Looks, {1, 1});
      ASSERT_EQ(Play(Ops), Ops.size());
      // The theoretical report has the plus-minus column before Speed, which moves Speed one
      // column to the right of its place in the tow report.
      const int32_t Col = Tow ? 6 : 7;
      EXPECT_EQ(Text(1, Col), "Speed");
      if (C.Speed) {
        EXPECT_NEAR(At(2, Col).Real, *C.Speed, 1e-9) << C.Length << Tow;
      } else {
        EXPECT_EQ(At(2, Col).Kind, TKind::Empty) << Tow;
      }
    }
  }
}

TEST_F(ReportSheetsTest, ARefusedBlockEndsThePlayAndKeepsWhatCameBefore) {
  const TSheetOps Ops = FastLapReport(ReportSebring(), {}, Looks, {1, 1});
  // The fake refuses the next call of this name, so the play gets through the earlier blocks and
  // stops at the first block of formulas.
  Calc.FailNext("SetFormulaColumn");
  const size_t Stopped = Play(Ops);
  ASSERT_LT(Stopped, Ops.size());
  EXPECT_EQ(Ops[Stopped].Kind, TSheetOp::TKind::Formulas);
  EXPECT_EQ(Text(1, 1), "P");
  EXPECT_EQ(At(2, 1).Integer, 1);
  EXPECT_EQ(At(2, 6).Kind, TKind::Empty);
  // The refused call is the last one in the log, so nothing after it was tried.
  EXPECT_EQ(Calc.Calls.back().rfind("SetFormulaColumn", 0), 0u);
}

}  // namespace

namespace {

// The Sebring copy with its first sections renamed and typed for a case, the
// rest of the track typed "X" (no box includes them).
TReportModel ReportTrack(const std::vector<TReportSection>& First) {
  TReportModel M = ReportSebring();
  // An EXPECT, because the ASSERT macros return without a value and cannot be used in a function
  // that returns a model. The loop below therefore checks both sizes itself.
  EXPECT_GE(M.Sections.size(), First.size());
  // The blanket "X" has to come before the given sections are put in, or it would wipe out their
  // types.
  for (auto& S : M.Sections) S.Type = "X";
  for (size_t I = 0; I < First.size() && I < M.Sections.size(); ++I) M.Sections[I] = First[I];
  return M;
}

// Two independent questions about a section: whether the ticked type boxes bring it into a report,
// and whether it is shown as a speed instead of a time. The second does not depend on the options,
// so a section can be a speed section and still be left out.
TEST(ReportSheetsSections, InclusionAndSpeedSections) {
  struct TCase {
    TReportSection Section;
    bool Sn, Tn, Ln, In, Pn;
    bool Included, Speed;
  } Cases[] = {
      {{"S1", 0.5, "S"}, true, false, false, false, false, true, false},
      {{"S1", 0.5, "S"}, false, true, false, false, false, false, false},
      {{"PitIn", 0.1, "SP"}, false, false, false, false, true, true, false},
      {{"PitIn", 0.1, "SP"}, true, false, false, false, false, true, false},
      {{"S1", 0.5, "I"}, false, false, false, true, false, true, false},
      {{"T3", 0.5, "I"}, false, false, false, true, false, true, true},
      {{"T3", 0, "I"}, false, false, false, true, false, true, false},
      {{"Trap", 0.2, "L"}, false, false, true, false, false, true, true},
      {{"SPEEDT", 0.2, "L"}, false, false, false, false, false, false, true},
      {{"SPEEDTX", 0.2, "L"}, false, false, false, false, false, false, false},
      {{"", 0.2, "L"}, false, false, false, false, false, false, true},
      {{"X9", 0.2, "T"}, false, true, false, false, false, true, true},
  };
  for (const auto& C : Cases) {
    TReportOptions O;
    O.Sn = C.Sn, O.Tn = C.Tn, O.Ln = C.Ln, O.In = C.In, O.Pn = C.Pn;
    // One ticked box that matches a letter of the type is enough: type "SP" is included by Pn
    // alone and by Sn alone. For speed, the table shows that a type T or a name such as "T3" or
    // "SPEEDT" qualifies, that "SPEEDTX" does not, and that "T3" with length 0 does not either.
    EXPECT_EQ(SectionIncluded(C.Section, O), C.Included) << C.Section.Name << " " << C.Section.Type;
    EXPECT_EQ(IsSpeedSection(C.Section), C.Speed) << C.Section.Name << " " << C.Section.Type;
  }
  TReportModel M;
  TReportLooks L;
  const TReportSection T1{"T1", 0.5, "T"};
  // Half a mile in 10 seconds is 0.5 / 10 * 3600 = 180 mph. In metric it is 289.68192, written
  // "289,682": a ReportsDigits of 4 still gives three decimals. A time of 0 gives no text at all.
  EXPECT_EQ(SectionSpeedText(T1, 10000, M, L), "180.000");
  L.ReportsDigits = 1;
  EXPECT_EQ(SectionSpeedText(T1, 10000, M, L), "180.0");
  L.ReportsDigits = 4;
  L.DecimalSeparator = ',';
  M.Metric = true;
  EXPECT_EQ(SectionSpeedText(T1, 10000, M, L), "289,682");
  EXPECT_EQ(SectionSpeedText(T1, 0, M, L), std::nullopt);
}

TEST_F(ReportSheetsTest, BestSectorsBlocksSideBySideWithTheirSeparators) {
  TReportModel M = ReportTrack({{"S1", 0.5, "S"}, {"S2", 0.5, "S"}});
  // The resize comes before RankedAt, since it may move the cars and leave the pointer dangling.
  // Twenty cars and the header make the 21 rows that the separator has to cover.
  M.Cars.resize(20);
  TReportOptions O;
  O.Sn = true;
  auto Rank1 = [](const TReportCar& C) { return C.BestSectors[0].Rank; };
  const TReportCar* First = RankedAt(M, 1, Rank1);
  ASSERT_NE(First, nullptr);
  Looks.FollowCars = First->Number;
  for (bool TOD : {false, true}) {
    SetUp();
    O.TOD = TOD;
    const TSheetOps Ops = BestSectorsReport(M, O, Looks, {1, 1});
    ASSERT_EQ(Play(Ops), Ops.size());
    const std::vector<std::string> H = {"P", "Car", "Driver", "Lap", "S1", "Diff"};
    for (size_t K = 0; K < H.size(); ++K) EXPECT_EQ(Text(1, int32_t(K) + 1), H[K]);
    // A block has six columns, or seven with TOD, and the separator follows it. The next block
    // starts at Sep + 1, which puts its section name, the fifth column, at Sep + 5.
    const int32_t Sep = TOD ? 8 : 7;
    if (TOD) {
      EXPECT_EQ(Text(1, 7), "TIME OUT");
    }
    EXPECT_EQ(At(1, Sep).Kind, TKind::Empty);
    EXPECT_EQ(Report().ColumnWidths.at(Sep), 1);
    EXPECT_EQ(At(1, Sep).Fill, 0u);
    EXPECT_EQ(At(21, Sep).Fill, 0u);
    EXPECT_EQ(At(22, Sep).Fill, 0xFFFFFFFFu);
    EXPECT_EQ(Text(1, Sep + 5), "S2");  // the next block
    EXPECT_EQ(Text(1, Sep + 1), "P");
    // The header fill reaches the last column; the car's fill stops at "Diff".
    EXPECT_EQ(At(1, Sep - 1).Fill, Looks.TitleColor);
    EXPECT_EQ(At(2, 6).Fill, Looks.TeamCarColor);
    // Column 7 is the unfilled "TIME OUT" cell with TOD, and the separator with its fill of 0
    // without it.
    EXPECT_EQ(At(2, 7).Fill, TOD ? 0xFFFFFFFFu : 0u);
    EXPECT_EQ(Text(2, 2), First->Number);
    EXPECT_EQ(At(2, 4).Integer, First->BestSectors[0].Lap);
    EXPECT_DOUBLE_EQ(At(2, 5).Real, First->BestSectors[0].Time / 1000.0);
    EXPECT_EQ(Text(3, 6), "=E3-E$2");
    if (TOD) {
      const TReportSectionTime& E = First->BestSectors[0];
      // The time of day is used when there is one, otherwise the elapsed time. Until the end of
      // this block the name At means this number and hides the fixture's method.
      const double At = E.TOD >= 1 ? E.TOD / 1000.0 : E.Elapsed / 1000.0;
      EXPECT_EQ(Text(2, 7), FormatSeconds(At, true, 0));
    }
  }
  // No type box: nothing to write.
  EXPECT_TRUE(BestSectorsReport(M, {}, Looks, {1, 1}).empty());
}

TEST_F(ReportSheetsTest, BestLapSectorsColumnsAndGreenCells) {
  TReportModel M = ReportTrack({{"S1", 0.5, "S"}, {"S2", 0.5, "S"}});
  TReportOptions O;
  O.Sn = true;
  const TSheetOps Ops = BestLapSectorsReport(M, O, Looks, {1, 1});
  ASSERT_EQ(Play(Ops), Ops.size());
  // Six fixed columns, three for each section and the closing "Tire" give 6 + 3 * 2 + 1 = 13.
  // Section S, counted from 0, starts at column 7 + 3 * S.
  const std::vector<std::string> H = {"P",  "Car",   "Driver", "FastTime", "Delta", "FastLap", "S1",
                                      "Delta", "RS1", "S2",     "Delta",    "RS2",   "Tire"};
  for (size_t K = 0; K < H.size(); ++K) EXPECT_EQ(Text(1, int32_t(K) + 1), H[K]) << K;
  EXPECT_EQ(At(1, 13).Fill, Looks.TitleColor);
  EXPECT_EQ(At(1, 14).Kind, TKind::Empty);
  EXPECT_EQ(Text(2, 5), "=D2-D$2");
  EXPECT_EQ(Text(3, 8), "=G3-G$2");
  EXPECT_EQ(Text(3, 11), "=J3-J$2");
  for (int32_t Col : {4, 5, 6}) EXPECT_EQ(At(2, Col).Fill, kReportGreen) << Col;
  EXPECT_NE(At(3, 4).Fill, kReportGreen);
  for (const auto& C : M.Cars) {
    if (C.BestLapRank <= 0) continue;
    const int32_t Row = 1 + C.BestLapRank;
    for (int S = 0; S < 2; ++S) {
      // Green marks a section in which the car's best lap ranks first, so it can fall in any row,
      // unlike the green of columns 4 to 6 checked in row 2. Both the time and its rank cell are
      // coloured.
      const bool Best = C.BestLapSections[size_t(S)].Rank == 1;
      EXPECT_EQ(At(Row, 7 + 3 * S).Fill == kReportGreen, Best) << C.Number << " S" << S + 1;
      EXPECT_EQ(At(Row, 9 + 3 * S).Fill == kReportGreen, Best) << C.Number << " S" << S + 1;
      EXPECT_EQ(At(Row, 9 + 3 * S).Integer, C.BestLapSections[size_t(S)].Rank);
    }
  }
  // No section: the six fixed columns and "Tire".
  SetUp();
  ASSERT_EQ(Play(BestLapSectorsReport(M, {}, Looks, {1, 1})), BestLapSectorsReport(M, {}, Looks, {1, 1}).size());
  EXPECT_EQ(Text(1, 7), "Tire");
}

TEST_F(ReportSheetsTest, ASpeedSectionWithoutATimeStaysUnwritten) {
  TReportModel M = ReportTrack({{"T1", 0.5, "T"}});
  auto Rank = [](const TReportCar& C) { return C.BestLapRank; };
  TReportCar* First = const_cast<TReportCar*>(RankedAt(M, 1, Rank));
  TReportCar* Second = const_cast<TReportCar*>(RankedAt(M, 2, Rank));
  ASSERT_TRUE(First && Second);
  // The times change after the ranking, so the cars keep rows 2 and 3. Half a mile in 10 seconds
  // is 180 mph, written as text, while a time of 0 leaves the cell empty.
  First->BestLapSections[0].Time = 10000;
  Second->BestLapSections[0].Time = 0;
  TReportOptions O;
  O.Tn = true;
  const TSheetOps Ops = BestLapSectorsReport(M, O, Looks, {1, 1});
  ASSERT_EQ(Play(Ops), Ops.size());
  EXPECT_EQ(At(2, 7).Kind, TKind::Text);
  EXPECT_EQ(Text(2, 7), "180.000");
  EXPECT_EQ(At(3, 7).Kind, TKind::Empty);
}

}  // namespace

namespace {

TEST_F(ReportSheetsTest, StintRowsAreCutAtThePitStops) {
  TReportModel M = ReportSebring();
  int32_t Leader = 0;
  for (size_t I = 0; I < M.Cars.size(); ++I)
    if (M.Cars[I].LapTimes.size() > M.Cars[size_t(Leader)].LapTimes.size()) Leader = int32_t(I);
  TReportCar& Car = M.Cars[size_t(Leader)];
  // Lap times are indexed by lap number, so reaching index 45 takes 46 entries; index 0 is not
  // read here.
  ASSERT_GE(Car.LapTimes.size(), 46u) << M.PositionOrder.size();
  struct TCase {
    std::vector<int32_t> Stops;
    std::vector<std::pair<int32_t, int32_t>> Rows;  // first lap, laps listed
  } Cases[] = {
      {{12, 30}, {{1, 11}, {12, 18}, {30, 15}}},  // lap 45 is not listed
      {{}, {{1, 44}}},
      {{1, 12}, {{1, 11}, {12, 33}}},             // a stop on lap 1 opens no row
      {{12, 12}, {{1, 11}, {12, 0}, {12, 33}}},   // two stops on one lap
  };
  for (const auto& C : Cases) {
    SetUp();
    Car.Laps = 45;
    Car.PitStopLaps = C.Stops;
    // The order holds indices into M.Cars, so a single entry limits the report to this one car.
    M.PositionOrder = {Leader};
    const TSheetOps Ops = StintReport(M, {}, Looks, {1, 1});
    ASSERT_EQ(Play(Ops), Ops.size());
    size_t Most = 0;
    for (size_t I = 0; I < C.Rows.size(); ++I) {
      const int32_t Row = 2 + int32_t(I);
      const auto [FirstLap, Count] = C.Rows[I];
      EXPECT_EQ(At(Row, 1).Kind, TKind::Empty);
      EXPECT_EQ(Text(Row, 2), Car.Number);
      EXPECT_EQ(At(Row, 4).Kind, TKind::Empty);
      EXPECT_EQ(At(Row, 5).Integer, FirstLap) << Row;
      for (int32_t K = 0; K < Count; ++K)
        EXPECT_DOUBLE_EQ(At(Row, 6 + K).Real, Car.LapTimes[size_t(FirstLap + K)] / 1000.0) << Row << " " << K;
      EXPECT_EQ(At(Row, 6 + Count).Kind, TKind::Empty) << Row;
      // The driver named in a row is the one of the stint's first lap. An empty name is skipped
      // here, as the report then falls back on the car's own names.
      const std::string Driver = Car.LapDrivers[size_t(FirstLap)];
      if (!Driver.empty()) {
        EXPECT_EQ(Text(Row, 3), Driver);
      }
      Most = std::max(Most, size_t(Count));
    }
    EXPECT_EQ(At(2 + int32_t(C.Rows.size()), 2).Kind, TKind::Empty);
    EXPECT_EQ(Text(1, 6), "LapTimes");
    // The header runs as far as the longest stint. With 18 laps the last heading is "+17" in
    // column 6 + 17 = 23, written as text so that it is not taken for a number.
    EXPECT_EQ(Text(1, 6 + int32_t(Most) - 1), "+" + std::to_string(Most - 1));
    EXPECT_EQ(At(1, 6 + int32_t(Most) - 1).Kind, TKind::Text);
    EXPECT_EQ(At(1, 6 + int32_t(Most)).Kind, TKind::Empty);
    EXPECT_EQ(At(1, 6 + int32_t(Most) - 1).Fill, Looks.TitleColor);
  }
  // Stops on 12 and 30: "+1" to "+17" in G1 to W1.
  SetUp();
  Car.PitStopLaps = {12, 30};
  ASSERT_EQ(Play(StintReport(M, {}, Looks, {1, 1})), StintReport(M, {}, Looks, {1, 1}).size());
  EXPECT_EQ(Text(1, 7), "+1");
  EXPECT_EQ(Text(1, 23), "+17");
  EXPECT_EQ(At(1, 24).Kind, TKind::Empty);
}

TEST_F(ReportSheetsTest, StintRowsFollowTheRunningOrderAndNameTheDriver) {
  TReportModel M = ReportSebring();
  ASSERT_GE(M.PositionOrder.size(), 2u);
  TReportCar& First = M.Cars[size_t(M.PositionOrder[0])];
  TReportCar& Second = M.Cars[size_t(M.PositionOrder[1])];
  // One stop splits the first car into rows 2 and 3, which puts the second car, without stops, in
  // row 4.
  First.PitStopLaps = {5};
  Second.PitStopLaps = {};
  // With no driver recorded for any lap, the row has to take its name from FirstName and LastName.
  for (auto& D : Second.LapDrivers) D.clear();
  Second.FirstName = "";
  M.PositionOrder.insert(M.PositionOrder.begin() + 1, -1);  // an empty slot is passed over
  const TSheetOps Ops = StintReport(M, {}, Looks, {1, 1});
  ASSERT_EQ(Play(Ops), Ops.size());
  EXPECT_EQ(Text(2, 2), First.Number);
  EXPECT_EQ(Text(3, 2), First.Number);
  EXPECT_EQ(Text(4, 2), Second.Number);
  EXPECT_EQ(Text(4, 3), Second.LastName);  // no driver of the lap: the names, trimmed
  Second.FirstName = "Ann";
  SetUp();
  ASSERT_EQ(Play(StintReport(M, {}, Looks, {1, 1})), StintReport(M, {}, Looks, {1, 1}).size());
  EXPECT_EQ(Text(4, 3), "Ann " + Second.LastName);
}

}  // namespace
