// Whole-log decode of the recorded Sebring session through the record
// decoder, as decode-log does it: with the session tables off (no session
// database) and on (a real SQLite file, one transaction per MB of log).

#include "tests/support/TestPaths.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "feeds/record/LogDecoder.h"
#include "feeds/record/RecordDecoder.h"
#include "model/FeedBuffer.h"
#include "model/LiveFlags.h"
#include "model/LiveLaps.h"
#include "model/LiveModel.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "model/RefreshFlags.h"
#include "model/Settings.h"
#include "store/SessionDatabase.h"

namespace {

// Times DecodeLogText over a whole recorded session, once without and once with a session
// database. The log is read a single time and shared. With the clock paused, each iteration resets
// the global model, opens the database if wanted and sets up a new decoder, and closes the
// database again after the decode. The database files are removed from the temporary folder when
// the loop is done.
const std::string& SebringLog() {
  static const std::string text = [] {
    std::string data, error;
    // The error text goes no further; DecodeSebring only tests whether the log is empty and then
    // skips the benchmark.
    ReadLogFile(std::string(KORVANE_FEEDS_DIR) + "/2009_Sebring_ALMS_Session_4.txt", data, error);
    return data;
  }();
  return text;
}

// The model is global, so without this reset an iteration would start from the state left by the
// one before. Both order lists are left with one default entry.
void FreshModel() {
  ResetLiveModel();
  ResetSessionInfo();
  PositionOrder.assign(1, TScoreboard());
  BestLapOrder.assign(1, TScoreboard());
}

void DecodeSebring(benchmark::State& state, bool tables) {
  const std::string& log = SebringLog();
  if (log.empty()) {
    state.SkipWithError("recorded feed not found");
    return;
  }
  const std::string file = (std::filesystem::temp_directory_path() / "korvane_bench_decodelog.abs").string();
  // The weather database goes beside it, not in the current folder.
  DatabasesFolder = std::filesystem::temp_directory_path().string() + "/";
  int64_t records = 0;
  for (auto _ : state) {
    state.PauseTiming();
    FreshModel();
    if (tables) OpenSessionDatabase(file, true);
    TRMON decoder;
    decoder.CreateFilters(std::string());
    state.ResumeTiming();
    const TLogDecodeResult result = DecodeLogText(decoder, log);
    // Holds the count of the latest iteration; the rate below multiplies it by the iterations, as
    // each decodes the same log from a fresh model.
    records = result.Records;
    benchmark::DoNotOptimize(result);
    state.PauseTiming();
    if (tables) CloseSessionDatabase();
    state.ResumeTiming();
  }
  state.counters["records"] = static_cast<double>(records);
  state.counters["records/s"] =
      benchmark::Counter(static_cast<double>(records) * state.iterations(), benchmark::Counter::kIsRate);
  // With an error code, remove does not throw for files that are absent, as when the tables are
  // off. SQLite may keep the "-wal" and "-shm" files beside the database.
  std::error_code ec;
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(file + suffix, ec);
  if (tables && WeatherDatabase)
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(WeatherDatabase->FileName() + suffix, ec);
}

void BM_DecodeSebringTablesOff(benchmark::State& state) { DecodeSebring(state, false); }
void BM_DecodeSebringTablesOn(benchmark::State& state) { DecodeSebring(state, true); }

}  // namespace

BENCHMARK(BM_DecodeSebringTablesOff)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeSebringTablesOn)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
