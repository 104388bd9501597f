#pragma once
// The session's lap and crossing lists and its reference laps.

#include <vector>

#include "model/LapRecords.h"

// Per lap, the cars in running order at the end of that lap.
extern std::vector<std::vector<TLapInfo>> PerLapOrder;

extern TLapTimes SessionBestSectors;  // best time of every section over the session
extern TLapTimes DefaultLap;          // the session's green average lap per section
extern TLapTimes YellowLap;           // the session's yellow-flag section times
// Per section the time to cover it at 250 mph: the floor of a valid section best.
extern std::vector<TSectionTimes> MinimumSectionTimes;

extern std::vector<TLapDetails> CrossingsByLap;      // per lap, the crossings by line
extern std::vector<TLineCrossings> CrossingsByLine;  // per line, in elapsed-time order
extern TLapTimesArray LeaderLapList;                 // per lap, the leader's lap record when it completed it
// Per lap slot, per timing line: the crossings of that line on that lap in
// crossing order. Only the line chart writes it; the running order and the
// pit lane monitor read it. Empty until the line chart fills it.
extern std::vector<TLapDetails> LineCrossingOrder;
