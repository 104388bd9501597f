#pragma once
// Fuel pit windows: the laps by which a car must stop for fuel, worked back
// from the race's last lap one tank at a time. SetPitEstimate fills every
// live car's list.

#include "model/RecordsFwd.h"

// The main window's option "Use Individual MaxLaps": the race ends, for each
// car, after its own projected laps rather than the scheduled laps.
extern bool UseIndividualMaxLaps;

// Fills the car's PitWindowLaps and returns the laps per tank; when an input
// is missing returns the first non-positive one (track length, capacity,
// economy) and leaves the list as it was. A tank of less than one lap, or a
// race beyond the longest session (kMaxSessionLaps), also leaves the list as
// it was (the laps per tank are returned); the list never holds more stops
// than the race has laps.
double ComputePitWindowLaps(TCompetitorInfo& Competitor);

// Recomputes PitWindowLaps of every live car whose fuel inputs are all set.
void SetPitEstimate();
