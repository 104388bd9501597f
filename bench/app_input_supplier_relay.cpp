// The supplier feed's relay and replay: 1 MB as 1,000 chunks forwarded to 8
// relay peers and the relay connection (time per chunk), and a 20 MB raw
// log replayed through a dispatcher that does nothing (lines/s) with the
// longest stall of the event loop meanwhile.
#include "tests/support/TestPaths.h"
#include "engine/input/AKSFeed.h"
#include "engine/input/AKSRelay.h"
#include "engine/input/AKSReplay.h"
#include "platform/prompts/UserPrompts.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

namespace {

// Measures a supplier feed's way out and its way back in, over real loopback sockets and a real
// file. The forwarding benchmark first brings up a relay with eight peers and one outgoing
// connection, then sends chunks in batches and lets the nine readers catch up between them. The
// replay benchmark writes a log, answers the file dialog with its path and turns the event loop
// until the caption reads "Replay" again. The sockets and timers made here are served through
// processEvents, so each wait has to keep calling it.
void NoOpPacket(IAKSClient&, std::string_view, bool) {}

// The file dialog answers with one file; nothing else is asked.
class TFilePrompts : public IUserPrompts {
 public:
  explicit TFilePrompts(std::string File) : FFile(std::move(File)) {}
  void ShowMessage(const std::string&, TMessageKind, const std::string&) override {}
  TPromptResult Confirm(const std::string&, const std::string&, TButtonSet, TMessageKind) override {
    return TPromptResult::No;
  }
  std::string InputBox(const std::string&, const std::string&, const std::string& Default) override { return Default; }
  bool InputQuery(const std::string&, const std::string&, std::string&) override { return false; }
  // Setting FileName and returning true stands for a user who picked the file; false would mean a
  // cancelled dialog.
  bool OpenFileDialog(const TFileRequest&, std::string& FileName) override {
    FileName = FFile;
    return true;
  }
  bool SaveFileDialog(const TFileRequest&, std::string&) override { return false; }
  bool ColorDialog(uint32_t&) override { return false; }
  bool FontDialog(TFontChoice&) override { return false; }
  bool PrintDialog(QPrinter&) override { return false; }

 private:
  std::string FFile;
};

void BM_ForwardChunkToEightPeersAndRelayConnection(benchmark::State& State) {
  TfrmAKS Core;
  TAKSRelay Relay(Core);
  Relay.Ports.Diagnostic = [](const std::string&) {};
  // Listening on port 0 makes the system pick a free port. The probe is closed again so that the
  // relay's own server can take that number.
  QTcpServer Probe;
  Probe.listen(QHostAddress::LocalHost, 0);
  Relay.Settings.edtAKSRelayServerPort = std::to_string(Probe.serverPort());
  Probe.close();
  QTcpServer Host;
  Host.listen(QHostAddress::LocalHost, 0);
  Relay.Settings.Addr = "127.0.0.1";
  Relay.Settings.Port = std::to_string(Host.serverPort());
  Relay.Settings.ckAKSRelayServer = true;
  Relay.toggleAKSRelayServer();
  std::vector<std::unique_ptr<QTcpSocket>> Peers;
  std::vector<int64_t> Taken(9, 0);  // bytes each peer and the far end read
  for (int I = 0; I < 8; ++I) {
    auto P = std::make_unique<QTcpSocket>();
    QTcpSocket* Raw = P.get();
    // The lambda holds the plain pointer because P is moved into Peers below; the socket itself
    // stays where it is. Taken is held by reference and keeps its nine entries.
    QObject::connect(Raw, &QTcpSocket::readyRead, [Raw, &Taken, I] { Taken[size_t(I)] += Raw->readAll().size(); });
    Raw->connectToHost(QHostAddress::LocalHost, Relay.ServerPort());
    Peers.push_back(std::move(P));
  }
  for (int Tick = 0; Tick < 7; ++Tick) Relay.Upkeep();
  QElapsedTimer Wait;
  Wait.start();
  // All three conditions are needed before the clock starts: the peers counted by the relay, its
  // own connection up, and the far end ready to be fetched from Host. After five seconds the setup
  // goes on regardless, and the two counters at the end show what was really connected.
  while ((Relay.PeerCount() < 8 || !Relay.ClientConnected() || !Host.hasPendingConnections()) && Wait.elapsed() < 5000)
    QCoreApplication::processEvents();
  // Qt makes this socket a child of Host. Far is declared after Host and so deletes it first,
  // which takes it off Host's list of children and prevents a second delete.
  std::unique_ptr<QTcpSocket> Far(Host.nextPendingConnection());
  if (Far) QObject::connect(Far.get(), &QTcpSocket::readyRead, [&Far, &Taken] { Taken[8] += Far->readAll().size(); });
  // Everything sent so far taken by every peer (the banner too).
  const int64_t Banner = int64_t(std::string(kAKSRelayBanner).size()) + 2;
  int64_t Sent = 0;
  // Turns the event loop until the eight peers have read Sent plus the banner and the far end has
  // read Sent, or until five seconds have passed. After 100 chunks, for example, a peer must stand
  // at 102,400 bytes plus Banner, the far end at 102,400.
  auto Settle = [&] {
    QElapsedTimer T;
    T.start();
    auto Done = [&] {
      for (size_t I = 0; I < 9; ++I)
        if (Taken[I] < Sent + (I < 8 ? Banner : 0)) return false;
      return true;
    };
    while (!Done() && T.elapsed() < 5000) QCoreApplication::processEvents();
  };
  // Sent is still 0, so this waits for the banners alone and keeps them out of the measured time.
  Settle();
  const std::string Chunk(1024, 'x');
  for (auto _ : State) {
    for (int I = 0; I < 1000; ++I) {
      Relay.Forward(Chunk);
      Sent += int64_t(Chunk.size());
      // True at 49, 99 and so on up to 999: twenty batches of 51,200 bytes, with the last one
      // settled before the iteration ends. This keeps unread data from piling up in the sockets.
      if (I % 50 == 49) {
        // The peers take what was sent, outside the measured time.
        State.PauseTiming();
        Settle();
        State.ResumeTiming();
      }
    }
  }
  State.SetItemsProcessed(State.iterations() * 1000);
  // The inverted rate is in seconds per chunk: 10,000 chunks in 0.05 s give 0.000005, which the
  // console prints with a micro prefix.
  State.counters["us_per_chunk"] =
      benchmark::Counter(double(State.iterations()) * 1000.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
                         benchmark::Counter::kIs1000);
  State.counters["peers"] = Relay.PeerCount();
  State.counters["relay_connection"] = Relay.ClientConnected() ? 1 : 0;
}
BENCHMARK(BM_ForwardChunkToEightPeersAndRelayConnection)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReplayRawLog20MB(benchmark::State& State) {
  QTemporaryDir Dir;
  const std::string Path = Dir.path().toStdString() + "/raw.log";
  size_t Lines = 0;
  {
    std::ifstream In(std::string(KorvaneSourceDir()) + "/tests/feeds/supplier/data/session_feed.txt", std::ios::binary);
    const std::string Text((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
    size_t PerCopy = 0;
    for (size_t P = Text.find("\r\n"); P != std::string::npos; P = Text.find("\r\n", P + 2)) ++PerCopy;
    // The stream is closed at the end of this block, so the whole log is on disk before a replay
    // opens it. Whole copies are written, so the file may pass 20 MB by less than one copy.
    std::ofstream Out(Path, std::ios::binary);
    for (size_t Written = 0; !Text.empty() && Written < (20u << 20); Written += Text.size()) {
      Out << Text;
      Lines += PerCopy;
    }
  }
  // Kept across the iterations, so the counter reports the worst gap of the run and not an
  // average.
  double LongestStallMs = 0;
  for (auto _ : State) {
    TfrmAKS Core;
    Core.LogFolder = Dir.path().toStdString() + "/";
    Core.ProcessPacket = NoOpPacket;
    TFilePrompts Prompts(Path);
    TAKSReplay Replay(Core);
    Replay.Prompts = &Prompts;
    // A zero timer runs at every turn of the event loop: the longest gap
    // between its runs is the longest stall.
    QElapsedTimer Gap;
    Gap.start();
    QTimer Turn;
    Turn.setInterval(0);
    QObject::connect(&Turn, &QTimer::timeout, [&] {
      LongestStallMs = std::max(LongestStallMs, double(Gap.nsecsElapsed()) / 1e6);
      Gap.restart();
    });
    Turn.start();
    Replay.Replay();
    while (Replay.Caption() != "Replay") QCoreApplication::processEvents();
    Turn.stop();
  }
  State.SetItemsProcessed(int64_t(State.iterations()) * int64_t(Lines));
  State.counters["lines_per_s"] =
      benchmark::Counter(double(State.iterations()) * double(Lines), benchmark::Counter::kIsRate);
  State.counters["longest_stall_ms"] = LongestStallMs;
}
BENCHMARK(BM_ReplayRawLog20MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace

// Qt's sockets, timers and event loop need an application object, so it is built before a
// benchmark runs and outlives them.
int main(int argc, char** argv) {
  QCoreApplication App(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
