// The telemetry table: one tick of 60 cars in the 29 default columns with
// a repaint of every cell offscreen, and a tick of 60 moving cars (speed,
// revs, throttle, brake and steering new at every tick) with the repaint the
// event loop makes of it. Target: under 8 ms (up to ten ticks a second).
#include "bench/BenchApp.h"
#include "model/Competitors.h"
#include "model/FeedBuffer.h"
#include "model/LiveCars.h"
#include "platform/ui/StringGrid.h"
#include "windows/live/TelemetryTableWindow.h"

#include <QApplication>
#include <QPixmap>

#include <benchmark/benchmark.h>

#include <mutex>
#include <string>

namespace {

// The cars' channels at a tick (Step moves the values of moving cars).
void GiveTelemetry(int Step) {
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  for (int Car = 1; Car <= 60; ++Car) {
    const int32_t I = FindCompetitor(std::to_string(Car), -1, true);
    TTelemetryData& T = LiveCompetitors[size_t(I)].Live;
    const int M = Car + Step;
    T.Source = "X2";
    T.Speed = 40 + M * 2 % 200;
    T.RPM = 500 + M * 150 % 9150;
    T.Throttle = M % 101;
    T.Brake = (M * 7) % 101;
    T.Steering = (M % 21 - 10) / 10.0;
    T.TireCompound = Car % 2 ? "Primary" : "Alternate";
    T.TirePressureFL = 0.5 + Car / 15.0;
    T.Latitude = 27.45 + Car / 1000.0;
    LiveCompetitors[size_t(I)].Status = Car % 9 ? "Active" : "IN PIT";
  }
}

struct TTable {
  TfrmTelemetryTable W{TAnalysisHooks{}, [] {
                         TTelemetryHostLooks L;
                         L.TeamCars = "12,7";
                         L.Now = 46000.5;
                         return L;
                       }};
  TTable() {
    W.fieldtitles = kTelemetryDefaultTitles;
    W.updateTelemetryTitles();
    W.resize(1600, 1100);
    W.show();
    QApplication::processEvents();
  }
  void Count(benchmark::State& State) const {
    State.counters["rows"] = W.sgdTelemetry->RowCount() - 1;
    State.counters["columns"] = W.sgdTelemetry->ColCount();
    State.counters["rows shown"] = W.sgdTelemetry->VisibleRowCount();
  }
};

void BM_TelemetryTickOf60CarsWithItsRepaint(benchmark::State& State) {
  BenchApp("bench_windows_live_telemetry", true);
  GiveTelemetry(0);
  TTable T;
  QPixmap Picture(T.W.sgdTelemetry->size());
  for (auto _ : State) {
    T.W.tmrUpdateTelemetryTimer();
    T.W.sgdTelemetry->render(&Picture);
  }
  T.Count(State);
}
BENCHMARK(BM_TelemetryTickOf60CarsWithItsRepaint)->Unit(benchmark::kMillisecond);

void BM_TelemetryTickOf60MovingCars(benchmark::State& State) {
  BenchApp("bench_windows_live_telemetry", true);
  GiveTelemetry(0);
  TTable T;
  int Step = 0;
  for (auto _ : State) {
    State.PauseTiming();
    GiveTelemetry(++Step);
    State.ResumeTiming();
    T.W.tmrUpdateTelemetryTimer();
    QApplication::processEvents();
  }
  T.Count(State);
}
BENCHMARK(BM_TelemetryTickOf60MovingCars)->Unit(benchmark::kMillisecond);
}  // namespace

BENCHMARK_MAIN();
