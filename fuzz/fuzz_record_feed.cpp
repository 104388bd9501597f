// Feeds arbitrary bytes, and records built from them, through the record
// decoder (fuzz/RecordFeedInput.h). A session database with in-memory tables
// is open, so the readers' database branches (rows written, looked up and
// updated) run too; every input starts from the same empty model and tables
// (fuzz/FeedInputStart.h).

#include <cstddef>
#include <cstdint>

#include "fuzz/FeedInputStart.h"
#include "fuzz/RecordFeedInput.h"

// AddressSanitizer's quarantine (the freed memory it holds back to catch a
// use after free) kept to 16 MB, ten times the most one input of a minute's
// corpus frees (1.5 MB; 0.1 MB on average): at the default 256 MB the heap
// grows for the whole run and much of an input's time goes to the kernel
// mapping fresh pages for it. ASAN_OPTIONS still sets it. The stacks kept for each
// allocation and release are 10 frames deep, not 30: taking and storing
// them was a tenth of an input's time; a report's own stack is whole, and
// malloc_context_size=30 in ASAN_OPTIONS gives the deep ones back when a
// finding is replayed.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=16:malloc_context_size=10"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  feedfuzz::BeginInput("fuzz", nullptr);
  feedfuzz::record::RunInput(data, size);
  feedfuzz::EndInput(nullptr);
  return 0;
}
