// The analysis windows' title-click sort: a result table of 18,000 rows (60
// cars x 300 laps) in the windows' in-memory database, sorted by "Lap" with
// "LapTime DESC" as the second key, then read in that order as the grid
// reads it. Once with the index made by the click (a fresh table each
// time), once with the index found again. Should take under 30 ms.

#include <benchmark/benchmark.h>

#include <string>

#include "platform/db/DbDatabase.h"
#include "platform/db/DbTable.h"
#include "windows/frame/core/FrameCore.h"

namespace {

constexpr int kCars = 60;
constexpr int kLaps = 300;

void Fill(DbTable& T) {
  T.SetInMemory(true);
  T.FieldDefs().clear();
  T.IndexDefs().clear();
  T.AddFieldDef("Number", DbFieldType::Text, 4);
  T.AddFieldDef("Driver", DbFieldType::Text, 50);
  T.AddFieldDef("Lap", DbFieldType::Int32);
  T.AddFieldDef("LapTime", DbFieldType::Int32);
  T.AddFieldDef("ElapsedTime", DbFieldType::Int64);
  T.CreateTable();
  T.Open();
  DbTransaction Tx(*T.Database());
  for (int Car = 0; Car < kCars; ++Car)
    for (int Lap = 1; Lap <= kLaps; ++Lap) {
      T.Append();
      T.Set("Number", std::to_string(Car + 1));
      T.Set("Driver", "Driver " + std::to_string(Car % 17));
      T.Set("Lap", Lap);
      T.Set("LapTime", 100000 + (Car * 7919 + Lap * 104729) % 20000);
      T.Set("ElapsedTime", int64_t(Lap) * 110000 + Car);
      T.Post();
    }
  Tx.Commit();
}

int64_t ReadAll(DbTable& T) {
  int64_t Sum = 0;
  for (T.First(); !T.Eof(); T.Next()) Sum += T.Get("LapTime").AsInt32();
  return Sum;
}

void BM_TitleSortSecondKeyNewIndex(benchmark::State& State) {
  DbDatabase Db("BenchFrame", ":memory:");
  Db.Open();
  DbTable T(&Db, ResultTableName("SortBench"));
  for (auto _ : State) {
    State.PauseTiming();
    if (T.Active()) T.SetIndexName("");
    T.Close();
    Fill(T);
    TSortState Sort{"LapTime DESC", ""};
    State.ResumeTiming();
    SelectIndex(T, Sort, "Lap");
    benchmark::DoNotOptimize(ReadAll(T));
  }
  State.SetItemsProcessed(State.iterations() * kCars * kLaps);
}
BENCHMARK(BM_TitleSortSecondKeyNewIndex)->Unit(benchmark::kMillisecond);

void BM_TitleSortSecondKeyFoundIndex(benchmark::State& State) {
  DbDatabase Db("BenchFrame", ":memory:");
  Db.Open();
  DbTable T(&Db, ResultTableName("SortBench"));
  Fill(T);
  TSortState Sort{"LapTime DESC", ""};
  SelectIndex(T, Sort, "Lap");
  for (auto _ : State) {
    // "Lap" again reverses, a further click comes back: one click per round.
    SelectIndex(T, Sort, "Lap");
    benchmark::DoNotOptimize(ReadAll(T));
  }
  State.SetItemsProcessed(State.iterations() * kCars * kLaps);
}
BENCHMARK(BM_TitleSortSecondKeyFoundIndex)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
