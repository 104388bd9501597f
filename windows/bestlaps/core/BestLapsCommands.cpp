#include "windows/bestlaps/core/BestLapsCommands.h"

#include <utility>

#include "model/CompetitorRecords.h"
#include "model/LapValidity.h"
#include "model/LiveCars.h"
#include "model/LiveSessionRecord.h"
#include "model/Orders.h"

namespace {

TCompetitorInfo* CarAt(int32_t Car) {
  return Car >= 0 && static_cast<size_t>(Car) < LiveCompetitors.size() ? &LiveCompetitors[static_cast<size_t>(Car)]
                                                                        : nullptr;
}

// One hour in the live session's time units.
int64_t OneHour() { return static_cast<int64_t>(3600000.0 * (LiveSession.TimeFactor > 0 ? LiveSession.TimeFactor : 1)); }

// The best lap found again from lap 1 on among the laps Counts accepts (the
// earliest of equal times stays).
template <class TCounts>
void FindBestLap(TCompetitorInfo& C, TCounts Counts) {
  C.FastLap = 0;
  C.FastTime = OneHour();
  for (size_t L = 1; L < C.LapTimes.size(); ++L) {
    const TLapTimes& Lap = std::as_const(C.LapTimes)[L];
    if (Counts(Lap) && Lap.LapTime > 0 && Lap.LapTime < C.FastTime) {
      C.FastLap = static_cast<int32_t>(L);
      C.FastTime = Lap.LapTime;
    }
  }
  C.BestLap = static_cast<size_t>(C.FastLap) < C.LapTimes.size() ? std::as_const(C.LapTimes)[static_cast<size_t>(C.FastLap)]
                                                                  : TLapTimes();
}

void RebuildOrders() {
  if (LiveSession.RunType != "R")
    BuildOverallScoreboard();
  else
    BuildBestLapScoreboard();
}

// "P" when the car passed through the pit section on the lap, else "T".
std::string PlainStatus(const TCompetitorInfo& C, int32_t Lap) {
  for (const TSectionTimes& S : C.PitStopList)
    if (S.Lap == Lap) return "P";
  return "T";
}

}  // namespace

int32_t OfferedLap(const TCompetitorInfo& Car, bool TowFilter) {
  const int32_t L = TowFilter ? Car.NonTowFastLap : Car.FastLap;
  return L >= 0 && static_cast<size_t>(L) < Car.LapTimes.size() ? L : -1;
}

std::string InvalidateQuestion(int32_t Lap, const std::string& Number) {
  return "Invalidate Lap #" + std::to_string(Lap) + " for Car #" + Number + "?";
}

TInvalidateResult InvalidateFastLap(int32_t Car, int32_t Lap, bool TowFilter, const std::string& Number) {
  TInvalidateResult R;
  TCompetitorInfo* C = CarAt(Car);
  if (!C || Lap < 0 || static_cast<size_t>(Lap) >= C->LapTimes.size()) return R;
  R.Done = true;
  R.OldFastLap = Lap;
  if (TowFilter) {
    C->LapTimes[static_cast<size_t>(Lap)].LapStatus = "TOWLAP";
    CheckLapValidity();
    R.NewFastLap = C->FastLap;
    return R;
  }
  C->LapTimes[static_cast<size_t>(Lap)].LapStatus = "INVALIDATED";
  // The feed may have moved the best lap while the question was open.
  if (C->FastLap == Lap) {
    FindBestLap(*C, [](const TLapTimes& L) { return L.LapStatus != "INVALIDATED"; });
    R.NewFastLap = C->FastLap;
    // The struck lap is no best non-tow lap either.
    CheckLapValidity();
    RebuildOrders();
    R.Message = "Refresh displays for updated Fast Lap for Car #" + Number + ". Changed from " + std::to_string(Lap) +
                " to " + std::to_string(R.NewFastLap) + ".";
    return R;
  }
  CheckLapValidity();
  R.NewFastLap = C->FastLap;
  R.Message =
      "Lap #" + std::to_string(Lap) + " Invalidated for Car #" + Number + ". No change to Fast Lap required.";
  return R;
}

bool ResetInvalidatedLaps(int32_t Car, bool TowFilter) {
  TCompetitorInfo* C = CarAt(Car);
  if (!C) return false;
  const char* Struck = TowFilter ? "TOWLAP" : "INVALIDATED";
  for (size_t L = 1; L < C->LapTimes.size(); ++L) {
    if (std::as_const(C->LapTimes)[L].LapStatus == Struck)
      C->LapTimes[L].LapStatus = PlainStatus(*C, static_cast<int32_t>(L));
  }
  if (!TowFilter) {
    // Every timed lap counts again, whatever its status.
    FindBestLap(*C, [](const TLapTimes&) { return true; });
    CheckLapValidity();
    RebuildOrders();
  } else {
    CheckLapValidity();
  }
  return true;
}
