// Feeds arbitrary bytes, and records built from them, through the record
// decoder (fuzz/RecordFeedInput.h). A session database with in-memory tables
// is open, so the readers' database branches (rows written, looked up and
// updated) run too; every input starts from the same empty model and tables
// (fuzz/FeedInputStart.h).

#include <cstddef>
#include <cstdint>

#include "fuzz/FeedInputStart.h"
#include "fuzz/RecordFeedInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  feedfuzz::BeginInput("fuzz", nullptr);
  feedfuzz::record::RunInput(data, size);
  feedfuzz::EndInput(nullptr);
  return 0;
}
