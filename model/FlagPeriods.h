#pragma once
// Applying the flag periods after the fact: the periods are the authority on
// which flag was out at any moment, so their flags are stamped onto every lap,
// crossing and section entry of every car, onto the crossing lists by lap and
// by line, and onto the LineCrossingLog rows. The same pass fills every lap's
// leader lap, gap-to-leader text and class leader lap.

#include <cstdint>
#include <string>

// Index in FlagPeriods of the period in force at elapsed time t: the last
// period of the scan from the first while their start is not after t; -1 when
// t is before the first period.
int32_t FlagPeriodAt(int64_t t);

// Applies the flag periods to the live model and, while database writing is
// on and the session database is open, to the LineCrossingLog rows.
void ApplyFlagPeriods();
