// The recorded Sebring session decoded into a fresh live model, optionally
// through a session database file in a private folder (as decode-log stores
// it), for the time card's table.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <mutex>
#include <string>

#include "common/DataFolder.h"
#include "model/CompetitorRecords.h"
#include "model/FeedBuffer.h"
#include "model/LiveCars.h"
#include "model/RefreshFlags.h"
#include "model/Settings.h"
#include "store/SessionDatabase.h"
#include "tests/support/RecordedFeed.h"
#include "tests/support/TestPaths.h"

class TimeCardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static int Counter = 0;
    Dir = std::filesystem::temp_directory_path() /
          ("korvane_timecards_" + std::to_string(::getpid()) + "_" + std::to_string(Counter++));
    std::filesystem::remove_all(Dir);
    std::filesystem::create_directories(Dir / "Databases");
    SavedDataFolder = DataFolder;
    SavedDatabasesFolder = DatabasesFolder;
    SavedSettingsBase = SettingsBase;
    SavedExclude = ExcludeOtherClasses;
    DataFolder = Dir.string() + "/";
    DatabasesFolder = DataFolder + "Databases/";
    SettingsBase = DataFolder + "korvane";
    ResetSessionModel();
  }
  void TearDown() override {
    ResetSessionModel();
    ExcludeOtherClasses = SavedExclude;
    DataFolder = SavedDataFolder;
    DatabasesFolder = SavedDatabasesFolder;
    SettingsBase = SavedSettingsBase;
    std::error_code Ec;
    std::filesystem::remove_all(Dir, Ec);
  }
  // The Sebring session into the model, and into a session file when asked.
  static void DecodeSebring(bool IntoDatabase = false) {
    if (!IntoDatabase) {
      DecodeRecordedFeed(KorvaneFeedsDir(), "2009_Sebring_ALMS_Session_4.txt");
      return;
    }
    ResetSessionModel();
    OpenSessionDatabase(DatabasesFolder + "Sebring.abs", true);
    DecodeFeedFile(std::string(KorvaneFeedsDir()) + "/2009_Sebring_ALMS_Session_4.txt");
  }
  // The first share of the Sebring feed (Fraction of its bytes, cut at a record's
  // end), then, on the next call, the rest: the model as it grows during
  // the session.
  void DecodeSebringShare(double Fraction) {
    if (Rest.empty() && !Started) {
      ResetSessionModel();
      std::ifstream In(std::string(KorvaneFeedsDir()) + "/2009_Sebring_ALMS_Session_4.txt", std::ios::binary);
      std::stringstream S;
      S << In.rdbuf();
      Rest = S.str();
      Decoder.CreateFilters(std::string());
      Started = true;
    }
    const size_t Cut = Rest.find('\n', static_cast<size_t>(static_cast<double>(Rest.size()) * Fraction));
    std::string Buffer = Cut == std::string::npos ? Rest : Rest.substr(0, Cut + 1);
    Rest = Cut == std::string::npos ? std::string() : Rest.substr(Cut + 1);
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    int32_t Result = 0;
    while (Decoder.PendingLength(Buffer) > 4 && Result != -1) Result = Decoder.ProcessInput(Buffer);
    Rest = Buffer + Rest;
  }
  TRMON Decoder;
  std::string Rest;
  bool Started = false;

  // A copy of the live car with the most laps among those the test accepts.
  template <class TAccept>
  static TCompetitorInfo CarWithMostLaps(TAccept Accept) {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    const TCompetitorInfo* Best = nullptr;
    for (const TCompetitorInfo& C : LiveCompetitors)
      if (Accept(C) && (!Best || C.LapTimes.size() > Best->LapTimes.size())) Best = &C;
    return Best ? *Best : TCompetitorInfo();
  }

  std::filesystem::path Dir;
  std::string SavedDataFolder, SavedDatabasesFolder, SavedSettingsBase;
  uint8_t SavedExclude = 0;
};
