/*
 * Fetches a session from a session server over TCP and loads it as a snapshot. mnuGetSessionClick
 * opens the socket and starts two timers; from there the socket's signals drive the work.
 * Connected sends the request, OnReadyRead skips lines until one gives the size and then collects
 * that many bytes, and Complete unpacks and loads them. A failure during the transfer or a stop by
 * the user ends in Abort, which gives up the pause object taken on connection. FExpected,
 * FReceived, FDone and FBuffer carry the progress from one signal to the next.
 */
#include "engine/input/SessionRequest.h"

#include "engine/input/LiveSession.h"
#include "engine/input/MainCore.h"
#include "common/DataFolder.h"
#include "common/DateTime.h"
#include "common/Numeric.h"
#include "common/StringHelpers.h"
#include "common/Streams.h"
#include "model/DebugLog.h"
#include "store/Snapshot.h"
#include "store/SnapshotFiles.h"
#include "platform/ini/IniFile.h"

#include <QDateTime>
#include <QTcpSocket>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>

namespace {

// The most text before the "SIZE:" line that may wait without a line end.
constexpr int64_t kMaxLine = 1 << 20;

std::string Fixed3(double Value) {
  char Out[48];
  std::snprintf(Out, sizeof Out, "%.3f", Value);
  return Out;
}

int64_t NowMs() { return QDateTime::currentMSecsSinceEpoch(); }

std::string Stamp() { return FormatDateTime("yyyy-mm-dd h:nn:ss", Now()); }

// Writes Bytes to Path through a temporary name.
bool ReplaceFile(const std::string& Path, const std::string& Bytes) {
  // The temporary file lies beside the target, so the rename stays within one folder and a reader
  // of Path does not meet a half-written file.
  const std::string Temp = Path + ".tmp";
  {
    std::ofstream Out(Temp, std::ios::binary | std::ios::trunc);
    if (!Out) return false;
    Out.write(Bytes.data(), std::streamsize(Bytes.size()));
    // Flushing here brings a write error to light before the rename; on this return the old file
    // at Path is untouched. The enclosing block closes the stream before the rename.
    if (!Out.flush()) return false;
  }
  std::error_code Ec;
  std::filesystem::rename(Temp, Path, Ec);
  if (Ec) std::filesystem::remove(Temp, Ec);
  return !Ec;
}

}  // namespace

// A missing address falls back to the caller's default, a missing port to the one
// TSessionClientSettings starts with.
TSessionClientSettings ReadSessionClientSettings(const IniFile& Ini, const std::string& DefaultAddr) {
  TSessionClientSettings S;
  S.Addr = Ini.ReadString("ClientSocket", "Addr", DefaultAddr);
  S.Port = Ini.ReadString("ClientSocket", "Port", S.Port);
  return S;
}

void WriteSessionClientSettings(IniFile& Ini, const TSessionClientSettings& S) {
  Ini.WriteString("ClientSocket", "Addr", S.Addr);
  Ini.WriteString("ClientSocket", "Port", S.Port);
}

TSessionRequest::TSessionRequest(TfrmMain& Main, QObject* Parent) : QObject(Parent), FMain(Main) {
  FIdle.setSingleShot(true);
  // Limits the silence between two arrivals. During a transfer the reason is reported through
  // Abort; otherwise the socket is just dropped, which also ends a connection left open after the
  // snapshot was loaded.
  QObject::connect(&FIdle, &QTimer::timeout, this, [this] {
    if (Transferring())
      Abort("Error: no data for " + std::to_string(IdleMs) + " ms");
    else if (FSocket)
      FSocket->abort();
  });
  // The idle timer starts again with every byte; this one does not.
  FDeadline.setSingleShot(true);
  QObject::connect(&FDeadline, &QTimer::timeout, this, [this] {
    if (Transferring())
      Abort("Error: the session did not arrive within " + std::to_string(DeadlineMs) + " ms");
    else if (FSocket)
      FSocket->abort();
  });
}

TSessionRequest::~TSessionRequest() {
  if (FSocket) {
    // The signals are cut first because abort() can emit stateChanged and disconnected at once,
    // and their handlers would then run on an object being destroyed.
    FSocket->disconnect(this);
    FSocket->abort();
  }
  FPause.reset();
}

// Also true while connecting or closing, not only while data flows.
bool TSessionRequest::Busy() const { return FSocket && FSocket->state() != QAbstractSocket::UnconnectedState; }

void TSessionRequest::Diagnostic(const std::string& Line) {
  std::lock_guard<std::recursive_mutex> Lock(LogWriteLock);
  DebugLog(Line);
}

// The banner carries the transfer's own state texts.
void TSessionRequest::Announce(const std::string& Text) { FMain.AddAnnouncement(Text, false); }

// With 1536000 of 2048000 bytes after 2.5 seconds this gives "1536.000/2048.000 KB (2.500 s)". A
// KB is 1000 bytes here, and a size not yet known (-1) is shown as 0.000.
std::string TSessionRequest::Figures() const {
  const double Seconds = FTransferStart == 0 ? 0 : double(NowMs() - FTransferStart) / 1000.0;
  return Fixed3(double(FReceived) / 1000.0) + "/" + Fixed3(double(std::max<int64_t>(FExpected, 0)) / 1000.0) + " KB (" +
         Fixed3(Seconds) + " s)";
}

// Empty until the size is known and again once the session is loaded, so the division never meets
// a zero or negative FExpected. 1536000 of 2048000 bytes ends in "75%".
std::string TSessionRequest::ProgressText() const {
  if (!Busy() || FExpected <= 0 || FDone) return {};
  return "Get Session - Receiving: " + Figures() + " " +
         std::to_string(int64_t(std::llround(100.0 * double(FReceived) / double(FExpected)))) + "%";
}

void TSessionRequest::mnuGetSessionClick() {
  if (!FMain.Prompts) return;
  if (Busy()) {
    const TPromptResult R =
        FMain.Prompts->Confirm("Get Session",
                               "Get Session in progress. Downloading current session from server: " + Addr +
                                   "\r\nOK to continue download, ABORT to stop download.",
                               TButtonSet::OKAbort);
    if (R == TPromptResult::OK) return;
    // The reason does not begin with "Error", so Abort writes it to the diagnostic log only and
    // announces just the general abort line.
    Abort("stopped by the user");
    return;
  }
  std::string A = Addr, P = Port;
  if (!FMain.Prompts->InputQuery("Get Session", "Session Server IP Address", A)) return;
  if (!FMain.Prompts->InputQuery("Get Session", "Session Server Port", P)) return;
  // Both values are kept before the port is checked, so the next query proposes what was typed,
  // even a refused port. Cancelling either query changes neither.
  Addr = Trim(A);
  Port = Trim(P);
  int32_t PortNumber = 0;
  // The range check protects the quint16 conversion below: 70000 would otherwise wrap to port
  // 4464.
  if (!TryStrToInt(Port, PortNumber) || PortNumber < 1 || PortNumber > 65535) {
    FMain.SetBannerText("Get Session - Error");
    Announce("Get Session - Error: no port number \"" + Port + "\" @ " + Stamp());
    return;
  }
  FExpected = -1;
  FReceived = 0;
  FDone = false;
  // The previous socket is left to the event loop to delete, since one of its own signals may
  // still be being handled.
  if (FSocket) FSocket.release()->deleteLater();
  FSocket = std::make_unique<QTcpSocket>();
  QTcpSocket* S = FSocket.get();
  QObject::connect(S, &QTcpSocket::connected, this, [this] { Connected(); });
  QObject::connect(S, &QTcpSocket::readyRead, this, [this] { OnReadyRead(); });
  QObject::connect(S, &QTcpSocket::stateChanged, this,
                   [this](QAbstractSocket::SocketState State) { OnStateChanged(int(State)); });
  QObject::connect(S, &QTcpSocket::errorOccurred, this, [this] { OnError(); });
  QObject::connect(S, &QTcpSocket::disconnected, this, [this] { OnClosed(); });
  // Both timers start before the connection attempt, so a host that never answers is given up too.
  FIdle.start(IdleMs);
  FDeadline.start(DeadlineMs);
  S->connectToHost(QString::fromStdString(Addr), quint16(PortNumber));
}

void TSessionRequest::Connected() {
  FExpected = -1;
  FReceived = 0;
  // Taken only once connected, so a slow or failed connection attempt does not hold the pause.
  FPause = std::make_unique<TPumpPause>(FMain);
  Announce("Get Session Requested from server " + Addr + ":" + Port + " @ " + Stamp());
  FSocket->write("$GETSESSION COMPRESSED\r\n");
  FTransferStart = NowMs();
  // Only the idle time starts afresh; FDeadline goes on counting from the connection attempt.
  FIdle.start(IdleMs);
}

// Names follows the numeric order of QAbstractSocket::SocketState, so its entries must not be
// reordered. State 1, the host lookup, reads "Opened", and state 6, closing, reads "Closed" like
// state 0.
void TSessionRequest::OnStateChanged(int State) {
  static const char* const Names[] = {"Closed", "Opened", "Connecting", "Connected", "Bound", "Listening", "Closed"};
  FMain.SetBannerText(std::string("Get Session - ") + (State >= 0 && State < 7 ? Names[State] : "Invalid State"));
}

void TSessionRequest::OnError() {
  // The peer's close is no error of its own: the close handler decides.
  if (FSocket && FSocket->error() == QAbstractSocket::RemoteHostClosedError) return;
  FMain.SetBannerText("Get Session - Error");
  if (Transferring()) Abort("Error: " + FSocket->errorString().toStdString());
}

// Runs for each disconnect, including the one Abort itself may cause, so it reports an error only
// while a transfer is still open.
void TSessionRequest::OnClosed() {
  FIdle.stop();
  FDeadline.stop();
  if (Transferring()) Abort("Error: the connection closed before the session was complete");
}

void TSessionRequest::OnReadyRead() {
  if (!FSocket) return;
  FIdle.start(IdleMs);
  if (FDone || !Transferring()) {
    // What follows the snapshot ("TRANSFER COMPLETE.", replayed lines) is
    // no part of it.
    FSocket->readAll();
    if (FDone) FSocket->disconnectFromHost();
    return;
  }
  while (FExpected <= 0) {
    if (!FSocket->canReadLine()) {
      // Without this limit a peer that sends no line end could make the socket buffer grow until a
      // timer fires.
      if (FSocket->bytesAvailable() > kMaxLine) {
        FMain.SetBannerText("Get Session - Error");
        Abort("Error: a line longer than " + std::to_string(kMaxLine) + " bytes before the size");
      }
      return;
    }
    const std::string Line = FSocket->readLine(kMaxLine).toStdString();
    if (Line.find("SIZE:") == std::string::npos) continue;
    std::string Text = Line;
    // Removes each "SIZE:" in the line, so "SIZE: 2048" leaves 2048 after trimming.
    for (size_t At; (At = Text.find("SIZE:")) != std::string::npos;) Text.erase(At, 5);
    Text = Trim(Text);
    int64_t N = 0;
    // The upper limit must be checked before the reserve below, which allocates the full announced
    // size at once.
    if (!TryStrToInt64(Text, N) || N <= 0 || N > kMaxSize) {
      FMain.SetBannerText("Get Session - Error");
      Abort("Error: refused size \"" + Text.substr(0, 40) + "\"");
      return;
    }
    // A positive FExpected ends the loop, and bytes that arrived behind the size line are read in
    // this same call.
    FExpected = N;
    FReceived = 0;
    FBuffer.clear();
    FBuffer.reserve(size_t(N));
    FMain.SetBannerText("Get Session - Size:" + std::to_string(N));
  }
  const int64_t Missing = FExpected - FReceived;
  if (Missing > 0) {
    // The read is capped so that nothing after the snapshot enters FBuffer. With 1000 bytes
    // expected, 900 received and 250 waiting, 100 are taken; the other 150 are discarded below
    // once the load is done.
    const QByteArray Bytes = FSocket->read(std::min<int64_t>(FSocket->bytesAvailable(), Missing));
    FBuffer.append(Bytes.constData(), size_t(Bytes.size()));
    FReceived += Bytes.size();
    if (FReceived == FExpected) Complete();
  }
  if (FDone && FSocket && FSocket->bytesAvailable() > 0) {
    FSocket->readAll();
    FSocket->disconnectFromHost();
  }
}

void TSessionRequest::Complete() {
  FMain.SetBannerText("Get Session - Receiving: " + Figures());
  const std::string Target = (Folder.empty() ? DataFolder : Folder) + "instream.bin";
  // The raw answer is stored before it is unpacked, so the file can hold data that is then
  // refused. Loading works from FBuffer and does not depend on this file.
  if (!ReplaceFile(Target, FBuffer)) Diagnostic("*** Get Session: could not write " + Target);
  TMemoryStream Stream;
  try {
    // The answer must begin as a snapshot does and unpack to no more than a
    // snapshot of its size holds.
    UnpackSessionSnapshot(reinterpret_cast<const uint8_t*>(FBuffer.data()), static_cast<int64_t>(FBuffer.size()),
                          Stream);
  } catch (const std::exception& E) {
    FMain.SetBannerText("Get Session - Error");
    Abort(std::string("Error: the session stream is corrupt (") + E.what() + ")");
    return;
  }
  FMain.SetBannerText("Get Session - Received: " + Figures());
  Announce("Session Received from: " + Addr + ":" + Port + " - " + Figures() + " @ " + Stamp());
  bool Loaded = false;
  try {
    Loaded = LoadSessionSnapshot(Stream);
  } catch (const std::exception& E) {
    // An exception only adds its text to the log; Loaded stays false and the check below ends the
    // transfer.
    Diagnostic(std::string("*** Get Session: ") + E.what());
  }
  if (!Loaded) {
    FMain.SetBannerText("Get Session - Error");
    Abort("Error: the session could not be loaded");
    return;
  }
  if (setTeamCar) setTeamCar();
  FMain.SetBannerText("Get Session - Processed: " + Figures());
  const std::string Processed = "Session Processed: " + Figures() + " @ " + Stamp();
  // Swapping with an empty string gives the memory back, which clear() need not do.
  std::string().swap(FBuffer);
  // FDone is set only after a successful load, and the pause is released before the announcement
  // and AfterLoad. FIdle keeps running to close a connection the server leaves open.
  FDone = true;
  FDeadline.stop();
  FPause.reset();
  Announce(Processed);
  if (AfterLoad) AfterLoad();
}

void TSessionRequest::Abort(const std::string& Reason) {
  FIdle.stop();
  FDeadline.stop();
  // FPause is emptied before the socket is aborted, because abort() can call OnClosed while this
  // method is still running. The local Pause keeps the pause in force until the socket is down and
  // the buffer freed.
  std::unique_ptr<TPumpPause> Pause = std::move(FPause);
  Diagnostic("*** Get Session aborted: " + Reason + " @ " + Stamp());
  if (Reason.rfind("Error", 0) == 0) Announce("Get Session - " + Reason);
  if (FSocket) FSocket->abort();
  FMain.SetBannerText("Get Session - Aborted: " + Figures());
  std::string().swap(FBuffer);
  Pause.reset();
  Announce("Get Session Aborted @ " + Stamp());
}
