#include "engine/input/AKSRelay.h"

#include "engine/input/AKSFeed.h"
#include "engine/input/LiveSession.h"
#include "common/StringHelpers.h"
#include "model/DebugLog.h"
#include "model/FeedBuffer.h"
#include "platform/ini/IniFile.h"

#include <QChar>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

// The code points of a text: UTF-8 where it is, any other byte as the
// Latin-1 character of its value (a raw no-break space is 0xA0).
std::u32string CodePointsOf(std::string_view Text) {
  std::u32string Out;
  size_t I = 0;
  while (I < Text.size()) {
    const auto B = static_cast<unsigned char>(Text[I]);
    const size_t Length = B >= 0xF0 && B < 0xF5 ? 4 : B >= 0xE0 ? 3 : B >= 0xC2 && B < 0xE0 ? 2 : 1;
    char32_t C = Length == 4 ? B & 0x07 : Length == 3 ? B & 0x0F : Length == 2 ? B & 0x1F : B;
    bool Whole = Length > 1 && I + Length <= Text.size();
    for (size_t K = 1; Whole && K < Length; ++K) {
      const auto Next = static_cast<unsigned char>(Text[I + K]);
      Whole = (Next & 0xC0) == 0x80;
      C = (C << 6) | (Next & 0x3F);
    }
    if (Length > 1 && !Whole) {
      Out.push_back(B);
      ++I;
    } else {
      Out.push_back(C);
      I += Length;
    }
  }
  return Out;
}

// A peer line's type is LOGIN however it is cased, spaced or padded: every
// Unicode white space, control and invisible format character is left out
// before the comparison.
bool IsLoginType(std::string_view Type) {
  std::u32string Kept;
  for (char32_t C : CodePointsOf(Type)) {
    const auto U = static_cast<uint>(C);
    const QChar::Category Kind = QChar::category(U);
    if (QChar::isSpace(U) || Kind == QChar::Other_Control || Kind == QChar::Other_Format) continue;
    Kept.push_back(static_cast<char32_t>(QChar::toUpper(U)));
  }
  return Kept == U"LOGIN";
}

// A port text of 1 to 65535; 0 when it is none.
uint16_t PortOf(const std::string& Text) {
  const std::string T = Trim(Text);
  if (T.empty() || T.size() > 5) return 0;
  uint32_t V = 0;
  for (char C : T) {
    if (C < '0' || C > '9') return 0;
    V = V * 10 + uint32_t(C - '0');
  }
  return V <= 65535 ? uint16_t(V) : 0;
}

}  // namespace

void ReadAKSRelaySettings(const IniFile& Ini, TAKSRelaySettings& Settings) {
  Settings.Addr = Ini.ReadString("AKSRelayClient", "Addr", Settings.Addr);
  Settings.Port = Ini.ReadString("AKSRelayClient", "Port", Settings.Port);
  Settings.AllowedPeers = Ini.ReadString("RelayServer", "AllowedPeers", Settings.AllowedPeers);
}

void WriteAKSRelayClient(IniFile& Ini, const TAKSRelaySettings& Settings) {
  Ini.WriteString("AKSRelayClient", "Addr", Settings.Addr);
  Ini.WriteString("AKSRelayClient", "Port", Settings.Port);
}

struct TAKSRelay::TPeer {
  std::unique_ptr<QTcpSocket> Socket;
  std::string Peer;
  std::string In;  // received text not yet a line
  bool Gone = false;
  // The greeting (snapshot lines and banner) not yet handed to the socket,
  // and behind it the live chunks that came meanwhile: each goes to the
  // socket once it has drained below kGreetingLowWater.
  struct TItem {
    std::string Bytes;
    bool Live = false;
  };
  std::deque<TItem> Queue;
  int64_t QueuedLive = 0;        // live bytes in Queue
  int64_t GreetingInSocket = 0;  // greeting bytes the socket holds unsent
};

TAKSRelay::TAKSRelay(TfrmAKS& AKS, TTimerClock* Clock, QObject* Parent)
    : QObject(Parent), tmrConnect(nullptr, Clock), FAKS(AKS) {
  tmrConnect.SetInterval(kConnectTimeoutMs);
  tmrConnect.SetOnTimer([this](TSVATimer*) { ConnectTimedOut(); });
}

TAKSRelay::~TAKSRelay() {
  tmrConnect.SetEnabled(false);
  if (FAKS.Ports.RelayForward) FAKS.Ports.RelayForward = nullptr;
  if (FAKS.Ports.RelayUpkeep) FAKS.Ports.RelayUpkeep = nullptr;
  for (auto& P : FPeers)
    if (P->Socket) {
      P->Socket->disconnect(this);
      P->Socket->abort();
    }
  if (FClient) {
    FClient->disconnect(this);
    FClient->abort();
  }
}

void TAKSRelay::Attach() {
  FAKS.Ports.RelayForward = [this](const std::string& Chunk) { Forward(Chunk); };
  FAKS.Ports.RelayUpkeep = [this] { Upkeep(); };
}

void TAKSRelay::Diagnostic(const std::string& Line) {
  if (Ports.Diagnostic) {
    Ports.Diagnostic(Line);
    return;
  }
  std::lock_guard<std::recursive_mutex> Lock(LogWriteLock);
  DebugLog(Line);
}

bool TAKSRelay::Listening() const { return FServer && FServer->isListening(); }

uint16_t TAKSRelay::ServerPort() const { return Listening() ? FServer->serverPort() : 0; }

int32_t TAKSRelay::PeerCount() const {
  int32_t N = 0;
  for (const auto& P : FPeers)
    if (!P->Gone) ++N;
  return N;
}

bool TAKSRelay::ClientConnected() const { return FClient && FClient->state() == QAbstractSocket::ConnectedState; }

bool TAKSRelay::ClientClosed() const { return !FClient || FClient->state() == QAbstractSocket::UnconnectedState; }

// ---- On and off

void TAKSRelay::toggleAKSRelayServer() {
  if (Settings.ckAKSRelayServer) {
    if (Listening()) return;
    FAllowed.Set(Settings.AllowedPeers);
    for (const std::string& R : FAllowed.Rejected())
      Diagnostic("*** AKS Relay Server AllowedPeers: not an address or range: " + R);
    FServer = std::make_unique<QTcpServer>();
    QObject::connect(FServer.get(), &QTcpServer::newConnection, this, [this] { OnNewConnection(); });
    const uint16_t Port = PortOf(Settings.edtAKSRelayServerPort);
    if (Port == 0 || !FServer->listen(QHostAddress(QStringLiteral("0.0.0.0")), Port)) {
      FServer.reset();
      Settings.ckAKSRelayServer = false;
      if (Ports.Unchecked) Ports.Unchecked();
      if (Ports.Message) {
        if (FInUpkeep) {
          // From the health tick the message waits for the event loop:
          // the tick goes on rather than wait behind a dialog.
          QMetaObject::invokeMethod(
              this,
              [this] {
                if (Ports.Message) Ports.Message(kAKSRelayPortInUse);
              },
              Qt::QueuedConnection);
        } else {
          Ports.Message(kAKSRelayPortInUse);
        }
      }
    }
    return;
  }
  StopServer();
  tmrConnect.SetEnabled(false);
  if (FClient && !ClientClosed()) FClient->abort();
}

void TAKSRelay::StopServer() {
  if (FServer) {
    FServer->close();
    FServer.reset();
  }
  for (auto& P : FPeers) {
    if (P->Gone) continue;
    P->Gone = true;
    if (P->Socket) {
      P->Socket->disconnect(this);
      P->Socket->abort();
    }
  }
  Purge();
}

// ---- Peers

void TAKSRelay::OnNewConnection() {
  while (FServer && FServer->hasPendingConnections()) {
    QTcpSocket* S = FServer->nextPendingConnection();
    if (!S) break;
    S->setParent(nullptr);
    const QHostAddress Address = S->peerAddress();
    const std::string Peer = Address.toString().toStdString();
    if (!FAllowed.Allows(Address)) {
      Diagnostic("*** AKS Relay Server refused peer " + Peer);
      S->abort();
      S->deleteLater();
      continue;
    }
    auto P = std::make_unique<TPeer>();
    P->Socket.reset(S);
    P->Peer = Peer;
    TPeer* Raw = P.get();
    FPeers.push_back(std::move(P));
    QObject::connect(S, &QTcpSocket::readyRead, this, [this, Raw] { OnPeerReadyRead(Raw); });
    QObject::connect(S, &QTcpSocket::disconnected, this, [this, Raw] { OnPeerGone(Raw); });
    QObject::connect(S, &QTcpSocket::bytesWritten, this, [this, Raw](qint64 Written) { OnPeerWritten(Raw, Written); });
    SendSnapshots(Raw);
  }
}

void TAKSRelay::SendSnapshots(TPeer* P) {
  // The caches are copied under the model's lock and sent after it, a line
  // at a time as the peer takes them: a greeting larger than SendCap (a
  // long race's analysis) is no reason to close a peer.
  {
    Guard Lock(FeedBufferLock);
    const TAKSRelayCaches& C = FAKS.Context().Caches;
    for (const std::string* Cache : {&C.trackcache, &C.sessioncache, &C.classescache, &C.entrycache, &C.flagscache,
                                     &C.timingcache, &C.flagscache, &C.standingscache})
      if (!Cache->empty()) P->Queue.push_back({"JSON:0::" + *Cache + "\r\n", false});
  }
  P->Queue.push_back({std::string(kAKSRelayBanner) + "\r\n", false});
  Pump(P);
}

void TAKSRelay::Pump(TPeer* P) {
  if (P->Gone || !P->Socket || P->Socket->state() != QAbstractSocket::ConnectedState) return;
  while (!P->Queue.empty() && P->Socket->bytesToWrite() < kGreetingLowWater) {
    TPeer::TItem Item = std::move(P->Queue.front());
    P->Queue.pop_front();
    P->Socket->write(Item.Bytes.data(), qint64(Item.Bytes.size()));
    if (Item.Live)
      P->QueuedLive -= int64_t(Item.Bytes.size());
    else
      P->GreetingInSocket += int64_t(Item.Bytes.size());
  }
}

void TAKSRelay::OnPeerWritten(TPeer* P, int64_t Written) {
  if (P->Gone) return;
  // The socket sends in order: the greeting's bytes leave first.
  P->GreetingInSocket = std::max<int64_t>(0, P->GreetingInSocket - Written);
  Pump(P);
}

void TAKSRelay::Send(TPeer* P, const std::string& Bytes) {
  if (P->Gone || !P->Socket || P->Socket->state() != QAbstractSocket::ConnectedState) return;
  if (!P->Queue.empty()) {
    // Live data waits behind the greeting.
    P->Queue.push_back({Bytes, true});
    P->QueuedLive += int64_t(Bytes.size());
  } else {
    P->Socket->write(Bytes.data(), qint64(Bytes.size()));
  }
  // The cap is on live data only.
  const int64_t Unsent = P->Socket->bytesToWrite() - P->GreetingInSocket + P->QueuedLive;
  if (Unsent > SendCap) ClosePeer(P, std::to_string(Unsent) + " bytes not taken");
}

void TAKSRelay::ClosePeer(TPeer* P, const std::string& Why) {
  if (P->Gone) return;
  Diagnostic("*** AKS Relay Server closed " + P->Peer + ": " + Why);
  if (Ports.PeerClosed) Ports.PeerClosed("Relay closed " + P->Peer + ": " + Why);
  P->Gone = true;
  P->Socket->disconnect(this);
  P->Socket->abort();
  Purge();
}

void TAKSRelay::OnPeerGone(TPeer* P) {
  if (P->Gone) return;
  P->Gone = true;
  P->Socket->disconnect(this);
  Purge();
}

void TAKSRelay::Purge() {
  // Sockets are deleted from the event loop, never inside their own signal.
  if (FPurgeQueued) return;
  FPurgeQueued = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        FPurgeQueued = false;
        auto It = std::remove_if(FPeers.begin(), FPeers.end(), [](const std::unique_ptr<TPeer>& P) {
          if (!P->Gone) return false;
          if (P->Socket) P->Socket.release()->deleteLater();
          return true;
        });
        FPeers.erase(It, FPeers.end());
      },
      Qt::QueuedConnection);
}

void TAKSRelay::OnPeerReadyRead(TPeer* P) {
  if (P->Gone) return;
  const QByteArray Bytes = P->Socket->readAll();
  P->In.append(Bytes.constData(), size_t(Bytes.size()));
  // Each line ended by LF (a CR before it is dropped) is one command.
  size_t Start = 0;
  for (;;) {
    const size_t End = P->In.find('\n', Start);
    if (End == std::string::npos) break;
    if (End - Start > MaxLine) {
      ClosePeer(P, "a line longer than " + std::to_string(MaxLine) + " characters");
      return;
    }
    const std::string Line = P->In.substr(Start, End - Start);
    Start = End + 1;
    AKSRelayDataAvailable(Line);
    if (P->Gone) return;  // the relay was switched off meanwhile
  }
  P->In.erase(0, Start);
  if (P->In.size() > MaxLine) ClosePeer(P, "a line longer than " + std::to_string(MaxLine) + " characters");
}

// ---- Commands

void TAKSRelay::AKSRelayDataAvailable(const std::string& Text) {
  size_t Start = 0;
  while (Start <= Text.size()) {
    size_t End = Text.find_first_of("\r\n", Start);
    if (End == std::string::npos) End = Text.size();
    const std::string Line = Trim(std::string_view(Text).substr(Start, End - Start));
    if (!Line.empty()) Command(Line);
    Start = End + 1;
  }
}

void TAKSRelay::Command(const std::string& Line) {
  TfrmAKS& A = FAKS;
  TAKSRelayCaches& C = A.Context().Caches;
  auto Empty = [](std::string& Cache) {
    Guard Lock(FeedBufferLock);
    Cache.clear();
  };
  // A channel asked for again: leave it, empty its cache, join it.
  auto Again = [&](const std::string& Channel, std::string& Cache) {
    A.SendCommand("LEAVE:9001:" + Channel + ":");
    Empty(Cache);
    A.SendCommand("JOIN:1001:" + Channel + ":");
  };
  if (Line == "Refresh") {
    A.RefreshAKS(false);
  } else if (Line == "Status") {
    A.SendCommand("LEAVE:9001:timing.session.status:");
    A.SendCommand("JOIN:1001:timing.session.status:");
  } else if (Line == "Track") {
    A.SendCommand("LEAVE:9000:timing.session.track.info:");
    {
      Guard Lock(FeedBufferLock);
      TfrmAKS::EmptyFeedTrack();
      C.trackcache.clear();
    }
    A.SendCommand("JOIN:1000:timing.session.track.info:");
  } else if (Line == "SessionInfo") {
    Again("timing.session.info", C.sessioncache);
  } else if (Line == "Entries") {
    Again("timing.session.classes", C.classescache);
    Again("timing.session.entry", C.entrycache);
  } else if (Line == "Flags") {
    Again("timing.session.flags", C.flagscache);
  } else if (Line == "Analysis") {
    Again("timing.analysis", C.timingcache);
  } else if (Line == "Standings") {
    Again("timing.session.standings", C.standingscache);
  } else if (Line.find("JOIN") != std::string::npos || Line.find("LEAVE") != std::string::npos) {
    // A peer's LOGIN (its credentials) never goes to the supplier, whatever
    // its text holds or however its type is spaced or cased.
    if (IsLoginType(std::string_view(Line).substr(0, Line.find(':')))) return;
    A.SendCommand(Line);
  }
}

// ---- Forwarding

void TAKSRelay::Forward(const std::string& Chunk) {
  for (size_t I = 0; I < FPeers.size(); ++I) Send(FPeers[I].get(), Chunk);
  if (!ClientConnected()) return;
  FClient->write(Chunk.data(), qint64(Chunk.size()));
  // A relay host that does not take the feed is closed, as a peer is; the
  // upkeep tries it again later.
  const int64_t Unsent = FClient->bytesToWrite();
  if (Unsent > SendCap) {
    Diagnostic("*** AKS Relay connection to " + Trim(Settings.Addr) + ":" + Trim(Settings.Port) + " closed: " +
               std::to_string(Unsent) + " bytes not taken");
    FClient->abort();
  }
}

// ---- Upkeep and the relay connection

void TAKSRelay::Upkeep() {
  if (!Settings.ckAKSRelayServer) {
    if (Ports.Caption) Ports.Caption("Relay");
    return;
  }
  if (!Listening()) {
    FInUpkeep = true;
    toggleAKSRelayServer();
    FInUpkeep = false;
  }
  if (!Settings.ckAKSRelayServer) {
    if (Ports.Caption) Ports.Caption("Relay");
    return;
  }
  if (Ports.Caption) Ports.Caption("Relay (" + std::to_string(PeerCount()) + ")");
  if (ClientClosed()) {
    if (FRetry < 6) {
      ++FRetry;
    } else {
      FRetry = 0;
      ConnectClient();
    }
  }
}

void TAKSRelay::ConnectClient() {
  const std::string Host = Trim(Settings.Addr);
  const uint16_t Port = PortOf(Settings.Port);
  if (Host.empty() || Port == 0) return;
  if (!FClient) {
    FClient = std::make_unique<QTcpSocket>();
    QTcpSocket* S = FClient.get();
    QObject::connect(S, &QTcpSocket::readyRead, this, [this, S] {
      const QByteArray Bytes = S->readAll();
      // The relay connection is no line peer: the text of one event is
      // what its commands come in.
      AKSRelayDataAvailable(std::string(Bytes.constData(), size_t(Bytes.size())));
    });
    QObject::connect(S, &QAbstractSocket::stateChanged, this, [this](QAbstractSocket::SocketState State) {
      if (State == QAbstractSocket::ConnectedState || State == QAbstractSocket::UnconnectedState)
        tmrConnect.SetEnabled(false);
    });
  }
  ++FAttempts;
  FClient->connectToHost(QString::fromStdString(Host), Port);
  if (!ClientClosed() && !ClientConnected()) tmrConnect.SetEnabled(true);
}

void TAKSRelay::ConnectTimedOut() {
  tmrConnect.SetEnabled(false);
  if (FClient && !ClientConnected() && !ClientClosed()) FClient->abort();
}
