#pragma once
// Every car's place on the map between timing-line crossings: from the
// distance and time the feeds set at the last crossing, the car moves on at
// a reference speed (the field's or its own pace per section, its lap
// times, the caution speed, a fresh telemetry speed) and stops at the end of
// its section until the next crossing. The pass over one order list draws
// each car no further than the car ahead of it (less a spacing).
//
// Distances are metres from the control line (a track point per metre),
// speeds metres per millisecond. The estimate lives in the car records of
// the view list, so every map window advances the same records; it writes
// only EstimatedDistance, EstimateTime and DisplayDistance (and, for a car
// in the pit lane, its last line as the pit-in line).
//
// Main thread. UpdateCarPositions holds FeedBufferLock while it walks the
// list; EstimateTrackPosition is called with it held.

#include <functional>

#include "common/DateTime.h"
#include "model/RecordsFwd.h"
#include "model/OrderRecords.h"
#include "windows/maps/core/TrackMapData.h"

// "Now" for the position pass: the wall clock, or a test's.
extern std::function<TDateTime()> MapClock;

// 300 mph in metres per millisecond: the fastest estimated speed.
inline constexpr double kMaxEstimateSpeed = 0.134112;

// Whether a car runs at green pace: the session has a flag and the car is
// "Active", and the flag is "G", or "C", "K" or "W" while the session state
// is "G", empty or "U", or an oval is in qualifying.
bool GreenRunning(const TCompetitorInfo& Car);

// Whether the feed ended a lap of the car after the last crossing the
// program saw (more than a second later: crossings missed while the feed was
// away), at or before the feed's time now; the estimate then runs the car
// from the control line at that lap's end at its lap pace, outside the
// order's chain, until its next crossing.
bool RunsFromLapEnd(const TCompetitorInfo& Car);

// Advances one car of the view list to Now and bounds it; Limit is a lap
// distance the car may not be drawn beyond (0 or less: none). The distance
// that bounds the next car of the list.
double EstimateTrackPosition(const TMapViewState& View, TCompetitorInfo& Car, double Limit, TDateTime Now);

// One order list (slot 0 empty; CompetitorIndex into the view list), cars
// chained one behind the other; the clock is read once.
void UpdateCarPositions(const TMapViewState& View, const TArrayOfScoreboard& Order);
