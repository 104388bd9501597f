// The quick print's numbers and texts: copies and font size as the lists
// give them, the map's place beside the trap speed grid, the maps' heights,
// the foot line's room and the closing message.
#include <gtest/gtest.h>

#include "common/DateTime.h"
#include "windows/quickprint/core/QuickPrintPlan.h"

namespace {

TEST(QuickPrintPlanTest, CopiesAndFontSizeFromTheLists) {
  struct TCase {
    std::string Text;
    std::optional<int32_t> Copies;
    bool Chosen;
    int32_t FontSize;
  } const Cases[] = {
      {"1", 1, true, 1},      {"10", 10, true, 10},         {"2.5", std::nullopt, true, 0},
      {"x", std::nullopt, true, 0}, {"", std::nullopt, true, 0}, {"Auto", std::nullopt, true, 0},
      {"12", 12, false, 0},  // typed, not chosen: automatic
  };
  for (const TCase& C : Cases) {
    EXPECT_EQ(QuickPrintCopies(C.Text), C.Copies) << C.Text;
    EXPECT_EQ(QuickPrintFontSize(C.Text, C.Chosen), C.FontSize) << C.Text;
  }
}

TEST(QuickPrintPlanTest, TheMapBesideTheTrapGrid) {
  const TPrintPage Page{1000, 1400, 20, 30};
  const int32_t H = 40;
  struct TCase {
    const char* Name;
    int32_t GridRight, TopBefore, Y;
    TMapBesideGrid Want;
  } const Cases[] = {
      // Only the trap grid printed: the map starts at 1 + H, not below the head line.
      {"first report", 600, 1, 900, {false, 610, 1 + H, 390, 900 - 1 - H, 900}},
      // The grid went on to a new page: the map from the page's top.
      {"grid on a new page", 600, 1200, 500, {false, 610, 30 + H, 390, 500 - 30 - H, 500}},
      // Less than a fifth of the page right of the grid: a page of its own.
      {"too wide", 801, 1, 900, {true, 20, 30 + 2 * H, 980, 1400 - 30 - 2 * H, 1400}},
      // Exactly a fifth left: beside the grid.
      {"a fifth left", 790, 100, 900, {false, 800, 100 + H, 200, 900 - 100 - H, 900}},
  };
  for (const TCase& C : Cases) {
    const TMapBesideGrid M = QuickPrintMapBesideGrid(Page, C.GridRight, 10, C.TopBefore, C.Y, H);
    EXPECT_EQ(M.OwnPage, C.Want.OwnPage) << C.Name;
    EXPECT_EQ(M.X, C.Want.X) << C.Name;
    EXPECT_EQ(M.Top, C.Want.Top) << C.Name;
    EXPECT_EQ(M.Width, C.Want.Width) << C.Name;
    EXPECT_EQ(M.Height, C.Want.Height) << C.Name;
    EXPECT_EQ(M.Y, C.Want.Y) << C.Name;
  }
}

TEST(QuickPrintPlanTest, EachJobOfACommandGetsAFileOfItsOwn) {
  const struct {
    const char* Chosen;
    int32_t Job;
    const char* File;
  } Cases[] = {
      {"/out/Race.pdf", 1, "/out/Race.pdf"},     // the first job keeps the chosen name
      {"/out/Race.pdf", 2, "/out/Race-2.pdf"},
      {"/out/Race.pdf", 12, "/out/Race-12.pdf"},
      {"/out/v1.2/Race", 3, "/out/v1.2/Race-3"},  // no extension; a dot in a folder's name stays
      {"Race.pdf", 2, "Race-2.pdf"},             // no folder
      {"", 2, ""},                               // not printing to a file
  };
  for (const auto& C : Cases) EXPECT_EQ(QuickPrintJobFile(C.Chosen, C.Job), C.File) << C.Chosen << " " << C.Job;
}

TEST(QuickPrintPlanTest, HeightsFootLineTitleAndMessage) {
  EXPECT_EQ(QuickPrintMapHeight(1401, 30, 40, true), 700 - 30 - 120);
  EXPECT_EQ(QuickPrintMapHeight(1401, 30, 40, false), 1401 - 30 - 120);
  EXPECT_TRUE(QuickPrintFootFits(1369, 1400, 30));
  EXPECT_FALSE(QuickPrintFootFits(1370, 1400, 30));  // at page height - top offset: no foot line
  EXPECT_FALSE(QuickPrintFootFits(1400, 1400, 30));
  EXPECT_EQ(QuickPrintDoneText(0), "0 Reports Printed.");
  EXPECT_EQ(QuickPrintDoneText(3), "3 Reports Printed.");
  EXPECT_EQ(QuickPrintDoneText(1, {"/out/QP.pdf", "/out/QP-2.pdf"}, {"Best Lap Times [F4]: the job was cancelled"}),
            "1 Reports Printed.\nWritten: /out/QP.pdf\nWritten: /out/QP-2.pdf\n"
            "Not printed: Best Lap Times [F4]: the job was cancelled.");
  const double At = EncodeDate(2026, 3, 14) + (13 * 3600 + 5 * 60 + 9) / 86400.0;
  EXPECT_EQ(QuickPrintTitle("F3 - Lap Times", "12 Hours", "Sebring", At),
            "F3 - Lap Times 12 Hours-Sebring (Printed at:2026-03-14 13:05:09)");
}

}  // namespace
