// "Circle Track" on the primary map in the real main window, for a new user
// without a map file: checked, the map is a circle of the generated race's
// lap length and "Counter Clockwise" shows.
#include "MainWindowFixture.h"
#include "tests/support/RecordedFeed.h"

#include <cmath>

#include "feeds/record/RecordDecoder.h"
#include "model/TrackSections.h"
#include "tools/feed-sim/RaceGenerator.h"
#include "windows/maps/core/TrackMapData.h"
#include "windows/maps/window/TrackMapWindow.h"

namespace {

class MapCircleTrackWiringTest : public TMainWindowTest {
 protected:
  void TearDown() override {
    CloseQuietly();
    CircleTrackPoints.clear();
    CirclePitPoints.clear();
    PrimaryMapView = TMapViewState{};
    PrimaryMapView.Primary = true;
    TMainWindowTest::TearDown();
  }
};

TEST_F(MapCircleTrackWiringTest, CircleTrackDrawsACircleOfTheLapLengthWithoutAMapFile) {
  Seed("");
  Start({"-offline"});
  {
    TRaceGenerator Race{TRaceOptions{}};
    std::string Buffer;
    for (int S = 0; S < 5; ++S)
      for (const std::string& L : Race.NextSecond()) Buffer += L + "\r\n";
    DecodeFeedText(std::move(Buffer));
  }
  auto* L = dynamic_cast<TLayoutWidget*>(Main->Windows().Registry.Window("PrimaryTrackMap"));
  ASSERT_NE(L, nullptr);
  auto* Map = dynamic_cast<TfrmCarTracker*>(L->Widget());
  ASSERT_NE(Map, nullptr);
  EXPECT_TRUE(Map->View().TrackScreenPoints.empty());  // no map file: nothing to draw

  QAction* Circle = Map->Item("mnuCircleTrack");
  ASSERT_NE(Circle, nullptr);
  EXPECT_TRUE(Circle->isEnabled());
  EXPECT_TRUE(Circle->isCheckable());
  EXPECT_FALSE(Map->Item("mnuCounterClockwise")->isVisible());
  Circle->trigger();
  EXPECT_TRUE(Map->View().CircleTrack);
  EXPECT_TRUE(Map->Item("mnuCounterClockwise")->isVisible());
  // One point a metre of the race's 3-mile lap, on the screen.
  const size_t Metres = static_cast<size_t>(std::lround(3.0 * 1609.344));
  ASSERT_EQ(Map->View().TrackScreenPoints.size(), Metres);
  EXPECT_GT(Map->View().Scale, 0);
  int MinX = 1 << 30, MaxX = -(1 << 30);
  for (const TPoint& P : Map->View().TrackScreenPoints) MinX = std::min(MinX, P.X), MaxX = std::max(MaxX, P.X);
  EXPECT_GT(MaxX - MinX, 50);  // a circle across the image, not a dot

  Circle->trigger();
  EXPECT_FALSE(Map->View().CircleTrack);
  EXPECT_FALSE(Map->Item("mnuCounterClockwise")->isVisible());
}

}  // namespace
