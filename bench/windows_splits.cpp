// The split analysis over an hour of a generated endurance race (60 cars in
// 3 classes, 20 sections): a best-splits refresh of the table followed by the
// grid's texts, as after every lap (target under 5 ms), and the same by
// driver; the averages and the database mode over the same hour stored in a
// session database (one section log query per row and section); and the
// trap speeds of 60 cars over 6 traps with "Include Invalidated Laps" over
// 300 laps each, a refresh with the grid's texts (target under 10 ms).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "feeds/record/RecordDecoder.h"
#include "model/FeedBuffer.h"
#include "model/LiveModel.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "model/ModelView.h"
#include "model/SessionLogs.h"
#include "store/SessionDatabase.h"
#include "store/SessionLogs.h"
#include "tools/feed-sim/RaceGenerator.h"
#include "windows/splits/core/SplitAnalysis.h"
#include "windows/splits/core/TrapSpeeds.h"

namespace {

// Times two analyses, section splits and trap speeds, each as a refresh plus the filling of the
// grid's texts. Generated race logs go through the real record decoder into the global model, with
// the session database attached only for the averages and database modes. Every benchmark resets
// the model before decoding, so none depends on which ran before. Decoding holds FeedBufferLock
// and the measured loops take a TModelReadGuard for each pass.
void DecodeRace(bool IntoDatabase) {
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  // Closes what an earlier benchmark left open, so a run without the database does not write to
  // it.
  CloseSessionDatabase();
  ResetLiveModel();
  ResetSessionInfo();
  // Leaves exactly one empty board in each order, whatever the last race put there.
  PositionOrder.assign(1, TScoreboard());
  BestLapOrder.assign(1, TScoreboard());
  LiveSession.TimeFactor = 1;
  if (IntoDatabase) {
    const std::string Dir = std::filesystem::temp_directory_path().string() + "/korvane_bench_splits/";
    std::filesystem::create_directories(Dir);
    std::filesystem::remove(Dir + "Race.abs");
    OpenSessionDatabase(Dir + "Race.abs", true);
    // Connected before the decoding below, so that the race's log rows reach the database as they
    // are decoded.
    ConnectSessionLogs(StoreSessionLogs());
  }
  std::string Buffer = RaceLogText(EnduranceRaceOptions(1.0));
  TRMON Decoder;
  Decoder.CreateFilters(std::string());
  // Starts at 0 so the loop is entered; it ends when the decoder returns -1 or no more than 4
  // pending remain.
  int32_t Result = 0;
  while (Decoder.PendingLength(Buffer) > 4 && Result != -1) Result = Decoder.ProcessInput(Buffer);
}

// Shared body of the four split benchmarks, which differ only in these flags. Average or Database
// makes DecodeRace store the race as well; with both false the analysis works from the model in
// memory.
void Run(benchmark::State& State, bool ByDrivers, bool Average = false, bool Database = false) {
  DecodeRace(Average || Database);
  TSplitAnalysis A;
  A.SessionDb = SessionDatabase;
  A.Checks.AverageTimes = Average;
  A.Checks.UseDatabase = Database;
  A.AverageCount = 0.5;
  A.JoinDatabaseCars();
  A.Checks.ShowAll = true;
  A.Checks.ExcludeOtherClasses = false;
  A.Checks.ShowByDrivers = ByDrivers;
  {
    // The first showing, with true, is done once outside the timing; the loop repeats it with
    // false, as a later refresh.
    TModelReadGuard G;
    A.FormShow(G.View(), true);
  }
  size_t Rows = 0;
  for (auto _ : State) {
    // One guard covers both the refresh and the fill, so the texts come from the same model state
    // as the table.
    TModelReadGuard G;
    A.FormShow(G.View(), false);
    const TSplitGrid Grid = A.FillGrid(G.View());
    Rows = Grid.Cells.size();
    benchmark::DoNotOptimize(Rows);
  }
  State.counters["rows"] = double(Rows);
  State.counters["columns"] = double(A.Titles.size());
}

// The race's track record with six quarter-mile traps over its sections'
// lines.
std::string WithSixTraps(const std::string& Text) {
  std::istringstream In(Text);
  std::string Out, Line;
  while (std::getline(In, Line)) {
    // Cuts the carriage return so it does not end up in the last field; each line gets "\r\n" back
    // at the end.
    if (!Line.empty() && Line.back() == '\r') Line.pop_back();
    if (Line.rfind("$T,", 0) == 0) {
      std::vector<std::string> F;
      std::string Cur;
      // The added comma closes the last field, which would otherwise stay in Cur. Quotes get no
      // special treatment, so the fields up to the section groups must hold no commas of their
      // own.
      for (char C : Line + ",") {
        if (C == ',') {
          F.push_back(Cur);
          Cur.clear();
        } else {
          Cur += C;
        }
      }
      const int Count = std::stoi(F[4]);
      std::string Added;
      for (int T = 0; T < 6; ++T) {
        // Section groups are four fields long and start at field 5. The remainder reuses sections
        // when there are fewer than six: with a Count of 3, T = 4 gives G = 5 + 4 * 1 = 9, so
        // fields 10 and 11 are copied.
        const size_t G = 5 + 4 * static_cast<size_t>(T % Count);
        // 15840 is the quarter mile in inches, 1320 feet * 12.
        Added += ",\"SP" + std::to_string(T + 1) + "\"," + F[G + 1] + "," + F[G + 2] + ",15840";
      }
      // The count has to cover the appended groups too: 3 sections become 9.
      F[4] = std::to_string(Count + 6);
      Line.clear();
      for (size_t I = 0; I < F.size(); ++I) Line += (I ? "," : "") + F[I];
      Line += Added;
    }
    Out += Line + "\r\n";
  }
  return Out;
}

// Decodes its own race of 60 cars and 300 laps instead of calling DecodeRace, because the track
// record must be given its traps before the decoder sees it.
void BM_TrapSpeedsInvalidatedLapsRefreshAndFill(benchmark::State& State) {
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    CloseSessionDatabase();
    ResetLiveModel();
    ResetSessionInfo();
    PositionOrder.assign(1, TScoreboard());
    BestLapOrder.assign(1, TScoreboard());
    LiveSession.TimeFactor = 1;
    TRaceOptions O;
    O.Cars = 60;
    O.Laps = 300;
    O.Sections = 3;
    O.PaceFactor = 0.3;
    std::string Buffer = WithSixTraps(RaceLogText(O));
    TRMON Decoder;
    Decoder.CreateFilters(std::string());
    int32_t Result = 0;
    while (Decoder.PendingLength(Buffer) > 4 && Result != -1) Result = Decoder.ProcessInput(Buffer);
  }
  TTrapSpeeds T;
  T.Checks.ShowAll = true;
  T.Checks.ExcludeOtherClasses = false;
  T.Checks.IncludeInvalidatedLaps = true;
  {
    TModelReadGuard G;
    T.FormShow(G.View(), true);
  }
  size_t Rows = 0;
  for (auto _ : State) {
    TModelReadGuard G;
    T.FormShow(G.View(), false);
    const TTrapGrid Grid = T.FillGrid(G.View());
    Rows = Grid.Cells.size();
    benchmark::DoNotOptimize(Rows);
  }
  State.counters["rows"] = double(Rows);
  State.counters["traps"] = double(T.Layout.Traps.size());

  size_t Laps = 0;
  {
    TModelReadGuard G;
    // Takes the longest lap list of all cars, so the report shows how many laps were really
    // decoded.
    for (const TCompetitorInfo& C : G.View().ViewCompetitors()) Laps = std::max(Laps, C.LapTimes.size());
  }
  State.counters["laps"] = double(Laps);
}

void BM_BestSplitsRefreshAndFill(benchmark::State& State) { Run(State, false); }
void BM_DriversRefreshAndFill(benchmark::State& State) { Run(State, true); }
void BM_AverageRefreshAndFill(benchmark::State& State) { Run(State, false, true); }
void BM_DatabaseRefreshAndFill(benchmark::State& State) { Run(State, false, false, true); }

}  // namespace

BENCHMARK(BM_BestSplitsRefreshAndFill)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DriversRefreshAndFill)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AverageRefreshAndFill)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DatabaseRefreshAndFill)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TrapSpeedsInvalidatedLapsRefreshAndFill)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
