// The standings rebuild that runs on every display refresh and every lap:
// the overall order with its gaps, the tidy-up with class ranks, and the
// track, pit-lane and combined orders, for a field of 60 cars with 300 laps.

#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "model/ClassRanks.h"
#include "model/CompetitorRecords.h"
#include "model/LapRecords.h"
#include "model/LiveCars.h"
#include "model/LiveClasses.h"
#include "model/LiveModel.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveView.h"
#include "model/Orders.h"
#include "model/TrackOrder.h"

namespace {

constexpr int kCars = 60;
constexpr int kLaps = 300;

// Sets up a race field that is close but uneven, then points the view at it and builds the first
// scoreboard, so every benchmark starts from a complete order.
void BuildField() {
  ResetLiveModel();
  PositionOrder.assign(1, TScoreboard{});
  BestLapOrder.assign(1, TScoreboard{});
  for (const char* name : {"PROTO", "GT", "GTA"}) {
    TClassLeader cls{};
    cls.Name = name;
    // As 0 is a valid car index, -1 stands for no leader.
    cls.LeaderIndex = -1;
    ClassList.push_back(cls);
  }
  LiveSession.RunType = "R";
  LiveSession.TrackStatus = "G";
  LiveSession.StatusText = "Running";
  LiveSession.TimeFactor = 1;
  LiveSession.Decimals = 3;
  // The seed fixes the whole sequence of draws. Adding or removing one rng call below shifts all
  // values after it and makes figures incomparable with earlier ones.
  std::mt19937 rng(42);
  for (int i = 0; i < kCars; ++i) {
    TCompetitorInfo c{};
    c.Number = c.CarNumber = std::to_string(i + 1);
    c.FirstName = "Driver";
    c.LastName = c.Number;
    c.ClassIndex = i % 3;
    c.ClassName = ClassList[c.ClassIndex].Name;
    // Indexes 9, 19 and so on up to 59 are in the pits, six cars, so both the track and the pit
    // lane have entries.
    c.Status = i % 10 == 9 ? "IN PIT" : "Active";
    // Gives 297 to 300 laps, so the field has cars on different laps.
    c.Laps = kLaps - int32_t(rng() % 4);
    c.CurrentLap = c.Laps + 1;
    c.LapTime = 100000 + int64_t(rng() % 5000);
    // The random part stays under one nominal lap, so a car with fewer laps never shows a longer
    // elapsed time: 299 laps reach at most 29,989,999, below the 30,000,000 of lap 300.
    c.ElapsedTime = int64_t(c.Laps) * 100000 + int64_t(rng() % 90000);
    c.FastTime = 98000 + int64_t(rng() % 3000);
    c.StartPosition = i + 1;
    c.GapOnTrack = int32_t(rng() % 5000);
    c.Live.LastTimeLine = c.Live.LastTrackLineIndex = int32_t(rng() % 8);
    c.Live.LastCrossingDateTime = 46000.0 + double(rng() % 100000) / 1e6;
    // Sized from the car's own lap count, which differs between cars, so that the index equals the
    // lap number.
    c.LapTimes.resize(size_t(c.Laps) + 1);
    for (int l = 0; l <= c.Laps; ++l) {
      TLapTimes& lap = c.LapTimes[l];
      lap.Lap = l;
      lap.LapTime = 100000 + int64_t(rng() % 5000);
      lap.ElapsedTime = int64_t(l) * 100000;
      lap.TrackStatus = "G";
      lap.LapStatus = "T";
    }
    LiveCompetitors.push_back(std::move(c));
  }
  // The view has to be set before the scoreboard is built below, so that both work on this field.
  ViewCompetitors = &LiveCompetitors;
  ViewScoreboard = &PositionOrder;
  ViewSession = LiveSession;
  PositionOrder.assign(1, TScoreboard{});
  BuildOverallScoreboard();
}

// Times the three steps in sequence. The model is not rebuilt between rounds, so from the second
// round on they work on orders that already exist, as in a repeated refresh.
void BM_StandingsRebuild(benchmark::State& state) {
  BuildField();
  for (auto _ : state) {
    BuildOverallScoreboard();
    UpdateClassRankAll();
    UpdateTrackOrder(false);
    benchmark::DoNotOptimize(CombinedOrder.data());
  }
  state.counters["cars"] = kCars;
  state.counters["laps"] = kLaps;
}
BENCHMARK(BM_StandingsRebuild)->Unit(benchmark::kMicrosecond);

void BM_OverallScoreboard(benchmark::State& state) {
  BuildField();
  for (auto _ : state) {
    BuildOverallScoreboard();
    benchmark::DoNotOptimize(PositionOrder.data());
  }
}
BENCHMARK(BM_OverallScoreboard)->Unit(benchmark::kMicrosecond);

// Relies on the scoreboard that BuildField leaves behind; the order itself is not rebuilt in the
// loop.
void BM_ClassRankAll(benchmark::State& state) {
  BuildField();
  for (auto _ : state) {
    UpdateClassRankAll();
    benchmark::DoNotOptimize(PositionOrder.data());
  }
}
BENCHMARK(BM_ClassRankAll)->Unit(benchmark::kMicrosecond);

// Only the last of the three steps, with the same argument as in the full rebuild, so the two
// figures can be set side by side.
void BM_TrackOrder(benchmark::State& state) {
  BuildField();
  for (auto _ : state) {
    UpdateTrackOrder(false);
    benchmark::DoNotOptimize(CombinedOrder.data());
  }
}
BENCHMARK(BM_TrackOrder)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
