#include "engine/input/AKSFeed.h"

#include "common/Numeric.h"
#include "common/StringHelpers.h"
#include "common/Tokens.h"
#include "model/FeedBuffer.h"
#include "model/LiveModel.h"
#include "model/LiveTrack.h"
#include "platform/prompts/UserPrompts.h"

#include <QMetaObject>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QThread>

#include <pthread.h>

#include <algorithm>
#include <chrono>

namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

// The socket states as the window shows them, 14 characters each.
const char* StateText(QAbstractSocket::SocketState State) {
  switch (State) {
    case QAbstractSocket::UnconnectedState:
      return "Closed        ";
    case QAbstractSocket::HostLookupState:
      return "DnsLookup     ";
    case QAbstractSocket::ConnectingState:
      return "Connecting    ";
    case QAbstractSocket::ConnectedState:
      return "Connected     ";
    case QAbstractSocket::BoundState:
      return "Bound         ";
    case QAbstractSocket::ListeningState:
      return "Listening     ";
    case QAbstractSocket::ClosingState:
      return nullptr;  // still open until it reports closed
  }
  return "InvalidState  ";
}

double SecondsSince(std::chrono::steady_clock::time_point Start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
}

}  // namespace

TfrmAKS::TfrmAKS(TTimerClock* Clock, std::function<TDateTime()> NowFn)
    : tmrPing(nullptr, Clock),
      tmrHealth(nullptr, Clock),
      tmrProcessAKS(nullptr, Clock),
      tmrHandshake(nullptr, Clock),
      FNow(std::move(NowFn)) {
  tmrPing.SetInterval(10000);
  tmrHandshake.SetInterval(kHandshakeTimeoutMs);
  tmrHandshake.SetOnTimer([this](TSVATimer*) { HandshakeTimedOut(); });
  tmrHealth.SetInterval(1000);
  tmrPing.SetOnTimer([this](TSVATimer*) { tmrPingTimer(); });
  tmrHealth.SetOnTimer([this](TSVATimer*) { tmrHealthTimer(); });
  tmrProcessAKS.SetOnTimer([this](TSVATimer*) { tmrProcessAKSTimer(); });
  FContext.ParsedLog = [this](const std::string& Line) { FLogs.Parsed.WriteLine(Line); };
  FContext.ErrorLog = [this](const std::string& Line) { FLogs.Error.WriteLine(Line); };
  FContext.Memo = [this](const std::string& Line) { Memo(Line); };
  FContext.Caption = [this](const std::string& Text) {
    Queue([this, Text] {
      if (Ports.Caption) Ports.Caption(Text);
    });
  };
  // A reader's notice goes to the Log memo on the main thread.
  FContext.Notice = [this](const std::string& Text) {
    Queue([this, Text] { Memo(Text); });
  };
  FContext.DisplayJSON = [this](const std::string& Name, const TJson* Value) {
    if (Settings.ckDisplayJSON && Ports.AddJSONNode) Ports.AddJSONNode(Name, Value);
  };
  FContext.FOnNewCrossing = [this](int32_t lineIDX) {
    Queue([this, lineIDX] {
      if (Ports.FOnNewCrossing) Ports.FOnNewCrossing(lineIDX);
    });
  };
  MakeSocket();
}

TfrmAKS::~TfrmAKS() {
  tmrPing.SetEnabled(false);
  tmrHealth.SetEnabled(false);
  tmrProcessAKS.SetEnabled(false);
  tmrHandshake.SetEnabled(false);
  WaitForThread();
  // The rows a message left waiting are written before the client ends.
  WaitingRowsStep({});
  if (FSocket) {
    QObject::disconnect(FSocket.get(), nullptr, &FOwner, nullptr);
    FSocket->abort();
  }
}

// ---- Small helpers

TDateTime TfrmAKS::CurrentTime() const { return FNow ? FNow() : Now(); }

std::string TfrmAKS::TimeText(const char* Pattern) const { return FormatDateTime(Pattern, CurrentTime()); }

void TfrmAKS::Memo(const std::string& Line) {
  if (Ports.Memo) Ports.Memo(Line);
}

void TfrmAKS::Activity(const std::string& Text) { FLogs.Activity.WriteLine(TimeText("h:nn:ss.zzz") + Text); }

void TfrmAKS::ErrorLine(const std::string& Line) { FLogs.Error.WriteLine(Line); }

void TfrmAKS::Queue(std::function<void()> Work) {
  QMetaObject::invokeMethod(
      &FOwner,
      [Work = std::move(Work)] {
        try {
          Work();
        } catch (...) {
          // Window work that fails leaves the feed alone.
        }
      },
      Qt::QueuedConnection);
}

std::string TfrmAKS::AKSStatus() const {
  std::lock_guard<std::mutex> Lock(FStatusMutex);
  return FAKSStatus;
}

TAKSChannelBoxes TfrmAKS::ChannelBoxes() const {
  // The main thread owns Settings; any other thread reads the copy it
  // handed over.
  if (QThread::currentThread() == FOwner.thread())
    return {Settings.ckProcessAKS,  Settings.ckTiming, Settings.ckWeather,
            Settings.ckRaceControl, Settings.ckGPS,    Settings.ckRGPS};
  std::lock_guard<std::mutex> Lock(FBoxesMutex);
  return FBoxes;
}

void TfrmAKS::PublishChannelBoxes() {
  const TAKSChannelBoxes Boxes{Settings.ckProcessAKS,  Settings.ckTiming, Settings.ckWeather,
                               Settings.ckRaceControl, Settings.ckGPS,    Settings.ckRGPS};
  std::lock_guard<std::mutex> Lock(FBoxesMutex);
  FBoxes = Boxes;
}

void TfrmAKS::SetAKSStatus(const std::string& Status) {
  std::lock_guard<std::mutex> Lock(FStatusMutex);
  FAKSStatus = Status;
}

bool TfrmAKS::SocketConnected() const {
  if (!FSocket || FSocket->state() != QAbstractSocket::ConnectedState) return false;
  return !FTls || FSocket->isEncrypted();
}

bool TfrmAKS::SocketClosed() const { return !FSocket || FSocket->state() == QAbstractSocket::UnconnectedState; }

std::string TfrmAKS::SocketText() const {
  if (!Settings.ckAKS || !(Settings.ckTiming || Settings.ckWeather || Settings.ckRaceControl)) return {};
  if (SocketConnected()) return {};
  const char* Text = FSocket ? StateText(FSocket->state()) : "Closed        ";
  // A TLS connection still in its handshake, or a socket closing, shows
  // the state it is leaving.
  if (!Text || (FSocket && FSocket->state() == QAbstractSocket::ConnectedState)) Text = "Connecting    ";
  return std::string(" - AKS ") + Text;
}

size_t TfrmAKS::Waiting() const {
  std::lock_guard<std::mutex> Lock(LockInputStream);
  return inputstream.size() - FHead;
}

// ---- The socket

void TfrmAKS::MakeSocket() {
  FSocket = std::make_unique<QSslSocket>();
  QSslSocket* S = FSocket.get();
  QObject::connect(S, &QAbstractSocket::stateChanged, &FOwner,
                   [this](QAbstractSocket::SocketState State) { OnStateChanged(int(State)); });
  QObject::connect(S, &QSslSocket::encrypted, &FOwner, [this] {
    if (FTls) OnStateChanged(int(QAbstractSocket::ConnectedState));
  });
  QObject::connect(S, &QIODevice::readyRead, &FOwner, [this] { OnReadyRead(); });
  QObject::connect(S, &QAbstractSocket::errorOccurred, &FOwner,
                   [this](QAbstractSocket::SocketError Error) { OnError(int(Error)); });
  QObject::connect(S, &QSslSocket::sslErrors, &FOwner, [this](const QList<QSslError>& Errors) {
    for (const QSslError& E : Errors) ErrorLine("TLS: " + E.errorString().toStdString());
  });
}

bool TfrmAKS::TargetUsable(std::string& Host, uint16_t& Port) const {
  Host = Trim(Settings.cbxAKSServer);
  const std::string PortText = Trim(Settings.edtAKSPort);
  if (Host.empty() || PortText.empty() || PortText.size() > 5) return false;
  uint32_t Value = 0;
  for (char C : PortText) {
    if (C < '0' || C > '9') return false;
    Value = Value * 10 + uint32_t(C - '0');
  }
  if (Value == 0 || Value > 65535) return false;
  Port = uint16_t(Value);
  return true;
}

bool TfrmAKS::StartConnect() {
  std::string Host;
  uint16_t Port = 0;
  if (!TargetUsable(Host, Port)) {
    ErrorLine("Cannot connect to the supplier feed: unusable address \"" + Settings.cbxAKSServer + "\" or port \"" +
              Settings.edtAKSPort + "\"");
    return false;
  }
  FTls = Settings.ckSSL;
  FErrored = false;
  if (FTls) {
    // The system store and the CA file of the settings; the certificate and
    // the host name are verified, with the library's default protocols.
    QSslConfiguration Config = QSslConfiguration::defaultConfiguration();
    if (!Trim(Settings.CAFile).empty()) {
      const QList<QSslCertificate> Extra = QSslCertificate::fromPath(QString::fromStdString(Settings.CAFile));
      if (Extra.isEmpty()) ErrorLine("TLS: no certificate read from the CA file \"" + Settings.CAFile + "\"");
      Config.addCaCertificates(Extra);
    }
    Config.setPeerVerifyMode(QSslSocket::VerifyPeer);
    FSocket->setSslConfiguration(Config);
    FSocket->connectToHostEncrypted(QString::fromStdString(Host), Port);
  } else {
    FSocket->connectToHost(QString::fromStdString(Host), Port);
  }
  return true;
}

void TfrmAKS::SendLine(const std::string& Line) {
  const std::string Bytes = Line + "\r\n";
  FSocket->write(Bytes.data(), qint64(Bytes.size()));
}

void TfrmAKS::SendLogin() {
  if (!SocketConnected()) return;
  if (!FTls && !FPlainWarned) {
    FPlainWarned = true;
    const std::string Warning = "WARNING: LOGIN sent without TLS to " + Trim(Settings.cbxAKSServer) + ":" +
                                Trim(Settings.edtAKSPort) + " - user name and password travel unencrypted";
    ErrorLine(Warning);
    Memo(Warning);
  }
  SendLine(AKSLoginLine(Settings.edtUserName, Settings.edtPassword));
  Activity(" - LOGIN ");
}

void TfrmAKS::UncheckAKS() {
  Settings.ckAKS = false;
  if (Ports.AKSUnchecked) Ports.AKSUnchecked();
  toggleAKS();
}

void TfrmAKS::OnStateChanged(int State) {
  const auto S = QAbstractSocket::SocketState(State);
  // A TLS connection is "Connected" once its handshake is done; the
  // handshake has its time-out.
  if (FTls && S == QAbstractSocket::ConnectedState && !FSocket->isEncrypted()) {
    tmrHandshake.SetEnabled(true);
    return;
  }
  if (S == QAbstractSocket::ConnectedState || S == QAbstractSocket::UnconnectedState) tmrHandshake.SetEnabled(false);
  const char* Text = StateText(S);
  if (!Text) return;
  // An error stays the status of a connection that it ended.
  if (!(FErrored && S == QAbstractSocket::UnconnectedState)) SetAKSStatus(Text);
  if (S == QAbstractSocket::UnconnectedState) DropIncompleteLine("the connection ended");
  if (S == QAbstractSocket::ConnectedState) OnConnected();
  Memo(AKSStatus());
  Activity(" - NewState: " + AKSStatus());
}

void TfrmAKS::OnConnected() {
  tmrPing.SetEnabled(true);
  messagecount = 0;
  incount = 0;
  proccount = 0;
  // A new connection starts with an empty buffer (what the last one left
  // unfinished was dropped when it ended).
  DropIncompleteLine("a new connection began");
  if (FContext.Options.DisplayLog) Memo("Connected, trying login @" + TimeText("h:mm:ss.zzz"));
  SendLogin();
  auto& Items = Settings.cbxAKSServer_Items;
  const std::string Server = Settings.cbxAKSServer;
  auto It = std::find(Items.begin(), Items.end(), Server);
  if (It != Items.begin()) {
    if (It != Items.end()) Items.erase(It);
    Items.insert(Items.begin(), Server);
    if (Ports.ServerListChanged) Ports.ServerListChanged();
  }
}

void TfrmAKS::HandshakeTimedOut() {
  tmrHandshake.SetEnabled(false);
  if (!FTls || SocketClosed() || FSocket->isEncrypted()) return;
  // A server that takes the connection and never finishes the handshake
  // fails as a connection error would: reported, "AKS" unchecked, closed.
  FErrored = true;
  ErrorLine("*** sslSocket ERROR *** " + TimeText("hh:nn:ss.zzz") + " TLS handshake with " +
            Trim(Settings.cbxAKSServer) + ":" + Trim(Settings.edtAKSPort) + " not completed within " +
            std::to_string(kHandshakeTimeoutMs / 1000) + " s");
  UncheckAKS();
  SetAKSStatus("ERROR");
  Memo("*** sslSocket ERROR *** " + TimeText("hh:nn:ss.zzz") + " TLS handshake timed out");
  FSocket->abort();
}

void TfrmAKS::OnError(int Error) {
  // The server's orderly close is no error: the ping tick logs in again.
  if (QAbstractSocket::SocketError(Error) == QAbstractSocket::RemoteHostClosedError) return;
  FErrored = true;
  ErrorLine("*** sslSocket ERROR *** " + TimeText("hh:nn:ss.zzz") + " " + FSocket->errorString().toStdString());
  UncheckAKS();
  SetAKSStatus("ERROR");
  Memo("*** sslSocket ERROR *** " + TimeText("hh:nn:ss.zzz"));
  if (!SocketClosed()) FSocket->abort();
}

// ---- Operations

void TfrmAKS::toggleAKS() {
  if (Settings.ckAKS && SocketClosed()) {
    Memo("toggleAKS - connect to data feed @" + TimeText("h:nn:ss.zzz"));
    SetAKSStatus("Closed");
    if (!FLogs.Raw.Open(LogFolder, CurrentTime()) && Ports.Caption) Ports.Caption("Error opening logfile.");
    {
      Guard Lock(FeedBufferLock);
      FContext.Caches.Clear();
    }
    if (!StartConnect()) {
      // An address or port that cannot be used fails at once, as an error.
      FErrored = true;
      Settings.ckAKS = false;
      if (Ports.AKSUnchecked) Ports.AKSUnchecked();
      SetAKSStatus("ERROR");
      Memo("*** sslSocket ERROR *** " + TimeText("hh:nn:ss.zzz"));
    }
    tmrProcessAKS.SetInterval(100);
    tmrProcessAKS.SetEnabled(true);
  } else if (!Settings.ckAKS && SocketConnected()) {
    Memo("toggleAKS - disconnect @" + TimeText("h:nn:ss.zzz"));
    FSocket->disconnectFromHost();
  }
}

void TfrmAKS::OpenAllLogs() {
  const TDateTime When = CurrentTime();
  auto Fail = [this](const char* Text) {
    if (Ports.Caption) Ports.Caption(Text);
  };
  if (!FLogs.Error.Open(LogFolder, When)) Fail("Error opening ErrorFile logfile.");
  if (!FLogs.Parsed.Open(LogFolder, When)) Fail("Error opening OutputFile.");
  if (!FLogs.Raw.Open(LogFolder, When)) Fail("Error opening logfile.");
  if (!FLogs.Activity.Open(LogFolder, When)) Fail("Error opening Activity logfile.");
}

void TfrmAKS::CloseAllLogs() {
  FLogs.Raw.Close();
  FLogs.Activity.Close();
  FLogs.Parsed.Close();
  FLogs.Error.Close();
}

bool TfrmAKS::Login() {
  if (SocketClosed()) {
    OpenAllLogs();
    if (Settings.ckAKS) {
      if (!StartConnect()) {
        Settings.ckAKS = false;
        if (Ports.AKSUnchecked) Ports.AKSUnchecked();
        return false;
      }
      SetAKSStatus("Connecting");
    }
    return true;
  }
  if (FContext.Options.DisplayLog) Memo("Connected trying login @" + TimeText("h:nn:ss.zzz"));
  SetAKSStatus("Logging In");
  SendLogin();
  return true;
}

void TfrmAKS::SendCommand(const std::string& Command) {
  if (!SocketConnected()) return;
  // A LOGIN typed by hand is sent as typed and shown without its DATA.
  const std::string Shown = AKSMaskedCommand(Command);
  if (FContext.Options.DisplayLog) Memo("sending:" + Shown);
  SendLine(Command);
  ++messagecount;
  Activity(" - Send - " + Shown);
}

void TfrmAKS::toggleTiming() {
  if (Settings.ckTiming) {
    for (const char* C :
         {"JOIN:1000:timing.session.info:", "JOIN:1000:timing.session.track:", "JOIN:1000:timing.session.classes:",
          "JOIN:1000:timing.session.entry:", "LEAVE:9001:timing.session.info:", "LEAVE:9002:timing.session.track:",
          "LEAVE:9003:timing.session.classes:", "LEAVE:9004:timing.session.entry:",
          "JOIN:1000:timing.session.standings:", "JOIN:1000:timing.session.flags:", "JOIN:1000:timing.session:"})
      SendCommand(C);
    if (FContext.Options.LiveEvents) SendCommand("JOIN:1000:timing.liveEvents:");
    for (const char* C :
         {"JOIN:1001:timing.analysis:", "LEAVE:9005:timing.session.standings:", "LEAVE:9006:timing.session.flags:"})
      SendCommand(C);
  } else {
    for (const char* C : {"LEAVE:9007:timing.session:", "LEAVE:9008:timing.analysis:", "LEAVE:9009:timing.liveEvents:"})
      SendCommand(C);
  }
}

void TfrmAKS::toggleWeather() { SendCommand(Settings.ckWeather ? "JOIN:3000:weather:" : "LEAVE:9000:weather:"); }
void TfrmAKS::toggleRaceControl() {
  SendCommand(Settings.ckRaceControl ? "JOIN:9000:raceControl:" : "LEAVE:9000:raceControl:");
}
void TfrmAKS::togglegps() { SendCommand(Settings.ckGPS ? "JOIN:5000:gps:" : "LEAVE:9000:gps:"); }
void TfrmAKS::toggleRGPS() { SendCommand(Settings.ckRGPS ? "JOIN:6000:rgps:" : "LEAVE:9000:rgps:"); }
void TfrmAKS::toggleTelemEvent() { SendCommand(Settings.ckTelem ? "JOIN:7000:telemEvent:" : "LEAVE:9000:telemEvent:"); }

void TfrmAKS::LoginReplied(std::optional<double> PingRateSeconds, bool Background) {
  auto Apply = [this, PingRateSeconds] {
    if (PingRateSeconds) {
      const double Ms = *PingRateSeconds * 1000.0;
      // Whole milliseconds; a rate the timer cannot hold keeps the period.
      if (Ms >= 1 && Ms <= 4294967295.0) {
        tmrPing.SetInterval(uint32_t(Ms));
        tmrPing.SetEnabled(true);
      }
    }
    if (Settings.ckTiming) toggleTiming();
    if (Settings.ckWeather) toggleWeather();
    if (Settings.ckRaceControl) toggleRaceControl();
    if (Settings.ckGPS) togglegps();
    if (Settings.ckRGPS) toggleRGPS();
    if (Settings.ckTelem) toggleTelemEvent();
  };
  if (Background)
    Queue(Apply);
  else
    Apply();
}

void TfrmAKS::RaiseNewMessage(const TRCMessage& Message) {
  Queue([this, Message] {
    if (Ports.FOnNewMessage) Ports.FOnNewMessage(Message);
  });
}

void TfrmAKS::RaiseNewLap() {
  Queue([this] {
    if (Ports.FOnNewLap) Ports.FOnNewLap();
  });
}

void TfrmAKS::EmptyFeedTrack() {
  Guard Lock(FeedBufferLock);
  if (TrackData.TrackDefinition != "X") return;
  TrackData.TrackName.clear();
  TrackData.SSections = 0;
  TrackData.LSections = 0;
  TrackData.Sections = 0;
  TrackData.SectionList.clear();
  TrackData.TimeLines.clear();
}

void TfrmAKS::RefreshAKS(bool FromButton) {
  const auto Start = std::chrono::steady_clock::now();
  if (FromButton && Prompts && Prompts->Confirm("", "Clear data?", TButtonSet::YesNo) == TPromptResult::Yes) {
    Guard Lock(FeedBufferLock);
    FreeCompetitorObjects();
    ResetSessionInfo();
  }
  SendCommand("LEAVE:9000:timing.session.track.info:");
  {
    Guard Lock(FeedBufferLock);
    EmptyFeedTrack();
    FContext.Caches.trackcache.clear();
  }
  SendCommand("JOIN:1000:timing.session.track.info:");
  TAKSRelayCaches& C = FContext.Caches;
  const std::pair<const char*, std::string*> Channels[] = {
      {"timing.session.info", &C.sessioncache}, {"timing.session.classes", &C.classescache},
      {"timing.session.entry", &C.entrycache},  {"timing.session.flags", &C.flagscache},
      {"timing.analysis", &C.timingcache},      {"timing.session.standings", &C.standingscache},
  };
  for (const auto& [Channel, Cache] : Channels) {
    SendCommand(std::string("LEAVE:9001:") + Channel + ":");
    {
      Guard Lock(FeedBufferLock);
      Cache->clear();
    }
    SendCommand(std::string("JOIN:1001:") + Channel + ":");
  }
  SendCommand("LEAVE:9001:timing.session.status:");
  SendCommand("JOIN:1001:timing.session.status:");
  Memo("Refresh data. " + FormatFixed(SecondsSince(Start), 3) + "s @" + TimeText("h:nn:ss"));
}

void TfrmAKS::ResetAKS() {
  if (!SocketClosed()) {
    Memo("btnResetClick @" + TimeText("h:mm:ss"));
    FSocket->abort();
  }
  tmrHandshake.SetEnabled(false);
  QObject::disconnect(FSocket.get(), nullptr, &FOwner, nullptr);
  FSocket.release()->deleteLater();
  MakeSocket();
  FLogs.Raw.Close();
  FLogs.Activity.Close();
  FLogs.Parsed.Close();
  FLogs.Error.Close();
}

void TfrmAKS::tmrPingTimer() {
  const bool Replaying = Ports.ReplayRunning && Ports.ReplayRunning();
  if (Settings.ckAKS && !Replaying && SocketClosed()) Login();
  if (SocketConnected()) {
    if (FContext.Options.DisplayLog && FContext.Options.VerboseLog)
      Memo(TimeText("h:nn:ss") + " - Connected, trying PING");
    SendLine("PING:" + std::to_string(messagecount.load()) + "::");
    ++messagecount;
    Activity(" - PING ");
  }
}

// ---- Receiving

void TfrmAKS::OnReadyRead() {
  for (;;) {
    const QByteArray Bytes = FSocket->readAll();
    if (Bytes.isEmpty()) return;
    Receive(std::string_view(Bytes.constData(), size_t(Bytes.size())));
  }
}

void TfrmAKS::Receive(std::string_view Chunk) {
  const auto Start = std::chrono::steady_clock::now();
  AKSTimestamp = CurrentTime();
  size_t Dropped = 0;
  {
    std::lock_guard<std::mutex> Lock(LockInputStream);
    std::string_view Text = Chunk;
    if (FDropping) {
      // The rest of an overlong line goes, up to and with its CR LF.
      size_t End = std::string_view::npos;
      if (FDropCR && !Text.empty() && Text[0] == '\n') {
        End = 1;
      } else if (const size_t At = Text.find("\r\n"); At != std::string_view::npos) {
        End = At + 2;
      }
      if (End == std::string_view::npos) {
        FDropCR = !Text.empty() && Text.back() == '\r';
        Text = {};
      } else {
        FDropping = FDropCR = false;
        Text.remove_prefix(End);
      }
    }
    const size_t Old = inputstream.size();
    inputstream.append(Text);
    // The last line end of the new text (a CR may have ended the last chunk).
    for (size_t I = inputstream.size(); I >= Old + 1 && I >= 2; --I) {
      if (inputstream[I - 2] == '\r' && inputstream[I - 1] == '\n') {
        FPartial = std::max(FPartial, I);
        break;
      }
    }
    if (inputstream.size() - FPartial > kMaxIncompleteLine) {
      // A line this long is no line of the protocol: drop it rather than
      // let the buffer grow without end.
      Dropped = inputstream.size() - FPartial;
      FDropCR = inputstream.back() == '\r';
      inputstream.resize(FPartial);
      FScan = std::min(FScan, FPartial);
      FDropping = true;
    }
  }
  if (Dropped)
    ErrorLine("Line dropped: no line end within " + std::to_string(kMaxIncompleteLine) +
              " characters; the rest of it up to its line end goes too");
  ++incount;
  if (FContext.Options.DisplayLog && FContext.Options.VerboseLog) Memo(std::string(Chunk));
  // A failed raw write (a closed log) skips the activity line too.
  if (FLogs.Raw.Write(Chunk)) FLogs.Activity.WriteLine(AKSChunkActivityLine(CurrentTime(), Chunk, SecondsSince(Start)));
  if (Ports.StatusPanel) {
    Ports.StatusPanel(0, std::to_string(incount.load()));
    Ports.StatusPanel(1, AKSProcessedPanel(proccount, AKSStartParsingTime, CurrentTime()));
  }
  if (Ports.RelayForward) Ports.RelayForward(std::string(Chunk));
}

void TfrmAKS::DropIncompleteLine(const char* Why) {
  size_t Dropped = 0;
  {
    std::lock_guard<std::mutex> Lock(LockInputStream);
    FDropping = FDropCR = false;
    if (FPartial < FHead) FPartial = FHead;
    Dropped = inputstream.size() - FPartial;
    if (Dropped) {
      inputstream.resize(FPartial);
      FScan = std::min(FScan, FPartial);
    }
  }
  if (Dropped)
    ErrorLine("Incomplete line dropped (" + std::string(Why) + "): " + std::to_string(Dropped) + " characters");
}

bool TfrmAKS::CutLine(std::string& Line, size_t MoreThan) {
  size_t Dropped = 0;
  bool Got = false;
  {
    std::lock_guard<std::mutex> Lock(LockInputStream);
    while (inputstream.size() - FHead > MoreThan) {
      // The search goes on where the last one stopped, so a long incomplete
      // line is read once, not at every pass.
      const size_t End = inputstream.find("\r\n", std::max(FScan, FHead));
      if (End == std::string::npos) {
        FScan = std::max(FHead, inputstream.empty() ? size_t(0) : inputstream.size() - 1);
        break;
      }
      // A complete line past the limit (it came whole in one read) goes as
      // an unfinished one does.
      const bool TooLong = End - FHead > kMaxIncompleteLine;
      if (TooLong) {
        Dropped = End - FHead;
      } else {
        std::string_view Rest = std::string_view(inputstream).substr(FHead, End + 2 - FHead);
        Line.assign(CutField(Rest, "\r\n"));
      }
      FHead = End + 2;
      FScan = FHead;
      FPartial = std::max(FPartial, FHead);
      if (FHead == inputstream.size()) {
        inputstream.clear();
        FHead = FScan = FPartial = 0;
      } else if (FHead >= (1u << 16) && FHead * 2 >= inputstream.size()) {
        // Drop the text already cut once it is half the buffer: each
        // character is moved at most a bounded number of times.
        inputstream.erase(0, FHead);
        FScan -= FHead;
        FPartial -= FHead;
        FHead = 0;
      }
      if (!TooLong) {
        Got = true;
        break;
      }
    }
  }
  if (Dropped)
    ErrorLine("Line of " + std::to_string(Dropped) + " characters dropped: longer than " +
              std::to_string(kMaxIncompleteLine) + " characters");
  return Got;
}

bool TfrmAKS::WaitingRowsStep(const std::function<bool()>& TimeUp) {
  if (!WriteWaitingRows) return false;
  Guard Lock(FeedBufferLock);
  FContext.StepTimeUp = TimeUp;
  bool Waiting = false;
  try {
    Waiting = WriteWaitingRows(*this);
  } catch (...) {
    // The rows stay in the model; the readers say what failed.
  }
  FContext.StepTimeUp = {};
  return Waiting;
}

bool TfrmAKS::Dispatch(std::string_view Line, bool background, const std::function<bool()>& TimeUp) {
  {
    Guard Lock(FeedBufferLock);
    // The rows of the messages before this line go first.
    WaitingRowsStep({});
    // Without a writer of the waiting rows a message writes all of its own.
    if (WriteWaitingRows) FContext.StepTimeUp = TimeUp;
  }
  AKSStartParsingTime = CurrentTime();
  // The handler takes the model's lock once it has parsed the line.
  bool Done = true;
  try {
    if (ProcessPacket) ProcessPacket(*this, Line, background);
  } catch (...) {
    // A line whose dispatch fails is dropped and not counted; its start
    // time stays until the next line that completes.
    Done = false;
  }
  {
    Guard Lock(FeedBufferLock);
    FContext.StepTimeUp = {};
  }
  if (!Done) return false;
  ++proccount;
  AKSStartParsingTime = 0;
  return true;
}

void TfrmAKS::OpenReplayLogs() {
  const TDateTime When = CurrentTime();
  auto Fail = [this](const char* Text) {
    if (Ports.Caption) Ports.Caption(Text);
  };
  if (!FLogs.Error.Open(LogFolder, When, true)) Fail("Error opening ErrorFile logfile.");
  if (!FLogs.Parsed.Open(LogFolder, When)) Fail("Error opening OutputFile.");
  if (!FLogs.Activity.Open(LogFolder, When)) Fail("Error opening Activity logfile.");
}

bool TfrmAKS::DispatchReplayLine(std::string_view Line) {
  ++incount;
  return Dispatch(Line, false);
}

void TfrmAKS::tmrProcessAKSTimer() {
  if (FTimerPassRunning) return;
  tmrProcessAKS.SetInterval(0);
  tmrProcessAKS.SetEnabled(false);
  if (FWorkerRunning) {
    // "AKSThread" is working the buffer off; lines keep their order.
    FinishTimerPass();
    return;
  }
  FTimerPassRunning = true;
  ContinueTimerPass();
}

std::function<bool()> TfrmAKS::StepTime(bool* Cut) const {
  const auto Start = std::chrono::steady_clock::now();
  return [this, Start, Cut] {
    const bool Up = SecondsSince(Start) * 1000.0 >= StepBudgetMs;
    if (Up && Cut) *Cut = true;
    return Up;
  };
}

void TfrmAKS::ContinueTimerPass() {
  const auto Start = std::chrono::steady_clock::now();
  const auto TimeUp = [this, Start] { return SecondsSince(Start) * 1000.0 >= ConsumerBudgetMs; };
  // Back to the event loop for a moment; the pass goes on after it.
  const auto Yield = [this] { Queue([this] { ContinueTimerPass(); }); };
  std::string Line;
  // The rows a message left waiting are written, a step at each turn of
  // the event loop, before the next line.
  for (;;) {
    if (WaitingRowsStep(StepTime())) return Yield();
    if (!CutLine(Line, 0)) break;
    if (Line.size() >= kLongLine && !Settings.ckDisplayJSON) {
      // A long line is parsed on "AKSThread", not on the main thread: the
      // thread dispatches it first, and the timer waits for the thread.
      FHandedLine = std::move(Line);
      FinishTimerPass();
      StartThread();
      return;
    }
    bool Cut = false;
    Dispatch(Line, false, StepTime(&Cut));
    if (Cut || TimeUp()) return Yield();
  }
  FinishTimerPass();
}

void TfrmAKS::FinishTimerPass() {
  FTimerPassRunning = false;
  tmrProcessAKS.SetInterval(100);
  tmrProcessAKS.SetEnabled(true);
}

void TfrmAKS::processAKSThreadRun() {
  // Each step of a long message's rows holds the lock for a step's time,
  // so the windows get it between the steps.
  std::string Line;
  // A long line the timer pass cut goes first.
  if (FHandedLine) {
    Line = std::move(*FHandedLine);
    FHandedLine.reset();
    Dispatch(Line, true, StepTime());
  }
  for (;;) {
    if (WaitingRowsStep(StepTime())) {
      // The lock is not fair: without a pause this thread would take it
      // again before a window waiting for it wakes.
      std::this_thread::sleep_for(std::chrono::milliseconds(kStepPauseMs));
      continue;
    }
    if (!CutLine(Line, 10)) break;
    Dispatch(Line, true, StepTime());
  }
}

void TfrmAKS::StartThread() {
  if (FWorkerRunning) return;
  if (FWorker.joinable()) FWorker.join();
  PublishChannelBoxes();
  FWorkerRunning = true;
  FWorker = std::thread([this] {
    pthread_setname_np(pthread_self(), "AKSThread");
    processAKSThreadRun();
    FWorkerRunning = false;
  });
}

void TfrmAKS::WaitForThread() {
  if (FWorker.joinable()) FWorker.join();
}

// ---- Health tick

void TfrmAKS::ChooseConsumer(const std::string& Channel) {
  const size_t Size = Waiting();
  const bool Background = !Settings.ckDisplayJSON && (Settings.ckThread || Size > 1024);
  const std::string Status = AKSStatus();
  if (Background) {
    tmrProcessAKS.SetEnabled(false);
    if (!FWorkerRunning && !FTimerPassRunning) StartThread();
  } else if (!tmrProcessAKS.Enabled() && tmrProcessAKS.Interval() != 0 && !FTimerPassRunning) {
    tmrProcessAKS.SetEnabled(true);
  }
  if (Ports.Caption) Ports.Caption(AKSConsumerCaption(Background, Status, Size, Channel));
}

void TfrmAKS::Statistics(const TAKSChannelStamps& S) {
  const TDateTime When = CurrentTime();
  if (Ports.StatusPanel) {
    Ports.StatusPanel(1, AKSProcessedPanel(proccount, AKSStartParsingTime, When));
    Ports.StatusPanel(2, AKSLastChunkPanel(AKSTimestamp, When));
  }
  if (Ports.BoxColor) {
    const std::pair<const char*, TDateTime> Boxes[] = {
        {"Timing", S.timingTimestamp},
        {"Weather", S.weatherTimestamp},
        {"Race Control", S.raceControlTimestamp},
        {"GPS", S.gpsTimestamp},
        {"RGPS", S.rgpsTimestamp},
        {"telem", S.telemEventTimestamp},
        {"Pit In/Out", S.timingPitInOutTimestamp},
        {"Stints", S.timingStintsTimestamp},
        {"Live Events", S.liveEventsTimestamp},
    };
    for (const auto& [Box, Stamp] : Boxes) Ports.BoxColor(Box, AKSStampColor(Stamp, When));
  }
  if (Ports.Stats && Ports.StatsVisible && Ports.StatsVisible()) Ports.Stats(AKSStatsText(AKSTimestamp, S, When));
}

void TfrmAKS::tmrHealthTimer() {
  // The model's lock is held only to take what the dispatches left: the
  // memo text (swapped out whole), the entry list flag, the channel and the
  // time stamps. While another thread holds it (a long dispatch, a
  // shut-down's wait) those wait for the next tick; the rest of the tick
  // never waits for the model, and nothing it does (the memo, the logs, the
  // relay, the entry list file) runs under the lock.
  std::string Result;
  bool SaveEntries = false;
  {
    std::unique_lock<std::recursive_mutex> Model(FeedBufferLock, std::try_to_lock);
    if (Model.owns_lock()) {
      Result.swap(FContext.AKSResult);
      SaveEntries = FContext.NewEntryList;
      FContext.NewEntryList = false;
      FChannel = FContext.AKSProcessingChannel;
      FStampsSeen = FStamps;
    }
  }
  {
    std::lock_guard<std::mutex> Lock(FStatusMutex);
    if (FAKSStatus == "Receiving Data" && (CurrentTime() - AKSTimestamp) * 86400000.0 > 2.0 * tmrPing.Interval())
      FAKSStatus = "Idle";
  }
  PublishChannelBoxes();
  if (!Result.empty()) Memo(Result);
  ChooseConsumer(FChannel);
  const std::string Status = AKSStatus();
  if (Settings.ckAKS && (Settings.ckTiming || Settings.ckWeather || Settings.ckRaceControl) && SocketClosed() &&
      (Status.empty() || Status == "Closed"))
    Login();  // a failure unchecks "AKS"
  if (Ports.RelayUpkeep) Ports.RelayUpkeep();
  Statistics(FStampsSeen);
  if (SaveEntries && Ports.SaveEntryList) Ports.SaveEntryList();
}
