// The start-up database's rotation: the previous file becomes
// "lastdatabase.abs", an older one is removed, a lone "lastdatabase.abs" is
// kept, and a file another copy has open is not touched.
#include "app/core/StartupDatabase.h"

#include "platform/db/DbDatabase.h"

#include <gtest/gtest.h>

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
  void MakeDatabase(const std::string& Name, const std::string& Marker) {
    ASSERT_TRUE(DbDatabase::CreateDatabaseFile(F(Name)));
    DbDatabase Db("T", F(Name));
    Db.Open();
    Db.Execute("CREATE TABLE " + Marker + " (x INTEGER)");
    Db.Close();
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
  MakeDatabase("korvane.abs", "Previous");
  MakeDatabase("lastdatabase.abs", "Older");
  const TStartupDatabase R = PrepareStartupDatabase(Folder.string() + "/", "korvane");
  EXPECT_EQ(R.FileName, "korvane.abs");
  EXPECT_TRUE(R.Renamed);
  EXPECT_FALSE(fs::exists(F("korvane.abs")));
  EXPECT_TRUE(Holds("lastdatabase.abs", "Previous"));
  EXPECT_FALSE(Holds("lastdatabase.abs", "Older"));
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
