// The pit windows window offscreen: a pass of its timer fills the table and
// draws the chart (sampled at a window bar, a current-lap circle and a
// driver hatch), the chart copied as a picture, the fuel box on a mouse
// release answered by a scripted box, the double click's fuel page, and the
// menu checks kept in its settings.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QTest>

#include "model/ColorSettings.h"
#include "model/FeedBuffer.h"
#include "model/LiveCars.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveView.h"
#include "model/Settings.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/Controls.h"
#include "platform/ui/StringGrid.h"
#include "tests/support/RecordedFeed.h"
#include "tests/support/WidgetFixture.h"
#include "windows/pitwall/PitWindowsChart.h"
#include "windows/pitwall/PitWindowsWindow.h"

namespace {

// Handed to the window through the TeamCarColor hook and looked for again in the chart as
// QColor(0, 255, 0).
constexpr TColor kPwTeam = 0x0000FF00;  // lime
constexpr TColor kPwForm = 0x00F0F0F0;

// Tests put cars into the live model with AddCar, build the window and call Pass, which does by
// hand what a feed update and one timer tick would do. Nothing waits for the real timer.
class PitWindowsWindowTest : public TWidgetTest {
 protected:
  void SetUp() override {
    TWidgetTest::SetUp();
    ResetSessionModel();
    LiveCompetitors.reserve(64);
    // In gallons: with 10 used since the stop, 18.5 - 10 = 8.5 are left, the "8.5 g" of the fuel
    // cell.
    FuelCapacity = 18.5;
    LiveSession.RunType = "R";
    LiveSession.TrackStatus = "G";
    LiveSession.TrackLength = 2.5;
    LiveSession.SessionLaps = 100;
    LiveSession.Decimals = 3;
    TeamCarNumbers = "7";
  }
  void TearDown() override {
    Window.reset();
    ResetSessionModel();
    // Copied after the reset, so the view session is cleared as well and nothing of this test
    // reaches the next one.
    ViewSession = LiveSession;
    TeamCarNumbers.clear();
    TeamCarInfo = TCompetitorInfo();
    TWidgetTest::TearDown();
  }
  TfrmPitWindows& NewWindow() {
    TfrmPitWindows::THooks H;
    H.Prompts = &Prompts;
    H.DataFolder = [this] { return DataDir + "/"; };
    H.TeamCarColor = [] { return kPwTeam; };
    H.FormColor = [] { return kPwForm; };
    H.ShowFuelPage = [this] { ++FuelPages; };
    Window = std::make_unique<TfrmPitWindows>(H);
    return *Window;
  }
  // A car in position Slot: Laps green laps, 10 gallons used by the last one.
  void AddCar(const std::string& Nr, int Slot, const std::string& Status) {
    TCompetitorInfo C;
    C.Number = Nr;
    C.LastName = "Car" + Nr;
    C.Laps = 40;
    C.CurrentLap = 41;
    C.ProjectedLaps = 60;
    C.Rank = Slot;
    C.Status = Status;
    C.ClassIndex = -1;
    C.FuelEconomyGreen = 3.25;
    C.FuelEconomyYellow = 7;
    C.FuelCapacity = 18.5;
    C.CarColor = 0x00804020;
    // Laps 0 to 40 need 41 entries, so that the index is the lap number.
    C.LapTimes.resize(41);
    for (int I = 0; I <= 40; ++I) {
      C.LapTimes[size_t(I)].TrackStatus = "G";
      // The driver changes after the stop on lap 20, which gives the chart two stints to draw.
      C.LapTimes[size_t(I)].Driver = I <= 20 ? "Ann" : "Ben";
      // Fuel used is a running sum since the stop: 0 up to lap 20, then half a gallon a lap, so
      // lap 40 has (40 - 20) * 0.5 = 10.
      C.LapTimes[size_t(I)].FuelUsed = I <= 20 ? 0 : (I - 20) * 0.5;
    }
    C.Drivers.resize(2);
    C.Drivers[0].DisplayName = "Ann";
    C.Drivers[1].DisplayName = "Ben";
    TSectionTimes S;
    S.Lap = 20;
    S.SectionTime = 30000;
    S.ElapsedTime = 1830000;
    C.PitStopList.push_back(S);
    C.LastPitLap = 20;
    LiveCompetitors.push_back(C);
    // The order grows as needed, so slots may be filled in any sequence; the entry then points at
    // the car just added.
    if (PositionOrder.size() <= size_t(Slot)) PositionOrder.resize(size_t(Slot) + 1);
    PositionOrder[size_t(Slot)].CompetitorIndex = int32_t(LiveCompetitors.size() - 1);
  }
  // Copies the live data to the view as a feed update would, then draws. The first car added is
  // taken as the team car, so add car 7 first, and add at least one car before calling this.
  void Pass(TfrmPitWindows& W) {
    {
      // The copies are made under the feed lock, which is released before the window draws.
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      ViewSession = LiveSession;
      TeamCarInfo = LiveCompetitors.front();
    }
    W.UpdateDisplay();
  }
  // The point is relative to the grid's viewport, where the mouse events are sent, so the cell
  // must be in view.
  QPoint CellCentre(TfrmPitWindows& W, int Col, int Row) { return W.sgdPitStops->CellRect(Col, Row).center(); }

  std::unique_ptr<TfrmPitWindows> Window;
  int FuelPages = 0;
};

TEST_F(PitWindowsWindowTest, TimerPassFillsTheTableAndDrawsTheChart) {
  AddCar("7", 1, "In Pit");
  AddCar("8", 2, "Active");
  TfrmPitWindows& W = NewWindow();
  // Switched on before the pass, since the driver hatch is one of the parts sampled below.
  W.Core().SetChecked("mnuDrawDriver", true);
  Show(W, 1000, 400);
  Pass(W);
  EXPECT_EQ(W.windowTitle(), "Pit Windows");
  EXPECT_EQ(W.sgdPitStops->Cell(1, 1), "7");
  EXPECT_EQ(W.sgdPitStops->Cell(4, 1), "8.5 g");
  EXPECT_EQ(W.sgdPitStops->Cell(6, 2), "20(20)");
  const QImage& I = W.ChartImage();
  ASSERT_FALSE(I.isNull());
  EXPECT_EQ(I.size(), W.imgPitWindows->size());
  const TPitChart& C = W.Core().Chart();
  const int Rh = C.rh;
  // The checks in the loop run only where a fitting element turns up. These flags make the test
  // fail when none does, and limit each check to the first match.
  bool SawBar = false, SawCircle = false, SawHatch = false;
  // Requests and Looks run in parallel: entry K of one describes the same element as entry K of
  // the other.
  for (size_t K = 0; K < C.Requests.size(); ++K) {
    const TPitWindowRequest& R = C.Requests[K];
    const TPitElementLook& L = C.Looks[K];
    // A bar of more than 60 pixels leaves its middle well clear of both ends.
    if (R.RegNr == "7" && L.Window && L.WinX2 - L.WinX1 > 60 && !SawBar) {
      SawBar = true;
      EXPECT_EQ(I.pixelColor((L.WinX1 + L.WinX2) / 2, R.Y + Rh / 2 + 2), QColor(0, 255, 0)) << "team car's window";
    }
    if (R.RegNr == "7" && L.Marker && !SawCircle) {
      SawCircle = true;
      // MarkerX is the centre and half a row height the radius, so this point lies 3 pixels inside
      // the left edge of the circle.
      EXPECT_EQ(I.pixelColor(L.MarkerX - Rh / 2 + 3, R.Y + Rh / 2), QColor(255, 0, 0)) << "In Pit: red";
    }
    if (R.RegNr == "8" && L.DriverBar && L.Hatch == TPitHatch::FDiagonal && !SawHatch) {
      SawHatch = true;
      int BrushPixels = 0, Other = 0;
      // Two pixels are left out on each side, so the edge of the bar does not count as background.
      for (int X = L.StintX1 + 2; X < L.StintX2 - 2; ++X)
        for (int Y = R.Y + 2; Y < R.Y + R.h - 2; ++Y)
          (I.pixelColor(X, Y) == ToQColor(L.StintBrush) ? BrushPixels : Other)++;
      // Both counts must be above zero: a solid bar would have no other pixels, an empty one no
      // brush pixels.
      EXPECT_GT(BrushPixels, 0);
      EXPECT_GT(Other, 0) << "a hatch leaves the background between its lines";
    }
  }
  EXPECT_TRUE(SawBar);
  EXPECT_TRUE(SawCircle);
  EXPECT_TRUE(SawHatch);
}

TEST_F(PitWindowsWindowTest, CopyChartPutsThePictureOnTheClipboard) {
  AddCar("7", 1, "Active");
  TfrmPitWindows& W = NewWindow();
  Show(W, 900, 300);
  Pass(W);
  // Cleared first, so the picture found below can only come from the menu item.
  QApplication::clipboard()->clear();
  W.MenuClick("mnuCopyCharttoClipboard");
  const QImage Copied = QApplication::clipboard()->image();
  ASSERT_FALSE(Copied.isNull());
  EXPECT_EQ(Copied.size(), W.ChartImage().size());
  EXPECT_EQ(Copied.pixelColor(3, 40), W.ChartImage().pixelColor(3, 40));
}

TEST_F(PitWindowsWindowTest, MouseReleaseOnTheFuelCellAsksForTheFuelInTheCar) {
  AddCar("7", 1, "Active");
  TfrmPitWindows& W = NewWindow();
  Show(W, 900, 300);
  Pass(W);
  // The box asks for the fuel in the car, while the lap stores the fuel used: 18.5 - 15 = 3.5
  // replaces the 10 of lap 40.
  Prompts.Expect(TPromptAnswer::Query("15"));
  // Column 4 of the first car's row holds the fuel; the click also makes that cell the active one.
  QTest::mouseClick(W.sgdPitStops->Viewport(), Qt::LeftButton, {}, CellCentre(W, 4, 1));
  ASSERT_EQ(Prompts.Asked().size(), 1u);
  EXPECT_EQ(Prompts.Asked()[0].Shown, "8.50");
  EXPECT_DOUBLE_EQ(LiveCompetitors[0].LapTimes[40].FuelUsed, 3.5);
  EXPECT_EQ(W.Core().ActiveCol, 4);
  EXPECT_EQ(W.Core().ActiveRow, 1);
}

TEST_F(PitWindowsWindowTest, DoubleClickOpensTheFuelPage) {
  AddCar("7", 1, "Active");
  TfrmPitWindows& W = NewWindow();
  Show(W, 900, 300);
  Pass(W);
  QTest::mouseDClick(W.sgdPitStops->Viewport(), Qt::LeftButton, {}, CellCentre(W, 0, 1));
  // The two clicks of a double click must open the page once, not twice.
  EXPECT_EQ(FuelPages, 1);
}

TEST_F(PitWindowsWindowTest, MenuHasThePartsItemsAndKeepsChecksInItsSettings) {
  TfrmPitWindows& W = NewWindow();
  for (const char* N :
       {"mnuDrawAllPitStops", "mnuDrawDriver", "mnuDrawPitLap", "mnuIncludeStintlength", "mnuShowAllPitWindows",
        "mnuUseIndividualMaxLaps", "mnuShadeRows", "mnuFullName", "mnuCarColorRows", "mnuPitWindowsExcludeOtherClasses",
        "mnuZoomInPitWindows", "mnuSetFont", "mnuCopyCharttoClipboard", "mnuCopyTabletoClipboard", "mnuDeletePitStop",
        "mnuDeleteLastPitStops", "mnuSetMinimumPitStopTime", "mnuRecalculate"})
    EXPECT_NE(W.Item(N), nullptr) << N;
  ASSERT_NE(W.Item("mnuDrawTireType"), nullptr);
  // The item exists but stays out of sight in a fresh window.
  EXPECT_FALSE(W.Item("mnuDrawTireType")->isVisible());
  EXPECT_EQ(W.Item("mnuDeleteLastPitStops")->text(), "Delete Last PitStops");
  // This check is on in a fresh window, so the trigger turns it off.
  W.Item("mnuFullName")->trigger();
  EXPECT_FALSE(W.Core().Checked("mnuFullName"));
  IniFile Ini(PathOf("main.ini"));
  // The settings stay in the Ini object, which is handed straight to the second window.
  W.SaveSettings(Ini);
  // The first window is destroyed here, so W must not be used from this line on. The new one
  // starts with the default, which shows that the later change comes from LoadSettings.
  TfrmPitWindows& Again = NewWindow();
  EXPECT_TRUE(Again.Core().Checked("mnuFullName"));
  Again.LoadSettings(Ini);
  EXPECT_FALSE(Again.Core().Checked("mnuFullName"));
  // The check is held in the core and shown by the menu item; loading has to set both.
  EXPECT_FALSE(Again.Item("mnuFullName")->isChecked());
}

TEST_F(PitWindowsWindowTest, ToggleShowAllCarsRebuildsTheRows) {
  AddCar("7", 1, "Active");
  AddCar("8", 2, "Active");
  TfrmPitWindows& W = NewWindow();
  Show(W, 900, 300);
  Pass(W);
  EXPECT_EQ(W.sgdPitStops->Cell(1, 2), "8");
  W.Item("mnuShowAllPitWindows")->trigger();
  EXPECT_FALSE(W.Core().Checked("mnuShowAllPitWindows"));
  // The toggle rebuilds the table by itself, before the next pass: the title row and the team car
  // remain.
  EXPECT_EQ(W.sgdPitStops->RowCount(), 2);
  Pass(W);
  EXPECT_EQ(W.sgdPitStops->Cell(1, 1), "7") << "the team car keeps its row";
  EXPECT_EQ(W.sgdPitStops->RowCount(), 2);
}

}  // namespace
