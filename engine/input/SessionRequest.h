// "Get Session": the client that asks a relay server for the whole session
// snapshot and loads it. A state machine over one socket on the main thread:
// line mode until the "SIZE:" line, then binary into a buffer of the
// announced size; the complete snapshot is decompressed and loaded into the
// live model. From the request until the load (or the end of the transfer)
// the feed pump is paused, so the live lines that arrive meanwhile wait in
// FeedBuffer and are decoded on top of the loaded snapshot.
//
// Any end of a transfer before the load (the connection closed, a socket
// error, a size refused, a corrupt stream, no byte for IdleMs, the whole
// request not done within DeadlineMs however the bytes trickle) releases the
// buffers, frees the pump, sets the banner "Get Session - Aborted: ..." and
// announces "Get Session Aborted @ ...".
#pragma once

#include <QObject>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QTcpSocket;
class IniFile;
class TfrmMain;
class TPumpPause;

// Section "ClientSocket": "Addr" (the feed's default server address) and
// "Port" ("10030").
struct TSessionClientSettings {
  std::string Addr;
  std::string Port = "10030";
};
TSessionClientSettings ReadSessionClientSettings(const IniFile& Ini, const std::string& DefaultAddr);
void WriteSessionClientSettings(IniFile& Ini, const TSessionClientSettings& Settings);

class TSessionRequest : public QObject {
 public:
  // The largest snapshot a server may announce; what it may unpack to is
  // SnapshotUnpackLimit of its size (store/SnapshotFiles.h).
  static constexpr int64_t kMaxSize = int64_t(512) << 20;

  explicit TSessionRequest(TfrmMain& Main, QObject* Parent = nullptr);
  ~TSessionRequest() override;
  TSessionRequest(const TSessionRequest&) = delete;
  TSessionRequest& operator=(const TSessionRequest&) = delete;

  std::string Addr = "127.0.0.1";
  std::string Port = "10030";
  // Where "instream.bin" is written ("" = DataFolder).
  std::string Folder;
  int32_t IdleMs = 30000;
  // The longest a request may take from the connection to the load.
  int32_t DeadlineMs = 300000;
  // After a load: the stored team-car list is applied again.
  std::function<void()> setTeamCar;
  // After a load and the pump freed: the waiting lines are decoded.
  std::function<void()> AfterLoad;

  // The Get Session command.
  void mnuGetSessionClick();

  // The connection is open or opening.
  bool Busy() const;
  bool Transferring() const { return FPause != nullptr; }
  int64_t ExpectedSize() const { return FExpected; }
  int64_t ReceivedSize() const { return FReceived; }
  // The display timer's text while receiving ("" when not).
  std::string ProgressText() const;

 private:
  void Connected();
  void OnReadyRead();
  void OnStateChanged(int State);
  void OnError();
  void OnClosed();
  void Complete();
  void Abort(const std::string& Reason);
  std::string Figures() const;
  void Announce(const std::string& Text);
  void Diagnostic(const std::string& Line);

  TfrmMain& FMain;
  std::unique_ptr<QTcpSocket> FSocket;
  std::unique_ptr<TPumpPause> FPause;
  QTimer FIdle;
  QTimer FDeadline;
  int64_t FExpected = -1;
  int64_t FReceived = 0;
  std::string FBuffer;
  bool FDone = false;  // the snapshot was loaded: what follows is discarded
  int64_t FTransferStart = 0;
};
