/*
 * Turns the texts of the post-pit boxes into model values and back, and keeps boxes that depend on
 * one another in step. Showing the window fills the boxes from the model; leaving a box recomputes
 * its partners from the one that was left; applying converts the fuel figures and writes them to
 * the live car and the economy file. The boxes hold the shown unit, while the economy arithmetic
 * runs in miles, gallons and mpg. A quiet read that fails leaves the dependent boxes as they are,
 * whereas the complaining read shows an error and makes the caller stop.
 */
#include "windows/pitwall/core/PostPitCar.h"

#include <mutex>

#include "common/Numeric.h"
#include "common/StringHelpers.h"
#include "model/CompetitorRecords.h"
#include "model/Competitors.h"
#include "model/FeedBuffer.h"
#include "model/LiveCars.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "model/Settings.h"
#include "model/TeamCars.h"
#include "platform/ini/IniFile.h"
#include "platform/prompts/UserPrompts.h"
#include "windows/pitwall/core/FuelEconomy.h"

namespace {

using TModelLock = std::lock_guard<std::recursive_mutex>;
using PF = TPostPitField;

TFuelUnits PostPitUnits() { return TFuelUnits{LiveSession.Metric}; }
// A session without a positive factor counts as 1, so the divisions by it cannot meet zero.
int32_t PostPitTimeFactor() { return LiveSession.TimeFactor > 0 ? LiveSession.TimeFactor : 1; }
std::string Fixed(double v) { return FuelFixedText(v, 12, 3); }

bool Read(const TPostPitCar& W, PF Field, double& V) { return TryReadFuelNumber(W[Field], V); }

// The unguarded conversions of the window: the platform's conversion error.
bool ReadOrComplain(const TPostPitCar& W, PF Field, double& V, IUserPrompts& Prompts) {
  if (Read(W, Field, V)) return true;
  Prompts.ShowMessage("'" + W[Field] + "' is not a valid floating point value", TMessageKind::Error);
  return false;
}

// The part below one time unit is cut off, not rounded: 12.5 s gives 12500 at factor 1 and 125000
// at factor 10.
int32_t TimeFromSeconds(double Seconds) { return int32_t(Trunc(Seconds * 1000.0 * PostPitTimeFactor())); }

// time + range into the end box, range = end - time into the range box.
void SumInto(TPostPitCar& W, PF Time, PF Range, PF End) {
  double t = 0, r = 0;
  // Both boxes must read as numbers; while one is half typed, the end box keeps its last text.
  if (Read(W, Time, t) && Read(W, Range, r)) W[End] = FuelGeneralText(t + r);
}
void DifferenceInto(TPostPitCar& W, PF Time, PF Range, PF End) {
  double t = 0, e = 0;
  if (Read(W, Time, t) && Read(W, End, e)) W[Range] = FuelGeneralText(e - t);
}

}  // namespace

std::string TeamCarsWithFirst(std::string_view List, std::string_view Number) {
  const std::string n = Trim(Number);
  // The blanks on both sides make the number match only as a whole entry, so 12 is not found
  // inside 112. For "5,12,7" and 12, " 5 12 7 " becomes " 5 7 " and 12 is then put in front.
  std::string blanks = " " + std::string(List) + " ";
  for (char& ch : blanks)
    if (ch == ',') ch = ' ';
  if (!n.empty()) {
    const std::string token = " " + n + " ";
    if (const size_t at = blanks.find(token); at != std::string::npos) blanks.replace(at, token.size(), " ");
  }
  return NormaliseTeamCars(n + "," + NormaliseTeamCars(blanks));
}

void PostPitFormShow(TPostPitCar& W, IUserPrompts& Prompts) {
  {
    TModelLock lock(FeedBufferLock);
    W[PF::PostPitCar] = TeamCarInfo.Number;
    W[PF::PostPitStart] = FuelGeneralText(double(PitStopTime) / 1000.0 / PostPitTimeFactor());
    W[PF::PostPitRange] = FuelGeneralText(double(PitStopRange) / 1000.0 / PostPitTimeFactor());
    // A car chosen earlier is kept; only an empty box or the initial text falls back to the team
    // car.
    if (W[PF::CarNumber].empty() || W[PF::CarNumber] == "Select Car") W[PF::CarNumber] = TeamCarInfo.Number;
  }
  SumInto(W, PF::PostPitStart, PF::PostPitRange, PF::PostPitEnd);
  const bool metric = LiveSession.Metric;
  W.labMPG = metric ? "L/100Km" : "mpg";
  W.labGPL = metric ? "L/Lap" : "gal/Lap";
  W.labLPT = "Laps/Tank";
  PostPitSelectCar(W, Prompts);
}

std::string PostPitUpdateSettings(TPostPitCar& W, TPostPitField Sender) {
  double v = 0;
  switch (Sender) {
    case PF::PostPitStart:
    case PF::PostPitRange:
      // A text that is no number changes neither the model's marker time nor the end box.
      if (!Read(W, Sender, v)) break;
      {
        TModelLock lock(FeedBufferLock);
        (Sender == PF::PostPitStart ? PitStopTime : PitStopRange) = TimeFromSeconds(v);
      }
      SumInto(W, PF::PostPitStart, PF::PostPitRange, PF::PostPitEnd);
      break;
    case PF::PostPitEnd:
      // An edited end moves the range and not the start: start 10 and end 25 give range 15.
      DifferenceInto(W, PF::PostPitStart, PF::PostPitRange, PF::PostPitEnd);
      break;
    case PF::PostPit2Start:
    case PF::PostPit2Range:
      SumInto(W, PF::PostPit2Start, PF::PostPit2Range, PF::PostPit2End);
      break;
    case PF::PostPit2End:
      DifferenceInto(W, PF::PostPit2Start, PF::PostPit2Range, PF::PostPit2End);
      break;
    case PF::PostPitCar: {
      TModelLock lock(FeedBufferLock);
      // The new list is only returned; the model's own list stays as it is until the caller hands
      // the result on.
      return TeamCarsWithFirst(TeamCarNumbers, W[PF::PostPitCar]);
    }
    default:
      break;
  }
  return {};
}

std::vector<std::string> PostPitCarNumbers() {
  TModelLock lock(FeedBufferLock);
  std::vector<std::string> numbers;
  numbers.reserve(LiveCompetitors.size());
  for (const TCompetitorInfo& c : LiveCompetitors) numbers.push_back(c.Number);
  return numbers;
}

void PostPitSelectCar(TPostPitCar& W, IUserPrompts& Prompts) {
  const TFuelUnits u = PostPitUnits();
  {
    TModelLock lock(FeedBufferLock);
    const int32_t index = FindCompetitor(W[PF::CarNumber]);
    if (index < 0) return;
    const TCompetitorInfo& car = LiveCompetitors[size_t(index)];
    W[PF::CustomFuelCapacity] = Fixed(u.FuelShown(car.FuelCapacity));
    // The fuel used belongs to the car's current lap, whose entry may not exist yet; the box then
    // keeps its former text.
    if (car.Laps >= 0 && size_t(car.Laps) < car.LapTimes.size())
      W[PF::CustomFuelUsed] = Fixed(u.FuelShown(car.LapTimes[size_t(car.Laps)].FuelUsed));
    W[PF::CustomGreenEconomy] = Fixed(u.EconomyShown(car.FuelEconomyGreen));
    W[PF::CustomYellowEconomy] = Fixed(u.EconomyShown(car.FuelEconomyYellow));
  }
  double capacity = 0, used = 0;
  if (Read(W, PF::CustomFuelCapacity, capacity) && Read(W, PF::CustomFuelUsed, used))
    W[PF::CustomFuelAvailable] = Fixed(capacity - used);
  // The two economy boxes were just filled, so they serve as senders here and the per-lap and
  // per-tank boxes of both flags follow from them.
  setCustomGreenEconomy(W, PF::CustomGreenEconomy, Prompts);
  setCustomGreenEconomy(W, PF::CustomYellowEconomy, Prompts);
}

bool SetCustomFuelAvailable(TPostPitCar& W, TPostPitField Sender, IUserPrompts& Prompts) {
  double capacity = 0;
  if (!ReadOrComplain(W, PF::CustomFuelCapacity, capacity, Prompts)) return false;
  if (Sender == PF::CustomFuelAvailable) {
    double available = 0;
    if (!ReadOrComplain(W, PF::CustomFuelAvailable, available, Prompts)) return false;
    W[PF::CustomFuelUsed] = Fixed(capacity - available);
  } else {
    double used = 0;
    if (!ReadOrComplain(W, PF::CustomFuelUsed, used, Prompts)) return false;
    W[PF::CustomFuelAvailable] = Fixed(capacity - used);
  }
  return true;
}

void setCustomGreenEconomy(TPostPitCar& W, TPostPitField Sender, IUserPrompts& Prompts) {
  const TFuelUnits u = PostPitUnits();
  double shownCapacity = 0;
  if (!Read(W, PF::CustomFuelCapacity, shownCapacity)) {
    Prompts.ShowMessage("Enter Fuel Capacity.");
    return;
  }
  // Any sender outside the green three is worked out as yellow, so one routine serves both flags.
  const bool green =
      Sender == PF::CustomGreenEconomy || Sender == PF::CustomGreenPerLap || Sender == PF::CustomGreenPerTank;
  const PF economyBox = green ? PF::CustomGreenEconomy : PF::CustomYellowEconomy;
  const PF perLapBox = green ? PF::CustomGreenPerLap : PF::CustomYellowPerLap;
  const PF perTankBox = green ? PF::CustomGreenPerTank : PF::CustomYellowPerTank;
  // With a tank C of 20 gallons and a track L of 2.5 miles, 5 mpg gives 2.5 / 5 = 0.5 gallons per
  // lap and 20 / 0.5 = 40 laps per tank. The other two branches run the same sums backwards.
  const double C = u.FuelInside(shownCapacity);
  double L = 0;
  {
    TModelLock lock(FeedBufferLock);
    L = TrackData.Length;
  }
  double v = 0;
  if (!Read(W, Sender, v)) return;
  if (Sender == economyBox) {
    if (!(v > 0)) return;
    const double E = u.EconomyInside(v);
    if (u.Metric && green) Prompts.ShowMessage(W[Sender] + "L/100Km=" + Fixed(E) + "mpg");
    if (E == 0) return;
    W[perLapBox] = Fixed(u.FuelShown(L / E));
    // Without a track length the fuel per lap is 0 and would be a divisor here, so the per-tank
    // box is left alone.
    if (L != 0) W[perTankBox] = Fixed(C / (L / E));
  } else if (Sender == perLapBox) {
    if (!(v > 0)) return;
    const double p = u.FuelInside(v);
    W[economyBox] = Fixed(u.EconomyShown(L / p));
    W[perTankBox] = Fixed(C / p);
  } else if (Sender == perTankBox) {
    // Both values are divisors in this branch or the next line's sums, so a zero in either leaves
    // the partner boxes unchanged.
    if (v == 0 || C == 0) return;
    W[economyBox] = Fixed(u.EconomyShown(L * v / C));
    W[perLapBox] = Fixed(u.FuelShown(C / v));
  }
}

bool PostPitApply(TPostPitCar& W, IUserPrompts& Prompts) {
  for (PF f : {PF::CustomFuelCapacity, PF::CustomFuelUsed, PF::CustomGreenEconomy, PF::CustomYellowEconomy})
    if (W[f].empty()) W[f] = FuelFixedText(0, 3, 2);
  const TFuelUnits u = PostPitUnits();
  double capacity = 0, used = 0, green = 0, yellow = 0;
  {
    // The car is looked for before the numbers are read, so with no car chosen the call fails
    // without a conversion message.
    TModelLock lock(FeedBufferLock);
    if (FindCompetitor(W[PF::CarNumber]) < 0) return false;
  }
  if (!ReadOrComplain(W, PF::CustomFuelCapacity, capacity, Prompts) ||
      !ReadOrComplain(W, PF::CustomFuelUsed, used, Prompts) ||
      !ReadOrComplain(W, PF::CustomGreenEconomy, green, Prompts) ||
      !ReadOrComplain(W, PF::CustomYellowEconomy, yellow, Prompts))
    return false;
  // The lock was free while the boxes were read and messages could be open, so the car is looked
  // up again; the earlier index could have gone stale.
  TModelLock lock(FeedBufferLock);
  const int32_t index = FindCompetitor(W[PF::CarNumber]);
  if (index < 0) return false;
  TCompetitorInfo& car = LiveCompetitors[size_t(index)];
  car.FuelCapacity = u.FuelInside(capacity);
  if (car.Laps >= 0 && size_t(car.Laps) < car.LapTimes.size())
    car.LapTimes[size_t(car.Laps)].FuelUsed = u.FuelInside(used);
  car.FuelEconomyGreen = u.EconomyInside(green);
  car.FuelEconomyYellow = u.EconomyInside(yellow);
  // The page refill that follows reads every car's own section back into
  // the car; written first, the section holds what was applied.
  IniFile ini(FuelEconomyFilePath());
  const std::string section = FuelEconomySection(car.Number);
  // The section gets the converted values from the car, not the box texts, so the file does not
  // depend on the unit shown.
  ini.WriteString(section, "Green", FuelGeneralText(car.FuelEconomyGreen));
  ini.WriteString(section, "Yellow", FuelGeneralText(car.FuelEconomyYellow));
  ini.WriteString(section, "Capacity", FuelGeneralText(car.FuelCapacity));
  ini.UpdateFile();
  return true;
}
