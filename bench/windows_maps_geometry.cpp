// The track map's geometry: fitting a 6,000-point track and a 400-point
// pit lane into the image (a rotate drag refits at every move: under
// 0.5 ms), the position pass over 60 cars (every display tick: under
// 0.1 ms), reading a 6,000-point map with its pit lane, and the post-pit
// projection with its band over 20 sections.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/DataFolder.h"
#include "model/CompetitorRecords.h"
#include "model/LiveCars.h"
#include "model/LiveLaps.h"
#include "model/LiveModel.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "model/LiveView.h"
#include "model/TrackSections.h"
#include "windows/maps/core/PointFiles.h"
#include "windows/maps/core/PositionEstimate.h"
#include "windows/maps/core/PostPitProjection.h"
#include "windows/maps/core/TrackMapData.h"
#include "windows/maps/core/ViewTransform.h"

namespace {

// Serves both as the number of points and, in Track20, as the lap length in metres: 20 sections of
// 300 m.
constexpr size_t kTrack = 6000;

// One directory for the whole run, made on the first call; a failure to make it aborts the run.
std::string Folder() {
  static const std::string F = [] {
    std::string P = (std::filesystem::temp_directory_path() / "korvane-bench-geometry-XXXXXX").string();
    if (!::mkdtemp(P.data())) std::abort();
    return P;
  }();
  return F;
}

// Spreads n points over one turn of an ellipse without repeating the first point at the end.
// Distance is simply the index. With n = 6000 and radius 955, point 0 is at (1528, 0) and point
// 1500 at about (0, 955).
void Oval(size_t n, double radius, std::vector<TTrackArray>& Points) {
  Points.resize(n);
  for (size_t i = 0; i < n; ++i) {
    const double a = 2 * 3.141592653589793 * static_cast<double>(i) / static_cast<double>(n);
    Points[i] = TTrackArray{static_cast<double>(i), std::cos(a) * radius * 1.6, std::sin(a) * radius, 0, 0};
  }
}

void BM_FitMapToView(benchmark::State& State) {
  Oval(kTrack, 955, TrackPoints);
  Oval(400, 900, PitPoints);
  TMapViewState View;
  View.AutoResize = true;
  double Angle = 0;
  for (auto _ : State) {
    View.Angle = Angle;
    // A new angle on each pass, as in a rotate drag, so no fit is asked for twice in a row with
    // the same view.
    Angle += 0.5;
    FitMapToView(View, 1600, 900);
    benchmark::DoNotOptimize(View.TrackScreenPoints.data());
  }
}
BENCHMARK(BM_FitMapToView)->Unit(benchmark::kMicrosecond);

// 20 sections of 300 m, lines at their starts, the field's pace known.
void Track20() {
  // Comes before the loop because the loop appends to the line and section lists. Callers must
  // also add their cars after Track20, not before it.
  ResetLiveModel();
  LiveSession.TimeFactor = 1;
  TrackData.Length = kTrack / kMetresPerMile;
  TrackData.ControlLine = "T0";
  DefaultLap.Sections.resize(20);
  for (int i = 0; i < 20; ++i) {
    TTimeLine L{};
    L.Name = "T" + std::to_string(i);
    L.LapDistance = 300.0 * i;
    TrackData.TimeLines.push_back(L);
    TSectionData S{};
    S.Name = "S" + std::to_string(i);
    S.StartLine = L.Name;
    // The modulo closes the lap: S19 ends on T0, although its EndDistance is 6000 and not 0.
    S.EndLine = "T" + std::to_string((i + 1) % 20);
    S.StartDistance = 300.0 * i;
    S.EndDistance = 300.0 * (i + 1);
    S.Length = 300 / kMetresPerMile;
    S.SectionType = "S";
    S.Active = true;
    TrackData.SectionList.push_back(S);
    // 10 s for 300 m is 30 m/s, which makes a lap of 200 s.
    DefaultLap.Sections[static_cast<size_t>(i)].SectionTime = 10000;
  }
  ViewSession.TrackStatus = "G";
  ViewSession.SessionState = "G";
}

void BM_UpdateCarPositions60(benchmark::State& State) {
  Track20();
  Oval(kTrack, 955, TrackPoints);
  Oval(kTrack, 900, PitPoints);
  TMapViewState View;
  View.Scale = 0.5;
  // The screen points are only sized, not fitted, which keeps the cost of FitMapToView out of this
  // benchmark.
  View.TrackScreenPoints.resize(kTrack);
  View.PitScreenPoints.resize(kTrack);
  View.Options.Spacing = true;
  // A fixed 8 per character stands in for font metrics, so "60" is 16 wide and no font is needed.
  View.CarTextWidth = [](const std::string& Text) { return static_cast<int32_t>(8 * Text.size()); };
  // Entry 0 is a placeholder; the cars start at index 1.
  TArrayOfScoreboard Order(1);
  for (int i = 0; i < 60; ++i) {
    TCompetitorInfo C;
    C.Number = std::to_string(i + 1);
    C.Status = "Active";
    C.LapTime = C.FastTime = 80000;
    // Three cars share each section, from cars 1 to 3 in section 19 down to cars 58 to 60 in
    // section 0. All three sit 10 m past its start, which gives the spacing option cars that
    // overlap.
    C.Live.CurrentSection = 19 - i / 3;
    C.Live.LastTimeLine = C.Live.CurrentSection;
    C.Live.EstimatedDistance = 300.0 * C.Live.CurrentSection + 10;
    C.Live.Speed = -1;
    LiveCompetitors.push_back(C);
    Order.push_back(TScoreboard{i, 0});
  }
  TDateTime Clock = 46000.5;
  // Sets each estimate to the starting clock, so the first pass covers a tenth of a second like
  // the others.
  for (auto& C : LiveCompetitors) C.Live.EstimateTime = Clock;
  MapClock = [&Clock] { return Clock; };
  for (auto _ : State) {
    // The clock counts in days, so this is one display tick of 0.1 s.
    Clock += 0.1 / 86400;
    UpdateCarPositions(View, Order);
  }
  // The hook above refers to the local Clock, so it must be replaced before this function returns.
  MapClock = [] { return Now(); };
}
BENCHMARK(BM_UpdateCarPositions60)->Unit(benchmark::kMicrosecond);

void BM_LoadTrackFile6000(benchmark::State& State) {
  ResetLiveModel();
  LiveSession.TimeFactor = 1;
  DataFolder = Folder() + "/";
  const std::string Map = Folder() + "/road.csv";
  {
    std::vector<TTrackArray> P;
    Oval(kTrack + 1, 955, P);
    // Both streams close at the end of this block, so the files are complete before the first
    // load.
    std::ofstream Out(Map);
    for (const TTrackArray& T : P) Out << "p," << T.Distance << "," << T.X << "," << T.Y << ",0\n";
    std::vector<TTrackArray> Pit;
    Oval(401, 900, Pit);
    std::ofstream PitOut(Folder() + "/road_Pit.csv");
    for (const TTrackArray& T : Pit) PitOut << "p," << T.Distance << "," << T.X << "," << T.Y << "\n";
  }
  std::string Maps = Folder() + "/";
  TMapFileHooks Hooks;
  // The hook keeps the address of Maps, so the string has to outlive the loop.
  Hooks.MapsFolder = &Maps;
  PrimaryMapView.ImageWidth = 1600;
  PrimaryMapView.ImageHeight = 900;
  PrimaryMapView.AutoResize = true;
  for (auto _ : State) {
    // Each load starts with no track length set, whatever the previous one left.
    TrackData.Length = 0;
    benchmark::DoNotOptimize(LoadTrackFile(PrimaryMapView, Map, Hooks));
  }
  // The map was written with 6,001 points; any other count means the timing was not of the
  // intended load, so the run is reported as an error.
  if (TrackPoints.size() != kTrack + 1) State.SkipWithError("unexpected point count");
}
BENCHMARK(BM_LoadTrackFile6000)->Unit(benchmark::kMillisecond);

void BM_ProjectCarPosition20Sections(benchmark::State& State) {
  Track20();
  TMapViewState View;
  View.Options.DisplayPostPitCar = true;
  View.TrackScreenPoints.resize(kTrack);
  TCompetitorInfo C;
  C.Number = "7";
  C.Status = "Active";
  // Equal to 20 sections of 10 s, so the car's own pace matches the default lap.
  C.LapTime = 200000;
  C.Live.CurrentSection = 3;
  C.Live.LastLineName = "T3";
  // The car is 100 m past T3, which is at 900 m. At 30 m/s, 95 s is 2850 m, more than the 1000 m
  // back to the control line.
  C.Live.EstimatedDistance = 1000;
  LiveCompetitors.push_back(C);
  // 95 s back with a 10 s band: the walk runs back across the control line
  // through most of the lap.
  for (auto _ : State) {
    const TPostPitProjection P = ProjectCarPosition(View, "7", 95000, 10000, -1);
    benchmark::DoNotOptimize(P.Band.Lines.data());
    if (!P.Shown) State.SkipWithError("no projection");
  }
}
BENCHMARK(BM_ProjectCarPosition20Sections)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
