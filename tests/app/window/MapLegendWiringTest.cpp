// The legend window and the map commands in the real main window: "Map
// Legend" and the primary map's "Legend" show the one legend, which draws
// beside the primary map; the map's "Highlight Car" sets the main settings'
// team cars as the main window's own "Set Team Car" does.
#include "MainWindowFixture.h"

#include <QAction>

#include "windows/frame/host/LayoutWidget.h"
#include "app/popups/ShellWindows.h"
#include "app/settings/MainController.h"
#include "windows/maps/window/MapsModule.h"
#include "model/CompetitorRecords.h"
#include "model/LiveCars.h"
#include "windows/maps/window/LegendWindow.h"
#include "windows/maps/window/TrackMapWindow.h"

namespace {

class MapLegendWiringTest : public TMainWindowTest {
 protected:
  void TearDown() override {
    CloseQuietly();
    TMainWindowTest::TearDown();
  }
};

TEST_F(MapLegendWiringTest, MapLegendAndTheMapsLegendShowTheOneLegend) {
  Seed("");
  Start({"-offline"});
  auto* Legend = dynamic_cast<TfrmLegend*>(MapLegendOf(Main->Windows().Registry));
  ASSERT_NE(Legend, nullptr);
  EXPECT_EQ(Legend->objectName().toStdString(), "frmLegend");
  EXPECT_EQ(Legend->windowTitle().toStdString(), "Legend");
  EXPECT_FALSE(Legend->isVisible());
  QAction* MapLegend = Action("mnuMapLegend");
  ASSERT_NE(MapLegend, nullptr);
  ASSERT_TRUE(MapLegend->isEnabled());
  MapLegend->trigger();
  EXPECT_TRUE(Legend->isVisible());
  Legend->UpdateDisplay();
  EXPECT_FALSE(Legend->imgLegend->pixmap().isNull());
  EXPECT_FALSE(Legend->LastPlan.Markers.empty());
  Legend->hide();
  TfrmCarTracker* Map = MapWindowOf(Main->Windows().Registry, "PrimaryTrackMap");
  ASSERT_NE(Map, nullptr);
  ASSERT_TRUE(Map->Item("mnuLegend")->isEnabled());
  Map->Item("mnuLegend")->trigger();
  EXPECT_TRUE(Legend->isVisible());
  Legend->hide();
}

TEST_F(MapLegendWiringTest, HighlightCarSetsTheMainSettingsTeamCars) {
  Seed("");
  Start({"-offline"});
  TfrmCarTracker* Map = MapWindowOf(Main->Windows().Registry, "PrimaryTrackMap");
  ASSERT_NE(Map, nullptr);
  Prompts.Expect(TPromptAnswer::Input("7 , 9"));
  Map->Item("mnuHighlightCar")->trigger();
  EXPECT_EQ(Main->Controller().Settings.TeamCars, "7,9");
  EXPECT_EQ(TeamCarNumbers, "7,9");
  EXPECT_EQ(TeamCarInfo.Number, "7");
}

}  // namespace
