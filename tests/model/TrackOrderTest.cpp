/*
 * Checks how the track, pit and combined orders are built from the cars' last line, crossing time,
 * status and rank, and the values derived from them, such as gap texts and the last car on the
 * lead lap. Most tests place cars with Road and Pit, call UpdateTrackOrder and read back the
 * global orders, where slot 0 holds no car. Two tests use random fields: one checks rules that
 * hold for any combined order, the other compares the road order with a simple rebuild. Globals
 * such as BlendLine and PitInLineIndex are put back at the end of the tests that set them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <set>

#include "StandingsFixture.h"
#include "common/StringHelpers.h"
#include "model/CompetitorRecords.h"
#include "model/LapRecords.h"
#include "model/LiveCars.h"
#include "model/LiveClasses.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "model/LiveView.h"
#include "model/Settings.h"
#include "model/TelemetryRecords.h"
#include "model/TrackOrder.h"

namespace {

using Strings = std::vector<std::string>;

class TrackOrderTest : public StandingsTest {
 protected:
  // A car on the road: last track line, crossing time (days) and rank.
  static TCompetitorInfo& Road(const std::string& number, int32_t line, double crossed, int32_t rank = 0) {
    // Three laps done, so the current lap is set to 4 below; tests on laps overwrite both.
    TCompetitorInfo& c = AddCar(number, 3, 1000);
    c.Live.LastTrackLineIndex = line;
    c.Live.LastTimeLine = line;
    c.Live.LastCrossingDateTime = crossed;
    c.Rank = rank;
    c.CurrentLap = 4;
    return c;
  }
  // A negative pitIn leaves the stop list empty, which gives a car in the pits without a known
  // pit-in time.
  static TCompetitorInfo& Pit(const std::string& number, int32_t line, double crossed, int32_t pitIn) {
    TCompetitorInfo& c = Road(number, line, crossed);
    c.Status = "IN PIT";
    if (pitIn >= 0) {
      TSectionTimes stop{};
      stop.StartElapsed = pitIn;
      c.PitStopList.push_back(stop);
    }
    return c;
  }
};

TEST_F(TrackOrderTest, RoadOrder) {
  Road("a", 1, 10.0);
  Road("b", 2, 10.0);
  Road("c", 2, 9.0);   // same line, crossed earlier: further round
  Road("d", 0, 0, 2);  // no crossing yet: by rank
  Road("e", 0, 0, 1);
  LiveSession.RunType = ViewSession.RunType = "P";
  UpdateTrackOrder(false);
  EXPECT_EQ(Numbers(TrackOrder), (Strings{"c", "b", "a", "e", "d"}));
  EXPECT_EQ(Numbers(CombinedOrder), (Strings{"c", "b", "a", "e", "d"}));
  EXPECT_EQ(LiveCompetitors[2].TrackPosition, 1);
  // The slot's value equals the current lap that Road gives the car.
  EXPECT_EQ(TrackOrder[1].Value, 4);
}

TEST_F(TrackOrderTest, WhoIsOnTrackAndWhoInThePits) {
  BlendLine = "PO";
  // In the pits by status, but last seen at the blend line, so it counts as back on the road.
  TCompetitorInfo& blended = Road("blend", 1, 5.0);
  blended.Status = "In Pit";
  blended.Live.LastLineName = "PO";
  TCompetitorInfo& pitting = Road("pit", 1, 5.0);
  pitting.Status = "IN PIT";
  pitting.Live.LastLineName = "PI";
  // Set up much like the cars from Pit, which do enter the pit order; it is the number PPS that
  // keeps this one out.
  TCompetitorInfo& pps = Road("PPS", 1, 5.0);
  pps.Status = "IN PIT";
  Road("gone", 1, 5.0).Status = "Retired";
  Road("", 1, 5.0);  // no car number: in no order
  UpdateTrackOrder(false);
  EXPECT_EQ(Numbers(TrackOrder), (Strings{"blend"}));
  EXPECT_EQ(Numbers(PitOrder), (Strings{"pit"}));
  EXPECT_EQ(Numbers(CombinedOrder), (Strings{"blend", "pit"}));
  // Positions run on through the combined order: one car on the road, so the first pit car is 2.
  EXPECT_EQ(LiveCompetitors[1].TrackPosition, 2);
  EXPECT_EQ(LiveCompetitors[2].TrackPosition, 0);
  BlendLine.clear();
}

TEST_F(TrackOrderTest, PitLaneOrder) {
  struct Case {
    const char* name;
    bool merge;
    Strings order;
  };
  const Case cases[] = {
      {"merged: by pit-in time, cars without a stop last", true, {"in100", "in200", "nostop"}},
      {"by line: past the pit-in line first, each side by line", false, {"in200", "nostop", "in100"}},
  };
  for (const auto& c : cases) {
    ResetModel();
    PitInLineIndex = 2;
    Pit("nostop", 3, 5.0, -1);
    Pit("in200", 4, 5.0, 200);
    Pit("in100", 1, 5.0, 100);
    UpdateTrackOrder(c.merge);
    EXPECT_EQ(Numbers(PitOrder), c.order) << c.name;
  }
  PitInLineIndex = -1;
}

TEST_F(TrackOrderTest, RaceCombinedOrderStartsAtTheHead) {
  LiveSession.RunType = "R";
  LiveSession.TrackStatus = "G";
  ViewSession = LiveSession;
  // Road order: lapped car, leader, second, then a pit car.
  TCompetitorInfo& lapped = Road("lapped", 5, 1.0, 3);
  lapped.CurrentLap = 3;
  lapped.Laps = 2;
  // A gap worked out from the laps would be 5 - 3 = 2, so finding 7 afterwards shows the value was
  // left alone.
  lapped.GapToLeaderLaps = 7;
  TCompetitorInfo& leader = Road("leader", 4, 1.0, 1);
  leader.CurrentLap = 5;
  leader.Laps = 4;
  TCompetitorInfo& second = Road("second", 1, 1.0, 2);
  second.CurrentLap = 4;
  second.Laps = 3;
  Pit("pit", 0, 1.0, 10);
  // Each entry is a car's list index and its laps: leader, second, lapped, pit.
  PositionOrder = {TScoreboard{}, TScoreboard{1, 4}, TScoreboard{2, 3}, TScoreboard{0, 2}, TScoreboard{3, 0}};
  UpdateTrackOrder(false);
  EXPECT_EQ(Numbers(TrackOrder), (Strings{"lapped", "leader", "second"}));
  // The road order is turned to begin at the leader: second follows, the lapped car ahead on the
  // road wraps round behind, and the pit car comes last.
  EXPECT_EQ(Numbers(CombinedOrder), (Strings{"leader", "second", "lapped", "pit"}));
  EXPECT_EQ(LiveCompetitors[1].TrackPosition, 1);
  EXPECT_EQ(LiveCompetitors[0].TrackPosition, 3);
  EXPECT_EQ(LiveCompetitors[3].TrackPosition, 4);
  // The leader is on lap 5 and this car on lap 4, one lap down.
  EXPECT_EQ(LiveCompetitors[2].GapToLeaderLaps, 1) << "behind the head on the lap";
  EXPECT_EQ(LiveCompetitors[0].GapToLeaderLaps, 7) << "ahead of the head on the lap: kept";

  // Under yellow the safety car heads the field.
  LiveSession.TrackStatus = ViewSession.TrackStatus = "Y";
  // Not in PositionOrder, with rank 0 and no laps done, so neither standing nor laps can put it at
  // the head.
  TCompetitorInfo& sc = Road("SC1", 6, 1.0, 0);
  sc.CurrentLap = 1;
  sc.Laps = 0;
  UpdateTrackOrder(false);
  EXPECT_EQ(Numbers(CombinedOrder).front(), "SC1");

  // Unflagged: the car ranked first heads.
  LiveSession.TrackStatus = ViewSession.TrackStatus = "U";
  UpdateTrackOrder(false);
  EXPECT_EQ(Numbers(CombinedOrder).front(), "leader");
}

// Whatever the field, every car stands at most once in the combined order,
// at the slot its TrackPosition names, and cars in no order have position 0.
TEST_F(TrackOrderTest, CombinedOrderHoldsEachCarOnceAtItsPosition) {
  // The seed is fixed, so a reported round can be run again.
  std::mt19937 rng(3);
  const char* statuses[] = {"Active", "IN PIT", "In Pit", "Retired"};
  const char* flags[] = {"G", "Y", "U"};
  for (int round = 0; round < 300; ++round) {
    ResetModel();
    // Alternating run types against three flags covers all six pairs in every six rounds.
    LiveSession.RunType = round % 2 ? "R" : "P";
    LiveSession.TrackStatus = flags[round % 3];
    ViewSession = LiveSession;
    BlendLine = "PO";
    PitInLineIndex = 3;
    const int n = 1 + int(rng() % 30);
    for (int i = 0; i < n; ++i) {
      TCompetitorInfo& c = Road((rng() % 8 == 0 ? "SC" : "") + std::to_string(i), int32_t(rng() % 6), double(rng() % 4),
                                int32_t(rng() % 5));
      c.Status = statuses[rng() % 4];
      c.Live.LastLineName = rng() % 3 == 0 ? "PO" : "T1";
      c.Laps = int32_t(rng() % 4);
      c.CurrentLap = c.Laps + int32_t(rng() % 2);
      if (rng() % 3 == 0) {
        TSectionTimes stop{};
        stop.StartElapsed = int32_t(rng() % 3);
        c.PitStopList.push_back(stop);
      }
    }
    PositionOrder.assign(1, TScoreboard{});
    // Each car is listed once, in list order, so the standing often disagrees with the random
    // ranks set above.
    for (int i = 0; i < n; ++i) PositionOrder.push_back(TScoreboard{i, int32_t(rng() % 3)});
    UpdateTrackOrder(rng() % 2 == 0);
    std::set<int32_t> seen;
    for (size_t s = 1; s < CombinedOrder.size(); ++s) {
      const int32_t i = CombinedOrder[s].CompetitorIndex;
      // Asserted before the index is used on the car list below.
      ASSERT_TRUE(i >= 0 && i < n) << round;
      ASSERT_TRUE(seen.insert(i).second) << "car twice, round " << round;
      EXPECT_EQ(LiveCompetitors[i].TrackPosition, int32_t(s)) << round;
    }
    for (int i = 0; i < n; ++i) {
      if (!seen.count(i)) {
        EXPECT_EQ(LiveCompetitors[i].TrackPosition, 0) << round;
      }
    }
    // Slot 0 is taken off each size: a track order of 3 slots and a pit order of 2 hold 3 cars
    // together, the most the combined order may hold.
    EXPECT_LE(CombinedOrder.size() - 1, TrackOrder.size() + PitOrder.size() - 2) << round;
  }
  BlendLine.clear();
  PitInLineIndex = -1;
}

// The road order built from nothing: each car on the road, in list order,
// moves up past every car it is further round the lap than.
std::vector<int32_t> RoadOrderFromNothing() {
  // A plain insertion sort, with no use of the previous order, that serves as the expected result.
  // Cars that tie stay in list order, because a car moves up only when it is strictly ahead.
  std::vector<int32_t> order;
  for (size_t i = 0; i < LiveCompetitors.size(); ++i) {
    const TCompetitorInfo& c = LiveCompetitors[i];
    if (c.CarNumber.empty()) continue;
    const bool inPit = SameText(c.Status, "IN PIT");
    // "Active" must match exactly, while the pit status ignores case; a pit car counts just when
    // its last line is the blend line.
    if (!(c.Status == "Active" || (inPit && !c.Live.LastLineName.empty() && c.Live.LastLineName == BlendLine))) continue;
    order.push_back(int32_t(i));
    for (size_t j = order.size() - 1; j > 0; --j) {
      const TTelemetryData& a = LiveCompetitors[order[j]].Live;
      const TTelemetryData& b = LiveCompetitors[order[j - 1]].Live;
      const int32_t aRank = LiveCompetitors[order[j]].Rank, bRank = LiveCompetitors[order[j - 1]].Rank;
      const bool sameLine = a.LastTrackLineIndex == b.LastTrackLineIndex;
      // Further round wins, then the earlier crossing, then rank if neither car has crossed. Times
      // that are not normal can put two cars ahead of each other: with time 0 and rank 1 against
      // time -1 and rank 2, the first leads by rank and the second by time. The result then
      // depends on list order, which the rebuild must reproduce.
      const bool ahead = a.LastTrackLineIndex > b.LastTrackLineIndex ||
                         (sameLine && b.LastCrossingDateTime > a.LastCrossingDateTime) ||
                         (sameLine && !(b.LastCrossingDateTime > a.LastCrossingDateTime) &&
                          a.LastCrossingDateTime <= 0 && b.LastCrossingDateTime <= 0 && aRank < bRank);
      // Stops at the first car not passed. Where the comparison is not a strict ranking, going on
      // past that car could give another order.
      if (!ahead) break;
      std::swap(order[j], order[j - 1]);
    }
  }
  return order;
}

// The road order is rebuilt on every crossing from the previous one; through
// crossings, ties, status changes, cars joining, leaving and renamed, and
// crossing times that cannot be ranked strictly, it stays the order built
// from nothing.
TEST_F(TrackOrderTest, RoadOrderAcrossRebuildsIsTheOrderBuiltFromNothing) {
  BlendLine = "PO";
  LiveSession.RunType = ViewSession.RunType = "P";
  std::mt19937 rng(18);
  int next = 0;
  const auto join = [&] {
    TCompetitorInfo& c = Road(std::to_string(next++), int32_t(rng() % 4), rng() % 4 == 0 ? 0.0 : 1.0 + rng() % 5,
                              int32_t(rng() % 6));
    c.Live.LastLineName = "T1";
  };
  for (int i = 0; i < 8; ++i) join();
  const char* statuses[] = {"Active", "IN PIT", "in pit", "In Pit", "Retired"};
  enum Change { Cross, Tie, Status, Join, Leave, Rename, Uncrossed, Unrankable, Settle };
  // Cross is listed four times, so about a third of the steps are ordinary crossings.
  const Change changes[] = {Cross, Cross, Cross, Cross, Tie, Status, Join, Leave, Rename, Uncrossed, Unrankable, Settle};
  for (int step = 0; step < 600; ++step) {
    const Change change = changes[rng() % std::size(changes)];
    // Join and Leave change the list this reference points into, so those two cases do not touch
    // car or live.
    TCompetitorInfo& car = LiveCompetitors[rng() % LiveCompetitors.size()];
    TTelemetryData& live = car.Live;
    switch (change) {
      case Cross:  // onto the next line of the lap, a little later
        live.LastTrackLineIndex = (live.LastTrackLineIndex + 1) % 5;
        // A time of -1 is lifted to 0 before the step is added. Not-a-number stays as it is, since
        // std::max returns its first argument unless that compares less.
        live.LastCrossingDateTime = std::max(live.LastCrossingDateTime, 0.0) + 0.25 * double(1 + rng() % 4);
        break;
      case Tie: {  // the same line at the same moment as another car
        const TCompetitorInfo& other = LiveCompetitors[rng() % LiveCompetitors.size()];
        live.LastTrackLineIndex = other.Live.LastTrackLineIndex;
        live.LastCrossingDateTime = other.Live.LastCrossingDateTime;
        break;
      }
      case Status:
        car.Status = statuses[rng() % std::size(statuses)];
        live.LastLineName = rng() % 2 ? "PO" : "T1";
        break;
      case Join:
        // The field stays between 3 and 12 cars, so the remainders by its size never divide by
        // zero.
        if (LiveCompetitors.size() < 12) join();
        break;
      case Leave:
        if (LiveCompetitors.size() > 3) DeleteCompetitor(int32_t(rng() % LiveCompetitors.size()));
        break;
      case Rename:  // a new number, or none shown
        car.CarNumber = rng() % 3 == 0 ? "" : std::to_string(next++);
        car.Number = car.CarNumber;
        break;
      case Uncrossed:  // back before any crossing, ranked
        live.LastCrossingDateTime = 0;
        car.Rank = int32_t(rng() % 6);
        break;
      case Unrankable:  // before any crossing, with a time that is not 0 or not a number
        live.LastCrossingDateTime = rng() % 3 ? -1.0 : std::numeric_limits<double>::quiet_NaN();
        car.Rank = int32_t(rng() % 6);
        break;
      case Settle:  // the unrankable times end
        for (auto& c : LiveCompetitors) {
          // Written as "not at least 0" so that it also catches not-a-number, for which a test for
          // less than 0 would be false.
          if (!(c.Live.LastCrossingDateTime >= 0)) c.Live.LastCrossingDateTime = 0;
        }
        break;
    }
    UpdateTrackOrder(false);
    std::vector<int32_t> built;
    for (size_t s = 1; s < TrackOrder.size(); ++s) built.push_back(TrackOrder[s].CompetitorIndex);
    // Asserted, since each step builds on the order left by the one before; after a first
    // difference the later ones would say little.
    ASSERT_EQ(built, RoadOrderFromNothing()) << "step " << step << ", change " << change;
  }
  BlendLine.clear();
}

TEST_F(TrackOrderTest, CurrentLapOfCarsWithoutALap) {
  LiveSession.StartDateTime = 46000.5;
  struct Case {
    int64_t elapsed;
    double crossed;
    int32_t lap;
  };
  // Elapsed time above 0 puts the car on lap 1, and so does a crossing after the start at 46000.5,
  // such as 46000.6. A crossing at 46000.4 came before the start, and elapsed time 0 does not
  // count, so both give lap 0.
  const Case cases[] = {{500, 0, 1}, {-1, 46000.6, 1}, {-1, 46000.4, 0}, {0, 0, 0}};
  for (const auto& c : cases) {
    LiveCompetitors.clear();
    TCompetitorInfo& car = Road("1", 1, c.crossed);
    // With no laps done the update has to work out the current lap itself, replacing the 4 that
    // Road set.
    car.Laps = 0;
    car.ElapsedTime = c.elapsed;
    UpdateTrackOrder(false);
    EXPECT_EQ(LiveCompetitors[0].CurrentLap, c.lap) << c.elapsed << " " << c.crossed;
  }
}

TEST_F(TrackOrderTest, TeamCarCopyFollowsTheRebuild) {
  Road("1", 1, 1.0);
  Road("2", 2, 1.0);
  // Index 1 is car "2", which is on the later line and so first on the road.
  TeamCarIndex = 1;
  UpdateTrackOrder(false);
  EXPECT_EQ(TeamCarInfo.Number, "2");
  EXPECT_EQ(TeamCarInfo.TrackPosition, 1);
}

TEST_F(TrackOrderTest, TrackPositionFromTheLastLine) {
  TTimeLine a{}, b{};
  a.Name = "SF";
  b.Name = "T2";
  b.LapDistance = 1500;
  TrackData.TimeLines = {a, b};
  LiveSession.Decimals = 3;
  LiveSession.RunType = ViewSession.RunType = "P";
  Road("a", 1, 10.0);
  Road("b", 1, 11.0).GapOnTrack = 300;
  UpdateTrackOrder(false);
  // The car is copied out of the list, as the live sections read it.
  TCompetitorInfo b2 = LiveCompetitors[1];
  // Position and gap text are cleared in the copy, so the values checked below must come from
  // UpdateTrackPosition.
  b2.TrackPosition = 0;
  b2.LiveGapToAhead.clear();
  UpdateTrackPosition(b2);
  EXPECT_EQ(b2.TrackPosition, 2);
  EXPECT_EQ(b2.LiveGapToAhead, "*0.300");
  EXPECT_DOUBLE_EQ(b2.Live.Distance, 1500);

  TCompetitorInfo stranger = LiveCompetitors[1];
  // The copy still carries position 2 from the list, so the 0 below shows that it was looked up
  // again under the new number.
  stranger.Number = "x";
  stranger.Status = "IN PIT";
  stranger.LiveGapToAhead = "old";
  UpdateTrackPosition(stranger);
  EXPECT_EQ(stranger.TrackPosition, 0) << "a car in no order";
  EXPECT_EQ(stranger.LiveGapToAhead, "") << "a car off the road has no gap text";
}

TEST_F(TrackOrderTest, LiveGapToAheadMarks) {
  TTimeLine line{};
  line.Name = "T1";
  TrackData.TimeLines = {line};
  LiveSession.Decimals = 3;
  struct Case {
    int32_t gap;
    const char* text;
  };
  // The cases sit on both sides of each limit, in milliseconds: below 100 is marked "**", from 100
  // "+", from 250 "*", and from 500 there is no mark. 61500 is one minute and 1.5 seconds.
  const Case cases[] = {
      {99, "**0.099"}, {100, "+0.100"}, {249, "+0.249"},     {250, "*0.250"},
      {499, "*0.499"}, {500, "0.500"},  {61500, "1:01.500"},
  };
  TCompetitorInfo c{};
  c.Status = "Active";
  c.Live.LastTimeLine = 0;
  for (const auto& k : cases) {
    c.GapOnTrack = k.gap;
    UpdateLiveGapToAhead(c);
    EXPECT_EQ(c.LiveGapToAhead, k.text) << k.gap;
  }
  // A gap of 0 counts as unknown, so the text of the last case above stays.
  c.GapOnTrack = 0;
  UpdateLiveGapToAhead(c);
  EXPECT_EQ(c.LiveGapToAhead, "1:01.500") << "no gap keeps the previous text";
  // There is one time line, so index 1 is out of range and the text is cleared.
  c.Live.LastTimeLine = 1;
  UpdateLiveGapToAhead(c);
  EXPECT_EQ(c.LiveGapToAhead, "");
  c.Live.LastTimeLine = 0;
  c.GapOnTrack = 50;
  c.Status = "IN PIT";
  UpdateLiveGapToAhead(c);
  EXPECT_EQ(c.LiveGapToAhead, "");
  LiveSectionsDecimals = 1;
  c.Status = "Active";
  UpdateLiveGapToAhead(c);
  // 50 ms shows as 0.0 with one decimal, while the mark still follows the milliseconds.
  EXPECT_EQ(c.LiveGapToAhead, "**0.0");
  LiveSectionsDecimals = 4;
}

TEST_F(TrackOrderTest, BiggestMover) {
  // No cars, so there is no index to return.
  EXPECT_EQ(BiggestMover(), -1);
  struct Car {
    int64_t start;
    int32_t rank;
  };
  struct Case {
    std::vector<Car> cars;
    int32_t mover;
  };
  // The gain is start position minus rank. In the last case the gains are -2, -1 and -1, and of
  // the two smallest losses the car ranked 2 wins over the one ranked 3.
  const Case cases[] = {
      {{{1, 5}}, 0},                  // one car, whatever its gain
      {{{3, 1}, {8, 2}, {5, 4}}, 1},  // gains 2, 6, 1
      {{{5, 3}, {4, 2}}, 1},          // equal gains: the better rank
      {{{1, 3}, {2, 3}, {1, 2}}, 2},  // losses only: the smallest loss, better rank
  };
  for (const auto& c : cases) {
    LiveCompetitors.clear();
    for (const auto& car : c.cars) {
      TCompetitorInfo& x = AddCar("x");
      x.StartPosition = car.start;
      x.Rank = car.rank;
    }
    EXPECT_EQ(BiggestMover(), c.mover);
  }
}

TEST_F(TrackOrderTest, LastCarOnLeadLap) {
  auto car = [](const std::string& number, int32_t livePosition, const char* line,
                const char* flag) -> TCompetitorInfo& {
    TCompetitorInfo& c = AddCar(number);
    c.LivePosition = livePosition;
    c.Live.LastLineName = line;
    c.TrackStatus = flag;
    return c;
  };
  // Road order a, b, leader, c, d.
  car("a", 3, "T1", "G");
  car("b", 4, "P1", "G");  // in the pit lane
  car("leader", 1, "T2", "G");
  car("c", 2, "T3", "G");
  car("d", 5, "T1", "K");  // has the chequered flag
  // Slots 1 to 5 hold list indexes 0 to 4, so the results below are indexes into the car list.
  TrackOrder = {TScoreboard{}, {0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}};
  LiveSession.RunType = "P";
  // From the back, d is passed over for its chequered flag and c, index 3, qualifies.
  EXPECT_EQ(LastCarOnLeadLap(), 3) << "outside races the last qualifying car from the back";
  LiveSession.RunType = "R";
  // The search starts at b, one slot ahead of the leader; b is on a pit-lane line, so it moves on
  // to a, index 0.
  EXPECT_EQ(LastCarOnLeadLap(), 0) << "from the car just ahead of the leader on the road";
  TrackOrder = {TScoreboard{}, {2, 0}, {3, 0}, {4, 0}};
  EXPECT_EQ(LastCarOnLeadLap(), 3) << "leader in slot 1: from the last slot";
  for (auto& c : LiveCompetitors) c.Status = "IN PIT";
  EXPECT_EQ(LastCarOnLeadLap(), -1);
  // Takes away the one car with live position 1, so there is no leader to start from either.
  LiveCompetitors[2].LivePosition = 0;
  EXPECT_EQ(LastCarOnLeadLap(), -1);
}

TEST_F(TrackOrderTest, DeleteCompetitorKeepsOrdersOnTheSameCars) {
  for (const char* n : {"a", "b", "c", "d"}) AddCar(n);
  // The entries are list indexes: d, b, a, c. Deleting index 1 must drop b and lower the indexes
  // above it by one, so that c moves from 2 to 1 and d from 3 to 2.
  PositionOrder = {TScoreboard{}, {3, 0}, {1, 0}, {0, 0}, {2, 0}};
  TrackOrder = {TScoreboard{}, {1, 0}, {2, 0}};
  TClassLeader cls{};
  cls.LeaderIndex = 3;
  ClassList = {cls};
  TeamCarIndex = 2;
  LiveSession.NonTowBestCar = 1;
  DeleteCompetitor(1);
  ASSERT_EQ(LiveCompetitors.size(), 3u);
  EXPECT_EQ(Numbers(PositionOrder), (Strings{"d", "a", "c"}));
  EXPECT_EQ(Numbers(TrackOrder), (Strings{"c"}));
  EXPECT_EQ(ClassList[0].LeaderIndex, 2);
  EXPECT_EQ(TeamCarIndex, 1);
  EXPECT_EQ(LiveCompetitors[TeamCarIndex].Number, "c");
  // The best car itself was deleted, so the index becomes -1 rather than pointing at the car that
  // moved into its place.
  EXPECT_EQ(LiveSession.NonTowBestCar, -1);
  // An index past the end of the list changes nothing.
  DeleteCompetitor(7);
  EXPECT_EQ(LiveCompetitors.size(), 3u);
}

}  // namespace
