#include "model/LapOrder.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "common/TimeUnits.h"
#include "model/Housekeeping.h"
#include "model/LapRecords.h"

namespace {

TLapTimesArray LapsFromZero(const std::vector<int64_t>& times) {
  TLapTimesArray laps;
  for (size_t i = 0; i < times.size(); ++i) {
    TLapTimes lap{};
    lap.Lap = int32_t(i);
    lap.LapTime = times[i];
    laps.push_back(lap);
  }
  return laps;
}

int64_t Key(int64_t t) { return t == 0 ? kNoTime : t; }

// The lap numbers and times of the order, place by place.
std::vector<std::pair<int32_t, int64_t>> Places(const TLapTimeOrder& order, const TLapTimesArray& laps) {
  std::vector<std::pair<int32_t, int64_t>> out;
  for (size_t p = 0; p < order.size(); ++p) out.emplace_back(LapAtPlace(order, laps, p).Lap, order.TimeAt(p));
  return out;
}

// Every lap once, in lap-time order, each at its current time.
void ExpectOrdered(const TLapTimeOrder& order, const TLapTimesArray& laps) {
  ASSERT_EQ(order.size(), laps.size());
  std::vector<int> seen(laps.size(), 0);
  for (size_t p = 0; p < order.size(); ++p) {
    const int32_t i = order.Index[p];
    ASSERT_GE(i, 0);
    ASSERT_LT(size_t(i), laps.size());
    ++seen[size_t(i)];
    EXPECT_EQ(order.TimeAt(p), laps[size_t(i)].LapTime);
    if (p > 0) {
      EXPECT_LE(Key(order.TimeAt(p - 1)), Key(order.TimeAt(p))) << "place " << p;
    }
  }
  for (int n : seen) EXPECT_EQ(n, 1);
}

TEST(LapOrderTest, BuiltOrderIsTheOrderOfTheSortedCopy) {
  // Equal times keep no order of their own: the built order must give the
  // very laps the old sorted copy gave, place by place.
  std::mt19937 rng(7);
  for (int round = 0; round < 300; ++round) {
    std::vector<int64_t> times(rng() % 40);
    for (auto& t : times) t = rng() % 5 == 0 ? 0 : (rng() % 7 == 0 ? kNoTime : 80000 + int64_t(rng() % 6));
    const TLapTimesArray laps = LapsFromZero(times);
    TLapTimesArray copy = laps;
    SortLapsByTime(copy);
    TLapTimeOrder order;
    BuildLapTimeOrder(order, laps);
    std::vector<std::pair<int32_t, int64_t>> want;
    for (const TLapTimes& lap : copy) want.emplace_back(lap.Lap, lap.LapTime);
    ASSERT_EQ(Places(order, laps), want) << "round " << round;
  }
}

TEST(LapOrderTest, NewLapsTakeTheirPlaceAsTheRaceGoesOn) {
  // As in a race: the lap in progress has no time yet, gets one when it
  // ends, and the next lap in progress follows.
  std::mt19937 rng(3);
  TLapTimesArray laps = LapsFromZero({0, 0});
  TLapTimeOrder order;
  RefreshLapTimeOrder(order, laps);
  ExpectOrdered(order, laps);
  for (int lap = 1; lap < 200; ++lap) {
    laps[size_t(lap)].LapTime = 90000 + int64_t(rng() % 40) - (lap % 17 == 0 ? 5000 : 0);
    laps.push_back(LapsFromZero({0}).front());
    laps.back().Lap = lap + 1;
    RefreshLapTimeOrder(order, laps);
    ExpectOrdered(order, laps);
  }
  // The fastest lap comes first, laps without a time last.
  EXPECT_LT(order.TimeAt(0), 90000);
  EXPECT_EQ(order.TimeAt(order.size() - 1), 0);
}

TEST(LapOrderTest, EqualTimesStandInTheOrderTheyCame) {
  TLapTimesArray laps = LapsFromZero({0, 91000, 90000});
  TLapTimeOrder order;
  RefreshLapTimeOrder(order, laps);
  laps.push_back(LapsFromZero({0, 0, 0, 90000}).back());
  laps.back().Lap = 3;
  RefreshLapTimeOrder(order, laps);
  EXPECT_EQ(Places(order, laps), (std::vector<std::pair<int32_t, int64_t>>{{2, 90000}, {3, 90000}, {1, 91000}, {0, 0}}));
}

TEST(LapOrderTest, ACorrectedLapTimeMovesAtTheNextRefresh) {
  TLapTimesArray laps = LapsFromZero({0, 91000, 92000, 93000});
  TLapTimeOrder order;
  RefreshLapTimeOrder(order, laps);
  struct Case {
    const char* what;
    size_t lap;
    int64_t time;
    std::vector<std::pair<int32_t, int64_t>> places;
  };
  const Case cases[] = {
      {"faster than all", 3, 80000, {{3, 80000}, {1, 91000}, {2, 92000}, {0, 0}}},
      {"the time taken away", 1, 0, {{3, 80000}, {2, 92000}, {0, 0}, {1, 0}}},
      {"a time for the start entry", 0, 95000, {{3, 80000}, {2, 92000}, {0, 95000}, {1, 0}}},
      {"equal to another", 2, 80000, {{3, 80000}, {2, 80000}, {0, 95000}, {1, 0}}},
  };
  for (const Case& c : cases) {
    const int64_t before = laps[c.lap].LapTime;
    laps[c.lap].LapTime = c.time;
    // Until the refresh the order reports the time the lap was placed by.
    bool stale = false;
    for (size_t p = 0; p < order.size(); ++p)
      if (size_t(order.Index[p]) == c.lap) stale = order.TimeAt(p) == before;
    EXPECT_TRUE(stale) << c.what;
    RefreshLapTimeOrder(order, laps);
    EXPECT_EQ(Places(order, laps), c.places) << c.what;
  }
}

TEST(LapOrderTest, AShorterLapListIsOrderedAnew) {
  TLapTimesArray laps = LapsFromZero({0, 91000, 90000, 92000});
  TLapTimeOrder order;
  RefreshLapTimeOrder(order, laps);
  laps.resize(2);
  RefreshLapTimeOrder(order, laps);
  ExpectOrdered(order, laps);
  // A place or a lap that is not there reads as an empty lap.
  laps.clear();
  EXPECT_EQ(LapAtPlace(order, laps, 0).LapTime, 0);
  EXPECT_EQ(LapAtPlace(order, laps, 9).Lap, 0);
}

TEST(LapOrderTest, CopiesInOrderAreWholeLaps) {
  TLapTimesArray laps = LapsFromZero({0, 91000, 90000});
  laps[2].Driver = "B";
  laps[2].Sections.resize(3);
  TLapTimeOrder order;
  BuildLapTimeOrder(order, laps);
  const TLapTimesArray copy = LapsInTimeOrder(order, laps);
  ASSERT_EQ(copy.size(), 3u);
  EXPECT_EQ(copy[0].Lap, 2);
  EXPECT_EQ(copy[0].Driver, "B");
  EXPECT_EQ(copy[0].Sections.size(), 3u);
  EXPECT_EQ(copy[2].Lap, 0);
}

}  // namespace
