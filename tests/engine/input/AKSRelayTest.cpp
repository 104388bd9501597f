// The supplier feed's relay over loopback: a core connected to the loopback
// supplier server relays to test peers, to a listener standing for the
// relay connection's host, and to a second core pointed at its relay port.
#include "AKSTestSupport.h"
#include "SupplierServer.h"

#include "engine/input/AKSRelay.h"
#include "engine/input/LiveSession.h"
#include "feeds/supplier/AKSDispatch.h"
#include "support/TestPaths.h"
#include "model/CompetitorRecords.h"
#include "model/LiveCars.h"
#include "model/LiveModel.h"
#include "model/LiveTrack.h"
#include "model/Competitors.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

namespace {

// A test peer of the relay server: a plain socket that keeps what it got.
struct TRelayTestPeer {
  QTcpSocket Socket;
  std::string Got;
  bool Closed = false;

  explicit TRelayTestPeer(uint16_t Port) {
    QObject::connect(&Socket, &QTcpSocket::readyRead, [this] {
      const QByteArray B = Socket.readAll();
      Got.append(B.constData(), size_t(B.size()));
    });
    QObject::connect(&Socket, &QTcpSocket::disconnected, [this] { Closed = true; });
    Socket.connectToHost(QHostAddress::LocalHost, Port);
  }
  void Say(const std::string& Text) { Socket.write(Text.data(), qint64(Text.size())); }
};

const std::string kRelayBannerLine = std::string(kAKSRelayBanner) + "\r\n";

class AKSRelayCoreTest : public AKSClientTest {
 protected:
  void SetUp() override {
    AKSClientTest::SetUp();
    Relay = std::make_unique<TAKSRelay>(*Core, &Clock);
    Relay->Attach();
    Relay->Ports.Message = [this](const std::string& M) { Messages.push_back(M); };
    Relay->Ports.Unchecked = [this] { ++RelayUnchecks; };
    Relay->Ports.Caption = [this](const std::string& C) { RelayCaption = C; };
    Relay->Ports.Diagnostic = [this](const std::string& L) { Diagnostics.push_back(L); };
    Relay->Settings.edtAKSRelayServerPort = "0";  // any free port
  }
  void TearDown() override {
    Relay.reset();
    AKSClientTest::TearDown();
  }
  // The relay's connection to a host that accepts it and never reads,
  // flooded until the relay closes it; the start of the line that says so.
  std::string FloodAHostThatNeverReads() {
    QTcpServer Host;
    EXPECT_TRUE(Host.listen(QHostAddress::LocalHost, 0));
    Relay->Settings.Addr = "127.0.0.1";
    Relay->Settings.Port = std::to_string(Host.serverPort());
    for (int Tick = 0; Tick < 7; ++Tick) Relay->Upkeep();
    EXPECT_TRUE(Until([&] { return Host.hasPendingConnections() && Relay->ClientConnected(); }));
    std::unique_ptr<QTcpSocket> Far(Host.nextPendingConnection());
    if (Far) Far->setReadBufferSize(1);  // the host takes (almost) nothing
    Relay->SendCap = 4 << 20;
    const std::string Chunk(256 * 1024, 'c');
    int Sent = 0;
    // Bounded: far more than the socket buffers of both ends and the cap.
    while (Relay->ClientConnected() && Sent < 512) {
      Relay->Forward(Chunk);
      ++Sent;
      QCoreApplication::processEvents();  // the socket writes what the host's buffers take
    }
    EXPECT_FALSE(Relay->ClientConnected());
    return "AKS Relay connection to 127.0.0.1:" + Relay->Settings.Port + " closed";
  }
  // The relay listening on a free port.
  uint16_t StartRelay() {
    QTcpServer Probe;
    Probe.listen(QHostAddress::LocalHost, 0);
    const uint16_t Port = Probe.serverPort();
    Probe.close();
    Relay->Settings.edtAKSRelayServerPort = std::to_string(Port);
    Relay->Settings.ckAKSRelayServer = true;
    Relay->toggleAKSRelayServer();
    EXPECT_TRUE(Relay->Listening());
    return Relay->ServerPort();
  }
  // Connected to the server with the LOGIN sent and answered.
  void ConnectToSupplier(TSupplierServer& Server) {
    Connect(Server.Port());
    ASSERT_TRUE(Until([&] { return Server.Lines(1).size() == 1; }));
    ASSERT_TRUE(Until([&] { return Core->Waiting() > 0; }));
    Drain();
  }
  std::unique_ptr<TRelayTestPeer> Peer(uint16_t Port) {
    auto P = std::make_unique<TRelayTestPeer>(Port);
    EXPECT_TRUE(Until([&] { return P->Got.size() >= kRelayBannerLine.size() || P->Closed; }));
    return P;
  }

  std::unique_ptr<TAKSRelay> Relay;
  std::vector<std::string> Messages;
  std::vector<std::string> Diagnostics;
  std::string RelayCaption;
  int RelayUnchecks = 0;
};

void FillRelayCaches(TAKSRelayCaches& C) {
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  C.trackcache = "{\"t\":1}";
  C.sessioncache = "{\"s\":2}";
  C.classescache = "{\"c\":3}";
  C.entrycache = "{\"e\":4}";
  C.flagscache = "{\"f\":5}";
  C.timingcache = "{\"a\":6}";
  C.standingscache = "{\"st\":7}";
}

TEST_F(AKSRelayCoreTest, NewPeerGetsTheSnapshotsThenTheBanner) {
  const uint16_t Port = StartRelay();
  auto Early = Peer(Port);
  EXPECT_EQ(Early->Got, kRelayBannerLine) << "before any snapshot only the banner";

  FillRelayCaches(Core->Context().Caches);
  auto Late = Peer(Port);
  ASSERT_TRUE(Until([&] { return Late->Got.find(kRelayBannerLine) != std::string::npos; }));
  EXPECT_EQ(Late->Got,
            "JSON:0::{\"t\":1}\r\nJSON:0::{\"s\":2}\r\nJSON:0::{\"c\":3}\r\nJSON:0::{\"e\":4}\r\n"
            "JSON:0::{\"f\":5}\r\nJSON:0::{\"a\":6}\r\nJSON:0::{\"f\":5}\r\nJSON:0::{\"st\":7}\r\n" +
                kRelayBannerLine);
}

// The caches filled by the real readers from the supplier's snapshot
// messages reach a new peer as snapshot lines, before the banner.
TEST_F(AKSRelayCoreTest, ReadersFillTheSnapshotsANewPeerGets) {
  std::ifstream In(std::string(KorvaneSourceDir()) + "/tests/feeds/supplier/data/session_feed.txt", std::ios::binary);
  const std::string Feed((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(Feed.empty());
  std::vector<std::string> Data;  // the DATA of the feed's messages
  for (size_t P = 0; P < Feed.size();) {
    const size_t End = Feed.find("\r\n", P);
    const std::string Line = Feed.substr(P, End - P);
    P = End == std::string::npos ? Feed.size() : End + 2;
    size_t Colon = 0;
    for (int I = 0; I < 3 && Colon != std::string::npos; ++I) Colon = Line.find(':', I ? Colon + 1 : 0);
    Data.push_back(Colon == std::string::npos ? "" : Line.substr(Colon + 1));
  }
  Core->ProcessPacket = ::ProcessPacket;
  Core->Settings.ckProcessAKS = true;
  TSupplierServer Server;
  Server.SetAutoAck(false);
  ConnectToSupplier(Server);
  Core->Settings.ckTiming = true;
  Server.Send(Feed);
  ASSERT_TRUE(Until([&] { return Core->incount.load() >= 2 && Core->Waiting() >= Feed.size(); }));
  Drain();
  const uint16_t Port = StartRelay();
  auto P = Peer(Port);
  ASSERT_TRUE(Until([&] { return P->Got.find(kRelayBannerLine) != std::string::npos; }));
  // Session info, classes, entry list (the feed holds no track, flags,
  // analysis or standings), then the banner.
  EXPECT_EQ(P->Got, "JSON:0::" + Data[0] + "\r\nJSON:0::" + Data[1] + "\r\nJSON:0::" + Data[2] + "\r\n" +
                        kRelayBannerLine);
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  FreeCompetitorObjects();
  ResetSessionInfo();
}

TEST_F(AKSRelayCoreTest, PeerOutsideTheAllowedListIsClosedAtConnect) {
  Relay->Settings.AllowedPeers = "10.0.0.0/8";
  const uint16_t Port = StartRelay();
  auto P = Peer(Port);
  EXPECT_TRUE(Until([&] { return P->Closed; }));
  EXPECT_EQ(P->Got, "");
  ASSERT_EQ(Diagnostics.size(), 1u);
  EXPECT_NE(Diagnostics[0].find("refused peer 127.0.0.1"), std::string::npos);
}

// What each peer command sends upstream, after the LOGIN; "Status" follows
// each command so that a command that sends nothing shows as nothing.
TEST_F(AKSRelayCoreTest, PeerCommandsGoUpstream) {
  struct TCase {
    const char* Said;
    std::vector<std::string> Upstream;
  };
  const std::vector<std::string> Status = {"LEAVE:9001:timing.session.status:", "JOIN:1001:timing.session.status:"};
  const TCase Cases[] = {
      {"Status\r\n", Status},
      {"refresh\r\n", {}},
      {"hello\r\n", {}},
      {"JOIN:1000:timing.session:\r\n", {"JOIN:1000:timing.session:"}},
      {"  xJOINx \r\n", {"xJOINx"}},
      {"LEAVE:9000:gps:\r\n", {"LEAVE:9000:gps:"}},
      {"JOIN:1:a:\r\nLOGIN:::{}\r\n", {"JOIN:1:a:"}},
      {"LOGIN:::{\"user\":\"JOIN\"}\r\n", {}},
      {"LOGIN :::{\"user\":\"JOIN\"}\r\n", {}},
      {" login\t:x JOIN\r\n", {}},
      {"Login:::{\"LEAVE\":1}\r\n", {}},
      // Padded or split by characters that do not show: a no-break space in
      // UTF-8 and as a raw byte, a zero-width space, an ideographic space
      // and a control character.
      {"\xC2\xA0LOGIN:::{\"user\":\"JOIN\"}\r\n", {}},
      {"LOGIN\xA0:::{\"user\":\"JOIN\"}\r\n", {}},
      {"LO\xE2\x80\x8BGIN:::JOIN\r\n", {}},
      {"\xE3\x80\x80login\x01:JOIN\r\n", {}},
      {"LOGINS:JOIN:1:a:\r\n", {"LOGINS:JOIN:1:a:"}},
      {"SessionInfo\r\n", {"LEAVE:9001:timing.session.info:", "JOIN:1001:timing.session.info:"}},
      {"Flags\r\n", {"LEAVE:9001:timing.session.flags:", "JOIN:1001:timing.session.flags:"}},
      {"Analysis\r\n", {"LEAVE:9001:timing.analysis:", "JOIN:1001:timing.analysis:"}},
      {"Standings\r\n", {"LEAVE:9001:timing.session.standings:", "JOIN:1001:timing.session.standings:"}},
      {"Track\r\n", {"LEAVE:9000:timing.session.track.info:", "JOIN:1000:timing.session.track.info:"}},
      {"Entries\r\n",
       {"LEAVE:9001:timing.session.classes:", "JOIN:1001:timing.session.classes:", "LEAVE:9001:timing.session.entry:",
        "JOIN:1001:timing.session.entry:"}},
  };
  TSupplierServer Server;
  ConnectToSupplier(Server);
  const uint16_t Port = StartRelay();
  auto P = Peer(Port);
  size_t Seen = Server.Lines(1).size();
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Said);
    P->Say(std::string(C.Said) + "Status\r\n");
    std::vector<std::string> Want = C.Upstream;
    Want.insert(Want.end(), Status.begin(), Status.end());
    ASSERT_TRUE(Until([&] { return Server.Lines(1).size() >= Seen + Want.size(); }));
    const std::vector<std::string> All = Server.Lines(1);
    EXPECT_EQ(std::vector<std::string>(All.begin() + long(Seen), All.end()), Want);
    Seen = All.size();
  }
}

TEST_F(AKSRelayCoreTest, PeerRequestsEmptyOnlyTheirCaches) {
  TSupplierServer Server;
  ConnectToSupplier(Server);
  const uint16_t Port = StartRelay();
  auto P = Peer(Port);
  TAKSRelayCaches& C = Core->Context().Caches;
  FillRelayCaches(C);
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    FreeCompetitorObjects();
    FindCompetitor("7", -1, true);
    TrackData.TrackDefinition = "Road.trk";
    TrackData.TrackName = "Road";
    TrackData.Sections = 3;
    TrackData.TimeLines.resize(2);
  }
  const size_t Before = Server.Lines(1).size();
  P->Say("Entries\r\nTrack\r\n");
  ASSERT_TRUE(Until([&] { return Server.Lines(1).size() >= Before + 6; }));
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    EXPECT_EQ(C.classescache, "");
    EXPECT_EQ(C.entrycache, "");
    EXPECT_EQ(C.trackcache, "");
    EXPECT_EQ(C.sessioncache, "{\"s\":2}");
    EXPECT_EQ(C.flagscache, "{\"f\":5}");
    EXPECT_EQ(TrackData.TrackName, "Road") << "a track of a definition file stays";
    EXPECT_EQ(TrackData.Sections, 3);
    EXPECT_EQ(TrackData.TimeLines.size(), 2u);
    TrackData.TrackDefinition = "X";
  }
  P->Say("Track\r\n");
  ASSERT_TRUE(Until([&] { return Server.Lines(1).size() >= Before + 8; }));
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    EXPECT_EQ(TrackData.TrackName, "") << "a track the feed built is emptied";
    EXPECT_EQ(TrackData.TimeLines.size(), 0u);
  }
  // "Refresh" asks nothing (no prompts are set: a question would fail) and
  // keeps the cars.
  P->Say("Refresh\r\n");
  ASSERT_TRUE(Until([&] {
    const auto L = Server.Lines(1);
    return !L.empty() && L.back() == "JOIN:1001:timing.session.status:";
  }));
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    EXPECT_EQ(LiveCompetitors.size(), 1u);
    EXPECT_EQ(C.sessioncache, "");
    EXPECT_EQ(C.standingscache, "");
    TrackData = TTrackData();
    FreeCompetitorObjects();
  }
}

TEST_F(AKSRelayCoreTest, ChunksReachEveryPeerAsReceivedAndNothingElse) {
  TSupplierServer Server;
  Server.SetAutoAck(false);
  ConnectToSupplier(Server);
  const uint16_t Port = StartRelay();
  auto A = Peer(Port);
  auto B = Peer(Port);
  Core->tmrHealthTimer();
  EXPECT_EQ(RelayCaption, "Relay (2)");
  A->Got.clear();
  B->Got.clear();
  // The core's own commands and pings go to the supplier only.
  Core->SendCommand("JOIN:3000:weather:");
  Core->tmrPingTimer();
  const std::string Chunks[] = {"JSON:1:timing:{\"a\":", "1}\r\nJSON:2:timing:{}\r\nJS", "ON:3:x:{}\r\n"};
  std::string All;
  for (const std::string& C : Chunks) {
    Server.Send(C);
    All += C;
    ASSERT_TRUE(Until([&] { return A->Got.size() >= All.size() && B->Got.size() >= All.size(); }));
  }
  EXPECT_EQ(A->Got, All);
  EXPECT_EQ(B->Got, All);
}

TEST_F(AKSRelayCoreTest, RelayOffClosesPeersAndPortInUseUnchecks) {
  const uint16_t Port = StartRelay();
  auto P = Peer(Port);
  Relay->Settings.ckAKSRelayServer = false;
  Relay->toggleAKSRelayServer();
  EXPECT_FALSE(Relay->Listening());
  EXPECT_TRUE(Until([&] { return P->Closed; }));
  Relay->Upkeep();
  EXPECT_EQ(RelayCaption, "Relay");

  QTcpServer Taken;
  ASSERT_TRUE(Taken.listen(QHostAddress::Any, 0));
  Relay->Settings.edtAKSRelayServerPort = std::to_string(Taken.serverPort());
  Relay->Settings.ckAKSRelayServer = true;
  Relay->toggleAKSRelayServer();
  EXPECT_FALSE(Relay->Listening());
  EXPECT_FALSE(Relay->Settings.ckAKSRelayServer);
  EXPECT_EQ(RelayUnchecks, 1);
  EXPECT_EQ(Messages, std::vector<std::string>{kAKSRelayPortInUse});
  Relay->Upkeep();
  EXPECT_FALSE(Relay->Listening()) << "no retry until checked again";

  // Saved checked, the health tick starts the server: a port in use is
  // reported after the tick, from the event loop.
  Messages.clear();
  Relay->Settings.ckAKSRelayServer = true;
  Relay->Upkeep();
  EXPECT_FALSE(Relay->Settings.ckAKSRelayServer);
  EXPECT_TRUE(Messages.empty());
  EXPECT_TRUE(Until([&] { return Messages.size() == 1; }));
  EXPECT_EQ(RelayCaption, "Relay");
}

// A long race's snapshots (an analysis message past SendCap) reach a new
// peer whole, a line at a time as it takes them, with the banner after
// them and live data after the banner; a peer that connects meanwhile is
// served the same way.
TEST_F(AKSRelayCoreTest, SnapshotsPastTheCapReachANewPeer) {
  const uint16_t Port = StartRelay();
  FillRelayCaches(Core->Context().Caches);
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    Core->Context().Caches.timingcache = "{\"a\":\"" + std::string(9u << 20, 'L') + "\"}";
  }
  const std::string Snapshots = "JSON:0::{\"t\":1}\r\nJSON:0::{\"s\":2}\r\nJSON:0::{\"c\":3}\r\nJSON:0::{\"e\":4}\r\n"
                                "JSON:0::{\"f\":5}\r\nJSON:0::" +
                                Core->Context().Caches.timingcache + "\r\nJSON:0::{\"f\":5}\r\nJSON:0::{\"st\":7}\r\n" +
                                kRelayBannerLine;
  auto First = std::make_unique<TRelayTestPeer>(Port);
  ASSERT_TRUE(Until([&] { return Relay->PeerCount() == 1; }));
  Relay->Forward("JSON:1:timing:{\"live\":1}\r\n");
  auto Second = std::make_unique<TRelayTestPeer>(Port);
  ASSERT_TRUE(Until([&] { return Relay->PeerCount() == 2; }));
  Relay->Forward("JSON:2:timing:{\"live\":2}\r\n");
  const std::string Live1 = "JSON:1:timing:{\"live\":1}\r\n", Live2 = "JSON:2:timing:{\"live\":2}\r\n";
  ASSERT_TRUE(Until([&] {
    return First->Closed || Second->Closed ||
           (First->Got.size() >= Snapshots.size() + Live1.size() + Live2.size() &&
            Second->Got.size() >= Snapshots.size() + Live2.size());
  }));
  EXPECT_FALSE(First->Closed);
  EXPECT_FALSE(Second->Closed);
  EXPECT_TRUE(First->Got == Snapshots + Live1 + Live2) << First->Got.size();
  EXPECT_TRUE(Second->Got == Snapshots + Live2) << Second->Got.size();
  EXPECT_TRUE(Diagnostics.empty());
}

// A relay host that accepts the connection and never reads is closed once
// its unsent data passes the cap, with a diagnostic line.
TEST_F(AKSRelayCoreTest, RelayHostThatNeverReadsIsClosed) {
  StartRelay();
  const std::string Closed = FloodAHostThatNeverReads();
  ASSERT_EQ(Diagnostics.size(), 1u);
  EXPECT_NE(Diagnostics[0].find(Closed), std::string::npos) << Diagnostics[0];
}

// The same with no port of the test's own: the line is in the diagnostic
// log file as the program opens it.
TEST_F(AKSRelayCoreTest, RelayHostThatNeverReadsIsClosedInTheLogFile) {
  const std::string Folder =
      (std::filesystem::temp_directory_path() / ("korvane-relay-log-" + std::to_string(::getpid()) + "/")).string();
  std::filesystem::remove_all(Folder);
  Relay->Ports.Diagnostic = nullptr;
  StartRelay();
  ASSERT_TRUE(OpenDebugLogFile(Folder));
  const std::string Closed = FloodAHostThatNeverReads();
  CloseDebugLogFile();
  std::ifstream In(Folder + kDebugLogFile, std::ios::binary);
  const std::string Log((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
  std::filesystem::remove_all(Folder);
  EXPECT_NE(Log.find(Closed), std::string::npos) << Log;
}

// A peer that takes nothing, or talks without end, is closed.
TEST_F(AKSRelayCoreTest, PeerPastItsLimitsIsClosed) {
  const uint16_t Port = StartRelay();
  auto Slow = Peer(Port);
  Relay->SendCap = 1000;
  Relay->Forward(std::string(4096, 'x'));
  EXPECT_TRUE(Until([&] { return Slow->Closed; }));

  auto Talker = Peer(Port);
  Talker->Say(std::string(Relay->MaxLine + 10, 'J'));
  EXPECT_TRUE(Until([&] { return Talker->Closed; }));
  EXPECT_EQ(Diagnostics.size(), 2u);
}

TEST_F(AKSRelayCoreTest, RelayConnectionRetriesEverySeventhTickAndGivesUp) {
  // A closed port: every attempt fails at once.
  QTcpServer Closed;
  ASSERT_TRUE(Closed.listen(QHostAddress::LocalHost, 0));
  const uint16_t ClosedPort = Closed.serverPort();
  Closed.close();
  Relay->Settings.Addr = "127.0.0.1";
  Relay->Settings.Port = std::to_string(ClosedPort);
  StartRelay();
  std::vector<int> AttemptsAt;
  for (int Tick = 1; Tick <= 21; ++Tick) {
    const int Before = Relay->ConnectAttempts();
    Relay->Upkeep();
    if (Relay->ConnectAttempts() > Before) {
      AttemptsAt.push_back(Tick);
      EXPECT_TRUE(Until([&] { return Relay->ClientClosed(); }));
    }
  }
  EXPECT_EQ(AttemptsAt, (std::vector<int>{7, 14, 21}));

  // The give-up: an attempt still pending when the 2 s time-out runs out is
  // abandoned.
  QTcpServer Host;
  ASSERT_TRUE(Host.listen(QHostAddress::LocalHost, 0));
  Relay->Settings.Port = std::to_string(Host.serverPort());
  for (int Tick = 0; Tick < 7; ++Tick) Relay->Upkeep();
  ASSERT_FALSE(Relay->ClientClosed());
  EXPECT_TRUE(Relay->tmrConnect.Enabled());
  EXPECT_EQ(Relay->tmrConnect.Interval(), 2000u);
  Relay->ConnectTimedOut();  // the time-out's tick
  EXPECT_TRUE(Relay->ClientClosed());
  EXPECT_FALSE(Relay->tmrConnect.Enabled());
}

TEST_F(AKSRelayCoreTest, RelayConnectionGetsChunksAndSendsCommands) {
  TSupplierServer Server;
  ConnectToSupplier(Server);
  QTcpServer Host;
  ASSERT_TRUE(Host.listen(QHostAddress::LocalHost, 0));
  Relay->Settings.Addr = "127.0.0.1";
  Relay->Settings.Port = std::to_string(Host.serverPort());
  StartRelay();
  for (int Tick = 0; Tick < 7; ++Tick) Relay->Upkeep();
  ASSERT_TRUE(Until([&] { return Host.hasPendingConnections() && Relay->ClientConnected(); }));
  std::unique_ptr<QTcpSocket> Far(Host.nextPendingConnection());
  std::string Got;
  QObject::connect(Far.get(), &QTcpSocket::readyRead, [&] {
    const QByteArray B = Far->readAll();
    Got.append(B.constData(), size_t(B.size()));
  });
  Server.Send("JSON:5:timing:{\"x\":1}\r\n");
  ASSERT_TRUE(Until([&] { return Got.size() >= 23; })) << Got;
  EXPECT_EQ(Got, "JSON:5:timing:{\"x\":1}\r\n") << "no banner, no snapshot: only the feed";

  const size_t Before = Server.Lines(1).size();
  const std::string Say = "JOIN:1:a:\r\nLOGIN:::{}\r\nJOIN:2:b:";
  Far->write(Say.data(), qint64(Say.size()));
  ASSERT_TRUE(Until([&] { return Server.Lines(1).size() >= Before + 2; }));
  const auto Lines = Server.Lines(1);
  EXPECT_EQ(std::vector<std::string>(Lines.begin() + long(Before), Lines.end()),
            (std::vector<std::string>{"JOIN:1:a:", "JOIN:2:b:"}));
}

// A second core takes its feed from the first one's relay with TLS off: its
// JOIN lines reach the supplier, its LOGIN does not.
TEST_F(AKSRelayCoreTest, SecondCoreThroughTheRelay) {
  TSupplierServer Server;
  Server.SetAutoAck(false);
  ConnectToSupplier(Server);
  const uint16_t Port = StartRelay();

  TStillClock ClockB;
  TfrmAKS B(&ClockB, [this] { return When; });
  B.LogFolder = Core->LogFolder + "b_";
  std::vector<std::string> SeenB;
  B.ProcessPacket = [&](IAKSClient&, std::string_view Line, bool) { SeenB.emplace_back(Line); };
  B.Settings.edtUserName = "b";
  B.Settings.edtPassword = "JOIN-secret";
  B.Settings.cbxAKSServer = "127.0.0.1";
  B.Settings.edtAKSPort = std::to_string(Port);
  B.Settings.ckAKS = true;
  B.toggleAKS();
  ASSERT_TRUE(Until([&] { return B.SocketConnected() && Relay->PeerCount() == 1; }));
  B.Settings.ckWeather = true;
  B.toggleWeather();
  ASSERT_TRUE(Until([&] {
    const auto L = Server.Lines(1);
    return !L.empty() && L.back() == "JOIN:3000:weather:";
  }));
  for (const std::string& L : Server.Lines(1)) EXPECT_EQ(L.find("JOIN-secret"), std::string::npos) << L;

  Server.Send("JSON:9:weather:{}\r\n");
  ASSERT_TRUE(Until([&] { return B.Waiting() >= 19 + kRelayBannerLine.size(); }));
  B.tmrProcessAKSTimer();
  ASSERT_TRUE(Until([&] { return SeenB.size() >= 2; }));
  EXPECT_EQ(SeenB, (std::vector<std::string>{kAKSRelayBanner, "JSON:9:weather:{}"}));
}

}  // namespace
