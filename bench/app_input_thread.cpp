// Throughput of the feed input thread: a recorded session sent in one burst
// over loopback, until every line is in the replay log and the feed buffer.
#include "app/input/InputThread.h"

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

void BM_InputThreadBurst(benchmark::State& State) {
  const std::string Feed = ReadAll(std::string(KORVANE_FEEDS_DIR) + "/2009_Sebring_ALMS_Session_4.txt");
  const size_t Lines = static_cast<size_t>(std::count(Feed.begin(), Feed.end(), '\n'));
  for (auto _ : State) {
    State.PauseTiming();
    QTemporaryDir Dir;
    const int Listen = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in A{};
    A.sin_family = AF_INET;
    A.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t Len = sizeof A;
    ::bind(Listen, reinterpret_cast<sockaddr*>(&A), sizeof A);
    ::listen(Listen, 1);
    ::getsockname(Listen, reinterpret_cast<sockaddr*>(&A), &Len);
    std::thread Sender([&] {
      const int Fd = ::accept(Listen, nullptr, nullptr);
      size_t Done = 0;
      while (Done < Feed.size()) {
        const ssize_t N = ::send(Fd, Feed.data() + Done, Feed.size() - Done, MSG_NOSIGNAL);
        if (N <= 0) break;
        Done += static_cast<size_t>(N);
      }
      ::sleep(1);
      ::close(Fd);
    });
    std::string Buffer;
    std::recursive_mutex BufferLock, LogLock;
    TFeedShared Shared{&Buffer, &BufferLock, &LogLock, {}};
    TNoSession Session;
    TInputSettings Settings;
    Settings.PrimaryAddr = "127.0.0.1";
    Settings.PrimaryPort = std::to_string(ntohs(A.sin_port));
    Settings.LogFolder = Dir.path().toStdString();
    Settings.DataFolder = Dir.path().toStdString();
    Settings.PassMs = 5;
    TInputThread Thread(Settings, Shared, &Session);
    State.ResumeTiming();
    Thread.Resume();
    while (Thread.LinesReceived() < Lines) std::this_thread::sleep_for(std::chrono::microseconds(200));
    State.PauseTiming();
    Thread.Stop();
    Sender.join();
    ::close(Listen);
    State.ResumeTiming();
  }
  State.counters["lines_per_s"] = benchmark::Counter(
      static_cast<double>(Lines) * static_cast<double>(State.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_InputThreadBurst)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication App(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
