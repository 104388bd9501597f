#pragma once
// What the chart benchmarks share: 60 cars of 300 laps with their lap-time
// order, and the graph session over a car list whose numbers are "1" to
// "60" (found by value), with no team car and no classes.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "model/CompetitorRecords.h"
#include "model/LapOrder.h"
#include "windows/graphs/core/GraphCore.h"

// Lap times between 100 and 104 s, a yellow lap every 10, a pit lap every
// 40; with Sections also a gap on track and 10 section times a lap.
inline std::vector<TCompetitorInfo> BenchLapField(bool Sections) {
  std::vector<TCompetitorInfo> Cars;
  for (int C = 0; C < 60; ++C) {
    TCompetitorInfo Car;
    Car.Number = std::to_string(C + 1);
    Car.GraphColor = Car.GraphShape = Car.GraphSize = Car.GraphWidth = -1;
    Car.LapTimes.resize(301);
    for (int L = 1; L <= 300; ++L) {
      TLapTimes& Lap = Car.LapTimes[size_t(L)];
      Lap.LapTime = 100000 + (C * 37 + L * 113) % 4000;
      Lap.TrackStatus = L % 10 == 0 ? "Y" : "G";
      Lap.LapStatus = L % 40 == 0 ? "P" : "T";
      Lap.TOD = 36000000 + int64_t(L) * 100000;
      if (Sections) {
        Lap.GapOnTrack = 2000;
        Lap.Sections.resize(10);
        for (int S = 0; S < 10; ++S) Lap.Sections[size_t(S)].SectionTime = 10000 + (C + L + S) % 500;
      }
    }
    Car.Laps = 300;
    BuildLapTimeOrder(Car.LapsByTime, Car.LapTimes);
    Cars.push_back(std::move(Car));
  }
  return Cars;
}

// The session over Cars (also the searched list when Searched), unlocked:
// a benchmark runs on one thread.
inline TGraphSession BenchGraphSession(const std::vector<TCompetitorInfo>& Cars, const std::vector<uint32_t>& Colors,
                                       bool Searched = false) {
  TGraphSession S;
  S.Locked = [](const std::function<void()>& Work) { Work(); };
  S.View = [&Cars]() -> const std::vector<TCompetitorInfo>& { return Cars; };
  if (Searched) S.Searched = S.View;
  S.FindOrAdd = [](const std::string& N) { return int32_t(std::stoi(N) - 1); };
  static const TCompetitorInfo None;
  S.TeamCar = []() -> const TCompetitorInfo& { return None; };
  S.ClassCount = [] { return 0; };
  S.DefaultCarColor = [] { return uint32_t(32768); };
  S.Colors = [&Colors]() -> const std::vector<uint32_t>& { return Colors; };
  return S;
}
