// The supplier feed's standings and flag records: one standings message of
// 60 cars in 4 classes with full participant details, parsed and applied
// (one may come at every crossing); and 200 flag records in time order with
// the statistics of every period recomputed after each.

#include <benchmark/benchmark.h>

#include <string>

#include "common/Json.h"
#include "feeds/supplier/AKSContext.h"
#include "feeds/supplier/JsonValues.h"
#include "feeds/supplier/SessionReaders.h"
#include "model/FeedBuffer.h"
#include "model/LiveFlags.h"
#include "model/LiveLaps.h"
#include "model/LiveModel.h"
#include "model/LiveSessionRecord.h"

namespace {

// Base in milliseconds for the message's day times and for the flag records and laps below;
// offsets of 60000 from it are one minute.
constexpr int64_t kStart = 1717252200000;

// Builds sectors 1 to 3 as an object keyed by number, with times base + i, so Sectors(30000) gives
// 30001, 30002 and 30003. The comma goes before every entry but the first, which keeps the JSON
// valid.
std::string Sectors(int base) {
  std::string s = "{";
  for (int i = 1; i <= 3; ++i) {
    if (i > 1) s += ",";
    s += "\"" + std::to_string(i) + "\": {\"number\": " + std::to_string(i) + ", \"time\": " +
         std::to_string(base + i) + "}";
  }
  return s + "}";
}

// Here the times accumulate instead: LoopSectors(30000) gives 30000, 60000 and 90000, and each
// dayTime is kStart plus the same offset.
std::string LoopSectors(int base) {
  std::string s = "{";
  for (int i = 1; i <= 3; ++i) {
    if (i > 1) s += ",";
    s += "\"" + std::to_string(i) + "\": {\"number\": " + std::to_string(i) + ", \"time\": " +
         std::to_string(base * i) + ", \"dayTime\": " + std::to_string(kStart + base * i) + "}";
  }
  return s + "}";
}

// One car's standings object. Without gaps the four gap fields are absent altogether rather than
// zero; with them, position 3 is 3 * 1234 = 3702 behind the first.
std::string Entry(int car, int position, bool gaps) {
  std::string e = "{\"participant\": \"" + std::to_string(car) + "\", \"position\": " + std::to_string(position);
  if (gaps) {
    e += ", \"gapFirstTime\": " + std::to_string(position * 1234) + ", \"gapFirstLaps\": 0, \"gapPreviousTime\": 1234" +
         ", \"gapPreviousLaps\": 0";
  }
  return e + ", \"lapNumber\": 40, \"lapTime\": 91234, \"elapsedTime\": 3600000, \"status\": \"CLASSIFIED\"}";
}

// Collects the overall, per-class and detail objects in one pass over the cars. Each string starts
// with an open brace that is closed only in the final assembly, so a new part needs its brace in
// both places.
std::string StandingsMessage() {
  std::string finish = "{", active = "{", details = "{";
  std::string classFinish[4], classActive[4];
  for (int c = 0; c < 4; ++c) classFinish[c] = classActive[c] = "{";
  int inClass[4] = {0, 0, 0, 0};
  for (int p = 1; p <= 60; ++p) {
    const int car = 100 + p;
    const std::string sep = p > 1 ? "," : "";
    finish += sep + "\"" + std::to_string(p) + "\": " + Entry(car, p, true);
    active += sep + "\"" + std::to_string(p) + "\": " + Entry(car, p, true);
    details += sep + "\"" + std::to_string(car) + "\": {\"status\": \"TRACK\", \"pitStops\": 1, \"currentLap\": 41," +
               " \"currentLapStartTime\": " + std::to_string(kStart + 3600000) + ", \"elapsedLaps\": 40," +
               " \"lastLap\": {\"dayTime\": " + std::to_string(kStart + 3600000) + ", \"time\": 91234, \"loopsectors\": " +
               LoopSectors(30000) + ", \"sectors\": " + Sectors(30000) + "}," +
               " \"bestLap\": {\"dayTime\": " + std::to_string(kStart) + ", \"time\": 90123, \"number\": 12, \"driver\": 1," +
               " \"loopsectors\": " + LoopSectors(29000) + ", \"sectors\": " + Sectors(29000) + "}," +
               " \"bestSectors\": " + Sectors(28000) + ", \"lastSectors\": " + Sectors(31000) +
               ", \"loopSectors\": " + LoopSectors(31000) + "}";
    // Deals the cars out by remainder: p = 1 goes to C1 and p = 4 to C0, which gives every class
    // 15 of the 60 cars.
    const int c = p % 4;
    // The class position counts from 1 and serves as JSON key, position value and comma test, so
    // car 105, fifth overall, is second in C1.
    const int cp = ++inClass[c];
    const std::string csep = cp > 1 ? "," : "";
    classFinish[c] += csep + "\"" + std::to_string(cp) + "\": " + Entry(car, cp, true);
    classActive[c] += csep + "\"" + std::to_string(cp) + "\": " + Entry(car, cp, false);
  }
  std::string byFinish = "{", byActive = "{";
  for (int c = 0; c < 4; ++c) {
    const std::string sep = c > 0 ? "," : "";
    byFinish += sep + "\"C" + std::to_string(c) + "\": {\"standings\": " + classFinish[c] + "}}";
    byActive += sep + "\"C" + std::to_string(c) + "\": {\"standings\": " + classActive[c] + "}}";
  }
  // The literals close the strings opened above. participantDetails lies inside "overall", beside
  // finishLine and active, while byClass is its neighbour at the top level.
  return "{\"overall\": {\"finishLine\": " + finish + "}, \"active\": " + active + "}, \"participantDetails\": " +
         details + "}}, \"byClass\": {\"finishLine\": " + byFinish + "}, \"active\": " + byActive + "}}}";
}

// The model is reset only once, before the first message, so the timed rounds apply the same
// message to cars that are already there.
void BM_StandingsOfSixtyCars(benchmark::State& state) {
  ResetLiveModel();
  ResetSessionInfo();
  LiveSession.RunType = "R";
  LiveSession.Decimals = 3;
  const std::string text = StandingsMessage();
  TAKSContext aks;
  {
    // The first message adds the cars, classes and sectors.
    const TJsonPtr first = TJsonParser().Parse(text);
    ProcessStandings(aks, first.get());
  }
  for (auto _ : state) {
    // The lock is taken inside the timed body, so its cost counts. It is declared before the tree
    // and therefore released after the tree has been freed.
    std::lock_guard<std::recursive_mutex> lock(FeedBufferLock);
    const TJsonPtr standings = TJsonParser().Parse(text);
    ProcessStandings(aks, standings.get());
  }
  state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_StandingsOfSixtyCars)->Unit(benchmark::kMicrosecond);

// The parse alone, for the share of the message's cost the tree takes.
void BM_StandingsParseOnly(benchmark::State& state) {
  const std::string text = StandingsMessage();
  // The parsed tree is a temporary that dies in the same round, so the figure covers freeing it as
  // well as building it.
  for (auto _ : state) benchmark::DoNotOptimize(TJsonParser().Parse(text));
}
BENCHMARK(BM_StandingsParseOnly)->Unit(benchmark::kMicrosecond);

// Times ProcessFlags on one parsed list. Record i falls one second into minute i: record 0 is
// GREEN at 1 s, record 1 YELLOW at 61 s, and so on in turn.
void BM_TwoHundredFlagRecords(benchmark::State& state) {
  std::string list = "{";
  for (int i = 0; i < 200; ++i) {
    if (i > 0) list += ",";
    list += "\"" + std::to_string(i) + "\": {\"type\": \"" + (i % 2 ? "YELLOW" : "GREEN") + "\", \"time\": " +
            std::to_string(kStart + int64_t(i) * 60000 + 1000) + "}";
  }
  // Parsed once before the loop, so that the timing holds no parsing; the closing brace is added
  // here.
  const TJsonPtr flags = TJsonParser().Parse(list + "}");
  TAKSContext aks;
  for (auto _ : state) {
    // The live model is reset and its laps laid down again with the clock stopped, so every timed
    // call starts from the same laps.
    state.PauseTiming();
    ResetLiveModel();
    ResetSessionInfo();
    // The start and the lap stamps go through the same conversion, so lap n lies n minutes after
    // the start.
    LiveSession.StartDateTime = aks::FeedTimeToLocal(kStart, 0);
    // A 200-lap race, a lap a minute.
    PerLapOrder.assign(201, std::vector<TLapInfo>(2));
    for (int lap = 0; lap <= 200; ++lap) {
      // Slot 1 changes hands every five laps: laps 0 to 4 have number 1, laps 5 to 9 number 2,
      // then 1 again.
      PerLapOrder[static_cast<size_t>(lap)][1].Number = lap % 10 < 5 ? "1" : "2";
      PerLapOrder[static_cast<size_t>(lap)][1].TimeStamp = aks::FeedTimeToLocal(kStart + int64_t(lap) * 60000, 0);
    }
    // Must match the last row of PerLapOrder, which has 201 rows for laps 0 to 200.
    LiveSession.LeaderLap = 200;
    state.ResumeTiming();
    std::lock_guard<std::recursive_mutex> lock(FeedBufferLock);
    ProcessFlags(aks, flags.get());
  }
}
BENCHMARK(BM_TwoHundredFlagRecords)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
