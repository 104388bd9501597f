// The main window's costs: start-up from the creation to the first display
// tick, one display update with the status grid and empty later steps, an
// announcement into a list of 100,000 lines, and the shut-down with the
// session snapshot of a 60-car race.
#include "SyntheticRace.h"
#include "app/window/AnnouncementList.h"
#include "app/window/MainWindow.h"
#include "common/DataFolder.h"
#include "platform/ui/QtPrompts.h"
#include "store/SessionDatabase.h"
#include "tests/support/ScriptedPrompts.h"
#include "tests/support/TestEnvironment.h"
#include "bench/BenchMainWindow.h"

#include <QApplication>
#include <QListView>
#include <QTest>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

namespace {

// The window benches below take their Setup from one of these, built before the timed loop, and
// create TfrmMainWindow from it. Start-up and shut-down need a new window for each pass and pause
// the clock around the steps that are not to count, while the display bench keeps one window for
// its whole run. Session data is written under FeedBufferLock, in a block that frees the lock
// before the timed work.
struct TBenchWindow : TBenchMainWindowSetup {
  TBenchWindow() : TBenchMainWindowSetup("bench_shell_window") {}
};

void BM_StartupToFirstDisplayTick(benchmark::State& State) {
  TBenchWindow B;
  for (auto _ : State) {
    TfrmMainWindow Main(B.Setup);
    Main.resize(1280, 800);
    Main.show();
    (void)QTest::qWaitForWindowExposed(&Main);
    Main.triggerUpdateDisplays();
    State.PauseTiming();
    Main.close();
    CloseSessionDatabase();
    State.ResumeTiming();
  }
}
// The count is fixed at five because each pass builds a whole window; otherwise the library would
// pick the number itself.
BENCHMARK(BM_StartupToFirstDisplayTick)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_UpdateDisplays(benchmark::State& State) {
  TBenchWindow B;
  TfrmMainWindow Main(B.Setup);
  Main.resize(1280, 800);
  Main.show();
  (void)QTest::qWaitForWindowExposed(&Main);
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    MakeSyntheticSession(60, 4);
    LiveSession.SessionLaps = 50;
    LiveSession.StatusText = "In Progress";
  }
  for (auto _ : State) Main.UpdateDisplays();
  Main.close();
  CloseSessionDatabase();
}
BENCHMARK(BM_UpdateDisplays)->Unit(benchmark::kMicrosecond);

void BM_AddAnnouncementAt100000(benchmark::State& State) {
  BenchApp("bench_shell_window", false);
  TAnnouncementModel Model;
  QListView View;
  View.setUniformItemSizes(true);  // as the main window sets it
  View.setLayoutMode(QListView::Batched);
  View.setModel(&Model);
  View.resize(800, 100);
  // Filled before the loop, so these lines cost nothing in the figure.
  for (int I = 0; I < 100000; ++I) Model.AddLine("Line " + std::to_string(I));
  View.show();
  for (auto _ : State) {
    Model.AddLine("Race control: car 7 drive-through penalty");
    // Adding a line may only post layout and paint events; running them here counts them with the
    // line that caused them.
    QApplication::processEvents();
  }
}
BENCHMARK(BM_AddAnnouncementAt100000)->Unit(benchmark::kMicrosecond);

void BM_ShutDownWith60CarSnapshot(benchmark::State& State) {
  TBenchWindow B;
  for (auto _ : State) {
    State.PauseTiming();
    // Held by pointer so that the destructor can run at the reset below, with the clock stopped; a
    // plain local would be destroyed at the end of the body, with it running.
    auto Main = std::make_unique<TfrmMainWindow>(B.Setup);
    Main->show();
    (void)QTest::qWaitForWindowExposed(Main.get());
    {
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      MakeSyntheticSession(60, 4);
      RunSyntheticLaps(20);
    }
    Main->Core().SessionSeen = true;
    State.ResumeTiming();
    Main->close();
    State.PauseTiming();
    Main.reset();
    // The clock has to run again here, since the next pass opens with PauseTiming, which needs a
    // running timer.
    State.ResumeTiming();
  }
}
BENCHMARK(BM_ShutDownWith60CarSnapshot)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
