#pragma once
// Driver stints: each car keeps its stints in order in TCompetitorInfo.Stints
// (the last one runs while its EndTime is 0). Every change of a stint is also
// handed to the stint log (model/SessionLogs.h), which keeps one row per
// stint. Call with FeedBufferLock held. A failure of the log is thrown to the
// caller; the model changes made before it stay.
//
// A value of -1 (-1.0 for a time of day) stands for "not given" and takes
// the default described (the car's last stint, its CurrentLap, its Rank, the
// elapsed time of its last line crossing...).

#include <cstdint>
#include <string>

#include "model/RecordsFwd.h"
#include "model/RecordBasics.h"

// Opens or corrects the start of a stint (by default the last one).
void StartStint(TCompetitorInfo& Competitor, const std::string& DriverName = std::string(), int32_t StintIndex = -1,
                int64_t StartTime = -1, int32_t StartLap = -1, int32_t StartRank = -1, TDateTime StartTOD = -1.0);

// Records the end of a stint (by default the last one).
void UpdateStint(TCompetitorInfo& Competitor, int64_t EndTime = -1, int32_t EndLap = -1, TDateTime EndTOD = -1.0,
                 int32_t EndRank = -1, int32_t StintIndex = -1);

// Closes the running stint at a pit stop and opens the next one; returns the
// index of the new stint.
int32_t EndStint(TCompetitorInfo& Competitor, int64_t Time = -1, int32_t Lap = -1, TDateTime TOD = -1.0,
                 int32_t Rank = -1);

// A driver change: updates and ends the car's running stint.
void ApplyDriverChange(TCompetitorInfo& Competitor);

// Recomputes the lap counts, averages, fastest lap and status of every stint
// of the car from its laps.
void ComputeStints(TCompetitorInfo& Competitor);

// The status a stint record carries: "RUNNING" until the stint has an end
// time, then "COMPLETED".
const char* StintStatusOf(const TStint& stint);

// A stint read from a session snapshot. Snapshots of earlier versions hold
// the stint's tyre type where its status belongs: such a text becomes the
// stint's tyre, and the status follows from the stint's end time.
void AdoptSnapshotStint(TStint& stint);
