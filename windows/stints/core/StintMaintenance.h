#pragma once
// The drive times report's repairs of the session's stints: joining stints
// that were split where no driver change took place, and cutting every
// stint at the moment a red flag stopped the session. Both change the live
// cars' stint lists (the primary store of stints) and the session
// database's Stints table; the caller holds FeedBufferLock and rewrites
// the table from the lists afterwards (RebuildStintsTable).

#include <cstdint>

#include "model/RecordsFwd.h"

class DbDatabase;

// "Clean Duplicates": walks the Stints table of the database car by car in
// start time order (its index "Car"); a row that starts where the car's
// previous row ended is joined to it, in the table and in the car's stint
// list: the joined stint keeps the first start and takes the second's end,
// end lap, driver, end time of day and end rank. Rows of different cars,
// and rows with a gap between them, stay apart. Cars of the table missing
// from the live list are added. Returns the joins made.
int32_t CleanDuplicateStints(DbDatabase& Session);

// "Exclude Red Times": every stint of the cars that began before Red and
// ends after it ends at Red (time units); its duration and end time of day
// follow. A stint that began at or after Red is left as it is. Returns the
// stints cut.
int32_t CutStintsAtRed(ArrayOfCompetitors& Cars, int64_t Red, double TimeFactor);
