// The supplier's analysis laps: the first message after joining, holding
// 60 cars x 300 laps with three sectors each, through the dispatcher into a
// real session file, inside the consumer's transaction (as one drain of the
// feed is) and without one (the message then opens its own); and a message
// of one lap into that session. Reports the time of the message (all of it
// with FeedBufferLock held) and the rows written per second.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "bench/BenchSupplierClient.h"
#include "common/DataFolder.h"
#include "feeds/supplier/AKSDispatch.h"
#include "model/FeedBuffer.h"
#include "model/LiveModel.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "platform/db/DbDatabase.h"
#include "store/SessionLogs.h"
#include "store/SessionDatabase.h"

namespace {

constexpr int64_t kStart = 1768046400000;  // 2026-01-10 12:00:00 UTC
constexpr int kCars = 60;
constexpr int kLaps = 300;

// A fresh session stored in an emptied file.
void FreshSession(const std::string& folder) {
  ResetLiveModel();
  ResetSessionInfo();
  PositionOrder.assign(1, TScoreboard());
  DataFolder = folder;
  DatabasesFolder = folder;
  SettingsBase = folder + "Korvane";
  LiveSession.SessionCode = "AKS1";
  LiveSession.TrackStatus = "G";
  LiveSession.StartDateTime = kStart / 86400000.0 + 25569.0;
  WriteToDatabase = 1;
  OpenSessionDatabase("bench.abs", true);
}

std::string LapObject(int car, int lap) {
  const int64_t time = 90000 + car * 10;
  const int64_t start = kStart + int64_t(lap - 1) * time;
  std::string sectors;
  for (int s = 1; s <= 3; ++s)
    sectors += (s > 1 ? "," : "") + std::string("\"") + std::to_string(s) + "\":{\"number\":" + std::to_string(s) +
               ",\"time\":" + std::to_string(time / 3) + ",\"flag\":\"GREEN\"}";
  return "{\"lapNum\":" + std::to_string(lap) + ",\"position\":" + std::to_string(car) + ",\"driver\":1,\"time\":" +
         std::to_string(time) + ",\"startTime\":" + std::to_string(start) + ",\"sectors\":{" + sectors + "}}";
}

// The analysis line of laps first..last of every car.
std::string LapsLine(int first, int last, int cars) {
  std::string entries;
  for (int car = 1; car <= cars; ++car) {
    std::string laps;
    for (int lap = first; lap <= last; ++lap)
      laps += (lap > first ? "," : "") + std::string("\"") + std::to_string(lap) + "\":" + LapObject(car, lap);
    entries += (car > 1 ? "," : "") + std::string("\"") + std::to_string(car) + "\":{\"participant\":\"" +
               std::to_string(car) + "\",\"laps\":{" + laps + "}}";
  }
  return "JSON:1:timing.analysis:{\"timing\":{\"analysis\":{\"laps\":{" + entries + "}}}}";
}

double MsSince(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// range(0): 1 inside the consumer's transaction, 0 without one.
void BM_FirstAnalysisMessage(benchmark::State& state) {
  ConnectSessionStore();
  const std::string folder = BenchTempFolder("korvane_bench_analysis");
  const std::string line = LapsLine(1, kLaps, kCars);
  double longest = 0;
  for (auto _ : state) {
    state.PauseTiming();
    FreshSession(folder);
    TBenchSupplierClient client;
    state.ResumeTiming();
    const auto t0 = std::chrono::steady_clock::now();
    {
      std::lock_guard<std::recursive_mutex> lock(FeedBufferLock);
      std::unique_ptr<DbTransaction> drain;
      if (state.range(0)) drain = std::make_unique<DbTransaction>(*SessionDatabase);
      ProcessPacket(client, line, false);
      if (drain) drain->Commit();
    }
    longest = std::max(longest, MsSince(t0));
    state.PauseTiming();
    CloseSessionDatabase();
    state.ResumeTiming();
  }
  // One SessionLog row a lap, and each car's Session row once a lap.
  const double rows = 2.0 * kCars * kLaps;
  state.counters["rows_per_s"] = benchmark::Counter(rows * double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["lock_held_ms"] = longest;
  state.counters["line_MB"] = double(line.size()) / 1e6;
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
}
BENCHMARK(BM_FirstAnalysisMessage)->Arg(1)->Arg(0)->Iterations(3)->Unit(benchmark::kMillisecond);

// One lap of one car into a session that holds 300 laps of 60 cars.
void BM_OneLapAnalysisMessage(benchmark::State& state) {
  ConnectSessionStore();
  const std::string folder = BenchTempFolder("korvane_bench_analysis");
  FreshSession(folder);
  TBenchSupplierClient client;
  ProcessPacket(client, LapsLine(1, kLaps, kCars), false);
  int lap = kLaps;
  double longest = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ++lap;
    const std::string line = LapsLine(lap, lap, 1);
    state.ResumeTiming();
    const auto t0 = std::chrono::steady_clock::now();
    ProcessPacket(client, line, false);
    longest = std::max(longest, MsSince(t0));
  }
  state.counters["slowest_ms"] = longest;
  CloseSessionDatabase();
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
}
BENCHMARK(BM_OneLapAnalysisMessage)->Iterations(500)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
