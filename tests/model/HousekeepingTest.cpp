/*
 * Checks a set of separate model helpers: sorting laps and integers, building the color list,
 * looking up a driver's grade and finding the track section a car is in. The sorting helpers work
 * in place on what they are given, while the color list and the track data are shared globals. The
 * section tests fill TrackData in their fixture, because ResolveCurrentSection reads the sections
 * from there and writes its result into the car.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "StandingsFixture.h"
#include "common/Colors.h"
#include "model/CompetitorRecords.h"
#include "model/Housekeeping.h"
#include "model/LapRecords.h"
#include "model/LiveTrack.h"

namespace {

using HousekeepingTest = StandingsTest;

TLapTimesArray LapsOf(std::initializer_list<int64_t> times) {
  TLapTimesArray laps;
  int32_t n = 0;
  for (int64_t t : times) {
    TLapTimes lap{};
    lap.LapTime = t;
    lap.Lap = ++n;
    laps.push_back(lap);
  }
  return laps;
}

std::vector<int64_t> TimesOf(const TLapTimesArray& laps) {
  std::vector<int64_t> out;
  for (const auto& lap : laps) out.push_back(lap.LapTime);
  return out;
}

TEST_F(HousekeepingTest, LapsWithoutATimeSortLastWhereverTheyStand) {
  struct Case {
    std::initializer_list<int64_t> times;
    std::vector<int64_t> sorted;
  };
  const Case cases[] = {
      {{0, 90000, 85000}, {85000, 90000, 0}},
      {{90000, 0, 85000, 80000}, {80000, 85000, 90000, 0}},  // a 0 inside the list
      {{0, 0, 5}, {5, 0, 0}},
      {{7}, {7}},
      {{}, {}},
  };
  for (const auto& c : cases) {
    TLapTimesArray laps = LapsOf(c.times);
    SortLapsByTime(laps);
    EXPECT_EQ(TimesOf(laps), c.sorted);
  }
}

TEST_F(HousekeepingTest, LapSortKeepsWholeRecordsAndStoredTimes) {
  std::mt19937 rng(11);
  for (int round = 0; round < 300; ++round) {
    TLapTimesArray laps;
    const int n = int(rng() % 30);
    for (int i = 0; i < n; ++i) {
      TLapTimes lap{};
      // About a quarter of the laps get no time, and the others share just 50 values, so equal
      // keys are frequent.
      lap.LapTime = rng() % 4 == 0 ? 0 : 80000 + int64_t(rng() % 50);
      lap.Lap = i;
      // The driver text repeats the lap's time, so a sort that moved times without the rest of the
      // record, or stored a substitute for 0, would show as a mismatch.
      lap.Driver = "d" + std::to_string(lap.LapTime);
      laps.push_back(lap);
    }
    const TLapTimesArray before = laps;
    SortLapsByTime(laps);
    ASSERT_EQ(laps.size(), before.size());
    for (size_t i = 0; i + 1 < laps.size(); ++i) {
      // A lap without a time ranks as 3599999, one millisecond under an hour, which puts it after
      // the real times used here.
      const auto key = [](int64_t t) { return t == 0 ? 3599999 : t; };
      ASSERT_LE(key(laps[i].LapTime), key(laps[i + 1].LapTime)) << round;
    }
    for (const auto& lap : laps) ASSERT_EQ(lap.Driver, "d" + std::to_string(lap.LapTime));
    EXPECT_EQ(std::count_if(laps.begin(), laps.end(), [](const TLapTimes& l) { return l.LapTime == 0; }),
              std::count_if(before.begin(), before.end(), [](const TLapTimes& l) { return l.LapTime == 0; }));
  }
}

TEST_F(HousekeepingTest, SortIntegers) {
  struct Case {
    std::vector<int32_t> values;
    int32_t high;
    std::vector<int32_t> sorted;
  };
  const Case cases[] = {
      {{5, 3, 9, 1}, 3, {1, 3, 5, 9}},
      {{5, 3, 9, 1}, 1, {3, 5, 9, 1}},  // only entries 0 to high
      {{5, 3, 9, 1}, 0, {5, 3, 9, 1}},
      {{2, -7, 2, 0}, 10, {-7, 0, 2, 2}},  // high beyond the list
      {{}, 3, {}},
  };
  // Each case is taken by value because the sort changes the list in place and the table is const.
  for (auto c : cases) {
    SortIntegers(c.values, c.high);
    EXPECT_EQ(c.values, c.sorted);
  }
}

TEST_F(HousekeepingTest, ColorListLightnessBlocks) {
  BuildColorList(140, 0, 0, 1.0);
  ASSERT_EQ(ColorList.size(), 140u);
  // The hue is the fraction left from multiples of the golden ratio: entry 0 gets 0.618 and entry
  // 1 gets 0.236, which keeps neighboring colors far apart.
  const auto expected = [](int i, float lightness) {
    const double x = (i + 1) * 0.618033988749895;
    return HslToColor(float(x - std::floor(x)), 1.0f, lightness);
  };
  // The picks sit at the edges of blocks of 13 entries: 12 ends the first block, 13 starts the
  // second, 78 is 6 * 13, and from 130 on the lightness is 0.5.
  const std::pair<int, float> entries[] = {{0, 0.3f},    {12, 0.3f},  {13, 0.4f}, {78, 0.55f},
                                           {129, 0.35f}, {130, 0.5f}, {139, 0.5f}};
  for (const auto& [i, l] : entries) EXPECT_EQ(ColorList[i], expected(i, l)) << i;
  // A second build must replace the 140 colors and not add to them.
  BuildColorList(99, 0, 0, 1.0);
  EXPECT_EQ(ColorList.size(), 99u);
  EXPECT_NE(ColorList[0], ColorList[1]);
}

TEST_F(HousekeepingTest, DriverLicenseText) {
  TCompetitorInfo c{};
  TTeamDriver d{};
  d.DisplayName = "A. One";
  d.Grade = "Platinum";
  c.Drivers = {d};
  EXPECT_EQ(DriverLicenseText("A. One", c), "Platinum");
  EXPECT_EQ(DriverLicenseText("B. Two", c), "");
  // Asking for an unknown driver must not add an entry to the car's list.
  EXPECT_EQ(c.Drivers.size(), 1u);
}

class CurrentSectionTest : public StandingsTest {
 protected:
  void SetUp() override {
    StandingsTest::SetUp();
    auto section = [](const char* name, const char* from, const char* to, bool active) {
      TSectionData s{};
      s.Name = name;
      s.StartLine = from;
      s.EndLine = to;
      s.Active = active;
      return s;
    };
    // S4 and S5 share both ends, so a search from T8 for a section that does not end at T9 has to
    // pass over both and reach S6 at index 5. OFF is the one section that touches T3, and it is
    // inactive.
    TrackData.SectionList = {section("S1", "SF", "T1", true),   section("S2", "T1", "T2", true),
                             section("OFF", "T2", "T3", false), section("S4", "T8", "T9", true),
                             section("S5", "T8", "T9", true),   section("S6", "T8", "T10", true),
                             section("PIT", "PI", "PO", true)};
    for (const char* n : {"SF", "T1", "T2", "T9"}) {
      TTimeLine line{};
      line.Name = n;
      TrackData.TimeLines.push_back(line);
    }
  }
};

TEST_F(CurrentSectionTest, FromTheLastLineCrossed) {
  struct Case {
    const char* line;
    int32_t section;
    const char* lineAfter;
  };
  const Case cases[] = {
      {"", 6, ""},       // no line yet: the pit section
      {"T1", 1, "T1"},   // a section starts at the line
      {"T9", 5, "T8"},   // ends S4: back to its start, then the section from there that ends elsewhere
      {"T3", -7, "T3"},  // ends only an inactive section: unchanged
  };
  for (const auto& c : cases) {
    TCompetitorInfo car{};
    car.Live.LastLineName = c.line;
    // No section has index -7, so finding it afterwards proves that the call left the field alone.
    car.Live.CurrentSection = -7;
    ResolveCurrentSection(car);
    EXPECT_EQ(car.Live.CurrentSection, c.section) << c.line;
    EXPECT_EQ(car.Live.LastLineName, c.lineAfter) << c.line;
  }
}

TEST_F(CurrentSectionTest, LineTimeMovesBackToTheSectionStart) {
  TCompetitorInfo car{};
  car.Live.LastLineName = "T9";
  car.CurrentLap = 2;
  car.LapTimes.resize(3);
  car.LapTimes[2].Sections.resize(4);
  car.LapTimes[2].Sections[3].ElapsedTime = 500000;
  car.LapTimes[2].Sections[3].SectionTime = 30000;
  ResolveCurrentSection(car);
  // Section 3 is S4, which ends at T9. The car finished it at 500000 after 30000 in the section,
  // so it passed the start at 470000.
  EXPECT_EQ(car.LastLineTime, 470000);
  EXPECT_EQ(car.Live.LastTimeLine, 3);
}

}  // namespace
