// The quick print's grid item at 60 cars and 300 laps: a string grid of 61
// columns and 300 rows under its head line onto image pages (the lap times
// grid's shape), as the quick print prints F3 and F4.

#include <benchmark/benchmark.h>

#include <string>

#include "bench/BenchApp.h"
#include "platform/ui/GridPrint.h"
#include "platform/ui/StringGrid.h"

namespace {

void BM_QuickPrintGrid(benchmark::State& State) {
  BenchApp("bench_windows_quickprint", true);
  TStringGrid Grid;
  Grid.SetColCount(61);
  Grid.SetRowCount(301);
  for (int C = 0; C < 61; ++C)
    for (int R = 0; R < 301; ++R) Grid.SetCell(C, R, R == 0 ? "Car " + std::to_string(C) : "1:52.3" + std::to_string(R % 10));
  int Pages = 0;
  for (auto _ : State) {
    TImagePrintJob Job(QSize(850, 1100), 100);
    Job.BeginDoc("QuickPrint");
    benchmark::DoNotOptimize(PrintStringGrid(Job, Grid, "F3 - Lap Times", 30, 0, false, 3, false));
    Job.EndDoc();
    Pages = int(Job.Pages().size());
  }
  State.counters["pages"] = Pages;
}
BENCHMARK(BM_QuickPrintGrid)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
