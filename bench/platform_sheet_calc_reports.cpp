// The report sheets over a pipe to a headless Calc: each ranking and sector
// report for 60 cars (the recorded Sebring field, its cars repeated under new
// numbers) worked out and sent as the Reports page does; and the sector
// times log of a whole generated race stored in a session database, a sheet
// per section, row by row as the window sends it.
#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>

#include "model/LapValidity.h"
#include "model/ModelView.h"
#include "model/SectionBests.h"
#include "bench/BenchCalc.h"
#include "platform/sheet/CalcLoader.h"
#include "tests/support/RecordedFeed.h"
#include "tests/support/TestPaths.h"
#include "store/SessionDatabase.h"
#include "store/SessionLogs.h"
#include "tools/feed-sim/RaceGenerator.h"
#include "windows/spreadsheet/core/ReportSheets.h"
#include "windows/spreadsheet/core/SectorTimesLog.h"

namespace {

namespace fs = std::filesystem;


// Built on the first call and held by a raw pointer, so no destructor runs at exit; main has to
// call Close itself.
TBenchCalc& ReportCalc() {
  static TBenchCalc* B = new TBenchCalc("reports");
  return *B;
}

// Sebring decoded and ranked, its field repeated to 60 cars.
const TReportModel& Field60() {
  // The lambda runs once, on the first call; later calls return the same copy, which does not
  // follow the live model when StoredRace resets it.
  static const TReportModel M = [] {
    DecodeRecordedFeed(KorvaneFeedsDir(), "2009_Sebring_ALMS_Session_4.txt");
    {
      // Validity comes first, then the section bests, both under the feed lock; the block gives
      // the lock back before the read guard below is taken.
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      CheckLapValidity();
      RecalcAllSectionBests();
    }
    TModelReadGuard G;
    TReportModel Copy = CopyReportModel(G.View());
    const size_t N = Copy.Cars.size();
    // N stays at the recorded count while Cars grows, so I % N walks the original cars again and
    // again. An empty field stops at once, which also keeps the modulo from dividing by zero.
    for (size_t I = 0; N > 0 && Copy.Cars.size() < 60; ++I) {
      TReportCar C = Copy.Cars[I % N];
      const int32_t Shift = int32_t(N * (1 + I / N));
      C.Number += "R" + std::to_string(I);
      C.BestLapRank += Shift;
      C.BestSectorsRank += Shift;
      C.NonTowRank += Shift;
      for (auto& S : C.BestSectors) S.Rank += Shift;
      for (auto& S : C.BestLapSections) S.Rank += Shift;
      Copy.Cars.push_back(std::move(C));
    }
    return Copy;
  }();
  return M;
}

using TReportFn = TSheetOps (*)(const TReportModel&, const TReportOptions&, const TReportLooks&, TStartCell);

// Times the working out of the operation list together with its sending, since both stand inside
// the loop. The counters come from the lists that were built, not from reading the sheet back.
void RunReport(benchmark::State& State, TReportFn Report, bool Sections) {
  if (!ReportCalc().Ready()) return State.SkipWithError(ReportCalc().Why.c_str());
  TReportOptions O;
  O.Speed = O.Engine = O.ClearCells = true;
  O.Sn = Sections;
  TReportLooks Looks;
  size_t Ops = 0;
  int32_t Columns = 0;
  for (auto _ : State) {
    const TSheetOps List = Report(Field60(), O, Looks, {1, 1});
    Ops = List.size();
    // The rightmost column that any operation reaches, taken as the width of the report.
    for (const auto& Op : List) Columns = std::max(Columns, Op.Range.Right);
    // A count below the list's size means that an operation was not played; the run then ends with
    // an error, so a partly written report gives no timing.
    if (PlaySheetOps(*ReportCalc().Sheet, List) < List.size()) return State.SkipWithError("refused");
  }
  State.counters["cars"] = double(Field60().Cars.size());
  State.counters["columns"] = Columns;
  State.counters["calls"] = double(Ops);
}

void BM_CalcFastLap60(benchmark::State& S) { RunReport(S, &FastLapReport, false); }
void BM_CalcTheoretical60(benchmark::State& S) { RunReport(S, &TheoreticalReport, false); }
void BM_CalcTow60(benchmark::State& S) { RunReport(S, &TowReport, false); }
// The two sector reports are the ones run with O.Sn set.
void BM_CalcBestLapSectors60(benchmark::State& S) { RunReport(S, &BestLapSectorsReport, true); }
void BM_CalcBestSectors60(benchmark::State& S) { RunReport(S, &BestSectorsReport, true); }
void BM_CalcStints60(benchmark::State& S) { RunReport(S, &StintReport, false); }

BENCHMARK(BM_CalcFastLap60)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_CalcTheoretical60)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_CalcTow60)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_CalcBestLapSectors60)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_CalcBestSectors60)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_CalcStints60)->Unit(benchmark::kMillisecond)->Iterations(3);

// A generated race of 60 cars on five timed sections, stored as the feed
// pump stores it; the model's copy afterwards.
const TReportModel& StoredRace() {
  // The order matters: the store is connected and the database open before the feed text is
  // decoded, because the log benchmark reads its rows back from that database.
  static const TReportModel M = [] {
    ResetSessionModel();
    ConnectSessionStore();
    // The process id keeps two runs at the same time out of each other's database.
    const fs::path Folder = fs::temp_directory_path() / ("korvane-sectorlog-bench-" + std::to_string(getpid()));
    fs::create_directories(Folder);
    OpenSessionDatabase((Folder / "race.abs").string(), true);
    TRaceOptions Race;
    Race.Cars = 60;
    Race.Laps = 20;
    Race.Lines = 4;
    Race.Sections = 5;
    DecodeFeedText(RaceLogText(Race), true);
    TModelReadGuard G;
    return CopyReportModel(G.View());
  }();
  return M;
}

void BM_CalcSectorTimesLog(benchmark::State& State) {
  if (!ReportCalc().Ready()) return State.SkipWithError(ReportCalc().Why.c_str());
  const TReportModel& M = StoredRace();
  if (!SessionDatabase) return State.SkipWithError("no session database");
  TReportLooks Looks;
  const std::shared_ptr<IWorkbook> Book = ReportCalc().Calc->ActiveWorkbook();
  size_t Rows = 0, Sheets = 0;
  for (auto _ : State) {
    Rows = Sheets = 0;
    for (const TReportSection& S : M.Sections) {
      // rfind with position 0 can match only at the start, so this is a prefix test: S01 passes,
      // while a name with S0 further on is skipped.
      if (S.Name.rfind("S0", 0) != 0) continue;
      std::vector<TSectorLogRow> Times;
      {
        // The guard covers the database read alone and is gone before the slow writes to Calc
        // begin.
        TModelReadGuard G;
        Times = ReadSectorLogRows(*SessionDatabase, S.Name);
      }
      std::shared_ptr<ISheet> Sheet;
      // A missing sheet shows itself as an exception, so the catch adds one under the section's
      // name; a sheet that is already there is written over.
      try {
        Sheet = Book->SheetByName(S.Name);
      } catch (const TSheetError&) {
        Sheet = Book->AddLastSheet(S.Name);
      }
      PlaySheetOps(*Sheet, SectorLogHeader(S, true, Looks, {1, 1}));
      for (size_t P = 0; P < Times.size(); ++P)
        PlaySheetOps(*Sheet, SectorLogRowOps(Times[P], int32_t(P + 1), S, M, true, Looks, {1, 1}));
      Rows += Times.size();
      ++Sheets;
    }
  }
  State.counters["sheets"] = double(Sheets);
  State.counters["rows"] = double(Rows);
  // kIsRate divides by the measured time of the whole run, but Rows is set back to zero on each
  // pass. The rate therefore holds for the single iteration registered below; with more
  // iterations, Rows would have to add up over the passes.
  State.counters["rows_per_s"] = benchmark::Counter(double(Rows), benchmark::Counter::kIsRate);
}
// Real time, because much of the work is waiting on another process, which this process's CPU time
// does not show.
BENCHMARK(BM_CalcSectorTimesLog)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  ReportCalc().Close();
  return 0;
}
