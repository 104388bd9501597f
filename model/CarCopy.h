#pragma once
// A copy of a car kept level with the car, member by member, in time
// proportional to what differs.

#include "model/RecordsFwd.h"

// Makes `copy` equal to `car` in every member but the lap lists (LapTimes,
// LapsByTime, QRollingLapList), which it leaves empty. A text is written only
// where it differs, list entries are brought level in place, and the rest is
// written as it is: refreshing a copy that is almost the car costs a reading
// of the car, not a copy of each text and list.
void LevelCarCopy(TCompetitorInfo& copy, const TCompetitorInfo& car);

// The half of LevelCarCopy that the model reads of a copy: every member but
// the lap lists and the records only the windows read (the pit stops,
// stints, optimal and rolling laps, difference records, projection lap and
// the spare, reference and telemetry laps); the best lap is among them.
void LevelCarValues(TCompetitorInfo& copy, const TCompetitorInfo& car);
