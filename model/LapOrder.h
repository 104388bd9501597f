#pragma once
// A car's laps in lap-time order, kept as places into its lap list rather
// than as a second copy of every lap.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/LapRecords.h"

// The laps of a car ordered by lap time, fastest first; a lap without a time
// (0) counts as the longest. Each place names a lap of the car's LapTimes by
// its index; Placed holds, per lap index, the lap time the lap was placed by,
// which is the time a place reports until the order is refreshed. The order
// of equal times is not kept.
struct TLapTimeOrder {
  std::vector<int32_t> Index;   // place -> index into the lap list
  std::vector<int64_t> Placed;  // lap index -> its lap time when it was placed

  size_t size() const { return Index.size(); }
  bool empty() const { return Index.empty(); }
  void clear() {
    Index.clear();
    Placed.clear();
  }
  // The lap time at a place, as the lap had it when it was placed.
  int64_t TimeAt(size_t place) const { return Placed[size_t(Index[place])]; }
};

// Orders all of laps anew, in the very order SortLapsByTime gives a copy of
// them.
void BuildLapTimeOrder(TLapTimeOrder& order, const TLapTimesArray& laps);

// Brings the order up to laps: a new lap is put in its place, a lap whose
// time changed moves to its new place; a list that got shorter is ordered
// anew.
void RefreshLapTimeOrder(TLapTimeOrder& order, const TLapTimesArray& laps);

// The lap at a place: an empty lap when the place or the lap it names does
// not exist.
const TLapTimes& LapAtPlace(const TLapTimeOrder& order, const TLapTimesArray& laps, size_t place);

// The laps in order as full copies, as the ".bin" snapshot stores them.
TLapTimesArray LapsInTimeOrder(const TLapTimeOrder& order, const TLapTimesArray& laps);
