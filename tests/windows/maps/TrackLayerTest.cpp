// The track layer drawn offscreen: when it is drawn at all, the band's
// points, its colour by flag, the pit lane, labels and the overlays.

#include "tests/windows/maps/MapRenderFixture.h"

namespace {

class TrackLayerTest : public MapRenderTest {};

TEST_F(TrackLayerTest, NothingWithoutTrackPointsAndACaptionWithoutATarget) {
  // No track points: nothing drawn, the caption untouched.
  Redraw();
  EXPECT_TRUE(Captions.empty());
  EXPECT_TRUE(R->TrackLayer.isNull());
  // Points but no image to draw into.
  TrackPoints = StraightPoints(100, 50, 150);
  Fit();
  R->TargetImage = nullptr;
  Redraw();
  EXPECT_EQ(Captions, std::vector<std::string>{"No where to draw."});
  EXPECT_TRUE(R->TrackLayer.isNull());
}

TEST_F(TrackLayerTest, TheLayerIsCachedAndANestedRunReturnsAtOnce) {
  TrackPoints = StraightPoints(200, 50, 150);
  Fit();
  std::vector<TColor> Tickers;
  R->StyleMainTicker = [&](const QFont&, TColor Pit) { Tickers.push_back(Pit); };
  Redraw();
  ASSERT_FALSE(R->TrackLayer.isNull());
  EXPECT_FALSE(View.RedrawTrack);
  EXPECT_FALSE(View.Resizing);
  EXPECT_EQ(R->TrackLayer.size(), QSize(kWidth, kHeight));
  EXPECT_EQ(Captions, std::vector<std::string>{"Track Map"});
  EXPECT_EQ(PixelOf(R->TrackLayer, 150, 150), R->Look.TrackColor);
  // The shown image took the layer.
  EXPECT_EQ(PixelOf(Target, 150, 150), R->Look.TrackColor);
  // Not marked: the frame is the cached layer, nothing is drawn again.
  R->MapBitmap.fill(Qt::black);
  R->Look.TrackColor = 0x0000FF;
  R->DrawTrackMap(nullptr, 0, 0, kWidth, kHeight);
  EXPECT_EQ(PixelOf(R->MapBitmap, 150, 150), 0xC0C0C0u);
  EXPECT_EQ(Tickers, std::vector<TColor>{R->Look.PitColor});
  // A run while another is in progress returns at once.
  View.Resizing = true;
  View.RedrawTrack = true;
  R->DrawTrackMap(nullptr, 0, 0, kWidth, kHeight);
  EXPECT_TRUE(View.RedrawTrack);
  EXPECT_EQ(PixelOf(R->TrackLayer, 150, 150), 0xC0C0C0u);
  KeepOnFailure(R->TrackLayer, "layer");
}

// A straight track along image row 200 with one point lifted 60 pixels: the
// band passes through it only when every point is drawn.
TEST_F(TrackLayerTest, TheBandPassesEveryPointOfShortOrUnsmoothedTracks) {
  struct Case {
    int Points;
    int Smooth;
    bool Spike;
  } Cases[] = {{1000, 10, true}, {1001, 1, true}, {1001, 10, false}};
  for (const Case& C : Cases) {
    SCOPED_TRACE(std::to_string(C.Points) + " points, smoothing " + std::to_string(C.Smooth));
    TrackPoints = StraightPoints(C.Points, -500, 100);
    TrackPoints[705].Y = 160;  // image (205, 140)
    View.SmoothFactor = C.Smooth;
    Fit();
    Redraw();
    EXPECT_EQ(PixelOf(R->TrackLayer, 205, 150) == R->Look.TrackColor, C.Spike);
    EXPECT_EQ(PixelOf(R->TrackLayer, 100, 200), R->Look.TrackColor);
    KeepOnFailure(R->TrackLayer, std::to_string(C.Points));
  }
}

TEST_F(TrackLayerTest, ThePitLaneEndsAtItsLastPoint) {
  TrackPoints = StraightPoints(100, 50, 250);
  PitPoints = StraightPoints(25, 100, 100);  // image x 100 .. 124 on row 200
  View.SmoothFactor = 10;
  R->Look.TrackWidth = 6;
  Fit();
  Redraw();
  EXPECT_EQ(PixelOf(R->TrackLayer, 123, 200), R->Look.PitColor);
  EXPECT_NE(PixelOf(R->TrackLayer, 127, 200), R->Look.PitColor);
  KeepOnFailure(R->TrackLayer, "pit");
}

// Map points: a square of flagged points (x 100..200, y 100..200) and,
// after them, unflagged points running off to the east.
TEST_F(TrackLayerTest, FlaggedPointsDrawTheOutlineClosedAndTheCircleTrackIgnoresThem) {
  auto Flagged = [](double x, double y, double d) { return TTrackArray{d, x, y, 0, 1}; };
  TrackPoints = {Flagged(100, 100, 0), Flagged(101, 100, 1), Flagged(200, 100, 2), Flagged(200, 200, 3),
                 Flagged(100, 200, 4)};
  for (int i = 0; i < 50; ++i) TrackPoints.push_back(TTrackArray{5.0 + i, 250.0 + i, 150, 0, 0});
  PitPoints = TrackPoints;
  CircleTrackPoints = StraightPoints(100, 20, 50);  // image row 250
  CirclePitPoints = StraightPoints(10, 20, 40);
  R->Look.PitColor = 0x00FF00;
  Fit();
  Redraw();
  // Left side (closing edge back to the first point) drawn, the loose points not.
  EXPECT_EQ(PixelOf(R->TrackLayer, 100, 150), R->Look.TrackColor);
  EXPECT_EQ(PixelOf(R->TrackLayer, 270, 150), 0u);
  KeepOnFailure(R->TrackLayer, "outline");

  View.CircleTrack = true;
  Fit();
  Redraw();
  EXPECT_EQ(PixelOf(R->TrackLayer, 60, 250), R->Look.TrackColor);
  // The pit lane keeps its flagged outline.
  EXPECT_EQ(PixelOf(R->TrackLayer, 150, 100), R->Look.PitColor);
  KeepOnFailure(R->TrackLayer, "circle");
}

TEST_F(TrackLayerTest, TheTrackTakesTheFlagsColour) {
  constexpr TColor Caution = 0x00FFFF, Track = 0xC0C0C0;
  struct Case {
    const char* Status;
    const char* State;
    bool TrackFlag;
    TColor Background;
    TColor Expected;
  } Cases[] = {
      {"", "", true, 0, Track},
      {"Y", "", false, 0, Caution},
      {"R", "", false, 0, 0x0000FF},
      {"K", "Y", false, 0, Caution},
      {"W", "Y", false, 0, Caution},
      {"K", "G", true, 0, Track},
      {"G", "", true, 0x000000, 0x00FF00},
      {"G", "", true, 0xFFFFFF, 0x008000},
      {"G", "", false, 0, Track},
      {"C", "", true, 0, 0xFF0000},
      {"C", "", false, 0, Track},
      {"U", "", true, 0, Track},
  };
  TrackPoints = StraightPoints(200, 50, 150);
  Fit();
  for (const Case& C : Cases) {
    SCOPED_TRACE(std::string(C.Status) + "/" + C.State + (C.TrackFlag ? " with flag colours" : ""));
    ViewSession.TrackStatus = C.Status;
    ViewSession.SessionState = C.State;
    R->LayerOptions.TrackFlag = C.TrackFlag;
    R->Look.BGColor = C.Background;
    Redraw();
    EXPECT_EQ(PixelOf(R->TrackLayer, 150, 150), C.Expected);
  }
}

TEST_F(TrackLayerTest, ThePitLaneTakesItsStatesColour) {
  constexpr TColor Pit = 0x00FF00;
  struct Case {
    char16_t Lane;
    TColor Expected;
  } Cases[] = {{0, Pit}, {u'C', 0x0000FF}, {u'M', 0x00FFFF}, {u'P', 0x00FFFF}, {u'O', Pit}};
  TrackPoints = StraightPoints(100, 50, 250);
  PitPoints = StraightPoints(100, 50, 100);
  R->Look.PitColor = Pit;
  Fit();
  for (const Case& C : Cases) {
    SCOPED_TRACE(static_cast<int>(C.Lane));
    ViewSession.PitLaneOpen = C.Lane;
    Redraw();
    EXPECT_EQ(PixelOf(R->TrackLayer, 100, 200), C.Expected);
  }
}

TEST_F(TrackLayerTest, SpeedTrapsNamedPAreLabelledButNotLongerPNames) {
  TrackPoints = StraightPoints(300, 50, 150);
  Fit();
  TrackData.Length = MilesOf(300);
  // Traps over metres 0..100 ("P", label at 50) and 200..300 ("PI", label at 250).
  TSectionData P{}, PI{};
  P.Name = P.Alias = "P";
  P.EndDistance = 100;
  P.Length = MilesOf(100);
  P.SectionType = "T";
  PI = P;
  PI.Name = PI.Alias = "PI";
  PI.EndDistance = 300;
  TrackData.SectionList = {P, PI};
  TrackData.SpeedTraps = {P, PI};
  R->LayerOptions.SectionLabels = true;
  R->Look.LabelColor = 0x00FF00;
  Redraw();
  // The label boxes stand on the track point, above it.
  const int Row = 150 - 3;
  auto HasBox = [&](int x) {
    for (int dx = -3; dx <= 3; ++dx)
      if (PixelOf(R->TrackLayer, x + dx, Row - 2) == 0x00FF00u) return true;
    return false;
  };
  EXPECT_TRUE(HasBox(100));
  EXPECT_FALSE(HasBox(300));
  KeepOnFailure(R->TrackLayer, "traps");
}

TEST_F(TrackLayerTest, TimingLinesAreDrawnOnlyOnceCrossedAndFarOnesAtTheControlLine) {
  // 100 points: the start/finish line is a short one, the line ticks are 25 px.
  TrackPoints = StraightPoints(100, 100, 150);
  Fit();
  TrackData.Length = MilesOf(100);
  R->Look.LabelColor = 0xFF0000;
  R->LayerOptions.TimeLineLabels = true;
  TrackData.TimeLines = {TimingLine("FAR", 200, true), TimingLine("IM1", 50, false)};
  Redraw();
  // The far line stands at point 0 (image x 100), its tick 25 px across.
  EXPECT_EQ(PixelOf(R->TrackLayer, 100, 150 - 20), 0xFF0000u);
  EXPECT_EQ(PixelOf(R->TrackLayer, 100, 150 + 20), 0xFF0000u);
  // The uncrossed line: neither tick nor label.
  for (int y = 100; y < 200; ++y)
    if (y < 147 || y > 153) {
      ASSERT_EQ(PixelOf(R->TrackLayer, 150, y), 0u) << y;
    }
  KeepOnFailure(R->TrackLayer, "lines");
}

TEST_F(TrackLayerTest, TheStartFinishLineIsClampedToTheImage) {
  // Track along the image's left column: the line would run off to the left.
  std::vector<TTrackArray> P(600);
  for (int i = 0; i < 600; ++i) P[static_cast<size_t>(i)] = TTrackArray{double(i), 2, 10.0 + i * 0.4, 0, 0};
  TrackPoints = P;
  Fit();
  Redraw();
  // P1 and P2 lie 20 px either side of (2, y0): clamped to columns 0 and 22.
  const int y0 = kHeight - 10;
  EXPECT_EQ(PixelOf(R->TrackLayer, 0, y0), 0x0000FFu);
  EXPECT_EQ(PixelOf(R->TrackLayer, 15, y0), 0x0000FFu);
  KeepOnFailure(R->TrackLayer, "sf");
}

TEST_F(TrackLayerTest, WithoutADisplayTypeOnlyThePitLaneAndOverlaysAreDrawn) {
  TrackPoints = StraightPoints(300, 50, 150);
  PitPoints = StraightPoints(100, 100, 100);
  R->Look.PitColor = 0x00FF00;
  Fit();
  R->LayerOptions.Default = false;
  Redraw();
  EXPECT_EQ(PixelOf(R->TrackLayer, 200, 150), 0u);
  EXPECT_EQ(PixelOf(R->TrackLayer, 150, 200), 0x00FF00u);
  EXPECT_EQ(PixelOf(R->TrackLayer, 50, 146), 0x0000FFu);  // the start/finish line
  EXPECT_TRUE(Captions.empty());
  // The displays not built yet fall back on the default one.
  R->LayerOptions.VsBestLap = true;
  Redraw();
  EXPECT_EQ(PixelOf(R->TrackLayer, 200, 150), R->Look.TrackColor);
  KeepOnFailure(R->TrackLayer, "nodisplay");
}

TEST_F(TrackLayerTest, CustomLabelsAndTrapLabelPlaces) {
  TrackPoints = StraightPoints(300, 50, 150);
  Fit();
  TLabelLocations L;
  L.Position = TMapPoint{200, 250};  // image (200, 50)
  L.Caption = "TURN 1";
  View.CustomLabels = {L};
  R->CustomLabelBoxes = {TCustomLabelBox{QRect(180, 40, 40, 20), 0x00FF00, false}};
  R->LayerOptions.ShowCustomLabels = true;
  TSectionData Trap{};
  Trap.Name = "ST";
  Trap.SectionType = "T";
  TSectionData Kept = Trap;
  Kept.Name = "ST2";
  Kept.LabelX = 7;
  Kept.LabelY = 9;
  TrackData.SectionList = {Trap, Kept};
  R->LayerOptions.TrapSpeeds = true;
  Redraw();
  EXPECT_EQ(PixelOf(R->TrackLayer, 181, 41), 0x00FF00u);
  // The trap without a place takes the start/finish line's end.
  EXPECT_EQ(TrackData.SectionList[0].LabelX, 50);
  EXPECT_EQ(TrackData.SectionList[0].LabelY, kHeight - 145);
  EXPECT_EQ(TrackData.SectionList[1].LabelX, 7);
  KeepOnFailure(R->TrackLayer, "custom");
}

}  // namespace

namespace {

class TrackLayerLookTest : public MapRenderTest {};

TEST_F(TrackLayerLookTest, AFlagColouredBandOfWidthZeroIsStillFivePixelsWide) {
  TrackPoints = StraightPoints(200, 50, 150);
  Fit();
  R->Look.TrackWidth = 0;
  struct Case {
    const char* Status;
    TColor Expected;
  } Cases[] = {{"Y", 0x00FFFF}, {"R", 0x0000FF}, {"", 0}};
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Status);
    ViewSession.TrackStatus = C.Status;
    Redraw();
    for (int y = 148; y <= 151; ++y) EXPECT_EQ(PixelOf(R->TrackLayer, 150, y), C.Expected) << y;
    EXPECT_EQ(PixelOf(R->TrackLayer, 150, 146), 0u);
  }
}

TEST_F(TrackLayerLookTest, TheDisplaysCaption) {
  TrackPoints = StraightPoints(200, 50, 150);
  Fit();
  struct Case {
    bool Default, Telemetry, CarSpeed, Gear, Brake;
    const char* Caption;
  } Cases[] = {
      {true, true, true, false, false, "Track Map"},        {false, true, true, true, false, "Telemetry - Car Speed"},
      {false, true, false, true, true, "Telemetry - Gear"}, {false, true, false, false, true, "Telemetry - Braking"},
      {false, true, false, false, false, "Telemetry"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Caption);
    Captions.clear();
    R->LayerOptions.Default = C.Default;
    R->LayerOptions.Telemetry = C.Telemetry;
    R->LayerOptions.TelemetryCarSpeed = C.CarSpeed;
    R->CarOptions.TelemetryGear = C.Gear;
    R->CarOptions.TelemetryBrake = C.Brake;
    Redraw();
    EXPECT_EQ(Captions, std::vector<std::string>{C.Caption});
  }
}

}  // namespace

namespace {

class TrackTemperatureTest : public MapRenderTest {};

TEST_F(TrackTemperatureTest, ATemperatureIsLabelledAtItsPlaceWhichIsKeptOnTheLine) {
  TrackPoints = StraightPoints(100, 100, 150);
  Fit();
  TrackData.Length = MilesOf(100);
  TrackData.TimeLines = {TimingLine("T1", 50, false), TimingLine("T2", 60, false)};
  TrackData.TimeLines[1].TempLocationX = 300;
  TrackData.TimeLines[1].TempLocationY = 250;  // image (300, 50)
  R->LineTemperature = [](const TTimeLine& L) -> std::optional<double> {
    if (L.Name == "T1" || L.Name == "T2") return 25.0;
    return std::nullopt;
  };
  auto Inked = [&](int x0, int y0) {
    for (int x = x0; x < x0 + 30; ++x)
      for (int y = y0 - 4; y <= y0 + 4; ++y)
        if (PixelOf(R->TrackLayer, x, y) == 0xFFFFFFu) return true;
    return false;
  };
  Redraw();
  EXPECT_FALSE(Inked(300, 50));
  EXPECT_EQ(TrackData.TimeLines[0].TempLocationX, 0);

  R->LayerOptions.TrackTemperatures = true;
  Redraw();
  // The first line had no place: it takes the tick's end, 25 m across the
  // track from its point (image (150, 125)), and keeps it.
  EXPECT_EQ(TrackData.TimeLines[0].TempLocationX, 150);
  EXPECT_EQ(TrackData.TimeLines[0].TempLocationY, kHeight - 125);
  EXPECT_TRUE(Inked(150, 125));
  EXPECT_TRUE(Inked(300, 50));
  EXPECT_EQ(TrackData.TimeLines[1].TempLocationX, 300);
  KeepOnFailure(R->TrackLayer, "temperature");
}

}  // namespace
