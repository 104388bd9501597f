#pragma once
// The replay copy: the session as it stood at an earlier elapsed time, cut
// back from the live model (which already holds every lap, crossing and
// flag period) into ReplayState, with the view pointed at it. The live model
// is only read: the orders, class lists, team car, section bests and refresh
// flags that the view's order builds write go into the copy, and every live
// value they touch is as it was when the build returns.

#include <cstddef>
#include <cstdint>
#include <string>

#include "model/LapOrder.h"
#include "model/LapRecords.h"

struct TReplayCopyResult {
  // The number of the last car whose lap in progress has no recorded
  // crossing before the target ("" when every car had one).
  std::string NoCrossingCar;
};

// The copy's cars share the live cars' lap lists: their own LapTimes and
// LapsByTime stay empty, and a window reads the laps of view car Index
// through these (the live lists; laps after the copy's Laps lie after the
// target). Call with FeedBufferLock held.
const TLapTimesArray& ViewLapTimes(size_t Index);
const TLapTimeOrder& ViewLapsByTime(size_t Index);

// Builds the copy at target T (time units, >= 0), sets ReplayState.Active
// and points the view (ViewCompetitors, ViewScoreboard, ViewSession) at the
// copy. Call with FeedBufferLock held.
TReplayCopyResult BuildReplayCopy(int64_t T);

// Leaves the copy: ReplayState.Active := 0 and the view back on the live
// model. Call with FeedBufferLock held.
void LeaveReplayCopy();

// The view on the copy while ReplayState.Active, else on the live model.
// Call with FeedBufferLock held.
void PointViewAtModel();
