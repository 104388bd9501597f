#include "MapCoreFixture.h"
#include "windows/maps/core/MapMouse.h"
#include "windows/maps/core/ViewTransform.h"

namespace {

// A straight track of 200 metres along X, drawn at one pixel a metre on the
// image row 50.
class MapMouseTest : public MapCoreTest {
 protected:
  void SetUp() override {
    MapCoreTest::SetUp();
    for (int i = 0; i < 200; ++i) TrackPoints.push_back(TTrackArray{double(i), double(i), 0, 0, 0});
    View.Scale = 1;
    View.OffsetY = -50;
    FitMapToView(View, 300, 100);
    TrackData.MapLapLength = 199;
  }
  void Lines(std::initializer_list<double> Distances) {
    int n = 0;
    for (double d : Distances) TrackData.TimeLines.push_back(Line("L" + std::to_string(n++), d));
  }
  TMapViewState View;
  TMapMouse Mouse;
};

TEST_F(MapMouseTest, TheCachesFollowTheStraightTrack) {
  ASSERT_EQ(View.TrackScreenPoints.size(), 200u);
  EXPECT_EQ(View.TrackScreenPoints[120], (TPoint{120, 50}));
}

TEST_F(MapMouseTest, FindPointPicksTheNearestToleranceThenTheEarlierLine) {
  struct Case {
    std::initializer_list<double> Distances;
    int32_t X, Y, Expected;
  };
  const Case Cases[] = {
      {{108, 96}, 100, 50, 1},   // 4 pixels beats 8, though listed later
      {{103, 97}, 100, 50, 0},   // both within 5: the earlier
      {{100}, 100, 69, 0},       // 19 pixels off: still picked
      {{100}, 100, 70, -1},      // 20: not
      {{-1, 100}, 0, 50, -1},    // a line without a distance is never picked
      {{199, 60}, 199, 50, -1},  // at the lap length: not picked
      {{150}, 150, 30, -1},
  };
  for (const Case& c : Cases) {
    TrackData.TimeLines.clear();
    Lines(c.Distances);
    EXPECT_EQ(FindPoint(View, c.X, c.Y), c.Expected) << c.X << "," << c.Y;
  }
}

TEST_F(MapMouseTest, AMovedTemperatureLabelIsFoundAtItsOwnPlace) {
  Lines({100});
  TrackData.TimeLines[0].TempLocationX = 40;
  TrackData.TimeLines[0].TempLocationY = 20;  // image (40, 30)
  EXPECT_EQ(FindPoint(View, 100, 50), -1);
  EXPECT_EQ(FindPoint(View, 41, 31), 0);
}

TEST_F(MapMouseTest, DraggingATemperatureLabelMovesTheModelsLineAndDropsItForSaving) {
  Lines({100});
  MapMouseDown(View, Mouse, true, 101, 50);
  ASSERT_EQ(Mouse.DraggedTimeLine.Name, "L0");
  EXPECT_EQ(Mouse.DraggedTimeLine.TempLocationX, 100);  // starts at its track point
  MapMouseMove(View, Mouse, {}, 111, 40, 300, 100);
  EXPECT_EQ(TrackData.TimeLines[0].TempLocationX, 110);
  EXPECT_EQ(TrackData.TimeLines[0].TempLocationY, 10);
  const TMapUpResult Up = MapMouseUp(View, Mouse, {}, 111, 40);
  EXPECT_TRUE(Up.SaveTrackDefinition);
  EXPECT_TRUE(Up.Resize);
  EXPECT_TRUE(Mouse.DraggedTimeLine.Name.empty());
}

TEST_F(MapMouseTest, DragsRotateZoomAndPan) {
  struct Case {
    bool AutoResize;
    TMapKeys Keys;
    double Angle, Scale;  // a Scale below 0: the fit chose scale and offsets
    int32_t OffsetX, OffsetY;  // after the move and the release at the same place
  };
  const Case Cases[] = {
      {false, {false, true, false}, -1.0 + 0.5, 1, 0, -50},      // Ctrl: rotate
      {true, {false, true, false}, -1.0 + 0.5, -1, 0, 0},        // Ctrl rotates with "Auto resize" too (and refits)
      {false, {true, false, false}, 0, 1 - 0.01 + 0.005, 0, -50},  // Shift: zoom
      {true, {true, false, false}, 0, 1, 0, -50},                // not with "Auto resize"
      {false, {false, false, true}, 0, 1, 10, -55},              // Alt: pan with the mouse
      {true, {false, false, true}, 0, 1, 0, -50},
  };
  for (const Case& c : Cases) {
    View.Angle = 0;
    View.Scale = 1;
    View.OffsetX = 0;
    View.OffsetY = -50;
    View.AutoResize = c.AutoResize;
    MapMouseDown(View, Mouse, false, 100, 100);
    const TMapMoveResult Move = MapMouseMove(View, Mouse, c.Keys, 110, 105, 300, 100);
    EXPECT_EQ(Move.DrawTrack, c.Keys.Ctrl);
    MapMouseUp(View, Mouse, TMapKeys{}, 110, 105);
    SCOPED_TRACE(testing::Message() << "auto " << c.AutoResize << " shift " << c.Keys.Shift << " ctrl " << c.Keys.Ctrl
                                    << " alt " << c.Keys.Alt);
    EXPECT_DOUBLE_EQ(View.Angle, c.Angle);
    if (c.Scale < 0) continue;  // the fit chose the view
    EXPECT_DOUBLE_EQ(View.Scale, c.Scale);
    EXPECT_EQ(View.OffsetX, c.OffsetX);
    EXPECT_EQ(View.OffsetY, c.OffsetY);
  }
}

TEST_F(MapMouseTest, APressAndReleaseWithoutMovingKeepsTheOffsets) {
  View.OffsetX = 7;
  MapMouseDown(View, Mouse, true, 30, 30);
  MapMouseUp(View, Mouse, {}, 30, 30);
  EXPECT_EQ(View.OffsetX, 7);
  EXPECT_EQ(View.OffsetY, -50);
  EXPECT_EQ(Mouse.MapDragX, -1);
  EXPECT_EQ(Mouse.MapDragY, -1);
  // A move with no button down does nothing.
  EXPECT_FALSE(MapMouseMove(View, Mouse, TMapKeys{false, true, false}, 60, 60, 300, 100).DrawTrack);
  EXPECT_DOUBLE_EQ(View.Angle, 0);
}

TEST_F(MapMouseTest, ReleasesWithShiftResetLabelsAndWithCtrlRefit) {
  Lines({100});
  TrackData.TimeLines[0].TempLocationX = 5;
  TrackData.SectionList.push_back(Section("S1", 0.05, "SF", "L0", "S", 100));
  TrackData.SectionList[0].LabelX = 9;
  TrackData.SectionList[0].LabelY = 9;
  TrackData.ControlLineIndex = 0;

  TMapUpResult Up = MapMouseUp(View, Mouse, TMapKeys{true, false, false}, 10, 10);
  EXPECT_TRUE(Up.Resize);
  EXPECT_FALSE(Up.Refit);
  EXPECT_FALSE(Up.GpsReadOut);
  EXPECT_EQ(TrackData.TimeLines[0].TempLocationX, 0);
  EXPECT_EQ(TrackData.SectionList[0].LabelX, 0);

  TrackData.SectionList[0].LabelX = 9;
  SFLongitude = 10;
  SFLatitude = 50;
  Up = MapMouseUp(View, Mouse, TMapKeys{true, true, false}, 10, 50);
  EXPECT_TRUE(Up.Refit);
  EXPECT_EQ(TrackData.SectionList[0].LabelX, 9);  // Ctrl wins over Shift
  ASSERT_TRUE(Up.GpsReadOut);
  char Expected[128];
  std::snprintf(Expected, sizeof Expected, "Longitude:%.10f Latitude:%.10f", 10 + 10 / kMetresPerDegree, 50.0);
  EXPECT_EQ(*Up.GpsReadOut, Expected);
}

TEST_F(MapMouseTest, SectionLabelsArePlacedAndStored) {
  TrackData.Length = 199 / 1609.344;
  // Mid point 50; one with a stored place only on Y; one whose mid is point 0.
  TrackData.SectionList.push_back(Section("S1", 100 / 1609.344, "SF", "L1", "S", 100));
  TrackData.SectionList.push_back(Section("S2", 100 / 1609.344, "L1", "L2", "S", 150));
  TrackData.SectionList.push_back(Section("S3", 0, "L2", "SF", "S", 0.4));
  TrackData.SectionList.push_back(Section("T3", 10 / 1609.344, "L3", "L4", "SP", 60));
  TrackData.SectionList.push_back(Section("P", 10 / 1609.344, "L3", "L4", "SP", 60));
  TrackData.SectionList.push_back(Section("PI", 10 / 1609.344, "L3", "L4", "SP", 60));
  TrackData.SectionList[1].LabelY = 120;
  TrackData.SpeedTraps = {TrackData.SectionList[3], TrackData.SectionList[4], TrackData.SectionList[5]};
  for (auto* S : {&TrackData.SectionList[3], &TrackData.SectionList[4], &TrackData.SectionList[5]}) S->SectionType = "T";

  TMapLabelOptions O;
  O.Standard = true;
  O.TextWidth = [](const std::string& T) { return int32_t(T.size()) * 6; };
  O.TextHeight = [](const std::string&) { return 10; };
  const std::vector<TMapLabelPlace> L = PlaceMapLabels(View, O);
  ASSERT_EQ(L.size(), 4u);
  EXPECT_EQ(L[0].Caption, "S1");
  EXPECT_EQ(L[0].Left, 50 - 6);
  EXPECT_EQ(L[0].Top, 50 - 5);
  EXPECT_EQ(L[1].Left, 100 - 6);  // LabelX 0: placed automatically
  EXPECT_NE(TrackData.SectionList[1].LabelY, 120);  // and stored
  EXPECT_EQ(L[2].Left, 199 - 6);  // mid point 0: the last point
  EXPECT_TRUE(L[3].SpeedTrap);
  EXPECT_EQ(L[3].Caption, "T3");
  EXPECT_EQ(L[3].Top, 50);  // a trap's top edge on the track
  EXPECT_FALSE(L[0].Visible);  // "Default" without "Sections"

  // A stored place is used as it is.
  TrackData.SectionList[0].LabelX = 20;
  TrackData.SectionList[0].LabelY = 10;
  O.DefaultDisplay = false;
  O.HideSpeedTraps = true;
  const std::vector<TMapLabelPlace> Again = PlaceMapLabels(View, O);
  ASSERT_EQ(Again.size(), 3u);
  EXPECT_EQ(Again[0].Left, 20);
  EXPECT_EQ(Again[0].Top, 40);
  EXPECT_TRUE(Again[0].Visible);
}

TEST(MapLabelRules, TrapNamesAndSurplusCustomLabels) {
  EXPECT_FALSE(SpeedTrapGetsLabel("P"));
  EXPECT_FALSE(SpeedTrapGetsLabel("PI"));
  EXPECT_FALSE(SpeedTrapGetsLabel(""));
  EXPECT_TRUE(SpeedTrapGetsLabel("T3"));
  EXPECT_EQ(SurplusCustomLabels(5, 3), (std::vector<int32_t>{3, 4}));
  EXPECT_TRUE(SurplusCustomLabels(2, 3).empty());
}

}  // namespace
