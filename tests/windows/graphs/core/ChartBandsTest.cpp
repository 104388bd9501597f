/*
 * Checks when caution bands and the present marker are drawn and where they fall on lap, elapsed
 * and time-of-day axes. Running orders built by hand feed the band tests through a session struct
 * that holds pointers, so later edits to the team car reach the next call.
 */
#include <gtest/gtest.h>

#include "windows/graphs/core/ChartBands.h"
#include "windows/graphs/core/GraphCore.h"
#include "model/CompetitorRecords.h"

namespace {

TLapInfo BandLapInfo(const std::string& Number, const std::string& Flag, int32_t Elapsed = 0) {
  TLapInfo I;
  I.Number = Number;
  I.TrackStatus = Flag;
  I.ElapsedTime = Elapsed;
  return I;
}

// Laps 0 to 5; lap k's order from slot 1: car "1" (class 0) leading, car "2" (class 1) second.
std::vector<std::vector<TLapInfo>> BandOrders(const std::vector<std::string>& Flags) {
  std::vector<std::vector<TLapInfo>> O;
  // Slot 0 stays blank so that a slot equals a position. Only car 1 gets a running time, K x 60000
  // ms, so the time axis test passes only on the leader's times.
  for (size_t K = 0; K < Flags.size(); ++K)
    O.push_back({TLapInfo{}, BandLapInfo("1", Flags[K], int32_t(K) * 60000), BandLapInfo("2", Flags[K])});
  return O;
}

TEST(ChartBands, WhenTheyArePainted) {
  TMenuModel M;
  M.AddRoot("ppmChart", ChartMenuRows());
  SetChecked(M, "mnuLapStatus", true);
  EXPECT_TRUE(CautionBandsShown(M, "r"));
  EXPECT_FALSE(CautionBandsShown(M, "P"));
  // Sorting by lap time hides the bands until the gap analysis is checked, which shows them
  // although the sort item stays on.
  SetChecked(M, "mnuSortByLapTimes", true);
  EXPECT_FALSE(CautionBandsShown(M, "R"));
  SetChecked(M, "mnuGapAnalysis", true);
  EXPECT_TRUE(CautionBandsShown(M, "R"));
  SetVisible(M, "mnuLapStatus", false);
  EXPECT_FALSE(CautionBandsShown(M, "R"));
  SetChecked(M, "mnuExtrapolateLaps", true);
  EXPECT_TRUE(PresentMarkerShown(M, "R", 2));
  EXPECT_FALSE(PresentMarkerShown(M, "Q", 2));
  EXPECT_FALSE(PresentMarkerShown(M, "R", 0));
}

TEST(ChartBands, LapAxisFlagsFromTheTeamCarItsClassOrTheLeader) {
  const auto Order = BandOrders({"G", "G", "Y", "G", "Y", "G"});
  TBandSession S;
  S.Order = &Order;
  S.ClassOf = [](const std::string& N) -> std::optional<int32_t> {
    if (N == "1") return 0;
    if (N == "2") return 1;
    return std::nullopt;
  };
  using Bands = std::vector<std::pair<double, double>>;
  // No team car: the leaders' flags; the last lap from k - 1 to k.
  EXPECT_EQ(CautionBands(S, TBandAxis::Lap, 1, 4), (Bands{{1, 3}, {3, 4}}));
  // A team car of class 1 without its own flags: the first car of its class.
  TCompetitorInfo Team;
  Team.Number = "2";
  Team.ClassIndex = 1;
  S.TeamCar = &Team;
  EXPECT_EQ(CautionBands(S, TBandAxis::Lap, 1, 4), (Bands{{1, 3}, {3, 4}}));
  // Its own lap flag wins.
  Team.LapTimes.resize(3);
  // Only lap 2 turns green, so the band from 1 to 3 goes. Lap 4 lies past the end of this list and
  // still takes its class's yellow.
  Team.LapTimes[2].TrackStatus = "G";
  EXPECT_EQ(CautionBands(S, TBandAxis::Lap, 1, 4), (Bands{{3, 4}}));
  // A class no car of the order has: no bands at all.
  Team.LapTimes.clear();
  Team.ClassIndex = 5;
  EXPECT_TRUE(CautionBands(S, TBandAxis::Lap, 1, 4).empty());
}

TEST(ChartBands, TimeAxesRunFromTheLapBeforeToTheLapAfter) {
  const auto Order = BandOrders({"G", "G", "Y", "G"});
  TBandSession S;
  S.Order = &Order;
  S.StartTime = 43200000;
  const auto Elapsed = CautionBands(S, TBandAxis::Elapsed, 0, 1);
  ASSERT_EQ(Elapsed.size(), 1u);
  // Lap 2 is yellow, so the band runs from lap 1's 60000 ms to lap 3's 180000 ms, as fractions of
  // a day.
  EXPECT_DOUBLE_EQ(Elapsed[0].first, 60000 / 86400000.0);
  EXPECT_DOUBLE_EQ(Elapsed[0].second, 180000 / 86400000.0);
  const auto Tod = CautionBands(S, TBandAxis::TimeOfDay, 0, 1);
  ASSERT_EQ(Tod.size(), 1u);
  EXPECT_DOUBLE_EQ(Tod[0].first, (43200000 + 60000) / 86400000.0);
}

TEST(ChartBands, PresentMarkerPlaces) {
  TCompetitorInfo Team;
  Team.Laps = 12;
  Team.TOD = 43200000;
  TMarkerSession S;
  S.LeaderLap = 20;
  S.ElapsedSeconds = 8640;
  EXPECT_EQ(PresentMarkerX(S, TBandAxis::Lap), 19);
  EXPECT_DOUBLE_EQ(PresentMarkerX(S, TBandAxis::Elapsed), 0.1);
  // The team car now sets the place: its own 12 laps with nothing subtracted, where the leader's
  // 20 gave 19.
  S.TeamCar = &Team;
  EXPECT_EQ(PresentMarkerX(S, TBandAxis::Lap), 12);
  EXPECT_DOUBLE_EQ(PresentMarkerX(S, TBandAxis::TimeOfDay), 0.5);
}

}  // namespace
