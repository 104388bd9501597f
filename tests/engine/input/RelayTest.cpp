// The feed relay server over loopback, seen by plain sockets, and the
// Get Session client against a scripted (and hostile) server.

#include "QtTestApp.h"
#include "engine/input/MainCore.h"
#include "tests/engine/input/NullDecoder.h"
#include "engine/input/RelayServer.h"
#include "engine/input/SessionRequest.h"
#include "common/MemoryStream.h"
#include "common/Streams.h"
#include "model/CompetitorRecords.h"
#include "model/DebugLog.h"
#include "model/FeedBuffer.h"
#include "store/Snapshot.h"
#include "tests/store/LoadFixture.h"
#include "tests/store/SampleSession.h"
#include "tests/support/ScriptedPrompts.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

// One row of the peer check: the allow list as written in the settings, the address that connects,
// and whether it may.
struct TPeerCase {
  const char* List;
  const char* Peer;
  bool Allowed;
};

TEST(RelayPeers, DefaultAndListedRanges) {
  const TPeerCase Cases[] = {
      {TPeerList::kDefault, "127.0.0.1", true},
      {TPeerList::kDefault, "::1", true},
      {TPeerList::kDefault, "10.20.30.40", true},
      {TPeerList::kDefault, "172.31.255.1", true},
      {TPeerList::kDefault, "172.32.0.1", false},
      {TPeerList::kDefault, "192.168.7.7", true},
      {TPeerList::kDefault, "8.8.8.8", false},
      {TPeerList::kDefault, "fd12::5", true},
      {TPeerList::kDefault, "fe80::1", true},
      {TPeerList::kDefault, "2001:db8::1", false},
      {TPeerList::kDefault, "::ffff:10.0.0.9", true},
      {TPeerList::kDefault, "::ffff:8.8.4.4", false},
      {"203.0.113.5", "203.0.113.5", true},
      {"203.0.113.5", "203.0.113.6", false},
      {"198.51.100.0/24; 10.0.0.0/8", "198.51.100.77", true},
      {"", "127.0.0.1", false},
  };
  for (const auto& C : Cases) {
    const TPeerList L(C.List);
    EXPECT_EQ(L.Allows(QHostAddress(QString(C.Peer))), C.Allowed) << C.List << " / " << C.Peer;
  }
  const TPeerList Bad("10.0.0.0/8,nonsense,300.1.1.1");
  EXPECT_EQ(Bad.Rejected(), (std::vector<std::string>{"nonsense", "300.1.1.1"}));
}

// A plain client of the relay: what it received, as bytes.
struct TRawClient {
  QTcpSocket Socket;
  std::string Received;
  bool Closed = false;
  // From Local (another loopback address stands for another peer).
  explicit TRawClient(uint16_t Port, const char* Local = nullptr) {
    // Both handlers run only while the test turns the event loop, so Received and Closed stand
    // still between two pumps.
    QObject::connect(&Socket, &QTcpSocket::readyRead, [this] { Received += Socket.readAll().toStdString(); });
    QObject::connect(&Socket, &QTcpSocket::disconnected, [this] { Closed = true; });
    // The bind must come before the connect, since it fixes the source address by which the relay
    // tells peers apart.
    if (Local) Socket.bind(QHostAddress(QString(Local)));
    Socket.connectToHost(QHostAddress::LocalHost, Port);
  }
  // The bytes are only queued here and leave when the loop turns. Several clients can therefore
  // Send before one pump and have their requests arrive together.
  void Send(const std::string& Text) { Socket.write(Text.data(), qint64(Text.size())); }
};

// The members are built in the order they are declared: Main takes the decoder, and Relay takes
// Main and Items, so each must stand after what it refers to. Destruction runs the other way, and
// the relay goes before the window and the menu it uses.
class RelayTest : public LoadTest {
 protected:
  void SetUp() override {
    LoadTest::SetUp();
    EnsureQtApp();
    // The relay's refusals show only in the debug log, so its lines are kept here for the tests to
    // search.
    SetDebugLogSink([this](std::string_view L) { Debug.emplace_back(L); });
    Main.Prompts = &Prompts;
    // The relay's snapshots are made of this session. It has three competitors, a count the
    // hostile server test relies on.
    BuildSampleSession();
  }
  void TearDown() override {
    // The sink holds this fixture's address, and Debug is destroyed before Relay. A line logged
    // after that would be added to a vector that is gone.
    SetDebugLogSink({});
    LoadTest::TearDown();
  }
  // Listens on a free loopback port.
  void Listen(const std::string& Allowed = TPeerList::kDefault) {
    TRelaySettings S;
    S.Address = "127.0.0.1";
    // Port 0 lets the system pick a free port, so runs side by side do not collide. Clients must
    // ask ServerPort() for the real one, while the menu caption goes on showing 0.
    S.Port = "0";
    S.AllowedPeers = Allowed;
    Relay.ApplySettings(S);
    // The check mark is the wanted state and the toggle acts on it, so it has to be set first.
    // With false the toggle uses the applied settings and asks nothing.
    Items.SetChecked("mnuRelayServer", true);
    Relay.toggleRelayServer(false);
    // A failed ASSERT leaves only this helper, and the calling test goes on after it.
    ASSERT_TRUE(Relay.Listening());
  }
  std::unique_ptr<TRawClient> Connect(const char* Local = nullptr) {
    auto C = std::make_unique<TRawClient>(Relay.ServerPort(), Local);
    const int Before = Relay.ClientCount();
    // The banner is the first full line a client gets, so its CR LF means the relay has accepted
    // it. A close ends the wait too, or a refused client would hold the test for the whole minute.
    EXPECT_TRUE(PumpUntil([&] { return C->Received.find("\r\n") != std::string::npos || C->Closed; }, 60000));
    (void)Before;
    return C;
  }
  // The leading :: is needed: inside the class the member's name hides the free function of the
  // same name.
  bool HasAnnouncement(const std::string& Prefix) const { return ::HasAnnouncement(Main, Prefix); }
  // The snapshot a client received: the bytes after "SIZE:" n CR LF.
  static std::string SnapshotOf(const std::string& Received, int64_t& Size) {
    // Starting at "SIZE:" skips the banner and the live lines before it. With the 22-byte banner
    // and "SIZE:120\r\n", At is 22 and End is 30, the digits are bytes 27 to 29 and the snapshot
    // begins at 32. The size line must have arrived before this is called.
    const size_t At = Received.find("SIZE:");
    const size_t End = Received.find("\r\n", At);
    Size = std::stoll(Received.substr(At + 5, End - At - 5));
    // substr cuts short without complaint when fewer bytes came, which is why the callers compare
    // the length of the result with Size.
    return Received.substr(End + 2, size_t(Size));
  }

  TNullDecoder Decoder;
  TfrmMain Main{&Decoder};
  TMenuItemStates Items{RelayMenuRows()};
  TRelayServer Relay{Main, Items};
  TScriptedPrompts Prompts;
  std::vector<std::string> Debug;
};

TEST_F(RelayTest, BannerLinesAndSnapshot) {
  Listen();
  auto A = Connect();
  auto B = Connect();
  EXPECT_EQ(A->Received, "Korvane Relay Server\r\n");
  ASSERT_TRUE(PumpUntil([&] { return Relay.ClientCount() == 2; }, 60000));
  EXPECT_EQ(Items.Caption("mnuRelayServer"), "Relay Server (0) - 2");
  Relay.ForwardLive("$F,1\r\n");
  // 28 bytes are the 22 of the banner line and the 6 of "$F,1\r\n".
  ASSERT_TRUE(PumpUntil([&] { return B->Received.size() == 28u; }, 60000));
  EXPECT_EQ(B->Received, "Korvane Relay Server\r\n$F,1\r\n");

  // A feed line from a client gets no answer.
  A->Send("$F,9999,\"00:00:00\"\r\n");
  // Nothing can be waited for when no answer is expected, so the loop runs for a while to give a
  // wrong answer time to arrive.
  PumpFor(100);
  EXPECT_EQ(A->Received, "Korvane Relay Server\r\n$F,1\r\n");

  // Taken before the request, from a session that does not change meanwhile, so the unpacked bytes
  // can be compared one for one.
  TMemoryStream Expected;
  ASSERT_TRUE(SaveSessionSnapshot(Expected));
  A->Send("$GETSESSION COMPRESSED\r\n");
  ASSERT_TRUE(PumpUntil([&] { return A->Closed; }, 60000));
  int64_t Size = 0;
  const std::string Packed = SnapshotOf(A->Received, Size);
  ASSERT_EQ(int64_t(Packed.size()), Size);
  // The closing line is 20 bytes long with its CR LF, and nothing may follow it.
  EXPECT_EQ(A->Received.substr(A->Received.size() - 20), "TRANSFER COMPLETE.\r\n");
  TMemoryStream In(std::vector<uint8_t>(Packed.begin(), Packed.end())), Out;
  DecompressStream(In, Out);
  EXPECT_EQ(Out.Bytes(), Expected.Bytes());
  EXPECT_TRUE(HasAnnouncement("Session requested by: 127.0.0.1 Creating Snapshot "));
  EXPECT_TRUE(HasAnnouncement("Session Sent to: 127.0.0.1 ("));
  // The client sees the close before the relay need have dropped it from its count, so the count
  // is waited for as well.
  ASSERT_TRUE(PumpUntil([&] { return Relay.ClientCount() == 1; }, 60000));
  EXPECT_EQ(Items.Caption("mnuRelayServer"), "Relay Server (Port 0) - 1");
  EXPECT_FALSE(Relay.SlotInUse(1));

  // The other client goes on with the live lines.
  Relay.ForwardLive("$F,2\r\n");
  // 34 is the earlier 28 and 6 more: the client that asked for nothing missed no line and got none
  // of the snapshot.
  ASSERT_TRUE(PumpUntil([&] { return B->Received.size() == 34u; }, 60000));
}

// Two snapshots at once take slots 1 and 2; one after the first ended takes
// slot 1 again; the list grows when every slot is taken.
TEST(RelaySlots, FirstFreeSlotFromOne) {
  std::vector<std::unique_ptr<TMemoryStream>> Streams;
  // A null pointer marks a free slot, so a stream is put in at once. Otherwise the next call would
  // find the same slot free again.
  const auto Take = [&] {
    const size_t Slot = TakeSessionSlot(Streams);
    Streams[Slot] = std::make_unique<TMemoryStream>();
    return Slot;
  };
  EXPECT_EQ(Take(), 1u);
  EXPECT_EQ(Streams.size(), 2u);
  EXPECT_EQ(Take(), 2u);
  EXPECT_EQ(Streams.size(), 3u);
  // With slot 1 emptied, the next call gives 1 and not 3. The one after it finds 1 and 2 taken and
  // grows the list to four entries, of which entry 0 is never handed out.
  Streams[1].reset();
  EXPECT_EQ(Take(), 1u);
  EXPECT_EQ(Take(), 3u);
  EXPECT_EQ(Streams.size(), 4u);
  EXPECT_EQ(Streams[0], nullptr);
}

// A client asking after another finished is served from a freed slot, and
// its slot is free again once the snapshot has gone.
TEST_F(RelayTest, SnapshotSlotsAreReleased) {
  Listen();
  for (int I = 0; I < 2; ++I) {
    auto C = Connect();
    C->Send("$GETSESSION COMPRESSED\r\n");
    ASSERT_TRUE(PumpUntil([&] { return C->Closed; }, 60000));
    EXPECT_NE(C->Received.find("TRANSFER COMPLETE.\r\n"), std::string::npos);
    EXPECT_FALSE(Relay.SlotInUse(1));
  }
  // Entry 0 and slot 1 make two. Had the first round kept its slot, the second would have taken
  // slot 2 and made it three.
  EXPECT_EQ(Relay.SessionStreamSlots(), 2u) << "slot 1 served both";
}

TEST_F(RelayTest, PeerOutsideTheListIsClosed) {
  // The loopback address the client comes from lies outside this range.
  Listen("10.0.0.0/8");
  auto A = std::make_unique<TRawClient>(Relay.ServerPort());
  ASSERT_TRUE(PumpUntil([&] { return A->Closed; }, 60000));
  EXPECT_EQ(A->Received, "");
  EXPECT_EQ(Relay.ClientCount(), 0);
  EXPECT_TRUE(HasAnnouncement("Relay Server refused connection from 127.0.0.1 @ "));
  bool Logged = false;
  for (const auto& D : Debug) Logged |= D.rfind("*** RelayServer refused peer 127.0.0.1", 0) == 0;
  EXPECT_TRUE(Logged);
}

TEST_F(RelayTest, StalledClientIsClosedAtTheCap) {
  Listen();
  auto A = Connect();
  auto B = Connect();
  ASSERT_TRUE(PumpUntil([&] { return Relay.ClientCount() == 2; }, 60000));
  // Each line is 1002 bytes, so 65 lines make 65130 and stay under the cap of 65536, while the
  // 66th brings 66132 and passes it. The hundred lines below are well beyond that for each client.
  Relay.SendCap = 64 * 1024;
  const std::string Line = std::string(1000, 'x') + "\r\n";
  // No turn of the event loop: nothing leaves the send buffers.
  for (int I = 0; I < 100; ++I) Relay.ForwardLive(Line);
  ASSERT_TRUE(PumpUntil([&] { return A->Closed && B->Closed; }, 60000));
  EXPECT_EQ(Relay.ClientCount(), 0);
  bool Logged = false;
  for (const auto& D : Debug) Logged |= D.rfind("*** RelayServer closed 127.0.0.1", 0) == 0;
  EXPECT_TRUE(Logged);
}

bool Logged(const std::vector<std::string>& Debug, const std::string& Prefix) {
  for (const auto& D : Debug)
    if (D.rfind(Prefix, 0) == 0) return true;
  return false;
}

// Requests from three peers in one turn of the event loop: one snapshot,
// compressed once, goes to all three.
TEST_F(RelayTest, RequestsOfOneMomentShareOneSnapshot) {
  Listen();
  TMemoryStream Expected;
  ASSERT_TRUE(SaveSessionSnapshot(Expected));
  std::vector<std::unique_ptr<TRawClient>> Peers;
  // Each client needs an address of its own, because a second request from a peer already being
  // served is refused.
  for (const char* Local : {"127.0.0.2", "127.0.0.3", "127.0.0.4"}) Peers.push_back(Connect(Local));
  ASSERT_TRUE(PumpUntil([&] { return Relay.ClientCount() == 3; }, 2000));
  // The loop does not turn between these writes, so all three requests are waiting when it next
  // does.
  for (auto& P : Peers) P->Send("$GETSESSION COMPRESSED\r\n");
  ASSERT_TRUE(PumpUntil([&] { return Peers[0]->Closed && Peers[1]->Closed && Peers[2]->Closed; }, 5000));
  std::string First;
  for (auto& P : Peers) {
    int64_t Size = 0;
    const std::string Packed = SnapshotOf(P->Received, Size);
    ASSERT_EQ(int64_t(Packed.size()), Size);
    if (First.empty()) First = Packed;
    EXPECT_EQ(Packed, First);
    EXPECT_EQ(P->Received.substr(P->Received.size() - 20), "TRANSFER COMPLETE.\r\n");
  }
  TMemoryStream In(std::vector<uint8_t>(First.begin(), First.end())), Out;
  DecompressStream(In, Out);
  EXPECT_EQ(Out.Bytes(), Expected.Bytes());
  // Equal bytes alone could come from three separate compressions of the same session; the counter
  // shows there was one.
  EXPECT_EQ(Relay.SnapshotsCompressed(), 1);
  for (size_t Slot = 1; Slot < Relay.SessionStreamSlots(); ++Slot) EXPECT_FALSE(Relay.SlotInUse(Slot));
}

// A peer gets one request served at a time: a second connection asking
// while the first is sent is closed unanswered; the first goes on.
TEST_F(RelayTest, OneRequestPerPeerAtATime) {
  Listen();
  // Chunks of 16 bytes stretch the transfer, so the first request is still being served when the
  // second is read.
  Relay.SnapshotChunk = 16;
  auto A = Connect();
  auto B = Connect();
  ASSERT_TRUE(PumpUntil([&] { return Relay.ClientCount() == 2; }, 2000));
  // Both at once: the first one read is served, the other refused.
  A->Send("$GETSESSION COMPRESSED\r\n");
  B->Send("$GETSESSION COMPRESSED\r\n");
  ASSERT_TRUE(PumpUntil([&] { return A->Closed && B->Closed; }, 5000));
  // Which connection is read first is not fixed. The one without a size line is the refused one,
  // and after the swap it is B whichever way it went.
  if (A->Received.find("SIZE:") == std::string::npos) std::swap(A, B);
  EXPECT_TRUE(B->Received == "Korvane Relay Server\r\n") << B->Received.size() << " bytes";
  EXPECT_TRUE(Logged(Debug, "*** RelayServer refused a session request of 127.0.0.1"));
  EXPECT_NE(A->Received.find("TRANSFER COMPLETE.\r\n"), std::string::npos);
  // Once served, the peer may ask again.
  auto C = Connect();
  // The finished transfer must have released the peer's address, or this request would be refused
  // like the one before.
  C->Send("$GETSESSION COMPRESSED\r\n");
  ASSERT_TRUE(PumpUntil([&] { return C->Closed; }, 5000));
  EXPECT_NE(C->Received.find("TRANSFER COMPLETE.\r\n"), std::string::npos);
}

// The snapshot goes out a chunk at a time from the one shared buffer, so a
// client's send buffer never holds it whole; lines replayed meanwhile follow
// it intact.
TEST_F(RelayTest, SnapshotGoesInChunksWithReplayedLinesAfterIt) {
  Listen();
  Relay.SnapshotChunk = 16;
  auto A = Connect();
  A->Send("$GETSESSION COMPRESSED\r\n");
  // The size line shows that the transfer has begun, so the lines below meet a client in the
  // middle of its snapshot.
  ASSERT_TRUE(PumpUntil([&] { return A->Received.find("SIZE:") != std::string::npos; }, 3000));
  Relay.ForwardAll("$F,replayed\r\n");
  Relay.ForwardLive("$F,live\r\n");  // the live forwarding skips it
  ASSERT_TRUE(PumpUntil([&] { return A->Closed; }, 5000));
  int64_t Size = 0;
  const std::string Packed = SnapshotOf(A->Received, Size);
  ASSERT_EQ(int64_t(Packed.size()), Size);
  TMemoryStream In(std::vector<uint8_t>(Packed.begin(), Packed.end())), Out;
  EXPECT_NO_THROW(DecompressStream(In, Out));
  // Over loopback the whole snapshot may have gone before the line came: it
  // then follows the closing line's turn; never does it land inside the
  // snapshot, and the live line never comes.
  const size_t End = A->Received.find("SIZE:") + std::to_string(Size).size() + 7 + size_t(Size);
  const std::string Tail = A->Received.substr(End);
  EXPECT_TRUE(Tail == "$F,replayed\r\nTRANSFER COMPLETE.\r\n" || Tail == "TRANSFER COMPLETE.\r\n") << Tail;
  // A snapshot of 64 bytes or fewer would pass the next check even if sent in one piece. The bound
  // there is four chunks of 16.
  EXPECT_GT(Size, 64);
  EXPECT_LE(Relay.LargestBacklog(), 64);
}

// Clients beyond the cap are closed at connect.
TEST_F(RelayTest, ClientsBeyondTheCapAreRefused) {
  Listen();
  // The cap is read at connect, so it can be lowered while the relay listens.
  Relay.MaxClients = 2;
  auto A = Connect();
  auto B = Connect();
  auto C = std::make_unique<TRawClient>(Relay.ServerPort());
  ASSERT_TRUE(PumpUntil([&] { return C->Closed; }, 3000));
  EXPECT_EQ(C->Received, "");
  EXPECT_EQ(Relay.ClientCount(), 2);
  EXPECT_FALSE(A->Closed);
  EXPECT_TRUE(Logged(Debug, "*** RelayServer refused peer 127.0.0.1: 2 clients connected already"));
}

TEST_F(RelayTest, RelayPortEqualToALocalFeedTurnsItOff) {
  TRelaySettings S;
  S.Port = "10030";
  Relay.ApplySettings(S);
  // The relay asks for the feed's address through this hook when it is switched on. The same port
  // on a local address would make it collide with its own source.
  Relay.FeedAddress = [] { return std::make_pair(std::string("127.0.0.1"), std::string("10030")); };
  Items.SetChecked("mnuRelayServer", true);
  Relay.toggleRelayServer(false);
  EXPECT_FALSE(Relay.Listening());
  // The refusal also takes the check mark back, so the menu does not show a relay that is not
  // running.
  EXPECT_FALSE(Items.Checked("mnuRelayServer"));
  EXPECT_EQ(Items.Caption("mnuRelayServer"), "Relay Server");
  EXPECT_EQ(Prompts.Messages(),
            std::vector<std::string>{"RelayServer (10030) and V&&K Connection (127.0.0.1:10030) cannot be the same.\r\n"
                                     "RelayServer disabled. Please select a different RelayServer Port and/or change "
                                     "the V&&K Server IP"});
}

TEST_F(RelayTest, MenuAsksAddressAndPortAndUncheckCloses) {
  // Switching on with true asks for the address and then the port, and the answers are used up in
  // that order. Switching off below asks nothing.
  Prompts.Expect({TPromptAnswer::Input("127.0.0.1"), TPromptAnswer::Input("0")});
  Items.SetChecked("mnuRelayServer", true);
  Relay.toggleRelayServer(true);
  EXPECT_TRUE(Relay.Listening());
  EXPECT_EQ(Items.Caption("mnuRelayServer"), "Relay Server (0)");
  EXPECT_EQ(Prompts.Asked()[0].Caption, "Relay Server IP Address");
  EXPECT_EQ(Prompts.Asked()[0].Shown, "0.0.0.0");
  Items.SetChecked("mnuRelayServer", false);
  Relay.toggleRelayServer(true);
  EXPECT_FALSE(Relay.Listening());
  EXPECT_EQ(Items.Caption("mnuRelayServer"), "Relay Server");
}

// ---------------------------------------------------------------- client

// A server that answers the request with a script of byte chunks.
class TScriptedServer {
 public:
  // Chunks are written as soon as the request is complete. Later is held until the test calls
  // SendLater, so the test can look at the client halfway through a transfer.
  std::vector<std::string> Chunks, Later;
  bool CloseAfter = true;
  void SendLater() {
    // Peer is null until a client has connected, so this may be called only after Request() has
    // returned.
    for (const auto& C : Later) Peer->write(C.data(), qint64(C.size()));
    if (CloseAfter) Peer->disconnectFromHost();
  }
  std::string Request;
  TScriptedServer() {
    Server.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&Server, &QTcpServer::newConnection, [this] {
      Peer = Server.nextPendingConnection();
      Peer->write("Korvane Relay Server\r\n");
      QObject::connect(Peer, &QTcpSocket::readyRead, [this] {
        Request += Peer->readAll().toStdString();
        // The request may come in pieces, so it is gathered up to its line end. Answered keeps the
        // script from being sent a second time when more bytes follow.
        if (Request.find("\r\n") == std::string::npos || Answered) return;
        Answered = true;
        for (const auto& C : Chunks) {
          Peer->write(C.data(), qint64(C.size()));
          // Pushes each chunk out by itself, although TCP may still join them on the way.
          Peer->flush();
        }
        // With a Later part waiting, the close is left to SendLater. disconnectFromHost sends what
        // is still queued before it closes.
        if (CloseAfter && Later.empty()) Peer->disconnectFromHost();
      });
    });
  }
  std::string Port() const { return std::to_string(Server.serverPort()); }
  QTcpServer Server;
  QTcpSocket* Peer = nullptr;
  bool Answered = false;
};

class SessionRequestTest : public RelayTest {
 protected:
  void SetUp() override {
    RelayTest::SetUp();
    Client.Folder = DataFolder;
    // Short, so that the silent server is given up quickly. The expected error text names the same
    // 300 ms.
    Client.IdleMs = 300;
    Client.AfterLoad = [this] { ++Loads; };
  }
  void Request(const TScriptedServer& Server) {
    // The client asks for the server's address and then its port, so the answers must be queued
    // before the click.
    Prompts.Expect({TPromptAnswer::Query("127.0.0.1"), TPromptAnswer::Query(Server.Port())});
    Client.mnuGetSessionClick();
    ASSERT_TRUE(PumpUntil([&] { return Server.Answered; }, 60000));
  }
  // Packs the model as it is now, so a test that empties the model must call this first.
  static std::string Packed() {
    TMemoryStream Snapshot, Out;
    EXPECT_TRUE(SaveSessionSnapshot(Snapshot));
    CompressStream(Snapshot, Out);
    return std::string(reinterpret_cast<const char*>(Out.Memory()), size_t(Out.Size()));
  }

  TSessionRequest Client{Main};
  int Loads = 0;
};

TEST_F(SessionRequestTest, LoadsTheSnapshotSentWithItsSizeLine) {
  const std::string Bytes = Packed();
  // Number and laps of each competitor, enough to tell that the same field came back.
  const auto Numbers = [] {
    std::vector<std::string> N;
    for (const auto& C : LiveCompetitors) N.push_back(C.Number + "/" + std::to_string(C.Laps));
    return N;
  };
  const auto Before = Numbers();
  // With the model emptied, the competitors compared at the end can only have come from the
  // received snapshot.
  ResetStoreModel();
  ASSERT_TRUE(LiveCompetitors.empty());
  TScriptedServer Server;
  // The size line comes with the first snapshot bytes, the rest later, then
  // the closing line.
  Server.Chunks = {"$F,1\r\nSIZE:" + std::to_string(Bytes.size()) + "\r\n" + Bytes.substr(0, 10)};
  Server.Later = {Bytes.substr(10), "TRANSFER COMPLETE.\r\n"};
  Request(Server);
  // Only snapshot bytes count: neither the feed line before the size line nor the size line itself
  // is in the 10.
  ASSERT_TRUE(PumpUntil([&] { return Client.ReceivedSize() == 10; }, 60000));
  EXPECT_TRUE(Main.ProcessingInput()) << "the pump waits";
  EXPECT_TRUE(Client.Transferring());
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    FeedBuffer += "$F,live\r\n";  // a live line waits
  }
  Server.SendLater();
  ASSERT_TRUE(PumpUntil([&] { return !Client.Transferring(); }, 60000));
  EXPECT_EQ(Server.Request, "$GETSESSION COMPRESSED\r\n");
  EXPECT_EQ(Numbers(), Before);
  EXPECT_EQ(Loads, 1);
  EXPECT_FALSE(Main.ProcessingInput());
  EXPECT_TRUE(HasAnnouncement("Session Processed: "));
  EXPECT_TRUE(HasAnnouncement("Get Session Requested from server 127.0.0.1:" + Server.Port() + " @ "));
  EXPECT_EQ(Client.ExpectedSize(), int64_t(Bytes.size()));
  EXPECT_TRUE(std::filesystem::exists(DataFolder + "instream.bin"));
  // The file holds the compressed stream alone, without the size line or the closing line.
  EXPECT_EQ(std::filesystem::file_size(DataFolder + "instream.bin"), Bytes.size());
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    // Loading replaces the session but must leave the waiting line in the buffer, or live data
    // that came during the transfer would be lost.
    EXPECT_EQ(FeedBuffer, "$F,live\r\n");
  }
}

struct THostileCase {
  const char* Name;
  std::vector<std::string> Chunks;
  bool Close;
  const char* Reason;  // the start of the error announcement ("" = none)
};

TEST_F(SessionRequestTest, HostileServerFreesThePump) {
  const std::string Bytes = Packed();
  // A small answer that unpacks to many megabytes of anything but a
  // snapshot is refused once its first bytes are out.
  std::string Bomb;
  {
    // 32 << 20 is 33554432 zero bytes, which zlib packs into a small fraction of that.
    TMemoryStream Zeros(std::vector<uint8_t>(32 << 20, 0)), Out;
    CompressStream(Zeros, Out);
    Bomb.assign(reinterpret_cast<const char*>(Out.Memory()), size_t(Out.Size()));
  }
  // Only the short stream closes the connection. In the other cases the server stays connected, so
  // the client has to end the request by itself. "SIZE: 0" also shows that the blank before the
  // number is dropped, since the message quotes "0".
  const THostileCase Cases[] = {
      {"no number", {"SIZE:abc\r\n"}, false, "Get Session - Error: refused size \"abc\""},
      {"zero", {"SIZE: 0\r\n"}, false, "Get Session - Error: refused size \"0\""},
      {"too big", {"SIZE:999999999999\r\n"}, false, "Get Session - Error: refused size"},
      {"short stream",
       {"SIZE:" + std::to_string(Bytes.size()) + "\r\n" + Bytes.substr(0, 20)},
       true,
       "Get Session - Error: the connection closed before the session was complete"},
      {"corrupt zlib", {"SIZE:6\r\nabcdef"}, false, "Get Session - Error: the session stream is corrupt"},
      {"no snapshot inside",
       {"SIZE:" + std::to_string(Bomb.size()) + "\r\n" + Bomb},
       false,
       "Get Session - Error: the session stream is corrupt (Not a session snapshot"},
      {"silence", {}, false, "Get Session - Error: no data for 300 ms"},
      {"endless line", {std::string(1100000, 'x')}, false, "Get Session - Error: a line longer than"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    // Without this, an announcement left by the case before could satisfy the checks of this one.
    Main.ClearAnnouncements();
    TScriptedServer Server;
    Server.Chunks = C.Chunks;
    Server.CloseAfter = C.Close;
    Request(Server);
    ASSERT_TRUE(PumpUntil([&] { return !Client.Transferring(); }, 60000));
    EXPECT_FALSE(Main.ProcessingInput());
    EXPECT_EQ(Main.BannerText().rfind("Get Session - Aborted: ", 0), 0u) << Main.BannerText();
    EXPECT_TRUE(HasAnnouncement("Get Session Aborted @ "));
    EXPECT_TRUE(HasAnnouncement(C.Reason)) << Main.Announcements().size();
    EXPECT_EQ(Loads, 0);
    // The model is the one the server sent nothing of.
    EXPECT_EQ(LiveCompetitors.size(), 3u);
    // Lets the socket events still pending run before this case's server goes out of scope.
    PumpFor(20);
  }
}

// A server that sends a byte now and then keeps the idle timer from ever
// running out: the whole request still ends at its deadline.
TEST_F(SessionRequestTest, TricklingServerMeetsTheDeadline) {
  TScriptedServer Server;
  Server.Chunks = {"SIZE:100000\r\n"};
  Server.CloseAfter = false;
  Client.IdleMs = 300;
  // A byte every 50 ms never leaves a gap of 300 ms, so only this limit can end the request. About
  // a dozen of the 100000 bytes arrive by then.
  Client.DeadlineMs = 600;
  QTimer Drip;
  QObject::connect(&Drip, &QTimer::timeout, [&] {
    if (Server.Peer) Server.Peer->write("x");
  });
  Request(Server);
  Drip.start(50);
  ASSERT_TRUE(PumpUntil([&] { return !Client.Transferring(); }, 5000));
  Drip.stop();
  EXPECT_GT(Client.ReceivedSize(), 0);
  EXPECT_LT(Client.ReceivedSize(), 100000);
  EXPECT_FALSE(Main.ProcessingInput());
  EXPECT_TRUE(HasAnnouncement("Get Session - Error: the session did not arrive within 600 ms"));
  EXPECT_TRUE(HasAnnouncement("Get Session Aborted @ "));
  EXPECT_EQ(Loads, 0);
}

TEST_F(SessionRequestTest, AbortWhileReceiving) {
  TScriptedServer Server;
  Server.Chunks = {"SIZE:1000\r\nabc"};
  Server.CloseAfter = false;
  // Long enough that the idle timer cannot end the transfer before the test aborts it.
  Client.IdleMs = 30000;
  Request(Server);
  ASSERT_TRUE(PumpUntil([&] { return Client.ReceivedSize() == 3; }, 60000));
  // 3 of 1000 bytes: a KB here is 1000 bytes, shown with three decimals.
  EXPECT_EQ(Client.ProgressText().rfind("Get Session - Receiving: 0.003/1.000 KB (", 0), 0u);
  // A click during a transfer starts no second one but asks what to do with the first, and OK
  // leaves it running.
  Prompts.Expect(TPromptAnswer::Button(TPromptResult::OK));
  Client.mnuGetSessionClick();
  EXPECT_TRUE(Client.Transferring());
  Prompts.Expect(TPromptAnswer::Button(TPromptResult::Abort));
  Client.mnuGetSessionClick();
  // Checked without turning the event loop: the abort has ended the transfer and freed the pump by
  // the time the click returns.
  EXPECT_FALSE(Client.Transferring());
  EXPECT_FALSE(Main.ProcessingInput());
  EXPECT_EQ(Main.BannerText().rfind("Get Session - Aborted: 0.003/1.000 KB (", 0), 0u) << Main.BannerText();
  EXPECT_EQ(Prompts.Asked(TPromptKind::Confirm)[0].Text,
            "Get Session in progress. Downloading current session from server: 127.0.0.1\r\nOK to continue "
            "download, ABORT to stop download.");
}

}  // namespace
