#include <gtest/gtest.h>

#include <random>

#include "SessionFixture.h"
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

TEST_F(PassesTest, RecalculationMatchesStretchByStretch) {
  // A random session of three cars over three laps, stretch by stretch through
  // the single-stretch count, against the recalculation of all of it.
  std::mt19937 rng(99);
  std::uniform_int_distribution<int> jitter(0, 3000);
  const char* flags[] = {"G", "G", "G", "Y", "U", "R", "G"};
  std::uniform_int_distribution<int> pickFlag(0, 6);
  for (int round = 0; round < 30; ++round) {
    ResetModel();
    SetUp();
    std::vector<TPassCrossing> log;
    for (int c = 0; c < 3; ++c) {
      TCompetitorInfo& car = LiveCompetitors[c];
      for (int lap = 1; lap <= 3; ++lap) {
        car.LapTimes[lap].Crossings.resize(4);
        car.LapTimes[lap].TrackStatus = lap == 2 && round % 5 == 0 ? "K" : "G";
        for (int l = 0; l < 3; ++l) {
          TCrossingInfo& x = car.LapTimes[lap].Crossings[l];
          x.TimeLine = TrackData.TimeLines[l].Name;
          x.ElapsedTime = lap * 30000 + l * 10000 + jitter(rng);
          x.TrackStatus = flags[pickFlag(rng)];
          log.push_back(Row(car.Number.c_str(), lap, x.TimeLine.c_str(), x.ElapsedTime, x.TrackStatus.c_str()));
        }
      }
    }
    std::shuffle(log.begin(), log.end(), rng);
    RecalculatePasses(log);
    std::vector<int32_t> fast;
    for (auto& car : LiveCompetitors)
      for (auto& lap : car.LapTimes) {
        fast.push_back(lap.Passes);
        fast.push_back(lap.PassedCount);
        for (auto& e : lap.Sections) {
          fast.push_back(e.Passes);
          fast.push_back(e.PassedCount);
          e.Passes = e.PassedCount = 0;
        }
        lap.Passes = lap.PassedCount = 0;
      }
    for (auto& car : LiveCompetitors)
      for (size_t j = 0; j < car.LapTimes.size(); ++j) {
        if (j > 0 && car.LapTimes[j - 1].TrackStatus == "K") continue;
        std::vector<TCrossingInfo> xs;
        for (auto& x : car.LapTimes[j].Crossings)
          if (x.ElapsedTime > 0) xs.push_back(x);
        std::sort(xs.begin(), xs.end(), [](auto& a, auto& b) { return a.ElapsedTime < b.ElapsedTime; });
        for (size_t p = 1; p < xs.size(); ++p) {
          const std::string& f = xs[p].TrackStatus;
          if (f == "U" || f == "C" || f == "R") continue;
          UpdatePassesFrom(log, car, static_cast<int32_t>(j), xs[p - 1].ElapsedTime, xs[p - 1].TimeLine,
                           xs[p].ElapsedTime, xs[p].TimeLine);
        }
      }
    std::vector<int32_t> slow;
    int total = 0;
    for (auto& car : LiveCompetitors)
      for (auto& lap : car.LapTimes) {
        slow.push_back(lap.Passes);
        slow.push_back(lap.PassedCount);
        total += lap.Passes;
        for (auto& e : lap.Sections) {
          slow.push_back(e.Passes);
          slow.push_back(e.PassedCount);
        }
      }
    ASSERT_EQ(fast, slow) << "round " << round;
    if (round == 1) {
      EXPECT_GT(total, 0);  // the data does hold passes
    }
  }
}

}  // namespace
