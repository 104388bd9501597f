// Session snapshot save and load, and the three-phase load of the same
// session from its database: a generated 24-car two-hour race (72 laps per
// car, three sections and the lap, pit and acceleration sections, a crossing
// of every timing line on every lap, one stint per car). The database load
// is also measured for a long race of 60 cars and 300 laps each, generated
// the same way, to show how it grows with the number of laps.

#include <benchmark/benchmark.h>
#include <unistd.h>
#include <zlib.h>

#include <filesystem>
#include <string>

#include "common/DataFolder.h"
#include "common/MemoryStream.h"
#include "model/CompetitorRecords.h"
#include "model/LiveCars.h"
#include "model/LiveModel.h"
#include "model/LiveTrack.h"
#include "store/SessionDatabase.h"
#include "store/SessionLoad.h"
#include "store/Snapshot.h"
#include "store/SnapshotFiles.h"
#include "tests/store/LoadFixture.h"
#include "tests/store/SampleSession.h"
#include "tests/store/SessionRows.h"

namespace {

const TSampleOptions kRace{24, 72, "R1"};

struct TBenchFolder {
  std::filesystem::path Dir;
  TBenchFolder() {
    Dir = std::filesystem::temp_directory_path() / ("korvane_bench_snapshot_" + std::to_string(::getpid()));
    std::filesystem::create_directories(Dir / "Databases");
    DataFolder = Dir.string() + "/";
    DatabasesFolder = DataFolder + "Databases/";
    SettingsBase = DataFolder + "korvane";
  }
};

TBenchFolder& Folder() {
  static TBenchFolder folder;
  return folder;
}

void BM_SaveSessionSnapshot(benchmark::State& state) {
  Folder();
  ResetStoreModel();
  BuildSampleSession(kRace);
  int64_t bytes = 0;
  for (auto _ : state) {
    TMemoryStream stream;
    if (!SaveSessionSnapshot(stream)) state.SkipWithError("save failed");
    bytes = stream.Size();
    benchmark::DoNotOptimize(stream.Memory());
  }
  state.counters["snapshot_bytes"] = static_cast<double>(bytes);
  state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_SaveSessionSnapshot)->Unit(benchmark::kMillisecond);

void BM_SaveSessionFile(benchmark::State& state) {
  Folder();
  ResetStoreModel();
  BuildSampleSession(kRace);
  const std::string file = DataFolder + "race.bin";
  for (auto _ : state) {
    if (!SaveSessionFile(file).Ok) state.SkipWithError("save failed");
  }
  state.counters["file_bytes"] = static_cast<double>(std::filesystem::file_size(file));
}
BENCHMARK(BM_SaveSessionFile)->Unit(benchmark::kMillisecond);

// The snapshot of a 24-hour-like race (60 cars, 700 laps each) packed in one
// call at the zlib level of the argument: the time and the size that decide
// the level of the session files.
void BM_PackLongRaceSnapshot(benchmark::State& state) {
  Folder();
  static const std::vector<uint8_t> snapshot = [] {
    ResetStoreModel();
    BuildSampleSession({60, 700, "R24"});
    TMemoryStream stream;
    SaveSessionSnapshot(stream);
    return std::vector<uint8_t>(stream.Memory(), stream.Memory() + stream.Size());
  }();
  const int level = static_cast<int>(state.range(0));
  std::vector<uint8_t> packed(compressBound(static_cast<uLong>(snapshot.size())));
  uLongf size = 0;
  for (auto _ : state) {
    size = static_cast<uLongf>(packed.size());
    if (compress2(packed.data(), &size, snapshot.data(), static_cast<uLong>(snapshot.size()), level) != Z_OK)
      state.SkipWithError("compress failed");
  }
  state.counters["snapshot_bytes"] = static_cast<double>(snapshot.size());
  state.counters["packed_bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_PackLongRaceSnapshot)->Arg(3)->Arg(6)->Arg(9)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_LoadSessionSnapshot(benchmark::State& state) {
  Folder();
  ResetStoreModel();
  BuildSampleSession(kRace);
  TMemoryStream saved;
  SaveSessionSnapshot(saved);
  for (auto _ : state) {
    state.PauseTiming();
    ResetStoreModel();
    TMemoryStream stream(saved.Bytes());
    state.ResumeTiming();
    if (!LoadSessionSnapshot(stream, nullptr)) state.SkipWithError("load failed");
  }
  state.SetBytesProcessed(state.iterations() * saved.Size());
}
BENCHMARK(BM_LoadSessionSnapshot)->Unit(benchmark::kMillisecond);

void BM_LoadSessionFromDatabase(benchmark::State& state) {
  Folder();
  ResetStoreModel();
  const TSampleOptions race{static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), "R1"};
  BuildSampleSession(race);
  OpenSessionDatabase(
      DatabasesFolder + "Bench_Race_" + std::to_string(race.Cars) + "x" + std::to_string(race.Laps) + ".abs", true);
  WriteSessionRows();
  const TTrackData track = TrackData;
  for (auto _ : state) {
    state.PauseTiming();
    ResetStoreModel();
    TrackData = track;
    state.ResumeTiming();
    LoadSession(nullptr);
    if (LiveCompetitors.size() != static_cast<size_t>(race.Cars)) state.SkipWithError("cars missing");
  }
  state.counters["laps"] = race.Cars * race.Laps;
}
BENCHMARK(BM_LoadSessionFromDatabase)
    ->Args({kRace.Cars, kRace.Laps})
    ->Args({60, 300})
    ->ArgNames({"cars", "laps"})
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Close the databases before the store's own objects go away.
  CloseSessionDatabase();
  std::error_code ec;
  std::filesystem::remove_all(Folder().Dir, ec);
  return 0;
}
