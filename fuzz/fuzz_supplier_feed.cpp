// Feeds arbitrary bytes, and supplier lines built from them, through the
// supplier feed's dispatcher (fuzz/SupplierFeedInput.h). A session database
// with in-memory tables is open so the crossing-log rows are written too;
// every input starts from the same track on an empty model, with empty
// tables (fuzz/FeedInputStart.h).

#include <cstddef>
#include <cstdint>

#include "fuzz/FeedInputStart.h"
#include "fuzz/SupplierFeedInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  feedfuzz::BeginInput("fuzz-aks", feedfuzz::supplier::SetUpTrack);
  feedfuzz::supplier::RunInput(data, size);
  feedfuzz::EndInput(feedfuzz::supplier::SetUpTrack);
  return 0;
}
