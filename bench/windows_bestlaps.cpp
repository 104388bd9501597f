// The best lap analysis over an hour of a generated endurance race (60 cars
// in 3 classes, 20 sections): a rebuild of the table per car with its
// section pass followed by the grid's fill, as after every new best lap
// (target under 20 ms); the same by driver; and the database mode over the
// race's session file; and an offscreen repaint of the window's grid of 60
// rows with the heat map on (under a frame, 16 ms).
#include <QAction>
#include <QApplication>
#include <QPixmap>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <mutex>
#include <string>

#include "model/ColorSettings.h"
#include "model/FeedBuffer.h"
#include "model/LiveModel.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "model/ModelView.h"
#include "feeds/record/RecordDecoder.h"
#include "store/SessionDatabase.h"
#include "tools/feed-sim/RaceGenerator.h"
#include "bench/BenchApp.h"
#include "platform/ui/StringGrid.h"
#include "windows/bestlaps/BestLapsWindow.h"
#include "windows/bestlaps/core/BestLapsGrid.h"
#include "windows/bestlaps/core/BestLapsTable.h"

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
    const std::string Dir = std::filesystem::temp_directory_path().string() + "/korvane_bench_bestlaps/";
    std::filesystem::create_directories(Dir);
    std::filesystem::remove(Dir + "Race.abs");
    OpenSessionDatabase(Dir + "Race.abs", true);
  }
  std::string Buffer = RaceLogText(EnduranceRaceOptions(1.0));
  TRMON Decoder;
  Decoder.CreateFilters(std::string());
  int32_t Result = 0;
  while (Decoder.PendingLength(Buffer) > 4 && Result != -1) Result = Decoder.ProcessInput(Buffer);
}

void Run(benchmark::State& State, bool ByDrivers, bool Database) {
  DecodeRace(Database);
  TBestLapsTable Table;
  Table.Checks.ShowAll = true;
  Table.Checks.ExcludeOtherClasses = false;
  Table.Checks.ShowByDrivers = ByDrivers;
  Table.Checks.UseDatabase = Database;
  Table.SessionDb = SessionDatabase;
  TBestLapsLayout Layout;
  {
    TModelReadGuard G;
    Table.Rebuild(G.View(), true);
    Layout = BestLapsLayout(BestLapsTrackOf(G.View()), Table.Checks, Table.Program);
  }
  size_t Rows = 0;
  for (auto _ : State) {
    TModelReadGuard G;
    Table.Rebuild(G.View(), false);
    const TBestLapsGrid Grid = FillBestLapsGrid(Table, Layout, G.View(), ArrayOfHeatMap(), 0x8000);
    Rows = Grid.Cells.size();
    benchmark::DoNotOptimize(Rows);
  }
  State.counters["rows"] = double(Rows);
  State.counters["columns"] = double(Layout.Titles.size());
}

void BM_RebuildAndFillPerCar(benchmark::State& State) { Run(State, false, false); }
void BM_RebuildAndFillByDriver(benchmark::State& State) { Run(State, true, false); }
void BM_RebuildAndFillFromDatabase(benchmark::State& State) { Run(State, false, true); }

BENCHMARK(BM_RebuildAndFillPerCar)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RebuildAndFillByDriver)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RebuildAndFillFromDatabase)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Repaint60RowsWithTheHeatMap(benchmark::State& State) {
  BenchApp("bench_windows_bestlaps", true);
  DecodeRace(false);
  {
    // The scale the main window fills when it is first shown.
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    const std::pair<double, uint32_t> Rows[] = {
        {-100, 0x0000FF}, {-10, 0x0045FF}, {-5, 0x008CFF}, {-2, 0x00A5FF}, {-1, 0x00D7FF}, {-0.5, 0x00FFFF},
        {-0.0000001, 0x800080}, {0, 0x98FB98}, {0.5, 0x32CD32}, {1, 0x00FF00}, {2, 0x7FFF00}, {5, 0x9AFA00},
        {10, 0x008000}, {100, 0x006400}};
    HeatMap.clear();
    for (const auto& [T, C] : Rows) HeatMap.push_back(THeatMap{T, C, {}});
  }
  TF4 W(TAnalysisHooks{}, TF4::TF4Hooks{});
  W.FormCreate();
  for (const char* Item : {"mnuShowAll", "mnuHeatMap"})
    if (QAction* A = W.Menus().Action(W.Menus().Find(Item))) A->setChecked(true);
  W.show();
  QApplication::processEvents();
  W.Rebuild(true);
  W.resize(1600, W.sgdResults->DefaultRowHeight() * 62 + 40);
  QApplication::processEvents();
  QPixmap Picture(W.sgdResults->size());
  for (auto _ : State) {
    W.sgdResults->Invalidate();
    W.sgdResults->render(&Picture);
  }
  State.counters["rows"] = W.sgdResults->RowCount() - 1;
  State.counters["columns"] = W.sgdResults->ColCount();
}
BENCHMARK(BM_Repaint60RowsWithTheHeatMap)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
