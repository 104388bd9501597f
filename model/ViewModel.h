#pragma once
// The view that windows read (live model or replay copy), the rolling
// average of green laps and the end-of-session projections, and the
// qualifying rolling average with its order.

#include <cstdint>

#include "model/RecordsFwd.h"

// Points the view at the live model or the positioned replay, refreshes c's
// rolling average and projected laps (and, when c leads, the leader's finish
// and every other car's projected laps), then copies the view session back
// into its source.
void SelectViewModel(TCompetitorInfo& c);

// Best run of LiveSession.QRollingLaps consecutive clean green laps of the
// car; start 1 searches from lap 1, start 0 only the newest runs.
void BestRollingLapAverage(TCompetitorInfo& c, int32_t start);

// `QRollingOrder` and `BestLapOrder` by the qualifying rolling average, and
// every car's QualifyingPosition.
void BuildQRollingAverageOrder();
