/*
 * Checks how a car's stints are computed in memory and mirrored to the Stints table. The first
 * tests run ComputeStints on hand-made lap lists and need no database. The rest use a fixture that
 * opens a session database, drive one car through StartStint, UpdateStint and EndStint, and
 * compare the model's stints with the rows read back by SQL. The two sides are changed separately
 * in several tests, so the order of model edits and calls decides what is being proved. A stint
 * with a zero end time counts as running, and its row has null end columns.
 */
#include "store/Stints.h"

#include <functional>

#include "model/CompetitorRecords.h"
#include "model/LapRecords.h"
#include "model/LiveCars.h"
#include "model/LiveSessionRecord.h"
#include "store/SessionStoreFixture.h"

namespace {

struct LapSpec {
  // Milliseconds, while the stint figures come out in seconds: 80000 here is 80.0 in a stint.
  int64_t time;
  const char* flag;
  // "P" marks a pit lap; the other laps here carry "T".
  const char* status;
};

// Builds a car whose LapTimes index equals the lap number. Slot 0 holds the start, so the first
// spec lands in slot 1, and three specs give Laps 3 and CurrentLap 4.
TCompetitorInfo CarWithLaps(const std::vector<LapSpec>& laps) {
  TCompetitorInfo car;
  car.Number = "12";
  car.TransponderID = 1200;
  car.DriverName = "A. Driver";
  car.ClassName = "GTP";
  car.Rank = 3;
  car.Status = "Active";
  car.TrackStatus = "G";
  car.StintMark = -1;
  car.LapTimes.resize(1);
  car.LapTimes[0].TrackStatus = "U";  // the start
  for (const auto& spec : laps) {
    TLapTimes lap;
    lap.Lap = static_cast<int32_t>(car.LapTimes.size());
    lap.LapTime = spec.time;
    lap.TrackStatus = spec.flag;
    lap.LapStatus = spec.status;
    car.LapTimes.push_back(lap);
  }
  car.Laps = static_cast<int32_t>(laps.size());
  car.CurrentLap = car.Laps + 1;
  return car;
}

// In the second case lap 1 is green because it follows the "U" of slot 0, lap 2 is yellow, lap 3
// is green by flag but counts as yellow because lap 2 was, and lap 4 is green. Green time is (80 +
// 84) / 2 = 82, yellow (100 + 82) / 2 = 91, and the average 346 / 4 = 86.5.
TEST(ComputeStints, LapsAreClassifiedByFlagAndPitStatus) {
  // The average covers pit laps, the green time does not. In the pit case all four laps count as
  // green and average 371 / 4 = 92.75, but the 120 s pit lap and the 90 s lap after it stay out of
  // the green time, (80 + 81) / 2 = 80.5.
  struct Case {
    const char* name;
    std::vector<LapSpec> laps;
    int32_t startLap, endLap;
    int32_t green, yellow, fastLap;
    double average, greenTime, yellowTime, fastTime;
  } cases[] = {
      {"all yellow", {{90000, "Y", "T"}, {92000, "Y", "T"}, {0, "Y", "T"}}, 1, 3, 0, 2, 1, 91.0, 0.0, 91.0, 90.0},
      {"green after yellow is yellow, after U green",
       {{80000, "G", "T"}, {100000, "Y", "T"}, {82000, "G", "T"}, {84000, "G", "T"}},
       1,
       4,
       2,
       2,
       1,
       86.5,
       82.0,
       91.0,
       80.0},
      {"pit lap and the lap after count as green without time",
       {{80000, "G", "T"}, {120000, "G", "P"}, {90000, "GREEN", "T"}, {81000, "G", "T"}},
       1,
       4,
       4,
       0,
       1,
       92.75,
       80.5,
       0.0,
       80.0},
      {"equal fastest laps: the first wins",
       {{85000, "G", "T"}, {85000, "G", "T"}},
       1,
       2,
       2,
       0,
       1,
       85.0,
       85.0,
       0.0,
       85.0},
      {"laps beyond the list are skipped", {{85000, "G", "T"}}, 1, 5, 1, 0, 1, 85.0, 85.0, 0.0, 85.0},
  };
  // A lap without a time counts nowhere: the all-yellow case spans three laps but expects two
  // yellow ones, averaging (90 + 92) / 2 = 91.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TCompetitorInfo car = CarWithLaps(c.laps);
    TStint stint;
    stint.StartLap = c.startLap;
    stint.EndLap = c.endLap;
    // A non-zero end time makes the stint a closed one, so its own EndLap bounds the scan. Left at
    // zero it would be taken as running.
    stint.EndTime = 1;
    car.Stints = {stint};
    ComputeStints(car);
    const TStint& s = car.Stints[0];
    EXPECT_EQ(s.GreenLaps, c.green);
    EXPECT_EQ(s.YellowLaps, c.yellow);
    EXPECT_EQ(s.FastLap, c.fastLap);
    EXPECT_NEAR(s.AverageLapTime, c.average, 0.001);
    EXPECT_NEAR(s.GreenLapTime, c.greenTime, 0.001);
    EXPECT_NEAR(s.YellowLapTime, c.yellowTime, 0.001);
    EXPECT_NEAR(s.FastLapTime, c.fastTime, 0.001);
  }
}

TEST(ComputeStints, OneLapStintHasNoFiguresButARunningStintIsScannedToTheLapCount) {
  TCompetitorInfo car = CarWithLaps({{80000, "G", "T"}, {81000, "G", "T"}, {79000, "G", "T"}});
  TStint closed;
  closed.StartLap = 2;
  closed.EndLap = 2;
  closed.EndTime = 5;
  closed.AverageLapTime = 77.0;  // kept when nothing counts
  TStint running;
  // EndLap and EndTime stay at their defaults, so the scan runs on to car.Laps, which is 3. Laps 2
  // and 3 count, and lap 3 is the fastest at 79 s.
  running.StartLap = 2;
  car.Stints = {closed, running};
  ComputeStints(car);
  EXPECT_EQ(car.Stints[0].GreenLaps, 0);
  EXPECT_EQ(car.Stints[0].FastLap, 0);
  // The search for the fastest lap starts from the largest 32-bit value, 2147483647 ms, and that
  // shows through in seconds when no lap counts.
  EXPECT_DOUBLE_EQ(car.Stints[0].FastLapTime, 2147483.647);
  EXPECT_DOUBLE_EQ(car.Stints[0].AverageLapTime, 77.0);
  EXPECT_EQ(car.Stints[1].GreenLaps, 2);
  EXPECT_EQ(car.Stints[1].FastLap, 3);
  TCompetitorInfo none = CarWithLaps({});
  ComputeStints(none);  // no stints: nothing to do
  EXPECT_TRUE(none.Stints.empty());
}

struct Row {
  std::string number;
  int32_t startLap;
  // Kept as a DbValue, like the end time, so a test can tell a null end from a stored zero.
  DbValue endLap;
  DbValue endTime;
  std::string status;
  std::string driver;
};

class StintTable : public SessionStoreFixture {
 protected:
  void SetUp() override {
    SessionStoreFixture::SetUp();
    OpenSessionDatabase("stints.abs", true);
    LiveSession.SessionCode = "R1";
    // A date counted in days, so elapsed milliseconds become a time of day by dividing by 1000 and
    // then by 86400.
    LiveSession.StartDateTime = 46000.5;
    car = CarWithLaps({{80000, "G", "T"}, {81000, "G", "T"}, {82000, "G", "T"}});
  }
  // Reads the table through a query of its own, so the tests see what was stored and not what the
  // model holds. Ordering by IDX lets them address rows by position.
  std::vector<Row> Rows() {
    DbQuery query(SessionDatabase, "SELECT * FROM Stints ORDER BY IDX");
    query.Open();
    std::vector<Row> rows;
    for (; !query.Eof(); query.Next())
      rows.push_back({query.FieldByName("Number").AsString(), query.FieldByName("StartLap").AsInt32(),
                      query.FieldByName("EndLap"), query.FieldByName("EndTime"), query.FieldByName("Status").AsString(),
                      query.FieldByName("DriverName").AsString()});
    return rows;
  }
  TCompetitorInfo car;
};

TEST_F(StintTable, FirstStartPitStopAndNextStint) {
  car.Live.LastLineElapsed = 1500;
  StartStint(car);  // no stint yet: the first one starts at 0 on lap 1
  ASSERT_EQ(car.Stints.size(), 1u);
  EXPECT_EQ(car.Stints[0].StartTime, 0);
  EXPECT_EQ(car.Stints[0].StartLap, 1);
  EXPECT_DOUBLE_EQ(car.Stints[0].StartTOD, 46000.5);
  EXPECT_EQ(car.Stints[0].DriverName, "A. Driver");
  EXPECT_EQ(car.Stints[0].Status, "RUNNING");
  auto rows = Rows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].status, "RUNNING");
  EXPECT_TRUE(rows[0].endLap.IsNull());

  car.Live.LastLineElapsed = 243000;
  // Set before the stint ends, because EndStint gives the closing stint the tires the car has at
  // that moment.
  car.TireType = "Hard";
  // One call closes the running stint and opens the next at the same time and lap. The result is
  // the index of the new stint, and the last argument becomes its start rank.
  int32_t index = EndStint(car, 243000, 3, -1.0, 2);
  EXPECT_EQ(index, 1);
  ASSERT_EQ(car.Stints.size(), 2u);
  EXPECT_EQ(car.Stints[0].EndLap, 3);
  EXPECT_EQ(car.Stints[0].EndTime, 243000);
  EXPECT_EQ(car.Stints[0].Tires, "Hard");
  EXPECT_EQ(car.Stints[0].Status, "COMPLETED");
  EXPECT_EQ(car.Stints[1].Status, "RUNNING");
  EXPECT_EQ(car.Stints[1].StartLap, 3);
  EXPECT_EQ(car.Stints[1].StartTime, 243000);
  EXPECT_EQ(car.Stints[1].StartRank, 2);
  // 243000 ms are 243 s, or 0.0028125 of a day after the session start.
  EXPECT_NEAR(car.Stints[1].StartTOD, 46000.5 + 243.0 / 86400.0, 1e-9);
  EXPECT_EQ(car.StintMark, 243000);
  rows = Rows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].status, "COMPLETED");
  EXPECT_EQ(rows[0].endLap.AsInt32(), 3);
  EXPECT_EQ(rows[1].status, "RUNNING");
  EXPECT_EQ(rows[1].startLap, 3);
}

// A running row whose stint the model closed already ends where the model's
// stint ends; a running row of no closed stint ends at the new start.
TEST_F(StintTable, EndStintClosesARunningRowItselfAsComplete) {
  struct Case {
    const char* name;
    int32_t modelEnd;  // 0: the model's stint still runs
    int32_t rowEnd;
  } cases[] = {
      {"the model's stint ended at pit-in", 120000, 120000},
      {"the model's stint still runs", 0, 125000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TStint stint;
    stint.StartLap = 1;
    car.Stints = {stint};
    LiveCompetitors = {car};
    // Writes the row while the stint still runs, and leaves just this car's one row, so both
    // passes can expect two rows after EndStint.
    RebuildStintsTable(true);
    // Changed after the rebuild on purpose: the model's stint may now be closed while its row is
    // still running, which is the mismatch EndStint has to settle.
    car.Stints[0].EndTime = c.modelEnd;
    car.Stints[0].EndLap = c.modelEnd > 0 ? 2 : 0;
    EndStint(car, 125000, 2, -1.0, -1);
    auto rows = Rows();
    ASSERT_EQ(rows.size(), 2u);
    // The status tells which path closed the row: COMPLETE when the model's stint had already
    // ended, at 120000, and COMPLETED when EndStint ended it at 125000.
    EXPECT_EQ(rows[0].status, c.modelEnd > 0 ? "COMPLETE" : "COMPLETED");
    EXPECT_EQ(rows[0].endLap.AsInt32(), 2);
    EXPECT_EQ(rows[0].endTime.AsInt32(), c.rowEnd);
    EXPECT_EQ(rows[1].status, "RUNNING");
  }
}

// A stop: the stint ends at pit-in, the car crosses the control line in the
// pit lane (the running stint is restated) and leaves at pit-out. The row of
// the first stint keeps the pit-in end, as the model's stint does.
TEST_F(StintTable, AStintEndedAtPitInKeepsThatEndInItsRow) {
  StartStint(car);
  car.Live.LastLineElapsed = 240000;
  UpdateStint(car, 240000, 3, -1.0, -1, -1);  // pit-in
  car.Live.LastLineElapsed = 262000;
  // The model's stint has its end time already, so this restatement must not reopen the row. A row
  // set back to running here would lose the pit-in time 240000.
  StartStint(car);  // the control line in the pit lane
  auto rows = Rows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].status, "COMPLETED");
  EXPECT_EQ(rows[0].endTime.AsInt32(), 240000);
  car.Live.LastLineElapsed = 310000;
  // Pit-out opens the second stint on lap 3 but leaves the first one's end at 240000 instead of
  // moving it to 310000.
  EndStint(car, 310000, 3, -1.0, -1);  // pit-out
  ASSERT_EQ(car.Stints.size(), 2u);
  EXPECT_EQ(car.Stints[0].EndTime, 240000);
  rows = Rows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].endTime.AsInt32(), 240000);
  EXPECT_EQ(rows[0].endLap.AsInt32(), 3);
  EXPECT_EQ(rows[1].status, "RUNNING");
  EXPECT_EQ(rows[1].startLap, 3);
}

TEST_F(StintTable, EndingAfterTheScheduledSessionLengthIsClipped) {
  // The duration is in seconds and the elapsed times in milliseconds, so the limit is 3600000 and
  // the end at 3700000 is cut back by 100 s. The time of day follows the clipped value.
  LiveSession.SessionDuration = 3600;
  StartStint(car);
  UpdateStint(car, 3700000, 3, -1.0, -1, -1);
  EXPECT_EQ(car.Stints[0].EndTime, 3600000);
  EXPECT_NEAR(car.Stints[0].EndTOD, 46000.5 + 3600.0 / 86400.0, 1e-9);
  auto rows = Rows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].endTime.AsInt32(), 3600000);
  EXPECT_EQ(rows[0].status, "COMPLETED");
  // A later update replaces an end already recorded, even with an earlier one.
  UpdateStint(car, 1800000, 2, -1.0, -1, -1);  // inside the session: kept
  EXPECT_EQ(car.Stints[0].EndTime, 1800000);
}

TEST_F(StintTable, EndBeforeTheStartRecordsNoEnd) {
  StartStint(car);
  // Moves the start in the model alone, so the end at 40000 given below lies before it and is
  // refused. The row stays running with a null end.
  car.Stints[0].StartTime = 50000;
  car.Stints[0].StartLap = 5;
  // An end before the start (the stint before's stop, fed again after
  // Restore Session) leaves the stint as it stands, its start lap too.
  UpdateStint(car, 40000, 3, -1.0, -1, -1);
  EXPECT_EQ(car.Stints[0].StartLap, 5);
  EXPECT_EQ(car.Stints[0].EndTime, 0);
  EXPECT_EQ(car.Stints[0].EndLap, 0);
  auto rows = Rows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_TRUE(rows[0].endLap.IsNull());
  EXPECT_EQ(rows[0].status, "RUNNING");
}

TEST_F(StintTable, EndStintOnLapZeroAddsNothingToACarWithStints) {
  StartStint(car);
  // Lap 0 means no lap is done yet, so a car that already has a stint gets neither a second stint
  // nor a second row.
  EndStint(car, 1000, 0, -1.0, -1);
  EXPECT_EQ(car.Stints.size(), 1u);
  EXPECT_EQ(Rows().size(), 1u);
}

// A name joined with " / " fills an empty driver but does not displace a known one, while a single
// name does replace it. With no name given, the stint takes the car's current driver.
TEST_F(StintTable, CombinedDriverNameNeverReplacesAKnownDriver) {
  struct Case {
    const char* existing;
    const char* given;
    const char* result;
  } cases[] = {
      {"A. Driver", "A. Driver / B. Driver", "A. Driver"},
      {"", "A. Driver / B. Driver", "A. Driver / B. Driver"},
      {"A. Driver", "B. Driver", "B. Driver"},
      {"A. Driver", "", "C. Current"},
  };
  for (const auto& c : cases) {
    // Without this the next StartStint would restate the stint of the case before instead of
    // creating one.
    car.Stints.clear();
    car.DriverName = "C. Current";
    StartStint(car);
    car.Stints[0].DriverName = c.existing;
    StartStint(car, c.given);
    EXPECT_EQ(car.Stints[0].DriverName, c.result) << c.existing << " + " << c.given;
  }
}

TEST_F(StintTable, StartStintReopensAClosedRowButNotUnderTheCheckeredFlag) {
  StartStint(car);
  UpdateStint(car, 200000, 3, -1.0, -1, -1);  // the row is completed
  // Zeroing the end time makes the model's stint running again. StartStint then brings the
  // completed row in line, setting it to RUNNING and both end columns back to null.
  car.Stints[0].EndTime = 0;
  StartStint(car, "", -1, -1, 1);
  auto rows = Rows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].status, "RUNNING");
  EXPECT_TRUE(rows[0].endLap.IsNull());
  EXPECT_TRUE(rows[0].endTime.IsNull());

  TCompetitorInfo finished = car;
  finished.Number = "99";
  finished.Stints.clear();
  // "K" is the checkered flag here. The car gets a new number so its rows can be told apart from
  // those of car 12.
  finished.TrackStatus = "K";
  StartStint(finished);
  ASSERT_EQ(finished.Stints.size(), 1u);  // the model still gets its stint
  // EndStint writes the first row; a second start finds no running row and adds none.
  SessionDatabase->Execute("DELETE FROM Stints WHERE Number = ?1", {"99"});
  StartStint(finished);
  // The row left is car 12's; the restated stint of car 99 did not bring its deleted row back.
  EXPECT_EQ(Rows().size(), 1u);
}

// The model restates a car's running stint at every crossing of the control
// line: a restatement of what the table holds writes nothing, while a change
// of the row by anyone else (a query, another handle, a rolled back drain) is
// not hidden and the stint is written again.
TEST_F(StintTable, RestatedStintWritesNothingUnlessTheRowChangedMeanwhile) {
  struct Case {
    const char* name;
    std::function<void(TCompetitorInfo&)> meanwhile;
    bool writes;
  };
  const Case cases[] = {
      {"nothing changed", [](TCompetitorInfo&) {}, false},
      {"a query renamed the driver",
       [](TCompetitorInfo&) { SessionDatabase->Execute("UPDATE Stints SET DriverName = 'X. Other'"); }, true},
      {"another handle renamed the driver",
       [](TCompetitorInfo&) {
         // A second handle on the same table, so the change bypasses the one the stint code writes
         // through.
         DbTable other(SessionDatabase, "Stints");
         other.Open();
         ASSERT_TRUE(other.Locate("Number", {"12"}));
         other.Edit();
         other.Set("DriverName", "Y. Other");
         other.Post();
       },
       true},
      {"a drain that changed the driver was rolled back",
       [](TCompetitorInfo& c) {
         // Rollback undoes the row but not the model, which keeps "B. Driver". If the stint code
         // trusted its memory of that write, the row would stay with the old name.
         DbTransaction drain(*SessionDatabase);
         c.DriverName = "B. Driver";
         StartStint(c);
         drain.Rollback();
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CloseSessionDatabase();
    ASSERT_TRUE(OpenSessionDatabase("stints.abs", true));
    car = CarWithLaps({{80000, "G", "T"}, {81000, "G", "T"}, {82000, "G", "T"}});
    StartStint(car);
    // The second start restates the stint, so the row and whatever is remembered of it are settled
    // before the change is made.
    StartStint(car);
    c.meanwhile(car);
    DbWriteLog writes;
    // Attached just around the call under test, so the writes made by the setup and by the change
    // are not counted. It is detached again before the local log goes out of scope.
    SessionDatabase->SetWriteLog(&writes);
    StartStint(car);
    SessionDatabase->SetWriteLog(nullptr);
    EXPECT_EQ(writes.Size(), c.writes ? 1u : 0u);
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 1u);
    // Holds in all four cases: where the row was renamed or rolled back, the model's driver wins.
    EXPECT_EQ(rows[0].driver, car.DriverName);
    EXPECT_EQ(rows[0].status, "RUNNING");
    EXPECT_EQ(rows[0].startLap, 1);
  }
}

TEST_F(StintTable, RebuildTwiceKeepsOneRowPerStint) {
  TStint first, second;
  first.StartLap = 1;
  first.EndLap = 3;
  first.EndTime = 240000;
  second.StartLap = 3;
  second.StartTime = 240000;
  car.Stints = {first, second};
  TCompetitorInfo other = car;
  other.Number = "7";
  LiveCompetitors = {car, other};
  RebuildStintsTable(false);
  // A repeat without emptying must find the existing rows: two cars with two stints give 4 rows,
  // not 8.
  RebuildStintsTable(false);
  auto rows = Rows();
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].status, "COMPLETED");
  EXPECT_EQ(rows[1].status, "RUNNING");
  EXPECT_TRUE(rows[1].endLap.IsNull());
  RebuildStintsTable(true);
  EXPECT_EQ(Rows().size(), 4u);
}

TEST_F(StintTable, ClosedTableChangesOnlyTheModel) {
  StintsTable->Close();
  // The car starts without stints and ends with two, so the driver change works on the model
  // although the table cannot be written.
  ApplyDriverChange(car);
  EXPECT_EQ(car.Stints.size(), 2u);
  StintsTable->Open();
  EXPECT_TRUE(Rows().empty());
}

}  // namespace
