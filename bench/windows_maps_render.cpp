// The track map's renderers at 1000 x 600: a full redraw of the track layer
// (6,000-point track, 400-point pit lane, 20 labelled sections, 12 crossed
// lines; a flag change must not hitch: under 10 ms), a cached tick (the
// layer copied into the frame and 60 labelled markers: under 4 ms, so three
// maps at 10 Hz take under an eighth of a core), and one DrawCar.

#include <benchmark/benchmark.h>

#include <string>

#include "bench/BenchApp.h"
#include "bench/MapBenchRace.h"
#include "model/CompetitorRecords.h"
#include "model/LiveCars.h"
#include "model/LiveModel.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "model/LiveView.h"
#include "model/TrackSections.h"
#include "windows/maps/TrackMapRenderer.h"
#include "windows/maps/core/ViewTransform.h"

namespace {

constexpr int kTrackPoints = 6000;
constexpr int kPitPoints = 400;
constexpr int kCars = 60;

// View is declared before Renderer because members are built in declaration order and Renderer is
// constructed from it. The renderer also keeps the address of Image, so the object has to stay
// where it was built.
struct TRenderBench {
  TMapViewState View;
  QImage Image{1000, 600, QImage::Format_ARGB32_Premultiplied};
  TTrackMapRenderer Renderer{View};

  TRenderBench() {
    BenchApp("bench_windows_maps_render", true);
    ResetLiveModel();
    LiveSession.TimeFactor = 1;
    ViewSession = LiveSession;
    ViewSession.TrackStatus = "G";
    BuildMapBenchTrack(kTrackPoints);
    BuildMapBenchPitLane(kPitPoints);
    TrackData.SSections = 20;
    AddMapBenchSections(20, true);
    AddMapBenchTimeLines(12, true);
    View.AutoResize = true;
    View.ImageWidth = Image.width();
    View.ImageHeight = Image.height();
    // Must follow the building of the track and pit lane, since it turns those points into screen
    // points for the size of the image.
    FitMapToView(View, Image.width(), Image.height());
    Renderer.TargetImage = &Image;
    Renderer.LayerOptions.SectionLabels = true;
    Renderer.LayerOptions.StandardSections = true;
    Renderer.LayerOptions.TimeLineLabels = true;
    Renderer.MapBitmap = QImage(Image.size(), QImage::Format_ARGB32_Premultiplied);
    LiveCompetitors.clear();
    // Every tenth car is in the pit, six of the 60.
    for (int c = 0; c < kCars; ++c) {
      TCompetitorInfo Car{};
      Car.Number = std::to_string(c + 1);
      Car.Status = c % 10 == 9 ? "IN PIT" : "Active";
      Car.Rank = c + 1;
      Car.Live.EstimatedDistance = c * 97.0;
      // Keeps each car within its own path: the last car on track is at 58 * 97 = 5626 of 6000
      // points, the last one in the pit at 59 * 5 = 295 of 400.
      Car.Live.DisplayDistance = c % 10 == 9 ? c * 5.0 : c * 97.0;
      Car.CarColor = Renderer.Look.DefaultCarColor;
      LiveCompetitors.push_back(Car);
    }
  }
};

// Built on first use and shared by the three benchmarks, so each of them sets the redraw flag
// itself and does not rely on what ran before.
TRenderBench& Bench() {
  static TRenderBench B;
  return B;
}

void BM_TrackLayerRedraw(benchmark::State& State) {
  TRenderBench& B = Bench();
  for (auto _ : State) {
    // Set again on every pass; without it the draw would reuse the cached layer.
    B.View.RedrawTrack = true;
    B.Renderer.DrawTrackMap(nullptr, 0, 0, B.Image.width(), B.Image.height());
    benchmark::DoNotOptimize(B.Renderer.TrackLayer.constBits());
  }
}
BENCHMARK(BM_TrackLayerRedraw)->Unit(benchmark::kMillisecond);

void BM_CachedTick60Cars(benchmark::State& State) {
  TRenderBench& B = Bench();
  // This untimed draw builds the layer. The loop leaves the flag alone, so its draws only copy the
  // layer into the frame.
  B.View.RedrawTrack = true;
  B.Renderer.DrawTrackMap(nullptr, 0, 0, B.Image.width(), B.Image.height());
  for (auto _ : State) {
    B.Renderer.DrawTrackMap(nullptr, 0, 0, B.Image.width(), B.Image.height());
    // Restarted for every tick, so that a count from one pass does not carry over into the next.
    B.Renderer.SideBySideCount = 0;
    for (TCompetitorInfo& Car : LiveCompetitors) B.Renderer.DrawCar(Car, false);
    // QImage shares its pixels on assignment, so this line is cheap; the real copy happens when
    // one of the two is next painted on.
    B.Image = B.Renderer.MapBitmap;
    benchmark::DoNotOptimize(B.Image.constBits());
  }
}
BENCHMARK(BM_CachedTick60Cars)->Unit(benchmark::kMillisecond);

void BM_DrawCar(benchmark::State& State) {
  TRenderBench& B = Bench();
  B.View.RedrawTrack = true;
  B.Renderer.DrawTrackMap(nullptr, 0, 0, B.Image.width(), B.Image.height());
  // Car 4, an active car on the track. The reference stays valid because the loop adds no cars.
  TCompetitorInfo& Car = LiveCompetitors[3];
  for (auto _ : State) benchmark::DoNotOptimize(B.Renderer.DrawCar(Car, false));
}
BENCHMARK(BM_DrawCar)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
