#include "app/input/PeriodicTimer.h"

#include <QMetaObject>

#include <chrono>

TSVATimer::TSVATimer(QObject* Owner) : QObject(Owner) {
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
  using Clock = std::chrono::steady_clock;
  std::unique_lock<std::mutex> Lock(FMutex);
  while (!FTerminated) {
    FWake.wait(Lock, [this] { return FTerminated || (FRunning && FInterval != 0); });
    if (FTerminated) break;
    const uint64_t Generation = FGeneration;
    const auto Period = std::chrono::milliseconds(FInterval);
    auto Deadline = Clock::now() + Period;
    auto Changed = [this, Generation] { return FTerminated || !FRunning || FGeneration != Generation; };
    while (!Changed()) {
      if (FWake.wait_until(Lock, Deadline, Changed)) break;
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
      const auto Now = Clock::now();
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
