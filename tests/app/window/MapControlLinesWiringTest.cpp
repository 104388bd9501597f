// The track maps after a control-line change, in the real main window: the
// maps module lays every map out again from the turned points, the feed's
// fix of the map reaches the same layout, and the GPS read-out measures from
// the GPS reference point.
#include "MainWindowFixture.h"

#include <QLabel>
#include <QTest>

#include "engine/input/MainCore.h"
#include "model/TrackSections.h"
#include "windows/maps/core/ControlLines.h"
#include "windows/maps/core/PointFiles.h"
#include "windows/maps/core/TrackMapData.h"
#include "windows/maps/core/ViewTransform.h"
#include "windows/maps/window/TrackMapWindow.h"

namespace {

TTimeLine TimingLine(const std::string& Name, double Distance, bool Pit = false) {
  TTimeLine L{};
  L.Name = L.TrackLine = L.AKSLoopName = Name;
  L.LapDistance = Distance;
  L.Pit = Pit;
  return L;
}

class MapControlLinesWiringTest : public TMainWindowTest {
 protected:
  void TearDown() override {
    CloseQuietly();
    {
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      TrackMapFile.clear();
    }
    TrackPoints.clear();
    PitPoints.clear();
    GPSReferencePoint = 0;
    SFLongitude = SFLatitude = LongitudeScale = LatitudeScale = RotationAdjustment = 0;
    PrimaryMapView = TMapViewState{};
    PrimaryMapView.Primary = true;
    TMainWindowTest::TearDown();
  }
  TfrmCarTracker* Primary() {
    auto* L = dynamic_cast<TLayoutWidget*>(Main->Windows().Registry.Window("PrimaryTrackMap"));
    return L ? dynamic_cast<TfrmCarTracker*>(L->Widget()) : nullptr;
  }
  // The worked case's track: 11 points a metre apart north-eastwards (x =
  // 10 m, y = 4 m a point; the load makes 13 of them), loaded by "Load Map" with the GPS calibration of its definition
  // file; timing lines T1 at the start and T3 at 3 m.
  void LoadWorkedTrack() {
    const std::string Folder = PathOf("maps") + "/";
    std::filesystem::create_directories(Folder);
    {
      std::ofstream Out(Folder + "line.csv");
      for (int I = 0; I <= 10; ++I) Out << "p," << I << "," << I * 10 << "," << I * 4 << "\n";
      Out << "\n";
    }
    std::ofstream(Folder + "line.ini") << "[GPS]\nSF_Longitude=-81.35\nSF_Latitude=27.45\n"
                                          "LongitudeScale=1000\nLatitudeScale=1000\nRotationAdjustment=0\n";
    Prompts.Expect(TPromptAnswer::OpenFile(Folder + "line.csv"));
    LoadMap(PrimaryMapView);
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    TrackData.ControlLine = "T1";
    TrackData.PitControlLine = "P1";
    TrackData.TimeLines = {TimingLine("T1", 0), TimingLine("T3", 3), TimingLine("P1", 0, true)};
  }
  // The screen point of the map point that is first in the track's list.
  TPoint FirstPointOnScreen(TfrmCarTracker& Map) {
    const TTrackArray& P = TrackPoints.at(0);
    return MapPointToScreen(Map.View(), TMapPoint{static_cast<int32_t>(P.X), static_cast<int32_t>(P.Y)});
  }
};

// "Validate Trackmap" with a new control line, and the feed's fix of the
// map: every marker's point list follows the turned track (a car on the
// new line is drawn on that line's point, x = 30 m, not 0), and the start/
// finish point is the GPS reference point.
TEST_F(MapControlLinesWiringTest, TheMapsAreLaidOutAgainAfterTheControlLineMoves) {
  Seed("");
  Start({"-offline"});
  TfrmCarTracker* Map = Primary();
  ASSERT_NE(Map, nullptr);
  LoadWorkedTrack();
  ASSERT_GE(TrackPoints.size(), 11u);
  ASSERT_FALSE(Map->View().TrackScreenPoints.empty());
  const TPoint Start = Map->View().TrackScreenPoints[0];

  Prompts.Expect(TPromptAnswer::Input("T3"));
  Prompts.Expect(TPromptAnswer::Input("P1"));
  Map->Item("mnuValidateTrackmap")->trigger();
  ASSERT_EQ(TrackPoints[0].X, 30);  // the track turned to the new line
  const TPoint First = Map->View().TrackScreenPoints.at(0);
  EXPECT_EQ(First.X, FirstPointOnScreen(*Map).X);
  EXPECT_NE(First.X, Start.X);
  EXPECT_EQ(GPSReferencePoint, 10);
  EXPECT_EQ(Map->View().StartFinishPoint.X, Map->View().TrackScreenPoints.at(10).X);

  // The feed's new track: its fix of the map is set by the module.
  ASSERT_TRUE(static_cast<bool>(Main->Core().Hooks.FixMap));
  bool Failed = false;
  TrackPoints = TurnPointList(TrackPoints, 2, Failed);
  Main->Core().Hooks.FixMap();
  EXPECT_EQ(Map->View().TrackScreenPoints.at(0).X, FirstPointOnScreen(*Map).X);
}

// Shift+Ctrl and a click on the GPS reference point read out the
// reference's own longitude and latitude, with the control line elsewhere.
TEST_F(MapControlLinesWiringTest, TheGpsReadOutOfTheReferencePointGivesItsOwnPlace) {
  Seed("");
  Start({"-offline"});
  TfrmCarTracker* Map = Primary();
  ASSERT_NE(Map, nullptr);
  LoadWorkedTrack();
  Prompts.Expect(TPromptAnswer::Input("T3"));
  Prompts.Expect(TPromptAnswer::Input("P1"));
  Map->Item("mnuValidateTrackmap")->trigger();
  ASSERT_EQ(TrackPoints[0].X, 30);
  ASSERT_EQ(GPSReferencePoint, 10);
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    TrackData.TimeLines = {TimingLine("T3", 0), TimingLine("T1", 7), TimingLine("P1", 0, true)};
    TrackData.ControlLineIndex = 0;
  }
  const TPoint Reference = Map->View().TrackScreenPoints.at(10);
  const size_t Before = Prompts.Asked().size();
  QTest::mousePress(Map->TargetImage, Qt::LeftButton, Qt::ShiftModifier | Qt::ControlModifier,
                    QPoint(Reference.X, Reference.Y));
  QTest::mouseRelease(Map->TargetImage, Qt::LeftButton, Qt::ShiftModifier | Qt::ControlModifier,
                      QPoint(Reference.X, Reference.Y));
  ASSERT_GT(Prompts.Asked().size(), Before);
  EXPECT_EQ(Prompts.Asked().back().Text, "Longitude:-81.3500000000 Latitude:27.4500000000");
}

}  // namespace
