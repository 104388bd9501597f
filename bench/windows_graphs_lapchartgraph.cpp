// The lap chart graph at 60 cars and 300 laps: every line's query on
// SessionLog re-read and the chart replotted, as the laps refresh group
// does after each lap of a race.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "bench/BenchApp.h"
#include "platform/chartview/ChartView.h"
#include "platform/db/DbDatabase.h"
#include "store/SessionDatabase.h"
#include "windows/graphs/core/LapChartGraph.h"

namespace {

constexpr int kCars = 60;
constexpr int kLaps = 300;

std::string Folder() {
  static const std::string F = [] {
    const auto P = std::filesystem::temp_directory_path() / ("korvane-bench-lapchart-" + std::to_string(getpid()));
    std::filesystem::create_directories(P);
    return P.string() + "/";
  }();
  return F;
}

// A session database with every car's position at every lap.
void FillSessionLog() {
  DatabasesFolder = Folder();
  OpenSessionDatabase(Folder() + "lapchart.abs", true);
  DbTransaction T(*SessionDatabase);
  for (int Lap = 1; Lap <= kLaps; ++Lap)
    for (int Car = 0; Car < kCars; ++Car) {
      const int Rank = 1 + (Car + Lap / 7) % kCars;
      SessionDatabase->Execute("INSERT INTO SessionLog (Number, Rank, ClassRank, Laps) VALUES (?1, ?2, ?3, ?4)",
                               {DbValue(std::to_string(Car + 1)), DbValue(Rank), DbValue(1 + Rank % 20), DbValue(Lap)});
    }
  T.Commit();
}

void BM_LapChartGraphRefresh(benchmark::State& State) {
  BenchApp("bench_windows_graphs_lapchartgraph", true);
  FillSessionLog();
  TChartView View;
  View.resize(1200, 800);
  StyleLapChart(View.Model());
  TLapChartLines Lines(View.Model());
  for (int Car = 1; Car <= kCars; ++Car) Lines.Add(std::to_string(Car), false, kSeriesColor, SessionDatabase);
  for (auto _ : State) {
    Lines.Refresh(SessionDatabase);
    View.Refresh();
    View.ReplotNow();
  }
  State.counters["points"] = double(kCars) * kLaps;
  CloseSessionDatabase();
}
BENCHMARK(BM_LapChartGraphRefresh)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
