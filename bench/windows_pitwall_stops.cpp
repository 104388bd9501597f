// The pit stop analysis over 60 cars of 50 laps with 10 stops each: a
// rebuild of its table (run on show and on each option; target under
// 100 ms), a title-click sort of the 600 rows read back in their new order,
// and an offscreen repaint of the window's grid (under a frame, 16 ms).
#include "model/CompetitorRecords.h"
#include "model/LiveCars.h"
#include "model/LiveClasses.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "model/Settings.h"
#include "platform/ui/DbGrid.h"
#include "windows/pitwall/PitStopAnalysisWindow.h"
#include "bench/BenchApp.h"

#include <QApplication>
#include <QPixmap>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

namespace {

// Times the pit stop analysis at three depths over one made-up race held in the global model.
// SeedStops clears and refills those globals, so each benchmark starts from the same 60 cars
// whatever ran before it. Rebuild and sort drive a TPitStopAnalysis with no window, while the
// repaint starts the application, seeds, and then shows a real window.
QApplication& App() { return BenchApp("bench_windows_pitwall_stops", true); }

void SeedStops() {
  LiveCompetitors.clear();
  ClassList.clear();
  TeamCarNumbers.clear();
  TrackData = TTrackData();
  TrackData.ControlLine = TrackData.PitControlLine = "SF";
  TrackData.InLapIndex = 1;
  TrackData.OutLapIndex = 2;
  PitInLineIndex = 1;
  PitOutLineIndex = 0;
  for (int I = 0; I < 60; ++I) {
    TCompetitorInfo C;
    C.Number = std::to_string(I + 1);
    C.ClassName = I % 2 ? "GT" : "P1";
    C.LastName = "Driver" + C.Number;
    C.Laps = 50;
    C.FuelEconomyGreen = 4;
    C.FuelEconomyYellow = 8;
    // Writes 51 records, N = 0 to 50, so the index into LapTimes equals the lap number.
    for (int N = 0; N <= 50; ++N) {
      TLapTimes L;
      // Spreads the times over 90000 to 93999 without random numbers, so every run gets the same
      // field: I = 1, N = 2 gives 90000 + 85 = 90085.
      L.LapTime = 90000 + (N * 37 + I * 11) % 4000;
      L.ElapsedTime = int64_t(N) * 92000 + I * 300;
      L.Rank = 1 + (I + N) % 60;
      L.ClassRank = 1 + (I + N) % 30;
      L.LapStatus = "T";
      L.TrackStatus = N % 9 == 4 ? "Y" : "G";
      L.Driver = N < 25 ? "A" : "B";
      for (int T : {10000, 30000 + I * 10, 31000 + N * 10}) {
        TSectionTimes S;
        S.SectionTime = T;
        L.Sections.push_back(S);
      }
      C.LapTimes.push_back(L);
    }
    for (int D = 0; D < 10; ++D) {
      TSectionTimes S;
      // Puts the stops on laps 4, 9 and so on up to 49, inside the 50 laps run.
      S.Lap = 4 + D * 5;
      S.SectionTime = 24000 + (I * 97 + D * 31) % 6000;
      // Adds the stop to the elapsed time of its lap: car 0's first stop has 4 * 92000 + 0 + 24000
      // = 392000.
      S.ElapsedTime = S.Lap * 92000 + I * 300 + S.SectionTime;
      S.TrackStatus = D % 4 == 3 ? "Y" : "G";
      C.PitStopList.push_back(S);
    }
    LiveCompetitors.push_back(C);
  }
  LiveSession.RunType = "R";
  LiveSession.TrackStatus = "G";
  LiveSession.TimeFactor = 1;
  LiveSession.Decimals = 3;
  LiveSession.TrackLength = 2.0;
}

TPitStopOptions AllCars() {
  TPitStopOptions O;
  O.ShowAll = true;
  return O;
}

void BM_RebuildPitStops600(benchmark::State& State) {
  SeedStops();
  TPitStopAnalysis A;
  const TPitStopOptions O = AllCars();
  for (auto _ : State) {
    // Dropped first so that each pass pays for building the table, not for refreshing the one left
    // by the last pass.
    A.DropTable();
    A.RefreshPitStops(O);
  }
  State.counters["rows"] = double(A.Table()->RecordCount());
}
BENCHMARK(BM_RebuildPitStops600)->Unit(benchmark::kMillisecond);

void BM_SortPitStops600(benchmark::State& State) {
  SeedStops();
  TPitStopAnalysis A;
  A.RefreshPitStops(AllCars());
  TPitStopSort S;
  // Taken after the refresh, which fills the table, and good for the whole loop because nothing
  // below drops it.
  DbTable& T = *A.Table();
  const char* Titles[] = {"TimeLost", "Lap", "PitLane"};
  int K = 0;
  for (auto _ : State) {
    // Takes the titles in turn, so no two passes in a row click the same one.
    const std::string Field = Titles[K++ % 3];
    S.Click(Field);
    ApplyPitStopSort(S, Field, T);
    double Sum = 0;
    // Walks the rows in their new order so that reading them back is timed too; TimeLost is summed
    // whatever the sort field.
    for (T.First(); !T.Eof(); T.Next()) Sum += T.Get("TimeLost").AsFloat();
    benchmark::DoNotOptimize(Sum);
  }
}
BENCHMARK(BM_SortPitStops600)->Unit(benchmark::kMillisecond);

void BM_RepaintPitStops600(benchmark::State& State) {
  App();
  SeedStops();
  TfrmPitStopAnalysis::THooks H;
  const std::string F = std::filesystem::temp_directory_path().string() + "/bench_pitstops/";
  std::filesystem::create_directories(F);
  H.DataFolder = [F] { return F; };
  H.SettingsBase = [F] { return F + "Korvane"; };
  TfrmPitStopAnalysis W(H);
  W.Item("mnuShowAll")->setChecked(true);
  W.resize(1600, 1000);
  W.show();
  QApplication::processEvents();
  W.FormShow();
  QPixmap Picture(W.dbgResults->size());
  for (auto _ : State) {
    W.dbgResults->Invalidate();
    W.dbgResults->render(&Picture);
  }
  State.counters["rows"] = double(W.dbgResults->RowCount() - 1);
}
BENCHMARK(BM_RepaintPitStops600)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
