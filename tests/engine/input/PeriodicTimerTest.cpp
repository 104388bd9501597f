// The periodic timer on a clock the test moves: which ticks come, when, on
// which thread, and what a switch, a period change, a slow event, a failing
// handler or the timer's end does to them. The worker waits on the test's
// clock, so the counts are exact whatever the machine's load.
#include "engine/input/PeriodicTimer.h"
#include "QtTestApp.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace {

// A clock that moves only when Advance is called. It knows when the timer's
// worker has looked at the clock since the last move and waits again, so a
// test can tell "no tick came" from "no tick came yet".
class TManualClock : public TTimerClock {
 public:
  int64_t NowMs() override {
    std::lock_guard<std::mutex> L(FMutex);
    return FNow;
  }
  bool WaitUntil(std::condition_variable& Wake, std::unique_lock<std::mutex>& Lock, int64_t DeadlineMs,
                 const std::function<bool()>& Done) override {
    {
      std::lock_guard<std::mutex> L(FMutex);
      FWake = &Wake;
      FTimerMutex = Lock.mutex();
    }
    for (;;) {
      if (Done()) return true;
      {
        std::lock_guard<std::mutex> L(FMutex);
        if (FNow >= DeadlineMs) return false;
        FWaiting = true;
        FSeenMoves = FMoves;
      }
      Wake.wait(Lock);
      std::lock_guard<std::mutex> L(FMutex);
      FWaiting = false;
    }
  }

  // Moves the clock and wakes the worker (under its own lock, so the move
  // cannot slip between its look at the clock and its wait).
  void Advance(int64_t Ms) {
    std::condition_variable* Wake;
    std::mutex* TimerMutex;
    {
      std::lock_guard<std::mutex> L(FMutex);
      FNow += Ms;
      ++FMoves;
      Wake = FWake;
      TimerMutex = FTimerMutex;
    }
    if (TimerMutex) {
      std::lock_guard<std::mutex> L(*TimerMutex);
    }
    if (Wake) Wake->notify_all();
  }
  // Runs the main thread's events until the worker waits again after the
  // last move (the ticks it handed over meanwhile have run by then).
  bool Settle() {
    return PumpUntil(
        [this] {
          std::lock_guard<std::mutex> L(FMutex);
          return FWaiting && FSeenMoves == FMoves;
        },
        60000);
  }
  // Advance(0) and Settle: the worker has seen a change of the timer.
  bool Look() {
    Advance(0);
    return Settle();
  }
  // Moves the clock in steps of StepMs up to Ms, settling after each step.
  bool Run(int64_t Ms, int64_t StepMs = 10) {
    for (int64_t T = 0; T < Ms; T += StepMs) {
      Advance(StepMs);
      if (!Settle()) return false;
    }
    return true;
  }

 private:
  std::mutex FMutex;
  int64_t FNow = 0;
  uint64_t FMoves = 0;
  uint64_t FSeenMoves = 0;
  bool FWaiting = false;
  std::condition_variable* FWake = nullptr;
  std::mutex* FTimerMutex = nullptr;
};

// Waits, without running the main thread's events, until the worker has
// handed Count ticks over: they are queued and have not run.
bool QueuedTicks(const TSVATimer& Timer, uint64_t Count) {
  for (int I = 0; I < 60000 && Timer.TicksHandedOver() < Count; ++I)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return Timer.TicksHandedOver() == Count;
}

class SVATimerTest : public ::testing::Test {
 protected:
  void SetUp() override { EnsureQtApp(); }
  TManualClock Clock;  // outlives every timer of a test
};

TEST_F(SVATimerTest, StartsDisabledWithOneSecondPeriod) {
  TSVATimer Timer(nullptr, &Clock);
  EXPECT_FALSE(Timer.Enabled());
  EXPECT_EQ(Timer.Interval(), 1000u);
  int Calls = 0;
  Timer.SetOnTimer([&](TSVATimer*) { ++Calls; });
  ASSERT_TRUE(Clock.Run(5000, 500));
  EXPECT_EQ(Calls, 0);
  EXPECT_EQ(Timer.TicksHandedOver(), 0u);
}

TEST_F(SVATimerTest, EventRunsOnOwnerThreadWithTimerAsSender) {
  TSVATimer Timer(nullptr, &Clock);
  Timer.SetInterval(10);
  QThread* Seen = nullptr;
  TSVATimer* Sender = nullptr;
  Timer.SetOnTimer([&](TSVATimer* S) {
    Seen = QThread::currentThread();
    Sender = S;
  });
  Timer.SetEnabled(true);
  ASSERT_TRUE(Clock.Look());
  ASSERT_TRUE(Clock.Run(10));
  EXPECT_EQ(Seen, QCoreApplication::instance()->thread());
  EXPECT_EQ(Sender, &Timer);
}

// Tick counts over 400 ms of the clock for the ways the switch and the period
// are set: one tick per period, from the moment it is switched on.
TEST_F(SVATimerTest, TickCountFollowsSwitchAndPeriod) {
  struct Case {
    const char* Name;
    uint32_t Interval;
    int Enables;  // how many times Enabled is set true
    int Ticks;    // over 400 ms
  } Cases[] = {
      {"period 50", 50, 1, 8},          {"enabled twice is one timer", 50, 2, 8},
      {"period 20", 20, 1, 20},         {"period 30: the last period not yet over", 30, 1, 13},
      {"period 0 gives no ticks", 0, 1, 0}, {"never enabled", 20, 0, 0},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    TManualClock Own;
    TSVATimer Timer(nullptr, &Own);
    if (C.Interval != 1000) Timer.SetInterval(C.Interval);
    int Calls = 0;
    Timer.SetOnTimer([&](TSVATimer*) { ++Calls; });
    for (int I = 0; I < C.Enables; ++I) Timer.SetEnabled(true);
    ASSERT_TRUE(Own.Look());
    ASSERT_TRUE(Own.Run(400));
    EXPECT_EQ(Calls, C.Ticks);
  }
}

// An event that takes longer than the period (the clock moves 60 ms while it
// runs, and the loop turns inside it, as a dispatch that waits for the user
// lets it): no further tick starts inside it, and the ticks that fell due
// meanwhile are one late tick, not a burst.
TEST_F(SVATimerTest, SlowEventsNeverOverlapAndMissedTicksMerge) {
  TSVATimer Timer(nullptr, &Clock);
  Timer.SetInterval(10);
  std::atomic<int> Inside{0};
  int MaxInside = 0;
  int Calls = 0;
  int Slow = 3;  // the first three events are slow
  Timer.SetOnTimer([&](TSVATimer*) {
    MaxInside = std::max(MaxInside, ++Inside);
    ++Calls;
    if (Slow > 0) {
      --Slow;
      Clock.Advance(60);
      for (int I = 0; I < 200; ++I) QCoreApplication::processEvents();
    }
    --Inside;
  });
  Timer.SetEnabled(true);
  ASSERT_TRUE(Clock.Look());
  // At 10 the first event runs to 70; the merged late ticks at 70 and 130
  // run to 190, where one more (fast) tick follows; the next is due at 200.
  Clock.Advance(10);
  ASSERT_TRUE(Clock.Settle());
  EXPECT_EQ(MaxInside, 1);
  EXPECT_EQ(Calls, 4);
  ASSERT_TRUE(Clock.Run(10));
  EXPECT_EQ(Calls, 5);
  Timer.SetEnabled(false);
}

TEST_F(SVATimerTest, PeriodChangeWhileEnabledAppliesToNextTicks) {
  TSVATimer Timer(nullptr, &Clock);
  Timer.SetInterval(200);
  int Calls = 0;
  Timer.SetOnTimer([&](TSVATimer*) { ++Calls; });
  Timer.SetEnabled(true);
  Timer.SetInterval(20);
  EXPECT_TRUE(Timer.Enabled());
  ASSERT_TRUE(Clock.Look());
  ASSERT_TRUE(Clock.Run(200));
  EXPECT_EQ(Calls, 10);
}

TEST_F(SVATimerTest, PeriodSetWhileDisabledAppliesAtNextEnable) {
  TSVATimer Timer(nullptr, &Clock);
  int Calls = 0;
  Timer.SetOnTimer([&](TSVATimer*) { ++Calls; });
  Timer.SetInterval(20);
  ASSERT_TRUE(Clock.Look());
  ASSERT_TRUE(Clock.Run(100));
  EXPECT_EQ(Calls, 0);
  EXPECT_FALSE(Timer.Enabled());
  Timer.SetEnabled(true);
  ASSERT_TRUE(Clock.Look());
  ASSERT_TRUE(Clock.Run(300));
  EXPECT_EQ(Calls, 15);
}

TEST_F(SVATimerTest, PeriodFromZeroStartsTicks) {
  TSVATimer Timer(nullptr, &Clock);
  Timer.SetInterval(0);
  int Calls = 0;
  Timer.SetOnTimer([&](TSVATimer*) { ++Calls; });
  Timer.SetEnabled(true);
  ASSERT_TRUE(Clock.Look());
  ASSERT_TRUE(Clock.Run(100));
  EXPECT_EQ(Calls, 0);
  Timer.SetInterval(20);
  ASSERT_TRUE(Clock.Look());
  ASSERT_TRUE(Clock.Run(300));
  EXPECT_EQ(Calls, 15);
}

TEST_F(SVATimerTest, DisabledTimerDropsTickAlreadyQueued) {
  TSVATimer Timer(nullptr, &Clock);
  Timer.SetInterval(10);
  int Calls = 0;
  Timer.SetOnTimer([&](TSVATimer*) { ++Calls; });
  Timer.SetEnabled(true);
  ASSERT_TRUE(Clock.Look());
  Clock.Advance(10);
  ASSERT_TRUE(QueuedTicks(Timer, 1));  // handed over, not yet run
  Timer.SetEnabled(false);
  ASSERT_TRUE(Clock.Settle());
  EXPECT_EQ(Calls, 0);
  ASSERT_TRUE(Clock.Run(100));
  EXPECT_EQ(Calls, 0);
  EXPECT_EQ(Timer.TicksHandedOver(), 1u);
}

TEST_F(SVATimerTest, DestroyedTimerNeverCallsQueuedHandler) {
  auto Calls = std::make_shared<int>(0);
  {
    auto Timer = std::make_unique<TSVATimer>(nullptr, &Clock);
    Timer->SetInterval(5);
    Timer->SetOnTimer([Calls](TSVATimer*) { ++*Calls; });
    Timer->SetEnabled(true);
    ASSERT_TRUE(Clock.Look());
    Clock.Advance(5);
    ASSERT_TRUE(QueuedTicks(*Timer, 1));  // a tick is queued on the owner thread
    Timer.reset();
  }
  // Posted events are delivered by the first turn of the loop.
  for (int I = 0; I < 10; ++I) QCoreApplication::processEvents();
  EXPECT_EQ(*Calls, 0);
}

TEST_F(SVATimerTest, FailingHandlerDoesNotStopTicks) {
  TSVATimer Timer(nullptr, &Clock);
  Timer.SetInterval(10);
  int Calls = 0;
  Timer.SetOnTimer([&](TSVATimer*) {
    ++Calls;
    throw std::runtime_error("handler failed");
  });
  Timer.SetEnabled(true);
  ASSERT_TRUE(Clock.Look());
  ASSERT_TRUE(Clock.Run(50));
  EXPECT_EQ(Calls, 5);
}

// The steady clock the timers use by default ticks too.
TEST_F(SVATimerTest, TheSteadyClockTicks) {
  TSVATimer Timer;
  Timer.SetInterval(10);
  int Calls = 0;
  Timer.SetOnTimer([&](TSVATimer*) { ++Calls; });
  Timer.SetEnabled(true);
  EXPECT_TRUE(PumpUntil([&] { return Calls >= 3; }, 60000));
}

}  // namespace
