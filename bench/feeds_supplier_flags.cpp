// A session's flag list as one message: 20,000 records in time order (about
// 1 MB of JSON), as the supplier sends it, through the program's own path:
// the dispatcher cuts and parses the line and the session reader places,
// totals and writes the records to the FlagTimes table of a real session
// database, with no transaction of the benchmark's around it; and the same
// without a database. A 24-hour race with a flag change every few seconds
// sends a list this long whenever the flags channel is joined again.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "bench/BenchSupplierClient.h"
#include "bench/SupplierFlagList.h"
#include "common/DataFolder.h"
#include "common/Json.h"
#include "feeds/supplier/AKSContext.h"
#include "feeds/supplier/AKSDispatch.h"
#include "feeds/supplier/JsonValues.h"
#include "feeds/supplier/SessionReaders.h"
#include "model/FeedBuffer.h"
#include "model/LiveFlags.h"
#include "model/LiveLaps.h"
#include "model/LiveModel.h"
#include "model/LiveSessionRecord.h"
#include "platform/db/DbDatabase.h"
#include "store/SessionDatabase.h"
#include "store/SessionLogs.h"

namespace {

constexpr int64_t kStart = 1717252200000;
constexpr int kLaps = 2000;

// A race of kLaps laps, a lap every 43.2 s, the lead changing every 7 laps.
void SetUpRace() {
  ResetLiveModel();
  ResetSessionInfo();
  LiveSession.SessionCode = "AKS1";
  LiveSession.StartDateTime = aks::FeedTimeToLocal(kStart, 0);
  PerLapOrder.assign(kLaps + 1, std::vector<TLapInfo>(2));
  for (int lap = 0; lap <= kLaps; ++lap) {
    PerLapOrder[static_cast<size_t>(lap)][1].Number = (lap / 7) % 2 ? "2" : "1";
    PerLapOrder[static_cast<size_t>(lap)][1].TimeStamp = aks::FeedTimeToLocal(kStart + int64_t(lap) * 43200, 0);
  }
  LiveSession.LeaderLap = kLaps;
}

void RunFlags(benchmark::State& state, bool withDatabase) {
  const int records = static_cast<int>(state.range(0));
  const std::string text = SupplierFlagList(records, kStart);
  const std::string line = SupplierFlagsLine(text);
  const std::string folder = BenchTempFolder("korvane_bench_flags");
  ConnectSessionStore();
  DataFolder = folder;
  DatabasesFolder = folder;
  SettingsBase = folder + "Korvane";
  TBenchSupplierClient client;
  int n = 0, rows = 0;
  for (auto _ : state) {
    state.PauseTiming();
    SetUpRace();
    if (withDatabase) {
      WriteToDatabase = 1;
      OpenSessionDatabase("flags" + std::to_string(n++) + ".abs", true);
    }
    state.ResumeTiming();
    {
      // As the client dispatches a received line.
      std::lock_guard<std::recursive_mutex> lock(FeedBufferLock);
      ProcessPacket(client, line, false);
    }
    state.PauseTiming();
    if (withDatabase) {
      rows = FlagTimesTable && FlagTimesTable->Active() ? FlagTimesTable->RecordCount() : 0;
      CloseSessionDatabase();
    }
    state.ResumeTiming();
  }
  state.counters["rows"] = static_cast<double>(rows);
  state.counters["periods"] = static_cast<double>(FlagPeriods.size());
  state.counters["bytes"] = static_cast<double>(text.size());
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
}

void BM_FlagListWithDatabase(benchmark::State& state) { RunFlags(state, true); }
BENCHMARK(BM_FlagListWithDatabase)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_FlagListModelOnly(benchmark::State& state) { RunFlags(state, false); }
BENCHMARK(BM_FlagListModelOnly)->Arg(2000)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
