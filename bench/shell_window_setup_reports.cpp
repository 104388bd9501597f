// The re-sync of the setup dialog's split analysis sub-tab (its owner runs
// it after every option click), in the real main window over a 60-car race
// with 20 classes and 10 driver ratings in the window's sub-menus: the
// boxes loaded, the popup's rebuild of its sub-menus, both lists filled and
// the widgets brought up to date.
#include "SyntheticRace.h"
#include "app/popups/ShellWindows.h"
#include "app/window/MainWindow.h"
#include "bench/BenchMainWindow.h"
#include "model/ClassRecords.h"
#include "model/LiveClasses.h"
#include "store/SessionDatabase.h"
#include "windows/frame/AnalysisWindow.h"
#include "windows/frame/host/LayoutWidget.h"
#include "windows/setup/ReportTabs.h"
#include "windows/setup/SetupWindow.h"

#include <QApplication>
#include <QTest>

#include <benchmark/benchmark.h>

namespace {

struct TBenchReports : TBenchMainWindowSetup {
  TBenchReports() : TBenchMainWindowSetup("bench_shell_window_setup_reports") {
    Main = std::make_unique<TfrmMainWindow>(Setup);
    Main->resize(1280, 800);
    Main->show();
    (void)QTest::qWaitForWindowExposed(Main.get());
    {
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      MakeSyntheticSession(60, 4);
      RunSyntheticLaps(20);
      ClassList.clear();
      for (int I = 0; I < 20; ++I) {
        TClassLeader C;
        C.Name = "Class " + std::to_string(I + 1);
        ClassList.push_back(C);
      }
    }
    auto* L = dynamic_cast<TLayoutWidget*>(Main->Windows().Registry.Window("TfrmSetup"));
    Dialog = L ? qobject_cast<TfrmSetup*>(L->Widget()) : nullptr;
    auto* F = dynamic_cast<TLayoutWidget*>(Main->Windows().Registry.Window("TF1"));
    F1 = F ? dynamic_cast<TAnalysisWindow*>(F->Widget()) : nullptr;
    if (F1) {
      const TMenuItem Ratings = F1->Menus().Find("mnuRatings");
      for (int I = 0; I < 10; ++I)
        F1->Menus().AddItem(Ratings, "mnuBenchRating" + std::to_string(I), "Rating " + std::to_string(I), true);
    }
    if (Dialog) Dialog->show();
    Pages = Dialog ? ReportPagesOf(*Dialog) : nullptr;
  }
  ~TBenchReports() {
    if (Dialog) Dialog->hide();
    Main->close();
    Main.reset();
    CloseSessionDatabase();
  }
  std::unique_ptr<TfrmMainWindow> Main;
  TfrmSetup* Dialog = nullptr;
  TAnalysisWindow* F1 = nullptr;
  TReportPages* Pages = nullptr;
};

void BM_SetupReportsResyncF1(benchmark::State& State) {
  TBenchReports B;
  if (!B.Pages || !B.F1) {
    State.SkipWithError("no report page or split analysis window");
    return;
  }
  for (auto _ : State) B.Pages->Tabs().Show("tabF1");
  State.counters["classes"] = double(B.Pages->Tabs().Control("lstF1Classes").Entries.size());
  State.counters["ratings"] = double(B.Pages->Tabs().Control("lstF1DriverRatings").Entries.size());
}
BENCHMARK(BM_SetupReportsResyncF1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
