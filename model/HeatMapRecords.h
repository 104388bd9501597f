#pragma once
// The rows of the delta colour scale.

#include <array>
#include <cstdint>
#include <vector>

// One row of the 14-row delta colour scale.
struct THeatMap {
  double Threshold = 0;                 // upper delta in seconds
  uint32_t Color = 0;                   // colour of deltas up to the threshold
  std::array<uint8_t, 4> Reserved12{};  // carried as raw bytes
};

using ArrayOfHeatMap = std::vector<THeatMap>;
