/*
 * Rebuilds the global live model in one call: the session and track first, then the order lists,
 * then car by car the laps, stints and pit stops, and last the team car. One generator with a
 * fixed seed supplies the random values in a fixed order, so each build gives the same field.
 * Adding, removing or moving a draw therefore changes the values drawn after it.
 */
#pragma once
// A field of 60 cars with 300 laps each on a 10-section track, for the
// results grid's benchmarks: every car with laps, sections, stints and pit
// stops, so that every column has something to show.

#include <algorithm>
#include <random>
#include <string>

#include "windows/results/core/ResultText.h"
#include "model/CompetitorRecords.h"
#include "model/LapOrder.h"
#include "model/LiveModel.h"

namespace results_field {

constexpr int kCars = 60;
constexpr int kLaps = 300;
constexpr int kSections = 10;

// Makes a lap that has only its number and section times. Sections with index 3 and 7 are the
// short ones, 2000 to 2499, to match the "T" sections of BuildField; the others get 10000 to
// 10499. Each section takes two draws, so one call advances rng by 20.
inline TLapTimes SectionLap(std::mt19937& rng, int32_t lap) {
  TLapTimes l{};
  l.Lap = lap;
  for (int s = 0; s < kSections; ++s) {
    TSectionTimes t{};
    t.Lap = lap;
    t.SectionTime = (s % 4 == 3 ? 2000 : 10000) + int32_t(rng() % 500);
    t.TrackStatus = rng() % 20 == 0 ? "Y" : "G";
    l.Sections.push_back(t);
  }
  return l;
}

inline void BuildField() {
  FreeCompetitorObjects();
  std::mt19937 rng(7);
  LiveSession = TSessionInfo{};
  LiveSession.RunType = "R";
  LiveSession.TrackStatus = "G";
  LiveSession.StatusText = "In Progress";
  LiveSession.TimeFactor = 1;
  LiveSession.Decimals = 3;
  LiveSession.TrackLength = 3.7;
  LiveSession.ElapsedSeconds = kLaps * 100.0 + 50;
  LiveSession.LapsToGo = 20;
  TrackData = TTrackData{};
  TrackData.Length = 3.7;
  for (int s = 0; s < kSections; ++s) {
    TSectionData d{};
    d.Name = "S" + std::to_string(s + 1);
    d.StartLine = "L" + std::to_string(s);
    d.SectionType = s % 4 == 3 ? "T" : "S";
    d.Length = s % 4 == 3 ? 0.1 : 0.4;
    TrackData.SectionList.push_back(d);
  }
  SessionBestSectors = SectionLap(rng, 0);
  DefaultLap = SectionLap(rng, 0);
  DefaultLap.LapTime = 100000;
  ClassList.assign(3, TClassLeader{});
  // Slot 0 of the orders stays empty, so the car with index i lands in slot i + 1, the same number
  // as its Rank.
  PositionOrder.assign(1, TScoreboard{});
  BestLapOrder.assign(1, TScoreboard{});
  CombinedOrder.assign(1, TScoreboard{});
  for (int i = 0; i < kCars; ++i) {
    TCompetitorInfo c{};
    c.Number = c.CarNumber = std::to_string(i + 1);
    c.FirstName = "Driver";
    c.LastName = "Number " + c.Number;
    c.DriverName = c.FirstName + " " + c.LastName;
    c.TeamName = "Team " + c.Number;
    c.Make = "Make";
    c.Engine = "Engine";
    c.ClassIndex = i % 3;
    c.ClassName = "Class " + std::to_string(c.ClassIndex);
    c.Status = i % 10 == 9 ? "In Pit" : "Active";
    c.Rank = c.PreviousRank = c.BestPosition = i + 1;
    c.Laps = kLaps;
    c.CurrentLap = kLaps + 1;
    c.LastPitLap = 250;
    c.TCLValue = 250;
    c.PitStops = 4;
    c.StintMark = 250 * 100000;
    c.ElapsedTime = int64_t(kLaps) * 100000 + int64_t(rng() % 90000);
    c.LapTime = 100000 + int64_t(rng() % 5000);
    c.FastTime = 98000 + int64_t(rng() % 3000);
    c.RollingAverage = 100500;
    c.BestSpeed = 130 + double(rng() % 100) / 10;
    c.LastSpeed = 128;
    c.GapToLeader = c.GapToAhead = "1.234";
    c.FuelCapacity = 18.5;
    c.TrackPosition = i + 1;
    c.Live.CurrentSection = i % kSections;
    c.Live.LastLineName = "L" + std::to_string(i % kSections);
    // Runs from 0 to 301 so that the index in LapTimes equals the lap number: entry 0 has no lap
    // time, and entry 301 belongs to CurrentLap.
    for (int l = 0; l <= kLaps + 1; ++l) {
      TLapTimes lap = SectionLap(rng, l);
      lap.LapTime = l == 0 ? 0 : 100000 + int64_t(rng() % 5000);
      lap.TrackStatus = "G";
      lap.Rank = i + 1;
      lap.FuelUsed = 0.3 * (l % 50);
      lap.FuelTotal = 1.1 * l;
      c.LapTimes.push_back(std::move(lap));
    }
    // Needs the complete LapTimes, so it comes after the loop that fills them.
    BuildLapTimeOrder(c.LapsByTime, c.LapTimes);
    c.BestLap = c.LapTimes[10];
    c.BestSectors = SectionLap(rng, 0);
    c.ProjectionLap = SectionLap(rng, 0);
    for (int s = 0; s < 5; ++s) {
      TStint st{};
      st.StartLap = s * 50 + 1;
      // For s = 1 the stint covers laps 51 to 100; the last one starts at lap 201 and keeps 0 as
      // its end.
      st.EndLap = s == 4 ? 0 : s * 50 + 50;
      c.Stints.push_back(st);
      TSectionTimes stop{};
      stop.SectionTime = 30000 + int32_t(rng() % 5000);
      c.PitStopList.push_back(stop);
    }
    // The orders refer to the car by i, which is its index in LiveCompetitors only if that list
    // was empty when the loop began.
    LiveCompetitors.push_back(std::move(c));
    PositionOrder.push_back(TScoreboard{i, 0});
    BestLapOrder.push_back(TScoreboard{i, 0});
    CombinedOrder.push_back(TScoreboard{i, 0});
  }
  TeamCarIndex = 0;
  TeamCarInfo = LiveCompetitors[0];
}

}  // namespace results_field
