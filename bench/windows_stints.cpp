// The drive times report over 60 cars of 3 drivers with 10 stints each
// (1800 Stints rows written by the model's stint routines into a session
// database): the refresh the window's timer runs every second (target under
// 10 ms: the cars' Stints rows read, every driver's figures worked out, the
// rows that changed written, the grid told), and an offscreen repaint of
// the report (under a frame, 16 ms); and the stint report's rebuild with
// "Include All Cars" over 60 cars of 30 stints (target under 20 ms for 10
// stints a car); and a stint edit with the Stints table's rewrite.
#include "model/CompetitorRecords.h"
#include "model/Competitors.h"
#include "model/DriverStints.h"
#include "model/FeedBuffer.h"
#include "model/LiveCars.h"
#include "model/LiveModel.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveView.h"
#include "model/Settings.h"
#include "platform/ui/DbGrid.h"
#include "platform/ui/Menus.h"
#include "store/SessionDatabase.h"
#include "store/SessionLogs.h"
#include "store/Stints.h"
#include "tests/support/TestPaths.h"
#include "windows/stints/DriveTimesReport.h"
#include "windows/stints/StintReportWindow.h"
#include "windows/stints/core/StintEditing.h"
#include "bench/BenchApp.h"

#include <QApplication>
#include <QPixmap>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <mutex>
#include <string>

namespace {

constexpr int kCars = 60, kDrivers = 3, kStintsPerDriver = 10;
constexpr int64_t kStintMs = 700000;  // 11:40 a stint: 30 stints a car in about 6 hours

std::string SeedStints(int StintsPerCar = kDrivers * kStintsPerDriver) {
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  ConnectSessionStore();
  ResetLiveModel();
  LiveSession.TimeFactor = 1;
  LiveSession.SessionDuration = 24 * 3600;
  const std::string Folder = std::filesystem::temp_directory_path() / "korvane_bench_stints";
  std::filesystem::create_directories(Folder);
  OpenSessionDatabase(Folder + "/DriveTimes.abs", true);
  std::string Cars;
  for (int Car = 0; Car < kCars; ++Car) {
    const std::string Number = std::to_string(Car + 1);
    Cars += (Car ? "," : "") + Number;
    const int32_t I = FindCompetitor(Number, -1, true);
    int32_t Lap = 1;
    for (int S = 0; S < StintsPerCar; ++S) {
      TCompetitorInfo& C = LiveCompetitors[static_cast<size_t>(I)];
      EndStint(C, S * kStintMs + Car * 1000, Lap);
      StartStint(C, "Driver " + Number + "-" + std::to_string(S % kDrivers));
      Lap += 7;
    }
  }
  LiveSession.ElapsedSeconds = StintsPerCar * kStintMs / 1000.0 + 120;
  ViewSession = LiveSession;
  return Cars;
}

struct TBenchReport {
  TfrmDriveTimesReport W{TAnalysisHooks{}, TfrmDriveTimesReport::TReportHooks{}};
  explicit TBenchReport(const std::string& Cars) {
    W.Options.Paint.TeamCars = Cars;
    ::SetChecked(W.Menus(), "mnuShowAll", true);
    W.show();
    QApplication::processEvents();
    W.RefreshStintTimes();
  }
};

void BM_TimerRefresh(benchmark::State& State) {
  BenchApp("bench_windows_stints", true);
  TBenchReport R(SeedStints());
  for (auto _ : State) {
    {
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      ViewSession.ElapsedSeconds += 1;
    }
    R.W.RefreshStintTimes();
  }
  State.counters["driver rows"] = R.W.Core.Table() ? R.W.Core.Table()->RecordCount() : 0;
}
BENCHMARK(BM_TimerRefresh)->Unit(benchmark::kMillisecond);

// Its parts: the Stints rows' read, the figures and the table's writes, the
// grid's read of the rows in view.
void BM_ReadStintsRows(benchmark::State& State) {
  BenchApp("bench_windows_stints", true);
  TBenchReport R(SeedStints());
  size_t Rows = 0;
  for (auto _ : State) {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    Rows = ReadStintsRows(*SessionDatabase, R.W.Cars, false, true).size();
  }
  State.counters["rows"] = static_cast<double>(Rows);
}
BENCHMARK(BM_ReadStintsRows)->Unit(benchmark::kMillisecond);

void BM_TableWrites(benchmark::State& State) {
  BenchApp("bench_windows_stints", true);
  TBenchReport R(SeedStints());
  std::vector<TStintsRow> Rows;
  TDriveTimesWalk Walk;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    Rows = ReadStintsRows(*SessionDatabase, R.W.Cars, false, true);
    Walk.ElapsedSeconds = ViewSession.ElapsedSeconds;
  }
  int32_t Max = 0, Min = 0;
  for (auto _ : State) {
    Walk.ElapsedSeconds += 1;
    RefreshDriveTimes(R.W.Core, Rows, Walk, {}, Max, Min);
  }
}
BENCHMARK(BM_TableWrites)->Unit(benchmark::kMillisecond);

void BM_GridRead(benchmark::State& State) {
  BenchApp("bench_windows_stints", true);
  TBenchReport R(SeedStints());
  for (auto _ : State) R.W.dbgResults->Refresh();
}
BENCHMARK(BM_GridRead)->Unit(benchmark::kMillisecond);

void BM_Repaint(benchmark::State& State) {
  BenchApp("bench_windows_stints", true);
  TBenchReport R(SeedStints());
  R.W.resize(1600, R.W.dbgResults->DefaultRowHeight() * 41 + 40);
  QApplication::processEvents();
  QPixmap Picture(R.W.dbgResults->size());
  for (auto _ : State) {
    R.W.dbgResults->Invalidate();
    R.W.dbgResults->render(&Picture);
  }
  State.counters["rows shown"] = R.W.dbgResults->VisibleRowCount();
}
BENCHMARK(BM_Repaint)->Unit(benchmark::kMillisecond);

void BM_StintReportAllCars(benchmark::State& State) {
  BenchApp("bench_windows_stints", true);
  SeedStints();
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    for (TCompetitorInfo& C : LiveCompetitors) C.ClassName = "GT";
  }
  TfrmStintReport W(0, true, TAnalysisHooks{}, TfrmStintReport::TStintHooks{});
  ::SetChecked(W.Menus(), "mnuIncludeAllCars", true);
  W.show();
  QApplication::processEvents();
  for (auto _ : State) W.Rebuild(false);
  State.counters["rows"] = W.Core.Table() ? W.Core.Table()->RecordCount() : 0;
}
BENCHMARK(BM_StintReportAllCars)->Unit(benchmark::kMillisecond);

// A stint edit's part under the lock over 60 cars of 10 stints (600 Stints
// rows): the edited stint put back, its neighbours kept apart, the car's
// figures and the whole Stints table written again (target under 50 ms).
void BM_StintEditRebuild(benchmark::State& State) {
  BenchApp("bench_windows_stints", true);
  SeedStints(10);
  TStintEditSession Session;
  int32_t Shift = 0;
  for (auto _ : State) {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    TCompetitorInfo& C = LiveCompetitors[LiveCompetitors.size() / 2];
    TStint Copy = C.Stints[4];
    Shift = Shift ? 0 : 1000;
    Copy.StartTime += Shift ? Shift : -1000;
    C.Stints[4] = Copy;
    ApplyStintNeighbours(C.Stints, 4, Session, StintLapCrossingsOf(C, PitOutLineIndex, PitInLineIndex));
    ComputeStints(C);
    RebuildStintsTable(true);
  }
  State.counters["stints"] = 10 * kCars;
}
BENCHMARK(BM_StintEditRebuild)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
