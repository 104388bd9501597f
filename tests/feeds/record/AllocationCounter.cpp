/*
 * Routes the replaced forms of operator new through Take and those of operator delete through
 * Give, which share one block layout and three atomic tallies. Take stores the size ahead of the
 * memory it hands out, and Give reads it back to lower the held count. A release leaves the peak
 * and the allocation count as they were.
 */
#include "AllocationCounter.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace {

// Each block carries its size in front of the memory handed out, so the
// count needs nothing from the C library beyond malloc and free.
constexpr size_t kHeader = alignof(std::max_align_t);

std::atomic<int64_t> held{0};
std::atomic<int64_t> peak{0};
std::atomic<int64_t> allocations{0};

void* Take(size_t size) {
  void* block = std::malloc(size + kHeader);
  if (!block) return nullptr;
  *static_cast<size_t*>(block) = size;
  // fetch_add returns the value before the addition: with 100 held, taking 40 gives 140 here.
  const int64_t now = held.fetch_add(static_cast<int64_t>(size)) + static_cast<int64_t>(size);
  int64_t top = peak.load();
  // A failed exchange reloads top, so the loop ends once another thread has stored a peak of at
  // least now.
  while (now > top && !peak.compare_exchange_weak(top, now)) {
  }
  allocations.fetch_add(1);
  return static_cast<char*>(block) + kHeader;
}

void Give(void* memory) {
  // Deleting null is legal and has no header to step back to.
  if (!memory) return;
  void* block = static_cast<char*>(memory) - kHeader;
  held.fetch_sub(static_cast<int64_t>(*static_cast<size_t*>(block)));
  std::free(block);
}

void* TakeOrThrow(size_t size) {
  void* p = Take(size);
  if (!p) throw std::bad_alloc();
  return p;
}

}  // namespace

namespace allocation_counter {

int64_t HeldBytes() { return held.load(); }
int64_t PeakBytes() { return peak.load(); }
int64_t Allocations() { return allocations.load(); }
void ResetPeak() { peak.store(held.load()); }

}  // namespace allocation_counter

void* operator new(size_t size) { return TakeOrThrow(size); }
void* operator new[](size_t size) { return TakeOrThrow(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return Take(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return Take(size); }
void operator delete(void* memory) noexcept { Give(memory); }
void operator delete[](void* memory) noexcept { Give(memory); }
// The size argument goes unused because the header already holds it.
void operator delete(void* memory, size_t) noexcept { Give(memory); }
void operator delete[](void* memory, size_t) noexcept { Give(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { Give(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { Give(memory); }
