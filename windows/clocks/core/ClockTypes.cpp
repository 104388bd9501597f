/*
 * Ties each clock type to its menu caption, component name, hint and starting state through one
 * constant table. ClockTypeItem goes from type to row by using the enum value as the index, and
 * ClockTypeOfComponent goes back from a component name to the type by scanning the rows. The rows
 * must therefore stand in the order of the enum. The two predicates at the end group types by name
 * and do not read the table.
 */
#include "windows/clocks/core/ClockTypes.h"

const std::array<TClockTypeItem, kClockTypeCount>& ClockTypeItems() {
  using T = TClockType;
  // Built on the first call and kept until the program ends, so references to its rows may be
  // held. A row too many does not compile, but a missing one leaves a last row with null texts,
  // which the name comparison in ClockTypeOfComponent cannot take.
  static const std::array<TClockTypeItem, kClockTypeCount> Items = {{
      {T::TimeOfDay, "Time Of Day", "mnuTimeOfDay", "", false, false},
      {T::ElapsedTime, "Elapsed Time", "mnuElapsedTime", "", false, false},
      {T::SessionTime, "Session Time", "mnuSessionTime", "Time since session started", false, false},
      {T::TimeToGo, "Time To Go", "mnuTimeToGo", "", false, false},
      {T::TTGatSF, "TTG @ SF", "mnuTTGatSF", "", false, false},
      {T::CurrentTotalLaps, "Current/Total Laps", "mnuCurrentTotalLaps", "", false, false},
      {T::TeamCurrentTotalLaps, "Team Current/Total Laps", "mnuTeamCurrentTotalLaps", "", false, false},
      {T::LapsToGo, "Laps To Go", "mnuLapsToGo", "", false, false},
      {T::TeamLapsToGo, "Team Laps To Go", "mnuTeamLapsToGo", "", false, false},
      {T::GreenTime, "Green", "mnuGreenTime", "", false, false},
      {T::YellowTime, "Yellow", "mnuYellowTime", "", false, false},
      {T::RedTime, "Red", "mnuRedTime", "", false, false},
      {T::CountdownTo, "Countdown to ...", "mnuCountdownTo", "", false, false},
      {T::CountDownFrom, "Count Down from ...", "mnuCountDownFrom", "", false, false},
      {T::PenaltyClock, "Penalty", "mnuPenaltyClock", "", false, false},
      {T::GuaranteedGreenTime, "Guaranteed Green Time", "mnuGuaranteedGreenTime", "", false, false},
      {T::Weather, "Weather", "mnuWeather", "", false, false},
      {T::BioMetric, "BioMetric", "mnuBioMetric", "", true, false},
      {T::CurrentFlagTime, "Current Flag Time", "mnuCurrentFlagTime", "", false, false},
      {T::PreviousFlagTime, "Previous Flag Time", "mnuPreviousFlagTime", "", false, false},
      {T::LapTimer, "Lap Timer", "mnuLapTimer", "", false, false},
      {T::LapCountDownTimer, "P1 Lap Countdown Timer", "mnuLapCountDownTimer", "", false, false},
      {T::BestLapCountdownTimer, "Best Lap Countdown Timer", "mnuBestLapCountdownTimer", "", false, false},
      {T::TotalPasses, "Total Passes", "mnuTotalPasses", "Total Passes in Race", true, true},
      {T::ManufacturerPoints, "Manufacturer Points", "mnuManufacturerPoints", "", true, true},
      {T::TrackCar, "Track Car", "mnuTrackCar", "", false, false},
      {T::MostImproved, "Most Improved", "mnuMostImproved", "", false, false},
      {T::Fueling, "Fueling", "mnuFueling", "", false, false},
      {T::EventName, "Event Name", "mnuEventName", "", false, false},
      {T::TrackName, "Track Name", "mnuTrackName", "", false, false},
      {T::SessionName, "Session Name", "mnuSessionName", "", false, false},
      {T::Date, "Date", "mnuDate", "", false, false},
      {T::PitTimer, "Pit Timer", "mnuPitTimer", "Pit Lane Time for Team Car", false, false},
      {T::PitLaunchTimer, "Pit Launch Timer", "mnuPitLaunchTimer", "Time to leave pit box", false, false},
  }};
  return Items;
}

// No range check is made. TimeToGo, for example, has the value 3 and picks the fourth row,
// "mnuTimeToGo".
const TClockTypeItem& ClockTypeItem(TClockType Type) { return ClockTypeItems()[static_cast<size_t>(Type)]; }

// The comparison is exact, including case. When no row matches, Type keeps the value the caller
// gave it.
bool ClockTypeOfComponent(const std::string& Component, TClockType& Type) {
  for (const TClockTypeItem& I : ClockTypeItems())
    if (Component == I.Component) {
      Type = I.Type;
      return true;
    }
  return false;
}

bool IsLapTimerType(TClockType Type) {
  return Type == TClockType::LapTimer || Type == TClockType::LapCountDownTimer ||
         Type == TClockType::BestLapCountdownTimer;
}

// The lap countdown timers are left out in spite of their names; they belong to IsLapTimerType.
bool IsCountdownType(TClockType Type) {
  return Type == TClockType::CountdownTo || Type == TClockType::CountDownFrom || Type == TClockType::PenaltyClock;
}
