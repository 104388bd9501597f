// The session codes Merge Sessions finds the merged file sharing with the
// open session database, over small files made for each case, and the
// question it asks then.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/db/DbDatabase.h"
#include "windows/setup/core/MergeCodes.h"

namespace {

// A database file holding the given statements' tables and rows.
std::string MergeCodesFile(const std::string& name, const std::vector<std::string>& statements) {
  // The process id keeps test runs going on at the same time out of each other's files. The
  // cleanup at the end of the first test builds the same folder name again, so the two expressions
  // must change together.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("korvane_merge_codes_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::string file = (folder / name).string();
  // The cases reuse the names target.abs and source.abs, so the file of the case before has to go
  // first, or its tables and rows would still be there. Removing a file that does not exist is no
  // error.
  std::filesystem::remove(file);
  std::string why;
  // EXPECT rather than ASSERT, since ASSERT returns without a value and cannot be used in a
  // function that returns a string.
  EXPECT_TRUE(DbDatabase::CreateDatabaseFile(file, &why)) << why;
  DbDatabase db("MergeCodes" + name, file);
  db.Open();
  for (const std::string& sql : statements) db.Execute(sql);
  // Closed before the path is returned, because the caller opens the same file through a
  // DbDatabase of its own.
  db.Close();
  return file;
}

TEST(MergeCodes, TheCodesBothFilesHoldOrTheLiveSessionHas) {
  const std::string info = "CREATE TABLE SessionInfo (SessionCode TEXT, RunName TEXT)";
  const std::string log = "CREATE TABLE SessionLog (SessionCode TEXT, Number TEXT, Laps INTEGER)";
  struct TCase {
    const char* Name;
    // SQL run in list order when the file is built, so a table's CREATE has to stand before its
    // INSERT.
    std::vector<std::string> Target, Source;
    // Counts as a code of the target even when the target holds no row with it. It is empty where
    // the two files alone decide.
    std::string Live;
    // Compared with its order. A code found in two of the source's tables is listed once, and P1
    // comes before Q1 although the source stores Q1 first.
    std::vector<std::string> Shared;
  } cases[] = {
      {"the same race's code in both",
       {info, "INSERT INTO SessionInfo VALUES ('RMON', 'Race')"},
       {info, "INSERT INTO SessionInfo VALUES ('RMON', 'Race')", log, "INSERT INTO SessionLog VALUES ('RMON', '7', 1)"},
       "",
       {"RMON"}},
      {"other codes", {info, "INSERT INTO SessionInfo VALUES ('A1', 'Race')"},
       {info, "INSERT INTO SessionInfo VALUES ('B2', 'Race')"}, "", {}},
      // The live session's code before the session wrote a row.
      {"the live session's code", {info}, {log, "INSERT INTO SessionLog VALUES ('RMON', '7', 1)"}, "RMON", {"RMON"}},
      {"two of three codes",
       {log, "INSERT INTO SessionLog VALUES ('P1', '7', 1), ('Q1', '7', 1)"},
       {info, "INSERT INTO SessionInfo VALUES ('Q1', 'Q'), ('R1', 'R'), ('P1', 'P')"},
       "",
       {"P1", "Q1"}},
      {"a file without the tables", {info, "INSERT INTO SessionInfo VALUES ('RMON', 'Race')"},
       {"CREATE TABLE Other (A INTEGER)"}, "", {}},
      {"a table without the column", {info, "INSERT INTO SessionInfo VALUES ('RMON', 'Race')"},
       {"CREATE TABLE Session (Number TEXT)", "INSERT INTO Session VALUES ('RMON')"}, "", {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    DbDatabase target("Target", MergeCodesFile("target.abs", c.Target));
    DbDatabase source("Source", MergeCodesFile("source.abs", c.Source));
    target.Open();
    source.Open();
    // A source without the session tables, or with one lacking the SessionCode column, yields an
    // empty list rather than an error.
    EXPECT_EQ(SharedSessionCodes(target, source, c.Live), c.Shared);
    // Both are closed before the next case deletes and rebuilds the files under the same names.
    source.Close();
    target.Close();
  }
  std::filesystem::remove_all(std::filesystem::temp_directory_path() /
                              ("korvane_merge_codes_" + std::to_string(::getpid())));
}

TEST(MergeCodes, TheQuestionNamesTheFileAndEveryCode) {
  EXPECT_EQ(SharedSessionCodesText("/data/Race.abs", {"RMON"}),
            "The session code \"RMON\" of /data/Race.abs is held by the current database already: the merged rows "
            "will stand beside the current session's under the same code, and Restore Session will read them as one "
            "session. Merge anyway?");
  const std::string two = SharedSessionCodesText("B.abs", {"P1", "Q1"});
  // rfind with position 0 can match just at the start, so this is a "starts with" test. It covers
  // the plural wording and the quoted, comma-separated codes; the rest of the sentence is pinned
  // by the one-code case above.
  EXPECT_EQ(two.rfind("The session codes \"P1\", \"Q1\" of B.abs are held", 0), 0u) << two;
}

}  // namespace
