#pragma once
// Laps led and the flag stamps recomputed from what the model already holds
// (a restored or imported session, or "Populate Lap Data"). Caller holds
// FeedBufferLock.

// In a race with at least two cars in the overall order: the per-lap order
// (from the positions stored with the laps, or with Rebuild by elapsed
// time), then every car's laps led (the laps it held slot 1 of that order),
// MaxLapsLed and the leader's lap of each lap. Otherwise nothing.
void UpdateLapsLed(bool Rebuild);

// The flags of the flag periods stamped again onto the laps, crossings and
// section times, with each lap's leader lap (ApplyFlagPeriods).
void ComputeFlagPeriods();
