#pragma once
// Shared set-up of the store tests: an empty live model, a data folder and a
// databases folder of the test's own, removed afterwards.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <unistd.h>

#include "common/DataFolder.h"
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
#include "store/SessionDatabase.h"

// The live model at its start values, with time factor 1 and every order
// cut to slot 0.
inline void ResetStoreModel() {
  ResetLiveModel();
  LiveSession.TimeFactor = 1;
  for (TArrayOfScoreboard* order : {&PositionOrder, &BestLapOrder, &QRollingOrder, &NonTowOrder, &ClassOrder,
                                    &StatusOrder, &TrackOrder, &PitOrder, &CombinedOrder})
    order->assign(1, TScoreboard{});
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

inline TSectionData MakeSection(const std::string& name, double miles, const std::string& start, const std::string& end,
                                const std::string& type, double startDistance = -1, double endDistance = -1) {
  TSectionData s{};
  s.Name = name;
  s.Length = miles;
  s.StartLine = start;
  s.EndLine = end;
  s.SectionType = type;
  s.StartDistance = startDistance;
  s.EndDistance = endDistance;
  return s;
}

inline TTimeLine MakeLine(const std::string& name, double distance, bool pit = false) {
  TTimeLine l{};
  l.Name = name;
  l.TrackLine = name;
  l.LapDistance = distance;
  l.Pit = pit;
  return l;
}

// Index of the named line or section, -1 when missing.
inline int LineIndex(const std::string& name) {
  for (size_t i = 0; i < TrackData.TimeLines.size(); ++i)
    if (TrackData.TimeLines[i].Name == name) return int(i);
  return -1;
}
inline int SectionIndex(const std::string& name) {
  for (size_t i = 0; i < TrackData.SectionList.size(); ++i)
    if (TrackData.SectionList[i].Name == name) return int(i);
  return -1;
}
