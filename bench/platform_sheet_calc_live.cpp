// The live team-car export over a pipe to a headless Calc: one cycle writing
// the newest lap of every field (three fills, Gap Ahead's read of the row
// before) into a sheet that holds 500 laps already; and the lap-time list's
// step of one timer tick with 20 rows, each car one lap past its row.
#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "bench/BenchCalc.h"
#include "common/CellNames.h"
#include "model/LiveCars.h"
#include "model/ModelView.h"
#include "platform/sheet/CalcLoader.h"
#include "tests/support/RecordedFeed.h"
#include "tests/support/TestPaths.h"
#include "tools/feed-sim/RaceGenerator.h"
#include "windows/spreadsheet/core/LapTimeLists.h"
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

// The per-tick step of the lap-time list: 20 rows, one per car of a
// generated race, each row one lap behind its car, so that the step writes
// the row's last lap again and the new one; the copy (with the lap-number
// mend) under the model's lock, then the writes.
void BM_CalcLapTimeListTick20(benchmark::State& State) {
  if (!LiveCalc().Ready()) return State.SkipWithError(LiveCalc().Why.c_str());
  TRaceOptions Race;
  Race.Laps = 6;
  Race.Cars = 20;
  ResetSessionModel();
  DecodeFeedText(RaceLogText(Race), true);
  TLapTimeList Rows;
  std::vector<int32_t> Behind;
  {
    TModelReadGuard G;
    for (const auto& C : G.View().LiveCompetitors()) {
      if (!AddCarToList(Rows, C.Number)) continue;
      Rows.back().Enabled = true;
      Rows.back().SheetEntry = 0;
      // Each row in its own columns of the sheet.
      const int32_t Column = 1 + 10 * static_cast<int32_t>(Rows.size() - 1);
      Rows.back().CarNrCell = ExcelColumnName(Column) + "1";
      Rows.back().LapCell = ExcelColumnName(Column + 1) + "1";
      Rows.back().LapTimeCell = ExcelColumnName(Column + 2) + "1";
      Rows.back().CrossingCell = ExcelColumnName(Column + 3) + "1";
      Rows.back().FlagCell = ExcelColumnName(Column + 4) + "1";
      Rows.back().DriverCell = ExcelColumnName(Column + 5) + "1";
      Rows.back().ElapsedTimeCell = ExcelColumnName(Column + 6) + "1";
      Rows.back().RankCell = ExcelColumnName(Column + 7) + "1";
      Rows.back().DiffCell = ExcelColumnName(Column + 8) + "1";
      Rows.back().GapCell = ExcelColumnName(Column + 9) + "1";
      Behind.push_back(C.Laps - 1);
    }
  }
  if (Rows.size() != 20) return State.SkipWithError("the race has not 20 cars");
  TLapListFormat Format;
  int32_t Written = 0;
  for (auto _ : State) {
    for (size_t I = 0; I < Rows.size(); ++I) Rows[I].LastLapUpdated = Behind[I];
    TLapListCopy Copy;
    {
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      Copy = TakeLapListCopy(LiveCompetitors, ModelViewUnderLock(), Rows, TLapListPass::Tick);
    }
    const TLapListResult R = RunLapListPass(Rows, Copy, LiveCalc().Book.get(), Format);
    if (!R.Refusal.empty()) return State.SkipWithError(R.Refusal.c_str());
    Written = R.Written;
  }
  State.counters["laps"] = Written;
}

BENCHMARK(BM_CalcLapTimeListTick20)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  LiveCalc().Close();
  return 0;
}
