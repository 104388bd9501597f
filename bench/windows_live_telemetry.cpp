// The telemetry table: one tick of 60 cars in the 29 default columns with
// its repaint offscreen. Target: under 8 ms (up to ten ticks a second).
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

void BM_TelemetryTickOf60CarsWithItsRepaint(benchmark::State& State) {
  BenchApp("bench_windows_live_telemetry", true);
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    for (int Car = 1; Car <= 60; ++Car) {
      const int32_t I = FindCompetitor(std::to_string(Car), -1, true);
      TTelemetryData& T = LiveCompetitors[size_t(I)].Live;
      T.Source = "X2";
      T.Speed = 40 + Car * 2;
      T.RPM = 500 + Car * 150;
      T.Throttle = Car % 101;
      T.Brake = (Car * 7) % 101;
      T.Steering = (Car % 21 - 10) / 10.0;
      T.TireCompound = Car % 2 ? "Primary" : "Alternate";
      T.TirePressureFL = 0.5 + Car / 15.0;
      T.Latitude = 27.45 + Car / 1000.0;
      LiveCompetitors[size_t(I)].Status = Car % 9 ? "Active" : "IN PIT";
    }
  }
  TfrmTelemetryTable W(TAnalysisHooks{}, [] {
    TTelemetryHostLooks L;
    L.TeamCars = "12,7";
    L.Now = 46000.5;
    return L;
  });
  W.fieldtitles = kTelemetryDefaultTitles;
  W.updateTelemetryTitles();
  W.resize(1600, 1100);
  W.show();
  QApplication::processEvents();
  QPixmap Picture(W.sgdTelemetry->size());
  for (auto _ : State) {
    W.tmrUpdateTelemetryTimer();
    W.sgdTelemetry->render(&Picture);
  }
  State.counters["rows"] = W.sgdTelemetry->RowCount() - 1;
  State.counters["columns"] = W.sgdTelemetry->ColCount();
  State.counters["rows shown"] = W.sgdTelemetry->VisibleRowCount();
}
BENCHMARK(BM_TelemetryTickOf60CarsWithItsRepaint)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
