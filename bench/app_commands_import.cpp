// The timing CSV import of a big session (60 cars x 300 laps x 10 sections)
// through Process File and Apply with all four passes, and the lap CSV
// export of the recorded Sebring session.

#include "tests/support/TestPaths.h"

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/commands/CsvImport.h"
#include "engine/commands/LapCsv.h"
#include "common/DataFolder.h"
#include "common/TimeText.h"
#include "feeds/record/RecordDecoder.h"
#include "model/LiveCars.h"
#include "model/LiveModel.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "platform/prompts/UserPrompts.h"
#include "store/SessionDatabase.h"
#include "NoPrompts.h"
#include "tests/support/RecordedFeed.h"

namespace {

std::string Folder() {
  static const std::string F = [] {
    char Pattern[] = "/tmp/korvane_bench_import_XXXXXX";
    return std::string(mkdtemp(Pattern)) + "/";
  }();
  return F;
}

void FreshSession() {
  ResetSessionModel();
  DataFolder = DatabasesFolder = Folder();
  SettingsBase = Folder() + "Korvane";
}

std::vector<std::string> BigCsv() {
  std::vector<std::string> Lines;
  std::string Header(kCsvImportHeader);
  for (int S = 1; S <= 10; ++S) Header += ",\"S" + std::to_string(S) + "\"";
  Lines.push_back(Header);
  for (int Lap = 1; Lap <= 300; ++Lap)
    for (int Car = 0; Car < 60; ++Car) {
      const int64_t LapMs = 100000 + Car * 150 + (Lap * 37 + Car * 11) % 900;
      const int64_t Elapsed = Lap * 100500 + Car * 400;
      std::string L =
          "\"" + std::to_string(Car + 1) + "\",\"" + (Car % 3 ? "GT" : "P") + "\",\"Driver " + std::to_string(Car) +
          "\"," + std::to_string(Lap) + ",\"" + FormatSeconds(LapMs / 1000.0, true, 3, '.') + "\",\"" +
          FormatSeconds(Elapsed / 1000.0, true, 3, '.') + "\",\"Green\",\"" + (Lap % 50 == 0 ? "Pit" : "Track") + "\"";
      for (int S = 0; S < 10; ++S) L += "," + FormatSeconds(LapMs / 10000.0, true, 3, '.');
      Lines.push_back(L);
    }
  return Lines;
}

// Each iteration reads Lines into a fresh race session with its own new
// database and runs every import pass; only the read and the passes are timed.
void ImportEachIteration(benchmark::State& State, const std::vector<std::string>& Lines, TNoPrompts& Prompts) {
  for (auto _ : State) {
    State.PauseTiming();
    FreshSession();
    std::remove((Folder() + "database.abs").c_str());
    OpenSessionDatabase(Folder() + "database.abs", true);
    LiveSession.RunType = "R";
    State.ResumeTiming();
    const TCsvProcessResult R = ProcessCsvLines(Lines, Prompts);
    TImportPasses P;
    P.Crossings = P.Sections = P.PitStops = P.Laps = P.RaceRank = true;
    const std::vector<std::string> Log = ApplyImport(P);
    benchmark::DoNotOptimize(R.Processed);
    benchmark::DoNotOptimize(Log.size());
    State.PauseTiming();
    CloseSessionDatabase();
    for (const auto& E : std::filesystem::directory_iterator(Folder())) std::filesystem::remove_all(E.path());
    State.ResumeTiming();
  }
}

void BM_ImportCsvAllPasses(benchmark::State& State) {
  const std::vector<std::string> Lines = BigCsv();
  TNoPrompts Prompts;  // the session type shown is taken: a race
  ImportEachIteration(State, Lines, Prompts);
  State.counters["lines"] = static_cast<double>(Lines.size() - 1);
}
BENCHMARK(BM_ImportCsvAllPasses)->Unit(benchmark::kMillisecond)->Iterations(1);

// A small file naming a late lap: 60 cars each with one row at lap 10,000.
// What it costs should follow its 60 rows, not the lap number (run it alone
// under /usr/bin/time -v for the memory it takes).
void BM_ImportCsvLateLaps(benchmark::State& State) {
  std::vector<std::string> Lines{std::string(kCsvImportHeader)};
  for (int Car = 0; Car < 60; ++Car)
    Lines.push_back("\"" + std::to_string(Car + 1) + "\",\"GT\",\"Driver\",10000,\"1:40.000\",\"" +
                    FormatSeconds(500000.0 + Car, true, 3, '.') + "\",\"Green\",\"Track\"");
  TNoPrompts Prompts;
  size_t Bytes = 0;
  for (const std::string& L : Lines) Bytes += L.size() + 2;
  ImportEachIteration(State, Lines, Prompts);
  State.counters["bytes"] = static_cast<double>(Bytes);
}
BENCHMARK(BM_ImportCsvLateLaps)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_SaveCsvSebring(benchmark::State& State) {
  FreshSession();
  DecodeRecordedFeed(KORVANE_FEEDS_DIR, "2009_Sebring_ALMS_Session_4.txt");
  for (auto _ : State) benchmark::DoNotOptimize(SaveCSV(nullptr, Folder(), false));
}
BENCHMARK(BM_SaveCsvSebring)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
