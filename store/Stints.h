#pragma once
// The Stints table: one row per driver stint of every car. The stints
// themselves are the model's (model/DriverStints.h); the table follows them
// as the model's stint log (model/SessionLogs.h) while StintsTable is open.
// Call with FeedBufferLock held. A failure of the table is thrown to the
// caller.

#include "model/RecordsFwd.h"
#include "model/DriverStints.h"
#include "model/SessionLogs.h"

// The Stints table as the model's stint log.
IStintLog& StintRows();

// Writes every stint of every live car into the Stints table (emptied first
// when asked), editing the row of a car and start lap when there is one.
void RebuildStintsTable(bool EmptyFirst);
