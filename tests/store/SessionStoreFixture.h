#pragma once
// A session store in a fresh folder: DataFolder, DatabasesFolder and the
// settings base point into it; messages of the store are collected.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/DataFolder.h"
#include "model/LiveCars.h"
#include "model/LiveClasses.h"
#include "model/LiveModel.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "platform/db/TempDir.h"
#include "store/SessionDatabase.h"

class SessionStoreFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    DataFolder = dir.Path() + "/data/";
    std::filesystem::create_directories(DataFolder);
    DatabasesFolder = DataFolder + "Databases/";
    std::filesystem::create_directories(DatabasesFolder);
    SettingsBase = DataFolder + "korvane";
    SetStoreMessageSink([this](const std::string& text) { messages.push_back(text); });
    ResetLiveModel();
    LiveSession.TimeFactor = 1;
    PositionOrder.assign(1, TScoreboard{});
  }
  void TearDown() override {
    CloseSessionDatabase();
    SetStoreMessageSink({});
  }
  void WriteSettings(const std::string& text) { std::ofstream(SettingsBase + ".ini") << text; }

  TempDir dir;
  std::vector<std::string> messages;
};
