// The copy of the team car that every crossing of any car refreshes: a car
// 300 laps into a race on a 24-section track, with its best, optimal, rolling
// and difference laps, stops, stints and drivers.

#include <benchmark/benchmark.h>

#include <string>

#include "model/CompetitorRecords.h"
#include "model/LapRecords.h"
#include "model/LiveCars.h"
#include "model/LiveModel.h"
#include "model/TrackOrder.h"

namespace {

constexpr int kSections = 24;
constexpr int kLines = 12;
constexpr int kLaps = 300;

TLapTimes LapRecord(int lap, bool crossings) {
  TLapTimes l{};
  l.Lap = lap;
  l.LapTime = 100000 + lap;
  l.Driver = "Driver " + std::to_string(lap % 3);
  l.TrackStatus = "G";
  l.LapStatus = "T";
  for (int s = 0; s < kSections; ++s) {
    TSectionTimes t{};
    t.Lap = lap;
    t.Section = "S" + std::to_string(s + 1);
    t.SectionTime = 4000 + s;
    t.PriorCar = std::to_string(s % 60 + 1);
    t.Status = "Active";
    t.TrackStatus = "G";
    l.Sections.push_back(t);
  }
  for (int c = 0; crossings && c < kLines; ++c) {
    TCrossingInfo x{};
    x.Car = "1";
    x.Lap = lap;
    x.TimeLine = "I" + std::to_string(c + 1);
    x.TrackStatus = "G";
    x.CrossingStatus = "T";
    x.PriorCar = "7";
    l.Crossings.push_back(x);
  }
  return l;
}

TCompetitorInfo& TeamCar() {
  ResetLiveModel();
  TCompetitorInfo c{};
  c.Number = c.CarNumber = "1";
  c.Status = "Active";
  c.LapTimes.resize(kLaps + 1);
  for (int l = 0; l <= kLaps; ++l) c.LapTimes[size_t(l)] = LapRecord(l, true);
  c.BestLap = c.BestRollingLap = LapRecord(120, true);
  c.BestLapDelta = c.BestSectors = c.BestSectorsDelta = c.BestSectorsClassDelta = c.BestRollingLapDelta =
      c.ProjectionLap = LapRecord(kLaps, false);
  for (int s = 0; s < 4; ++s) {
    TStint st{};
    st.SessionCode = "R1";
    st.Number = "1";
    st.DriverName = "Driver " + std::to_string(s % 2);
    st.Status = s < 3 ? "COMPLETED" : "RUNNING";
    c.Stints.push_back(st);
    c.PitStopList.push_back(c.BestLap.Sections[0]);
  }
  for (int d = 0; d < 2; ++d) {
    TTeamDriver dr{};
    dr.DisplayName = "Driver " + std::to_string(d);
    c.Drivers.push_back(dr);
  }
  LiveCompetitors.push_back(std::move(c));
  return LiveCompetitors.back();
}

// Another car crossed: the team car is as it was at the last refresh.
void BM_RefreshUnchanged(benchmark::State& state) {
  TCompetitorInfo& car = TeamCar();
  RefreshTeamCarInfo(car);
  for (auto _ : state) {
    ++car.TrackPosition;
    RefreshTeamCarInfo(car);
    benchmark::DoNotOptimize(TeamCarInfo.TrackPosition);
  }
}
BENCHMARK(BM_RefreshUnchanged);

// The team car crossed a line: a section of its projection and of its
// differences changed, and its last crossing's prior car.
void BM_RefreshAfterItsCrossing(benchmark::State& state) {
  TCompetitorInfo& car = TeamCar();
  RefreshTeamCarInfo(car);
  int n = 0;
  for (auto _ : state) {
    const size_t s = size_t(++n % kSections);
    car.ProjectionLap.Sections[s].SectionTime += 1;
    car.BestSectorsClassDelta.Sections[s].SectionTime += 1;
    car.BestRollingLap.Crossings[s % kLines].PriorCar = std::to_string(n % 60);
    RefreshTeamCarInfo(car);
    benchmark::DoNotOptimize(TeamCarInfo.TrackPosition);
  }
}
BENCHMARK(BM_RefreshAfterItsCrossing);

}  // namespace

BENCHMARK_MAIN();
