// One repaint of a scoreboard's two 30-row grids offscreen (a road-course
// "INDY" qualifying of 60 cars): position markers, tyre cells and engine
// pictures drawn through the cell looks and the grid's delegate.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <filesystem>
#include <mutex>

#include "bench/SyntheticRace.h"
#include "model/FeedBuffer.h"
#include "model/LiveCars.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "model/LiveView.h"
#include "model/Orders.h"
#include "platform/ui/StringGrid.h"
#include "windows/scoreboards/ScoreboardWindow.h"

namespace {

// Times the drawing of a scoreboard's two grids into one image, leaving the board's updates
// outside the loop. The model is prepared first under FeedBufferLock and copied to ViewSession;
// then the window is shown, given its columns and updated twice, with the event queue run in
// between. The application must exist before the window, and the engine picture is on disk before
// the board is built.
QApplication* App() {
  // Static because QApplication keeps references to argc and argv, which must live as long as it
  // does.
  static int argc = 1;
  static char name[] = "bench_windows_scoreboards_paint";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    // Has to come before the constructor, which is where Qt picks its platform plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QApplication(argc, argv);
  }();
  return app;
}

void BM_ScoreboardPaintTwoGrids(benchmark::State& State) {
  App();
  MakeSyntheticSession(60, 4);
  RunSyntheticLaps(10);
  const std::filesystem::path Folder = std::filesystem::temp_directory_path() / "korvane_bench_scoreboard";
  std::filesystem::create_directories(Folder / "images");
  QImage Engine(24, 12, QImage::Format_ARGB32);
  Engine.fill(Qt::darkRed);
  Engine.save(QString::fromStdString((Folder / "images" / "V8.png").string()));
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    LiveSession.RunType = "Q";
    LiveSession.Series = "INDY";
    TrackData.OvalTrack = false;
    // Matches the name of the picture saved above, V8.png.
    for (TCompetitorInfo& C : LiveCompetitors) C.Engine = "V8";
    BuildOverallScoreboard();
    // Copied last, so the view carries the run type and series set above.
    ViewSession = LiveSession;
  }
  TAnalysisHooks Hooks;
  const std::string Data = Folder.string() + "/";
  Hooks.DataFolder = [Data] { return Data; };
  TF7 Board(1, Hooks);
  Board.resize(1400, 900);
  Board.show();
  QApplication::processEvents();  // the layout in place before the fill
  Board.SetColumnKeys({"P", "Nr", "Name", "Tire", "Engine"});
  Board.UpdateBoard(true);
  QApplication::processEvents();
  Board.UpdateBoard(false);
  QImage Target(Board.size(), QImage::Format_ARGB32);
  for (auto _ : State) {
    QPainter P(&Target);
    Board.sgdResults->render(&P);
    // Shifts the second grid by its own x in the window, so it lands beside the first instead of
    // over it.
    Board.sgdResults2->render(&P, QPoint(Board.sgdResults2->x(), 0));
  }
  State.counters["rows"] = Board.sgdResults->RowCount() + Board.sgdResults2->RowCount();
  State.counters["table_rows"] = Board.Core.RowCount();
  State.counters["visible"] = Board.sgdResults->VisibleRowCount();
  State.counters["grid_height"] = Board.sgdResults->height();
  State.counters["two_grids"] = Board.sgdResults2->isVisible() ? 1 : 0;
}
BENCHMARK(BM_ScoreboardPaintTwoGrids)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
