#pragma once
// The session model: the one shared state of the program. The feed decoders,
// the session loaders, the replay and the status timer write it; every window
// reads it through the view (ViewCompetitors, ViewScoreboard, ViewSession).
//
// The globals are declared by topic: model/LiveCars.h, LiveSessionRecord.h,
// LiveTrack.h, LiveOrders.h, LiveClasses.h, LiveLaps.h, LiveFlags.h,
// LiveTelemetry.h, LiveView.h, ChampionshipPoints.h, RefreshFlags.h,
// Settings.h and ColorSettings.h; the feed buffer and its lock in
// model/FeedBuffer.h. The model has no lock of its own: FeedBufferLock
// guards all of it. This header holds the operations on the model as a whole.

// Resets LiveSession for a new session: run name and type, clock texts, flag
// and state, counters and flag-period totals; clears MaxLapsLed and ClassList.
// Call with FeedBufferLock held.
void ResetSessionInfo();

// Releases every competitor's owned objects (picture, telemetry lists), then
// empties LiveCompetitors, cuts PositionOrder and BestLapOrder to slot 0,
// empties ClassList and zeroes the session counters. A picture whose release
// fails is still dropped. Call with FeedBufferLock held.
void FreeCompetitorObjects();

// Puts every global of the model back to its start value: the live lists and
// records, the view (on the live model again), the replay copy, the refresh
// flags and the feed message, the settings and colours, the feed buffer and
// its two switches, and the track and fuel units' globals. The cars' owned
// objects are released first (FreeCompetitorObjects). The orders are left
// empty, as at start, not cut to slot 0. Takes FeedBufferLock.
void ResetLiveModel();
