#pragma once
// The freeze order window: a second running order window, made on first
// use, that shows the field as it stood at one crossing of a timing line
// (the line chart's double click on a line name). Provided by the pit-wall
// family.

#include <cstdint>

struct TLineCrossings;

class IFreezeOrder {
 public:
  virtual ~IFreezeOrder() = default;
  // The window (made when missing) loses "Start Grid" and "BlendLine",
  // turns purple, freezes at the crossings of the line (Elapsed in ms, the
  // lap slot and the line's index; not in grid mode), gets a 1000 ms update
  // and is shown. False when the window could not be made.
  virtual bool FreezeAtCrossing(const TLineCrossings& Crossings, int64_t Elapsed, int32_t LapSlot,
                                int32_t LineIndex) = 0;
};
