/*
 * Checks how the scoreboard builders sort a field of cars into the overall, best-lap, non-tow,
 * last-lap and live orders, and what they write back. A test fills the shared model globals with
 * cars and session state, calls a builder, then reads the order vectors and the ranks, gaps and
 * leaders stored in the cars and the session. Slot 0 of an order stands for no car, so places
 * count from 1, while CompetitorIndex counts from 0 in the car list. A build can depend on the
 * order left by the one before, so tests that run unrelated cases in a loop reset the model or
 * drop the old order first.
 */
#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <set>

#include "StandingsFixture.h"
#include "model/CompetitorRecords.h"
#include "model/LiveCars.h"
#include "model/LiveClasses.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveView.h"
#include "model/Orders.h"
#include "model/ReplayRecords.h"
#include "model/Settings.h"

namespace {

using Strings = std::vector<std::string>;

class OrdersTest : public StandingsTest {
 protected:
  // Copies the whole live session over the view session, so anything a test sets in ViewSession
  // alone has to be set after this call or it is lost.
  static void Session(const char* runType, const char* flag = "G", const char* status = "Running") {
    LiveSession.RunType = runType;
    LiveSession.TrackStatus = flag;
    LiveSession.StatusText = status;
    ViewSession = LiveSession;
  }
  // The place in this list is what a car's ClassIndex refers to: 0 is GT and 1 is PROTO.
  static void FindClassesForTest() {
    TClassLeader gt{};
    gt.Name = "GT";
    TClassLeader proto{};
    proto.Name = "PROTO";
    ClassList = {gt, proto};
  }
};

TEST_F(OrdersTest, StartingGridWhileWaitingToBegin) {
  Session("r ", "U", "Waiting to Begin");
  AddCar("1").StartPosition = 3;
  AddCar("2");  // takes its list position + 1 = 2
  AddCar("3").StartPosition = 1;
  BuildOverallScoreboard();
  EXPECT_EQ(Numbers(PositionOrder), (Strings{"3", "2", "1"}));
  EXPECT_EQ(LiveCompetitors[0].Rank, 3);
  EXPECT_EQ(LiveCompetitors[1].StartPosition, 2);
  EXPECT_EQ(LiveCompetitors[1].Rank, 2);

  // Two cars claiming one grid slot both stand in the order once.
  LiveCompetitors[1].StartPosition = 1;
  // Cars 2 and 3 now both claim slot 1. Car 2 comes first because it stands earlier in the list,
  // and the set of three distinct numbers shows that neither car pushed the other out.
  BuildOverallScoreboard();
  const Strings order = Numbers(PositionOrder);
  EXPECT_EQ(std::set<std::string>(order.begin(), order.end()).size(), 3u);
  EXPECT_EQ(order[0], "2");
}

TEST_F(OrdersTest, RaceOrderStandsUntilTheLeaderCompletesALap) {
  Session("R");
  AddCar("1", 0, 5000);
  AddCar("2", 0, 4000);
  BuildOverallScoreboard();
  ASSERT_EQ(Numbers(PositionOrder), (Strings{"2", "1"}));
  // The model is deliberately not reset between these builds, since the rule under test needs the
  // earlier order. Car 2 holds slot 1 with 0 laps, so car 1's first lap changes nothing yet.
  LiveCompetitors[0].Laps = 1;  // car 1 completes a lap, the leader has none
  BuildOverallScoreboard();
  EXPECT_EQ(Numbers(PositionOrder), (Strings{"2", "1"}));
  // With a lap for the leader too, sorting resumes: both cars have 1 lap, and 8000 beats 9000, so
  // car 1 takes the lead.
  LiveCompetitors[1].Laps = 1;
  LiveCompetitors[1].ElapsedTime = 9000;
  LiveCompetitors[0].ElapsedTime = 8000;
  BuildOverallScoreboard();
  EXPECT_EQ(Numbers(PositionOrder), (Strings{"1", "2"}));
}

// One car of a test field. An elapsed time of -1 means the car has never crossed the line, and a
// fast or second best time of 0 means it has none.
struct CarSpec {
  const char* number;
  int32_t laps;
  int64_t elapsed;
  int64_t fast;
  int64_t secondBest;
  const char* status;
};

TEST_F(OrdersTest, OverallOrderBySessionKind) {
  struct Case {
    const char* name;
    const char* runType;
    std::vector<CarSpec> cars;
    Strings order;
  };
  // The car that should lose often has the better value in a field that must not count. P1 has 9
  // laps yet falls behind car 3 with 1, and in practice car 1 has 9 laps but no best lap, so it
  // comes last. Cars 2 and 3 there tie at 90000, and the second best lap of 91000 against 92000
  // puts car 3 ahead.
  const Case cases[] = {
      {"race: laps, then elapsed time",
       "R",
       {{"1", 5, 500, 0, 0, "Active"}, {"2", 6, 700, 0, 0, "Active"}, {"3", 6, 650, 0, 0, "Active"}},
       {"3", "2", "1"}},
      {"race: a car with a crossing is ahead of one without",
       "R",
       {{"1", 2, -1, 0, 0, "Active"}, {"2", 2, 300, 0, 0, "Active"}, {"3", 3, 200, 0, 0, "Active"}},
       {"3", "2", "1"}},
      {"race: P-numbered and never-crossed pit cars sit in the tail in list order",
       "R",
       {{"P1", 9, 100, 0, 0, "Active"},
        {"2", 1, -1, 0, 0, "IN PIT"},
        {"3", 1, 50, 0, 0, "Active"},
        {"4", 2, 90, 0, 0, "Active"}},
       {"4", "3", "P1", "2"}},
      {"practice: a best lap first, then the faster, then second best",
       "P",
       {{"1", 9, 900, 0, 0, "Active"},
        {"2", 3, 300, 90000, 92000, "Active"},
        {"3", 4, 400, 90000, 91000, "Active"},
        {"4", 2, 200, 89000, 0, "Active"}},
       {"4", "3", "2", "1"}},
      {"practice: without best laps by laps, then elapsed time",
       "P",
       {{"1", 2, 900, 0, 0, "Active"}, {"2", 3, 950, 0, 0, "Active"}, {"3", 3, 800, 0, 0, "Active"}},
       {"3", "2", "1"}},
  };
  for (const auto& c : cases) {
    ResetModel();
    Session(c.runType);
    for (const auto& spec : c.cars) {
      TCompetitorInfo& car = AddCar(spec.number, spec.laps, spec.elapsed);
      car.FastTime = spec.fast;
      car.SecondBestTime = spec.secondBest;
      car.Status = spec.status;
    }
    BuildOverallScoreboard();
    EXPECT_EQ(Numbers(PositionOrder), c.order) << c.name;
    // Rank must agree with the slot the car stands in, and the slot's Value must carry its laps.
    for (size_t s = 1; s < PositionOrder.size(); ++s) {
      EXPECT_EQ(LiveCompetitors[PositionOrder[s].CompetitorIndex].Rank, int32_t(s)) << c.name;
      EXPECT_EQ(PositionOrder[s].Value, LiveCompetitors[PositionOrder[s].CompetitorIndex].Laps) << c.name;
    }
  }
}

TEST_F(OrdersTest, RaceGapTexts) {
  Session("R");
  // Set after Session and in both sessions, because Session would overwrite the view's copy.
  LiveSession.Decimals = ViewSession.Decimals = 3;
  // Leader: 10 laps, crossed at 1000 s with a last lap of 100 s.
  TCompetitorInfo& leader = AddCar("1", 10, 1000000);
  leader.LapTime = 100000;
  leader.Live.LastTimeLine = 0;
  struct Case {
    const char* name;
    int32_t laps;
    int64_t elapsed;
    int32_t leaderLaps;
    int64_t leaderTime;
    const char* leaderText;
  };
  // Times are in milliseconds. One lap down at 990000 is 10000 before the leader's crossing, and
  // adding the leader's lap of 100000 gives a gap of 90000 with no lap counted. At 1001000 the car
  // crossed 1000 after the leader, so a whole lap counts and the text becomes 1L. Three laps down
  // at 950000, the stored time is -50000 - 100000 = -150000, but the text shows only the laps.
  const Case cases[] = {
      {"same lap", 10, 1005500, 0, 5500, "5.500"},
      {"one lap down, crossed before the leader's last crossing", 9, 990000, 0, 90000, "90.000"},
      {"one lap down, crossed after", 9, 1001000, 1, 1000, "1L"},
      {"three laps down, crossed before", 7, 950000, 3, -150000, "3L"},
  };
  for (const auto& c : cases) {
    // Keeps the leader and drops the previous case's second car, so the new one is again at index
    // 1.
    LiveCompetitors.resize(1);
    TCompetitorInfo& car = AddCar("2", c.laps, c.elapsed);
    car.LapTime = 100000;
    car.Live.LastTimeLine = 0;
    car.LastLineTime = 1;
    // The old order still refers to the removed car, so it is cut back to the empty slot 0 and
    // each case is ordered afresh.
    PositionOrder.assign(1, TScoreboard{});
    BuildOverallScoreboard();
    const TCompetitorInfo& r = LiveCompetitors[1];
    ASSERT_EQ(r.Rank, 2) << c.name;
    EXPECT_EQ(r.GapToLeaderLaps, c.leaderLaps) << c.name;
    EXPECT_EQ(r.GapToLeaderTime, c.leaderTime) << c.name;
    EXPECT_EQ(r.GapToLeader, c.leaderText) << c.name;
    EXPECT_EQ(r.GapToAhead, c.leaderText) << c.name << " (the car ahead is the leader)";
  }
  EXPECT_EQ(LiveCompetitors[0].GapToAhead, "---");
  EXPECT_EQ(LiveCompetitors[0].GapToAheadLaps, 0);
  EXPECT_EQ(LiveSession.Leader, "1");
  EXPECT_EQ(ViewSession.Leader, "1");
}

TEST_F(OrdersTest, GapsOutsideRaces) {
  Session("P");
  AddCar("1", 5, 100).FastTime = 90000;
  AddCar("2", 5, 100).FastTime = 90000;
  // 165500 - 90000 = 75500, which is over a minute, so the same gap can be checked as 75.500 and,
  // once ShowMinutes is set, as 1:15.500.
  AddCar("3", 5, 100).FastTime = 165500;
  // Without a best lap this car is last despite having the most laps, which lets the SessionLaps
  // check tell the last slot from the first.
  AddCar("4", 7, 100);
  BuildOverallScoreboard();
  ASSERT_EQ(Numbers(PositionOrder), (Strings{"1", "2", "3", "4"}));
  EXPECT_EQ(LiveCompetitors[0].GapToLeader, "");
  EXPECT_EQ(LiveCompetitors[0].GapToAhead, "");
  EXPECT_EQ(LiveCompetitors[1].GapToLeader, "") << "equal to the leader's best lap";
  EXPECT_EQ(LiveCompetitors[2].GapToLeader, "75.500");
  EXPECT_EQ(LiveCompetitors[2].GapToAheadTime, 75500);
  EXPECT_EQ(ViewSession.SessionLaps, 7) << "laps of the car in the last slot";
  ShowMinutes = 1;
  BuildOverallScoreboard();
  EXPECT_EQ(LiveCompetitors[2].GapToLeader, "1:15.500");
}

// A damaged session file can carry any times: the gaps wrap round (as the
// processor's arithmetic does) instead of overflowing.
TEST_F(OrdersTest, GapsOfDamagedTimesWrapRound) {
  const int64_t big = std::numeric_limits<int64_t>::max() - 5;
  const int64_t small = std::numeric_limits<int64_t>::min() + 5;
  // Subtracting as unsigned is defined modulo 2^64, whereas the same signed subtraction would
  // overflow, which is undefined behaviour. Here big - small comes out as -11.
  const auto wrapped = [](int64_t a, int64_t b) {
    return static_cast<int64_t>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b));
  };
  Session("P");
  AddCar("1", 5, 100).FastTime = small;
  AddCar("2", 5, 100).FastTime = big;
  BuildOverallScoreboard();
  ASSERT_EQ(Numbers(PositionOrder), (Strings{"1", "2"}));
  EXPECT_EQ(LiveCompetitors[1].GapToLeaderTime, wrapped(big, small));

  ResetModel();
  Session("R");
  TCompetitorInfo& leader = AddCar("1", 10, big);
  leader.LapTime = big;
  leader.Live.LastTimeLine = 0;
  TCompetitorInfo& second = AddCar("2", 9, small);
  second.LapTime = small;
  second.Live.LastTimeLine = 0;
  BuildOverallScoreboard();
  ASSERT_EQ(Numbers(PositionOrder), (Strings{"1", "2"}));
  // Worked through modulo 2^64: small - big wraps to 11, and 11 plus the leader's lap time, which
  // is big, wraps to small again.
  EXPECT_EQ(LiveCompetitors[1].GapToLeaderTime, small) << "a lap down, crossed before the leader: minus the gap plus a lap";
}

TEST_F(OrdersTest, EmptyRunTypeBecomesTest) {
  Session("");
  AddCar("1", 1, 10);
  BuildOverallScoreboard();
  EXPECT_EQ(ViewSession.RunType, "T");
}

TEST_F(OrdersTest, ReplayPublishesIntoTheReplayState) {
  Session("R");
  AddCar("9", 3, 300);
  // Gives the live order a known size of 1, so a build that wrote to it by mistake would show up
  // in the check below.
  PositionOrder.assign(1, TScoreboard{});
  ReplayState.Active = true;
  ReplayState.Session = ViewSession;
  TCompetitorInfo a{};
  a.Number = a.CarNumber = "A";
  a.Laps = 2;
  a.ElapsedTime = 10;
  TCompetitorInfo b = a;
  b.Number = b.CarNumber = "B";
  b.Laps = 3;
  ReplayState.Competitors = {a, b};
  // Points the view at the replay's own cars and order. B then leads A by 3 laps to 2, while live
  // car 9 must keep its Rank of 0.
  ViewCompetitors = &ReplayState.Competitors;
  ViewScoreboard = &ReplayState.PositionOrder;
  BuildOverallScoreboard();
  ASSERT_EQ(ReplayState.PositionOrder.size(), 3u);
  EXPECT_EQ(ReplayState.PositionOrder[1].CompetitorIndex, 1);
  EXPECT_EQ(PositionOrder.size(), 1u) << "the live order is left alone";
  EXPECT_EQ(LiveCompetitors[0].Rank, 0);
}

// Whatever the field looks like, the overall order holds every car once,
// with slot 0 empty and the car in slot p ranked p.
TEST_F(OrdersTest, OverallOrderHoldsEveryCarOnce) {
  // The fixed seed makes a failing round come up again on the next run.
  std::mt19937 rng(7);
  const char* runTypes[] = {"R", "P", "Q"};
  for (int round = 0; round < 200; ++round) {
    ResetModel();
    Session(runTypes[round % 3]);
    const int n = 1 + int(rng() % 40);
    for (int i = 0; i < n; ++i) {
      std::string number = (rng() % 10 == 0 ? "P" : "") + std::to_string(i);
      if (rng() % 15 == 0) number.clear();
      // The cast to a signed type comes before the subtraction, so elapsed times run from -1000 to
      // 5000 and some cars have a negative one. The car may be added as x, but CarNumber is then
      // set to the drawn number, which can be empty.
      TCompetitorInfo& c = AddCar(number.empty() ? "x" : number, int32_t(rng() % 5), int64_t(rng() % 7) * 1000 - 1000);
      c.CarNumber = number;
      // Only five different best laps, 90000 to 90004, so ties are frequent.
      c.FastTime = rng() % 3 == 0 ? 0 : 90000 + rng() % 5;
      c.Status = rng() % 4 == 0 ? "IN PIT" : "Active";
    }
    BuildOverallScoreboard();
    ASSERT_EQ(PositionOrder.size(), size_t(n) + 1) << round;
    std::set<int32_t> seen;
    for (size_t s = 1; s < PositionOrder.size(); ++s) {
      const int32_t i = PositionOrder[s].CompetitorIndex;
      ASSERT_TRUE(i >= 0 && i < n) << round;
      seen.insert(i);
      EXPECT_EQ(LiveCompetitors[i].Rank, int32_t(s)) << round;
    }
    // There are n filled slots, each index is within 0 to n - 1, and n of them are different, so
    // no car is missing or doubled.
    EXPECT_EQ(seen.size(), size_t(n)) << round;
  }
}

TEST_F(OrdersTest, BestLapAndNonTowOrders) {
  Session("P");
  struct Spec {
    const char* number;
    int64_t best;
    int64_t tieBreak;
    int32_t nonTow;
    int32_t laps;
    int64_t elapsed;
  };
  // Cars 3 and 4 share a best of 90000, and the smaller tie-break, 3 against 5, puts car 4 first.
  // Cars 1 and 6 have no best and both have 4 laps, so the elapsed time of 50 puts 6 ahead of 1.
  // In the non-tow order car 3 has no time and only 3 laps, which drops it to the end.
  const Spec specs[] = {
      {"1", 0, 0, 0, 4, 100},         {"2", 91000, 0, 95000, 3, 100}, {"3", 90000, 5, 0, 3, 100},
      {"4", 90000, 3, 94000, 3, 100}, {"5", 0, 0, 0, 0, -1},  // no best and never crossed: in neither order
      {"6", 0, 0, 0, 4, 50},
  };
  for (const auto& s : specs) {
    TCompetitorInfo& c = AddCar(s.number, s.laps, s.elapsed);
    c.OverallBestTime = s.best;
    c.BestTimeTieBreak = s.tieBreak;
    c.NonTowFastTime = s.nonTow;
  }
  BuildBestLapScoreboard();
  EXPECT_EQ(Numbers(BestLapOrder), (Strings{"4", "3", "2", "6", "1"}));
  EXPECT_EQ(LiveCompetitors[3].OverallRank, 1);
  EXPECT_EQ(LiveCompetitors[0].OverallRank, 5);
  EXPECT_EQ(BestLapOrder[1].Value, 3);
  BuildNonTowOrder();
  EXPECT_EQ(Numbers(NonTowOrder), (Strings{"4", "2", "6", "1", "3"}));
  EXPECT_EQ(LiveCompetitors[1].NonTowRank, 2);
  // NonTowBestCar is an index into the car list, so 3 means the car numbered 4. With no cars it
  // has to fall back to -1, as 0 would be a valid index.
  EXPECT_EQ(ViewSession.NonTowBestCar, 3);
  EXPECT_EQ(ViewSession.NonTowBestTime, 94000);
  LiveCompetitors.clear();
  BuildNonTowOrder();
  EXPECT_EQ(ViewSession.NonTowBestCar, -1);
  EXPECT_EQ(ViewSession.NonTowBestTime, 0);
}

TEST_F(OrdersTest, LastLapOrder) {
  Session("P");
  // Has to follow Session, which replaces the whole view session.
  ViewSession.ElapsedSeconds = 1000;  // E = 1,000,000
  FindClassesForTest();
  struct Spec {
    const char* number;
    int64_t lapTime;
    int64_t elapsed;
    int32_t rank;
    int32_t cls;
  };
  // Current means: Active, a lap time, and a lap ended within two lap times.
  const Spec specs[] = {
      {"stale", 80000, 500000, 1, 0},  // ended 500 s ago
      {"slow", 95000, 990000, 4, 0},
      {"fast", 90000, 995000, 3, 1},
      {"nolap", 0, 999000, 2, 0},
  };
  for (const auto& s : specs) {
    TCompetitorInfo& c = AddCar(s.number, 5, s.elapsed);
    c.LapTime = s.lapTime;
    c.Rank = s.rank;
    c.ClassIndex = s.cls;
  }
  BuildStatusScoreboard();
  // fast ended its lap 5 s ago and slow 10 s ago, both well within two laps, so they lead by lap
  // time. stale has the quickest lap, 80000, but ended it 500 s ago against a limit of 160 s, so
  // it drops behind them.
  EXPECT_EQ(Numbers(StatusOrder), (Strings{"fast", "slow", "stale", "nolap"}));
  EXPECT_EQ(LiveCompetitors[2].LastLapRank, 1);
  EXPECT_EQ(LiveCompetitors[1].LastLapClassRank, 1);
  EXPECT_EQ(LiveCompetitors[0].LastLapClassRank, 2);
  EXPECT_EQ(LiveCompetitors[2].LastLapClassRank, 1);
}

// The live order built from nothing: each numbered car, in list order, moves
// up past every car it runs ahead of (races: laps, line, line time, time of
// day; other sessions: the smaller mark of 1 or more).
std::vector<int32_t> LiveOrderFromNothing(bool race) {
  // This is not a consistent sorting rule, so the insertion below can't be replaced by std::sort.
  // A car with a line of -1 neither passes nor is passed on the same lap, and a negative mark
  // can't be passed at all, because only a mark of 0 or a larger one gives way.
  const auto ahead = [race](const TCompetitorInfo& a, const TCompetitorInfo& b) {
    if (!race) return a.ClassOrderMark >= 1 && (b.ClassOrderMark == 0 || b.ClassOrderMark > a.ClassOrderMark);
    if (a.CurrentLap != b.CurrentLap) return a.CurrentLap > b.CurrentLap;
    if (a.Live.LastTimeLine < 0 || b.Live.LastTimeLine < 0) return false;
    if (a.Live.LastTimeLine != b.Live.LastTimeLine) return a.Live.LastTimeLine > b.Live.LastTimeLine;
    if (a.LastLineTime != b.LastLineTime) return a.LastLineTime < b.LastLineTime;
    return a.TOD < b.TOD;
  };
  std::vector<int32_t> order;
  for (size_t i = 0; i < LiveCompetitors.size(); ++i) {
    if (LiveCompetitors[i].CarNumber.empty()) continue;
    order.push_back(int32_t(i));
    for (size_t j = order.size() - 1; j > 0 && ahead(LiveCompetitors[order[j]], LiveCompetitors[order[j - 1]]); --j)
      std::swap(order[j], order[j - 1]);
  }
  return order;
}

// The live order is rebuilt on every crossing from the previous one; through
// crossings, ties, cars joining, leaving and renamed, cars without a line and
// negative marks, in races and other sessions, it stays the order built from
// nothing.
TEST_F(OrdersTest, LiveOrderAcrossRebuildsIsTheOrderBuiltFromNothing) {
  std::mt19937 rng(18);
  int next = 0;
  const auto join = [&] {
    TCompetitorInfo& c = AddCar(std::to_string(next++), 0, 100);
    c.CurrentLap = int32_t(rng() % 3);
    c.Live.LastTimeLine = int32_t(rng() % 4);
    c.LastLineTime = int64_t(rng() % 5) * 100;
    c.TOD = int64_t(rng() % 3);
    c.ClassOrderMark = int32_t(rng() % 4);
  };
  for (int i = 0; i < 8; ++i) join();
  enum Change { Cross, Tie, Mark, Join, Leave, Rename, NoLine, NegativeMark, Settle, SessionKind };
  // Cross is listed three times so that it makes up a quarter of the steps. The other changes come
  // up once in twelve each.
  const Change changes[] = {Cross, Cross, Cross, Tie, Mark, Join, Leave, Rename, NoLine, NegativeMark, Settle, SessionKind};
  bool race = true;
  Session("R");
  // The model is not reset between steps, so each build starts from the order the last one left,
  // even when cars or the kind of session have changed since.
  for (int step = 0; step < 600; ++step) {
    const Change change = changes[rng() % std::size(changes)];
    // Leave keeps at least three cars, so the modulo never divides by zero. Join and Leave can
    // make this reference invalid, so those cases must not use it afterwards.
    TCompetitorInfo& car = LiveCompetitors[rng() % LiveCompetitors.size()];
    switch (change) {
      case Cross:
        if (++car.Live.LastTimeLine > 3) {
          car.Live.LastTimeLine = 0;
          ++car.CurrentLap;
        }
        car.LastLineTime += 100 * int64_t(1 + rng() % 3);
        break;
      case Tie: {
        const TCompetitorInfo& other = LiveCompetitors[rng() % LiveCompetitors.size()];
        car.CurrentLap = other.CurrentLap;
        // A line of -1 would block the comparison instead of producing a tie, so it is raised to
        // 0.
        car.Live.LastTimeLine = std::max(other.Live.LastTimeLine, 0);
        car.LastLineTime = other.LastLineTime;
        car.TOD = other.TOD;
        car.ClassOrderMark = other.ClassOrderMark;
        break;
      }
      case Mark:
        car.ClassOrderMark = int32_t(rng() % 4);
        break;
      case Join:
        if (LiveCompetitors.size() < 12) join();
        break;
      case Leave:
        // Erasing shifts the index of every later car, so indices kept in the previous order may
        // now mean another car or none.
        if (LiveCompetitors.size() > 3) LiveCompetitors.erase(LiveCompetitors.begin() + long(rng() % LiveCompetitors.size()));
        break;
      case Rename:
        car.CarNumber = rng() % 3 == 0 ? "" : std::to_string(next++);
        car.Number = car.CarNumber;
        break;
      case NoLine:
        car.Live.LastTimeLine = -1;
        break;
      case NegativeMark:
        car.ClassOrderMark = -1;
        break;
      case Settle:
        // Clears the negative lines and marks that block passing. Without this they would pile up,
        // and few steps would test a field in which all cars can be compared.
        for (auto& c : LiveCompetitors) {
          c.Live.LastTimeLine = std::max(c.Live.LastTimeLine, 0);
          c.ClassOrderMark = std::max(c.ClassOrderMark, 0);
        }
        break;
      case SessionKind:
        race = !race;
        Session(race ? "R" : "P");
        break;
    }
    BuildClassScoreboard();
    std::vector<int32_t> built;
    for (size_t s = 1; s < ClassOrder.size(); ++s) built.push_back(ClassOrder[s].CompetitorIndex);
    ASSERT_EQ(built, LiveOrderFromNothing(race)) << "step " << step << ", change " << change;
  }
}

TEST_F(OrdersTest, LiveOrderAndClassLeaders) {
  FindClassesForTest();
  struct Spec {
    const char* number;
    int32_t lap;
    int32_t line;
    int64_t lineTime;
    int32_t cls;
    int32_t mark;
  };
  const Spec specs[] = {
      {"a", 5, 2, 100, 0, 0},
      {"b", 6, 0, 300, 1, 91000},
      {"c", 5, 2, 90, 1, 90000},
      {"d", 5, 3, 500, 0, 92000},
  };
  for (const auto& s : specs) {
    TCompetitorInfo& c = AddCar(s.number, s.lap, 100);
    c.CurrentLap = s.lap;
    c.Live.LastTimeLine = s.line;
    c.LastLineTime = s.lineTime;
    c.ClassIndex = s.cls;
    c.ClassOrderMark = s.mark;
  }
  // The cold flag has to be tried before any build has succeeded, since only then does a size of 1
  // show that nothing was built.
  Session("R", "C");
  BuildClassScoreboard();
  EXPECT_EQ(ClassOrder.size(), 1u) << "not built under a cold flag";
  Session("R", "G");
  BuildClassScoreboard();
  EXPECT_EQ(Numbers(ClassOrder), (Strings{"b", "d", "c", "a"}));
  EXPECT_EQ(LiveCompetitors[1].LivePosition, 1);
  EXPECT_EQ(LiveCompetitors[0].LivePosition, 4);
  EXPECT_EQ(LiveCompetitors[0].LiveClassPosition, 2);
  EXPECT_EQ(LiveCompetitors[2].LiveClassPosition, 2);
  ASSERT_EQ(ClassLeaders.size(), 2u);
  // LeaderIndex is an index into the car list: d at 3 is the first GT car in the live order, and b
  // at 1 the first PROTO car.
  EXPECT_EQ(ClassLeaders[0].LeaderIndex, 3);
  EXPECT_EQ(ClassLeaders[1].LeaderIndex, 1);
  EXPECT_EQ(ClassLeaders[1].LeaderLaps, 6);
  Session("P", "G");
  BuildClassScoreboard();
  EXPECT_EQ(Numbers(ClassOrder), (Strings{"c", "b", "d", "a"}));
  EXPECT_EQ(LiveCompetitors[2].PlacesGained, 1);
}

}  // namespace
