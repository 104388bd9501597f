// The supplier-feed client's input: a 10 MB backlog through each consumer
// with a dispatcher that does nothing (lines/s), the receiving step with the
// raw and activity logs on (time per chunk), and the longest main-thread
// stall (the receiving step and the health tick) while "AKSThread" works
// off a 5 MB burst with a dispatcher that parses each line's JSON.
#include "tests/support/TestPaths.h"
#include "engine/input/AKSFeed.h"
#include "common/Json.h"
#include "common/Tokens.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <iterator>

namespace {

// Supplier lines of the shared fixture, repeated to Size bytes.
std::string Backlog(size_t Size) {
  std::ifstream In(std::string(KorvaneSourceDir()) + "/tests/feeds/supplier/data/session_feed.txt", std::ios::binary);
  const std::string Lines((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
  std::string Out;
  if (Lines.empty()) return Out;
  Out.reserve(Size + Lines.size());
  while (Out.size() < Size) Out += Lines;
  return Out;
}

size_t LineCount(const std::string& Text) {
  size_t N = 0;
  for (size_t P = Text.find("\r\n"); P != std::string::npos; P = Text.find("\r\n", P + 2)) ++N;
  return N;
}

// Hands the text over in chunks as a socket would.
void Feed(TfrmAKS& Core, const std::string& Text, size_t Chunk = 65536) {
  for (size_t P = 0; P < Text.size(); P += Chunk) Core.Receive(std::string_view(Text).substr(P, Chunk));
}

void NoOp(IAKSClient&, std::string_view, bool) {}

void ParseJson(IAKSClient&, std::string_view Line, bool) {
  CutField(Line, ":");
  CutField(Line, ":");
  CutField(Line, ":");
  if (!Line.empty()) benchmark::DoNotOptimize(TJsonParser().Parse(Line));
}

void BM_TimerConsumerBacklog10MB(benchmark::State& State) {
  const std::string Text = Backlog(10u << 20);
  const size_t Lines = LineCount(Text);
  for (auto _ : State) {
    State.PauseTiming();
    TfrmAKS Core;
    Core.ProcessPacket = NoOp;
    Feed(Core, Text);
    State.ResumeTiming();
    // The passes yield to the event loop every 50 ms and go on.
    Core.tmrProcessAKSTimer();
    while (Core.tmrProcessAKS.Interval() != 100) QCoreApplication::processEvents();
    State.PauseTiming();
    if (Core.proccount != int32_t(Lines)) State.SkipWithError("lines lost");
    State.ResumeTiming();
  }
  State.counters["lines/s"] = benchmark::Counter(double(Lines) * State.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TimerConsumerBacklog10MB)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ThreadConsumerBacklog10MB(benchmark::State& State) {
  const std::string Text = Backlog(10u << 20);
  const size_t Lines = LineCount(Text);
  for (auto _ : State) {
    State.PauseTiming();
    TfrmAKS Core;
    Core.ProcessPacket = NoOp;
    Feed(Core, Text);
    State.ResumeTiming();
    Core.tmrHealthTimer();  // more than 1,024 characters waiting: "AKSThread"
    Core.WaitForThread();
    State.PauseTiming();
    if (Core.proccount != int32_t(Lines)) State.SkipWithError("lines lost");
    State.ResumeTiming();
  }
  State.counters["lines/s"] = benchmark::Counter(double(Lines) * State.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ThreadConsumerBacklog10MB)->Unit(benchmark::kMillisecond)->UseRealTime();

// One chunk of about 1.4 KB (a loopback segment of feed lines) received with
// the raw and the activity log open.
void BM_ReceiveStepBothLogs(benchmark::State& State) {
  QTemporaryDir Dir;
  TfrmAKS Core;
  Core.ProcessPacket = NoOp;
  Core.LogFolder = Dir.path().toStdString() + "/";
  Core.Login();  // the socket is closed and "AKS" unchecked: the logs open
  const std::string Text = Backlog(1u << 20);
  size_t At = 0, N = 0;
  for (auto _ : State) {
    if (At + 1400 > Text.size()) At = 0;
    Core.Receive(std::string_view(Text).substr(At, 1400));
    At += 1400;
    if (++N % 4096 == 0) {
      State.PauseTiming();
      Core.processAKSThreadRun();
      State.ResumeTiming();
    }
  }
}
BENCHMARK(BM_ReceiveStepBothLogs)->Unit(benchmark::kMicrosecond);

void BM_MainStallWhileThreadDrains5MB(benchmark::State& State) {
  const std::string Text = Backlog(5u << 20);
  const std::string Small = Backlog(1).substr(0, 1400);
  double Longest = 0;
  for (auto _ : State) {
    TfrmAKS Core;
    Core.ProcessPacket = ParseJson;
    Feed(Core, Text);
    Core.Settings.ckThread = true;
    Core.tmrHealthTimer();
    int Chunks = 0;
    while (Core.ThreadRunning()) {
      const auto T0 = std::chrono::steady_clock::now();
      if (++Chunks <= 200) Core.Receive(Small);  // live data meanwhile, a bounded amount
      Core.tmrHealthTimer();
      Longest =
          std::max(Longest, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - T0).count());
    }
    Core.WaitForThread();
  }
  State.counters["longest_stall_ms"] = Longest;
}
BENCHMARK(BM_MainStallWhileThreadDrains5MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication App(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
