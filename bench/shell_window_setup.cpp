// The setup dialog's load of the General, Session Results and Live
// Sections pages from their owners (run after every option change while the
// dialog shows), in the real main window over a 60-car race, the widgets
// brought up to date included; and one option change through a box.
#include "SyntheticRace.h"
#include "app/popups/ShellWindows.h"
#include "app/window/MainWindow.h"
#include "common/DataFolder.h"
#include "platform/ui/QtPrompts.h"
#include "store/SessionDatabase.h"
#include "tests/support/TestEnvironment.h"
#include "windows/frame/host/LayoutWidget.h"
#include "windows/setup/SetupWindow.h"
#include "bench/BenchMainWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QTest>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

namespace {

struct TBenchSetup : TBenchMainWindowSetup {
  TBenchSetup() : TBenchMainWindowSetup("bench_shell_window_setup") {
    Main = std::make_unique<TfrmMainWindow>(Setup);
    Main->resize(1280, 800);
    Main->show();
    (void)QTest::qWaitForWindowExposed(Main.get());
    {
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      MakeSyntheticSession(60, 4);
      RunSyntheticLaps(20);
    }
    if (QAction* A = Main->Item("mnuConfiguration")) A->trigger();
    auto* L = dynamic_cast<TLayoutWidget*>(Main->Windows().Registry.Window("TfrmSetup"));
    Dialog = L ? qobject_cast<TfrmSetup*>(L->Widget()) : nullptr;
  }
  ~TBenchSetup() {
    if (Dialog) Dialog->hide();
    Main->close();
    Main.reset();
    CloseSessionDatabase();
  }
  std::unique_ptr<TfrmMainWindow> Main;
  TfrmSetup* Dialog = nullptr;
};

void BM_SetupRefreshSettings(benchmark::State& State) {
  TBenchSetup B;
  if (!B.Dialog) {
    State.SkipWithError("no setup dialog");
    return;
  }
  for (auto _ : State) B.Dialog->Core().RefreshSettings();
}
BENCHMARK(BM_SetupRefreshSettings)->Unit(benchmark::kMicrosecond);

// A box clicked: the item set, the main window's option handler (which
// reloads the dialog) and the displays.
void BM_SetupOptionChange(benchmark::State& State) {
  TBenchSetup B;
  auto* Box = B.Dialog ? qobject_cast<QCheckBox*>(B.Dialog->ControlWidget("ckShadeRows")) : nullptr;
  if (!Box) {
    State.SkipWithError("no setup dialog");
    return;
  }
  for (auto _ : State) Box->click();
}
BENCHMARK(BM_SetupOptionChange)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
