// The live team-car export over a pipe to a headless Calc: one cycle writing
// the newest lap of every field (three fills, Gap Ahead's read of the row
// before) into a sheet that holds 500 laps already.
#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "bench/BenchCalc.h"
#include "platform/sheet/CalcLoader.h"
#include "tests/support/TestPaths.h"
#include "windows/spreadsheet/core/LiveExportCycle.h"

namespace {

namespace fs = std::filesystem;


TBenchCalc& LiveCalc() {
  static TBenchCalc* B = new TBenchCalc("live");
  return *B;
}

// A team car third of 20 on each of 500 laps, its class cars in every
// other slot.
TLiveCopy Laps500() {
  TLiveCopy C;
  C.Number = "07";
  C.FirstName = "Ann";
  C.LastName = "Lee";
  C.TimeOfDay = "14:00:00";
  C.Sections = {{1.0, "T"}, {0.5, "S"}};
  C.Laps.resize(501);
  C.Order.resize(501);
  for (int32_t N = 1; N <= 500; ++N) {
    auto& L = C.Laps[static_cast<size_t>(N)];
    L.Rank = 3;
    L.ClassRank = 2;
    L.ClassLeaderLap = N;
    L.LapTime = 90000 + N;
    L.ElapsedTime = 90000LL * N;
    L.TOD = 50400000 + L.ElapsedTime;
    L.LapStatus = N % 25 == 0 ? "P" : "T";
    L.TrackStatus = N % 7 == 0 ? "Y" : "G";
    L.Driver = "Ann Lee";
    L.SectionTimes = {36000, 20000};
    auto& O = C.Order[static_cast<size_t>(N)];
    O.resize(21);
    for (int32_t P = 1; P <= 20; ++P) {
      O[static_cast<size_t>(P)].Empty = false;
      O[static_cast<size_t>(P)].ClassCar = P % 2 == 1;
      O[static_cast<size_t>(P)].ElapsedTime = 90000LL * N + 700 * (P - 1);
      O[static_cast<size_t>(P)].OwnLapElapsed = O[static_cast<size_t>(P)].ElapsedTime;
    }
  }
  return C;
}

void BM_CalcLiveCycleOneLap500(benchmark::State& State) {
  if (!LiveCalc().Ready()) return State.SkipWithError(LiveCalc().Why.c_str());
  static const TLiveCopy Copy = Laps500();
  TLiveOptions Options = DefaultLiveOptions();
  for (auto& F : Options.Fields) F.SheetEntry = 0;
  Options[TLiveField::PitLap].On = true;
  TLiveTarget Target{LiveCalc().Book, {}};
  TLiveTeam Team;
  Team.Number = Team.CarNumber = "07";
  Team.TimeOfDay = "14:00:00";
  Team.Laps = 500;
  Team.LapEntries = 501;
  TLiveView View;
  // The sheet holds 499 laps before the timed cycles.
  TLiveState Fill;
  Team.Laps = 499;
  LiveUpdate(Target, Fill, Team, Copy, Options, View);
  if (Fill.LastLapUpdated != 499) return State.SkipWithError("filling the sheet was refused");
  Team.Laps = 500;
  for (auto _ : State) {
    TLiveState S;
    S.LastLapUpdated = 499;
    LiveUpdate(Target, S, Team, Copy, Options, View);
    if (S.LastLapUpdated != 500) return State.SkipWithError("refused");
  }
  State.counters["fields"] = 17;
}

BENCHMARK(BM_CalcLiveCycleOneLap500)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  LiveCalc().Close();
  return 0;
}
