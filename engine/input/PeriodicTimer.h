// Periodic timer whose ticks come from a worker thread and whose OnTimer event
// always runs on the thread that owns the timer (the main thread), through the
// Qt event loop. A tick waits until the previous event has returned, so events
// never overlap; ticks that fall due meanwhile are merged into one late tick.
#pragma once

#include <QObject>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

// The clock the timer's periods run on: the steady clock, or a test's own.
class TTimerClock {
 public:
  static constexpr int64_t kNever = INT64_MAX;  // a deadline no clock reaches

  virtual ~TTimerClock() = default;
  virtual int64_t NowMs() = 0;
  // Waits on Wake (Lock held on entry and on return) until Done() or until
  // NowMs() reaches DeadlineMs; Wake is notified whenever what Done() reads
  // changes. Returns Done().
  virtual bool WaitUntil(std::condition_variable& Wake, std::unique_lock<std::mutex>& Lock, int64_t DeadlineMs,
                         const std::function<bool()>& Done) = 0;

  // The steady clock (the default of every timer).
  static TTimerClock& Steady();
};

class TSVATimer : public QObject {
 public:
  using TNotifyEvent = std::function<void(TSVATimer* Sender)>;

  // Clock: the clock of the periods (must outlive the timer); null: the
  // steady clock.
  explicit TSVATimer(QObject* Owner = nullptr, TTimerClock* Clock = nullptr);
  ~TSVATimer() override;

  TSVATimer(const TSVATimer&) = delete;
  TSVATimer& operator=(const TSVATimer&) = delete;

  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value);

  uint32_t Interval() const;
  void SetInterval(uint32_t Value);

  // Worker thread priority; kept for the settings that name it. The worker
  // only waits and hands ticks over, so the value is stored and not applied.
  enum class TThreadPriority { Idle, Lowest, Lower, Normal, Higher, Highest, TimeCritical };
  TThreadPriority ThreadPriority() const { return FPriority; }
  void SetThreadPriority(TThreadPriority Value) { FPriority = Value; }

  void SetOnTimer(TNotifyEvent Handler) { FOnTimer = std::move(Handler); }

  // Number of ticks whose event was handed to the owner thread (for tests).
  uint64_t TicksHandedOver() const;

 private:
  void Execute();
  void RunTick();
  void Restart();  // caller holds FMutex

  TTimerClock& FClock;
  TNotifyEvent FOnTimer;
  bool FEnabled = false;     // owner thread only
  bool FDestroying = false;  // owner thread only
  TThreadPriority FPriority = TThreadPriority::Normal;

  mutable std::mutex FMutex;
  std::condition_variable FWake;
  uint32_t FInterval = 1000;  // guarded by FMutex
  bool FRunning = false;      // worker ticks while set (guarded)
  bool FTerminated = false;   // guarded
  uint64_t FGeneration = 0;   // bumped on every restart (guarded)
  bool FTickPending = false;  // a handed-over tick has not returned yet
  uint64_t FTicks = 0;
  std::thread FThread;
};
