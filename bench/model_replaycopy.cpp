// The replay remote's rebuild of the session at a target elapsed time, for a
// field of 60 cars with 300 laps each (10 sections and 12 line crossings per
// lap, a sorted lap copy per car): at the live end, at the middle and near
// the start. The remote reports every rebuild above 10 ms.

#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "model/CompetitorRecords.h"
#include "model/LapRecords.h"
#include "model/LiveCars.h"
#include "model/LiveClasses.h"
#include "model/LiveFlags.h"
#include "model/LiveLaps.h"
#include "model/LiveModel.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "model/LiveView.h"
#include "model/Orders.h"
#include "model/ReplayCopy.h"

namespace {

constexpr int kCars = 60;
constexpr int kLaps = 300;
constexpr int kSections = 10;
// Must stay above kSections, because section s runs from line s to line s + 1 and the last one
// reads TimeLines[10].
constexpr int kLines = 12;
// The nominal lap in milliseconds, from which all elapsed times below are computed.
constexpr int64_t kLapMs = 100000;

// Fills the global live model in order of dependence: classes and lines come first because the
// cars and sections look them up, and the scoreboard is built last from the finished cars.
void BuildRace() {
  ResetLiveModel();
  // Each order starts with one default entry in slot 0. PerLapOrder below follows the same layout,
  // with car i in slot i + 1.
  for (auto* order : {&PositionOrder, &BestLapOrder, &QRollingOrder, &NonTowOrder, &ClassOrder, &StatusOrder,
                      &TrackOrder, &PitOrder, &CombinedOrder})
    order->assign(1, TScoreboard{});
  for (const char* name : {"PROTO", "GT", "GTA"}) {
    TClassLeader cls{};
    cls.Name = name;
    // Index 0 would name the first car, so -1 stands for no leader.
    cls.LeaderIndex = -1;
    ClassList.push_back(cls);
  }
  for (int l = 0; l < kLines; ++l) {
    TTimeLine line{};
    line.Name = l == 0 ? "T1" : "L" + std::to_string(l);
    line.TrackLine = line.Name;
    TrackData.TimeLines.push_back(line);
  }
  for (int s = 0; s < kSections; ++s) {
    TSectionData sec{};
    sec.Name = "S" + std::to_string(s + 1);
    sec.StartLine = TrackData.TimeLines[size_t(s)].Name;
    sec.EndLine = TrackData.TimeLines[size_t(s + 1)].Name;
    sec.Active = true;
    sec.SectionType = "S";
    TrackData.SectionList.push_back(sec);
  }
  LiveSession.RunType = "R";
  LiveSession.TrackStatus = "G";
  LiveSession.StatusText = "Running";
  LiveSession.TimeFactor = 1;
  LiveSession.Decimals = 3;
  LiveSession.SessionLaps = kLaps + 10;
  // 300 laps of 100000 ms make 30000 seconds, the length that the benchmark's percentages refer
  // to.
  LiveSession.ElapsedSeconds = double(kLaps) * kLapMs / 1000.0;
  for (int f = 0; f < 6; ++f) {
    TFlagInfo p{};
    p.TrackStatus = f % 2 ? "Y" : "G";
    // f * kLaps / 6 gives steps of 50 laps, so period 1 starts at 5,000,000 ms; the last, at
    // 25,000,000, still fits in 32 bits.
    p.ElapsedTime = int32_t(f * kLaps / 6 * kLapMs);
    FlagPeriods.push_back(p);
  }
  // A fixed seed gives the same race on every run, which keeps the figures comparable.
  std::mt19937 rng(7);
  PerLapOrder.assign(kLaps + 1, std::vector<TLapInfo>(kCars + 1));
  for (int i = 0; i < kCars; ++i) {
    TCompetitorInfo c{};
    c.Number = c.CarNumber = std::to_string(i + 1);
    c.FirstName = "Driver";
    c.LastName = "Number " + c.Number;
    c.ClassIndex = i % 3;
    c.ClassName = ClassList[size_t(c.ClassIndex)].Name;
    c.Status = "Active";
    c.Laps = kLaps;
    c.CurrentLap = kLaps + 1;
    c.StartPosition = i + 1;
    // Indexed by lap number, with room for lap 0 and for the current lap, kLaps + 1.
    c.LapTimes.resize(kLaps + 2);
    for (int l = 0; l <= kLaps + 1; ++l) {
      TLapTimes& lap = c.LapTimes[size_t(l)];
      lap.Lap = l;
      lap.Rank = i + 1;
      lap.LapTime = kLapMs + int64_t(rng() % 5000);
      // Built from the nominal lap, not from the random lap times, so the cars keep their order
      // 500 ms apart: car index 2 ends lap 10 at 1,001,000.
      lap.ElapsedTime = int64_t(l) * kLapMs + i * 500;
      lap.TrackStatus = "G";
      lap.LapStatus = l % 40 == 0 ? "P" : "T";
      lap.Driver = "Driver Number " + c.Number;
      lap.GapToLeader = "1:02.345";
      lap.GapToAhead = "0.456";
      lap.Sections.resize(kSections);
      for (int s = 0; s < kSections; ++s) {
        TSectionTimes& st = lap.Sections[size_t(s)];
        st.Section = "S" + std::to_string(s + 1);
        st.SectionTime = int32_t(kLapMs / kSections + rng() % 500);
        // Counts from the lap's start in steps of 10000 ms, so the last section ends exactly at
        // the lap's own elapsed time.
        st.ElapsedTime = int32_t(lap.ElapsedTime - kLapMs + (s + 1) * kLapMs / kSections);
        st.TrackStatus = "G";
        st.Status = "T";
      }
      lap.Crossings.resize(kLines);
      for (int x = 0; x < kLines; ++x) {
        TCrossingInfo& cr = lap.Crossings[size_t(x)];
        cr.Car = c.Number;
        // Integer division puts the first crossing 8333 ms into the lap and the twelfth at its
        // end, 100000 ms.
        cr.ElapsedTime = lap.ElapsedTime - kLapMs + (x + 1) * kLapMs / kLines;
        cr.TrackStatus = "G";
        cr.CrossingStatus = "T";
        cr.Lap = l;
      }
    }
    // Needs the finished lap list, as the order is derived from it; changing a lap time afterwards
    // would leave the order stale.
    BuildLapTimeOrder(c.LapsByTime, c.LapTimes);
    // Taken from the last completed lap; the entry after it belongs to the lap still running.
    c.ElapsedTime = c.LapTimes[kLaps].ElapsedTime;
    for (int l = 1; l <= kLaps; ++l) {
      TLapInfo& slot = PerLapOrder[size_t(l)][size_t(i + 1)];
      slot.Number = c.Number;
      slot.ElapsedTime = int32_t(c.LapTimes[size_t(l)].ElapsedTime);
      slot.TrackStatus = "G";
    }
    // Moves the record away, so nothing may read c after this.
    LiveCompetitors.push_back(std::move(c));
  }
  // The view points at the live vectors themselves but takes the session by value, so later
  // changes to LiveSession do not reach ViewSession.
  ViewCompetitors = &LiveCompetitors;
  ViewScoreboard = &PositionOrder;
  ViewSession = LiveSession;
  BuildOverallScoreboard();
}

// The argument is a percentage of the session: 50 gives 0.5 * 30000 * 1000 = 15,000,000 ms, the
// end of lap 150 for the first car. The target stays the same in all rounds.
void BM_ReplayCopyRebuild(benchmark::State& state) {
  BuildRace();
  const int64_t T = int64_t(double(state.range(0)) / 100.0 * LiveSession.ElapsedSeconds * 1000.0);
  for (auto _ : state) {
    TReplayCopyResult R = BuildReplayCopy(T);
    benchmark::DoNotOptimize(R);
  }
  // Called once after the loop, so leaving the copy is not part of the figure.
  LeaveReplayCopy();
  state.SetLabel("target at " + std::to_string(state.range(0)) + "% of the session");
}

}  // namespace

BENCHMARK(BM_ReplayCopyRebuild)->Arg(100)->Arg(50)->Arg(5)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
