#pragma once
// The supplier-feed window's core (TfrmAKS without its controls): the
// client of the supplier's line protocol. It owns the socket (TCP, or TLS
// verifying the server's certificate and host name), the ping, health and
// processing timers, the input buffer with its two consumers (the 100 ms
// timer on the main thread and the background pass "AKSThread"), the four
// logs and the state the window shows. The window sets the boxes and edits
// (Settings), calls the operations its buttons and boxes name, and shows
// what comes through the ports.
//
// Threads: everything runs on the main thread except the background pass.
// The health tick skips a turn rather than wait while another thread holds
// FeedBufferLock.
// inputstream is touched only under LockInputStream, which is never held
// while a line is dispatched; each dispatch holds FeedBufferLock. Window
// work of a dispatch (events, the LOGIN reply's commands) is queued for the
// main thread; the background pass never waits for the main thread.

#include <QObject>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/input/AKSLogs.h"
#include "engine/input/PeriodicTimer.h"
#include "feeds/supplier/AKSClientPort.h"

class QSslSocket;
class TJson;
class IUserPrompts;

// The window's boxes and edits that the core reads, by control name. The
// readers' own boxes ("Live Events", "Display Log", "Verbose", ...) are in
// Context().Options.
struct TAKSSettings {
  std::string cbxAKSServer = "127.0.0.1";       // the server address
  std::vector<std::string> cbxAKSServer_Items;  // the combo box's list
  std::string edtAKSPort = "11001";
  std::string edtUserName;
  std::string edtPassword;
  // Extra trusted certificates (PEM file) for TLS, besides the system store.
  std::string CAFile;
  bool ckAKS = false;
  bool ckSSL = false;
  bool ckTiming = false;
  bool ckWeather = false;
  bool ckRaceControl = false;
  bool ckGPS = false;
  bool ckRGPS = false;
  bool ckTelem = false;
  bool ckProcessAKS = true;  // "Process AKS"
  bool ckThread = false;     // "Thread"
  bool ckDisplayJSON = false;
};

// Window work, on the main thread. Unset ports are skipped.
struct TAKSPorts {
  std::function<void(const std::string& Line)> Memo;  // the Log memo
  std::function<void(const std::string& Text)> Caption;
  std::function<void(int Panel, const std::string& Text)> StatusPanel;
  // A channel box's colour ("Timing", "Weather", "Race Control", "GPS",
  // "RGPS", "telem", "Pit In/Out", "Stints", "Live Events").
  std::function<void(const std::string& Box, uint32_t Color)> BoxColor;
  std::function<bool()> StatsVisible;                         // the Stats tab is shown
  std::function<void(const std::string& Text)> Stats;         // its memo
  std::function<void()> AKSUnchecked;                         // the core unchecked "AKS"
  std::function<void()> ServerListChanged;                    // cbxAKSServer_Items changed
  std::function<bool()> ReplayRunning;                        // the "Replay" button is not "REPLAY"
  std::function<void()> RelayUpkeep;                          // the health tick's relay step
  std::function<void(const std::string& Text)> RelayForward;  // a received chunk for the relay peers
  // The three events (the main window's announcement, lap and crossing
  // refresh groups), and the entry list save of the health tick.
  std::function<void(const TRCMessage& Message)> FOnNewMessage;
  std::function<void()> FOnNewLap;
  std::function<void(int32_t lineIDX)> FOnNewCrossing;
  std::function<void()> SaveEntryList;
  // A top-level member of a displayed message for the JSON tree (main
  // thread, FeedBufferLock held); called only while "Display JSON" is checked.
  std::function<void(const std::string& Name, const TJson* Value)> AddJSONNode;
};

class TfrmAKS : public IAKSClient {
 public:
  // A line longer than this is dropped, up to its line end, with one
  // error-log line; the replay holds its lines to the same limit.
  static constexpr size_t kMaxIncompleteLine = 16u << 20;
  // A line this long that a timer pass cuts goes to "AKSThread" (unless
  // "Display JSON" is checked), which parses it without holding up the
  // main thread.
  static constexpr size_t kLongLine = 64u << 10;
  // A TLS handshake not done this long after the TCP connection is given up.
  static constexpr uint32_t kHandshakeTimeoutMs = 15000;

  // Clock: the timers' clock (null: the steady clock). NowFn: the current
  // date-time of every stamp, log name and time text (null: Now()).
  explicit TfrmAKS(TTimerClock* Clock = nullptr, std::function<TDateTime()> NowFn = nullptr);
  ~TfrmAKS() override;
  TfrmAKS(const TfrmAKS&) = delete;
  TfrmAKS& operator=(const TfrmAKS&) = delete;

  TAKSSettings Settings;
  TAKSPorts Ports;
  std::string LogFolder;  // with a trailing separator
  TAKSPacketHandler ProcessPacket;
  // The rows a message left for later steps (null: a message writes all).
  TAKSRowsStep WriteWaitingRows;
  IUserPrompts* Prompts = nullptr;  // asks "Clear data?"

  // ---- Operations (main thread)
  void toggleAKS();
  // False when a connection could not be started ("AKS" is unchecked then).
  bool Login();
  void SendCommand(const std::string& Command);
  void toggleTiming();
  void toggleWeather();
  void toggleRaceControl();
  void togglegps();
  void toggleRGPS();
  void toggleTelemEvent();
  // FromButton: the "Refresh" button (asks "Clear data?"); false: a relay peer.
  void RefreshAKS(bool FromButton);
  void ResetAKS();
  void tmrPingTimer();
  void tmrHealthTimer();
  void tmrProcessAKSTimer();
  // The receiving step of one chunk (the socket's data event runs it for
  // each chunk it reads).
  void Receive(std::string_view Chunk);
  // The background pass, run on the calling thread (the health tick starts
  // it on "AKSThread").
  void processAKSThreadRun();
  static TDateTime msecstodatetime(int64_t Msecs) { return AKSMsecsToDateTime(Msecs); }
  // Empties the live track when the supplier feed built it (definition
  // "X"): its name, section counts, sections and timing lines. The caller
  // holds FeedBufferLock.
  static void EmptyFeedTrack();

  // ---- Replay of a raw log (main thread)
  // Opens the error (with its replay header), parsed and activity logs again;
  // the raw log is left as it is.
  void OpenReplayLogs();
  // Dispatches one replayed line as the timer consumer would, counting it in
  // incount; false when the dispatcher failed on it.
  bool DispatchReplayLine(std::string_view Line);
  // A line for the error log (a replayed line too long to dispatch).
  void WriteErrorLog(const std::string& Line) { ErrorLine(Line); }

  // Hands the channel boxes of Settings to the dispatcher: a dispatch on
  // "AKSThread" reads them from this copy, never from Settings, which the
  // window writes on the main thread. The window calls it after it changed
  // the boxes; each main-thread dispatch, each start of "AKSThread" and each
  // health tick call it too.
  void PublishChannelBoxes();

  // ---- Timers (started by the window and the main window)
  TSVATimer tmrPing;
  TSVATimer tmrHealth;
  TSVATimer tmrProcessAKS;
  // The TLS handshake's time-out: on while a TLS connection is open and not
  // yet encrypted.
  TSVATimer tmrHandshake;
  // The handshake's time-out ran out: the connection is closed and reported
  // as a socket error.
  void HandshakeTimedOut();

  // ---- State
  std::string AKSStatus() const;
  bool SocketConnected() const;
  bool SocketClosed() const;
  // The caption text of the main window's status timer: "" when connected.
  std::string SocketText() const;
  std::atomic<int32_t> messagecount{0};
  std::atomic<int32_t> incount{0};
  std::atomic<int32_t> proccount{0};
  TDateTime AKSTimestamp = 0;
  std::atomic<double> AKSStartParsingTime{0};
  size_t Waiting() const;  // characters of inputstream
  bool ThreadRunning() const { return FWorkerRunning.load(); }
  // Joins a finished or running background pass (tests and shut-down).
  void WaitForThread();
  const TAKSLogs& Logs() const { return FLogs; }
  // Main-thread time budget of one timer pass before it yields to the event
  // loop and goes on (ms).
  int ConsumerBudgetMs = 50;
  // Time of one step of the work a long message leaves for later (its
  // FlagTimes rows): after a step that leaves some, the timer pass yields
  // to the event loop, and "AKSThread" lets the model's lock go (ms).
  int StepBudgetMs = 10;
  // "AKSThread"'s pause between two such steps (ms).
  static constexpr int kStepPauseMs = 2;

  // ---- IAKSClient (called by the dispatcher with FeedBufferLock held)
  TAKSContext& Context() override { return FContext; }
  TAKSChannelStamps& Stamps() override { return FStamps; }
  TDateTime NowStamp() override { return CurrentTime(); }
  TAKSChannelBoxes ChannelBoxes() const override;
  void SetAKSStatus(const std::string& Status) override;
  void LoginReplied(std::optional<double> PingRateSeconds, bool Background) override;
  void RaiseNewMessage(const TRCMessage& Message) override;
  void RaiseNewLap() override;

 private:
  TDateTime CurrentTime() const;
  std::string TimeText(const char* Pattern) const;
  void Memo(const std::string& Line);
  void Activity(const std::string& Text);
  void ErrorLine(const std::string& Line);
  void Queue(std::function<void()> Work);
  void MakeSocket();
  bool StartConnect();
  bool TargetUsable(std::string& Host, uint16_t& Port) const;
  void SendLogin();
  void SendLine(const std::string& Line);
  void OnStateChanged(int State);
  void OnConnected();
  void OnReadyRead();
  void OnError(int Error);
  void UncheckAKS();
  void DropIncompleteLine(const char* Why);
  bool CutLine(std::string& Line, size_t MoreThan);
  // TimeUp (may be null) ends the line's step of rows (see WriteWaitingRows).
  bool Dispatch(std::string_view Line, bool background, const std::function<bool()>& TimeUp = {});
  // A step of the waiting rows, TimeUp ending it; true when some still wait.
  bool WaitingRowsStep(const std::function<bool()>& TimeUp);
  // A step's end after StepBudgetMs from now; Cut (may be null) is set
  // once it has said the time is used.
  std::function<bool()> StepTime(bool* Cut = nullptr) const;
  void ContinueTimerPass();
  void FinishTimerPass();
  void StartThread();
  void ChooseConsumer(const std::string& Channel);
  void Statistics(const TAKSChannelStamps& Stamps);
  void OpenAllLogs();
  void CloseAllLogs();

  QObject FOwner;  // context of the socket's events and of queued work
  std::function<TDateTime()> FNow;
  std::unique_ptr<QSslSocket> FSocket;
  bool FTls = false;          // the socket was started with TLS
  bool FErrored = false;      // an error was reported for this connection
  bool FPlainWarned = false;  // the warning of a LOGIN without TLS was written
  std::string FLastStateText;
  TAKSLogs FLogs;
  TAKSContext FContext;
  TAKSChannelStamps FStamps;
  // AKSStatus: a dispatch sets it with FeedBufferLock held; its own lock
  // lets the main thread read and set it without waiting for the model.
  mutable std::mutex FStatusMutex;
  std::string FAKSStatus;

  // The input buffer: inputstream[FHead..] waits; FScan is where the search
  // for the next CR LF goes on; FPartial is where the last incomplete line
  // begins (the text after the last CR LF).
  mutable std::mutex LockInputStream;
  std::string inputstream;
  size_t FHead = 0;
  size_t FScan = 0;
  size_t FPartial = 0;

  // The rest of a line past kMaxIncompleteLine is being dropped, up to its
  // CR LF; FDropCR: the last character dropped was a CR.
  bool FDropping = false;
  bool FDropCR = false;

  mutable std::mutex FBoxesMutex;
  TAKSChannelBoxes FBoxes;
  // What the health tick last read under the model's lock.
  std::string FChannel;
  TAKSChannelStamps FStampsSeen;

  bool FTimerPassRunning = false;
  // The line a timer pass handed to "AKSThread" (set before the thread
  // starts, taken by it first).
  std::optional<std::string> FHandedLine;
  std::thread FWorker;
  std::atomic<bool> FWorkerRunning{false};
};
