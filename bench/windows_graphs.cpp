// A graph window's refresh after a lap: 60 cars of 300 laps each, a line
// series with markers per car, built through the series protocol (series
// reused by position) and then drawn once offscreen at 1280 x 800. Four
// graph windows redraw after every lap, so the two together are the figure
// to keep under a frame (16 ms).
#include "platform/chartview/ChartView.h"
#include "tests/support/TestEnvironment.h"
#include "windows/graphs/core/GraphCore.h"
#include "bench/BenchApp.h"
#include "model/CompetitorRecords.h"
#include "model/LapRecords.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <memory>

#include <string>
#include <vector>

namespace {

QApplication& App() { return BenchApp("bench_windows_graphs", true); }

// 60 selected cars of 300 laps, lap times around 100 s; a yellow lap in ten.
struct TField {
  std::vector<TCompetitorInfo> Cars;
  std::vector<uint32_t> Colors;
  TField() {
    for (int C = 0; C < 60; ++C) {
      TCompetitorInfo Car;
      Car.Number = std::to_string(C + 1);
      Car.Selected = true;
      Car.TransponderID = C;
      Car.GraphColor = Car.GraphShape = Car.GraphSize = Car.GraphWidth = -1;
      Car.LapTimes.resize(301);
      for (int L = 1; L <= 300; ++L) {
        Car.LapTimes[size_t(L)].LapTime = 100000 + (C * 37 + L * 113) % 4000;
        Car.LapTimes[size_t(L)].TrackStatus = L % 10 == 0 ? "Y" : "G";
      }
      Cars.push_back(std::move(Car));
    }
    for (int I = 0; I < 99; ++I) Colors.push_back(uint32_t(0x10203 * (I + 1)) & 0xFFFFFF);
  }
  TGraphSession Session() {
    TGraphSession S;
    S.Locked = [](const std::function<void()>& Work) { Work(); };
    S.View = [this]() -> const std::vector<TCompetitorInfo>& { return Cars; };
    S.FindOrAdd = [this](const std::string& N) { return int32_t(std::stoi(N) - 1); };
    static const TCompetitorInfo None;
    S.TeamCar = []() -> const TCompetitorInfo& { return None; };
    S.ClassCount = [] { return 0; };
    S.DefaultCarColor = [] { return uint32_t(32768); };
    S.Colors = [this]() -> const std::vector<uint32_t>& { return Colors; };
    return S;
  }
};

void LapTimeBuilder(TRefreshContext& C) {
  C.Window->SweepToLineSeries();
  C.Window->ForEachCar(C, [&](const TCompetitorInfo& Car) {
    TChartSeries& S = C.Window->NextSeries(C, TSeriesKind::Line, Car);
    S.Title = Car.Number;
    for (size_t L = 1; L < Car.LapTimes.size(); ++L) {
      const TLapTimes& Lap = Car.LapTimes[L];
      S.Add(double(L), Lap.LapTime / 1000.0, "", Lap.TrackStatus == "Y" ? 65535u : kSeriesColor);
    }
    C.Window->FinishSeries(C, S);
  });
}

// The refresh alone: car list, builder, series reused, surplus trimmed.
void BM_GraphRefresh60x300(benchmark::State& State) {
  App();
  TField Field;
  TChartModel Chart;
  TMenuModel Menus;
  Menus.AddRoot("ppmChart", ChartMenuRows());
  TGraphCore Core(Chart, Menus, Field.Session());
  Core.SetBuilder("BuildLapTimeAnalysis", LapTimeBuilder);
  for (auto _ : State) Core.RefreshChart("");
  State.counters["series"] = double(Chart.SeriesCount());
}
BENCHMARK(BM_GraphRefresh60x300)->Unit(benchmark::kMillisecond);

// The field drawn through a chart view shown offscreen at 1280 x 800.
struct TViewBench {
  TField Field;
  TChartView View;
  TMenuModel Menus;
  std::unique_ptr<TGraphCore> Core;
  TViewBench() {
    View.resize(1280, 800);
    View.show();
    QApplication::processEvents();
    Menus.AddRoot("ppmChart", ChartMenuRows());
    Core = std::make_unique<TGraphCore>(View.Model(), Menus, Field.Session());
    Core->Host.Replot = [this] { View.Refresh(); };
    Core->SetBuilder("BuildLapTimeAnalysis", LapTimeBuilder);
  }
};

// The refresh through the chart view and one offscreen replot.
void BM_GraphRefreshAndReplot60x300(benchmark::State& State) {
  App();
  TViewBench B;
  for (auto _ : State) {
    B.Core->RefreshChart("");
    B.View.ReplotNow();
  }
  State.counters["points"] = 60 * 300;
}
BENCHMARK(BM_GraphRefreshAndReplot60x300)->Unit(benchmark::kMillisecond);

// The replot alone (the markers drawn from their cache).
void BM_GraphReplot60x300(benchmark::State& State) {
  App();
  TViewBench B;
  B.Core->RefreshChart("");
  for (auto _ : State) B.View.ReplotNow();
}
BENCHMARK(BM_GraphReplot60x300)->Unit(benchmark::kMillisecond);

}  // namespace


BENCHMARK_MAIN();
