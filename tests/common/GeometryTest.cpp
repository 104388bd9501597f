/*
 * Checks the rotation of whole-number points about a centre, running both function forms over one
 * table.
 */
#include "common/Geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

TEST(Geometry, RotatePoint) {
  const double pi = std::numbers::pi;
  struct Case {
    int32_t x, y;
    double angle;
    int32_t cx, cy;
    TPoint result;
  };
  // Traced: (15,5) about (5,5) is the offset (10,0), which turns to (0,-10) and lands on (5,-5).
  // At 45 degrees 7.07 becomes 7.
  const Case cases[] = {
      {10, 0, 0, 0, 0, {10, 0}},      {10, 0, pi / 2, 0, 0, {0, -10}},  // anticlockwise on a screen: right turns to up
      {10, 0, pi, 0, 0, {-10, 0}},    {10, 0, -pi / 2, 0, 0, {0, 10}}, {10, 0, pi / 4, 0, 0, {7, -7}},
      {15, 5, pi / 2, 5, 5, {5, -5}}, {5, 5, 1.234, 5, 5, {5, 5}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RotatePoint(c.x, c.y, c.angle, c.cx, c.cy), c.result) << c.x << "," << c.y << " by " << c.angle;
    EXPECT_EQ(RotatePointAbout(TPoint{c.x, c.y}, c.angle, TPoint{c.cx, c.cy}), c.result);
  }
}

}  // namespace
