// Where a car would rejoin after a stop now: the walk back (or ahead) over
// the sections' reference times, the refuelling time, the gates, and the
// band's point lists.
#include "MapCoreFixture.h"
#include "model/CompetitorRecords.h"
#include "model/LiveCars.h"
#include "model/LiveLaps.h"
#include "model/LiveView.h"
#include "model/Settings.h"
#include "windows/maps/core/PostPitProjection.h"

namespace {

// Two miles come to 3218.688 m. The lap is deliberately no multiple of 600 m, so the last section
// is a short one of 218.688 m.
constexpr double kProjectionLap = 2 * kMetresPerMile;

// Tests place car 7 by section and fraction, ask for the projection and compare it with distances
// worked out by hand from the reference times. Those times are global, as are the track and the
// car, so a test that spoils them must call Prepare again before its next case.
class PostPitProjectionTest : public MapCoreTest {
 public:
  void SetUp() override {
    MapCoreTest::SetUp();
    Prepare();
  }
  // The track, the field's reference lap and car 7, afresh.
  void Prepare() {
    // The reset has to come first, because the lines and sections below are appended.
    // WhenNothingIsDrawn calls Prepare once per case and would otherwise pile one track on top of
    // another.
    ResetLiveModel();
    View = TMapViewState{};
    TrackData.Length = 2;
    TrackData.ControlLine = "T0";
    // Lines T0 ... T5 every 600 m; S0 ... S4 between them, S5 back to T0.
    const int32_t Times[] = {30000, 20000, 20000, 20000, 20000, 8000};
    // Reference times are in milliseconds and sit at the same index as their section: S0 takes 30
    // s for 600 m (20 m/s), S1 to S4 take 20 s (30 m/s), and S5 takes 8 s for its short rest of
    // the lap.
    DefaultLap.Sections.resize(6);
    for (int i = 0; i < 6; ++i) {
      TrackData.TimeLines.push_back(Line("T" + std::to_string(i), 600.0 * i));
      const double start = 600.0 * i, end = i < 5 ? 600.0 * (i + 1) : kProjectionLap;
      TSectionData s = Section("S" + std::to_string(i), (end - start) / kMetresPerMile, "T" + std::to_string(i),
                               "T" + std::to_string((i + 1) % 6), "S", end);
      s.StartDistance = start;
      s.Active = true;
      TrackData.SectionList.push_back(s);
      DefaultLap.Sections[i].SectionTime = Times[i];
    }
    // One screen point per metre at (distance, 0).
    for (int i = 0; i < 3219; ++i) View.TrackScreenPoints.push_back(TPoint{i, 0});
    View.Options.DisplayPostPitCar = true;
    View.PostPitCarColor = 0x123456;
    ViewSession.TrackStatus = "G";
    PitStopTime = 5000;
    PitStopRange = 0;
    FuelFlowRate = 0;
    TCompetitorInfo car;
    car.Number = "7";
    car.Status = "Active";
    car.LapTime = 100000;
    LiveCompetitors = {car};
  }
  TCompetitorInfo& Car() { return LiveCompetitors[0]; }
  // The car in section s, Fraction of the way in.
  void Place(int32_t s, double Fraction) {
    // The section's place on the lap is in metres but its Length is in miles, hence the factor.
    // Place(1, 0.4) gives 600 + 0.4 * 600 = 840 m.
    const TSectionData& d = TrackData.SectionList[s];
    Car().Live.CurrentSection = s;
    Car().Live.LastLineName = d.StartLine;
    Car().Live.EstimatedDistance = d.StartDistance + Fraction * d.Length * kMetresPerMile;
  }
  // A loss or range of exactly -1 stands for PitStopTime or PitStopRange. Other negative values
  // are real ones: a loss of -5000 projects the car 5 s ahead.
  TPostPitProjection Project(int32_t Loss = -1, int32_t Range = -1, const std::string& Number = "7") {
    return ProjectCarPosition(View, Number, Loss, Range, -1);
  }
  TMapViewState View;
};

// At 0.4 of S1 the car is 8 s into a 20 s section. Losing 5 s leaves 3 s, so 0.15 of 600 m past
// the 600 m line, or 690 m; gaining 5 s makes 13 s and 990 m. At 0.1 it is just 2 s in, so the
// other 3 s come off the end of S0: 27 of its 30 s, or 540 m.
TEST_F(PostPitProjectionTest, TheRejoinPoint) {
  struct Case {
    const char* what;
    int32_t section;
    double fraction;
    int32_t loss;
    double p1;
  } cases[] = {
      {"40 % into a 20 s section, 5 s lost: 15 % in", 1, 0.4, 5000, 600 + 0.15 * 600},
      {"10 % in, the previous section 30 s: 27 s into it", 1, 0.1, 5000, 27.0 / 30 * 600},
      {"back across the control line into the last section", 0, 0.1, 5000, 3000 + 6000.0 / 8000 * (kProjectionLap - 3000)},
      {"the default loss is the pit stop time", 1, 0.4, -1, 690},
      {"250 s on a 100 s lap count as 50 s", 4, 0.5, 250000, -1},
      {"ahead by 5 s", 1, 0.4, -5000, 990},
  };
  for (const Case& c : cases) {
    Place(c.section, c.fraction);
    const TPostPitProjection R = Project(c.loss, 0);
    ASSERT_TRUE(R.Shown) << c.what;
    // A p1 of -1 marks the case with no distance of its own. Its loss of 250 s must land where 50
    // s does, since two whole laps of the car's own 100 s LapTime drop out; the reference sections
    // add up to 118 s and are not the divisor.
    if (c.p1 >= 0) {
      EXPECT_NEAR(R.P1, c.p1, 1e-6) << c.what;
    } else {
      EXPECT_NEAR(R.P1, Project(50000, 0).P1, 1e-9) << c.what;
    }
    // A range of 0: one marker in the post-pit colour.
    EXPECT_TRUE(R.Band.Marker) << c.what;
    EXPECT_TRUE(R.Band.Lines.empty()) << c.what;
    // The expected point is taken from R.P1 and not from c.p1, so a result a hair below 690 still
    // agrees with its own truncated screen index.
    EXPECT_EQ(R.Band.MarkerPoint, (TPoint{static_cast<int32_t>(R.P1), 0})) << c.what;
    EXPECT_EQ(R.Band.Color, 0x123456u) << c.what;
  }
}

// With a flow rate of 0 no refuelling time is added, so the two runs at that rate serve as
// yardsticks. A 5 s stop with 2.4 s of fuel must equal a plain 7.4 s loss, and one with 0.4 s of
// fuel a plain 5.4 s loss.
TEST_F(PostPitProjectionTest, RefuellingAddsToTheLoss) {
  Place(2, 0.9);
  Car().FuelCapacity = 20;
  Car().Laps = 3;
  // The fuel used goes into the entry whose index equals Laps, so the list needs Laps + 1 entries.
  Car().LapTimes.resize(4);
  Car().LapTimes[3].FuelUsed = 1.2;
  const double Without = Project(7400, 0).P1;
  FuelFlowRate = 0.5;  // 1.2 units at 0.5 a second: 2.4 s more
  EXPECT_NEAR(Project(5000, 0).P1, Without, 1e-9);
  // The tank's capacity bounds the fuel counted: 0.2 units take 0.4 s.
  Car().FuelCapacity = 0.2;
  const double Capped = Project(5000, 0).P1;
  FuelFlowRate = 0;
  EXPECT_NEAR(Capped, Project(5400, 0).P1, 1e-9);
}

TEST_F(PostPitProjectionTest, WhenNothingIsDrawn) {
  struct Case {
    const char* what;
    // The change receives the fixture as an argument because the lambdas capture nothing. It runs
    // after Place, so a case can override the section or status just set.
    std::function<void(PostPitProjectionTest&)> setUp;
  } cases[] = {
      {"red flag", [](PostPitProjectionTest&) { ViewSession.TrackStatus = "R"; }},
      {"white flag", [](PostPitProjectionTest&) { ViewSession.TrackStatus = "W"; }},
      {"checkered flag", [](PostPitProjectionTest&) { ViewSession.TrackStatus = "K"; }},
      {"a car not \"Active\"", [](PostPitProjectionTest& t) { t.Car().Status = "IN PIT"; }},
      {"\"Display Post Pit Car\" off", [](PostPitProjectionTest& t) { t.View.Options.DisplayPostPitCar = false; }},
      {"no section", [](PostPitProjectionTest& t) { t.Car().Live.CurrentSection = 9; }},
      {"no reference lap", [](PostPitProjectionTest&) { DefaultLap.Sections.clear(); }},
      {"no section to walk back to", [](PostPitProjectionTest&) {
         for (TSectionData& s : TrackData.SectionList) s.SectionType = "C";
       }},
  };
  for (const Case& c : cases) {
    Prepare();
    // The car is only 2 s into S1 here, so a 5 s loss has to leave the section. From 0.4 the walk
    // would end inside S1 and the case without a section to walk back to would not test the walk.
    Place(1, 0.1);
    c.setUp(*this);
    EXPECT_FALSE(Project(5000, 0).Shown) << c.what;
  }
  // The last case turned all sections into type "C", so the track is rebuilt before the checks
  // that expect a result.
  Prepare();
  Place(1, 0.4);
  EXPECT_FALSE(Project(5000, 0, "99").Shown) << "an unknown car";
  // An empty number means the team car. Nothing is shown until TeamCarInfo names one, and the same
  // call succeeds once it does.
  EXPECT_FALSE(Project(5000, 0, "").Shown) << "no team car";
  TeamCarInfo.Number = "7";
  EXPECT_TRUE(Project(5000, 0, "").Shown) << "the team car";
  ViewSession.TrackStatus = "Y";
  EXPECT_TRUE(Project(5000, 0).Shown) << "yellow: the green reference when there is no caution one";
}

TEST_F(PostPitProjectionTest, Bands) {
  // A 2 s band behind the rejoin point of a 5 s loss: 40 % into S1 (840 m).
  Place(1, 0.4);
  // The range is a further loss behind P1: 5 s lead to 690 m, and 2 s more at 30 m/s lead to 630
  // m.
  TPostPitProjection R = Project(5000, 2000);
  ASSERT_TRUE(R.Shown);
  EXPECT_NEAR(R.P1, 690, 1e-9);
  EXPECT_NEAR(R.P2, 630, 1e-9);
  ASSERT_EQ(R.Band.Lines.size(), 1u);
  const std::vector<TPoint>& Line = R.Band.Lines[0];
  ASSERT_EQ(Line.size(), 7u);  // 60 m every 10 m
  // The list runs in driving direction, so it starts at P2, the point further back, and ends at
  // P1.
  EXPECT_EQ(Line.front(), (TPoint{630, 0}));
  EXPECT_EQ(Line.back(), (TPoint{690, 0}));
  // The default range.
  PitStopRange = 2000;
  EXPECT_NEAR(Project(5000, -1).P2, 630, 1e-9);

  // A band back across the control line: two lists.
  Place(0, 0.1);  // 3 s into S0 (60 m)
  // Two of the car's 3 s are lost, which leaves 1 s at 20 m/s, or 20 m. The 5 s range uses up that
  // second and takes 4 s of the 8 s in S5, so P2 is 3109.344 m and the band has to be split at the
  // line.
  R = Project(2000, 5000);
  ASSERT_TRUE(R.Shown);
  EXPECT_NEAR(R.P1, 20, 1e-9);
  EXPECT_NEAR(R.P2, 3000 + 4000.0 / 8000 * (kProjectionLap - 3000), 1e-9);
  ASSERT_EQ(R.Band.Lines.size(), 2u);
  const std::vector<TPoint>& First = R.Band.Lines[0];
  const std::vector<TPoint>& Second = R.Band.Lines[1];
  // Both lists have 13 points although the pieces measure about 109 m and 20 m. The count agrees
  // with the whole band: 129.344 m hold twelve full steps of 10 m, plus one end point.
  ASSERT_EQ(First.size(), 13u);
  ASSERT_EQ(Second.size(), 13u);
  EXPECT_EQ(First.front(), (TPoint{3109, 0}));
  EXPECT_EQ(First.back(), (TPoint{3218, 0}));
  EXPECT_EQ(Second.front(), (TPoint{0, 0}));
  EXPECT_EQ(Second.back(), (TPoint{20, 0}));

  // Ahead with a negative range: from P1 on.
  Place(1, 0.4);
  // With both values negative the projection goes ahead: 8 + 5 = 13 s gives 990 m, and 2 s more
  // give 1050 m. Here P1 is the start of the list and P2 its end, the reverse of a band behind the
  // car.
  R = Project(-5000, -2000);
  ASSERT_TRUE(R.Shown);
  EXPECT_NEAR(R.P1, 990, 1e-9);
  EXPECT_NEAR(R.P2, 1050, 1e-9);
  ASSERT_EQ(R.Band.Lines.size(), 1u);
  EXPECT_EQ(R.Band.Lines[0].front(), (TPoint{990, 0}));
  EXPECT_EQ(R.Band.Lines[0].back(), (TPoint{1050, 0}));
}

TEST_F(PostPitProjectionTest, BandPointLists) {
  struct Case {
    const char* what;
    double start, length;
    size_t lines;
    bool marker;
    TPoint first, last;
  } cases[] = {
      {"short: a marker", 100.7, 5, 0, true, {100, 0}, {100, 0}},
      {"before the lap: the first point", -3, 0, 0, true, {0, 0}, {0, 0}},
      {"beyond the lap: the last point", 5000, 0, 0, true, {3218, 0}, {3218, 0}},
      {"along the lap", 100, 55, 1, false, {100, 0}, {155, 0}},
      {"past the lap's end: taken round the lap", 3200, 40, 1, false, {3200, 0}, {32, 0}},
  };
  for (const Case& c : cases) {
    // The band builder is called directly with a start and a length in metres, so the flag, status
    // and option gates play no part. Starts outside the lap are clamped to the first or last
    // screen point, and 100.7 m is cut to index 100.
    const TTrackBand B = TrackBandPoints(View, c.start, c.length, 0xFF);
    EXPECT_EQ(B.Color, 0xFFu) << c.what;
    EXPECT_EQ(B.Marker, c.marker) << c.what;
    ASSERT_EQ(B.Lines.size(), c.lines) << c.what;
    if (c.marker) {
      EXPECT_EQ(B.MarkerPoint, c.first) << c.what;
    } else {
      EXPECT_EQ(B.Lines[0].front(), c.first) << c.what;
      EXPECT_EQ(B.Lines[0].back(), c.last) << c.what;
    }
  }
  // Without screen points there is nothing to clamp to, so neither a line nor a marker may come
  // back.
  View.TrackScreenPoints.clear();
  const TTrackBand None = TrackBandPoints(View, 10, 100, -1);
  EXPECT_TRUE(None.Lines.empty());
  EXPECT_FALSE(None.Marker);
}

}  // namespace
