#include "app/input/PeriodicTimer.h"
#include "QtTestApp.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>

namespace {

class SVATimerTest : public ::testing::Test {
 protected:
  void SetUp() override { EnsureQtApp(); }
};

TEST_F(SVATimerTest, StartsDisabledWithOneSecondPeriod) {
  TSVATimer Timer;
  EXPECT_FALSE(Timer.Enabled());
  EXPECT_EQ(Timer.Interval(), 1000u);
  int Calls = 0;
  Timer.SetOnTimer([&](TSVATimer*) { ++Calls; });
  PumpFor(150);
  EXPECT_EQ(Calls, 0);
}

TEST_F(SVATimerTest, EventRunsOnOwnerThreadWithTimerAsSender) {
  TSVATimer Timer;
  Timer.SetInterval(10);
  QThread* Seen = nullptr;
  TSVATimer* Sender = nullptr;
  Timer.SetOnTimer([&](TSVATimer* S) {
    Seen = QThread::currentThread();
    Sender = S;
  });
  Timer.SetEnabled(true);
  ASSERT_TRUE(PumpUntil([&] { return Seen != nullptr; }, 2000));
  EXPECT_EQ(Seen, QCoreApplication::instance()->thread());
  EXPECT_EQ(Sender, &Timer);
}

// Tick counts over a fixed run for the ways the switch and the period are set.
TEST_F(SVATimerTest, TickCountFollowsSwitchAndPeriod) {
  struct Case {
    const char* Name;
    uint32_t Interval;
    int Enables;   // how many times Enabled is set true
    int MinTicks;  // over a 400 ms run
    int MaxTicks;
  } Cases[] = {
      {"period 50", 50, 1, 4, 9},     {"enabled twice is one timer", 50, 2, 4, 9},
      {"period 20", 20, 1, 10, 21},   {"period 0 gives no ticks", 0, 1, 0, 0},
      {"never enabled", 20, 0, 0, 0},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    TSVATimer Timer;
    if (C.Interval != 1000) Timer.SetInterval(C.Interval);
    int Calls = 0;
    Timer.SetOnTimer([&](TSVATimer*) { ++Calls; });
    for (int I = 0; I < C.Enables; ++I) Timer.SetEnabled(true);
    PumpFor(400);
    EXPECT_GE(Calls, C.MinTicks);
    EXPECT_LE(Calls, C.MaxTicks);
  }
}

TEST_F(SVATimerTest, SlowEventsNeverOverlapAndMissedTicksMerge) {
  TSVATimer Timer;
  Timer.SetInterval(10);
  std::atomic<int> Inside{0};
  int MaxInside = 0;
  int Calls = 0;
  Timer.SetOnTimer([&](TSVATimer*) {
    MaxInside = std::max(MaxInside, ++Inside);
    ++Calls;
    // The event keeps the loop turning while it works, as a dispatch that
    // waits for the user does: a further tick must still not start inside it.
    PumpFor(60);
    --Inside;
  });
  Timer.SetEnabled(true);
  PumpFor(500);
  Timer.SetEnabled(false);
  EXPECT_EQ(MaxInside, 1);
  // 60 ms per event: about 8 events, not the 50 ticks that fell due.
  EXPECT_GE(Calls, 4);
  EXPECT_LE(Calls, 10);
}

TEST_F(SVATimerTest, PeriodChangeWhileEnabledAppliesToNextTicks) {
  TSVATimer Timer;
  Timer.SetInterval(200);
  int Calls = 0;
  Timer.SetOnTimer([&](TSVATimer*) { ++Calls; });
  Timer.SetEnabled(true);
  Timer.SetInterval(20);
  EXPECT_TRUE(Timer.Enabled());
  PumpFor(400);
  EXPECT_GE(Calls, 10);
}

TEST_F(SVATimerTest, PeriodSetWhileDisabledAppliesAtNextEnable) {
  TSVATimer Timer;
  int Calls = 0;
  Timer.SetOnTimer([&](TSVATimer*) { ++Calls; });
  Timer.SetInterval(20);
  PumpFor(100);
  EXPECT_EQ(Calls, 0);
  EXPECT_FALSE(Timer.Enabled());
  Timer.SetEnabled(true);
  PumpFor(300);
  EXPECT_GE(Calls, 6);
}

TEST_F(SVATimerTest, PeriodFromZeroStartsTicks) {
  TSVATimer Timer;
  Timer.SetInterval(0);
  int Calls = 0;
  Timer.SetOnTimer([&](TSVATimer*) { ++Calls; });
  Timer.SetEnabled(true);
  PumpFor(100);
  EXPECT_EQ(Calls, 0);
  Timer.SetInterval(20);
  PumpFor(300);
  EXPECT_GE(Calls, 5);
}

TEST_F(SVATimerTest, DisabledTimerDropsTickAlreadyQueued) {
  TSVATimer Timer;
  Timer.SetInterval(10);
  int Calls = 0;
  Timer.SetOnTimer([&](TSVATimer*) { ++Calls; });
  Timer.SetEnabled(true);
  QThread::msleep(50);  // a tick is now queued, not yet run
  Timer.SetEnabled(false);
  PumpFor(100);
  EXPECT_EQ(Calls, 0);
}

TEST_F(SVATimerTest, DestroyedTimerNeverCallsQueuedHandler) {
  auto Calls = std::make_shared<int>(0);
  {
    auto Timer = std::make_unique<TSVATimer>();
    Timer->SetInterval(5);
    Timer->SetOnTimer([Calls](TSVATimer*) { ++*Calls; });
    Timer->SetEnabled(true);
    QThread::msleep(40);  // a tick is queued on the owner thread
    Timer.reset();
  }
  PumpFor(100);
  EXPECT_EQ(*Calls, 0);
}

TEST_F(SVATimerTest, FailingHandlerDoesNotStopTicks) {
  TSVATimer Timer;
  Timer.SetInterval(10);
  int Calls = 0;
  Timer.SetOnTimer([&](TSVATimer*) {
    ++Calls;
    throw std::runtime_error("handler failed");
  });
  Timer.SetEnabled(true);
  EXPECT_TRUE(PumpUntil([&] { return Calls >= 5; }, 2000));
}

}  // namespace
