// Sessions from other copies: the replay of the Sebring log at speed 99 with
// the session tables off (Disable DB), and Get Session of the decoded Sebring
// session over loopback (snapshot, compress, send, receive, load) with the
// bytes that went over the wire.
#include "tests/support/TestPaths.h"
#include "engine/input/DecoderAdapter.h"
#include "engine/input/MainCore.h"
#include "engine/input/RelayServer.h"
#include "engine/input/Replay.h"
#include "engine/input/SessionRequest.h"
#include "common/DataFolder.h"
#include "feeds/record/RecordDecoder.h"
#include "model/CompetitorRecords.h"
#include "model/FeedBuffer.h"
#include "model/LiveCars.h"
#include "model/LiveModel.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "store/SessionDatabase.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>

namespace {

const std::string kSebring = std::string(KORVANE_FEEDS_DIR) + "/2009_Sebring_ALMS_Session_4.txt";

// Answers every dialog at once: the file is File, an input box Input.
class TAutoPrompts : public IUserPrompts {
 public:
  std::string File, Input, Port;
  void ShowMessage(const std::string&, TMessageKind, const std::string&) override {}
  TPromptResult Confirm(const std::string&, const std::string&, TButtonSet, TMessageKind) override {
    return TPromptResult::OK;
  }
  std::string InputBox(const std::string&, const std::string&, const std::string&) override { return Input; }
  bool InputQuery(const std::string&, const std::string& Prompt, std::string& Value) override {
    // The answer depends on the prompt's wording: a text containing "Port", with that capital,
    // gets the port, and any other gets the loopback address.
    Value = Prompt.find("Port") != std::string::npos ? Port : "127.0.0.1";
    return true;
  }
  bool OpenFileDialog(const TFileRequest&, std::string& Name) override {
    Name = File;
    return true;
  }
  bool SaveFileDialog(const TFileRequest&, std::string&) override { return false; }
  bool ColorDialog(uint32_t&) override { return false; }
  bool FontDialog(TFontChoice&) override { return false; }
  bool PrintDialog(QPrinter&) override { return false; }
};

// Brings the model and feed buffer back to an empty start under one hold of the lock. Clearing
// FeedBuffer keeps bytes left by an earlier run from being decoded into the next session.
void ResetModel() {
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  ResetLiveModel();
  ResetSessionInfo();
  FeedBuffer.clear();
  PositionOrder.assign(1, TScoreboard());
  BestLapOrder.assign(1, TScoreboard());
}

// Keeps the Qt event loop turning on this thread, in slices of about 5 ms, and tests Done before
// each slice. There is no time limit, so Done must become true at some point.
void PumpUntil(const std::function<bool()>& Done) {
  while (!Done()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Each iteration gets a fresh model, database, decoder and main object while the clock is paused;
// only the replay and the pumping that carries it to its end are timed.
void BM_ReplaySebringSpeed99(benchmark::State& State) {
  QTemporaryDir Dir;
  DatabasesFolder = Dir.path().toStdString() + "/";
  SettingsBase = Dir.path().toStdString() + "/Korvane";
  uint64_t Lines = 0;
  for (auto _ : State) {
    State.PauseTiming();
    ResetModel();
    OpenSessionDatabase("bench.abs", true);
    TRMON Rmon;
    Rmon.CreateFilters(std::string());
    TDecoderAdapter<TRMON> Decoder(Rmon);
    TfrmMain Main(&Decoder);
    TAutoPrompts Prompts;
    // The answers are filled in before the speed and file steps below, which run with nobody there
    // to reply.
    Prompts.File = kSebring;
    Prompts.Input = "99";
    Main.Prompts = &Prompts;
    TMenuItemStates Items(ReplayMenuRows());
    TReplay Replay(Main, Items);
    Replay.setPlaybackSpeed();
    Replay.LoadFile();
    Items.Click("mnuDisableDB");
    State.ResumeTiming();
    Replay.replay();
    // The replay needs the event loop to advance, and its end is recognised by the log file no
    // longer being open.
    PumpUntil([&] { return !Replay.FileOpen(); });
    State.PauseTiming();
    // Overwritten rather than summed, so the counter shows the lines of one replay, not of all
    // three.
    Lines = Replay.LinesRead();
    CloseSessionDatabase();
    State.ResumeTiming();
  }
  State.counters["lines"] = double(Lines);
}
// Wall-clock time is reported because time spent waiting in the event loop would hardly show up as
// CPU time.
BENCHMARK(BM_ReplaySebringSpeed99)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Decodes the session and starts the relay server once, untimed; each iteration then fetches that
// session with a new client in the same process.
void BM_GetSessionSebring(benchmark::State& State) {
  QTemporaryDir Dir;
  DataFolder = Dir.path().toStdString() + "/";
  DatabasesFolder = Dir.path().toStdString() + "/";
  SettingsBase = Dir.path().toStdString() + "/Korvane";
  ResetModel();
  OpenSessionDatabase("bench.abs", true);
  TRMON Rmon;
  Rmon.CreateFilters(std::string());
  TDecoderAdapter<TRMON> Decoder(Rmon);
  TfrmMain Main(&Decoder);
  {
    // The enclosing block closes the file and releases the lock before decoding starts.
    std::ifstream In(kSebring, std::ios::binary);
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    FeedBuffer.assign(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
  }
  // Holds 0 only while the log is decoded and goes back to 1 before the relay server is set up.
  WriteToDatabase = 0;
  while (true) {
    size_t Pending = 0;
    Main.ProcessInString();
    // Taken after the decode step and held just for the length check, until the end of this pass.
    // Stopping below 5 instead of at zero means a short unfinished tail cannot keep the loop
    // going.
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    Pending = Decoder.PendingLength(FeedBuffer);
    if (Pending < 5) break;
  }
  WriteToDatabase = 1;
  const size_t Cars = LiveCompetitors.size();
  TAutoPrompts Prompts;
  Main.Prompts = &Prompts;
  TMenuItemStates Items(RelayMenuRows());
  TRelayServer Relay(Main, Items);
  TRelaySettings S;
  S.Address = "127.0.0.1";
  // Port 0 lets the system choose a free port. The real number is known only once the server
  // listens, so it is read back after the toggle and handed to the prompts.
  S.Port = "0";
  Relay.ApplySettings(S);
  Items.SetChecked("mnuRelayServer", true);
  Relay.toggleRelayServer(false);
  Prompts.Port = std::to_string(Relay.ServerPort());
  int64_t Bytes = 0;
  for (auto _ : State) {
    TSessionRequest Client(Main);
    Client.Folder = DataFolder;
    bool Loaded = false;
    Client.AfterLoad = [&] { Loaded = true; };
    Client.mnuGetSessionClick();
    // Ends on success, or when the client has gone idle after learning a size, so a failed load
    // does not wait forever. The size test keeps the idle state before the transfer from counting
    // as the end.
    PumpUntil([&] { return Loaded || (!Client.Busy() && !Client.Transferring() && Client.ExpectedSize() > 0); });
    Bytes = Client.ExpectedSize();
    // The car count from before the loop is the reference: a load that finishes with a different
    // number of cars is reported as an error too.
    if (!Loaded || LiveCompetitors.size() != Cars) State.SkipWithError("the session did not load");
  }
  State.counters["bytes"] = double(Bytes);
  State.counters["cars"] = double(Cars);
  CloseSessionDatabase();
}
BENCHMARK(BM_GetSessionSebring)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

// The event loop and the sockets need a QCoreApplication that exists before the benchmarks run and
// outlives them, hence a main of its own in place of BENCHMARK_MAIN.
int main(int argc, char** argv) {
  QCoreApplication App(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
