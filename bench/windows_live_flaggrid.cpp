// The flag times window over a session of 300 flag periods: the grid bound
// to the periods again (a "Refresh") and painted offscreen with its flag
// colours. Should stay under a frame, 16 ms.
#include "bench/BenchApp.h"
#include "model/FeedBuffer.h"
#include "platform/ui/DbGrid.h"
#include "store/SessionDatabase.h"
#include "store/SessionRows.h"
#include "tests/support/TestEnvironment.h"
#include "windows/live/FlagTimesWindow.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>

#include <benchmark/benchmark.h>

#include <mutex>
#include <string>

namespace {

// Fills the session's flag table with made-up periods, then times binding the window's grid to
// them together with painting it. The session database has to be open before rows go into
// FlagTimesTable, and the rows have to be in place before the window is timed. Each row goes
// through Insert, SetColumns and Post in that order.
void SeedPeriods() {
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  OpenSessionDatabase(QDir::tempPath().toStdString() + "/bench_flaggrid.abs", true);
  static const char* Flags[] = {"G", "Y", "R", "K"};
  for (int P = 0; P < 300; ++P) {
    TFlagTimesRow Row;
    Row.SessionCode = "R1";
    Row.TrackStatus = Flags[P % 4];
    // The division is in floating point, so each period gets its own time, from 0.4 up to 0.5495
    // for P = 299.
    Row.TOD = 0.4 + P / 2000.0;
    Row.ElapsedTime = 60.0 * P + 0.4;
    Row.Leader = std::to_string(1 + P % 30);
    Row.LeaderLap = P;
    Row.GreenTime = int64_t(P) * 50000;
    Row.GreenLaps = P;
    Row.YellowTime = int64_t(P) * 7000;
    Row.YellowLaps = P / 3;
    Row.RedTime = 0;
    Row.NumYellows = P / 4;
    Row.LeadChanges = P / 7;
    Row.AverageSpeed = 120.0 + P / 10.0;
    Row.Duration = 60.0;
    Row.Comment = P % 10 == 0 ? "Debris" : "";
    FlagTimesTable->Insert();
    SetColumns(*FlagTimesTable, std::move(Row));
    FlagTimesTable->Post();
  }
}

void BM_FlagGridBindAndPaint300Periods(benchmark::State& State) {
  // Qt needs its application object before the first widget is made.
  BenchApp("bench_windows_live_flaggrid", true);
  SeedPeriods();
  TfrmFlagTimes W{TAnalysisHooks{}};
  W.resize(1400, 900);
  W.show();
  QApplication::processEvents();
  QPixmap Picture(W.dbgResults->size());
  for (auto _ : State) {
    // Binding stays inside the loop because the refresh is timed as a whole, not just the paint.
    W.BindGrid();
    W.dbgResults->render(&Picture);
  }
  State.counters["rows"] = W.dbgResults->RowCount() - 1;
  State.counters["rows shown"] = W.dbgResults->VisibleRowCount();
}
BENCHMARK(BM_FlagGridBindAndPaint300Periods)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
