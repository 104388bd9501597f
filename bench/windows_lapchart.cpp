// The lap chart and the line chart over a race of 60 cars and 300 laps on a
// track of 10 timing lines: the lap chart's cells built again after one more
// lap (target under 5 ms), the line chart's read of one lap's 600 new
// crossing rows (under 5 ms), "Refresh" over all 180,000 rows, and an
// offscreen repaint of each window's grid (under a frame, 16 ms).
#include "model/CompetitorRecords.h"
#include "model/FeedBuffer.h"
#include "model/LiveCars.h"
#include "model/LiveLaps.h"
#include "model/LiveModel.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "platform/db/DbQuery.h"
#include "platform/ui/StringGrid.h"
#include "store/SessionDatabase.h"
#include "windows/lapchart/LapChartWindow.h"
#include "windows/lapchart/LineChartWindow.h"
#include "windows/lapchart/core/LapChartGrid.h"
#include "windows/lapchart/core/LineChartStore.h"
#include "bench/BenchApp.h"
#include "bench/SyntheticRace.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>

#include <benchmark/benchmark.h>

#include <mutex>
#include <string>

namespace {

// Times the computing cores of both charts and then the painting of their windows. Each benchmark
// fills the shared live model through SeedLaps, which expects its caller to hold FeedBufferLock;
// those that read crossings first call SeedCrossingLog, which fills the session database once per
// process. The repaint benchmarks build their window before the loop, so their passes time
// painting alone.
constexpr int kCars = 60, kLaps = 300, kLines = 10;

// Every car's laps and every lap's running order, the leader on lap Laps.
void SeedLaps(int Laps) {
  MakeSyntheticSession(kCars, kLines);
  for (TTimeLine& L : TrackData.TimeLines) L.TrackLine = L.Name;
  PerLapOrder.assign(static_cast<size_t>(Laps) + 1, {});
  for (int C = 0; C < kCars; ++C) {
    TCompetitorInfo& Car = LiveCompetitors[static_cast<size_t>(C)];
    Car.ClassName = C % 3 == 0 ? "GTD" : "GTP";
    for (int N = 0; N <= Laps; ++N) {
      TLapTimes L;
      L.Lap = N;
      L.LapStatus = N % 40 == 39 ? "P" : "T";
      // Cars 52 to 60 (C from 51 to 59) run one lap behind their class leader; the others are
      // level with it.
      L.ClassLeaderLap = C > 50 ? N + 1 : N;
      L.ElapsedTime = int64_t(N) * 92000 + C * 300;
      Car.LapTimes.push_back(L);
    }
    Car.Laps = Laps;
  }
  for (int N = 0; N <= Laps; ++N) {
    auto& Order = PerLapOrder[static_cast<size_t>(N)];
    // Positions count from 1, so slot 0 of each order stays a blank entry and the size is 61.
    Order.resize(kCars + 1);
    for (int P = 1; P <= kCars; ++P) {
      // The order turns by one car a lap, so every position changes hands: car 1 leads lap 0, car
      // 2 leads lap 1, and car 1 is then last, as (60 - 1 + 1) % 60 is 0.
      const int C = (P - 1 + N) % kCars;
      Order[static_cast<size_t>(P)].Number = std::to_string(C + 1);
      Order[static_cast<size_t>(P)].TrackStatus = N % 9 == 4 ? "Y" : "G";
      Order[static_cast<size_t>(P)].ElapsedTime = N * 92000 + P * 300;
    }
  }
}

void BM_LapChartAfterOneMoreLap(benchmark::State& State) {
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  SeedLaps(kLaps);
  TLapChart Chart = BuildLapChart({});
  int Flip = 0;
  for (auto _ : State) {
    // The leader's newest lap ends: its order comes in, the chart follows.
    State.PauseTiming();
    // Flip counts entries, not passes. The 61 entries are an odd number, so each entry gets the
    // other status on the next pass: entry 1 has Flip 2 and G first, then Flip 63 and Y. With an
    // even number the later passes would write the same statuses again.
    for (TLapInfo& E : PerLapOrder.back()) E.TrackStatus = ++Flip % 2 ? "Y" : "G";
    State.ResumeTiming();
    benchmark::DoNotOptimize(UpdateLapChart(Chart, {}));
  }
  State.counters["cells"] = kCars * (kLaps + 1);
}
BENCHMARK(BM_LapChartAfterOneMoreLap)->Unit(benchmark::kMillisecond);

void BM_LapChartFirstBuild(benchmark::State& State) {
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  SeedLaps(kLaps);
  for (auto _ : State) benchmark::DoNotOptimize(BuildLapChart({}));
  State.counters["cells"] = kCars * (kLaps + 1);
}
BENCHMARK(BM_LapChartFirstBuild)->Unit(benchmark::kMillisecond);

// The session file with every crossing of the race in its crossing log.
void SeedCrossingLog() {
  // The library may call a benchmark function several times to settle its iteration count, and
  // three benchmarks need this log; the guard keeps the rows from being inserted again.
  static bool Done = false;
  if (Done) return;
  Done = true;
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  OpenSessionDatabase(QDir::tempPath().toStdString() + "/bench_lapchart.abs", true);
  DbQuery(SessionDatabase, "BEGIN").ExecSQL();
  DbQuery Insert(SessionDatabase,
                 "INSERT INTO LineCrossingLog (SessionCode, Number, TimeLine, ElapsedTime, TOD, TrackStatus, "
                 "CrossingStatus, Lap, LeaderLap, [TimeStamp]) VALUES ('1', ?1, ?2, ?3, ?4, 'G', 'T', ?5, ?6, 0)");
  for (int N = 1; N <= kLaps; ++N)
    for (int A = 0; A < kLines; ++A)
      for (int C = 0; C < kCars; ++C) {
        // The 10 lines lie 9200 apart over a lap of 92000, the cars 300 apart: lap 2, line index
        // 3, car index 5 gives 92000 + 27600 + 1500 = 121100. Rows go in by lap, then line, then
        // car, so the last lap's 600 rows come at the end of the log.
        const int64_t Elapsed = int64_t(N - 1) * 92000 + A * 9200 + C * 300;
        Insert.SetParams({DbValue(std::to_string(C + 1)), DbValue(A == 0 ? std::string("SF") : "T" + std::to_string(A)),
                          DbValue(Elapsed), DbValue(36000000 + Elapsed), DbValue(N), DbValue(N)});
        Insert.ExecSQL();
      }
  DbQuery(SessionDatabase, "COMMIT").ExecSQL();
}

void BM_ReadCrossingsOfOneLap(benchmark::State& State) {
  SeedCrossingLog();
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  SeedLaps(kLaps);
  TLineChartStore Store;
  Store.StartOver();
  Store.ReadCrossings(*SessionDatabase);
  const int32_t Full = LiveSession.LineChartPosition;
  const size_t Slots = LineCrossingOrder.size();
  for (auto _ : State) {
    State.PauseTiming();
    // The last lap's rows unread again.
    LineCrossingOrder.resize(Slots - 1);
    Store.Created.resize(Slots - 1);
    // Each cursor goes back to the car's crossings of the first 299 laps, 299 * 10 = 2990. The
    // slots above and the position below step back with it, so that the next read takes in the
    // last 600 rows again.
    for (TCompetitorInfo& C : LiveCompetitors) C.LineChartCursor = (kLaps - 1) * kLines;
    LiveSession.LineChartPosition = Full - kCars * kLines;
    State.ResumeTiming();
    Store.ReadCrossings(*SessionDatabase);
  }
  State.counters["rows"] = kCars * kLines;
}
BENCHMARK(BM_ReadCrossingsOfOneLap)->Unit(benchmark::kMillisecond);

void BM_RefreshOver180000Rows(benchmark::State& State) {
  SeedCrossingLog();
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  SeedLaps(kLaps);
  TLineChartStore Store;
  for (auto _ : State) {
    // Starting over is part of the timed work; without it, passes after the first would have no
    // unread rows.
    Store.StartOver();
    Store.ReadCrossings(*SessionDatabase);
  }
  State.counters["rows"] = kLaps * kCars * kLines;
}
BENCHMARK(BM_RefreshOver180000Rows)->Unit(benchmark::kMillisecond);

void BM_RepaintLapChart(benchmark::State& State) {
  BenchApp("bench_windows_lapchart", true);
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    SeedLaps(kLaps);
  }
  TfrmLapChart W(TAnalysisHooks{}, TfrmLapChart::TChartHooks{});
  W.resize(1600, 1000);
  W.show();
  QApplication::processEvents();
  W.BuildLapChart();
  // Sized after the show and resize events have run, and made once, so that its allocation stays
  // out of the timing.
  QPixmap Picture(W.sgdResults->size());
  for (auto _ : State) {
    W.sgdResults->Invalidate();
    W.sgdResults->render(&Picture);
  }
  State.counters["cells shown"] = W.sgdResults->VisibleRowCount() * W.sgdResults->VisibleColCount();
}
BENCHMARK(BM_RepaintLapChart)->Unit(benchmark::kMillisecond);

void BM_RepaintLineChart(benchmark::State& State) {
  BenchApp("bench_windows_lapchart", true);
  SeedCrossingLog();
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    SeedLaps(kLaps);
  }
  TfrmLineChart W(TAnalysisHooks{}, TfrmLineChart::TLineHooks{});
  W.resize(1600, 1000);
  W.show();
  QApplication::processEvents();
  W.Rebuild("mnuRefresh");
  QPixmap Picture(W.sgdResults->size());
  for (auto _ : State) {
    W.sgdResults->Invalidate();
    W.sgdResults->render(&Picture);
  }
  State.counters["cells shown"] = W.sgdResults->VisibleRowCount() * W.sgdResults->VisibleColCount();
}
BENCHMARK(BM_RepaintLineChart)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
