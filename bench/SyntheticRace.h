#pragma once
// A synthetic race for the benchmarks: `cars` cars on a track of `lines`
// timing lines ("SF", "T1", ...), each section running from one line to the
// next, in a green race with no session database open. RunLaps drives the
// field over laps crossing by crossing, as the line-crossing reader does.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "model/CompetitorRecords.h"
#include "model/FeedBuffer.h"
#include "model/LiveCars.h"
#include "model/LiveLaps.h"
#include "model/LiveModel.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "model/SectionTimes.h"

inline void MakeSyntheticSession(int cars, int lines) {
  ResetLiveModel();
  LiveSession.TimeFactor = 1;
  LiveSession.ElapsedSeconds = 1;
  LiveSession.TrackStatus = "G";
  LiveSession.RunType = "R";
  for (int l = 0; l < lines; ++l) {
    TTimeLine line;
    line.Name = l == 0 ? "SF" : "T" + std::to_string(l);
    TrackData.TimeLines.push_back(line);
  }
  for (int s = 0; s < lines; ++s) {
    TSectionData sec;
    sec.Name = "S" + std::to_string(s + 1);
    sec.StartLine = TrackData.TimeLines[s].Name;
    sec.EndLine = TrackData.TimeLines[(s + 1) % lines].Name;
    sec.SectionType = "S";
    TrackData.SectionList.push_back(sec);
  }
  TrackData.ControlLine = "SF";
  TrackData.ControlLineIndex = 0;
  MinimumSectionTimes.assign(lines, TSectionTimes{});
  for (auto& m : MinimumSectionTimes) m.SectionTime = 3000;
  PositionOrder.assign(cars + 1, TScoreboard{});
  BestLapOrder.assign(cars + 1, TScoreboard{});
  for (int c = 0; c < cars; ++c) {
    TCompetitorInfo car;
    car.Number = std::to_string(c + 1);
    car.Status = "Active";
    car.Rank = c + 1;
    car.ClassIndex = -1;
    LiveCompetitors.push_back(car);
    PositionOrder[c + 1].CompetitorIndex = c;
    BestLapOrder[c + 1].CompetitorIndex = c;
  }
}

// Section time of car c on lap l in section s: about 9 s, with a spread that
// keeps the bests and ranks moving.
inline int64_t SyntheticSectionTime(int c, int l, int s) { return 9000 + (c * 37 + l * 101 + s * 53) % 1500; }

// The field over laps 1..laps: every crossing goes to ProcessSectionTime,
// then to AfterCrossing; BeforeLine runs before the field passes each line.
inline int64_t RunSyntheticLaps(int laps, const std::function<void()>& AfterCrossing = {},
                                const std::function<void()>& BeforeLine = {},
                                const std::function<void()>& AfterLine = {}) {
  const int cars = static_cast<int>(LiveCompetitors.size());
  const int lines = static_cast<int>(TrackData.TimeLines.size());
  std::vector<int64_t> tod(cars);
  for (int c = 0; c < cars; ++c) tod[c] = 50000000 + c * 700;
  int64_t crossings = 0;
  for (int l = 1; l <= laps; ++l) {
    for (int s = 0; s < lines; ++s) {
      if (BeforeLine) BeforeLine();
      for (int c = 0; c < cars; ++c) {
        TCompetitorInfo& car = LiveCompetitors[c];
        if (s == 0) {
          car.CurrentLap = l;
          car.Laps = l - 1;
        }
        TCrossingInfo x;
        x.TimeLine = TrackData.TimeLines[s].Name;
        x.TOD = tod[c] % 86400000;
        x.ElapsedTime = tod[c] - 50000000;
        x.TrackStatus = "G";
        x.CrossingStatus = "T";
        x.Lap = l;
        x.Car = car.Number;
        ProcessSectionTime(car, x);
        if (AfterCrossing) AfterCrossing();
        tod[c] += SyntheticSectionTime(c, l, s);
        ++crossings;
      }
      if (AfterLine) AfterLine();
    }
  }
  return crossings;
}
