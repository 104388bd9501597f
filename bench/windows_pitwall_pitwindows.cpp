// The pit windows at their 500 ms tick on the main thread: 60 cars with 6
// stops each in a race, one pass filling the table and the chart's
// requests, then the chart drawn into a 1200 x 800 image (target under
// 16 ms together). And one pass over 60 cars of 300 laps that have no
// economy of their own, so that each of them takes its values from
// "FuelEconomy.ini" (target under 5 ms a pass).
#include "common/DataFolder.h"
#include "model/LiveCars.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveView.h"
#include "model/Settings.h"
#include "bench/NoPrompts.h"
#include "platform/prompts/UserPrompts.h"
#include "windows/pitwall/PitWindowsChart.h"
#include "windows/pitwall/core/PitWindows.h"
#include "bench/BenchApp.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

QApplication& App() { return BenchApp("bench_windows_pitwall_pitwindows", true); }

void SeedRace() {
  LiveCompetitors.clear();
  PositionOrder.assign(1, TScoreboard());
  LiveSession.RunType = "R";
  LiveSession.TrackStatus = "G";
  LiveSession.TrackLength = 2.5;
  LiveSession.SessionLaps = 200;
  LiveSession.Decimals = 3;
  LiveSession.TimeFactor = 1;
  FuelCapacity = 18.5;
  for (int I = 0; I < 60; ++I) {
    TCompetitorInfo C;
    C.Number = std::to_string(I + 1);
    C.LastName = "Driver" + C.Number;
    C.Status = "Active";
    C.ClassIndex = -1;
    C.Rank = I + 1;
    C.Laps = 150;
    C.CurrentLap = 151;
    C.ProjectedLaps = 50;
    C.FuelEconomyGreen = 3.25;
    C.FuelEconomyYellow = 7;
    C.FuelCapacity = 18.5;
    C.LapTimes.resize(151);
    for (int L = 0; L <= 150; ++L) {
      C.LapTimes[size_t(L)].TrackStatus = "G";
      C.LapTimes[size_t(L)].Driver = (L / 25) % 2 ? "B" : "A";
      C.LapTimes[size_t(L)].FuelUsed = (L % 24) * 0.77;
    }
    for (int K = 1; K <= 6; ++K) {
      TSectionTimes S;
      S.Lap = K * 24;
      S.SectionTime = 30000 + K * 100;
      S.ElapsedTime = S.Lap * 90000;
      C.PitStopList.push_back(S);
    }
    C.LastPitLap = 144;
    LiveCompetitors.push_back(C);
    PositionOrder.push_back({I, 0});
  }
  ViewSession = LiveSession;
  TeamCarNumbers = "1";
  TeamCarInfo = LiveCompetitors[0];
}

void BM_PitWindowsPass60x6(benchmark::State& State) {
  App();
  SeedRace();
  TOrderTextGrid Grid;
  TNoPrompts Prompts;
  TPitWindows W(Grid, Prompts);
  const QFont Font = QApplication::font();
  const QFontMetrics M(Font);
  W.Host.TextWidth = [&M](const std::string& S) { return M.horizontalAdvance(QString::fromStdString(S)); };
  W.Host.TextHeight = [&M] { return M.height(); };
  W.Host.ChartWidth = [] { return 1200; };
  W.Host.RowTop = [](int Row) { return Row * 13; };
  W.Host.RowHeight = [](int) { return 13; };
  W.Host.DefaultRowHeight = [] { return 13; };
  W.SetChecked("mnuDrawDriver", true);
  W.DrawPitStopTitles();
  QImage Image(1200, 800, QImage::Format_RGB32);
  for (auto _ : State) {
    ViewSession = LiveSession;
    W.UpdatePitStops();
    DrawPitWindowsChart(Image, W.Chart(), Font);
    benchmark::DoNotOptimize(Image.constBits());
  }
  State.counters["requests"] = double(W.Chart().Requests.size());
}
BENCHMARK(BM_PitWindowsPass60x6)->Unit(benchmark::kMillisecond);

void BM_PitWindowsPassOnly60x6(benchmark::State& State) {
  App();
  SeedRace();
  TOrderTextGrid Grid;
  TNoPrompts Prompts;
  TPitWindows W(Grid, Prompts);
  W.Host.ChartWidth = [] { return 1200; };
  W.SetChecked("mnuDrawDriver", true);
  W.DrawPitStopTitles();
  for (auto _ : State) {
    ViewSession = LiveSession;
    W.UpdatePitStops();
  }
  State.counters["requests"] = double(W.Chart().Requests.size());
}
BENCHMARK(BM_PitWindowsPassOnly60x6)->Unit(benchmark::kMillisecond);

// 60 cars of 300 laps, 12 stops each, whose economy is 0: the file gives
// none either, so every pass asks the file for every car.
void SeedLongRaceWithoutEconomy() {
  const std::string Dir = TestRootFolder() + "/pitwindows_bench/";
  std::filesystem::create_directories(Dir);
  DataFolder = Dir;
  {
    // The file as the fuel page leaves it: the defaults and a section a car.
    std::ofstream F(Dir + "FuelEconomy.ini", std::ios::binary | std::ios::trunc);
    F << "[FuelEconomy]\r\nGreen=0\r\nYellow=7\r\nCapacity=18.5\r\nPaceLaps=2\r\n";
    for (int I = 1; I <= 60; ++I)
      F << "[Car_" << I << "]\r\nGreen=0\r\nYellow=7\r\nCapacity=18.5\r\nDriver=Driver" << I << "\r\n";
  }
  LiveCompetitors.clear();
  PositionOrder.assign(1, TScoreboard());
  LiveSession.RunType = "R";
  LiveSession.TrackStatus = "G";
  LiveSession.TrackLength = 2.5;
  LiveSession.SessionLaps = 400;
  LiveSession.PaceLaps = 2;
  LiveSession.Decimals = 3;
  LiveSession.TimeFactor = 1;
  FuelCapacity = 18.5;
  for (int I = 0; I < 60; ++I) {
    TCompetitorInfo C;
    C.Number = std::to_string(I + 1);
    C.LastName = "Driver" + C.Number;
    C.Status = "Active";
    C.ClassIndex = -1;
    C.Rank = I + 1;
    C.Laps = 300;
    C.CurrentLap = 301;
    C.ProjectedLaps = 100;
    C.LapTimes.resize(301);
    for (int L = 0; L <= 300; ++L) {
      TLapTimes& Lap = C.LapTimes[size_t(L)];
      Lap.Lap = L;
      Lap.TrackStatus = L % 40 < 4 ? "Y" : "G";
      Lap.Driver = (L / 50) % 2 ? "B" : "A";
      Lap.LapTime = 90000;
      Lap.ElapsedTime = int64_t(L) * 90000;
      Lap.FuelUsed = (L % 24) * 0.77;
    }
    for (int K = 1; K <= 12; ++K) {
      TSectionTimes S;
      S.Lap = K * 24;
      S.SectionTime = 30000 + K * 100;
      S.ElapsedTime = S.Lap * 90000;
      C.PitStopList.push_back(S);
    }
    C.LastPitLap = 288;
    LiveCompetitors.push_back(C);
    PositionOrder.push_back({I, 0});
  }
  ViewSession = LiveSession;
  TeamCarNumbers = "1";
  TeamCarInfo = LiveCompetitors[0];
}

void BM_PitWindowsPass60x300WithoutEconomy(benchmark::State& State) {
  App();
  SeedLongRaceWithoutEconomy();
  TOrderTextGrid Grid;
  TNoPrompts Prompts;
  TPitWindows W(Grid, Prompts);
  W.Host.ChartWidth = [] { return 1200; };
  W.DrawPitStopTitles();
  W.UpdatePitStops();  // the first pass reads every car's values
  for (auto _ : State) {
    ViewSession = LiveSession;
    W.UpdatePitStops();
  }
  State.counters["requests"] = double(W.Chart().Requests.size());
}
BENCHMARK(BM_PitWindowsPass60x300WithoutEconomy)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
