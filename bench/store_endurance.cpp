// The session store late in a 24-hour race: a generated 60-car race in 3
// classes on a track of 20 sections (pit stops, driver changes, yellow
// periods, a team car) decoded with the session tables on, an SQLite file
// with one transaction per drain.
//
//   PumpHour23        the first 23 hours decoded in blocks of 64 KB, then
//                     hour 23 drained one second of feed at a time, as the
//                     feed pump drains the live feed: the longest drain, the
//                     99th percentile and the mean, in ms
//   LoadSession       the finished race's database opened as a chosen
//                     session file and loaded back into the model
//   SessionFileSave   the loaded race saved as a ".bin" session file
//   SessionFileLoad   that file loaded back
//
// The race is decoded once, by the first case run; the others use its
// database. That takes a few minutes: run the cases together, for example
//   bench_store_endurance --benchmark_filter='PumpHour23|LoadSession|SessionFile'

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <numeric>
#include <string>
#include <vector>

#include "bench/EnduranceModel.h"
#include "common/DataFolder.h"
#include "feeds/record/LogDecoder.h"
#include "feeds/record/RecordDecoder.h"
#include "model/CompetitorRecords.h"
#include "model/Competitors.h"
#include "model/LiveCars.h"
#include "model/LiveModel.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "model/RefreshFlags.h"
#include "store/SessionDatabase.h"
#include "store/SessionLoad.h"
#include "store/SnapshotFiles.h"
#include "tools/feed-sim/RaceGenerator.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

std::string Folder() { return EnduranceFolder("store_endurance"); }

void FreshModel() { FreshEnduranceModel(); }

void RemoveDatabase(const std::string& file) {
  std::error_code ec;
  for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(file + suffix, ec);
}

// The end of the feed second that the clock record number `second` (from
// 0) closes: the position after that record's line.
size_t EndOfSecond(const std::string& log, size_t from, int64_t& seconds, int64_t second) {
  size_t at = from > 0 ? from - 1 : 0;  // the line feed before a clock record that starts at from
  while (seconds <= second) {
    at = log.find("\n$F,", at);
    if (at == std::string::npos) return log.size();
    at = log.find('\n', at + 1);
    if (at == std::string::npos) return log.size();
    ++seconds;
  }
  return at + 1;
}

struct TRace {
  std::string File;
  std::vector<double> DrainMs;  // hour 23, one second of feed each
  int64_t Records = 0;
  bool Failed = false;
};

// The race decoded as described above, once; its database stays open.
// With KORVANE_RACE_DATABASE naming the database of an earlier run, only the
// opening records are decoded (the track and its sections, with no database
// open) and that file is used: for profiling the load cases alone.
const TRace& Race() {
  static const TRace race = [] {
    TRace r;
    if (const char* earlier = std::getenv("KORVANE_RACE_DATABASE")) {
      r.File = earlier;
      Folder();
      FreshModel();
      const std::string log = RaceLogText(EnduranceRaceOptions(1));
      int64_t seconds = 0;
      TRMON decoder;
      decoder.CreateFilters(std::string());
      DecodeLogText(decoder, std::string_view(log).substr(0, EndOfSecond(log, 0, seconds, 0)));
      const TTrackData track = TrackData;
      FreshModel();  // the cars come from the database
      TrackData = track;
      return r;
    }
    r.File = Folder() + "endurance_store.abs";
    const std::string log = RaceLogText(EnduranceRaceOptions(24));
    RemoveDatabase(r.File);
    FreshModel();
    OpenSessionDatabase(r.File, true);
    TRMON decoder;
    decoder.CreateFilters(std::string());
    // The first car the log enters is the team car, chosen once the
    // opening records (up to the first clock record) have entered it.
    const size_t entry = log.find("\n$A,\"");
    const std::string team = entry == std::string::npos
                                 ? std::string()
                                 : log.substr(entry + 5, log.find('"', entry + 5) - entry - 5);
    TeamCarNumbers = team;
    int64_t seconds = 0;
    size_t from = EndOfSecond(log, 0, seconds, 0);
    TLogDecodeResult head = DecodeLogText(decoder, std::string_view(log).substr(0, from));
    TeamCarIndex = FindCompetitor(team);
    if (TeamCarIndex >= 0) TeamCarInfo = LiveCompetitors[TeamCarIndex];
    size_t to = EndOfSecond(log, from, seconds, 23 * 3600 - 1);
    TLogDecodeResult before = DecodeLogText(decoder, std::string_view(log).substr(from, to - from));
    r.Records = head.Records + before.Records;
    r.Failed = head.DatabaseFailed || before.DatabaseFailed;
    for (int64_t second = 23 * 3600; second < 24 * 3600 && to < log.size(); ++second) {
      from = to;
      to = EndOfSecond(log, from, seconds, second);
      const auto start = Clock::now();
      const TLogDecodeResult drain = DecodeLogText(decoder, std::string_view(log).substr(from, to - from));
      r.DrainMs.push_back(Ms(start, Clock::now()));
      r.Records += drain.Records;
      r.Failed = r.Failed || drain.DatabaseFailed;
    }
    const TLogDecodeResult rest = DecodeLogText(decoder, std::string_view(log).substr(to));
    r.Records += rest.Records;
    r.Failed = r.Failed || rest.DatabaseFailed;
    return r;
  }();
  return race;
}

void BM_PumpHour23(benchmark::State& state) {
  const TRace& race = Race();
  for (auto _ : state) benchmark::DoNotOptimize(race.DrainMs.size());
  if (race.Failed) state.SkipWithError("database write failed");
  std::vector<double> sorted = race.DrainMs;
  std::sort(sorted.begin(), sorted.end());
  const size_t n = sorted.size();
  state.counters["drains"] = static_cast<double>(n);
  state.counters["records"] = static_cast<double>(race.Records);
  state.counters["longest_drain_ms"] = n ? sorted.back() : 0;
  state.counters["p99_drain_ms"] = n ? sorted[std::min(n - 1, n * 99 / 100)] : 0;
  state.counters["mean_drain_ms"] = n ? std::accumulate(sorted.begin(), sorted.end(), 0.0) / static_cast<double>(n) : 0;
}
BENCHMARK(BM_PumpHour23)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_LoadSession(benchmark::State& state) {
  const TRace& race = Race();
  double open = 0, load = 0;
  for (auto _ : state) {
    CloseSessionDatabase();
    const TTrackData track = TrackData;
    FreshModel();
    TrackData = track;
    const auto t0 = Clock::now();
    std::string error;
    if (!OpenChosenSessionDatabase(race.File, &error)) state.SkipWithError(error.c_str());
    const auto t1 = Clock::now();
    LoadSession(nullptr);
    const auto t2 = Clock::now();
    open = Ms(t0, t1);
    load = Ms(t1, t2);
  }
  size_t laps = 0;
  for (const TCompetitorInfo& car : LiveCompetitors) laps += car.LapTimes.size();
  state.counters["open_ms"] = open;
  state.counters["load_ms"] = load;
  state.counters["cars"] = static_cast<double>(LiveCompetitors.size());
  state.counters["laps"] = static_cast<double>(laps);
}
BENCHMARK(BM_LoadSession)->Iterations(1)->Unit(benchmark::kMillisecond);

std::string SessionFile() { return Folder() + "endurance_store.bin"; }

void BM_SessionFileSave(benchmark::State& state) {
  const TRace& race = Race();
  if (LiveCompetitors.empty()) {
    // Run alone: the race is loaded back first, on the race's track.
    CloseSessionDatabase();
    const TTrackData track = TrackData;
    FreshModel();
    TrackData = track;
    std::string error;
    if (!OpenChosenSessionDatabase(race.File, &error)) state.SkipWithError(error.c_str());
    LoadSession(nullptr);
  }
  for (auto _ : state) {
    if (!SaveSessionFile(SessionFile()).Ok) state.SkipWithError("save failed");
  }
  std::error_code ec;
  state.counters["file_MB"] = static_cast<double>(fs::file_size(SessionFile(), ec)) / (1024.0 * 1024.0);
}
BENCHMARK(BM_SessionFileSave)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_SessionFileLoad(benchmark::State& state) {
  if (!fs::exists(SessionFile())) {
    state.SkipWithError("no session file: run SessionFileSave first");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    FreshModel();
    state.ResumeTiming();
    const TSessionFileResult result = LoadSessionFile(SessionFile(), nullptr);
    if (!result.Ok) state.SkipWithError(result.Error.c_str());
  }
  size_t laps = 0;
  for (const TCompetitorInfo& car : LiveCompetitors) laps += car.LapTimes.size();
  state.counters["cars"] = static_cast<double>(LiveCompetitors.size());
  state.counters["laps"] = static_cast<double>(laps);
}
BENCHMARK(BM_SessionFileLoad)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
