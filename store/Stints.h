#pragma once

#include "model/CompetitorRecords.h"
// Driver stints: each car keeps its stints in order in TCompetitorInfo.Stints
// (the last one runs while its EndTime is 0) and the Stints table keeps one
// row per stint. StartStint, UpdateStint, EndStint and ApplyDriverChange are
// declared with the model (model/Services.h); the table part of every
// operation runs only while StintsTable is open. Call with FeedBufferLock
// held. A failure of the table is thrown to the caller; the model changes
// made before it stay.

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

// Writes every stint of every live car into the Stints table (emptied first
// when asked), editing the row of a car and start lap when there is one.
void RebuildStintsTable(bool EmptyFirst);
