#pragma once
// Sorted orders: the entries of the standings and the other car orders.

#include <cstdint>
#include <vector>

// One entry of a sorted order.
struct TScoreboard {
  int32_t CompetitorIndex = 0;  // index into the competitor list
  int32_t Value = 0;            // sort value kept with the entry
};

// A sorted order: slot 0 stays empty, the car in position p stands in slot p.
using TArrayOfScoreboard = std::vector<TScoreboard>;
