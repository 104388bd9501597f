#pragma once
// A map window's renderer over a small track of the test's own, drawn into
// offscreen images: the live model at its start values, the map's shared
// point lists emptied, a fixed clock (first or second half of a second), and
// the captions the renderer set recorded. Map point (x, y) is image pixel
// (x, Height - y): one pixel per metre, no rotation.
//
// A failing pixel check writes the frame as a PNG under the build folder's
// "artifacts".

#include <gtest/gtest.h>

#include <QImage>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "model/CompetitorRecords.h"
#include "model/LiveCars.h"
#include "model/LiveModel.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "model/LiveView.h"
#include "platform/ui/Controls.h"
#include "tests/support/TestPaths.h"
#include "tests/support/WidgetFixture.h"
#include "tests/windows/maps/core/MapGeometryReset.h"
#include "windows/maps/TrackMapRenderer.h"
#include "windows/maps/core/ViewTransform.h"

// A moment at noon: 0 ms into its second (first half) or 700 ms (second).
inline constexpr TDateTime kMapNoonFirstHalf = 46000.5;
inline constexpr TDateTime kMapNoonSecondHalf = 46000.5 + 0.7 / 86400.0;

class MapRenderTest : public TWidgetTest {
 protected:
  static constexpr int kWidth = 400;
  static constexpr int kHeight = 300;

  void SetUp() override {
    TWidgetTest::SetUp();
    ResetLiveModel();
    LiveSession.TimeFactor = 1;
    ViewSession = LiveSession;
    ViewSession.TrackStatus.clear();
    ViewSession.SessionState.clear();
    ViewSession.PitLaneOpen = 0;
    ResetMapGeometry();
    TeamCarInfo = TCompetitorInfo{};
    TeamCarNumbers.clear();
    View = TMapViewState{};
    View.Scale = 1;
    View.OffsetY = -kHeight;
    View.SmoothFactor = 10;
    Target = QImage(kWidth, kHeight, QImage::Format_ARGB32);
    Target.fill(Qt::black);
    R = std::make_unique<TTrackMapRenderer>(View);
    R->TargetImage = &Target;
    R->SetCaption = [this](const std::string& Text) { Captions.push_back(Text); };
    R->Clock = [this] { return ClockNow; };
    R->Look.BGColor = 0x000000;
    R->MapBitmap = QImage(kWidth, kHeight, QImage::Format_ARGB32);
    R->MapBitmap.fill(Qt::black);
  }
  void TearDown() override {
    R.reset();
    TrackPoints.clear();
    PitPoints.clear();
    CircleTrackPoints.clear();
    ResetLiveModel();
    TWidgetTest::TearDown();
  }

  // A straight track of n points from map (x0, y) eastwards.
  static std::vector<TTrackArray> StraightPoints(int n, int x0, int y) {
    std::vector<TTrackArray> P(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) P[static_cast<size_t>(i)] = TTrackArray{double(i), double(x0 + i), double(y), 0, 0};
    return P;
  }
  // Fills the screen points from the map points.
  void Fit() { FitMapToView(View, kWidth, kHeight); }
  // The track's length in miles for n points.
  static double MilesOf(int n) { return n / 1609.344; }

  // A timing line of the track, or of the pit lane when Pit.
  static TTimeLine TimingLine(const std::string& Name, double Distance, bool Crossed, bool Pit = false) {
    TTimeLine L{};
    L.Name = Name;
    L.TrackLine = Pit ? "T" + Name : Name;
    L.LapDistance = Distance;
    L.Pit = Pit;
    L.NewCrossing = Crossed;
    return L;
  }

  // The whole layer drawn afresh.
  void Redraw() {
    View.RedrawTrack = true;
    R->DrawTrackMap(nullptr, 0, 0, kWidth, kHeight);
  }

  static TColor PixelOf(const QImage& Image, int x, int y) { return FromQColor(Image.pixelColor(x, y)); }

  // Saves the frame when a check of the calling test failed (always while
  // KORVANE_KEEP_FRAMES is set, to look at them).
  void KeepOnFailure(const QImage& Image, const std::string& Name) {
    if (!HasFailure() && !std::getenv("KORVANE_KEEP_FRAMES")) return;
    const std::string Dir = std::string(KORVANE_BINARY_DIR) + "/artifacts";
    std::filesystem::create_directories(Dir);
    const auto* Info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string File = std::string(Info->test_suite_name()) + "_" + Info->name() + "_" + Name + ".png";
    for (char& C : File)
      if (C == '/') C = '_';
    Image.save(QString::fromStdString(Dir + "/" + File));
  }

  // A car in the live list (the view's list), active on the track; its index.
  size_t AddCar(const std::string& Number, double Distance) {
    TCompetitorInfo C{};
    C.Number = Number;
    C.CarNumber = Number;
    C.Status = "Active";
    C.Live.EstimatedDistance = Distance;
    C.Live.DisplayDistance = Distance;
    C.CarColor = R->Look.DefaultCarColor;
    C.PenColor = 0x000000;
    LiveCompetitors.push_back(C);
    return LiveCompetitors.size() - 1;
  }
  // A track the cars can be drawn on: 300 points along image row 150, a
  // timing line and a standard section.
  void CarTrack() {
    TrackPoints = StraightPoints(300, 50, 150);
    PitPoints = StraightPoints(100, 100, 100);
    Fit();
    TrackData.Length = MilesOf(300);
    TrackData.TimeLines = {TimingLine("SF", 0, false)};
    TrackData.SSections = 1;
  }

  TMapViewState View;
  QImage Target;
  std::unique_ptr<TTrackMapRenderer> R;
  std::vector<std::string> Captions;
  TDateTime ClockNow = kMapNoonFirstHalf;
};
