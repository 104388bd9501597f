#pragma once
// What the session model needs of the session store: stints, snapshots and
// the stored session info. The functions are defined by the store (store/);
// the model only calls them.
//
// A value of -1 (-1.0 for a time of day) stands for "not given" and takes
// the default the store describes (the car's last stint, its CurrentLap,
// its Rank, the elapsed time of its last line crossing...).

#include <cstdint>
#include <string>

#include "model/RecordBasics.h"

class TStream;
struct TCompetitorInfo;

// Opens or corrects the start of a stint (by default the last one) and its
// running row in the Stints table.
void StartStint(TCompetitorInfo& Competitor, const std::string& DriverName = std::string(), int32_t StintIndex = -1,
                int64_t StartTime = -1, int32_t StartLap = -1, int32_t StartRank = -1, TDateTime StartTOD = -1.0);

// Records the end of a stint (by default the last one) and completes its row.
void UpdateStint(TCompetitorInfo& Competitor, int64_t EndTime = -1, int32_t EndLap = -1, TDateTime EndTOD = -1.0,
                 int32_t EndRank = -1, int32_t StintIndex = -1);

// Closes the running stint at a pit stop and opens the next one; returns the
// index of the new stint.
int32_t EndStint(TCompetitorInfo& Competitor, int64_t Time = -1, int32_t Lap = -1, TDateTime TOD = -1.0,
                 int32_t Rank = -1);

// A driver change: updates and ends the car's running stint.
void ApplyDriverChange(TCompetitorInfo& Competitor);

// Writes TrackData, LiveSession (its Values emptied first), LiveCompetitors
// and FlagPeriods as four streamed blocks; false when any write failed.
bool SaveSessionSnapshot(TStream& Stream);

// Reads the four blocks back into the live model and rebuilds what derives
// from them; false when a block could not be read.
bool LoadSessionSnapshot(TStream& Stream);

// Reads one telemetry log per live competitor into TelemetryLogs, stopping
// at the first block that cannot be read.
void LoadTelemetryLog(TStream& Stream);

// Reads the stored session's SessionInfo row into LiveSession and its
// sections into TrackData.
void LoadSessionInfo();
