#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "SessionFixture.h"
#include "model/CompetitorRecords.h"
#include "model/LapRecords.h"
#include "model/LiveCars.h"
#include "model/LiveTrack.h"
#include "model/Passes.h"

namespace {

class PassesTest : public SessionFixture {
 protected:
  void SetUp() override {
    SessionFixture::SetUp();
    MakeTrack({"T1", "T2", "T3", "PI"}, {{"S1", "T1", "T2"}, {"S2", "T2", "T3"}, {"PIT", "PI", "T3", "P"}}, "T1");
    for (const char* n : {"1", "2", "3"}) {
      TCompetitorInfo& car = AddCar(n);
      car.LapTimes.resize(4);
      for (auto& lap : car.LapTimes) lap.Sections.resize(3);
      car.CurrentLap = 2;
    }
  }
  static TPassCrossing Row(const char* number, int32_t lap, const char* line, int64_t elapsed, const char* flag = "G") {
    return TPassCrossing{number, lap, line, elapsed, flag};
  }
};

TEST_F(PassesTest, StretchCounts) {
  // Car "1" (index 0) crosses T1 at 10,000 and T2 at 20,000; the others
  // cross around it.
  const struct {
    const char* Name;
    std::vector<TPassCrossing> Others;
    const char* FromLine;
    const char* ToLine;
    int32_t Passes;  // counted on car "2" lap 2
  } cases[] = {
      {"entered after and left before: a pass", {Row("2", 2, "T1", 12000), Row("2", 2, "T2", 18000)}, "T1", "T2", 1},
      {"entered before, left after: no pass", {Row("2", 2, "T1", 9000), Row("2", 2, "T2", 21000)}, "T1", "T2", 0},
      {"entered after, left after: no pass", {Row("2", 2, "T1", 12000), Row("2", 2, "T2", 22000)}, "T1", "T2", 0},
      {"crossings exactly at the car's times do not count",
       {Row("2", 2, "T1", 10000), Row("2", 2, "T2", 20000)},
       "T1",
       "T2",
       0},
      {"a pass under yellow does not count",
       {Row("2", 2, "T1", 12000, "Y"), Row("2", 2, "T2", 18000, "Y")},
       "T1",
       "T2",
       0},
      {"a stretch from a pit line counts nothing", {Row("2", 2, "PI", 12000), Row("2", 2, "T2", 18000)}, "PI", "T2", 0},
      {"a stretch to a pit line counts nothing", {Row("2", 2, "T1", 12000), Row("2", 2, "PI", 18000)}, "T1", "PI", 0},
      {"an unknown line counts nothing", {Row("2", 2, "T1", 12000), Row("2", 2, "X9", 18000)}, "T1", "X9", 0},
      {"a double entry in the log is one pass",
       {Row("2", 2, "T1", 12000), Row("2", 2, "T1", 13000), Row("2", 2, "T2", 18000), Row("2", 2, "T2", 18000)},
       "T1",
       "T2",
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    for (auto& car : LiveCompetitors)
      for (auto& lap : car.LapTimes) {
        lap.Passes = lap.PassedCount = 0;
        for (auto& e : lap.Sections) e.Passes = e.PassedCount = 0;
      }
    std::vector<TPassCrossing> log = {Row("1", 2, c.FromLine, 10000), Row("1", 2, c.ToLine, 20000)};
    log.insert(log.end(), c.Others.begin(), c.Others.end());
    UpdatePassesFrom(log, LiveCompetitors[0], 2, 10000, c.FromLine, 20000, c.ToLine);
    EXPECT_EQ(LiveCompetitors[1].LapTimes[2].Passes, c.Passes);
    EXPECT_EQ(LiveCompetitors[0].LapTimes[2].PassedCount, c.Passes);
    // The section that ends at the stretch's second line carries the pass.
    const int s = std::string(c.ToLine) == "T2" ? 0 : 1;
    EXPECT_EQ(LiveCompetitors[1].LapTimes[2].Sections[s].Passes, c.Passes);
    EXPECT_EQ(LiveCompetitors[0].LapTimes[2].Sections[s].PassedCount, c.Passes);
  }
}

TEST_F(PassesTest, RecalculationCountsEveryStretchOfTheLog) {
  // Lap 1 of three cars over T1, T2 and T3, and lap 2 over T1 and T2.
  //   "2" passes "1" between T1 and T2, "1" and "3" pass "2" between T2
  //   and T3; "3" also runs inside "1"'s T1-T2 stretch, but under yellow.
  //   On lap 2, "2" runs inside the stretches of "1" and "3", but "1"'s
  //   lap 1 ended under the checkered flag and "3" reached T2 under red.
  const struct {
    const char* Number;
    int32_t Lap;
    const char* Line;
    int64_t Elapsed;
    const char* Flag;
  } crossings[] = {
      {"1", 1, "T1", 10000, "G"}, {"1", 1, "T2", 20000, "G"}, {"1", 1, "T3", 30000, "G"}, {"2", 1, "T1", 12000, "G"},
      {"2", 1, "T2", 18000, "G"}, {"2", 1, "T3", 31000, "G"}, {"3", 1, "T1", 11000, "Y"}, {"3", 1, "T2", 19000, "Y"},
      {"3", 1, "T3", 29000, "G"}, {"1", 2, "T1", 40000, "G"}, {"1", 2, "T2", 50000, "G"}, {"2", 2, "T1", 42000, "G"},
      {"2", 2, "T2", 48000, "G"}, {"3", 2, "T1", 41000, "G"}, {"3", 2, "T2", 49000, "R"},
  };
  std::vector<TPassCrossing> log;
  for (const auto& x : crossings) {
    log.push_back(Row(x.Number, x.Lap, x.Line, x.Elapsed, x.Flag));
    TCompetitorInfo& car = LiveCompetitors[std::stoi(x.Number) - 1];
    auto& slots = car.LapTimes[x.Lap].Crossings;
    slots.resize(4);
    TCrossingInfo& c = slots[LineIndex(x.Line)];
    c.TimeLine = x.Line;
    c.ElapsedTime = x.Elapsed;
    c.TrackStatus = x.Flag;
  }
  for (auto& car : LiveCompetitors) car.LapTimes[1].TrackStatus = "G";
  LiveCompetitors[0].LapTimes[1].TrackStatus = "K";
  // Stale counters from an earlier count.
  LiveCompetitors[2].LapTimes[2].Passes = 5;
  LiveCompetitors[2].LapTimes[2].Sections[0].PassedCount = 5;
  std::reverse(log.begin(), log.end());  // the log's order does not matter

  RecalculatePasses(log);

  // Section entries: S1 ends at T2, S2 and PIT at T3.
  const struct {
    int Car;
    int32_t Lap;
    int32_t Passes, PassedCount;
    int32_t SectionPasses[3], SectionPassed[3];
  } expected[] = {
      {0, 1, 1, 1, {0, 1, 1}, {1, 0, 0}}, {1, 1, 2, 2, {2, 0, 0}, {0, 2, 2}}, {2, 1, 1, 1, {0, 1, 1}, {1, 0, 0}},
      {0, 2, 0, 0, {0, 0, 0}, {0, 0, 0}}, {1, 2, 0, 0, {0, 0, 0}, {0, 0, 0}}, {2, 2, 0, 0, {0, 0, 0}, {0, 0, 0}},
  };
  for (const auto& e : expected) {
    const TLapTimes& lap = LiveCompetitors[e.Car].LapTimes[e.Lap];
    SCOPED_TRACE("car " + LiveCompetitors[e.Car].Number + " lap " + std::to_string(e.Lap));
    EXPECT_EQ(lap.Passes, e.Passes);
    EXPECT_EQ(lap.PassedCount, e.PassedCount);
    for (int s = 0; s < 3; ++s) {
      EXPECT_EQ(lap.Sections[s].Passes, e.SectionPasses[s]) << "section " << s;
      EXPECT_EQ(lap.Sections[s].PassedCount, e.SectionPassed[s]) << "section " << s;
    }
  }
}

}  // namespace
