#include "model/LapOrder.h"

#include <algorithm>
#include <utility>

#include "common/TimeUnits.h"

namespace {

// The sort key of a lap time: a lap without a time counts as the longest lap.
int64_t Key(int64_t lapTime) { return lapTime == 0 ? kNoTime : lapTime; }

// The steps of QuickSortLapsByTime on places instead of lap records: the
// same comparisons and exchanges give the same order.
void QuickSortPlaces(std::vector<int32_t>& index, const std::vector<int64_t>& placed, int32_t lo, int32_t hi) {
  if (lo < 0 || hi >= int32_t(index.size()) || lo >= hi) return;
  int32_t i = lo, j = hi;
  auto key = [&](int32_t place) { return Key(placed[size_t(index[size_t(place)])]); };
  const int64_t pivot = key((lo + hi) / 2);
  while (i <= j) {
    while (key(i) < pivot) ++i;
    while (pivot < key(j)) --j;
    if (i <= j) {
      std::swap(index[size_t(i)], index[size_t(j)]);
      ++i;
      --j;
    }
  }
  if (lo < j) QuickSortPlaces(index, placed, lo, j);
  if (i < hi) QuickSortPlaces(index, placed, i, hi);
}

// Puts lap i, placed by order.Placed[i], after the laps of the same time.
void Insert(TLapTimeOrder& order, int32_t i) {
  const int64_t key = Key(order.Placed[size_t(i)]);
  auto at = std::upper_bound(order.Index.begin(), order.Index.end(), key,
                             [&](int64_t k, int32_t lap) { return k < Key(order.Placed[size_t(lap)]); });
  order.Index.insert(at, i);
}

// Takes lap i out of the order; its place is found by the time it was placed by.
void Remove(TLapTimeOrder& order, int32_t i) {
  const int64_t key = Key(order.Placed[size_t(i)]);
  auto from = std::lower_bound(order.Index.begin(), order.Index.end(), key,
                               [&](int32_t lap, int64_t k) { return Key(order.Placed[size_t(lap)]) < k; });
  auto to = std::upper_bound(from, order.Index.end(), key,
                             [&](int64_t k, int32_t lap) { return k < Key(order.Placed[size_t(lap)]); });
  auto at = std::find(from, to, i);
  if (at != to) order.Index.erase(at);
}

}  // namespace

void BuildLapTimeOrder(TLapTimeOrder& order, const TLapTimesArray& laps) {
  order.Placed.resize(laps.size());
  order.Index.resize(laps.size());
  for (size_t i = 0; i < laps.size(); ++i) {
    order.Placed[i] = laps[i].LapTime;
    order.Index[i] = int32_t(i);
  }
  if (laps.size() >= 2) QuickSortPlaces(order.Index, order.Placed, 0, int32_t(laps.size()) - 1);
}

void RefreshLapTimeOrder(TLapTimeOrder& order, const TLapTimesArray& laps) {
  if (order.Placed.size() > laps.size() || order.Index.size() != order.Placed.size()) {
    BuildLapTimeOrder(order, laps);
    return;
  }
  const size_t known = order.Placed.size();
  for (size_t i = 0; i < known; ++i) {
    const int64_t now = laps[i].LapTime;
    if (order.Placed[i] == now) continue;
    Remove(order, int32_t(i));
    order.Placed[i] = now;
    Insert(order, int32_t(i));
  }
  order.Placed.reserve(laps.capacity());
  order.Index.reserve(laps.capacity());
  for (size_t i = known; i < laps.size(); ++i) {
    order.Placed.push_back(laps[i].LapTime);
    Insert(order, int32_t(i));
  }
}

const TLapTimes& LapAtPlace(const TLapTimeOrder& order, const TLapTimesArray& laps, size_t place) {
  static const TLapTimes none{};
  if (place >= order.Index.size()) return none;
  const int32_t i = order.Index[place];
  return i >= 0 && size_t(i) < laps.size() ? laps[size_t(i)] : none;
}

TLapTimesArray LapsInTimeOrder(const TLapTimeOrder& order, const TLapTimesArray& laps) {
  // A lap the car has no data for (an entry not made, placed without a
  // time) stays an unmade empty entry in the copy too.
  TLapTimesArray copy;
  copy.resize(order.size());
  for (size_t place = 0; place < order.size(); ++place) {
    const int32_t i = order.Index[place];
    const bool held = i >= 0 && size_t(i) < laps.size() && laps.Held(size_t(i)) != nullptr;
    if (!held && order.TimeAt(place) == 0) continue;
    copy[place] = LapAtPlace(order, laps, place);
    copy[place].LapTime = order.TimeAt(place);
  }
  return copy;
}
