/*
 * Walks back through a car's laps from a given one and sums the first times of one section that
 * pass a filter and the projection limit, until enough are found. Laps old enough to count as
 * settled are kept in a per-section memo on the car: each time, the filters it passes, and the
 * least time per filter for each block of laps. A scan reads the newer laps from the car itself,
 * then the memo, where one look at a block's minimum can skip the whole block. The memo does not
 * notice a settled entry rewritten in place, so NoteSectionEntry has to be called after such a
 * write.
 */
#include "model/SectionScans.h"

#include <algorithm>
#include <limits>

#include "model/CompetitorRecords.h"

namespace {

// Marks a block in which no entry passes the filter. As the largest value it also starts every
// minimum search.
constexpr int32_t kNoTime = std::numeric_limits<int32_t>::max();

// Slot n must belong to the filter whose value is 1 << n, because RecomputeBlock and MemoOf fill
// slot f from that bit.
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
  // Lap 0 never passes, so index 0 of the memo is only a placeholder that keeps index and lap
  // number equal.
  if (lap < 1 || lap >= static_cast<int32_t>(C.LapTimes.size())) return 0;
  const TLapTimes& L = C.LapTimes[lap];
  if (s >= static_cast<int32_t>(L.Sections.size())) return 0;
  const TSectionTimes& e = L.Sections[s];
  if (e.SectionTime < 1) return 0;
  uint8_t pass = 0;
  // Looser than the entry filter below: an empty track status or one that merely begins with G
  // will do, but the lap's own status must be empty or T.
  if ((L.LapStatus.empty() || L.LapStatus == "T") && (e.TrackStatus.empty() || e.TrackStatus[0] == 'G'))
    pass |= kScanGreenLap;
  if (ActiveOrTimed(e.Status) && e.TrackStatus == "G") pass |= kScanGreenEntry;
  if (e.Status == "T" && e.TrackStatus == "Y") pass |= kScanYellowLap;
  if (ActiveOrTimed(e.Status) && e.TrackStatus == "Y") pass |= kScanYellowEntry;
  return pass;
}

// Below the projection limit: 1.5 times the projection, no limit without one.
bool BelowLimit(int64_t projection, int64_t time) {
  // With a projection of 60000, a time of 89999 passes and 90000 does not.
  return projection <= 0 || static_cast<double>(time) < 1.5 * static_cast<double>(projection);
}

void Add(TSectionScanResult& r, int64_t time) {
  r.Sum += time;
  ++r.Count;
}

// The block minima of block b from the memo's laps.
void RecomputeBlock(TSectionScanMemo::TSection& m, size_t b) {
  std::array<int32_t, 4> mins;
  mins.fill(kNoTime);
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

// The memo of section s, brought up to the car's settled laps.
TSectionScanMemo::TSection& MemoOf(TCompetitorInfo& C, int32_t s) {
  TSectionScanMemo& memo = C.SectionScans;
  // A reallocated lap list has a new address, and then every section's memo is rebuilt from the
  // car.
  if (memo.Laps != static_cast<const void*>(C.LapTimes.data())) {
    memo.Sections.clear();
    memo.Laps = C.LapTimes.data();
  }
  if (static_cast<int32_t>(memo.Sections.size()) <= s) memo.Sections.resize(s + 1);
  TSectionScanMemo::TSection& m = memo.Sections[s];
  const size_t settled = static_cast<size_t>(SettledLaps(C));
  if (m.Time.size() > settled) {
    m.Time.resize(settled);
    m.Pass.resize(settled);
    m.BlockMin.resize((settled + kScanBlockLaps - 1) / kScanBlockLaps);
    // The last block may now be cut short, and its minima could stem from laps just dropped.
    if (!m.BlockMin.empty()) RecomputeBlock(m, m.BlockMin.size() - 1);
  }
  for (size_t i = m.Time.size(); i < settled; ++i) {
    const uint8_t pass = PassesOf(C, static_cast<int32_t>(i), s);
    const int32_t time = pass ? C.LapTimes[i].Sections[s].SectionTime : 0;
    m.Time.push_back(time);
    m.Pass.push_back(pass);
    if (i % kScanBlockLaps == 0) m.BlockMin.emplace_back().fill(kNoTime);
    auto& mins = m.BlockMin.back();
    for (int f = 0; f < 4; ++f)
      if (pass & (1u << f)) mins[f] = std::min(mins[f], time);
  }
  return m;
}

}  // namespace

// Needs no memo and so gives the reference result for ScanSectionLaps. It does not check s, which
// must be 0 or more.
TSectionScanResult ScanSectionLapsFully(const TCompetitorInfo& C, int32_t s, TSectionScanFilter filter, int32_t from,
                                        int64_t projection, int32_t wanted) {
  TSectionScanResult r;
  for (int32_t i = from; i >= 1 && r.Count < wanted; --i) {
    if (!(PassesOf(C, i, s) & filter)) continue;
    const int32_t time = C.LapTimes[i].Sections[s].SectionTime;
    if (BelowLimit(projection, time)) Add(r, time);
  }
  return r;
}

TSectionScanResult ScanSectionLaps(TCompetitorInfo& C, int32_t s, TSectionScanFilter filter, int32_t from,
                                   int64_t projection, int32_t wanted) {
  TSectionScanResult r;
  if (s < 0 || wanted <= 0 || from < 1) return r;
  const TSectionScanMemo::TSection& m = MemoOf(C, s);
  const int32_t memorised = static_cast<int32_t>(m.Time.size());
  int32_t i = from;
  // The newer laps, read from the car.
  for (; i >= std::max(memorised, 1) && r.Count < wanted; --i) {
    if (!(PassesOf(C, i, s) & filter)) continue;
    const int32_t time = C.LapTimes[i].Sections[s].SectionTime;
    if (BelowLimit(projection, time)) Add(r, time);
  }
  // The older laps, from the memo, a block at a time where none of its
  // entries can pass.
  const int slot = FilterSlot(filter);
  while (i >= 1 && r.Count < wanted) {
    const size_t b = static_cast<size_t>(i) / kScanBlockLaps;
    // The minimum is consulted only on entering a block at its top lap, or at the newest memorised
    // lap when the last block is partial.
    if ((i + 1) % kScanBlockLaps == 0 || i + 1 == memorised) {
      const int32_t least = m.BlockMin[b][slot];
      // If even the least time is over the limit, all the others are too: with a projection of
      // 60000, a minimum of 95000 rules out the block.
      if (least == kNoTime || !BelowLimit(projection, least)) {
        // Lands on the top lap of the next older block; from block 0 this gives -1, which ends the
        // loop.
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
  TSectionScanMemo& memo = C.SectionScans;
  if (s < 0 || s >= static_cast<int32_t>(memo.Sections.size()) || lap < 0) return;
  TSectionScanMemo::TSection& m = memo.Sections[s];
  // A lap not yet memorised needs nothing, since MemoOf reads it from the car once it settles.
  if (lap >= static_cast<int32_t>(m.Time.size())) return;
  const uint8_t pass = PassesOf(C, lap, s);
  m.Pass[lap] = pass;
  m.Time[lap] = pass ? C.LapTimes[lap].Sections[s].SectionTime : 0;
  // The whole block is searched again because the replaced time may have been its minimum.
  RecomputeBlock(m, static_cast<size_t>(lap) / kScanBlockLaps);
}

void ForgetSectionScans(TCompetitorInfo& C) { C.SectionScans.Clear(); }
