#pragma once
// Markers a grid cell shows under its text (position dots and arrows, sort
// triangles, overdue squares), as plain data: a window's headless look code
// describes them, the grid's delegate and the grid print paint them.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/Colors.h"

// A shape drawn over the cell's background and under its text, in pixels
// from the cell's top left corner: an ellipse or a rectangle in the box of
// its two points, a closed polygon through its points, or a short text
// written at its first point. Pen: the outline (the text's colour); Brush:
// the filling, none for an outline only.
enum class TCellShapeKind { Ellipse, Rectangle, Polygon, Text };
struct TCellShape {
  TCellShapeKind Kind = TCellShapeKind::Ellipse;
  std::vector<std::pair<int, int>> Points;
  TColor Pen = 0;
  std::optional<TColor> Brush;
  std::string Text;
};

