// A session database in a private data folder with the model's stint log
// writing its Stints table, for the drive times and the stint repairs: the
// recorded Sebring session decoded into it, and stints of a car of its own
// made through the model's stint routines.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "common/DataFolder.h"
#include "model/CompetitorRecords.h"
#include "model/Competitors.h"
#include "model/DriverRecords.h"
#include "model/DriverStints.h"
#include "model/FeedBuffer.h"
#include "model/LiveCars.h"
#include "model/LiveSessionRecord.h"
#include "platform/db/DbQuery.h"
#include "store/SessionDatabase.h"
#include "store/SessionLogs.h"
#include "tests/support/RecordedFeed.h"
#include "tests/support/TestPaths.h"

class StintsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static int Counter = 0;
    Dir = std::filesystem::temp_directory_path() /
          ("korvane_stints_" + std::to_string(::getpid()) + "_" + std::to_string(Counter++));
    std::filesystem::remove_all(Dir);
    std::filesystem::create_directories(Dir / "Databases");
    SavedDataFolder = DataFolder;
    SavedDatabasesFolder = DatabasesFolder;
    SavedSettingsBase = SettingsBase;
    DataFolder = Dir.string() + "/";
    DatabasesFolder = DataFolder + "Databases/";
    SettingsBase = DataFolder + "korvane";
    ConnectSessionStore();
    ResetSessionModel();
  }
  void TearDown() override {
    ResetSessionModel();
    DataFolder = SavedDataFolder;
    DatabasesFolder = SavedDatabasesFolder;
    SettingsBase = SavedSettingsBase;
    std::error_code Ec;
    std::filesystem::remove_all(Dir, Ec);
  }
  // The Sebring session stored as the program stores it.
  static void DecodeSebringIntoDatabase() {
    ResetSessionModel();
    ASSERT_TRUE(OpenSessionDatabase(DatabasesFolder + "Sebring.abs", true));
    DecodeFeedFile(std::string(KorvaneFeedsDir()) + "/2009_Sebring_ALMS_Session_4.txt");
  }
  static void OpenEmptyDatabase() {
    ResetSessionModel();
    ASSERT_TRUE(OpenSessionDatabase(DatabasesFolder + "Stints.abs", true));
  }
  // One stint of a made car: its driver, start and end (ms; -1 running).
  struct TPlannedStint {
    std::string Driver;
    int64_t Start = 0, End = -1;
  };
  // The car (added to the live list) drives the stints in order through the
  // model's stint routines, which write the Stints table as they go; a stint
  // that ends where the next starts is ended by the next one's start.
  static void DriveCar(const std::string& Number, const std::vector<TPlannedStint>& Plan) {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    const int32_t I = FindCompetitor(Number, -1, true);
    ASSERT_GE(I, 0);
    int32_t Lap = 1;
    for (size_t K = 0; K < Plan.size(); ++K) {
      TCompetitorInfo& C = LiveCompetitors[static_cast<size_t>(I)];
      const TPlannedStint& P = Plan[K];
      // A stint opens where the running one ends (or the car's first).
      EndStint(C, P.Start, Lap);
      StartStint(C, P.Driver);
      Lap += 10;
      if (P.End >= 0) {
        const bool Next = K + 1 < Plan.size() && Plan[K + 1].Start == P.End;
        if (!Next) UpdateStint(LiveCompetitors[static_cast<size_t>(I)], P.End, Lap - 5);
      }
    }
  }
  // The Stints table's rows of a car in start order: driver, start, end
  // (-1 null).
  struct TTableStint {
    std::string Driver;
    int64_t Start = 0, End = -1;
    bool operator==(const TTableStint&) const = default;
  };
  static std::vector<TTableStint> TableStints(const std::string& Number) {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    DbQuery Q(SessionDatabase, "SELECT DriverName, StartTime, EndTime FROM \"Stints\" WHERE Number = ?1 ORDER BY StartTime");
    Q.SetParam(1, Number);
    Q.Open();
    std::vector<TTableStint> Out;
    for (Q.First(); !Q.Eof(); Q.Next())
      Out.push_back({Q.FieldByName("DriverName").AsString(), Q.FieldByName("StartTime").AsInt64(),
                     Q.FieldByName("EndTime").IsNull() ? -1 : Q.FieldByName("EndTime").AsInt64()});
    return Out;
  }
  static std::vector<TTableStint> ListStints(const std::string& Number) {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    std::vector<TTableStint> Out;
    const int32_t I = FindCompetitor(Number);
    if (I < 0) return Out;
    for (const TStint& S : LiveCompetitors[static_cast<size_t>(I)].Stints)
      Out.push_back({S.DriverName, S.StartTime, S.EndTime > 0 ? S.EndTime : -1});
    return Out;
  }

  std::filesystem::path Dir;
  std::string SavedDataFolder, SavedDatabasesFolder, SavedSettingsBase;
};
