/*
 * Checks class positions, class gap texts and lap-by-lap orders on small fields of cars. Most
 * tests fill the shared ClassList, LiveCompetitors and PositionOrder, run one update and read the
 * results back from the same globals. Cars are referred to by their index in LiveCompetitors, so
 * whatever reorders or shortens that list has to bring the orders, the class leaders and the team
 * car along. In the order lists slot 0 is a blank entry, which makes a car's slot number its
 * position.
 */
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <thread>

#include "StandingsFixture.h"
#include "model/ClassRanks.h"
#include "model/CompetitorRecords.h"
#include "model/LiveCars.h"
#include "model/LiveClasses.h"
#include "model/LiveLaps.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveView.h"
#include "model/RefreshFlags.h"
#include "model/Settings.h"
#include "model/Classes.h"

namespace {

using Strings = std::vector<std::string>;

// The helpers are static so that the lambdas further down can call them without capturing the test
// object.
class ClassRanksTest : public StandingsTest {
 protected:
  static void Classes(std::initializer_list<const char*> names) {
    ClassList.clear();
    for (const char* n : names) {
      TClassLeader cls{};
      cls.Name = n;
      // No leader yet; 0 would already name the first car of the list.
      cls.LeaderIndex = -1;
      ClassList.push_back(cls);
    }
  }
  // The overall order is the list order.
  static void OrderAsListed() {
    // The blank slot 0 comes first, so car i lands in slot i + 1, the same number as its Rank.
    PositionOrder.assign(1, TScoreboard{});
    for (size_t i = 0; i < LiveCompetitors.size(); ++i) {
      PositionOrder.push_back(TScoreboard{int32_t(i), LiveCompetitors[i].Laps});
      LiveCompetitors[i].Rank = int32_t(i) + 1;
    }
  }
  // Every car starts with 10 laps and 1000000 ms. The class number is not checked against
  // ClassList, so a test can pass one that is missing or damaged.
  static TCompetitorInfo& ClassCar(const std::string& number, int32_t cls, const std::string& className) {
    TCompetitorInfo& c = AddCar(number, 10, 1000000);
    c.ClassIndex = cls;
    c.ClassName = className;
    return c;
  }
};

TEST_F(ClassRanksTest, ClassPositionsAlongTheOverallOrder) {
  Classes({"GT", "GTA", "PROTO"});
  ClassCar("g1", 0, "GT");
  ClassCar("a1", 1, "GTA");
  ClassCar("p1", 2, "PROTO");
  ClassCar("a2", 1, "GTA");  // second GTA car: raises the GT count as well
  ClassCar("g2", 0, "GT");
  TCompetitorInfo& none = ClassCar("n", -1, "");
  none.ClassGapToLeader = "kept";
  // A leftover position: a car without a class must come out of the pass with 0, while its gap
  // text stays untouched.
  none.ClassRank = 5;
  // A damaged class number from a stored file: no class, and the class
  // list is not grown to it.
  ClassCar("d", 2000000000, "Damaged");
  OrderAsListed();
  LiveSession.RunType = ViewSession.RunType = "R";
  UpdateClassRanks();
  // Car g2 is 4, not 2: g1 and both GTA cars ahead of it count in GT. The GTA cars count among
  // themselves as 1 and 2. The last two zeros are the car without a class and the damaged one.
  const int32_t expected[] = {1, 1, 1, 2, 4, 0, 0};
  for (size_t i = 0; i < LiveCompetitors.size(); ++i) {
    EXPECT_EQ(LiveCompetitors[i].ClassRank, expected[i]) << LiveCompetitors[i].Number;
  }
  EXPECT_EQ(none.ClassGapToLeader, "kept");
  EXPECT_EQ(ClassList[0].LeaderIndex, 0);
  EXPECT_EQ(ClassList[1].LeaderIndex, 1);
  EXPECT_EQ(ClassList[2].LeaderIndex, 2);
  EXPECT_EQ(ClassList.size(), 3u);
}

// A class leader has no gap, so both gap texts carry a figure in angle brackets: the lap count in
// a race, the best lap in practice. A best lap of 90000 ms reads 90.000, or 1:30.000 with minutes
// shown.
TEST_F(ClassRanksTest, LeaderTexts) {
  Classes({"GT"});
  struct Case {
    const char* runType;
    int32_t laps;
    int64_t best;
    uint8_t minutes;
    const char* text;
  };
  const Case cases[] = {
      {"R", 23, 90000, 0, "<23>"},
      {"P", 23, 90000, 0, "<90.000>"},
      {"P", 23, 90000, 1, "<1:30.000>"},
  };
  for (const auto& c : cases) {
    // Only the cars are replaced between cases; the class list and its leader index carry over
    // from the case before.
    LiveCompetitors.clear();
    TCompetitorInfo& car = ClassCar("1", 0, "GT");
    car.Laps = c.laps;
    car.FastTime = c.best;
    // A leftover lap gap, to show that the pass sets it back to 0 for the leader.
    car.ClassGapToLeaderLaps = 3;
    OrderAsListed();
    LiveSession.RunType = ViewSession.RunType = c.runType;
    ShowMinutes = c.minutes;
    UpdateClassRanks();
    EXPECT_EQ(LiveCompetitors[0].ClassGapToLeader, c.text) << c.runType;
    EXPECT_EQ(LiveCompetitors[0].ClassGapToAhead, c.text) << c.runType;
    EXPECT_EQ(LiveCompetitors[0].ClassGapToLeaderLaps, 0);
  }
}

// What a pass over the field leaves, one line per car and per class.
Strings ClassStandings() {
  Strings out;
  for (const TCompetitorInfo& c : LiveCompetitors) {
    out.push_back(c.Number + " rank " + std::to_string(c.ClassRank) + " leader '" + c.ClassGapToLeader + "' " +
                  std::to_string(c.ClassGapToLeaderLaps) + "/" + std::to_string(c.ClassGapToLeaderTime) + " ahead '" +
                  c.ClassGapToAhead + "' " + std::to_string(c.ClassGapToAheadLaps) + "/" +
                  std::to_string(c.ClassGapToAheadTime));
  }
  for (const TClassLeader& cls : ClassList)
    out.push_back(cls.Name + " leader " + std::to_string(cls.LeaderIndex) + " best " +
                  std::to_string(cls.ClassBestTime));
  return out;
}

// A pass on a thread of its own starts with no texts kept from earlier
// passes: every text is made anew. The model is put back as it was.
Strings FreshClassStandings() {
  // These two lists hold everything ClassStandings reads, so restoring them is enough to let a
  // second pass start from the same standings.
  const ArrayOfCompetitors cars = LiveCompetitors;
  const std::vector<TClassLeader> classes = ClassList;
  // The immediate join keeps the model in the hands of one thread at a time; without it the
  // standings below could be read half made.
  std::thread([] { UpdateClassRanks(); }).join();
  // Has to be taken before the cars and classes are put back, or it would show the standings from
  // before the pass.
  Strings out = ClassStandings();
  LiveCompetitors = cars;
  ClassList = classes;
  return out;
}

// The texts a pass keeps for the next one give the same standings as a pass
// that makes every text anew, through records, passes, class changes, cars
// leaving and joining, texts replaced from outside, every setting the texts
// depend on, practice and a new session.
TEST_F(ClassRanksTest, KeptTextsAgreeWithAFullPass) {
  // Builds the starting field of seven cars in three classes, for the first step and again for the
  // last. Classes must run before the cars are added, because each takes its class name from
  // ClassList.
  const auto field = [] {
    LiveCompetitors.clear();
    Classes({"GT", "GTA", "PROTO"});
    struct Car {
      const char* number;
      int32_t cls;
      int32_t laps;
      int64_t elapsed;
      int64_t best;
    };
    const Car cars[] = {{"1", 2, 10, 1000000, 97000}, {"2", 2, 10, 1003500, 97500}, {"3", 0, 10, 1010000, 99000},
                        {"4", 1, 10, 1012345, 99100}, {"5", 0, 9, 1000500, 99800},  {"6", 2, 8, 990000, 98000},
                        {"7", 0, 10, 1085000, 101000}};
    for (const Car& car : cars) {
      TCompetitorInfo& c = ClassCar(car.number, car.cls, ClassList[car.cls].Name);
      c.Laps = car.laps;
      c.ElapsedTime = car.elapsed;
      // Last and best lap differ by 1.5 s, so a text made from the wrong one would show.
      c.LapTime = car.best + 1500;
      c.FastTime = car.best;
      c.Live.LastTimeLine = 0;
      c.LastLineTime = car.elapsed;
    }
    // Comes after the loop because it copies each car's Laps into its slot; earlier, cars 5 and 6
    // would be stored with the default 10 laps instead of 9 and 8.
    OrderAsListed();
    LiveSession.RunType = ViewSession.RunType = "R";
  };
  // Takes a list index, not a position. For example lap(2, 98500) brings car 3 from 10 to 11 laps
  // and from 1010000 to 1108500 ms.
  const auto lap = [](size_t i, int64_t lapTime) {
    TCompetitorInfo& c = LiveCompetitors[i];
    ++c.Laps;
    c.ElapsedTime += lapTime;
    c.LapTime = lapTime;
    c.LastLineTime = c.ElapsedTime;
  };
  // Takes slots of PositionOrder, not list indexes. Both cars get their new slot as Rank, since
  // the two must agree.
  const auto swapSlots = [](size_t a, size_t b) {
    std::swap(PositionOrder[a], PositionOrder[b]);
    LiveCompetitors[PositionOrder[a].CompetitorIndex].Rank = int32_t(a);
    LiveCompetitors[PositionOrder[b].CompetitorIndex].Rank = int32_t(b);
  };
  struct Step {
    const char* name;
    std::function<void()> change;
  };
  // The steps build on each other: each changes the model as the previous one left it, so their
  // order matters, and the indexes in later steps depend on the car removed halfway.
  const Step steps[] = {
      {"first pass", [&] { field(); }},
      {"the same standings again", [] {}},
      {"a car behind its class leader completes a lap", [&] { lap(2, 98500); }},
      {"a class leader completes a lap", [&] { lap(0, 97800); }},
      {"the car ahead in the class completes a lap", [&] { lap(1, 96000); }},
      {"a pass for the class lead", [&] {
         // Car 2 now has 12 laps against 11 for car 1, so it takes slot 1 and the lead of PROTO.
         lap(1, 95000);
         swapSlots(1, 2);
       }},
      {"a pass between classes", [&] { swapSlots(3, 4); }},
      {"a car changes class", [] {
         LiveCompetitors[4].ClassIndex = 2;
         LiveCompetitors[4].ClassName = "PROTO";
       }},
      {"a car leaves the list", [] {
         // Removing car 2 moves every later car down one index. The overall order is therefore
         // rebuilt and the class leaders are cleared, as both hold indexes into the list.
         LiveCompetitors.erase(LiveCompetitors.begin() + 1);
         OrderAsListed();
         for (TClassLeader& cls : ClassList) cls.LeaderIndex = -1;
       }},
      {"a car joins", [] {
         TCompetitorInfo& c = ClassCar("8", 1, "GTA");
         c.Laps = 9;
         c.ElapsedTime = 1001000;
         c.LapTime = 100000;
         // The new car is last in the list and last in the order. With seven cars its index is 6
         // and, because of the blank slot 0, its Rank is 7.
         PositionOrder.push_back(TScoreboard{int32_t(LiveCompetitors.size()) - 1, 9});
         c.Rank = int32_t(PositionOrder.size()) - 1;
       }},
      {"texts replaced from outside (a loaded session)", [] {
         // The kept texts no longer match what the cars hold, so a pass that only looked for
         // changed times would leave these wrong texts standing.
         LiveCompetitors[1].ClassGapToLeader = "stale";
         LiveCompetitors[2].ClassGapToAhead.clear();
         LiveCompetitors[0].ClassGapToLeader = "<1>";
       }},
      {"fewer session decimals", [] { LiveSession.Decimals = ViewSession.Decimals = 1; }},
      {"fewer shown decimals", [] { TimeDecimals = 2; }},
      {"a time factor", [] { LiveSession.TimeFactor = ViewSession.TimeFactor = 2; }},
      {"times in minutes", [] { ShowMinutes = 1; }},
      {"a car lapped by its class", [&] {
         // Index 0 is car 1, the head of PROTO. It goes from 11 to 13 laps, so the gaps of the
         // PROTO cars behind it grow in whole laps.
         lap(0, 97000);
         lap(0, 97000);
       }},
      {"practice", [] { LiveSession.RunType = ViewSession.RunType = "P"; }},
      {"practice: a new best lap", [] { LiveCompetitors[3].FastTime = 90500; }},
      {"practice: a car without a best lap", [] { LiveCompetitors[4].FastTime = 0; }},
      {"seconds again", [] { ShowMinutes = 0; }},
      {"a new session with the same cars", [&] {
         // Undoes the settings changed by earlier steps, so the last field differs from the first
         // one only in its times.
         LiveSession.Decimals = ViewSession.Decimals = 3;
         LiveSession.TimeFactor = ViewSession.TimeFactor = 1;
         TimeDecimals = 3;
         field();
         // All cars move by the same amount: the differences between them equal those of the first
         // pass, but the elapsed times do not.
         for (TCompetitorInfo& c : LiveCompetitors) c.ElapsedTime += 1234;
       }},
  };
  for (const Step& step : steps) {
    step.change();
    // The fresh pass goes first and restores the lists. The pass on this thread then meets the
    // same state, but with the texts it kept from the step before.
    const Strings fresh = FreshClassStandings();
    UpdateClassRanks();
    EXPECT_EQ(ClassStandings(), fresh) << step.name;
  }
}

// Class number 2 on a list of one grows it to three entries, the new one named after the car, and
// ClassesChanged is set. The number 2000000000 in the first test is refused instead.
TEST_F(ClassRanksTest, ClassListGrowsForUnknownClassIndexes) {
  Classes({"GT"});
  ClassCar("1", 2, "LMP3");
  OrderAsListed();
  UpdateClassRanks();
  ASSERT_EQ(ClassList.size(), 3u);
  EXPECT_EQ(ClassList[2].Name, "LMP3");
  EXPECT_EQ(ClassesChanged, 1);
  EXPECT_EQ(LiveCompetitors[0].ClassRank, 1);
}

// A FastTime of 0 means no best lap and must not win as the smallest, so 92000, 91000 and 0 give
// 91000.
TEST_F(ClassRanksTest, ClassBestTimeKeepsTheSmallest) {
  Classes({"GT"});
  ClassCar("1", 0, "GT").FastTime = 92000;
  ClassCar("2", 0, "GT").FastTime = 91000;
  ClassCar("3", 0, "GT").FastTime = 0;
  OrderAsListed();
  UpdateClassRanks();
  EXPECT_EQ(ClassList[0].ClassBestTime, 91000);
}

// The key holds the first three digits of the number, right-aligned in three characters. Letters
// drop out and leading zeros stay, so 07X gives a space and 07, and a number without digits gives
// three spaces.
TEST_F(ClassRanksTest, NumberKey) {
  struct Case {
    const char* number;
    const char* key;
  };
  const Case cases[] = {{"7", "  7"},   {"T7", "  7"},  {"07X", " 07"}, {"1234", "123"},
                        {"123", "123"}, {"x1t", "  1"}, {"", "   "}};
  for (const auto& c : cases) EXPECT_EQ(CarNumberKey(c.number), c.key) << c.number;
}

TEST_F(ClassRanksTest, TidyingTheListKeepsEveryOrderConsistent) {
  Classes({"GT"});
  const char* numbers[] = {"07X", "T7", "12", "7", "1234", "123", "5"};
  for (const char* n : numbers) {
    TCompetitorInfo& c = ClassCar(n, 0, "GT");
    c.Status = "Active";
  }
  // Placeholders that leave the list: cars that never ran.
  TCompetitorInfo& nameless = AddCar("99");
  nameless.FirstName = " ";
  nameless.LastName = "";
  TCompetitorInfo& pitNoClass = AddCar("98");
  pitNoClass.Status = "IN PIT";
  ClassCar("", 0, "GT");
  // Stored positions of the cars that ran: overall by list order, best lap
  // reversed.
  const int32_t n = int32_t(std::size(numbers));
  for (int32_t i = 0; i < n; ++i) {
    LiveCompetitors[i].Rank = i + 1;
    // With seven cars these positions run from 10 down to 4, beyond the number of cars that stay.
    // The rebuilt order has to close the gaps without dropping the cars at the high end.
    LiveCompetitors[i].OverallRank = n + 3 - i;
  }
  TeamCarIndex = 3;                              // car "7"
  TrackOrder = {TScoreboard{}, {8, 0}, {3, 0}};  // "98" (leaves), "7"
  UpdateClassRankAll();

  std::vector<std::string> listed;
  for (const auto& c : LiveCompetitors) listed.push_back(c.CarNumber);
  // Sorted by number key, where a space comes before a digit: 7 with two spaces precedes 07 with
  // one. Equal keys keep their earlier order, so T7 stays before 7 and 1234 before 123.
  EXPECT_EQ(listed, (Strings{"5", "T7", "7", "07X", "12", "1234", "123"}));
  // Car 7 moved from index 3 to 2, and the team car follows it.
  ASSERT_EQ(TeamCarIndex, 2);
  EXPECT_EQ(LiveCompetitors[TeamCarIndex].CarNumber, "7");
  EXPECT_EQ(Numbers(TrackOrder), (Strings{"7"}));

  // Every car once in PositionOrder, in its stored order, ranked by slot.
  EXPECT_EQ(Numbers(PositionOrder), (Strings{"07X", "T7", "12", "7", "1234", "123", "5"}));
  for (size_t s = 1; s < PositionOrder.size(); ++s) {
    EXPECT_EQ(LiveCompetitors[PositionOrder[s].CompetitorIndex].Rank, int32_t(s));
  }
  // The best-lap order keeps its last car too.
  EXPECT_EQ(Numbers(BestLapOrder), (Strings{"5", "123", "1234", "7", "12", "T7", "07X"}));
  // A car entered twice would make this set smaller than the list, even if the number of slots
  // were right.
  std::set<int32_t> seen;
  for (size_t s = 1; s < BestLapOrder.size(); ++s) seen.insert(BestLapOrder[s].CompetitorIndex);
  EXPECT_EQ(seen.size(), LiveCompetitors.size());
  // Car 5 is first in the sorted list but seventh in the race.
  EXPECT_EQ(LiveCompetitors[0].ClassRank, 7) << "class ranks follow the rebuilt order";
}

// Laps, a position, a line crossing or a stored lap each suffice to keep a nameless car. It leaves
// only when all four are missing, whether its status is active or in the pit.
TEST_F(ClassRanksTest, TidyingRemovesOnlyCarsThatNeverRan) {
  // Feeds that send no driver names, or no classes, still have a field.
  const struct {
    const char* Name;
    const char* Status;
    int32_t Laps;
    int32_t Rank;
    int64_t LastLineTime;
    int64_t StoredLapElapsed;  // elapsed time of a stored lap 1 (0: none)
    bool Kept;
  } cases[] = {
      {"nameless with laps and a position", "Active", 12, 1, 0, 0, true},
      {"nameless with a position only", "Active", 0, 3, 0, 0, true},
      {"nameless with a crossing only", "Active", 0, 0, 45000000, 0, true},
      {"nameless with a stored lap only", "Active", 0, 0, 0, 91000, true},
      {"nameless that never ran", "Active", 0, 0, 0, 0, false},
      {"nameless in the pit that never ran", "IN PIT", 0, 0, 0, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ResetModel();
    Classes({"GT"});
    TCompetitorInfo& car = AddCar("8", c.Laps, c.Laps > 0 ? 1000000 : -1);
    car.FirstName = car.LastName = "";
    car.ClassIndex = 0;
    car.ClassName = "GT";
    car.Status = c.Status;
    car.Rank = c.Rank;
    car.LastLineTime = c.LastLineTime;
    if (c.StoredLapElapsed > 0) {
      // Lap 1 sits at index 1, so the list needs two entries; entry 0 belongs to no lap.
      car.LapTimes.resize(2);
      car.LapTimes[1].ElapsedTime = c.StoredLapElapsed;
      car.LapTimes[1].LapTime = c.StoredLapElapsed;
    }
    UpdateClassRankAll();
    ASSERT_EQ(LiveCompetitors.size(), c.Kept ? 1u : 0u);
    if (c.Kept) {
      EXPECT_EQ(LiveCompetitors[0].Laps, c.Laps);
      // A kept car is also placed in the order, even if a crossing or a stored lap is all it has.
      EXPECT_EQ(LiveCompetitors[0].ClassRank, 1);
    }
  }

  // A named car without a class stays while it is in the pit after running;
  // one that never ran leaves.
  ResetModel();
  AddCar("1", 5, 500000).Status = "IN PIT";
  LiveCompetitors[0].Rank = 1;
  AddCar("2").Status = "IN PIT";
  UpdateClassRankAll();
  EXPECT_EQ(Numbers(PositionOrder), (Strings{"1"}));
}

TEST_F(ClassRanksTest, TidyingNeverGrowsTheClassListToADamagedIndex) {
  Classes({"GT"});
  // One above the highest class number accepted. The car stays in the list but counts in no class,
  // so the second car is first in GT.
  TCompetitorInfo& damaged = ClassCar("1", kMaxClassNumber + 1, "");
  damaged.Rank = 1;
  ClassCar("2", 0, "GT").Rank = 2;
  UpdateClassRankAll();
  EXPECT_EQ(ClassList.size(), 1u);
  ASSERT_EQ(LiveCompetitors.size(), 2u);
  EXPECT_EQ(LiveCompetitors[0].ClassRank, 0) << "in no class";
  EXPECT_EQ(LiveCompetitors[1].ClassRank, 1);
}

// No class list is set up here. Class number 1 makes two entries, and entry 0, which has no car,
// gets an empty name.
TEST_F(ClassRanksTest, TidyingNamesClassesFromTheirCars) {
  TCompetitorInfo& c = ClassCar("1", 1, "PROTO");
  c.Rank = 1;
  UpdateClassRankAll();
  ASSERT_EQ(ClassList.size(), 2u);
  EXPECT_EQ(ClassList[1].Name, "PROTO");
  EXPECT_EQ(ClassList[0].Name, "");
  EXPECT_EQ(ClassesChanged, 1);
}

// Stores a lap at the index equal to its number, growing the list when needed and never shrinking
// it. A rank of 0 means no stored position. Lap times are all alike, so they cannot decide an
// order.
void SetLap(TCompetitorInfo& c, int32_t lap, int64_t elapsed, int32_t rank = 0) {
  if (c.LapTimes.size() <= size_t(lap)) c.LapTimes.resize(size_t(lap) + 1);
  c.LapTimes[lap].Lap = lap;
  c.LapTimes[lap].ElapsedTime = elapsed;
  c.LapTimes[lap].LapTime = 90000;
  c.LapTimes[lap].Rank = rank;
  c.LapTimes[lap].TrackStatus = "G";
}

TEST_F(ClassRanksTest, LapOrderByElapsedTime) {
  Classes({"GT", "GTA"});
  ClassCar("a", 0, "GT");
  ClassCar("b", 1, "GTA");
  ClassCar("c", 0, "GT");
  ClassCar("d", 0, "GT");  // has no laps
  TCompetitorInfo& a = LiveCompetitors[0];
  TCompetitorInfo& b = LiveCompetitors[1];
  TCompetitorInfo& c = LiveCompetitors[2];
  SetLap(a, 1, 300);
  SetLap(b, 1, 100);
  SetLap(c, 1, 200);
  SetLap(c, 2, 0);  // a lap without a time is not placed
  BuildLapOrder(1);
  // The outer list is indexed by lap number, so building lap 1 leaves two entries.
  ASSERT_EQ(PerLapOrder.size(), 2u);
  const auto& slots = PerLapOrder[1];
  // One slot per car plus the blank slot 0, even though car d has no lap; its slot stays empty at
  // the end.
  ASSERT_EQ(slots.size(), LiveCompetitors.size() + 1);
  EXPECT_EQ(slots[1].Number, "b");
  EXPECT_EQ(slots[2].Number, "c");
  EXPECT_EQ(slots[3].Number, "a");
  EXPECT_EQ(slots[4].Number, "");
  EXPECT_EQ(slots[1].TrackStatus, "G");
  // Building the order also writes each car's position back into its lap.
  EXPECT_EQ(LiveCompetitors[0].LapTimes[1].Rank, 3);
  // The only entry for lap 2 has no time, so every slot stays blank. The reference to lap 1 is not
  // used past this call, which can grow PerLapOrder and move its entries.
  BuildLapOrder(2);
  for (size_t s = 1; s < PerLapOrder[2].size(); ++s) EXPECT_EQ(PerLapOrder[2][s].Number, "") << s;

  ComputeLapClassRanks(1);
  EXPECT_EQ(LiveCompetitors[1].LapTimes[1].ClassRank, 1);  // b, class GTA
  EXPECT_EQ(LiveCompetitors[2].LapTimes[1].ClassRank, 2);  // c: one lower for the GTA car
  EXPECT_EQ(LiveCompetitors[0].LapTimes[1].ClassRank, 3);
}

TEST_F(ClassRanksTest, PerLapOrderFromStoredPositions) {
  Classes({"GT"});
  LiveSession.RunType = "R";
  LiveSession.SessionLaps = 2;
  ClassCar("a", 0, "GT");
  ClassCar("b", 0, "GT");
  TCompetitorInfo& a = LiveCompetitors[0];
  TCompetitorInfo& b = LiveCompetitors[1];
  SetLap(a, 1, 100, 2);
  SetLap(b, 1, 90, 1);
  SetLap(a, 2, 200, 1);
  SetLap(b, 2, 210, 2);
  SetLap(b, 3, 300, 99999999);  // a damaged position is passed over
  a.Laps = 2;
  b.Laps = 3;
  PositionOrder = {TScoreboard{}, {1, 3}, {0, 2}};
  RebuildPerLapOrder(false);
  // The highest lap driven, 3, sets the size, not the two session laps; entry 0 is spare.
  ASSERT_EQ(PerLapOrder.size(), 4u);
  EXPECT_EQ(PerLapOrder[1][1].Number, "b");
  EXPECT_EQ(PerLapOrder[2][1].Number, "a");
  EXPECT_EQ(PerLapOrder[2][2].Number, "b");
  ASSERT_GE(LeaderLapList.size(), 3u);
  // Car a was first on lap 2, so the leader's time is its 200 and not the 210 of car b.
  EXPECT_EQ(LeaderLapList[2].ElapsedTime, 200);
  EXPECT_EQ(LiveCompetitors[0].LapTimes[2].ClassRank, 1);
  EXPECT_EQ(LiveCompetitors[1].LapTimes[2].ClassRank, 2);

  RebuildPerLapOrder(true);
  EXPECT_EQ(PerLapOrder[1][1].Number, "b");
  // Car b heads lap 3 here although its stored position for that lap is out of range.
  EXPECT_EQ(PerLapOrder[3][1].Number, "b");
  LiveSession.RunType = "P";
  PerLapOrder.clear();
  RebuildPerLapOrder(true);
  EXPECT_TRUE(PerLapOrder.empty()) << "races only";
}

// Counts the stored laps with class position 1, plus one for the running lap if the car leads now
// and that lap has no position yet. In the first case laps 3 and 4 give 2, and unranked lap 5
// makes it 3.
TEST_F(ClassRanksTest, ClassLapsLed) {
  struct Case {
    const char* name;
    std::vector<std::pair<int32_t, int32_t>> laps;  // (rank, class rank) of laps 1..
    int32_t laps_;
    int32_t rank;
    int32_t classRank;
    int64_t led;
  };
  const Case cases[] = {
      {"led laps 3 and 4, leads now with lap 5 unranked", {{4, 2}, {3, 2}, {2, 1}, {2, 1}, {0, 0}}, 5, 2, 1, 3},
      {"no class position: the overall lead counts", {{1, 0}, {2, 0}, {1, 0}}, 3, 1, 0, 2},
      {"the lap of Laps ranked: no running bonus", {{2, 1}, {2, 1}}, 2, 1, 1, 2},
      {"no lap list", {}, 0, 1, 1, 0},
  };
  for (const auto& c : cases) {
    TCompetitorInfo car{};
    // Entry 0 is spare, so lap n sits at index n. A case without laps keeps a truly empty list,
    // which must give 0 even though the car leads.
    car.LapTimes.resize(c.laps.empty() ? 0 : c.laps.size() + 1);
    for (size_t i = 0; i < c.laps.size(); ++i) {
      car.LapTimes[i + 1].Rank = c.laps[i].first;
      car.LapTimes[i + 1].ClassRank = c.laps[i].second;
    }
    car.Laps = c.laps_;
    car.Rank = c.rank;
    car.ClassRank = c.classRank;
    CountClassLapsLed(car);
    EXPECT_EQ(car.LapsLed, c.led) << c.name;
  }
}

}  // namespace
