#pragma once
// Long work on the main thread in steps: the work calls Pause() between its
// pieces, and once a step's time is up (and at the first call) the event
// loop gets its turn, so windows repaint, timers fire and a click reaches
// an abort button. A step is StepMs of work; the clock (milliseconds) can
// be given, by default the steady clock.
//
//   TEventSteps Steps;
//   for (...) { Piece(); if (Steps.Pause()) ...the events have run... }

#include <cstdint>
#include <functional>

class TEventSteps {
 public:
  static constexpr int64_t kStepMs = 10;
  explicit TEventSteps(int64_t StepMs = kStepMs, std::function<int64_t()> Clock = {});
  // Runs the pending events when a step is over; true when they ran.
  bool Pause();
  // How often the events have run.
  int Turns() const { return FTurns; }
  // Runs before the events, at each turn (the newest progress text shown).
  std::function<void()> BeforeTurn;

 private:
  int64_t Now() const;
  int64_t FStepMs;
  std::function<int64_t()> FClock;
  int64_t FStepStart = 0;
  int FTurns = 0;
};
