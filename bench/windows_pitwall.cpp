// The running order at a crossing under caution: 60 cars, a frozen order of
// 60 and "Gap2Us" on, rebuilt and written into the grid (UpdateRunningOrder
// with its FillGrid; it runs at every crossing, so the figure to keep is
// under 1 ms); and the window's grid of 60 rows repainted offscreen (under a
// frame, 16 ms).
#include "model/CompetitorRecords.h"
#include "model/LiveCars.h"
#include "model/LiveClasses.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveView.h"
#include "platform/ui/StringGrid.h"
#include "tests/support/TestEnvironment.h"
#include "windows/pitwall/RunningOrderWindow.h"
#include "bench/BenchApp.h"

#include <QApplication>
#include <QPixmap>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

namespace {

// Seeds the live field and a frozen order, then times the running order's update and its repaint
// separately. The update benchmark drives TRunningOrder on a plain TOrderTextGrid with no window,
// so it does not call App. The repaint benchmark needs the application first, then a shown window
// and one update to fill the grid it draws. FrozenField reads the cars that SeedField creates, so
// SeedField must run before it.
QApplication& App() { return BenchApp("bench_windows_pitwall", true); }

// 60 cars in three classes under yellow, the safety car at position 20, a
// team car at 30.
void SeedField() {
  LiveCompetitors.clear();
  ClassList.clear();
  CombinedOrder.assign(1, TScoreboard());
  for (const char* Name : {"P1", "P2", "GT"}) {
    TClassLeader K;
    K.Name = Name;
    ClassList.push_back(K);
  }
  for (int I = 0; I < 60; ++I) {
    TCompetitorInfo C;
    C.Number = I == 19 ? "SC" : std::to_string(I + 1);
    // Matches I = 5, 22, 39 and 56, so four cars are in the pits.
    C.Status = I % 17 == 5 ? "IN PIT" : "Active";
    C.ClassIndex = I % 3;
    C.ClassName = ClassList[size_t(I % 3)].Name;
    // Spreads the gaps from 800 to at most 3799 without a regular step: I = 30 gives 800 + 4110 %
    // 3000 = 1910.
    C.GapOnTrack = 800 + (I * 137) % 3000;
    // The first twenty cars have 40 laps, the next twenty 39 and the last twenty 38.
    C.Laps = 40 - I / 20;
    C.CurrentLap = C.Laps + 1;
    C.LapTime = 100000;
    C.TrackPosition = I + 1;
    C.Live.LastLineName = "SF";
    C.Live.LastLineFlag = "Y";
    C.Live.LastLineElapsed = 3600000 - I * 1000;
    LiveCompetitors.push_back(C);
    CombinedOrder.push_back({I, 0});
  }
  // Classes were dealt out by I % 3, so cars 0, 1 and 2 are the first of their classes and the
  // class index is also the leader's car index.
  for (size_t K = 0; K < ClassList.size(); ++K) ClassList[K].LeaderIndex = int32_t(K);
  // The copy must follow the loop above, or ClassLeaders would lack the leader indexes.
  ClassLeaders = ClassList;
  TeamCarIndex = 29;
  // Index 29 counts from zero and is the car numbered 30; the copy needs the filled car list.
  TeamCarInfo = LiveCompetitors[29];
  LiveSession.RunType = ViewSession.RunType = "R";
  LiveSession.TrackStatus = ViewSession.TrackStatus = "Y";
  ViewSession.ElapsedSeconds = 3600;
  ViewSession.TimeFactor = 1;
}

TRunningOrderArray FrozenField() {
  TRunningOrderArray F(1);
  // Counts down, so the frozen order is the live one reversed: car 60 gets position 1, the safety
  // car at index 19 gets 41 and car 1 gets 60.
  for (int I = 59; I >= 0; --I) {
    TRunningOrderDetail D;
    D.Nr = LiveCompetitors[size_t(I)].Number;
    D.Line = "SF";
    D.Status = "T";
    D.Position = 60 - I;
    F.push_back(D);
  }
  return F;
}

std::string Folder() {
  const std::string F = std::filesystem::temp_directory_path().string() + "/bench_pitwall/";
  std::filesystem::create_directories(F);
  return F;
}

void BM_UpdateRunningOrder60(benchmark::State& State) {
  SeedField();
  TOrderTextGrid Grid;
  TRunningOrder RO(Grid, Folder() + "RunningOrder.fields");
  // There is no window to ask, so the host simply reports itself visible.
  RO.Host.Visible = [] { return true; };
  RO.SetChecked("mnuGap2Us", true);
  RO.SetChecked("mnuPostPitCar", true);
  RO.FrozenOrder = FrozenField();
  RO.UpdateTitles(false);
  for (auto _ : State) {
    RO.UpdateRunningOrder();
    benchmark::DoNotOptimize(Grid.Cell(7, 30));
  }
  State.counters["rows"] = double(RO.LiveOrder.size() - 1);
}
BENCHMARK(BM_UpdateRunningOrder60)->Unit(benchmark::kMicrosecond);

void BM_RepaintRunningOrder60(benchmark::State& State) {
  App();
  SeedField();
  TfrmRunningOrder::THooks H;
  const std::string F = Folder();
  H.DataFolder = [F] { return F; };
  TfrmRunningOrder W(H);
  W.Core().SetChecked("mnuGap2Us", true);
  W.Core().FrozenOrder = FrozenField();
  W.resize(900, 1400);
  W.show();
  QApplication::processEvents();
  // Fills the grid once outside the loop, so that the repaints draw the full field.
  W.Core().UpdateRunningOrder();
  // The size is taken after the window has been shown and its events handled, so it is the
  // laid-out size of the grid.
  QPixmap Picture(W.sgdResults->size());
  for (auto _ : State) {
    W.sgdResults->Invalidate();
    W.sgdResults->render(&Picture);
  }
  State.counters["rows"] = double(W.sgdResults->RowCount() - 1);
}
BENCHMARK(BM_RepaintRunningOrder60)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
