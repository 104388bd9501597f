#pragma once
// Fixture of the supplier feed's reader tests: a fresh live model, a data
// folder of its own, a reader context whose logs and crossing event are
// recorded, and, for the tests that read rows back, a real session database.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/TableRows.h"
#include "common/DataFolder.h"
#include "common/Json.h"
#include "feeds/supplier/AKSContext.h"
#include "feeds/supplier/SessionReaders.h"
#include "model/CompetitorRecords.h"
#include "model/FeedBuffer.h"
#include "model/LiveCars.h"
#include "model/LiveClasses.h"
#include "model/LiveModel.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "model/Classes.h"
#include "store/ConnectedStore.h"
#include "store/SessionDatabase.h"

// A folder that is removed with the object.
class SupplierFolder {
 public:
  SupplierFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "korvane_aks_XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~SupplierFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

class SupplierTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CloseSessionDatabase();  // no session tables unless a test opens them
    ResetLiveModel();
    ResetSessionInfo();
    PositionOrder.assign(1, TScoreboard());
    DataFolder = folder.Path() + "/";
    DatabasesFolder = DataFolder;
    SettingsBase = DataFolder + "Korvane";
    aks.ParsedLog = [this](const std::string& line) { parsed.push_back(line); };
    aks.ErrorLog = [this](const std::string& line) { errors.push_back(line); };
    aks.Memo = [this](const std::string& line) { memo.push_back(line); };
    aks.FOnNewCrossing = [this](int32_t line) { crossings.push_back(line); };
  }
  void TearDown() override { CloseSessionDatabase(); }

  // Stores the session in a database file of the test's folder.
  void OpenDatabase() {
    LiveSession.SessionCode = "AKS1";
    ASSERT_TRUE(OpenSessionDatabase("session.abs", true));
  }

  // Parses a JSON text; the tree lives as long as the fixture.
  const TJson* Json(const std::string& text) {
    trees.push_back(TJsonParser().Parse(text));
    return trees.back().get();
  }

  // One "session" object through the router, with its DATA text.
  void Session(const std::string& text) {
    aks.Data = text;
    ProcessSession(aks, Json(text));
  }

  int32_t Car(const std::string& number) const {
    for (size_t i = 0; i < LiveCompetitors.size(); ++i)
      if (LiveCompetitors[i].Number == number) return static_cast<int32_t>(i);
    return -1;
  }
  const TSectionData* Section(const std::string& name) const {
    for (const TSectionData& s : TrackData.SectionList)
      if (s.Name == name) return &s;
    return nullptr;
  }

  // Every row of the table, as texts by column name.
  static std::vector<std::map<std::string, std::string>> Rows(DbTable& table) { return TableRows(table); }

  SupplierFolder folder;
  TAKSContext aks;
  std::vector<std::string> parsed, errors, memo;
  std::vector<int32_t> crossings;
  std::vector<TJsonPtr> trees;
};
