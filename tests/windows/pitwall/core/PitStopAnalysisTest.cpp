// The pit stop analysis without a window: the in-lap, out-lap and base-lap
// rules, the rows built from hand-made sessions into the real in-memory
// table, the totals and time lost, the choice of cars, finish rows, repeated
// refreshes, filters, title-click sorting, the base lap set by hand and the
// cell looks.
#include "windows/pitwall/core/PitStopAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "model/CompetitorRecords.h"
#include "model/LiveCars.h"
#include "model/LiveClasses.h"
#include "model/LiveLaps.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "model/Settings.h"
#include "tests/support/RecordedFeed.h"
#include "PitwallColours.h"

namespace {

// Cars with regular, predictable laps and stops are turned into rows of the pit stop table, and
// the tests compare those rows with values worked out by hand. StopTestLaps and StopTestEntry make
// the data, AddCar puts it into the global model, and RefreshPitStops(O) fills the table that
// Rows, Column and ExpectRow read. A refresh keeps finished rows, so tests that run several cases
// over new cars call DropTable first. The rule and cell tests need no table: they call the lap,
// formatting and column functions directly with their own small inputs.
TLapInfo StopTestOrderSlot(const std::string& Number) {
  TLapInfo I;
  I.Number = Number;
  return I;
}

// Laps 0..Count of a car: lap n takes (90 + n) s, ends at n x 100 s, has
// rank n, and three sections: 10 s, the in-lap section 80 s and the
// out-lap section 85 s. Laps 3 and 4 are yellow; laps from 6 on have the
// second driver.
TLapTimesArray StopTestLaps(int32_t Count) {
  TLapTimesArray Laps;
  // Lap 0 is included so that the index in the array equals the lap number. The lap time and the
  // elapsed time do not add up on purpose of the formula: each can be recognised in a result by
  // its own value.
  for (int32_t N = 0; N <= Count; ++N) {
    TLapTimes L;
    L.Lap = N;
    L.LapTime = (90 + N) * 1000;
    L.ElapsedTime = N * 100000;
    L.TOD = 36000000 + N * 100000;
    L.Rank = N;
    L.ClassRank = 1;
    L.LapStatus = "T";
    L.TrackStatus = N == 3 || N == 4 ? "Y" : "G";
    L.Driver = N < 6 ? "Alpha" : "Beta";
    // Sections 1 and 2 are the ones that the fixture's InLapIndex and OutLapIndex select. With a
    // 25 s pit lane, a stop adds up to 80 + 25 + 85 = 190 s.
    for (int32_t T : {10000, 80000, 85000}) {
      TSectionTimes S;
      S.Lap = N;
      S.SectionTime = T;
      L.Sections.push_back(S);
    }
    Laps.push_back(L);
  }
  return Laps;
}

TSectionTimes StopTestEntry(int32_t Lap, int32_t PitLane, const std::string& Flag = "G") {
  TSectionTimes S;
  S.Lap = Lap;
  S.SectionTime = PitLane;
  // A stop on lap 5 of 25 s gets 525000 ms: the lap's end at 500 s plus the time in the lane.
  S.ElapsedTime = Lap * 100000 + PitLane;
  S.TrackStatus = Flag;
  S.GapOnTrack = 1500;
  return S;
}

class PitStopTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSessionModel();
    TrackData = TTrackData();
    TrackData.ControlLine = "SF";
    // Equal to the control line, so a stop counts as one lap. Tests set "PC" here to get the rule
    // that spreads a stop over two laps.
    TrackData.PitControlLine = "SF";
    TrackData.InLapIndex = 1;
    TrackData.OutLapIndex = 2;
    // A pit-in index above the pit-out index means that the lane runs over the control line. The
    // reverse order would mean that the lane lies inside the lap, which has its own in-lap and
    // out-lap rules.
    PitInLineIndex = 1;
    PitOutLineIndex = 0;
    PerLapOrder.clear();
    ClassList.clear();
    TeamCarNumbers = "7";
    TeamCarInfo = TCompetitorInfo();
    LiveSession.RunType = "R";
    LiveSession.TrackStatus = "G";
    // Fuel used is laps x length / economy: with 2.0 here and a green economy of 4, a green lap
    // uses 0.5.
    LiveSession.TrackLength = 2.0;
    LiveSession.Decimals = 3;
    A.Host.Caption = [this] { return Caption; };
    A.Host.SetCaption = [this](const std::string& C) { Caption = C; };
    A.Host.Floating = [] { return true; };
    // A refused filter is reported through this callback and not by the return value of
    // RefreshPitStops, so the text is kept for the tests to compare.
    A.Host.FilterError = [this](const std::string& E) { FilterError = E; };
  }
  void TearDown() override {
    A.DropTable();
    ResetSessionModel();
    TrackData = TTrackData();
    PerLapOrder.clear();
    ClassList.clear();
    TeamCarNumbers.clear();
    TeamCarInfo = TCompetitorInfo();
    PitInLineIndex = PitOutLineIndex = -1;
  }

  TCompetitorInfo& AddCar(const std::string& Number, int32_t Laps, std::vector<TSectionTimes> Stops = {},
                          const std::string& Class = "GT") {
    TCompetitorInfo C;
    C.Number = Number;
    C.ClassName = Class;
    C.LastName = "Last" + Number;
    C.Engine = "V8";
    C.Laps = Laps;
    // The car's own ranks, 4 and 2, differ from those in its laps, n and 1. A row therefore shows
    // which of the two sources it was filled from.
    C.Rank = 4;
    C.ClassRank = 2;
    C.ElapsedTime = Laps * 100000;
    C.TrackStatus = "G";
    C.LapTimes = StopTestLaps(Laps);
    C.PitStopList = std::move(Stops);
    C.FuelEconomyGreen = 4;
    C.FuelEconomyYellow = 8;
    // Use the returned reference before the next AddCar: push_back may move the cars and leave it
    // dangling.
    LiveCompetitors.push_back(C);
    return LiveCompetitors.back();
  }

  // The table's rows in its current order, each as field -> value.
  std::vector<std::map<std::string, DbValue>> Rows() {
    std::vector<std::map<std::string, DbValue>> Out;
    DbTable& T = *A.Table();
    for (T.First(); !T.Eof(); T.Next()) {
      std::map<std::string, DbValue> R;
      for (const TPitStopField& F : PitStopFields()) R[F.Name] = T.Get(F.Column);
      Out.push_back(R);
    }
    return Out;
  }
  // One column as a comma-separated text, which checks the number of rows, their order and their
  // values in one comparison.
  std::string Column(const std::string& Field) {
    std::string S;
    for (const auto& R : Rows()) S += (S.empty() ? "" : ",") + R.at(Field).AsString();
    return S;
  }

  TPitStopAnalysis A;
  TPitStopOptions O;
  std::string Caption;
  std::string FilterError;
};

struct TExpectedField {
  const char* Field;
  DbValue Value;  // null: left empty
};

// A null expectation requires an empty field, which differs from 0. Floats may differ by 1e-9
// because they come from divisions and subtractions; other types are compared as text. An unknown
// field name makes at() throw.
void ExpectRow(const std::map<std::string, DbValue>& Row, const std::vector<TExpectedField>& Fields,
               const std::string& What) {
  for (const TExpectedField& E : Fields) {
    const DbValue& Got = Row.at(E.Field);
    if (E.Value.IsNull()) {
      EXPECT_TRUE(Got.IsNull()) << What << ": " << E.Field << " = " << Got.AsString();
    } else if (E.Value.Type() == DbValueType::Float) {
      EXPECT_FALSE(Got.IsNull()) << What << ": " << E.Field;
      EXPECT_NEAR(Got.AsFloat(), E.Value.AsFloat(), 1e-9) << What << ": " << E.Field;
    } else {
      EXPECT_EQ(Got.AsString(), E.Value.AsString()) << What << ": " << E.Field;
    }
  }
}

// Each inner list holds one lap's section times in milliseconds, and its place in the outer list
// is the lap number.
TLapTimesArray LapsWithSections(const std::vector<std::vector<int32_t>>& Sections) {
  TLapTimesArray Laps;
  for (const auto& List : Sections) {
    TLapTimes L;
    for (int32_t T : List) {
      TSectionTimes S;
      S.SectionTime = T;
      L.Sections.push_back(S);
    }
    Laps.push_back(L);
  }
  return Laps;
}

TEST(PitStopRules, InLapAndOutLapFollowTheTrack) {
  const std::optional<double> None;
  struct TCase {
    const char* What;
    const char* PitControl;
    int32_t PitIn, PitOut, OL;
    std::vector<std::vector<int32_t>> Laps;  // sections per lap, lap 0 first; the stop is on lap 1
    std::optional<double> In, Out;
  };
  // With a separate pit control line, the in-lap is section 1 of the stop lap and the out-lap
  // section 2 of the next. With one line and the lane over it, both come from the stop lap. With
  // the lane inside the lap, the in-lap also needs a next lap, and an out-lap of 0 is looked up
  // there: 31000 gives 31.0. The filler values 1, 2 and 3 would show up if a wrong section were
  // read.
  const TCase Cases[] = {
      {"two laps", "PC", 1, 0, 2, {{}, {1, 20000, 3}, {1, 2, 30000}}, 20.0, 30.0},
      {"two laps, no next lap", "PC", 1, 0, 2, {{}, {1, 20000, 3}}, 20.0, None},
      {"two laps, in-lap section missing", "PC", 1, 1, 2, {{}, {1}, {1, 2, 30000}}, None, 30.0},
      {"one lap, lane over the line", "SF", 1, 0, 2, {{}, {1, 20000, 30000}}, 20.0, 30.0},
      {"one lap, in-lap of 0", "SF", 1, 0, 2, {{}, {1, 0, 30000}}, None, 30.0},
      {"one lap, out-lap of 0", "SF", 1, 0, 2, {{}, {1, 20000, 0}}, 20.0, 0.0},
      {"one lap, out-lap index 0", "SF", 1, 0, 0, {{}, {30000, 20000}}, 20.0, 0.0},
      {"one lap, lane inside the lap", "SF", 0, 1, 2, {{}, {1, 20000, 30000}, {1, 2, 3}}, 20.0, 30.0},
      {"inside the lap, no next lap", "SF", 0, 1, 2, {{}, {1, 20000, 30000}}, None, 30.0},
      {"inside the lap, out-lap in the next lap", "SF", 0, 1, 2, {{}, {1, 20000, 0}, {1, 2, 31000}}, 20.0, 31.0},
      {"inside the lap, out-lap nowhere", "SF", 0, 1, 2, {{}, {1, 20000, 0}, {1, 2}}, 20.0, 0.0},
      {"inside the lap, no out-lap section", "SF", 0, 1, 2, {{}, {1, 20000}, {1, 2, 3}}, 20.0, 0.0},
      {"one lap, stop lap missing", "SF", 1, 0, 2, {{}}, None, None},
  };
  for (const TCase& C : Cases) {
    TStopTrack T;
    T.ControlLine = "SF";
    T.PitControlLine = C.PitControl;
    T.InLapIndex = 1;
    T.OutLapIndex = C.OL;
    T.PitInLine = C.PitIn;
    T.PitOutLine = C.PitOut;
    const TLapTimesArray Laps = LapsWithSections(C.Laps);
    // Both results are optional, and an absent time differs from 0: an in-lap of 0 gives no value,
    // while an out-lap of 0 gives 0.0.
    EXPECT_EQ(StopInLap(Laps, 1, T, 1), C.In) << C.What;
    EXPECT_EQ(StopOutLap(Laps, 1, T, 1), C.Out) << C.What;
  }
  // Times are in seconds of the session's time units.
  TStopTrack T{"SF", "SF", 1, 2, 1, 0};
  // The last argument is the number of time units per millisecond: 40000 units at 2 per
  // millisecond are 20 s.
  EXPECT_EQ(StopInLap(LapsWithSections({{}, {1, 40000, 3}}), 1, T, 2), 20.0);
}

TEST(PitStopRules, BaseLapFromTheCarOrTheLeader) {
  // The leader "1" leads every lap; its lap n takes (80 + n) s and ends at n x 95 s.
  TCompetitorInfo Leader;
  Leader.Number = "1";
  for (int32_t N = 0; N <= 8; ++N) {
    TLapTimes L;
    L.LapTime = (80 + N) * 1000;
    L.ElapsedTime = N * 95000;
    L.LapStatus = N == 6 ? "P" : "T";
    Leader.LapTimes.push_back(L);
  }
  // Index 0 is an empty lap, and within a lap slot 0 is a placeholder, so the leader stands at
  // index 1.
  std::vector<std::vector<TLapInfo>> Order(9);
  for (size_t N = 1; N < Order.size(); ++N) Order[N] = {TLapInfo{}, StopTestOrderSlot("1")};
  const auto Find = [&](const std::string& Nr) -> const TCompetitorInfo* { return Nr == "1" ? &Leader : nullptr; };
  const std::optional<double> None;
  struct TCase {
    const char* What;
    int32_t L;
    bool VsLeader;
    int64_t OwnElapsed;  // the car's elapsed time at the end of lap L
    size_t OrderLaps;
    std::optional<double> Base;
  };
  // Against the leader, the base is the leader's last lap completed by the car's elapsed time. At
  // 720 s the leader has ended lap 7 (665 s) but not lap 8 (760 s), so 87.0. At 620 s that would
  // be lap 6, a pit lap, so lap 5 is used. At 470 s the leader has not ended lap 5 (475 s), which
  // gives -1. The car's own base is the lap before the stop, 94.0 for lap 5.
  const TCase Cases[] = {
      {"own lap before the stop", 5, false, 500000, 9, 94.0},
      {"a stop on lap 1 has none", 1, false, 100000, 9, None},
      {"leader behind the car", 5, true, 470000, 9, -1.0},
      {"leader one lap ahead", 5, true, 500000, 9, 85.0},
      {"lapped: the leader's later lap", 4, true, 620000, 9, 86.0 - 1.0},  // lap 6 is a pit lap: lap 5
      {"lapped by two laps", 3, true, 720000, 9, 87.0},
      {"no order for the lap", 5, true, 500000, 5, None},
  };
  for (const TCase& C : Cases) {
    TCompetitorInfo Car;
    Car.Number = "7";
    Car.LapTimes = StopTestLaps(8);
    Car.LapTimes[static_cast<size_t>(C.L)].ElapsedTime = C.OwnElapsed;
    // Cutting the order to 5 entries leaves laps 0 to 4, so a stop on lap 5 has no leader to
    // compare with.
    std::vector<std::vector<TLapInfo>> O(Order.begin(), Order.begin() + static_cast<long>(C.OrderLaps));
    const auto Got = StopBaseLap(Car, C.L, C.VsLeader, O, Find, 1);
    EXPECT_EQ(Got.has_value(), C.Base.has_value()) << C.What;
    if (Got && C.Base) {
      EXPECT_NEAR(*Got, *C.Base, 1e-9) << C.What;
    }
  }
}

TEST_F(PitStopTableTest, StopRowsFieldByFieldWithTotalsForEitherPitControlLine) {
  struct TCase {
    const char* What;
    const char* PitControl;
    int32_t PitIn, PitOut;
    double Average, TimeLost, Pit1After, Pit4After;
  };
  // The total is 190 s in both cases. As one lap it loses 190 - 94 = 96 s, and the first lap after
  // it is lap 6. Spread over two laps it averages 95 s, loses 190 - 188 = 2 s, and the first lap
  // after it is lap 7.
  const TCase Cases[] = {
      {"pit control line = control line", "SF", 1, 0, 190.0, 190.0 - 94.0, 96.0, 99.0},
      {"own pit control line", "PC", 1, 0, 95.0, 190.0 - 2 * 94.0, 97.0, 100.0},
  };
  for (const TCase& C : Cases) {
    TrackData.PitControlLine = C.PitControl;
    PitInLineIndex = C.PitIn;
    PitOutLineIndex = C.PitOut;
    LiveCompetitors.clear();
    AddCar("7", 12, {StopTestEntry(5, 25000)});
    // Without this the row of the previous case would stay as it is, because its Pit+4 is already
    // filled.
    A.DropTable();
    ASSERT_TRUE(A.RefreshPitStops(O)) << C.What;
    const auto R = Rows();
    ASSERT_EQ(R.size(), 1u) << C.What;
    // The rank going in is that of lap 4 and coming out that of lap 6. The stint is 525 - 25 = 500
    // s. Laps 1 to 5 hold three green and two yellow laps, so the fuel used is 1.5 + 0.5 = 2.
    ExpectRow(R[0],
              {{"P", "5"},           {"Car", "7"},           {"Class", "GT"},        {"Driver", "Alpha"},
               {"Stop", 0},          {"Lap", 5},             {"BaseLap", 94.0},      {"InLap", 80.0},
               {"PitLane", 25.0},    {"OutLap", 85.0},       {"Total", 190.0},       {"Average", C.Average},
               {"TimeLost", C.TimeLost}, {"Pit-1", 94.0},    {"Pit-4", 91.0},        {"Pit+1", C.Pit1After},
               {"Pit+4", C.Pit4After}, {"Flag", "G"},        {"InRank", 4},          {"OutRank", 6},
               {"ElapsedTime", 525.0}, {"StintTime", 500.0}, {"ClsInRank", 1},       {"ClsOutRank", 1},
               {"InDriver", "Beta"}, {"OutElapsedTime", 550.0}, {"GapOnTrack", 1.5}, {"LSP", 5},
               {"GL", 3},            {"YL", 2},              {"FuelUsed", 3 * 2.0 / 4 + 2 * 2.0 / 8},
               {"FuelEconomy", {}},  {"TOD", 36500.0},       {"Engine", "V8"}},
              C.What);
  }
}

TEST_F(PitStopTableTest, StopsWithoutRowsOrWithoutTimeLost) {
  TCompetitorInfo& C = AddCar("7", 12, {StopTestEntry(0, 20000), StopTestEntry(1, 25000), StopTestEntry(5, 25000),
                                        StopTestEntry(8, 25000)});
  // The in-lap section of lap 8 is missing.
  C.LapTimes[8].Sections.resize(1);
  ASSERT_TRUE(A.RefreshPitStops(O));
  EXPECT_EQ(Column("Lap"), "1,5,8");  // no row for lap 0
  const auto R = Rows();
  // A stop on lap 1 has no earlier lap as base, so the total is known but the time lost is not.
  // Its number is 1 because the stop on lap 0 counts although it gets no row.
  ExpectRow(R[0], {{"BaseLap", {}}, {"Total", 190.0}, {"TimeLost", {}}, {"Stop", 1}}, "lap 1");
  // Measured from the previous stop on lap 1: 5 - 1 is 4 laps, and 525 - 25 - 125 is a stint of
  // 375 s.
  ExpectRow(R[1], {{"LSP", 4}, {"StintTime", 500.0 + 25.0 - 25.0 - 125.0}}, "lap 5");
  // One absent section empties the whole chain, from the in-lap through the total and the average
  // to the time lost, so that no partial sum is shown.
  ExpectRow(R[2], {{"InLap", {}}, {"Total", {}}, {"Average", {}}, {"TimeLost", {}}}, "lap 8");
}

TEST_F(PitStopTableTest, LeaderBehindTheCarGivesNoTimeLost) {
  TCompetitorInfo& Leader = AddCar("1", 12);
  // The leader ends lap 5 at 505 s, after car 7 at 500 s, so no lap of the leader can serve as
  // base.
  for (size_t N = 0; N < Leader.LapTimes.size(); ++N) Leader.LapTimes[N].ElapsedTime = static_cast<int64_t>(N) * 100000 + 5000;
  AddCar("7", 12, {StopTestEntry(5, 25000)});
  // Laps 0 to 12, each with the placeholder first and car 1 in the lead.
  PerLapOrder.assign(13, {TLapInfo{}, StopTestOrderSlot("1"), StopTestOrderSlot("7")});
  O.TimelostVsLeader = true;
  ASSERT_TRUE(A.RefreshPitStops(O));
  // The base of -1 is a marker and not a time, so it must not enter the subtraction: the time lost
  // stays empty although the total is known.
  ExpectRow(Rows().at(0), {{"BaseLap", -1.0}, {"Total", 190.0}, {"TimeLost", {}}}, "leader behind");
}

TEST_F(PitStopTableTest, CarsChosenByTheOptions) {
  ClassList.resize(2);
  ClassList[0].Name = "GT";
  ClassList[1].Name = "LMP";
  const std::vector<TSectionTimes> Stop{StopTestEntry(5, 25000)};
  AddCar("7", 12, Stop);
  AddCar("8", 12, Stop, "LMP").Selected = true;
  AddCar("9", 12, Stop);
  AddCar("10", 12, Stop, "LMP");
  AddCar("SC1", 12, Stop);
  AddCar("E2", 12, Stop);
  struct TCase {
    const char* What;
    bool ShowAll, Exclude;
    std::map<std::string, bool> Items;
    const char* Team;
    const char* Cars;
  };
  // Car 8 is selected and is listed in all five cases, even where its class LMP is unchecked or
  // excluded, while car 10 of the same class drops out. SC1 and E2 are left out even with all cars
  // shown, unless the team list names them.
  const TCase Cases[] = {
      {"team and selected cars", false, false, {}, "7", "7,8"},
      {"all cars, a class without an item counts as checked", true, false, {{"GT", true}}, "7", "7,8,9,10"},
      {"an unchecked class", true, false, {{"LMP", false}}, "7", "7,8,9"},
      {"only the team car's class", true, true, {}, "7", "7,8,9"},
      {"SC and E cars as team cars", false, false, {}, "SC1,E2", "8,SC1,E2"},
  };
  for (const TCase& C : Cases) {
    O.ShowAll = C.ShowAll;
    O.ExcludeOtherClasses = C.Exclude;
    O.ClassItems = C.Items;
    TeamCarNumbers = C.Team;
    TeamCarInfo.ClassName = "GT";
    A.DropTable();
    Caption.clear();
    ASSERT_TRUE(A.RefreshPitStops(O)) << C.What;
    // Clearing the index puts the rows back in the order in which they were added, so the expected
    // list follows the order of the AddCar calls.
    A.Table()->SetIndexName("");
    EXPECT_EQ(Column("Car"), C.Cars) << C.What;
  }
  // Without "Show All Cars" the floating caption lists the cars.
  O = TPitStopOptions();
  TeamCarNumbers = "7";
  A.DropTable();
  ASSERT_TRUE(A.RefreshPitStops(O));
  EXPECT_EQ(Caption, "Pit Stops 7 8 ");
}

TEST_F(PitStopTableTest, FinishRowsAtTheChecker) {
  LiveSession.TrackStatus = "C";
  struct TCase {
    const char* What;
    std::vector<TSectionTimes> Stops;
    double Green, Yellow;
    bool Metric;
    int32_t Lsp, Stop, Gl, Yl;
    DbValue Fuel;
  };
  // Without a stop the finish row covers laps 1 to 12: ten green and two yellow laps use 5 + 0.5 =
  // 5.5, times 3.7854118 litres per gallon when metric. After the stop on lap 5 it covers laps 6
  // to 12, seven green laps using 3.5. The stop number is the count of stops plus 2. Without fuel
  // economy the field stays empty rather than 0.
  const TCase Cases[] = {
      {"no stops", {}, 4, 8, false, 12, 2, 10, 2, 10 * 2.0 / 4 + 2 * 2.0 / 8},
      {"after a stop", {StopTestEntry(5, 25000)}, 4, 8, false, 7, 3, 7, 0, 7 * 2.0 / 4},
      {"metric", {}, 4, 8, true, 12, 2, 10, 2, (10 * 2.0 / 4 + 2 * 2.0 / 8) * 3.7854118},
      {"no fuel economy", {}, 0, 0, false, 12, 2, 10, 2, {}},
  };
  for (const TCase& C : Cases) {
    LiveSession.Metric = C.Metric;
    LiveCompetitors.clear();
    TCompetitorInfo& Car = AddCar("7", 12, C.Stops);
    // The finish row depends on the car's own status as well as the session's: a car still running
    // under the checker gets none.
    Car.TrackStatus = "C";
    Car.FuelEconomyGreen = C.Green;
    Car.FuelEconomyYellow = C.Yellow;
    A.DropTable();
    ASSERT_TRUE(A.RefreshPitStops(O)) << C.What;
    const auto R = Rows();
    ASSERT_EQ(R.size(), C.Stops.size() + 1) << C.What;
    // Position and class rank come from the car, 4 and 2, not from its last lap, which has rank
    // 12. Pit-1 is the time of lap 11, 101 s.
    ExpectRow(R.back(),
              {{"Lap", 12}, {"LSP", C.Lsp}, {"Stop", C.Stop}, {"GL", C.Gl}, {"YL", C.Yl}, {"FuelUsed", C.Fuel},
               {"P", "4"}, {"InRank", 4}, {"ClsOutRank", 2}, {"Flag", "C"}, {"Total", {}}, {"Pit-1", 101.0}},
              C.What);
  }
  // No finish row while the car still runs, or without the option.
  LiveCompetitors.clear();
  AddCar("7", 12);
  A.DropTable();
  ASSERT_TRUE(A.RefreshPitStops(O));
  EXPECT_EQ(A.Table()->RecordCount(), 0);
  LiveCompetitors[0].TrackStatus = "C";
  O.AddPitStopAtChecker = false;
  A.DropTable();
  ASSERT_TRUE(A.RefreshPitStops(O));
  EXPECT_EQ(A.Table()->RecordCount(), 0);
}

TEST_F(PitStopTableTest, ARefreshOverTheTableCompletesStopsUntilTheirLastLapTime) {
  AddCar("7", 7, {StopTestEntry(5, 25000)});
  ASSERT_TRUE(A.RefreshPitStops(O));
  // With 7 laps driven, the stop on lap 5 has two laps after it. Pit+3 and Pit+4 stay empty, which
  // keeps the row open for later refreshes.
  ExpectRow(Rows().at(0), {{"Pit+2", 97.0}, {"Pit+3", {}}, {"Pit+4", {}}}, "first");
  // More laps and a corrected pit-lane time: the row is completed.
  LiveCompetitors[0].LapTimes = StopTestLaps(12);
  LiveCompetitors[0].PitStopList[0].SectionTime = 26000;
  LiveCompetitors[0].PitStopList.push_back(StopTestEntry(10, 24000));
  ASSERT_TRUE(A.RefreshPitStops(O));
  EXPECT_EQ(Column("Lap"), "5,10");
  // The corrected lane time goes through to the total: 80 + 26 + 85 = 191 s. Pit+4 is lap 9 with
  // 99 s, and that closes the row.
  ExpectRow(Rows().at(0), {{"PitLane", 26.0}, {"Pit+4", 99.0}, {"Total", 191.0}}, "second");
  // Once "Pit+4" is filled the row stays as it is.
  LiveCompetitors[0].PitStopList[0].SectionTime = 30000;
  ASSERT_TRUE(A.RefreshPitStops(O));
  EXPECT_EQ(Column("Lap"), "5,10");
  ExpectRow(Rows().at(0), {{"PitLane", 26.0}}, "third");
}

TEST_F(PitStopTableTest, FiltersOfTheOptions) {
  // The SC cars are named as team cars because they would otherwise get no rows.
  TeamCarNumbers = "7,SC10,SC1";
  // The stop on lap 8 has no in-lap section, so no time lost.
  AddCar("7", 12, {StopTestEntry(2, 25000, "G"), StopTestEntry(5, 25000, "Y"), StopTestEntry(8, 5000, "G")})
      .LapTimes[8]
      .Sections.resize(1);
  AddCar("SC10", 12, {StopTestEntry(5, 25000)});
  AddCar("SC1", 12, {StopTestEntry(5, 25000)});
  ASSERT_TRUE(A.RefreshPitStops(O));
  // "SC10" and "SC1" on one lap are two rows: a text is never cut to its field's size.
  EXPECT_EQ(A.Table()->RecordCount(), 5);
  A.Table()->SetIndexName("");
  EXPECT_EQ(Column("Car"), "7,7,7,SC10,SC1");
  struct TCase {
    const char* What;
    bool Green, Custom;
    const char* Text;
    int Rows;
    const char* Error;
  };
  // The custom filter on time lost keeps the stop of car 7 on lap 2 (190 - 91 = 99 s) and both SC
  // cars; the yellow stop and the one without a time lost drop out. The filter on Pit+1 keeps the
  // stop on lap 8, followed by a lap of 99 s, and SC1. A refused filter reports its error and
  // leaves all five rows visible.
  const TCase Cases[] = {
      {"non-green stops excluded", true, false, "", 4, ""},
      {"unchecked again", false, false, "", 5, ""},
      {"custom filter", false, true, "TimeLost > 20 AND Flag = 'G'", 3, ""},
      {"custom filter on a shown name", false, true, "Pit+1 > 96.5 OR Car = 'SC1'", 2, ""},
      {"refused filter", false, true, "Car = '7'; DROP TABLE x", 5, "Invalid filter: unexpected ';' at position 10"},
      {"unknown field", false, true, "Speed > 1", 5, "Invalid filter: unknown field Speed"},
  };
  for (const TCase& C : Cases) {
    O.ExcludeNonGreenStops = C.Green;
    O.CustomFilterOn = C.Custom;
    O.CustomFilter = C.Text;
    // Cleared for each case, so an empty text afterwards shows that this filter was accepted.
    FilterError.clear();
    ASSERT_TRUE(A.RefreshPitStops(O)) << C.What;
    EXPECT_EQ(A.Table()->RecordCount(), C.Rows) << C.What;
    EXPECT_EQ(FilterError, C.Error) << C.What;
  }
  // After the refused texts the table still exists and no filter is left switched on.
  EXPECT_TRUE(A.Table()->Exists());
  EXPECT_FALSE(A.Table()->Filtered());
}

TEST_F(PitStopTableTest, TitleClicksSortAndTheFirstBecomesTheSecondKey) {
  TeamCarNumbers = "7,8,9";
  AddCar("7", 12, {StopTestEntry(5, 30000)});
  // A faster lap 6 gives this car a Pit+1 of 95 s against 96 s for car 7, so the last click has
  // distinct values to sort.
  AddCar("8", 12, {StopTestEntry(5, 20000)}).LapTimes[6].LapTime = 95000;
  AddCar("9", 12, {StopTestEntry(3, 25000)});
  ASSERT_TRUE(A.RefreshPitStops(O));
  TPitStopSort S;
  // Click changes the sort state and ApplyPitStopSort puts it on the table. The returned text
  // shows both keys and the resulting order of cars.
  const auto Click = [&](const std::string& Field) {
    S.Click(Field);
    ApplyPitStopSort(S, Field, *A.Table());
    return S.SortField + "|" + S.SecondSortField + "|" + Column("Car");
  };
  // A repeated click on one field switches between ascending and descending and sets no second
  // key.
  EXPECT_EQ(Click("PitLane"), "PitLane||8,9,7");
  EXPECT_EQ(Click("PitLane"), "PitLane DESC||7,9,8");
  EXPECT_EQ(Click("PitLane"), "PitLane||8,9,7");
  // Cars 7 and 8 both stopped on lap 5, so the former key decides between them: 20 s puts 8 before
  // 7. When a new field is clicked, the old key moves to second place together with its direction,
  // as "Lap DESC" does below.
  EXPECT_EQ(Click("Lap"), "Lap|PitLane|9,8,7");
  EXPECT_EQ(Click("Lap"), "Lap DESC|PitLane|8,7,9");
  EXPECT_EQ(Click("Pit+1"), "Pit+1|Lap DESC|9,8,7");
}

TEST_F(PitStopTableTest, BaseLapSetByHand) {
  struct TCase {
    const char* PitControl;
    double Lost;
  };
  // The base of 83.456 s is taken off the total once when the stop is one lap and twice when it is
  // spread over two: 106.544 s and 23.088 s lost.
  for (const TCase& C : {TCase{"SF", 190.0 - 83.456}, TCase{"PC", 190.0 - 2 * 83.456}}) {
    TrackData.PitControlLine = C.PitControl;
    LiveCompetitors.clear();
    TeamCarNumbers = "7,8";
    AddCar("7", 12, {StopTestEntry(5, 25000), StopTestEntry(9, 25000)});
    AddCar("8", 12, {StopTestEntry(5, 25000)});
    A.DropTable();
    ASSERT_TRUE(A.RefreshPitStops(O));
    // SetBaseLaptime works from the current row, so the rows go back to the order they were added
    // in and the cursor to the first: car 7, lap 5.
    A.Table()->SetIndexName("");
    A.Table()->First();
    ASSERT_EQ(A.CurrentLap(), 5);
    const auto V = BaseLaptimeValue("1:23.456");
    ASSERT_TRUE(V);
    ASSERT_TRUE(A.SetBaseLaptime(*V, C.PitControl != std::string("SF")));
    // The new base reaches the rows of both cars on lap 5. Car 7's stop on lap 9 keeps its own
    // base, lap 8 with 98 s.
    EXPECT_EQ(Column("Lap"), "5,9,5");
    const auto R = Rows();
    ExpectRow(R[0], {{"BaseLap", 83.456}, {"TimeLost", C.Lost}}, C.PitControl);
    ExpectRow(R[2], {{"BaseLap", 83.456}, {"TimeLost", C.Lost}}, C.PitControl);
    ExpectRow(R[1], {{"BaseLap", 98.0}}, C.PitControl);
  }
  // Plain seconds are accepted as well as m:ss.nnn. Text that is no time gives no value, which
  // differs from the 0 that TimeAnswer returns.
  EXPECT_EQ(BaseLaptimeValue("90.5"), 90.5);
  EXPECT_FALSE(BaseLaptimeValue("abc"));
  EXPECT_FALSE(BaseLaptimeValue("1:x"));
}

TEST_F(PitStopTableTest, DeleteEmptyPitStopsRemovesStopsOfNoTime) {
  // The stop count is set to match the three entries, so the test can tell that deleting two of
  // them also lowers it.
  AddCar("7", 12, {StopTestEntry(2, 0), StopTestEntry(5, 25000), StopTestEntry(8, 0)}).PitStops = 3;
  TPitStopAnalysis::DeleteEmptyPitStops();
  ASSERT_EQ(LiveCompetitors[0].PitStopList.size(), 1u);
  EXPECT_EQ(LiveCompetitors[0].PitStopList[0].Lap, 5);
  // The count follows the list, so the next stop is not put back behind empty ones.
  EXPECT_EQ(LiveCompetitors[0].PitStops, 1);
}

TEST(PitStopCells, LooksOfTheCells) {
  TPitStopPaint P;
  // In milliseconds, while the cell values are in seconds. A lane time of 5 s is 15 s short of the
  // minimum, more than the 10 s launch time, so red; 15 s is 5 s short, so yellow; 25 s gets no
  // warning colour.
  P.MinimumRequiredTime = 20000;
  P.PitBoxToPitOutTime = 10000;
  P.Cars["7"] = {"GT", 0x00200000, 0, 0};
  P.WindowColor = kWhite;
  P.ShadeColor = 0x00E0E0E0;
  struct TCase {
    const char* What;
    const char* Field;
    DbFieldType Type;
    DbValue Value;
    int Row;
    bool Minutes;
    TColor Back, Text;
    const char* Shown;
    TPitStopAlign Align;
  };
  const auto T = DbFieldType::Text;
  const auto Fl = DbFieldType::Float;
  // The value can outrank the column: "G" is lime even in the class column. A float of 0 is shown
  // as empty, but an empty text as one blank that still takes the class colour. Seven significant
  // digits are kept before the three decimals are written, so 12345.6789 becomes 12345.680. The
  // time of day 36500.25 s is 10 h, 8 min and 20.25 s.
  const TCase Cases[] = {
      {"pit lane far too short", "PitLane", Fl, 5.0, 1, false, kRed, kWhite, "5.000", TPitStopAlign::Right},
      {"pit lane inside the launch time", "PitLane", Fl, 15.0, 1, false, kYellow, 0, "15.000", TPitStopAlign::Right},
      {"pit lane long enough", "PitLane", Fl, 25.0, 1, false, kWhite, 0, "25.000", TPitStopAlign::Right},
      {"even rows shaded", "PitLane", Fl, 25.0, 2, false, 0x00E0E0E0, 0, "25.000", TPitStopAlign::Right},
      {"green flag", "Flag", T, "G", 1, false, kLime, 0, "G", TPitStopAlign::Center},
      {"green in the class column", "Class", T, "G", 1, false, kLime, 0, "G", TPitStopAlign::Center},
      {"yellow flag", "Flag", T, "Y", 1, false, kYellow, 0, "Y", TPitStopAlign::Center},
      {"class colour", "Class", T, "GT", 1, false, 0x00200000, kWhite, "GT", TPitStopAlign::Center},
      {"empty text", "Driver", T, "", 1, false, 0x00200000, kWhite, " ", TPitStopAlign::Center},
      {"float 0", "InLap", Fl, 0.0, 1, false, kWhite, 0, "", TPitStopAlign::Right},
      {"in-lap", "InLap", Fl, 75.5, 1, false, kWhite, 0, "75.500", TPitStopAlign::Right},
      {"in-lap in m:ss.nnn", "InLap", Fl, 75.5, 1, true, kWhite, 0, "1:15.500", TPitStopAlign::Right},
      {"time of day", "TOD", Fl, 36500.25, 1, false, kWhite, 0, "10:08:20.250", TPitStopAlign::Right},
      {"fuel", "FuelUsed", Fl, 2.345678, 1, false, kWhite, 0, "2.35", TPitStopAlign::Right},
      {"seven digits", "StintTime", Fl, 12345.6789, 1, false, kWhite, 0, "12345.680", TPitStopAlign::Right},
      {"integer", "Lap", DbFieldType::Int32, 12, 1, false, kWhite, 0, "12", TPitStopAlign::Center},
  };
  for (const TCase& C : Cases) {
    P.Minutes = C.Minutes;
    // The car number is passed with blanks around it and must still find car "7", or the class
    // colour cases would fail.
    const TPitStopCellLook L = FormatCell(P, C.Field, C.Type, C.Value, C.Row, " 7 ");
    EXPECT_EQ(L.Background, C.Back) << C.What;
    EXPECT_EQ(L.TextColor, C.Text) << C.What;
    EXPECT_EQ(L.Text, C.Shown) << C.What;
    EXPECT_EQ(L.Alignment, C.Align) << C.What;
  }
  // Team cars: the first of the list and the others.
  P.TeamCarList = "7,8";
  // The place in the team list decides the colour: the first car gets TeamCarColor, later ones
  // HighlightColor.
  EXPECT_EQ(FormatCell(P, "InLap", Fl, 1.0, 1, "7").Background, P.TeamCarColor);
  P.TeamCarList = "8,7";
  P.HighlightColor = 0x00AA00AA;
  EXPECT_EQ(FormatCell(P, "InLap", Fl, 1.0, 1, "7").Background, 0x00AA00AAu);
  // Car colour rows, and a car the table does not know.
  P.TeamCarList.clear();
  P.CarColorRows = true;
  P.Cars["7"].CarColor = 0x00FF0000;
  P.Cars["7"].PenColor = kWhite;
  EXPECT_EQ(FormatCell(P, "InLap", Fl, 1.0, 1, "7").Background, 0x00FF0000u);
  // A car without an entry falls back to the window colour even when rows are coloured by car.
  EXPECT_EQ(FormatCell(P, "InLap", Fl, 1.0, 1, "99").Background, kWhite);
}

TEST(PitStopCells, ColumnWidthsFollowTheOptions) {
  // Measures a text as one unit per character, so the expected widths do not depend on a font.
  const auto W = [](const std::string& S) { return static_cast<int>(S.size()); };
  TPitStopColumnOptions O;
  O.ShowPostPitLaptimes = false;
  O.Engine = false;
  const struct {
    const char* Field;
    // A column switched off by its option gets width 0. Hiding the laps after the stop affects
    // Pit+1 but not Pit-1.
    int Width;
  } Cases[] = {{"TOD", 23}, {"Lap", 13}, {"Class", 15}, {"Driver", 27}, {"Pit+1", 0},
               {"Pit-1", 18}, {"Engine", 0}, {"TimeLost", 18}};
  for (const auto& C : Cases) EXPECT_EQ(PitStopColumnWidth(C.Field, O, W), C.Width) << C.Field;
}

TEST(PitStopCells, SectionColumnsFollowTheirKind) {
  struct TCase {
    const char* Type;
    bool Logical, Physical, Intermediate, Custom;
    bool Hidden;
  };
  const TCase Cases[] = {
      {"L", false, false, false, false, true},  {"L", true, false, false, false, false},
      {"PT", true, false, false, false, false},  // "T" with "P" is no physical section
      {"T", true, false, false, false, true},   {"S", false, true, false, false, false},
      {"I", false, false, false, false, true},  {"I", false, false, true, false, false},
      {"C", true, true, true, false, true},     {"C", false, false, false, true, false},
      {"SP", false, false, false, false, true}, {"SP", true, true, false, false, false},
  };
  for (const TCase& C : Cases) {
    TPitStopColumnOptions O;
    O.LogicalSections = C.Logical;
    O.PhysicalSections = C.Physical;
    O.IntermediateSections = C.Intermediate;
    O.CustomSections = C.Custom;
    EXPECT_EQ(PitStopSectionHidden(C.Type, O), C.Hidden) << C.Type << C.Logical << C.Physical;
  }
  // A field named like a section, also after "IN-" or "OUT-", follows the rule.
  TPitStopColumnOptions O;
  // Gives the name TimeLost a section type and other names an empty one. A field without a type,
  // such as Total, is not touched by the section options.
  O.SectionType = [](const std::string& N) { return N == "TimeLost" ? std::string("I") : std::string(); };
  EXPECT_TRUE(PitStopColumnHidden("TimeLost", O));
  EXPECT_TRUE(PitStopColumnHidden("OUT-TimeLost", O));
  EXPECT_FALSE(PitStopColumnHidden("Total", O));
  O.IntermediateSections = true;
  // The prefix is matched without regard to case, and switching the option on shows the column
  // again.
  EXPECT_FALSE(PitStopColumnHidden("in-TimeLost", O));
}

}  // namespace
