// Feeds damaged session snapshots to the snapshot loader, as a session file
// or a relay transfer would bring them: either arbitrary bytes, or the
// snapshot of a real session (the start of a recorded feed, decoded once)
// with values written over it where the input says. Checks that a refused
// snapshot leaves the live model as it was, and that an accepted one stays
// within the bounds of a real session; the sanitizers and the time-out
// catch the rest (a count that makes the rebuild run for minutes).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "common/MemoryStream.h"
#include "feeds/record/RecordDecoder.h"
#include "model/Classes.h"
#include "model/CompetitorRecords.h"
#include "model/FeedBuffer.h"
#include "model/Limits.h"
#include "model/LiveCars.h"
#include "model/LiveClasses.h"
#include "model/LiveFlags.h"
#include "model/LiveModel.h"
#include "model/LiveOrders.h"
#include "model/LiveTrack.h"
#include "store/Snapshot.h"
#include "tests/support/TestPaths.h"

// AddressSanitizer's quarantine (the freed memory it holds back to catch a
// use after free) kept to 16 MB, sixteen times the most one input of a
// minute's corpus frees (1 MB; 0.25 MB on average): at the default 256 MB
// every input's copies of the snapshot and the model it loads land on pages
// the kernel has to map afresh (a tenth of a full load's time). ASAN_OPTIONS
// still sets it. The stacks AddressSanitizer keeps for each allocation and
// release are 10 frames deep, not 30: taking and storing them was a tenth of
// an input's time; a report's own stack is whole, and malloc_context_size=30
// in ASAN_OPTIONS gives the deep ones back when a finding is replayed.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=16:malloc_context_size=10"; }

namespace {

void ResetModel() {
  ResetLiveModel();
  ResetSessionInfo();
  for (TArrayOfScoreboard* order : {&PositionOrder, &BestLapOrder, &QRollingOrder, &NonTowOrder, &ClassOrder,
                                    &StatusOrder, &TrackOrder, &PitOrder, &CombinedOrder})
    order->assign(1, TScoreboard());
}

// The lines of a feed but the car records ($A, $COMP, $J, $L, $G, $H) of
// cars other than the given ones (by the quoted number in the car's field:
// the third of $G and $H, the second of the others). Each car's part of a
// snapshot costs a load about as much as all the rest of it, and every
// input that patches the reference loads it whole.
std::string OfCars(const std::string& feed, std::initializer_list<std::string_view> cars) {
  std::string kept;
  size_t at = 0;
  while (at < feed.size()) {
    size_t end = feed.find('\n', at);
    end = end == std::string::npos ? feed.size() : end + 1;
    const std::string_view line(feed.data() + at, end - at);
    at = end;
    const bool byThird = line.rfind("$G,", 0) == 0 || line.rfind("$H,", 0) == 0;
    size_t field = line.find(',');
    if (byThird && field != std::string_view::npos) field = line.find(',', field + 1);
    std::string_view car;
    if (field != std::string_view::npos) {
      car = line.substr(field + 1);
      car = car.substr(0, car.find(','));
    }
    const bool ofACar = byThird || line.rfind("$A,", 0) == 0 || line.rfind("$COMP,", 0) == 0 ||
                        line.rfind("$J,", 0) == 0 || line.rfind("$L,", 0) == 0;
    if (!ofACar || std::find(cars.begin(), cars.end(), car) != cars.end()) kept.append(line);
  }
  return kept;
}

// The snapshot of the first records of a recorded race, made once: four of
// its seven cars (two of one class, one of another, one known only by its
// crossings). Its load and rebuild reach what those of all seven reached
// (class gaps and ranks, stints, laps, section bests) but for a few
// branches of the section bests' sort, in about half the time.
const std::vector<uint8_t>& Reference() {
  static const std::vector<uint8_t> bytes = [] {
    std::ifstream in(std::string(KORVANE_FEEDS_DIR) + "/2009_Sebring_ALMS_Session_4.txt", std::ios::binary);
    std::string feed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t cut = 0;
    for (int lines = 0; lines < 600 && cut != std::string::npos; ++lines) cut = feed.find('\n', cut + 1);
    feed.resize(cut == std::string::npos ? feed.size() : cut + 1);
    feed = OfCars(feed, {"\"15\"", "\"21\"", "\"44\"", "\"92\""});
    ResetModel();
    WriteToDatabase = 0;
    TRMON decoder;
    decoder.CreateFilters(std::string());
    for (int guard = 0; guard < 100000 && decoder.PendingLength(feed) > 4; ++guard)
      if (decoder.ProcessInput(feed) == -1) break;
    TMemoryStream stream;
    if (!SaveSessionSnapshot(stream)) std::abort();
    ResetModel();
    return stream.Bytes();
  }();
  return bytes;
}

// Patches of the reference: per patch 3 bytes of offset, 1 byte of width
// (1, 2, 4 or 8 bytes written) and the value's bytes (as many as given).
std::vector<uint8_t> Patched(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes = Reference();
  size_t i = 0;
  while (i + 4 <= size && !bytes.empty()) {
    const size_t offset = (size_t(data[i]) | size_t(data[i + 1]) << 8 | size_t(data[i + 2]) << 16) % bytes.size();
    const size_t width = size_t(1) << (data[i + 3] & 3);
    const bool cut = (data[i + 3] & 0xF0) == 0xF0;  // now and then the stream ends here
    i += 4;
    for (size_t k = 0; k < width && i < size && offset + k < bytes.size(); ++k) bytes[offset + k] = data[i++];
    if (cut) bytes.resize(offset);
  }
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // The model is as a new session has it: the reference and every input
  // before this one reset it when they were done.
  Reference();
  const std::vector<uint8_t> bytes =
      (data[0] & 1) ? Patched(data + 1, size - 1) : std::vector<uint8_t>(data + 1, data + size);
  TMemoryStream stream(bytes);
  std::string error;
  const bool loaded = LoadSessionSnapshotIntoModel(stream, &error);
  if (!loaded && error.empty()) std::abort();
  if (!loaded && error.rfind("Session snapshot loaded", 0) != 0) {
    // Refused: nothing of it reached the live model.
    if (!LiveCompetitors.empty() || !TrackData.SectionList.empty() || !FlagPeriods.empty()) std::abort();
  }
  if (loaded) {
    if (LiveCompetitors.size() > size_t(kMaxSessionCars)) std::abort();
    if (ClassList.size() > size_t(kMaxClassNumber) + 1) std::abort();
    if (TrackData.SectionList.size() > size_t(2 * kMaxTrackSections)) std::abort();
  }
  // What the snapshot brought is released within the input: left for the
  // next one, it made libFuzzer take most inputs for leaks and run them
  // again to look.
  ResetModel();
  return 0;
}
