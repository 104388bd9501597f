#pragma once
// Race gaps and trend marks kept by the race record: every car's gap to the
// leader and to the car ahead, in laps, as a time and as the shown text.
// Both work on the live model; the caller holds FeedBufferLock.

#include <cstdint>
#include <string>

// The leader's record: the whole field against the car in entry 1 of
// PositionOrder.
void RecomputeFieldGaps();

// Any other car's record (car index, its position and the record's laps):
// that car's trend marks and gaps. Notes for the status line (a yellow lap
// begins) are appended to statsMessage.
void UpdateCarGaps(int32_t carIndex, int32_t position, int32_t laps, std::string& statsMessage);
