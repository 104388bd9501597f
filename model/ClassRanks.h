#pragma once
// Class positions and class gap texts, the tidy-up of the live list, the
// per-lap running order of a race and the laps a car led its class.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "model/RecordsFwd.h"

// Class positions and class gap texts of the view cars along `ViewScoreboard`.
void UpdateClassRanks();

// Removes placeholder cars from `LiveCompetitors` (no number; or no driver
// name, or no class while in the pit, and never ran: no laps, no position, no
// crossing), sorts it by car number,
// rebuilds `PositionOrder` and `BestLapOrder` from the stored positions and
// runs UpdateClassRanks. Every order and car index of the model follows the
// cars to their new places. A class number beyond kMaxClassNumber stands for
// no class and never grows `ClassList`.
void UpdateClassRankAll();

// Class positions of every car on one lap, along `PerLapOrder` of that lap.
void ComputeLapClassRanks(int32_t lap);

// `PerLapOrder` entry of one lap by elapsed time; a negative lap rebuilds
// every lap from 1.
void BuildLapOrder(int32_t lap);

// The whole `PerLapOrder` of a race, by elapsed time or from the positions
// stored with the laps.
void RebuildPerLapOrder(bool byElapsedTime);
// The same, with BetweenLaps called after each lap's order (a long work's
// turn of the event loop).
void RebuildPerLapOrder(bool byElapsedTime, const std::function<void()>& BetweenLaps);
// The laps of `PerLapOrder` that Changed marks (by lap), rebuilt from the
// positions stored with the laps; Changed is sized to the order's laps, and
// an order made anew (a race longer than it holds) marks every lap.
void RebuildPerLapOrderLaps(std::vector<char>& changed);

// Recounts the car's LapsLed: the laps it led its class (or the field, for a
// lap without a class position).
void CountClassLapsLed(TCompetitorInfo& c);

// Sort key of a car number in the live list: upper case without "X" and
// "T", padded on the left with blanks to three characters, cut to three.
std::string CarNumberKey(const std::string& carNumber);
