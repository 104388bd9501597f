// The map window's "Reset Car Colors" over 60 cars with the redraw it
// causes (the track layer drawn again at once; then the next tick draws the
// recoloured cars), and the legend's once-a-second UpdateDisplay beside the
// primary map (under 3 ms).

#include <benchmark/benchmark.h>

#include <string>

#include "bench/BenchApp.h"
#include "bench/MapBenchRace.h"
#include "bench/NoPrompts.h"
#include "model/CompetitorRecords.h"
#include "model/LiveCars.h"
#include "model/LiveModel.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "model/LiveView.h"
#include "model/TrackSections.h"
#include "windows/maps/core/ViewTransform.h"
#include "windows/maps/window/LegendWindow.h"
#include "windows/maps/window/TrackMapWindow.h"

namespace {

// Times commands of the map window and the legend over a seeded race in which every car is active
// on track. TCommandBench builds the race, resets the primary map's state, and opens the window
// either as the primary map or as an extra one. Its prompt object answers colour dialogs at once,
// so the reset command never waits for a user. The two reset benchmarks differ in that the second
// also moves the clock and runs a refresh. The legend reaches the window through a hook.
constexpr int kCommandTrackPoints = 6000;
constexpr int kCommandCars = 60;

// Every colour dialog is answered with the next of two colours.
class TColourPrompts : public TNoPrompts {
 public:
  bool ColorDialog(uint32_t& Color) override {
    // FNext is flipped before it is tested: the first call gives 0x0000FF, the second 0x00FF00,
    // the third 0x0000FF again, so two dialogs in a row never get the same colour.
    Color = (FNext = !FNext) ? 0x0000FF : 0x00FF00;
    return true;
  }

 private:
  bool FNext = false;
};

void BuildCommandRace() {
  ResetLiveModel();
  LiveSession.TimeFactor = 1;
  LiveSession.TrackStatus = "G";
  ViewSession = LiveSession;
  ViewSession.RunType = "R";
  BuildMapBenchTrack(kCommandTrackPoints);
  BuildMapBenchPitLane(400);
  TrackData.MapLapLength = kCommandTrackPoints - 1;
  TrackData.SSections = 20;
  AddMapBenchSections(20, true);
  AddMapBenchTimeLines(12, false);
  TrackOrder.assign(1, TScoreboard{});
  PitOrder.assign(1, TScoreboard{});
  PositionOrder.assign(1, TScoreboard{});
  for (int c = 0; c < kCommandCars; ++c) {
    TCompetitorInfo Car{};
    Car.Number = std::to_string(c + 1);
    Car.Status = "Active";
    Car.Live.EstimatedDistance = Car.Live.DisplayDistance = 100.0 * c;
    // Cars 0, 3, 6 and so on, 20 of the 60, start with a colour different from the other 40.
    Car.CarColor = c % 3 == 0 ? 0x123456 : 0x008000;
    LiveCompetitors.push_back(Car);
    TrackOrder.push_back({c, 0});
    PositionOrder.push_back({c, 0});
  }
  CombinedOrder.assign(1, TScoreboard{});
  // No car is in the pit lane here, so the combined order is the track order without its default
  // first entry.
  for (size_t i = 1; i < TrackOrder.size(); ++i) CombinedOrder.push_back(TrackOrder[i]);
}

struct TCommandBench {
  // Members are destroyed in reverse order, so with Prompts declared before W the window goes
  // first, while the prompts it points to still exist.
  TColourPrompts Prompts;
  std::unique_ptr<TfrmCarTracker> W;
  TDateTime Now = 46000.5;
  explicit TCommandBench(bool Primary) {
    BenchApp("bench_windows_maps_window_commands", true);
    BuildCommandRace();
    // This state is global; resetting it keeps what an earlier benchmark left there out of this
    // one.
    PrimaryMapView = TMapViewState{};
    W = std::make_unique<TfrmCarTracker>(MapBenchHooks([this] { return Now; }, Primary));
    W->SetMapName(Primary ? "frmCarTracker" : "Map_0");
    W->Commands.Prompts = &Prompts;
    W->UpdateCommandItems();
    ShowMapBenchWindow(*W);
    Now += 1.0 / 86400;
  }
};

void BM_ResetCarColors60Cars(benchmark::State& State) {
  TCommandBench B(false);
  for (auto _ : State) B.W->setDefaultCarColor(true);
  State.counters["cars"] = kCommandCars;
}
BENCHMARK(BM_ResetCarColors60Cars)->Unit(benchmark::kMillisecond);

void BM_ResetCarColors60CarsAndTick(benchmark::State& State) {
  TCommandBench B(false);
  for (auto _ : State) {
    B.W->setDefaultCarColor(true);
    // The clock moves on by a tenth of a second, so the refresh does not run at the same instant
    // as the one before.
    B.Now += 0.1 / 86400;
    B.W->refreshmap();
  }
  State.counters["drawn"] = B.W->DrawnCars;
}
BENCHMARK(BM_ResetCarColors60CarsAndTick)->Unit(benchmark::kMillisecond);

void BM_LegendUpdateDisplay(benchmark::State& State) {
  TCommandBench B(true);
  B.W->Settings.CarFont = TLabelFont{"DejaVu Sans", 10, 0xFFFFFF, 0};
  TfrmLegend::THooks H;
  H.PrimaryMap = [&B] { return B.W.get(); };
  TfrmLegend Legend(H);
  // With the timer stopped, the legend is updated by the loop below and not also by a tick while
  // events are processed.
  Legend.Timer.stop();
  Legend.show();
  // Handles the events that showing the window has queued, so that this work is done before timing
  // starts.
  QApplication::processEvents();
  for (auto _ : State) Legend.UpdateDisplay();
  State.counters["markers"] = static_cast<double>(Legend.LastPlan.Markers.size());
}
BENCHMARK(BM_LegendUpdateDisplay)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
