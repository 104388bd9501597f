// The session tables the readers write, in a real SQLite session database:
// Competitors, Session (and the earlier-best lookup), SessionInfo and
// FlagTimes.

#include <map>

#include "DecoderTest.h"
#include "model/CompetitorRecords.h"
#include "model/FeedBuffer.h"
#include "model/LiveCars.h"
#include "model/LiveFlags.h"
#include "model/LiveModel.h"
#include "model/LiveSessionRecord.h"
#include "store/SessionDatabase.h"
#include "tests/support/TableRows.h"

namespace {

// Every row of the table in its current index order, as texts.
std::vector<std::map<std::string, std::string>> Rows(DbTable& table) { return TableRows(table); }

// Stores a best time, in milliseconds, as if from an earlier session: its code "OLD1" differs from
// the "ORVA" of the rows the decoder writes in these tests. It writes to the table directly, so it
// works even while database writing is switched off.
void AddSessionRow(const std::string& className, const std::string& number, int64_t best) {
  DbTable& t = *SessionTable;
  if (!t.Active()) t.Open();
  t.Insert();
  t.Set("SessionCode", "OLD1");
  t.Set("Class", className);
  t.Set("Number", number);
  t.Set("OverallBestTime", best);
  t.Post();
}

}  // namespace

// Gives each test its own session database in the fixture's folder. The folder and settings paths
// are set before the database is opened, because the open call gets only a file name. The database
// is closed before the base class tears down.
class TableTest : public DecoderTest {
 protected:
  void SetUp() override {
    DecoderTest::SetUp();
    DatabasesFolder = folder.Path() + "/";
    SettingsBase = folder.File("Korvane");
    OpenSessionDatabase("session.abs", true);
    // A fatal failure here makes the test framework skip the test body, so the tests can use the
    // table pointers without checking them.
    ASSERT_NE(CompetitorsTable, nullptr);
  }
  void TearDown() override {
    CloseSessionDatabase();
    DecoderTest::TearDown();
  }
};

TEST_F(TableTest, CompetitorRows) {
  Decode("$C,1,\"GTO\"");
  struct Case {
    const char* record;
    const char* number;
    const char* shortName;
    const char* className;
    const char* classNr;
    const char* chassis;
  };
  // Class 4 is not in the class list, so its number serves as the class name. A missing last name
  // leaves no trailing space in the short name. The "$COMP" record carries its class in the third
  // field, where "$A" has the transponder, and its last field loses the doubled quotes on the way
  // to the chassis column.
  const Case cases[] = {
      {"$A,\"12\",\"12\",1234,\"Jo\",\"Smith\",\"\",1", "12", "Jo Smith", "GTO", "1", ""},
      {"$A,\"14\",\"14\",1235,\"Round 3 Racing\",\"\",\"\",4", "14", "Round 3 Racing", "4", "4", ""},
      {"$COMP,\"15\",\"15\",1,\"Al\",\"Unser\",\"\",\"Ferrari of \"\"Houston\"\"\"", "15", "Al Unser", "GTO", "1",
       "Ferrari of Houston"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record);
    EXPECT_EQ(Decode(c.record), 1);
    // "ORVA" is the session code as long as no run record has been decoded; a run record changes
    // it to "RMON".
    ASSERT_TRUE(CompetitorsTable->Locate("SessionCode;Number", {DbValue("ORVA"), DbValue(c.number)}));
    EXPECT_EQ(CompetitorsTable->Get("ShortName").AsString(), c.shortName);
    EXPECT_EQ(CompetitorsTable->Get("Class").AsString(), c.className);
    EXPECT_EQ(CompetitorsTable->Get("ClassNr").AsString(), c.classNr);
    EXPECT_EQ(CompetitorsTable->Get("Chassis").AsString(), c.chassis);
  }
  EXPECT_EQ(LiveCompetitors[CarIndex("15")].Make, "Ferrari of Houston");
  EXPECT_EQ(LiveCompetitors[CarIndex("15")].Country, "Ferrari of Houston");
  // The same car again updates its one row.
  Decode("$A,\"12\",\"12\",1234,\"Ann\",\"Smith\",\"\",1");
  // Four records for three cars leave three rows, so a repeated number is an update and not an
  // insert.
  EXPECT_EQ(Rows(*CompetitorsTable).size(), 3u);
  ASSERT_TRUE(CompetitorsTable->Locate("SessionCode;Number", {DbValue("ORVA"), DbValue("12")}));
  EXPECT_EQ(CompetitorsTable->Get("FirstName").AsString(), "Ann");
}

// The entry list comes again and again unchanged: the car's row is written
// once, and again only when the record brings something new or someone else
// changed the row meanwhile.
TEST_F(TableTest, EntryListSentAgainRewritesOnlyChangedRows) {
  const std::string record = "$A,\"12\",\"12\",1234,\"Jo\",\"Smith\",\"\",1";
  struct Case {
    const char* name;
    const char* meanwhile;  // a statement run on the database, or null
    std::string record;
    size_t writes;
    const char* shortName;
  };
  // The cases build on each other: every one starts from the row the previous one left. That is
  // why the first record, unchanged in the first case, needs a write again after another driver
  // has replaced it.
  const Case cases[] = {
      {"sent again", nullptr, record, 0, "Jo Smith"},
      {"row changed by a query", "UPDATE Competitors SET ShortName = 'X'", record, 1, "Jo Smith"},
      {"another driver", nullptr, "$A,\"12\",\"12\",1234,\"Ann\",\"Smith\",\"\",1", 1, "Ann Smith"},
      {"first driver again", nullptr, record, 1, "Jo Smith"},
  };
  Decode("$C,1,\"GTO\"");
  Decode(record);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // This runs before the log is attached, so the outside change is not counted among the
    // decoder's writes.
    if (c.meanwhile) SessionDatabase->Execute(c.meanwhile);
    DbWriteLog log;
    SessionDatabase->SetWriteLog(&log);
    Decode(c.record);
    // The log is a local of this loop pass, so it is detached before it goes out of scope.
    SessionDatabase->SetWriteLog(nullptr);
    size_t writes = 0;
    // The comparison adds 1 for each write whose text names the Competitors table; writes to other
    // tables are ignored.
    for (const auto& write : log.Writes) writes += log.TextOfWrite(write).find("Competitors") != std::string::npos;
    EXPECT_EQ(writes, c.writes);
    const auto rows = Rows(*CompetitorsTable);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].at("ShortName"), c.shortName);
  }
}

// Every kind of record that would store a row is sent with writing off. The one Session row
// expected at the end is the one added by the helper, whose 85000 would show up as the previous
// best if a lookup took place.
TEST_F(TableTest, NothingIsWrittenWhileDatabaseWritingIsOff) {
  WriteToDatabase = 0;
  AddSessionRow("GTO", "12", 85000);
  Decode("$C,1,\"GTO\"");
  Decode("$B,3,\"Friday Practice 2\"");
  Decode("$E,\"TRACKLENGTH\",\"2500\"");
  Decode("$A,\"12\",\"12\",1234,\"Jo\",\"Smith\",\"\",1");
  Decode("$D,\"12\",\"12\",1,5,\"00:10:00.000\",\"T\",3,\"01:26.000\",4,\"01:41.000\"");
  Decode("$F,9999,\"00:00:00\",\"10:10:00\",\"00:10:00\",\"G\"");
  Decode("$F,9999,\"00:00:00\",\"10:20:00\",\"00:20:00\",\"Y\"");
  EXPECT_TRUE(Rows(*CompetitorsTable).empty());
  EXPECT_TRUE(Rows(*SessionInfoTable).empty());
  EXPECT_TRUE(Rows(*FlagTimesTable).empty());
  EXPECT_EQ(Rows(*SessionTable).size(), 1u);
  // No earlier best was looked up either.
  EXPECT_EQ(LiveCompetitors[0].PrevBestTime, 0);
  EXPECT_EQ(LiveCompetitors[0].OverallBestTime, 86000);
  // The flag periods are still kept in the model.
  EXPECT_EQ(FlagPeriods.size(), 2u);
}

TEST_F(TableTest, EarlierBestTimes) {
  struct Case {
    const char* name;
    std::vector<int64_t> earlier;
    const char* runType;
    int64_t prevBest;
    int64_t overallBest;
  };
  // The overall best is the lower of the stored time and the car's own 01:26.000, which is 86000:
  // a stored 85000 wins. With nothing usable stored, the previous best becomes 3599999 and 86000
  // stands. In a race there is no lookup, so the previous best stays 0.
  const Case cases[] = {
      {"last stored best wins", {90000, 85000}, "P", 85000, 85000},
      {"out-of-range rows are passed over", {85000, 0, 3599999}, "P", 85000, 85000},
      {"nothing stored", {}, "P", 3599999, 86000},
      {"no lookup in a race", {85000}, "R", 0, 86000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetDecoderModel();
    // Each case needs empty tables: rows left from the case before would be found by "nothing
    // stored".
    OpenSessionDatabase("best.abs", true);
    TRMON d;
    d.CreateFilters(std::string());
    for (int64_t t : c.earlier) AddSessionRow("GTO", "12", t);
    // Both decoys are faster than any expected time, so a lookup that ignored the class or the
    // number would give 70000.
    AddSessionRow("GTU", "12", 70000);  // another class
    AddSessionRow("GTO", "13", 70000);  // another car
    std::string b = "$C,1,\"GTO\"\r\n";
    d.ProcessInput(b);
    LiveSession.RunType = c.runType;
    b = "$D,\"12\",\"12A\",1,5,\"00:10:00.000\",\"T\",3,\"01:26.000\",4,\"01:41.000\"\r\n";
    EXPECT_EQ(d.ProcessInput(b), 100);
    const TCompetitorInfo& car = LiveCompetitors[0];
    EXPECT_EQ(car.PrevBestTime, c.prevBest);
    EXPECT_EQ(car.OverallBestTime, c.overallBest);
    // The row is keyed by the car number field, the lookup by the
    // registration number.
    EXPECT_TRUE(SessionTable->Locate("SessionCode;Number", {DbValue("ORVA"), DbValue("12A")}));
    // The lookup shares this table with other users, so it has to leave the table on its Rank
    // index and unfiltered.
    EXPECT_EQ(SessionTable->IndexName(), "Rank");
    EXPECT_FALSE(SessionTable->Filtered());
  }
}

// Two result records for one car must end in one row that holds the values of the second.
TEST_F(TableTest, ResultRow) {
  Decode("$C,1,\"GTO\"");
  LiveSession.StartTime = 36000000;
  LiveSession.TrackStatus = "Green";
  ASSERT_EQ(Decode("$A,\"12\",\"12\",1234,\"Jo\",\"Smith\",\"\",1"), 1);
  EXPECT_EQ(Decode("$D,\"12\",\"12\",1,5,\"00:10:00.000\",\"T\",3,\"01:26.000\",4,\"01:41.000\""), 100);
  EXPECT_EQ(Decode("$D,\"12\",\"12\",1,6,\"00:11:40.000\",\"T\",3,\"01:26.000\",4,\"01:41.000\""), 100);
  const auto rows = Rows(*SessionTable);
  ASSERT_EQ(rows.size(), 1u);
  const auto& row = rows[0];
  EXPECT_EQ(row.at("SessionCode"), "ORVA");
  EXPECT_EQ(row.at("Number"), "12");
  EXPECT_EQ(row.at("TransponderID"), "1234");
  EXPECT_EQ(row.at("Class"), "GTO");
  EXPECT_EQ(row.at("Laps"), "6");
  EXPECT_EQ(row.at("ElapsedTime"), "700000");
  // The time of day is the start time plus the elapsed time: 00:11:40 is 700000 ms, and 36000000 +
  // 700000 = 36700000.
  EXPECT_EQ(row.at("TOD"), "36700000");
  EXPECT_EQ(row.at("FastTime"), "86000");
  EXPECT_EQ(row.at("FastLap"), "3");
  EXPECT_EQ(row.at("LapStatus"), "T");
  // The result row keeps the whole flag text.
  EXPECT_EQ(row.at("TrackStatus"), "Green");
  EXPECT_EQ(row.at("LeaderLap"), "0");
}

// The run, length and name records all fill the same row. The track name, coming last, also
// replaces the event name that the run record had set.
TEST_F(TableTest, SessionInfoRows) {
  Decode("$B,3,\"Friday Practice 2\"");
  Decode("$E,\"TRACKLENGTH\",\"3700\"");
  Decode("$E,\"TRACKNAME\",\"Sebring International Raceway\"");
  const auto rows = Rows(*SessionInfoTable);
  ASSERT_EQ(rows.size(), 1u);
  const auto& row = rows[0];
  EXPECT_EQ(row.at("SessionCode"), "RMON");
  // Each column its own value, as the stored-session loader reads them.
  EXPECT_EQ(row.at("RunType"), "P");
  EXPECT_EQ(row.at("RunName"), "Practice");
  EXPECT_EQ(row.at("RunNr"), "3");
  // Compared as a number, since the text form of a stored fraction is not fixed here. 3700 is
  // scaled to 3.7.
  EXPECT_DOUBLE_EQ(std::stod(row.at("TrackLength")), 3.7);
  EXPECT_EQ(row.at("Sections"), "1");
  EXPECT_EQ(row.at("EventName"), "Sebring International Raceway");
  EXPECT_EQ(row.at("EventShortName"), "Sebring International Raceway");
  EXPECT_EQ(row.at("TrackName"), "Sebring International Raceway");
  EXPECT_EQ(row.at("Venue"), "Sebring International Raceway");
  // An empty description writes no row.
  Decode("$B,4,\"\"");
  EXPECT_EQ(Rows(*SessionInfoTable).size(), 1u);
}

TEST_F(TableTest, FlagTimesRows) {
  // Both values stand for noon, one as milliseconds of the day and the other as the half in a day
  // count, so they must be changed together.
  LiveSession.StartTime = 43200000;
  LiveSession.StartDateTime = 40000.5;
  Decode("$F,9999,\"00:00:00\",\"12:10:00\",\"00:10:00\",\"G\"");
  Decode("$F,9999,\"00:00:00\",\"12:20:00\",\"00:20:00\",\"Y\"");
  // Yellow again a second later continues the same period and adds no row.
  Decode("$F,9999,\"00:00:00\",\"12:20:01\",\"00:20:01\",\"Y\"");
  const auto rows = Rows(*FlagTimesTable);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].at("TrackStatus"), "G");
  EXPECT_EQ(rows[1].at("TrackStatus"), "Y");
  // The stored elapsed time is one second less than the record's: 00:10:00 is 600 and gives 599,
  // and 00:20:00 gives 1199.
  EXPECT_DOUBLE_EQ(std::stod(rows[0].at("ElapsedTime")), 599);
  EXPECT_DOUBLE_EQ(std::stod(rows[1].at("ElapsedTime")), 1199);
  // The green row was completed when the yellow came.
  EXPECT_DOUBLE_EQ(std::stod(rows[0].at("Duration")), 601);
  EXPECT_EQ(rows[0].at("NumYellows"), "1");
  // The time of day is a day count using the full 1200 seconds, not the 1199 of the elapsed
  // column. The tolerance of 1e-9 days is far below a millisecond.
  EXPECT_NEAR(std::stod(rows[1].at("TOD")), 40000.5 + 1200 / 86400.0, 1e-9);
}
