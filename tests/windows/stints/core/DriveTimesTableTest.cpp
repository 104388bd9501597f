// The drive times report's table from the session database: one row per
// driver (or per driver and car) of the stored Sebring session with its
// total over the Stints rows, stint columns that grow once to the most
// stints, the latest stint first with "Reverse Stints", the rating filter,
// a failed car lookup, and "Filter < 90%" over the table's totals.
#include "windows/stints/core/DriveTimes.h"

#include <map>
#include <set>
#include <stdexcept>

#include "StintsFixture.h"

namespace {

// Runs the report from stored stints to finished table and compares the result with figures worked
// out in the tests. A test fills the session database, reads its stint rows in the order the walk
// asks for, and hands rows, walk and car lookup to RefreshDriveTimes, which fills a
// TDriveTimesTable. The helpers then turn that table into maps and counts that are easy to
// compare. Live cars and the session database are shared state, so they are read under
// FeedBufferLock. Stint rows hold milliseconds, while the walk's clock and the table's times are
// in seconds.
constexpr int64_t kTableHour = 3600000;

// Returns copies of the car numbers, so the caller can use the list after the lock is released.
std::vector<std::string> StintsTableCars() {
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  std::vector<std::string> Cars;
  for (const TCompetitorInfo& C : LiveCompetitors) Cars.push_back(C.Number);
  return Cars;
}

// ByCar and Reverse must be set in W before this call, because they decide the order in which the
// rows are read. The same W then goes to RefreshDriveTimes, so order and walk agree. The session
// database must already be open, as it is dereferenced here.
std::vector<TStintsRow> StintsTableRows(const std::vector<std::string>& Cars, const TDriveTimesWalk& W) {
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  return ReadStintsRows(*SessionDatabase, Cars, W.ByCar, W.Reverse);
}

// The table's rows by driver (and car): field values.
std::map<std::string, std::map<std::string, DbValue>> StintsTableContent(TDriveTimesTable& T, bool ByCar) {
  std::map<std::string, std::map<std::string, DbValue>> Out;
  DbTable* D = T.Table();
  // A table that was not created gives an empty map, so a caller can compare contents without
  // asking first.
  if (!D) return Out;
  for (D->First(); !D->Eof(); D->Next()) {
    std::map<std::string, DbValue> Row;
    for (const std::string& F : D->FieldNames()) Row[F] = D->Get(F);
    // The key is the driver alone or, by car, driver and number joined by "#", such as "A#5". Rows
    // with an equal key leave one entry, the last one walked.
    Out[Row["Driver"].AsString() + (ByCar ? "#" + Row["Car"].AsString() : "")] = Row;
  }
  return Out;
}

size_t StintColumns(TDriveTimesTable& T) {
  size_t N = 0;
  // rfind with position 0 matches only at the start of the name, so this is a prefix test, and its
  // bool adds 0 or 1. A stint has an In and an Out column, so five stints count as 10.
  for (const std::string& F : T.Table()->FieldNames()) N += F.rfind("Stint_", 0) == 0;
  return N;
}

TEST_F(StintsTest, EveryDriverOfTheStoredSessionHasTheSumOfItsStints) {
  DecodeSebringIntoDatabase();
  const std::vector<std::string> Cars = StintsTableCars();
  for (const bool ByCar : {false, true}) {
    SCOPED_TRACE(ByCar ? "by driver and car" : "by driver");
    TDriveTimesWalk W;
    W.ByCar = ByCar;
    W.Reverse = false;
    const std::vector<TStintsRow> Rows = StintsTableRows(Cars, W);
    ASSERT_FALSE(Rows.empty());
    // The clock a minute past the last time the table holds.
    int64_t Last = 0;
    // Starts are included as well as ends because a running stint has no end, and its start may be
    // the latest time of all.
    for (const TStintsRow& R : Rows) Last = std::max({Last, R.StartTime.value_or(0), R.EndTime.value_or(0)});
    // Converted from milliseconds to seconds. The extra minute puts the clock after every stored
    // time, so a stint still running adds a positive time to its total.
    W.ElapsedSeconds = static_cast<double>(Last) / 1000.0 + 60;
    // What the Stints table holds, summed by hand per driver.
    std::map<std::string, double> Totals;
    std::map<std::string, int32_t> Stints;
    for (const TStintsRow& R : Rows) {
      // Stints without a driver name belong to no row of the report and are left out of the
      // expected sums and counts.
      if (!R.DriverName) continue;
      const std::string Key = *R.DriverName + (ByCar ? "#" + R.Number : "");
      // An entry in Totals arises only when a stint adds time, whereas the stint count below rises
      // for each named stint.
      if (R.StartTime && R.EndTime) Totals[Key] += static_cast<double>(*R.EndTime - *R.StartTime) / 1000.0;
      // A running stint counts up to now.
      if (R.StartTime && !R.EndTime && R.Status == "RUNNING")
        Totals[Key] += W.ElapsedSeconds - static_cast<double>(*R.StartTime) / 1000.0;
      ++Stints[Key];
    }
    int32_t Most = 0;
    for (const auto& [Key, N] : Stints) Most = std::max(Most, N);
    TDriveTimesTable Table(1);
    int32_t MaxTime = 0, MinTime = 0;
    const TDriveTimesResult R = RefreshDriveTimes(Table, Rows, W, {}, MaxTime, MinTime);
    EXPECT_TRUE(R.Made);
    // A new table already has the columns of one stint, so it grows only if some driver has more.
    EXPECT_EQ(R.Grew, Most > 1);
    EXPECT_EQ(Table.MaxStintID, Most);
    EXPECT_EQ(StintColumns(Table), static_cast<size_t>(2 * Most));
    const auto Content = StintsTableContent(Table, ByCar);
    // With equal sizes and each expected key found below, the table can hold no additional driver.
    ASSERT_EQ(Content.size(), Totals.size());
    for (const auto& [Key, Total] : Totals) {
      SCOPED_TRACE(Key);
      ASSERT_TRUE(Content.count(Key));
      // A small tolerance is needed because the two sums of fractions of a second may be added up
      // differently.
      EXPECT_NEAR(Content.at(Key).at("TotalTime").AsFloat(), Total, 1e-6);
      // No window rule in a session without a length.
      EXPECT_DOUBLE_EQ(Content.at(Key).at("TimeInWindow").AsFloat(), 0);
      EXPECT_TRUE(Content.at(Key).at("LastStint").IsNull());
    }
    // A second refresh finds every row as written.
    const TDriveTimesResult Again = RefreshDriveTimes(Table, Rows, W, {}, MaxTime, MinTime);
    // Made and Grew report changes of the table's structure, and the second pass needs none: the
    // table exists and already has columns for the most stints.
    EXPECT_FALSE(Again.Made);
    EXPECT_FALSE(Again.Grew);
    EXPECT_EQ(StintsTableContent(Table, ByCar), Content);
  }
}

TEST_F(StintsTest, TheCarsRowsComeInTheFourOrdersAndAreReadAgainOnlyAfterAChange) {
  OpenEmptyDatabase();
  // Drivers A and B each drive both cars at different hours, so ordering by start time and
  // ordering by car give different results. An end of -1 leaves car 6's last stint running.
  DriveCar("5", {{"B", 0, kTableHour}, {"A", kTableHour, 2 * kTableHour}});
  DriveCar("6", {{"A", 0, kTableHour}, {"B", kTableHour, -1}});
  DriveCar("7", {{"A", 0, kTableHour}});
  struct Case {
    bool ByCar, Reverse;
    std::vector<std::string> Order;  // driver, car, start hour
  };
  // Rows are grouped by driver in all four. Without ByCar a driver's stints follow their start
  // time, and Reverse turns that round: A goes from "6 0, 5 1" to "5 1, 6 0". With ByCar the car
  // number comes before the time, and since each driver has one stint per car here, Reverse
  // changes nothing.
  const Case Cases[] = {
      {false, false, {"A 6 0", "A 5 1", "B 5 0", "B 6 1"}},
      {false, true, {"A 5 1", "A 6 0", "B 6 1", "B 5 0"}},
      {true, false, {"A 5 1", "A 6 0", "B 5 0", "B 6 1"}},
      {true, true, {"A 5 1", "A 6 0", "B 5 0", "B 6 1"}},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(std::to_string(C.ByCar) + std::to_string(C.Reverse));
    std::vector<std::string> Order;
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    // The empty number in the list matches no row, and car 7 is stored but not asked for, so
    // neither appears in the expected orders.
    for (const TStintsRow& R : ReadStintsRows(*SessionDatabase, {"5", "", "6"}, C.ByCar, C.Reverse))
      Order.push_back(R.DriverName.value_or("?") + " " + R.Number + " " + std::to_string(*R.StartTime / kTableHour));
    EXPECT_EQ(Order, C.Order);
  }
  TStintsRowsCache Cache;
  // Car 6's running stint: its end as the read gives it (-1 none).
  const auto RunningEnd = [&] {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    for (const TStintsRow& R : Cache.Read(*SessionDatabase, {"5", "6"}, false, true))
      if (R.Number == "6" && R.DriverName == "B") return R.EndTime.value_or(-1);
    // A value of its own for a missing row, so that it cannot be mistaken for the -1 of a stint
    // without an end.
    return int64_t{-2};
  };
  EXPECT_EQ(RunningEnd(), -1);
  EXPECT_EQ(RunningEnd(), -1);
  // Two calls but one read: with nothing written in between, the second answer comes from the kept
  // rows.
  EXPECT_EQ(Cache.Reads(), 1u);
  // A pit stop of car 6 writes the table: the next read sees it.
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    // Ending the stint changes the stored row, which is what makes the kept rows out of date. The
    // next call must then return the new end of three hours and raise the read count to 2.
    EndStint(LiveCompetitors[static_cast<size_t>(FindCompetitor("6"))], 3 * kTableHour, 40);
  }
  EXPECT_EQ(RunningEnd(), 3 * kTableHour);
  EXPECT_EQ(Cache.Reads(), 2u);
}

TEST_F(StintsTest, StintColumnsGrowToTheMostStintsInOneRefresh) {
  OpenEmptyDatabase();
  // Five stints of one hour with an hour's break after each finished one; the last starts at 8 h
  // and is still running.
  DriveCar("901", {{"A", 0, kTableHour},
                   {"A", 2 * kTableHour, 3 * kTableHour},
                   {"A", 4 * kTableHour, 5 * kTableHour},
                   {"A", 6 * kTableHour, 7 * kTableHour},
                   {"A", 8 * kTableHour, -1}});
  for (const bool Reverse : {true, false}) {
    SCOPED_TRACE(Reverse ? "latest first" : "first first");
    TDriveTimesWalk W;
    W.Reverse = Reverse;
    // At nine hours the running stint has lasted one hour, which with the four finished ones makes
    // the expected total of five.
    W.ElapsedSeconds = 9 * 3600;
    // A new table for each direction, so that growth starts from one stint both times and goes to
    // five in a single refresh.
    TDriveTimesTable Table(2);
    ASSERT_EQ(Table.MaxStintID, 1);
    int32_t MaxTime = 0, MinTime = 0;
    const TDriveTimesResult R = RefreshDriveTimes(Table, StintsTableRows({"901"}, W), W, {}, MaxTime, MinTime);
    EXPECT_TRUE(R.Grew);
    EXPECT_EQ(Table.MaxStintID, 5);
    EXPECT_EQ(StintColumns(Table), 10u);
    const auto Row = StintsTableContent(Table, false).at("A");
    // Latest first puts the stint begun at 8 h into the first pair of columns and the one begun at
    // 0 into the fifth; otherwise it is the other way round.
    EXPECT_DOUBLE_EQ(Row.at("Stint_1_In").AsFloat(), Reverse ? 8 * 3600 : 0);
    EXPECT_DOUBLE_EQ(Row.at("Stint_5_In").AsFloat(), Reverse ? 0 : 8 * 3600);
    // The running stint has no end: its column keeps -1.
    EXPECT_DOUBLE_EQ(Row.at(Reverse ? "Stint_1_Out" : "Stint_5_Out").AsFloat(), -1);
    EXPECT_EQ(Row.at("Status").AsString(), "RUNNING");
    EXPECT_DOUBLE_EQ(Row.at("TotalTime").AsFloat(), 5 * 3600);
  }
}

TEST_F(StintsTest, OnlyShownRatingsAreReportedAndAFailedLookupEndsTheRefresh) {
  OpenEmptyDatabase();
  DriveCar("901", {{"Gold Driver", 0, kTableHour}, {"Silver Driver", kTableHour, 2 * kTableHour}});
  DriveCar("902", {{"Other", 0, kTableHour}});
  TDriveTimesWalk W;
  // One read serves all cases, because ShowAllCars, the option changed in the loop, plays no part
  // in reading the rows.
  const auto Rows = StintsTableRows({"901", "902"}, W);
  struct Case {
    const char* Name;
    bool ShowAll;
    bool Throws;
    std::set<std::string> Drivers;
    const char* Caption;
  };
  const Case Cases[] = {
      {"silver unchecked", false, false, {"Gold Driver", "Other"}, ""},
      {"every car shown", true, false, {"Gold Driver", "Silver Driver", "Other"}, ""},
      {"the lookup fails", false, true, {}, kRefreshErrorCaption},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    TDriveTimesLookup L;
    std::vector<std::string> Asked;
    L.Car = [&](const std::string& Number, const std::string& Driver) {
      // The exception is expected to be caught inside RefreshDriveTimes, which reports it through
      // the result's caption; the test itself catches nothing.
      if (C.Throws) throw std::runtime_error("no car");
      Asked.push_back(Number);
      TDriverCar Car;
      // The rating is the driver's first word, so "Silver Driver" is rated Silver. "Other" has no
      // blank, find returns npos, and the whole name is taken.
      Car.Rating = Driver.substr(0, Driver.find(' '));
      // Limits of two hours and thirty minutes in milliseconds, given for car 901 only; car 902
      // returns none and must not wipe them out.
      if (Number == "901") Car.Limits = std::make_pair(int32_t{7200000}, int32_t{1800000});
      return Car;
    };
    L.RatingShown = [](const std::string& Rating) { return Rating != "Silver"; };
    W.ShowAllCars = C.ShowAll;
    TDriveTimesTable Table(3);
    // Starting values that differ from the car's limits, so the checks below show that the refresh
    // has written both.
    int32_t MaxTime = 5, MinTime = 6;
    const TDriveTimesResult R = RefreshDriveTimes(Table, Rows, W, L, MaxTime, MinTime);
    EXPECT_EQ(R.Caption, C.Caption);
    std::set<std::string> Drivers;
    for (const auto& [Key, Row] : StintsTableContent(Table, false)) Drivers.insert(Key);
    EXPECT_EQ(Drivers, C.Drivers);
    // A failed lookup leaves no rows, so the limits and cell values below have nothing to be
    // checked against.
    if (C.Throws) continue;
    // The limits of the last driver's car with a class stay with the window.
    EXPECT_EQ(MaxTime, 7200000);
    EXPECT_EQ(MinTime, 1800000);
    const auto Content = StintsTableContent(Table, false);
    // Two hours allowed less one hour driven leaves 3600 s.
    EXPECT_DOUBLE_EQ(Content.at("Gold Driver").at("TimeToMax").AsFloat(), 3600);
    EXPECT_EQ(Content.at("Gold Driver").at("Rating").AsString(), "Gold");
    // Silver is the longest rating by characters, but it counts only when its driver is reported;
    // otherwise Other, with five, is longer than Gold.
    EXPECT_EQ(Table.LongestRating, C.ShowAll ? "Silver" : "Other");
  }
}

TEST_F(StintsTest, FilterNinetyPercentKeepsTheCarsDrivenMostOfTheRace) {
  OpenEmptyDatabase();
  // Car 1 is driven for 4 h + 3 h 30 = 7 h 30. Multiplying by 15 before halving keeps the half
  // hour in integer arithmetic.
  DriveCar("1", {{"A", 0, 4 * kTableHour}, {"B", 4 * kTableHour, 15 * kTableHour / 2}});
  // Here 220 minutes are 3 h 40, so car 2 reaches 7 h 40, ten minutes more than car 1 and just
  // enough to fall on the other side of the limit.
  DriveCar("2", {{"C", 0, 4 * kTableHour}, {"D", 4 * kTableHour, 4 * kTableHour + 220 * 60000}});
  TDriveTimesWalk W;
  W.ElapsedSeconds = 10 * 3600;
  W.SessionSeconds = 24 * 3600;
  TDriveTimesTable Table(4);
  int32_t MaxTime = 0, MinTime = 0;
  RefreshDriveTimes(Table, StintsTableRows({"1", "2"}, W), W, {}, MaxTime, MinTime);
  // 10 h - 7 h 30 = 2 h 30 is more than a tenth of 24 h; 10 h - 7 h 40 is not.
  EXPECT_EQ(CarsDrivenNinetyPercent(*Table.Table(), {"1", "2"}, 10 * 3600, 24 * 3600), std::vector<std::string>{"2"});
  // An hour earlier the gaps are 1 h 30 and 1 h 20, both within the 2 h 24 that are a tenth of the
  // session, so both cars stay. They come back in the order in which they were passed in, not
  // sorted by number.
  EXPECT_EQ(CarsDrivenNinetyPercent(*Table.Table(), {"2", "1"}, 9 * 3600, 24 * 3600),
            (std::vector<std::string>{"2", "1"}));
}

}  // namespace
