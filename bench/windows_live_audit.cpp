// The time line audit: one crossing refresh that adds 24 crossings (8 a
// line) to three monitors of a race that has run 2,000 crossings a line
// already. Target: under 1 ms.
#include "bench/BenchApp.h"
#include "model/FeedBuffer.h"
#include "model/LiveLaps.h"
#include "model/LiveTrack.h"
#include "windows/live/TimeLineAuditWindow.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <mutex>
#include <string>

namespace {

// Grows the crossing lists of three timing lines and times how the audit window catches up. The
// lines are set up first, AddCrossings fills them with the race so far, and then each pass adds a
// small batch off the clock before the timed refresh. Elapsed is carried through every call, so
// new crossings are later than those already listed.
constexpr int kAuditLines = 3;

void AddCrossings(int Count, int64_t& Elapsed) {
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  for (int K = 0; K < Count; ++K)
    for (int L = 0; L < kAuditLines; ++L) {
      TCrossingInfo C;
      // Successive crossings take successive cars: 1000 gives car 2, 39000 car 40, 40000 car 1
      // again.
      C.Car = std::to_string(1 + (Elapsed / 1000) % 40);
      C.ElapsedTime = Elapsed;
      C.Lap = static_cast<int32_t>(Elapsed / 90000);
      C.TrackStatus = "G";
      C.TimeLine = TrackData.TimeLines[size_t(L)].Name;
      CrossingsByLine[size_t(L)].Crossings.push_back(C);
      Elapsed += 1000;
    }
}

void BM_AuditRefreshOf24CrossingsInThreeMonitors(benchmark::State& State) {
  BenchApp("bench_windows_live_audit", true);
  int64_t Elapsed = 1000;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    TrackData = TTrackData();
    TrackData.Sections = 3;
    for (int L = 0; L < kAuditLines; ++L) {
      TTimeLine T;
      T.Name = "T" + std::to_string(L + 1);
      TrackData.TimeLines.push_back(T);
    }
    CrossingsByLine.assign(kAuditLines, TLineCrossings());
  }
  AddCrossings(2000, Elapsed);
  TfrmTimeLineAudit W(TAnalysisHooks{}, {});
  W.resize(900, 600);
  W.show();
  QApplication::processEvents();
  for (int L = 0; L < kAuditLines; ++L) {
    // The first monitor is there from the start, so two are added.
    if (L > 0) W.AddMonitor();
    W.SelectTimeLine(W.Monitors()[size_t(L)]->Buttons[size_t(L)]);
  }
  for (auto _ : State) {
    State.PauseTiming();
    AddCrossings(8, Elapsed);
    State.ResumeTiming();
    W.UpdateTimeLineButtons();
  }
  State.counters["rows a monitor"] = W.Monitors()[0]->Table->RecordCount();
}
// The lists grow with each pass, so the count is fixed: 300 passes take each line from 2000 to
// 4400 crossings.
BENCHMARK(BM_AuditRefreshOf24CrossingsInThreeMonitors)->Unit(benchmark::kMicrosecond)->Iterations(300);

}  // namespace

BENCHMARK_MAIN();
