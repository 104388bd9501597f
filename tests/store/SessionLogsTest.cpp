// The model's section, stint, pass and flag logs on a real session database
// file, as the store opens it.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "ConnectedStore.h"
#include "model/CompetitorRecords.h"
#include "model/SessionFixture.h"
#include "model/FeedBuffer.h"
#include "model/FlagPeriods.h"
#include "model/LapRecords.h"
#include "model/LineRanking.h"
#include "model/LiveCars.h"
#include "model/LiveFlags.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "model/Passes.h"
#include "model/SectionTimes.h"
#include "platform/db/DbQuery.h"
#include "store/SessionDatabase.h"

namespace {

// Gives each test a real session database in a temporary directory of its own, on top of the
// in-memory model that SessionFixture prepares. Tests either run model code and read the log back
// with Rows, or seed the crossing log with AddCrossingRow and then run model code that reads it.
// The process id and test name in the directory name keep parallel runs apart.
class SectionsDatabaseTest : public SessionFixture {
 protected:
  void SetUp() override {
    SessionFixture::SetUp();
    dir_ = std::filesystem::temp_directory_path() / ("korvane_sections_" + std::to_string(::getpid()) + "_" +
                                                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears anything left under the same name, so the database starts out without rows from an
    // earlier run.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    DatabasesFolder = dir_.string() + "/";
    SettingsBase = dir_.string() + "/Korvane";
    OpenSessionDatabase("session.abs", true);
    // The log tables are global pointers that the helpers dereference unchecked, so a failed open
    // has to stop the test here.
    ASSERT_NE(SectionLogTable, nullptr);
    ASSERT_NE(LineCrossingLogTable, nullptr);
    LiveSession.SessionCode = "R1";
  }

  void TearDown() override {
    // The database is closed before its directory is deleted, so no open file is removed.
    CloseSessionDatabase();
    std::filesystem::remove_all(dir_);
    SessionFixture::TearDown();
  }

  // Puts a row straight into the crossing log without going through the model, so a test can
  // choose lap, flag and times freely. The session code comes from LiveSession, so it must be set
  // beforehand, as SetUp does.
  void AddCrossingRow(const std::string& number, int32_t lap, const std::string& line, int64_t elapsed,
                      const std::string& flag, int32_t timeToLine = 0) {
    DbTable& t = *LineCrossingLogTable;
    t.Insert();
    t.Set("SessionCode", LiveSession.SessionCode);
    t.Set("Number", number);
    t.Set("Lap", lap);
    t.Set("TimeLine", line);
    t.Set("ElapsedTime", elapsed);
    t.Set("TrackStatus", flag);
    t.Set("TimeToLine", timeToLine);
    t.Post();
  }

  // Reads the whole result into memory. Fields follow the order of the SELECT list, which is what
  // the numeric indexes in the tests refer to. An empty result gives an empty vector.
  std::vector<std::vector<DbValue>> Rows(const std::string& sql) {
    DbQuery q(SessionDatabase, sql);
    q.Open();
    std::vector<std::vector<DbValue>> rows;
    for (q.First(); !q.Eof(); q.Next()) {
      std::vector<DbValue> row;
      for (int i = 0; i < q.FieldCount(); ++i) row.push_back(q.Field(i));
      rows.push_back(row);
    }
    return rows;
  }

  std::filesystem::path dir_;
};

TEST_F(SectionsDatabaseTest, FinishedSectionsAreLogged) {
  MakeTrack({"T9", "T1"}, {{"S9", "T9", "T1"}}, "T1");
  LiveSession.StartTime = 86000000;  // the session began at 23:53:20
  TCompetitorInfo& car = AddCar("7");
  car.DriverName = "A. Driver";
  car.TransponderID = 4711;
  car.LapStatus = "T";
  // The section straddles midnight: it starts at 23:59:59, 399000 ms into the session, and ends
  // one second into the next day at 401000 ms.
  TCrossingInfo start = Crossing("T9", 86399000, 399000);
  TCrossingInfo end = Crossing("T1", 1000, 401000);
  // Prior car and gap are set on the closing crossing only, so the logged values must come from
  // there.
  end.PriorCar = "12";
  end.GapOnTrack = 850;
  ProcessSectionTime(car, start);
  ProcessSectionTime(car, end);
  const auto rows = Rows(
      "SELECT SessionCode, Number, Driver, TransponderID, Section, ElapsedTime, TOD, SectionTime, Lap, Status, "
      "TrackStatus, GapOnTrack, PriorCar, LapStatus FROM SectionLog");
  ASSERT_EQ(rows.size(), 1u);
  const auto& r = rows[0];
  EXPECT_EQ(r[0].AsString(), "R1");
  EXPECT_EQ(r[1].AsString(), "7");
  EXPECT_EQ(r[2].AsString(), "A. Driver");
  EXPECT_EQ(r[3].AsInt64(), 4711);
  EXPECT_EQ(r[4].AsString(), "S9");
  // Comes to 401000, the elapsed time of the closing crossing; without the added day it would be
  // negative.
  EXPECT_EQ(r[5].AsInt64(), 1000 - 86000000 + 86400000);  // past midnight
  EXPECT_EQ(r[6].AsInt64(), 1000);
  EXPECT_EQ(r[7].AsInt64(), 2000);
  EXPECT_EQ(r[8].AsInt64(), 1);
  EXPECT_EQ(r[9].AsString(), "T");
  EXPECT_EQ(r[10].AsString(), "G");
  EXPECT_EQ(r[11].AsInt64(), 850);
  EXPECT_EQ(r[12].AsString(), "12");
  EXPECT_EQ(r[13].AsString(), "T");
}

TEST_F(SectionsDatabaseTest, NoRowsWhileDatabaseWritingIsOff) {
  MakeTrack({"T1", "T2"}, {{"S1", "T1", "T2"}}, "T1");
  TCompetitorInfo& car = AddCar("7");
  WriteToDatabase = 0;
  ProcessSectionTime(car, Crossing("T1", 10000, 10000));
  ProcessSectionTime(car, Crossing("T2", 20000, 20000));
  // The model still gets its section time, 20000 - 10000, although no row is written.
  EXPECT_EQ(SectionTimeOf(car, 1, 0), 10000);
  EXPECT_TRUE(Rows("SELECT * FROM SectionLog").empty());
}

TEST_F(SectionsDatabaseTest, LateStartRowTakesTimeOfDayInTimeUnits) {
  MakeTrack({"T1", "T2"}, {{"S1", "T1", "T2"}}, "T1");
  LiveSession.StartDateTime = 46000.5;  // noon
  TCompetitorInfo& car = AddCar("7");
  car.CurrentLap = 0;
  // Held in seconds, while the crossings carry milliseconds: 43230.25 here matches 43230250 in the
  // start crossing below.
  car.Live.LastLineTime = 43230.25;  // seconds of the day of the car's last crossing
  ProcessSectionTime(car, Crossing("T2", 43240000, 40000, "G", 0));
  EXPECT_TRUE(Rows("SELECT * FROM SectionLog").empty());  // no start known: nothing to log yet
  // The start arrives after the end. Only now can the section be closed, and the one row expected
  // is written on this call.
  TCrossingInfo start = Crossing("T1", 43230250, 30250, "G", 0);
  start.CrossingDateTime = 46000.5 + 30.25 / 86400.0;
  ProcessSectionTime(car, start);
  const auto rows = Rows("SELECT SectionTime, TOD, ElapsedTime, Lap FROM SectionLog");
  ASSERT_EQ(rows.size(), 1u);
  // 43240000 - 43230250, the time between the two crossings.
  EXPECT_EQ(rows[0][0].AsInt64(), 9750);
  EXPECT_EQ(rows[0][1].AsInt64(), 43230250);
  // 30.25 seconds as a fraction of a day is not exact in a double, so a value worked out from the
  // date-times may be a millisecond off.
  EXPECT_NEAR(static_cast<double>(rows[0][2].AsInt64()), 30250.0, 1.0);
  EXPECT_EQ(rows[0][3].AsInt64(), 0);
}

// Runs the same flag periods twice, first with database writing off and then on, to separate the
// effect on the model from the effect on the stored rows.
TEST_F(SectionsDatabaseTest, FlagPeriodsRewriteTheCrossingLog) {
  const struct {
    int64_t Elapsed;
    const char* Before;
    const char* After;
  } rows[] = {
      {0, "U", "U"},                         // no elapsed time: left alone
      {5000, "K", "K"},                      // before the first period
      {10000, "Y", "G"},                     // exactly at the start of the green
      {59999, "G", "G"}, {60000, "G", "S"},  // "SC" is stored as its first letter
      {90000, "G", "Y"},
  };
  for (const auto& r : rows) AddCrossingRow("7", 1, "T1", r.Elapsed, r.Before);
  // A period runs from its own start up to the start of the next, so 59999 is still green and
  // 60000 already belongs to "SC". The last one is open-ended.
  for (const auto& [flag, start] :
       std::vector<std::pair<const char*, int32_t>>{{"G", 10000}, {"SC", 60000}, {"Y", 90000}}) {
    TFlagInfo p;
    p.TrackStatus = flag;
    p.ElapsedTime = start;
    FlagPeriods.push_back(p);
  }
  TCompetitorInfo& car = AddCar("7");
  car.LapTimes.resize(2);
  // Falls between 60000 and 90000, inside the "SC" period.
  car.LapTimes[1].ElapsedTime = 70000;
  car.LapTimes[1].Rank = 1;

  WriteToDatabase = 0;
  ApplyFlagPeriods();
  EXPECT_EQ(car.LapTimes[1].TrackStatus, "SC");  // the model is stamped whole
  // Ordering by IDX returns the rows as they were inserted, so row i can be compared with rows[i].
  auto stored = Rows("SELECT TrackStatus FROM LineCrossingLog ORDER BY IDX");
  for (size_t i = 0; i < stored.size(); ++i) EXPECT_EQ(stored[i][0].AsString(), rows[i].Before) << i;

  WriteToDatabase = 1;
  ApplyFlagPeriods();
  stored = Rows("SELECT TrackStatus FROM LineCrossingLog ORDER BY IDX");
  ASSERT_EQ(stored.size(), std::size(rows));
  for (size_t i = 0; i < stored.size(); ++i) EXPECT_EQ(stored[i][0].AsString(), rows[i].After) << i;
}

TEST_F(SectionsDatabaseTest, PassesFromTheStoredLog) {
  MakeTrack({"T1", "T2"}, {{"S1", "T1", "T2"}}, "T1");
  for (const char* n : {"1", "2", "3"}) {
    TCompetitorInfo& car = AddCar(n);
    // Laps are indexed by number, so three entries are needed to reach lap 2.
    car.LapTimes.resize(3);
    car.CurrentLap = 2;
  }
  AddCrossingRow("1", 2, "T1", 10000, "G");
  AddCrossingRow("1", 2, "T2", 20000, "G");
  // Car 2 is 2000 behind car 1 at T1 and 2000 ahead at T2, which makes one pass inside S1. Car 3
  // gains in the same way, but its yellow crossings keep it from counting.
  AddCrossingRow("2", 2, "T1", 12000, "G");  // passes car 1
  AddCrossingRow("2", 2, "T2", 18000, "G");
  AddCrossingRow("3", 2, "T1", 13000, "Y");  // passes it under yellow
  AddCrossingRow("3", 2, "T2", 19000, "Y");
  UpdatePasses(LiveCompetitors[0], 10000, "T1", 20000, "T2");
  EXPECT_EQ(LiveCompetitors[1].LapTimes[2].Passes, 1);
  EXPECT_EQ(LiveCompetitors[2].LapTimes[2].Passes, 0);
  EXPECT_EQ(LiveCompetitors[0].LapTimes[2].PassedCount, 1);
  ASSERT_EQ(LiveCompetitors[1].LapTimes[2].Sections.size(), 1u);
  EXPECT_EQ(LiveCompetitors[1].LapTimes[2].Sections[0].Passes, 1);

  // The recalculation reads the same log once and counts the same.
  LiveCompetitors[0].LapTimes[2].Crossings.resize(2);
  LiveCompetitors[0].LapTimes[2].Crossings[0] = Crossing("T1", 10000, 10000, "G", 2);
  LiveCompetitors[0].LapTimes[2].Crossings[1] = Crossing("T2", 20000, 20000, "G", 2);
  const auto log = ReadPassCrossings();
  // Two lines for each of three cars; the yellow rows are read too and are left out only in the
  // counting.
  EXPECT_EQ(log.size(), 6u);
  RecalculatePasses();
  // Still 1 and not 2: the recalculation replaces the earlier counts instead of adding to them.
  EXPECT_EQ(LiveCompetitors[1].LapTimes[2].Passes, 1);
  EXPECT_EQ(LiveCompetitors[0].LapTimes[2].PassedCount, 1);
}

// Ranks a car by TimeToLine among the rows for the same line, lap and flag. Car 7's 20700 is
// behind 20100 and 20500, hence third; by elapsed time it would be second. The quicker times of
// cars 8 and 9 would make it fifth if flag or lap were ignored.
TEST_F(SectionsDatabaseTest, OvalQualifyingRankAtTheLine) {
  MakeTrack({"SF", "T1"}, {{"S1", "SF", "T1"}}, "SF");
  TrackData.OvalTrack = true;
  LiveSession.RunType = "Q";
  LiveSession.TrackStatus = "G";
  LiveSession.QRollingLaps = 2;
  TCompetitorInfo& car = AddCar("7");
  car.Laps = 1;
  car.CurrentLap = 2;
  car.Live.LastLineName = "T1";
  car.Live.LastTimeLine = 1;
  AddCrossingRow("5", 2, "T1", 1000, "G", 20500);
  AddCrossingRow("7", 2, "T1", 1100, "G", 20700);
  AddCrossingRow("6", 2, "T1", 1200, "G", 20100);
  AddCrossingRow("8", 2, "T1", 1300, "Y", 19000);  // another flag
  AddCrossingRow("9", 1, "T1", 900, "G", 18000);   // another lap
  LineCrossingRanking(car);
  EXPECT_EQ(car.PPlusBase, 3);
  // No row carries this number, so there is no time to rank and the result is -1.
  car.Number = "4";
  LineCrossingRanking(car);
  EXPECT_EQ(car.PPlusBase, -1);
}

}  // namespace
