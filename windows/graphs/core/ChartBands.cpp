/*
 * Works out where a graph paints its caution bands and its present-time marker, in values of the
 * bottom axis. BandAxisOf turns the menu checks into the axis kind that CautionBands and
 * PresentMarkerX take, and the two Shown tests tell whether to paint at all. Time axes count in
 * days, so time units are divided by the milliseconds of a day and by the time factor; the lap
 * axis counts laps. Nothing is kept between calls.
 */
#include "windows/graphs/core/ChartBands.h"

#include <algorithm>

#include "common/Numeric.h"
#include "common/StringHelpers.h"
#include "generated/MenuNames.h"
#include "platform/ui/core/MenuItems.h"
#include "model/CompetitorRecords.h"

namespace {

bool ShownAndChecked(const IMenuItems& M, std::string_view Name) {
  const TMenuItem I = M.Find(Name);
  return I != NoMenuItem && M.Visible(I) && M.Checked(I);
}

// Slot 0 of a lap holds no car, so at least two entries are needed before slot 1, the leader, may
// be read.
bool HasCars(const std::vector<std::vector<TLapInfo>>& Order, int64_t Lap) {
  return Lap >= 0 && static_cast<size_t>(Lap) < Order.size() && Order[static_cast<size_t>(Lap)].size() > 1;
}

// The flag of lap k on a lap axis; "" for none.
std::string LapFlag(const TBandSession& S, int64_t K) {
  const std::vector<std::vector<TLapInfo>>& Order = *S.Order;
  const TCompetitorInfo* Team = S.TeamCar && !S.TeamCar->Number.empty() ? S.TeamCar : nullptr;
  if (Team) {
    // The team car's own flag wins. When it is absent or empty, the first car of the team's class
    // in that lap's running order decides.
    if (K >= 0 && static_cast<size_t>(K) < Team->LapTimes.size() &&
        !Team->LapTimes[static_cast<size_t>(K)].TrackStatus.empty())
      return Team->LapTimes[static_cast<size_t>(K)].TrackStatus;
    if (!HasCars(Order, K)) return "";
    const std::vector<TLapInfo>& Lap = Order[static_cast<size_t>(K)];
    for (size_t P = 1; P < Lap.size(); ++P) {
      const std::optional<int32_t> Class = S.ClassOf ? S.ClassOf(Lap[P].Number) : std::nullopt;
      if (Class && *Class == Team->ClassIndex) return Lap[P].TrackStatus;
    }
    return "";
  }
  return HasCars(Order, K) ? Order[static_cast<size_t>(K)][1].TrackStatus : "";
}

}  // namespace

TBandAxis BandAxisOf(const IMenuItems& M) {
  if (IsChecked(M, mnu::vsTimeOfDay)) return TBandAxis::TimeOfDay;
  if (IsChecked(M, mnu::vsElapsedTime)) return TBandAxis::Elapsed;
  return TBandAxis::Lap;
}

bool CautionBandsShown(const IMenuItems& M, const std::string& RunType) {
  if (!ShownAndChecked(M, mnu::LapStatus) || UpperCase(RunType) != "R") return false;
  // Gap analysis shows the bands whatever else is checked; the other charts lose them under any of
  // these three options.
  return IsChecked(M, mnu::GapAnalysis) ||
         !(IsChecked(M, mnu::SortByLapTimes) || IsChecked(M, mnu::ExcludeTow) || ShownAndChecked(M, mnu::vsLSP));
}

bool PresentMarkerShown(const IMenuItems& M, const std::string& RunType, int32_t ExtrapolateLaps) {
  return ExtrapolateLaps > 0 && UpperCase(RunType) == "R" && IsChecked(M, mnu::ExtrapolateLaps) &&
         IsChecked(M, mnu::GapAnalysis);
}

std::vector<std::pair<double, double>> CautionBands(const TBandSession& S, TBandAxis Axis, double AxisMin,
                                                    double AxisMax) {
  std::vector<std::pair<double, double>> Bands;
  if (!S.Order) return Bands;
  const std::vector<std::vector<TLapInfo>>& Order = *S.Order;
  if (Axis != TBandAxis::Lap) {
    const double Factor = S.TimeFactor > 0 ? S.TimeFactor : 1;
    auto End = [&](int64_t Lap) {
      // With a factor of 10, an elapsed time of 432000000 gives 5 / 10 = 0.5, half a day.
      const double Ms = Order[static_cast<size_t>(Lap)][1].ElapsedTime +
                        (Axis == TBandAxis::TimeOfDay ? static_cast<double>(S.StartTime) : 0.0);
      return Ms / 86400000.0 / Factor;
    };
    const int64_t N = static_cast<int64_t>(Order.size());
    // Each band needs the leader's times one lap either side, so the first and last entries of
    // Order start none.
    for (int64_t K = 1; K <= N - 2; ++K)
      if (HasCars(Order, K - 1) && HasCars(Order, K + 1) && HasCars(Order, K) &&
          Order[static_cast<size_t>(K)][1].TrackStatus == "Y")
        Bands.emplace_back(End(K - 1), End(K + 1));
    return Bands;
  }
  const int64_t Lo = RoundHalfEven(AxisMin), Hi = RoundHalfEven(AxisMax);
  // An axis beyond any race's laps paints nothing rather than looping on.
  if (Hi - Lo > 100000) return Bands;
  // Yellow on lap 5 gives (4, 6) and on lap 1 gives (1, 2), as no band starts before 1.
  for (int64_t K = Lo; K <= Hi - 1; ++K)
    if (LapFlag(S, K) == "Y")
      Bands.emplace_back(static_cast<double>(std::max<int64_t>(K - 1, 1)), static_cast<double>(K + 1));
  // The last lap is handled apart so that its band ends at the axis maximum instead of one lap
  // past it.
  if (Hi >= Lo && LapFlag(S, Hi) == "Y") Bands.emplace_back(static_cast<double>(Hi - 1), static_cast<double>(Hi));
  return Bands;
}

double PresentMarkerX(const TMarkerSession& S, TBandAxis Axis) {
  const double Factor = S.TimeFactor > 0 ? S.TimeFactor : 1;
  switch (Axis) {
    case TBandAxis::TimeOfDay:
      return static_cast<double>(S.TeamCar ? S.TeamCar->TOD : S.FeedTimeOfDay) / 86400000.0 / Factor;
    case TBandAxis::Elapsed:
      // ElapsedSeconds is already in seconds, so this fallback uses neither the milliseconds nor
      // the factor.
      return S.TeamCar ? static_cast<double>(S.TeamCar->ElapsedTime) / 86400000.0 / Factor : S.ElapsedSeconds / 86400.0;
    case TBandAxis::Lap:
      break;
  }
  return S.TeamCar ? S.TeamCar->Laps : S.LeaderLap - 1;
}
