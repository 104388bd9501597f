#pragma once
// Shared set-up of the standings tests: an empty live model and a data
// folder of the test's own that is removed afterwards.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "common/DataFolder.h"
#include "model/VAKDB.h"

class StandingsTest : public ::testing::Test {
protected:
  void SetUp() override {
    static int counter = 0;
    dir_ = std::filesystem::temp_directory_path() /
           ("korvane_standings_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    savedDataFolder_ = DataFolder;
    DataFolder = dir_.string() + "/";
    ResetModel();
  }

  void TearDown() override {
    ResetModel();
    DataFolder = savedDataFolder_;
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  static void ResetModel() {
    FreeCompetitorObjects();
    ClassList.clear();
    ClassLeaders.clear();
    TrackData = TTrackData{};
    LiveSession = TSessionInfo{};
    LiveSession.TimeFactor = 1;
    LiveSession.Decimals = 3;
    ViewSession = LiveSession;
    for (auto* order : {&PositionOrder, &BestLapOrder, &QRollingOrder, &NonTowOrder, &ClassOrder, &StatusOrder,
                        &TrackOrder, &PitOrder, &CombinedOrder}) {
      order->assign(1, TScoreboard{});
    }
    PerLapOrder.clear();
    LeaderLapList.clear();
    ReplayState = TReplayState{};
    TeamCarIndex = -1;
    TeamCarInfo = TCompetitorInfo{};
    FeedMessage.clear();
    ClassesChanged = 0;
    ShowMinutes = 0;
    DefaultCarColor = 0;
    PitSectionName = "PIT";
    PitInLine.clear();
    ViewCompetitors = &LiveCompetitors;
    ViewScoreboard = &PositionOrder;
  }

  void WriteFile(const std::string& name, const std::string& text) const {
    std::filesystem::create_directories((dir_ / name).parent_path());
    std::ofstream(dir_ / name, std::ios::binary) << text;
  }

  std::string ReadFile(const std::string& name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  bool Exists(const std::string& name) const { return std::filesystem::exists(dir_ / name); }

  std::filesystem::path dir_;
  std::string savedDataFolder_;
};
