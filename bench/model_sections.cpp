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

namespace {

constexpr int kCars = 60;
constexpr int kLaps = 300;
constexpr int kLines = 10;

void MakeSession() {
  ResetLiveModel();
  LiveSession.TimeFactor = 1;
  LiveSession.ElapsedSeconds = 1;
  LiveSession.TrackStatus = "G";
  LiveSession.RunType = "R";
  for (int l = 0; l < kLines; ++l) {
    TTimeLine line;
    line.Name = l == 0 ? "SF" : "T" + std::to_string(l);
    TrackData.TimeLines.push_back(line);
  }
  for (int s = 0; s < kLines; ++s) {
    TSectionData sec;
    sec.Name = "S" + std::to_string(s + 1);
    sec.StartLine = TrackData.TimeLines[s].Name;
    sec.EndLine = TrackData.TimeLines[(s + 1) % kLines].Name;
    sec.SectionType = "S";
    TrackData.SectionList.push_back(sec);
  }
  TrackData.ControlLine = "SF";
  TrackData.ControlLineIndex = 0;
  MinimumSectionTimes.assign(kLines, TSectionTimes{});
  for (auto& m : MinimumSectionTimes) m.SectionTime = 3000;
  PositionOrder.assign(kCars + 1, TScoreboard{});
  BestLapOrder.assign(kCars + 1, TScoreboard{});
  for (int c = 0; c < kCars; ++c) {
    TCompetitorInfo car;
    car.Number = std::to_string(c + 1);
    car.Status = "Active";
    car.Rank = c + 1;
    car.ClassIndex = -1;
    LiveCompetitors.push_back(car);
    PositionOrder[c + 1].CompetitorIndex = c;
    BestLapOrder[c + 1].CompetitorIndex = c;
  }
}

// Section time of car c on lap l in section s: about 9 s, with a spread that
// keeps the bests and ranks moving.
int64_t SectionTime(int c, int l, int s) { return 9000 + (c * 37 + l * 101 + s * 53) % 1500; }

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
    std::vector<int64_t> tod(kCars);
    for (int c = 0; c < kCars; ++c) tod[c] = 50000000 + c * 700;
    state.ResumeTiming();
    const auto started = std::chrono::steady_clock::now();
    for (int l = 1; l <= laps; ++l) {
      for (int s = 0; s < kLines; ++s) {
        // The feed pump writes one drain of the feed buffer in one
        // transaction: here one pass of the field over a line.
        if (file) drain = std::make_unique<DbTransaction>(*SessionDatabase);
        for (int c = 0; c < kCars; ++c) {
          TCompetitorInfo& car = LiveCompetitors[c];
          if (s == 0) {
            car.CurrentLap = l;
            car.Laps = l - 1;
          }
          TCrossingInfo x;
          x.TimeLine = TrackData.TimeLines[s].Name;
          x.TOD = tod[c] % 86400000;
          x.ElapsedTime = tod[c] - 50000000;
          x.TrackStatus = "G";
          x.CrossingStatus = "T";
          x.Lap = l;
          x.Car = car.Number;
          ProcessSectionTime(car, x);
          RecalcAllSectionBests();
          tod[c] += SectionTime(c, l, s);
          ++crossings;
        }
        if (drain) {
          drain->Commit();
          drain.reset();
        }
      }
    }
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
