// The Database page's rules: which text is opened for rows, a changing
// statement run once per text, when "Select Session" shows, and the merge
// of a second database's tables over two real database files.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <mutex>

#include "platform/db/DbDatabase.h"
#include "platform/db/DbQuery.h"
#include "tests/support/SessionFileCopy.h"
#include "windows/setup/core/DatabaseRules.h"

namespace {

std::string SetupDbPath(const char* Name) {
  const auto Dir = std::filesystem::temp_directory_path() / ("setup_db_" + std::to_string(::getpid()));
  std::filesystem::create_directories(Dir);
  return (Dir / Name).string();
}

// The database on a new empty file of the name.
void OpenFresh(DbDatabase& Db, const char* Name) {
  const std::string File = SetupDbPath(Name);
  std::filesystem::remove(File);
  ASSERT_TRUE(DbDatabase::CreateDatabaseFile(File));
  Db.SetFileName(File);
  Db.Open();
}

int64_t SetupDbCount(DbDatabase& Db, const std::string& Table) {
  DbQuery Q(&Db, "SELECT COUNT(*) FROM \"" + Table + "\"");
  Q.Open();
  return Q.Field(0).AsInt64();
}

}  // namespace

TEST(SetupDatabaseRules, StatementsSelectsAndTheSessionItem) {
  const struct {
    const char* Sql;
    bool Select;
  } Texts[] = {{"SELECT * FROM Stints", true}, {"select * from Stints", false},
               {"UPDATE Stints SET Lap=1", false}, {"DELETE FROM X WHERE Name='SELECT'", true}};
  for (const auto& T : Texts) EXPECT_EQ(RunsAsSelect(T.Sql), T.Select) << T.Sql;

  TCustomQueryRuns Runs;
  EXPECT_TRUE(Runs.ShouldRun("UPDATE T SET A=1"));   // Enter
  EXPECT_FALSE(Runs.ShouldRun("UPDATE T SET A=1"));  // then leaving
  EXPECT_TRUE(Runs.ShouldRun("UPDATE T SET A=2"));
  EXPECT_TRUE(Runs.ShouldRun("SELECT * FROM T"));
  EXPECT_TRUE(Runs.ShouldRun("SELECT * FROM T"));  // a SELECT opens every time
  EXPECT_TRUE(Runs.ShouldRun("UPDATE T SET A=2"));
  Runs.Failed();
  EXPECT_TRUE(Runs.ShouldRun("UPDATE T SET A=2"));  // a failed one may run again

  EXPECT_TRUE(SelectSessionShown(true, "SessionInfo"));
  EXPECT_FALSE(SelectSessionShown(true, "sessioninfo"));
  EXPECT_FALSE(SelectSessionShown(true, ""));
  EXPECT_FALSE(SelectSessionShown(false, "SessionInfo"));
  EXPECT_EQ(QuotedIdentifier("Bad\"Name"), "\"Bad\"\"Name\"");
}

TEST(SetupDatabaseRules, MergeAppendsEveryCommonTableAndNamesTheOthers) {
  DbDatabase Target("VnK"), Source("tmpDB");
  OpenFresh(Target, "target.abs");
  OpenFresh(Source, "source.abs");
  Target.Execute("CREATE TABLE Laps (IDX INTEGER PRIMARY KEY AUTOINCREMENT, Number TEXT, Lap INTEGER, Kept TEXT)");
  Target.Execute("INSERT INTO Laps (Number, Lap) VALUES ('7', 1)");
  Source.Execute("CREATE TABLE Laps (IDX INTEGER PRIMARY KEY, Number TEXT, Lap INTEGER, Extra REAL)");
  Source.Execute("CREATE TABLE \"Only Here\" (A INTEGER)");
  for (int I = 1; I <= 3; ++I)
    Source.Execute("INSERT INTO Laps (IDX, Number, Lap, Extra) VALUES (?, ?, ?, 1.5)",
                   {DbValue(int64_t(I)), DbValue(std::string("12")), DbValue(int64_t(I))});
  std::vector<std::string> Captions, Messages;
  std::recursive_mutex Lock;
  TMergeHooks H;
  H.Caption = [&Captions](const std::string& C) { Captions.push_back(C); };
  H.Message = [&Messages](const std::string& M) { Messages.push_back(M); };
  H.Lock = &Lock;
  for (int Round = 1; Round <= 2; ++Round) {
    SCOPED_TRACE(Round);
    Captions.clear();
    Messages.clear();
    const TMergeResult R = MergeSessionTables(Target, Source, H);
    EXPECT_FALSE(R.Stopped);
    EXPECT_EQ(R.Rows, 3);
    EXPECT_EQ(R.Tables, std::vector<std::string>{"Laps"});
    EXPECT_EQ(Messages, std::vector<std::string>{"ERROR, could not find table Only Here"});
    EXPECT_EQ(Captions, std::vector<std::string>{"Processing Laps"});
    // Appended, never matched: a second merge stores the rows twice.
    EXPECT_EQ(SetupDbCount(Target, "Laps"), 1 + 3 * Round);
  }
  // The target numbered the new rows itself, after its own.
  DbQuery Q(&Target, "SELECT IDX, Number, Lap FROM Laps ORDER BY IDX");
  Q.Open();
  std::vector<int64_t> Ids;
  for (Q.First(); !Q.Eof(); Q.Next()) Ids.push_back(Q.Field(0).AsInt64());
  EXPECT_EQ(Ids, (std::vector<int64_t>{1, 2, 3, 4, 5, 6, 7}));
}

// The merge in steps: between two steps the lock is free and the feed's
// writer appends rows of its own; a cancel at the turns takes out only the
// merged rows; a target that went stops the merge, the rows before it kept.
TEST(SetupDatabaseRules, MergeStepsLeaveTheLockFreeAndACancelTakesOutOnlyTheMergedRows) {
  DbDatabase Target("VnK"), Source("tmpDB");
  OpenFresh(Target, "steps_target.abs");
  OpenFresh(Source, "steps_source.abs");
  for (DbDatabase* Db : {&Target, &Source}) {
    Db->Execute("CREATE TABLE Laps (IDX INTEGER PRIMARY KEY, Number TEXT)");
    Db->Execute("CREATE TABLE Stints (IDX INTEGER PRIMARY KEY, Number TEXT)");
  }
  for (int I = 0; I < 10; ++I) {
    Source.Execute("INSERT INTO Laps (Number) VALUES ('merged')");
    Source.Execute("INSERT INTO Stints (Number) VALUES ('merged')");
  }
  std::recursive_mutex Lock;
  const auto Rows = [&Target](const char* Table, const char* Number) {
    DbQuery Q(&Target, std::string("SELECT COUNT(*) FROM ") + Table + " WHERE Number = ?1");
    Q.SetParams({DbValue(std::string(Number))});
    Q.Open();
    return Q.Field(0).AsInt64();
  };
  const struct {
    const char* Name;
    int CancelAtTurn;  // 0: never
    int TargetGoesAtTurn;
    int64_t MergedLaps, MergedStints;
    bool Cancelled, Stopped;
  } Cases[] = {
      {"left to end", 0, 0, 10, 10, false, false},
      {"cancelled in the second table", 5, 0, 0, 0, true, false},
      {"the target went", 0, 4, 10, 2, false, true},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    Target.Execute("DELETE FROM Laps");
    Target.Execute("DELETE FROM Stints");
    TMergeHooks H;
    H.Lock = &Lock;
    H.RowsPerLook = 3;
    H.SliceOver = [] { return true; };
    int Turns = 0;
    bool AlwaysFree = true;
    std::vector<std::string> Progress;
    H.Yield = [&](const TMergeProgress& P) {
      ++Turns;
      AlwaysFree = AlwaysFree && LockFreeToAnotherThread(Lock);
      Progress.push_back(MergeProgressText(P));
      // The feed writes between the steps.
      Target.Execute("INSERT INTO Laps (Number) VALUES ('feed')");
      Target.Execute("INSERT INTO Stints (Number) VALUES ('feed')");
      return Turns != C.CancelAtTurn;
    };
    H.TargetOpen = [&] { return C.TargetGoesAtTurn == 0 || Turns < C.TargetGoesAtTurn; };
    const TMergeResult R = MergeSessionTables(Target, Source, H);
    EXPECT_TRUE(AlwaysFree);
    EXPECT_EQ(R.Cancelled, C.Cancelled);
    EXPECT_EQ(R.Stopped, C.Stopped);
    EXPECT_EQ(Rows("Laps", "merged"), C.MergedLaps);
    EXPECT_EQ(Rows("Stints", "merged"), C.MergedStints);
    // Every feed row stays.
    EXPECT_EQ(Rows("Laps", "feed") + Rows("Stints", "feed"), 2 * Turns);
    ASSERT_FALSE(Progress.empty());
    EXPECT_EQ(Progress.front(), "Merging Laps (1 of 2): 2 of 10 rows");
    if (C.Cancelled) {
      EXPECT_EQ(Progress.back(), "Taking the merged rows of Laps out again");
    }
  }
}
