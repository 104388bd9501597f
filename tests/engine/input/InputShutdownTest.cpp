// The shut-down's stop of the threads on the live model, with the real
// threads: the input thread reading a recorded session from the loopback feed
// server as fast as the socket takes it, the processing thread decoding it
// into the model and the session database, and the relay hand-offs the input
// thread waits for on the main thread. Also run in the sanitizer build.
#include "FeedServer.h"
#include "QtTestApp.h"
#include "engine/input/DecoderAdapter.h"
#include "engine/input/InputShutdown.h"
#include "engine/input/InputThread.h"
#include "engine/input/LiveSession.h"
#include "engine/input/MainCore.h"
#include "common/DataFolder.h"
#include "feeds/record/RecordDecoder.h"
#include "model/CompetitorRecords.h"
#include "model/DebugLog.h"
#include "model/FeedBuffer.h"
#include "model/LiveCars.h"
#include "model/LiveModel.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "store/SessionDatabase.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

void ResetShutdownModel() {
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  ResetLiveModel();
  ResetSessionInfo();
  FeedBuffer.clear();
  PositionOrder.assign(1, TScoreboard());
  BestLapOrder.assign(1, TScoreboard());
}

// The diagnostic lines written while it lives.
class TDebugLines {
 public:
  TDebugLines() {
    FOld = SetDebugLogSink([this](std::string_view Line) {
      std::lock_guard<std::mutex> L(FMutex);
      FLines.emplace_back(Line);
    });
  }
  ~TDebugLines() { SetDebugLogSink(FOld); }
  std::vector<std::string> With(const std::string& Part) const {
    std::lock_guard<std::mutex> L(FMutex);
    std::vector<std::string> Out;
    for (const std::string& Line : FLines)
      if (Line.find(Part) != std::string::npos) Out.push_back(Line);
    return Out;
  }

 private:
  mutable std::mutex FMutex;
  std::vector<std::string> FLines;
  TDebugLogSink FOld;
};

class InputShutdownTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureQtApp();
    ResetShutdownModel();
    DataFolder = Dir.path().toStdString() + "/";
    DatabasesFolder = DataFolder;
    SettingsBase = DataFolder + "Korvane";
    Lines = TFeedServer::ReadFeedLines(std::string(KORVANE_FEEDS_DIR) + "/2009_Sebring_ALMS_Session_4.txt");
    ASSERT_GT(Lines.size(), 10000u);
    Rmon.CreateFilters(std::string());
    Model.ParserRunNrField = &Rmon.RunNr;
    Model.ParserDelimiterField = &Rmon.delimiter;
  }
  void TearDown() override {
    CloseSessionDatabase();
    ResetShutdownModel();
  }
  TInputSettings FeedSettings(const TFeedServer& Server) const {
    TInputSettings Settings;
    Settings.PrimaryAddr = "127.0.0.1";
    Settings.PrimaryPort = std::to_string(Server.Port());
    Settings.LogFolder = DataFolder + "Logfiles/";
    Settings.DataFolder = DataFolder;
    Settings.PassMs = 40;
    Settings.Idletimeout = 2500;
    QDir().mkpath(QString::fromStdString(Settings.LogFolder));
    return Settings;
  }

  QTemporaryDir Dir;
  std::vector<std::string> Lines;
  TRMON Rmon;
  TDecoderAdapter<TRMON> Decoder{Rmon};
  TfrmMain Main{&Decoder};
  TLiveSessionModel Model;
};

// Stopped in the middle of the session, with and without a relay client
// (then every line is a hand-off the input thread waits for on this thread):
// both threads end within the limit and no diagnostic line is written.
TEST_F(InputShutdownTest, StopsTheReadingInputThreadAndTheDecodingProcessingThread) {
  for (const bool Relaying : {false, true}) {
    SCOPED_TRACE(Relaying ? "relaying" : "not relaying");
    ResetShutdownModel();
    OpenSessionDatabase(Relaying ? "relaying.abs" : "plain.abs", true);
    ASSERT_NE(SessionDatabase, nullptr);
    TDebugLines Debug;
    size_t Relayed = 0;
    Model.OnRelayActive = [Relaying] { return Relaying; };
    Model.OnForwardToRelay = [&](const std::string&) { ++Relayed; };
    TFeedServer Server;
    Server.AddLines(Lines);
    Server.SetPace(50, 1);
    Server.Start();
    TInputThread Thread(FeedSettings(Server), LiveFeedShared(), &Model);
    Main.InputThread = &Thread;
    Main.Options.UseThread = true;
    Main.tmrProcessInput.SetEnabled(true);
    // The main core forgets the thread however the case ends (an assertion
    // that ends it early leaves no pointer to a thread that is gone).
    struct TForget {
      TfrmMain& M;
      ~TForget() {
        M.InputThread = nullptr;
        M.Options.UseThread = false;
      }
    } Forget{Main};
    Thread.Resume();
    // Received lines are not yet decoded ones: on a loaded machine the
    // processing thread may start later than the reading one.
    const auto Decoding = [] {
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      return !LiveCompetitors.empty();
    };
    ASSERT_TRUE(PumpUntil(
        [&] { return Thread.LinesReceived() > 3000 && Main.ProcessInputThreadActive() && Decoding(); }, 60000))
        << "the processing thread decodes";
    ASSERT_LT(Thread.LinesReceived(), Lines.size()) << "the feed is still being read";

    // The limit only keeps a broken stop from hanging the test: a stop that
    // ends the thread returns true whatever the machine's load.
    EXPECT_TRUE(StopInputThreads(Main, &Thread, 120000));
    EXPECT_FALSE(Main.ProcessInputThreadActive());
    EXPECT_FALSE(Main.tmrProcessInput.Enabled());
    EXPECT_FALSE(Thread.Running());
    EXPECT_FALSE(Thread.SocketConnected());
    EXPECT_EQ(Relayed > 0, Relaying);
    EXPECT_TRUE(Debug.With("Shut-down").empty());
    // Nothing reads or decodes any more: the buffer and the model stay as
    // they are while the server goes on.
    const uint64_t Received = Thread.LinesReceived();
    size_t Buffered = 0;
    {
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      Buffered = FeedBuffer.size();
    }
    PumpFor(200);
    EXPECT_EQ(Thread.LinesReceived(), Received);
    {
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      EXPECT_EQ(FeedBuffer.size(), Buffered);
    }
    Server.Stop();
    CloseSessionDatabase();
  }
}

// Nothing to wait for: no input thread, or one that was never resumed (an
// offline start).
TEST_F(InputShutdownTest, WithoutARunningInputThreadEndsAtOnce) {
  TDebugLines Debug;
  EXPECT_TRUE(StopInputThreads(Main, nullptr, 0));
  TInputSettings Settings;
  Settings.LogFolder = DataFolder;
  Settings.DataFolder = DataFolder;
  TInputThread Held(Settings, LiveFeedShared(), &Model);
  EXPECT_TRUE(StopInputThreads(Main, &Held, 0));
  EXPECT_FALSE(Held.Running());
  EXPECT_TRUE(Debug.With("Shut-down").empty());
}

// The input thread stuck on the model's lock, which another thread holds:
// the stop waits only as long as its limit, on its own clock (here one that
// moves 50 ms at every reading, so the machine's speed plays no part), writes
// the diagnostic line and returns; the thread ends by itself once the lock is
// free. With its socket open the thread cannot end while the lock is held:
// its last status record reads the session under that lock.
TEST_F(InputShutdownTest, StuckInputThreadIsWaitedForOnlyUntilTheLimit) {
  TDebugLines Debug;
  TFeedServer Server;
  Server.AddLines(Lines);
  Server.SetPace(5, 1);
  Server.Start();
  std::vector<int64_t> Readings;  // outlives the thread, whose end stops it again
  TInputThread Thread(FeedSettings(Server), LiveFeedShared(), &Model);
  Thread.SetStopClock([&Readings] {
    Readings.push_back(int64_t(Readings.size()) * 50);
    return Readings.back();
  });
  Thread.Resume();
  ASSERT_TRUE(PumpUntil([&] { return Thread.LinesReceived() > 200; }, 60000));

  std::mutex M;
  std::condition_variable Changed;
  bool Locked = false, Release = false;
  std::thread Holder([&] {
    std::unique_lock<std::mutex> L(M);
    std::lock_guard<std::recursive_mutex> ModelLock(FeedBufferLock);
    Locked = true;
    Changed.notify_all();
    Changed.wait(L, [&] { return Release; });
  });
  {
    std::unique_lock<std::mutex> L(M);
    Changed.wait(L, [&] { return Locked; });
  }
  const bool Ended = StopInputThreads(Main, &Thread, 300);
  const bool RunningAtTheLimit = Thread.Running();
  {
    std::lock_guard<std::mutex> L(M);
    Release = true;
  }
  Changed.notify_all();
  Holder.join();
  EXPECT_FALSE(Ended);
  EXPECT_TRUE(RunningAtTheLimit);
  // It gave up at the first reading that reached the limit, not before.
  ASSERT_GE(Readings.size(), 2u);
  EXPECT_EQ(Readings.back() - Readings.front(), 300);
  EXPECT_EQ(Debug.With("Shut-down"),
            std::vector<std::string>{
                "*** Shut-down: the input thread did not end within 0.3 s; closing without waiting for it."});
  EXPECT_TRUE(PumpUntil([&] { return !Thread.Running(); }, 60000));
  Server.Stop();
}

TEST(InputThreadNotEndedLine, QuotesTheLimitInSeconds) {
  EXPECT_EQ(InputThreadNotEndedLine(5000),
            "*** Shut-down: the input thread did not end within 5.0 s; closing without waiting for it.");
  EXPECT_EQ(InputThreadNotEndedLine(1250),
            "*** Shut-down: the input thread did not end within 1.2 s; closing without waiting for it.");
}

}  // namespace
