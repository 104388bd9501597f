#include "model/CompetitorRecords.h"
#include "model/FlagPeriods.h"

#include <algorithm>
#include <functional>
#include <unordered_map>
#include <vector>

#include "common/Numeric.h"
#include "common/StringHelpers.h"
#include "common/TimeUnits.h"
#include "model/Competitors.h"
#include "model/DebugLog.h"
#include "model/FeedBuffer.h"
#include "model/LiveCars.h"
#include "model/LiveFlags.h"
#include "model/LiveLaps.h"
#include "model/LiveSessionRecord.h"
#include "model/LapScans.h"
#include "model/GapTexts.h"
#include "model/SessionLogs.h"

namespace {

// The scan from the first period stops at the first period that starts after
// t, so the period in force is the one before the first index whose running
// maximum of start times exceeds t. The running maximum is sorted, so a
// binary search over it gives the scan's answer for any list.
class PeriodIndex {
 public:
  PeriodIndex() {
    runningMax_.reserve(FlagPeriods.size());
    int64_t m = INT64_MIN;
    for (const auto& p : FlagPeriods) {
      m = std::max<int64_t>(m, p.ElapsedTime);
      runningMax_.push_back(m);
    }
  }
  int32_t At(int64_t t) const {
    const auto it = std::upper_bound(runningMax_.begin(), runningMax_.end(), t);
    return static_cast<int32_t>(it - runningMax_.begin()) - 1;
  }
  const TFlagInfo* PeriodAt(int64_t t) const {
    const int32_t i = At(t);
    return i >= 0 ? &FlagPeriods[i] : nullptr;
  }

 private:
  std::vector<int64_t> runningMax_;
};

template <class TText>
void Stamp(TText& status, const TFlagInfo* period) {
  if (period && status != period->TrackStatus) status = period->TrackStatus;
}

// The cars by number, built once for a whole pass: the index FindCompetitor
// gives (the last car of the number), without a scan of the field per lookup.
class CarIndex {
 public:
  CarIndex() {
    for (size_t i = 0; i < LiveCompetitors.size(); ++i) cars_[LiveCompetitors[i].Number] = static_cast<int32_t>(i);
  }
  int32_t Find(const std::string& number) const {
    if (Trim(number).empty()) return -1;
    const auto it = cars_.find(number);
    return it == cars_.end() ? -1 : it->second;
  }

 private:
  std::unordered_map<std::string, int32_t> cars_;
};

void LeaderLaps(TCompetitorInfo& C, TLapTimes& lap, int32_t j, int64_t k, const CarIndex& cars) {
  if (lap.Rank == 1) {
    lap.LeaderLap = j;
    lap.GapToLeader.clear();
    lap.GapToAhead.clear();
    return;
  }
  if (j >= static_cast<int32_t>(PerLapOrder.size())) return;
  const auto& order = PerLapOrder[j];
  if (lap.Rank >= static_cast<int32_t>(order.size())) return;

  // The leader's lap when this lap ended: the first lap j' >= j the leader
  // finished no earlier than this lap.
  int32_t jp = j;
  while (jp < static_cast<int32_t>(PerLapOrder.size()) &&
         !(PerLapOrder[jp].size() > 1 && PerLapOrder[jp][1].ElapsedTime >= lap.ElapsedTime))
    ++jp;
  lap.LeaderLap = jp - 1;
  if (j < jp - 1) {
    lap.GapToLeader = std::to_string(jp - j - 1) + "L";
  } else if (order.size() > 1) {
    const double gap = static_cast<double>(lap.ElapsedTime - order[1].ElapsedTime) / 1000.0 / static_cast<double>(k);
    lap.GapToLeader = FixedPointText(gap, 7, LiveSession.Decimals);
  }

  // The class leader: walk the running order of lap j up from the car ahead.
  int32_t leader = -1;
  for (int32_t p = std::min<int32_t>(lap.Rank - 1, static_cast<int32_t>(order.size()) - 1); p >= 1; --p) {
    if (order[p].Number.empty()) continue;
    const int32_t idx = cars.Find(order[p].Number);
    if (idx < 0 || idx >= static_cast<int32_t>(LiveCompetitors.size())) continue;
    const TCompetitorInfo& other = LiveCompetitors[idx];
    if (other.ClassIndex != C.ClassIndex) continue;
    if (j < static_cast<int32_t>(other.LapTimes.size()) && other.LapTimes[j].ClassRank == 1) {
      leader = idx;
      break;
    }
  }
  if (leader < 0) return;
  const TLapTimesArray& laps = LiveCompetitors[leader].LapTimes;
  int32_t i = j;
  while (i < static_cast<int32_t>(laps.size()) && laps[i].ElapsedTime < lap.ElapsedTime) ++i;
  lap.ClassLeaderLap = i - 1;
}

// Rewrites the flag of every logged crossing whose flag differs from the one
// `flagAt` gives for its elapsed time (empty: leave the crossing).
void ApplyFlagPeriodsToCrossingLog(const std::function<std::string(int64_t)>& flagAt) {
  if (ICrossingLog* log = SessionLogs().Crossings) log->RestampFlags(flagAt);
}

}  // namespace

int32_t FlagPeriodAt(int64_t t) { return PeriodIndex().At(t); }

void ApplyFlagPeriods() {
  const PeriodIndex periods;
  const CarIndex cars;
  const int64_t k = TimeFactorOrOne(LiveSession.TimeFactor);

  for (auto& C : LiveCompetitors) {
    for (size_t j = 0; j < C.LapTimes.size(); ++j) {
      TLapTimes& lap = C.LapTimes[j];
      if (const TFlagInfo* p = periods.PeriodAt(lap.ElapsedTime)) lap.TrackStatus = p->TrackStatus;
      for (auto& x : lap.Crossings) Stamp(x.TrackStatus, periods.PeriodAt(x.ElapsedTime));
      for (auto& e : lap.Sections) Stamp(e.TrackStatus, periods.PeriodAt(e.ElapsedTime));
      LeaderLaps(C, lap, static_cast<int32_t>(j), k, cars);
    }
    // The flags of the older laps changed in place.
    ForgetLapScans(C);
  }
  for (auto& lapDetails : CrossingsByLap)
    for (auto& line : lapDetails.Lines)
      for (auto& x : line.Crossings) Stamp(x.TrackStatus, periods.PeriodAt(x.ElapsedTime));
  for (auto& line : CrossingsByLine)
    for (auto& x : line.Crossings) Stamp(x.TrackStatus, periods.PeriodAt(x.ElapsedTime));

  if (!WriteToDatabase) return;
  try {
    ApplyFlagPeriodsToCrossingLog([&](int64_t elapsed) -> std::string {
      const TFlagInfo* p = elapsed > 0 ? periods.PeriodAt(elapsed) : nullptr;
      if (!p || p->TrackStatus.empty()) return std::string();
      return p->TrackStatus.substr(0, 1);
    });
  } catch (const std::exception& e) {
    // The model is stamped already; the stored rows keep their old flags.
    DebugLog(std::string("Error in ApplyFlagPeriods: ") + e.what());
  }
}
