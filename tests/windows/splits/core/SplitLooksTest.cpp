// The split analysis grid's looks and clicks: shading bands, team cars,
// class colours, the session best group, the heat map's rows, the title
// double click's sort and the average prompt.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "windows/splits/core/SplitAnalysis.h"
#include "windows/splits/core/SplitLooks.h"

namespace {

// Checks the functions that decide how a grid cell looks and what a title click or a prompt answer
// means, using fixed inputs with no session or database. The titles below imitate a grid with one
// section and serve both the look tests and the sort tests: columns 1 to 7 are fixed, 8 to 13
// belong to the section, and two more follow. Small made-up colour numbers let an expected value
// tell which rule won.
const std::vector<std::string> kSplitsLookTitles = {"",    "Pos",   "Nr",  "Class", "Driver",  "Theoretical",
                                                    "Delta", "FL-OL", "S01", "Delta", "R01",     "Lap",
                                                    "Elapsed", "TOD", "Rating", "Engine"};

TEST(SplitsLooks, ShadingAndTeamCars) {
  TSplitPaint P;
  P.WindowColor = 1;
  P.ShadedColor = 2;
  P.RowsToShade = 2;
  // The order in the list matters: the first car gets the team colour, the larger font and bold,
  // while the other one gets the highlight colour alone.
  P.TeamCars = "12,7";
  P.TeamCarColor = 3;
  P.HighlightColor = 4;
  P.GrowFont = 2;
  P.BoldFont = true;
  struct Case {
    int32_t Row;
    const char* Car;
    uint32_t Background;
    // Bands of two rows take turns: rows 1 and 2 are plain, 3 and 4 shaded, 5 plain again. Cars
    // "1" and "2" show that a number must match a whole list entry, not a part of "12".
    int32_t Grow;
  } Cases[] = {{1, "5", 1, 0}, {2, "5", 1, 0}, {3, "5", 2, 0}, {4, "5", 2, 0}, {5, "5", 1, 0},
               {1, "12", 3, 2}, {3, "7", 4, 0}, {3, "1", 2, 0}, {1, "2", 1, 0}};
  for (const Case& C : Cases) {
    SCOPED_TRACE(std::string("row ") + std::to_string(C.Row) + " car " + C.Car);
    const TSplitCellLook L = SplitCellLook(P, kSplitsLookTitles, 5, C.Row, C.Car, {}, "", std::nullopt);
    EXPECT_EQ(L.Background, C.Background);
    EXPECT_EQ(L.FontGrow, C.Grow);
    EXPECT_EQ(L.Bold, C.Grow > 0);
  }
}

TEST(SplitsLooks, CarColoursClassColumnsAndTheSessionBestGroup) {
  TSplitPaint P;
  P.WindowColor = 1;
  P.SessionBestColor = 9;
  P.TeamCars = "12";
  P.TeamCarColor = 3;
  P.CarColorRows = true;
  P.DefaultCarColor = 100;
  // The second value equals DefaultCarColor, so the row counts as having no colour of its own. The
  // last value, 50, is what the class and driver columns show.
  TSplitCarColors Known{true, 100, 0, 50};
  TSplitCarColors Painted{true, 60, 70, 50};
  struct Case {
    const char* Name;
    int32_t Col;
    const char* Car;
    TSplitCarColors Colors;
    const char* Rank;
    uint32_t Background;
  } Cases[] = {
      {"default colours keep the shading", 5, "5", Known, "", 1},
      {"own colours", 5, "5", Painted, "", 60},
      {"class column", 3, "5", Known, "", 50},
      {"driver column", 4, "5", Painted, "", 50},
      {"team car keeps its colour in the class column", 3, "12", Known, "", 3},
      {"rank 1 paints the group", 8, "5", Known, "1", 9},
      {"rank 1 paints the rank cell", 10, "5", Known, "1", 9},
      {"rank 2 does not", 9, "5", Known, "2", 1},
      {"fixed columns never", 6, "5", Known, "1", 1},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(SplitCellLook(P, kSplitsLookTitles, C.Col, 1, C.Car, C.Colors, C.Rank, std::nullopt).Background,
              C.Background);
  }
  // The session best colour would apply here, as the rank is 1, but a heat map colour replaces it.
  EXPECT_EQ(SplitCellLook(P, kSplitsLookTitles, 8, 1, "5", Known, "1", 77u).Background, 77u) << "heat map last";
  EXPECT_EQ(SplitCellLook(P, kSplitsLookTitles, 9, 1, "5", Known, "", std::nullopt).Align, TSplitAlign::Right);
  EXPECT_EQ(SplitCellLook(P, kSplitsLookTitles, 4, 1, "5", Known, "", std::nullopt).Align, TSplitAlign::Left);
}

TEST(SplitsLooks, HeatMapRows) {
  const std::pair<double, uint32_t> Rows[] = {
      {-100, 0x0000FF}, {-10, 0x0045FF}, {-5, 0x008CFF}, {-2, 0x00A5FF}, {-1, 0x00D7FF}, {-0.5, 0x00FFFF},
      {-0.0000001, 0x800080}, {0, 0x98FB98}, {0.5, 0x32CD32}, {1, 0x00FF00}, {2, 0x7FFF00}, {5, 0x9AFA00},
      {10, 0x008000}, {100, 0x006400}};
  ArrayOfHeatMap Scale;
  for (const auto& [T, C] : Rows) {
    THeatMap H;
    H.Threshold = T;
    H.Color = C;
    Scale.push_back(H);
  }
  struct Case {
    double Percent;
    int32_t Row;
  } Cases[] = {{0, 6}, {0.3, 7}, {-15, 0}, {-0.7, 4}, {150, 13}, {3, 10}};
  for (const Case& C : Cases) EXPECT_EQ(SplitHeatRow(Scale, C.Percent), C.Row) << C.Percent;
  EXPECT_EQ(Scale[static_cast<size_t>(SplitHeatRow(Scale, 0.3))].Color, 10025880u);
  EXPECT_EQ(Scale[static_cast<size_t>(SplitHeatRow(Scale, -15))].Color, 255u);
  // An empty scale has no row to offer, so the answer is -1 and must not be used as an index.
  EXPECT_EQ(SplitHeatRow({}, 1), -1);
}

TEST(SplitsClicks, TitleDoubleClicksSort) {
  // The last two arguments are the first section column and the columns per section. Column 12
  // lies in section (12 - 8) / 6 = 0, so it sorts by the title at column 8, "S01". An empty result
  // means that the column does not sort.
  EXPECT_EQ(SplitSortFieldOf(kSplitsLookTitles, 1, 8, 6), "Rank");
  EXPECT_EQ(SplitSortFieldOf(kSplitsLookTitles, 6, 8, 6), "LapTime");
  EXPECT_EQ(SplitSortFieldOf(kSplitsLookTitles, 7, 8, 6), "");
  EXPECT_EQ(SplitSortFieldOf(kSplitsLookTitles, 0, 8, 6), "");
  EXPECT_EQ(SplitSortFieldOf(kSplitsLookTitles, 12, 8, 6), "S01");
  EXPECT_EQ(SplitSortFieldOf(kSplitsLookTitles, 14, 8, 6), "") << "Rating";
}

TEST(SplitsClicks, AveragePromptAnswers) {
  struct Case {
    double Before;
    const char* Answer;
    double After;
    // A percentage becomes a fraction, with spaces ignored. A negative number turns averaging off
    // and sets the count to 1. Text that is empty or not a number keeps the earlier count and
    // leaves averaging on.
    bool On;
  } Cases[] = {{3, "50%", 0.5, true}, {0.5, "3", 3, true}, {3, "-2", 1, false},
               {3, "abc", 3, true},   {3, " 25 % ", 0.25, true}, {0.5, "", 0.5, true}};
  for (const Case& C : Cases) {
    double Count = C.Before;
    EXPECT_EQ(SplitAverageAnswer(C.Answer, Count), C.On) << C.Answer;
    EXPECT_DOUBLE_EQ(Count, C.After) << C.Answer;
  }
  // The offer follows the same split as the count: values up to 1 are shown as percentages, so 1
  // reads "100%", and larger ones as plain counts.
  EXPECT_EQ(SplitAverageOffer(0.5), "50%");
  EXPECT_EQ(SplitAverageOffer(3), "3");
  EXPECT_EQ(SplitAverageOffer(1), "100%");
}

}  // namespace
