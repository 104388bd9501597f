#pragma once
// The nine sorted orders of the live model, in this order. Slot 0 of each
// stays empty.

#include "model/OrderRecords.h"

extern TArrayOfScoreboard PositionOrder;  // overall
extern TArrayOfScoreboard BestLapOrder;   // by best lap
extern TArrayOfScoreboard QRollingOrder;  // by qualifying rolling average
extern TArrayOfScoreboard NonTowOrder;    // by best non-tow lap
extern TArrayOfScoreboard ClassOrder;     // grouped by class in running order
extern TArrayOfScoreboard StatusOrder;    // by last-lap ranks
extern TArrayOfScoreboard TrackOrder;     // cars on track by position on the lap
extern TArrayOfScoreboard PitOrder;       // cars in the pit lane
extern TArrayOfScoreboard CombinedOrder;  // track order followed by pit order
