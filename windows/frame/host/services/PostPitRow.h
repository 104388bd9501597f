#pragma once
// The post-pit car window's second row, which the track maps draw: the
// pit-wall family provides it while the window exists.

#include <optional>
#include <string>

#include "common/Colors.h"

struct TPostPitRow {
  std::string Car, Start, Range;
  TColor Color = 0;
};

class IPostPitRow {
 public:
  virtual ~IPostPitRow() = default;
  // The row as the window shows it now (nothing once the window is gone).
  virtual std::optional<TPostPitRow> SecondRow() = 0;
};
