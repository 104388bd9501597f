// Two copies of the program over loopback: this one reads the Sebring log
// from the loopback feed server and relays it; a second process joins in
// the middle of the session (the feed waits for it there), takes the
// relayed feed, asks Get Session at once, decodes the live lines on top of
// the loaded session and ends with this copy's standings, every relayed line
// received once.
#include "FeedServer.h"
#include "FeedStandings.h"
#include "QtTestApp.h"
#include "TestSlowdown.h"
#include "engine/input/DecoderAdapter.h"
#include "engine/input/InputThread.h"
#include "engine/input/LiveSession.h"
#include "engine/input/MainCore.h"
#include "engine/input/RelayServer.h"
#include "common/DataFolder.h"
#include "feeds/record/RecordDecoder.h"
#include "model/FeedBuffer.h"
#include "model/LiveModel.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "store/SessionDatabase.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {

std::string ReadAll(const std::string& Path) {
  std::ifstream In(Path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
}

std::vector<std::string> LinesOf(const std::string& Text) {
  std::vector<std::string> Out;
  size_t Start = 0;
  for (size_t End; (End = Text.find('\n', Start)) != std::string::npos; Start = End + 1)
    Out.push_back(Text.substr(Start, End - Start));
  return Out;
}

TEST(RelayEndToEnd, SecondCopyCatchesUpWithGetSession) {
  EnsureQtApp();
  QTemporaryDir Dir, PeerDir;
  DataFolder = Dir.path().toStdString() + "/";
  DatabasesFolder = DataFolder;
  SettingsBase = DataFolder + "Korvane";
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    ResetLiveModel();
    ResetSessionInfo();
    FeedBuffer.clear();
    PositionOrder.assign(1, TScoreboard());
    BestLapOrder.assign(1, TScoreboard());
  }
  OpenSessionDatabase("Korvane.abs", true);
  const std::string File = std::string(KORVANE_FEEDS_DIR) + "/2009_Sebring_ALMS_Session_4.txt";
  const std::string Bytes = ReadAll(File);
  const auto Lines = TFeedServer::ReadFeedLines(File);

  TRMON Rmon;
  Rmon.CreateFilters(std::string());
  TDecoderAdapter<TRMON> Decoder(Rmon);
  TfrmMain Main(&Decoder);
  TMenuItemStates Items(RelayMenuRows());
  TRelayServer Relay(Main, Items);
  TRelaySettings S;
  S.Address = "127.0.0.1";
  S.Port = "0";
  Relay.ApplySettings(S);
  Items.SetChecked("mnuRelayServer", true);
  Relay.toggleRelayServer(false);
  ASSERT_TRUE(Relay.Listening());

  std::string Forwarded;
  TLiveSessionModel Model;
  Model.ParserRunNrField = &Rmon.RunNr;
  Model.ParserDelimiterField = &Rmon.delimiter;
  Model.OnForwardToRelay = [&](const std::string& Line) {
    Forwarded += Line;
    Relay.ForwardLive(Line);
  };
  Model.OnRelayActive = [&] { return Relay.HasClients(); };

  // The feed holds after the first lines until the second copy is the
  // relay's client: a copy that starts slowly (the sanitizer build takes
  // seconds) would else join after the last line and have nothing relayed.
  constexpr size_t kJoinAt = 3000;
  TFeedServer Server;
  Server.AddLines(Lines, 0, kJoinAt);
  Server.AddHold();
  Server.AddLines(Lines, kJoinAt);
  Server.SetPace(50, 10);
  Server.Start();
  TInputSettings Settings;
  Settings.PrimaryAddr = "127.0.0.1";
  Settings.PrimaryPort = std::to_string(Server.Port());
  Settings.LogFolder = DataFolder + "Logfiles/";
  Settings.DataFolder = DataFolder;
  Settings.PassMs = 40;
  Settings.Idletimeout = 250 * kTestSlowdown;
  QDir().mkpath(QString::fromStdString(Settings.LogFolder));
  TInputThread Thread(Settings, LiveFeedShared(), &Model);
  Main.InputThread = &Thread;
  Main.tmrProcessInput.SetEnabled(true);
  Thread.Resume();
  // The second copy starts when the session is well under way.
  ASSERT_TRUE(PumpUntil([&] { return Thread.LinesReceived() >= kJoinAt; }, 60000));
  QProcess Peer;
  std::string PeerOut;
  QObject::connect(&Peer, &QProcess::readyReadStandardOutput,
                   [&] { PeerOut += Peer.readAllStandardOutput().toStdString(); });
  Peer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  Peer.start(KORVANE_RELAY_PEER, {QString::number(Relay.ServerPort()), PeerDir.path(), "1"});
  ASSERT_TRUE(Peer.waitForStarted(10000));
  ASSERT_TRUE(PumpUntil([&] { return Relay.ClientCount() == 1; }, 20000 * kTestSlowdown)) << "the second copy connects";
  Server.Release();

  auto Drained = [&] {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    return Decoder.PendingLength(FeedBuffer) <= 4;
  };
  ASSERT_TRUE(PumpUntil([&] { return Server.Finished() && Thread.LinesReceived() == Lines.size() && Drained(); },
                        120000 * kTestSlowdown));
  ASSERT_TRUE(PumpUntil([&] { return PeerOut.find("loaded") != std::string::npos; }, 20000 * kTestSlowdown))
      << "the second copy loaded the session; it wrote: " << PeerOut;
  // A last tick of the pump: two more handed over, so the first has run.
  {
    const uint64_t Ticks = Main.tmrProcessInput.TicksHandedOver();
    ASSERT_TRUE(PumpUntil([&] { return Main.tmrProcessInput.TicksHandedOver() >= Ticks + 2; }, 60000));
  }
  Main.tmrProcessInput.SetEnabled(false);
  Thread.Stop();
  Main.InputThread = nullptr;
  // The relay closes: the second copy ends.
  Items.SetChecked("mnuRelayServer", false);
  Relay.toggleRelayServer(false);
  ASSERT_TRUE(PumpUntil([&] { return Peer.state() == QProcess::NotRunning; }, 30000 * kTestSlowdown));
  EXPECT_EQ(Peer.exitCode(), 0);

  // Every line from the second copy's connection on was relayed, in order.
  ASSERT_GT(Forwarded.size(), 0u);
  EXPECT_LT(Forwarded.size(), Bytes.size());
  EXPECT_TRUE(Bytes.compare(Bytes.size() - Forwarded.size(), Forwarded.size(), Forwarded) == 0);
  const std::string Received = ReadAll(PeerDir.path().toStdString() + "/received.txt");
  EXPECT_TRUE(Received == Forwarded) << Received.size() << " of " << Forwarded.size() << " bytes received";
  const auto Here = Standings();
  ASSERT_GT(Here.size(), 10u);
  EXPECT_EQ(LinesOf(ReadAll(PeerDir.path().toStdString() + "/standings.txt")), Here);
  bool Sent = false;
  for (const auto& A : Main.Announcements()) Sent |= A.rfind("Session Sent to: 127.0.0.1 (", 0) == 0;
  EXPECT_TRUE(Sent);
  CloseSessionDatabase();
}

}  // namespace
