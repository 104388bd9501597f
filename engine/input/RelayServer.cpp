/*
 * Serves text lines and compressed session snapshots to TCP clients, driven by the menu item's
 * check and by Qt socket signals. An accepted peer becomes a TClient that gets forwarded lines
 * until it asks for a session; the request then waits for a queued ServeSessionRequests, which
 * builds one snapshot for the clients waiting at that moment. FeedSnapshot hands it out in chunks
 * as OnBytesWritten reports progress, and OnSessionSent closes the connection. A lost client is
 * only marked Gone, and Purge removes its record later from the event loop, so pointers held up
 * the call stack stay valid.
 */
#include "engine/input/RelayServer.h"

#include "engine/input/LiveSession.h"
#include "engine/input/MainCore.h"
#include "common/DateTime.h"
#include "common/Numeric.h"
#include "common/StringHelpers.h"
#include "common/Streams.h"
#include "model/DebugLog.h"
#include "store/Snapshot.h"
#include "platform/ini/IniFile.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>
#include <cstdio>
#include <mutex>

namespace {

constexpr const char* kBanner = "Korvane Relay Server";
// The longest request line a client may send; a longer one closes it.
constexpr int64_t kMaxRequestLine = 64 * 1024;

std::string Stamp(const char* Pattern) { return FormatDateTime(Pattern, Now()); }

// Milliseconds as seconds with three decimals: 1234 gives "1.234".
std::string Seconds3(int64_t Ms) {
  char Out[32];
  std::snprintf(Out, sizeof Out, "%.3f", double(Ms) / 1000.0);
  return Out;
}

}  // namespace

// ---------------------------------------------------------------- peers

void TPeerList::Set(const std::string& Text) {
  // A new text replaces the earlier ranges and rejects instead of adding to them.
  FRanges.clear();
  FRejected.clear();
  std::string Item;
  auto Flush = [&] {
    // Neighbouring separators, as in ", ", give empty items, which are skipped rather than
    // rejected.
    if (Item.empty()) return;
    const QString Q = QString::fromStdString(Item);
    QPair<QHostAddress, int> Subnet = QHostAddress::parseSubnet(Q);
    if (Subnet.first.isNull()) {
      const QHostAddress Single(Q);
      if (Single.isNull())
        FRejected.push_back(Item);
      else
        FRanges.push_back({Single, Single.protocol() == QAbstractSocket::IPv6Protocol ? 128 : 32});
    } else {
      FRanges.push_back({Subnet.first, Subnet.second});
    }
    Item.clear();
  };
  for (const char C : Text) {
    if (C == ',' || C == ';' || C == ' ' || C == '\t')
      Flush();
    else
      Item.push_back(C);
  }
  // The last item has no separator after it, so it is stored here.
  Flush();
}

// Ranges are tried in list order and one match is enough; an empty list refuses every peer.
bool TPeerList::Allows(const QHostAddress& Peer) const {
  QHostAddress P = Peer;
  // An IPv4 peer on a dual-stack socket arrives as ::ffff:a.b.c.d.
  bool Ok = false;
  const quint32 V4 = P.toIPv4Address(&Ok);
  if (Ok) P = QHostAddress(V4);
  for (const auto& [Net, Bits] : FRanges)
    if (P.isInSubnet(Net, Bits)) return true;
  return false;
}

TRelaySettings ReadRelaySettings(const IniFile& Ini) {
  TRelaySettings S;
  S.Address = Ini.ReadString("RelayServer", "Address", S.Address);
  S.Port = Ini.ReadString("RelayServer", "Port", S.Port);
  S.AllowedPeers = Ini.ReadString("RelayServer", "AllowedPeers", S.AllowedPeers);
  return S;
}

void WriteRelaySettings(IniFile& Ini, const TRelaySettings& S) {
  Ini.WriteString("RelayServer", "Address", S.Address);
  Ini.WriteString("RelayServer", "Port", S.Port);
  Ini.WriteString("RelayServer", "AllowedPeers", S.AllowedPeers);
}

const std::vector<TMenuRow>& RelayMenuRows() {
  // Built on the first call and kept for the life of the program, so the returned reference stays
  // valid. Only the relay row is checkable, which is why a Click flips that one and leaves
  // mnuGetSession as it is.
  static const std::vector<TMenuRow> Rows = [] {
    const TMenuRow Relay = MenuRow("mnuFile", 40, "mnuRelayServer", "Relay Server", "", "", true, true);
    const TMenuRow Get =
        MenuRow("mnuFile", 41, "mnuGetSession", "Get Session", "Ctrl+G", "Request Session Data from Server");
    return std::vector<TMenuRow>{Relay, Get};
  }();
  return Rows;
}

// ---------------------------------------------------------------- server

struct TRelayServer::TClient {
  std::unique_ptr<QTcpSocket> Socket;
  std::string Peer;
  // -1 until the client asks for a session, then its index in FSessionStreams. It is not set back
  // after the transfer, which is how a second request on the same connection is recognised.
  int32_t Tag = -1;
  int64_t Written = 0;    // bytes written so far
  int64_t SentStart = 0;  // Written when the snapshot began to go out
  bool Waiting = false;   // asked for a snapshot that is not built yet
  // The snapshot being sent (shared with the other clients of its moment),
  // how much of it the send buffer was handed, and the lines that follow it.
  std::shared_ptr<const std::string> Snapshot;
  size_t Offset = 0;
  std::string After;
  QElapsedTimer TransferStart;
  // Set when the connection is lost or closed; the record may stay in FClients until Purge, so
  // walks over the list have to test it.
  bool Gone = false;
  bool Sending() const { return Waiting || Snapshot != nullptr; }
};

TRelayServer::TRelayServer(TfrmMain& Main, TMenuItemStates& Items, QObject* Parent)
    : QObject(Parent), FMain(Main), FItems(Items), FAllowed(FAllowedText) {
  // Rows already present are left alone, because adding them again would reset their caption and
  // check.
  if (!FItems.Has("mnuRelayServer")) FItems.Add(RelayMenuRows());
}

TRelayServer::~TRelayServer() { Close(); }

void TRelayServer::ApplySettings(const TRelaySettings& S) {
  // Only stores the values: a server already listening keeps its address and port until it is
  // started again, while the new peer list applies to the next connection or session request.
  FAddress = S.Address;
  FPort = S.Port;
  FAllowedText = S.AllowedPeers;
  FAllowed.Set(FAllowedText);
  for (const std::string& R : FAllowed.Rejected())
    Diagnostic("*** RelayServer AllowedPeers: not an address or range: " + R);
  FItems.SetCaption("mnuRelayServer", "Relay Server (" + FPort + ")");
}

TRelaySettings TRelayServer::Settings() const { return {FAddress, FPort, FAllowedText}; }

bool TRelayServer::Listening() const { return FServer && FServer->isListening(); }

// When FPort is "0" the system picks the port, and this returns the one it picked; 0 means not
// listening.
uint16_t TRelayServer::ServerPort() const { return Listening() ? FServer->serverPort() : 0; }

std::vector<int32_t> TRelayServer::ClientTags() const {
  std::vector<int32_t> Tags;
  for (const auto& C : FClients)
    if (!C->Gone) Tags.push_back(C->Tag);
  return Tags;
}

void TRelayServer::Diagnostic(const std::string& Line) {
  // The lock is recursive, so a thread that already holds it can still log a line here.
  std::lock_guard<std::recursive_mutex> Lock(LogWriteLock);
  DebugLog(Line);
}

void TRelayServer::Announce(const std::string& Text) { FMain.AddAnnouncement(Text); }

void TRelayServer::Close() {
  for (auto& C : FClients) {
    // Marking the client and cutting its signals comes before abort, which emits stateChanged and
    // disconnected at once; those handlers would otherwise change the client count and slots in
    // the middle of this loop.
    C->Gone = true;
    if (C->Socket) {
      C->Socket->disconnect(this);
      C->Socket->abort();
    }
  }
  FClients.clear();
  FClientCount.store(0);
  for (auto& S : FSessionStreams) S.reset();
  // Swapping with an empty string gives the memory back, where clear() may keep the capacity.
  std::string().swap(FLastRaw);
  FLastPacked.reset();
  if (FServer) {
    FServer->close();
    FServer.reset();
  }
}

void TRelayServer::toggleRelayServer(bool FromMenu) {
  // The check is the wanted state, already flipped by the click, so an unchecked item means stop.
  const bool Checked = FItems.Checked("mnuRelayServer");
  if (!Checked) {
    FItems.SetCaption("mnuRelayServer", "Relay Server");
    Close();
    return;
  }
  if (FromMenu) {
    // A restart from the menu drops the running server and its clients before asking, so that the
    // Listening() test further down does not keep the old address.
    if (FServer) {
      Close();
      FItems.SetCaption("mnuRelayServer", "Relay Server");
    }
    if (FMain.Prompts) {
      FAddress = FMain.Prompts->InputBox("Relay Server IP Address",
                                         "Set Relay Server Listen Address (0.0.0.0 for all IP's)", FAddress);
      FPort = FMain.Prompts->InputBox("Relay Server Port", "Set Relay Server Listen Port", FPort);
    }
    FItems.SetCaption("mnuRelayServer", "Relay Server (" + FPort + ")");
  }
  if (FeedAddress) {
    const auto [Addr, FeedPort] = FeedAddress();
    // If the feed is read from this machine on the relay's own port, the relay would take the very
    // port the feed connects to. The item is unchecked and the server closed before the message is
    // shown.
    const bool Local = SameText(Addr, "localhost") || Addr == "127.0.0.1";
    if (!FeedPort.empty() && FeedPort == FPort && Local) {
      FItems.SetChecked("mnuRelayServer", false);
      FItems.SetCaption("mnuRelayServer", "Relay Server");
      Close();
      if (FMain.Prompts)
        FMain.Prompts->ShowMessage("RelayServer (" + FPort + ") and V&&K Connection (" + Addr + ":" + FeedPort +
                                   ") cannot be the same.\r\nRelayServer disabled. Please select a different "
                                   "RelayServer Port and/or change the V&&K Server IP");
      return;
    }
  }
  // Calling this again while the server runs leaves it and its clients untouched.
  if (Listening()) return;
  FServer = std::make_unique<QTcpServer>();
  FServer->setMaxPendingConnections(15);
  QObject::connect(FServer.get(), &QTcpServer::newConnection, this, [this] { OnNewConnection(); });
  int32_t Port = 0;
  const QHostAddress Address(QString::fromStdString(FAddress));
  // The tests run left to right, so listen is reached only with a number from 0 to 65535 and a
  // valid address. Without the range test 70000 would wrap to 4464 in quint16.
  if (!TryStrToInt(Trim(FPort), Port) || Port < 0 || Port > 65535 || Address.isNull() ||
      !FServer->listen(Address, quint16(Port))) {
    Diagnostic("*** RelayServer could not listen on " + FAddress + ":" + FPort +
               (FServer ? " - " + FServer->errorString().toStdString() : std::string()));
    // On failure the server object goes and the item is unchecked, so the menu does not show a
    // relay that is not listening.
    FServer.reset();
    FItems.SetChecked("mnuRelayServer", false);
    FItems.SetCaption("mnuRelayServer", "Relay Server");
  }
}

void TRelayServer::UpdateCaption() {
  FItems.SetCaption("mnuRelayServer", "Relay Server (" + FPort + ") - " + std::to_string(FClientCount.load()));
}

void TRelayServer::OnNewConnection() {
  // One newConnection signal may stand for several waiting sockets, so the queue is emptied here.
  while (FServer && FServer->hasPendingConnections()) {
    QTcpSocket* S = FServer->nextPendingConnection();
    if (!S) break;
    // The socket starts as a child of the QTcpServer. It is detached because the TClient's
    // unique_ptr owns it from here on, and two owners would delete it twice.
    S->setParent(nullptr);
    const QHostAddress PeerAddress = S->peerAddress();
    std::string Peer = PeerAddress.toString().toStdString();
    // A refused peer gets no record and no banner, and is not counted. Its socket is freed with
    // deleteLater, since nothing else owns it now.
    if (!FAllowed.Allows(PeerAddress)) {
      Diagnostic("*** RelayServer refused peer " + Peer + " @ " + Stamp("yyyy-mm-dd hh:nn:ss"));
      Announce("Relay Server refused connection from " + Peer + " @ " + Stamp("yyyy-mm-dd h:nn:ss"));
      S->abort();
      S->deleteLater();
      continue;
    }
    if (FClientCount.load() >= MaxClients) {
      Diagnostic("*** RelayServer refused peer " + Peer + ": " + std::to_string(MaxClients) +
                 " clients connected already @ " + Stamp("yyyy-mm-dd hh:nn:ss"));
      S->abort();
      S->deleteLater();
      continue;
    }
    auto C = std::make_unique<TClient>();
    C->Socket.reset(S);
    C->Peer = std::move(Peer);
    // The handlers capture this pointer. It survives growth of FClients, because the vector moves
    // the unique_ptrs and not the records, and Purge cuts the signals before it erases a record.
    TClient* Raw = C.get();
    FClients.push_back(std::move(C));
    FClientCount.fetch_add(1);
    QObject::connect(S, &QTcpSocket::readyRead, this, [this, Raw] { OnClientReadyRead(Raw); });
    QObject::connect(S, &QTcpSocket::disconnected, this, [this, Raw] { OnClientGone(Raw); });
    QObject::connect(S, &QTcpSocket::bytesWritten, this, [this, Raw](qint64 N) { OnBytesWritten(Raw, N); });
    QObject::connect(S, &QTcpSocket::stateChanged, this, [this, Raw](QAbstractSocket::SocketState State) {
      // Clients that have not asked for a session do not touch the banner text.
      if (Raw->Tag < 1) return;
      static const char* const Names[] = {"Closed", "Opened",    "Connecting", "Connected",
                                          "Bound",  "Listening", "Closed"};
      // The socket state's number indexes Names: UnconnectedState is 0 and ClosingState is 6, and
      // both read "Closed".
      const int I = int(State);
      FMain.SetBannerText(std::string("Get Session - ") + (I >= 0 && I < 7 ? Names[I] : "Invalid State"));
      // Only the slot of a snapshot this client is still being sent.
      if (State == QAbstractSocket::UnconnectedState && Raw->Sending()) EndSnapshot(Raw);
    });
    Send(Raw, std::string(kBanner) + "\r\n");
    UpdateCaption();
  }
}

void TRelayServer::OnClientGone(TClient* C) {
  // Counts a client's departure once, even if the signal comes again.
  if (C->Gone) return;
  C->Gone = true;
  // The caption is written before the count drops, hence the minus one: with three clients it
  // shows 2.
  FItems.SetCaption("mnuRelayServer", "Relay Server (Port " + FPort + ") - " + std::to_string(FClientCount.load() - 1));
  FClientCount.fetch_sub(1);
  // The stateChanged handler may have ended the snapshot already; Sending() is then false and the
  // slot is not released a second time.
  if (C->Sending()) EndSnapshot(C);
  // The record goes from the event loop: callers up the stack may still
  // hold it.
  QMetaObject::invokeMethod(
      this, [this] { Purge(); }, Qt::QueuedConnection);
}

void TRelayServer::Purge() {
  for (auto It = FClients.begin(); It != FClients.end();) {
    if (!(*It)->Gone) {
      ++It;
      continue;
    }
    // The socket is released from the record and deleted by the event loop, as it may still be
    // emitting a signal. Its connections are cut first, because the handlers hold a pointer to the
    // record erased below.
    QTcpSocket* S = (*It)->Socket.release();
    if (S) {
      S->disconnect(this);
      S->deleteLater();
    }
    It = FClients.erase(It);
  }
}

void TRelayServer::ReleaseSlot(int32_t Tag) {
  // Tags below 1 own no slot, so a client that never asked releases nothing.
  if (Tag >= 1 && size_t(Tag) < FSessionStreams.size()) FSessionStreams[size_t(Tag)].reset();
  // Nobody is sent the last snapshot any more: its copy goes too.
  if (FLastPacked.expired()) std::string().swap(FLastRaw);
}

// The client is no longer sent a snapshot (sent, or gone before the end).
void TRelayServer::EndSnapshot(TClient* C) {
  C->Waiting = false;
  // The client's share has to go before ReleaseSlot runs: FLastPacked expires only when the last
  // holder lets go, and until then FLastRaw would be kept. The Tag stays, so the client cannot ask
  // again.
  C->Snapshot.reset();
  C->Offset = 0;
  std::string().swap(C->After);
  ReleaseSlot(C->Tag);
}

// Writes straight to the socket, past the After queue that Send uses while a snapshot is going
// out. The size line, the snapshot parts and the queued lines themselves need this way.
void TRelayServer::WriteNow(TClient* C, const char* Data, int64_t Size) {
  if (C->Gone || !C->Socket || C->Socket->state() != QAbstractSocket::ConnectedState || Size <= 0) return;
  C->Socket->write(Data, qint64(Size));
  FLargestBacklog = std::max<int64_t>(FLargestBacklog, C->Socket->bytesToWrite());
}

bool TRelayServer::Send(TClient* C, const std::string& Bytes) {
  if (C->Gone || !C->Socket || C->Socket->state() != QAbstractSocket::ConnectedState) return false;
  // Counts both the socket's buffer and the lines held back in After, so a client that stops
  // reading cannot make either grow past SendCap. The part of the snapshot not yet handed over is
  // not counted.
  const int64_t Unsent = C->Socket->bytesToWrite() + int64_t(C->After.size());
  if (Unsent + int64_t(Bytes.size()) > SendCap) {
    Diagnostic("*** RelayServer closed " + C->Peer + ": " + std::to_string(Unsent) + " bytes not taken @ " +
               Stamp("yyyy-mm-dd hh:nn:ss"));
    // The abort runs OnClientGone at once, but the record lives until the queued Purge, so the
    // caller may still use C.
    C->Socket->abort();
    return false;
  }
  // A client being sent a snapshot gets the lines after it.
  if (C->Sending()) {
    // A line written now would land inside the compressed bytes, or before the size line if the
    // snapshot is not built yet.
    C->After += Bytes;
    return true;
  }
  const bool Ok = C->Socket->write(Bytes.data(), qint64(Bytes.size())) == qint64(Bytes.size());
  FLargestBacklog = std::max<int64_t>(FLargestBacklog, C->Socket->bytesToWrite());
  return Ok;
}

void TRelayServer::ForwardLive(const std::string& Line) {
  // A client may go while the lines are sent: walk a copy of the list.
  std::vector<TClient*> Live;
  for (const auto& C : FClients)
    if (!C->Gone && C->Tag == -1) Live.push_back(C.get());
  // A client that goes during this loop is marked Gone but not yet freed, and Send returns false
  // for it.
  for (TClient* C : Live) Send(C, Line);
}

void TRelayServer::ForwardAll(const std::string& Line) {
  // Clients being sent a snapshot are included here; Send holds their lines back until the
  // snapshot is out.
  std::vector<TClient*> All;
  for (const auto& C : FClients)
    if (!C->Gone) All.push_back(C.get());
  for (TClient* C : All) Send(C, Line);
}

void TRelayServer::OnClientReadyRead(TClient* C) {
  // Handling a line can end the connection, so the client is tested again before each read. An
  // unfinished line stays in the socket until more data comes.
  while (!C->Gone && C->Socket && C->Socket->canReadLine()) {
    const QByteArray Line = C->Socket->readLine(kMaxRequestLine);
    RelayServerDataAvailable(C, Line.toStdString());
  }
  // What is left here has no line end. 65536 such bytes may still wait for one; one byte more
  // closes the client, which bounds the memory a peer can take up.
  if (!C->Gone && C->Socket && C->Socket->bytesAvailable() > kMaxRequestLine) {
    Diagnostic("*** RelayServer closed " + C->Peer + ": request line too long");
    C->Socket->abort();
  }
}

void TRelayServer::RelayServerDataAvailable(TClient* C, const std::string& Line) {
  // Other lines are ignored and the client goes on receiving forwarded lines.
  if (Line.find("$GETSESSION") == std::string::npos) return;
  // One snapshot per connection: the connection closes after it.
  if (C->Tag >= 1) return;
  // Tested again because ApplySettings may have narrowed the list since the client connected.
  if (!FAllowed.Allows(C->Socket->peerAddress())) return;
  // Peers are told apart by address text alone, so two programs on one host count as the same
  // peer.
  const std::string P = C->Peer;
  // One request per peer at a time.
  for (const auto& Other : FClients)
    if (Other.get() != C && !Other->Gone && Other->Peer == P && Other->Sending()) {
      Diagnostic("*** RelayServer refused a session request of " + P + ": its last one is still being served @ " +
                 Stamp("yyyy-mm-dd hh:nn:ss"));
      C->Socket->disconnectFromHost();
      return;
    }
  Announce("Session requested by: " + P + " Creating Snapshot " + Stamp("yyyy-mm-dd h:nn:ss"));
  // From here ForwardLive passes the client over, as its Tag is no longer -1.
  C->Tag = int32_t(TakeSessionSlot(FSessionStreams));
  C->Waiting = true;
  // The requests of this turn of the event loop are served together.
  if (!FServeQueued) {
    // Three requests in one turn queue one call and cost one snapshot.
    FServeQueued = true;
    QMetaObject::invokeMethod(
        this, [this] { ServeSessionRequests(); }, Qt::QueuedConnection);
  }
}

void TRelayServer::ServeSessionRequests() {
  // Cleared first, so that a request arriving after this point queues a new call.
  FServeQueued = false;
  std::vector<TClient*> Waiting;
  for (const auto& C : FClients)
    if (!C->Gone && C->Waiting) Waiting.push_back(C.get());
  if (Waiting.empty()) return;
  QElapsedTimer Started;
  Started.start();
  TMemoryStream Snapshot;
  if (!SaveSessionSnapshot(Snapshot)) {
    for (TClient* C : Waiting) {
      Diagnostic("*** RelayServer: session snapshot for " + C->Peer + " failed");
      Announce("Session Save: " + C->Peer + " Session Save failed @ " + Stamp("h:nn:ss"));
      // Ending the snapshot before disconnecting leaves nothing for the state and disconnect
      // handlers to release.
      EndSnapshot(C);
      C->Socket->disconnectFromHost();
    }
    return;
  }
  for (TClient* C : Waiting)
    Announce("Session Save: " + C->Peer + " Session Saved (" + std::to_string(Snapshot.Size()) + " bytes @ " +
             Stamp("h:nn:ss") + " (" + Seconds3(Started.elapsed()) + ")");
  std::string Raw(reinterpret_cast<const char*>(Snapshot.Memory()), size_t(Snapshot.Size()));
  Snapshot.Clear();
  // The model has not changed since the snapshot still being sent: it is
  // sent again as it is.
  std::shared_ptr<const std::string> Packed = FLastPacked.lock();
  // lock() gives null once no client or slot holds the old packed bytes; then, or when the raw
  // bytes differ, the snapshot is compressed anew. Otherwise late clients share the copy already
  // being sent.
  if (!Packed || Raw != FLastRaw) {
    TMemoryStream In(std::vector<uint8_t>(Raw.begin(), Raw.end())), Out;
    try {
      CompressStream(In, Out);
    } catch (const std::exception& E) {
      Diagnostic(std::string("*** RelayServer: compressing the snapshot failed: ") + E.what());
      for (TClient* C : Waiting) {
        EndSnapshot(C);
        C->Socket->disconnectFromHost();
      }
      return;
    }
    ++FCompressed;
    Packed = std::make_shared<const std::string>(reinterpret_cast<const char*>(Out.Memory()), size_t(Out.Size()));
    // Raw and packed are replaced together and only after compression succeeded, so FLastRaw
    // always belongs to FLastPacked. The latter does not own the bytes: clients and slots keep
    // them alive.
    FLastRaw = std::move(Raw);
    FLastPacked = Packed;
  }
  for (TClient* C : Waiting)
    Announce("Session Save: " + C->Peer + " Session Compressed " + Stamp("h:nn:ss") + " (" +
             Seconds3(Started.elapsed()) + ")");
  const std::string Size = std::to_string(Packed->size());
  for (TClient* C : Waiting) {
    if (C->Gone || !C->Socket) continue;
    C->Waiting = false;
    // Goes out ahead of the data and gives the compressed length, so the receiver can tell where
    // the snapshot ends and the lines after it begin.
    const std::string SizeLine = "SIZE:" + Size + "\r\n";
    WriteNow(C, SizeLine.data(), int64_t(SizeLine.size()));
    C->TransferStart.start();
    C->SentStart = C->Written;
    C->Snapshot = Packed;
    C->Offset = 0;
    FSessionStreams[size_t(C->Tag)] = Packed;
    FeedSnapshot(C);
    Announce("Session requested by: " + C->Peer + " Sending " + Size + " bytes @ " + Stamp("h:nn:ss"));
  }
}

// Hands the send buffer the next part of the snapshot while it holds less
// than a chunk; after the last part, the lines that waited.
void TRelayServer::FeedSnapshot(TClient* C) {
  if (!C->Snapshot || C->Gone || !C->Socket) return;
  const std::string& Bytes = *C->Snapshot;
  // At least 1, since with a chunk of 0 the loop condition could never hold and nothing would be
  // sent.
  const int64_t Chunk = std::max<int64_t>(1, SnapshotChunk);
  while (C->Offset < Bytes.size() && C->Socket->bytesToWrite() < Chunk &&
         C->Socket->state() == QAbstractSocket::ConnectedState) {
    // With a SnapshotChunk of 65536, a snapshot of 150000 bytes goes as 65536, 65536 and 18928. A
    // part is added only while the buffer holds less than one chunk, so it stays below two chunks
    // however large the snapshot is.
    const size_t N = std::min<size_t>(size_t(Chunk), Bytes.size() - C->Offset);
    WriteNow(C, Bytes.data() + C->Offset, int64_t(N));
    C->Offset += N;
  }
  if (C->Offset == Bytes.size() && !C->After.empty() && C->Socket->bytesToWrite() < Chunk) {
    const std::string Lines = std::move(C->After);
    // A moved-from string has no specified content, so it is cleared; OnBytesWritten relies on
    // After being empty.
    C->After.clear();
    WriteNow(C, Lines.data(), int64_t(Lines.size()));
  }
}

void TRelayServer::OnBytesWritten(TClient* C, int64_t Bytes) {
  C->Written += Bytes;
  if (!C->Snapshot || !C->Socket) return;
  // Refills the buffer before the end is tested, so an emptied buffer with parts left does not
  // count as finished.
  FeedSnapshot(C);
  // Done only when the whole snapshot was handed over, no lines wait and the socket has passed on
  // everything it held.
  if (C->Offset == C->Snapshot->size() && C->After.empty() && C->Socket->bytesToWrite() == 0) OnSessionSent(C);
}

void TRelayServer::OnSessionSent(TClient* C) {
  // Written counts from the start of the connection, so what went out earlier is taken off: if
  // that was only the 22-byte banner line, SentStart is 22.
  const int64_t Sent = C->Written - C->SentStart;
  EndSnapshot(C);
  // Written directly to the socket, after the snapshot and the lines that waited behind it.
  C->Socket->write("TRANSFER COMPLETE.\r\n");
  Announce("Session Sent to: " + C->Peer + " (" + std::to_string(Sent) + " bytes in " +
           Seconds3(C->TransferStart.elapsed()) + " s) @ " + Stamp("h:nn:ss"));
  // The closing line is flushed before the connection ends.
  C->Socket->disconnectFromHost();
}
