// One scoreboard's display update: the table rebuilt from a 60-car race and
// both grids' texts filled from it (four boards run in every 500 ms update).
#include <benchmark/benchmark.h>

#include <string>

#include "bench/SyntheticRace.h"
#include "model/LiveView.h"
#include "model/ModelView.h"
#include "windows/scoreboards/core/ScoreboardCells.h"
#include "windows/scoreboards/core/ScoreboardTable.h"

namespace {

void BM_ScoreboardRebuildAndFill60(benchmark::State& State) {
  MakeSyntheticSession(60, 4);
  RunSyntheticLaps(10);
  ViewSession = LiveSession;
  TScoreboardTable Board(0);
  TScoreboardOptions Options;
  Options.AutoDisplayMode = true;
  TScoreboardGridText First, Second;
  First.Keys = {"P", "Nr", "Name", "Laps", "Diff", "Gap", "LapTime", "FastTime", "± FLT", "FL", "BestSpeed",
                "Pits", "LSP", "STINT", "Status", "CLASS", "PIC", "Gap2Us", "Average", "ElapsedTime"};
  int Rows = 0;
  for (auto _ : State) {
    TModelReadGuard Guard;
    Board.Rebuild(Guard.View(), Options, false);
    TScoreboardFillOptions O;
    O.OrderLength = static_cast<int>(Guard.View().ViewOrder().size());
    FillScoreboardGrids(Board.Table(), Guard.View(), O, First, Second);
    Rows = Board.RowCount();
    benchmark::DoNotOptimize(First.Rows.data());
  }
  State.counters["rows"] = Rows;
}
BENCHMARK(BM_ScoreboardRebuildAndFill60)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
