// Writing and reading the competitor block of a session snapshot: 60 cars
// with 300 laps each, every lap with its section times and line crossings.

#include <benchmark/benchmark.h>

#include <string>

#include "model/CompetitorRecords.h"
#include "model/LapRecords.h"
#include "model/RecordLayouts.h"

namespace {

constexpr int kCars = 60;
constexpr int kLaps = 300;
// With four sections and four lines, each of the 60 * 301 lap records holds eight nested records:
// 72,240 section times and as many crossings in the whole field.
const char* const kSections[] = {"S1", "S2", "S3", "SP1"};
const char* const kLines[] = {"T1", "T2", "T3", "SFT"};

// Builds the field in a local array, apart from the live model. All values are fixed or computed
// from the indexes, so every run encodes the same data.
ArrayOfCompetitors MakeField() {
  ArrayOfCompetitors cars(kCars);
  for (int i = 0; i < kCars; ++i) {
    TCompetitorInfo& c = cars[static_cast<size_t>(i)];
    c.Number = std::to_string(i + 1);
    c.CarNumber = c.Number;
    c.FirstName = "Driver";
    c.LastName = "Number " + c.Number;
    c.DriverName = c.FirstName + " " + c.LastName;
    c.Status = "Active";
    // Every third car, starting with the first, is GTP: 20 cars against 40 in GTD.
    c.ClassName = i % 3 ? "GTD" : "GTP";
    c.Laps = kLaps;
    c.Stints.resize(6);
    for (TStint& s : c.Stints) {
      s.SessionCode = "S42";
      s.Number = c.Number;
      s.DriverName = c.DriverName;
      s.Status = "COMPLETED";
    }
    // One entry more than the laps, so that the index equals the lap number and lap 0 has its
    // place.
    c.LapTimes.resize(kLaps + 1);
    for (int lap = 0; lap <= kLaps; ++lap) {
      TLapTimes& l = c.LapTimes[static_cast<size_t>(lap)];
      l.Lap = lap;
      l.LapTime = 90000 + lap;
      l.ElapsedTime = static_cast<int64_t>(lap) * 90000;
      l.GapToLeader = "1.234";
      l.GapToAhead = "0.456";
      l.LapStatus = "T";
      l.TrackStatus = "G";
      l.Driver = c.DriverName;
      l.PriorCar = "7";
      for (const char* name : kSections) {
        TSectionTimes s;
        s.Lap = lap;
        s.Section = name;
        s.SectionTime = 22000;
        s.PriorCar = "7";
        s.Status = "Active";
        s.TrackStatus = "G";
        l.Sections.push_back(s);
      }
      for (const char* line : kLines) {
        TCrossingInfo x;
        x.Car = c.Number;
        x.Lap = lap;
        x.TrackStatus = "G";
        x.CrossingStatus = "T";
        x.PriorCar = "7";
        x.TimeLine = line;
        l.Crossings.push_back(x);
      }
    }
    // Has to follow the lap loop, because it sorts the laps that the loop has filled in.
    BuildLapTimeOrder(c.LapsByTime, c.LapTimes);
  }
  return cars;
}

// The function-local static is built on the first call and then shared by the benchmarks, hence
// the const reference. They call it before their timed loops, so the construction is never
// measured.
const ArrayOfCompetitors& Field() {
  static const ArrayOfCompetitors cars = MakeField();
  return cars;
}

// Each round starts with an empty stream, so the figure includes growing its memory and giving it
// back, not just the encoding.
void BM_WriteSnapshot(benchmark::State& state) {
  const ArrayOfCompetitors& cars = Field();
  int64_t bytes = 0;
  for (auto _ : state) {
    TMemoryStream s;
    TKBDynamic::WriteTo(s, cars, KBTypeOf<ArrayOfCompetitors>(), 1, kdoAnsiStringCodePage);
    // The stream ends with the round, so its size is kept here for the byte rate and the counter
    // after the loop.
    bytes = s.Size();
    benchmark::DoNotOptimize(s.Memory());
  }
  state.SetBytesProcessed(state.iterations() * bytes);
  state.counters["snapshot_MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_WriteSnapshot)->Unit(benchmark::kMillisecond);

// The same with the stream sized first (one allocation instead of growth).
void BM_WriteSnapshotPreAlloc(benchmark::State& state) {
  const ArrayOfCompetitors& cars = Field();
  int64_t bytes = 0;
  for (auto _ : state) {
    TMemoryStream s;
    TKBDynamic::WriteTo(s, cars, KBTypeOf<ArrayOfCompetitors>(), 1, kdoAnsiStringCodePage, true);
    bytes = s.Size();
    benchmark::DoNotOptimize(s.Memory());
  }
  state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_WriteSnapshotPreAlloc)->Unit(benchmark::kMillisecond);

// Encoding alone: the stream keeps its memory between rounds.
void BM_WriteSnapshotReusedStream(benchmark::State& state) {
  const ArrayOfCompetitors& cars = Field();
  TMemoryStream s;
  for (auto _ : state) {
    // Rewinds so that each round overwrites the last snapshot. Without this the rounds would
    // append to one another, and the size read after the loop would no longer be that of one
    // snapshot.
    s.SetPosition(0);
    TKBDynamic::WriteTo(s, cars, KBTypeOf<ArrayOfCompetitors>(), 1, kdoAnsiStringCodePage);
    benchmark::DoNotOptimize(s.Memory());
  }
  state.SetBytesProcessed(state.iterations() * s.Size());
}
BENCHMARK(BM_WriteSnapshotReusedStream)->Unit(benchmark::kMillisecond);

// Encodes the field once outside the timing, then decodes the same bytes in every round.
void BM_ReadSnapshot(benchmark::State& state) {
  TMemoryStream s;
  TKBDynamic::WriteTo(s, Field(), KBTypeOf<ArrayOfCompetitors>(), 1, kdoAnsiStringCodePage);
  for (auto _ : state) {
    // Both the write above and the previous round's read leave the position behind the data, so
    // each read has to start with a rewind.
    s.SetPosition(0);
    // A new array every round makes the figure include allocating all the nested records and
    // destroying them again.
    ArrayOfCompetitors cars;
    // A refused header marks the run as failed, so that a read which stopped early is not reported
    // as a fast one.
    if (!TKBDynamic::ReadFrom(s, cars, KBTypeOf<ArrayOfCompetitors>(), 1)) state.SkipWithError("header refused");
    benchmark::DoNotOptimize(cars.data());
  }
  state.SetBytesProcessed(state.iterations() * s.Size());
  state.counters["snapshot_MB"] = static_cast<double>(s.Size()) / 1e6;
}
BENCHMARK(BM_ReadSnapshot)->Unit(benchmark::kMillisecond);

// Takes no stream at all, which separates the cost of walking the records for their size from that
// of writing them.
void BM_GetSize(benchmark::State& state) {
  const ArrayOfCompetitors& cars = Field();
  for (auto _ : state)
    benchmark::DoNotOptimize(TKBDynamic::GetSize(cars, KBTypeOf<ArrayOfCompetitors>(), kdoAnsiStringCodePage));
}
BENCHMARK(BM_GetSize)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
