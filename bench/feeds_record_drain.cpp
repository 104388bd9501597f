// Draining a whole recorded session held in one feed buffer through the
// record decoder, with the session tables off: records per second.
//
//   Drain          the feed pump's loop over one buffer holding the file
//   DrainFrontCut  the same, but the decoded record is cut from the front of
//                  the buffer after every call (the cost of shortening the
//                  buffer per record, for comparison)

#include "tests/support/TestPaths.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>

#include "feeds/record/RecordDecoder.h"
#include "model/FeedBuffer.h"
#include "model/LiveFlags.h"
#include "model/LiveModel.h"
#include "model/LiveOrders.h"
#include "model/LiveTrack.h"
#include "model/RefreshFlags.h"

namespace {

const std::string& SessionText() {
  static const std::string text = [] {
    std::ifstream in(std::string(KORVANE_FEEDS_DIR) + "/2009_Sebring_ALMS_Session_4.txt", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }();
  return text;
}

void ResetModel() {
  ResetLiveModel();
  ResetSessionInfo();
  PositionOrder.assign(1, TScoreboard());
  BestLapOrder.assign(1, TScoreboard());
}

template <bool FrontCut>
void Drain(benchmark::State& state) {
  const std::string& text = SessionText();
  if (text.empty()) {
    state.SkipWithError("recorded feed not found");
    return;
  }
  int64_t records = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ResetModel();
    TRMON decoder;
    decoder.CreateFilters(std::string());
    WriteToDatabase = 0;
    std::string buffer = text;
    state.ResumeTiming();

    int32_t result = 0;
    const int32_t before = decoder.incount;
    while (decoder.PendingLength(buffer) > 4 && result != -1) {
      result = decoder.ProcessInput(buffer);
      FeedMessage.clear();
      if constexpr (FrontCut) decoder.ReleaseBuffer(buffer);
    }
    records += decoder.incount - before;
    benchmark::DoNotOptimize(buffer.data());
  }
  state.counters["records/s"] = benchmark::Counter(static_cast<double>(records), benchmark::Counter::kIsRate);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

void BM_Drain(benchmark::State& state) { Drain<false>(state); }
void BM_DrainFrontCut(benchmark::State& state) { Drain<true>(state); }

}  // namespace

BENCHMARK(BM_Drain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrainFrontCut)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
