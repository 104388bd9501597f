/*
 * Compares the CSV and clipboard text made from grids and datasets with exact expected strings,
 * and checks how CSV files reach the disk. Grid tests pass fixed rows and widths through TCells.
 * Dataset tests share a fixture that fills an in-memory table with two rows, which each test wraps
 * in a TDbTableDataset. File tests write into a TempDir and read the raw bytes back, so encoding
 * and line ends count too.
 */
#include "platform/export/Dataset.h"
#include "platform/export/GridText.h"

#include "platform/db/DbDatabase.h"
#include "platform/db/DbTable.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

// A grid of texts with column widths, the way a string grid hands it over.
class TCells : public IGridCells {
 public:
  // Widths decides the number of columns, and Cell() indexes without a check, so each row needs at
  // least as many cells as there are widths.
  TCells(std::vector<std::vector<std::string>> Rows, std::vector<int> Widths)
      : FRows(std::move(Rows)), FWidths(std::move(Widths)) {}
  int ColCount() const override { return static_cast<int>(FWidths.size()); }
  int RowCount() const override { return static_cast<int>(FRows.size()); }
  std::string Cell(int C, int R) const override { return FRows[R][C]; }
  int ColWidth(int C) const override { return FWidths[C]; }

 private:
  std::vector<std::vector<std::string>> FRows;
  std::vector<int> FWidths;
};

std::string ReadFile(const std::string& Path) {
  std::ifstream In(Path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
}

class TempDir {
 public:
  TempDir() {
    // The name depends only on the process id, so two objects alive at once would share one folder
    // and the second would empty it. Clearing first removes what an earlier process with the same
    // id left behind.
    Path = (std::filesystem::temp_directory_path() / ("korvane_export_" + std::to_string(::getpid()))).string();
    std::filesystem::remove_all(Path);
    std::filesystem::create_directories(Path);
  }
  ~TempDir() { std::filesystem::remove_all(Path); }
  std::string Path;
};

// The first character decides: = and @ and a tab always get the apostrophe here, while + and - are
// left alone where a number follows or nothing does. An = further in, as in a=b, does no harm.
TEST(CsvSafeField, FormulasGetAnApostropheTimesAndGapsStayAsTheyAre) {
  const struct {
    const char* In;
    const char* Out;
  } Cases[] = {
      {"=SUM(A1:A9)", "'=SUM(A1:A9)"},
      {"@cmd", "'@cmd"},
      {"+HYPERLINK(x)", "'+HYPERLINK(x)"},
      {"\tx", "'\tx"},
      {"+1.234", "+1.234"},
      {"-2 L", "-2 L"},
      {"+", "+"},
      {"1:23.456", "1:23.456"},
      {"Smith, J", "Smith, J"},
      {"", ""},
      {"a=b", "a=b"},
  };
  for (const auto& C : Cases) EXPECT_EQ(CsvSafeField(C.In), C.Out) << C.In;
}

TEST(GridCsv, TitlesIncludedHiddenColumnsLeftOutButColumnZeroAlwaysWritten) {
  // Width 0 hides a column: "Hidden" drops out, yet "Pos" is written although its width is 0 as
  // well.
  const TCells Grid({{"Pos", "No", "Hidden", "Name"}, {"1", "12", "x", "Smith, J"}, {"2", "=7", "y", "+Ann"}},
                    {0, 40, 0, 80});
  EXPECT_EQ(GridCsvText(Grid), "Pos,No,Name\r\n1,12,Smith, J\r\n2,'=7,'+Ann\r\n");
}

TEST(GridCsv, FileNameGetsCsvAndTextIsWindows1252) {
  TempDir Dir;
  const struct {
    const char* Given;
    const char* Written;
  } Names[] = {{"results", "results.csv"}, {"lap.txt", "lap.txt"}, {"x.", "x.csv"}};
  // An extension is added only where none is given, and a bare trailing dot counts as none. The
  // UTF-8 pair C3 A9 must arrive as the single Windows-1252 byte E9.
  for (const auto& N : Names) {
    std::string Error;
    ASSERT_TRUE(WriteCsvFile(Dir.Path + "/" + N.Given, "Caf\xc3\xa9,1\r\n", &Error)) << Error;
    EXPECT_EQ(ReadFile(Dir.Path + "/" + N.Written), "Caf\xe9,1\r\n") << N.Given;
  }
  // A file that cannot be written is reported and the old one is kept.
  std::string Error;
  EXPECT_FALSE(WriteCsvFile(Dir.Path + "/missing/results", "a", &Error));
  EXPECT_NE(Error.find("results.csv"), std::string::npos);
  ::chmod(Dir.Path.c_str(), 0500);
  // Mode 0500 stops new files in the folder, but not for root, so the refusal is checked for other
  // users only. The mode must return to 0700 afterwards, or ~TempDir could not remove the files.
  if (::geteuid() != 0) {
    EXPECT_FALSE(WriteCsvFile(Dir.Path + "/results", "new", &Error));
    EXPECT_EQ(ReadFile(Dir.Path + "/results.csv"), "Caf\xe9,1\r\n");
  }
  ::chmod(Dir.Path.c_str(), 0700);
}

// Whatever lies under the temporary name: a link is never written through,
// a left-over file is replaced, and a folder refuses the write untouched.
TEST(GridCsv, TemporaryNameIsMadeAnew) {
  TempDir Dir;
  const std::string Victim = Dir.Path + "/victim.txt";
  // This has to be the very name WriteCsvFile uses for its temporary file; otherwise the planted
  // entries would not be in its way.
  const std::string Temp = Dir.Path + "/results.csv.tmp~";
  std::ofstream(Victim) << "keep me";
  const struct {
    const char* Name;
    std::function<void()> Plant;
    bool Written;
  } Cases[] = {
      {"link to another file", [&] { std::filesystem::create_symlink(Victim, Temp); }, true},
      {"dangling link", [&] { std::filesystem::create_symlink(Dir.Path + "/nowhere/x", Temp); }, true},
      {"left-over file", [&] { std::ofstream(Temp) << "old part"; }, true},
      {"folder", [&] { std::filesystem::create_directory(Temp); }, false},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    // Without this, the file written by the previous case could satisfy the read below.
    std::filesystem::remove(Dir.Path + "/results.csv");
    C.Plant();
    std::string Error;
    EXPECT_EQ(WriteCsvFile(Dir.Path + "/results", "a,b\r\n", &Error), C.Written) << Error;
    EXPECT_EQ(ReadFile(Victim), "keep me");
    if (C.Written) {
      EXPECT_EQ(ReadFile(Dir.Path + "/results.csv"), "a,b\r\n");
      // symlink_status looks at the link itself; a plain exists() follows it and would report a
      // dangling link as gone.
      EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(Temp)));
    } else {
      EXPECT_NE(Error.find("results.csv"), std::string::npos);
      EXPECT_TRUE(std::filesystem::is_directory(Temp));
      std::filesystem::remove(Temp);
    }
  }
}

// A cell changes only if its first or last character is a digit. Each marker letter then loses one
// occurrence: 1:23.4TW loses both T and W, but PP12 loses a single P and becomes P12.
TEST(CellMarkers, DataCellsOfDigitsLoseTheirMarkerLettersOnce) {
  const struct {
    const char* Title;
    const char* In;
    const char* Out;
  } Cases[] = {
      {"Pos", "12P", "12"},    {"Pos", "P12", "12"},     {"Last", "1:23.4TW", "1:23.4"},
      {"Last", "PP12", "P12"},                            // the first occurrence only
      {"Laps", "12*C", "12"},  {"Laps", "*12C", "*12C"},  // begins and ends with a marker
      {"Name", "12P", "12P"},                             // kept columns, any case
      {"driver", "3T", "3T"},  {"Gap", "1 LP", "1 LP"},  {"QStatus", "1A", "1A"},
      {"Pos", "ABC", "ABC"},                           // neither begins nor ends with a digit
      {"Pos", "", ""},         {"Pos", "t12", "t12"},  // case-sensitive letters
  };
  for (const auto& C : Cases) EXPECT_EQ(StripCellMarkers(C.Title, C.In), C.Out) << C.Title << " " << C.In;
}

TEST(GridClipboard, RowsJoinedByOneCarriageReturnWithoutOneAfterTheLast) {
  const TCells Grid({{"Pos", "Name", "Hide", "Best"}, {"1P", "12P", "x", "1:23.4T"}, {"2", "ABC", "y", "9K"}},
                    {20, 80, 0, 60});
  // An empty separator stands for a tab. With the flag set, 1:23.4T and 9K lose their letters,
  // while 1P in column zero and 12P under "Name" keep theirs.
  EXPECT_EQ(GridClipboardText(Grid, true, ""), "Pos\tName\tBest\r1P\t12P\t1:23.4\r2\tABC\t9");
  EXPECT_EQ(GridClipboardText(Grid, false, ";"), "Pos;Name;Best\r1P;12P;1:23.4T\r2;ABC;9K");
  // The separator follows every shown column but the grid's last one, even
  // when that last one is hidden.
  const TCells LastHidden({{"a", "b"}}, {10, 0});
  EXPECT_EQ(GridClipboardText(LastHidden, false, ","), "a,");
}

class DatasetTextTest : public ::testing::Test {
 protected:
  // The fields must be defined before CreateTable, and their order is the column order in the
  // expected texts.
  void SetUp() override {
    Db.Open();
    Table.SetInMemory(true);
    Table.AddFieldDef("Number", DbFieldType::Text, 8);
    Table.AddFieldDef("Laps", DbFieldType::Int32);
    Table.AddFieldDef("LastLap", DbFieldType::Float);
    Table.AddFieldDef("TOD", DbFieldType::Float);
    Table.AddFieldDef("TopSpeed", DbFieldType::Float);
    Table.AddFieldDef("P", DbFieldType::Text);
    Table.CreateTable();
    Table.Open();
    // 83.456 seconds is 1:23.456, and 45296.5 is 12 * 3600 + 34 * 60 + 56.5, so 12:34:56.500. The
    // empty P here and the 7 below let the clipboard test tell filled-in positions from stored
    // ones.
    Add("12", 5, 83.456, 45296.5, 201.5, "");
    Add("=HACK()", 6, 0, 3600, 199.25, "7");
  }
  void Add(const char* Number, int Laps, double Last, double Tod, double Speed, const char* P) {
    Table.Insert();
    Table.Set("Number", Number);
    Table.Set("Laps", Laps);
    Table.Set("LastLap", Last);
    Table.Set("TOD", Tod);
    Table.Set("TopSpeed", Speed);
    Table.Set("P", P);
    Table.Post();
  }
  DbDatabase Db{"mem", ":memory:"};
  // Declared after Db, whose address it takes, so it is also destroyed before Db.
  DbTable Table{&Db, "Results"};
};

TEST_F(DatasetTextTest, CsvEndsEveryLineWithACommaAndWritesTodAsTimeOfDay) {
  TDbTableDataset D(Table);
  // Only TOD is turned into a time here; LastLap stays the plain number 83.456.
  EXPECT_EQ(DatasetCsvText(D),
            "Number,Laps,LastLap,TOD,TopSpeed,P,\r\n"
            "12,5,83.456,12:34:56.500,201.5,,\r\n"
            "'=HACK(),6,0,01:00:00.000,199.25,7,\r\n");
  // The CSV export leaves the dataset at its end, unlike the clipboard export, which restores the
  // record.
  EXPECT_TRUE(D.Eof());
  EXPECT_TRUE(ExportDatasetCsv(nullptr, "/nonexistent/x"));  // no dataset: nothing happens
}

TEST_F(DatasetTextTest, ClipboardFormatsTimesByLabelAndNumbersEmptyPositions) {
  TDbTableDataset D(Table);
  D.SetDisplayLabel("LastLap", "Last Lap");
  // Starting on the second record shows that the export still begins with the first.
  Table.SetRecNo(2);
  // Laps hidden; with the times flag "Last Lap" becomes a time, "TopSpeed"
  // (starts with T) and the speed stay numbers, TOD is always a time.
  EXPECT_EQ(DatasetClipboardText(D, {40, 0, 40, 40, 40, 40}, true, 3),
            "Number\tLast Lap\tTOD\tTopSpeed\tP\t\r\n"
            "12\t1:23.456\t12:34:56.500\t201.5\t1\t\r\n"
            "=HACK()\t0.000\t1:00:00.000\t199.25\t7\t");
  EXPECT_EQ(Table.RecNo(), 2) << "the position is kept";
  // An empty width list hides nothing, so Laps is back. The title line with its line end takes 38
  // characters, and the remaining two are the 12 that opens the first row.
  EXPECT_EQ(DatasetClipboardText(D, {}, false, 3).substr(0, 40), "Number\tLaps\tLast Lap\tTOD\tTopSpeed\tP\t\r\n12");
}

}  // namespace
