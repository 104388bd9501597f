#pragma once
// Counts the heap memory the test program takes through operator new: the
// bytes held now, the most held since the last ResetPeak, and the number of
// allocations. The counting operators replace the global ones for the whole
// test program (AllocationCounter.cpp).

#include <cstdint>

namespace allocation_counter {

int64_t HeldBytes();
int64_t PeakBytes();
int64_t Allocations();
// Starts a new peak from the bytes held now.
void ResetPeak();

}  // namespace allocation_counter

// Peak bytes held above the start while fn runs, and the allocations it made.
struct TAllocationFigures {
  int64_t PeakBytes = 0;
  int64_t Allocations = 0;
};

template <typename Fn>
TAllocationFigures MeasureAllocations(Fn&& fn) {
  allocation_counter::ResetPeak();
  const int64_t held = allocation_counter::HeldBytes();
  const int64_t count = allocation_counter::Allocations();
  fn();
  return TAllocationFigures{allocation_counter::PeakBytes() - held, allocation_counter::Allocations() - count};
}
