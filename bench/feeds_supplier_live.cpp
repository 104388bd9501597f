// The supplier feed's live events: loop crossings of 60 cars over a track of
// 20 timing lines, through the dispatcher, with the crossing log written to
// a real session file, 100 lines per transaction (as one drain of the feed
// is). Reports lines per second and the slowest line; and one crossing into
// a line list that already holds 1,000 or 100,000 crossings (a 24 h race).

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/BenchSupplierClient.h"
#include "common/DataFolder.h"
#include "feeds/supplier/AKSDispatch.h"
#include "model/Classes.h"
#include "model/FeedBuffer.h"
#include "model/LiveCars.h"
#include "model/LiveLaps.h"
#include "model/LiveModel.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "platform/db/DbDatabase.h"
#include "store/SessionDatabase.h"
#include "store/SessionLogs.h"

namespace {

constexpr int64_t kStart = 1768046400000;  // 2026-01-10 12:00:00 UTC
constexpr int kCars = 60;
constexpr int kLines = 20;

void SetUpSession(const std::string& folder) {
  ConnectSessionStore();
  ResetLiveModel();
  ResetSessionInfo();
  PositionOrder.assign(1, TScoreboard());
  DataFolder = folder;
  DatabasesFolder = folder;
  SettingsBase = folder + "Korvane";
  TrackData.TimeLines.clear();
  CrossingsByLine.clear();
  for (int l = 0; l < kLines; ++l) FindTimeLine(l == 0 ? "SF" : "L" + std::to_string(l), true);
  TrackData.ControlLine = "SF";
  TrackData.ControlLineIndex = 0;
  LiveSession.SessionCode = "AKS1";
  LiveSession.TrackStatus = "G";
  LiveSession.StartDateTime = kStart / 86400000.0 + 25569.0;
  WriteToDatabase = 1;
  OpenSessionDatabase("bench.abs", true);
}

// The n-th crossing of the generated race: cars 1.5 s apart, a line every 5 s.
std::string LoopLine(int64_t n) {
  const int car = static_cast<int>(n % kCars) + 1;
  const int64_t pass = n / kCars;
  const int line = static_cast<int>(pass % kLines);
  const int64_t dayTime = kStart + pass * 5000 + (car - 1) * 50;
  return "JSON:1:timing:{\"timing\":{\"liveEvents\":{\"loop\":{\"participant\":\"" + std::to_string(car) +
         "\",\"loopName\":\"" + (line == 0 ? std::string("SF") : "L" + std::to_string(line)) +
         "\",\"accumTime\":" + std::to_string((pass % kLines) * 5000) + ",\"dayTime\":" + std::to_string(dayTime) +
         "}}}}";
}

void BM_LiveLoopLinesWithCrossingLog(benchmark::State& state) {
  const std::string folder = BenchTempFolder("korvane_bench_live");
  SetUpSession(folder);
  TBenchSupplierClient client;
  int64_t n = 0;
  double slowest = 0;
  std::vector<std::string> lines(100);
  for (auto _ : state) {
    state.PauseTiming();
    for (std::string& line : lines) line = LoopLine(n++);
    state.ResumeTiming();
    std::lock_guard<std::recursive_mutex> lock(FeedBufferLock);
    DbTransaction transaction(*SessionDatabase);
    for (const std::string& line : lines) {
      const auto t0 = std::chrono::steady_clock::now();
      ProcessPacket(client, line, false);
      slowest =
          std::max(slowest, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    transaction.Commit();
  }
  state.SetItemsProcessed(state.iterations() * 100);
  state.counters["slowest_line_ms"] = slowest;
  CloseSessionDatabase();
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
}
BENCHMARK(BM_LiveLoopLinesWithCrossingLog)->Unit(benchmark::kMillisecond);

// One crossing of line L1 by a car, with the line's list holding range(0)
// crossings before it (no database: the list insertion and the orders).
void BM_CrossingIntoLongLineList(benchmark::State& state) {
  const std::string folder = BenchTempFolder("korvane_bench_live");
  SetUpSession(folder);
  CloseSessionDatabase();
  TBenchSupplierClient client;
  for (int64_t n = 0; n < kCars * kLines; ++n) ProcessPacket(client, LoopLine(n), false);
  CrossingsByLine.resize(TrackData.TimeLines.size());
  std::vector<TCrossingInfo>& list = CrossingsByLine[1].Crossings;
  TCrossingInfo filler;
  filler.Car = "99";
  list.clear();
  for (int64_t i = 0; i < state.range(0); ++i) {
    filler.ElapsedTime = i;
    list.push_back(filler);
  }
  list.reserve(list.size() + 10000000);
  int64_t dayTime = kStart + 3600000;
  int64_t n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::string line = "JSON:1:timing:{\"timing\":{\"liveEvents\":{\"loop\":{\"participant\":\"" +
                             std::to_string(n++ % kCars + 1) +
                             "\",\"loopName\":\"L1\",\"dayTime\":" + std::to_string(dayTime += 50) + "}}}}";
    state.ResumeTiming();
    ProcessPacket(client, line, false);
  }
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
}
BENCHMARK(BM_CrossingIntoLongLineList)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
