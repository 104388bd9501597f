// A car's lap list holds only the laps that have data: sized up to a late
// lap it makes no entries, reading makes none, writing a lap makes its block
// alone; it behaves as a list of empty entries otherwise, and streams to the
// very bytes a std::vector of the same laps gives.

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "common/MemoryStream.h"
#include "model/LapRecords.h"
#include "model/RecordLayouts.h"

namespace {

constexpr size_t kBlock = TLapTimesArray::kBlockSize;

// A lap with data in its texts and lists, so that a stray copy shows.
TLapTimes LapWith(int32_t lap, int64_t time) {
  TLapTimes l;
  l.Lap = lap;
  l.LapTime = time;
  l.Driver = "Driver " + std::to_string(lap);
  l.Sections.resize(3);
  l.Sections[1].SectionTime = static_cast<int32_t>(time / 3);
  l.Crossings.resize(2);
  l.Crossings[0].TimeLine = "SF";
  return l;
}

std::vector<uint8_t> Streamed(const TLapTimesArray& laps) {
  TMemoryStream s;
  TKBDynamic::WriteToNH(s, laps, KBTypeOf<TLapTimesArray>(), kdoAnsiStringCodePage);
  return s.Bytes();
}

std::vector<uint8_t> Streamed(const std::vector<TLapTimes>& laps) {
  TMemoryStream s;
  TKBDynamic::WriteToNH(s, laps, KBTypeOf<std::vector<TLapTimes>>(), kdoAnsiStringCodePage);
  return s.Bytes();
}

}  // namespace

TEST(LapList, ALateLapMakesOnlyItsOwnBlock) {
  TLapTimesArray laps;
  laps.resize(10001);
  EXPECT_EQ(laps.size(), 10001u);
  EXPECT_EQ(laps.HeldEntries(), 0u);

  // Looking at every lap through a const reference makes nothing.
  const TLapTimesArray& view = laps;
  int64_t sum = 0;
  for (const TLapTimes& lap : view) sum += lap.LapTime + static_cast<int64_t>(lap.Sections.size());
  EXPECT_EQ(sum, 0);
  EXPECT_EQ(view[5000].Lap, 0);
  EXPECT_TRUE(view[5000].Driver.empty());
  EXPECT_EQ(laps.Held(5000), nullptr);
  EXPECT_EQ(laps.HeldEntries(), 0u);

  laps[10000].LapTime = 61000;
  EXPECT_EQ(laps.HeldEntries(), kBlock);
  EXPECT_EQ(view[10000].LapTime, 61000);
  ASSERT_NE(laps.Held(10000), nullptr);
  EXPECT_EQ(laps.Held(10000), &view[10000]);

  // ForEachHeld visits the made entries below the size only.
  size_t visited = 0;
  laps.ForEachHeld([&](size_t i, TLapTimes& lap) {
    EXPECT_GE(i, 10000 - 10000 % kBlock);
    EXPECT_LT(i, laps.size());
    if (i == 10000) {
      EXPECT_EQ(lap.LapTime, 61000);
    }
    ++visited;
  });
  EXPECT_EQ(visited, laps.size() - (10000 - 10000 % kBlock));
}

TEST(LapList, BehavesAsAListOfEmptyLaps) {
  TLapTimesArray laps;
  for (int32_t i = 0; i < 40; ++i) laps.push_back(LapWith(i, 60000 + i));
  TLapTimes& kept = laps[3];
  laps.resize(200);  // growing moves no entry
  EXPECT_EQ(&kept, &laps[3]);
  EXPECT_EQ(kept.LapTime, 60003);

  // Shrinking drops the entries; growing again gives empty ones, also in the
  // block that was kept in part.
  laps.resize(20);
  laps.resize(60);
  const TLapTimesArray& view = laps;
  EXPECT_EQ(view[19].LapTime, 60019);
  for (size_t i = 20; i < 60; ++i) {
    EXPECT_EQ(view[i].LapTime, 0) << i;
    EXPECT_TRUE(view[i].Sections.empty()) << i;
    EXPECT_TRUE(view[i].Driver.empty()) << i;
  }
  laps.pop_back();
  EXPECT_EQ(laps.size(), 59u);
  EXPECT_EQ(laps.back().LapTime, 0);

  // Copies are deep; a move leaves the source empty.
  TLapTimesArray copy = laps;
  copy[1].LapTime = 1;
  EXPECT_EQ(view[1].LapTime, 60001);
  EXPECT_EQ(copy.HeldEntries(), laps.HeldEntries());
  TLapTimesArray moved = std::move(copy);
  EXPECT_TRUE(copy.empty());  // NOLINT(bugprone-use-after-move): a moved list is empty
  EXPECT_EQ(copy.HeldEntries(), 0u);
  EXPECT_EQ(moved[1].LapTime, 1);

  // Iterators walk the laps in order and support the algorithms' arithmetic.
  EXPECT_EQ(view.end() - view.begin(), 59);
  EXPECT_EQ((view.begin() + 7)->LapTime, 60007);
  EXPECT_EQ(std::count_if(view.begin(), view.end(), [](const TLapTimes& l) { return l.LapTime == 0; }), 39);

  laps.assign(3, LapWith(9, 5));
  EXPECT_EQ(laps.size(), 3u);
  EXPECT_EQ(laps[2].Driver, "Driver 9");
  laps.clear();
  EXPECT_TRUE(laps.empty());
  EXPECT_EQ(laps.HeldEntries(), 0u);
  EXPECT_THROW(laps.at(0), std::out_of_range);
}

TEST(LapList, StreamsAsAVectorOfTheSameLapsAndReadsBackEqual) {
  struct Case {
    const char* name;
    size_t size;
    std::vector<size_t> written;  // laps given data
  };
  const Case cases[] = {
      {"empty", 0, {}},
      {"no lap with data", 50, {}},
      {"every lap with data", 2 * kBlock + 3, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19,
                                                20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34}},
      {"a car first seen late", 1001, {0, 999, 1000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TLapTimesArray laps;
    std::vector<TLapTimes> plain(c.size);
    laps.resize(c.size);
    for (size_t i : c.written) {
      laps[i] = LapWith(static_cast<int32_t>(i), 60000 + static_cast<int64_t>(i));
      plain[i] = LapWith(static_cast<int32_t>(i), 60000 + static_cast<int64_t>(i));
    }
    const size_t held = laps.HeldEntries();
    const std::vector<uint8_t> bytes = Streamed(laps);
    EXPECT_EQ(bytes, Streamed(plain));
    EXPECT_EQ(laps.HeldEntries(), held);  // writing made nothing
    EXPECT_EQ(static_cast<int64_t>(bytes.size()),
              TKBDynamic::GetSizeNH(laps, KBTypeOf<TLapTimesArray>(), kdoAnsiStringCodePage));

    TMemoryStream in;
    in.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    in.SetPosition(0);
    TLapTimesArray back;
    TKBDynamic::ReadFromNH(in, back, KBTypeOf<TLapTimesArray>(), kdoAnsiStringCodePage);
    ASSERT_EQ(back.size(), c.size);
    EXPECT_TRUE(TKBDynamic::Compare(back, laps, KBTypeOf<TLapTimesArray>()));
    if (c.size == 0) continue;
    // A reserved byte of the last lap is part of the comparison.
    back[c.size - 1].Reserved120[0] ^= 1;
    EXPECT_FALSE(TKBDynamic::Compare(back, laps, KBTypeOf<TLapTimesArray>()));
  }
}

// The change marks: a reader's read point sees the laps reached for writing
// after it (in runs), never those before it nor reads; a list moved keeps
// its id and marks (the car moved in the live list), a list cleared,
// assigned or replaced gets another id.
TEST(LapList, MarksTheLapsWrittenSinceAReadPoint) {
  TLapTimesArray laps(3 * kBlock);
  laps[1] = LapWith(1, 90000);
  const auto Runs = [&laps](uint64_t point) {
    std::vector<std::pair<size_t, size_t>> out;
    laps.ForEachChangedSince(point, [&out](size_t a, size_t b) { out.emplace_back(a, b); });
    return out;
  };
  const uint64_t First = BlockListReadPoint();
  EXPECT_TRUE(Runs(First).empty());
  EXPECT_EQ(laps.FirstChangedSince(First), laps.size());
  EXPECT_FALSE(laps.ChangedSince(First));
  // Reads through a const reference mark nothing.
  (void)std::as_const(laps)[kBlock + 2].LapTime;
  EXPECT_FALSE(laps.ChangedSince(First));
  laps[kBlock + 2].LapTime = 5;
  laps[kBlock + 3].LapTime = 6;
  laps[2 * kBlock + 1].Driver = "B";
  using TRuns = std::vector<std::pair<size_t, size_t>>;
  EXPECT_EQ(Runs(First), (TRuns{{kBlock + 2, kBlock + 4}, {2 * kBlock + 1, 2 * kBlock + 2}}));
  EXPECT_EQ(laps.FirstChangedSince(First), kBlock + 2);
  const uint64_t Second = BlockListReadPoint();
  EXPECT_TRUE(Runs(Second).empty());
  laps.Held(1)->LapTime = 7;
  EXPECT_EQ(Runs(Second), (TRuns{{1, 2}}));
  EXPECT_EQ(Runs(First).size(), 3u) << "an earlier reader sees all three runs";

  const uint64_t Id = laps.Id();
  TLapTimesArray moved(std::move(laps));
  EXPECT_EQ(moved.Id(), Id);
  EXPECT_EQ(moved.FirstChangedSince(Second), 1u);
  EXPECT_NE(laps.Id(), Id);
  TLapTimesArray copy(moved);
  EXPECT_NE(copy.Id(), Id);
  const uint64_t Third = BlockListReadPoint();
  moved.resize(kBlock + 3);
  EXPECT_TRUE(moved.ChangedSince(Third)) << "a shorter list changed";
  moved.clear();
  EXPECT_NE(moved.Id(), Id);
}
