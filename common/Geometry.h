#pragma once
// Points on the screen and turning them about a centre. Stateless.

#include <cstdint>

struct TPoint {
  int32_t X = 0;
  int32_t Y = 0;
  bool operator==(const TPoint&) const = default;
};

// Turns (x, y) about (cx, cy) by `angle` radians; with the screen's y axis
// pointing down a positive angle turns anticlockwise. Coordinates are rounded
// to whole numbers, halves to even.
TPoint RotatePoint(int32_t x, int32_t y, double angle, int32_t cx, int32_t cy);
TPoint RotatePointAbout(TPoint point, double angle, TPoint centre);
