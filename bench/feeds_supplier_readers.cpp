// The supplier feed's session readers: an entry list of 60 cars with three
// drivers each and their Competitors rows (in one transaction, as one drain
// of the feed is); a track of 20 timing loops with the rebuild of its
// sections; and the sector and loop-sector lists of one lap, which come for
// every car of every standings message.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "common/DataFolder.h"
#include "common/Json.h"
#include "feeds/supplier/AKSContext.h"
#include "feeds/supplier/SessionReaders.h"
#include "model/CompetitorRecords.h"
#include "model/Competitors.h"
#include "model/FeedBuffer.h"
#include "model/LiveCars.h"
#include "model/LiveModel.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "platform/db/DbDatabase.h"
#include "store/SessionDatabase.h"
#include "store/SessionLogs.h"

namespace {

// mkdtemp overwrites the six X characters in place, so the pattern has to be a writable string.
// The trailing slash matters because callers append file names directly, as in folder + "Korvane".
std::string TempFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "korvane_bench_aks_XXXXXX").string();
  return std::string(mkdtemp(pattern.data())) + "/";
}

// Builds one JSON object keyed by car number. The class is c % 4, so 60 cars spread evenly over C0
// to C3, 15 in each; car 7 gets class C3 and transponder code 1007. With no cars the result is
// "{}".
std::string EntryList(int cars) {
  std::string json = "{";
  for (int c = 1; c <= cars; ++c) {
    if (c > 1) json += ",";
    const std::string n = std::to_string(c);
    json += "\"" + n + "\": {\"number\": \"" + n + "\", \"class\": \"C" + std::to_string(c % 4) +
            "\", \"team\": \"Team " + n + "\", \"manufacturer\": \"Make\", \"vehicle\": \"Car\", \"tires\": \"T\", " +
            "\"transponderCode\": \"" + std::to_string(1000 + c) + "\", \"currentDriver\": 2, \"drivers\": {";
    for (int d = 1; d <= 3; ++d) {
      if (d > 1) json += ",";
      json += "\"" + std::to_string(d) + "\": {\"number\": " + std::to_string(d) + ", \"firstName\": \"First" +
              std::to_string(d) + "\", \"lastName\": \"Last" + n + "\", \"country\": \"USA\", \"license\": \"Gold\"}";
    }
    // Closes the drivers object and then the car.
    json += "}}";
  }
  return json + "}";
}

// The model, the session file and the context are set up once and not reset between passes, so
// each pass after the first runs on the state the one before it left.
void BM_EntryListWithRows(benchmark::State& state) {
  const std::string folder = TempFolder();
  ConnectSessionStore();
  ResetLiveModel();
  ResetSessionInfo();
  DataFolder = folder;
  DatabasesFolder = folder;
  SettingsBase = folder + "Korvane";
  LiveSession.SessionCode = "AKS1";
  OpenSessionDatabase("bench.abs", true);
  const TJsonPtr entry = TJsonParser().Parse(EntryList(60));
  TAKSContext aks;
  for (auto _ : state) {
    // Declared before the transaction, so the lock is released only after the transaction object
    // is destroyed.
    std::lock_guard<std::recursive_mutex> lock(FeedBufferLock);
    DbTransaction transaction(*SessionDatabase);
    benchmark::DoNotOptimize(ProcessEntry(aks, entry.get()));
    // The commit is inside the timed loop, so its cost counts in the result.
    transaction.Commit();
  }
  // The session file lies in the folder removed below, so it is closed first.
  CloseSessionDatabase();
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
}
BENCHMARK(BM_EntryListWithRows)->Unit(benchmark::kMillisecond);

void BM_TrackOfTwentyLoops(benchmark::State& state) {
  ResetLiveModel();
  ResetSessionInfo();
  std::string loops;
  for (int i = 0; i < 20; ++i) {
    if (i > 0) loops += ",";
    // Loop 0 is named "FL", the others "IM1" to "IM19"; key and index both count from 0.
    loops += "\"" + std::to_string(i) + "\": {\"name\": \"" + (i == 0 ? std::string("FL") : "IM" + std::to_string(i)) +
             "\", \"index\": " + std::to_string(i) + "}";
  }
  const TJsonPtr track = TJsonParser().Parse(
      R"({"info": {"name": "Road Course", "length": 5.8, "numberOfTimingLoops": 20, "timingLoops": {)" + loops +
      "}}}");
  TAKSContext aks;
  for (auto _ : state) {
    std::lock_guard<std::recursive_mutex> lock(FeedBufferLock);
    // Emptying both lists makes each pass build the lines and sections anew instead of finding
    // those of the pass before.
    TrackData.SectionList.clear();
    TrackData.TimeLines.clear();
    ProcessTrackInfo(aks, track.get());
  }
}
BENCHMARK(BM_TrackOfTwentyLoops)->Unit(benchmark::kMicrosecond);

// A 20-sector track with one car at lap 5.
TLapTimes& PrepareLap(const char* sectorsOrLoops) {
  ResetLiveModel();
  ResetSessionInfo();
  std::string records;
  for (int i = 1; i <= 20; ++i) {
    if (i > 1) records += ",";
    // Times here are running totals: record 1 has 4000, record 20 has 80000, and dayTime grows by
    // the same steps.
    records += "\"" + std::to_string(i) + "\": {\"number\": " + std::to_string(i) + ", \"time\": " +
               std::to_string(i * 4000) + ", \"dayTime\": " + std::to_string(1717252215250 + i * 4000) + "}";
  }
  // Static, so the parsed list outlives this call; the next call replaces it.
  static TJsonPtr list;
  list = TJsonParser().Parse("{" + records + "}");
  TAKSContext aks;
  const int32_t idx = FindCompetitor("7", -1, true, -1, false);
  TCompetitorInfo& car = LiveCompetitors[static_cast<size_t>(idx)];
  // Laps are indexed by their number, so lap 5 needs six entries; 0 to 4 stay at their defaults.
  car.LapTimes.resize(6);
  car.LapTimes[5].Lap = 5;
  // The first pass makes the sections; the measured passes find them.
  if (std::string(sectorsOrLoops) == "sectors") {
    ProcessSectors(aks, car.LapTimes[5], list.get());
  } else {
    ProcessLoopSectors(aks, car.LapTimes[5], list.get());
  }
  // The reference points into the car's LapTimes, so the caller must not reset the model or resize
  // that list while using it.
  return car.LapTimes[5];
}

void BM_SectorsOfOneLap(benchmark::State& state) {
  TLapTimes& lap = PrepareLap("sectors");
  std::string records;
  for (int i = 1; i <= 20; ++i) {
    if (i > 1) records += ",";
    // Unlike the list in PrepareLap, these are separate sector times, 4001 to 4020, and carry a
    // flag.
    records += "\"" + std::to_string(i) + "\": {\"number\": " + std::to_string(i) + ", \"time\": " +
               std::to_string(4000 + i) + ", \"flag\": \"GREEN\"}";
  }
  // Parsed once outside the loop, so the figure covers the reader and the lock but no JSON
  // parsing.
  const TJsonPtr sectors = TJsonParser().Parse("{" + records + "}");
  TAKSContext aks;
  for (auto _ : state) {
    std::lock_guard<std::recursive_mutex> lock(FeedBufferLock);
    ProcessSectors(aks, lap, sectors.get());
  }
}
BENCHMARK(BM_SectorsOfOneLap)->Unit(benchmark::kMicrosecond);

void BM_LoopSectorsOfOneLap(benchmark::State& state) {
  TLapTimes& lap = PrepareLap("loops");
  std::string records;
  for (int i = 1; i <= 20; ++i) {
    if (i > 1) records += ",";
    // The same values as in PrepareLap, so the measured passes repeat records this lap has already
    // been given.
    records += "\"" + std::to_string(i) + "\": {\"number\": " + std::to_string(i) + ", \"time\": " +
               std::to_string(i * 4000) + ", \"dayTime\": " + std::to_string(1717252215250 + i * 4000) + "}";
  }
  const TJsonPtr loops = TJsonParser().Parse("{" + records + "}");
  TAKSContext aks;
  for (auto _ : state) {
    std::lock_guard<std::recursive_mutex> lock(FeedBufferLock);
    ProcessLoopSectors(aks, lap, loops.get());
  }
}
BENCHMARK(BM_LoopSectorsOfOneLap)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
