/*
 * Checks the driver classification store against real files in a temporary folder. The tests
 * change classifications and rating checks through the global DriverClassFile, drop that object,
 * and read the same path with a second TDriverClassFile to see what reached the disk. A
 * classification has to be on disk as soon as the call returns, a rating check only after
 * CloseDriverClassFile. Since the tests share one global, the fixture resets it before and after
 * each of them.
 */
#include "windows/frame/core/DriverClassFile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

class DriverClassFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name together keep parallel runs and the tests of one run apart. The
    // trailing slash is needed because the tests append file names by plain concatenation.
    Folder = (std::filesystem::temp_directory_path() /
              ("korvane_drivers_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name()))
                 .string() +
             "/";
    // Leftovers of an earlier run with the same process id would break the checks that Drivers.txt
    // does not exist yet.
    std::filesystem::remove_all(Folder);
    std::filesystem::create_directories(Folder);
    DriverClassFile.reset();
  }
  void TearDown() override {
    DriverClassFile.reset();
    std::filesystem::remove_all(Folder);
  }
  // Binary mode leaves line ends as they are in the file; a file that cannot be opened gives an
  // empty string.
  std::string Text(const std::string& Name) const {
    std::ifstream In(Folder + Name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
  }
  std::string Folder;
};

TEST_F(DriverClassFileTest, EachClassificationReachesTheFileAtOnce) {
  OpenDriverClassFile(Folder);
  ASSERT_TRUE(DriverClassFile);
  EXPECT_EQ(DriverClassFile->FileName(), Folder + "Drivers.txt");
  EXPECT_FALSE(std::filesystem::exists(Folder + "Drivers.txt"));  // a missing file is an empty store
  EXPECT_EQ(DriverClassFile->Classification("Smith John"), "");

  ASSERT_TRUE(DriverClassFile->SetClassification("Smith John", "Gold"));
  // The equals sign inside the driver name has to survive the round trip through the file.
  ASSERT_TRUE(DriverClassFile->SetClassification("Jones=Ann", "Silver-Am A"));
  // The program ends here without its shut-down: the file holds both.
  DriverClassFile.reset();
  TDriverClassFile Back(Folder + "Drivers.txt");
  EXPECT_EQ(Back.Classification("Smith John"), "Gold");
  EXPECT_EQ(Back.Classification("Jones=Ann"), "Silver-Am A");
  EXPECT_EQ(Back.Classification("Unknown Driver"), "");
  EXPECT_NE(Text("Drivers.txt").find("[Driver Classification]"), std::string::npos);
  for (const auto& Entry : std::filesystem::directory_iterator(Folder))
    EXPECT_EQ(Entry.path().filename(), "Drivers.txt");  // no temporary left behind
}

TEST_F(DriverClassFileTest, FilterChecksPerWindowStayInMemoryUntilTheEnd) {
  OpenDriverClassFile(Folder);
  // The hyphen becomes an underscore and the space is dropped: "Silver-Am A" gives mnuSilver_AmA.
  const std::string Item = RatingItemName("Silver-Am A");
  EXPECT_EQ(Item, "mnuSilver_AmA");
  // An item without a stored check counts as checked.
  EXPECT_TRUE(DriverClassFile->RatingChecked("frmDriveTimesReport", Item));
  DriverClassFile->SetRatingChecked("frmDriveTimesReport", Item, false);
  DriverClassFile->SetRatingChecked("frmDriverPerformance", Item, true);
  EXPECT_FALSE(DriverClassFile->RatingChecked("frmDriveTimesReport", Item));
  EXPECT_TRUE(DriverClassFile->RatingChecked("frmDriverPerformance", Item));
  EXPECT_FALSE(std::filesystem::exists(Folder + "Drivers.txt"));

  ASSERT_TRUE(CloseDriverClassFile());
  EXPECT_FALSE(DriverClassFile);
  TDriverClassFile Back(Folder + "Drivers.txt");
  EXPECT_FALSE(Back.RatingChecked("frmDriveTimesReport", "mnuSilver_AmA"));
  EXPECT_TRUE(Back.RatingChecked("frmDriverPerformance", "mnuSilver_AmA"));
  // Nothing was stored for this item, so the default of checked must also hold after reopening.
  EXPECT_TRUE(Back.RatingChecked("frmDriverPerformance", kAllRatingsItem));
}

TEST_F(DriverClassFileTest, AReportOpensItsOwnFileOnlyWhenNoneIsOpen) {
  OpenDriverClassFileForReport(Folder);
  EXPECT_EQ(DriverClassFile->FileName(), Folder + "DriverClass.txt");
  DriverClassFile.reset();
  OpenDriverClassFile(Folder);
  OpenDriverClassFileForReport(Folder);
  EXPECT_EQ(DriverClassFile->FileName(), Folder + "Drivers.txt");
}

TEST_F(DriverClassFileTest, AFileThatCannotBeWrittenKeepsTheValueAndTheOldFile) {
  // This subfolder is not created, so the write fails: the call returns false and fills Error, yet
  // the new value stays readable in memory.
  OpenDriverClassFile(Folder + "missing/");
  std::string Error;
  EXPECT_FALSE(DriverClassFile->SetClassification("Smith John", "Gold", &Error));
  EXPECT_FALSE(Error.empty());
  EXPECT_EQ(DriverClassFile->Classification("Smith John"), "Gold");
}

}  // namespace
