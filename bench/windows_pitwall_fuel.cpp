// Fuel economy: the page's fill for 60 cars, which saves "FuelEconomy.ini"
// three times (target under 100 ms, as the page opens), and one save alone;
// getFuelEconomy for one car of 300 laps (the pit windows ask it every pass
// for cars without economy); a 200-line CSV import into the live cars.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "common/DataFolder.h"
#include "model/CompetitorRecords.h"
#include "model/Competitors.h"
#include "model/LiveCars.h"
#include "model/LiveModel.h"
#include "model/LiveSessionRecord.h"
#include "model/Settings.h"
#include "platform/ini/IniFile.h"
#include "tests/support/TestEnvironment.h"
#include "windows/pitwall/core/FuelEconomy.h"
#include "windows/pitwall/core/FuelEconomyPage.h"
#include "bench/NoPrompts.h"

namespace {

// Times the fuel economy functions on a generated field, with their settings file in a test
// folder. UseBenchFolder directs DataFolder there and deletes the old file, so each benchmark
// starts without saved values; SeedCars then resets the model and fills the cars. The save and
// lookup benchmarks fill the page once before timing, so the file exists when they start. The CSV
// benchmark builds its text in memory and resets the model in each pass.
void UseBenchFolder() {
  static const std::string Dir = [] {
    const std::string D = TestRootFolder() + "/fuel_bench";
    std::filesystem::create_directories(D);
    return D + "/";
  }();
  DataFolder = Dir;
  std::filesystem::remove(Dir + "FuelEconomy.ini");
}

void SeedCars(int Count, int Laps) {
  ResetLiveModel();
  // Reserves room for all cars and eight more, so that adding them does not reallocate the list.
  LiveCompetitors.reserve(size_t(Count) + 8);
  LiveSession.TimeFactor = 1;
  LiveSession.TrackLength = 2.5;
  LiveSession.SessionLaps = 300;
  LiveSession.PaceLaps = 2;
  FuelCapacity = 18.5;
  for (int I = 0; I < Count; ++I) {
    // The reference is taken anew for each car, because a list that grows could move its elements.
    TCompetitorInfo& C = LiveCompetitors[size_t(FindCompetitor(std::to_string(I + 1), -1, true))];
    C.ClassName = I % 2 ? "GTD" : "P2";
    C.LastName = "Driver" + std::to_string(I);
    C.Laps = Laps;
    C.LastPitLap = Laps / 2;
    // One entry more than the laps, so that the index is the lap number and lap 0 has a place too.
    C.LapTimes.resize(size_t(Laps) + 1);
    // Laps 0, 10, 20 and so on are yellow: with 120 laps that is 13 of the 121 entries.
    for (int L = 0; L <= Laps; ++L) C.LapTimes[size_t(L)].TrackStatus = L % 10 ? "G" : "Y";
  }
}

void BM_PageFill60Cars(benchmark::State& State) {
  UseBenchFolder();
  SeedCars(60, 120);
  TNoPrompts Prompts;
  for (auto _ : State) {
    // A new page in each pass puts its construction in the figure. The file is deleted only before
    // the loop, so the first pass alone starts without it.
    TFuelEconomyPage Page;
    tabPitStopsShow(Page, Prompts);
    benchmark::DoNotOptimize(Page.Grid.size());
  }
}
BENCHMARK(BM_PageFill60Cars)->Unit(benchmark::kMillisecond);

void BM_PageSave60Cars(benchmark::State& State) {
  UseBenchFolder();
  SeedCars(60, 120);
  TNoPrompts Prompts;
  TFuelEconomyPage Page;
  tabPitStopsShow(Page, Prompts);
  for (auto _ : State) benchmark::DoNotOptimize(SaveFuelEconomy(Page));
}
BENCHMARK(BM_PageSave60Cars)->Unit(benchmark::kMillisecond);

void BM_GetFuelEconomy300Laps(benchmark::State& State) {
  UseBenchFolder();
  SeedCars(60, 300);
  TNoPrompts Prompts;
  TFuelEconomyPage Page;
  tabPitStopsShow(Page, Prompts);  // a file with 60 car sections
  const TCompetitorInfo& Car = LiveCompetitors[30];
  for (auto _ : State) {
    // Copy is created and destroyed in each pass, so the cost of allocating and freeing its
    // contents is measured too.
    TCompetitorInfo Copy = getFuelEconomy(Car);
    benchmark::DoNotOptimize(Copy.PitWindowLaps.data());
  }
}
BENCHMARK(BM_GetFuelEconomy300Laps)->Unit(benchmark::kMicrosecond);

// The same with the copy kept from pass to pass.
void BM_GetFuelEconomy300LapsKeptCopy(benchmark::State& State) {
  UseBenchFolder();
  SeedCars(60, 300);
  TNoPrompts Prompts;
  TFuelEconomyPage Page;
  tabPitStopsShow(Page, Prompts);
  const TCompetitorInfo& Car = LiveCompetitors[30];
  // Declared outside the loop, so the memory it holds can be used again by the next pass.
  TCompetitorInfo Copy;
  for (auto _ : State) {
    getFuelEconomy(Car, Copy);
    benchmark::DoNotOptimize(Copy.PitWindowLaps.data());
  }
}
BENCHMARK(BM_GetFuelEconomy300LapsKeptCopy)->Unit(benchmark::kMicrosecond);

void BM_CsvImport200Lines(benchmark::State& State) {
  UseBenchFolder();
  std::string Csv = "CLS,Car,Driver,GREEN(MPG),YELLOW(MPG),Capacity\r\n";
  // Each row follows the column order of the header: I = 0 gives P2,1,Driver 0,3.25,7.00,18.50 and
  // I = 1 a GTD row for car 2.
  for (int I = 0; I < 200; ++I)
    Csv += (I % 2 ? "GTD," : "P2,") + std::to_string(I + 1) + ",Driver " + std::to_string(I) + ",3.25,7.00,18.50\r\n";
  for (auto _ : State) {
    // The clock stands still while the model is emptied and a fresh IniFile made, so each import
    // meets the same empty state.
    State.PauseTiming();
    ResetLiveModel();
    // 256 places are more than the 200 lines need, so the timed import does not have to enlarge
    // the list.
    LiveCompetitors.reserve(256);
    IniFile Ini;
    State.ResumeTiming();
    benchmark::DoNotOptimize(ImportFuelCsvText(Csv, Ini).Lines);
  }
}
BENCHMARK(BM_CsvImport200Lines)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
