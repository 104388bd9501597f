// The lap chart's cells over a generated race: every lap's running order
// with its markers, the leader's lap in progress, the class filters closing
// the gaps, the details of a cell, the looks of the markers and the
// highlights.
#include "LapChartCoreFixture.h"

#include <set>

#include "model/CompetitorRecords.h"
#include "model/LiveCars.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "common/TimeText.h"
#include "windows/lapchart/core/LapChartGrid.h"

namespace {

// Checks the lap chart's cells, captions, details and looks against the live model they are drawn
// from. The set-up decodes a whole race of five laps and twelve cars, so a test can call
// BuildLapChart at once and hold the result against PerLapOrder, PositionOrder and the competitor
// records. Tests that read or change this shared model keep FeedBufferLock to their end, and the
// base class's reset drops their changes. The two tables of markers and looks work on hand-made
// laps and cells instead.
class LapChartGridTest : public LapChartCoreTest {
 protected:
  void SetUp() override {
    LapChartCoreTest::SetUp();
    // The base set-up has to come first, since it empties the model and opens the session file.
    // Without a number of seconds, Feed runs until the race is finished.
    TRaceGenerator Race(SmallRace(5, 12));
    Feed(Race);
  }
  static const TCompetitorInfo& CarOf(const std::string& Number) {
    for (const TCompetitorInfo& C : LiveCompetitors)
      if (C.Number == Number) return C;
    // An unknown number gets this shared blank record; being static, it outlives the call and the
    // returned reference stays valid.
    static const TCompetitorInfo None;
    return None;
  }
};

TEST_F(LapChartGridTest, EveryLapShowsItsRunningOrderWithTheMarkersOfTheCarsLaps) {
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  ASSERT_EQ(LiveSession.RunType, "R");
  const TLapChart C = BuildLapChart({});
  ASSERT_TRUE(C.Race);
  const TCompetitorInfo& Leader = LiveCompetitors[static_cast<size_t>(PositionOrder[1].CompetitorIndex)];
  EXPECT_EQ(C.LeaderLap, Leader.Laps + 1);
  EXPECT_EQ(LiveSession.LeaderLap, Leader.Laps + 1);
  // The lap in progress counts as the leader's lap and the columns start at lap 0: a leader with 5
  // laps done gives LeaderLap 6 and 7 columns, 0 to 6.
  ASSERT_EQ(C.Laps.size(), static_cast<size_t>(C.LeaderLap) + 1);
  // The last column, the leader's lap in progress, has no order yet.
  EXPECT_TRUE(C.Laps.back().empty());
  int Pits = 0, Down = 0;
  for (size_t K = 0; K + 1 < C.Laps.size(); ++K) {
    const auto& Order = PerLapOrder[K];
    size_t Row = 0;
    for (size_t L = 1; L < Order.size(); ++L) {
      if (Order[L].Number.empty()) continue;
      // Row moves on only for filled entries of the order, so the cells must follow each other
      // without gaps. A failure has to end the test here, because the next line indexes with Row.
      ASSERT_LT(Row, C.Laps[K].size()) << "lap " << K;
      const TLapChartCell& Cell = C.Laps[K][Row++];
      const TCompetitorInfo& Car = CarOf(Order[L].Number);
      // A car placed in the order but without a record of lap K still takes up a row, with an
      // empty cell.
      if (K >= Car.LapTimes.size()) {
        EXPECT_TRUE(Cell.Text.empty());
        continue;
      }
      EXPECT_EQ(Cell.Car, Order[L].Number);
      EXPECT_EQ(Cell.Text, LapChartCellText(Cell.Car, Order[L].TrackStatus, &std::as_const(Car.LapTimes)[K]));
      EXPECT_TRUE(Cell.Text.starts_with(Cell.Car));
      // The search starts behind the car number, so a P in the number itself is not counted as a
      // stop.
      Pits += Cell.Text.find('P', Cell.Car.size()) != std::string::npos;
      Down += Cell.Text.ends_with("-");
    }
    EXPECT_EQ(Row, C.Laps[K].size());
  }
  EXPECT_GT(Pits, 0);  // the race's stops at half distance
  (void)Down;
}

TEST_F(LapChartGridTest, MarkedTextsTable) {
  TLapTimes Track, Pit, Down;
  // The class leader's lap is 4 for the three of them; only Down, on lap 3, is behind and earns
  // the "-".
  Track.Lap = Pit.Lap = 4;
  Down.Lap = 3;
  Track.LapStatus = Down.LapStatus = "T";
  Pit.LapStatus = "P";
  Track.ClassLeaderLap = Pit.ClassLeaderLap = 4;
  Down.ClassLeaderLap = 4;
  // The text is put together as number, flag letter, P for a pit lap, then "-". Green or no flag
  // adds nothing, flag C is written as K, and a missing lap empties the text, number included.
  const struct {
    const char* Number;
    const char* Flag;
    const TLapTimes* Lap;
    const char* Text;
  } Cases[] = {{"7", "G", &Track, "7"},   {"7", "Y", &Track, "7Y"},   {"K9", "R", &Pit, "K9RP"},
               {"7", "C", &Down, "7K-"},  {"7", "K", &Track, "7K"},   {"7", "", &Pit, "7P"},
               {"7", "G", nullptr, ""}};
  for (const auto& C : Cases) EXPECT_EQ(LapChartCellText(C.Number, C.Flag, C.Lap), C.Text) << C.Text;
}

TEST_F(LapChartGridTest, ClassFiltersShowOnlyTheirCarsAndCloseTheGaps) {
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  const TLapChart All = BuildLapChart({});
  const std::string Class = LiveCompetitors.front().ClassName;
  ASSERT_FALSE(Class.empty());
  TLapChartFilter Exclude;
  Exclude.ExcludeOtherClasses = true;
  Exclude.TeamClassName = Class;
  TLapChartFilter Menu;
  Menu.ByClassMenu = true;
  Menu.ClassChecked = [&](const std::string& C) { return C == Class; };
  // Both filters ask for the same class by different routes, so one expectation serves them both.
  for (const TLapChartFilter& F : {Exclude, Menu}) {
    const TLapChart C = BuildLapChart(F);
    for (size_t K = 0; K < C.Laps.size(); ++K) {
      std::vector<std::string> Expected;
      for (const TLapChartCell& Cell : All.Laps[K])
        if (!Cell.Car.empty() && CarOf(Cell.Car).ClassName == Class) Expected.push_back(Cell.Car);
      std::vector<std::string> Shown;
      for (const TLapChartCell& Cell : C.Laps[K])
        if (!Cell.Car.empty()) Shown.push_back(Cell.Car);
      EXPECT_EQ(Shown, Expected) << "lap " << K;
    }
  }
}

TEST_F(LapChartGridTest, OutsideRacesNothingIsBuiltAndTheFloatingCaptionSaysSo) {
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  const TLapChart Race = BuildLapChart({});
  EXPECT_EQ(LapChartCaption(Race, false, "x"), "Lap Chart");
  EXPECT_TRUE(LapChartCaption(Race, true, "x").starts_with("Lap Chart [" + LiveSession.SessionCode + " at "));
  // Only the run type changes here. The laps stay in the model, so the empty chart below comes
  // from the type alone.
  LiveSession.RunType = "Q";
  const TLapChart Q = BuildLapChart({});
  EXPECT_FALSE(Q.Race);
  EXPECT_TRUE(Q.Laps.empty());
  EXPECT_EQ(LapChartCaption(Q, true, "Lap Chart"), "Lap Chart only valid for Race Sessions");
  EXPECT_EQ(LapChartCaption(Q, false, "Lap Chart"), "Lap Chart");
}

TEST_F(LapChartGridTest, DetailsNameTheCarTheLeaderAndTheCarShownAbove) {
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  LiveSession.TimeFactor = 1;
  LiveSession.Decimals = 3;
  const TLapChart C = BuildLapChart({});
  // Column 1 is lap 0 and rows count from 1, so lap 2 is column 3 and its leader is in row 1.
  const int32_t Col = 3;  // lap 2
  const TLapChartCell* Second = C.At(Col, 2);
  const TLapChartCell* First = C.At(Col, 1);
  ASSERT_TRUE(Second && First);
  const TLapChartDetails D = LapChartDetails(C, Col, 2);
  EXPECT_EQ(D.Nr, Second->Car);
  EXPECT_EQ(D.Lap, "2");
  EXPECT_EQ(D.Leader, PerLapOrder[2][1].Number);
  EXPECT_EQ(D.CarInFront, First->Car);
  const TLapTimes& Lap = std::as_const(CarOf(Second->Car).LapTimes)[2];
  // Elapsed times are in thousandths of a second, and the gap is measured to the car shown one row
  // up.
  EXPECT_EQ(D.GapBehind, FormatSeconds((Lap.ElapsedTime - First->Elapsed) / 1000.0, true, 3));
  EXPECT_EQ(D.Driver, Lap.Driver);
  const TLapChartDetails Top = LapChartDetails(C, Col, 1);
  EXPECT_TRUE(Top.CarInFront.empty());
  EXPECT_TRUE(LapChartDetails(C, Col, 99).Nr.empty());
}

TEST_F(LapChartGridTest, LooksOfMarkersAndHighlights) {
  TLapChartPaint P;
  P.WindowColor = 0x00FFFFFF;
  P.ShadeColor = 0x00C0C0C0;
  P.TeamCars = "7,12";
  P.TeamCarNumber = "7";
  P.HighlightColor = 0x00FF8000;
  P.TeamCarColor = 0x000080FF;
  P.PitColor = 0x00FF0000;
  constexpr TColor Yellow = 0x0000FFFF;
  // The low byte of a colour is red. Car 12 is only in the team list: bold in any case, coloured
  // only when team cars are highlighted. Car 7 is also the team car number and has its own colour.
  // On yellow, a highlight is brightened, while for the team car the yellow itself is darkened.
  const struct {
    const char* Name;
    TLapChartCell Cell;
    const char* Highlight;
    bool HighlightTeam;
    TColor Background;
    bool Bold, TopLine, Pit;
  } Cases[] = {
      {"plain", {"9", "9"}, "", false, 0x00FFFFFF, false, false, false},
      {"yellow", {"9Y", "9"}, "", false, Yellow, false, false, false},
      {"black", {"9K", "9"}, "", false, 0, false, false, false},
      {"red", {"9R", "9"}, "", false, 0x000000FF, false, false, false},
      {"number with a marker letter", {"K9", "K9"}, "", false, 0x00FFFFFF, false, false, false},
      {"pit and down", {"9P-", "9"}, "", false, 0x00FFFFFF, false, true, true},
      {"highlighted", {"9", "9"}, "9", false, 0x00FF8000, false, false, false},
      {"highlighted on yellow", {"9Y", "9"}, "9", false, AddBrightness(0x00FF8000, 25), false, false, false},
      {"team car", {"7", "7"}, "", false, 0x000080FF, true, false, false},
      {"team car on yellow", {"7Y", "7"}, "", false, DarkenColor(Yellow, 50), true, false, false},
      {"followed car", {"12", "12"}, "", true, 0x00FF8000, true, false, false},
      {"followed car unmarked", {"12", "12"}, "", false, 0x00FFFFFF, true, false, false},
  };
  for (const auto& C : Cases) {
    P.HighlightCar = C.Highlight;
    P.HighlightTeamCars = C.HighlightTeam;
    const TLapChartLook L = LapChartCellLook(P, 1, C.Cell, {});
    EXPECT_EQ(L.Background, C.Background) << C.Name;
    EXPECT_EQ(L.Bold, C.Bold) << C.Name;
    EXPECT_EQ(L.TopLine, C.TopLine) << C.Name;
    EXPECT_EQ(L.PitFrame, C.Pit) << C.Name;
    EXPECT_EQ(L.Text, C.Cell.Car) << C.Name;
    EXPECT_EQ(L.TextColor, ContrastColor(L.Background, 0)) << C.Name;
  }
  // Row bands: the second band shaded.
  P.HighlightCar.clear();
  // With bands of two rows, row 2 still belongs to the plain first band and row 3 opens the shaded
  // second one.
  P.RowsToShade = 2;
  EXPECT_EQ(LapChartCellLook(P, 2, {"9", "9"}, {}).Background, 0x00FFFFFFu);
  EXPECT_EQ(LapChartCellLook(P, 3, {"9", "9"}, {}).Background, 0x00C0C0C0u);
}

}  // namespace
