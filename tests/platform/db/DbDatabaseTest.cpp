#include "platform/db/DbDatabase.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iostream>
#include <thread>
#include <chrono>

#include "platform/db/DbQuery.h"
#include "platform/db/DbTable.h"
#include "platform/db/OtherCopy.h"
#include "platform/db/SmallDisk.h"
#include "platform/db/TempDir.h"

namespace {

std::string Pragma(DbDatabase& db, const std::string& name) {
  DbQuery query(&db, "PRAGMA " + name);
  query.Open();
  return query.Field(0).AsString();
}

int64_t Count(DbDatabase& db, const std::string& table) {
  DbQuery query(&db, "SELECT count(*) FROM " + DbQuoteIdentifier(table));
  query.Open();
  return query.Field(0).AsInt64();
}

TEST(DbDatabase, FileOpensWithWriteAheadLogAndNormalSync) {
  TempDir dir;
  std::string file = dir.File("session.abs");
  ASSERT_TRUE(DbDatabase::CreateDatabaseFile(file));
  DbDatabase db("VnK", file);
  db.Open();
  EXPECT_EQ(Pragma(db, "journal_mode"), "wal");
  EXPECT_EQ(Pragma(db, "synchronous"), "1");  // NORMAL
}

// Rows in several pages: 200 laps of 100 characters, each its own commit.
void AddLaps(DbDatabase& db) {
  db.Execute("CREATE TABLE Laps (Driver TEXT(50))");
  for (int i = 0; i < 200; ++i) db.Execute("INSERT INTO Laps VALUES (?1)", {std::string(100, 'd')});
}

// A file with rows in several pages, closed (everything in the file).
void WriteRows(const std::string& file) {
  ASSERT_TRUE(DbDatabase::CreateDatabaseFile(file));
  DbDatabase db("W", file);
  db.Open();
  AddLaps(db);
}

// The commits go to the write-ahead log; the background checkpoint copies
// them into the file itself while the database stays open, so that the close
// (a restore's switch of sessions) has little left to copy.
TEST(DbDatabase, CommittedRowsReachTheFileWhileItStaysOpen) {
  TempDir dir;
  std::string file = dir.File("session.abs");
  ASSERT_TRUE(DbDatabase::CreateDatabaseFile(file));
  DbDatabase db("VnK", file);
  db.Open();
  AddLaps(db);
  const auto started = std::chrono::steady_clock::now();
  while (std::filesystem::file_size(file) < 200 * 100 && std::chrono::steady_clock::now() - started < std::chrono::seconds(20))
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_GE(std::filesystem::file_size(file), 200u * 100u);
  EXPECT_TRUE(db.IsOpen());
  EXPECT_EQ(Count(db, "Laps"), 200);
}

TEST(DbDatabase, OpenFailuresAreReportedWithTheirKind) {
  TempDir dir;
  std::ofstream(dir.File("garbage.abs")) << "this is not a database file, it was written by something else entirely";
  WriteRows(dir.File("cut.abs"));
  std::filesystem::resize_file(dir.File("cut.abs"), 2 * 4096);
  WriteRows(dir.File("held.abs"));
  DbDatabase holder("H", dir.File("held.abs"));
  holder.Open(DbOpenMode::Exclusive);
  TReadOnlyFolder readOnly;
  std::string sealed;
  if (readOnly.Usable()) {
    WriteRows(readOnly.Path() + "sealed.abs");
    if (readOnly.Seal()) sealed = readOnly.Path() + "sealed.abs";
  }
  struct Case {
    const char* name;
    std::string file;
    DbFailure failure;
  } cases[] = {
      {"missing file", dir.File("missing.abs"), DbFailure::Missing},
      {"not a database", dir.File("garbage.abs"), DbFailure::NotADatabase},
      {"cut short", dir.File("cut.abs"), DbFailure::NotADatabase},
      {"held by another object", dir.File("held.abs"), DbFailure::InUse},
      {"read-only", sealed, DbFailure::ReadOnly},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.file.empty()) {
      std::cout << "[ SKIPPED  ] " << c.name << ": " << readOnly.Why() << "\n";
      continue;
    }
    DbDatabase db("VnK", c.file);
    std::string message;
    DbFailure failure = DbFailure::Other;
    EXPECT_FALSE(db.TryOpen(DbOpenMode::Shared, &message, &failure));
    EXPECT_EQ(failure, c.failure) << message;
    EXPECT_FALSE(message.empty());
    EXPECT_FALSE(db.IsOpen());
    EXPECT_THROW(db.Open(), DbError);
  }
}

// While a checkpoint copies pages that grow the file, the header counts
// them before they are there: a file another database object of the
// process has open opens again whatever its length says (a user's
// statement gets its own connection while the feed grows the file).
TEST(DbDatabase, AFileOpenInTheProcessOpensAgainWhileItsPagesRunAhead) {
  TempDir dir;
  const std::string file = dir.File("grow.abs");
  WriteRows(file);
  DbDatabase first("VnK", file);
  first.Open();
  // Rows in the write-ahead log that grow the file by many pages, and the
  // page count a checkpoint writes first.
  first.Execute("CREATE TABLE Pad (Text TEXT)");
  for (int i = 0; i < 50; ++i) first.Execute("INSERT INTO Pad (Text) VALUES (?1)", {std::string(4000, 'p')});
  const uint32_t pages = static_cast<uint32_t>(std::stoul(Pragma(first, "page_count")));
  {
    std::fstream header(file, std::ios::in | std::ios::out | std::ios::binary);
    unsigned char count[4];
    for (int i = 0; i < 4; ++i) count[i] = static_cast<unsigned char>(pages >> (24 - 8 * i));
    header.seekp(28);
    header.write(reinterpret_cast<const char*>(count), 4);
  }
  DbDatabase second("UserSql", file);
  std::string message;
  EXPECT_TRUE(second.TryOpen(DbOpenMode::Shared, &message)) << message;
  EXPECT_EQ(Count(second, "Pad"), 50);
}

TEST(DbDatabase, CreateFailsInMissingOrReadOnlyFolder) {
  TempDir dir;
  std::string message;
  EXPECT_FALSE(DbDatabase::CreateDatabaseFile(dir.File("no/such/folder/x.abs"), &message));
  EXPECT_FALSE(message.empty());
  if (geteuid() != 0) {  // root writes anywhere
    std::filesystem::create_directory(dir.File("locked"));
    std::filesystem::permissions(dir.File("locked"),
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    EXPECT_FALSE(DbDatabase::CreateDatabaseFile(dir.File("locked/x.abs")));
  }
}

TEST(DbDatabase, OpenModesOfTwoObjectsOnOneFile) {
  struct Case {
    DbOpenMode first, second;
    bool secondOpens;
  } cases[] = {
      {DbOpenMode::Shared, DbOpenMode::Shared, true},
      {DbOpenMode::Shared, DbOpenMode::Exclusive, false},
      {DbOpenMode::Exclusive, DbOpenMode::Shared, false},
      {DbOpenMode::Exclusive, DbOpenMode::Exclusive, false},
  };
  TempDir dir;
  std::string file = dir.File("modes.abs");
  ASSERT_TRUE(DbDatabase::CreateDatabaseFile(file));
  for (const auto& c : cases) {
    DbDatabase a("A", file), b("B", file);
    a.Open(c.first);
    EXPECT_EQ(b.TryOpen(c.second), c.secondOpens) << int(c.first) << " then " << int(c.second);
    b.Close();
    a.Close();
    // Once both are closed the file is free again.
    EXPECT_TRUE(b.TryOpen(DbOpenMode::Exclusive));
  }
}

TEST(DbDatabase, FileHeldByAnotherProcessCannotBeOpenedExclusively) {
  TempDir dir;
  std::string file = dir.File("held.abs");
  ASSERT_TRUE(DbDatabase::CreateDatabaseFile(file));
  TOtherCopy other(file);
  ASSERT_TRUE(other.Holding());
  DbDatabase db("VnK", file);
  EXPECT_FALSE(db.TryOpen(DbOpenMode::Exclusive));
  EXPECT_TRUE(db.TryOpen(DbOpenMode::Shared));
  db.Close();
  other.Release();
  EXPECT_TRUE(db.TryOpen(DbOpenMode::Exclusive));
}

// The rows of a table as "IDX:Number:Laps" texts, in id order.
std::vector<std::string> Rows(DbDatabase& db) {
  std::vector<std::string> rows;
  DbQuery query(&db, "SELECT IDX, Number, Laps FROM Laps ORDER BY IDX");
  for (query.Open(); !query.Eof(); query.Next())
    rows.push_back(query.Field(0).AsString() + ":" + query.Field(1).AsString() + ":" + query.Field(2).AsString());
  return rows;
}

// Rows of the numbers added through the table handle, with no laps yet.
void AppendLaps(DbTable& table, std::initializer_list<const char*> numbers) {
  for (const char* number : numbers) {
    table.Append();
    table.Set("Number", number);
    table.Set("Laps", 0);
    table.Post();
  }
}

// The laps of the number's row, through the table handle.
void EditLaps(DbTable& table, const char* number, int laps) {
  ASSERT_TRUE(table.Locate("Number", {number}));
  table.Edit();
  table.Set("Laps", laps);
  table.Post();
}

int RefuseCommit(void* refuse) { return *static_cast<bool*>(refuse) ? 1 : 0; }

// A transaction whose commit fails loses its rows in the file; the log of
// its writes makes them again in the next transaction, with updates and
// deletes of rows that were inserted in it, writes of every kind (table
// cursor, statement, query) and without the writes of a savepoint that was
// rolled back.
TEST(DbWriteLog, WritesOfAFailedCommitAreMadeAgainInTheNextTransaction) {
  struct Case {
    const char* name;
    bool otherRowBetween;  // a row is written between the two transactions
  } cases[] = {{"same ids", false}, {"ids taken meanwhile", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    ASSERT_TRUE(DbDatabase::CreateDatabaseFile(dir.File("log.abs")));
    DbDatabase db("VnK", dir.File("log.abs"));
    db.Open();
    db.Execute("CREATE TABLE Laps (IDX INTEGER PRIMARY KEY, Number TEXT(4), Laps INT32)");
    db.Execute("INSERT INTO Laps (Number, Laps) VALUES ('1', 1)");
    DbTable table(&db, "Laps");
    table.Open();
    bool refuse = true;
    sqlite3_commit_hook(db.Handle(), RefuseCommit, &refuse);
    DbWriteLog log;
    {
      DbTransaction transaction(db);
      db.SetWriteLog(&log);
      AppendLaps(table, {"2", "3", "4"});
      EditLaps(table, "3", 30);
      ASSERT_TRUE(table.Locate("Number", {"4"}));
      table.Delete();
      db.Execute("UPDATE Laps SET Laps = Laps + ?1 WHERE Number = ?2", {5, "1"});
      DbQuery query(&db, "UPDATE Laps SET Laps = :laps WHERE Number = '2'");
      query.SetParam("laps", 20);
      query.ExecSQL();
      {
        DbTransaction inner(db);
        db.Execute("DELETE FROM Laps");
      }  // rolled back
      EXPECT_THROW(transaction.Commit(), DbError);
    }
    const std::vector<std::string> written = {"1:1:6", "2:2:20", "3:3:30"};
    db.SetWriteLog(nullptr);
    EXPECT_EQ(Rows(db), std::vector<std::string>{"1:1:1"});
    refuse = false;
    std::vector<std::string> expected = written;
    if (c.otherRowBetween) {
      db.Execute("INSERT INTO Laps (Number, Laps) VALUES ('9', 9)");
      expected = {"1:1:6", "2:9:9", "3:2:20", "4:3:30"};
    }
    DbWriteLog again;
    {
      DbTransaction transaction(db);
      db.SetWriteLog(&again);
      db.ReplayWrites(log);
      transaction.Commit();
    }
    EXPECT_EQ(Rows(db), expected);
    EXPECT_EQ(again.Size(), log.Size());
  }
}

TEST(DbDatabase, IdentifiersOutsideOurRulesAreRefused) {
  for (std::string bad : {"", "1Lap", "Lap Time", "x\"y", "Session; DROP TABLE Session", "a-b", "n'"}) {
    EXPECT_FALSE(DbValidIdentifier(bad)) << bad;
    EXPECT_THROW(DbQuoteIdentifier(bad), DbError) << bad;
  }
  for (std::string good : {"Session", "IDX", "_tmp", "Group", "FuelEconomy_G"}) EXPECT_TRUE(DbValidIdentifier(good));
}

TEST(DbDatabase, TableNamesAndExistence) {
  DbDatabase db("Mem", ":memory:");
  db.Open();
  for (const char* name : {"Zeta", "Alpha"}) {
    DbTable table(&db, name);
    table.AddFieldDef("A", DbFieldType::Int32);
    table.CreateTable();
  }
  DbTable temp(&db, "Scratch");
  temp.SetInMemory(true);
  temp.AddFieldDef("A", DbFieldType::Int32);
  temp.CreateTable();
  EXPECT_EQ(db.TableNames(), (std::vector<std::string>{"Zeta", "Alpha"}));
  EXPECT_TRUE(db.TableExists("alpha"));
  EXPECT_FALSE(db.TableExists("Scratch"));
  EXPECT_TRUE(db.TableExists("Scratch", true));
}

class TransactionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db.Open();
    db.Execute("CREATE TABLE t (v INT32)");
  }
  void Add(int v) { db.Execute("INSERT INTO t (v) VALUES (?1)", {v}); }
  int64_t Rows() { return Count(db, "t"); }
  DbDatabase db{"Mem", ":memory:"};
};

TEST_F(TransactionTest, InnerScopeRollsBackAloneOuterKeepsItsWork) {
  DbTransaction outer(db);
  Add(1);
  {
    DbTransaction inner(db);
    Add(2);
    EXPECT_EQ(db.TransactionDepth(), 2);
  }  // left without commit
  EXPECT_EQ(Rows(), 1);
  {
    DbTransaction inner(db);
    Add(3);
    inner.Commit();
  }
  outer.Commit();
  EXPECT_EQ(Rows(), 2);
  EXPECT_EQ(db.TransactionDepth(), 0);
}

TEST_F(TransactionTest, OuterRollbackUndoesCommittedInnerScopes) {
  {
    DbTransaction outer(db);
    DbTransaction inner(db);
    Add(1);
    inner.Commit();
    outer.Rollback();
  }
  EXPECT_EQ(Rows(), 0);
  EXPECT_EQ(db.TransactionDepth(), 0);
}

TEST_F(TransactionTest, OuterCommitWithInnerOpenIsRefused) {
  DbTransaction outer(db);
  auto inner = std::make_unique<DbTransaction>(db);
  Add(1);
  EXPECT_THROW(outer.Commit(), DbError);
  inner->Commit();
  outer.Commit();
  EXPECT_EQ(Rows(), 1);
}

TEST_F(TransactionTest, ClosingTheDatabaseEndsTheScopeQuietly) {
  auto scope = std::make_unique<DbTransaction>(db);
  Add(1);
  db.Close();
  EXPECT_THROW(scope->Commit(), DbError);
  scope.reset();  // no throw from the destructor
  db.Open();
  db.Execute("CREATE TABLE t (v INT32)");
  DbTransaction fresh(db);  // a new transaction starts at depth 1
  EXPECT_EQ(db.TransactionDepth(), 1);
}

// A writer killed in the middle of its work leaves every committed batch and
// nothing of the batch it was writing.
TEST(DbCrashSafety, KilledWriterLosesNoCommittedRow) {
  TempDir dir;
  std::string file = dir.File("crash.abs");
  ASSERT_TRUE(DbDatabase::CreateDatabaseFile(file));
  {
    DbDatabase db("VnK", file);
    db.Open();
    DbTable table(&db, "SessionLog");
    table.AddFieldDef("IDX", DbFieldType::AutoInc);
    table.AddFieldDef("Number", DbFieldType::Text, 4);
    table.AddFieldDef("Laps", DbFieldType::Int32);
    table.AddFieldDef("Batch", DbFieldType::Int32);
    table.AddIndexDef(MakeIndexDef("Primary", "IDX", DbIndexPrimary));
    table.AddIndexDef(MakeIndexDef("Laps", "Laps"));
    table.CreateTable();
  }
  constexpr int kBatch = 100;
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(report[0]);
    DbDatabase db("VnK", file);
    db.Open();
    DbTable table(&db, "SessionLog");
    table.Open();
    for (int batch = 1;; ++batch) {
      DbTransaction transaction(db);
      for (int i = 0; i < kBatch; ++i) {
        table.Append();
        table.Set("Number", std::to_string(i % 40));
        table.Set("Laps", i);
        table.Set("Batch", batch);
        table.Post();
      }
      transaction.Commit();
      if (write(report[1], &batch, sizeof batch) != sizeof batch) _exit(1);
    }
  }
  close(report[1]);
  int committed = 0, batch = 0;
  while (committed < 30 && read(report[0], &batch, sizeof batch) == sizeof batch) committed = batch;
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  close(report[0]);
  ASSERT_TRUE(WIFSIGNALED(status));
  ASSERT_GE(committed, 30);

  DbDatabase db("VnK", file);
  ASSERT_TRUE(db.TryOpen(DbOpenMode::Exclusive));
  EXPECT_EQ(Pragma(db, "integrity_check"), "ok");
  DbQuery query(&db, "SELECT count(*), count(DISTINCT Batch), max(Batch) FROM SessionLog");
  query.Open();
  int64_t rows = query.Field(0).AsInt64();
  int64_t batches = query.Field(1).AsInt64();
  EXPECT_GE(batches, committed);
  EXPECT_EQ(query.Field(2).AsInt64(), batches);
  EXPECT_EQ(rows, batches * kBatch);  // whole batches only
  DbTable table(&db, "SessionLog");
  table.SetIndexName("Laps");
  table.Open();
  EXPECT_EQ(table.RecordCount(), rows);
  EXPECT_EQ(table.FieldByName("Laps").AsInt32(), 0);
  table.Last();
  EXPECT_EQ(table.FieldByName("Laps").AsInt32(), kBatch - 1);
}

}  // namespace

namespace {

TEST(DbDatabaseFiles, RenameMovesTheFileWithItsLogAndKeepsEveryRow) {
  TempDir dir;
  std::string from = dir.File("korvane.abs"), to = dir.File("lastdatabase.abs");
  ASSERT_TRUE(DbDatabase::CreateDatabaseFile(from));
  {
    DbDatabase db("VnK", from);
    db.Open();
    db.Execute("CREATE TABLE t (v INT32)");
    db.Execute("INSERT INTO t VALUES (?1)", {7});
  }
  std::ofstream(to) << "an older file that the rename replaces";
  ASSERT_TRUE(DbDatabase::RenameDatabaseFile(from, to));
  EXPECT_FALSE(DbDatabase::FileExists(from));
  EXPECT_FALSE(DbDatabase::RenameDatabaseFile(from, to));  // nothing left to move
  DbDatabase db("VnK", to);
  db.Open();
  DbQuery query(&db, "SELECT v FROM t");
  query.Open();
  EXPECT_EQ(query.Field(0).AsInt32(), 7);
  db.Close();
  EXPECT_TRUE(DbDatabase::DeleteDatabaseFile(to));
  EXPECT_FALSE(DbDatabase::FileExists(to));
}

// Only regular journal files go with a deleted database: a folder or a link
// of that name, and what the link points to, stay.
TEST(DbDatabaseFiles, DeleteTakesOnlyPlainJournalFiles) {
  TempDir dir;
  const std::string db = dir.File("old.abs"), outside = dir.File("outside.txt");
  std::ofstream(outside) << "not ours";
  const struct {
    const char* name;
    std::function<void(const std::string& path)> make;
    bool removed;
  } cases[] = {
      {"plain files", [](const std::string& p) { std::ofstream(p) << "journal"; }, true},
      {"empty folders", [](const std::string& p) { std::filesystem::create_directory(p); }, false},
      {"links", [&](const std::string& p) { std::filesystem::create_symlink(outside, p); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(DbDatabase::CreateDatabaseFile(db));
    for (const char* suffix : {"-wal", "-shm"}) c.make(db + suffix);
    EXPECT_TRUE(DbDatabase::DeleteDatabaseFile(db));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(db)));
    for (const char* suffix : {"-wal", "-shm"}) {
      EXPECT_EQ(!std::filesystem::exists(std::filesystem::symlink_status(db + suffix)), c.removed) << suffix;
      std::error_code ec;
      std::filesystem::remove(db + suffix, ec);
    }
    EXPECT_TRUE(std::filesystem::exists(outside));
  }
  // A folder named like the database is no database file to delete.
  std::filesystem::create_directory(db);
  EXPECT_FALSE(DbDatabase::DeleteDatabaseFile(db));
  EXPECT_TRUE(std::filesystem::is_directory(db));
}

}  // namespace

namespace {

// A file with a Laps table (five rows) behind enough other pages that its
// copy takes many steps.
void MakeHeldFile(const std::string& file) {
  ASSERT_TRUE(DbDatabase::CreateDatabaseFile(file));
  DbDatabase db("Make", file);
  db.Open();
  db.Execute("CREATE TABLE Laps (IDX INTEGER PRIMARY KEY, Number TEXT(4), Laps INT32)");
  db.Execute("CREATE TABLE Pad (Text TEXT)");
  DbTransaction transaction(db);
  for (int i = 1; i <= 5; ++i) db.Execute("INSERT INTO Laps (Number, Laps) VALUES (?1, ?2)", {std::to_string(i), i});
  for (int i = 0; i < 400; ++i) db.Execute("INSERT INTO Pad (Text) VALUES (?1)", {std::string(4000, 'p')});
  transaction.Commit();
}

// The file open on a database and its Laps table handle.
struct THeldFile {
  THeldFile() {
    MakeHeldFile(file);
    db.Open();
    table.Open();
  }
  TempDir dir;
  const std::string file = dir.File("held.abs");
  DbDatabase db{"VnK", file};
  DbTable table{&db, "Laps"};
};

}  // namespace

// While another connection writes the file (a long statement of a user's),
// the database reads and writes a copy of it: the copy is made in steps,
// and what is written between them follows into it; table handles stay
// open and read the rows written on the copy; no write waits for the
// file's lock. Afterwards the writes made on the copy are made again on the
// file in their order, with the ids the file gives them (the other
// connection's rows first, when it committed), none twice, and nothing of
// a transaction rolled back on the copy.
TEST(DbHeldWrites, WritesMadeWhileAnotherConnectionWritesTheFileReachItAfterwards) {
  struct Case {
    const char* name;
    bool otherCommits;
  } cases[] = {{"the other statement commits", true}, {"the other statement is rolled back", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    THeldFile fixture;
    const std::string& file = fixture.file;
    DbDatabase& db = fixture.db;
    DbTable& table = fixture.table;
    int steps = 0;
    while (db.HoldCopyLeft() < 0 || db.HoldCopyLeft() > 16) {
      ASSERT_TRUE(db.StepHoldCopy(16));
      // Between the steps: a row on a page copied already, and a new row.
      if (++steps == 5) {
        db.Execute("UPDATE Laps SET Laps = 10 WHERE Number = '1'");
        db.Execute("INSERT INTO Laps (Number, Laps) VALUES ('6', 6)");
      }
    }
    EXPECT_GT(steps, 5);
    ASSERT_TRUE(db.HoldWrites());
    EXPECT_TRUE(db.WritesHeld());
    EXPECT_TRUE(table.Active());

    DbDatabase other("User", file);
    other.Open();
    ASSERT_EQ(sqlite3_exec(other.Handle(), "BEGIN IMMEDIATE; INSERT INTO Laps (Number, Laps) VALUES ('99', 99)",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);

    {
      DbTransaction transaction(db);
      AppendLaps(table, {"7", "8"});
      transaction.Commit();
    }
    EditLaps(table, "7", 70);
    {
      DbTransaction rolledBack(db);
      db.Execute("DELETE FROM Laps");
    }
    db.Execute("UPDATE Laps SET Laps = 60 WHERE Number = '6'");
    // A statement that names a row by its id.
    ASSERT_TRUE(table.Locate("Number", {"8"}));
    DbQuery byId(&db, "UPDATE Laps SET Laps = ?1 WHERE rowid = ?2");
    byId.SetRowIdParam(2);
    byId.SetParams({80, table.Get("IDX")});
    byId.ExecSQL();
    // The copy holds what was written before and on it.
    EXPECT_EQ(Rows(db), (std::vector<std::string>{"1:1:10", "2:2:2", "3:3:3", "4:4:4", "5:5:5", "6:6:60", "7:7:70",
                                                  "8:8:80"}));

    ASSERT_EQ(sqlite3_exec(other.Handle(), c.otherCommits ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr),
              SQLITE_OK);
    bool closed = true;
    const DbWriteLog held = db.EndHold(&closed);
    EXPECT_FALSE(closed);
    EXPECT_FALSE(db.WritesHeld());
    EXPECT_TRUE(table.Active());
    EXPECT_EQ(held.Size(), 5u);
    {
      DbTransaction transaction(db);
      db.ReplayWrites(held);
      transaction.Commit();
    }
    std::vector<std::string> expected = {"1:1:10", "2:2:2", "3:3:3", "4:4:4", "5:5:5", "6:6:60"};
    if (c.otherCommits) {
      expected.insert(expected.end(), {"7:99:99", "8:7:70", "9:8:80"});
    } else {
      expected.insert(expected.end(), {"7:7:70", "8:8:80"});
    }
    DbDatabase reader("Reader", file);
    reader.Open();
    EXPECT_EQ(Rows(reader), expected);
    // The table handle reads the file again.
    ASSERT_TRUE(table.Locate("Number", {"8"}));
    EXPECT_EQ(table.Get("Laps").AsInt32(), 80);
    EXPECT_EQ(Rows(db), expected);
  }
}

// A database closed while its writes are held keeps them for EndHold; no
// copy is made of a database in memory.
TEST(DbHeldWrites, ACloseEndsTheHoldAndKeepsItsWrites) {
  THeldFile fixture;
  DbDatabase& db = fixture.db;
  ASSERT_TRUE(db.HoldWrites());
  db.Execute("INSERT INTO Laps (Number, Laps) VALUES ('6', 6)");
  {
    DbTransaction open(db);
    db.Execute("INSERT INTO Laps (Number, Laps) VALUES ('7', 7)");
    db.Close();  // the open transaction's row was never written
  }
  EXPECT_FALSE(db.WritesHeld());
  bool closed = false;
  const DbWriteLog held = db.EndHold(&closed);
  EXPECT_TRUE(closed);
  EXPECT_EQ(held.Size(), 1u);
  EXPECT_TRUE(db.EndHold().Empty());
  db.Open();
  db.ReplayWrites(held);
  EXPECT_EQ(Rows(db), (std::vector<std::string>{"1:1:1", "2:2:2", "3:3:3", "4:4:4", "5:5:5", "6:6:6"}));

  DbDatabase memory("Mem", ":memory:");
  memory.Open();
  EXPECT_FALSE(memory.StepHoldCopy(16));
  EXPECT_FALSE(memory.HoldWrites());
}

// A statement of the other connection can leave no place for a held write
// (it dropped the table, or added a constraint the write breaks): the
// replay leaves such writes out, and the writes that name their rows, and
// makes the rest; a write the file refuses otherwise still ends it.
TEST(DbHeldWrites, WritesTheFileNoLongerTakesAreLeftOut) {
  THeldFile fixture;
  const std::string& file = fixture.file;
  DbDatabase& db = fixture.db;
  DbTable& table = fixture.table;
  ASSERT_TRUE(db.HoldWrites());
  db.Execute("INSERT INTO Pad (Text) VALUES ('gone')");
  db.Execute("UPDATE Pad SET Text = 'gone too'");
  AppendLaps(table, {"7", "8"});
  EditLaps(table, "7", 70);
  {
    DbDatabase other("User", file);
    other.Open();
    other.Execute("DROP TABLE Pad");
    other.Execute("CREATE UNIQUE INDEX LapsNumber ON Laps (Number)");
    other.Execute("INSERT INTO Laps (Number, Laps) VALUES ('7', 77)");
  }
  const DbWriteLog held = db.EndHold();
  {
    DbTransaction transaction(db);
    EXPECT_THROW(db.ReplayWrites(held), DbError);
  }
  DbTransaction transaction(db);
  EXPECT_EQ(db.ReplayWrites(held, true), 3u);
  transaction.Commit();
  // The other connection's "7" keeps its laps: the edit of the held "7"
  // names a row that was left out.
  EXPECT_EQ(Rows(db), (std::vector<std::string>{"1:1:1", "2:2:2", "3:3:3", "4:4:4", "5:5:5", "6:7:77", "7:8:0"}));
}
