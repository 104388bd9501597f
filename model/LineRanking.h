#pragma once
// The live values of a car at the timing line it crossed last: its lap in
// progress against its reference lap and the leader's best lap, its rolling
// lap, the lap time it is on course for, the place that projection gives it,
// and on ovals in qualifying its projected multi-lap total.

#include <cstdint>
#include <string>

#include "model/RecordsFwd.h"
#include "model/LapRecords.h"

// Computes the live values of car C (changed in place) and rebuilds the live
// order.
void LineCrossingRanking(TCompetitorInfo& C);

// Average of the lap times that count: above 0, below maxTime (0 takes the
// MaxLapTime setting), and matching the flag and lap-status filters (without
// regard to case; an empty filter matches every lap). Rounded to the nearest
// whole number, halves to even; 0 when no lap counts.
int32_t AverageLapTime(const TLapTimesArray& laps, int32_t maxTime = 0, const std::string& flagFilter = {},
                       const std::string& lapStatusFilter = {});

// Sink for diagnostic texts of the track map and the results grid: discards
// what it is given.
void TraceMessage(const std::string& text);
