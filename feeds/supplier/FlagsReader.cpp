// The flag records: flag periods in time order with their running totals,
// the session's flag state and the FlagTimes rows.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "common/Json.h"
#include "common/Numeric.h"
#include "common/StringHelpers.h"
#include "common/TimeUnits.h"
#include "feeds/supplier/JsonValues.h"
#include "feeds/supplier/ReaderSupport.h"
#include "feeds/supplier/SessionReaders.h"
#include "model/LapData.h"
#include "model/LiveFlags.h"
#include "model/LiveLaps.h"
#include "model/LiveSessionRecord.h"
#include "model/RefreshFlags.h"
#include "platform/db/DbDatabase.h"
#include "store/SessionDatabase.h"
#include "store/SessionRows.h"

using namespace aks;

namespace {

int32_t Clamp32(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

double Factor() { return TimeFactorOrOne(LiveSession.TimeFactor); }

// Milliseconds of the period as seconds of the session's time units.
double Seconds(int64_t ms) { return static_cast<double>(ms) / 1000.0 / Factor(); }

// The leader of a lap of PerLapOrder, or nullptr when the lap has none.
const TLapInfo* LapLeader(int64_t lap) {
  if (lap < 0 || static_cast<size_t>(lap) >= PerLapOrder.size()) return nullptr;
  const auto& order = PerLapOrder[static_cast<size_t>(lap)];
  return order.size() > 1 ? &order[1] : nullptr;
}

// The running totals of the periods from `first` to the last, counted from
// `first` as if it were the list's first period: each holds the leader, the
// leader's lap, the yellows, the lead changes and the green, yellow and red
// time and laps reached when it began.
void ComputeStatistics(size_t first = 0) {
  if (PerLapOrder.size() < static_cast<size_t>(std::max(LiveSession.LeaderLap, 0))) UpdateLapsLed(false);
  int64_t lap = 0, leadChanges = 0, yellows = 0;
  int64_t greenTime = 0, greenLaps = 0, yellowTime = 0, yellowLaps = 0, redTime = 0;
  for (size_t k = first; k < FlagPeriods.size(); ++k) {
    TFlagInfo& p = FlagPeriods[k];
    // A period before the first lap's end leaves the count one below lap 0;
    // the next period counts from lap 0 again.
    if (lap < 0) lap = 0;
    while (const TLapInfo* leader = LapLeader(lap)) {
      if (!(p.TOD > leader->TimeStamp)) break;
      if (lap > 1) {
        const TLapInfo* before = LapLeader(lap - 1);
        if (before && leader->Number != before->Number) ++leadChanges;
      }
      ++lap;
    }
    --lap;
    const TLapInfo* leader = LapLeader(lap);
    if (!leader || leader->Number.empty()) continue;  // the period keeps its values
    if (!p.TrackStatus.empty() && p.TrackStatus[0] == 'Y') ++yellows;
    p.LeaderLap = Clamp32(lap + 1);
    p.Leader = leader->Number;
    p.NumYellows = Clamp32(yellows);
    p.LeadChanges = Clamp32(leadChanges);
    if (k > first) {
      const TFlagInfo& previous = FlagPeriods[k - 1];
      const int64_t elapsed = int64_t(p.ElapsedTime) - previous.ElapsedTime;
      const int64_t laps = int64_t(p.LeaderLap) - previous.LeaderLap;
      const char letter = previous.TrackStatus.empty() ? '\0' : previous.TrackStatus[0];
      if (letter == 'G') {
        greenTime += elapsed;
        greenLaps += laps;
      } else if (letter == 'R') {
        redTime += elapsed;
      } else if (letter == 'Y') {
        yellowTime += elapsed;
        yellowLaps += laps;
      }
    }
    p.GreenTime = Clamp32(greenTime);
    p.GreenLaps = Clamp32(greenLaps);
    p.YellowTime = Clamp32(yellowTime);
    p.YellowLaps = Clamp32(yellowLaps);
    p.RedTime = Clamp32(redTime);
  }
}

// The first period whose TOD is not before tod (the list is kept in time
// order).
size_t LowerIndex(TDateTime tod) {
  const auto at = std::lower_bound(FlagPeriods.begin(), FlagPeriods.end(), tod,
                                   [](const TFlagInfo& p, TDateTime t) { return p.TOD < t; });
  return static_cast<size_t>(at - FlagPeriods.begin());
}

// ---- The FlagTimes rows
//
// A message's rows are planned first: each period the message names gets its
// whole row, and the period before it the Duration up to it (found by its own
// time), as if they were written record by record in the message's order. A
// row the table already holds with those values (written by this reader
// since the database was opened) is not written again, so a list the
// supplier sends again costs no write. The plan and the writes go in steps
// (TAKSContext::StepTimeUp is asked after each record planned, each row
// compared and each row written); a message's plan waits until the rows of
// the messages before it are written, and a new message finishes what the
// ones before it left, so the rows keep the order of the messages.

// One write: the period's whole row, or only the Duration of a row the table
// may hold.
struct TFlagRowWrite {
  TFlagTimesRow Row;
  bool Whole = false;
};

// What the table holds of a row this reader wrote: every value but the
// Duration, and the Duration when it is known.
struct TFlagRowHeld {
  std::string Values;
  bool DurationKnown = false;
  std::optional<double> Duration;
};

// A message's rows being planned: the records' times in message order (the
// first Next of them planned), the writes planned so far, and how many of
// them have been compared with the table and queued.
struct TFlagPlan {
  std::vector<TDateTime> Placed;
  size_t Next = 0;
  std::vector<TFlagRowWrite> Writes;
  std::vector<bool> Live;                  // false: a later write took its place
  std::unordered_map<double, size_t> At;  // a row's write in Writes, by TOD
  size_t Queued = 0;
};

struct TFlagRowState {
  const DbDatabase* Database = nullptr;
  uint64_t Generation = 0;
  const DbTable* Table = nullptr;
  std::unordered_map<double, TFlagRowHeld> Held;  // by TOD
  std::deque<TFlagPlan> Plans;
  std::deque<TFlagRowWrite> Pending;
};
TFlagRowState FlagRows;

template <class T>
void AddValue(std::string& out, const std::optional<T>& value) {
  if (!value) {
    out += '\0';
    return;
  }
  out += '\1';
  if constexpr (std::is_same_v<T, std::string>) {
    out += std::to_string(value->size());
    out += ':';
    out += *value;
  } else {
    char bytes[sizeof(T)];
    std::memcpy(bytes, &*value, sizeof(T));
    out.append(bytes, sizeof(T));
  }
}

// Every value of the row but its Duration.
std::string ValuesOf(const TFlagTimesRow& row) {
  std::string out;
#define KORVANE_FLAG_VALUE(type, column) \
  if (std::string_view(#column) != "Duration") AddValue(out, row.column);
  KORVANE_FLAG_TIMES_COLUMNS(KORVANE_FLAG_VALUE)
#undef KORVANE_FLAG_VALUE
  return out;
}

// The values set in from replace those of into (an edit sets only those).
void Overlay(TFlagTimesRow& into, const TFlagTimesRow& from) {
#define KORVANE_FLAG_OVERLAY(type, column) \
  if (from.column) into.column = from.column;
  KORVANE_FLAG_TIMES_COLUMNS(KORVANE_FLAG_OVERLAY)
#undef KORVANE_FLAG_OVERLAY
}

// The rows held and queued belong to one database: another one (or the same
// opened again) starts afresh, and so does an empty list of periods.
DbTable* FlagRowTable() {
  DbTable* table = StoredTable(FlagTimesTable);
  const DbDatabase* database = table ? table->Database() : nullptr;
  const uint64_t generation = database ? database->Generation() : 0;
  if (table != FlagRows.Table || database != FlagRows.Database || generation != FlagRows.Generation ||
      FlagPeriods.empty()) {
    FlagRows.Held.clear();
    FlagRows.Plans.clear();
    FlagRows.Pending.clear();
    FlagRows.Table = table;
    FlagRows.Database = database;
    FlagRows.Generation = generation;
  }
  return table;
}

// The whole row of the period at index (its Duration up to the next period,
// when there is one).
TFlagTimesRow PeriodRow(size_t index) {
  const TFlagInfo& period = FlagPeriods[index];
  TFlagTimesRow row;
  row.SessionCode = LiveSession.SessionCode;
  row.TrackStatus = period.TrackStatus;
  row.TOD = period.TOD;
  row.ElapsedTime = Seconds(period.ElapsedTime);
  row.Leader = period.Leader;
  row.LeaderLap = period.LeaderLap;
  row.GreenTime = period.GreenTime;
  row.GreenLaps = period.GreenLaps;
  row.YellowTime = period.YellowTime;
  row.YellowLaps = period.YellowLaps;
  row.RedTime = period.RedTime;
  row.NumYellows = period.NumYellows;
  row.LeadChanges = period.LeadChanges;
  row.AverageSpeed = period.AverageSpeed;
  if (index + 1 < FlagPeriods.size()) {
    row.Duration = Seconds(int64_t(FlagPeriods[index + 1].ElapsedTime) - period.ElapsedTime);
  }
  row.Comment = period.Comment;
  return row;
}

// One record of a plan: its period's whole row, then its predecessor's
// Duration. A later write of the same row takes the earlier one's place at
// its own turn (rows are inserted in the order the records came).
void PlanRecord(TFlagPlan& plan) {
  const size_t index = LowerIndex(plan.Placed[plan.Next++]);
  if (index >= FlagPeriods.size()) return;
  auto place = [&](TFlagTimesRow row, bool whole) {
    const double tod = *row.TOD;
    const auto found = plan.At.find(tod);
    if (found != plan.At.end()) {
      TFlagRowWrite& earlier = plan.Writes[found->second];
      if (!whole) {
        Overlay(earlier.Row, row);
        return;
      }
      // The whole row comes at its own turn, with what the earlier writes set.
      Overlay(earlier.Row, row);
      row = std::move(earlier.Row);
      whole = true;
      plan.Live[found->second] = false;
    }
    plan.At[tod] = plan.Writes.size();
    plan.Writes.push_back({std::move(row), whole});
    plan.Live.push_back(true);
  };
  place(PeriodRow(index), true);
  if (index > 0) {
    const TFlagInfo& predecessor = FlagPeriods[index - 1];
    const TFlagInfo& period = FlagPeriods[index];
    TFlagTimesRow before;
    before.TOD = predecessor.TOD;
    before.Duration = predecessor.TOD > 0 ? (period.TOD - predecessor.TOD) * 86400.0 : Seconds(period.ElapsedTime);
    place(std::move(before), false);
  }
}

// One planned write after the whole plan: queued unless it changes nothing
// the table holds.
void QueuePlannedWrite(TFlagPlan& plan) {
  const size_t k = plan.Queued++;
  if (!plan.Live[k]) return;
  TFlagRowWrite& write = plan.Writes[k];
  const auto held = FlagRows.Held.find(*write.Row.TOD);
  if (held != FlagRows.Held.end()) {
    const TFlagRowHeld& h = held->second;
    const bool sameDuration = !write.Row.Duration || (h.DurationKnown && h.Duration == write.Row.Duration);
    if (sameDuration && (!write.Whole || h.Values == ValuesOf(write.Row))) return;
  }
  FlagRows.Pending.push_back(std::move(write));
}

// Writes one planned row; false when the table refused it.
bool WriteFlagRow(DbTable& table, TFlagRowWrite& write) {
  const double tod = *write.Row.TOD;
  try {
    if (write.Whole) {
      EditOrInsert(table, "TOD", {DbValue(tod)});
      const bool inserted = table.State() == DbState::Insert;
      TFlagRowHeld held;
      if (const auto h = FlagRows.Held.find(tod); h != FlagRows.Held.end() && !inserted) held = h->second;
      held.Values = ValuesOf(write.Row);
      if (write.Row.Duration) {
        held.DurationKnown = true;
        held.Duration = write.Row.Duration;
      } else if (inserted) {
        held.DurationKnown = true;
        held.Duration.reset();
      }
      SetColumns(table, std::move(write.Row));
      table.Post();
      FlagRows.Held[tod] = std::move(held);
      return true;
    }
    // A Duration only: the row is a second row of the table (its time
    // differs), found by its own time; none, nothing to write.
    if (!table.Locate("TOD", {DbValue(tod)})) return true;
    table.Edit();
    const std::optional<double> duration = write.Row.Duration;
    SetColumns(table, std::move(write.Row));
    table.Post();
    if (const auto h = FlagRows.Held.find(tod); h != FlagRows.Held.end()) {
      h->second.DurationKnown = true;
      h->second.Duration = duration;
    }
    return true;
  } catch (...) {
    FlagRows.Held.erase(tod);
    try {
      table.Cancel();
    } catch (...) {
    }
    return false;
  }
}

// Writes queued rows in one transaction, until the step's time is used;
// true when it was.
bool WriteQueuedFlagRows(TAKSContext& aks, DbTable& table) {
  // The step's rows in one transaction: a commit a row made a long list
  // cost seconds.
  std::unique_ptr<DbTransaction> transaction = MessageTransaction();
  bool failed = false;
  bool timeUp = false;
  while (!FlagRows.Pending.empty() && !timeUp) {
    TFlagRowWrite write = std::move(FlagRows.Pending.front());
    FlagRows.Pending.pop_front();
    if (!WriteFlagRow(table, write)) failed = true;
    timeUp = aks.StepTimeUp && aks.StepTimeUp();
  }
  if (transaction) {
    try {
      transaction->Commit();
    } catch (const std::exception&) {
      // The step's rows are not in the file: the next message writes them.
      FlagRows.Held.clear();
      failed = true;
    }
  }
  if (failed) aks.ShowCaption("Could not post Flag.");
  return timeUp;
}

// A step of the rows: the queued writes first, then the oldest plan goes
// on (planned, then compared with what the table holds and queued), until
// the context's step time is used (everything when it has none).
void FlagRowsStep(TAKSContext& aks) {
  DbTable* table = FlagRowTable();
  if (!table) {
    FlagRows.Plans.clear();
    FlagRows.Pending.clear();
    return;
  }
  const auto timeUp = [&aks] { return aks.StepTimeUp && aks.StepTimeUp(); };
  for (;;) {
    if (!FlagRows.Pending.empty()) {
      if (WriteQueuedFlagRows(aks, *table)) return;
      continue;
    }
    if (FlagRows.Plans.empty()) return;
    TFlagPlan& plan = FlagRows.Plans.front();
    bool up = false;
    while (!up && plan.Next < plan.Placed.size()) {
      PlanRecord(plan);
      up = timeUp();
    }
    while (!up && plan.Queued < plan.Writes.size()) {
      QueuePlannedWrite(plan);
      up = timeUp();
    }
    if (plan.Next == plan.Placed.size() && plan.Queued == plan.Writes.size()) FlagRows.Plans.pop_front();
    if (up) return;
  }
}

// Plans the rows of the records placed at the given times (in message
// order) and writes them, in steps when the context asks for them.
void WriteFlagRows(TAKSContext& aks, std::vector<TDateTime> placed) {
  if (!FlagRowTable()) return;
  TFlagPlan plan;
  plan.Placed = std::move(placed);
  FlagRows.Plans.push_back(std::move(plan));
  FlagRowsStep(aks);
}

// What a message before this one left is finished first: its rows were
// planned from the periods as that message left them.
void FinishEarlierFlagRows(TAKSContext& aks) {
  if (FlagRows.Plans.empty() && FlagRows.Pending.empty()) return;
  std::function<bool()> timeUp = std::move(aks.StepTimeUp);
  aks.StepTimeUp = {};
  FlagRowsStep(aks);
  aks.StepTimeUp = std::move(timeUp);
}

// What one record did to the list.
struct TFlagStep {
  TDateTime TOD = 0;
  std::string Type;
  size_t Index = 0;       // the period's place right after the record
  bool Inserted = false;  // a new period
};

// A record's period, found by its time or inserted in time order, without
// the totals. False when the record has no time (nothing changes).
bool PlacePeriod(const TJsonObject& flag, TFlagStep& step) {
  TSessionInfo& s = LiveSession;
  TDateTime tod = 0;
  if (const TJson* v = Member(flag, "time")) tod = FeedTimeToLocal(TextInt64(v), s.UtcOffset);
  std::string type;
  if (const TJson* v = Member(flag, "type")) type = TextOf(v);
  if (type.rfind("FULL_", 0) == 0) type.erase(0, 5);
  if (!(tod > 0)) return false;
  step.TOD = tod;
  step.Type = std::move(type);
  step.Inserted = false;

  size_t index = LowerIndex(tod);
  if (index < FlagPeriods.size() && FlagPeriods[index].TOD == tod) {
    step.Index = index;  // a repeated flag message changes no period
    return true;
  }
  // After the last period whose TOD is not later (none equals it here).
  TFlagInfo period;
  period.TOD = tod;
  std::string info;
  if (const TJson* v = Member(flag, "info")) info = Trim(TextOf(v));
  std::string where;
  if (const TJson* v = Member(flag, "sector")) where = "Sector: " + TextOf(v);
  if (const TJson* v = Member(flag, "section")) where += " Section: " + TextOf(v);
  period.Comment = where.empty() ? info : info + "@" + where;
  // Whole milliseconds first: both are date-times, whose difference comes
  // out a hair short of the milliseconds between them (10 s as 9,999 ms)
  // when it is cut toward zero directly.
  if (s.StartDateTime > 0) {
    const int64_t ms = RoundHalfEven((tod - s.StartDateTime) * 86400000.0);
    period.ElapsedTime = Clamp32(Trunc(static_cast<double>(ms) * Factor()));
  }
  const std::string& kind = step.Type;
  if (kind == "SAFETY_CAR") {
    period.Comment = "SAFETY_CAR";
    period.TrackStatus = "YELLOW";
  } else if (kind == "FLAG_INFO") {
    if (period.Comment.find("YELLOW") != std::string::npos) {
      period.TrackStatus = "YELLOW";
    } else if (period.Comment.find("RED") != std::string::npos) {
      period.TrackStatus = "RED";
    } else if (period.Comment.find("GREEN") != std::string::npos) {
      period.TrackStatus = "GREEN";
    } else if (index > 0) {
      period.TrackStatus = FlagPeriods[index - 1].TrackStatus;
    }
    period.Comment = Trim("FLAG_INFO " + period.Comment);
  } else {
    period.TrackStatus = kind;
  }
  FlagPeriods.insert(FlagPeriods.begin() + static_cast<std::ptrdiff_t>(index), std::move(period));
  step.Index = index;
  step.Inserted = true;
  return true;
}

// The session's flag state from the latest period.
void SetSessionState(const TFlagStep& step, bool fromLiveEvents) {
  TSessionInfo& s = LiveSession;
  const TFlagInfo& last = FlagPeriods.back();
  if (fromLiveEvents && step.Type == "ALL") {
    s.TrackStatus = "ALL";
    s.FlagStart = (step.TOD - s.StartDateTime) * 86400.0;
  } else {
    s.TrackStatus = last.TrackStatus;
    s.FlagStart = Seconds(last.ElapsedTime);
  }
  s.GreenTime = Seconds(last.GreenTime);
  s.YellowTime = Seconds(last.YellowTime);
  s.RedTime = Seconds(last.RedTime);
  s.GreenLaps = last.GreenLaps;
  s.YellowLaps = last.YellowLaps;
}

}  // namespace

// A list of records is placed first and totalled once: the totals a period
// gets depend only on the periods before it, so one pass at the end gives
// what a pass after every record inserted behind the first would. Records
// that went to the front after the last such pass never had their totals
// computed, and the pass starts behind them. The rows follow, record by
// record, with the totals of the pass.
void ProcessFlags(TAKSContext& aks, const TJson* value) {
  TModelLock lock(FeedBufferLock);
  const TJsonObject* flags = AsObject(value);
  if (!flags) return;
  aks.AKSProcessingChannel = "flags";
  if (aks.Caches.flagscache.empty()) aks.Caches.flagscache = aks.Data;
  FinishEarlierFlagRows(aks);
  FeedMessage = std::to_string(flags->MemberCount()) + " Flag records to process";

  std::vector<TDateTime> placed;  // the records' times, in message order
  TFlagStep step;
  bool totals = false;
  size_t frontSince = 0;  // periods put in front since the last insertion behind the first
  auto finish = [&] {
    if (placed.empty()) return;
    if (totals) ComputeStatistics(frontSince);
    SetSessionState(step, false);
    WriteFlagRows(aks, std::move(placed));
  };
  try {
    for (int32_t i = 0; i < flags->MemberCount(); ++i) {
      const TJsonObject* flag = AsObject(flags->GetMemberValue(i));
      if (!flag) continue;
      aks.AKSProcessingChannel = "flag";
      if (!PlacePeriod(*flag, step)) continue;
      placed.push_back(step.TOD);
      if (!step.Inserted) continue;
      if (step.Index > 0) {
        totals = true;
        frontSince = 0;
      } else {
        ++frontSince;
      }
    }
  } catch (...) {
    // A record that cannot be read ends the list; what came before it stays.
    finish();
    throw;
  }
  finish();
}

void ProcessFlag(TAKSContext& aks, const TJson* value, bool fromLiveEvents) {
  TModelLock lock(FeedBufferLock);
  aks.AKSProcessingChannel = "flag";
  const TJsonObject* flag = AsObject(value);
  if (!flag) return;
  FinishEarlierFlagRows(aks);
  TFlagStep step;
  if (!PlacePeriod(*flag, step)) return;
  if (step.Inserted && step.Index > 0) ComputeStatistics();
  SetSessionState(step, fromLiveEvents);
  WriteFlagRows(aks, {step.TOD});
}

bool FlagRowsPending() {
  TModelLock lock(FeedBufferLock);
  FlagRowTable();
  return !FlagRows.Plans.empty() || !FlagRows.Pending.empty();
}

bool WriteFlagRowsStep(TAKSContext& aks) {
  TModelLock lock(FeedBufferLock);
  FlagRowsStep(aks);
  return !FlagRows.Plans.empty() || !FlagRows.Pending.empty();
}
