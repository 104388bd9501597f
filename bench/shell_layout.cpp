// Layout templates and the window manager: the load and the save of a
// template naming 5 scoreboards, 3 extra maps and 3 graph windows
// (registered stand-ins that keep a few settings each), and one drawing of
// the window manager's desktop picture with 20 windows on screen.
#include "app/layout/LayoutFiles.h"
#include "app/layout/TemplateSettings.h"
#include "app/layout/WindowRegistry.h"
#include "app/popups/WindowManager.h"
#include "platform/ini/IniFile.h"
#include "tests/app/layout/FakeWindows.h"
#include "tests/support/TestEnvironment.h"
#include "bench/BenchApp.h"

#include <QApplication>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

namespace {

QApplication& App() { return BenchApp("bench_shell_layout", false, false); }

// Writes 30 column titles for each of the 5 scoreboards, 150 strings in all; maps and graphs get
// just their counts. UpdateFile comes before the return because the callers open the file anew by
// its path.
std::string TemplateFile() {
  const std::string Dir = TestRootFolder() + "/bench_layout";
  std::filesystem::create_directories(Dir);
  const std::string File = Dir + "/korvane_RaceRoad.ini";
  IniFile Ini(File);
  Ini.WriteInteger("Application", "TimingWindows", 5);
  Ini.WriteInteger("Application", "Maps", 3);
  Ini.WriteInteger("Application", "Graphs", 3);
  for (int I = 0; I < 5; ++I)
    for (int K = 0; K < 30; ++K)
      Ini.WriteString("TimingWindow_" + std::to_string(I), "Col_" + std::to_string(K), "Title " + std::to_string(K));
  Ini.UpdateFile();
  return File;
}

void BM_LoadTemplate(benchmark::State& State) {
  const std::string File = TemplateFile();
  TFakeRegistry F;
  F.Single("PrimaryTrackMap", true, true);
  TLayoutActions A;
  A.ShowBestMap = [&F](const std::string& Class) {
    if (!F.R.Window(Class)) F.Single(Class);
  };
  for (auto _ : State) {
    // Opened inside the loop, so reading the file is part of the measured load.
    const IniFile Ini(File);
    // The lambda holds a reference to this pass's Ini, while A outlives it; it must be set again
    // on each pass before the windows are loaded.
    A.ScoreboardSettings = [&Ini]() -> const IniFile& { return Ini; };
    TTemplateSettings Values;
    ReadTemplateSettings(Ini, true, 1, Values);
    ReadTemplateMapFiles(Ini, [] { return std::string("/nonexistent/Maps"); }, Values);
    benchmark::DoNotOptimize(TemplateResultsColumns(Ini, {}));
    benchmark::DoNotOptimize(TemplateLiveSectionsColumns(Ini, {}));
    LoadTemplateWindows(F.R, Ini, File, A);
    // Keeps the log from growing from pass to pass.
    F.Log.clear();
    benchmark::DoNotOptimize(F.R.List(TWindowList::Scoreboards).size());
  }
}
BENCHMARK(BM_LoadTemplate)->Unit(benchmark::kMillisecond);

void BM_SaveTemplate(benchmark::State& State) {
  const std::string File = TemplateFile();
  TFakeRegistry F;
  F.Single("PrimaryTrackMap", true, true);
  {
    // Loads the windows once, outside the timing, so that the registry has something to save. The
    // block ends this reader, and the lambda that refers to it, before the loop opens the same
    // file for writing.
    const IniFile Ini(File);
    TLayoutActions A;
    A.ScoreboardSettings = [&Ini]() -> const IniFile& { return Ini; };
    LoadTemplateWindows(F.R, Ini, File, A);
  }
  for (auto _ : State) {
    IniFile Ini(File);
    WriteTemplateSettings(Ini, TTemplateSettings{}, true);
    WriteTemplateColumns(Ini, "SessionResults", std::vector<TLayoutColumn>(14, {"Title", 40}));
    WriteTemplateColumns(Ini, "LiveSections", std::vector<TLayoutColumn>(12, {"Title", 40}));
    SaveTemplateWindows(F.R, Ini, File, {});
    // Inside the loop, so that writing the file out counts towards the save.
    Ini.UpdateFile();
    F.Log.clear();
  }
}
BENCHMARK(BM_SaveTemplate)->Unit(benchmark::kMillisecond);

void BM_WindowManagerDrawing(benchmark::State& State) {
  App();
  TfrmWindowManager Manager(nullptr);
  // Leaves the refreshes to the loop below, without extra ones from the timer.
  Manager.tmrRefreshDisplay->stop();
  // Two fixed screens side by side, 3840 pixels wide together, so the picture does not depend on
  // the machine's own monitors.
  Manager.Monitors = [] { return std::vector<TScreenRect>{{0, 0, 1920, 1080}, {1920, 0, 1920, 1080}}; };
  Manager.show();
  std::vector<std::unique_ptr<QWidget>> Windows;
  for (int I = 0; I < 20; ++I) {
    Windows.push_back(std::make_unique<QWidget>(nullptr, Qt::Tool));
    Windows.back()->setObjectName(QString("frmWindow%1").arg(I));
    Windows.back()->setGeometry(50 + 150 * I, 100 + 30 * I, 400, 300);
    Windows.back()->show();
  }
  // Lets Qt handle the pending show events before the first timed refresh.
  QApplication::processEvents();
  for (auto _ : State) {
    Manager.RefreshDisplay();
    benchmark::DoNotOptimize(Manager.ThumbCount());
  }
  State.counters["windows"] = Manager.ThumbCount();
}
BENCHMARK(BM_WindowManagerDrawing)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
