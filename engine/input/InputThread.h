// The feed input thread: owns the record-feed TCP connection on its own
// thread, keeps it alive with the idle rules, writes every received line into
// the replay log, appends it to the feed buffer for the feed pump, detects run
// changes in "$B," lines and writes "$V" status records for socket changes.
#pragma once

#include "engine/input/InputSession.h"
#include "engine/input/ReplayLog.h"

#include <QDateTime>
#include <QObject>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

class QAbstractEventDispatcher;
class QThread;
class QTcpSocket;

struct TInputSettings {
  std::string PrimaryAddr = "127.0.0.1";
  std::string PrimaryPort = "10030";
  std::string SecondaryAddr;
  std::string SecondaryPort;
  int32_t Idletimeout = 10;  // seconds of silence (passes) before the idle close
  std::string LogFolder;     // folder of the replay logs, with trailing "/"
  std::string DataFolder;    // data folder, with trailing "/" (log fallback)
  std::string AppTitle = "Korvane V&K Analysis Module (ORVA Vestral)";
  std::string VersionText;
  int PassMs = 1000;  // one pass of the thread's loop
  // The most bytes of the feed that wait to be decoded: beyond it the socket
  // is read no further until the decoder has caught up (the peer is held
  // back by the connection's own flow control), and the user is told.
  size_t MaxBacklog = 16u << 20;
};

struct TServerAddresses {
  std::string PrimaryAddr, PrimaryPort, SecondaryAddr, SecondaryPort;
};

class TInputThread : public QObject {
 public:
  // The longest unfinished line kept: text beyond it, up to its line end, is
  // dropped with one diagnostic line (the decoder has the same bound).
  static constexpr size_t kMaxUnfinishedLine = 1u << 20;
  // The most bytes one read takes from the socket, and the most the socket
  // keeps read ahead for the thread.
  static constexpr size_t kReadChunk = 256u << 10;

  // Created held: nothing connects, reads or logs until Resume. The object
  // lives on the creating (main) thread, which serves the thread's hand-offs.
  TInputThread(const TInputSettings& Settings, const TFeedShared& Shared, ISessionLifecycle* Session,
               QObject* Parent = nullptr);
  ~TInputThread() override;  // stops the thread (serving its hand-offs) and waits

  TInputThread(const TInputThread&) = delete;
  TInputThread& operator=(const TInputThread&) = delete;

  // The thread reads, logs and applies its idle rules only while it has been
  // resumed (by connecting the record feed) and no hold is taken. Holds are
  // counted: a hold until connected (an opened replay file takes one) lasts
  // until the next Resume; a command's hold (a running replay takes one)
  // lasts until that command releases it.
  void Resume();
  void Hold();
  void HoldUntilConnected();
  void AddHold();
  void ReleaseHold();
  int32_t Holds() const;
  bool Held() const { return FHeld.load(); }
  // A number no other input thread of this process has (a holder checks
  // that the thread it held is still the one it releases).
  uint64_t Serial() const { return FSerial; }
  // Tells the thread to stop and waits for its end while serving the calls it
  // hands to the main thread; the socket is released by then. With LimitMs
  // of 0 or more the wait ends after that long: false when the thread still
  // runs then (it goes on ending by itself).
  bool Stop(int LimitMs = -1);
  // The clock the bounded wait of Stop reads: milliseconds from any start.
  // Empty (the default): a steady clock.
  void SetStopClock(std::function<int64_t()> Clock) { FStopClock = std::move(Clock); }
  bool Stopping() const { return FTerminated.load(); }
  bool Running() const;

  // Closes an open log and opens the one named after the live session.
  // Callable from any thread.
  void NewSession();

  // Address and port of the current socket, as the connect prompt sets them;
  // they survive the next reconnect.
  void SetSocketAddress(const std::string& Addr, const std::string& Port);
  // Another server, asked by the main thread: the pair becomes the socket's
  // and the primary one at once (the primary the secondary), and the
  // thread itself drops its socket and connects the new pair on its next
  // round; the asking thread never touches the socket.
  void RequestReaddress(const std::string& Addr, const std::string& Port);
  std::string SocketAddr() const;
  std::string SocketPort() const;
  // Moves the primary pair to the secondary pair when the socket's address
  // differs; returns the pairs for the settings file.
  TServerAddresses SaveServerAddresses();

  int32_t IdleCount() const { return FIdleCount.load(); }
  bool Connected() const { return FConnected.load(); }
  bool SocketConnected() const { return FSocketConnected.load(); }
  QDateTime LastDataTime() const;
  std::string LastRunNr() const;
  bool NewSessionFound() const { return FNewSessionFound.load(); }
  void SetNewSessionFound(bool Value) { FNewSessionFound.store(Value); }
  uint64_t LinesReceived() const { return FLines.load(); }
  // Number of passes of the loop so far (for tests that wait for a pass).
  uint64_t Passes() const { return FPasses.load(); }
  // Whether the thread waits for the feed buffer's lock to hand over a line
  // (for tests that hold the lock and must know the thread is blocked on it).
  bool WaitingForBuffer() const { return FWaitingForBuffer.load(); }

  // The replay log and its path, for the session close; Work runs with
  // LogWriteLock held.
  void WithLog(const std::function<void(TReplayLog& Log, std::string& CurrentLogName)>& Work);
  std::string CurrentLogName() const;
  std::string LogFolder() const;

  int32_t Idletimeout() const { return FSettings.Idletimeout; }
  const std::string& AppTitle() const { return FSettings.AppTitle; }
  const std::string& VersionText() const { return FSettings.VersionText; }

 private:
  class TWorker;
  friend class TWorker;

  // All below run on the input thread.
  void Execute();
  void Pass();
  void ReplaceSocket();
  // Reads one piece of the socket (Closing: whatever the backlog, as the
  // peer has closed); asks for a later read while more waits.
  void OnReadyRead(QTcpSocket* Socket, bool Closing = false);
  void OnStateChanged(QTcpSocket* Socket, int NewState);
  void HandleLine(const std::string& Line);
  void HandleRunChange(const std::string& Record);
  void WaitSocket(bool ForConnected);
  void PumpEvents(int Ms);
  void WriteStatus(const std::string& EventText);
  void WriteLogLine(const std::string& Utf8);
  void WriteDebug(const std::string& Utf8);
  // With LogWriteLock held, after a write of the replay log: lines that
  // were lost and have just been noted in the log are announced.
  void AnnounceNotedLoss();
  TInputSessionText ReadSession();
  std::string LogTail(const TInputSessionText& S);
  void HandToMain(const std::function<void()>& Work, bool Await);
  void WakeThread();

  TInputSettings FSettings;
  TFeedShared FShared;
  ISessionLifecycle* FSession;
  std::unique_ptr<TWorker> FThread;

  void ApplyHolds();  // caller holds FHoldMutex

  std::atomic<bool> FHeld{true};
  bool FResumed = false;      // guarded by FHoldMutex
  int32_t FConnectHolds = 0;  // guarded by FHoldMutex
  int32_t FCommandHolds = 0;  // guarded by FHoldMutex
  const uint64_t FSerial;
  std::function<int64_t()> FStopClock;  // owner thread only
  std::atomic<bool> FTerminated{false};
  std::atomic<bool> FReaddress{false};  // another server asked for
  std::atomic<bool> FStarted{false};
  mutable std::mutex FHoldMutex;
  std::mutex FDispatcherMutex;
  QAbstractEventDispatcher* FDispatcher = nullptr;  // the thread's, while it runs
  std::condition_variable FHoldWake;

  std::atomic<int32_t> FIdleCount{0};
  std::atomic<bool> FConnected{false};
  std::atomic<bool> FSocketConnected{false};
  std::atomic<bool> FNewSessionFound{false};
  std::atomic<uint64_t> FLines{0};
  std::atomic<uint64_t> FPasses{0};
  std::atomic<bool> FWaitingForBuffer{false};
  // The feed buffer's lock, with WaitingForBuffer set while it is awaited.
  std::unique_lock<std::recursive_mutex> LockBuffer();
  std::atomic<int64_t> FLastDataMs{0};

  mutable std::mutex FStateMutex;  // guards the texts below
  std::string FLastRunNr;
  std::string FSockAddr, FSockPort;

  // Guarded by LogWriteLock.
  TReplayLog FLog;
  std::string FCurrentLogName;
  std::string FLogFolder;

  // Input thread only.
  QTcpSocket* FSocket = nullptr;
  std::string FPending;      // bytes of a line whose end has not arrived yet
  bool FBehind = false;      // the backlog reached its bound: reading waits
  std::string FToldBadPort;  // the address and port last said to be no port
  bool FReadLater = false;   // a later read of the socket is asked for
  // Reads the rest of the socket in a later turn of the thread's events.
  void ReadLater(QTcpSocket* Socket, int Ms);
  // The bytes of the feed that wait to be decoded; tells the user when the
  // bound is reached and when the decoder has caught up. False: read no more.
  bool BacklogAllowsReading();
  size_t FScanned = 0;       // leading bytes of FPending known to hold no line end
  bool FDiscarding = false;  // dropping the rest of an overlong line
};
