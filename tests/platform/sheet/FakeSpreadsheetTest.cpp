// The in-memory spreadsheet the link's rules are tested on: it must behave
// as the Calc driver does where the rules depend on it (texts stay texts,
// unwritten block cells keep their content, closed workbooks and missing
// sheets throw, lost connections are told apart from refusals).
#include <gtest/gtest.h>

#include "platform/sheet/FakeSpreadsheet.h"

namespace {

// Starts each test connected, with two files that can be opened but no workbook open yet.
struct FakeSheetFixture : ::testing::Test {
  TFakeSpreadsheet Calc;
  void SetUp() override {
    Calc.AddFile("/data/laps.ods", {"Laps", "Stints"});
    Calc.AddFile("/data/report.xlsx", {"Fast Lap"});
    Calc.Connect();
  }
};

TEST_F(FakeSheetFixture, FindsOpenWorkbooksByFileNameAndOpensOthers) {
  // A workbook that is not open is a normal answer, a null pointer, while opening an unknown path
  // below throws.
  EXPECT_EQ(Calc.FindWorkbook("laps.ods"), nullptr);
  EXPECT_EQ(Calc.WorkbookCount(), 0);
  auto Book = Calc.Open("/data/laps.ods");
  EXPECT_EQ(Book->FileName(), "laps.ods");
  ASSERT_NE(Calc.FindWorkbook("laps.ods"), nullptr);
  EXPECT_EQ(Calc.WorkbookCount(), 1);
  EXPECT_THROW(Calc.Open("/data/none.ods"), TSheetError);
}

TEST_F(FakeSheetFixture, ActiveIsTheUsersWorkbookElseTheLastFound) {
  EXPECT_THROW(Calc.ActiveWorkbook(), TSheetError);
  Calc.Open("/data/laps.ods");
  EXPECT_EQ(Calc.ActiveWorkbook()->FileName(), "laps.ods");
  // From here the workbook the user opened counts as the active one, ahead of the one opened
  // through the link.
  Calc.OpenByUser("/data/report.xlsx");
  EXPECT_EQ(Calc.ActiveWorkbook()->FileName(), "report.xlsx");
}

TEST_F(FakeSheetFixture, SheetsByIndexAndNameAndTheAddedLastSheet) {
  auto Book = Calc.Open("/data/laps.ods");
  EXPECT_EQ(Book->SheetCount(), 2);
  EXPECT_EQ(Book->Sheet(2)->Name(), "Stints");
  // Sheets count from 1, so 3 is past the end of two sheets until AddLastSheet makes it valid.
  EXPECT_THROW(Book->Sheet(3), TSheetError);
  EXPECT_THROW(Book->SheetByName("Pits"), TSheetError);
  Book->AddLastSheet("Pits");
  EXPECT_EQ(Book->Sheet(3)->Name(), "Pits");
  Book->Sheet(1)->Rename("Team");
  EXPECT_EQ(Book->SheetByName("Team")->Name(), "Team");
}

TEST_F(FakeSheetFixture, CellsKeepTheirKindAndBlocksSkipUnwrittenCells) {
  auto Laps = Calc.Open("/data/laps.ods")->SheetByName("Laps");
  Laps->SetText(1, 1, "=A2");
  Laps->SetText(1, 2, "07");
  Laps->SetInteger(1, 3, 12);
  Laps->SetText(2, 2, "keep");
  // One row of three cells from row 2, column 1: "-" goes to column 1 and 83.5 to column 3. The
  // empty TSheetValue in between leaves column 2 with its "keep".
  Laps->SetBlock(2, 1, {{std::string("-"), TSheetValue{}, 83.5}});
  // This looks at the stored data directly, where the sheet list counts from 0: Sheets[0] is what
  // Sheet(1) returns.
  const auto& S = Calc.Book("/data/laps.ods").Sheets[0];
  EXPECT_EQ(S.At(1, 1).Kind, TFakeSpreadsheet::TKind::Text);
  EXPECT_EQ(Laps->ShownText(1, 1), "=A2");
  EXPECT_EQ(Laps->ShownText(1, 2), "07");
  EXPECT_EQ(Laps->ShownText(1, 3), "12");
  EXPECT_EQ(Laps->ShownText(2, 1), "-");
  EXPECT_EQ(Laps->ShownText(2, 2), "keep");
  EXPECT_EQ(Laps->ShownText(2, 3), "83.5");
}

TEST_F(FakeSheetFixture, ScriptedFailuresTellLostFromRefused) {
  auto Laps = Calc.Open("/data/laps.ods")->SheetByName("Laps");
  // The failure is used up by one call: the same SetText goes through when repeated below.
  Calc.FailNext("SetText");
  try {
    Laps->SetText(1, 1, "x");
    FAIL();
  } catch (const TSheetError& E) {
    EXPECT_FALSE(E.Lost());
  }
  Laps->SetText(1, 1, "y");
  EXPECT_EQ(Laps->ShownText(1, 1), "y");
  // With true the failure counts as a lost connection: the error says so, Connected turns false
  // and later calls throw too.
  Calc.FailNext("SetInteger", true);
  try {
    Laps->SetInteger(1, 1, 1);
    FAIL();
  } catch (const TSheetError& E) {
    EXPECT_TRUE(E.Lost());
  }
  EXPECT_FALSE(Calc.Connected);
  EXPECT_THROW(Calc.WorkbookCount(), TSheetError);
}

TEST_F(FakeSheetFixture, AClosedWorkbookThrows) {
  auto Book = Calc.Open("/data/laps.ods");
  // Both handles are still held when the user closes the workbook, and must throw instead of
  // working on a closed one.
  auto Laps = Book->Sheet(1);
  Calc.CloseByUser("/data/laps.ods");
  EXPECT_THROW(Laps->SetText(1, 1, "x"), TSheetError);
  EXPECT_THROW(Book->SheetCount(), TSheetError);
}

TEST(SheetCellRange, FromTwoReferencesInAnyOrder) {
  // The range is given as row, column, row, column, so H9 becomes 9, 8. Swapped corners give the
  // same range, and "A" is refused because it has no row.
  EXPECT_EQ(TCellRange::FromRefs("A1", "H9"), (TCellRange{1, 1, 9, 8}));
  EXPECT_EQ(TCellRange::FromRefs("H9", "A1"), (TCellRange{1, 1, 9, 8}));
  EXPECT_THROW(TCellRange::FromRefs("A", "H9"), TSheetError);
}

}  // namespace
