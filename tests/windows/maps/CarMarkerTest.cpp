// Car markers drawn offscreen: which cars are drawn, their colours and
// shapes, the marker polygons, the fan of close cars, the label, and the
// post-pit bands.

#include <QFontMetrics>

#include <functional>

#include "common/Numeric.h"
#include "model/CompetitorRecords.h"
#include "model/LiveClasses.h"
#include "model/LiveLaps.h"
#include "model/TelemetryRecords.h"
#include "tests/windows/maps/MapRenderFixture.h"

namespace {

// Puts cars into the shared live list, draws each with the renderer into an offscreen image, and
// checks the drawing record, the marker polygon and single pixels. The session, the options and
// the car's own fields are the inputs, so a test sets them before it draws and reads LastCar()
// straight afterwards. SetUp gives each test a fresh track, but cases looped inside one test share
// the global state and must reset what the case before them changed. The later fixtures in the
// file inherit all of this and add none of their own.
class CarMarkerTest : public MapRenderTest {
 protected:
  // The base SetUp has to run first, since it creates R and View. CarTrack lays one point per
  // metre from x 50 on row 150, so a car at 100 m is centred on pixel (150, 150). Full alpha lets
  // pixels be compared with exact colours.
  void SetUp() override {
    MapRenderTest::SetUp();
    CarTrack();
    R->Look.CarAlpha = 255;
  }
  // The expected size is worked out from the font because its height differs between platforms. A
  // height of 14 gives 10.5 before rounding, so the way halves are rounded matters.
  int32_t MarkerSize() const {
    return static_cast<int32_t>(RoundHalfEven(0.75 * QFontMetrics(R->Look.CarFont).height()));
  }
  // Draws the car at Index afresh on a black frame.
  bool Draw(size_t Index, bool Gps = false) {
    // Clearing the frame removes the marker of the previous call, so a pixel value of 0 means that
    // this car left the pixel alone.
    R->MapBitmap.fill(Qt::black);
    return R->DrawCar(LiveCompetitors[Index], Gps);
  }
  // The shape tells whether a marker appeared; the result of DrawCar does not. A safety car under
  // green returns true with no marker, and a car on the frame's edge returns false with one.
  bool Drawn() const { return R->LastCar().Shape != TMarkerShape::None; }
};

// Each of the three numbers meets each of the four conditions, which makes twelve cases. P12 and
// M1 get through all of them, while 12 is held back by each one.
TEST_F(CarMarkerTest, SpecialNumbersAreDrawnWhereOtherCarsAreNot) {
  struct Case {
    const char* Condition;
    const char* Status;
  } Conditions[] = {{"resizing", "Active"}, {"cold", "Active"}, {"hide pit", "IN PIT"}, {"retired", "Retired"}};
  struct Car {
    const char* Number;
    bool Drawn;
  } Cars[] = {{"P12", true}, {"M1", true}, {"12", false}};
  for (const Case& C : Conditions) {
    for (const Car& Number : Cars) {
      SCOPED_TRACE(std::string(Number.Number) + " " + C.Condition);
      LiveCompetitors.clear();
      const size_t i = AddCar(Number.Number, 100);
      LiveCompetitors[i].Status = C.Status;
      // Every condition is written on each pass, so one case cannot leak into the next. "retired"
      // matches none of these comparisons and works through the car's status alone.
      View.Resizing = std::string(C.Condition) == "resizing";
      ViewSession.TrackStatus = std::string(C.Condition) == "cold" ? "C" : "G";
      R->CarOptions.HidePitCars = std::string(C.Condition) == "hide pit";
      Draw(i);
      EXPECT_EQ(Drawn(), Number.Drawn);
    }
  }
  // The cases below depend on the status text alone, so the other reasons for leaving a car out
  // are switched off first.
  View.Resizing = false;
  R->CarOptions.HidePitCars = false;
  ViewSession.TrackStatus = "G";
  // A car hidden by the user shows "(Active)": drawn only for M and P numbers.
  struct Hidden {
    const char* Number;
    bool Drawn;
  } HiddenCars[] = {{"12", false}, {"S5", false}, {"M3", true}, {"P4", true}};
  for (const Hidden& H : HiddenCars) {
    SCOPED_TRACE(H.Number);
    LiveCompetitors.clear();
    const size_t i = AddCar(H.Number, 100);
    LiveCompetitors[i].Status = "(Active)";
    Draw(i);
    EXPECT_EQ(Drawn(), H.Drawn);
  }
}

// Where a car sits on the track: at its display distance (the estimate held
// back by the car ahead) while "Spacing" holds the cars apart and "Side By
// Side" does not fan them out, else at its own estimate; a car without an
// estimate at the track's first point.
TEST_F(CarMarkerTest, APlacementByTheDisplayOrTheEstimatedDistance) {
  // The two distances differ, 100 estimated and 180 for display, so the marker's position shows
  // which of them was used.
  const size_t i = AddCar("7", 100);
  LiveCompetitors[i].Live.DisplayDistance = 180;
  const struct {
    bool Spacing, SideBySide;
    double Estimated;
    // Points lie one metre apart, so the index equals the distance. An estimate of -1 gives point
    // 0 even with Spacing on, although the display distance is still 180.
    int32_t Point;  // the track point the marker is centred on
  } Cases[] = {
      {false, false, 100, 100}, {true, false, 100, 180}, {true, true, 100, 100},
      {false, true, 100, 100},  {true, false, -1, 0},    {false, false, -1, 0},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(std::to_string(C.Spacing) + " " + std::to_string(C.SideBySide) + " " + std::to_string(C.Estimated));
    R->CarOptions.Spacing = C.Spacing;
    R->CarOptions.SideBySide = C.SideBySide;
    LiveCompetitors[i].Live.EstimatedDistance = C.Estimated;
    // These two stop the test on failure, because the centre means nothing when no marker was
    // drawn.
    ASSERT_TRUE(Draw(i));
    ASSERT_TRUE(Drawn());
    const TPoint Expected = View.TrackScreenPoints.at(static_cast<size_t>(C.Point));
    EXPECT_EQ(R->LastCar().Centre.X, Expected.X);
    EXPECT_EQ(R->LastCar().Centre.Y, Expected.Y);
  }
}

TEST_F(CarMarkerTest, SafetyCarOnlyOffGreenAsAHalfSizeRedMarkerWithoutLabel) {
  const size_t i = AddCar("SC1", 100);
  ViewSession.TrackStatus = "G";
  // Leaving the safety car out under green counts as success, so the result is true although the
  // shape stays None and the pixel stays black.
  EXPECT_TRUE(Draw(i));
  EXPECT_FALSE(Drawn());
  EXPECT_EQ(PixelOf(R->MapBitmap, 150, 150), 0u);

  ViewSession.TrackStatus = "Y";
  EXPECT_TRUE(Draw(i));
  const TCarDrawing& D = R->LastCar();
  EXPECT_EQ(D.Shape, TMarkerShape::Round);
  EXPECT_EQ(D.Fill, 0x0000FFu);
  EXPECT_EQ(D.Outline, 0x00FFFFu);
  // Integer division drops the half: a marker size of 13 gives 6.
  EXPECT_EQ(D.Size, MarkerSize() / 2);
  EXPECT_FALSE(D.LabelDrawn);
  // No number over the red centre.
  EXPECT_EQ(PixelOf(R->MapBitmap, 150, 150), 0x0000FFu);
  KeepOnFailure(R->MapBitmap, "sc");
}

TEST_F(CarMarkerTest, CarsInThePitTakeThePitColourOrTheYellowStopColours) {
  // TColor keeps red in the lowest byte, so 0xFF0000 is blue, 0x0000FF red and 0x00FFFF yellow.
  constexpr TColor Pit = 0xFF0000;
  // The yellow fill with a red outline needs both the entry flag "YC" and the option. "YO" with
  // the option on, or "YC" with it off, keeps the pit colour.
  struct Case {
    int32_t Rank;
    const char* Entry;
    bool Highlight;
    TColor Fill;
    TColor Outline;
  } Cases[] = {
      {1, "", false, Pit, 0xFFFFFF},  // the leader: the contrast of the black background
      {2, "", false, Pit, 0xFFFFFF},  {2, "YC", true, 0x00FFFF, 0x0000FF},
      {2, "YO", true, Pit, 0xFFFFFF}, {2, "YC", false, Pit, 0xFFFFFF},
  };
  // The race run type matters for the rank 1 case, which must still be a diamond while the car is
  // in the pit.
  ViewSession.RunType = "R";
  ViewSession.TrackStatus = "G";
  for (const Case& C : Cases) {
    SCOPED_TRACE(std::to_string(C.Rank) + " " + C.Entry);
    LiveCompetitors.clear();
    const size_t i = AddCar("7", 50);
    LiveCompetitors[i].Status = "IN PIT";
    LiveCompetitors[i].Rank = C.Rank;
    LiveCompetitors[i].PitInCommitFlag = C.Entry;
    // The flag starts as true so that the check below proves DrawCar clears it on a car in the
    // pit. Drawing therefore changes the competitor record as well as the image.
    LiveCompetitors[i].PassAround = true;
    R->CarOptions.HighlightYellowPitStop = C.Highlight;
    Draw(i);
    EXPECT_EQ(R->LastCar().Fill, C.Fill);
    EXPECT_EQ(R->LastCar().Outline, C.Outline);
    EXPECT_FALSE(LiveCompetitors[i].PassAround);
    EXPECT_EQ(R->LastCar().Shape, C.Rank == 1 ? TMarkerShape::Diamond : TMarkerShape::Round);
  }
}

// The point count doubles just past radius 8, 16 and 32. Radii on both sides of each limit are
// tried, such as 16 with 16 points and 17 with 32.
TEST_F(CarMarkerTest, RoundMarkersHaveMorePointsAsTheyGrow) {
  struct Case {
    int32_t Radius;
    bool Flash;
    TDateTime When;
    int Points;
  } Cases[] = {
      {8, false, kMapNoonFirstHalf, 8},   {9, false, kMapNoonFirstHalf, 16},  {16, false, kMapNoonFirstHalf, 16},
      {17, false, kMapNoonFirstHalf, 32}, {32, false, kMapNoonFirstHalf, 32}, {33, false, kMapNoonFirstHalf, 64},
      {7, true, kMapNoonFirstHalf, 16},   {7, true, kMapNoonSecondHalf, 8},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(std::to_string(C.Radius) + (C.Flash ? " flashing" : ""));
    // The renderer reads the time through its Clock callback, so the moment has to be set before
    // the marker is drawn.
    ClockNow = C.When;
    R->DrawRoundMarker(R->MapBitmap, 150, 150, C.Radius, C.Radius, 0xFFFFFF, 255, 0x00FF00, 255, C.Flash, false, false);
    ASSERT_EQ(R->MarkerPolygon().size(), C.Points);
    // The first point lies straight below the centre, r pixels away.
    const int r = C.Points == 16 && C.Radius == 7 ? 9 : C.Radius;
    EXPECT_EQ(R->MarkerPolygon()[0], QPoint(150, 150 + r));
  }
}

TEST_F(CarMarkerTest, TheDiamondWidensItsRightAndLowerCornersFromHalfSizeTwo) {
  struct Case {
    int32_t W;
    // The values equal W + W / 2 in integer division: 1 + 0 = 1, 2 + 1 = 3 and 5 + 2 = 7.
    int Right;  // x of the right corner less X
  } Cases[] = {{1, 1}, {2, 3}, {5, 7}};
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.W);
    R->DrawDiamondMarker(R->MapBitmap, 100, 100, C.W, C.W, 0xFFFFFF, 0x00FF00, false, false, false);
    ASSERT_EQ(R->MarkerPolygon().size(), 4);
    EXPECT_EQ(R->MarkerPolygon()[1].x() - 100, C.Right);
    EXPECT_EQ(R->MarkerPolygon()[2].y() - 100, C.Right);
    // Corner 3 is the left one. From W = 2 on it reaches one pixel less than the right corner, so
    // W = 5 gives 7 to the right and 6 to the left; W = 1 gives 1 on both sides.
    EXPECT_EQ(100 - R->MarkerPolygon()[3].x(), C.Right - (C.W / 2 > 0 ? 1 : 0));
  }
}

TEST_F(CarMarkerTest, TireTypeDrawsTheOutlineBandButNoContrastOutline) {
  R->Look.EdgeWidth = 4;
  // Off green, because the safety car below would not be drawn otherwise.
  ViewSession.TrackStatus = "Y";
  const size_t Car = AddCar("7", 100);
  const size_t ClassLeader = AddCar("8", 100);
  // Leading the class is enough for a diamond here, as the overall rank is 3.
  LiveCompetitors[ClassLeader].ClassRank = 1;
  LiveCompetitors[ClassLeader].Rank = 3;
  const size_t Safety = AddCar("SC1", 100);
  // One pixel beyond the marker's size, measured from the centre at x 150. The frame is black, so
  // colour at this spot can come from the outline band but not from the marker.
  const int Outside = 150 + MarkerSize() + 1;
  for (bool TireType : {false, true}) {
    SCOPED_TRACE(TireType ? "tire type" : "plain");
    R->CarOptions.TireType = TireType;
    Draw(Car);
    EXPECT_EQ(R->LastCar().Edge, TireType);
    EXPECT_EQ(PixelOf(R->MapBitmap, Outside, 150) != 0u, TireType);
    KeepOnFailure(R->MapBitmap, TireType ? "band" : "noband");
    Draw(Safety);
    // The band is left off the safety car with the option on as well as off.
    EXPECT_FALSE(R->LastCar().Edge);
    // On a white background the contrast outline of a leader is black.
    R->Look.BGColor = 0xFFFFFF;
    Draw(ClassLeader);
    EXPECT_EQ(R->LastCar().Shape, TMarkerShape::Diamond);
    // With the option on, the outline stays white in place of the contrasting black.
    EXPECT_EQ(R->LastCar().Outline, TireType ? 0xFFFFFFu : 0x000000u);
    // The dark background returns for the next pass, whose first car is drawn before the
    // background is set again.
    R->Look.BGColor = 0;
  }
}

TEST_F(CarMarkerTest, TrackDataPointsShowOnlyTheTeamCarLabelledWithItsGear) {
  const size_t Team = AddCar("7", 100);
  const size_t Other = AddCar("8", 150);
  TeamCarInfo.Number = "7";
  LiveCompetitors[Team].Live.Gear = 3.6;
  R->CarOptions.Telemetry = true;
  R->CarOptions.TrackDataPoints = true;
  R->CarOptions.TelemetryGear = true;
  // Here the result is false, unlike the safety car under green, which is also not drawn but
  // returns true.
  EXPECT_FALSE(Draw(Other));
  EXPECT_FALSE(Drawn());
  EXPECT_TRUE(Draw(Team));
  // The gear is rounded, not cut off: 3.6 becomes 4. The label replaces the car number.
  EXPECT_EQ(R->LastCar().Label, "4");
}

TEST_F(CarMarkerTest, SlowInSectionNeedsALineTimeOffCautionElseFreshTelemetry) {
  // 100 s into the session, the car's last line 50 s ago (50,000 ms), a
  // green reference of 10 s in its section and a caution reference of 30 s.
  ViewSession.StartTime = 1;
  // This is in seconds, while the line and section times are in milliseconds. The car has been in
  // its section for 100,000 - 50,000 = 50,000 ms, well over the 10,000 ms reference.
  ViewSession.ElapsedSeconds = 100;
  DefaultLap.Sections.assign(1, TSectionTimes{});
  DefaultLap.Sections[0].SectionTime = 10000;
  YellowLap.Sections.assign(1, TSectionTimes{});
  R->CarOptions.HighlightSlowCarsInSection = true;
  // Two cases use the cold status "C", in which an ordinary car is not drawn without this option.
  R->CarOptions.DisplayWhenTrackCOLD = true;
  // A last line at 0 gives no time to judge by, and under "C" and "U" the line time is ignored. A
  // fresh stop still marks the car as slow in the "G" and "C" cases. A last line at 90,000 leaves
  // exactly 10,000 ms, which equals the reference and is not slow.
  struct Case {
    const char* Flag;
    int32_t LastLineElapsed;
    bool FreshStop;  // fresh telemetry at speed 0
    bool Slow;
  } Cases[] = {
      {"G", 50000, false, true},  {"G", 0, false, false},   {"G", 0, true, true},      {"C", 50000, false, false},
      {"U", 50000, false, false}, {"C", 50000, true, true}, {"Y", 50000, false, true}, {"G", 90000, false, false},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(std::string(C.Flag) + " " + std::to_string(C.LastLineElapsed) + (C.FreshStop ? " stopped" : ""));
    LiveCompetitors.clear();
    const size_t i = AddCar("7", 100);
    TTelemetryData& T = LiveCompetitors[i].Live;
    T.CurrentSection = 0;
    T.LastLineElapsed = C.LastLineElapsed;
    // The speed is 0 in every case. The sample time decides whether it counts, since a time of 0
    // makes the telemetry stale.
    T.Speed = 0;
    T.SampleTime = C.FreshStop ? ClockNow : 0;
    ViewSession.TrackStatus = C.Flag;
    Draw(i);
    EXPECT_EQ(R->LastCar().Fill, C.Slow ? R->Look.SlowColor : R->Look.DefaultCarColor);
  }
  DefaultLap.Sections.clear();
  YellowLap.Sections.clear();
}

TEST_F(CarMarkerTest, CloseCarsFanOutInTurn) {
  R->CarOptions.SideBySide = true;
  ViewSession.TrackStatus = "G";
  CombinedOrder.assign(8, TScoreboard{});
  // Track positions count from 1, so slot 0 holds no car and the car at position k + 1 sits in
  // slot k + 1.
  CombinedOrder[0].CompetitorIndex = -1;
  for (int k = 0; k < 6; ++k) {
    const size_t i = AddCar(std::to_string(10 + k), 100 + k);
    LiveCompetitors[i].TrackPosition = k + 1;
    CombinedOrder[static_cast<size_t>(k + 1)].CompetitorIndex = static_cast<int32_t>(i);
  }
  std::vector<int> Side;
  for (size_t i = 0; i < LiveCompetitors.size(); ++i) {
    // The renderer keeps a count of the fan between calls, so the cars are drawn in the order of
    // their positions. DrawCar is called directly because these checks read the centre and need no
    // cleared frame.
    R->DrawCar(LiveCompetitors[i], false);
    const int dy = R->LastCar().Centre.Y - 150;
    Side.push_back(dy < 0 ? -1 : dy > 0 ? 1 : 0);
  }
  // The first car, with no car ahead, stays on the line; then +60°, -60°,
  // the line, +60° and -60° again.
  ASSERT_EQ(Side.size(), 6u);
  EXPECT_EQ(Side[0], 0);
  // The side of the second car is left open. The checks below ask only that the third car takes
  // the opposite side and that the pattern repeats after three cars.
  EXPECT_NE(Side[1], 0);
  EXPECT_EQ(Side[2], -Side[1]);
  EXPECT_EQ(Side[3], 0);
  EXPECT_EQ(Side[4], Side[1]);
  EXPECT_EQ(Side[5], Side[2]);
  // A car far behind ends the run.
  LiveCompetitors[5].Live.EstimatedDistance = 250;
  R->DrawCar(LiveCompetitors[5], false);
  EXPECT_EQ(R->SideBySideCount, 0);
  EXPECT_EQ(R->LastCar().Centre.Y, 150);
}

TEST_F(CarMarkerTest, NoLabelWhenTheCentreIsOnTheFramesEdge) {
  // Three screen points are overwritten directly to put a centre on the left edge, on the top edge
  // and one pixel inside both. The distances 10, 20 and 30 select them.
  View.TrackScreenPoints[10] = TPoint{0, 100};
  View.TrackScreenPoints[20] = TPoint{100, 0};
  View.TrackScreenPoints[30] = TPoint{1, 1};
  struct Case {
    double Distance;
    bool Label;
  } Cases[] = {{10, false}, {20, false}, {30, true}};
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Distance);
    LiveCompetitors.clear();
    const size_t i = AddCar("7", C.Distance);
    // The result follows the label and not the marker, which is drawn in all three cases.
    EXPECT_EQ(Draw(i), C.Label);
    EXPECT_TRUE(Drawn());
    EXPECT_EQ(R->LastCar().LabelDrawn, C.Label);
  }
}

TEST_F(CarMarkerTest, GpsPlacementFromTheReferencePointAndDistanceWhenIncomplete) {
  R->CarOptions.GPS = true;
  const size_t i = AddCar("7", 100);
  TTelemetryData& T = LiveCompetitors[i].Live;
  T.HasPosition = true;
  T.Speed = 0;
  // 20 m east and 10 m north of the start/finish position (track point 0,
  // image (50, 150)).
  T.Longitude = 20.5 / kMetresPerDegree;
  T.Latitude = 10.5 / kMetresPerDegree;
  EXPECT_TRUE(Draw(i));
  EXPECT_EQ(R->LastCar().Centre, (TPoint{70, 140}));
  EXPECT_EQ(R->LastCar().Size, R->Look.GPSSize);
  EXPECT_EQ(R->LastCar().Label, "7");
  // A reference point outside the track: placed by distance.
  GPSReferencePoint = 5000;
  Draw(i);
  EXPECT_EQ(R->LastCar().Centre, (TPoint{150, 150}));
  EXPECT_EQ(R->LastCar().Size, MarkerSize());
}

TEST_F(CarMarkerTest, AFailedPitPlacementDrawsNoCarAndSaysWhere) {
  // Emptying the screen points makes the pit placement fail, while the track itself stays usable.
  View.PitScreenPoints.clear();
  const size_t i = AddCar("7", 100);
  LiveCompetitors[i].Status = "IN PIT";
  LiveCompetitors[i].Live.DisplayDistance = 42.7;
  EXPECT_FALSE(Draw(i));
  EXPECT_FALSE(Drawn());
  // The number comes from the display distance with its fraction cut off, 42.7 to 42, and not from
  // the estimate of 100. Exactly one caption is expected.
  EXPECT_EQ(Captions, std::vector<std::string>{"Error setting Pit Position:42"});
}

TEST_F(CarMarkerTest, PostPitMarkerAndBands) {
  View.PostPitSize = 5;
  View.PostPitCarColor = 0x00FF00;
  // Range 0: one round marker in the post-pit colour, black outline.
  R->MapBitmap.fill(Qt::white);
  // A colour of -1 selects the view's post-pit colour. Size 5 falls in the group of markers with 8
  // points.
  R->DrawTrackBand(100, 0, -1);
  EXPECT_EQ(R->MarkerPolygon().size(), 8);
  EXPECT_EQ(PixelOf(R->MapBitmap, 150, 150), 0x00FF00u);
  // Four pixels below the centre lies the rim of a marker of size 5. It is checked as neither
  // background nor fill, so a blended edge pixel passes too.
  const TColor Rim = PixelOf(R->MapBitmap, 150, 154);
  EXPECT_NE(Rim, 0xFFFFFFu);
  EXPECT_NE(Rim, 0x00FF00u);
  KeepOnFailure(R->MapBitmap, "marker");

  // A band from 280 round the control line to 20, drawn at alpha 191.
  R->MapBitmap.fill(Qt::black);
  // The end is the start plus the range, 280 - 260 = 20. It comes before the start, so the band
  // runs from 280 to the end of the lap and on from 0 to 20.
  R->DrawTrackBand(280, -260, 0x0000FF);
  auto Red = [&](int x) { return PixelOf(R->MapBitmap, x, 150) & 0xFF; };
  // Full red at alpha 191 over black leaves 191, give or take 1 for rounding. Points 290 and 10
  // lie on either side of the control line; 150 and 270 are outside the band.
  EXPECT_NEAR(Red(50 + 290), 191, 1);
  EXPECT_NEAR(Red(50 + 10), 191, 1);
  EXPECT_EQ(Red(50 + 150), 0u);
  EXPECT_EQ(Red(50 + 270), 0u);
  KeepOnFailure(R->MapBitmap, "band");
}

TEST_F(CarMarkerTest, PostPitBandsNeedTwoTrackPoints) {
  for (int Points : {0, 1}) {
    SCOPED_TRACE(Points);
    TrackPoints = StraightPoints(Points, 50, 150);
    // The screen points are made from the track points, so they must be filled again after the
    // track is replaced.
    Fit();
    R->MapBitmap.fill(Qt::black);
    const QImage Before = R->MapBitmap.copy();
    // The three calls cover the single marker, a plain band and a band across the control line.
    // None of them may change a pixel.
    R->DrawTrackBand(0, 0, 0x0000FF);
    R->DrawTrackBand(0, 50, 0x0000FF);
    R->DrawTrackBand(10, -5, 0x0000FF);
    EXPECT_EQ(R->MapBitmap, Before);
  }
}

}  // namespace

namespace {

class CarLookTest : public CarMarkerTest {};

// One car "7" at 100 m on a black map in the first half of a second; each
// case changes the car, the session or the options and names what is drawn.
TEST_F(CarLookTest, ColourRulesAndShapes) {
  using TSetup = std::function<void(TCompetitorInfo&, TTrackMapRenderer&)>;
  constexpr TColor Red = 0x0000FF, Yellow = 0x00FFFF, White = 0xFFFFFF, Black = 0;
  // Expected colours come from a default look, so they follow a change of the defaults. SetUp
  // alters just the alpha and the background of the renderer's look.
  const TTrackMapLook L;
  struct Case {
    const char* Name;
    TSetup Setup;
    TMarkerShape Shape;
    TColor Fill;
    TColor Outline;
    bool Flash = false;
    bool Edge = false;
    bool FlashEdge = false;
  } Cases[] = {
      {"default", [](TCompetitorInfo&, TTrackMapRenderer&) {}, TMarkerShape::Round, L.DefaultCarColor, White},
      {"team car",
       [](TCompetitorInfo&, TTrackMapRenderer& R) {
         TeamCarInfo.Number = "7";
         R.CarOptions.HighlightTeamCar = true;
       },
       TMarkerShape::Round, L.TeamCarColor, ContrastColor(L.TeamCarColor, White)},
      {"flashing team car",
       [](TCompetitorInfo&, TTrackMapRenderer& R) {
         TeamCarInfo.Number = "7";
         R.CarOptions.FlashTeamCar = true;
       },
       TMarkerShape::Round, L.DefaultCarColor, White, true},
      {"team list car",
       [](TCompetitorInfo&, TTrackMapRenderer& R) {
         TeamCarNumbers = "3,7";
         R.CarOptions.HighlightTeamCars = true;
         // The flash reaches cars named in the team list too, since TeamCarInfo holds no number in
         // this case.
         R.CarOptions.FlashTeamCar = true;
       },
       TMarkerShape::Round, L.HighlightColor, ContrastColor(L.HighlightColor, White), true},
      {"custom colours",
       [](TCompetitorInfo& C, TTrackMapRenderer& R) {
         C.CarColor = 0x112233;
         C.PenColor = 0x445566;
         R.CarOptions.UseCustomColors = true;
       },
       TMarkerShape::Round, 0x112233, 0x445566},
      {"class colour",
       [](TCompetitorInfo& C, TTrackMapRenderer& R) {
         TClassLeader GT{}, P1{};
         GT.Name = "GT";
         GT.Color = 0x202020;
         P1.Name = "P1";
         P1.Color = 0x303030;
         // P1 stands second, so taking the first class in the list would give the wrong colour.
         // The outline still comes from the car's own pen colour.
         ClassList = {GT, P1};
         C.ClassName = "P1";
         C.PenColor = 0x445566;
         R.CarOptions.UseClassColor = true;
       },
       TMarkerShape::Round, 0x303030, 0x445566},
      {"race leader",
       [](TCompetitorInfo& C, TTrackMapRenderer&) {
         ViewSession.RunType = "R";
         C.Rank = 1;
       },
       TMarkerShape::Diamond, L.LeaderColor, White},
      {"leader under caution, flashing",
       [](TCompetitorInfo& C, TTrackMapRenderer& R) {
         ViewSession.TrackStatus = "Y";
         C.ClassRank = 1;
         C.Rank = 4;
         R.CarOptions.FlashLeaderUnderCaution = true;
       },
       TMarkerShape::Diamond, Red, Yellow, true},
      {"leader on track in practice",
       [](TCompetitorInfo& C, TTrackMapRenderer& R) {
         ViewSession.RunType = "P";
         C.Rank = 1;
         R.CarOptions.LeaderOnTrack = true;
         R.CarOptions.HighlightLeaderInPQ = true;
       },
       TMarkerShape::Diamond, L.LeaderColor, White},
      {"rank 1 behind on track",
       [](TCompetitorInfo& C, TTrackMapRenderer& R) {
         ViewSession.RunType = "R";
         C.Rank = 1;
         // The car ranks first but runs third on the track. With LeaderOnTrack it loses the
         // diamond and keeps the leader colour with a flashing edge.
         C.LivePosition = 3;
         R.CarOptions.LeaderOnTrack = true;
         R.CarOptions.HighlightLeaders = true;
       },
       TMarkerShape::Round, L.LeaderColor, White, false, false, true},
      {"lapped car",
       [](TCompetitorInfo& C, TTrackMapRenderer& R) {
         ViewSession.RunType = "R";
         C.GapToLeaderLaps = 1;
         C.ClassGapToLeaderLaps = 1;
         R.CarOptions.HighlightSlowCars = true;
       },
       TMarkerShape::Square, L.DefaultCarColor, White},
      {"lapped overall only, class ignored",
       [](TCompetitorInfo& C, TTrackMapRenderer& R) {
         ViewSession.RunType = "R";
         // The car is a lap down overall but not in its class. It becomes a square when the class
         // is ignored and stays round in the next case, where that option is off.
         C.GapToLeaderLaps = 1;
         R.CarOptions.HighlightSlowCars = true;
         R.CarOptions.SlowCarIgnoreClass = true;
       },
       TMarkerShape::Square, L.DefaultCarColor, White},
      {"lapped overall only",
       [](TCompetitorInfo& C, TTrackMapRenderer& R) {
         ViewSession.RunType = "R";
         C.GapToLeaderLaps = 1;
         R.CarOptions.HighlightSlowCars = true;
       },
       TMarkerShape::Round, L.DefaultCarColor, White},
      {"out lap in practice",
       [](TCompetitorInfo& C, TTrackMapRenderer& R) {
         ViewSession.RunType = "P";
         TrackData.ControlLine = "SF";
         TrackData.PitControlLine = "PSF";
         C.Laps = 0;
         R.CarOptions.HighlightSlowCars = true;
       },
       TMarkerShape::Square, L.SlowColor, Black},
      {"pass around",
       [](TCompetitorInfo& C, TTrackMapRenderer& R) {
         // This case sets the live session and leaves the view's session at green, so the band
         // depends on LiveSession.
         LiveSession.RunType = "R";
         LiveSession.TrackStatus = "Y";
         C.PassAround = true;
         R.CarOptions.PassAround = true;
       },
       TMarkerShape::Round, L.DefaultCarColor, L.PassAroundColor, false, true},
      {"special vehicle", [](TCompetitorInfo& C, TTrackMapRenderer&) { C.Number = "X1"; }, TMarkerShape::Round, Red,
       White},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    // The setups write to globals, so everything a case can change returns to a neutral value here
    // before the next car is added.
    LiveCompetitors.clear();
    TeamCarInfo = TCompetitorInfo{};
    TeamCarNumbers.clear();
    ClassList.clear();
    LiveSession.RunType.clear();
    LiveSession.TrackStatus.clear();
    ViewSession.RunType.clear();
    ViewSession.TrackStatus = "G";
    TrackData.ControlLine = TrackData.PitControlLine = "SF";
    R->CarOptions = TCarMarkerOptions{};
    const size_t i = AddCar("7", 100);
    // The setup runs after AddCar because it takes a reference into LiveCompetitors, which a later
    // push_back could invalidate.
    C.Setup(LiveCompetitors[i], *R);
    Draw(i);
    const TCarDrawing& D = R->LastCar();
    EXPECT_EQ(D.Shape, C.Shape);
    EXPECT_EQ(D.Fill, C.Fill);
    EXPECT_EQ(D.Outline, C.Outline);
    EXPECT_EQ(D.Flash, C.Flash);
    EXPECT_EQ(D.Edge, C.Edge);
    EXPECT_EQ(D.FlashEdge, C.FlashEdge);
  }
  ClassList.clear();
}

}  // namespace

namespace {

class PostPitDrawingTest : public CarMarkerTest {};

// One standard section over the whole 300 m lap, 100 s at green pace; car 7
// at 200 m loses 10 s: it rejoins at 170 m (image x 220).
TEST_F(PostPitDrawingTest, TheProjectionIsDrawnOnlyWhenItIsShown) {
  // With 300 m in 100 s the car covers 3 m each second, so a loss of 10 s puts it 30 m back, from
  // 200 to 170.
  TSectionData S{};
  S.Name = S.Alias = "S1";
  S.SectionType = "S";
  S.Active = true;
  S.StartLine = S.EndLine = "SF";
  S.StartDistance = 0;
  S.EndDistance = 300;
  // The length is in miles, whereas the start and end distances are in metres.
  S.Length = MilesOf(300);
  TrackData.SectionList = {S};
  TrackData.ControlLine = "SF";
  DefaultLap.Sections.assign(1, TSectionTimes{});
  DefaultLap.Sections[0].SectionTime = 100000;
  const size_t i = AddCar("7", 200);
  LiveCompetitors[i].LapTime = 100000;
  LiveCompetitors[i].Live.CurrentSection = 0;
  LiveCompetitors[i].Live.LastLineName = "SF";
  View.Options.DisplayPostPitCar = true;
  View.PostPitSize = 5;
  struct Case {
    const char* Flag;
    int32_t Range;
    std::vector<int> Coloured, Clear;  // image columns on the track's row
  } Cases[] = {{"G", 0, {218, 220, 222}, {200, 240}}, {"R", 0, {}, {220}}, {"G", 20000, {165, 190, 215}, {150, 230}}};
  for (const Case& C : Cases) {
    SCOPED_TRACE(std::string(C.Flag) + " " + std::to_string(C.Range));
    ViewSession.TrackStatus = C.Flag;
    R->MapBitmap.fill(Qt::black);
    R->ProjectCarPosition("7", 10000, C.Range, 0x00FF00);
    auto Green = [&](int x) { return (PixelOf(R->MapBitmap, x, 150) >> 8) & 0xFF; };
    // The limit of 150 leaves room for a band that is not opaque, such as 191 over black.
    for (int x : C.Coloured) EXPECT_GT(Green(x), 150u) << x;
    for (int x : C.Clear) EXPECT_EQ(Green(x), 0u) << x;
    KeepOnFailure(R->MapBitmap, C.Flag);
  }
  DefaultLap.Sections.clear();
}

}  // namespace

namespace {

class SlowCarPhaseTest : public CarMarkerTest {};

// A stopped car (fresh telemetry at speed 0) alternates its colours with
// the half second; with a fresh engine speed of 0 as well it shows red.
TEST_F(SlowCarPhaseTest, ASlowCarsColoursAlternate) {
  ViewSession.StartTime = 1;
  ViewSession.TrackStatus = "G";
  R->CarOptions.HighlightSlowCarsInSection = true;
  const TColor Slow = R->Look.SlowColor, Red = 0x0000FF, White = 0xFFFFFF;
  struct Case {
    bool FirstHalf;
    bool Stalled;
    // The second half second swaps fill and outline. For a stalled car red takes the place of
    // white.
    TColor Fill, Outline;
  } Cases[] = {
      {true, false, Slow, White}, {false, false, White, Slow}, {true, true, Slow, Red}, {false, true, Red, Slow}};
  for (const Case& C : Cases) {
    SCOPED_TRACE(std::string(C.FirstHalf ? "first" : "second") + (C.Stalled ? " stalled" : ""));
    ClockNow = C.FirstHalf ? kMapNoonFirstHalf : kMapNoonSecondHalf;
    LiveCompetitors.clear();
    const size_t i = AddCar("7", 100);
    TTelemetryData& T = LiveCompetitors[i].Live;
    // The stamp uses the time of the case, so the telemetry is fresh in both halves of the second.
    T.SampleTime = ClockNow;
    T.Speed = 0;
    // The engine speed is 0 and fresh in all four cases. HasPosition is what makes it count, so it
    // switches between stopped and stalled.
    T.HasPosition = C.Stalled;
    T.RPMTime = ClockNow;
    T.RPM = 0;
    Draw(i);
    EXPECT_EQ(R->LastCar().Fill, C.Fill);
    EXPECT_EQ(R->LastCar().Outline, C.Outline);
  }
}

}  // namespace
