// The lap chart graph at 60 cars from 300 laps on: a lap of every car
// stored (as the decoder stores it, not timed), then every line's query on
// SessionLog re-read and the chart replotted, as the laps refresh group does
// after each lap of a race.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "bench/BenchApp.h"
#include "platform/chartview/ChartView.h"
#include "platform/db/DbDatabase.h"
#include "platform/db/DbTable.h"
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

int RankOf(int Car, int Lap) { return 1 + (Car + Lap / 7) % kCars; }

// A session database with every car's position at every lap.
void FillSessionLog() {
  DatabasesFolder = Folder();
  OpenSessionDatabase(Folder() + "lapchart.abs", true);
  DbTransaction T(*SessionDatabase);
  for (int Lap = 1; Lap <= kLaps; ++Lap)
    for (int Car = 0; Car < kCars; ++Car) {
      const int Rank = RankOf(Car, Lap);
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
  if (!SessionLogTable->Active()) SessionLogTable->Open();
  int Lap = kLaps;
  for (auto _ : State) {
    State.PauseTiming();
    ++Lap;
    for (int Car = 0; Car < kCars; ++Car) {
      SessionLogTable->Insert();
      SessionLogTable->Set("Number", DbValue(std::to_string(Car + 1)));
      SessionLogTable->Set("Rank", DbValue(RankOf(Car, Lap)));
      SessionLogTable->Set("ClassRank", DbValue(1 + RankOf(Car, Lap) % 20));
      SessionLogTable->Set("Laps", DbValue(Lap));
      SessionLogTable->Post();
    }
    State.ResumeTiming();
    Lines.Refresh(SessionDatabase);
    View.Refresh();
    View.ReplotNow();
  }
  State.counters["points"] = double(kCars) * Lap;
  CloseSessionDatabase();
}
BENCHMARK(BM_LapChartGraphRefresh)->Unit(benchmark::kMillisecond)->Iterations(150);

}  // namespace
BENCHMARK_MAIN();
