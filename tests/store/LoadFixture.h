#pragma once
// Shared set-up of the store tests: an empty live model, a data folder and a
// databases folder of the test's own, removed afterwards; the track helpers
// of the model's tests.

#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <string>

#include <unistd.h>

#include "common/DataFolder.h"
#include "model/FeedBuffer.h"
#include "model/LiveCars.h"
#include "model/LiveClasses.h"
#include "model/LiveFlags.h"
#include "model/LiveLaps.h"
#include "model/LiveModel.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTelemetry.h"
#include "model/LiveTrack.h"
#include "model/LiveView.h"
#include "model/Settings.h"
#include "model/TrackSections.h"
#include "tests/model/TrackFixture.h"
#include "tests/store/ConnectedStore.h"
#include "store/SessionDatabase.h"

// The model as a new start of the program has it, under the feed lock.
inline void EmptyStoreModel() {
  std::lock_guard<std::recursive_mutex> lock(FeedBufferLock);
  ResetStoreModel();
  ResetSessionInfo();
  LiveSession.TimeFactor = 1;
}

class LoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static int counter = 0;
    dir_ = std::filesystem::temp_directory_path() /
           ("korvane_store_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    savedDataFolder_ = DataFolder;
    DataFolder = dir_.string() + "/";
    savedDatabasesFolder_ = DatabasesFolder;
    savedSettingsBase_ = SettingsBase;
    DatabasesFolder = DataFolder + "Databases/";
    std::filesystem::create_directories(DatabasesFolder);
    SettingsBase = DataFolder + "korvane";
    ResetStoreModel();
  }
  void TearDown() override {
    CloseSessionDatabase();
    ResetStoreModel();
    DatabasesFolder = savedDatabasesFolder_;
    SettingsBase = savedSettingsBase_;
    DataFolder = savedDataFolder_;
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  std::string File(const std::string& name) const { return (dir_ / name).string(); }

  std::filesystem::path dir_;
  std::string savedDataFolder_;
  std::string savedDatabasesFolder_;
  std::string savedSettingsBase_;
};
