#include <gtest/gtest.h>

#include <cmath>

#include "common/Colors.h"
#include "GapChartFixture.h"

namespace {

constexpr uint32_t kGapYellow = 65535, kGapRed = 255;

std::vector<double> Repeated(size_t N, double V) { return std::vector<double>(N, V); }
std::vector<double> LapRun(int From, int To) {
  std::vector<double> Out;
  for (int I = From; I <= To; ++I) Out.push_back(I);
  return Out;
}

// ---- Shared number texts ----------------------------------------------------------

TEST(GapChartTexts, SignificantDigitsThenFixedDecimals) {
  struct Case {
    double Value;
    int Precision, Decimals;
    const char* Want;
  } Cases[] = {
      {92.345, 6, 3, "92.345"},
      {1234.567, 6, 3, "1234.570"},
      {0, 6, 3, "0.000"},
      {90, 6, 0, "90"},
      {1234567.0, 6, 3, "1.23457E+06"},
      {-2.5, 7, 1, "-2.5"},
      {123.4567891, 7, 4, "123.4568"},
  };
  for (const Case& C : Cases) EXPECT_EQ(FixedSignificant(C.Value, C.Precision, C.Decimals, '.'), C.Want) << C.Value;
  EXPECT_EQ(FixedSignificant(92.345, 6, 3, ','), "92,345");
}

TEST(GapChartTexts, ClockOfADayFraction) {
  const std::pair<double, const char*> Cases[] = {
      {0, "0:00:00"}, {50400.0 / 86400, "14:00:00"}, {(3600 + 62.9) / 86400, "1:01:02"}, {1 + 61.0 / 86400, "0:01:01"}};
  for (const auto& [Days, Want] : Cases) EXPECT_EQ(DaysAsClock(Days), Want) << Days;
}

// ---- Gap analysis -------------------------------------------------------------------

TEST_F(TGapChartFixture, OutsideARaceEveryGapChartSaysSoAndDrawsNothing) {
  AddCar("1", Steady(3, 90000));
  BuildOrders();
  Graph({"1"});
  LiveSession.RunType = "P";
  struct Case {
    const char* Type;
    const char* Title;
  } Cases[] = {{"mnuGapAnalysis", "Gap Analysis - Not available for non-Race sessions"},
               {"mnuGapOnTrackAnalysis", "Gap On Track Analysis - Not available for non-Race sessions"},
               {"mnuGapToLeaderAnalysis", "Gap To Leader Analysis - Not available for non-Race sessions"},
               {"mnuGapToClassLeaderAnalysis", "Gap To Class Leader Analysis - Not available for non-Race sessions"}};
  for (const Case& C : Cases) {
    On(C.Type);
    Refresh();
    EXPECT_EQ(Chart.TitleText(), C.Title);
    EXPECT_EQ(Chart.SeriesCount(), 0u) << C.Type;
  }
}

TEST_F(TGapChartFixture, AgainstASpecificCarAndItsFallbackToTheLeader) {
  AddCar("B", Steady(5, 90000));
  AddCar("A", Steady(5, 90000, 2000));
  AddCar("C", Steady(5, 90000, 5000));
  BuildOrders();
  Graph({"A", "B"});
  On("mnuGapAnalysis");
  On("mnuvsSpecificCar");
  Core->CompareCar = "B";
  Refresh();
  EXPECT_EQ(Chart.Title.front(), "Gap Analysis vs. #B");
  ASSERT_EQ(Chart.SeriesCount(), 2u);
  EXPECT_EQ(Titles(), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(Ys(0), Repeated(5, 2));
  EXPECT_EQ(Ys(1), Repeated(5, 0));
  EXPECT_EQ(Xs(0), LapRun(1, 5));
  On("mnuLeaderOnTop");
  Refresh();
  EXPECT_EQ(Ys(0), Repeated(5, -2));
  // Against car C.
  On("mnuLeaderOnTop", false);
  Core->CompareCar = "C";
  Refresh();
  EXPECT_EQ(Ys(0), Repeated(5, -3));
  // A car the session does not know: the current leader (B), said so.
  Core->CompareCar = "99";
  const size_t Known = Cars.size();
  Refresh();
  EXPECT_EQ(Chart.TitleText(), "Gap Analysis vs. Current Leader");
  EXPECT_EQ(Ys(0), Repeated(5, 2));
  EXPECT_EQ(Cars.size(), Known);  // looked up without adding
}

TEST_F(TGapChartFixture, AgainstTheLapLeaderEachLapsLeaderIsAtZero) {
  // A leads laps 1-2, B from lap 3.
  AddCar("A", {90000, 180000, 275000, 370000});
  AddCar("B", {91000, 181000, 270000, 360000});
  BuildOrders();
  Graph({"A", "B"});
  On("mnuGapAnalysis");
  On("mnuvsLapLeader");
  Refresh();
  EXPECT_EQ(Chart.Title.front(), "Gap Analysis vs. Lap Leader");
  EXPECT_EQ(Ys(0), (std::vector<double>{0, 0, 5, 10}));
  EXPECT_EQ(Ys(1), (std::vector<double>{1, 1, 0, 0}));
}

TEST_F(TGapChartFixture, AgainstTheAverageLap) {
  struct Case {
    const char* Name;
    int32_t AverageLapTime;
    std::vector<int64_t> Laps;  // lap times of the leader
    bool CautionOffset;
    std::vector<int> Yellow;  // yellow laps
    std::vector<double> Want;
    std::string Second;  // second title line
  } Cases[] = {
      {"user average, no cautions", 90000, {90000, 90000, 90000}, false, {}, {0, 0, 0}, "(User:90.000 s)"},
      {"150 s yellow lap, no offset",
       90000,
       {90000, 90000, 150000, 90000},
       false,
       {3},
       {0, 0, 60, 60},
       "(User:90.000 s)"},
      {"150 s yellow lap taken off",
       90000,
       {90000, 90000, 150000, 90000, 90000},
       true,
       {3},
       {0, 0, 0, 0, 0},
       "(User:90.000 s)"},
      {"110 s yellow lap adds nothing",
       90000,
       {90000, 90000, 110000, 90000},
       true,
       {3},
       {0, 0, 20, 20},
       "(User:90.000 s)"},
      {"no green lap, no user average", 0, {90000, 90000}, false, {1, 2}, {90, 180}, "(User:0.000 s)"},
      {"the leader's own average",
       0,
       {90000, 91000, 92000},
       false,
       {},
       {-1, -1, 0},
       "(Car 1:91.000 s, Green Lap Average=91.000 s)"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    Cars.clear();
    std::vector<int64_t> E;
    int64_t At = 0;
    for (int64_t L : C.Laps) E.push_back(At += L);
    AddCar("1", E);
    // The rolling average stays 90 s whatever the last lap.
    Car("1").RollingAverage = 90000;
    for (int Y : C.Yellow) Car("1").LapTimes[size_t(Y)].TrackStatus = "Y";
    BuildOrders();
    Graph({"1"});
    On("mnuGapAnalysis");
    On("mnuvsAverageLap", false);
    On("mnuCautionOffset", C.CautionOffset);
    Core->AverageLapTime = C.AverageLapTime;
    Refresh();
    ASSERT_EQ(Chart.Title.size(), 2u);
    EXPECT_EQ(Chart.Title[0], "Gap Analysis vs. Average Lap");
    EXPECT_EQ(Chart.Title[1], C.Second);
    // With no reference checked the chart checks "vs Average Lap".
    EXPECT_TRUE(IsChecked(Menus, "mnuvsAverageLap"));
    ASSERT_EQ(Chart.SeriesCount(), 1u);
    const std::vector<double> Got = Ys(0);
    ASSERT_EQ(Got.size(), C.Want.size());
    for (size_t I = 0; I < Got.size(); ++I) EXPECT_NEAR(Got[I], C.Want[I], 1e-9) << "lap " << I + 1;
  }
}

TEST_F(TGapChartFixture, ALappedCarTakesTheOffsetOfItsClassLeadersLap) {
  // The leader loses 60 s under yellow on lap 3; car 2, a lap down, ends
  // its lap 2 while the leader is on lap 3.
  AddCar("1", {90000, 180000, 330000, 420000});
  AddCar("2", {100000, 340000, 430000});
  Car("1").RollingAverage = 90000;
  Car("1").LapTimes[3].TrackStatus = "Y";
  Car("2").LapTimes[2].ClassLeaderLap = 3;
  BuildOrders();
  Graph({"2"});
  On("mnuGapAnalysis");
  On("mnuCautionOffset");
  Core->AverageLapTime = 90000;
  Refresh();
  // Lap 2: 340 - (180 + 60) = 100 s; lap 3: 430 - (270 + 60).
  EXPECT_EQ(Ys(0), (std::vector<double>{10, 100, 100}));
  On("mnuCautionOffset", false);
  Refresh();
  EXPECT_EQ(Ys(0), (std::vector<double>{10, 160, 160}));
}

TEST_F(TGapChartFixture, MaxLapsProjectionsAndTheirAxis) {
  AddCar("1", Steady(25, 90000));
  AddCar("2", Steady(25, 91000));
  Car("2").Status = "Retired";
  BuildOrders();
  Graph({"1", "2"});
  On("mnuGapAnalysis");
  On("mnuvsCurrentLeader");
  On("mnuMaxLaps");
  Core->MaxLapsToGraph = 10;
  Core->ExtrapolateLaps = 3;
  Refresh();
  ASSERT_EQ(Chart.SeriesCount(), 2u);
  // Car 1: laps 15-25 and three projected laps in a lighter shade.
  EXPECT_EQ(Xs(0), LapRun(15, 28));
  const uint32_t Light = AddBrightness(Chart.Series(0).Color, 50);
  for (const TChartPoint& P : Chart.Series(0).Points()) EXPECT_EQ(P.Color, P.X > 25 ? Light : kSeriesColor) << P.X;
  // The retired car is not projected.
  EXPECT_EQ(Xs(1), LapRun(15, 25));
  EXPECT_EQ(Ys(1).back(), 25.0);
  EXPECT_FALSE(BottomAxis().MinimumFromData());
  EXPECT_EQ(BottomAxis().Minimum(), 15);
  EXPECT_EQ(BottomAxis().Maximum(), 25);
  On("mnuExtrapolateLaps");
  Refresh();
  EXPECT_EQ(BottomAxis().Maximum(), 28);
}

TEST_F(TGapChartFixture, ProjectionsAgainstTheLapLeaderBeyondTheOrderUseTheSessionLeader) {
  AddCar("A", Steady(5, 90000));
  AddCar("B", Steady(5, 90000, 2000));
  BuildOrders();
  Graph({"B"});
  On("mnuGapAnalysis");
  On("mnuvsLapLeader");
  Core->ExtrapolateLaps = 3;
  Refresh();
  EXPECT_EQ(Xs(0), LapRun(1, 8));
  EXPECT_EQ(Ys(0), Repeated(8, 2));
  // Beyond the order the session's leader is the reference: B itself.
  LiveSession.Leader = "B";
  Refresh();
  EXPECT_EQ(Ys(0), (std::vector<double>{2, 2, 2, 2, 2, 0, 0, 0}));
}

TEST_F(TGapChartFixture, PointColoursAndTheTimeAxes) {
  AddCar("1", Steady(4, 90000));
  Car("1").LapTimes[2].TrackStatus = "Y";
  Car("1").LapTimes[3].LapStatus = "P";
  Car("1").LapTimes[4].TrackStatus = "Y";
  Car("1").LapTimes[4].LapStatus = "P";
  BuildOrders();
  Graph({"1"});
  On("mnuGapAnalysis");
  On("mnuvsCurrentLeader");
  On("mnuYellowLaps");
  On("mnuPitStops");
  On("mnuvsTimeOfDay");
  Refresh();
  std::vector<uint32_t> Got;
  for (const TChartPoint& P : Chart.Series(0).Points()) Got.push_back(P.Color);
  EXPECT_EQ(Got, (std::vector<uint32_t>{kSeriesColor, kGapYellow, kGapRed, kGapRed}));
  EXPECT_NEAR(Xs(0)[0], (36000 + 90) / 86400.0, 1e-12);
  EXPECT_EQ(Chart.Series(0).Points()[0].Label, "10:01:30");
  EXPECT_TRUE(Chart.Series(0).XIsDateTime);
  EXPECT_EQ(BottomAxis().Title, "Time Of Day");
  EXPECT_EQ(BottomAxis().DateTimeFormat, "h:mm:ss");
  EXPECT_EQ(BottomAxis().LabelAngle, 45);
  EXPECT_DOUBLE_EQ(BottomAxis().Increment, 1.0 / 1440);

  // The time range: of the day, and elapsed from the session's start.
  Core->TimeRangeStart = 50400;
  Core->TimeRangeEnd = 54000;
  Refresh();
  EXPECT_FALSE(BottomAxis().MinimumFromData());
  EXPECT_DOUBLE_EQ(BottomAxis().Minimum(), 50400.0 / 86400);
  EXPECT_DOUBLE_EQ(BottomAxis().Maximum(), 54000.0 / 86400);
  On("mnuvsElapsedTime");
  LiveSession.StartTime = 36000000;
  Refresh();
  EXPECT_EQ(BottomAxis().Title, "Elapsed Time");
  EXPECT_DOUBLE_EQ(BottomAxis().Minimum(), 14400.0 / 86400);
  EXPECT_DOUBLE_EQ(BottomAxis().Maximum(), 18000.0 / 86400);
  Core->TimeRangeStart = 0;
  Refresh();
  EXPECT_TRUE(BottomAxis().MinimumFromData());
  EXPECT_FALSE(BottomAxis().MaximumFromData());
}

TEST_F(TGapChartFixture, TheClassFilterKeepsToTheTeamCarsClass) {
  // Class GT: cars 5 and 6; car 1 (class P) leads overall.
  AddCar("1", Steady(3, 80000));
  AddCar("5", Steady(3, 90000));
  AddCar("6", {92000, 184000});
  for (const char* N : {"5", "6"}) Car(N).ClassName = "GT", Car(N).ClassIndex = 1;
  Car("1").ClassName = "P", Car("1").ClassIndex = 0;
  ClassList.resize(2);
  ClassList[0].LeaderIndex = 0;
  ClassList[1].LeaderIndex = 1;
  Team = Car("6");
  ExcludeOtherClasses = 1;
  BuildOrders();
  Graph({"1", "6"});
  On("mnuGapAnalysis");
  On("mnuvsLapLeader");
  Refresh();
  // The GT car first in each lap is the reference: car 5.
  EXPECT_EQ(Ys(1), (std::vector<double>{2, 4}));
  EXPECT_EQ(Ys(0), (std::vector<double>{-10, -20, -30}));
  // A lap no car of the class completed gives no point.
  PerLapOrder[3].resize(2);  // only car 1 on lap 3
  Refresh();
  EXPECT_EQ(Xs(0), LapRun(1, 2));
}

// ---- Virtual lines --------------------------------------------------------------------

TEST_F(TGapChartFixture, OffsetCarsLieBesideTheirCar) {
  AddCar("12", Steady(4, 90000));
  AddCar("7", {91000, 182000, 273000, 364000});
  BuildOrders();
  On("mnuGapAnalysis");
  Core->AverageLapTime = 90000;
  struct Case {
    const char* Entry;
    bool LeaderOnTop;
    double Shift;
    const char* Title;
  } Cases[] = {{"12G5", false, 5, "12-5s"},
               {"12G5", true, -5, "12-5s"},
               {"12G-5", false, -5, "12--5s"},
               {"12Gabc", false, 0, "12-abcs"}};
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Entry);
    Graph({"7", "12"});
    Core->VirtualCars = {C.Entry};
    On("mnuLeaderOnTop", C.LeaderOnTop);
    Refresh();
    ASSERT_EQ(Chart.SeriesCount(), 3u);
    EXPECT_EQ(Chart.Series(2).Title, C.Title);
    const std::vector<double> Own = Ys(1), Shifted = Ys(2);
    ASSERT_EQ(Shifted.size(), Own.size());
    for (size_t I = 0; I < Own.size(); ++I) EXPECT_DOUBLE_EQ(Shifted[I], Own[I] + C.Shift);
    // The line has its car's colour while the car is graphed.
    EXPECT_EQ(Chart.Series(2).Color, Chart.Series(1).Color);
  }
  // A car not graphed: black, silver on a black chart.
  Graph({"7"});
  Core->VirtualCars = {"12G5"};
  Refresh();
  ASSERT_EQ(Chart.SeriesCount(), 2u);
  EXPECT_EQ(Chart.Series(1).Color, 0u);
  Chart.BackColor = 0;
  Refresh();
  EXPECT_EQ(Chart.Series(1).Color, 12632256u);
  // A car the session does not know draws nothing and is not added.
  Core->VirtualCars = {"99G5"};
  const size_t Known = Cars.size();
  Refresh();
  EXPECT_EQ(Chart.SeriesCount(), 1u);
  EXPECT_EQ(Cars.size(), Known);
}

TEST_F(TGapChartFixture, LapDownLinesOfACarCoverTheLargestGap) {
  // Car 12 laps at 90 s; car 7 ends 200 s down on the average lap.
  AddCar("12", Steady(10, 90000));
  AddCar("7", Steady(10, 110000));
  BuildOrders();
  Graph({"12", "7"});
  On("mnuGapAnalysis");
  Core->AverageLapTime = 90000;
  Core->VirtualCars = {"12L"};
  Refresh();
  ASSERT_EQ(Chart.SeriesCount(), 4u);
  EXPECT_EQ(Chart.Series(2).Title, "12-1 Lap");
  EXPECT_EQ(Chart.Series(3).Title, "12-2 Lap");
  // A car d laps down on 12 ends lap b when 12 ends lap b + d.
  EXPECT_EQ(Xs(2), LapRun(1, 9));
  EXPECT_EQ(Ys(2), Repeated(9, 90));
  EXPECT_EQ(Xs(3), LapRun(1, 8));
  EXPECT_EQ(Ys(3), Repeated(8, 180));
  // Projected, a line starts at the car's last lap itself.
  Core->ExtrapolateLaps = 2;
  Refresh();
  ASSERT_EQ(Chart.SeriesCount(), 4u);
  EXPECT_EQ(Xs(2), LapRun(1, 12));
  EXPECT_EQ(Ys(2), Repeated(12, 90));
  EXPECT_EQ(Chart.Series(2).Points()[9].Color, AddBrightness(Chart.Series(0).Color, 50));
  Core->ExtrapolateLaps = 0;
  // The lines leave the chart's range as it was.
  Core->VirtualCars = {};
  Refresh();
  EXPECT_EQ(Chart.SeriesCount(), 2u);
  // An unknown car is added to the session and draws nothing.
  Core->VirtualCars = {"99L"};
  Refresh();
  EXPECT_EQ(Chart.SeriesCount(), 2u);
  EXPECT_EQ(Cars.back().Number, "99");
}

TEST_F(TGapChartFixture, LeaderLapDownLines) {
  AddCar("1", Steady(30, 90000));
  AddCar("7", Steady(27, 100000));
  BuildOrders();
  Graph({"1", "7"});
  On("mnuGapAnalysis");
  Core->AverageLapTime = 90000;
  Core->VirtualCars = {"L"};
  Refresh();
  // Car 7 ends 270 s down on the average: three lines.
  ASSERT_EQ(Titles(), (std::vector<std::string>{"1", "7", "1-Lap", "2-Lap", "3-Lap"}));
  EXPECT_EQ(Xs(2), LapRun(1, 29));
  EXPECT_EQ(Ys(2), Repeated(29, 90));
  EXPECT_EQ(Xs(3), LapRun(1, 28));
  EXPECT_EQ(Ys(3), Repeated(28, 180));
  EXPECT_EQ(Chart.Series(2).Color, 0u);
  // A car that ends lap b as the leader ends lap b + 1 lies on 1-Lap,
  // whatever the reference.
  AddCar("9", Steady(29, 90000, 90000));
  BuildOrders();
  Graph({"1", "9"});
  On("mnuvsCurrentLeader");
  Refresh();
  ASSERT_GE(Chart.SeriesCount(), 3u);
  EXPECT_EQ(Chart.Series(2).Title, "1-Lap");
  const std::vector<double> Line = Ys(2);
  ASSERT_GE(Line.size(), 29u);
  EXPECT_EQ(Ys(1), std::vector<double>(Line.begin(), Line.begin() + 29));
}

TEST_F(TGapChartFixture, LapDownLinesStopWhereTheTablesEnd) {
  // The per-lap order knows only 5 of car 12's 10 laps: the caution
  // offsets and the lapping cars end there, and so do the lines' points.
  AddCar("12", Steady(10, 90000));
  AddCar("7", Steady(10, 120000));
  BuildOrders();
  PerLapOrder.resize(6);
  Graph({"12", "7"});
  On("mnuGapAnalysis");
  On("mnuCautionOffset");
  Core->AverageLapTime = 90000;
  Core->VirtualCars = {"12L", "L", "12G5"};
  Core->ExtrapolateLaps = 2;
  Refresh();
  ASSERT_GE(Chart.SeriesCount(), 3u);
  for (size_t S = 2; S < Chart.SeriesCount(); ++S)
    for (const TChartPoint& P : Chart.Series(S).Points()) EXPECT_LE(P.X, 7) << Chart.Series(S).Title;
}

// ---- Gap on track and to the leader ------------------------------------------------------

TEST_F(TGapChartFixture, GapOnTrackAtTheLineOrAtEachLine) {
  AddCar("1", Steady(6, 90000));
  for (size_t B = 1; B <= 6; ++B) {
    TLapTimes& L = Car("1").LapTimes[B];
    L.GapOnTrack = 1500;
    L.LeaderLap = int32_t(B);
    L.Crossings.resize(4);
    for (size_t J = 0; J < 4; ++J) L.Crossings[J].GapOnTrack = 1000 + int64_t(J) * 100;
  }
  BuildOrders();
  Graph({"1"});
  On("mnuGapOnTrackAnalysis");
  On("mnuGapAtEachLine");
  TrackData.TimeLines.resize(4);
  const char* Names[] = {"SF", "T1", "T2", "T3"};
  for (size_t J = 0; J < 4; ++J) TrackData.TimeLines[J].Name = Names[J];
  Refresh();
  EXPECT_EQ(Chart.TitleText(), "Gap On Track Analysis");
  EXPECT_EQ(Chart.Axis(TAxisSide::Left).Title, "Gap On Track (s)");
  ASSERT_EQ(Chart.Series(0).Count(), 24u);
  const std::vector<double> X = Xs(0);
  EXPECT_DOUBLE_EQ(X[4], 2.0);
  EXPECT_DOUBLE_EQ(X[5], 2 + 1.0 / 3);
  EXPECT_DOUBLE_EQ(X[6], 2 + 2.0 / 3);
  EXPECT_DOUBLE_EQ(X[7], 3.0);
  EXPECT_EQ(Chart.Series(0).Points()[5].Label, "2-T1");
  EXPECT_DOUBLE_EQ(Ys(0)[5], 1.1);
  EXPECT_EQ(BottomAxis().LabelAngle, 45);
  // With 3 lines only the end-of-lap point.
  TrackData.TimeLines.resize(3);
  Refresh();
  EXPECT_EQ(Xs(0), LapRun(1, 6));
  EXPECT_EQ(Ys(0), Repeated(6, 1.5));
  // Max Laps 10 with a highest lap of 6.
  On("mnuMaxLaps");
  Core->MaxLapsToGraph = 10;
  Refresh();
  EXPECT_EQ(BottomAxis().Minimum(), 0);
  EXPECT_EQ(BottomAxis().Maximum(), 6);
  // Elapsed time: a date-time from the lap's elapsed time.
  On("mnuvsElapsedTime");
  Refresh();
  EXPECT_NEAR(Xs(0)[0], 90.0 / 86400, 1e-12);
  EXPECT_EQ(Chart.Series(0).Points()[0].Label, "0:01:30");
}

TEST_F(TGapChartFixture, GapToTheLeaderAndToTheClassLeader) {
  AddCar("1", Steady(4, 90000));
  // Car 2 a lap down: its lap n ends when the leader has done lap n + 1.
  AddCar("2", {185000, 275000, 365000});
  for (int32_t N = 1; N <= 3; ++N) Car("2").LapTimes[size_t(N)].LeaderLap = N + 1;
  BuildOrders();
  Graph({"1", "2"});
  On("mnuGapToLeaderAnalysis");
  ViewSession.LeaderLap = 4;
  Refresh();
  EXPECT_EQ(Chart.TitleText(), "Gap To Leader Analysis");
  EXPECT_EQ(Chart.Axis(TAxisSide::Left).Title, "Gap To Leader (s)");
  EXPECT_EQ(Ys(0), Repeated(4, 0));
  EXPECT_EQ(Xs(1), LapRun(2, 4));
  EXPECT_EQ(Ys(1), Repeated(3, 5));
  // The class chart compares with the team car's class whatever the car's.
  Car("1").ClassIndex = 0;
  Car("2").ClassIndex = 1;
  Team = Car("2");
  for (int32_t N = 1; N <= 3; ++N) Car("2").LapTimes[size_t(N)].ClassLeaderLap = N;
  On("mnuGapToClassLeaderAnalysis");
  Refresh();
  EXPECT_EQ(Chart.TitleText(), "Gap To Class Leader Analysis");
  EXPECT_EQ(Ys(1), Repeated(3, 0));
  // Car 1's class-leader lap: no car of class 1 finished lap 4.
  EXPECT_EQ(Xs(0), LapRun(1, 3));
}

TEST_F(TGapChartFixture, APitLapUnderYellowIsRedInBothOnTrackCharts) {
  AddCar("1", Steady(3, 90000));
  Car("1").LapTimes[2].TrackStatus = "Y";
  Car("1").LapTimes[2].LapStatus = "P";
  Car("1").LapTimes[3].TrackStatus = "YF";
  for (size_t B = 1; B <= 3; ++B) Car("1").LapTimes[B].GapOnTrack = 1000;
  BuildOrders();
  Graph({"1"});
  On("mnuYellowLaps");
  On("mnuPitStops");
  for (const char* Type : {"mnuGapOnTrackAnalysis", "mnuGapToLeaderAnalysis"}) {
    On(Type);
    Refresh();
    std::vector<uint32_t> Got;
    for (const TChartPoint& P : Chart.Series(0).Points()) Got.push_back(P.Color);
    EXPECT_EQ(Got, (std::vector<uint32_t>{kSeriesColor, kGapRed, kGapYellow})) << Type;
  }
}

}  // namespace
