// The spreadsheet link's rules on the in-memory spreadsheet: the cells of
// "Populate CELLS" and the workbook load's captions, messages and the
// workbook it attaches.
#include <gtest/gtest.h>

#include <map>

#include "platform/sheet/FakeSpreadsheet.h"
#include "windows/spreadsheet/core/SpreadsheetLink.h"

namespace {

TEST(SpreadsheetLinkCells, PopulateCellsPutsTheFieldsRightOfTheLapCell) {
  struct TCase {
    const char* Lap;
    const char* Edit;
    const char* Cell;
  } Cases[] = {{"C5", "edtDriverCell", "D5"},     {"C5", "edtPitOutTimeCELL", "S5"}, {"A1", "edtPitStatusCELL", "O1"},
               {"A1", "edtLapTimeCell", "C1"},    {"Y2", "edtPitOutTimeCELL", "AO2"}, {"b12", "edtTODCell", "G12"}};
  for (const auto& C : Cases) {
    std::map<std::string, std::string> Got;
    for (const auto& [E, T] : AutoPopulateCells(C.Lap)) Got[E] = T;
    EXPECT_EQ(Got.size(), 16u);
    EXPECT_EQ(Got[C.Edit], C.Cell) << C.Lap << " " << C.Edit;
    EXPECT_EQ(Got.count("edtP2PCell"), 0u);
    EXPECT_EQ(Got.count("edtTireCell"), 0u);
  }
}

struct SpreadsheetLinkLoad : ::testing::Test {
  TFakeSpreadsheet Calc;
  std::vector<std::string> Shown;  // captions and messages in their order
  TLoadView View{[this](const std::string& C) { Shown.push_back("caption: " + C); },
                 [this](const std::string& M) { Shown.push_back("message: " + M); }};
  void SetUp() override {
    Calc.AddFile("/w/laps.ods", {"Laps", "Stints", "Pits"});
    Calc.AddFile("/w/other.ods", {"Other"});
  }
  size_t Count(const std::string& Call) const {
    size_t N = 0;
    for (const auto& C : Calc.Calls) N += C.rfind(Call, 0) == 0;
    return N;
  }
};

TEST_F(SpreadsheetLinkLoad, AnOpenWorkbookIsAttachedWithoutOpeningItAgain) {
  Calc.OpenByUser("/w/laps.ods");
  const TLoadResult R = LoadWorkbookInto(Calc, "/w/laps.ods", View);
  EXPECT_EQ(Shown, (std::vector<std::string>{"caption: Try connecting to Excel Application.",
                                             "caption: laps.ods already opened. Connecting to Excel Application.",
                                             "caption: Connected to Excel Application, laps.ods."}));
  EXPECT_EQ(Count("Open"), 0u);
  ASSERT_TRUE(R.Workbook);
  EXPECT_EQ(R.Sheets, (std::vector<std::string>{"Laps", "Stints", "Pits"}));
  EXPECT_TRUE(Calc.Visible);
}

TEST_F(SpreadsheetLinkLoad, AClosedWorkbookIsOpenedAndAnotherActiveOneIsAttached) {
  const TLoadResult R = LoadWorkbookInto(Calc, "/w/laps.ods", View);
  EXPECT_EQ(Shown[1], "caption: laps.ods not opened. Opening workbook.");
  EXPECT_EQ(Count("Open"), 1u);
  EXPECT_EQ(R.Workbook->FileName(), "laps.ods");
  Calc.OpenByUser("/w/other.ods");
  EXPECT_EQ(LoadWorkbookInto(Calc, "/w/laps.ods", View).Sheets, (std::vector<std::string>{"Other"}));
}

TEST_F(SpreadsheetLinkLoad, RefusalsStopWhereThePartsSay) {
  // A failed connection is told and the load goes on.
  Calc.FailNext("Connect");
  Calc.Connected = true;
  Calc.OpenByUser("/w/laps.ods");
  EXPECT_TRUE(LoadWorkbookInto(Calc, "/w/laps.ods", View).Workbook);
  EXPECT_EQ(Shown[1], "caption: Failed connection to Excel Application.");
  // The driver's reason comes before the stated text.
  EXPECT_EQ(Shown[2], "message: Connect was refused. This version of Excel not supported.");
  // Making it visible refused: the message, nothing attached.
  Shown.clear();
  Calc.FailNext("MakeVisible");
  const TLoadResult Refused = LoadWorkbookInto(Calc, "/w/laps.ods", View);
  EXPECT_TRUE(Refused.Refused);
  EXPECT_FALSE(Refused.Workbook);
  EXPECT_EQ(Shown.back(), "message: MakeVisible was refused. Please make sure Excel is not in Interactive Mode.");
  // Listing the sheets failed: the error for the window to show.
  Calc.FailNext("Sheet");
  const TLoadResult Unlisted = LoadWorkbookInto(Calc, "/w/laps.ods", View);
  EXPECT_FALSE(Unlisted.Workbook);
  EXPECT_EQ(Unlisted.Error, "Sheet was refused.");
  // No workbook at all: the open fails silently, attaching fails.
  Calc.CloseByUser("/w/laps.ods");
  const TLoadResult None = LoadWorkbookInto(Calc, "/w/missing.ods", View);
  EXPECT_FALSE(None.Workbook);
  EXPECT_FALSE(None.Error.empty());
}

}  // namespace
