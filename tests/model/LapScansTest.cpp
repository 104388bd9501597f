/*
 * Holds the remembered look-backs over a car's laps to what a plain scan of the same laps gives.
 * FillLap derives a lap's values from its number, RunLaps fills a range with it, and
 * ExpectFullScans puts the same questions to the remembering functions and to their full-scan
 * counterparts. The main test fills the memo kept in the car with a first round of questions,
 * changes the car and asks again, so a stale memo shows up as a difference. The last test checks
 * that a copied car begins with an empty memo.
 */
#include <gtest/gtest.h>

#include "SessionFixture.h"
#include "model/CompetitorRecords.h"
#include "model/LiveCars.h"
#include "model/LapScans.h"
#include "model/LineRanking.h"
#include "model/Settings.h"

namespace {

// Laps divisible by 17 get one section instead of two, so a case that writes Sections[1] must pick
// another lap, as 40, 70 and 99 are.
constexpr int32_t kSections = 2;

// A car's lap of the fixture: section and lap times that vary (some equal,
// some missing or negative, one beyond 32 bits), pit laps, entries timed
// "Active", flags left empty or unflagged, laps short of a section.
void FillLap(TCompetitorInfo& car, int32_t lap, const std::string& flag) {
  // Grown before the reference below is taken, because a resize can move the entries. Entry 0
  // exists but keeps its defaults, as RunLaps is called from lap 1 on.
  if (static_cast<int32_t>(car.LapTimes.size()) <= lap) car.LapTimes.resize(lap + 1);
  TLapTimes& L = car.LapTimes[lap];
  // The first matching test wins: lap 63 divides by both 7 and 9 and becomes "P".
  L.LapStatus = lap % 7 == 0 ? "P" : (lap % 9 == 0 ? "" : "T");
  L.LapTime = lap % 29 == 0 ? 0 : (lap % 31 == 0 ? -5 : 90000 + (lap * 7919) % 700);
  // Above 2,147,483,647, so a lap time or sum squeezed into 32 bits would come out different.
  if (lap == 77) L.LapTime = 5000000000;
  L.TrackStatus = lap % 37 == 0 ? "U" : (lap % 41 == 0 ? "" : flag);
  L.Sections.resize(lap % 17 == 0 ? 1 : kSections);
  for (int32_t s = 0; s < static_cast<int32_t>(L.Sections.size()); ++s) {
    TSectionTimes& e = L.Sections[s];
    // Lap 1 gives 20000 + 7919 = 27919 for section 0, and 20000 + 112648 % 15000 = 27648 for
    // section 1. Timed entries stay within 20000 to 34999.
    e.SectionTime = lap % 13 == 0 ? 0 : 20000 + (lap * 7919 + s * 104729) % 15000;
    e.Status = lap % 11 == 0 ? "Active" : (lap % 19 == 0 ? "P" : "T");
    e.TrackStatus = lap % 23 == 0 ? "" : flag;
  }
}

// Laps 1..n of the fixture, the car at lap n.
void RunLaps(TCompetitorInfo& car, int32_t first, int32_t last, const std::string& flag = "G") {
  for (int32_t lap = first; lap <= last; ++lap) FillLap(car, lap, flag);
  // The list ends at the last completed lap: after laps 1 to 100 it has 101 entries, and none for
  // CurrentLap 101.
  car.Laps = last;
  car.CurrentLap = last + 1;
}

// Every look-back of the car (filters, starting laps, projection limits and
// counts) gives what a scan of its laps gives.
void ExpectFullScans(TCompetitorInfo& car) {
  const TSectionScanFilter filters[] = {kScanGreenLap, kScanGreenEntry, kScanYellowLap, kScanYellowEntry};
  // One past the end of the list: with 101 entries top is 102, so the scans also start where no
  // lap is stored.
  const int32_t top = static_cast<int32_t>(car.LapTimes.size()) + 1;
  for (int32_t s = 0; s < kSections; ++s)
    for (TSectionScanFilter f : filters)
      for (int32_t from : {top, top - 3, top / 2, 33, 32, 31, 1, 0})
        for (int64_t projection : {0, 14000, 18000, 25000, 40000})
          for (int32_t wanted : {1, 3, 8}) {
            // The same car answers 960 questions here (2 sections, 4 filters, 8 starts, 5
            // projections, 3 counts), so later ones meet whatever the earlier ones left in the
            // memo.
            const TSectionScanResult memo = ScanSectionLaps(car, s, f, from, projection, wanted);
            const TSectionScanResult full = ScanSectionLapsFully(car, s, f, from, projection, wanted);
            // A failed ASSERT leaves this helper but not the test that called it, so one mismatch
            // does not print hundreds more and the next case still runs.
            ASSERT_EQ(memo.Count, full.Count) << "section " << s << " filter " << int(f) << " from " << from
                                              << " projection " << projection << " wanted " << wanted;
            ASSERT_EQ(memo.Sum, full.Sum) << "section " << s << " filter " << int(f) << " from " << from
                                          << " projection " << projection << " wanted " << wanted;
          }
  // Besides ordinary stints these cover a reversed range (50 to 40), a start before lap 0, an end
  // far past the list, single laps, and bounds on both sides of multiples of 32.
  const std::pair<int32_t, int32_t> stints[] = {{1, top},     {0, 5},         {31, 64}, {32, 63},   {33, 95},
                                                {40, 50},     {50, 40},       {-3, 2},  {64, 64},   {top - 4, top + 5},
                                                {2, top / 2}, {top / 2, top}, {1, 1},   {96, 2000}, {5, 129}};
  for (const auto& [from, to] : stints) {
    const TStintScanResult memo = ScanStintLaps(car, from, to);
    const TStintScanResult full = ScanStintLapsFully(car, from, to);
    const std::string where = "stint " + std::to_string(from) + ".." + std::to_string(to);
    ASSERT_EQ(memo.Sums.Total, full.Sums.Total) << where;
    ASSERT_EQ(memo.Sums.GreenSum, full.Sums.GreenSum) << where;
    ASSERT_EQ(memo.Sums.YellowSum, full.Sums.YellowSum) << where;
    ASSERT_EQ(memo.Sums.GreenLaps, full.Sums.GreenLaps) << where;
    ASSERT_EQ(memo.Sums.GreenCount, full.Sums.GreenCount) << where;
    ASSERT_EQ(memo.Sums.YellowLaps, full.Sums.YellowLaps) << where;
    ASSERT_EQ(memo.Fastest, full.Fastest) << where;
    ASSERT_EQ(memo.FastLap, full.FastLap) << where;
  }
  // The average lap time under the limits a user can set (0: the setting's).
  const int32_t setting = MaxLapTime;
  // 90300 cuts through the fixture's usual times of 90000 to 90699, 90700 lies just above them,
  // and two thousand million still leaves lap 77 beyond the limit.
  for (int32_t limit : {0, 90300, 90700, 2000000000}) {
    ASSERT_EQ(CarAverageLapTime(car, limit), AverageLapTime(car.LapTimes, limit)) << "limit " << limit;
    // The setting changes between two questions to the same car, so an average remembered under
    // the old limit must not be given again.
    MaxLapTime = limit;
    ASSERT_EQ(CarAverageLapTime(car), AverageLapTime(car.LapTimes)) << "setting " << limit;
    MaxLapTime = setting;
  }
}

class LapScansTest : public SessionFixture {};

TEST_F(LapScansTest, LookBacksMatchAScanOfTheLaps) {
  struct Case {
    const char* Name;
    void (*Change)(TCompetitorInfo& car);
  };
  const Case cases[] = {
      {"the race goes on", [](TCompetitorInfo& car) { RunLaps(car, 101, 180); }},
      {"the newest laps change without notice",
       [](TCompetitorInfo& car) {
         // Laps 100 and 99 are changed with no call that reports it: the look-backs must notice
         // changes to the newest two laps by themselves.
         car.LapTimes[car.Laps].LapStatus = "P";
         car.LapTimes[car.Laps].LapTime = 1000;
         car.LapTimes[car.Laps - 1].TrackStatus = "Y";
         car.LapTimes[car.Laps - 1].Sections[0].SectionTime = 1000;
         car.LapTimes[car.Laps - 1].Sections[1].TrackStatus = "Y";
       }},
      {"an older entry is rewritten and noted",
       [](TCompetitorInfo& car) {
         car.LapTimes[40].Sections[0].SectionTime = 9000;
         car.LapTimes[40].Sections[0].TrackStatus = "G";
         car.LapTimes[40].Sections[0].Status = "T";
         car.LapTimes[40].LapStatus = "T";
         // Laps further back need this call after the write, naming the lap and the section whose
         // entry changed.
         NoteSectionEntry(car, 40, 0);
         car.LapTimes[70].Sections[1].SectionTime = 0;
         NoteSectionEntry(car, 70, 1);
       }},
      {"a yellow period is stamped on older laps",
       [](TCompetitorInfo& car) {
         for (int32_t lap = 20; lap <= 60; ++lap) {
           car.LapTimes[lap].TrackStatus = "Y";
           for (auto& e : car.LapTimes[lap].Sections) e.TrackStatus = "Y";
         }
         // Drops the memo as a whole, instead of noting the sections of 41 laps one by one.
         ForgetLapScans(car);
       }},
      {"the yellow laps are the newest",
       [](TCompetitorInfo& car) {
         RunLaps(car, 101, 110, "Y");
         RunLaps(car, 111, 140);
       }},
      {"a correction takes laps away",
       [](TCompetitorInfo& car) {
         // The list still holds entries 51 to 100 while the car stands at lap 50. It is checked in
         // that state before those laps are driven again.
         car.Laps = 50;
         car.CurrentLap = 51;
         ExpectFullScans(car);
         RunLaps(car, 51, 120, "G");
       }},
      {"a reset starts the car again",
       [](TCompetitorInfo& car) {
         car.LapTimes.clear();
         car.Laps = 0;
         car.CurrentLap = 1;
         // Checked while the list is empty, so top is 1 and some scans start at or below 0.
         ExpectFullScans(car);
         RunLaps(car, 1, 60, "Y");
       }},
      {"a loaded session replaces the car",
       [](TCompetitorInfo& car) {
         TCompetitorInfo loaded;
         loaded.Number = car.Number;
         RunLaps(loaded, 1, 90, "Y");
         car = loaded;
       }},
      {"a loaded session moves its laps in",
       [](TCompetitorInfo& car) {
         TCompetitorInfo loaded;
         RunLaps(loaded, 1, 90, "Y");
         // Only the lap list changes hands. Laps stays at 100 although the list now ends at lap
         // 90, and the car's own memo still stems from the old laps.
         car.LapTimes = std::move(loaded.LapTimes);
       }},
      {"the lap list grows into new storage",
       [](TCompetitorInfo& car) {
         // Asks for the spare capacity to be given up, so that adding laps 101 to 103 has to move
         // the entries to a new address.
         car.LapTimes.shrink_to_fit();
         RunLaps(car, 101, 103);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ResetModel();
    TCompetitorInfo& car = AddCar("7");
    RunLaps(car, 1, 100);
    // Fills the memo before the change. Without this round the later check would start from an
    // empty memo and could not find a stale one.
    ExpectFullScans(car);
    c.Change(car);
    ExpectFullScans(car);
  }
}

TEST_F(LapScansTest, ACopyOfACarStartsWithoutTheMemo) {
  TCompetitorInfo& car = AddCar("7");
  RunLaps(car, 1, 100);
  ExpectFullScans(car);
  // Shows that the original did have a memo, as otherwise the empty one in the copy would prove
  // nothing.
  ASSERT_FALSE(car.LapScans.Sections.empty());
  TCompetitorInfo copy = car;
  EXPECT_TRUE(copy.LapScans.Sections.empty());
  // The copy's laps change where the original's memo would not see it.
  for (auto& lap : copy.LapTimes)
    for (auto& e : lap.Sections) e.TrackStatus = "Y";
  ExpectFullScans(copy);
  ExpectFullScans(car);
}

}  // namespace
