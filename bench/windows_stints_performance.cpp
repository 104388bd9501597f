// The driver performance report over 60 cars of 3 drivers (180 driver and
// car rows), each car 300 laps into the race with a driver change every 100
// laps: the refresh the laps refresh group runs after every lap (target
// under 20 ms: the Stints table's pairs read, every driver's laps counted
// and his best laps averaged, the rows that changed written, the grid
// told), its parts, and an offscreen repaint of the report (under a frame,
// 16 ms).
#include "model/CompetitorRecords.h"
#include "model/Competitors.h"
#include "model/DriverStints.h"
#include "model/FeedBuffer.h"
#include "model/LapOrder.h"
#include "model/LiveCars.h"
#include "model/LiveModel.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveView.h"
#include "platform/ui/DbGrid.h"
#include "platform/ui/Menus.h"
#include "store/SessionDatabase.h"
#include "store/SessionLogs.h"
#include "windows/stints/DriverPerformanceReport.h"
#include "bench/BenchApp.h"

#include <QApplication>
#include <QPixmap>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <mutex>
#include <string>

namespace {

constexpr int kCars = 60, kDrivers = 3, kLaps = 300, kLapsPerStint = 100;

// One lap more for every car: its driver's, 1:40 give or take a second.
void AddLap(TCompetitorInfo& C, int Car, int Lap) {
  TLapTimes L;
  L.Lap = Lap;
  L.LapTime = 100000 + ((Lap * 7919 + Car * 104729) % 2000) - 1000;
  L.TrackStatus = Lap % 17 == 0 ? "Y" : "G";
  L.Driver = "Driver " + C.Number + "-" + std::to_string(((Lap - 1) / kLapsPerStint) % kDrivers);
  C.LapTimes.push_back(L);
  C.Laps = Lap;
  RefreshLapTimeOrder(C.LapsByTime, C.LapTimes);
}

std::string SeedRace() {
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  ConnectSessionStore();
  ResetLiveModel();
  LiveSession.TimeFactor = 1;
  const std::string Folder = std::filesystem::temp_directory_path() / "korvane_bench_performance";
  std::filesystem::create_directories(Folder);
  OpenSessionDatabase(Folder + "/Performance.abs", true);
  std::string Cars;
  for (int Car = 0; Car < kCars; ++Car) {
    const std::string Number = std::to_string(Car + 1);
    Cars += (Car ? "," : "") + Number;
    const int32_t I = FindCompetitor(Number, -1, true);
    TCompetitorInfo& C = LiveCompetitors[static_cast<size_t>(I)];
    C.LapTimes.emplace_back();
    for (int S = 0; S < kDrivers; ++S) {
      EndStint(C, S * kLapsPerStint * 100000 + Car * 1000, S * kLapsPerStint + 1);
      StartStint(C, "Driver " + Number + "-" + std::to_string(S));
    }
    for (int Lap = 1; Lap <= kLaps; ++Lap) AddLap(C, Car, Lap);
  }
  LiveSession.ElapsedSeconds = kLaps * 100.0;
  ViewSession = LiveSession;
  return Cars;
}

struct TBenchPerformance {
  TfrmDriverPerformance W{TAnalysisHooks{}, TfrmDriverPerformance::TReportHooks{}};
  explicit TBenchPerformance(const std::string& Cars) {
    W.Options.Paint.TeamCars = Cars;
    W.show();
    QApplication::processEvents();
    W.FormShow();
  }
};

// The laps refresh after one more lap of one car.
void BM_RefreshAfterALap(benchmark::State& State) {
  BenchApp("bench_windows_stints_performance", true);
  TBenchPerformance R(SeedRace());
  int Lap = kLaps, Car = 0;
  for (auto _ : State) {
    State.PauseTiming();
    {
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      if (Car == 0) ++Lap;
      AddLap(LiveCompetitors[static_cast<size_t>(Car)], Car, Lap);
      Car = (Car + 1) % kCars;
    }
    State.ResumeTiming();
    R.W.FormShow();
  }
  State.counters["driver rows"] = R.W.Core.Table() ? R.W.Core.Table()->RecordCount() : 0;
}
BENCHMARK(BM_RefreshAfterALap)->Unit(benchmark::kMillisecond);

// Its parts: the pairs' read; every driver's figures from the laps.
void BM_ReadPairs(benchmark::State& State) {
  BenchApp("bench_windows_stints_performance", true);
  TBenchPerformance R(SeedRace());
  size_t Pairs = 0;
  for (auto _ : State) {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    Pairs = ReadDriverCarPairs(*SessionDatabase, R.W.Cars).size();
  }
  State.counters["pairs"] = static_cast<double>(Pairs);
}
BENCHMARK(BM_ReadPairs)->Unit(benchmark::kMillisecond);

void BM_DriverFigures(benchmark::State& State) {
  BenchApp("bench_windows_stints_performance", true);
  SeedRace();
  for (auto _ : State) {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    for (const TCompetitorInfo& C : LiveCompetitors)
      for (int D = 0; D < kDrivers; ++D)
        benchmark::DoNotOptimize(DriverBestLaps(C.LapTimes, C.LapsByTime, C.LapTimes.size(),
                                                "Driver " + C.Number + "-" + std::to_string(D), 3, 10, 1));
  }
}
BENCHMARK(BM_DriverFigures)->Unit(benchmark::kMillisecond);

void BM_Repaint(benchmark::State& State) {
  BenchApp("bench_windows_stints_performance", true);
  TBenchPerformance R(SeedRace());
  R.W.resize(1200, R.W.dbgResults->DefaultRowHeight() * 61 + 40);
  QApplication::processEvents();
  QPixmap Picture(R.W.dbgResults->size());
  for (auto _ : State) {
    R.W.dbgResults->Invalidate();
    R.W.dbgResults->render(&Picture);
  }
  State.counters["rows shown"] = R.W.dbgResults->VisibleRowCount();
}
BENCHMARK(BM_Repaint)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
