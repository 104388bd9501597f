// The lap times build for 60 cars of 300 laps with the averages, by lap and
// by session time (the build after every lap), the build with the copy into
// the window's grid, and one offscreen repaint of the grid.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>

#include <mutex>
#include <random>

#include "bench/NoPrompts.h"
#include "model/CompetitorRecords.h"
#include "model/FeedBuffer.h"
#include "model/LiveCars.h"
#include "model/LiveModel.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "bench/BenchApp.h"
#include "model/LiveView.h"
#include "model/ModelView.h"
#include "model/ReplayCopy.h"
#include "model/Settings.h"
#include "platform/ui/StringGrid.h"
#include "windows/laptimes/LapTimesWindow.h"

namespace {

constexpr int kCars = 60;
constexpr int kLaps = 300;


// A race of 300 laps: a pit lap every 25 laps, a yellow period every 60.
void BuildField() {
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  ResetLiveModel();
  LiveSession.RunType = "R";
  LiveSession.TimeFactor = 1;
  LiveSession.Decimals = 3;
  LiveSession.TrackLength = 3.7;
  LiveSession.LeaderLap = kLaps;
  std::mt19937 Rng(7);
  std::uniform_int_distribution<int32_t> Jitter(0, 3000);
  PositionOrder.assign(1, {});
  for (int I = 0; I < kCars; ++I) {
    TCompetitorInfo C{};
    C.Number = std::to_string(I + 1);
    C.FirstName = "First";
    C.LastName = "Driver" + std::to_string(I + 1);
    C.Laps = kLaps;
    C.LapTimes.resize(kLaps + 1);
    int64_t Elapsed = 0;
    C.FastTime = INT64_MAX;
    for (int L = 1; L <= kLaps; ++L) {
      TLapTimes& Lap = C.LapTimes[size_t(L)];
      Lap.Lap = L;
      Lap.LapTime = 100000 + Jitter(Rng) + (L % 25 == 0 ? 30000 : 0);
      Elapsed += Lap.LapTime;
      Lap.ElapsedTime = Elapsed;
      Lap.LapStatus = L % 25 == 0 ? "P" : "T";
      Lap.TrackStatus = L % 60 < 3 ? "Y" : "G";
      Lap.MinGapOnStraights = 100000;
      if (Lap.LapTime < C.FastTime) C.FastTime = Lap.LapTime, C.FastLap = L;
    }
    C.BestLap = C.LapTimes[size_t(C.FastLap)];
    LiveCompetitors.push_back(C);
    PositionOrder.push_back({I, 0});
  }
  PointViewAtModel();
}

struct TFixture {
  TFixture() {
    BuildField();
    TF3::TF3Hooks H;
    H.SessionLogExists = [] { return true; };
    Window = new TF3(TAnalysisHooks{}, H);
    Window->resize(1600, 1000);
    Window->show();
    QApplication::processEvents();
  }
  bool AppReady = (BenchApp("bench_windows_laptimes", true), true);  // before any widget
  TF3* Window = nullptr;
};

void BuildOnly(benchmark::State& State, bool VsLaps) {
  BuildField();
  TLapTimesCore Core;
  TLapTimesOptions O;
  O.VsLaps = VsLaps;
  for (auto _ : State) {
    const TModelReadGuard Read;
    benchmark::DoNotOptimize(Core.Build(Read.View(), O, {MaxLapTime, TowThreshold}));
  }
  State.counters["rows"] = double(Core.Grid.RowCount());
  State.counters["cols"] = double(Core.Grid.ColCount());
}

// The build alone (the view read, the averages table, the rankings).
void BM_LapTimesBuildByLap(benchmark::State& State) { BuildOnly(State, true); }
BENCHMARK(BM_LapTimesBuildByLap)->Unit(benchmark::kMillisecond);
void BM_LapTimesBuildByTime(benchmark::State& State) { BuildOnly(State, false); }
BENCHMARK(BM_LapTimesBuildByTime)->Unit(benchmark::kMillisecond);

// The window's rebuild after a lap: the build and the changed cells copied
// into the grid.
void BM_LapTimesWindowUpdate(benchmark::State& State) {
  TFixture F;
  for (auto _ : State) F.Window->UpdateLapTimes();
}
BENCHMARK(BM_LapTimesWindowUpdate)->Unit(benchmark::kMillisecond);

// One repaint of the grid offscreen.
void BM_LapTimesRepaint(benchmark::State& State) {
  TFixture F;
  F.Window->UpdateLapTimes();
  QImage A(F.Window->sgdResults->Viewport()->size(), QImage::Format_ARGB32_Premultiplied);
  for (auto _ : State) {
    F.Window->sgdResults->Viewport()->render(&A);
    benchmark::DoNotOptimize(A.bits());
  }
  State.counters["visible_rows"] = double(F.Window->sgdResults->VisibleRowCount());
}
BENCHMARK(BM_LapTimesRepaint)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
