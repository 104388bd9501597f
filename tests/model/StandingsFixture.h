/*
 * Gives a test a fresh global model and a private directory under the system's temporary folder.
 * SetUp points DataFolder at that directory and TearDown restores the former value before deleting
 * it, so tests do not see one another's files. The file helpers work on paths relative to the
 * directory, while AddCar and Numbers work on the shared car list and the orders that index it.
 */
#pragma once
// Shared set-up of the standings tests: an empty live model and a data
// folder of the test's own that is removed afterwards.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/DataFolder.h"
#include "model/ColorSettings.h"
#include "model/CompetitorRecords.h"
#include "model/LiveCars.h"
#include "model/LiveClasses.h"
#include "model/LiveLaps.h"
#include "model/LiveModel.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "model/LiveView.h"
#include "model/RefreshFlags.h"
#include "model/Settings.h"

class StandingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static int counter = 0;
    // The process id separates test programs running side by side, the counter the tests within
    // one program.
    dir_ = std::filesystem::temp_directory_path() /
           ("korvane_standings_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    // A directory left by an earlier process with the same id would otherwise bring its files into
    // the test.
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
    // The error_code overload reports failure without throwing, so a file that cannot be deleted
    // does not fail the test.
    std::filesystem::remove_all(dir_, ec);
  }

  static void ResetModel() {
    ResetLiveModel();
    LiveSession.TimeFactor = 1;
    LiveSession.Decimals = 3;
    // A copy taken once: a test that later changes the run type or flag sets it in ViewSession too
    // if the view has to agree.
    ViewSession = LiveSession;
    for (auto* order : {&PositionOrder, &BestLapOrder, &QRollingOrder, &NonTowOrder, &ClassOrder, &StatusOrder,
                        &TrackOrder, &PitOrder, &CombinedOrder}) {
      order->assign(1, TScoreboard{});
    }
  }

  // Appends a car to the live list: on track, with a driver name, no class.
  static TCompetitorInfo& AddCar(const std::string& number, int32_t laps = 0, int64_t elapsed = -1) {
    TCompetitorInfo c{};
    c.Number = number;
    c.CarNumber = number;
    c.FirstName = "Driver";
    c.LastName = number;
    c.ClassIndex = -1;
    c.Status = "Active";
    c.Laps = laps;
    c.ElapsedTime = elapsed;
    LiveCompetitors.push_back(c);
    return LiveCompetitors.back();
  }

  // The car numbers along an order, slot 1 first.
  static std::vector<std::string> Numbers(const TArrayOfScoreboard& order) {
    std::vector<std::string> out;
    for (size_t s = 1; s < order.size(); ++s) {
      const int32_t i = order[s].CompetitorIndex;
      // An index outside the car list shows as "?", so a stale slot appears in the comparison
      // instead of being read.
      out.push_back(i >= 0 && size_t(i) < LiveCompetitors.size() ? LiveCompetitors[i].Number : "?");
    }
    return out;
  }

  void WriteFile(const std::string& name, const std::string& text) const {
    std::filesystem::create_directories((dir_ / name).parent_path());
    std::ofstream(dir_ / name, std::ios::binary) << text;
  }

  std::string ReadFile(const std::string& name) const {
    // A missing file reads as an empty string; Exists tells the two apart.
    std::ifstream in(dir_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  bool Exists(const std::string& name) const { return std::filesystem::exists(dir_ / name); }

  std::filesystem::path dir_;
  std::string savedDataFolder_;
};
