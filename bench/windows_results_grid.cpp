// The results grid's refresh for a race of 60 cars with the 14 race columns
// and 10 section columns (UpdateScoreboard: the row plan and every cell of
// every row), and one repaint of every visible cell offscreen through the
// delegate and the cell looks.

#include <benchmark/benchmark.h>

#include <QApplication>

#include <mutex>

#include "bench/NoPrompts.h"
#include "windows/results/ResultsGridView.h"
#include "bench/ResultsField.h"
#include "model/FeedBuffer.h"
#include "platform/prompts/UserPrompts.h"

namespace {

using namespace results_field;

QApplication* App() {
  static int argc = 1;
  static char name[] = "bench_windows_results_grid";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QApplication(argc, argv);
  }();
  return app;
}

// The 14 race columns and a time and a delta column of 5 sections.
TColumnLayout RaceLayout() {
  TColumnLayout L;
  for (const char* T : {"P",   "Nr",    "Name", "CLASS", "PIC",    "Laps",        "LapTime", "FastTime",
                        "Gap", "Diff",  "Pits", "LST",   "Status", "ElapsedTime", "S1",      "BL_S1",
                        "S2",  "BL_S2", "S3",   "BL_S3", "S4",     "BL_S4",       "S5",      "BL_S5"})
    L.Columns.push_back({T, 60});
  L.NrCol = 1;
  return L;
}

struct TFixture {
  TFixture() {
    BuildField();
    Parent.resize(1600, 1400);
    View = BuildResultsGrid(&Parent, Prompts);
    View->SetLayout(RaceLayout());
    View->Paint.HeatMap = true;
    View->Paint.ShadeRows = true;
    Parent.show();
    View->RefreshResults({});
    QApplication::processEvents();
  }
  bool AppReady = App() != nullptr;  // before any widget
  TNoPrompts Prompts;
  QWidget Parent;
  TResultsGridView* View = nullptr;
};

void BM_UpdateScoreboard60Cars(benchmark::State& State) {
  TFixture F;
  for (auto _ : State) {
    const TModelReadGuard Read;
    benchmark::DoNotOptimize(Refresh(Read.View(), F.View->Grid(), F.View->Options));
  }
  State.counters["rows"] = double(F.View->Grid().RowCount() - 1);
  State.counters["cols"] = double(F.View->Grid().ColCount());
}
BENCHMARK(BM_UpdateScoreboard60Cars)->Unit(benchmark::kMillisecond);

// The results step as the display cycle runs it: the read guard, the rows,
// the status texts and the copy of the facts the cell looks read.
void BM_RefreshResultsView60Cars(benchmark::State& State) {
  TFixture F;
  for (auto _ : State) F.View->RefreshResults({});
}
BENCHMARK(BM_RefreshResultsView60Cars)->Unit(benchmark::kMillisecond);

// One repaint of every visible cell (every cell of the 60 rows is in view).
// Argument 1: through the grid's paint scope (the grid's own way); argument
// 0: without it, for comparison. Neither takes FeedBufferLock: the looks
// read the facts the last refresh copied.
void BM_RepaintVisibleCells(benchmark::State& State) {
  TFixture F;
  if (State.range(0) == 0) F.View->Grid().SetPaintScope(nullptr);
  QWidget* Viewport = F.View->Grid().Viewport();
  QImage Target(Viewport->size(), QImage::Format_ARGB32_Premultiplied);
  for (auto _ : State) {
    Viewport->render(&Target);
    benchmark::DoNotOptimize(Target.bits());
  }
  State.counters["visible_rows"] = double(F.View->Grid().VisibleRowCount());
}
BENCHMARK(BM_RepaintVisibleCells)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
