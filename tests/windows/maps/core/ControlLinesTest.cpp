#include <cmath>

#include "MapCoreFixture.h"
#include "model/Classes.h"
#include "windows/maps/core/ControlLines.h"

namespace {

// Points 0 .. n-1 along a line, point i at distance i (and X = i, Y = -i so
// that a point is known by its coordinates after the turn).
std::vector<TTrackArray> Points(int n, double step = 1) {
  std::vector<TTrackArray> p(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    p[i].Distance = i * step;
    p[i].X = i;
    p[i].Y = -i;
    p[i].Extra = 100 + i;
    p[i].Outline = i % 2;
  }
  return p;
}

// The old index of each point of a list made by Points (-1 for a zero point
// that is not old point 0).
std::vector<int> Origins(const std::vector<TTrackArray>& list) {
  std::vector<int> out;
  for (const TTrackArray& p : list) out.push_back(p.Extra == 0 ? -1 : static_cast<int>(p.X));
  return out;
}

std::vector<double> Distances(const std::vector<TTrackArray>& list) {
  std::vector<double> out;
  for (const TTrackArray& p : list) out.push_back(p.Distance);
  return out;
}

class ControlLinesTest : public MapCoreTest {
 protected:
  // A track with lines T1 (the control line), T3 at `at` and the pit lines,
  // without sections (the section build has nothing to do).
  void Track(double at, double pitAt = 2) {
    TrackData.Length = 10 / kMetresPerMile;
    TrackData.ControlLine = "T1";
    TrackData.PitControlLine = "P1";
    TrackData.TimeLines = {Line("T1", 0), Line("T3", at), Line("P1", 0, true), Line("P2", pitAt, true)};
    TrackPoints = Points(11);
    PitPoints = Points(11);
  }
};

TEST_F(ControlLinesTest, TurnedForALineAtAWholeMetre) {
  Track(3.0);
  SetMapControlLines("T3", "P1");
  EXPECT_EQ(Origins(TrackPoints), (std::vector<int>{3, 4, 5, 6, 7, 8, 9, 10, 1, 2, 3}));
  EXPECT_EQ(Distances(TrackPoints), (std::vector<double>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0}));
  EXPECT_DOUBLE_EQ(TrackData.MapLapLength, 10);
  EXPECT_EQ(GPSReferencePoint, 8);
  // The two further values travel with their points.
  EXPECT_EQ(TrackPoints[8].Outline, 1);
  EXPECT_DOUBLE_EQ(TrackPoints[8].Extra, 101);
  EXPECT_EQ(TrackData.ControlLine, "T3");
  EXPECT_EQ(TrackData.StartLine, "T3");
  EXPECT_EQ(TrackData.TrackDefinition, "X");
  EXPECT_EQ(Layouts, 1);
  EXPECT_TRUE(Shown.empty());
  EXPECT_FALSE(LockHeldInHook);
}

TEST_F(ControlLinesTest, FractionOfAMetreShiftsByWholePoints) {
  struct Case {
    double at;
    int firstOrigin;
    double firstDistance;
    int gps;
  } cases[] = {{3.7, 3, -0.7 + 10, 8}, {0.4, 0, -0.4 + 10, 0}, {9.99, 9, -0.99 + 10, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.at);
    Track(c.at);
    TrackData.MapLapLength = 0;
    SetMapControlLines("T3", "P1");
    EXPECT_EQ(Origins(TrackPoints)[0], c.firstOrigin);
    EXPECT_NEAR(TrackPoints[0].Distance, c.firstDistance, 1e-12);
    EXPECT_EQ(GPSReferencePoint, c.gps);  // a line at 0.4 names the first point, not one past the last
  }
}

TEST_F(ControlLinesTest, PitPointsTakeTheTrackDistancesOfTheirIndex) {
  Track(3.0, 2.0);
  PitPoints = Points(14, 0.5);  // longer than the track list, own distances ignored
  SetMapControlLines("T3", "P2");
  EXPECT_EQ(TrackData.PitControlLine, "P2");
  EXPECT_EQ(Origins(PitPoints), (std::vector<int>{2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 1, 2}));
  const std::vector<double> d = Distances(PitPoints);
  EXPECT_EQ(d, (std::vector<double>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0, 0}));
}

TEST_F(ControlLinesTest, MissingTrackLineIsReportedAndThePitPartStillRuns) {
  Track(3.0);
  SetMapControlLines("NOPE", "P2");
  EXPECT_EQ(Shown, std::vector<std::string>{"Track Control Line (NOPE) not found."});
  EXPECT_EQ(Origins(TrackPoints), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_EQ(TrackData.PitControlLine, "P2");
  EXPECT_EQ(Origins(PitPoints)[0], 2);
  EXPECT_EQ(Layouts, 1);
  EXPECT_FALSE(LockHeldInHook);
  // A missing pit line is passed over without a word.
  Shown.clear();
  SetMapControlLines("T1", "NOPE");
  EXPECT_TRUE(Shown.empty());
}

TEST_F(ControlLinesTest, SameNamesMoveNothingButRebuild) {
  Track(3.0);
  TrackData.SectionList = {Section("LAP", TrackData.Length, "T1", "P1", "L")};
  const auto before = Origins(TrackPoints);
  SetMapControlLines("T1", "P1");
  EXPECT_EQ(Origins(TrackPoints), before);
  EXPECT_EQ(Distances(TrackPoints), Distances(Points(11)));
  EXPECT_GE(SectionAt("IL"), 0);  // the sections were built
  EXPECT_GE(FindTimeLine("T3", false), 0);  // nothing changed: the lines stay
  EXPECT_EQ(TrackData.TrackDefinition, "X");
  EXPECT_EQ(Layouts, 1);
}

TEST_F(ControlLinesTest, ChangeEmptiesTheTimingLinesUntilTheNextRecord) {
  Track(3.0);
  SetMapControlLines("T3", "P1");
  EXPECT_TRUE(TrackData.TimeLines.empty());
}

// A line at -1 (placed by name only) would read before the list: that copy
// fails once, its entry stays empty, and the reference point stays inside.
TEST_F(ControlLinesTest, LineBeforeTheStartFailsOneCopy) {
  Track(-1);
  SetMapControlLines("T3", "P1");
  EXPECT_EQ(Shown, std::vector<std::string>{kErrorValidatingTrack});
  EXPECT_EQ(Origins(TrackPoints), (std::vector<int>{-1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(GPSReferencePoint, 1);
  EXPECT_DOUBLE_EQ(TrackPoints[1].Distance, 1);  // old 0 at 0 + 1
}

TEST_F(ControlLinesTest, ShiftBeyondTwiceTheLoopLeavesZeroPoints) {
  struct Case {
    int64_t shift;
    std::vector<int> origins;
  } cases[] = {
      {0, {0, 1, 2, 3, 4}},
      {4, {4, 1, 2, 3, 4}},
      {8, {4, 1, 2, 3, 4}},
      {9, {1, 2, 3, 4, -1}},
      {13, {-1, -1, -1, -1, -1}},
      {-2, {-1, -1, 0, 1, 2}},
  };
  for (const Case& c : cases) {
    bool failed = false;
    const auto list = Points(5);
    std::vector<TTrackArray> turned = TurnPointList(list, c.shift, failed);
    EXPECT_EQ(Origins(turned), c.origins) << c.shift;
    EXPECT_EQ(failed, c.shift < 0) << c.shift;
  }
  bool failed = false;
  EXPECT_TRUE(TurnPointList({}, 3, failed).empty());
  EXPECT_EQ(TurnPointList(Points(1), 3, failed).size(), 1u);
}

// A 6,000-point lap turned for a line in its middle still runs once round
// the lap from the new control line.
TEST_F(ControlLinesTest, LongLapTurnsRound) {
  TrackData.ControlLine = "T1";
  TrackData.PitControlLine = "P1";
  TrackData.TimeLines = {Line("T1", 0), Line("T9", 2500.25), Line("P1", 0, true), Line("P9", 2400, true)};
  TrackPoints = Points(6000);
  PitPoints = Points(5000);
  SetMapControlLines("T9", "P9");
  ASSERT_EQ(TrackPoints.size(), 6000u);
  EXPECT_EQ(GPSReferencePoint, 3500);
  EXPECT_EQ(static_cast<int>(TrackPoints[GPSReferencePoint].X), 1);  // one step past the old start: n - 1 loop
  EXPECT_DOUBLE_EQ(TrackData.MapLapLength, 5999);
  for (size_t i = 0; i < TrackPoints.size(); ++i) {
    ASSERT_GE(TrackPoints[i].Distance, 0) << i;
    ASSERT_LT(TrackPoints[i].Distance, 5999) << i;
  }
  EXPECT_EQ(static_cast<int>(PitPoints[0].X), 2400);
  EXPECT_DOUBLE_EQ(PitPoints[10].Distance, TrackPoints[10].Distance);
  EXPECT_TRUE(Shown.empty());
}

}  // namespace
