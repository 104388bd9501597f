// The graph window's options pass and output over 60 cars of 300 laps: one
// pass without the refresh (the window hidden), one with
// the lap-time chart redrawn, and the CSV text of 60 series x 300 points.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "model/CompetitorRecords.h"
#include "model/LapOrder.h"
#include "windows/graphs/core/ChartOptions.h"
#include "windows/graphs/core/ChartOutput.h"
#include "windows/graphs/core/LapCharts.h"
#include "bench/GraphBench.h"

namespace {

struct TOptionsBench {
  std::vector<TCompetitorInfo> Cars;
  std::vector<uint32_t> Colors{0x111111, 0x222222, 0x333333};
  TChartModel Chart;
  TMenuModel Menus;
  TChartOptionsSession Options;
  std::unique_ptr<TGraphCore> Core;
  explicit TOptionsBench(bool WithRefresh) {
    Cars = BenchLapField(false);
    const TGraphSession S = BenchGraphSession(Cars, Colors);
    Menus.AddRoot("ppmChart", ChartMenuRows());
    ApplyCreationMenuState(Menus);
    Core = std::make_unique<TGraphCore>(Chart, Menus, S);
    RegisterLapCharts(*Core);
    // Without the refresh: the window counts as hidden, so the pass's redraw
    // returns at once.
    if (!WithRefresh) Core->Host.CanDraw = [] { return false; };
    Options.RunType = [] { return std::string("R"); };
    Options.TimeFactor = [] { return 1.0; };
    Options.Decimals = [] { return 3; };
    SetChecked(Menus, "mnuCustomCarList", true);
    for (const TCompetitorInfo& C : Cars) Core->CarList.push_back(C.Number);
    // 60 series on the chart, as the lap chart leaves them.
    for (int C = 0; C < 60; ++C) {
      TChartSeries& Series = Chart.AddSeries(TSeriesKind::Line);
      Series.Title = std::to_string(C + 1);
      for (int L = 1; L <= 300; ++L) Series.Add(L, 100 + (C * 37 + L * 113) % 4000 / 1000.0);
    }
  }
};

void OptionsPassWithoutRefresh(benchmark::State& State) {
  TOptionsBench B(false);
  for (auto _ : State) toggleChartMenuItem(*B.Core, B.Options, "mnuYellowLaps", false);
  State.counters["series"] = double(B.Chart.SeriesCount());
}
BENCHMARK(OptionsPassWithoutRefresh)->Unit(benchmark::kMicrosecond);

void OptionsPassWithLapChartRefresh(benchmark::State& State) {
  TOptionsBench B(true);
  for (auto _ : State) toggleChartMenuItem(*B.Core, B.Options, "mnuYellowLaps", false);
  State.counters["series"] = double(B.Chart.SeriesCount());
}
BENCHMARK(OptionsPassWithLapChartRefresh)->Unit(benchmark::kMillisecond);

void CsvOf60SeriesBy300Points(benchmark::State& State) {
  TOptionsBench B(false);
  size_t Bytes = 0;
  for (auto _ : State) {
    const std::string Text = ChartCsvText(B.Chart, 3);
    Bytes = Text.size();
    benchmark::DoNotOptimize(Text.data());
  }
  State.counters["bytes"] = double(Bytes);
}
BENCHMARK(CsvOf60SeriesBy300Points)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
