// Section times and bests on the road of every line crossing: a session of
// 60 cars x 300 laps over a track of 10 sections (10 timing lines), every
// crossing handed to ProcessSectionTime and followed by RecalcAllSectionBests,
// as the line-crossing reader does; once without a session database and once
// writing the SectionLog rows into one.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "model/CompetitorRecords.h"
#include "model/FeedBuffer.h"
#include "model/LiveCars.h"
#include "model/LiveClasses.h"
#include "model/LiveLaps.h"
#include "model/LiveModel.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "model/Passes.h"
#include "model/SectionBests.h"
#include "model/SectionTimes.h"
#include "store/SessionDatabase.h"
#include "store/SessionLogs.h"
#include "SyntheticRace.h"

namespace {

constexpr int kCars = 60;
constexpr int kLaps = 300;
constexpr int kLines = 10;

void MakeSession() { MakeSyntheticSession(kCars, kLines); }

int64_t SectionTime(int c, int l, int s) { return SyntheticSectionTime(c, l, s); }

// A fresh session database file, opened as the store opens it, for the run
// that writes every finished section as a SectionLog row.
struct SessionFile {
  std::filesystem::path Dir;

  SessionFile() {
    Dir = std::filesystem::temp_directory_path() / ("korvane_bench_sections_" + std::to_string(::getpid()));
    std::filesystem::remove_all(Dir);
    std::filesystem::create_directories(Dir);
    DatabasesFolder = Dir.string() + "/";
    SettingsBase = Dir.string() + "/Korvane";
    ConnectSessionStore();
    OpenSessionDatabase("session.abs", true);
  }
  ~SessionFile() {
    CloseSessionDatabase();
    std::filesystem::remove_all(Dir);
  }
};

void BM_CrossingThroughSectionsAndBests(benchmark::State& state) {
  const int laps = static_cast<int>(state.range(0));
  const bool withDatabase = state.range(1) != 0;
  int64_t crossings = 0;
  double seconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    MakeSession();
    std::unique_ptr<SessionFile> file;
    if (withDatabase) file = std::make_unique<SessionFile>();
    std::unique_ptr<DbTransaction> drain;
    state.ResumeTiming();
    const auto started = std::chrono::steady_clock::now();
    // The feed pump writes one drain of the feed buffer in one transaction:
    // here one pass of the field over a line.
    crossings += RunSyntheticLaps(
        laps, [] { RecalcAllSectionBests(); },
        [&] {
          if (file) drain = std::make_unique<DbTransaction>(*SessionDatabase);
        },
        [&] {
          if (drain) {
            drain->Commit();
            drain.reset();
          }
        });
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  }
  state.SetItemsProcessed(crossings);
  state.counters["us_per_crossing"] = seconds * 1e6 / static_cast<double>(crossings);
}

BENCHMARK(BM_CrossingThroughSectionsAndBests)
    ->ArgNames({"laps", "db"})
    ->Args({30, 1})
    ->Args({kLaps, 0})
    ->Args({kLaps, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// The recalculation of every pass of the same session from its crossing log
// (180,000 crossings): one read of the log, then every stretch of every lap
// counted in memory.
void BM_RecalculatePasses(benchmark::State& state) {
  MakeSession();
  std::vector<TPassCrossing> log;
  log.reserve(static_cast<size_t>(kCars) * kLaps * kLines);
  for (int c = 0; c < kCars; ++c) {
    TCompetitorInfo& car = LiveCompetitors[c];
    car.LapTimes.resize(kLaps + 1);
    int64_t t = 1000 + c * 700;
    for (int l = 1; l <= kLaps; ++l) {
      TLapTimes& lap = car.LapTimes[l];
      lap.Crossings.resize(kLines);
      lap.Sections.resize(kLines);
      for (int s = 0; s < kLines; ++s) {
        TCrossingInfo& x = lap.Crossings[s];
        x.TimeLine = TrackData.TimeLines[s].Name;
        x.ElapsedTime = t;
        x.TrackStatus = "G";
        log.push_back(TPassCrossing{car.Number, l, x.TimeLine, t, "G"});
        t += SectionTime(c, l, s);
      }
    }
  }
  for (auto _ : state) RecalculatePasses(log);
  int64_t passes = 0;
  for (const auto& car : LiveCompetitors)
    for (const auto& lap : car.LapTimes) passes += lap.Passes;
  state.counters["crossings"] = static_cast<double>(log.size());
  state.counters["passes"] = static_cast<double>(passes);
}

BENCHMARK(BM_RecalculatePasses)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
