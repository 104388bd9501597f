#pragma once

#include "model/CompetitorRecords.h"
// Driver stints: each car keeps its stints in order in TCompetitorInfo.Stints
// (the last one runs while its EndTime is 0) and the Stints table keeps one
// row per stint. StartStint, UpdateStint, EndStint and ApplyDriverChange are
// declared with the model (model/Services.h); the table part of every
// operation runs only while StintsTable is open. Call with FeedBufferLock
// held. A failure of the table is thrown to the caller; the model changes
// made before it stay.

// Recomputes the lap counts, averages and fastest lap of every stint of the
// car from its laps.
void ComputeStints(TCompetitorInfo& Competitor);

// Writes every stint of every live car into the Stints table (emptied first
// when asked), editing the row of a car and start lap when there is one.
void RebuildStintsTable(bool EmptyFirst);
