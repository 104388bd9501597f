/*
 * Checks the circle that stands in for a track map: a track and a pit ring built from the track
 * length, with points one metre apart. setCircleTrack takes the length from TrackData or asks for
 * it through a hook, builds both rings and, when the view has the circle switched on, also clears
 * the label places and fits the map. BuildCircleTrack is called directly for lengths that cannot
 * be drawn.
 */
#include <cmath>
#include <numbers>

#include "MapCoreFixture.h"
#include "model/LiveView.h"
#include "windows/maps/core/CircleTrack.h"

namespace {

// Distance from the origin, which is the centre of both rings.
double Radius(const TTrackArray& p) { return std::hypot(p.X, p.Y); }

class CircleTrackTest : public MapCoreTest {
 protected:
  void SetUp() override {
    MapCoreTest::SetUp();
    // Records each question as one string and gives the prepared answer. The |= keeps a single
    // call made under the feed lock visible until the end of the test.
    TrackMapHooks.InputBox = [this](const std::string& Caption, const std::string& Prompt,
                                    const std::string& Default) {
      Questions.push_back(Caption + "|" + Prompt + "|" + Default);
      LockHeldInHook |= FeedLockHeldElsewhere();
      return Answer;
    };
    TrackMapHooks.FitMapToView = [this](TMapViewState&) { ++Fits; };
  }
  std::vector<std::string> Questions;
  std::string Answer;
  int Fits = 0;
};

// One mile is 1609.344 m, giving 1609 points and a radius of 1609.344 / (2 * pi) = 256.135 m. The
// pit ring has 0.8 of that, 204.908 m.
TEST_F(CircleTrackTest, OneMileCircle) {
  TrackData.Length = 1;
  setCircleTrack(PrimaryMapView);
  ASSERT_EQ(CircleTrackPoints.size(), 1609u);
  ASSERT_EQ(CirclePitPoints.size(), 1609u);
  EXPECT_TRUE(Questions.empty());  // a known length is not asked
  EXPECT_NEAR(Radius(CircleTrackPoints[0]), 256.135, 5e-4);
  EXPECT_NEAR(Radius(CirclePitPoints[700]), 204.908, 5e-4);
  // Point 0 leftmost, then over the top.
  EXPECT_NEAR(CircleTrackPoints[0].X, -256.135, 5e-4);
  EXPECT_NEAR(CircleTrackPoints[0].Y, 0, 1e-9);
  EXPECT_GT(CircleTrackPoints[402].Y, 256);
  EXPECT_DOUBLE_EQ(CircleTrackPoints[1608].Distance, 1608);
  EXPECT_DOUBLE_EQ(CirclePitPoints[5].Distance, 5);
  const TTrackArray& last = CircleTrackPoints[1608];
  const double closing = std::hypot(last.X - CircleTrackPoints[0].X, last.Y - CircleTrackPoints[0].Y);
  // Point 1608 stands at 1608 m, so the gap back to point 0 takes the remainder: 1609.344 - 1608 =
  // 1.344 m.
  EXPECT_NEAR(closing, 1.344, 0.01);
  for (size_t i = 1; i < CircleTrackPoints.size(); i += 100) {
    const double step = std::hypot(CircleTrackPoints[i].X - CircleTrackPoints[i - 1].X,
                                   CircleTrackPoints[i].Y - CircleTrackPoints[i - 1].Y);
    EXPECT_NEAR(step, 1.0, 1e-4) << i;
  }
}

// A metric answer is converted to miles before it is stored: 5 km becomes 3.106856 miles. Text, an
// empty answer, a negative number and a huge one all give 1 mile.
TEST_F(CircleTrackTest, LengthAskedWhenTheTrackHasNone) {
  struct Case {
    bool metric;
    const char* answer;
    double miles;
    size_t points;
    const char* question;
  } cases[] = {
      {true, "5", 3.106856, 5000, "Track length in km|Track length in km|1.000"},
      {false, "2.5", 2.5, 4023, "Track length in miles|Track length in miles|1.000"},
      {false, "abc", 1, 1609, "Track length in miles|Track length in miles|1.000"},
      {false, "", 1, 1609, "Track length in miles|Track length in miles|1.000"},
      {false, "-3", 1, 1609, "Track length in miles|Track length in miles|1.000"},
      {false, "1e9", 1, 1609, "Track length in miles|Track length in miles|1.000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    // Cleared on each pass, because the pass before stored a length and a known length is not
    // asked for.
    TrackData.Length = 0;
    ViewSession.Metric = c.metric;
    Questions.clear();
    Answer = c.answer;
    setCircleTrack(PrimaryMapView);
    EXPECT_EQ(Questions, std::vector<std::string>{c.question});
    EXPECT_NEAR(TrackData.Length, c.miles, 5e-7);
    EXPECT_EQ(CircleTrackPoints.size(), c.points);
    EXPECT_EQ(CirclePitPoints.size(), c.points);
  }
  EXPECT_FALSE(LockHeldInHook);
}

TEST_F(CircleTrackTest, CheckedCircleClearsLabelPlacesAndFits) {
  struct Case {
    bool checked;
    int32_t labelAfter;
    int fits;
  } cases[] = {{true, 0, 1}, {false, 40, 0}};
  for (const Case& c : cases) {
    TrackData.Length = 0.5;
    TrackData.SectionList = {Section("S01", 0.5, "T1", "T2", "S")};
    TrackData.SectionList[0].LabelX = TrackData.SectionList[0].LabelY = 40;
    Fits = 0;
    PrimaryMapView.CircleTrack = c.checked;
    // Starts as the opposite of the expected value, so the check below fails if the call leaves it
    // alone.
    PrimaryMapView.CounterClockwiseVisible = !c.checked;
    setCircleTrack(PrimaryMapView);
    EXPECT_EQ(PrimaryMapView.CounterClockwiseVisible, c.checked);
    EXPECT_EQ(TrackData.SectionList[0].LabelX, c.labelAfter);
    EXPECT_EQ(TrackData.SectionList[0].LabelY, c.labelAfter);
    EXPECT_EQ(Fits, c.fits);
    // Half a mile is 804.672 m, so the count is rounded to the nearest metre, not cut off.
    EXPECT_EQ(CircleTrackPoints.size(), 805u);  // rebuilt either way
  }
}

// Rebuilding keeps a point's Outline mark by index but resets Extra.
TEST_F(CircleTrackTest, OutlineMarksKeptAndDamagedLengthsBuildNone) {
  CircleTrackPoints.assign(3, TTrackArray{});
  CircleTrackPoints[2].Outline = 1;
  CircleTrackPoints[2].Extra = 9;
  BuildCircleTrack(1);
  EXPECT_EQ(CircleTrackPoints[2].Outline, 1);
  EXPECT_EQ(CircleTrackPoints[2].Extra, 0);
  // Each bad length must empty both rings, not leave an earlier circle standing.
  for (double miles : {-1.0, kMaxCircleMiles + 1, std::nan("")}) {
    BuildCircleTrack(miles);
    EXPECT_TRUE(CircleTrackPoints.empty()) << miles;
    EXPECT_TRUE(CirclePitPoints.empty()) << miles;
  }
}

}  // namespace
