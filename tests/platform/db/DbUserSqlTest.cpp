// A user's SQL against a database another thread writes: the text split into
// its statements, transaction statements refused before anything runs, each
// statement run on its own, reads on a connection of their own without the
// writer's lock and stopped when the event loop's turn says so.
#include "platform/db/DbUserSql.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <atomic>
#include <thread>

#include "TempDir.h"
#include "platform/db/DbDatabase.h"
#include "platform/db/DbQuery.h"

namespace {

TEST(UserSqlText, StatementsOfAText) {
  struct Case {
    const char* text;
    std::vector<std::string> statements;
  } cases[] = {
      {"DELETE FROM FlagTimes; DELETE FROM Stints", {"DELETE FROM FlagTimes", " DELETE FROM Stints"}},
      {"SELECT 1", {"SELECT 1"}},
      {"SELECT 1;", {"SELECT 1"}},
      {"SELECT ';' AS a; SELECT 2", {"SELECT ';' AS a", " SELECT 2"}},
      {"SELECT 1 -- a ; in a comment\n; SELECT 2", {"SELECT 1 -- a ; in a comment\n", " SELECT 2"}},
      {";; SELECT 1;;  ; -- only a comment", {" SELECT 1"}},
      {"CREATE TRIGGER t AFTER INSERT ON A BEGIN DELETE FROM B; DELETE FROM C; END; SELECT 3",
       {"CREATE TRIGGER t AFTER INSERT ON A BEGIN DELETE FROM B; DELETE FROM C; END", " SELECT 3"}},
      {"", {}},
      {"   ", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(DbSplitStatements(c.text), c.statements) << c.text;
}

TEST(UserSqlText, TransactionStatements) {
  struct Case {
    const char* statement;
    bool control;
  } cases[] = {
      {"BEGIN", true},
      {"begin immediate transaction", true},
      {"  -- first a comment\n  COMMIT", true},
      {"/* a */ END TRANSACTION", true},
      {"ROLLBACK TO SAVEPOINT a", true},
      {"SAVEPOINT a", true},
      {"RELEASE a", true},
      {"SELECT 'BEGIN'", false},
      {"BEGINNING", false},
      {"ENDS", false},
      {"CREATE TRIGGER t AFTER INSERT ON A BEGIN DELETE FROM B; END", false},
      {"UPDATE A SET x = 1", false},
  };
  for (const auto& c : cases) EXPECT_EQ(DbIsTransactionControl(c.statement), c.control) << c.statement;
}

class UserSqlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(DbDatabase::CreateDatabaseFile(Dir.File("Session.abs")));
    Writer.SetFileName(Dir.File("Session.abs"));
    Writer.Open();
    Writer.Execute("CREATE TABLE FlagTimes (IDX INTEGER PRIMARY KEY, TOD INTEGER)");
    Writer.Execute("CREATE TABLE Stints (IDX INTEGER PRIMARY KEY, Number TEXT)");
    for (int I = 0; I < 3; ++I) {
      Writer.Execute("INSERT INTO FlagTimes (TOD) VALUES (?1)", {I});
      Writer.Execute("INSERT INTO Stints (Number) VALUES (?1)", {std::to_string(I)});
    }
    Hooks.Lock = &Lock;
    Hooks.Writer = [this] { return &Writer; };
  }
  int64_t Count(const char* Table) {
    DbQuery Q(&Writer, std::string("SELECT COUNT(*) FROM ") + Table);
    Q.Open();
    return Q.Field(0).AsInt64();
  }
  // Whether another thread could take the writer's lock just now.
  bool LockFree() {
    bool Free = false;
    std::thread T([&] {
      if (Lock.try_lock()) {
        Free = true;
        Lock.unlock();
      }
    });
    T.join();
    return Free;
  }

  TempDir Dir;
  DbDatabase Writer{"VnK"};
  std::recursive_mutex Lock;
  DbUserSqlHooks Hooks;
};

TEST_F(UserSqlTest, TransactionStatementsAreRefusedBeforeAnythingRuns) {
  for (const char* Text : {"BEGIN", "COMMIT", "ROLLBACK", "SAVEPOINT a", "RELEASE a",
                           "DELETE FROM FlagTimes; BEGIN; DELETE FROM Stints"}) {
    const DbUserSqlResult R = DbRunUserSql(Text, true, Hooks);
    EXPECT_EQ(R.End, DbUserSqlEnd::Refused) << Text;
    EXPECT_NE(R.Message.find("BEGIN, COMMIT"), std::string::npos) << Text;
    EXPECT_EQ(R.Ran, 0) << Text;
    EXPECT_TRUE(sqlite3_get_autocommit(Writer.Handle())) << Text;
  }
  EXPECT_EQ(Count("FlagTimes"), 3);
  EXPECT_EQ(Count("Stints"), 3);
}

TEST_F(UserSqlTest, EachStatementRunsInTurnUntilOneFails) {
  DbUserSqlResult R = DbRunUserSql("DELETE FROM FlagTimes; DELETE FROM Stints WHERE IDX > 1", false, Hooks);
  EXPECT_EQ(R.End, DbUserSqlEnd::Done);
  EXPECT_EQ(R.Ran, 2);
  EXPECT_EQ(R.Changed, 5);
  EXPECT_EQ(Count("FlagTimes"), 0);
  EXPECT_EQ(Count("Stints"), 1);

  // The second fails: the first stays done, the third never runs.
  R = DbRunUserSql("INSERT INTO FlagTimes (TOD) VALUES (9); DELETE FROM NoSuchTable; DELETE FROM Stints", false,
                   Hooks);
  EXPECT_EQ(R.End, DbUserSqlEnd::Failed);
  EXPECT_EQ(R.Statements, 3);
  EXPECT_EQ(R.Ran, 1);
  EXPECT_EQ(R.Failed, 1);
  EXPECT_NE(R.Message.find("NoSuchTable"), std::string::npos);
  EXPECT_EQ(Count("FlagTimes"), 1);
  EXPECT_EQ(Count("Stints"), 1);
  EXPECT_TRUE(sqlite3_get_autocommit(Writer.Handle()));

  // The rows kept are the last reading statement's, same-named columns each.
  R = DbRunUserSql("SELECT TOD FROM FlagTimes; SELECT a.IDX, b.Number FROM Stints a, Stints b", true, Hooks);
  EXPECT_EQ(R.End, DbUserSqlEnd::Done);
  EXPECT_EQ(R.Names, (std::vector<std::string>{"IDX", "Number"}));
  ASSERT_EQ(R.Rows.size(), 1u);
  EXPECT_EQ(R.Rows[0][1].AsString(), "0");
}

TEST_F(UserSqlTest, ReadsHoldNoLockAndStopWhenAsked) {
  // Every look ends the step; the writer's lock is free at each turn.
  Hooks.SliceOver = [] { return true; };
  int Turns = 0;
  bool AlwaysFree = true;
  Hooks.Yield = [&] {
    ++Turns;
    AlwaysFree = AlwaysFree && LockFree();
    return true;
  };
  Hooks.RowsPerLook = 1;
  DbUserSqlResult R = DbRunUserSql("SELECT * FROM FlagTimes", true, Hooks);
  EXPECT_EQ(R.End, DbUserSqlEnd::Done);
  EXPECT_EQ(R.Rows.size(), 3u);
  EXPECT_GE(Turns, 3);
  EXPECT_TRUE(AlwaysFree);

  // The writer writes between the turns and the reader goes on.
  Turns = 0;
  Hooks.Yield = [&] {
    if (++Turns == 1) {
      std::lock_guard<std::recursive_mutex> L(Lock);
      Writer.Execute("INSERT INTO Stints (Number) VALUES ('late')");
    }
    return true;
  };
  R = DbRunUserSql("SELECT COUNT(*) FROM FlagTimes", true, Hooks);
  EXPECT_EQ(R.End, DbUserSqlEnd::Done);
  EXPECT_EQ(Count("Stints"), 4);

  // A long statement inside one step: the progress handler's turn stops it.
  Turns = 0;
  Hooks.Yield = [&] { return ++Turns < 3; };
  R = DbRunUserSql(
      "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c LIMIT 1000000000) SELECT COUNT(*) FROM c", true,
      Hooks);
  EXPECT_EQ(R.End, DbUserSqlEnd::Cancelled);
  EXPECT_EQ(Turns, 3);
  EXPECT_TRUE(R.Rows.empty());
  EXPECT_TRUE(LockFree());
}

TEST_F(UserSqlTest, WhatOnlyTheWritersConnectionSeesRunsThere) {
  Writer.Execute("CREATE TEMP TABLE Shown (A INTEGER)");
  Writer.Execute("INSERT INTO Shown VALUES (7)");
  const DbUserSqlResult R = DbRunUserSql("SELECT A FROM Shown", true, Hooks);
  EXPECT_EQ(R.End, DbUserSqlEnd::Done);
  ASSERT_EQ(R.Rows.size(), 1u);
  EXPECT_EQ(R.Rows[0][0].AsInt64(), 7);
}

TEST_F(UserSqlTest, NothingOpenOrNothingToRun) {
  EXPECT_EQ(DbRunUserSql("  ;  ", true, Hooks).End, DbUserSqlEnd::Refused);
  Hooks.Writer = [] { return static_cast<DbDatabase*>(nullptr); };
  const DbUserSqlResult R = DbRunUserSql("SELECT 1", true, Hooks);
  EXPECT_EQ(R.End, DbUserSqlEnd::Refused);
  EXPECT_EQ(R.Message, "No database is open");
}

}  // namespace

namespace {

// A database in memory: its reads run in steps on a copy of its tables, the
// writer's lock free at each turn; its writes on its own connection.
TEST(UserSqlMemory, ReadsRunInStepsOnACopyAndWritesOnTheWriter) {
  DbDatabase Writer("VnK", ":memory:");
  Writer.Open();
  // A table of the file's schema and one of the temporary ones, as a time card keeps.
  Writer.Execute("CREATE TABLE Kept (A INTEGER)");
  Writer.Execute("INSERT INTO Kept (A) VALUES (7)");
  Writer.Execute("CREATE TEMP TABLE Card (IDX INTEGER PRIMARY KEY, Lap INTEGER)");
  for (int I = 1; I <= 5; ++I) Writer.Execute("INSERT INTO Card (Lap) VALUES (?1)", {I});
  std::recursive_mutex Lock;
  DbUserSqlHooks Hooks;
  Hooks.Lock = &Lock;
  Hooks.Writer = [&Writer] { return &Writer; };
  Hooks.SliceOver = [] { return true; };
  int Turns = 0;
  bool AlwaysFree = true;
  Hooks.Yield = [&] {
    ++Turns;
    std::thread([&] {
      if (Lock.try_lock()) {
        Lock.unlock();
      } else {
        AlwaysFree = false;
      }
    }).join();
    // The card's own table changes meanwhile; the run reads its copy.
    Writer.Execute("DELETE FROM Card WHERE Lap = 5");
    return true;
  };
  DbUserSqlResult R = DbRunUserSql(
      "SELECT Lap, (SELECT A FROM Kept) FROM Card WHERE (SELECT COUNT(*) FROM (WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 "
      "FROM c LIMIT 100000) SELECT x FROM c)) > 0",
      true, Hooks);
  EXPECT_EQ(R.End, DbUserSqlEnd::Done) << R.Message;
  ASSERT_EQ(R.Rows.size(), 5u);
  EXPECT_EQ(R.Rows[4][1].AsInt64(), 7);
  EXPECT_GT(Turns, 3);
  EXPECT_TRUE(AlwaysFree);

  // A cancel at a turn stops it.
  Turns = 0;
  Hooks.Yield = [&] { return ++Turns < 3; };
  R = DbRunUserSql("SELECT COUNT(*) FROM Card, (WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c "
                   "LIMIT 3000000) SELECT x FROM c)",
                   true, Hooks);
  EXPECT_EQ(R.End, DbUserSqlEnd::Cancelled);
  EXPECT_EQ(Turns, 3);

  // A write goes to the database itself.
  Hooks.Yield = [] { return true; };
  R = DbRunUserSql("DELETE FROM Card", false, Hooks);
  EXPECT_EQ(R.End, DbUserSqlEnd::Done);
  EXPECT_EQ(R.Changed, 4);
  DbQuery Q(&Writer, "SELECT COUNT(*) FROM Card");
  Q.Open();
  EXPECT_EQ(Q.Field(0).AsInt64(), 0);
}

}  // namespace
