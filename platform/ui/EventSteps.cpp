/*
 * Pause() compares the time since the last turn ended with FStepMs and, once that is reached, runs
 * BeforeTurn and then the pending events.
 */
#include "platform/ui/EventSteps.h"

#include <QCoreApplication>

#include <chrono>
#include <utility>

TEventSteps::TEventSteps(int64_t StepMs, std::function<int64_t()> Clock)
    : FStepMs(StepMs), FClock(std::move(Clock)) {}

int64_t TEventSteps::Now() const {
  if (FClock) return FClock();
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

bool TEventSteps::Pause() {
  const int64_t At = Now();
  // Before the first turn FStepStart is no real time, so FTurns lets that call through.
  if (FTurns > 0 && At - FStepStart < FStepMs) return false;
  ++FTurns;
  if (BeforeTurn) BeforeTurn();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  // The next step's time starts after the events, which are not the work's.
  FStepStart = Now();
  return true;
}
