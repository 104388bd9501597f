#include "model/LapScans.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "common/Numeric.h"
#include "model/CompetitorRecords.h"
#include "model/Settings.h"

namespace {

constexpr int32_t kNoScanTime = std::numeric_limits<int32_t>::max();

int FilterSlot(TSectionScanFilter filter) {
  switch (filter) {
    case kScanGreenLap:
      return 0;
    case kScanGreenEntry:
      return 1;
    case kScanYellowLap:
      return 2;
    case kScanYellowEntry:
      return 3;
  }
  return 0;
}

bool ActiveOrTimed(const std::string& status) { return status == "T" || status == "Active"; }

// The filters the entry of section s on `lap` passes.
uint8_t PassesOf(const TCompetitorInfo& C, int32_t lap, int32_t s) {
  if (lap < 1 || lap >= static_cast<int32_t>(C.LapTimes.size())) return 0;
  const TLapTimes& L = C.LapTimes[lap];
  if (s >= static_cast<int32_t>(L.Sections.size())) return 0;
  const TSectionTimes& e = L.Sections[s];
  if (e.SectionTime < 1) return 0;
  uint8_t pass = 0;
  if ((L.LapStatus.empty() || L.LapStatus == "T") && (e.TrackStatus.empty() || e.TrackStatus[0] == 'G'))
    pass |= kScanGreenLap;
  if (ActiveOrTimed(e.Status) && e.TrackStatus == "G") pass |= kScanGreenEntry;
  if (e.Status == "T" && e.TrackStatus == "Y") pass |= kScanYellowLap;
  if (ActiveOrTimed(e.Status) && e.TrackStatus == "Y") pass |= kScanYellowEntry;
  return pass;
}

// Whether the entry of section s on `lap` passes one filter (what PassesOf
// gives for that bit, reading only what the filter looks at).
bool Passes(const TCompetitorInfo& C, int32_t lap, int32_t s, TSectionScanFilter filter) {
  if (lap < 1 || lap >= static_cast<int32_t>(C.LapTimes.size())) return false;
  const TLapTimes& L = C.LapTimes[lap];
  if (s >= static_cast<int32_t>(L.Sections.size())) return false;
  const TSectionTimes& e = L.Sections[s];
  if (e.SectionTime < 1) return false;
  switch (filter) {
    case kScanGreenLap:
      return (e.TrackStatus.empty() || e.TrackStatus[0] == 'G') && (L.LapStatus.empty() || L.LapStatus == "T");
    case kScanGreenEntry:
      return e.TrackStatus == "G" && ActiveOrTimed(e.Status);
    case kScanYellowLap:
      return e.TrackStatus == "Y" && e.Status == "T";
    case kScanYellowEntry:
      return e.TrackStatus == "Y" && ActiveOrTimed(e.Status);
  }
  return false;
}

// Below the projection limit: 1.5 times the projection, no limit without one.
bool BelowLimit(int64_t projection, int64_t time) {
  return projection <= 0 || static_cast<double>(time) < 1.5 * static_cast<double>(projection);
}

void Add(TSectionScanResult& r, int64_t time) {
  r.Sum += time;
  ++r.Count;
}

// The block minima of block b from the memo's laps.
void RecomputeBlock(TLapScanMemo::TSection& m, size_t b) {
  std::array<int32_t, 4> mins;
  mins.fill(kNoScanTime);
  const size_t end = std::min(m.Time.size(), (b + 1) * kScanBlockLaps);
  for (size_t i = b * kScanBlockLaps; i < end; ++i)
    for (int f = 0; f < 4; ++f)
      if (m.Pass[i] & (1u << f)) mins[f] = std::min(mins[f], m.Time[i]);
  m.BlockMin[b] = mins;
}

// The laps the memo of a car may cover: those below its last kLiveScanLaps.
int32_t SettledLaps(const TCompetitorInfo& C) {
  const int32_t newest = std::min(C.Laps, C.CurrentLap) - kLiveScanLaps;
  return std::clamp<int32_t>(newest, 0, static_cast<int32_t>(C.LapTimes.size()));
}

// The section list of the car's lap 1, which marks its lap list: a list that
// grows into new storage takes its laps' section lists along, another list
// has lists of its own.
const void* LapOneOf(const TCompetitorInfo& C) {
  return C.LapTimes.size() > 1 && !C.LapTimes[1].Sections.empty() ? C.LapTimes[1].Sections.data() : nullptr;
}

// Whether a memo built on `laps` (lap 1 marked by `lapOne`) still stands for
// the car's lap list.
bool SameLapList(const TCompetitorInfo& C, const void* laps, const void* lapOne) {
  if (laps == static_cast<const void*>(C.LapTimes.Storage())) return true;
  return lapOne != nullptr && LapOneOf(C) == lapOne;
}

// The memo of section s, brought up to the car's settled laps.
TLapScanMemo::TSection& MemoOf(TCompetitorInfo& C, int32_t s) {
  TLapScanMemo& memo = C.LapScans;
  if (!SameLapList(C, memo.Laps, memo.LapOne)) {
    memo.Sections.clear();
    memo.LapOne = nullptr;
  }
  memo.Laps = C.LapTimes.Storage();
  if (!memo.LapOne) memo.LapOne = LapOneOf(C);
  if (static_cast<int32_t>(memo.Sections.size()) <= s) memo.Sections.resize(s + 1);
  TLapScanMemo::TSection& m = memo.Sections[s];
  const size_t settled = static_cast<size_t>(SettledLaps(C));
  if (m.Time.size() > settled) {
    m.Time.resize(settled);
    m.Pass.resize(settled);
    m.BlockMin.resize((settled + kScanBlockLaps - 1) / kScanBlockLaps);
    if (!m.BlockMin.empty()) RecomputeBlock(m, m.BlockMin.size() - 1);
  }
  for (size_t i = m.Time.size(); i < settled; ++i) {
    const uint8_t pass = PassesOf(C, static_cast<int32_t>(i), s);
    const int32_t time = pass ? std::as_const(C).LapTimes[i].Sections[s].SectionTime : 0;
    m.Time.push_back(time);
    m.Pass.push_back(pass);
    if (i % kScanBlockLaps == 0) m.BlockMin.emplace_back().fill(kNoScanTime);
    auto& mins = m.BlockMin.back();
    for (int f = 0; f < 4; ++f)
      if (pass & (1u << f)) mins[f] = std::min(mins[f], time);
  }
  return m;
}

bool IsGreen(const std::string& flag) { return !flag.empty() && flag[0] == 'G'; }

// What lap g gives to its stint, and its time as a fastest-lap candidate.
TStintLapSums StintSumsOf(const TCompetitorInfo& C, int32_t g, int32_t& fast) {
  TStintLapSums r;
  fast = kNoScanTime;
  if (g <= 0 || g >= static_cast<int32_t>(C.LapTimes.size())) return r;
  const TLapTimes& lap = C.LapTimes[g];
  const TLapTimes& previous = C.LapTimes[g - 1];
  const int64_t t = lap.LapTime;
  const uint32_t t32 = static_cast<uint32_t>(static_cast<int32_t>(t));
  r.Total = t32;
  const bool green =
      IsGreen(lap.TrackStatus) && (previous.TrackStatus == "U" || IsGreen(previous.TrackStatus)) && t > 0;
  if (green) {
    r.GreenLaps = 1;
    if (lap.LapStatus != "P" && previous.LapStatus != "P") {
      r.GreenSum = t32;
      r.GreenCount = 1;
    }
  } else if (t > 0) {
    r.YellowLaps = 1;
    r.YellowSum = t32;
  }
  if (t > 0 && t < kNoScanTime) fast = static_cast<int32_t>(t);
  return r;
}

void AddSums(TStintLapSums& a, const TStintLapSums& b) {
  a.Total += b.Total;
  a.GreenSum += b.GreenSum;
  a.YellowSum += b.YellowSum;
  a.GreenLaps += b.GreenLaps;
  a.GreenCount += b.GreenCount;
  a.YellowLaps += b.YellowLaps;
}

TStintLapSums SumsBetween(const TStintLapSums& upTo, const TStintLapSums& before) {
  TStintLapSums r;
  r.Total = upTo.Total - before.Total;
  r.GreenSum = upTo.GreenSum - before.GreenSum;
  r.YellowSum = upTo.YellowSum - before.YellowSum;
  r.GreenLaps = upTo.GreenLaps - before.GreenLaps;
  r.GreenCount = upTo.GreenCount - before.GreenCount;
  r.YellowLaps = upTo.YellowLaps - before.YellowLaps;
  return r;
}

// A lap's time taken as the fastest when below the fastest so far.
void TakeFast(TStintScanResult& r, int32_t fast, int32_t lap) {
  if (fast < r.Fastest) {
    r.Fastest = fast;
    r.FastLap = lap;
  }
}

void RecomputeFastBlock(TLapScanMemo& m, size_t b) {
  int32_t best = -1;
  const size_t end = std::min(m.LapFast.size(), (b + 1) * kScanBlockLaps);
  for (size_t i = b * kScanBlockLaps; i < end; ++i)
    if (m.LapFast[i] != kNoScanTime && (best < 0 || m.LapFast[i] < m.LapFast[static_cast<size_t>(best)]))
      best = static_cast<int32_t>(i);
  m.BlockFastLap[b] = best;
}

// The stint sums of the car, brought up to its settled laps.
TLapScanMemo& StintMemoOf(TCompetitorInfo& C) {
  TLapScanMemo& m = C.LapScans;
  if (!SameLapList(C, m.StintLaps, m.StintLapOne) || m.StintSums.empty()) {
    m.StintSums.assign(1, TStintLapSums{});
    m.LapFast.clear();
    m.BlockFastLap.clear();
    m.StintLapOne = nullptr;
  }
  m.StintLaps = C.LapTimes.Storage();
  if (!m.StintLapOne) m.StintLapOne = LapOneOf(C);
  const size_t settled = static_cast<size_t>(SettledLaps(C));
  if (m.LapFast.size() > settled) {
    m.StintSums.resize(settled + 1);
    m.LapFast.resize(settled);
    m.BlockFastLap.resize((settled + kScanBlockLaps - 1) / kScanBlockLaps);
    if (!m.BlockFastLap.empty()) RecomputeFastBlock(m, m.BlockFastLap.size() - 1);
  }
  for (size_t g = m.LapFast.size(); g < settled; ++g) {
    int32_t fast = kNoScanTime;
    TStintLapSums sums = m.StintSums.back();
    AddSums(sums, StintSumsOf(C, static_cast<int32_t>(g), fast));
    m.StintSums.push_back(sums);
    m.LapFast.push_back(fast);
    if (g % kScanBlockLaps == 0) m.BlockFastLap.push_back(-1);
    int32_t& best = m.BlockFastLap.back();
    if (fast != kNoScanTime && (best < 0 || fast < m.LapFast[static_cast<size_t>(best)])) best = static_cast<int32_t>(g);
  }
  return m;
}

}  // namespace

TStintScanResult ScanStintLapsFully(const TCompetitorInfo& C, int32_t from, int32_t to) {
  TStintScanResult r;
  for (int32_t g = std::max(from, 1); g <= to && g < static_cast<int32_t>(C.LapTimes.size()); ++g) {
    int32_t fast = kNoScanTime;
    AddSums(r.Sums, StintSumsOf(C, g, fast));
    TakeFast(r, fast, g);
  }
  return r;
}

TStintScanResult ScanStintLaps(TCompetitorInfo& C, int32_t from, int32_t to) {
  TStintScanResult r;
  // Brought up to the car also when the range is empty: a lap list that
  // shrank is seen as soon as possible.
  const TLapScanMemo& m = StintMemoOf(C);
  const int32_t first = std::max(from, 1);
  const int32_t last = std::min(to, static_cast<int32_t>(C.LapTimes.size()) - 1);
  if (first > last) return r;
  const int32_t kept = static_cast<int32_t>(m.LapFast.size());
  // The older laps: their sums from the running sums, the fastest a block at
  // a time where the block lies whole in the range.
  const int32_t keptLast = std::min(last, kept - 1);
  if (first <= keptLast) {
    r.Sums = SumsBetween(m.StintSums[static_cast<size_t>(keptLast) + 1], m.StintSums[static_cast<size_t>(first)]);
    for (int32_t g = first; g <= keptLast;) {
      const size_t b = static_cast<size_t>(g) / kScanBlockLaps;
      if (g % kScanBlockLaps == 0 && g + kScanBlockLaps - 1 <= keptLast) {
        const int32_t lap = m.BlockFastLap[b];
        if (lap >= 0) TakeFast(r, m.LapFast[static_cast<size_t>(lap)], lap);
        g += kScanBlockLaps;
        continue;
      }
      TakeFast(r, m.LapFast[static_cast<size_t>(g)], g);
      ++g;
    }
  }
  // The newer laps, read from the car.
  for (int32_t g = std::max(first, kept); g <= last; ++g) {
    int32_t fast = kNoScanTime;
    AddSums(r.Sums, StintSumsOf(C, g, fast));
    TakeFast(r, fast, g);
  }
  return r;
}

TSectionScanResult ScanSectionLapsFully(const TCompetitorInfo& C, int32_t s, TSectionScanFilter filter, int32_t from,
                                        int64_t projection, int32_t wanted) {
  TSectionScanResult r;
  for (int32_t i = from; i >= 1 && r.Count < wanted; --i) {
    if (!Passes(C, i, s, filter)) continue;
    const int32_t time = C.LapTimes[i].Sections[s].SectionTime;
    if (BelowLimit(projection, time)) Add(r, time);
  }
  return r;
}

TSectionScanResult ScanSectionLaps(TCompetitorInfo& C, int32_t s, TSectionScanFilter filter, int32_t from,
                                   int64_t projection, int32_t wanted) {
  TSectionScanResult r;
  if (s < 0) return r;
  const TLapScanMemo::TSection& m = MemoOf(C, s);
  if (wanted <= 0 || from < 1) return r;
  const int32_t memorised = static_cast<int32_t>(m.Time.size());
  int32_t i = from;
  // The newer laps, read from the car.
  for (; i >= std::max(memorised, 1) && r.Count < wanted; --i) {
    if (!Passes(C, i, s, filter)) continue;
    const int32_t time = std::as_const(C).LapTimes[i].Sections[s].SectionTime;
    if (BelowLimit(projection, time)) Add(r, time);
  }
  // The older laps, from the memo, a block at a time where none of its
  // entries can pass.
  const int slot = FilterSlot(filter);
  while (i >= 1 && r.Count < wanted) {
    const size_t b = static_cast<size_t>(i) / kScanBlockLaps;
    if ((i + 1) % kScanBlockLaps == 0 || i + 1 == memorised) {
      const int32_t least = m.BlockMin[b][slot];
      if (least == kNoScanTime || !BelowLimit(projection, least)) {
        i = static_cast<int32_t>(b * kScanBlockLaps) - 1;
        continue;
      }
    }
    if ((m.Pass[i] & filter) && BelowLimit(projection, m.Time[i])) Add(r, m.Time[i]);
    --i;
  }
  return r;
}

void NoteSectionEntry(TCompetitorInfo& C, int32_t lap, int32_t s) {
  TLapScanMemo& memo = C.LapScans;
  if (s < 0 || s >= static_cast<int32_t>(memo.Sections.size()) || lap < 0) return;
  TLapScanMemo::TSection& m = memo.Sections[s];
  if (lap >= static_cast<int32_t>(m.Time.size())) return;
  const uint8_t pass = PassesOf(C, lap, s);
  m.Pass[lap] = pass;
  m.Time[lap] = pass ? std::as_const(C).LapTimes[lap].Sections[s].SectionTime : 0;
  RecomputeBlock(m, static_cast<size_t>(lap) / kScanBlockLaps);
}

void ForgetLapScans(TCompetitorInfo& C) { C.LapScans.Clear(); }

int32_t CarAverageLapTime(TCompetitorInfo& C, int32_t maxTime) {
  if (maxTime == 0) maxTime = MaxLapTime;
  TLapScanMemo& m = C.LapScans;
  if (!SameLapList(C, m.AverageLaps, m.AverageLapOne) || m.AverageLimit != maxTime || m.AverageSum.empty()) {
    m.AverageSum.assign(1, 0);
    m.AverageCount.assign(1, 0);
    m.AverageLapOne = nullptr;
    m.AverageLimit = maxTime;
  }
  m.AverageLaps = C.LapTimes.Storage();
  if (!m.AverageLapOne) m.AverageLapOne = LapOneOf(C);
  const TLapTimesArray& laps = C.LapTimes;  // read only: makes no lap entry
  auto counts = [maxTime](const TLapTimes& lap) {
    return lap.LapTime > 0 && (maxTime == 0 || lap.LapTime < maxTime);
  };
  const size_t settled = static_cast<size_t>(SettledLaps(C));
  if (m.AverageSum.size() > settled + 1) {
    m.AverageSum.resize(settled + 1);
    m.AverageCount.resize(settled + 1);
  }
  for (size_t g = m.AverageSum.size() - 1; g < settled; ++g) {
    const TLapTimes& lap = laps[g];
    const bool in = counts(lap);
    m.AverageSum.push_back(m.AverageSum.back() + (in ? lap.LapTime : 0));
    m.AverageCount.push_back(m.AverageCount.back() + (in ? 1 : 0));
  }
  int64_t sum = m.AverageSum.back();
  int64_t count = m.AverageCount.back();
  for (size_t g = m.AverageSum.size() - 1; g < laps.size(); ++g) {
    const TLapTimes& lap = laps[g];
    if (!counts(lap)) continue;
    sum += lap.LapTime;
    ++count;
  }
  if (count == 0) return 0;
  return static_cast<int32_t>(RoundHalfEven(static_cast<double>(sum) / static_cast<double>(count)));
}
