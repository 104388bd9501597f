// The track map's analysis displays at 1000 x 600 over 20 labelled sections
// (6,000-point track): a Vs. Best Splits redraw (target under 15 ms), the
// summary with three team cars (under 20 ms), and one printed comparison map
// into a PDF at 600 dpi.

#include <benchmark/benchmark.h>

#include <QPrinter>
#include <QTemporaryDir>

#include <string>

#include "bench/BenchApp.h"
#include "bench/MapBenchRace.h"
#include "model/CompetitorRecords.h"
#include "model/LiveCars.h"
#include "model/LiveLaps.h"
#include "model/LiveModel.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "model/LiveView.h"
#include "model/TrackSections.h"
#include "platform/ui/GridPrint.h"
#include "windows/maps/AnalysisDisplays.h"
#include "windows/maps/TrackMapRenderer.h"
#include "windows/maps/core/ViewTransform.h"

namespace {

constexpr int kAnalysisTrackPoints = 6000;
constexpr int kAnalysisSections = 20;

// Gives each car a fixed pattern of section times between 9000 and 9370, with LapTime as their
// sum. In section s = 1, car 0 gets 9000 + 37 * 7 = 9259 and car 1 gets 9000 + 37 * 10 = 9370.
TLapTimes BenchLap(int Car) {
  TLapTimes L;
  L.Lap = 4;
  for (int s = 0; s < kAnalysisSections; ++s) {
    TSectionTimes T;
    T.SectionTime = 9000 + 37 * ((s * 7 + Car * 3) % 11);
    L.Sections.push_back(T);
    L.LapTime += T.SectionTime;
  }
  return L;
}

// Renderer is constructed from View and keeps the address of Image, so View must stay declared
// before it and the object must not be moved.
struct TAnalysisBench {
  TMapViewState View;
  QImage Image{1000, 600, QImage::Format_ARGB32_Premultiplied};
  TTrackMapRenderer Renderer{View};

  TAnalysisBench() {
    BenchApp("bench_windows_maps_render_analysis", true);
    ResetLiveModel();
    LiveSession.TimeFactor = 1;
    LiveSession.Decimals = 3;
    ViewSession = LiveSession;
    BuildMapBenchTrack(kAnalysisTrackPoints);
    TrackData.SSections = kAnalysisSections;
    AddMapBenchSections(kAnalysisSections, true);
    View.AutoResize = true;
    View.ImageWidth = Image.width();
    View.ImageHeight = Image.height();
    FitMapToView(View, Image.width(), Image.height());
    Renderer.TargetImage = &Image;
    Renderer.MapBitmap = QImage(Image.size(), QImage::Format_ARGB32_Premultiplied);
    Renderer.LayerOptions.Default = false;
    Renderer.LayerOptions.StandardSections = true;
    LiveCompetitors.clear();
    // Entry 0 is a placeholder; the four cars follow from index 1.
    PositionOrder = {TScoreboard{}};
    for (int c = 0; c < 4; ++c) {
      TCompetitorInfo Car{};
      Car.Number = std::to_string(c + 1);
      Car.LastName = "Driver" + std::to_string(c + 1);
      Car.Status = "Active";
      Car.BestLap = Car.BestSectors = Car.BestRollingLap = BenchLap(c);
      LiveCompetitors.push_back(Car);
      PositionOrder.push_back(TScoreboard{c, 0});
    }
    // The same lap as the first car's, so that car differs by nothing, while the others are slower
    // in some sections and faster in others. The second car is 111 slower at s = 1 and 296 faster
    // at s = 3.
    SessionBestSectors = BenchLap(0);
    // Index 1 is car "2", the first of the three team cars listed below.
    TeamCarInfo = LiveCompetitors[1];
    TeamCarNumbers = "2,3,4";
  }
  // Clears both displays before setting the chosen one, because the renderer is shared and would
  // otherwise keep the display of the benchmark before. Another display type used here would have
  // to be cleared as well.
  void Display(bool TTrackLayerOptions::*Type) {
    Renderer.LayerOptions.Summary = Renderer.LayerOptions.VsBestSplits = false;
    Renderer.LayerOptions.*Type = true;
  }
  void Redraw() {
    // Without the flag the draw would reuse the cached layer, and the analysis would not be timed.
    View.RedrawTrack = true;
    Renderer.DrawTrackMap(nullptr, 0, 0, Image.width(), Image.height());
  }
};

// One instance for all the benchmarks here, built on first use; a benchmark that changes the view
// has to put it back.
TAnalysisBench& AnalysisBench() {
  static TAnalysisBench B;
  return B;
}

void BM_VsBestSplitsRedraw(benchmark::State& State) {
  TAnalysisBench& B = AnalysisBench();
  B.Display(&TTrackLayerOptions::VsBestSplits);
  for (auto _ : State) {
    B.Redraw();
    benchmark::DoNotOptimize(B.Renderer.TrackLayer.constBits());
  }
}
BENCHMARK(BM_VsBestSplitsRedraw)->Unit(benchmark::kMillisecond);

void BM_SummaryThreeTeamCars(benchmark::State& State) {
  TAnalysisBench& B = AnalysisBench();
  B.Display(&TTrackLayerOptions::Summary);
  for (auto _ : State) {
    B.Redraw();
    benchmark::DoNotOptimize(B.Renderer.TrackLayer.constBits());
  }
}
BENCHMARK(BM_SummaryThreeTeamCars)->Unit(benchmark::kMillisecond);

void BM_PrintedMapToPdf(benchmark::State& State) {
  TAnalysisBench& B = AnalysisBench();
  B.Display(&TTrackLayerOptions::VsBestSplits);
  // Declared outside the loop, so the directory lasts through all passes and is removed with its
  // PDF at the end.
  QTemporaryDir Dir;
  for (auto _ : State) {
    // A new printer and job on each pass, so the timing includes the setup and the writing of the
    // PDF, not just the drawing.
    QPrinter Printer(QPrinter::HighResolution);
    Printer.setOutputFormat(QPrinter::PdfFormat);
    Printer.setResolution(600);
    Printer.setOutputFileName(Dir.filePath("map.pdf"));
    TPrinterJob Job(Printer);
    Job.BeginDoc("map");
    // Fits the view to the upper half of the page, the same rectangle that DrawComparisonMap is
    // given below. At 600 dpi this is far larger than the screen image.
    FitMapToView(B.View, Job.PageWidth(), Job.PageHeight() / 2);
    // Set on every pass, because each job has its own canvas.
    Job.Canvas().setFont(B.Renderer.Look.MapFont);
    DrawComparisonMap(B.Renderer, Job.Canvas(), 0, 0, Job.PageWidth(), Job.PageHeight() / 2);
    Job.EndDoc();
  }
  // Puts the shared view back to the image size, so that later redraws do not use points scaled
  // for the page.
  FitMapToView(B.View, B.Image.width(), B.Image.height());
}
BENCHMARK(BM_PrintedMapToPdf)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
