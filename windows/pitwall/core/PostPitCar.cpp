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
using F = TPostPitField;

TFuelUnits Units() { return TFuelUnits{LiveSession.Metric}; }
int32_t TimeFactor() { return LiveSession.TimeFactor > 0 ? LiveSession.TimeFactor : 1; }
std::string Fixed(double v) { return FuelFixedText(v, 12, 3); }

bool Read(const TPostPitCar& W, F Field, double& V) { return TryReadFuelNumber(W[Field], V); }

// The unguarded conversions of the window: the platform's conversion error.
bool ReadOrComplain(const TPostPitCar& W, F Field, double& V, IUserPrompts& Prompts) {
  if (Read(W, Field, V)) return true;
  Prompts.ShowMessage("'" + W[Field] + "' is not a valid floating point value", TMessageKind::Error);
  return false;
}

int32_t TimeFromSeconds(double Seconds) { return int32_t(Trunc(Seconds * 1000.0 * TimeFactor())); }

// time + range into the end box, range = end - time into the range box.
void SumInto(TPostPitCar& W, F Time, F Range, F End) {
  double t = 0, r = 0;
  if (Read(W, Time, t) && Read(W, Range, r)) W[End] = FuelGeneralText(t + r);
}
void DifferenceInto(TPostPitCar& W, F Time, F Range, F End) {
  double t = 0, e = 0;
  if (Read(W, Time, t) && Read(W, End, e)) W[Range] = FuelGeneralText(e - t);
}

}  // namespace

std::string TeamCarsWithFirst(std::string_view List, std::string_view Number) {
  const std::string n = Trim(Number);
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
    W[F::PostPitCar] = TeamCarInfo.Number;
    W[F::PostPitStart] = FuelGeneralText(double(PitStopTime) / 1000.0 / TimeFactor());
    W[F::PostPitRange] = FuelGeneralText(double(PitStopRange) / 1000.0 / TimeFactor());
    if (W[F::CarNumber].empty() || W[F::CarNumber] == "Select Car") W[F::CarNumber] = TeamCarInfo.Number;
  }
  SumInto(W, F::PostPitStart, F::PostPitRange, F::PostPitEnd);
  const bool metric = LiveSession.Metric;
  W.labMPG = metric ? "L/100Km" : "mpg";
  W.labGPL = metric ? "L/Lap" : "gal/Lap";
  W.labLPT = "Laps/Tank";
  PostPitSelectCar(W, Prompts);
}

std::string PostPitUpdateSettings(TPostPitCar& W, TPostPitField Sender) {
  double v = 0;
  switch (Sender) {
    case F::PostPitStart:
    case F::PostPitRange:
      if (!Read(W, Sender, v)) break;
      {
        TModelLock lock(FeedBufferLock);
        (Sender == F::PostPitStart ? PitStopTime : PitStopRange) = TimeFromSeconds(v);
      }
      SumInto(W, F::PostPitStart, F::PostPitRange, F::PostPitEnd);
      break;
    case F::PostPitEnd:
      DifferenceInto(W, F::PostPitStart, F::PostPitRange, F::PostPitEnd);
      break;
    case F::PostPit2Start:
    case F::PostPit2Range:
      SumInto(W, F::PostPit2Start, F::PostPit2Range, F::PostPit2End);
      break;
    case F::PostPit2End:
      DifferenceInto(W, F::PostPit2Start, F::PostPit2Range, F::PostPit2End);
      break;
    case F::PostPitCar: {
      TModelLock lock(FeedBufferLock);
      return TeamCarsWithFirst(TeamCarNumbers, W[F::PostPitCar]);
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
  const TFuelUnits u = Units();
  {
    TModelLock lock(FeedBufferLock);
    const int32_t index = FindCompetitor(W[F::CarNumber]);
    if (index < 0) return;
    const TCompetitorInfo& car = LiveCompetitors[size_t(index)];
    W[F::CustomFuelCapacity] = Fixed(u.FuelShown(car.FuelCapacity));
    if (car.Laps >= 0 && size_t(car.Laps) < car.LapTimes.size())
      W[F::CustomFuelUsed] = Fixed(u.FuelShown(car.LapTimes[size_t(car.Laps)].FuelUsed));
    W[F::CustomGreenEconomy] = Fixed(u.EconomyShown(car.FuelEconomyGreen));
    W[F::CustomYellowEconomy] = Fixed(u.EconomyShown(car.FuelEconomyYellow));
  }
  double capacity = 0, used = 0;
  if (Read(W, F::CustomFuelCapacity, capacity) && Read(W, F::CustomFuelUsed, used))
    W[F::CustomFuelAvailable] = Fixed(capacity - used);
  setCustomGreenEconomy(W, F::CustomGreenEconomy, Prompts);
  setCustomGreenEconomy(W, F::CustomYellowEconomy, Prompts);
}

bool SetCustomFuelAvailable(TPostPitCar& W, TPostPitField Sender, IUserPrompts& Prompts) {
  double capacity = 0;
  if (!ReadOrComplain(W, F::CustomFuelCapacity, capacity, Prompts)) return false;
  if (Sender == F::CustomFuelAvailable) {
    double available = 0;
    if (!ReadOrComplain(W, F::CustomFuelAvailable, available, Prompts)) return false;
    W[F::CustomFuelUsed] = Fixed(capacity - available);
  } else {
    double used = 0;
    if (!ReadOrComplain(W, F::CustomFuelUsed, used, Prompts)) return false;
    W[F::CustomFuelAvailable] = Fixed(capacity - used);
  }
  return true;
}

void setCustomGreenEconomy(TPostPitCar& W, TPostPitField Sender, IUserPrompts& Prompts) {
  const TFuelUnits u = Units();
  double shownCapacity = 0;
  if (!Read(W, F::CustomFuelCapacity, shownCapacity)) {
    Prompts.ShowMessage("Enter Fuel Capacity.");
    return;
  }
  const bool green =
      Sender == F::CustomGreenEconomy || Sender == F::CustomGreenPerLap || Sender == F::CustomGreenPerTank;
  const F economyBox = green ? F::CustomGreenEconomy : F::CustomYellowEconomy;
  const F perLapBox = green ? F::CustomGreenPerLap : F::CustomYellowPerLap;
  const F perTankBox = green ? F::CustomGreenPerTank : F::CustomYellowPerTank;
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
    if (L != 0) W[perTankBox] = Fixed(C / (L / E));
  } else if (Sender == perLapBox) {
    if (!(v > 0)) return;
    const double p = u.FuelInside(v);
    W[economyBox] = Fixed(u.EconomyShown(L / p));
    W[perTankBox] = Fixed(C / p);
  } else if (Sender == perTankBox) {
    if (v == 0 || C == 0) return;
    W[economyBox] = Fixed(u.EconomyShown(L * v / C));
    W[perLapBox] = Fixed(u.FuelShown(C / v));
  }
}

bool PostPitApply(TPostPitCar& W, IUserPrompts& Prompts) {
  for (F f : {F::CustomFuelCapacity, F::CustomFuelUsed, F::CustomGreenEconomy, F::CustomYellowEconomy})
    if (W[f].empty()) W[f] = FuelFixedText(0, 3, 2);
  const TFuelUnits u = Units();
  double capacity = 0, used = 0, green = 0, yellow = 0;
  {
    TModelLock lock(FeedBufferLock);
    if (FindCompetitor(W[F::CarNumber]) < 0) return false;
  }
  if (!ReadOrComplain(W, F::CustomFuelCapacity, capacity, Prompts) ||
      !ReadOrComplain(W, F::CustomFuelUsed, used, Prompts) ||
      !ReadOrComplain(W, F::CustomGreenEconomy, green, Prompts) ||
      !ReadOrComplain(W, F::CustomYellowEconomy, yellow, Prompts))
    return false;
  TModelLock lock(FeedBufferLock);
  const int32_t index = FindCompetitor(W[F::CarNumber]);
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
  ini.WriteString(section, "Green", FuelGeneralText(car.FuelEconomyGreen));
  ini.WriteString(section, "Yellow", FuelGeneralText(car.FuelEconomyYellow));
  ini.WriteString(section, "Capacity", FuelGeneralText(car.FuelCapacity));
  ini.UpdateFile();
  return true;
}
