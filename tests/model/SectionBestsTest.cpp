/*
 * Checks how section times become bests, field ranks and differences between cars. Most tests
 * write times straight into the global car records, call one step of the model and compare the
 * session, class or car records with worked numbers. Two tests compare results instead of fixed
 * numbers: the field ranking must match a plain insertion sort, and the incremental refresh must
 * match a full recalculation. Because the model is global, loops that need fresh cars reset it and
 * build the track again before adding them.
 */
#include <gtest/gtest.h>

#include <random>

#include "SessionFixture.h"
#include "model/CompetitorRecords.h"
#include "model/LiveCars.h"
#include "tests/support/SectionBestsText.h"
#include "model/LiveClasses.h"
#include "model/LiveLaps.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "model/RefreshFlags.h"
#include "model/SectionBests.h"
#include "model/Settings.h"
#include "model/TrackOrder.h"

namespace {

class SectionBestsTest : public SessionFixture {
 protected:
  // The three sections run T1 to T2 to T3 and back to T1, so their times add up to one whole lap.
  // Tests that call ResetModel in a loop call this again to get the track back.
  void SetUp() override {
    SessionFixture::SetUp();
    MakeTrack({"T1", "T2", "T3"}, {{"S1", "T1", "T2"}, {"S2", "T2", "T3"}, {"S3", "T3", "T1"}}, "T1");
  }

  // Writes only the car's own best and leaves its LapTime alone. Callers follow with
  // UpdateBestSection when the session or class best should see the time.
  static void SetBest(TCompetitorInfo& car, int32_t s, int32_t time, int32_t lap = 1) {
    if (car.BestSectors.Sections.size() < 3) car.BestSectors.Sections.resize(3);
    car.BestSectors.Sections[s].SectionTime = time;
    car.BestSectors.Sections[s].Lap = lap;
  }

  // The default gap of 100000 lies above the 70,000 tow limit, so a time counts as free running
  // unless a test passes a smaller gap.
  static void SetLapSection(TCompetitorInfo& car, int32_t lap, int32_t s, int32_t time, const std::string& flag = "G",
                            int32_t gap = 100000) {
    // Growing the list can move the laps in memory, so a reference to a lap taken before this call
    // may no longer be valid.
    if (static_cast<int32_t>(car.LapTimes.size()) <= lap) car.LapTimes.resize(lap + 1);
    auto& secs = car.LapTimes[lap].Sections;
    if (secs.size() < 3) secs.resize(3);
    secs[s].SectionTime = time;
    secs[s].TrackStatus = flag;
    secs[s].GapOnTrack = gap;
    // Each lap and section gets its own elapsed time, for example 300000 for lap 3, section 0, so
    // a test can tell which lap a best was copied from.
    secs[s].ElapsedTime = lap * 100000 + s;
    // The status is set back to "T" on each call, so a test that wants another status must set it
    // afterwards.
    car.LapTimes[lap].LapStatus = "T";
  }
};

TEST_F(SectionBestsTest, ClassBestRespectsTheSpeedFloorSessionBestDoesNot) {
  TClassLeader cls;
  cls.Name = "GT";
  ClassList.push_back(cls);
  MinimumSectionTimes.resize(3);
  MinimumSectionTimes[0].SectionTime = 25000;  // 250 mph over the section
  const struct {
    int32_t Time;
    int32_t SessionAfter, ClassAfter;
  } steps[] = {
      {20000, 20000, 0},      // faster than the floor: a timing fault for the class
      {25000, 20000, 0},      // at the floor: still not above it
      {26000, 20000, 26000},  // a real time
      {30000, 20000, 26000},
  };
  AddCar("7", 0);
  // The steps build on each other: the car's own best is overwritten even with a slower time,
  // while the session best holds at 20000 and the class best holds at 26000 when 30000 arrives.
  for (const auto& s : steps) {
    SetBest(LiveCompetitors[0], 0, s.Time);
    UpdateBestSection(LiveCompetitors[0], 0);
    EXPECT_EQ(SessionBestSectors.Sections[0].SectionTime, s.SessionAfter) << s.Time;
    EXPECT_EQ(ClassList[0].BestSectors.Sections[0].SectionTime, s.ClassAfter) << s.Time;
  }
  // In a record of bests, the Section field carries the number of the car that holds the time, not
  // the name of the section.
  EXPECT_EQ(ClassList[0].BestSectors.Sections[0].Section, "7");
}

TEST_F(SectionBestsTest, SessionOptimalLapNeedsEveryStandardSection) {
  AddCar("7");
  AddCar("8");
  SetBest(LiveCompetitors[0], 0, 30000);
  SetBest(LiveCompetitors[0], 1, 31000);
  UpdateBestSection(LiveCompetitors[0], 0);
  UpdateBestSection(LiveCompetitors[0], 1);
  // Only two of the three sections have a time, so the sum stays 0 instead of showing 61000 as if
  // it were a lap.
  EXPECT_EQ(SessionBestSectors.LapTime, 0);
  SetBest(LiveCompetitors[1], 2, 32000);
  SetBest(LiveCompetitors[1], 0, 29000);
  UpdateBestSection(LiveCompetitors[1], 2);
  UpdateBestSection(LiveCompetitors[1], 0);
  // Car 8 adds the missing third section and then lowers the first from 30000 to 29000. The sum
  // must follow both changes and mixes the two cars: 92000 in total.
  EXPECT_EQ(SessionBestSectors.LapTime, 29000 + 31000 + 32000);
  EXPECT_EQ(SessionBestSectors.Sections[0].Section, "8");
  EXPECT_EQ(SessionBestSectors.Sections[1].Section, "7");
}

TEST_F(SectionBestsTest, BestOfASectionFromTheLaps) {
  const struct {
    const char* Name;
    uint8_t Tow;
    uint8_t IgnoreInLap;
    int32_t Expected;
    int32_t ExpectedLap;
  } cases[] = {
      {"fastest green lap", 0, 0, 28000, 3},
      {"towed time left out", 1, 0, 30000, 1},
      {"only after track laps", 0, 1, 30000, 1},
  };
  // Each case offers the same four laps: 30000, 25000, 28000 and 20000. The red flag removes the
  // second and CurrentLap the fourth, so the result turns on whether lap 3 is allowed to count.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ResetModel();
    SetUp();
    TowFilter = c.Tow;
    IgnoreInLapSectionTimes = c.IgnoreInLap;
    TCompetitorInfo& car = AddCar("7");
    SetLapSection(car, 1, 0, 30000);
    SetLapSection(car, 2, 0, 25000, "R");         // red flag: never a best
    SetLapSection(car, 3, 0, 28000, "G", 50000);  // in a tow (gap below 70,000)
    // This must come after SetLapSection, which has just written "T". With the setting on, lap 3
    // then drops out and lap 1 supplies the best.
    if (c.IgnoreInLap) car.LapTimes[3].LapStatus = "P";
    SetLapSection(car, 4, 0, 20000);
    car.CurrentLap = 3;  // lap 4 lies beyond the laps that count
    UpdateSectionTimes(car, 0);
    EXPECT_EQ(car.BestSectors.Sections[0].SectionTime, c.Expected);
    EXPECT_EQ(car.BestSectors.Sections[0].Lap, c.ExpectedLap);
    // The elapsed time has to come from the same lap as the best, so a winning lap 3 gives 300000.
    EXPECT_EQ(car.BestSectors.Sections[0].ElapsedTime, c.ExpectedLap * 100000);
  }
}

TEST_F(SectionBestsTest, NoValidTimeIsOneHourAndNoOptimalLap) {
  TCompetitorInfo& car = AddCar("7");
  car.CurrentLap = 2;
  SetLapSection(car, 1, 0, 30000);
  SetLapSection(car, 1, 1, 31000);
  // An index of -1 updates all sections at once, where a plain index updates one.
  UpdateSectionTimes(car, -1);
  EXPECT_EQ(car.BestSectors.Sections[0].SectionTime, 30000);
  EXPECT_EQ(car.BestSectors.Sections[2].SectionTime, 3600000);
  // Adding the one-hour filler would give 3661000, so a missing section has to hold the sum at 0.
  EXPECT_EQ(car.BestSectors.LapTime, 0);
  EXPECT_EQ(SplitsChanged, 0);  // the sum stayed 0

  // Lap 2 supplies only the third section. The other two bests still come from lap 1, which gives
  // 30000 + 31000 + 32000 = 93000.
  SetLapSection(car, 2, 2, 32000);
  UpdateSectionTimes(car, -1);
  EXPECT_EQ(car.BestSectors.LapTime, 93000);
  EXPECT_EQ(SplitsChanged, 1);
}

// The ranking as an insertion sort over the list, equal times keeping list
// order: what the fast ranking must reproduce.
std::vector<int32_t> InsertionRanks(const std::vector<int64_t>& keys) {
  std::vector<size_t> order;
  for (size_t i = 0; i < keys.size(); ++i) {
    order.push_back(i);
    // The strict comparison stops at an equal key, which keeps ties in list order. Keys 30000,
    // 29500, 30000 give the order 1, 0, 2 and so the ranks 2, 1, 3.
    for (size_t p = order.size() - 1; p > 0 && keys[order[p]] < keys[order[p - 1]]; --p)
      std::swap(order[p], order[p - 1]);
  }
  std::vector<int32_t> ranks(keys.size());
  // The order lists car indexes by place. This turns it round into a place for each car, counted
  // from 1.
  for (size_t p = 0; p < order.size(); ++p) ranks[order[p]] = static_cast<int32_t>(p + 1);
  return ranks;
}

TEST_F(SectionBestsTest, FieldRanksMatchInsertionOrder) {
  // The fixed seed repeats the same fields on each run, so a failing round can be reproduced.
  std::mt19937 rng(12345);
  std::uniform_int_distribution<int> pick(0, 6);
  // Few distinct values, with 30000 listed twice, force many ties among 25 cars, and the 0
  // produces cars without a time.
  const int32_t values[] = {0, 30000, 30000, 31000, 29500, 45000, 30500};
  for (int round = 0; round < 20; ++round) {
    ResetModel();
    SetUp();
    for (int c = 0; c < 25; ++c) {
      TCompetitorInfo& car = AddCar(std::to_string(c + 1));
      for (auto* rec : {&car.BestLap, &car.BestSectors, &car.BestRollingLap}) {
        rec->Sections.resize(c % 4 == 0 ? 1 : 3);  // some records shorter than the track
        for (auto& e : rec->Sections) e.SectionTime = values[pick(rng)];
        rec->LapTime = values[pick(rng)] * 3;
      }
    }
    // The keys are collected first because the ranking writes to the records it ranks, putting one
    // hour where there was no time. Each record type adds three section lists and then one lap
    // list.
    std::vector<std::vector<int64_t>> keys;  // per record and section, before ranking
    for (auto rec : {&TCompetitorInfo::BestLap, &TCompetitorInfo::BestSectors, &TCompetitorInfo::BestRollingLap}) {
      for (int d = 0; d < 3; ++d) {
        std::vector<int64_t> k;
        for (auto& car : LiveCompetitors) {
          const auto& secs = (car.*rec).Sections;
          const int64_t t = d < static_cast<int>(secs.size()) ? secs[d].SectionTime : 0;
          // A car without a time, or with a record too short to hold the section, gets one hour,
          // so it ranks behind the timed cars and ties with the other untimed ones.
          k.push_back(t == 0 ? 3600000 : t);
        }
        keys.push_back(k);
      }
      std::vector<int64_t> k;
      for (auto& car : LiveCompetitors) k.push_back((car.*rec).LapTime == 0 ? 3600000 : (car.*rec).LapTime);
      keys.push_back(k);
    }
    RecalcSectionBests();
    // This index walks the key lists in the order they were stored, so both loops must visit
    // records and sections in the same sequence.
    size_t at = 0;
    for (auto rec : {&TCompetitorInfo::BestLap, &TCompetitorInfo::BestSectors, &TCompetitorInfo::BestRollingLap}) {
      for (int d = 0; d < 3; ++d) {
        const auto expected = InsertionRanks(keys[at++]);
        for (size_t c = 0; c < LiveCompetitors.size(); ++c) {
          // Records that began with one section are indexed up to the third here, which relies on
          // the ranking having brought them to track length.
          const auto& e = (LiveCompetitors[c].*rec).Sections[d];
          ASSERT_EQ(e.SectionRank, expected[c]) << "round " << round << " car " << c << " section " << d;
          ASSERT_NE(e.SectionTime, 0);  // no time reads as one hour afterwards
        }
      }
      const auto expected = InsertionRanks(keys[at++]);
      for (size_t c = 0; c < LiveCompetitors.size(); ++c) ASSERT_EQ((LiveCompetitors[c].*rec).Rank, expected[c]);
    }
  }
}

TEST_F(SectionBestsTest, LapDifferenceKeepsLapTimeWithoutBothTimes) {
  TLapTimes a, b, d;
  a.LapTime = 90000;
  a.Sections.resize(3);
  b.Sections.resize(2);  // shorter than the track: sized first
  a.Sections[0].SectionTime = 30000;
  b.Sections[0].SectionTime = 29000;
  LapDifference(d, a, b, false);
  // The lap times are compared only when both exist. With b still at 0, a plain subtraction would
  // report 90000 as the difference.
  EXPECT_EQ(d.LapTime, 0);
  ASSERT_EQ(d.Sections.size(), 3u);
  // The call resizes its inputs as well as the result, so b changes from two sections to three.
  ASSERT_EQ(b.Sections.size(), 3u);
  EXPECT_EQ(d.Sections[0].SectionTime, 1000);
  EXPECT_EQ(d.Sections[0].Section, "S1");
  b.LapTime = 88000;
  LapDifference(d, a, b, false);
  EXPECT_EQ(d.LapTime, 2000);
}

// Deltas, Base and Ranks run parallel to Sections, one entry for each section in the same order.
struct RankCase {
  const char* Name;
  std::vector<SectionDef> Sections;
  std::vector<int32_t> Deltas;
  std::vector<int32_t> Base;
  bool ByRatio;
  std::vector<int32_t> Ranks;
};

TEST_F(SectionBestsTest, SectionsRankByTimeLost) {
  // In the ratio case, 300 of 30000 is 1 percent and 200 of 10000 is 2 percent, so the smaller
  // loss ranks first. In the mixed case, S2 and S1 take ranks 1 and 2, and L1 follows as 3 despite
  // losing 900, while C2 and C1 are counted separately as 1 and 2.
  const RankCase cases[] = {
      {"largest loss first",
       {{"S1", "", ""}, {"S2", "", ""}, {"S3", "", ""}},
       {100, 500, 300},
       {30000, 30000, 30000},
       false,
       {3, 1, 2}},
      {"halves rank above the whole section",
       {{"S1", "", ""}, {"S1A", "", ""}, {"S1B", "", ""}},
       {900, 100, 50},
       {30000, 15000, 15000},
       false,
       {3, 1, 2}},
      {"by ratio", {{"S1", "", ""}, {"S2", "", ""}}, {300, 200}, {30000, 10000}, true, {2, 1}},
      {"non-standard sections sink, custom sections rank among themselves",
       {{"S1", "", ""}, {"L1", "", "", "L"}, {"C1", "", "", "C"}, {"C2", "", "", "C"}, {"S2", "", ""}},
       {100, 900, 50, 400, 200},
       {30000, 30000, 30000, 30000, 30000},
       false,
       {2, 3, 2, 1, 1}},
      {"a section without a base time sinks", {{"S1", "", ""}, {"S2", "", ""}}, {500, 100}, {0, 30000}, false, {2, 1}},
      {"equal losses keep list order", {{"S1", "", ""}, {"S2", "", ""}}, {200, 200}, {30000, 30000}, false, {1, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // Names and types are read from the track's section list, not passed in, so the list has to
    // match the deltas index by index.
    TrackData.SectionList.clear();
    for (const auto& s : c.Sections) {
      TSectionData d;
      d.Name = s.Name;
      d.SectionType = s.Type;
      TrackData.SectionList.push_back(d);
    }
    std::vector<TSectionTimes> D(c.Deltas.size()), A(c.Base.size());
    for (size_t i = 0; i < D.size(); ++i) D[i].SectionTime = c.Deltas[i];
    for (size_t i = 0; i < A.size(); ++i) A[i].SectionTime = c.Base[i];
    RankSectionDeltas(D, A, c.ByRatio);
    for (size_t i = 0; i < D.size(); ++i) EXPECT_EQ(D[i].SectionRank, c.Ranks[i]) << c.Sections[i].Name;
  }
}

TEST_F(SectionBestsTest, DeltasAgainstTheReferenceCar) {
  LiveSession.RunType = "R";
  AddCar("1");
  AddCar("2");
  // Place 0 is a blank entry, so the reference car stands at index 1.
  BestLapOrder = {TScoreboard{}, TScoreboard{0, 0}, TScoreboard{1, 0}};
  for (int c = 0; c < 2; ++c) {
    auto& car = LiveCompetitors[c];
    car.BestLap.LapTime = 90000 + c * 1500;
    car.BestLap.Sections.resize(3);
    car.BestSectors.Sections.resize(3);
    for (int s = 0; s < 3; ++s) {
      // The second car's sections are 30500, 31000 and 31500, so its losses are 500, 1000 and 1500
      // and the third section ranks first. They add up to 3000, while the lap difference is 1500,
      // because it comes from the lap times themselves.
      car.BestLap.Sections[s].SectionTime = 30000 + c * 500 * (s + 1);
      SetBest(car, s, 29000 + c * 100);
    }
    // SetBest leaves the sum untouched, so it is computed here. 87000 and 87300 give the
    // difference of 300 checked below.
    car.BestSectors.LapTime = SumStandardSections(car.BestSectors);
    for (int s = 0; s < 3; ++s) UpdateBestSection(car, s);
  }
  RecalcAllSectionBests();
  const auto& second = LiveCompetitors[1];
  EXPECT_EQ(second.BestLapDelta.LapTime, 1500);
  EXPECT_EQ(second.BestLapDelta.Sections[2].SectionTime, 1500);
  EXPECT_EQ(second.BestLapDelta.Sections[2].SectionRank, 1);
  EXPECT_EQ(second.BestSectorsDelta.LapTime, 300);
  EXPECT_EQ(second.BestSectorsClassDelta.Sections[0].SectionTime, 100);
  EXPECT_EQ(LiveCompetitors[0].BestLapDelta.LapTime, 0);
  EXPECT_EQ(LiveCompetitors[1].BestLap.Rank, 2);
}

// A crossing re-reads only the cars written since the last pass: after each
// change the kept ranks and differences equal those of a full pass.
TEST_F(SectionBestsTest, RefreshAfterAChangeEqualsAFullPass) {
  // The steps run in order on the same field, and each starts from what the earlier ones left. An
  // index therefore means the car at that place at that moment, which matters after the swap and
  // the removal. The functions capture nothing and reach the cars through the global list.
  struct Step {
    const char* Name;
    void (*Apply)();
  } steps[] = {
      {"a best that is beaten",
       [] {
         SetLapSection(LiveCompetitors[2], 2, 1, 28000);
         UpdateSectionTimes(LiveCompetitors[2], 1);
       }},
      {"a tie with the best of another car",
       [] {
         SetLapSection(LiveCompetitors[3], 2, 0, 30000);
         UpdateSectionTimes(LiveCompetitors[3], 0);
       }},
      {"a corrected time that makes a best slower",
       [] {
         // Lap 1 is the car's only time for this section, so the best must rise from 31000 to
         // 40000. Merely keeping the minimum would miss it.
         SetLapSection(LiveCompetitors[0], 1, 2, 40000);
         UpdateSectionTimes(LiveCompetitors[0], 2);
       }},
      {"a best lap copied from a lap, with the lap's own ranks",
       [] {
         TCompetitorInfo& car = LiveCompetitors[1];
         car.LapTimes[1].LapTime = 80000;
         // The copied ranks belong to the lap, not to the field, so the refresh has to replace
         // them.
         for (auto& e : car.LapTimes[1].Sections) e.SectionRank = 9;
         car.BestLap = car.LapTimes[1];
         // A best written directly must be reported with this call. Steps that go through
         // UpdateSectionTimes do not make it themselves.
         SectionBestsChanged(car);
       }},
      {"two cars change places in the list", [] { std::swap(LiveCompetitors[0], LiveCompetitors[3]); }},
      {"two cars pass each other in one section in one pass",
       [] {
         // Before this step the two cars stand at 32500 and 40000. Afterwards they have 29000 and
         // 28900, so both move and their order flips in a single pass.
         SetLapSection(LiveCompetitors[0], 2, 2, 29000);
         UpdateSectionTimes(LiveCompetitors[0], 2);
         SetLapSection(LiveCompetitors[3], 2, 2, 28900);
         UpdateSectionTimes(LiveCompetitors[3], 2);
       }},
      {"the last car of the list ties the first",
       [] {
         TCompetitorInfo& first = LiveCompetitors.front();
         TCompetitorInfo& last = LiveCompetitors.back();
         last.BestRollingLap.LapTime = first.BestRollingLap.LapTime;
         last.BestRollingLap.Sections[1].SectionTime = first.BestRollingLap.Sections[1].SectionTime;
         SectionBestsChanged(last);
       }},
      {"a best that drops to the back",
       [] {
         TCompetitorInfo& car = LiveCompetitors[1];
         // No time ranks as one hour, so clearing these values sends the car behind the timed
         // ones, while 99000 is slow but real.
         car.BestRollingLap.LapTime = 0;
         car.BestRollingLap.Sections[0].SectionTime = 0;
         car.BestRollingLap.Sections[2].SectionTime = 99000;
         SectionBestsChanged(car);
       }},
      {"the reference car sets a new best lap",
       [] {
         // Other cars' differences are measured against this car, so its change reaches records
         // that were not written themselves.
         TCompetitorInfo& car = LiveCompetitors[BestLapOrder[1].CompetitorIndex];
         car.BestLap.LapTime -= 5000;
         car.BestLap.Sections[0].SectionTime -= 5000;
         SectionBestsChanged(car);
       }},
      {"the reference car's best rolling lap alone improves",
       [] {
         TCompetitorInfo& car = LiveCompetitors[BestLapOrder[1].CompetitorIndex];
         car.BestRollingLap.LapTime -= 2000;
         car.BestRollingLap.Sections[2].SectionTime -= 2000;
         SectionBestsChanged(car);
       }},
      {"a session best of a car other than the reference",
       [] {
         // Picks car 3, or car 2 if car 3 is the reference. Its 20000 beats each earlier time in
         // the section, so the session best moves without the reference car changing.
         TCompetitorInfo& car = LiveCompetitors[BestLapOrder[1].CompetitorIndex == 3 ? 2 : 3];
         SetLapSection(car, 2, 0, 20000);
         UpdateSectionTimes(car, 0);
       }},
      {"a car that leaves", [] { DeleteCompetitor(2); }},
      {"a car that joins",
       [] {
         AddCar("44");
         SetLapSection(LiveCompetitors.back(), 1, 0, 29500);
         UpdateSectionTimes(LiveCompetitors.back(), -1);
       }},
  };
  LiveSession.RunType = "R";
  for (const char* number : {"1", "2", "3", "4"}) AddCar(number);
  for (int32_t c = 0; c < 4; ++c) {
    TCompetitorInfo& car = LiveCompetitors[c];
    car.CurrentLap = 2;
    // Even cars get equal times in all sections, while odd cars gain 300 per section: car 1 has
    // 31700, 31400 and 31100. The order of the field therefore differs from section to section.
    for (int32_t s = 0; s < 3; ++s) SetLapSection(car, 1, s, 31000 + 700 * c - 300 * s * (c % 2));
    // Cars 1 and 3 tie on the first section.
    if (c == 2) SetLapSection(car, 1, 0, 31000);
    UpdateSectionTimes(car, -1);
    car.BestLap = car.LapTimes[1];
    car.BestLap.LapTime = 93000 + 400 * c;
    car.BestRollingLap = car.LapTimes[1];
    // Rolling laps get faster down the list, from 92900 to 92000, while best laps get slower, so
    // the two rankings run in opposite directions.
    car.BestRollingLap.LapTime = 92000 + 300 * (3 - c);
  }
  BestLapOrder = {TScoreboard{}, TScoreboard{0, 0}, TScoreboard{1, 0}};
  // One full pass gives the first refresh a complete set of ranks and differences to build on.
  RecalcAllSectionBests();
  for (const Step& step : steps) {
    SCOPED_TRACE(step.Name);
    // Several steps write to lap 2, which counts only if CurrentLap has reached it.
    for (TCompetitorInfo& car : LiveCompetitors) car.CurrentLap = 2;
    step.Apply();
    RefreshSectionBests();
    // The text is taken before the full pass overwrites the same records.
    const auto kept = FieldSectionBestsText();
    RecalcAllSectionBests();
    EXPECT_EQ(kept, FieldSectionBestsText());
  }
}

}  // namespace
