/*
 * Gives a test a clean process-wide state: SetUp redirects the global folder paths, hooks up the
 * sinks and resets the live model, and TearDown undoes the hooks. The sinks capture this, so they
 * have to be gone before the vectors they fill are destroyed.
 */
#pragma once
// A session store in a fresh folder: DataFolder, DatabasesFolder and the
// settings base point into it; messages of the store are collected.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/DataFolder.h"
#include "model/DebugLog.h"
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
    SetStoreAnnouncementSink([this](const std::string& text) { announcements.push_back(text); });
    previousDebugSink = SetDebugLogSink([this](std::string_view line) { debugLines.emplace_back(line); });
    ResetLiveModel();
    // Set after ResetLiveModel, so the reset cannot undo them.
    LiveSession.TimeFactor = 1;
    PositionOrder.assign(1, TScoreboard{});
  }
  void TearDown() override {
    // Closed first, while dir still exists and the sinks can still take what closing reports.
    CloseSessionDatabase();
    SetStoreMessageSink({});
    SetStoreAnnouncementSink({});
    SetDebugLogSink(previousDebugSink);
  }
  // The temporary stream closes at the end of the statement, so the text is in the file on return.
  void WriteSettings(const std::string& text) { std::ofstream(SettingsBase + ".ini") << text; }

  TempDir dir;
  // Whether some line of the list contains all the texts.
  static bool AnyHas(const std::vector<std::string>& lines, std::initializer_list<std::string> texts) {
    for (const std::string& line : lines) {
      bool all = true;
      // All texts must be in the same line, in any order; an empty list matches the first line.
      for (const std::string& text : texts) all = all && line.find(text) != std::string::npos;
      if (all) return true;
    }
    return false;
  }

  std::vector<std::string> messages;
  std::vector<std::string> announcements;
  std::vector<std::string> debugLines;
  TDebugLogSink previousDebugSink;
};
