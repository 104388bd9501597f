// The split analysis window in the real main window over half an hour of a
// generated endurance race (60 cars in 3 classes, 20 sections): the refresh
// the display cycle runs while the window is shown (the table, the grid's
// texts, the widths and the colours the paint reads), and one repaint of
// the whole window at 1600 x 1000, each without and with the heat map. Both
// are meant to stay within a frame (16 ms).
#include <QApplication>
#include <QTest>

#include <benchmark/benchmark.h>

#include <mutex>

#include "app/popups/ShellWindows.h"
#include "bench/BenchMainWindow.h"
#include "feeds/record/RecordDecoder.h"
#include "model/FeedBuffer.h"
#include "model/LiveModel.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "platform/ui/StringGrid.h"
#include "store/SessionDatabase.h"
#include "tools/feed-sim/RaceGenerator.h"
#include "windows/frame/host/LayoutWidget.h"
#include "windows/splits/SplitAnalysisWindow.h"

namespace {

struct TSplitsBench : TBenchMainWindowSetup {
  TSplitsBench() : TBenchMainWindowSetup("bench_windows_splits_window"), Main(Setup) {
    Main.resize(1280, 800);
    Main.show();
    (void)QTest::qWaitForWindowExposed(&Main);
    {
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      std::string Buffer = RaceLogText(EnduranceRaceOptions(0.5));
      TRMON Decoder;
      Decoder.CreateFilters(std::string());
      int32_t Result = 0;
      while (Decoder.PendingLength(Buffer) > 4 && Result != -1) Result = Decoder.ProcessInput(Buffer);
    }
    auto* L = dynamic_cast<TLayoutWidget*>(Main.Windows().Registry.Window("TF1"));
    F1 = static_cast<TF1*>(L->Widget());
    F1->show();
    F1->resize(1600, 1000);
    (void)QTest::qWaitForWindowExposed(F1);
    QApplication::processEvents();
  }
  ~TSplitsBench() {
    Main.close();
    CloseSessionDatabase();
  }
  TfrmMainWindow Main;
  TF1* F1 = nullptr;
};

// Arg 1: with "Heat Map" on, whose colours the fill copies for the paint.
void BM_F1DisplayCycleRefresh(benchmark::State& State) {
  TSplitsBench B;
  if (State.range(0)) B.F1->MenuClick("mnuHeatMap");
  for (auto _ : State) B.F1->Rebuild(false);
  State.counters["rows"] = B.F1->sgdResults->RowCount();
  State.counters["columns"] = B.F1->sgdResults->ColCount();
}
BENCHMARK(BM_F1DisplayCycleRefresh)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_F1Repaint(benchmark::State& State) {
  TSplitsBench B;
  if (State.range(0)) B.F1->MenuClick("mnuHeatMap");
  B.F1->Rebuild(false);
  for (auto _ : State) B.F1->sgdResults->Viewport()->repaint();
}
BENCHMARK(BM_F1Repaint)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
