#include <gtest/gtest.h>

#include "GapChartFixture.h"

namespace {

// A lap of LapTime ms starting at Start whose lines 1, 2 are crossed
// Line1 and Line2 ms into the lap, with the times of sections S1, SP1, S2
// and PIT (0 = none).
TLapTimes BaseTestLap(int64_t Start, int64_t LapTime, int64_t Line1, int64_t Line2,
                      std::vector<int32_t> Sections = {}) {
  TLapTimes L;
  L.LapTime = LapTime;
  L.ElapsedTime = Start + LapTime;
  L.LapStatus = "T";
  L.TrackStatus = "G";
  L.Crossings.resize(3);
  L.Crossings[0].ElapsedTime = Start + LapTime;  // as the decoder keeps it: the crossing that closes the lap
  L.Crossings[1].ElapsedTime = Start + Line1;
  L.Crossings[2].ElapsedTime = Start + Line2;
  for (int32_t T : Sections) {
    TSectionTimes S;
    S.SectionTime = T;
    L.Sections.push_back(S);
  }
  return L;
}

struct TBaseLapFixture : TGapChartFixture {
  TBaseLapFixture() {
    LiveSession.TrackLength = 3;
    TrackData.TimeLines.resize(3);
    const char* Names[] = {"SF", "T1", "T2"};
    for (size_t I = 0; I < 3; ++I) {
      TrackData.TimeLines[I].Name = Names[I];
      TrackData.TimeLines[I].LapDistance = 1609.344 * double(I);
    }
    const struct {
      const char* Name;
      const char* Alias;
      double End, Length;
    } Sections[] = {{"S1", "First", 1609.344, 1},
                    {"SP1", "Trap", 1700, 0.1},
                    {"S2", "Second", 3218.688, 1},
                    {"PIT", "Pit", 500, 0.3}};
    for (const auto& S : Sections) {
      TSectionData D;
      D.Name = S.Name;
      D.Alias = S.Alias;
      D.EndDistance = S.End;
      D.Length = S.Length;
      TrackData.SectionList.push_back(D);
    }
    // Car A: best lap 90 s (30 s and 60 s to the lines); car B: best 88 s.
    AddCar("A", Steady(3, 90000));
    AddCar("B", Steady(3, 88000));
    Car("A").BestLap = BaseTestLap(1000, 90000, 30000, 60000, {30000, 2000, 30000, 5000});
    Car("B").BestLap = BaseTestLap(1000, 88000, 29000, 58000, {29000, 2000, 29000, 5000});
    for (int32_t L = 1; L <= 3; ++L)
      Car("A").LapTimes[size_t(L)] = BaseTestLap(1000 + 90000 * (L - 1), 90000 + L * 1000, 30000 + L * 1000, 60000,
                                                 {30000 + L * 1000, 2000, 30000, 5000});
    BuildOrders();
    BestLapOrder = {TScoreboard{}, TScoreboard{1, 0}, TScoreboard{0, 0}};  // B has the best lap
    Graph({"A"});
    On("mnuLapDiffAnalysis");
  }
  std::vector<std::string> Labels(size_t S) const {
    std::vector<std::string> Out;
    for (const TChartPoint& P : Chart.Series(S).Points()) Out.push_back(P.Label);
    return Out;
  }
};

TEST_F(TBaseLapFixture, ZeroBaseShowsTheCompareLapsOwnLineTimes) {
  On("mnuBaseLapZero");
  On("mnuCompareBestLap");
  Refresh();
  EXPECT_EQ(Chart.Title,
            (std::vector<std::string>{"Lap Analysis -  Lap Diff at line vs. Distance into Lap", " Best Lap"}));
  EXPECT_EQ(Chart.Axis(TAxisSide::Left).Title, "Time to timeline (s)");
  EXPECT_EQ(BottomAxis().Title, "Lap Distance (Section/TimeLine)");
  ASSERT_EQ(Chart.SeriesCount(), 1u);
  EXPECT_EQ(Xs(0), (std::vector<double>{0, 1, 2, 3}));
  EXPECT_EQ(Ys(0), (std::vector<double>{0, 30, 60, 90}));
  EXPECT_EQ(Labels(0), (std::vector<std::string>{"SF", "T1", "T2", "SF"}));
  // Metric: a line 1609.344 m into the lap at 1.609344 km.
  LiveSession.Metric = true;
  Refresh();
  EXPECT_DOUBLE_EQ(Xs(0)[1], 1.609344);
  EXPECT_DOUBLE_EQ(Xs(0)[3], 3 * 1.609344);
  // Speed: the average speed from the lap's start, none at the first line.
  LiveSession.Metric = false;
  On("mnuGraphAsSpeed");
  Refresh();
  EXPECT_EQ(Chart.Axis(TAxisSide::Left).Title, "Average Speed up to timeline (mph)");
  EXPECT_EQ(Chart.Title.back(), " Best Lap (speed)");
  EXPECT_EQ(Xs(0), (std::vector<double>{1, 2, 3}));
  EXPECT_DOUBLE_EQ(Ys(0)[0], 120);  // a mile in 30 s
  EXPECT_DOUBLE_EQ(Ys(0)[2], 120);  // three miles in 90 s
}

TEST_F(TBaseLapFixture, TheSameLapAsBaseAndCompareIsZeroEverywhere) {
  On("mnuBaseLapSpecificLap");
  On("mnuCompareSpecificLap");
  Core->BaseLapCar = "A";
  Core->BaseLapNumber = 2;
  Core->CompareLapNumber = 2;
  for (bool Speed : {false, true}) {
    On("mnuGraphAsSpeed", Speed);
    for (const char* Type : {"mnuLapDiffAnalysis", "mnuLapAnalysis"}) {
      On(Type);
      Refresh();
      ASSERT_EQ(Chart.SeriesCount(), 1u) << Type;
      EXPECT_FALSE(Ys(0).empty()) << Type;
      for (double Y : Ys(0)) EXPECT_EQ(Y, 0) << Type << " speed " << Speed;
    }
  }
  EXPECT_EQ(Chart.Title.back(), "#A Lap 2 vs.  Lap 2 (speed)");
}

TEST_F(TBaseLapFixture, P1IsTheBestLapOrdersInARaceAndTheRunningOrdersOtherwise) {
  On("mnuBaseLapBestLap");
  On("mnuCompareBestLap");
  Refresh();
  EXPECT_EQ(Chart.Title.back(), "P1 Best Lap vs.  Best Lap");
  EXPECT_EQ(Chart.Axis(TAxisSide::Left).Title, "Delta Time to timeline (s)");
  // Against B's best lap: 1 s at T1, 2 s at T2 and at the line.
  EXPECT_EQ(Ys(0), (std::vector<double>{0, 1, 2, 2}));
  On("mnuGraphAsSpeed");
  Refresh();
  // Positive while the compare lap is slower: 3 miles, 88 s against 90 s.
  EXPECT_NEAR(Ys(0).back(), 3 * 3600.0 * (1 / 88.0 - 1 / 90.0), 1e-9);
  On("mnuGraphAsSpeed", false);
  Scoreboard = {TScoreboard{}, TScoreboard{0, 0}, TScoreboard{1, 0}};
  Refresh();
  EXPECT_EQ(Ys(0), (std::vector<double>{0, 1, 2, 2}));
  LiveSession.RunType = "Q";  // P1 of the running order: A itself
  Refresh();
  EXPECT_EQ(Ys(0), (std::vector<double>{0, 0, 0, 0}));
}

// A best lap the decoder closed elsewhere than at the start line (its start
// line's slot empty, as after a lap through the pit lane) still starts at 0
// there, against Zero and against P1's lap alike; its lines keep their
// times into the lap.
TEST_F(TBaseLapFixture, ALapWithoutItsStartLineCrossingStartsAtZero) {
  Car("A").BestLap.Crossings[0].ElapsedTime = 0;
  On("mnuCompareBestLap");
  struct TCase {
    const char* Base;
    std::vector<double> Ys;
  } Cases[] = {{"mnuBaseLapZero", {0, 30, 60, 90}}, {"mnuBaseLapBestLap", {0, 1, 2, 2}}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Base);
    On(C.Base);
    Refresh();
    ASSERT_EQ(Chart.SeriesCount(), 1u);
    EXPECT_EQ(Xs(0).front(), 0);
    EXPECT_EQ(Ys(0), C.Ys);
  }
}

TEST_F(TBaseLapFixture, SectionChartPlotsStandardSectionsOnly) {
  On("mnuLapAnalysis");
  On("mnuBaseLapZero");
  On("mnuCompareBestLap");
  Refresh();
  EXPECT_EQ(Chart.Title.front(), "Lap Analysis - Section Details");
  EXPECT_EQ(Chart.Axis(TAxisSide::Left).Title, "Section Time (s)");
  EXPECT_EQ(BottomAxis().Title, "Lap Distance (Section)");
  // S1 and S2; the speed trap SP1 and the pit lane are never plotted.
  EXPECT_EQ(Labels(0), (std::vector<std::string>{"First", "Second"}));
  EXPECT_EQ(Xs(0), (std::vector<double>{1, 2}));
  EXPECT_EQ(Ys(0), (std::vector<double>{30, 30}));
  On("mnuGraphAsSpeed");
  LiveSession.Metric = true;
  Refresh();
  EXPECT_EQ(Chart.Axis(TAxisSide::Left).Title, "Section Speed (Kph)");
  EXPECT_NEAR(Ys(0)[0], 1.609344 * 120, 1e-9);
  On("mnuBaseLapBestLap");
  Refresh();
  EXPECT_EQ(Chart.Axis(TAxisSide::Left).Title, "Delta Section Speed (Kph)");
}

TEST_F(TBaseLapFixture, MissingChoicesAndInvalidBaseLapsDrawNothing) {
  struct Case {
    const char* Name;
    std::function<void()> Set;
    std::vector<std::string> Title;
  } Cases[] = {
      {"no base lap",
       [this] { On("mnuBaseLapZero", false); },
       {"Lap Analysis -  Lap Diff at line vs. Distance into Lap", "Base Lap not selected"}},
      {"no compare lap",
       [this] { On("mnuCompareBestLap", false); },
       {"Lap Analysis -  Lap Diff at line vs. Distance into Lap", "Compare Lap not selected."}},
      {"base lap number 0",
       [this] {
         On("mnuBaseLapSpecificLap");
         Core->BaseLapCar = "A";
         Core->BaseLapNumber = 0;
       },
       {"Lap Analysis - Base Lap invalid."}},
      {"base car not in the session",
       [this] {
         On("mnuBaseLapSpecificLap");
         Core->BaseLapCar = "77";
         Core->BaseLapNumber = 1;
       },
       {"Lap Analysis - Base Lap invalid."}},
      {"base lap beyond the car's laps",
       [this] {
         On("mnuBaseLapSpecificLap");
         Core->BaseLapCar = "A";
         Core->BaseLapNumber = 9;
       },
       {"Lap Analysis - Base Lap invalid."}},
      {"no team car", [this] { On("mnuBaseLapTeamBestLap"); }, {"Lap Analysis - Base Lap invalid."}},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    On("mnuBaseLapZero");
    On("mnuCompareBestLap");
    Refresh();
    ASSERT_EQ(Chart.SeriesCount(), 1u);
    C.Set();
    Refresh();
    EXPECT_EQ(Chart.Title, C.Title);
    EXPECT_EQ(Chart.SeriesCount(), 0u);
  }
  // The team car's best lap once there is one.
  Team = Car("B");
  TeamCarIndex = 1;
  On("mnuBaseLapTeamBestLap");
  Refresh();
  EXPECT_EQ(Chart.Title.back(), "Team Best Lap vs.  Best Lap");
  EXPECT_EQ(Ys(0), (std::vector<double>{0, 1, 2, 2}));
}

TEST_F(TBaseLapFixture, CompareLapsACarLacksAndDifferencesBeyondTheLapTime) {
  AddCar("C", Steady(1, 95000));
  Graph({"A", "C"});
  On("mnuBaseLapZero");
  On("mnuCompareSpecificLap");
  Core->CompareLapNumber = 3;
  Refresh();
  ASSERT_EQ(Titles(), (std::vector<std::string>{"A", "C"}));
  EXPECT_EQ(Chart.Title.back(), " Lap 3");
  EXPECT_EQ(Ys(0), (std::vector<double>{0, 33, 60, 93}));
  EXPECT_TRUE(Ys(1).empty());
  // A base lap whose lines lie before its start by more than the compare
  // lap's time leaves those lines out; the closing point stays.
  Graph({"A"});
  Car("B").BestLap.Crossings[0].ElapsedTime = 500000;
  On("mnuBaseLapBestLap");
  On("mnuCompareBestLap");
  Refresh();
  EXPECT_EQ(Labels(0), (std::vector<std::string>{"SF", "SF"}));
  EXPECT_EQ(Ys(0), (std::vector<double>{0, 2}));
}

}  // namespace
