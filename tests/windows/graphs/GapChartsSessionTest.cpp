// The gap charts and the base-lap charts over recorded sessions decoded into
// the live model as the feed pump drains them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "model/CompetitorRecords.h"
#include "model/Competitors.h"
#include "model/LiveCars.h"
#include "model/LiveLaps.h"
#include "model/LiveOrders.h"
#include "model/LiveTrack.h"
#include "model/LiveView.h"
#include "tests/support/RecordedFeed.h"
#include "tests/windows/graphs/ChartCopyCheck.h"
#include "tests/support/TestPaths.h"
#include "windows/graphs/core/GapCharts.h"

namespace {

class GapChartsSessionTest : public ::testing::Test {
 protected:
  ~GapChartsSessionTest() override { ResetSessionModel(); }

  // The feed drained record by record; with LapRank the decoder's "Lap
  // Rank" filter marks the run a race whatever its name.
  void Decode(const char* Name, bool LapRank = false) {
    ResetSessionModel();
    std::ifstream In(std::string(KORVANE_FEEDS_DIR) + "/" + Name, std::ios::binary);
    std::stringstream Text;
    Text << In.rdbuf();
    std::string Buffer = Text.str();
    ASSERT_FALSE(Buffer.empty()) << Name;
    TRMON Decoder;
    Decoder.CreateFilters(std::string());
    if (LapRank) Decoder.SetFilter(TRMON::BoxLapRank, true);
    int32_t Result = 0;
    while (Decoder.PendingLength(Buffer) > 4 && Result != -1) Result = Decoder.ProcessInput(Buffer);
    Menus.AddRoot("ppmChart", ChartMenuRows());
    Core = std::make_unique<TGraphCore>(Chart, Menus);
    RegisterGapCharts(*Core);
    SetChecked(Menus, "mnuCustomCarList", true);
    for (const TCompetitorInfo& C : LiveCompetitors)
      if (!C.Number.empty() && C.Laps > 0) Core->CarList.push_back(C.Number);
  }
  void Type(const char* Item) { SetChecked(Menus, Item, true); }
  const TCompetitorInfo& CarOfSeries(size_t S) const {
    return LiveCompetitors[size_t(FindCompetitor(Core->CarList[S], -1, false))];
  }
  TChartModel Chart;
  TMenuModel Menus;
  std::unique_ptr<TGraphCore> Core;
};

// "vs Lap Leader": each lap's leader (slot 1 of the per-lap order) lies at
// 0, every other car behind it.
void ExpectLapLeadersAtZero(TGraphCore& Core, TChartModel& Chart, TMenuModel& Menus) {
  ASSERT_EQ(LiveSession.RunType, "R");
  ASSERT_GT(PerLapOrder.size(), 3u);
  SetChecked(Menus, "mnuGapAnalysis", true);
  SetChecked(Menus, "mnuvsLapLeader", true);
  Core.RefreshChart("Chart");
  ASSERT_EQ(Chart.SeriesCount(), Core.CarList.size());
  EXPECT_EQ(Chart.Title.front(), "Gap Analysis vs. Lap Leader");
  int Leaders = 0;
  for (size_t S = 0; S < Chart.SeriesCount(); ++S) {
    const std::string& Number = Core.CarList[S];
    for (const TChartPoint& P : Chart.Series(S).Points()) {
      const size_t Lap = size_t(P.X);
      ASSERT_LT(Lap, PerLapOrder.size());
      const std::vector<TLapInfo>& Order = PerLapOrder[Lap];
      if (Order.size() > 1 && Order[1].Number == Number) {
        EXPECT_EQ(P.Y, 0) << "car " << Number << " lap " << Lap;
        ++Leaders;
      } else {
        EXPECT_GT(P.Y, 0) << "car " << Number << " lap " << Lap;
      }
    }
  }
  // Every lap whose leader is graphed and has the lap timed gives it its
  // point at 0 (the per-lap order may still hold laps of an earlier run
  // whose leader has no such lap now: those laps draw nothing).
  int Expected = 0;
  for (size_t B = 1; B < PerLapOrder.size(); ++B) {
    if (PerLapOrder[B].size() < 2) continue;
    const std::string& Number = PerLapOrder[B][1].Number;
    if (std::find(Core.CarList.begin(), Core.CarList.end(), Number) == Core.CarList.end()) continue;
    const TCompetitorInfo& C = LiveCompetitors[size_t(FindCompetitor(Number, -1, false))];
    if (int32_t(B) <= C.Laps && B < C.LapTimes.size() && C.LapTimes[B].LapTime > 0) ++Expected;
  }
  EXPECT_GE(Expected, 2);
  EXPECT_EQ(Leaders, Expected);
}

TEST_F(GapChartsSessionTest, EnduranceStartEachLapsLeaderIsAtZero) {
  Decode("club_endurance_start.txt", true);
  ASSERT_GE(Core->CarList.size(), 40u);
  ExpectLapLeadersAtZero(*Core, Chart, Menus);
}

TEST_F(GapChartsSessionTest, WeekendRaceRunEachLapsLeaderIsAtZero) {
  Decode("club_weekend_session_changes.txt");
  ExpectLapLeadersAtZero(*Core, Chart, Menus);
}

// The caution offsets grow on and just after the leader's yellow laps and
// stay flat under green: with a user lap of 1 ms every caution lap adds,
// and the offset of lap m is the difference of a point with and without
// the offsets.
void ExpectOffsetsFollowTheYellowLaps(TGraphCore& Core, TChartModel& Chart, TMenuModel& Menus) {
  ASSERT_EQ(LiveSession.RunType, "R");
  SetChecked(Menus, "mnuGapAnalysis", true);
  SetChecked(Menus, "mnuvsAverageLap", true);
  Core.AverageLapTime = 1;
  SetChecked(Menus, "mnuCautionOffset", false);
  Core.RefreshChart("Chart");
  std::vector<std::vector<TChartPoint>> Without;
  for (size_t S = 0; S < Chart.SeriesCount(); ++S) Without.push_back(Chart.Series(S).Points());
  SetChecked(Menus, "mnuCautionOffset", true);
  Core.RefreshChart("Chart");
  ASSERT_EQ(Chart.SeriesCount(), Without.size());
  std::map<int64_t, int64_t> Offset;  // lap m -> offset (ms)
  for (size_t S = 0; S < Chart.SeriesCount(); ++S) {
    const TCompetitorInfo& Car = LiveCompetitors[size_t(FindCompetitor(Core.CarList[S], -1, false))];
    const std::vector<TChartPoint>& With = Chart.Series(S).Points();
    ASSERT_EQ(With.size(), Without[S].size());
    for (size_t P = 0; P < With.size(); ++P) {
      const int64_t B = int64_t(With[P].X);
      const int64_t CL = Car.LapTimes[size_t(B)].ClassLeaderLap;
      const int64_t M = std::min<int64_t>(CL > B ? CL : B, int64_t(PerLapOrder.size()) - 1);
      const int64_t O = std::llround((Without[S][P].Y - With[P].Y) * 1000 * LiveSession.TimeFactor);
      auto [It, New] = Offset.emplace(M, O);
      if (!New) {
        EXPECT_EQ(It->second, O) << "lap " << M;
      }
    }
  }
  ASSERT_GE(Offset.size(), 3u);
  int Grew = 0;
  for (auto It = std::next(Offset.begin()); It != Offset.end(); ++It) {
    const auto Before = std::prev(It);
    if (Before->first != It->first - 1) continue;
    const size_t B = size_t(It->first);
    // The lap's leader and its own flags of laps b and b - 1.
    const int32_t I = FindCompetitor(PerLapOrder[B][1].Number, -1, false);
    ASSERT_GE(I, 0);
    const TCompetitorInfo& Leader = LiveCompetitors[size_t(I)];
    const bool Caution = Leader.LapTimes[B].TrackStatus == "Y" || Leader.LapTimes[B - 1].TrackStatus == "Y";
    EXPECT_GE(It->second, Before->second) << "lap " << B;
    if (!Caution) {
      EXPECT_EQ(It->second, Before->second) << "green lap " << B;
    }
    if (It->second > Before->second) ++Grew;
  }
  // Neither recorded race has a lap its leader ran under yellow (the
  // endurance race's yellow ends before lap 1): the offsets stay flat.
  EXPECT_EQ(Grew, 0);
}

TEST_F(GapChartsSessionTest, EnduranceStartGreenLapsKeepTheCautionOffsetsFlat) {
  Decode("club_endurance_start.txt", true);
  ExpectOffsetsFollowTheYellowLaps(*Core, Chart, Menus);
}

TEST_F(GapChartsSessionTest, WeekendRaceRunUnderGreenKeepsItsCautionOffsetsFlat) {
  // The weekend's last run, "Race Practice 4", shows no yellow flag.
  Decode("club_weekend_session_changes.txt");
  ASSERT_EQ(LiveSession.RunType, "R");
  ExpectOffsetsFollowTheYellowLaps(*Core, Chart, Menus);
}

TEST_F(GapChartsSessionTest, SebringCrossingsServeTheBaseLapChartsNotTheGapCharts) {
  Decode("2009_Sebring_ALMS_Session_4.txt");
  ASSERT_NE(LiveSession.RunType, "R");
  for (const char* T : {"mnuGapAnalysis", "mnuGapOnTrackAnalysis", "mnuGapToClassLeaderAnalysis"}) {
    Type(T);
    Core->RefreshChart("Chart");
    EXPECT_NE(Chart.TitleText().find("Not available for non-Race sessions"), std::string::npos) << T;
    EXPECT_EQ(Chart.SeriesCount(), 0u) << T;
  }
  // Base "Zero" against each car's best lap: every series closes at the
  // track length with the best lap's time in seconds.
  Type("mnuLapDiffAnalysis");
  Type("mnuBaseLapZero");
  Type("mnuCompareBestLap");
  Core->RefreshChart("Chart");
  ASSERT_EQ(Chart.SeriesCount(), Core->CarList.size()) << Chart.TitleText();
  ASSERT_GT(LiveSession.TrackLength, 0);
  int Drawn = 0;
  for (size_t S = 0; S < Chart.SeriesCount(); ++S) {
    const TCompetitorInfo& Car = CarOfSeries(S);
    const std::vector<TChartPoint>& Points = Chart.Series(S).Points();
    if (Car.BestLap.LapTime <= 0) continue;
    ASSERT_FALSE(Points.empty()) << Car.Number;
    ++Drawn;
    EXPECT_DOUBLE_EQ(Points.back().X, LiveSession.TrackLength);
    EXPECT_DOUBLE_EQ(Points.back().Y, Car.BestLap.LapTime / 1000.0 / LiveSession.TimeFactor);
    // The lap starts at 0 at the first line and its line times grow to it.
    EXPECT_DOUBLE_EQ(Points.front().X, 0) << Car.Number;
    EXPECT_EQ(Points.front().Y, 0) << Car.Number;
    for (size_t P = 1; P < Points.size(); ++P) EXPECT_GE(Points[P].Y, Points[P - 1].Y) << Car.Number << " " << P;
  }
  EXPECT_GE(Drawn, 8);
  // The lap analysis's copy: every line of every car beside its distance.
  ExpectCopyHoldsEveryPointAtItsX(Chart, 3);

  // A lap against itself is 0 at every line; the track's sections (in-lap,
  // out-lap, lap, pit) hold no standard section, so the section chart
  // draws the car's series empty.
  const TCompetitorInfo* Most = &CarOfSeries(0);
  for (size_t S = 1; S < Core->CarList.size(); ++S)
    if (CarOfSeries(S).Laps > Most->Laps) Most = &CarOfSeries(S);
  const TCompetitorInfo& P1 = *Most;
  ASSERT_GT(P1.Laps, 2);
  Core->CarList = {P1.Number};
  Core->BaseLapCar = P1.Number;
  Core->BaseLapNumber = Core->CompareLapNumber = 2;
  Type("mnuBaseLapSpecificLap");
  Type("mnuCompareSpecificLap");
  Type("mnuLapDiffAnalysis");
  Core->RefreshChart("Chart");
  ASSERT_EQ(Chart.SeriesCount(), 1u) << Chart.TitleText();
  EXPECT_GE(Chart.Series(0).Count(), 2u);
  for (const TChartPoint& P : Chart.Series(0).Points()) EXPECT_EQ(P.Y, 0) << P.Label;
  Type("mnuLapAnalysis");
  Core->RefreshChart("Chart");
  ASSERT_EQ(Chart.SeriesCount(), 1u) << Chart.TitleText();
  EXPECT_EQ(Chart.Series(0).Title, P1.Number);
  EXPECT_EQ(Chart.Series(0).Count(), 0u);
}

}  // namespace
