// The split analysis over an hour of a generated endurance race (60 cars in
// 3 classes, 20 sections): a best-splits refresh of the table followed by the
// grid's texts, as after every lap (target under 5 ms), and the same by
// driver; the averages and the database mode over the same hour stored in a
// session database (one section log query per row and section).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <mutex>
#include <string>

#include "feeds/record/RecordDecoder.h"
#include "model/FeedBuffer.h"
#include "model/LiveModel.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "model/ModelView.h"
#include "model/SessionLogs.h"
#include "store/SessionDatabase.h"
#include "store/SessionLogs.h"
#include "tools/feed-sim/RaceGenerator.h"
#include "windows/splits/core/SplitAnalysis.h"

namespace {

void DecodeRace(bool IntoDatabase) {
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  CloseSessionDatabase();
  ResetLiveModel();
  ResetSessionInfo();
  PositionOrder.assign(1, TScoreboard());
  BestLapOrder.assign(1, TScoreboard());
  LiveSession.TimeFactor = 1;
  if (IntoDatabase) {
    const std::string Dir = std::filesystem::temp_directory_path().string() + "/korvane_bench_splits/";
    std::filesystem::create_directories(Dir);
    std::filesystem::remove(Dir + "Race.abs");
    OpenSessionDatabase(Dir + "Race.abs", true);
    ConnectSessionLogs(StoreSessionLogs());
  }
  std::string Buffer = RaceLogText(EnduranceRaceOptions(1.0));
  TRMON Decoder;
  Decoder.CreateFilters(std::string());
  int32_t Result = 0;
  while (Decoder.PendingLength(Buffer) > 4 && Result != -1) Result = Decoder.ProcessInput(Buffer);
}

void Run(benchmark::State& State, bool ByDrivers, bool Average = false, bool Database = false) {
  DecodeRace(Average || Database);
  TSplitAnalysis A;
  A.SessionDb = SessionDatabase;
  A.Checks.AverageTimes = Average;
  A.Checks.UseDatabase = Database;
  A.AverageCount = 0.5;
  A.JoinDatabaseCars();
  A.Checks.ShowAll = true;
  A.Checks.ExcludeOtherClasses = false;
  A.Checks.ShowByDrivers = ByDrivers;
  {
    TModelReadGuard G;
    A.FormShow(G.View(), true);
  }
  size_t Rows = 0;
  for (auto _ : State) {
    TModelReadGuard G;
    A.FormShow(G.View(), false);
    const TSplitGrid Grid = A.FillGrid(G.View());
    Rows = Grid.Cells.size();
    benchmark::DoNotOptimize(Rows);
  }
  State.counters["rows"] = double(Rows);
  State.counters["columns"] = double(A.Titles.size());
}

void BM_BestSplitsRefreshAndFill(benchmark::State& State) { Run(State, false); }
void BM_DriversRefreshAndFill(benchmark::State& State) { Run(State, true); }
void BM_AverageRefreshAndFill(benchmark::State& State) { Run(State, false, true); }
void BM_DatabaseRefreshAndFill(benchmark::State& State) { Run(State, false, false, true); }

}  // namespace

BENCHMARK(BM_BestSplitsRefreshAndFill)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DriversRefreshAndFill)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AverageRefreshAndFill)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DatabaseRefreshAndFill)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
