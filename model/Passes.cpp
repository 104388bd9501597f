/*
 * Finds on-track passes by asking which other cars crossed both ends of a stretch inside the time
 * one car took over it, and adds them to the lap and section counters of both sides. Live updates
 * query the crossing log for one stretch, while the counter and the recalculation work from a log
 * already read, arranged once by PassIndex. All routes check the stretch with Valid and end in
 * Credit, the one place where counters are raised. Credit only adds, so a recalculation has to
 * zero the counters before it starts.
 */
#include "model/CompetitorRecords.h"
#include "model/Passes.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <tuple>
#include <unordered_map>

#include "model/Classes.h"
#include "model/Competitors.h"
#include "model/DebugLog.h"
#include "model/LapRecords.h"
#include "model/LiveCars.h"
#include "model/LiveTrack.h"
#include "model/SessionLogs.h"

namespace {

// The crossing log's passers of one stretch; none without a log.
std::vector<TPassCrossing> QueryPassers(int64_t fromElapsed, const std::string& fromLine, int64_t toElapsed,
                                        const std::string& toLine) {
  ICrossingLog* log = SessionLogs().Crossings;
  return log ? log->Passers(fromElapsed, fromLine, toElapsed, toLine) : std::vector<TPassCrossing>{};
}

// A stretch counts only between two known track lines.
bool IsTrackLine(const std::string& name) {
  if (name.empty()) return false;
  const int32_t i = FindTimeLine(name, false);
  return i >= 0 && i < static_cast<int32_t>(TrackData.TimeLines.size()) && !TrackData.TimeLines[i].Pit;
}

bool Valid(int64_t fromElapsed, const std::string& fromLine, const std::string& toLine) {
  return IsTrackLine(toLine) && fromElapsed > 0 && IsTrackLine(fromLine);
}

// The crossings of the log arranged for the stretch query: per line, the rows
// in elapsed-time order; per line and car, the elapsed times in order.
class PassIndex {
 public:
  // Keeps a reference to the log and stores row numbers, so the log must outlive the index and
  // stay unchanged while the index is in use.
  explicit PassIndex(const std::vector<TPassCrossing>& log) : log_(log) {
    for (size_t i = 0; i < log.size(); ++i) {
      byLine_[log[i].TimeLine].push_back(static_cast<uint32_t>(i));
      byLineCar_[{log[i].TimeLine, log[i].Number}].push_back(log[i].ElapsedTime);
    }
    for (auto& [line, rows] : byLine_)
      std::stable_sort(rows.begin(), rows.end(),
                       [&](uint32_t a, uint32_t b) { return log_[a].ElapsedTime < log_[b].ElapsedTime; });
    for (auto& [key, times] : byLineCar_) std::sort(times.begin(), times.end());
  }

  // The distinct (Number, Lap, ElapsedTime, TrackStatus) crossings of toLine
  // strictly inside the window by cars that also crossed fromLine strictly
  // inside it.
  std::vector<const TPassCrossing*> Passers(int64_t fromElapsed, const std::string& fromLine, int64_t toElapsed,
                                            const std::string& toLine) const {
    std::vector<const TPassCrossing*> result;
    const auto line = byLine_.find(toLine);
    if (line == byLine_.end()) return result;
    const auto& rows = line->second;
    // For a window from 1000 to 2000 a crossing at 1000 is skipped, 1200 and 1999 are kept, and
    // 2000 ends the loop. The strict bounds leave out the passed car's own crossings, which lie on
    // the two ends.
    auto it = std::upper_bound(rows.begin(), rows.end(), fromElapsed,
                               [&](int64_t t, uint32_t r) { return t < log_[r].ElapsedTime; });
    for (; it != rows.end() && log_[*it].ElapsedTime < toElapsed; ++it) {
      const TPassCrossing& row = log_[*it];
      const auto from = byLineCar_.find({fromLine, row.Number});
      if (from == byLineCar_.end()) continue;
      // The first fromLine time after the window opens is enough: if it is not before toElapsed,
      // no later one is.
      const auto t = std::upper_bound(from->second.begin(), from->second.end(), fromElapsed);
      if (t == from->second.end() || *t >= toElapsed) continue;
      result.push_back(&row);
    }
    auto key = [](const TPassCrossing* r) { return std::tie(r->Number, r->Lap, r->ElapsedTime, r->TrackStatus); };
    std::sort(result.begin(), result.end(), [&](auto a, auto b) { return key(a) < key(b); });
    // std::unique only drops equal neighbours, so the sort by the same key has to come first. A
    // car that crosses toLine twice at different times keeps both rows.
    result.erase(std::unique(result.begin(), result.end(), [&](auto a, auto b) { return key(a) == key(b); }),
                 result.end());
    return result;
  }

 private:
  const std::vector<TPassCrossing>& log_;
  std::unordered_map<std::string, std::vector<uint32_t>> byLine_;
  std::map<std::pair<std::string, std::string>, std::vector<int64_t>> byLineCar_;
};

void GrowSections(TLapTimes& lap, size_t n) {
  if (lap.Sections.size() < n) lap.Sections.resize(n);
}

// Raises both sides for each row: the passer on the lap its row names, the passed car on
// passedLap. A lap outside a car's list is skipped for that car alone.
void Credit(TCompetitorInfo& C, int32_t passedLap, const std::string& toLine,
            const std::vector<const TPassCrossing*>& rows) {
  const size_t N = TrackData.SectionList.size();
  for (const TPassCrossing* row : rows) {
    if (row->TrackStatus == "Y") continue;  // passes under yellow do not count
    const int32_t idx = FindCompetitor(row->Number, -1, false);
    if (idx < 0 || idx >= static_cast<int32_t>(LiveCompetitors.size())) continue;
    TCompetitorInfo& passer = LiveCompetitors[idx];
    TLapTimes* passerLap =
        row->Lap >= 0 && row->Lap < static_cast<int32_t>(passer.LapTimes.size()) ? &passer.LapTimes[row->Lap] : nullptr;
    TLapTimes* passedLapRec =
        passedLap >= 0 && passedLap < static_cast<int32_t>(C.LapTimes.size()) ? &C.LapTimes[passedLap] : nullptr;
    if (passerLap) ++passerLap->Passes;
    if (passedLapRec) ++passedLapRec->PassedCount;
    for (size_t s = 0; s < N; ++s) {
      // Lap sections share their index with SectionList, so a shorter list is grown to N before s
      // is used. Several sections may end at toLine, and each of them is credited.
      if (TrackData.SectionList[s].EndLine != toLine) continue;
      if (passerLap) {
        GrowSections(*passerLap, N);
        ++passerLap->Sections[s].Passes;
      }
      if (passedLapRec) {
        GrowSections(*passedLapRec, N);
        ++passedLapRec->Sections[s].PassedCount;
      }
    }
  }
}

}  // namespace

void UpdatePassesFrom(const std::vector<TPassCrossing>& log, TCompetitorInfo& C, int32_t passedLap, int64_t fromElapsed,
                      const std::string& fromLine, int64_t toElapsed, const std::string& toLine) {
  if (!Valid(fromElapsed, fromLine, toLine)) return;
  const PassIndex index(log);
  Credit(C, passedLap, toLine, index.Passers(fromElapsed, fromLine, toElapsed, toLine));
}

// Derived here so that the header can name Index without showing PassIndex.
struct TPassCounter::Index : PassIndex {
  using PassIndex::PassIndex;
};

TPassCounter::TPassCounter(const std::vector<TPassCrossing>& log) : index_(std::make_unique<Index>(log)) {}
// Defined where Index is complete, which unique_ptr needs in order to delete it.
TPassCounter::~TPassCounter() = default;

void TPassCounter::Count(TCompetitorInfo& C, int32_t passedLap, int64_t fromElapsed, const std::string& fromLine,
                         int64_t toElapsed, const std::string& toLine) const {
  if (!Valid(fromElapsed, fromLine, toLine)) return;
  Credit(C, passedLap, toLine, index_->Passers(fromElapsed, fromLine, toElapsed, toLine));
}

void UpdatePasses(TCompetitorInfo& C, int64_t fromElapsed, const std::string& fromLine, int64_t toElapsed,
                  const std::string& toLine) {
  const auto started = std::chrono::steady_clock::now();
  if (!Valid(fromElapsed, fromLine, toLine)) return;
  const std::vector<TPassCrossing> rows = QueryPassers(fromElapsed, fromLine, toElapsed, toLine);
  // The pointers lead into rows, which therefore has to live until Credit returns.
  std::vector<const TPassCrossing*> refs;
  refs.reserve(rows.size());
  for (const auto& r : rows) refs.push_back(&r);
  Credit(C, C.CurrentLap, toLine, refs);
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
  if (ms > 100) DebugLog("*** UpdatePasses took " + std::to_string(ms) + "ms.");
}

void ZeroPassCounts() {
  // A lap entry not made holds no counts.
  for (auto& car : LiveCompetitors)
    car.LapTimes.ForEachHeld([](size_t, TLapTimes& lap) {
      lap.Passes = 0;
      lap.PassedCount = 0;
      for (auto& e : lap.Sections) {
        e.Passes = 0;
        e.PassedCount = 0;
      }
    });
}

void RecalculatePasses(const std::vector<TPassCrossing>& log) {
  ZeroPassCounts();
  const PassIndex index(log);
  std::vector<const TCrossingInfo*> crossings;
  for (auto& C : LiveCompetitors) {
    const TLapTimesArray& laps = C.LapTimes;  // read only: makes no lap entry
    for (size_t j = 0; j < laps.size(); ++j) {
      // Drops the whole of lap j, not just its first stretch.
      if (j > 0 && laps[j - 1].TrackStatus == "K") continue;
      crossings.clear();
      // A crossing without a time or a name is dropped, and its neighbours become a pair. A pit
      // line stays in, so that Valid rejects the stretches on both sides of it.
      for (const auto& x : laps[j].Crossings)
        if (x.ElapsedTime > 0 && !x.TimeLine.empty()) crossings.push_back(&x);
      std::stable_sort(crossings.begin(), crossings.end(),
                       [](auto a, auto b) { return a->ElapsedTime < b->ElapsedTime; });
      // Crossings at 1000, 1500 and 2200 give the windows 1000 to 1500 and 1500 to 2200; a lap
      // with fewer than two crossings gives none.
      for (size_t p = 1; p < crossings.size(); ++p) {
        const TCrossingInfo& a = *crossings[p - 1];
        const TCrossingInfo& b = *crossings[p];
        // Yellow is not tested here because Credit tests it on each passer's own row.
        if (b.TrackStatus == "U" || b.TrackStatus == "C" || b.TrackStatus == "R") continue;
        if (!Valid(a.ElapsedTime, a.TimeLine, b.TimeLine)) continue;
        Credit(C, static_cast<int32_t>(j), b.TimeLine,
               index.Passers(a.ElapsedTime, a.TimeLine, b.ElapsedTime, b.TimeLine));
      }
    }
  }
}

void RecalculatePasses() { RecalculatePasses(ReadPassCrossings()); }

std::vector<TPassCrossing> ReadPassCrossings() {
  ICrossingLog* log = SessionLogs().Crossings;
  return log ? log->Crossings() : std::vector<TPassCrossing>{};
}
