// A generated race (8 cars in 3 classes on a course of standard sections,
// drivers changing at every stop) or the recorded Sebring session decoded
// into a fresh live model, and the best lap table rebuilt and filled from it
// as the window does, under the model's lock.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <mutex>
#include <string>

#include "common/DataFolder.h"
#include "model/FeedBuffer.h"
#include "model/LiveCars.h"
#include "model/ModelView.h"
#include "model/Settings.h"
#include "store/SessionDatabase.h"
#include "tests/support/RecordedFeed.h"
#include "tests/support/TestPaths.h"
#include "tools/feed-sim/RaceGenerator.h"
#include "windows/bestlaps/core/BestLapsGrid.h"
#include "windows/bestlaps/core/BestLapsTable.h"

// The heat map's fourteen rows as the main window fills them.
inline ArrayOfHeatMap BestLapsHeatRows() {
  const std::pair<double, uint32_t> Rows[] = {
      {-100, 0x0000FF}, {-10, 0x0045FF}, {-5, 0x008CFF}, {-2, 0x00A5FF}, {-1, 0x00D7FF}, {-0.5, 0x00FFFF},
      {-0.0000001, 0x800080}, {0, 0x98FB98}, {0.5, 0x32CD32}, {1, 0x00FF00}, {2, 0x7FFF00}, {5, 0x9AFA00},
      {10, 0x008000}, {100, 0x006400}};
  ArrayOfHeatMap Out;
  for (const auto& [T, C] : Rows) {
    THeatMap H;
    H.Threshold = T;
    H.Color = C;
    Out.push_back(H);
  }
  return Out;
}

class BestLapsCoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSessionModel();
    SavedTow = TowFilter;
    TowFilter = 0;
    static int Counter = 0;
    Dir = std::filesystem::temp_directory_path() /
          ("korvane_bestlaps_" + std::to_string(::getpid()) + "_" + std::to_string(Counter++));
    std::filesystem::remove_all(Dir);
    std::filesystem::create_directories(Dir / "Databases");
    SavedDataFolder = DataFolder;
    SavedDatabasesFolder = DatabasesFolder;
    SavedSettingsBase = SettingsBase;
    DataFolder = Dir.string() + "/";
    DatabasesFolder = DataFolder + "Databases/";
    SettingsBase = DataFolder + "korvane";
  }
  void TearDown() override {
    ResetSessionModel();
    TowFilter = SavedTow;
    DataFolder = SavedDataFolder;
    DatabasesFolder = SavedDatabasesFolder;
    SettingsBase = SavedSettingsBase;
    std::error_code Ec;
    std::filesystem::remove_all(Dir, Ec);
  }
  static TRaceOptions RaceOptions(int Sections = 3) {
    TRaceOptions O;
    O.Laps = 8;
    O.Cars = 8;
    O.PitEvery = 3;
    O.Sections = Sections;
    return O;
  }
  // The generated race into the model, then any further records.
  static void DecodeRace(const std::string& More = "", int Sections = 3) {
    ResetSessionModel();
    DecodeFeedText(RaceLogText(RaceOptions(Sections)) + More, true);
  }
  static void DecodeSebring() { DecodeRecordedFeed(KorvaneFeedsDir(), "2009_Sebring_ALMS_Session_4.txt"); }

  TBestLapsOutcome Rebuild(bool Refresh = false) {
    TModelReadGuard G;
    return Table.Rebuild(G.View(), Refresh);
  }
  TBestLapsLayout Layout() {
    TModelReadGuard G;
    return BestLapsLayout(BestLapsTrackOf(G.View()), Table.Checks, Table.Program);
  }
  TBestLapsTrack Track() {
    TModelReadGuard G;
    return BestLapsTrackOf(G.View());
  }
  TBestLapsGrid Fill(const TBestLapsLayout& L) {
    TModelReadGuard G;
    return FillBestLapsGrid(Table, L, G.View(), BestLapsHeatRows(), 0x8000);
  }
  static int Column(const TBestLapsLayout& L, const std::string& Title, int From = 0) {
    for (size_t I = static_cast<size_t>(From); I < L.Titles.size(); ++I)
      if (L.Titles[I] == Title) return static_cast<int>(I);
    return -1;
  }
  // The grid row of a car number (its "No" text trimmed); -1 when none.
  static int RowOf(const TBestLapsGrid& G, const std::string& Number) {
    for (size_t I = 0; I < G.Cells.size(); ++I)
      if (G.Cars[I].Number == Number) return static_cast<int>(I);
    return -1;
  }
  static TCompetitorInfo Car(const std::string& Number) {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    for (const TCompetitorInfo& C : LiveCompetitors)
      if (C.Number == Number) return C;
    return TCompetitorInfo();
  }

  TBestLapsTable Table;
  std::filesystem::path Dir;
  std::string SavedDataFolder, SavedDatabasesFolder, SavedSettingsBase;
  uint8_t SavedTow = 0;
};
