// Feeds arbitrary bytes, and supplier lines built from them, through the
// supplier feed's dispatcher (fuzz/SupplierFeedInput.h). A session database
// with in-memory tables is open so the crossing-log rows are written too;
// every input starts from the same track on an empty model, with empty
// tables (fuzz/FeedInputStart.h).

#include <cstddef>
#include <cstdint>

#include "fuzz/FeedInputStart.h"
#include "fuzz/SupplierFeedInput.h"

// AddressSanitizer's quarantine (the freed memory it holds back to catch a
// use after free) kept to 64 MB, three times the most one input of a
// minute's corpus frees (20 MB; 3 MB on average): at the default 256 MB the
// heap grows for the whole run and much of an input's time goes to the
// kernel mapping fresh pages for it. ASAN_OPTIONS still sets it. The stacks kept for each
// allocation and release are 10 frames deep, not 30: taking and storing
// them was a tenth of an input's time; a report's own stack is whole, and
// malloc_context_size=30 in ASAN_OPTIONS gives the deep ones back when a
// finding is replayed.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=64:malloc_context_size=10"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  feedfuzz::BeginInput("fuzz-aks", feedfuzz::supplier::SetUpTrack);
  feedfuzz::supplier::RunInput(data, size);
  feedfuzz::EndInput(feedfuzz::supplier::SetUpTrack);
  return 0;
}
