#include "model/ClassRanks.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <utility>

#include "common/StringHelpers.h"
#include "common/TimeText.h"
#include "common/TimeUnits.h"
#include "model/BlockList.h"
#include "model/CarPicture.h"
#include "model/Classes.h"
#include "model/Competitors.h"
#include "model/GapTexts.h"
#include "model/LiveCars.h"
#include "model/LiveClasses.h"
#include "model/LiveLaps.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveView.h"
#include "model/RefreshFlags.h"
#include "model/Settings.h"
#include "model/TrackOrder.h"
#include "model/ViewAccess.h"

namespace {

// Positions beyond this in a stored lap are damage, not a field of cars.
constexpr int32_t kMaxStoredPosition = 10000;

void GrowClassList(size_t count, const std::string& nameOfLast) {
  if (ClassList.size() >= count) return;
  TClassLeader entry{};
  entry.LeaderIndex = -1;
  ClassList.resize(count, entry);
  if (!nameOfLast.empty()) {
    ClassList[count - 1].Name = nameOfLast;
    ClassNameChanged(static_cast<int32_t>(count - 1));
  }
  ClassesChanged = 1;
}

// A class number the class list may be grown to; a larger one is damage (a
// stored session, a snapshot) and stands for no class.
bool UsableClassIndex(int32_t classIndex) { return classIndex >= 0 && classIndex <= kMaxClassNumber; }

// A car the feed or a file named but that never ran: no laps, no position,
// no crossing.
bool NeverRan(const TCompetitorInfo& c) {
  if (c.Laps > 0 || c.ElapsedTime > 0 || c.FastTime > 0) return false;
  if (c.Rank > 0 || c.OverallRank > 0) return false;
  if (c.LastLineTime > 0 || c.LastRecordElapsed > 0 || c.Live.LastCrossingDateTime > 0) return false;
  for (const TLapTimes& lap : c.LapTimes) {
    if (lap.LapTime > 0 || lap.ElapsedTime > 0) return false;
    for (const TCrossingInfo& x : lap.Crossings)
      if (x.ElapsedTime > 0) return false;
  }
  return true;
}

// The texts of each car (by list index) as the last pass made them, with
// what they were made from: a pass formats only the texts whose form, value
// or format changed. A kept text is only ever used for the same recipe and
// format, so a list that changed under it costs a new text, never a wrong one.
struct TKeptClassTexts {
  TKeptGapText ToLeader;
  TKeptGapText ToAhead;
};

}  // namespace

void UpdateClassRanks() {
  ArrayOfCompetitors& cars = ViewList();
  const TArrayOfScoreboard& order = ViewOrder();
  for (auto& c : cars) c.ClassRank = 0;
  thread_local std::vector<int32_t> counters;
  thread_local std::vector<int64_t> classesByPosition;
  thread_local std::vector<TKeptClassTexts> kept;
  counters.assign(ClassList.size(), 0);
  // The "GT" class as the list holds it before this pass grows it; looked
  // up when first needed.
  bool gtFound = false;
  int32_t gt = -1;
  const auto findGt = [&] {
    if (!gtFound) gt = FindRaceClass("GT", false);
    gtFound = true;
  };
  ClassesByPosition(classesByPosition);
  if (kept.size() < cars.size()) kept.resize(cars.size());
  const TGapTextFormat format = ClassGapFormat();
  const TGapTextFormat leaderFormat{TimeFactorOrOne(ViewSession.TimeFactor), ViewSession.Decimals, ShowMinutes,
                                    format.Separator};
  const bool viewRace = ViewSession.RunType == "R";
  for (size_t slot = 1; slot < order.size(); ++slot) {
    const int32_t ci = order[slot].CompetitorIndex;
    if (!IsCompetitorIndex(ci, cars)) continue;
    TCompetitorInfo& c = cars[ci];
    // A damaged class number (a stored session, a snapshot) ranks the car in
    // no class rather than growing the class list to it.
    if (!UsableClassIndex(c.ClassIndex)) continue;
    if (size_t(c.ClassIndex) >= ClassList.size()) {
      findGt();
      GrowClassList(size_t(c.ClassIndex) + 1, c.ClassName);
    }
    if (counters.size() < ClassList.size()) counters.resize(ClassList.size(), 0);
    ++counters[c.ClassIndex];
    if (c.ClassRank < 1) c.ClassRank = counters[c.ClassIndex];
    if (c.ClassName.size() == 3 && std::memcmp(c.ClassName.data(), "GTA", 3) == 0) {
      findGt();
      if (gt >= 0 && size_t(gt) < counters.size()) ++counters[gt];
    }

    TClassLeader& cls = ClassList[c.ClassIndex];
    if (c.FastTime > 0 && (cls.ClassBestTime == 0 || cls.ClassBestTime > c.FastTime)) {
      cls.ClassBestTime = int32_t(c.FastTime);
    }
    TKeptClassTexts& texts = kept[size_t(ci)];
    if (c.ClassRank != 1) {
      const TGapRecipe toLeader = ClassGapRecipe(c);
      SetGapText(c.ClassGapToLeader, toLeader, format, texts.ToLeader);
      const TGapRecipe toAhead = ClassIntervalRecipe(c, classesByPosition);
      SetGapText(c.ClassGapToAhead, toAhead, format, texts.ToAhead);
    } else {
      ClassList[c.ClassIndex].LeaderIndex = ci;
      c.ClassGapToLeaderLaps = c.ClassGapToAheadLaps = 0;
      c.ClassGapToLeaderTime = c.ClassGapToAheadTime = 0;
      const TGapRecipe leader =
          viewRace ? TGapRecipe{TGapKind::LapCount, c.Laps} : TGapRecipe{TGapKind::BracketTime, c.FastTime};
      SetGapText(c.ClassGapToLeader, leader, leaderFormat, texts.ToLeader);
      SetGapText(c.ClassGapToAhead, leader, leaderFormat, texts.ToAhead);
    }
  }
}

std::string CarNumberKey(const std::string& carNumber) {
  std::string key = UpperCase(carNumber);
  std::erase_if(key, [](char ch) { return ch == 'X' || ch == 'T'; });
  return PadLeft(key, 3, " ");
}

namespace {

// Rebuilds an order from the positions the cars carry: cars by position
// (list order among equal ones) in slots 1, 2, ... with no slot left empty;
// the position each car carries is set to the slot it now stands in.
void OrderFromPositions(TArrayOfScoreboard& order, int32_t TCompetitorInfo::*position, bool appendUnplaced) {
  std::vector<int32_t> placed, unplaced;
  for (size_t i = 0; i < LiveCompetitors.size(); ++i) {
    (LiveCompetitors[i].*position > 0 ? placed : unplaced).push_back(int32_t(i));
  }
  std::stable_sort(placed.begin(), placed.end(), [position](int32_t a, int32_t b) {
    return LiveCompetitors[a].*position < LiveCompetitors[b].*position;
  });
  if (appendUnplaced) placed.insert(placed.end(), unplaced.begin(), unplaced.end());
  order.assign(1, TScoreboard{});
  for (int32_t i : placed) {
    order.push_back(TScoreboard{i, LiveCompetitors[i].Laps});
    LiveCompetitors[i].*position = int32_t(order.size()) - 1;
  }
}

}  // namespace

void UpdateClassRankAll() {
  // Placeholder entries leave the list (the others close up in place): cars
  // without a number, and cars without a driver name or without a class in
  // the pit that never ran. Feeds that send no names or no classes keep their
  // field. Then the list is sorted by number key, one bubble pass per entry,
  // which keeps cars with equal keys in their order.
  std::vector<int32_t> oldIndex;
  oldIndex.reserve(LiveCompetitors.size());
  size_t kept = 0;
  for (size_t i = 0; i < LiveCompetitors.size(); ++i) {
    TCompetitorInfo& c = LiveCompetitors[i];
    const bool nameless = Trim(c.FirstName + c.LastName).empty();
    const bool placeholder = nameless || (c.ClassName.empty() && c.Status == "IN PIT");
    if (c.CarNumber.empty() || (placeholder && NeverRan(c))) {
      ReleaseCarPicture(c);
      continue;
    }
    if (kept != i) LiveCompetitors[kept] = std::move(c);
    ++kept;
    oldIndex.push_back(int32_t(i));
  }
  std::vector<int32_t> newIndexOf(LiveCompetitors.size(), -1);
  LiveCompetitors.resize(kept);
  std::vector<std::string> keys(kept);
  for (size_t i = 0; i < kept; ++i) keys[i] = CarNumberKey(LiveCompetitors[i].CarNumber);
  for (size_t pass = 0; pass < kept; ++pass) {
    bool swapped = false;
    for (size_t i = 0; i + 1 < kept - pass; ++i) {
      if (keys[i] > keys[i + 1]) {
        std::swap(keys[i], keys[i + 1]);
        std::swap(LiveCompetitors[i], LiveCompetitors[i + 1]);
        std::swap(oldIndex[i], oldIndex[i + 1]);
        swapped = true;
      }
    }
    if (!swapped) break;
  }
  for (size_t i = 0; i < kept; ++i) newIndexOf[oldIndex[i]] = int32_t(i);
  RemapCompetitorIndexes(newIndexOf);

  OrderFromPositions(PositionOrder, &TCompetitorInfo::Rank, true);
  for (const auto& c : LiveCompetitors) {
    if (UsableClassIndex(c.ClassIndex) && size_t(c.ClassIndex) >= ClassList.size())
      GrowClassList(size_t(c.ClassIndex) + 1, {});
  }
  for (const auto& c : LiveCompetitors) {
    if (UsableClassIndex(c.ClassIndex) && ClassList[c.ClassIndex].Name.empty()) {
      ClassList[c.ClassIndex].Name = c.ClassName;
      ClassNameChanged(c.ClassIndex);
    }
  }
  OrderFromPositions(BestLapOrder, &TCompetitorInfo::OverallRank, false);

  try {
    UpdateClassRanks();
  } catch (const std::exception&) {
    FeedMessage = "Error UpdateClassRank";
  }
}

void ComputeLapClassRanks(int32_t lap) {
  if (lap < 1 || size_t(lap) >= PerLapOrder.size()) return;
  // The ranks worked out first, then written only where they differ, so a
  // lap whose ranks stand is not marked changed. A lap the car holds no data
  // for has no class rank to clear; a car placed on the lap gets its lap.
  std::vector<int32_t> ranks(LiveCompetitors.size(), 0);
  std::vector<char> placed(LiveCompetitors.size(), 0);
  std::vector<int32_t> counters(ClassList.size(), 0);
  const int32_t gt = FindRaceClass("GT", false);
  const auto& slots = PerLapOrder[lap];
  for (size_t p = 1; p < slots.size(); ++p) {
    const int32_t ci = FindCompetitor(slots[p].Number, -1, false);
    if (!IsCompetitorIndex(ci, LiveCompetitors)) continue;
    const TCompetitorInfo& c = LiveCompetitors[ci];
    if (c.ClassIndex < 0 || size_t(c.ClassIndex) >= counters.size()) continue;
    ++counters[c.ClassIndex];
    if (size_t(lap) < c.LapTimes.size()) {
      placed[size_t(ci)] = 1;
      if (ranks[size_t(ci)] < 1) ranks[size_t(ci)] = counters[c.ClassIndex];
    }
    if (c.ClassName == "GTA" && gt >= 0 && size_t(gt) < counters.size()) ++counters[gt];
  }
  for (size_t i = 0; i < LiveCompetitors.size(); ++i) {
    TCompetitorInfo& c = LiveCompetitors[i];
    if (size_t(lap) >= c.LapTimes.size()) continue;
    const TLapTimes* held = std::as_const(c.LapTimes).Held(size_t(lap));
    if (held ? held->ClassRank != ranks[i] : placed[i] != 0) c.LapTimes[size_t(lap)].ClassRank = ranks[i];
  }
}

void StampLapOrder(size_t lap) {
  const uint64_t now = BlockListClock.load(std::memory_order_relaxed);
  if (PerLapOrderStamps.size() <= lap) PerLapOrderStamps.resize(lap + 1, now);
  PerLapOrderStamps[lap] = now;
}

bool LapOrderChangedSince(size_t lap, uint64_t point) {
  return lap >= PerLapOrderStamps.size() || PerLapOrderStamps[lap] >= point;
}

namespace {

bool HasLap(const TCompetitorInfo& c, int32_t lap) {
  return size_t(lap) < c.LapTimes.size() && c.LapTimes[lap].ElapsedTime > 0;
}

TLapInfo LapInfoOf(const TCompetitorInfo& c, const TLapTimes& lap) {
  TLapInfo info{};
  info.Number = c.Number;
  info.TrackStatus = lap.TrackStatus;
  info.LapStatus = lap.LapStatus;
  info.ElapsedTime = int32_t(lap.ElapsedTime);
  info.TimeStamp = lap.TimeStamp;
  return info;
}

}  // namespace

void BuildLapOrder(int32_t lap) {
  if (lap < 0) {
    for (size_t l = 1; l < PerLapOrder.size(); ++l) BuildLapOrder(int32_t(l));
    return;
  }
  if (PerLapOrder.size() <= size_t(lap)) PerLapOrder.resize(size_t(lap) + 1);
  std::vector<int32_t> placing;
  placing.reserve(LiveCompetitors.size());
  for (size_t i = 0; i < LiveCompetitors.size(); ++i) {
    placing.push_back(int32_t(i));
    const TCompetitorInfo& a = LiveCompetitors[i];
    if (!HasLap(a, lap)) continue;
    for (size_t j = placing.size() - 1; j > 0; --j) {
      const TCompetitorInfo& b = LiveCompetitors[placing[j - 1]];
      if (HasLap(b, lap) && b.LapTimes[lap].ElapsedTime <= a.LapTimes[lap].ElapsedTime) break;
      std::swap(placing[j], placing[j - 1]);
    }
  }
  auto& slots = PerLapOrder[lap];
  StampLapOrder(size_t(lap));
  slots.assign(LiveCompetitors.size() + 1, TLapInfo{});
  for (size_t p = 1; p <= placing.size(); ++p) {
    TCompetitorInfo& c = LiveCompetitors[placing[p - 1]];
    if (!HasLap(c, lap)) continue;
    slots[p] = LapInfoOf(c, c.LapTimes[lap]);
    c.LapTimes[lap].Rank = int32_t(p);
  }
}

namespace {

// The whole order (Changed null) or the laps Changed marks (sized to the
// order's laps; a fresh order marks every lap).
void RebuildLapsOfOrder(bool byElapsedTime, std::vector<char>* changed,
                        const std::function<void()>* betweenLaps = nullptr) {
  if (LiveSession.RunType != "R" || PositionOrder.size() < 2 || LiveCompetitors.empty()) return;
  const int32_t leaderLaps = PositionOrder[1].Value;
  bool fresh = false;
  if (PerLapOrder.size() <= size_t(std::max(LiveSession.SessionLaps, 0)) ||
      PerLapOrder.size() <= size_t(std::max(leaderLaps, 0))) {
    PerLapOrder.assign(size_t(std::max(std::max(LiveSession.SessionLaps, leaderLaps), 0)) + 1, {});
    for (auto& slots : PerLapOrder) slots.assign(LiveCompetitors.size() + 1, TLapInfo{});
    for (size_t k = 0; k < PerLapOrder.size(); ++k) StampLapOrder(k);
    fresh = true;
  }
  if (changed) {
    if (fresh) changed->assign(PerLapOrder.size(), 1);
    changed->resize(PerLapOrder.size(), 1);
  }
  if (byElapsedTime) {
    for (size_t l = 1; l < PerLapOrder.size(); ++l) {
      BuildLapOrder(int32_t(l));
      if (betweenLaps && *betweenLaps) (*betweenLaps)();
    }
    return;
  }
  if (LeaderLapList.size() < PerLapOrder.size()) LeaderLapList.resize(PerLapOrder.size());
  for (size_t k = 0; k < PerLapOrder.size(); ++k) {
    if (changed && !(*changed)[k]) continue;
    auto& slots = PerLapOrder[k];
    StampLapOrder(k);
    size_t highest = 0;
    for (const auto& c : LiveCompetitors) {
      if (k >= c.LapTimes.size()) continue;
      const TLapTimes& lap = c.LapTimes[k];
      if (lap.Rank < 1 || lap.Rank > kMaxStoredPosition) continue;
      const size_t slot = size_t(lap.Rank);
      if (slots.size() <= slot) slots.resize(slot + 1);
      slots[slot] = LapInfoOf(c, lap);
      highest = std::max(highest, slot);
      if (slot == 1 && std::as_const(LeaderLapList)[k].LapTime == 0) LeaderLapList[k] = lap;
    }
    for (size_t s = highest + 1; s < slots.size(); ++s) slots[s] = TLapInfo{};
    ComputeLapClassRanks(int32_t(k));
    if (betweenLaps && *betweenLaps) (*betweenLaps)();
  }
}

}  // namespace

void RebuildPerLapOrder(bool byElapsedTime) { RebuildLapsOfOrder(byElapsedTime, nullptr); }

void RebuildPerLapOrderLaps(std::vector<char>& changed) { RebuildLapsOfOrder(false, &changed); }

void RebuildPerLapOrder(bool byElapsedTime, const std::function<void()>& BetweenLaps) {
  RebuildLapsOfOrder(byElapsedTime, nullptr, &BetweenLaps);
}

void CountClassLapsLed(TCompetitorInfo& c) {
  int64_t led = 0;
  const TLapTimesArray& laps = c.LapTimes;  // read only: makes no lap entry
  for (size_t l = 1; l < laps.size(); ++l) {
    const TLapTimes& lap = laps[l];
    if (lap.ClassRank == 1 || (lap.ClassRank == 0 && lap.Rank == 1)) ++led;
  }
  if (c.Laps >= 0 && size_t(c.Laps) < laps.size()) {
    const TLapTimes& current = laps[c.Laps];
    if (current.ClassRank == 0 && current.Rank == 0 && (c.ClassRank == 1 || (c.ClassRank == 0 && c.Rank == 1))) ++led;
  }
  c.LapsLed = led;
}
