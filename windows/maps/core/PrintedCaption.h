#pragma once
// A caption line of a printed map page fitted into the room the page gives
// it: in its own font size when it fits, else in a smaller size down to a
// smallest one, else broken at its spaces into lines of that smallest size
// (a word wider than the room alone takes a size it fits in). A caption
// never runs past the room's edge.

#include <functional>
#include <string>
#include <vector>

struct TPrintedCaption {
  double PointSize = 0;
  std::vector<std::string> Lines;
};

// Width measures a text at a point size, in the room's units.
using TCaptionWidth = std::function<int(double PointSize, const std::string& Text)>;

TPrintedCaption FitPrintedCaption(const std::string& Text, int Room, double PointSize, double Smallest,
                                  const TCaptionWidth& Width);
