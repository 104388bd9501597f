/*
 * Checks the gap texts of the standings: gap to the class leader, interval to the class car ahead,
 * and distance to the team car by timing or by place on the road. The functions under test read
 * shared model globals such as LiveCompetitors, ClassList and TeamCarIndex, so a test fills those
 * first and then asks for a text. Some calls also write results back into the model, such as lap
 * counts or the class leader's index, which are checked after the call. Times go in as
 * milliseconds.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "StandingsFixture.h"
#include "model/CompetitorRecords.h"
#include "model/GapTexts.h"
#include "model/LiveCars.h"
#include "model/LiveClasses.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "model/Settings.h"

namespace {

class GapTextsTest : public StandingsTest {
 protected:
  void SetUp() override {
    StandingsTest::SetUp();
    TClassLeader gt{};
    gt.Name = "GT";
    // Index -1 names no car, so the class gap has to find the leader among the live cars itself.
    gt.LeaderIndex = -1;
    ClassList = {gt};
    LiveSession.Decimals = 3;
    TimeDecimals = 3;
  }
  // Class leader (index 0) and one class car behind it (index 1) in the
  // overall order.
  static TCompetitorInfo& Pair(int32_t laps, int64_t elapsed) {
    // Clearing first lets a test call this in a loop, but a reference from an earlier call is then
    // no longer valid.
    LiveCompetitors.clear();
    TCompetitorInfo& l = AddCar("L", 10, 1000000);
    l.LapTime = 100000;
    l.ClassIndex = 0;
    l.ClassRank = 1;
    l.Rank = 1;
    l.FastTime = 90000;
    TCompetitorInfo& c = AddCar("C", laps, elapsed);
    c.LapTime = 100000;
    c.ClassIndex = 0;
    c.ClassRank = 2;
    c.Rank = 2;
    // Entry 0 is an empty placeholder, so a car's Rank is also its place in this list. Each entry
    // holds a car index and its laps.
    PositionOrder = {TScoreboard{}, {0, 10}, {1, laps}};
    return LiveCompetitors[1];
  }
};

// The second argument limits the significant digits: with 7, 12345.6789 keeps 12345.68 and the
// third decimal is filled with a zero, while 1234.5678 still has room to round to 1234.568.
TEST_F(GapTextsTest, FixedPointText) {
  struct Case {
    double value;
    int digits;
    const char* text;
  };
  const Case cases[] = {
      {5.5, 3, "5.500"},
      {1234.5678, 3, "1234.568"},
      {12345.6789, 3, "12345.680"},
      {-3.25, 3, "-3.250"},
      {0, 3, "0.000"},
      {0.0001234, 3, "0.000"},
      {75.5, 0, "76"},
      {90, 1, "90.0"},
  };
  for (const auto& c : cases) EXPECT_EQ(FixedPointText(c.value, 7, c.digits), c.text) << c.value;
}

// The fixed-point digits are those "%.*f" gives for the same double: on the
// values the standings format (times in ms over k, near the rounding edges,
// negative, hours long) and for every number of decimals.
TEST_F(GapTextsTest, FixedPointDigitsAreThoseOfPrintf) {
  const auto printed = [](double value, int decimals) {
    char buf[512];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
    return std::string(buf);
  };
  // Exact ties such as 0.125 and 2.5 round differently from near ties such as 0.0015, which a
  // double cannot hold exactly. Negative values that round to zero keep their minus sign in
  // printf, so they must keep it here too.
  const double edges[] = {0.0,      -0.0,       0.0005,    0.0015,     0.0025,   -0.0005,   0.125,
                          -0.125,   0.5,        1.5,       2.5,        -2.5,     0.04999,   0.05,
                          9.9995,   -9.9995,    99.95,     999999.95,  0.1 + 0.2, 1e-10,    -1e-10,
                          3599.9995, 3600.0005, 86399.9995, 86400.5,   1234.5678, 12345.6789, -0.0004};
  for (const double v : edges)
    for (int d = 0; d <= 9; ++d) EXPECT_EQ(FixedPointText(v, 17, d), printed(v, d)) << v << " " << d;
  // Millisecond times up to 30 hours, divided by the time factors in use.
  for (const int64_t k : {1, 2, 3, 7}) {
    // Steps of 7 share no factor with 1000, so the dense part up to 200000 meets every possible
    // millisecond ending. The coarse steps then cover the long times quickly.
    for (int64_t t = -200000; t <= 108000000; t += t < 200000 ? 7 : 99991) {
      const double v = double(t) / 1000.0 / double(k);
      for (const int d : {0, 1, 2, 3, 4}) ASSERT_EQ(FixedPointText(v, 17, d), printed(v, d)) << t << "/" << k << " " << d;
    }
  }
}

// A kept text replaces a car's text that differs from it anywhere, whatever
// the lengths, and a text made anew follows a new recipe or format.
TEST_F(GapTextsTest, KeptTextReplacesAnyDifferentText) {
  TKeptGapText kept;
  const TGapTextFormat format = ClassGapFormat();
  // The lap counts run 1, 11, 111 and so on up to 18 digits, giving texts of 3 to 20 characters.
  // The value that ends the loop has 19 digits and still fits in int64_t.
  for (int64_t laps = 1; laps <= 1000000000000000000; laps = laps * 10 + 1) {
    const TGapRecipe recipe{TGapKind::MinusLaps, laps};
    std::string text;
    SetGapText(text, recipe, format, kept);
    const std::string made = "-" + std::to_string(laps) + "L";
    ASSERT_EQ(text, made);
    // Spoils one character at a time, so a comparison that skipped any position would leave an x
    // standing in the text.
    for (size_t at = 0; at < made.size(); ++at) {
      text = made;
      text[at] = 'x';
      SetGapText(text, recipe, format, kept);
      EXPECT_EQ(text, made) << at;
    }
    for (const std::string& other : {made + "x", made.substr(1), std::string()}) {
      text = other;
      SetGapText(text, recipe, format, kept);
      EXPECT_EQ(text, made) << other;
    }
  }
  std::string text;
  SetGapText(text, {TGapKind::PlusTime, 1500}, format, kept);
  EXPECT_EQ(text, "+1.500");
  // The recipe stays the same and just the format changes, so a text kept by recipe alone would
  // wrongly remain "+1.500".
  TGapTextFormat fewer = format;
  fewer.Decimals = 1;
  SetGapText(text, {TGapKind::PlusTime, 1500}, fewer, kept);
  EXPECT_EQ(text, "+1.5");
}

TEST_F(GapTextsTest, RaceClassTexts) {
  LiveSession.RunType = "R";
  struct Case {
    const char* name;
    int32_t laps;
    int64_t elapsed;
    const char* toLeader;
    int32_t leaderLaps;
    const char* interval;
    int32_t aheadLaps;
  };
  // The leader has 10 laps at 1000000. A car on 9 laps at 990000 is 10000 earlier but owes a lap
  // of 100000, so its gap is 90000. At 7 laps and 950000 the gap to the leader counts all three
  // laps, while the interval counts two.
  const Case cases[] = {
      {"same lap, crossed after", 10, 1005000, "-5.000", 0, "+5.000", 0},
      {"a lap down, crossed before the leader's last crossing", 9, 990000, "+90.000", 1, "+90.000", 0},
      {"three laps down, crossed before", 7, 950000, "3L", 3, "-2L", 2},
      {"two laps down, crossed after", 8, 1010000, "-2L", 2, "-2L", 2},
  };
  for (const auto& c : cases) {
    TCompetitorInfo& car = Pair(c.laps, c.elapsed);
    EXPECT_EQ(ClassGapText(car), c.toLeader) << c.name;
    // The lap count is left in the car by the text call just before it, so the text has to be
    // asked for first.
    EXPECT_EQ(car.ClassGapToLeaderLaps, c.leaderLaps) << c.name;
    EXPECT_EQ(ClassIntervalText(car), c.interval) << c.name;
    EXPECT_EQ(car.ClassGapToAheadLaps, c.aheadLaps) << c.name;
  }
  TCompetitorInfo& leader = LiveCompetitors[0];
  leader.Laps = 23;
  EXPECT_EQ(ClassGapText(leader), "<23>");
  EXPECT_EQ(ClassIntervalText(leader), "<23>");
}

TEST_F(GapTextsTest, PracticeClassTexts) {
  LiveSession.RunType = "P";
  struct Case {
    int64_t leaderBest;
    int64_t best;
    const char* toLeader;
    const char* interval;
  };
  // A best lap equal to the leader's shows the time itself, 90000 as "1:30.000", in the gap to the
  // leader, while the interval still shows a difference of zero.
  const Case cases[] = {
      {90000, 91500, "+1.500", "+1.500"},
      {90000, 90000, "1:30.000", "+0.000"},
      {0, 91500, "+1:31.500", "1:31.500"},  // the car ahead has no best lap
  };
  for (const auto& c : cases) {
    TCompetitorInfo& car = Pair(5, 1000);
    LiveCompetitors[0].FastTime = c.leaderBest;
    car.FastTime = c.best;
    EXPECT_EQ(ClassGapText(car), c.toLeader) << c.best;
    EXPECT_EQ(ClassIntervalText(car), c.interval) << c.best;
  }
  TCompetitorInfo& leader = LiveCompetitors[0];
  // One hour is the limit: 3600000 reads "-" just like a missing time, and 3599999 is still
  // printed, in plain seconds without minutes.
  const std::pair<int64_t, const char*> leaders[] = {
      {0, "-"}, {3600000, "-"}, {3599999, "3599.999"}, {90000, "90.000"}};
  for (const auto& [best, text] : leaders) {
    leader.FastTime = best;
    EXPECT_EQ(ClassGapText(leader), text) << best;
  }
  LiveCompetitors[1].Rank = 0;
  EXPECT_EQ(ClassIntervalText(LiveCompetitors[1]), "");
}

// A factor that is unset or negative (a damaged session record) counts as 1:
// the texts neither divide by zero nor flip their sign.
TEST_F(GapTextsTest, UnusableTimeFactorCountsAsOne) {
  LiveSession.RunType = "P";
  for (const int32_t factor : {0, -2}) {
    LiveSession.TimeFactor = factor;
    TCompetitorInfo& car = Pair(5, 1000);
    LiveCompetitors[0].FastTime = 90000;
    car.FastTime = 91500;
    EXPECT_EQ(ClassGapText(car), "+1.500") << factor;
    EXPECT_EQ(ClassGapText(LiveCompetitors[0]), "90.000") << factor;
  }
  LiveSession.TimeFactor = 2;
  TCompetitorInfo& car = Pair(5, 1000);
  LiveCompetitors[0].FastTime = 90000;
  car.FastTime = 91500;
  EXPECT_EQ(ClassGapText(car), "+0.750");
}

TEST_F(GapTextsTest, ClassLeaderIsFoundAgainWhenItChangedClass) {
  LiveSession.RunType = "P";
  TCompetitorInfo& car = Pair(5, 1000);
  car.FastTime = 95000;
  AddCar("X").ClassIndex = -1;
  // Index 2 is a real car, so checking the range is not enough; its class has to be compared as
  // well. The leader found instead, car 0, is stored back in the class.
  ClassList[0].LeaderIndex = 2;  // no longer in the class
  EXPECT_EQ(ClassGapText(LiveCompetitors[1]), "+5.000");
  EXPECT_EQ(ClassList[0].LeaderIndex, 0);
}

TEST_F(GapTextsTest, TimingGapToTheTeamCar) {
  LiveSession.RunType = "R";
  TCompetitorInfo& team = AddCar("T", 10, 1000000);
  team.LapTime = 100000;
  team.FastTime = 90000;
  struct Case {
    int32_t laps;
    int64_t elapsed;
    const char* text;
  };
  // The gap is the difference in elapsed time plus 100000 for each lap the car is short: 11 laps
  // at 1080000 gives 80000 - 100000 = -20000. Three laps short reads "3 L" if the car crossed
  // before the team car and "4 L" if it crossed after.
  const Case cases[] = {
      {10, 1003000, "3.000"}, {10, 997000, "-3.000"}, {11, 1080000, "-20.000"},
      {9, 990000, "90.000"},  {7, 1010000, "4 L"},    {7, 990000, "3 L"},
  };
  TeamCarIndex = -1;
  TCompetitorInfo c{};
  EXPECT_EQ(GapToReferenceText(c), "");
  TeamCarIndex = 0;
  for (const auto& k : cases) {
    c.Laps = k.laps;
    c.ElapsedTime = k.elapsed;
    c.LapTime = 100000;
    EXPECT_EQ(GapToReferenceText(c), k.text) << k.laps << " " << k.elapsed;
  }
  LiveSession.RunType = "Q";
  c.FastTime = 0;
  EXPECT_EQ(GapToReferenceText(c), "-.---");
  c.FastTime = 91000;
  EXPECT_EQ(GapToReferenceText(c), "1.000");
  // The asking car still has its best lap, so the empty text comes from the team car's lap count
  // alone.
  LiveCompetitors[0].Laps = 0;
  EXPECT_EQ(GapToReferenceText(c), "") << "a team car without a lap";
}

class RoadGapsTest : public GapTextsTest {
 protected:
  void SetUp() override {
    GapTextsTest::SetUp();
    const int32_t gaps[] = {5000, 3000, 4000};
    for (int i = 0; i < 3; ++i) {
      TCompetitorInfo& c = AddCar(std::to_string(i), 10, 1000000);
      c.GapOnTrack = gaps[i];
      c.LapTime = 100000;
      c.TrackPosition = i + 1;
    }
    // The placeholder at entry 0 makes TrackPosition, which starts at 1, the index into this list.
    CombinedOrder = {TScoreboard{}, {0, 0}, {1, 0}, {2, 0}};
  }
};

TEST_F(RoadGapsTest, BehindTheTeamCar) {
  TeamCarIndex = 0;
  struct Case {
    int index;
    const char* ahead;
    const char* behind;
    const char* track;
  };
  // Car 2 is its own 4000 plus car 1's 3000 behind, so 7000; the gap the other way round is the
  // rest of a 100000 lap, 93000. The team car's own 5000 is not part of either sum.
  const Case cases[] = {{1, "97.000", "3.000", "3.000"}, {2, "93.000", "7.000", "7.000"}, {0, "-", "-", "-"}};
  for (const auto& c : cases) {
    // The car is passed as a copy, so the distances checked after the loop must have been written
    // to LiveCompetitors and not to the argument.
    const TCompetitorInfo car = LiveCompetitors[c.index];
    EXPECT_EQ(GapAheadOfReferenceText(car), c.ahead) << c.index;
    EXPECT_EQ(GapBehindReferenceText(car), c.behind) << c.index;
    EXPECT_EQ(TrackGapToReferenceText(car, true), c.track) << c.index;
  }
  EXPECT_EQ(LiveCompetitors[1].TrackGapToTeamCar, 3000);
  EXPECT_EQ(LiveCompetitors[2].TrackGapToTeamCar, 7000);
}

TEST_F(RoadGapsTest, AheadOfTheTeamCar) {
  TeamCarIndex = 2;
  const TCompetitorInfo car = LiveCompetitors[0];
  EXPECT_EQ(GapAheadOfReferenceText(car), "7.000");
  EXPECT_EQ(GapBehindReferenceText(car), "93.000");
  EXPECT_EQ(TrackGapToReferenceText(car, true), "-7.000");
  // Each car's own distance to the team car: the car in between runs the
  // team car's gap ahead of it.
  EXPECT_EQ(LiveCompetitors[1].TrackGapToTeamCar, -4000);
  EXPECT_EQ(LiveCompetitors[2].TrackGapToTeamCar, 0);
}

TEST_F(RoadGapsTest, EveryCarAheadCarriesItsOwnDistanceToTheTeamCar) {
  // Five cars on the road, the team car last; each trails the car ahead of
  // it by its GapOnTrack.
  LiveCompetitors.clear();
  const int32_t gaps[] = {500, 1000, 2000, 3000, 4000};
  CombinedOrder.assign(1, TScoreboard{});
  for (int i = 0; i < 5; ++i) {
    TCompetitorInfo& c = AddCar(std::to_string(i), 10, 1000000);
    c.GapOnTrack = gaps[i];
    c.LapTime = 100000;
    c.TrackPosition = i + 1;
    CombinedOrder.push_back(TScoreboard{i, 0});
  }
  TeamCarIndex = 4;
  EXPECT_EQ(TrackGapToReferenceText(LiveCompetitors[0], true), "-10.000");
  // Each value sums the gaps of the cars behind, down to the team car: for car 1 that is 2000 +
  // 3000 + 4000.
  const int32_t expected[] = {-9000, -7000, -4000, 0};  // the cars behind the one asked about
  for (int i = 1; i < 5; ++i) EXPECT_EQ(LiveCompetitors[i].TrackGapToTeamCar, expected[i - 1]) << "car " << i;
}

TEST_F(RoadGapsTest, NotOnTrackOrNoTeamCar) {
  TeamCarIndex = 0;
  TCompetitorInfo car = LiveCompetitors[1];
  car.Status = "IN PIT";
  EXPECT_EQ(GapAheadOfReferenceText(car), "-");
  // The copy is still "IN PIT" here, so the missing team car has to be decided before the status.
  TeamCarIndex = -1;
  EXPECT_EQ(GapAheadOfReferenceText(car), "");
  EXPECT_EQ(TrackGapToReferenceText(car, false), "");
}

TEST_F(RoadGapsTest, ByCrossingsOfTheTeamCarsLastLine) {
  TeamCarIndex = 0;
  auto cross = [](TCompetitorInfo& c, int lap, int64_t elapsed) {
    if (c.LapTimes.size() <= size_t(lap)) c.LapTimes.resize(size_t(lap) + 1);
    c.LapTimes[lap].Crossings.resize(2);
    c.LapTimes[lap].Crossings[1].ElapsedTime = elapsed;
  };
  TCompetitorInfo& team = LiveCompetitors[0];
  team.Live.LastTimeLine = 1;
  team.CurrentLap = 5;
  cross(team, 5, 500000);
  TCompetitorInfo& c = LiveCompetitors[1];
  c.CurrentLap = 5;
  cross(c, 4, 410000);
  cross(c, 5, 503000);
  EXPECT_EQ(TrackGapToReferenceText(c, false), "3.000");
  c.LapTimes[5].Crossings[1].ElapsedTime = 0;  // not at the line yet on this lap
  // A crossing time of 0 sends the comparison back to the car's lap 4: 410000 plus one lap of
  // 100000, less the team car's 500000, leaves 10000.
  EXPECT_EQ(TrackGapToReferenceText(c, false), "10.000");
  c.LapTimes.clear();
  EXPECT_EQ(TrackGapToReferenceText(c, false), "");
}

}  // namespace
