// The start-up database's rotation: the previous file becomes
// "lastdatabase.abs"; an older one is removed only when it holds no row,
// else it is kept under a name of its own; a lone "lastdatabase.abs" is
// kept, and a file another copy has open is not touched.
#include "app/core/StartupDatabase.h"

#include "platform/db/DbDatabase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

class StartupDatabaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Folder = fs::temp_directory_path() /
             ("korvane_startup_db_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(Folder);
    fs::create_directories(Folder);
  }
  void TearDown() override { fs::remove_all(Folder); }
  std::string F(const std::string& Name) const { return (Folder / Name).string(); }
  // A database file holding one table named Marker, to tell files apart.
  void MakeDatabase(const std::string& Name, const std::string& Marker, int Rows = 0) {
    ASSERT_TRUE(DbDatabase::CreateDatabaseFile(F(Name)));
    DbDatabase Db("T", F(Name));
    Db.Open();
    Db.Execute("CREATE TABLE " + Marker + " (x INTEGER)");
    for (int I = 0; I < Rows; ++I) Db.Execute("INSERT INTO " + Marker + " VALUES (?1)", {DbValue(int64_t(I))});
    Db.Close();
  }
  // The database files of the folder but the two of the rotation.
  std::vector<std::string> Others() const {
    std::vector<std::string> Names;
    for (const auto& E : fs::directory_iterator(Folder)) {
      const std::string N = E.path().filename().string();
      if (E.path().extension() == ".abs" && N != "korvane.abs" && N != "lastdatabase.abs") Names.push_back(N);
    }
    std::sort(Names.begin(), Names.end());
    return Names;
  }
  bool Holds(const std::string& Name, const std::string& Marker) {
    DbDatabase Db("T", F(Name));
    Db.Open();
    const bool R = Db.TableExists(Marker);
    Db.Close();
    return R;
  }
  fs::path Folder;
};

TEST_F(StartupDatabaseTest, PreviousFileBecomesLastDatabase) {
  struct Case {
    const char* Name;
    int PreviousRows, OlderRows;
    bool Renamed;
    const char* Last;  // the marker "lastdatabase.abs" holds afterwards
    size_t Kept;       // files kept under a name of their own
  } Cases[] = {
      {"an older file without a row is removed", 3, 0, true, "Previous", 0},
      // A crash, a restore of lastdatabase.abs written on, and a restart (or
      // two crashes in a row): the older race is kept.
      {"an older file with rows is kept", 3, 5, true, "Previous", 1},
      {"a previous file without a row leaves the older one", 0, 5, false, "Older", 0},
      {"neither holds a row", 0, 0, true, "Previous", 0},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    fs::remove_all(Folder);
    fs::create_directories(Folder);
    MakeDatabase("korvane.abs", "Previous", C.PreviousRows);
    MakeDatabase("lastdatabase.abs", "Older", C.OlderRows);
    const TStartupDatabase R = PrepareStartupDatabase(Folder.string() + "/", "korvane");
    EXPECT_EQ(R.FileName, "korvane.abs");
    EXPECT_EQ(R.Renamed, C.Renamed);
    EXPECT_EQ(fs::exists(F("korvane.abs")), !C.Renamed);
    EXPECT_TRUE(Holds("lastdatabase.abs", C.Last));
    const std::vector<std::string> Kept = Others();
    ASSERT_EQ(Kept.size(), C.Kept);
    EXPECT_EQ(R.KeptAs.empty(), C.Kept == 0);
    if (C.Kept) {
      EXPECT_EQ(R.KeptAs, F(Kept[0]));
      EXPECT_EQ(Kept[0].rfind("lastdatabase 2", 0), 0u) << Kept[0];
      EXPECT_TRUE(Holds(Kept[0], "Older"));
      EXPECT_TRUE(DatabaseFileHoldsRows(F(Kept[0])));
    }
  }
}

// Three starts in a row, each after a run that wrote rows: every race is
// kept, the ones with the same time under numbered names.
TEST_F(StartupDatabaseTest, EveryRaceIsKeptOverManyStarts) {
  const fs::file_time_type Same = fs::file_time_type::clock::now();
  for (int Run = 1; Run <= 3; ++Run) {
    MakeDatabase("korvane.abs", "Run" + std::to_string(Run), 2);
    fs::last_write_time(F("korvane.abs"), Same);
    if (fs::exists(F("lastdatabase.abs"))) fs::last_write_time(F("lastdatabase.abs"), Same);
    PrepareStartupDatabase(Folder.string() + "/", "korvane");
  }
  EXPECT_TRUE(Holds("lastdatabase.abs", "Run3"));
  const std::vector<std::string> Kept = Others();
  ASSERT_EQ(Kept.size(), 2u);
  EXPECT_NE(Kept[0].find(" (2)"), std::string::npos);
  EXPECT_TRUE(Holds(Kept[0], "Run2") || Holds(Kept[0], "Run1"));
  EXPECT_TRUE(Holds(Kept[1], "Run2") || Holds(Kept[1], "Run1"));
}

// A file that cannot be read as a database counts as holding rows: it is
// kept, not removed.
TEST_F(StartupDatabaseTest, AnUnreadableOlderFileIsKept) {
  MakeDatabase("korvane.abs", "Previous", 1);
  std::ofstream(F("lastdatabase.abs")) << "not a database at all, but someone's file";
  EXPECT_TRUE(DatabaseFileHoldsRows(F("lastdatabase.abs")));
  const TStartupDatabase R = PrepareStartupDatabase(Folder.string() + "/", "korvane");
  EXPECT_TRUE(R.Renamed);
  ASSERT_EQ(Others().size(), 1u);
  std::ifstream In(F(Others()[0]));
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(In), {}), "not a database at all, but someone's file");
}

TEST_F(StartupDatabaseTest, OnlyLastDatabaseIsLeftAlone) {
  MakeDatabase("lastdatabase.abs", "Older");
  const TStartupDatabase R = PrepareStartupDatabase(Folder.string() + "/", "korvane");
  EXPECT_FALSE(R.Renamed);
  EXPECT_TRUE(Holds("lastdatabase.abs", "Older"));
  EXPECT_FALSE(fs::exists(F("korvane.abs")));
}

TEST_F(StartupDatabaseTest, FileOfAnotherRunningCopyIsNotRenamed) {
  MakeDatabase("korvane.abs", "Running");
  MakeDatabase("lastdatabase.abs", "Older");
  DbDatabase Other("VnK", F("korvane.abs"));
  Other.Open(DbOpenMode::Shared);  // the first copy's session database
  const TStartupDatabase R = PrepareStartupDatabase(Folder.string() + "/", "korvane");
  EXPECT_TRUE(R.InUse);
  EXPECT_FALSE(R.Renamed);
  Other.Close();
  EXPECT_TRUE(Holds("korvane.abs", "Running"));
  EXPECT_TRUE(Holds("lastdatabase.abs", "Older"));
}

}  // namespace
