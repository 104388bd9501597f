// An endurance race at full field through the record decoder, as decode-log
// decodes a log: a generated 60-car race in 3 classes on a track of 20
// sections with pit stops, driver changes, yellow periods and a team car,
// 1, 6 and 24 hours long (about 700 laps a car in 24 hours).
//
//   Decode/hours/tables  the whole race, session tables off (0) or on (1,
//                        an SQLite file, one transaction per MB of log): records
//                        per second, microseconds per record and the peak
//                        memory of the decoding
//   PumpHour23           the race drained one second of feed at a time, as
//                        the feed pump does, tables on: the longest drain of
//                        a second in hour 23
//   LoadSession          the 24-hour race loaded back from its database
//   SnapshotSaveLoad     the 24-hour race saved to a ".bin" snapshot and
//                        loaded back
//   SplitAndDecode/tables  in one run, the 24-hour log cut into its records
//                        and fields (the floor of any decoding) and then
//                        decoded, tables off (0) or on (1): both times and
//                        their ratio, the figure that carries from machine to
//                        machine
//   MovingControlLine    a 1 MB feed of 60 cars on a 250-section track whose
//                        20,000 crossings each name the next line ("T1",
//                        "T2", ...) as the start/finish line, tables off
//
// The 24-hour cases take a while: run one at a time, for example
//   bench_feeds_record_endurance --benchmark_filter='Decode/hours:24/tables:0'

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "bench/EnduranceModel.h"
#include "common/DataFolder.h"
#include "common/MemoryStream.h"
#include "common/Tokens.h"
#include "feeds/record/LogDecoder.h"
#include "feeds/record/RecordDecoder.h"
#include "model/CompetitorRecords.h"
#include "model/Competitors.h"
#include "model/FeedBuffer.h"
#include "model/LiveCars.h"
#include "model/LiveModel.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "model/RefreshFlags.h"
#include "store/SessionDatabase.h"
#include "store/SessionLoad.h"
#include "store/Snapshot.h"
#include "tools/feed-sim/RaceGenerator.h"

namespace {

namespace fs = std::filesystem;

const std::string& RaceLog(int hours) {
  static std::map<int, std::string> logs;
  auto it = logs.find(hours);
  if (it == logs.end()) it = logs.emplace(hours, RaceLogText(EnduranceRaceOptions(hours))).first;
  return it->second;
}

// The peak resident memory since the last ResetPeakMemory, in MB.
double PeakMemoryMB() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  return 0;
}

void ResetPeakMemory() { std::ofstream("/proc/self/clear_refs") << "5"; }

std::string Folder() { return EnduranceFolder("endurance"); }

void FreshModel() { FreshEnduranceModel(); }

// The number of the first car the log enters: the team car.
std::string FirstCar(const std::string& log) {
  const size_t at = log.find("\n$A,\"");
  if (at == std::string::npos) return std::string();
  const size_t from = at + 5;
  return log.substr(from, log.find('"', from) - from);
}

// Decodes the race with the first car as the team car: the opening records
// (up to the first clock record) enter the cars, then the team car is
// chosen as the program does once it knows the car, then the rest.
TLogDecodeResult DecodeRace(TRMON& decoder, const std::string& log) {
  const std::string team = FirstCar(log);
  TeamCarNumbers = team;
  const size_t split = log.find("\n$F,") + 1;
  TLogDecodeResult head = DecodeLogText(decoder, std::string_view(log).substr(0, split));
  TeamCarIndex = FindCompetitor(team);
  if (TeamCarIndex >= 0) TeamCarInfo = LiveCompetitors[TeamCarIndex];
  TLogDecodeResult rest = DecodeLogText(decoder, std::string_view(log).substr(split));
  rest.Records += head.Records;
  rest.Seconds += head.Seconds;
  rest.DatabaseFailed = rest.DatabaseFailed || head.DatabaseFailed;
  return rest;
}

void RemoveDatabase(const std::string& file) {
  std::error_code ec;
  for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(file + suffix, ec);
}

void BM_Decode(benchmark::State& state) {
  const int hours = static_cast<int>(state.range(0));
  const bool tables = state.range(1) != 0;
  const std::string& log = RaceLog(hours);
  const std::string file = Folder() + "endurance_" + std::to_string(hours) + ".abs";
  int64_t records = 0;
  double seconds = 0, peak = 0;
  for (auto _ : state) {
    state.PauseTiming();
    FreshModel();
    RemoveDatabase(file);
    if (tables) OpenSessionDatabase(file, true);
    TRMON decoder;
    decoder.CreateFilters(std::string());
    ResetPeakMemory();
    state.ResumeTiming();
    const TLogDecodeResult result = DecodeRace(decoder, log);
    state.PauseTiming();
    peak = PeakMemoryMB();
    records = result.Records;
    seconds = result.Seconds;
    if (result.DatabaseFailed) state.SkipWithError("database write failed");
    if (tables) CloseSessionDatabase();
    state.ResumeTiming();
  }
  RemoveDatabase(file);
  state.counters["records"] = static_cast<double>(records);
  state.counters["records/s"] = seconds > 0 ? static_cast<double>(records) / seconds : 0;
  state.counters["us/record"] = records > 0 ? seconds * 1e6 / static_cast<double>(records) : 0;
  state.counters["peak_MB"] = peak;
}
BENCHMARK(BM_Decode)
    ->ArgsProduct({{1, 6, 24}, {0, 1}})
    ->ArgNames({"hours", "tables"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

void BM_PumpHour23(benchmark::State& state) {
  const std::string& log = RaceLog(24);
  const std::string file = Folder() + "endurance_pump.abs";
  double longest = 0;
  int64_t drains = 0;
  for (auto _ : state) {
    FreshModel();
    RemoveDatabase(file);
    OpenSessionDatabase(file, true);
    TRMON decoder;
    decoder.CreateFilters(std::string());
    const std::string team = FirstCar(log);
    TeamCarNumbers = team;
    // One drain per second of feed: the records up to and including each
    // clock record.
    size_t from = 0;
    int64_t second = 0;
    while (from < log.size()) {
      size_t at = log.find("\n$F,", from);
      at = at == std::string::npos ? log.size() : log.find('\n', at + 1);
      at = at == std::string::npos ? log.size() : at + 1;
      const auto start = std::chrono::steady_clock::now();
      DecodeLogText(decoder, std::string_view(log).substr(from, at - from));
      const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
      if (second == 0) {
        TeamCarIndex = FindCompetitor(team);
        if (TeamCarIndex >= 0) TeamCarInfo = LiveCompetitors[TeamCarIndex];
      }
      if (second >= 23 * 3600 && second < 24 * 3600) {
        longest = std::max(longest, ms);
        ++drains;
      }
      ++second;
      from = at;
    }
    CloseSessionDatabase();
  }
  RemoveDatabase(file);
  state.counters["longest_drain_ms"] = longest;
  state.counters["drains_hour23"] = static_cast<double>(drains);
}
BENCHMARK(BM_PumpHour23)->Iterations(1)->Unit(benchmark::kMillisecond);

// The 24-hour race decoded once into its database, for the load cases.
const std::string& DecodedRace() {
  static const std::string file = [] {
    const std::string f = Folder() + "endurance_load.abs";
    RemoveDatabase(f);
    FreshModel();
    OpenSessionDatabase(f, true);
    TRMON decoder;
    decoder.CreateFilters(std::string());
    DecodeRace(decoder, RaceLog(24));
    return f;
  }();
  return file;
}

void BM_LoadSession(benchmark::State& state) {
  const std::string& file = DecodedRace();
  size_t cars = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const TTrackData track = TrackData;
    FreshModel();
    TrackData = track;
    state.ResumeTiming();
    LoadSession(nullptr);
    cars = LiveCompetitors.size();
  }
  (void)file;
  state.counters["cars"] = static_cast<double>(cars);
}
BENCHMARK(BM_LoadSession)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_SnapshotSaveLoad(benchmark::State& state) {
  DecodedRace();
  double save = 0, load = 0;
  int64_t bytes = 0;
  for (auto _ : state) {
    TMemoryStream stream;
    const auto t0 = std::chrono::steady_clock::now();
    if (!SaveSessionSnapshot(stream)) state.SkipWithError("save failed");
    const auto t1 = std::chrono::steady_clock::now();
    bytes = stream.Size();
    FreshModel();
    TMemoryStream saved(stream.Bytes());
    const auto t2 = std::chrono::steady_clock::now();
    if (!LoadSessionSnapshot(saved, nullptr)) state.SkipWithError("load failed");
    const auto t3 = std::chrono::steady_clock::now();
    save = std::chrono::duration<double, std::milli>(t1 - t0).count();
    load = std::chrono::duration<double, std::milli>(t3 - t2).count();
  }
  state.counters["save_ms"] = save;
  state.counters["load_ms"] = load;
  state.counters["snapshot_MB"] = static_cast<double>(bytes) / (1024.0 * 1024.0);
}
BENCHMARK(BM_SnapshotSaveLoad)->Iterations(1)->Unit(benchmark::kMillisecond);

// Cuts every record of the log into its fields as the decoder's readers do,
// without reading them: the work no decoding can go below.
size_t SplitFields(std::string_view log) {
  size_t fields = 0;
  size_t from = 0;
  while (from < log.size()) {
    size_t end = log.find('\n', from);
    if (end == std::string_view::npos) end = log.size();
    std::string_view record = log.substr(from, end - from);
    if (!record.empty() && record.back() == '\r') record.remove_suffix(1);
    while (!record.empty()) {
      const std::string_view field = CutField(record, ",");
      benchmark::DoNotOptimize(field.data());
      ++fields;
    }
    from = end + 1;
  }
  return fields;
}

void BM_SplitAndDecode(benchmark::State& state) {
  const bool tables = state.range(0) != 0;
  const std::string& log = RaceLog(24);
  const std::string file = Folder() + "endurance_split.abs";
  double splitMs = 0, decodeMs = 0;
  size_t fields = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    fields = SplitFields(log);
    const auto t1 = std::chrono::steady_clock::now();
    FreshModel();
    RemoveDatabase(file);
    if (tables) OpenSessionDatabase(file, true);
    TRMON decoder;
    decoder.CreateFilters(std::string());
    const auto t2 = std::chrono::steady_clock::now();
    const TLogDecodeResult result = DecodeRace(decoder, log);
    const auto t3 = std::chrono::steady_clock::now();
    if (result.DatabaseFailed) state.SkipWithError("database write failed");
    if (tables) CloseSessionDatabase();
    splitMs = std::chrono::duration<double, std::milli>(t1 - t0).count();
    decodeMs = std::chrono::duration<double, std::milli>(t3 - t2).count();
  }
  RemoveDatabase(file);
  state.counters["fields"] = static_cast<double>(fields);
  state.counters["split_ms"] = splitMs;
  state.counters["decode_ms"] = decodeMs;
  state.counters["decode_per_split"] = splitMs > 0 ? decodeMs / splitMs : 0;
}
BENCHMARK(BM_SplitAndDecode)->Arg(0)->Arg(1)->ArgName("tables")->Iterations(1)->Unit(benchmark::kMillisecond);

// 60 cars on a track of 250 sections between the lines T1 ... T250, then
// 20,000 crossings, each of the next line in turn as the start/finish line
// ("SFT"): every crossing moves the control line.
std::string MovingLineLog() {
  constexpr int kSections = 250, kCars = 60, kCrossings = 20000;
  std::string log = "$I,\"14:00:00\",\"24 May 26\"\r\n$B,1,\"Moving Line\"\r\n";
  log += "$T,\"Ring\",\"Ring\",3.0," + std::to_string(kSections);
  for (int i = 0; i < kSections; ++i) {
    char section[64];
    std::snprintf(section, sizeof section, ",\"S%03d\",\"T%d\",\"T%d\",1000", i + 1, i + 1, (i + 1) % kSections + 1);
    log += section;
  }
  log += "\r\n$C,1,\"P\"\r\n";
  for (int c = 1; c <= kCars; ++c)
    log += "$A,\"" + std::to_string(c) + "\",\"" + std::to_string(c) + "\"," + std::to_string(9000000 + c) +
           ",\"First\",\"Last" + std::to_string(c) + "\",\"Car\",1\r\n";
  for (int r = 0; r < kCrossings; ++r) {
    const int ms = (r + 1) * 100, s = ms / 1000;
    char line[128];
    std::snprintf(line, sizeof line, "$L,\"%d\",\"T%d\",\"SFT\",\"05/24/2026\",\"%02d:%02d:%02d.%03d\"\r\n",
                  r % kCars + 1, r % kSections + 1, 14 + s / 3600, s / 60 % 60, s % 60, ms % 1000);
    log += line;
  }
  return log;
}

void BM_MovingControlLine(benchmark::State& state) {
  static const std::string log = MovingLineLog();
  Folder();
  double seconds = 0;
  int64_t records = 0;
  for (auto _ : state) {
    FreshModel();
    TRMON decoder;
    decoder.CreateFilters(std::string());
    const TLogDecodeResult result = DecodeLogText(decoder, log);
    seconds = result.Seconds;
    records = result.Records;
  }
  state.counters["records"] = static_cast<double>(records);
  state.counters["log_MB"] = static_cast<double>(log.size()) / (1024.0 * 1024.0);
  state.counters["ms/record"] = records > 0 ? seconds * 1e3 / static_cast<double>(records) : 0;
}
BENCHMARK(BM_MovingControlLine)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
