#include "engine/input/PeriodicTimer.h"

#include <QMetaObject>

#include <chrono>

namespace {

class TSteadyTimerClock : public TTimerClock {
 public:
  int64_t NowMs() override {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
  }
  bool WaitUntil(std::condition_variable& Wake, std::unique_lock<std::mutex>& Lock, int64_t DeadlineMs,
                 const std::function<bool()>& Done) override {
    if (DeadlineMs == kNever) {
      Wake.wait(Lock, Done);
      return true;
    }
    return Wake.wait_until(Lock, Clock::time_point(std::chrono::milliseconds(DeadlineMs)), Done);
  }

 private:
  using Clock = std::chrono::steady_clock;
};

}  // namespace

TTimerClock& TTimerClock::Steady() {
  static TSteadyTimerClock Clock;
  return Clock;
}

TSVATimer::TSVATimer(QObject* Owner, TTimerClock* Clock)
    : QObject(Owner), FClock(Clock ? *Clock : TTimerClock::Steady()) {
  FThread = std::thread([this] { Execute(); });
}

TSVATimer::~TSVATimer() {
  FDestroying = true;
  FEnabled = false;
  {
    std::lock_guard<std::mutex> Lock(FMutex);
    FTerminated = true;
    FRunning = false;
  }
  FWake.notify_all();
  if (FThread.joinable()) FThread.join();
  // A tick still queued for this object is dropped with it by QObject.
}

void TSVATimer::SetEnabled(bool Value) {
  if (Value == FEnabled) return;
  FEnabled = Value;
  {
    std::lock_guard<std::mutex> Lock(FMutex);
    if (Value) {
      // Period 0 only stores the switch: no ticks come until a period is set.
      if (FInterval != 0) {
        FRunning = true;
        Restart();
      }
    } else {
      FRunning = false;
      Restart();
    }
  }
  FWake.notify_all();
}

uint32_t TSVATimer::Interval() const {
  std::lock_guard<std::mutex> Lock(FMutex);
  return FInterval;
}

void TSVATimer::SetInterval(uint32_t Value) {
  {
    std::lock_guard<std::mutex> Lock(FMutex);
    if (Value == FInterval) return;
  }
  const bool WasEnabled = FEnabled;
  SetEnabled(false);
  {
    std::lock_guard<std::mutex> Lock(FMutex);
    FInterval = Value;
  }
  if (WasEnabled) SetEnabled(true);
}

uint64_t TSVATimer::TicksHandedOver() const {
  std::lock_guard<std::mutex> Lock(FMutex);
  return FTicks;
}

void TSVATimer::Restart() { ++FGeneration; }

void TSVATimer::Execute() {
  std::unique_lock<std::mutex> Lock(FMutex);
  while (!FTerminated) {
    FClock.WaitUntil(FWake, Lock, TTimerClock::kNever, [this] { return FTerminated || (FRunning && FInterval != 0); });
    if (FTerminated) break;
    const uint64_t Generation = FGeneration;
    const int64_t Period = FInterval;
    int64_t Deadline = FClock.NowMs() + Period;
    auto Changed = [this, Generation] { return FTerminated || !FRunning || FGeneration != Generation; };
    while (!Changed()) {
      if (FClock.WaitUntil(FWake, Lock, Deadline, Changed)) break;
      // Hand the tick to the owner thread and wait until its event has run:
      // this is what keeps two events from ever overlapping.
      FTickPending = true;
      ++FTicks;
      Lock.unlock();
      QMetaObject::invokeMethod(
          this, [this] { RunTick(); }, Qt::QueuedConnection);
      Lock.lock();
      FWake.wait(Lock, [this] { return FTerminated || !FTickPending; });
      // Ticks that fell due while the event ran are merged into one late tick.
      Deadline += Period;
      const int64_t Now = FClock.NowMs();
      if (Deadline < Now) Deadline = Now;
    }
  }
}

void TSVATimer::RunTick() {
  if (FEnabled && FOnTimer && !FDestroying) {
    try {
      FOnTimer(this);
    } catch (...) {
      // A failing handler neither stops the timer nor reaches the worker.
    }
  }
  {
    std::lock_guard<std::mutex> Lock(FMutex);
    FTickPending = false;
  }
  FWake.notify_all();
}
