// The track map window at 1000 x 600 over a 6,000-point track with 20
// sections and 60 cars (54 on track, 6 in the pit lane): one refresh tick
// (positions, cached layer, markers, the frame shown; under 5 ms, the time
// it holds FeedBufferLock reported beside it), a resize with the fit and the
// section labels (under 16 ms), and a load and save of a map window's
// settings.

#include <benchmark/benchmark.h>

#include <string>

#include "bench/BenchApp.h"
#include "bench/MapBenchRace.h"
#include "model/CompetitorRecords.h"
#include "model/LiveCars.h"
#include "model/LiveModel.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "model/LiveView.h"
#include "model/TrackSections.h"
#include "platform/ini/IniFile.h"
#include "windows/maps/core/MapWindowSettings.h"
#include "windows/maps/core/ViewTransform.h"
#include "windows/maps/window/TrackMapWindow.h"

namespace {

// Seeds the global race state, opens a TfrmCarTracker on it and times the window's own methods.
// TWindowBench starts the application, builds the race and shows the window, in that order, and
// supplies the clock the window reads through a hook. A benchmark moves time on by changing Now,
// with no waiting. The settings benchmark needs none of this and works on an IniFile object alone.
constexpr int kTrackPoints = 6000;
constexpr int kCars = 60;

void BuildRace() {
  ResetLiveModel();
  LiveSession.TimeFactor = 1;
  LiveSession.TrackStatus = "G";
  ViewSession = LiveSession;
  ViewSession.RunType = "R";
  BuildMapBenchTrack(kTrackPoints);
  BuildMapBenchPitLane(400);
  TrackData.MapLapLength = kTrackPoints - 1;
  TrackData.SSections = 20;
  AddMapBenchSections(20, true);
  AddMapBenchTimeLines(12, false);
  // Each order list starts with one default entry, so the cars begin at index 1.
  TrackOrder.assign(1, TScoreboard{});
  PitOrder.assign(1, TScoreboard{});
  CombinedOrder.assign(1, TScoreboard{});
  for (int c = 0; c < kCars; ++c) {
    TCompetitorInfo Car{};
    Car.Number = std::to_string(c + 1);
    // Cars with c = 9, 19, 29, 39, 49 and 59 go to the pit lane, which gives the 6 pit cars and
    // leaves 54 on track.
    const bool Pit = c % 10 == 9;
    Car.Status = Pit ? "In Pit" : "Active";
    // Cars stand 100 apart, the last at 5900, which is still below the MapLapLength of 5999.
    Car.Live.EstimatedDistance = Car.Live.DisplayDistance = 100.0 * c;
    Car.CarColor = 0x008000;
    LiveCompetitors.push_back(Car);
    (Pit ? PitOrder : TrackOrder).push_back({c, 0});
  }
  // Copying starts at 1 to leave out the default entry; CombinedOrder ends with 61 entries, the 54
  // track cars before the 6 pit cars.
  for (size_t i = 1; i < TrackOrder.size(); ++i) CombinedOrder.push_back(TrackOrder[i]);
  for (size_t i = 1; i < PitOrder.size(); ++i) CombinedOrder.push_back(PitOrder[i]);
}

struct TWindowBench {
  std::unique_ptr<TfrmCarTracker> W;
  TDateTime Now = 46000.5;
  TWindowBench() {
    BenchApp("bench_windows_maps_window", true);
    BuildRace();
    // The clock hook captures this, so the window sees each later change of Now; the struct must
    // therefore stay where it was built and not be copied or moved.
    W = std::make_unique<TfrmCarTracker>(MapBenchHooks([this] { return Now; }, false));
    W->SetMapName("Map_0");
    W->SetChecked("mnuSectionLabels", true);
    ShowMapBenchWindow(*W);
    Now += 1.0 / 86400;
  }
};

void BM_MapTick60Cars(benchmark::State& State) {
  TWindowBench B;
  double Held = 0;
  for (auto _ : State) {
    // TDateTime counts days, so 0.1 / 86400 moves the clock on by a tenth of a second before each
    // tick.
    B.Now += 0.1 / 86400;
    B.W->refreshmap();
    Held += B.W->LastLockHoldMs;
  }
  // The hold times are summed over all passes, so dividing by the iteration count reports the mean
  // for one tick.
  State.counters["lock_ms"] = Held / static_cast<double>(State.iterations());
  State.counters["cars"] = B.W->DrawnCars;
}
BENCHMARK(BM_MapTick60Cars)->Unit(benchmark::kMillisecond);

void BM_MapFormResizeWithLabels(benchmark::State& State) {
  TWindowBench B;
  for (auto _ : State) B.W->FormResize();
  State.counters["labels"] = static_cast<double>(B.W->MapLabels.size());
}
BENCHMARK(BM_MapFormResizeWithLabels)->Unit(benchmark::kMillisecond);

void BM_MapSettingsLoadSave(benchmark::State& State) {
  TMapWindowSettings W;
  TMapSharedSettings S;
  W.MapFont = W.CarFont = W.CustomFont = W.TemperatureFont = TLabelFont{};
  IniFile Ini;
  // One save before the loop fills Ini, so the first timed load already has settings to read.
  SaveMapSettings(Ini, "Map_0", false, W, S);
  TMapLoadContext C;
  C.DesktopWidth = 1920;
  C.DesktopHeight = 1080;
  for (auto _ : State) {
    LoadMapSettings(Ini, "Map_0", "Map_0", C, W, S);
    SaveMapSettings(Ini, "Map_0", false, W, S);
  }
}
BENCHMARK(BM_MapSettingsLoadSave)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
