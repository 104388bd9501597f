// Map metres to image pixels and back, and the fit of the track and pit
// lane into the image (screen and printer layouts) with its point caches.
#include "MapCoreFixture.h"
#include "windows/maps/core/ViewTransform.h"

namespace {

TTrackArray P(double x, double y) {
  TTrackArray t;
  t.X = x;
  t.Y = y;
  return t;
}

class ViewTransformTest : public MapCoreTest {
 protected:
  // The base SetUp runs first, then this one puts in its own points. The track's ranges are 2000
  // and 1000 metres, which the expected scales below are worked from.
  void SetUp() override {
    MapCoreTest::SetUp();
    // Extents 0 to 2000 by 0 to 1000; the first point (the centre) at 0, 0.
    TrackPoints = {P(0, 0), P(2000, 0), P(2000, 1000), P(0, 1000)};
    PitPoints = {P(100, 100), P(200, 100)};
    View.AutoResize = true;
    View.ImageWidth = 1000;
    View.ImageHeight = 600;
  }
  TMapViewState View;
};

// The expected corners follow from scale and offsets. On the screen 2000 m * 0.4275 is 855 pixels,
// and 47 + 855 = 902. Screen Y runs downward, so map Y 0 lands on 529, the offset negated, and Y
// 1000 lies 428 pixels higher at 101. On the printer 100 + 3600 = 3700 and 2475 - 1800 = 675.
TEST_F(ViewTransformTest, ScreenAndPrinterFits) {
  struct Case {
    const char* what;
    int32_t width, height, printHeader, textHeight;
    double scale;
    int32_t offsetX, offsetY;
    TPoint topLeft, bottomRight;  // (0, 1000) and (2000, 0)
  } cases[] = {
      {"screen 1000 x 600", 1000, 600, 0, 0, 0.4275, 47, -529, {47, 101}, {902, 529}},
      {"0 x 0: the image's size", 0, 0, 0, 0, 0.4275, 47, -529, {47, 101}, {902, 529}},
      {"printer 4000 x 3000, text 50", 4000, 3000, 120, 50, 1.8, 100, -2475, {100, 675}, {3700, 2475}},
  };
  for (const Case& c : cases) {
    // Clearing the scale makes each case show a scale the fit worked out itself, not one left by
    // the case before.
    View.Scale = 0;
    View.PrintHeaderHeight = c.printHeader;
    View.PrintTextHeight = c.textHeight;
    FitMapToView(View, c.width, c.height);
    EXPECT_DOUBLE_EQ(View.Scale, c.scale) << c.what;
    EXPECT_EQ(View.OffsetX, c.offsetX) << c.what;
    EXPECT_EQ(View.OffsetY, c.offsetY) << c.what;
    EXPECT_EQ(MapToScreen(View, P(0, 1000)), c.topLeft) << c.what;
    EXPECT_EQ(MapToScreen(View, P(2000, 0)), c.bottomRight) << c.what;
    ASSERT_EQ(View.TrackScreenPoints.size(), 4u) << c.what;
    EXPECT_EQ(View.TrackScreenPoints[3], c.topLeft) << c.what;
    ASSERT_EQ(View.PitScreenPoints.size(), 2u) << c.what;
    EXPECT_EQ(View.PitScreenPoints[1], MapToScreen(View, PitPoints[1])) << c.what;
  }
}

// A range of 0 on either axis gives no usable scale, so the fit keeps the old scale and offsets,
// just as it does with automatic resizing off.
TEST_F(ViewTransformTest, WhatTheFitLeavesAlone) {
  struct Case {
    const char* what;
    std::vector<TTrackArray> track;
    bool autoResize;
  } cases[] = {
      {"all points on one Y (range 0)", {P(0, 5), P(100, 5), P(300, 5)}, true},
      {"all points on one X (range 0)", {P(7, 0), P(7, 100)}, true},
      {"\"Auto resize\" off", {P(0, 0), P(2000, 0), P(2000, 1000)}, false},
  };
  for (const Case& c : cases) {
    TrackPoints = c.track;
    PitPoints = c.track;
    View.AutoResize = c.autoResize;
    View.Scale = 0.5;
    View.OffsetX = 11;
    View.OffsetY = -22;
    // Emptied so that the size check below proves this very call filled the cache again.
    View.TrackScreenPoints.clear();
    FitMapToView(View, 1000, 600);
    EXPECT_EQ(View.Scale, 0.5) << c.what;
    EXPECT_EQ(View.OffsetX, 11) << c.what;
    EXPECT_EQ(View.OffsetY, -22) << c.what;
    // The caches are refilled with the values kept.
    ASSERT_EQ(View.TrackScreenPoints.size(), c.track.size()) << c.what;
    EXPECT_EQ(View.TrackScreenPoints.back(), MapToScreen(View, c.track.back())) << c.what;
    EXPECT_EQ(View.PitScreenPoints.size(), c.track.size()) << c.what;
  }
}

// The reversal is in the cached screen points alone: the points 0, 10, 20 are cached as 20, 10, 0
// when both flags are set. The counter-clockwise flag without the circle changes nothing.
TEST_F(ViewTransformTest, CounterClockwiseReversesOnlyTheCircle) {
  View.AutoResize = false;
  View.Scale = 1;
  struct Case {
    bool circle, counter;
    bool reversed;
  } cases[] = {{false, true, false}, {true, false, false}, {true, true, true}};
  CircleTrackPoints = {P(0, 0), P(10, 0), P(20, 0)};
  CirclePitPoints = {P(0, 0), P(5, 0), P(9, 0)};
  for (const Case& c : cases) {
    View.CircleTrack = c.circle;
    View.CounterClockwise = c.counter;
    FitMapToView(View, 1000, 600);
    const std::vector<TTrackArray>& Track = ActiveTrackPoints(View);
    ASSERT_EQ(View.TrackScreenPoints.size(), Track.size());
    const TPoint First = MapToScreen(View, Track.front());
    // Both ends are compared with the first map point, so a cache that is not reversed has it in
    // front and a reversed one has it at the back.
    EXPECT_EQ(View.TrackScreenPoints.front() == First, !c.reversed) << c.circle << c.counter;
    EXPECT_EQ(View.TrackScreenPoints.back() == First, c.reversed) << c.circle << c.counter;
  }
}

TEST_F(ViewTransformTest, RotationTurnsAboutTheFirstPointAndPitLaneExtentsCount) {
  // A quarter turn (0.0174532 a degree, so not quite 90) turns X into -Y.
  View.AutoResize = false;
  View.Scale = 1;
  View.Angle = 90;
  EXPECT_EQ(MapToScreen(View, P(100, 0)), (TPoint{0, 100}));
  View.Angle = 0;
  // A pit lane far from the track widens the fitted extents.
  View.AutoResize = true;
  // The first fit, with the short pit lane inside the track's extents, gives the scale to compare
  // with. The new pit lane doubles the X range from 2000 to 4000, so the scale has to fall.
  FitMapToView(View, 1000, 600);
  const double Alone = View.Scale;
  PitPoints = {P(0, 0), P(4000, 0)};
  FitMapToView(View, 1000, 600);
  EXPECT_LT(View.Scale, Alone);
  EXPECT_LE(View.TrackScreenPoints[1].X, 1000);
  EXPECT_LE(View.PitScreenPoints[1].X, 1000);
}

// Pixels are whole numbers, so the way back can miss by part of a pixel. At scale 0.4275 one pixel
// covers about 2.3 metres, hence the tolerance of 2. At scale 1 without rotation a pixel is a
// metre and the result must be exact.
TEST_F(ViewTransformTest, ScreenToMapUndoesTheTransform) {
  struct Case {
    double angle, scale;
    int32_t offsetX, offsetY;
    int32_t tolerance;  // metres
  } cases[] = {{0, 1, 20, -500, 0}, {0, 0.4275, 47, -529, 2}, {30, 2, -100, -900, 2}, {-75, 0.8, 10, -40, 2}};
  const TMapPoint Places[] = {{0, 0}, {120, 340}, {1999, 1}, {-50, 700}};
  for (const Case& c : cases) {
    View.Angle = c.angle;
    View.Scale = c.scale;
    View.OffsetX = c.offsetX;
    View.OffsetY = c.offsetY;
    for (const TMapPoint& p : Places) {
      const TMapPoint back = ScreenToMap(View, MapPointToScreen(View, p));
      EXPECT_LE(std::abs(back.X - p.X), c.tolerance) << c.angle << " " << p.X << "," << p.Y;
      EXPECT_LE(std::abs(back.Y - p.Y), c.tolerance) << c.angle << " " << p.X << "," << p.Y;
    }
  }
}

TEST_F(ViewTransformTest, NoPointsOrNoScaleGiveTheOrigin) {
  // With scale 0 the inverse would divide by zero, so both directions give the zero point instead.
  View.Scale = 0;
  EXPECT_EQ(MapToScreen(View, P(10, 10)), TPoint{});
  EXPECT_EQ(ScreenToMap(View, TPoint{5, 5}), TMapPoint{});
  View.Scale = 1;
  // Rotation needs the first track point as its centre. Without one the transform gives the origin
  // and the fit keeps the offsets, yet the pit lane's cache still gets one entry for each pit
  // point.
  TrackPoints.clear();
  EXPECT_EQ(MapPointToScreen(View, TMapPoint{3, 4}), TPoint{});
  View.OffsetX = 9;
  FitMapToView(View, 1000, 600);
  EXPECT_EQ(View.OffsetX, 9);
  EXPECT_TRUE(View.TrackScreenPoints.empty());
  EXPECT_EQ(View.PitScreenPoints.size(), PitPoints.size());
}

}  // namespace
