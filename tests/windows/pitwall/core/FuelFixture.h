#pragma once
// The fuel economy tests' fixture: an empty data folder of the test's own,
// the live model at its start values, the C numeric locale (tests that need
// a comma locale switch it themselves), and file helpers.

#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "common/DataFolder.h"
#include "model/ColorSettings.h"
#include "model/CompetitorRecords.h"
#include "model/Competitors.h"
#include "model/LiveCars.h"
#include "model/LiveSessionRecord.h"
#include "model/Settings.h"
#include "tests/support/RecordedFeed.h"
#include "tests/support/TestEnvironment.h"

class FuelFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    std::setlocale(LC_NUMERIC, "C");
    ResetSessionModel();
    LiveCompetitors.reserve(320);
    const auto* Info = ::testing::UnitTest::GetInstance()->current_test_info();
    Dir = TestRootFolder() + "/fuel_" + Info->test_suite_name() + "_" + Info->name();
    std::filesystem::remove_all(Dir);
    std::filesystem::create_directories(Dir);
    DataFolder = Dir + "/";
    FuelCapacity = 18.5;
    PitStopTime = 15000;
    PitStopRange = 0;
    TeamCarNumbers.clear();
  }
  void TearDown() override {
    std::setlocale(LC_NUMERIC, "C");
    ResetSessionModel();
    DataFolder.clear();
  }

  std::string Path(const std::string& Name) const { return Dir + "/" + Name; }
  void WriteFile(const std::string& Name, const std::string& Bytes) const {
    std::ofstream Out(Path(Name), std::ios::binary);
    Out << Bytes;
  }
  std::string ReadFile(const std::string& Name) const {
    std::ifstream In(Path(Name), std::ios::binary);
    std::stringstream S;
    S << In.rdbuf();
    return S.str();
  }
  bool Exists(const std::string& Name) const { return std::filesystem::exists(Path(Name)); }

  TCompetitorInfo& AddCar(const std::string& Number) {
    const int32_t I = FindCompetitor(Number, -1, true);
    EXPECT_GE(I, 0);
    return LiveCompetitors[size_t(I)];
  }

  std::string Dir;
};

// Switches LC_NUMERIC to a comma locale for one test; false when the system
// has none.
inline bool UseCommaLocale() {
  for (const char* Name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE"})
    if (std::setlocale(LC_NUMERIC, Name)) return true;
  return false;
}
