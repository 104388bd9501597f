// The arithmetic of the map window's commands and the texts of its printed
// page, headless.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/CompetitorRecords.h"
#include "model/LiveCars.h"
#include "model/LiveClasses.h"
#include "model/LiveLaps.h"
#include "model/LiveModel.h"
#include "model/LiveOrders.h"
#include "model/LiveView.h"
#include "tests/windows/maps/core/MapGeometryReset.h"
#include "windows/maps/core/MapWindowCommands.h"
#include "windows/maps/core/PrintedMapTitle.h"
#include "windows/maps/core/ViewTransform.h"

namespace {

// Percent and alpha convert through 2.55 with rounding: 1 gives 2.55 and so 3, 99 gives 252.45 and
// so 252. Blend is off at both ends of the range, so a window at 0 percent does not vanish.
TEST(MapWindowOpacity, WindowAndCarTransparencyFromPercent) {
  struct Case {
    int32_t Percent;
    int32_t Alpha;
    bool Blend;
  };
  // 50 x 2.55 = 127.5 goes to the even 128; 0 leaves the window opaque.
  for (const Case& c :
       {Case{100, 255, false}, Case{50, 128, true}, Case{0, 0, false}, Case{1, 3, true}, Case{99, 252, true}}) {
    const TWindowAlpha A = WindowAlphaFromPercent(c.Percent);
    EXPECT_EQ(A.Alpha, c.Alpha) << c.Percent;
    EXPECT_EQ(A.Blend, c.Blend) << c.Percent;
  }
  // The alpha here is 0, yet the opacity is 1: with Blend off the alpha is not used.
  EXPECT_DOUBLE_EQ(WindowOpacity(WindowAlphaFromPercent(0)), 1.0);
  EXPECT_DOUBLE_EQ(WindowOpacity(WindowAlphaFromPercent(50)), 128 / 255.0);
  // Going back divides by 2.55 and rounds, so 128 gives 50.2 and returns the 50 that produced it.
  EXPECT_EQ(WindowAlphaPercent(255), 100);
  EXPECT_EQ(WindowAlphaPercent(128), 50);

  struct CarCase {
    int32_t Percent;
    int32_t Alpha;
  };
  // Cars have a floor, unlike the window: 5 and -10 both end at 25, so a car stays faintly
  // visible. Above 100 the result stops at 255. In between the factor is the same: 75 x 2.55 =
  // 191.25 gives 191.
  for (const CarCase& c :
       {CarCase{5, 25}, CarCase{100, 255}, CarCase{150, 255}, CarCase{-10, 25}, CarCase{50, 128}, CarCase{75, 191}})
    EXPECT_EQ(MapCarAlphaFromPercent(c.Percent), c.Alpha) << c.Percent;
  EXPECT_EQ(MapCarAlphaPercent(255), 100);
  EXPECT_EQ(MapCarAlphaPercent(191), 75);
}

TEST(MapWindowAnswers, NumbersTypedIntoTheCommandsBoxes) {
  EXPECT_EQ(WholeNumberAnswer(" 42 "), 42);
  EXPECT_EQ(WholeNumberAnswer("-3"), -3);
  // The whole text has to be a number, apart from spaces around it, so "12x" gives no answer
  // instead of 12. The last entry has only digits but does not fit into 32 bits.
  for (const char* Bad : {"", "4.5", "abc", "12x", "99999999999"}) EXPECT_FALSE(WholeNumberAnswer(Bad)) << Bad;
  EXPECT_DOUBLE_EQ(*NumberAnswer("12.5"), 12.5);
  // A comma is taken as the decimal sign, just like a point.
  EXPECT_DOUBLE_EQ(*NumberAnswer("12,5"), 12.5);
  EXPECT_DOUBLE_EQ(*NumberAnswer("-81.36"), -81.36);
  for (const char* Bad : {"", "north", "1.2.3", "5 mph"}) EXPECT_FALSE(NumberAnswer(Bad)) << Bad;
  // The number of custom labels to add: not a number counts as 1, below 1 as none.
  struct Case {
    const char* Answer;
    int32_t Count;
  };
  for (const Case& c : {Case{"3", 3}, Case{"x", 1}, Case{"", 1}, Case{"0", 0}, Case{"-2", 0}})
    EXPECT_EQ(CustomLabelsToAdd(c.Answer), c.Count) << c.Answer;
  // All 15 significant digits survive, which a position in degrees needs, and no zeros are
  // appended to a shorter number.
  EXPECT_EQ(GeneralNumberText(-81.3456789012345), "-81.3456789012345");
  EXPECT_EQ(GeneralNumberText(27.5), "27.5");
}

// Lays a diagonal track of 200 points under a view with a known scale and offset, so that expected
// pixels can be worked out by hand. The track and the GPS reference are globals, hence the reset
// before and after each test.
class MapLabelGeometryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetMapGeometry();
    for (int i = 0; i < 200; ++i) TrackPoints.push_back(TTrackArray{double(i), double(i), 0, 0, 0});
    View.Scale = 2;
    View.OffsetX = 10;
    View.OffsetY = -300;
    // Comes after the points, scale and offsets are set, because it computes the screen points
    // from them that the GPS test reads.
    FitMapToView(View, 0, 0);
  }
  void TearDown() override { ResetMapGeometry(); }
  TMapViewState View;
};

TEST_F(MapLabelGeometryTest, ALabelStandsForTheMapPointUnderItsCentre) {
  // 41 pixels wide at left 100: its centre is at x = 120.
  const TMapPoint P = LabelMapPoint(View, 100, 290, 41, 20);
  EXPECT_EQ(P, ScreenToMap(View, TPoint{120, 300}));
  EXPECT_EQ(P.X, 55);  // (120 - 10) / 2
  // Halves are cut to whole pixels: 41 / 2 = 20 and 21 / 2 = 10, so a height of 21 gives the same
  // centre as 20 does.
  EXPECT_EQ(LabelCentre(100, 290, 41, 21), (TPoint{120, 300}));
}

TEST_F(MapLabelGeometryTest, GpsPositionsOnTheImageAndBack) {
  SFLongitude = -81.35;
  SFLatitude = 27.45;
  LongitudeScale = 98000;
  LatitudeScale = 111000;
  GPSReferencePoint = 20;
  // The reference position lies at track point 20, and GPS places are measured in pixels from its
  // screen point.
  const TPoint R = View.TrackScreenPoints[20];
  struct Case {
    double Longitude, Latitude;
    TPoint Expected;
  };
  // trunc((lon - SFLon) x LonScale x Scale), trunc((SFLat - lat) x LatScale x Scale).
  for (const Case& c : {Case{-81.35, 27.45, R}, Case{-81.3499, 27.4501, TPoint{R.X + 19, R.Y - 22}},
                        Case{-81.3501, 27.4499, TPoint{R.X - 19, R.Y + 22}}}) {
    EXPECT_EQ(GpsToScreen(View, c.Longitude, c.Latitude), c.Expected) << c.Longitude;
  }
  // 196 / (98000 x 2) and 222 / (111000 x 2) are both 0.001 degrees, so the offsets convert back
  // without a fraction.
  const TGpsPosition G = ScreenToGps(View, TPoint{R.X + 196, R.Y - 222});
  EXPECT_NEAR(G.Longitude, -81.349, 1e-9);
  EXPECT_NEAR(G.Latitude, 27.451, 1e-9);
  EXPECT_EQ(GpsToScreen(View, G.Longitude, G.Latitude), (TPoint{R.X + 196, R.Y - 222}));
  // The rotation is not applied to GPS places.
  View.Angle = 90;
  EXPECT_EQ(GpsToScreen(View, -81.35, 27.45), GpsReferenceScreenPoint(View));
  // An index past the 200 points gives the origin instead of reading outside the list.
  GPSReferencePoint = 5000;
  EXPECT_EQ(GpsReferenceScreenPoint(View), (TPoint{0, 0}));
}

// The printed page's texts over a small session.
class PrintedMapTextTest : public ::testing::Test {
 protected:
  // Three cars whose best, optimal and rolling times all differ, so a time in a title shows which
  // record it came from. The orders hold indexes into LiveCompetitors, in the order of the Car()
  // calls: position 1 is index 2, car 99, then 7, then 12.
  void SetUp() override {
    ResetLiveModel();
    ViewCompetitors = &LiveCompetitors;
    ViewScoreboard = &PositionOrder;
    ViewSession = TSessionInfo{};
    ViewSession.TimeFactor = 1;
    ViewSession.Decimals = 3;
    ViewSession.RunType = "Q";
    Car("7", 92345, 91000, 90500);
    Car("12", 93000, 92000, 91500);
    Car("99", 91500, 90800, 90200);
    // A separate copy of car 7's record: later changes to the rank or class here do not reach
    // LiveCompetitors.
    TeamCarInfo = LiveCompetitors[0];
    TeamCarInfo.Rank = 2;
    PositionOrder = {{}, {2, 0}, {0, 0}, {1, 0}};
    BestLapOrder = {{}, {2, 0}, {0, 0}, {1, 0}};
    SessionBestSectors = TLapTimes{};
    // Lower than any car's optimal lap, so 89.999 in a title can only be the session's best
    // sectors.
    SessionBestSectors.LapTime = 89999;
    ClassList.clear();
  }
  void TearDown() override { ResetLiveModel(); }
  void Car(const std::string& Number, int64_t Best, int64_t Optimal, int64_t Rolling) {
    TCompetitorInfo C{};
    C.Number = Number;
    // No class, so a class leader is not looked up unless a test sets one.
    C.ClassIndex = -1;
    C.BestLap.LapTime = Best;
    C.BestSectors.LapTime = Optimal;
    C.BestRollingLap.LapTime = Rolling;
    LiveCompetitors.push_back(C);
  }
};

TEST_F(PrintedMapTextTest, LapTimesInSixSignificantDigitsWithTheSessionsDecimals) {
  struct Case {
    int64_t Time;
    int32_t Factor, Decimals;
    const char* Text;
  };
  // The time is first cut to six significant digits and then given the session's decimals:
  // 1234.567 becomes 1234.57 and prints as 1234.570. The factor divides, so 92345 with 10 gives
  // 9.2345 and prints as 9.235. A factor of 0 counts as 1.
  for (const Case& c : {Case{92345, 1, 3, "92.345"}, Case{1234567, 1, 3, "1234.570"}, Case{92345, 10, 3, "9.235"},
                        Case{92345, 1, 1, "92.3"}, Case{0, 1, 3, "0.000"}, Case{92345, 0, 3, "92.345"}}) {
    ViewSession.TimeFactor = c.Factor;
    ViewSession.Decimals = c.Decimals;
    EXPECT_EQ(PrintedLapTime(c.Time), c.Text) << c.Time << " / " << c.Factor;
  }
}

TEST_F(PrintedMapTextTest, TheTitleTable) {
  struct Case {
    const char* Name;
    TPrintDisplay Display;
    bool Compare, VsP1;
    const char* RunType;
    int32_t TeamRank;
    std::string Title;
  };
  // With Compare set, both typed cars are named with their own times. Without it, the team car
  // meets an opponent that depends on the display. For splits vs P1 without a class, the number is
  // position 1's but the time is the session's best sectors: 89.999, not car 99's 90.800. Default
  // and telemetry give no title, whatever the other options say.
  const std::vector<Case> Cases = {
      {"two cars", TPrintDisplay::VsBestLap, true, false, "Q", 2,
       "Best Lap Comparison: Car #12 (93.000) Vs. Car #99 (91.500)"},
      {"race: the best lap's holder", TPrintDisplay::VsBestLap, false, false, "R", 2,
       "Best Lap Comparison: Car #7 (92.345) Vs. Car #99 (91.500)"},
      {"practice: the leader", TPrintDisplay::VsBestLap, false, false, "P", 2,
       "Best Lap Comparison: Car #7 (92.345) Vs. Car #99 (91.500)"},
      {"the team car leads: the second", TPrintDisplay::VsBestLap, false, false, "Q", 1,
       "Best Lap Comparison: Car #7 (92.345) Vs. Car #99 (91.500)"},
      {"splits, two cars", TPrintDisplay::VsBestSplits, true, false, "Q", 2,
       "Best Splits Comparison: Car #12 (92.000) Vs. Car #99 (90.800)"},
      {"splits against the optimal lap", TPrintDisplay::VsBestSplits, false, false, "Q", 2,
       "Best Splits Comparison: Car #7 (91.000) Vs. Optimal Lap (89.999)"},
      {"splits vs P1 without a class", TPrintDisplay::VsBestSplits, false, true, "Q", 2,
       "Best Splits: Car #7 (91.000) vs. P1 - #99 (89.999)"},
      {"rolling lap, two cars", TPrintDisplay::VsBestRollingLap, true, false, "Q", 2,
       "Best Rolling Lap Comparison: Car #12 (91.500) Vs. Car #99 (90.200)"},
      {"rolling lap against P1", TPrintDisplay::VsBestRollingLap, false, false, "Q", 2,
       "Best Rolling Lap: Car #7 (90.500) vs. P1 - Car #99 (90.200)"},
      {"default", TPrintDisplay::Default, true, true, "R", 2, ""},
      {"telemetry", TPrintDisplay::Telemetry, false, false, "R", 2, ""},
  };
  for (const Case& c : Cases) {
    // Each row sets the run type, rank and order anew, since the title reads them from the shared
    // model and not from its input.
    ViewSession.RunType = c.RunType;
    TeamCarInfo.Rank = c.TeamRank;
    // A leading team car stands in position 1.
    PositionOrder = c.TeamRank == 1 ? TArrayOfScoreboard{{}, {0, 0}, {2, 0}, {1, 0}}
                                    : TArrayOfScoreboard{{}, {2, 0}, {0, 0}, {1, 0}};
    TPrintTitleInput In;
    In.Display = c.Display;
    In.Compare2Cars = c.Compare;
    In.VsP1 = c.VsP1;
    In.CompareCar1 = "12";
    In.CompareCar2 = "99";
    EXPECT_EQ(PrintedMapTitle(In), c.Title) << c.Name;
  }
}

TEST_F(PrintedMapTextTest, TitlesWithClassLeadersComparedLapsAndEmptyOrders) {
  TPrintTitleInput In;
  In.Display = TPrintDisplay::VsBestSplits;
  In.VsP1 = true;
  ClassList.resize(1);
  // With a class leader the time is that car's own optimal lap, 92.000 for car 12, instead of the
  // session's 89.999.
  ClassList[0].LeaderIndex = 1;
  TeamCarInfo.ClassIndex = 0;
  EXPECT_EQ(PrintedMapTitle(In), "Best Splits: Car #7 (91.000) vs. P1 - #12 (92.000)");
  // Without a class leader and without a car in position 1: no number.
  TeamCarInfo.ClassIndex = -1;
  PositionOrder = {{}};
  EXPECT_EQ(PrintedMapTitle(In), "Best Splits: Car #7 (91.000) vs. P1 - # (89.999)");
  // Vs. Best Lap with an empty order: no title.
  In.Display = TPrintDisplay::VsBestLap;
  BestLapOrder = {{}};
  EXPECT_EQ(PrintedMapTitle(In), "");
  // The rolling lap with fewer than two cars ordered: the first competitor.
  In.Display = TPrintDisplay::VsBestRollingLap;
  EXPECT_EQ(PrintedMapTitle(In), "Best Rolling Lap: Car #7 (90.500) vs. P1 - Car #7 (90.500)");
  // A compared car that is not there: empty, and never added.
  In.Compare2Cars = true;
  In.CompareCar1 = "7";
  In.CompareCar2 = "55";
  EXPECT_EQ(PrintedMapTitle(In), "");
  // Looking up car 55 must leave the list at its three cars.
  EXPECT_EQ(LiveCompetitors.size(), 3u);
  EXPECT_EQ(PrintedCompareCar("55"), -1);
  // Compare 2 Laps names the typed cars and the laps drawn.
  In.Display = TPrintDisplay::Compare2Laps;
  In.CompareCar1 = "7";
  // The typed text is printed as it stands: "P1" is not turned into the leader's number, unlike in
  // the second projection. Lap numbers and times come from the input too, so no car has to be
  // found.
  In.CompareCar2 = "P1";
  In.CompareLap1.Lap = 12;
  In.CompareLap1.LapTime = 92345;
  In.CompareLap2.Lap = 3;
  In.CompareLap2.LapTime = 1234567;
  EXPECT_EQ(PrintedMapTitle(In), "Compare 2 Laps: Car #7 Lap 12 (92.345) vs. Car #P1 Lap 3 (1234.570)");
}

TEST_F(PrintedMapTextTest, SessionLineAndJobTitle) {
  ViewSession.EventName = "12 Hours";
  ViewSession.TrackName = "Sebring";
  ViewSession.SessionCode = "R1";
  ViewSession.TimeOfDay = "14:02:03";
  // 3723.5 seconds is 1 hour, 2 minutes and 3.5 seconds.
  ViewSession.ElapsedSeconds = 3723.5;
  EXPECT_EQ(PrintedSessionLine(), "12 Hours-Sebring [R1] Printed at: 14:02:03 SessionTime:1:02:03.500");
  EXPECT_EQ(PrintedJobTitle("7", "Ann", "Lee"), "Car #7 - Ann Lee (12 Hours R1)");
}

}  // namespace
