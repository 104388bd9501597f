/*
 * Rotates integer points in double precision about a centre and rounds the result back to
 * integers.
 */
#include "common/Geometry.h"

#include <cmath>
#include <limits>

#include "common/Numeric.h"

TPoint RotatePoint(int32_t x, int32_t y, double angle, int32_t cx, int32_t cy) {
  const double dx = static_cast<double>(x) - cx;
  const double dy = static_cast<double>(y) - cy;
  const double c = std::cos(angle), s = std::sin(angle);
  auto toInt = [](double v) {
    const int64_t r = RoundHalfEven(v);
    // Clamp before narrowing, since a turned far-off point can exceed 32 bits.
    if (r > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (r < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(r);
  };
  // With angle pi/2 about (0, 0), (10, 0) becomes (0, -10), which is upwards on the screen.
  return TPoint{toInt(dx * c + dy * s + cx), toInt(dy * c - dx * s + cy)};
}

TPoint RotatePointAbout(TPoint point, double angle, TPoint centre) {
  return RotatePoint(point.X, point.Y, angle, centre.X, centre.Y);
}
