#include "store/SessionDatabase.h"

#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <map>

#include "platform/db/DbQuery.h"
#include "platform/db/OtherCopy.h"
#include "platform/db/SmallDisk.h"
#include "store/SessionStoreFixture.h"

namespace {

std::string IndexText(const DbIndexDef& index) {
  std::string text;
  for (const auto& c : index.Columns) text += (text.empty() ? "" : ",") + c.Field + (c.Descending ? " DESC" : "");
  return text + (index.Unique ? " unique" : "");
}

std::map<std::string, std::string> IndexesOf(DbTable& table) {
  std::map<std::string, std::string> out;
  for (const auto& index : table.Indexes()) out[index.Name] = IndexText(index);
  return out;
}

std::string WeatherFileName() {
  std::string exe = std::filesystem::read_symlink("/proc/self/exe").filename().string();
  return exe + "_Weather.abs";
}

void AddRow(DbTable* table, const std::string& column, DbValue value) {
  table->Append();
  table->Set(column, std::move(value));
  table->Post();
}

using SessionDatabaseTest = SessionStoreFixture;

TEST_F(SessionDatabaseTest, FirstStartCreatesAllTablesWithTheirIndexes) {
  OpenSessionDatabase("korvane.abs", true);
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(SessionDatabase->FileName(), DatabasesFolder + "korvane.abs");
  EXPECT_EQ(SessionDatabase->DatabaseName(), "VnK");
  EXPECT_EQ(WeatherDatabase->FileName(), DatabasesFolder + WeatherFileName());
  EXPECT_EQ(WeatherDatabase->DatabaseName(), "Weather");
  EXPECT_EQ(SessionDatabase->TableNames(), SessionTableNames());
  EXPECT_EQ(WeatherDatabase->TableNames(), std::vector<std::string>{"Weather"});

  struct Case {
    DbTable* table;
    const char* name;
    const char* currentIndex;
    std::map<std::string, std::string> indexes;
    size_t columns;
  } cases[] = {
      {CompetitorsTable, "Competitors", "Number", {{"Number", "Number"}}, 25},
      {SessionTable,
       "Session",
       "Rank",
       {{"Primary", "IDX unique"},
        {"Rank", "Rank"},
        {"CRank", "OverallRank"},
        {"Number", "Number"},
        {"Laps", "Laps"},
        {"RRank", "Laps,ElapsedTime DESC"}},
       40},
      {SessionLogTable,
       "SessionLog",
       "Rank",
       {{"Primary", "IDX unique"},
        {"Rank", "Rank"},
        {"CRank", "OverallRank"},
        {"RRank", "Laps,ElapsedTime DESC"},
        {"NumberLaps", "Number,Laps"}},
       45},
      {SessionInfoTable, "SessionInfo", "Primary", {{"Primary", "IDX unique"}}, 17},
      {SectionInfoTable, "SectionInfo", "Primary", {{"Primary", "IDX unique"}, {"ID", "ID"}}, 7},
      {SectionLogTable,
       "SectionLog",
       "Primary",
       {{"Primary", "IDX unique"},
        {"Number", "Number,ElapsedTime"}},
       15},
      {LineCrossingLogTable,
       "LineCrossingLog",
       "Primary",
       {{"Primary", "IDX unique"},
        {"ElapsedTime", "ElapsedTime"},
        {"TimeLine", "TimeLine"}},
       17},
      {StintsTable,
       "Stints",
       "Primary",
       {{"Primary", "IDX unique"},
        {"Number", "Number"},
        {"Car", "Number,StartTime,EndTime"},
        {"NumberStartEnd", "Number,StartLap,EndLap"}},
       15},
      {FlagTimesTable, "FlagTimes", "TOD", {{"Primary", "IDX unique"}, {"Flag", "TrackStatus"}, {"TOD", "TOD"}}, 17},
      {WeatherTable, "Weather", "TOD", {{"Primary", "IDX unique"}, {"TOD", "TOD"}}, 12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(c.table, nullptr);
    EXPECT_EQ(c.table->TableName(), c.name);
    EXPECT_TRUE(c.table->Active());
    EXPECT_EQ(c.table->IndexName(), c.currentIndex);
    EXPECT_EQ(IndexesOf(*c.table), c.indexes);
    EXPECT_EQ(c.table->FieldNames().size(), c.columns);
    EXPECT_TRUE(c.table->Eof());
  }
  // Column order is part of the definition.
  auto log = SessionLogTable->FieldNames();
  EXPECT_EQ(log[5], "Driver");
  EXPECT_EQ(log.back(), "RainYesterday");
  EXPECT_EQ(SessionTable->FieldNames()[28], "QRank");
  EXPECT_EQ(SessionTable->FieldByName("TOD").Type(), DbFieldType::Int64);
  EXPECT_EQ(FlagTimesTable->FieldByName("ElapsedTime").Type(), DbFieldType::Float);
  EXPECT_EQ(StintsTable->FieldByName("StartTOD").Type(), DbFieldType::DateTime);
  ASSERT_NE(SessionQuery, nullptr);
  EXPECT_EQ(SessionQuery->Database(), SessionDatabase);
}

TEST_F(SessionDatabaseTest, RowsAreKeptUnlessEmptiedAndWeatherIsNeverEmptied) {
  OpenSessionDatabase("session.abs", false);
  DbTable* tables[] = {CompetitorsTable, SessionTable,         SessionLogTable, SessionInfoTable, SectionInfoTable,
                       SectionLogTable,  LineCrossingLogTable, StintsTable,     FlagTimesTable};
  for (DbTable* table : tables) AddRow(table, "SessionCode", "R1");
  AddRow(WeatherTable, "TrackStatus", "G");

  OpenSessionDatabase("session.abs", false);
  for (DbTable* table : tables) EXPECT_EQ(table->RecordCount(), 1) << table->TableName();
  EXPECT_EQ(WeatherTable->RecordCount(), 1);
  // The handles keep their addresses across calls.
  EXPECT_EQ(tables[1], SessionTable);

  OpenSessionDatabase("session.abs", true);
  for (DbTable* table : tables) EXPECT_EQ(table->RecordCount(), 0) << table->TableName();
  EXPECT_EQ(WeatherTable->RecordCount(), 1);
}

// Emptying the open tables leaves every handle as an emptying open does,
// whatever a session did with it (rows in some tables, a filter, another
// index, a row left half inserted, a table closed), in the file and in
// memory: no rows, the table's own index, no filter, new rows numbered from
// one as in a new file, the weather kept, and a new emptied opening.
TEST_F(SessionDatabaseTest, EmptyingTheOpenTablesEqualsAnEmptyingOpen) {
  for (const char* settings : {"[Database]\nInMemory=0\n", "[Database]\nInMemory=1\n"}) {
    SCOPED_TRACE(settings);
    WriteSettings(settings);
    ASSERT_TRUE(OpenSessionDatabase("reset.abs", true));
    DbTable* tables[] = {CompetitorsTable, SessionTable,         SessionLogTable, SessionInfoTable, SectionInfoTable,
                         SectionLogTable,  LineCrossingLogTable, StintsTable,     FlagTimesTable};
    for (size_t i = 0; i < std::size(tables); i += 2) {
      AddRow(tables[i], "SessionCode", "R1");
      AddRow(tables[i], "SessionCode", "R2");
    }
    AddRow(WeatherTable, "TrackStatus", "G");
    const int weatherRows = WeatherTable->RecordCount();
    SessionLogTable->SetIndexName("RRank");
    SessionTable->SetFilter({DbEq("SessionCode", "R2")});
    SessionTable->SetFiltered(true);
    StintsTable->Insert();
    StintsTable->Set("SessionCode", "R3");
    FlagTimesTable->Close();
    const uint64_t opening = SessionDatabaseOpening();

    ASSERT_TRUE(EmptyOpenSessionTables());
    EXPECT_EQ(SessionDatabaseOpening(), opening + 1);
    EXPECT_TRUE(SessionDatabaseOpenedEmptied());
    EXPECT_EQ(WeatherTable->RecordCount(), weatherRows);
    for (DbTable* table : tables) {
      SCOPED_TRACE(table->TableName());
      EXPECT_TRUE(table->Active());
      EXPECT_FALSE(table->Filtered());
      EXPECT_EQ(table->IndexName(), DefaultIndexName(table->TableName()));
      EXPECT_EQ(table->RecordCount(), 0);
      EXPECT_TRUE(table->Eof());
      AddRow(table, "SessionCode", "R4");
      EXPECT_EQ(table->RecordCount(), 1);
      EXPECT_EQ(table->Get("IDX").AsInt64(), 1);
    }
  }
  CloseSessionDatabase();
  EXPECT_FALSE(EmptyOpenSessionTables());
}

// Emptying again and again on one opening: a table written since the last
// emptying loses its rows whatever wrote them (a post through a handle, a
// statement of the database, the ad-hoc query, a row edited in place), a
// rolled-back write leaves nothing, and a round that wrote nothing finds
// every table empty.
TEST_F(SessionDatabaseTest, EmptyingAgainEmptiesWhatEachRoundWrote) {
  for (const char* settings : {"[Database]\nInMemory=0\n", "[Database]\nInMemory=1\n"}) {
    SCOPED_TRACE(settings);
    WriteSettings(settings);
    ASSERT_TRUE(OpenSessionDatabase("again.abs", true));
    ASSERT_TRUE(EmptyOpenSessionTables());
    const auto qualified = [](DbTable* table) {
      return std::string(table->InMemory() ? "temp." : "main.") + table->TableName();
    };
    const struct {
      const char* what;
      std::function<void()> write;
      DbTable* table;
      int rows;  // rows the write leaves
    } rounds[] = {
        {"nothing", [] {}, SessionTable, 0},
        {"a post", [] { AddRow(StintsTable, "SessionCode", "R1"); }, StintsTable, 1},
        {"a statement",
         [&] {
           SessionDatabase->Execute("INSERT INTO " + qualified(FlagTimesTable) + " (SessionCode) VALUES (?1)",
                                    {DbValue(std::string("R2"))});
         },
         FlagTimesTable, 1},
        {"the query",
         [&] {
           SessionQuery->SetSQL("INSERT INTO " + qualified(SectionLogTable) + " (SessionCode) VALUES ('R3')");
           SessionQuery->ExecSQL();
         },
         SectionLogTable, 1},
        {"a rolled-back post",
         [] {
           DbTransaction undone(*SessionDatabase);
           AddRow(CompetitorsTable, "SessionCode", "R4");
           undone.Rollback();
         },
         CompetitorsTable, 0},
        {"a row left half inserted",
         [] {
           SessionLogTable->Append();
           SessionLogTable->Set("SessionCode", "R5");
         },
         SessionLogTable, 0},
        {"a handle filtered, ordered otherwise and moved on an empty table",
         [] {
           SessionLogTable->SetFilter({DbEq("SessionCode", "R7")});
           SessionLogTable->SetFiltered(true);
           SessionLogTable->SetIndexName("RRank");
           SessionLogTable->Last();
           SessionLogTable->Next();
         },
         SessionLogTable, 0},
        {"nothing again", [] {}, LineCrossingLogTable, 0},
    };
    for (const auto& round : rounds) {
      SCOPED_TRACE(round.what);
      round.write();
      ASSERT_EQ(round.table->RecordCount(), round.rows);
      ASSERT_TRUE(EmptyOpenSessionTables());
      for (DbTable* table : {CompetitorsTable, SessionTable, SessionLogTable, SessionInfoTable, SectionInfoTable,
                             SectionLogTable, LineCrossingLogTable, StintsTable, FlagTimesTable}) {
        SCOPED_TRACE(table->TableName());
        EXPECT_EQ(table->State(), DbState::Browse);
        EXPECT_FALSE(table->Filtered());
        EXPECT_EQ(table->IndexName(), DefaultIndexName(table->TableName()));
        EXPECT_EQ(table->RecordCount(), 0);
        EXPECT_TRUE(table->Bof());
        EXPECT_TRUE(table->Eof());
      }
    }
    // Rows written after the last round are numbered from one again.
    AddRow(StintsTable, "SessionCode", "R6");
    EXPECT_EQ(StintsTable->Get("IDX").AsInt64(), 1);
  }
}

// Another program writing the file keeps the tables from being emptied:
// the open fails, no table loses a row (none is emptied while another keeps
// its rows) and the database is not taken for an emptied one; once the
// other program is done, the next open empties them all.
TEST_F(SessionDatabaseTest, TablesThatCannotBeEmptiedFailTheOpen) {
  const std::string file = DatabasesFolder + "held.abs";
  ASSERT_TRUE(OpenSessionDatabase(file, true));
  DbTable* tables[] = {CompetitorsTable, SessionTable,         SessionLogTable, SessionInfoTable, SectionInfoTable,
                       SectionLogTable,  LineCrossingLogTable, StintsTable,     FlagTimesTable};
  for (DbTable* table : tables) AddRow(table, "SessionCode", "R1");
  CloseSessionDatabase();
  const uint64_t opened = SessionDatabaseOpening();

  sqlite3* writer = nullptr;
  ASSERT_EQ(sqlite3_open_v2(file.c_str(), &writer, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(writer, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  EXPECT_FALSE(OpenSessionDatabase(file, true));
  EXPECT_FALSE(SessionDatabaseStored());
  EXPECT_EQ(SessionDatabaseOpening(), opened);
  EXPECT_TRUE(AnyHas(announcements, {file, "could not be emptied", "the session is NOT being stored"}))
      << (announcements.empty() ? "" : announcements.back());
  sqlite3_exec(writer, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(writer);
  ASSERT_TRUE(OpenSessionDatabase(file, false));
  for (DbTable* table : tables) EXPECT_EQ(table->RecordCount(), 1) << table->TableName();

  ASSERT_TRUE(OpenSessionDatabase(file, true));
  EXPECT_TRUE(SessionDatabaseOpenedEmptied());
  for (DbTable* table : tables) EXPECT_EQ(table->RecordCount(), 0) << table->TableName();
}

TEST_F(SessionDatabaseTest, KeysAndStatusesAreStoredWhole) {
  OpenSessionDatabase("session.abs", true);
  SessionLogTable->Append();
  SessionLogTable->Set("SessionCode", "R2026A");
  SessionLogTable->Set("Number", "1234A");
  SessionLogTable->Set("LapStatus", "TOWLAP");
  SessionLogTable->Set("TOD", int64_t{86400000} * 2 + 5);
  SessionLogTable->Post();
  OpenSessionDatabase("session.abs", false);
  ASSERT_TRUE(SessionLogTable->Locate("SessionCode;Number", {"R2026A", "1234A"}));
  EXPECT_EQ(SessionLogTable->Get("LapStatus").AsString(), "TOWLAP");
  EXPECT_EQ(SessionLogTable->Get("TOD").AsInt64(), 172800005);
  EXPECT_FALSE(SessionLogTable->Locate("SessionCode;Number", {"R202", "1234"}));
}

TEST_F(SessionDatabaseTest, FileInUseByAnotherProgramFallsBackToProcessIdName) {
  std::string file = DatabasesFolder + "busy.abs";
  ASSERT_TRUE(DbDatabase::CreateDatabaseFile(file));
  TOtherCopy other(file);
  ASSERT_TRUE(other.Holding());
  OpenSessionDatabase("busy.abs", true);
  other.Release();
  EXPECT_EQ(SessionDatabase->FileName(), DatabasesFolder + "busy_" + std::to_string(getpid()) + ".abs");
  EXPECT_TRUE(messages.empty());
  EXPECT_TRUE(SessionTable->Active());
  EXPECT_TRUE(AnyHas(debugLines, {file, "in use by another running copy", "busy_"}));
}

// A session database with rows in several pages, closed (all in the file).
void WriteSessionFile(const std::string& file) {
  OpenSessionDatabase(file, true);
  for (int i = 0; i < 400; ++i) AddRow(SessionLogTable, "Driver", std::string(100, 'd'));
  CloseSessionDatabase();
}

std::string FileBytes(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Files of the folder (and its sub-folders) whose name holds the text.
std::vector<std::string> FilesNamed(const std::string& folder, const std::string& text) {
  std::vector<std::string> found;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (it->path().filename().string().find(text) != std::string::npos) found.push_back(it->path().string());
  }
  return found;
}

// Only a file that another copy holds is left to it; a file that is not a
// database, one cut short or one that cannot be written is neither
// replaced by another name nor touched: the session is not stored, and the
// user is told which file failed and why.
TEST_F(SessionDatabaseTest, FileThatCannotBeOpenedIsKeptAndTheSessionIsNotStored) {
  TReadOnlyFolder readOnly;  // for the last case
  struct Case {
    const char* name;
    std::function<std::string()> make;  // makes the file, returns its path ("" to skip)
    const char* reason;
  } cases[] = {
      {"not a database",
       [&] {
         std::ofstream(DatabasesFolder + "old.abs") << "a file of another database program, not ours at all.....";
         return DatabasesFolder + "old.abs";
       },
       "damaged or not a session database"},
      {"cut short",
       [&] {
         WriteSessionFile(DatabasesFolder + "cut.abs");
         std::filesystem::resize_file(DatabasesFolder + "cut.abs", 3 * 4096);
         return DatabasesFolder + "cut.abs";
       },
       "damaged or not a session database"},
      {"read-only",
       [&]() -> std::string {
         if (!readOnly.Usable()) return "";
         WriteSessionFile(readOnly.Path() + "sealed.abs");
         if (!readOnly.Seal()) return "";
         return readOnly.Path() + "sealed.abs";
       },
       "read-only"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    announcements.clear();
    const std::string file = c.make();
    if (file.empty()) {
      std::cout << "[ SKIPPED  ] " << c.name << ": " << readOnly.Why() << "\n";
      continue;
    }
    const std::string before = FileBytes(file);
    EXPECT_FALSE(OpenSessionDatabase(file, true));
    EXPECT_FALSE(SessionDatabaseStored());
    EXPECT_FALSE(SessionDatabase->IsOpen());
    EXPECT_TRUE(FileBytes(file) == before);
    const std::string pid = "_" + std::to_string(getpid());
    EXPECT_TRUE(FilesNamed(dir.Path(), pid).empty());
    EXPECT_TRUE(FilesNamed(std::filesystem::path(file).parent_path().string(), pid).empty());
    EXPECT_TRUE(AnyHas(announcements, {file, c.reason, "the session is NOT being stored"}))
        << (announcements.empty() ? "" : announcements.back());
    EXPECT_TRUE(AnyHas({SessionStoreProblem()}, {file, c.reason}));
  }
}

// The open for a load (File > Restore Session) leaves the last close of the
// file that was open, which copies the rest of its write-ahead log into it
// and removes the log, to the closer: the switch returns with that file's log
// still there, and once the close has run the file holds every row on its
// own. A switch to the same file goes on with the log as it is; a switch to a
// file that cannot be opened fails as before and still leaves the old file
// whole.
TEST_F(SessionDatabaseTest, TheOpenForALoadLeavesTheOldFilesLastCloseToTheCloser) {
  std::vector<std::function<void()>> held;
  SetSessionFileCloser([&](std::function<void()> close) { held.push_back(std::move(close)); });
  struct TRestoreCloser {
    ~TRestoreCloser() { SetSessionFileCloser({}); }
  } restore;
  const auto Rows = [](const std::string& file) {
    DbDatabase db("count", file);
    db.Open();
    DbQuery q(&db, "SELECT count(*) FROM \"SessionLog\"");
    q.Open();
    return q.Field(0).AsInt64();
  };
  const auto HasLog = [](const std::string& file) { return std::filesystem::exists(file + "-wal"); };
  const std::string stored = DatabasesFolder + "stored.abs";
  WriteSessionFile(stored);
  std::ofstream(DatabasesFolder + "garbage.abs") << "a file of another database program, not ours at all.....";
  struct Case {
    const char* name;
    std::string next;  // the file the load opens
    bool opens;
  } cases[] = {
      {"another file", stored, true},
      {"the same file again", DatabasesFolder + "race.abs", true},
      {"a file that cannot be opened", DatabasesFolder + "garbage.abs", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    held.clear();
    announcements.clear();
    const std::string race = DatabasesFolder + "race.abs";
    ASSERT_TRUE(OpenSessionDatabase(race, true));
    for (int i = 0; i < 300; ++i) AddRow(SessionLogTable, "Driver", std::string(100, 'r'));
    ASSERT_TRUE(HasLog(race));

    EXPECT_EQ(OpenSessionDatabaseToLoad(c.next), c.opens);
    ASSERT_EQ(held.size(), 1u);
    EXPECT_TRUE(HasLog(race));
    EXPECT_EQ(SessionDatabaseStored(), c.opens);
    if (c.opens) {
      EXPECT_EQ(SessionDatabase->FileName(), c.next);
      EXPECT_EQ(SessionLogTable->RecordCount(), c.next == race ? 300 : 400);
    } else {
      EXPECT_TRUE(AnyHas(announcements, {c.next, "damaged or not a session database", "NOT being stored"}));
    }
    held.front()();
    if (c.next == race) {
      // The new connection goes on with the log; its close is the last.
      EXPECT_TRUE(HasLog(race));
      AddRow(SessionLogTable, "Driver", "after the load");
      CloseSessionDatabase();
      EXPECT_FALSE(HasLog(race));
      EXPECT_EQ(Rows(race), 301);
    } else {
      EXPECT_FALSE(HasLog(race));
      EXPECT_EQ(Rows(race), 300);
      CloseSessionDatabase();
    }
    EXPECT_EQ(Rows(stored), 400);
    std::filesystem::remove(race);
  }
  // On the closer's own thread, the next close of the session database
  // waits for it: the old file is whole once that close returns.
  SetSessionFileCloser({});
  const std::string race = DatabasesFolder + "race.abs";
  ASSERT_TRUE(OpenSessionDatabase(race, true));
  for (int i = 0; i < 300; ++i) AddRow(SessionLogTable, "Driver", std::string(100, 'r'));
  ASSERT_TRUE(OpenSessionDatabaseToLoad(stored));
  CloseSessionDatabase();
  EXPECT_FALSE(HasLog(race));
  EXPECT_EQ(Rows(race), 300);
}

// A full disk: the open makes nothing that stays (no empty database files),
// says that the session is not stored, and the next attempt once there is
// room opens the database and says so.
TEST_F(SessionDatabaseTest, FullDiskLeavesNoFilesAndTheNextAttemptStoresAgain) {
  TSmallDisk disk(512 * 1024);
  if (!disk.Mounted()) GTEST_SKIP() << disk.Why();
  DataFolder = disk.Path() + "data/";
  DatabasesFolder = disk.Path() + "Databases/";
  std::filesystem::create_directories(DataFolder);
  std::filesystem::create_directories(DatabasesFolder);
  disk.Fill();
  EXPECT_FALSE(OpenSessionDatabase("full.abs", true));
  EXPECT_FALSE(SessionDatabaseStored());
  EXPECT_TRUE(FilesNamed(disk.Path(), ".abs").empty());
  EXPECT_FALSE(std::filesystem::exists(DataFolder + "databases"));
  ASSERT_EQ(announcements.size(), 1u);
  EXPECT_TRUE(AnyHas(announcements, {DatabasesFolder + "full.abs", "the session is NOT being stored"}))
      << announcements[0];

  disk.FreeUp();
  announcements.clear();
  EXPECT_TRUE(RetryOpenSessionDatabase());
  EXPECT_TRUE(SessionDatabaseStored());
  EXPECT_EQ(SessionDatabase->FileName(), DatabasesFolder + "full.abs");
  EXPECT_TRUE(SessionTable->Active());
  ASSERT_EQ(announcements.size(), 1u);
  EXPECT_TRUE(AnyHas(announcements, {DatabasesFolder + "full.abs", "the session is being stored again"}));
  EXPECT_EQ(SessionStoreProblem(), "");
}

TEST_F(SessionDatabaseTest, FolderThatCannotTakeFilesFallsBackToDataFolder) {
  DatabasesFolder = dir.Path() + "/missing/folder/";
  OpenSessionDatabase("korvane.abs", true);
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(DatabasesFolder, DataFolder + "databases/");
  EXPECT_EQ(SessionDatabase->FileName(), DataFolder + "databases/korvane.abs");
  EXPECT_EQ(WeatherDatabase->FileName(), DataFolder + "databases/" + WeatherFileName());
  EXPECT_TRUE(SessionTable->Active());
  // The user is told where the databases now go, once.
  ASSERT_EQ(announcements.size(), 1u);
  EXPECT_TRUE(AnyHas(announcements, {"The databases folder " + dir.Path() + "/missing/folder/ cannot take files (",
                                     "): the session databases are kept in " + DataFolder + "databases/ @ "}))
      << announcements[0];
  OpenSessionDatabase("other.abs", true);
  EXPECT_EQ(announcements.size(), 1u);
}

TEST_F(SessionDatabaseTest, NoFolderAtAllGivesBothMessagesAndLeavesTablesClosed) {
  DatabasesFolder = "/proc/korvane-none/";
  DataFolder = "/proc/korvane-none/";
  OpenSessionDatabase("korvane.abs", true);
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0], "Could not create database. Please check database path.");
  EXPECT_EQ(messages[1],
            "Could not create database /proc/korvane-none/databases/korvane.abs. Please check database path and file "
            "for write permission");
  EXPECT_FALSE(SessionDatabase->IsOpen());
  if (SessionTable) {
    EXPECT_FALSE(SessionTable->Active());
  }
}

TEST_F(SessionDatabaseTest, FileNameWithFolderIsUsedAsGiven) {
  std::filesystem::create_directories(dir.Path() + "/elsewhere");
  OpenSessionDatabase(dir.Path() + "/elsewhere/restore.abs", false);
  EXPECT_EQ(SessionDatabase->FileName(), dir.Path() + "/elsewhere/restore.abs");
  EXPECT_EQ(WeatherDatabase->FileName(), DatabasesFolder + WeatherFileName());
}

TEST_F(SessionDatabaseTest, InMemoryTablesStartEmptyAtEveryCallAndNeverReachTheFile) {
  WriteSettings("[Database]\nInMemory=1\n");
  OpenSessionDatabase("mem.abs", false);
  EXPECT_TRUE(SessionTable->InMemory());
  AddRow(SessionTable, "Number", "7");
  AddRow(WeatherTable, "TrackStatus", "G");
  EXPECT_EQ(SessionTable->RecordCount(), 1);
  OpenSessionDatabase("mem.abs", false);
  EXPECT_EQ(SessionTable->RecordCount(), 0);
  EXPECT_EQ(WeatherTable->RecordCount(), 0);
  CloseSessionDatabase();
  WriteSettings("[Database]\nInMemory=0\n");
  OpenSessionDatabase("mem.abs", false);
  EXPECT_FALSE(SessionTable->InMemory());
  EXPECT_EQ(SessionTable->RecordCount(), 0);
}

TEST_F(SessionDatabaseTest, ExistingTablesAreNotRestructured) {
  std::string file = DatabasesFolder + "older.abs";
  ASSERT_TRUE(DbDatabase::CreateDatabaseFile(file));
  {
    DbDatabase db("x", file);
    db.Open();
    db.Execute("CREATE TABLE Session (SessionCode TEXT(4), Number TEXT(4), Rank INT32)");
    db.Execute("CREATE INDEX \"Session:Rank\" ON Session (Rank)");
    db.Execute("INSERT INTO Session VALUES ('R1', '5', 2)");
  }
  OpenSessionDatabase("older.abs", false);
  EXPECT_EQ(SessionTable->FieldNames(), (std::vector<std::string>{"SessionCode", "Number", "Rank"}));
  EXPECT_FALSE(SessionTable->HasField("QRank"));  // a reader asks before it reads a newer column
  EXPECT_EQ(SessionTable->Get("Number").AsString(), "5");
  EXPECT_EQ(StintsTable->FieldNames().size(), 15u);  // missing tables are made
}

// A file of an older program has no index for the log rows the practice
// writer finds by car and lap: it gets one when opened, again and again
// without a failure, and its rows and order stay as they were.
TEST_F(SessionDatabaseTest, OlderFileGetsTheLookupIndexAndKeepsItsRows) {
  std::string file = DatabasesFolder + "older.abs";
  ASSERT_TRUE(DbDatabase::CreateDatabaseFile(file));
  {
    DbDatabase db("x", file);
    db.Open();
    db.Execute("CREATE TABLE SessionLog (IDX INTEGER PRIMARY KEY, Number TEXT(4), Laps INT32, Rank INT32)");
    db.Execute("CREATE INDEX \"SessionLog:Rank\" ON SessionLog (Rank)");
    db.Execute("CREATE TABLE Stints (IDX INTEGER PRIMARY KEY, Number TEXT(4), StartLap INT32, EndLap INT32, "
               "StartTime INT32, EndTime INT32)");
    db.Execute("CREATE UNIQUE INDEX \"Stints:Primary\" ON Stints (IDX)");
    DbTransaction transaction(db);
    for (int lap = 1; lap <= 300; ++lap) {
      for (int car = 1; car <= 30; ++car)
        db.Execute("INSERT INTO SessionLog (Number, Laps, Rank) VALUES (?1, ?2, ?3)",
                   {std::to_string(car), lap, 31 - car});
    }
    transaction.Commit();
  }
  for (int opening = 0; opening < 2; ++opening) {
    SCOPED_TRACE(opening);
    ASSERT_TRUE(OpenSessionDatabase("older.abs", false));
    EXPECT_EQ(IndexesOf(*SessionLogTable),
              (std::map<std::string, std::string>{{"Rank", "Rank"}, {"NumberLaps", "Number,Laps"}}));
    EXPECT_EQ(SessionLogTable->FieldNames(), (std::vector<std::string>{"IDX", "Number", "Laps", "Rank"}));
    EXPECT_EQ(SessionLogTable->RecordCount(), 9000);
    EXPECT_EQ(SessionLogTable->IndexName(), "Rank");
    ASSERT_TRUE(SessionLogTable->Locate("Number;Laps", {"17", 250}));
    EXPECT_EQ(SessionLogTable->Get("IDX").AsInt64(), 249 * 30 + 17);
    EXPECT_FALSE(SessionLogTable->Locate("Number;Laps", {"17", 301}));
    // The stint rows, found by car and laps.
    EXPECT_EQ(IndexesOf(*StintsTable),               (std::map<std::string, std::string>{{"Primary", "IDX unique"},
                                                  {"NumberStartEnd", "Number,StartLap,EndLap"}}));
  }
  EXPECT_FALSE(AnyHas(debugLines, {"NumberLaps"}));
}

TEST_F(SessionDatabaseTest, CopyDatabaseTablesCopiesEveryTableWithRowsAndIndexes) {
  OpenSessionDatabase("live.abs", true);
  for (int i = 1; i <= 3; ++i) {
    SessionTable->Append();
    SessionTable->Set("Number", std::to_string(i));
    SessionTable->Set("Rank", 4 - i);
    SessionTable->Post();
  }
  std::string copy = dir.Path() + "/copy.abs";
  CopyDatabaseTables(copy, *SessionDatabase);
  CopyDatabaseTables(copy, *SessionDatabase);  // again: replaced, not doubled
  DbDatabase db("tmp", copy);
  db.Open();
  EXPECT_EQ(db.TableNames(), SessionTableNames());
  DbTable session(&db, "Session");
  session.SetIndexName("RRank");
  session.Open();
  EXPECT_EQ(session.RecordCount(), 3);
  session.SetIndexName("Rank");
  session.First();
  EXPECT_EQ(session.Get("Number").AsString(), "3");
  EXPECT_EQ(session.Get("IDX").AsInt32(), 3);
  EXPECT_THROW(CopyDatabaseTables(SessionDatabase->FileName(), *SessionDatabase), DbError);
  EXPECT_EQ(SessionTable->RecordCount(), 3);
}

TEST_F(SessionDatabaseTest, FindOrCreateSortIndexReadsDescAndIgnoresCase) {
  DbDatabase db("mem", ":memory:");
  db.Open();
  DbTable table(&db, "Result");
  table.SetInMemory(true);
  table.AddFieldDef("Number", DbFieldType::Text, 4);
  table.AddFieldDef("Best", DbFieldType::Int32);
  table.CreateTable();
  table.Open();
  for (auto [number, best] : {std::pair{"b", 3}, {"A", 3}, {"c", 1}}) {
    table.Append();
    table.Set("Number", number);
    table.Set("Best", best);
    table.Post();
  }
  std::string byBestDesc = FindOrCreateSortIndex("Best DESC", "Number", table);
  EXPECT_EQ(FindOrCreateSortIndex("Best DESC", "Number", table), byBestDesc);
  EXPECT_EQ(table.Indexes().size(), 1u);
  std::string byNumber = FindOrCreateSortIndex("Number", "", table);
  EXPECT_NE(byNumber, byBestDesc);
  struct Case {
    std::string index;
    std::vector<std::string> order;
  } cases[] = {{byBestDesc, {"A", "b", "c"}}, {byNumber, {"A", "b", "c"}}};
  for (const auto& c : cases) {
    table.SetIndexName(c.index);
    std::vector<std::string> order;
    for (table.First(); !table.Eof(); table.Next()) order.push_back(table.Get("Number").AsString());
    EXPECT_EQ(order, c.order) << c.index;
  }
  table.SetIndexName(FindOrCreateSortIndex("Number DESC", "", table));
  table.First();
  EXPECT_EQ(table.Get("Number").AsString(), "c");
  EXPECT_THROW(FindOrCreateSortIndex("Nope", "", table), DbError);
}

// A program may end on any path with a session database still open; the
// store's objects are destroyed at exit like every other static object and
// must close their files cleanly. The check runs in a fresh copy of the test
// program, where the store is first used by the statement itself.
TEST_F(SessionDatabaseTest, ProgramEndingWithTheDatabaseOpenExitsCleanly) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        OpenSessionDatabase("exit.abs", true);
        AddRow(SessionTable, "Number", "7");
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
