// The feed pump over a whole recorded session that arrives in one burst: the
// total time to decode and dispatch it, and the longest single drain (how
// long the main thread is kept busy at most), with one session-database
// transaction per drain.
#include "tests/support/TestPaths.h"
#include "engine/input/DecoderAdapter.h"
#include "engine/input/MainCore.h"
#include "feeds/record/RecordDecoder.h"
#include "model/FeedBuffer.h"
#include "model/LiveFlags.h"
#include "model/LiveModel.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "model/RefreshFlags.h"
#include "store/SessionDatabase.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>

namespace {

std::string ReadAll(const std::string& Path) {
  std::ifstream In(Path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
}

void ResetModel() {
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  ResetLiveModel();
  ResetSessionInfo();
  PositionOrder.assign(1, TScoreboard());
  BestLapOrder.assign(1, TScoreboard());
}

// Burst: the whole file is in the buffer before the first tick. Chunked: the
// file arrives in pieces of Arg bytes, one piece per tick.
void BM_PumpSebring(benchmark::State& State) {
  const std::string Feed = ReadAll(std::string(KORVANE_FEEDS_DIR) + "/2009_Sebring_ALMS_Session_4.txt");
  const size_t Chunk = State.range(0) == 0 ? Feed.size() : static_cast<size_t>(State.range(0));
  QTemporaryDir Dir;
  DatabasesFolder = Dir.path().toStdString() + "/";
  SettingsBase = Dir.path().toStdString() + "/Korvane";
  int64_t Longest = 0;
  uint64_t Drains = 0;
  for (auto _ : State) {
    State.PauseTiming();
    ResetModel();
    OpenSessionDatabase("bench.abs", true);
    TRMON Rmon;
    Rmon.CreateFilters(std::string());
    TDecoderAdapter<TRMON> Decoder(Rmon);
    TfrmMain Main(&Decoder);
    State.ResumeTiming();
    for (size_t At = 0; At < Feed.size(); At += Chunk) {
      {
        std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
        FeedBuffer.append(Feed, At, Chunk);
      }
      Main.ProcessInputTimer();
    }
    State.PauseTiming();
    Longest = std::max(Longest, Main.LongestDrainUs());
    Drains += Main.DrainCount();
    CloseSessionDatabase();
    State.ResumeTiming();
  }
  State.counters["longest_drain_ms"] = static_cast<double>(Longest) / 1000.0;
  State.counters["drains"] = static_cast<double>(Drains) / static_cast<double>(State.iterations());
}
BENCHMARK(BM_PumpSebring)->Arg(0)->Arg(16384)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication App(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
