#pragma once
// An order of cars rebuilt on every crossing, started from the order the
// previous build produced.
//
// The field's orders are rebuilt from scratch on each crossing, yet one
// crossing moves one car: last build's order is nearly the new one. When the
// rule that places the cars is a strict total order (every two cars compare,
// ties broken by list index), the sorted result does not depend on where the
// sort starts, so an insertion sort from last build's order gives exactly the
// order built from nothing, in time proportional to the places that changed.

#include <cstdint>
#include <vector>

class TKeptOrder {
 public:
  // Sorts the cars of `members` (list indexes below `count`, each at most
  // once) by `before`, which must be a strict total order over them, and keeps
  // the result as the start of the next call. Returns the sorted indexes.
  template <class Before>
  const std::vector<int32_t>& Sort(const std::vector<int32_t>& members, size_t count, Before before) {
    if (FMark.size() < count) FMark.resize(count, 0);
    for (const int32_t i : members) FMark[size_t(i)] = 1;
    // Last build's cars that are still members, in last build's order, then
    // the members new to the order.
    FNext.clear();
    for (const int32_t i : FOrder) {
      if (i < 0 || size_t(i) >= count || FMark[size_t(i)] != 1) continue;
      FMark[size_t(i)] = 2;
      FNext.push_back(i);
    }
    for (const int32_t i : members) {
      if (FMark[size_t(i)] == 1) FNext.push_back(i);
      FMark[size_t(i)] = 0;
    }
    for (size_t j = 1; j < FNext.size(); ++j) {
      const int32_t moving = FNext[j];
      size_t slot = j;
      while (slot > 0 && before(moving, FNext[slot - 1])) {
        FNext[slot] = FNext[slot - 1];
        --slot;
      }
      FNext[slot] = moving;
    }
    FOrder.swap(FNext);
    return FOrder;
  }

  // Forgets the kept order (the next call sorts from list order).
  void Clear() { FOrder.clear(); }

 private:
  std::vector<int32_t> FOrder;  // the last result
  std::vector<int32_t> FNext;   // the order being sorted
  std::vector<uint8_t> FMark;   // per list index: 1 member, 2 already placed
};
