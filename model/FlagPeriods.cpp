#include "model/FlagPeriods.h"

#include <algorithm>
#include <vector>

#include "common/Numeric.h"
#include "model/Competitors.h"
#include "model/DebugLog.h"
#include "model/FeedBuffer.h"
#include "model/LiveCars.h"
#include "model/LiveFlags.h"
#include "model/LiveLaps.h"
#include "model/LiveSessionRecord.h"
#include "model/GapTexts.h"
#include "platform/db/DbQuery.h"
#include "store/SessionDatabase.h"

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

void Stamp(std::string& status, const TFlagInfo* period) {
  if (period && status != period->TrackStatus) status = period->TrackStatus;
}

void LeaderLaps(TCompetitorInfo& C, TLapTimes& lap, int32_t j, int64_t k) {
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
    const int32_t idx = FindCompetitor(order[p].Number, -1, false);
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

// Rewrites the TrackStatus of every LineCrossingLog row whose flag differs
// from the one `flagAt` gives for its elapsed time (empty: leave the row).
// The rows are read once and the changed ones written back in one
// transaction, by row id and with bound values.
template <typename F>
void ApplyFlagPeriodsToCrossingLog(F&& flagAt) {
  DbTable* table = LineCrossingLogTable;
  if (!table || !table->Database() || !table->Database()->IsOpen() || !table->Exists()) return;
  DbDatabase& db = *table->Database();
  const std::string name = DbQuoteIdentifier(table->TableName());
  DbQuery rows(&db, "SELECT rowid, ElapsedTime, TrackStatus FROM " + name + " ORDER BY rowid");
  rows.Open();
  std::vector<std::pair<int64_t, std::string>> changes;
  for (rows.First(); !rows.Eof(); rows.Next()) {
    const int64_t elapsed = rows.Field(1).AsInt64();
    if (elapsed <= 0) continue;
    std::string flag = flagAt(elapsed);
    if (flag.empty()) continue;
    const DbValue& current = rows.Field(2);
    if (!current.IsNull() && current.AsString() == flag) continue;
    changes.emplace_back(rows.Field(0).AsInt64(), std::move(flag));
  }
  rows.Close();
  if (changes.empty()) return;
  DbTransaction transaction(db);
  DbQuery update(&db, "UPDATE " + name + " SET TrackStatus = ?1 WHERE rowid = ?2");
  for (const auto& [rowid, flag] : changes) {
    update.SetParams({DbValue(flag), DbValue(rowid)});
    update.ExecSQL();
  }
  transaction.Commit();
  if (table->Active()) table->Refresh();
}

}  // namespace

int32_t FlagPeriodAt(int64_t t) { return PeriodIndex().At(t); }

void ApplyFlagPeriods() {
  const PeriodIndex periods;
  const int64_t k = LiveSession.TimeFactor > 0 ? LiveSession.TimeFactor : 1;

  for (auto& C : LiveCompetitors) {
    for (size_t j = 0; j < C.LapTimes.size(); ++j) {
      TLapTimes& lap = C.LapTimes[j];
      if (const TFlagInfo* p = periods.PeriodAt(lap.ElapsedTime)) lap.TrackStatus = p->TrackStatus;
      for (auto& x : lap.Crossings) Stamp(x.TrackStatus, periods.PeriodAt(x.ElapsedTime));
      for (auto& e : lap.Sections) Stamp(e.TrackStatus, periods.PeriodAt(e.ElapsedTime));
      LeaderLaps(C, lap, static_cast<int32_t>(j), k);
    }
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
