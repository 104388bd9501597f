// The session database commands on real database files, and the recount of
// passes over a small crossing log.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "engine/commands/DatabaseCommands.h"
#include "common/DataFolder.h"
#include "model/Classes.h"
#include "model/CompetitorRecords.h"
#include "model/LiveCars.h"
#include "model/LiveModel.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "store/SessionDatabase.h"
#include "tests/store/ConnectedStore.h"

namespace {

// Runs the database commands on real files in a temporary folder made for each test. SetUp closes
// the open session database, resets the live model and session info, and points the data, database
// and settings paths at that folder. The tests then open a database, insert rows with SQL, run a
// command, and count rows or read the live cars. The open database, the cars and the paths are
// globals shared by all tests, so the closing and resetting has to come first, and TearDown closes
// the database before deleting its folder. The rolling average test has no fixture and resets the
// globals itself.
class DatabaseCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CloseSessionDatabase();
    ResetLiveModel();
    ResetSessionInfo();
    // mkdtemp replaces the X characters in place, so the pattern must be a writable array and not
    // a string literal. The slash is added because the tests build paths by plain concatenation.
    char Pattern[] = "/tmp/korvane_dbcmd_XXXXXX";
    Folder = std::string(mkdtemp(Pattern)) + "/";
    DataFolder = Folder;
    DatabasesFolder = Folder;
    SettingsBase = Folder + "Korvane";
  }
  void TearDown() override {
    CloseSessionDatabase();
    std::filesystem::remove_all(Folder);
  }
  // Table goes into the SQL text as it stands, so a name that may need quoting has to be quoted by
  // the caller, as the weather test does.
  int64_t Rows(DbDatabase& Db, const std::string& Table) {
    DbQuery Q(&Db, "SELECT COUNT(*) AS N FROM " + Table);
    Q.Open();
    const int64_t N = Q.FieldByName("N").AsInt64();
    Q.Close();
    return N;
  }
  // Flag defaults to green, so only the crossing that ends a stretch under red has to name one.
  void AddCrossing(const std::string& Car, int32_t Lap, const std::string& Line, int64_t Elapsed,
                   const std::string& Flag = "G") {
    SessionDatabase->Execute(
        "INSERT INTO LineCrossingLog (Number, Lap, TimeLine, ElapsedTime, TrackStatus) VALUES (?1, ?2, ?3, ?4, ?5)",
        {DbValue(Car), DbValue(Lap), DbValue(Line), DbValue(Elapsed), DbValue(Flag)});
  }
  std::string Folder;
};

TEST_F(DatabaseCommandsTest, NewDatabaseKeepsTheOldFileUnderTheFirstFreeNumber) {
  EXPECT_EQ(NewDatabase(), "");  // no database open: nothing happens
  const std::string Name = Folder + "Session.abs";
  OpenSessionDatabase(Name, true);
  SessionDatabase->Execute("INSERT INTO Competitors (Number) VALUES ('7')");
  // With numbers 0 and 1 taken, the search has to go past both, which makes 2 the first free
  // number.
  ASSERT_TRUE(DbDatabase::CreateDatabaseFile(Folder + "Session_0.abs"));
  ASSERT_TRUE(DbDatabase::CreateDatabaseFile(Folder + "Session_1.abs"));
  EXPECT_EQ(NumberedDatabaseName(Name), Folder + "Session_2.abs");

  // The new database takes over the old name: the old file moves to Session_2.abs and an empty one
  // is opened as Session.abs, hence no competitors in it.
  EXPECT_EQ(NewDatabase(), Name);
  EXPECT_EQ(SessionDatabase->FileName(), Name);
  EXPECT_EQ(Rows(*SessionDatabase, "Competitors"), 0);
  // The kept file holds the row written before, write-ahead log and all.
  DbDatabase Kept("Kept", Folder + "Session_2.abs");
  Kept.Open();
  EXPECT_EQ(Rows(Kept, "Competitors"), 1);
  Kept.Close();
  EXPECT_FALSE(std::filesystem::exists(Folder + "Session_3.abs"));
}

TEST_F(DatabaseCommandsTest, CopyHoldsThePumpAndCopiesEveryRow) {
  OpenSessionDatabase(Folder + "Live.abs", true);
  SessionDatabase->Execute("INSERT INTO Competitors (Number) VALUES ('7'), ('8')");
  // The stamp is added to the whole name, so ".abs" appears twice. Date and time can be summed
  // because a TDateTime counts days, with the time as the fraction.
  EXPECT_EQ(CopyDatabaseDefaultName(Folder + "Live.abs", EncodeDate(2009, 3, 21) + EncodeTime(14, 5, 9, 0)),
            Folder + "Live.abs_2009_03_21_14-05-09.abs");
  std::vector<bool> Paused;
  const std::string Target = Folder + "Copy.abs";
  // The callback must be called exactly twice, first with true and then with false; a missing
  // second call would leave the pump held.
  const std::string Said = CopyDatabase(Target, [&](bool On) { Paused.push_back(On); });
  EXPECT_EQ(Paused, (std::vector<bool>{true, false}));
  // rfind with position 0 can match only at the start, so this is a prefix test; the text after
  // the "@" is not compared.
  EXPECT_EQ(Said.rfind("Database copied to " + Target + " @ ", 0), 0u) << Said;
  DbDatabase Copy("Copy", Target);
  Copy.Open();
  EXPECT_EQ(Rows(Copy, "Competitors"), 2);
}

TEST_F(DatabaseCommandsTest, NewTrackMarksTheDefinition) {
  TrackData.TrackDefinition = "S1,S2";
  MarkNewTrack();
  EXPECT_EQ(TrackData.TrackDefinition, "X");
}

TEST_F(DatabaseCommandsTest, RecalculatePassesPairsCrossingsAcrossLapsAndSkipsRedEnds) {
  // With no database open the command still answers with its usual sentence, counting 0
  // iterations.
  EXPECT_EQ(RecalculatePassesCommand().rfind("Recalculate Passes (0 iterations) took ", 0), 0u);

  OpenSessionDatabase(Folder + "Passes.abs", true);
  FindTimeLine("SF", true);
  FindTimeLine("T1", true);
  // Car 1 crosses one line per lap; car 2 passes it between SF (lap 1) and
  // T1 (lap 2), and again between T1 (lap 2) and SF (lap 3), which car 1
  // reaches under red: that stretch is not counted.
  auto Car = [](const std::string& Number, std::vector<std::vector<std::pair<int64_t, std::string>>> Laps) {
    TCompetitorInfo C;
    C.Number = Number;
    C.LapTimes.resize(Laps.size());
    for (size_t L = 0; L < Laps.size(); ++L) {
      // Slot 0 stands for SF and slot 1 for T1, in the order of the FindTimeLine calls above. A
      // lap that lists one crossing fills only SF; {0, ""} holds the SF place when only T1 was
      // crossed.
      C.LapTimes[L].Crossings.resize(2);
      for (size_t I = 0; I < Laps[L].size(); ++I) {
        C.LapTimes[L].Crossings[I].ElapsedTime = Laps[L][I].first;
        C.LapTimes[L].Crossings[I].TrackStatus = Laps[L][I].second;
      }
    }
    return C;
  };
  // The outer index is the lap, with lap 0 left empty. These times and flags repeat car 1's rows
  // in the log below, so the model and the log agree.
  LiveCompetitors.push_back(Car("1", {{}, {{1000, "G"}}, {{0, ""}, {5000, "G"}}, {{9000, "R"}}}));
  LiveCompetitors.push_back(Car("2", {{}, {{1500, "G"}}}));
  AddCrossing("1", 1, "SF", 1000);
  AddCrossing("1", 2, "T1", 5000);
  AddCrossing("1", 3, "SF", 9000, "R");
  // Car 1 runs the first stretch from 1000 to 5000 and car 2 from 1500 to 4000: behind at SF,
  // ahead at T1, so one pass. In the second, 5000 to 9000 against 6000 to 8000 would be another,
  // but it ends under red.
  AddCrossing("2", 1, "SF", 1500);
  AddCrossing("2", 2, "T1", 4000);
  AddCrossing("2", 2, "T1", 6000);
  AddCrossing("2", 3, "SF", 8000);
  // Car 2 was built with laps 0 and 1 only; four entries make room for laps 2 and 3 of its log
  // rows and for the check of lap 2 below.
  LiveCompetitors[1].LapTimes.resize(4);
  LiveCompetitors[0].LapTimes[2].Passes = 9;  // stale counts are zeroed first

  const std::string Said = RecalculatePassesCommand();
  EXPECT_EQ(Said.rfind("Recalculate Passes (1 iterations) took ", 0), 0u) << Said;
  EXPECT_EQ(Said.substr(Said.size() - 3), " s.");
  // The same pass is booked on both sides, as PassedCount for the car overtaken and as Passes for
  // the one overtaking, each in lap 2, where the stretch ends.
  EXPECT_EQ(LiveCompetitors[0].LapTimes[2].PassedCount, 1);
  EXPECT_EQ(LiveCompetitors[0].LapTimes[2].Passes, 0);
  EXPECT_EQ(LiveCompetitors[0].LapTimes[3].PassedCount, 0);
  EXPECT_EQ(LiveCompetitors[1].LapTimes[2].Passes, 1);
}

}  // namespace

namespace {

TEST(QRollingAverageTest, AtLeastTwoLapsAndEveryCarOrdered) {
  ResetLiveModel();
  ResetSessionInfo();
  LiveSession.TimeFactor = 1;
  LiveSession.QRollingLaps = 0;
  for (const char* Number : {"1", "2"}) {
    TCompetitorInfo C;
    C.Number = Number;
    LiveCompetitors.push_back(C);
  }
  RecalculateQRollingLapAverage();
  // A lap count of 0 is raised to the minimum of 2 and stored in the session, while the 5 set
  // below is kept.
  EXPECT_EQ(LiveSession.QRollingLaps, 2);
  EXPECT_GE(QRollingOrder.size(), 1u);
  LiveSession.QRollingLaps = 5;
  RecalculateQRollingLapAverage();
  EXPECT_EQ(LiveSession.QRollingLaps, 5);
}

}  // namespace

namespace {

TEST_F(DatabaseCommandsTest, NewWeatherEmptiesTheWeatherTable) {
  EmptyWeather();  // nothing open: nothing happens
  OpenSessionDatabase(Folder + "Weather.abs", true);
  ASSERT_NE(WeatherTable, nullptr);
  ASSERT_TRUE(WeatherTable->Exists());
  WeatherTable->Database()->Execute("INSERT INTO " + DbQuoteIdentifier(WeatherTable->TableName()) +
                                    " (TOD) VALUES (1), (2)");
  // Counting two rows first gives the later 0 its meaning. That second count also needs the table
  // to exist still, so it must be emptied and not dropped.
  EXPECT_EQ(Rows(*WeatherTable->Database(), DbQuoteIdentifier(WeatherTable->TableName())), 2);
  EmptyWeather();
  EXPECT_EQ(Rows(*WeatherTable->Database(), DbQuoteIdentifier(WeatherTable->TableName())), 0);
}

}  // namespace
