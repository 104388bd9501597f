// The pit lane monitor at its 500 ms tick: 60 cars, 10 in the pit lane and
// 50 with a completed stop in a race, the list rebuilt and written into the
// grid (UpdatePitLane with its FillGrid; target under 1 ms); and the
// window's grid repainted offscreen (under a frame, 16 ms).
#include "model/CompetitorRecords.h"
#include "model/LiveCars.h"
#include "model/LiveClasses.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "model/Settings.h"
#include "platform/ui/StringGrid.h"
#include "tests/support/TestEnvironment.h"
#include "windows/pitwall/PitLaneMonitorWindow.h"
#include "bench/BenchApp.h"

#include <QApplication>
#include <QPixmap>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

namespace {

// Seeds a green-flag race with cars in and out of the pit lane, then times the monitor's list
// update and its repaint separately. The update benchmark drives TPitLaneMonitor on a plain text
// grid without a window. The repaint benchmark starts the application, shows the real window,
// stops its timer and updates it once, so that the loop redraws an already filled grid. Both rely
// on SeedField, which rebuilds the global car and order lists from empty.
QApplication& App() { return BenchApp("bench_windows_pitwall_pitlane", true); }

void SeedField() {
  LiveCompetitors.clear();
  ClassList.clear();
  PitOrder.assign(1, TScoreboard());
  PositionOrder.assign(1, TScoreboard());
  CombinedOrder.assign(1, TScoreboard());
  for (const char* Name : {"P1", "P2", "GT"}) {
    TClassLeader K;
    K.Name = Name;
    ClassList.push_back(K);
  }
  for (int I = 0; I < 60; ++I) {
    TCompetitorInfo C;
    C.Number = std::to_string(I + 1);
    // True for I = 0, 6, 12 up to 54, which gives the 10 cars in the lane.
    const bool InLane = I % 6 == 0;
    C.Status = InLane ? "In Pit" : "Active";
    C.ClassIndex = I % 3;
    C.ClassName = ClassList[size_t(I % 3)].Name;
    // Cars of one class are three apart, so I = 1, 4 and 7 get class ranks 1, 2 and 3.
    C.ClassRank = I / 3 + 1;
    C.Rank = I + 1;
    C.GapOnTrack = 800 + (I * 137) % 3000;
    C.Laps = 40;
    C.LastPitLap = 30;
    C.TrackPosition = I + 1;
    C.Live.LastLineName = InLane ? "PI" : "SF";
    C.Live.LastLineFlag = "G";
    C.Live.LastLineElapsed = 3600000 - I * 1000;
    TSectionTimes S;
    S.StartElapsed = 3000000 + I * 1000;
    // A car still in the lane has a start but no end for its stop. For the others the end is 31000
    // after the start: I = 7 goes from 3007000 to 3038000.
    if (!InLane) {
      S.EndElapsed = S.StartElapsed + 31000;
      S.ElapsedTime = S.EndElapsed;
      // The stop time lies just above the MinimumRequiredTime of 30000 set below.
      S.SectionTime = 31000;
    }
    C.PitStopList.push_back(S);
    LiveCompetitors.push_back(C);
    PositionOrder.push_back({I, 0});
    CombinedOrder.push_back({I, 0});
    // Only cars in the lane join PitOrder, which ends with 11 entries, the default one at index 0
    // included.
    if (InLane) PitOrder.push_back({I, 0});
  }
  for (size_t K = 0; K < ClassList.size(); ++K) ClassList[K].LeaderIndex = int32_t(K);
  LiveSession.RunType = "R";
  LiveSession.TrackStatus = "G";
  LiveSession.ElapsedSeconds = 3600;
  LiveSession.TimeFactor = 1;
  LiveSession.Decimals = 3;
  PitInLineIndex = 1;
  PitOutLineIndex = 2;
  MinimumRequiredTime = 30000;
  PitBoxToPitOutTime = 8000;
}

std::string Folder() {
  // The closing slash matters, as callers append a file name directly to this path.
  const std::string F = std::filesystem::temp_directory_path().string() + "/bench_pitlane/";
  std::filesystem::create_directories(F);
  return F;
}

void BM_UpdatePitLane60(benchmark::State& State) {
  SeedField();
  TOrderTextGrid Grid;
  TPitLaneMonitor M(Grid, Folder() + "PitLaneMonitor.fields");
  // Answers true for every class name, and is set before ppmMenuPopup is called by hand below.
  M.ClassItemDefault = [](const std::string&) { return true; };
  M.ppmMenuPopup();
  M.UpdateTitles(false);
  for (auto _ : State) {
    M.UpdatePitLane();
    benchmark::DoNotOptimize(Grid.Cell(12, 30));
  }
  State.counters["rows"] = double(M.PitLaneList.size() - 1);
}
BENCHMARK(BM_UpdatePitLane60)->Unit(benchmark::kMicrosecond);

void BM_RepaintPitLane60(benchmark::State& State) {
  App();
  SeedField();
  TfrmPitLaneMonitor::THooks H;
  const std::string F = Folder();
  H.DataFolder = [F] { return F; };
  TfrmPitLaneMonitor W(H);
  // Without this, a timer tick during event processing could add updates besides the single call
  // below.
  W.tmrUpdate.stop();
  W.resize(900, 1400);
  W.show();
  QApplication::processEvents();
  W.Core().UpdatePitLane();
  // Taken after the window is shown and its events handled, so the picture has the grid's laid-out
  // size.
  QPixmap Picture(W.sgdResults->size());
  for (auto _ : State) {
    W.sgdResults->Invalidate();
    W.sgdResults->render(&Picture);
  }
  State.counters["rows"] = double(W.sgdResults->RowCount() - 1);
}
BENCHMARK(BM_RepaintPitLane60)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
