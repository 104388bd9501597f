#pragma once
// The clock window's types: one radio item of its "Type" sub-menu each, in
// the sub-menu's order, with the item's caption, component name and hint,
// and whether the window keeps it hidden (and disabled) until a settings
// section checks it.

#include <array>
#include <cstddef>
#include <string>

enum class TClockType {
  TimeOfDay,
  ElapsedTime,
  SessionTime,
  TimeToGo,
  TTGatSF,
  CurrentTotalLaps,
  TeamCurrentTotalLaps,
  LapsToGo,
  TeamLapsToGo,
  GreenTime,
  YellowTime,
  RedTime,
  CountdownTo,
  CountDownFrom,
  PenaltyClock,
  GuaranteedGreenTime,
  Weather,
  BioMetric,
  CurrentFlagTime,
  PreviousFlagTime,
  LapTimer,
  LapCountDownTimer,
  BestLapCountdownTimer,
  TotalPasses,
  ManufacturerPoints,
  TrackCar,
  MostImproved,
  Fueling,
  EventName,
  TrackName,
  SessionName,
  Date,
  PitTimer,
  PitLaunchTimer,
};

constexpr size_t kClockTypeCount = 34;

struct TClockTypeItem {
  TClockType Type;
  const char* Caption;
  const char* Component;
  const char* Hint;
  bool Hidden;    // invisible and unchecked whenever the window is made or reloaded
  bool Disabled;  // and disabled as well
};

// Every type, in the sub-menu's order.
const std::array<TClockTypeItem, kClockTypeCount>& ClockTypeItems();
const TClockTypeItem& ClockTypeItem(TClockType Type);
// The type whose item has that component name; false when none has.
bool ClockTypeOfComponent(const std::string& Component, TClockType& Type);

// The lap timers size their font for "0:00"; "Weather" for its own text.
bool IsLapTimerType(TClockType Type);
// The types whose clocks are not kept in settings (their targets are
// moments of one session).
bool IsCountdownType(TClockType Type);
