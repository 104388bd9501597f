// Throughput of the feed input thread: a recorded session sent in one burst
// over loopback, until every line is in the replay log and the feed buffer.
#include "tests/support/TestPaths.h"
#include "engine/input/InputThread.h"
#include "bench/LoopbackListen.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

namespace {

class TNoSession : public ISessionLifecycle {
 public:
  TInputSessionText SessionText() override { return {}; }
  void SetTrackStatus(const std::string&) override {}
  int32_t ParserRunNr() override { return 0; }
  void SetParserRunNr(int32_t) override {}
  std::vector<std::string> ClassNames() override { return {}; }
  void ResetForNewRun() override {}
  void ApplyRun(const TRunApply&) override {}
  bool PostRunRow(const TRunApply&, int32_t) override { return true; }
  void AppendFeedMessage(const std::string&) override {}
  void SetFeedMessage(const std::string&) override {}
  void CloseSession(bool) override {}
};

std::string ReadAll(const std::string& Path) {
  std::ifstream In(Path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
}

// A loopback server on a free port that sends its pieces, pausing PauseUs
// after each; the connection stays open for a second after the last.
class TSender {
 public:
  TSender(std::vector<std::string> Pieces, int PauseUs) {
    FListen = LoopbackListen(FPort);
    FThread = std::thread([this, Pieces = std::move(Pieces), PauseUs] {
      const int Fd = ::accept(FListen, nullptr, nullptr);
      for (const std::string& Piece : Pieces) {
        size_t Done = 0;
        while (Done < Piece.size()) {
          const ssize_t N = ::send(Fd, Piece.data() + Done, Piece.size() - Done, MSG_NOSIGNAL);
          if (N <= 0) break;
          Done += static_cast<size_t>(N);
        }
        if (PauseUs > 0) std::this_thread::sleep_for(std::chrono::microseconds(PauseUs));
      }
      ::sleep(1);
      ::close(Fd);
    });
  }
  ~TSender() {
    FThread.join();
    ::close(FListen);
  }
  uint16_t Port() const { return FPort; }

 private:
  int FListen = -1;
  uint16_t FPort = 0;
  std::thread FThread;
};

// Sends the pieces to a new input thread and times until Lines lines are in.
void RunThread(benchmark::State& State, const std::vector<std::string>& Pieces, int PauseUs, size_t Lines) {
  State.PauseTiming();
  {
    QTemporaryDir Dir;
    TSender Sender(Pieces, PauseUs);
    std::string Buffer;
    std::recursive_mutex BufferLock, LogLock;
    TFeedShared Shared{&Buffer, &BufferLock, &LogLock, {}};
    TNoSession Session;
    TInputSettings Settings;
    Settings.PrimaryAddr = "127.0.0.1";
    Settings.PrimaryPort = std::to_string(Sender.Port());
    Settings.LogFolder = Dir.path().toStdString();
    Settings.DataFolder = Dir.path().toStdString();
    Settings.PassMs = 5;
    Settings.Idletimeout = 1000;
    TInputThread Thread(Settings, Shared, &Session);
    State.ResumeTiming();
    Thread.Resume();
    while (Thread.LinesReceived() < Lines) std::this_thread::sleep_for(std::chrono::microseconds(200));
    State.PauseTiming();
    Thread.Stop();
  }
  State.ResumeTiming();
}

void BM_InputThreadBurst(benchmark::State& State) {
  const std::string Feed = ReadAll(std::string(KORVANE_FEEDS_DIR) + "/2009_Sebring_ALMS_Session_4.txt");
  const size_t Lines = static_cast<size_t>(std::count(Feed.begin(), Feed.end(), '\n'));
  for (auto _ : State) RunThread(State, {Feed}, 0, Lines);
  State.counters["lines_per_s"] = benchmark::Counter(
      static_cast<double>(Lines) * static_cast<double>(State.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_InputThreadBurst)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// A line just below the bound arriving in pieces of 4 KiB: each piece is
// searched for a line end once, so the time is the pauses' plus the bytes'
// (searching the whole unfinished line at every piece costs its length
// times the number of pieces).
void BM_InputThreadLongLineInPieces(benchmark::State& State) {
  const size_t Piece = 4096;
  const size_t Length = TInputThread::kMaxUnfinishedLine - Piece;
  std::vector<std::string> Pieces(Length / Piece, "$A," + std::string(Piece - 3, 'x'));
  Pieces.push_back("\r\n$F,1\r\n");
  for (auto _ : State) RunThread(State, Pieces, static_cast<int>(State.range(0)), 2);
  State.counters["bytes_per_s"] = benchmark::Counter(
      static_cast<double>(Length) * static_cast<double>(State.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_InputThreadLongLineInPieces)->Arg(20)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication App(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
