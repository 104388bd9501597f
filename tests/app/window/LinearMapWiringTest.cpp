// The linear map in the real main window: "Linear Map β" is enabled and
// toggles the window made at start-up, the crossing refresh redraws it
// while shown, and a saved "DockSite" puts it into the right side panel
// (at its width) or a tab site of the main window.
#include "MainWindowFixture.h"

#include <QAction>

#include "engine/input/MainCore.h"
#include "windows/frame/host/LayoutWidget.h"
#include "app/popups/ShellWindows.h"
#include "model/CompetitorRecords.h"
#include "model/FeedBuffer.h"
#include "model/LiveCars.h"
#include "model/LiveLaps.h"
#include "model/LiveView.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/Dock.h"
#include "windows/maps/linear/LinearMapWindow.h"
#include "windows/maps/window/TrackMapWindow.h"

namespace {

class LinearMapWiringTest : public TMainWindowTest {
 protected:
  void TearDown() override {
    CloseQuietly();
    TMainWindowTest::TearDown();
  }
  TfrmLinearMap* Window() {
    auto* L = dynamic_cast<TLayoutWidget*>(Main->Windows().Registry.Window("TfrmLinearMap"));
    return L ? dynamic_cast<TfrmLinearMap*>(L->Widget()) : nullptr;
  }
  static void AddCars() {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    LiveSession.TimeFactor = 1;
    CombinedOrder.assign(1, TScoreboard());
    PositionOrder.assign(1, TScoreboard());
    for (int I = 1; I <= 3; ++I) {
      TCompetitorInfo C;
      C.Number = C.CarNumber = std::to_string(I);
      C.Status = "Active";
      C.TrackPosition = I;
      C.GapOnTrack = 3000;
      LiveCompetitors.push_back(C);
      CombinedOrder.push_back({I - 1, 0});
      PositionOrder.push_back({I - 1, 0});
    }
  }
};

TEST_F(LinearMapWiringTest, TheMenuItemTogglesTheWindowAndCrossingsRedrawIt) {
  Seed("");
  Start({"-offline"});
  TfrmLinearMap* W = Window();
  ASSERT_NE(W, nullptr);
  EXPECT_FALSE(W->isVisible()) << "made hidden at start-up";
  QAction* Item = Action("mnuLinearMap");
  ASSERT_NE(Item, nullptr);
  EXPECT_TRUE(Item->isEnabled());
  EXPECT_TRUE(Main->MissingWindowOf("mnuLinearMap").empty());
  AddCars();
  Item->trigger();
  ASSERT_TRUE(W->isVisible());
  Main->Core().RefreshCrossingWindows();
  EXPECT_TRUE(W->Scene().Drawn);
  EXPECT_EQ(W->windowTitle(), "Linear Map - Car 1");
  EXPECT_EQ(W->Scene().Cars.size(), 3u);
  Item->trigger();
  EXPECT_FALSE(W->isVisible());
}

TEST_F(LinearMapWiringTest, SavedSitesOfTheMainWindow) {
  Seed("");
  Start({"-offline"});
  TfrmLinearMap* W = Window();
  ASSERT_NE(W, nullptr);
  // Sites take windows while docking is not locked.
  QAction* Lock = Action("mnuDisableDocking");
  ASSERT_NE(Lock, nullptr);
  if (Lock->isChecked()) Lock->trigger();
  ASSERT_FALSE(Lock->isChecked());
  IniFile Ini;
  Ini.LoadFromString("[frmLinearMap]\nDocked=1\nDockSite=pnlRightSide\nWidth=150\nHeight=420\n");
  W->LoadSettings(Ini);
  ASSERT_EQ(DockSiteOf(*W), &Main->Windows().RightSite());
  EXPECT_EQ(Main->pnlRightSide->width(), 150);
  EXPECT_TRUE(W->isVisible());
  IniFile Out;
  Main->Windows().Registry.Window("TfrmLinearMap")->SaveSettings(Out, "frmLinearMap", "");
  EXPECT_EQ(Out.ReadString("frmLinearMap", "DockSite", ""), "pnlRightSide");
  W->Undock();
  EXPECT_TRUE(W->isWindow());
  EXPECT_EQ(Main->pnlRightSide->width(), 0);
  // Any other site: the master page control.
  Ini.LoadFromString("[frmLinearMap]\nDocked=1\nDockSite=frmSomewhere\n");
  W->LoadSettings(Ini);
  EXPECT_EQ(DockSiteOf(*W), &Main->Windows().MasterSite());
  EXPECT_EQ(Main->pnlRightSide->width(), 0);
  // Closing the main window asks about a docked tab: float it first.
  W->Undock();
}

}  // namespace

namespace {

// The linear map takes the primary map's car colours when it is shown: a
// new user's race leader is lime, not black on the black background, and a
// leader colour chosen on the map reaches it at its next show. A car in
// the pit lane takes the maps' pit colour.
TEST_F(LinearMapWiringTest, TheLinearMapTakesThePrimaryMapsCarColoursAtItsShow) {
  Seed("");
  Start({"-offline"});
  TfrmLinearMap* W = Window();
  ASSERT_NE(W, nullptr);
  auto* L = dynamic_cast<TLayoutWidget*>(Main->Windows().Registry.Window("PrimaryTrackMap"));
  ASSERT_NE(L, nullptr);
  auto* Map = dynamic_cast<TfrmCarTracker*>(L->Widget());
  ASSERT_NE(Map, nullptr);
  QAction* Item = Action("mnuLinearMap");
  Item->trigger();
  ASSERT_TRUE(W->isVisible());
  EXPECT_EQ(W->Fields.clLeader, 0x00FF00u);
  EXPECT_EQ(W->Fields.clSlowCar, 0x00FFFFu);
  Item->trigger();
  Prompts.Expect(TPromptAnswer::ColorChoice(0x00FF8000));
  Map->Item("mnuLeaderColor")->trigger();
  Item->trigger();
  ASSERT_TRUE(W->isVisible());
  EXPECT_EQ(W->Fields.clLeader, 0x00FF8000u);

  Prompts.Expect(TPromptAnswer::ColorChoice(0x00123456));
  Map->Item("mnuPitColor")->trigger();
  AddCars();
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    LiveCompetitors[1].Status = "IN PIT";
  }
  Main->Core().RefreshCrossingWindows();
  ASSERT_TRUE(W->Scene().Drawn);
  bool Found = false;
  for (const TSceneCar& Car : W->Scene().Cars)
    if (Car.Number == "2" && !Car.LapImage) {
      Found = true;
      EXPECT_EQ(Car.Fill, 0x00123456u);
    }
  EXPECT_TRUE(Found);
}

// "Highlight Slow Cars In Section" measures the time since a car's last line
// against the session's green section time: the wiring hands the drawing the
// session's reference laps.
TEST_F(LinearMapWiringTest, ACarLongInItsSectionIsShownSlow) {
  Seed("");
  Start({"-offline"});
  TfrmLinearMap* W = Window();
  ASSERT_NE(W, nullptr);
  Action("mnuLinearMap")->trigger();
  ASSERT_TRUE(W->isVisible());
  W->Item("mnuHighlightSlowCarsInSection")->setChecked(true);
  AddCars();
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    DefaultLap = TLapTimes();
    DefaultLap.Sections.resize(2);
    DefaultLap.Sections[0].SectionTime = 30000;
    DefaultLap.Sections[1].SectionTime = 30000;
    for (TCompetitorInfo& C : LiveCompetitors) {
      C.Live.CurrentSection = 0;
      C.Live.LastLineElapsed = 95000;
    }
    // Car 2 crossed its last line 99 s ago, three times its section's time.
    LiveCompetitors[1].Live.LastLineElapsed = 1000;
    LiveSession.StartTime = 46000.5;
    LiveSession.ElapsedSeconds = 100;
    LiveSession.TrackStatus = "GREEN";
    ViewSession = LiveSession;
  }
  Main->Core().RefreshCrossingWindows();
  ASSERT_TRUE(W->Scene().Drawn);
  const TColor Slow = W->Fields.clSlowCar;
  int SlowCars = 0;
  for (const TSceneCar& Car : W->Scene().Cars) {
    if (Car.LapImage) continue;
    const bool Marked = Car.Fill == Slow || (Car.Fill == 0x00FFFFFFu && Car.Outline == Slow);
    EXPECT_EQ(Marked, Car.Number == "2") << "car " << Car.Number;
    SlowCars += Marked ? 1 : 0;
  }
  EXPECT_EQ(SlowCars, 1);
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    DefaultLap = TLapTimes();
  }
}

}  // namespace
