/*
 * Fills the live model with a few made-up cars, calls the store's writers and reads the rows back
 * with SQL. The cars go into the same global model the writers read, and the queries run on
 * whichever session database is open at the time, so a database must be open before the save and
 * the rows are checked after it. Several tests save twice, because a second save of unchanged data
 * must leave the row counts as they were.
 */
#include "store/Writers.h"

#include "model/CompetitorRecords.h"
#include "model/LapRecords.h"
#include "model/LiveCars.h"
#include "model/LiveClasses.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "store/SessionStoreFixture.h"

namespace {

// The fixture's own set-up runs first, then a session database is opened and the session, track
// and one class are filled in. That class list holds only index 0, which the tests use to try
// indexes outside it.
class WritersTest : public SessionStoreFixture {
 protected:
  void SetUp() override {
    SessionStoreFixture::SetUp();
    OpenSessionDatabase("writers.abs", true);
    LiveSession.SessionCode = "R2026";
    LiveSession.EventName = "Night Race";
    LiveSession.PitLaps = 3;
    TrackData.TrackName = "Oval";
    TrackData.Length = 2.5;
    ClassList.resize(1);
    ClassList[0].Name = "GTP";
  }
  // Returns the element stored in the model, not the local copy, so what a test sets through it is
  // what the writers save. Class 0 and 10 laps are only starting values.
  TCompetitorInfo& AddCar(const std::string& number, int32_t rank) {
    TCompetitorInfo car;
    car.Number = number;
    car.Rank = rank;
    car.ClassIndex = 0;
    car.Laps = 10;
    LiveCompetitors.push_back(car);
    return LiveCompetitors.back();
  }
  // The parameters fill ?1, ?2 and so on in order. The query comes back open on its first row, so
  // callers read fields without moving to a row first.
  DbQuery Select(const std::string& sql, std::vector<DbValue> params = {}) {
    DbQuery query(SessionDatabase, sql);
    query.SetParams(std::move(params));
    query.Open();
    return query;
  }
};

// A name with one part empty is stored without a stray space. With one class in the list, indexes
// -1 and 5 name none, so Class holds the index as text while ClassNr keeps the number.
TEST_F(WritersTest, CompetitorRowsNamesAndClasses) {
  struct Case {
    const char* number;
    const char* first;
    const char* last;
    int32_t classIndex;
    const char* name;
    const char* className;
  } cases[] = {
      {"1", "Ann", "", 0, "Ann", "GTP"},
      {"2", "", "Berg", 0, "Berg", "GTP"},
      {"3", "Cy", "Dahl", -1, "Cy Dahl", "-1"},
      {"4", "Eve", "Fox", 5, "Eve Fox", "5"},
  };
  for (const auto& c : cases) {
    TCompetitorInfo& car = AddCar(c.number, 0);  // no rank: Competitors row only
    car.FirstName = c.first;
    car.LastName = c.last;
    car.ClassIndex = c.classIndex;
  }
  SaveCompetitorsTable();
  SaveCompetitorsTable();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    auto row = Select("SELECT * FROM Competitors WHERE Number = ?1", {c.number});
    ASSERT_EQ(row.RecordCount(), 1);
    EXPECT_EQ(row.FieldByName("ShortName").AsString(), c.name);
    EXPECT_EQ(row.FieldByName("FullName").AsString(), c.name);
    EXPECT_EQ(row.FieldByName("Class").AsString(), c.className);
    EXPECT_EQ(row.FieldByName("ClassNr").AsInt32(), c.classIndex);
    EXPECT_EQ(row.FieldByName("SessionCode").AsString(), "R2026");  // stored whole
  }
  EXPECT_EQ(Select("SELECT count(*) FROM Session").Field(0).AsInt32(), 0);
  auto info = Select("SELECT * FROM SessionInfo");
  ASSERT_EQ(info.RecordCount(), 1);
  EXPECT_EQ(info.FieldByName("EventShortName").AsString(), "Night Race");
  EXPECT_EQ(info.FieldByName("QLaps").AsInt32(), 3);
  EXPECT_DOUBLE_EQ(info.FieldByName("TrackLength").AsFloat(), 2.5);
}

// A gap in seconds becomes milliseconds with no laps ("1.500" gives 1500 and 0), and a gap in laps
// leaves the time at 0 ("2 L" gives 0 and 2). The overall best is the smaller of the two times,
// where 0 means no time: 95000 and 0 give 95000.
TEST_F(WritersTest, SessionRowsGapsAndBestTimes) {
  struct Case {
    const char* number;
    int32_t laps;
    const char* gapLeader;
    const char* gapAhead;
    int64_t prevBest, fast;
    int32_t timeBLeader, lapsBLeader, timeBPrec, lapsBPrec;
    int64_t overallBest;
  } cases[] = {
      {"1", 50, "---", "---", 95000, 94000, 0, 0, 0, 0, 94000},
      {"2", 50, "1.500", "1.500", 95000, 0, 1500, 0, 1500, 0, 95000},
      {"3", 48, "2 L", "2 L", 0, 94000, 0, 2, 0, 2, 94000},
  };
  // Ranks start at 1, so three cars need four slots and slot 0 stays blank.
  PositionOrder.assign(4, TScoreboard{});
  int32_t rank = 0;
  for (const auto& c : cases) {
    TCompetitorInfo& car = AddCar(c.number, ++rank);
    car.Laps = c.laps;
    car.GapToLeader = c.gapLeader;
    car.GapToAhead = c.gapAhead;
    car.PrevBestTime = c.prevBest;
    car.FastTime = c.fast;
    PositionOrder[rank].Value = c.laps;
  }
  LiveSession.TrackStatus = "Y";
  SaveCompetitorsTable();
  SaveCompetitorsTable();  // one row per car
  EXPECT_EQ(Select("SELECT count(*) FROM Session").Field(0).AsInt32(), 3);
  // The index pairs a case with its car, as both stand in the order of adding. The best time and
  // flag are checked in the model too, since the save writes them back there.
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.number);
    auto row = Select("SELECT * FROM Session WHERE Number = ?1", {c.number});
    EXPECT_EQ(row.FieldByName("TimeBLeader").AsInt32(), c.timeBLeader);
    EXPECT_EQ(row.FieldByName("LapsBLeader").AsInt32(), c.lapsBLeader);
    EXPECT_EQ(row.FieldByName("TimeBPrec").AsInt32(), c.timeBPrec);
    EXPECT_EQ(row.FieldByName("LapsBPrec").AsInt32(), c.lapsBPrec);
    EXPECT_EQ(row.FieldByName("OverallBestTime").AsInt64(), c.overallBest);
    EXPECT_EQ(LiveCompetitors[i].OverallBestTime, c.overallBest);
    EXPECT_EQ(row.FieldByName("TrackStatus").AsString(), "Y");  // the session's flag for a car without one
    EXPECT_EQ(LiveCompetitors[i].TrackStatus, "Y");
  }
}

// Even the session's own row waits for a first car, although the session and track are filled in.
TEST_F(WritersTest, NoCarsWritesNothing) {
  SaveCompetitorsTable();
  EXPECT_EQ(Select("SELECT count(*) FROM SessionInfo").Field(0).AsInt32(), 0);
}

TEST_F(WritersTest, LineCrossingsWithTheirLapsOnceEach) {
  std::vector<std::string> captions;
  SetStoreCaptionSink([&](const std::string& text) { captions.push_back(text); });
  for (const char* number : {"8", "9"}) {
    TCompetitorInfo& car = AddCar(number, 1);
    car.CurrentLap = 7;
    car.LapTimes.resize(7);
    for (int j = 0; j < 7; ++j) {
      TLapTimes& lap = car.LapTimes[j];
      lap.Lap = (j == 5 || j == 6) ? 0 : j;  // records 5 and 6 carry no lap number
      lap.Driver = "D" + std::to_string(j);
      TCrossingInfo crossing;
      crossing.TimeLine = "SFT";
      // A different time per record lets the query below pick out one record of a car.
      crossing.ElapsedTime = 60000 * (j + 1);
      crossing.TrackStatus = "G";
      TCrossingInfo notCrossed;
      notCrossed.TimeLine = "T1";
      lap.Crossings = {crossing, notCrossed};
    }
  }
  SaveLineCrossings();
  SaveLineCrossings();
  // The sink refers to the local captions, so it is taken out before they go out of scope.
  SetStoreCaptionSink({});
  EXPECT_EQ(captions.front(), "Saving Line Crossings for Car #8 (0.0%)");
  EXPECT_EQ(captions[1], "Saving Line Crossings for Car #9 (50.0%)");
  // Two cars with seven records make 14 rows: the T1 crossings, given no time, are not stored.
  EXPECT_EQ(Select("SELECT count(*) FROM LineCrossingLog").Field(0).AsInt32(), 14);
  struct Case {
    int64_t elapsed;
    // Record 5 has no lap number and gets its index, 5. Record 6, the last, gets 7, the car's
    // current lap, and not its index.
    int32_t lap;
  } cases[] = {{60000, 0}, {240000, 3}, {360000, 5}, {420000, 7}};
  for (const auto& c : cases) {
    auto row =
        Select("SELECT Lap, Driver FROM LineCrossingLog WHERE Number = ?1 AND ElapsedTime = ?2", {"8", c.elapsed});
    ASSERT_EQ(row.RecordCount(), 1);
    EXPECT_EQ(row.FieldByName("Lap").AsInt32(), c.lap) << c.elapsed;
  }
}

}  // namespace

namespace {

// A file of an older program: its Competitors table lacks two columns the
// writer sets. Every car is written with the columns the table has, and
// each missing column is logged once, however many rows it skips.
TEST_F(WritersTest, OlderTableGetsTheColumnsItHasAndEachMissingOneIsLoggedOnce) {
  CloseSessionDatabase();
  {
    DbDatabase older("x", DatabasesFolder + "older.abs");
    ASSERT_TRUE(DbDatabase::CreateDatabaseFile(older.FileName()));
    older.Open();
    older.Execute(
        "CREATE TABLE Competitors (IDX INTEGER PRIMARY KEY, SessionCode TEXT(4), Number TEXT(4), "
        "ShortName TEXT(80), Class TEXT(20))");
    older.Execute("CREATE INDEX \"Competitors:Number\" ON Competitors (Number)");
  }
  ASSERT_TRUE(OpenSessionDatabase("older.abs", false));
  AddCar("7", 0).LastName = "Berg";
  AddCar("8", 0).LastName = "Dahl";
  // Drops what opening the file may have logged, so only lines from the save are counted.
  debugLines.clear();
  EXPECT_NO_THROW(SaveCompetitorsTable());
  DbQuery rows = Select("SELECT Number, ShortName, Class FROM Competitors ORDER BY Number");
  ASSERT_EQ(rows.RecordCount(), 2);
  EXPECT_EQ(rows.FieldByName("ShortName").AsString(), "Berg");
  EXPECT_EQ(rows.FieldByName("Class").AsString(), "GTP");
  // With two cars saved, a line logged per row would count 2. The space before the name and the
  // colon after it keep a longer column name from matching.
  for (const char* column : {"TransponderID", "QualifyingPosition"}) {
    int lines = 0;
    for (const std::string& line : debugLines)
      lines += line.find("Competitors") != std::string::npos &&
               line.find(" " + std::string(column) + ":") != std::string::npos;
    EXPECT_EQ(lines, 1) << column;
  }
}

}  // namespace
