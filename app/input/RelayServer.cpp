/*
 * Runs a TCP server that passes feed lines on to connected clients and sends a compressed session
 * snapshot to a client that asks for one. toggleRelayServer starts or stops listening according to
 * the menu item's check mark, and OnNewConnection admits peers that TPeerList allows. A client
 * begins as a live receiver with Tag -1; "$GETSESSION" gives it a slot number from 1 up, which
 * takes it out of ForwardLive for good. The snapshot's progress is followed through the byte
 * counts in OnBytesWritten, and OnSessionSent closes the connection. Lost clients are only marked
 * Gone at first, and Purge removes them later from the event loop.
 */
#include "app/input/RelayServer.h"

#include "app/input/LiveSession.h"
#include "app/input/MainCore.h"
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
  FRanges.clear();
  FRejected.clear();
  std::string Item;
  auto Flush = [&] {
    // Neighbouring separators, as in "a, b", produce empty items, which are skipped.
    if (Item.empty()) return;
    const QString Q = QString::fromStdString(Item);
    QPair<QHostAddress, int> Subnet = QHostAddress::parseSubnet(Q);
    // What does not parse as a subnet may still be a single address; it is stored as a range of
    // full length, 32 bits or 128 for IPv6, that matches this one host.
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
  // The last item has no separator behind it and would be lost without this call.
  Flush();
}

bool TPeerList::Allows(const QHostAddress& Peer) const {
  QHostAddress P = Peer;
  // An IPv4 peer on a dual-stack socket arrives as ::ffff:a.b.c.d.
  bool Ok = false;
  const quint32 V4 = P.toIPv4Address(&Ok);
  if (Ok) P = QHostAddress(V4);
  // An empty range list matches nobody, so every peer is refused.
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
  static const std::vector<TMenuRow> Rows = [] {
    const TMenuRow Relay = MenuRow("mnuFile", 40, "mnuRelayServer", "Relay Server", "", "", true, true);
    const TMenuRow Get =
        MenuRow("mnuFile", 41, "mnuGetSession", "Get Session", "Ctrl+G", "Request Session Data from Server");
    return std::vector<TMenuRow>{Relay, Get};
  }();
  return Rows;
}

size_t TakeSessionSlot(std::vector<std::unique_ptr<TMemoryStream>>& Streams) {
  // Slot 0 is never handed out, since tags from 1 up mark a client with a snapshot. An empty list
  // grows to two entries and gives slot 1; with slots 1 and 2 filled it grows to four and gives 3.
  // The slot stays free until the caller stores a stream in it.
  if (Streams.size() < 2) Streams.resize(2);
  size_t Slot = 1;
  while (Slot < Streams.size() && Streams[Slot]) ++Slot;
  if (Slot == Streams.size()) Streams.resize(Slot + 1);
  return Slot;
}

// ---------------------------------------------------------------- server

struct TRelayServer::TClient {
  std::unique_ptr<QTcpSocket> Socket;
  std::string Peer;
  // -1 for a live receiver, otherwise the index into FSessionStreams. It keeps its value after the
  // slot is released, so SnapshotEnd, not Tag, tells whether the slot is still this client's.
  int32_t Tag = -1;
  int64_t Written = 0;       // bytes written so far
  int64_t SentStart = 0;     // Written when the snapshot began to go out
  int64_t SnapshotEnd = -1;  // Written once the snapshot has gone (-1 = none)
  int64_t SnapshotSize = 0;
  QElapsedTimer TransferStart;
  // Set once and never cleared; the record may outlive the connection until Purge runs.
  bool Gone = false;
};

TRelayServer::TRelayServer(TfrmMain& Main, TMenuItemStates& Items, QObject* Parent)
    : QObject(Parent), FMain(Main), FItems(Items), FAllowed(FAllowedText) {
  if (!FItems.Has("mnuRelayServer")) FItems.Add(RelayMenuRows());
}

TRelayServer::~TRelayServer() { Close(); }

// A running listener keeps its address and port until it is started again. The peer list takes
// effect at once for new connections and session requests, but connected clients are not dropped.
void TRelayServer::ApplySettings(const TRelaySettings& S) {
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

uint16_t TRelayServer::ServerPort() const { return Listening() ? FServer->serverPort() : 0; }

std::vector<int32_t> TRelayServer::ClientTags() const {
  std::vector<int32_t> Tags;
  for (const auto& C : FClients)
    if (!C->Gone) Tags.push_back(C->Tag);
  return Tags;
}

void TRelayServer::Diagnostic(const std::string& Line) {
  // The debug log is shared, so its lines are written under the common log lock.
  std::lock_guard<std::recursive_mutex> Lock(LogWriteLock);
  DebugLog(Line);
}

void TRelayServer::Announce(const std::string& Text) { FMain.AddAnnouncement(Text); }

void TRelayServer::Close() {
  for (auto& C : FClients) {
    // Marking the client and cutting its signals comes before abort, which emits disconnected and
    // stateChanged at once and would otherwise run the handlers in the middle of this loop.
    C->Gone = true;
    if (C->Socket) {
      C->Socket->disconnect(this);
      C->Socket->abort();
    }
  }
  FClients.clear();
  FClientCount.store(0);
  for (auto& S : FSessionStreams) S.reset();
  if (FServer) {
    FServer->close();
    FServer.reset();
  }
}

void TRelayServer::toggleRelayServer(bool FromMenu) {
  // The check mark is the wanted state, so it must be set before this call.
  const bool Checked = FItems.Checked("mnuRelayServer");
  if (!Checked) {
    FItems.SetCaption("mnuRelayServer", "Relay Server");
    Close();
    return;
  }
  // From the menu a running server is closed first and then started with the newly entered address
  // and port. Without FromMenu, a server that already listens is left alone further down.
  if (FromMenu) {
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
  // A relay on the port of a feed on this same machine would collide with it. With the feed at
  // "localhost" and both ports "50000", the relay is switched off and the user told.
  if (FeedAddress) {
    const auto [Addr, FeedPort] = FeedAddress();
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
  if (Listening()) return;
  FServer = std::make_unique<QTcpServer>();
  FServer->setMaxPendingConnections(15);
  QObject::connect(FServer.get(), &QTcpServer::newConnection, this, [this] { OnNewConnection(); });
  int32_t Port = 0;
  const QHostAddress Address(QString::fromStdString(FAddress));
  // The tests run from left to right, so listen sees only a valid address and a port from 0 to
  // 65535. Port 0 lets the system choose one, which ServerPort then reports.
  if (!TryStrToInt(Trim(FPort), Port) || Port < 0 || Port > 65535 || Address.isNull() ||
      !FServer->listen(Address, quint16(Port))) {
    Diagnostic("*** RelayServer could not listen on " + FAddress + ":" + FPort +
               (FServer ? " - " + FServer->errorString().toStdString() : std::string()));
    FServer.reset();
    FItems.SetChecked("mnuRelayServer", false);
    FItems.SetCaption("mnuRelayServer", "Relay Server");
  }
}

void TRelayServer::UpdateCaption() {
  FItems.SetCaption("mnuRelayServer", "Relay Server (" + FPort + ") - " + std::to_string(FClientCount.load()));
}

void TRelayServer::OnNewConnection() {
  // Several connections may be waiting behind one signal, so the queue is emptied.
  while (FServer && FServer->hasPendingConnections()) {
    QTcpSocket* S = FServer->nextPendingConnection();
    if (!S) break;
    // The server is the parent of its sockets and would delete them; from here on the client
    // record owns this one.
    S->setParent(nullptr);
    const QHostAddress PeerAddress = S->peerAddress();
    std::string Peer = PeerAddress.toString().toStdString();
    if (!FAllowed.Allows(PeerAddress)) {
      Diagnostic("*** RelayServer refused peer " + Peer + " @ " + Stamp("yyyy-mm-dd hh:nn:ss"));
      Announce("Relay Server refused connection from " + Peer + " @ " + Stamp("yyyy-mm-dd h:nn:ss"));
      S->abort();
      S->deleteLater();
      continue;
    }
    auto C = std::make_unique<TClient>();
    C->Socket.reset(S);
    C->Peer = std::move(Peer);
    // The list holds pointers, so this address stays valid when the list grows. The handlers below
    // may use it until Purge or Close removes the record, and both cut the signals first.
    TClient* Raw = C.get();
    FClients.push_back(std::move(C));
    FClientCount.fetch_add(1);
    QObject::connect(S, &QTcpSocket::readyRead, this, [this, Raw] { OnClientReadyRead(Raw); });
    QObject::connect(S, &QTcpSocket::disconnected, this, [this, Raw] { OnClientGone(Raw); });
    QObject::connect(S, &QTcpSocket::bytesWritten, this, [this, Raw](qint64 N) { OnBytesWritten(Raw, N); });
    QObject::connect(S, &QTcpSocket::stateChanged, this, [this, Raw](QAbstractSocket::SocketState State) {
      if (Raw->Tag < 1) return;
      static const char* const Names[] = {"Closed", "Opened",    "Connecting", "Connected",
                                          "Bound",  "Listening", "Closed"};
      // The names follow the numbers of Qt's socket states: 0 (unconnected) shows "Closed", 3
      // "Connected" and 6 (closing) "Closed" again.
      const int I = int(State);
      FMain.SetBannerText(std::string("Get Session - ") + (I >= 0 && I < 7 ? Names[I] : "Invalid State"));
      // Only the slot of a snapshot this client is still being sent.
      if (State == QAbstractSocket::UnconnectedState && Raw->SnapshotEnd >= 0) {
        ReleaseSlot(Raw->Tag);
        // Keeps OnClientGone from releasing the slot a second time, when it may already hold
        // another client's snapshot.
        Raw->SnapshotEnd = -1;
      }
    });
    Send(Raw, std::string(kBanner) + "\r\n");
    UpdateCaption();
  }
}

void TRelayServer::OnClientGone(TClient* C) {
  if (C->Gone) return;
  C->Gone = true;
  // The caption is set before the count is lowered, hence the minus one: with three clients it
  // shows 2.
  FItems.SetCaption("mnuRelayServer", "Relay Server (Port " + FPort + ") - " + std::to_string(FClientCount.load() - 1));
  FClientCount.fetch_sub(1);
  if (C->Tag >= 1 && C->SnapshotEnd >= 0) ReleaseSlot(C->Tag);
  C->SnapshotEnd = -1;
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
    // The socket may still be in the middle of its own signal, so it is taken from the record and
    // left to deleteLater instead of being deleted with it.
    QTcpSocket* S = (*It)->Socket.release();
    if (S) {
      S->disconnect(this);
      S->deleteLater();
    }
    It = FClients.erase(It);
  }
}

void TRelayServer::ReleaseSlot(int32_t Tag) {
  if (Tag >= 1 && size_t(Tag) < FSessionStreams.size()) FSessionStreams[size_t(Tag)].reset();
}

// Queues the bytes; true means that the socket took them, not that they arrived. A client too far
// behind is aborted, which can run OnClientGone before this returns, so callers that go on must
// expect C to be Gone.
bool TRelayServer::Send(TClient* C, const std::string& Bytes) {
  if (C->Gone || !C->Socket || C->Socket->state() != QAbstractSocket::ConnectedState) return false;
  // The snapshot's own size is added to the limit, so that a large one waiting in the socket's
  // buffer is not mistaken for a client that has stopped reading.
  const int64_t Allowed = SendCap + (C->SnapshotEnd >= 0 || C->Tag >= 1 ? C->SnapshotSize : 0);
  if (C->Socket->bytesToWrite() + int64_t(Bytes.size()) > Allowed) {
    Diagnostic("*** RelayServer closed " + C->Peer + ": " + std::to_string(C->Socket->bytesToWrite()) +
               " bytes not taken @ " + Stamp("yyyy-mm-dd hh:nn:ss"));
    C->Socket->abort();
    return false;
  }
  return C->Socket->write(Bytes.data(), qint64(Bytes.size())) == qint64(Bytes.size());
}

// Clients that have asked for a session have a Tag from 1 up and get no live lines, which would
// mix with the snapshot bytes.
void TRelayServer::ForwardLive(const std::string& Line) {
  // A client may go while the lines are sent: walk a copy of the list.
  std::vector<TClient*> Live;
  for (const auto& C : FClients)
    if (!C->Gone && C->Tag == -1) Live.push_back(C.get());
  for (TClient* C : Live) Send(C, Line);
}

// Unlike ForwardLive this includes clients that have asked for a session; their line queues up
// behind what is already waiting.
void TRelayServer::ForwardAll(const std::string& Line) {
  std::vector<TClient*> All;
  for (const auto& C : FClients)
    if (!C->Gone) All.push_back(C.get());
  for (TClient* C : All) Send(C, Line);
}

void TRelayServer::OnClientReadyRead(TClient* C) {
  // An incomplete line stays in the socket until more data comes. Gone is tested again each round,
  // as handling a line may end the connection.
  while (!C->Gone && C->Socket && C->Socket->canReadLine()) {
    const QByteArray Line = C->Socket->readLine(kMaxRequestLine);
    RelayServerDataAvailable(C, Line.toStdString());
  }
  if (!C->Gone && C->Socket && C->Socket->bytesAvailable() > kMaxRequestLine) {
    Diagnostic("*** RelayServer closed " + C->Peer + ": request line too long");
    C->Socket->abort();
  }
}

void TRelayServer::RelayServerDataAvailable(TClient* C, const std::string& Line) {
  // The request may stand anywhere in the line; other lines are ignored without an answer.
  if (Line.find("$GETSESSION") == std::string::npos) return;
  // One snapshot per connection: the connection closes after it.
  if (C->Tag >= 1) return;
  // The peer list may have changed since this client connected.
  if (!FAllowed.Allows(C->Socket->peerAddress())) return;
  const std::string P = C->Peer;
  QElapsedTimer Started;
  Started.start();
  Announce("Session requested by: " + P + " Creating Snapshot " + Stamp("yyyy-mm-dd h:nn:ss"));
  const size_t Slot = TakeSessionSlot(FSessionStreams);
  C->Tag = int32_t(Slot);

  TMemoryStream Snapshot;
  std::string Error;
  if (!SaveSessionSnapshot(Snapshot)) {
    Diagnostic("*** RelayServer: session snapshot for " + P + " failed");
    Announce("Session Save: " + P + " Session Save failed @ " + Stamp("h:nn:ss"));
    // SnapshotEnd is still -1 here, so the disconnect releases no slot; none has been filled yet.
    C->Socket->disconnectFromHost();
    return;
  }
  Announce("Session Save: " + P + " Session Saved (" + std::to_string(Snapshot.Size()) + " bytes @ " +
           Stamp("h:nn:ss") + " (" + Seconds3(Started.elapsed()) + ")");
  auto Compressed = std::make_unique<TMemoryStream>();
  try {
    CompressStream(Snapshot, *Compressed);
  } catch (const std::exception& E) {
    Diagnostic(std::string("*** RelayServer: compressing the snapshot failed: ") + E.what());
    C->Socket->disconnectFromHost();
    return;
  }
  Announce("Session Save: " + P + " Session Compressed " + Stamp("h:nn:ss") + " (" + Seconds3(Started.elapsed()) + ")");
  const int64_t Size = Compressed->Size();
  // Must be set before the sends below, because Send adds it to the limit.
  C->SnapshotSize = Size;
  // Announces the compressed size, so the receiver knows how many raw bytes follow before the
  // closing text line.
  Send(C, "SIZE:" + std::to_string(Size) + "\r\n");
  C->TransferStart.start();
  C->SentStart = C->Written;
  const TMemoryStream& Held = *(FSessionStreams[Slot] = std::move(Compressed));
  const std::string Bytes(reinterpret_cast<const char*>(Held.Memory()), size_t(Size));
  Send(C, Bytes);
  // The count at which all bytes queued so far are out. With 22 bytes written, an 11-byte SIZE
  // line and a 1000-byte snapshot waiting, it is 22 + 1011 = 1033.
  C->SnapshotEnd = C->Written + C->Socket->bytesToWrite();
  Snapshot.Clear();
  Announce("Session requested by: " + P + " Sending " + std::to_string(Size) + " bytes @ " + Stamp("h:nn:ss"));
}

void TRelayServer::OnBytesWritten(TClient* C, int64_t Bytes) {
  C->Written += Bytes;
  // The empty buffer is asked for as well, so lines that ForwardAll queued behind the snapshot go
  // out before the connection is closed.
  if (C->SnapshotEnd >= 0 && C->Written >= C->SnapshotEnd && C->Socket && C->Socket->bytesToWrite() == 0)
    OnSessionSent(C);
}

void TRelayServer::OnSessionSent(TClient* C) {
  const int64_t Sent = C->Written - C->SentStart;
  // Cleared before the closing line is written, or the bytesWritten signal of that line would lead
  // here again.
  C->SnapshotEnd = -1;
  C->Socket->write("TRANSFER COMPLETE.\r\n");
  ReleaseSlot(C->Tag);
  Announce("Session Sent to: " + C->Peer + " (" + std::to_string(Sent) + " bytes in " +
           Seconds3(C->TransferStart.elapsed()) + " s) @ " + Stamp("h:nn:ss"));
  // The closing line is flushed before the connection ends.
  C->Socket->disconnectFromHost();
}
