/*
 * Receives a line-based TCP feed on a worker thread and passes what arrives to a log, a shared
 * buffer and, when it is active, a relay. The worker loops in Execute: PumpEvents lets the socket
 * deliver, Pass judges silence and reconnects, and OnReadyRead cuts the bytes into lines for
 * HandleLine. A line that announces another run first goes through HandleRunChange and NewSession,
 * so it is logged and buffered under the new run. Holds and Stop act through flags that the loop
 * checks, plus a wake-up for whichever wait the worker is in. Three locks cover shared data:
 * FStateMutex for addresses and run number, LogWriteLock for the log, BufferLock for buffer and
 * session. Hand-offs that wait for the main thread must be made with none of them held.
 */
#include "engine/input/InputThread.h"

#include "engine/input/InputText.h"
#include "engine/input/RunChange.h"
#include "common/Numeric.h"
#include "common/StringHelpers.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QDir>
#include <QFileInfo>
#include <QMetaObject>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <cstring>

using namespace InputText;

// Runs Execute instead of a Qt event loop, so socket signals and timers on this thread are
// delivered only while PumpEvents processes events.
class TInputThread::TWorker : public QThread {
 public:
  explicit TWorker(TInputThread* Owner) : FOwner(Owner) {}

 protected:
  void run() override { FOwner->Execute(); }

 private:
  TInputThread* FOwner;
};

namespace {

// Starts at 1, so a serial of 0 belongs to no thread; the atomic increment keeps numbers distinct
// when objects are created on several threads.
std::atomic<uint64_t> NextThreadSerial{1};

// Turns "logs" into "logs/" and leaves "logs/" alone. An empty folder stays empty, because adding
// the slash would turn a relative path into the root folder.
std::string WithSlash(const std::string& Folder) {
  if (Folder.empty() || Folder.back() == '/') return Folder;
  return Folder + "/";
}

}  // namespace

// Fills in a missing port, normalizes the folders and builds the worker without starting it; the
// first Resume does that.
TInputThread::TInputThread(const TInputSettings& Settings, const TFeedShared& Shared, ISessionLifecycle* Session,
                           QObject* Parent)
    : QObject(Parent), FSettings(Settings), FShared(Shared), FSession(Session), FSerial(NextThreadSerial.fetch_add(1)) {
  if (FSettings.PrimaryPort.empty()) FSettings.PrimaryPort = "10030";
  // PumpEvents does not wait at all for 0 or less, so such a period would make the loop spin and
  // the idle count race upwards.
  if (FSettings.PassMs < 1) FSettings.PassMs = 1;
  FSettings.LogFolder = WithSlash(FSettings.LogFolder);
  FSettings.DataFolder = WithSlash(FSettings.DataFolder);
  // A copy of its own, since NewSession may switch it to the fallback folder while the setting
  // keeps the configured one.
  FLogFolder = FSettings.LogFolder;
  FSockAddr = FSettings.PrimaryAddr;
  FSockPort = FSettings.PrimaryPort;
  FThread = std::make_unique<TWorker>(this);
}

// The worker must have ended before the log closes and the members go. The lock is taken only
// after Stop, because a worker waiting for it could otherwise never finish.
TInputThread::~TInputThread() {
  Stop();
  std::lock_guard<std::recursive_mutex> Lock(*FShared.LogWriteLock);
  FLog.Close();
}

// ---------------------------------------------------------------- control

void TInputThread::ApplyHolds() { FHeld.store(!FResumed || FConnectHolds > 0 || FCommandHolds > 0); }

// Drops the connect holds but keeps command holds: with one command hold still taken, FHeld stays
// true and the worker, though started, waits until ReleaseHold. A stopped object cannot be
// resumed.
void TInputThread::Resume() {
  if (FTerminated.load()) return;
  {
    std::lock_guard<std::mutex> Lock(FHoldMutex);
    FResumed = true;
    FConnectHolds = 0;
    ApplyHolds();
  }
  FHoldWake.notify_all();
  // The exchange lets only the first call start the thread; later calls merely lift holds.
  if (!FStarted.exchange(true)) FThread->start();
}

// The worker may be asleep in PumpEvents waiting for events, so the dispatcher is woken to make it
// see the new flag.
void TInputThread::Hold() {
  {
    std::lock_guard<std::mutex> Lock(FHoldMutex);
    FResumed = false;
    ApplyHolds();
  }
  WakeThread();
}

void TInputThread::HoldUntilConnected() {
  {
    std::lock_guard<std::mutex> Lock(FHoldMutex);
    ++FConnectHolds;
    ApplyHolds();
  }
  WakeThread();
}

void TInputThread::AddHold() {
  {
    std::lock_guard<std::mutex> Lock(FHoldMutex);
    ++FCommandHolds;
    ApplyHolds();
  }
  WakeThread();
}

// Notifies the condition variable, where a held worker sleeps, not the dispatcher.
void TInputThread::ReleaseHold() {
  {
    std::lock_guard<std::mutex> Lock(FHoldMutex);
    // A surplus release stops at zero; a negative count would cancel out the next AddHold.
    if (FCommandHolds > 0) --FCommandHolds;
    ApplyHolds();
  }
  FHoldWake.notify_all();
}

// Counts taken holds only. An object not yet resumed returns 0 here although Held() is true.
int32_t TInputThread::Holds() const {
  std::lock_guard<std::mutex> Lock(FHoldMutex);
  return FConnectHolds + FCommandHolds;
}

// The mutex keeps the pointer valid during the call: Execute clears it under the same mutex before
// the thread ends and its dispatcher goes away.
void TInputThread::WakeThread() {
  std::lock_guard<std::mutex> Lock(FDispatcherMutex);
  if (FDispatcher) FDispatcher->wakeUp();
}

bool TInputThread::Running() const { return FStarted.load() && !FThread->isFinished(); }

bool TInputThread::Stop(int LimitMs) {
  {
    std::lock_guard<std::mutex> Lock(FHoldMutex);
    // Set under the mutex so that it cannot fall between the worker's check of the wait condition
    // and its sleep, where the notification would be lost.
    FTerminated.store(true);
  }
  FHoldWake.notify_all();
  // A thread that was never started does not count as finished, so the loop below would not end.
  if (!FStarted.load()) return true;
  const bool OnOwnerThread = QThread::currentThread() == thread();
  QElapsedTimer Steady;
  Steady.start();
  const std::function<int64_t()> Clock = FStopClock ? FStopClock : [&Steady] { return int64_t(Steady.elapsed()); };
  const int64_t Began = Clock();
  while (!FThread->isFinished()) {
    // Checked before waiting: a limit of 0 returns false at once if the thread still runs, and a
    // negative limit waits without end.
    if (LimitMs >= 0 && Clock() - Began >= LimitMs) return false;
    WakeThread();
    // The thread may be waiting for a call it handed to this thread.
    if (OnOwnerThread) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Sleeps at most 5 ms, so that the loop soon returns to serving events and reading the clock.
    FThread->wait(5);
  }
  return true;
}

// ---------------------------------------------------------------- accessors

void TInputThread::SetSocketAddress(const std::string& Addr, const std::string& Port) {
  // Only stores the pair; ReplaceSocket picks it up at the next reconnect.
  std::lock_guard<std::mutex> Lock(FStateMutex);
  FSockAddr = Addr;
  FSockPort = Port;
}

// With primary A:1 and secondary B:2, asking for C:3 gives primary C:3 and secondary A:1, and B:2
// is forgotten. Asking for the current primary changes neither pair, so the secondary is not
// overwritten with a duplicate.
void TInputThread::RequestReaddress(const std::string& Addr, const std::string& Port) {
  {
    std::lock_guard<std::mutex> Lock(FStateMutex);
    FSockAddr = Addr;
    FSockPort = Port;
    if (Addr != FSettings.PrimaryAddr || Port != FSettings.PrimaryPort) {
      FSettings.SecondaryAddr = FSettings.PrimaryAddr;
      FSettings.SecondaryPort = FSettings.PrimaryPort;
      FSettings.PrimaryAddr = Addr;
      FSettings.PrimaryPort = Port;
    }
  }
  // Raised after the pair is stored, so a worker that sees the flag also reads the new address.
  FReaddress.store(true);
  WakeThread();
}

std::string TInputThread::SocketAddr() const {
  std::lock_guard<std::mutex> Lock(FStateMutex);
  return FSockAddr;
}

std::string TInputThread::SocketPort() const {
  std::lock_guard<std::mutex> Lock(FStateMutex);
  return FSockPort;
}

TServerAddresses TInputThread::SaveServerAddresses() {
  std::lock_guard<std::mutex> Lock(FStateMutex);
  if (FSockAddr != FSettings.PrimaryAddr || FSockPort != FSettings.PrimaryPort) {
    FSettings.SecondaryAddr = FSettings.PrimaryAddr;
    FSettings.SecondaryPort = FSettings.PrimaryPort;
    FSettings.PrimaryAddr = FSockAddr;
    FSettings.PrimaryPort = FSockPort;
  }
  return {FSettings.PrimaryAddr, FSettings.PrimaryPort, FSettings.SecondaryAddr, FSettings.SecondaryPort};
}

QDateTime TInputThread::LastDataTime() const {
  const int64_t Ms = FLastDataMs.load();
  // Zero means no line has arrived yet and gives a null date-time instead of the epoch.
  return Ms == 0 ? QDateTime() : QDateTime::fromMSecsSinceEpoch(Ms);
}

std::string TInputThread::LastRunNr() const {
  std::lock_guard<std::mutex> Lock(FStateMutex);
  return FLastRunNr;
}

// The lock is recursive, so Work may call methods that take it again, such as CurrentLogName.
void TInputThread::WithLog(const std::function<void(TReplayLog&, std::string&)>& Work) {
  std::lock_guard<std::recursive_mutex> Lock(*FShared.LogWriteLock);
  Work(FLog, FCurrentLogName);
  AnnounceNotedLoss();
}

std::string TInputThread::CurrentLogName() const {
  std::lock_guard<std::recursive_mutex> Lock(*FShared.LogWriteLock);
  return FCurrentLogName;
}

std::string TInputThread::LogFolder() const {
  std::lock_guard<std::recursive_mutex> Lock(*FShared.LogWriteLock);
  return FLogFolder;
}

// ---------------------------------------------------------------- logs

TInputSessionText TInputThread::ReadSession() {
  const auto Lock = LockBuffer();
  return FSession->SessionText();
}

std::string TInputThread::LogTail(const TInputSessionText& S) {
  return S.EventName + " (" + S.SessionCode + ") (" + SocketAddr() + ":" + SocketPort() + ") : " + FSettings.AppTitle +
         " " + FSettings.VersionText + " @" + SystemDateTime(QDateTime::currentDateTime());
}

void TInputThread::WriteStatus(const std::string& EventText) {
  // Read before the log lock is taken, so the log is not blocked while this thread waits for the
  // buffer lock.
  const TInputSessionText S = ReadSession();
  const std::string Line = StatusRecordLine(S.SessionCode, EventText, SocketAddr(), SocketPort(), FSettings.AppTitle,
                                            FSettings.VersionText, SystemDateTime(QDateTime::currentDateTime()));
  std::lock_guard<std::recursive_mutex> Lock(*FShared.LogWriteLock);
  FLog.WriteRaw(Line);
  AnnounceNotedLoss();
}

void TInputThread::WriteLogLine(const std::string& Utf8) {
  std::lock_guard<std::recursive_mutex> Lock(*FShared.LogWriteLock);
  FLog.WriteLine(Utf8);
  AnnounceNotedLoss();
}

// Taking the count also uses it up, so one loss is announced once.
void TInputThread::AnnounceNotedLoss() {
  const uint64_t Lost = FLog.TakeNotedLoss();
  if (Lost == 0) return;
  const std::string Text = "Replay log " + FLog.Path() + ": " + std::to_string(Lost) +
                           " lines lost while it could not be written (disk full?) @ " +
                           QDateTime::currentDateTime().toString("yyyy-MM-dd h:mm:ss").toStdString();
  WriteDebug("*** " + Text);
  // Not awaited, because the caller holds LogWriteLock and the main thread may be waiting for it.
  // The text is captured by value since the queued call can run after this method has returned.
  HandToMain([this, Text] { FSession->Announce(Text); }, false);
}

void TInputThread::WriteDebug(const std::string& Utf8) {
  if (!FShared.DebugLog) return;
  // Uses the log's lock to keep diagnostic lines from different threads apart; being recursive, it
  // also admits callers that already hold it.
  std::lock_guard<std::recursive_mutex> Lock(*FShared.LogWriteLock);
  try {
    FShared.DebugLog(Utf8);
  } catch (...) {
    // A failed diagnostic write never stops the step that writes.
  }
}

void TInputThread::NewSession() {
  const TInputSessionText S = ReadSession();
  // With this session code the present log stays open and unchanged.
  if (S.SessionCode == "new") return;
  const std::string Tail = LogTail(S);
  // Carries the failure out of the locked block: on the main thread ShowMessage runs directly and
  // would otherwise hold up log writes while it is showing.
  std::string FailedPath;
  {
    std::lock_guard<std::recursive_mutex> Lock(*FShared.LogWriteLock);
    if (FLog.IsOpen()) FLog.Close();
    const std::string Name = ReplayLogName(S, FSettings.AppTitle, DateIso(QDateTime::currentDateTime()));
    FCurrentLogName = FLogFolder + Name;
    // An existing log is continued without a heading. The heading appears only if that open fails
    // and the second mode succeeds.
    if (QFileInfo::exists(QString::fromStdString(FCurrentLogName))) {
      if (!FLog.Open(FCurrentLogName, false) && FLog.Open(FCurrentLogName, true))
        FLog.WriteLine("*** New Session (append failed) - " + Tail);
    } else if (FLog.Open(FCurrentLogName, true)) {
      FLog.WriteLine("*** New Session - " + Tail);
    } else {
      // The log folder cannot take the file: fall back to the data folder's
      // own log folder, which then serves the following logs too.
      FLogFolder = FSettings.DataFolder + "logfiles/";
      // Creates missing parent folders as well; a failure here shows up in the Open that follows.
      QDir().mkpath(QString::fromStdString(FLogFolder));
      const std::string Fallback = FLogFolder + Name;
      if (FLog.Open(Fallback, true)) {
        FLog.WriteLine("*** New Session (2nd attempt) - " + Tail);
      } else {
        FLog.Close();
        FailedPath = Fallback;
      }
    }
  }
  if (!FailedPath.empty()) {
    const std::string Text = "Could not open logifle. Please check write permissions for file " + FailedPath;
    HandToMain([this, Text] { FSession->ShowMessage(Text); }, false);
  }
}

// ---------------------------------------------------------------- hand-offs

void TInputThread::HandToMain(const std::function<void()>& Work, bool Await) {
  // On the object's own thread the work runs directly, as a blocking queued call to itself would
  // deadlock. From the worker, an awaited call may capture locals by reference, while an unawaited
  // one must own what it uses.
  if (QThread::currentThread() == thread()) {
    Work();
    return;
  }
  if (Await)
    QMetaObject::invokeMethod(this, Work, Qt::BlockingQueuedConnection);
  else
    QMetaObject::invokeMethod(this, Work, Qt::QueuedConnection);
}

// ---------------------------------------------------------------- thread body

void TInputThread::PumpEvents(int Ms) {
  // Without a dispatcher there are no events to process, so the call returns at once.
  QAbstractEventDispatcher* D = QThread::currentThread()->eventDispatcher();
  if (!D) return;
  if (Ms <= 0) {
    D->processEvents(QEventLoop::AllEvents);
    return;
  }
  // Events that arrive early do not end the wait; only the timer, a hold or termination does. One
  // call therefore lasts a full period however busy the feed is, which lets the idle count stand
  // for time.
  bool Due = false;
  QTimer Wake;  // ends the wait at the end of the period
  Wake.setSingleShot(true);
  Wake.setTimerType(Qt::PreciseTimer);
  QObject::connect(&Wake, &QTimer::timeout, [&Due] { Due = true; });
  Wake.start(Ms);
  while (!Due && !FTerminated.load() && !FHeld.load()) D->processEvents(QEventLoop::WaitForMoreEvents);
}

void TInputThread::Execute() {
  {
    std::lock_guard<std::mutex> Lock(FDispatcherMutex);
    // Published so that other threads can interrupt the worker's event wait through WakeThread.
    FDispatcher = QThread::currentThread()->eventDispatcher();
  }
  {
    const TInputSessionText S = ReadSession();
    std::lock_guard<std::recursive_mutex> Lock(*FShared.LogWriteLock);
    // NewSession can be called from other threads, so a log may already be open before the worker
    // starts; it gets a closing line first.
    if (FLog.IsOpen()) {
      FLog.WriteLine("*** Close Session from Thread.Execute - " + LogTail(S));
      FLog.Close();
    }
  }
  NewSession();
  while (!FTerminated.load()) {
    if (FHeld.load()) {
      std::unique_lock<std::mutex> Lock(FHoldMutex);
      // No events are processed and no pass is counted while held, so a long hold does not look
      // like silence on the feed.
      FHoldWake.wait(Lock, [this] { return !FHeld.load() || FTerminated.load(); });
      Lock.unlock();
      // Lines that arrived while held are read now.
      if (FSocket && !FTerminated.load()) OnReadyRead(FSocket);
      continue;
    }
    PumpEvents(FSettings.PassMs);
    if (FTerminated.load() || FHeld.load()) continue;
    // Counts passes since the last line; HandleLine sets it back to 0.
    ++FIdleCount;
    // Gives data that has already arrived the chance to reset the count before Pass judges it.
    PumpEvents(0);
    Pass();
    ++FPasses;
  }
  if (FSocket) {
    // The thread's end closes its socket like any other close: the log shows
    // it as a "Closed" status record (its handlers are gone by then).
    const bool WasOpen = FSocket->state() != QAbstractSocket::UnconnectedState;
    // Handlers go before the abort; otherwise OnStateChanged would write a second "Closed" record.
    FSocket->disconnect();
    FSocket->abort();
    FConnected.store(false);
    FSocketConnected.store(false);
    if (WasOpen) WriteStatus("Closed");
    delete FSocket;
    FSocket = nullptr;
  }
  FSocketConnected.store(false);
  // Waits for a WakeThread in progress, after which no other thread can reach the dispatcher.
  std::lock_guard<std::mutex> Lock(FDispatcherMutex);
  FDispatcher = nullptr;
}

// Takes one step per call: an address change first, then the silence check of a connected socket,
// then a reconnect or the reset of a stuck attempt.
void TInputThread::Pass() {
  if (FTerminated.load() || FHeld.load()) return;
  const int32_t Timeout = FSettings.Idletimeout;
  // Another server asked for: this thread drops its socket and connects the
  // new primary pair now.
  if (FReaddress.exchange(false)) {
    if (FSocket) {
      const bool WasOpen = FSocket->state() != QAbstractSocket::UnconnectedState;
      FSocket->disconnect();
      FSocket->abort();
      FConnected.store(false);
      FSocketConnected.store(false);
      if (WasOpen) WriteStatus("Closed");
      delete FSocket;
      FSocket = nullptr;
    }
    try {
      // FSocket is null here, so ReplaceSocket takes the requested pair as it stands, without its
      // fallback to the primary.
      ReplaceSocket();
    } catch (...) {
      // The next pass tries again.
    }
    return;
  }
  if (FSocket && FSocket->state() == QAbstractSocket::ConnectedState) {
    // With a time-out of 10, a count of 10 still returns and 11 closes the connection.
    if (FIdleCount.load() <= Timeout) return;
    // Silence on a connected feed: close it; the next pass reconnects. The
    // lines quote the time-out in force.
    const QDateTime Now = QDateTime::currentDateTime();
    const std::string Seconds = std::to_string(Timeout);
    const TInputSessionText S = ReadSession();
    WriteDebug("SocketClosing @ " + TimeHmsz(Now) + " - no data for " + Seconds + " seconds  - " + S.EventName + " - " +
               S.RunName + " (" + S.SessionCode + ") @" + DateTimeIso(Now));
    // The state change leads to OnStateChanged, which writes the "Closed" record. The socket
    // object stays until a later pass finds it unconnected and replaces it.
    FSocket->close();
    // Only a checkered session goes cold when the feed falls silent; any
    // other track status stays as the feed last set it.
    std::string WasStatus;
    {
      // Status is read and changed under one lock, so no other holder of it can set a new status
      // in between and have it overwritten.
      const auto Lock = LockBuffer();
      WasStatus = FSession->SessionText().TrackStatus;
      if (WasStatus == "K") FSession->SetTrackStatus("C");
    }
    if (WasStatus == "K")
      WriteDebug("SocketClosed @ " + TimeHmsz(Now) + " - no data for " + Seconds + " seconds - " + S.EventName + " - " +
                 S.RunName + " (" + S.SessionCode + ") @" + DateTimeIso(Now) + " " + WasStatus + " to COLD ***");
    return;
  }
  try {
    if (!FSocket || FSocket->state() == QAbstractSocket::UnconnectedState) ReplaceSocket();
  } catch (...) {
    // The next pass tries again.
  }
  if (FTerminated.load() || FHeld.load()) return;
  // Catches an attempt that neither connects nor fails. ReplaceSocket restarts the count, so with
  // a time-out of 10 the reset comes at 21 passes without a line.
  if (FSocket && FSocket->state() != QAbstractSocket::UnconnectedState && FIdleCount.load() > 2 * Timeout) {
    FSocket->abort();
    WriteStatus("Reset Input Connection (idle)");
    WaitSocket(false);
  }
}

// Settles the address, discards the old socket with its unfinished line, and starts a new
// connection. Called from Pass, outside the socket's own signals, so deleting the socket here does
// not pull it from under a running handler.
void TInputThread::ReplaceSocket() {
  FIdleCount.store(0);
  std::string Addr, Port;
  {
    std::lock_guard<std::mutex> Lock(FStateMutex);
    Addr = FSockAddr;
    Port = FSockPort;
    if (FSocket) {
      // An address typed into the connect prompt was made the primary pair
      // by the connect command; anything else falls back to the primary.
      if (Addr != FSettings.PrimaryAddr && Addr != FSettings.SecondaryAddr) Addr = FSettings.PrimaryAddr;
      // Address and port are checked separately: with ports 10030 and 10031 known, 5000 becomes
      // 10030 while a known address is kept.
      if (Port != FSettings.PrimaryPort && Port != FSettings.SecondaryPort) Port = FSettings.PrimaryPort;
    }
    FSettings.PrimaryAddr = Addr;
    FSettings.PrimaryPort = Port;
    FSockAddr = Addr;
    FSockPort = Port;
  }
  if (FSocket) {
    // Keeps the closing of the old socket from reaching OnStateChanged during its deletion.
    FSocket->disconnect();
    delete FSocket;
    FSocket = nullptr;
  }
  if (!FPending.empty()) {
    WriteDebug("*** Incomplete feed line dropped at reconnect (" + std::to_string(FPending.size()) + " bytes)");
    FPending.clear();
  }
  // Scan position and discard state describe the old connection's bytes and mean nothing for the
  // new one.
  FScanned = 0;
  FDiscarding = false;
  // Has no parent because this object lives on another thread; the worker creates and deletes the
  // socket itself.
  QTcpSocket* Socket = new QTcpSocket();
  // What the socket reads ahead is bounded too: beyond it the peer waits.
  Socket->setReadBufferSize(static_cast<qint64>(4 * kReadChunk));
  FSocket = Socket;
  // A pending later read used the old socket as its context and died with it. Left true, the flag
  // would block the later reads of the new socket.
  FReadLater = false;
  QObject::connect(Socket, &QTcpSocket::readyRead, Socket, [this, Socket] { OnReadyRead(Socket); });
  QObject::connect(Socket, &QAbstractSocket::stateChanged, Socket,
                   [this, Socket](QAbstractSocket::SocketState State) { OnStateChanged(Socket, State); });
  // Socket errors only show as state changes; they never stop the thread.
  int32_t PortNr = 0;
  // The range is tested before the cast to 16 bits, where 65536 would wrap to 0.
  const bool PortOk = TryStrToInt(Port, PortNr) && PortNr > 0 && PortNr < 65536;
  if (PortOk) {
    Socket->connectToHost(QString::fromStdString(Addr), static_cast<quint16>(PortNr));
    // Forgets the last complaint, so the same bad port is reported again if it returns after a
    // good one.
    FToldBadPort.clear();
  } else if (FToldBadPort != Addr + ":" + Port) {
    // The port is kept as it was typed: the user is told, once for each
    // address and port, why no connection is made.
    FToldBadPort = Addr + ":" + Port;
    const std::string Text = "The record feed is not connected: the port \"" + Port + "\" of " + Addr +
                             " is no port number (1 to 65535). Please enter the feed's port in Setup.";
    WriteDebug("*** " + Text);
    HandToMain([this, Text] { FSession->Announce(Text); }, false);
  }
  WriteStatus("Start Log");
  WaitSocket(true);
}

// Polls up to 100 times with 10 ms sleeps, about a second plus event handling. Events are pumped
// because the socket's progress depends on them. Running out of turns is not reported; the caller
// goes on and later passes look at the state.
void TInputThread::WaitSocket(bool ForConnected) {
  for (int I = 0; I < 100; ++I) {
    if (FTerminated.load() || FHeld.load() || !FSocket) return;
    const auto State = FSocket->state();
    if (ForConnected ? State == QAbstractSocket::ConnectedState : State == QAbstractSocket::UnconnectedState) return;
    PumpEvents(0);
    QThread::msleep(10);
  }
}

// Exceptions are caught here because Qt does not support throwing out of a signal handler.
void TInputThread::OnStateChanged(QTcpSocket* Socket, int NewState) {
  try {
    if (NewState == QAbstractSocket::ConnectedState) {
      FConnected.store(true);
      if (Socket == FSocket) {
        FSocketConnected.store(true);
        WriteStatus("Connected");
      }
    } else if (NewState == QAbstractSocket::UnconnectedState) {
      // Whatever the peer sent before it closed is still read, whatever
      // waits to be decoded.
      while (Socket == FSocket && Socket->isOpen() && Socket->bytesAvailable() > 0 && !FHeld.load() &&
             !FTerminated.load())
        OnReadyRead(Socket, true);
      // Cleared after the remaining bytes are read, since HandleLine sets it to true for a line it
      // receives.
      FConnected.store(false);
      if (Socket == FSocket) FSocketConnected.store(false);
      WriteStatus("Closed");
    }
  } catch (...) {
  }
}

void TInputThread::ReadLater(QTcpSocket* Socket, int Ms) {
  // At most one later read is pending; further requests join it.
  if (FReadLater) return;
  FReadLater = true;
  QTimer::singleShot(Ms, Socket, [this, Socket] {
    // Cleared before reading, so that OnReadyRead can ask for the next turn.
    FReadLater = false;
    OnReadyRead(Socket);
  });
}

bool TInputThread::BacklogAllowsReading() {
  size_t Waiting = 0;
  {
    const auto Lock = LockBuffer();
    Waiting = FShared.Buffer->size();
  }
  const QString At = QDateTime::currentDateTime().toString("yyyy-MM-dd h:mm:ss");
  // Two thresholds keep the messages from alternating: with a bound of 16 MiB reading stops at 16,
  // resumes below it, and the all-clear comes only at 8 or less.
  if (Waiting >= FSettings.MaxBacklog) {
    // The feed is not silent, only not read: no idle close meanwhile.
    FIdleCount.store(0);
    if (!FBehind) {
      FBehind = true;
      // Adding half a MiB before the shift rounds to the nearest: 16.5 MiB is shown as 17.
      const std::string Text = "The record feed comes faster than it is decoded: " +
                               std::to_string((Waiting + (1u << 19)) >> 20) +
                               " MB wait to be decoded, and the feed is read no further until they are @ " +
                               At.toStdString();
      WriteDebug("*** " + Text);
      HandToMain([this, Text] { FSession->Announce(Text); }, false);
    }
    return false;
  }
  if (FBehind && Waiting <= FSettings.MaxBacklog / 2) {
    FBehind = false;
    const std::string Text = "The record feed is decoded as it comes again @ " + At.toStdString();
    WriteDebug("*** " + Text);
    HandToMain([this, Text] { FSession->Announce(Text); }, false);
  }
  return true;
}

void TInputThread::OnReadyRead(QTcpSocket* Socket, bool Closing) {
  // Bytes refused during a hold stay in the socket, and Execute reads them once the hold ends.
  if (Socket != FSocket || FHeld.load() || FTerminated.load()) return;
  if (!Closing && !BacklogAllowsReading()) {
    ReadLater(Socket, 20);
    return;
  }
  // One bounded piece per turn lets timers, holds and state changes get in between during a flood.
  const QByteArray Data = Socket->read(static_cast<qint64>(kReadChunk));
  const char* Bytes = Data.constData();
  size_t Size = static_cast<size_t>(Data.size());
  if (FDiscarding) {
    // The rest of a line that grew past the bound, up to its line end.
    const char* End = static_cast<const char*>(std::memchr(Bytes, '\n', Size));
    if (!End) {
      if (!Closing && Socket->bytesAvailable() > 0) ReadLater(Socket, 0);
      return;
    }
    FDiscarding = false;
    // For "abc\nxyz" the size drops from 7 to 3 and the pointer moves to "xyz", the start of the
    // next line.
    Size -= static_cast<size_t>(End + 1 - Bytes);
    Bytes = End + 1;
  }
  FPending.append(Bytes, Size);
  size_t Start = 0;
  // Only bytes not searched before are searched for a line end: a long line
  // arriving in pieces costs its length once.
  size_t From = FScanned;
  // With "ab\ncd" the first turn handles "ab\n" and moves Start to 3; the second finds no line end
  // and sets From to 5. A hold or stop ends the loop between lines and leaves the rest in
  // FPending.
  while (!FHeld.load() && !FTerminated.load()) {
    const size_t End = FPending.find('\n', From);
    if (End == std::string::npos) {
      From = FPending.size();
      break;
    }
    const size_t Length = End + 1 - Start;
    if (Length > kMaxUnfinishedLine) {
      WriteDebug("*** Feed line of " + std::to_string(Length) + " bytes dropped: longer than any record");
    } else {
      const std::string Line = FPending.substr(Start, Length);
      try {
        HandleLine(Line);
      } catch (...) {
        // A failing line is reported and the lines after it are still handled.
        WriteDebug("*** Error in DataAvailable");
      }
    }
    Start = End + 1;
    From = Start;
  }
  // Handled lines are removed together after the loop, which avoids shifting the remaining bytes
  // once per line.
  FPending.erase(0, Start);
  // In the example "cd" remains with 2 bytes searched. After an interrupted loop this is 0, so the
  // remaining text is searched next time.
  FScanned = From - Start;
  // The first test holds back the drop when an interrupted loop left text unsearched, as that may
  // still contain whole lines.
  if (FScanned == FPending.size() && FPending.size() > kMaxUnfinishedLine) {
    // No record is this long: the line is dropped up to its line end, as the
    // decoder drops it, instead of growing without bound.
    WriteDebug("*** Feed line without a line end dropped after " + std::to_string(FPending.size()) +
               " bytes, up to its line end: longer than any record");
    FPending.clear();
    FScanned = 0;
    FDiscarding = true;
  }
  // Qt need not signal again for bytes that are already buffered, so the remainder has to be asked
  // for.
  if (!Closing && Socket == FSocket && Socket->bytesAvailable() > 0) ReadLater(Socket, 0);
}

// The run change comes before logging and buffering, so the announcing line opens the new log and
// reaches the buffer after the session reset. Must be called with no lock held, because both the
// run change and the relay may wait for the main thread.
void TInputThread::HandleLine(const std::string& Line) {
  FIdleCount.store(0);
  FLastDataMs.store(QDateTime::currentMSecsSinceEpoch());
  FConnected.store(true);
  ++FLines;

  if (Line.find("$B,") != std::string::npos) {
    const std::string R = RunNumberText(Line);
    const std::string Last = LastRunNr();
    if (IsRunChange(Last, R)) {
      const QDateTime Now = QDateTime::currentDateTime();
      const TInputSessionText S = ReadSession();
      WriteLogLine("*** New RunNr: " + Last + "->" + R + ", CloseSession @ " + TimeHmsz(Now) +
                   " - Session Finished - " + S.EventName + " - " + S.RunName + " (" + S.SessionCode + ") @" +
                   DateTimeIso(Now) + " ***");
      {
        // Stored before the change is carried out, so main-thread code called during it already
        // reads the new number.
        std::lock_guard<std::mutex> Lock(FStateMutex);
        FLastRunNr = R;
      }
      std::string Record = Line;
      const size_t Cut = Record.find("\r\n");
      if (Cut != std::string::npos) Record.erase(Cut);
      try {
        HandleRunChange(Trim(Record));
      } catch (...) {
        WriteDebug("*** Error in getRunDescription");
      }
      // Runs even when HandleRunChange failed; it names the log after whatever session text is
      // then in force.
      NewSession();
      FNewSessionFound.store(true);
    }
    // Also records a number that did not count as a change, giving the next "$B," line something
    // to compare with.
    std::lock_guard<std::mutex> Lock(FStateMutex);
    FLastRunNr = R;
  }

  {
    std::lock_guard<std::recursive_mutex> Lock(*FShared.LogWriteLock);
    FLog.WriteRaw(Line);
    AnnounceNotedLoss();
  }
  {
    const auto Lock = LockBuffer();
    FShared.Buffer->append(Line);
  }
  // The call is awaited, which keeps the reference to Line valid and the forwarded lines in order.
  if (FSession->RelayActive()) {
    HandToMain(
        [this, &Line] {
          try {
            FSession->ForwardToRelay(Line);
          } catch (...) {
          }
        },
        true);
  }
}

// Returns the lock by move, so it stays held as long as the caller keeps the result. The mutex is
// recursive, so a caller that already holds it can lock again.
std::unique_lock<std::recursive_mutex> TInputThread::LockBuffer() {
  FWaitingForBuffer.store(true);
  std::unique_lock<std::recursive_mutex> Lock(*FShared.BufferLock);
  FWaitingForBuffer.store(false);
  return Lock;
}

// Reads the record, closes a session whose status is "K", then resets the model and applies the
// new run.
void TInputThread::HandleRunChange(const std::string& Record) {
  char Delimiter = ',';
  {
    const auto Lock = LockBuffer();
    Delimiter = FSession->FeedDelimiter();
  }
  const TRunRecord Run = ReadRunRecord(Record, Delimiter);
  if (!Run.RunNrValid) {
    const auto Lock = LockBuffer();
    FSession->AppendFeedMessage("INVALID RunNr:" + Run.InvalidRest + "\r\n");
  }
  // Without a description nothing is closed or reset; only the message about an invalid number may
  // have been added.
  if (Run.Description.empty()) return;

  TInputSessionText S;
  {
    const auto Lock = LockBuffer();
    // Zero counts as no number yet; one already set is left alone.
    if (Run.RunNrValid && FSession->ParserRunNr() == 0) FSession->SetParserRunNr(Run.RunNr);
    S = FSession->SessionText();
  }
  if (S.TrackStatus == "K") {
    WriteDebug("New Session (New RunNr in RMON) @ " + TimeHmsz(QDateTime::currentDateTime()) +
               " - LastStatus: " + S.SessionState);
    // The close runs on the main thread while this thread waits, holding no
    // lock. A failing close is reported and the new run is still set up, so
    // the model never keeps the old run under the new run number.
    std::atomic<bool> Failed{false};
    HandToMain(
        [this, &Failed] {
          try {
            FSession->CloseSession(false);
          } catch (...) {
            Failed.store(true);
          }
        },
        true);
    if (Failed.load()) WriteDebug("*** Error in CloseSession");
  }

  // Taken only after the awaited close, which may need this lock on the main thread, and held to
  // the end so that no other holder sees a session that is reset but not yet filled.
  const auto Lock = LockBuffer();
  // The class names are taken before the reset empties the class list: they
  // name the series when the description holds no series word.
  const std::vector<std::string> Classes = FSession->ClassNames();
  FSession->ResetForNewRun();
  const TRunDescription Described = DescribeRun(Run.Description, Classes);
  TRunApply Apply;
  Apply.Venue = Run.Description;
  Apply.Series = Described.Series;
  Apply.RunName = Described.RunName;
  Apply.RunType = Described.RunType;
  Apply.GridSession = Described.GridSession;
  Apply.StartRank = Described.StartRank;
  Apply.SessionCode = "RMON";
  Apply.RunNrValid = Run.RunNrValid;
  Apply.RunNr = Run.RunNr;
  Apply.EventName = Run.Description;
  FSession->ApplyRun(Apply);
  bool Posted = false;
  try {
    // An invalid number in the record is replaced by the one the parser holds.
    Posted = FSession->PostRunRow(Apply, Run.RunNrValid ? Run.RunNr : FSession->ParserRunNr());
  } catch (...) {
    // An exception and a false result end in the same feed message, and the applied run stays in
    // place.
    Posted = false;
  }
  if (!Posted) FSession->SetFeedMessage("Run Posting Error");
}
