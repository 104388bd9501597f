// The race gap charts and the lap charts against a base lap over 60 cars of
// 300 laps: one refresh of the whole field each.
// - gap analysis "vs Lap Leader" with "Caution Offset", 5 projected laps,
//   the leader lap-down lines "L" and two offset cars;
// - the same against the average lap with its caution offsets;
// - gap on track at each of 10 timing lines;
// - both lap analyses against the P1 best lap with 20 lines and sections.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "model/CompetitorRecords.h"
#include "model/LiveLaps.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "model/LiveView.h"
#include "windows/graphs/core/GapCharts.h"
#include "bench/GraphBench.h"

namespace {

// Times one refresh of the gap and lap comparison charts over a made-up race. TRace builds the
// field and writes the shared live state the charts work from (LiveSession, TrackData,
// PerLapOrder, the scoreboards), and TGapBench puts a graph core with the wanted menu items on
// top. Each benchmark then sets its own options and calls Run, which times only RefreshChart. As
// the live state is global, every benchmark builds its race anew before it refreshes.
constexpr int kCars = 60, kLaps = 300, kLines = 20;

struct TRace {
  std::vector<TCompetitorInfo> Cars;
  std::vector<uint32_t> Colors{0x111111, 0x222222, 0x333333};
  TArrayOfScoreboard Order;
  TRace() {
    LiveSession.TimeFactor = 1;
    LiveSession.RunType = "R";
    LiveSession.TrackLength = 3.7;
    LiveSession.Leader = "1";
    // Both lists outlive a benchmark, so they are reset here; without the clear, the pushes below
    // would leave 40 sections after the second race.
    TrackData.TimeLines.assign(kLines, TTimeLine{});
    TrackData.SectionList.clear();
    for (int J = 0; J < kLines; ++J) {
      TrackData.TimeLines[size_t(J)].Name = "T" + std::to_string(J);
      TrackData.TimeLines[size_t(J)].LapDistance = 3.7 * 1609.344 * J / kLines;
      TSectionData S;
      S.Name = S.Alias = "S" + std::to_string(J + 1);
      S.Length = 3.7 / kLines;
      S.EndDistance = 3.7 * 1609.344 * (J + 1) / kLines;
      TrackData.SectionList.push_back(S);
    }
    for (int C = 0; C < kCars; ++C) {
      TCompetitorInfo Car;
      Car.Number = Car.CarNumber = std::to_string(C + 1);
      Car.Status = "Active";
      Car.GraphColor = Car.GraphShape = Car.GraphSize = Car.GraphWidth = -1;
      // One slot more than laps, so that a lap's number is its index; slot 0 stays empty.
      Car.LapTimes.resize(kLaps + 1);
      int64_t Elapsed = 0;
      for (int L = 1; L <= kLaps; ++L) {
        TLapTimes& Lap = Car.LapTimes[size_t(L)];
        const bool Yellow = L % 25 == 0;
        // Each car is 60 slower per lap than the one before it, plus a repeatable jitter below
        // 900. Car 1 has 100000 + 113 = 100113 on lap 1 and 150000 + 2825 % 900 = 150125 on lap
        // 25, which is yellow.
        Lap.LapTime = (Yellow ? 150000 : 100000) + C * 60 + (C * 37 + L * 113) % 900;
        Elapsed += Lap.LapTime;
        Lap.ElapsedTime = Elapsed;
        Lap.TOD = 36000000 + Elapsed;
        Lap.TrackStatus = Yellow ? "Y" : "G";
        Lap.LapStatus = L % 40 == 0 ? "P" : "T";
        Lap.GapOnTrack = 2000 + C;
        Lap.LeaderLap = Lap.ClassLeaderLap = L;
        Lap.Crossings.resize(kLines);
        Lap.Sections.resize(kLines);
        for (int J = 0; J < kLines; ++J) {
          Lap.Crossings[size_t(J)].ElapsedTime = J == 0 ? Elapsed : Elapsed - Lap.LapTime + Lap.LapTime * J / kLines;
          Lap.Crossings[size_t(J)].GapOnTrack = 1000 + J;
          Lap.Sections[size_t(J)].SectionTime = int32_t(Lap.LapTime / kLines);
        }
      }
      Car.Laps = kLaps;
      Car.ElapsedTime = Elapsed;
      Car.LapTime = Car.LapTimes[kLaps].LapTime;
      Car.RollingAverage = 100000 + C * 60;
      // A full copy of lap 3 with its crossings and sections, so it has to follow the loop that
      // fills the laps.
      Car.BestLap = Car.LapTimes[3];
      Cars.push_back(std::move(Car));
    }
    PerLapOrder.assign(kLaps + 1, {});
    for (int L = 1; L <= kLaps; ++L) {
      std::vector<int> Idx(kCars);
      for (int C = 0; C < kCars; ++C) Idx[size_t(C)] = C;
      // The order at each lap follows elapsed time, not car number: on lap 1 the jitter wraps for
      // car 23 (101347), which puts it ahead of car 22 (102150).
      std::sort(Idx.begin(), Idx.end(), [&](int A, int B) {
        return Cars[size_t(A)].LapTimes[size_t(L)].ElapsedTime < Cars[size_t(B)].LapTimes[size_t(L)].ElapsedTime;
      });
      std::vector<TLapInfo>& Slots = PerLapOrder[size_t(L)];
      // Slot 0 is a blank, so that a slot's index is the position.
      Slots.resize(1);
      for (int C : Idx) {
        TLapInfo I;
        I.Number = Cars[size_t(C)].Number;
        I.TrackStatus = Cars[size_t(C)].LapTimes[size_t(L)].TrackStatus;
        Slots.push_back(I);
      }
    }
    Order.assign(1, TScoreboard{});
    for (int C = 0; C < kCars; ++C) Order.push_back(TScoreboard{C, 0});
    // The view points into this object, so the race must stay alive and in place while charts
    // refresh. Slot 1 holds car index 0, which makes car 1 first in both orders.
    ViewScoreboard = &Order;
    BestLapOrder = Order;
  }
  TGraphSession Session() { return BenchGraphSession(Cars, Colors, true); }
};

struct TGapBench {
  TRace Race;
  TChartModel Chart;
  TMenuModel Menus;
  std::unique_ptr<TGraphCore> Core;
  // The menu rows must exist before items can be checked. Core is built on Chart, Menus and Race,
  // which are declared before it and so are destroyed after it.
  explicit TGapBench(std::initializer_list<const char*> Items) {
    Menus.AddRoot("ppmChart", ChartMenuRows());
    Core = std::make_unique<TGraphCore>(Chart, Menus, Race.Session());
    RegisterGapCharts(*Core);
    SetChecked(Menus, "mnuCustomCarList", true);
    for (const char* I : Items) SetChecked(Menus, I, true);
    for (const TCompetitorInfo& C : Race.Cars) Core->CarList.push_back(C.Number);
  }
  void Run(benchmark::State& State) {
    for (auto _ : State) Core->RefreshChart("Chart");
    State.counters["series"] = double(Chart.SeriesCount());
  }
};

void BM_GapVsLapLeader60x300(benchmark::State& State) {
  TGapBench B({"mnuGapAnalysis", "mnuvsLapLeader", "mnuCautionOffset"});
  B.Core->ExtrapolateLaps = 5;
  B.Core->VirtualCars = {"12G30", "5G-10", "L"};
  B.Run(State);
}
void BM_GapVsAverageLap60x300(benchmark::State& State) {
  TGapBench B({"mnuGapAnalysis", "mnuvsAverageLap", "mnuCautionOffset"});
  B.Core->ExtrapolateLaps = 5;
  B.Core->VirtualCars = {"12G30", "5G-10", "L"};
  B.Run(State);
}
void BM_GapOnTrack10Lines60x300(benchmark::State& State) {
  TGapBench B({"mnuGapOnTrackAnalysis", "mnuGapAtEachLine"});
  // The cut has to come after TGapBench, whose race sets up 20 lines. The laps keep all 20
  // crossings.
  TrackData.TimeLines.resize(10);
  B.Run(State);
  TrackData.TimeLines.resize(kLines);
}
void BM_GapToLeader60x300(benchmark::State& State) {
  TGapBench B({"mnuGapToLeaderAnalysis"});
  B.Run(State);
}
void BM_LapDiff60Cars20Lines(benchmark::State& State) {
  TGapBench B({"mnuLapDiffAnalysis", "mnuBaseLapBestLap", "mnuCompareSpecificLap"});
  // Lap 150 is yellow for every car (150 % 25 = 0), so car 1 brings 150750 to the comparison,
  // against 100339 on its lap 3.
  B.Core->CompareLapNumber = 150;
  B.Run(State);
}
void BM_LapSections60Cars20Sections(benchmark::State& State) {
  TGapBench B({"mnuLapAnalysis", "mnuBaseLapBestLap", "mnuCompareSpecificLap"});
  B.Core->CompareLapNumber = 150;
  B.Run(State);
}

BENCHMARK(BM_GapVsLapLeader60x300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GapVsAverageLap60x300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GapOnTrack10Lines60x300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GapToLeader60x300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LapDiff60Cars20Lines)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LapSections60Cars20Sections)->Unit(benchmark::kMicrosecond);

}  // namespace
BENCHMARK_MAIN();
