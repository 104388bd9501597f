// A generated race (or the recorded Sebring test session) decoded into a
// fresh live model and into a session file of a private folder, as the feed
// pump stores it, for the lap chart's and the line chart's core.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <mutex>
#include <string>

#include "model/FeedBuffer.h"
#include "model/LiveLaps.h"
#include "platform/db/DbDatabase.h"
#include "platform/db/DbQuery.h"
#include "store/SessionDatabase.h"
#include "tests/support/RecordedFeed.h"
#include "tests/support/TestPaths.h"
#include "tools/feed-sim/RaceGenerator.h"

class LapChartCoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static int Counter = 0;
    Dir = std::filesystem::temp_directory_path() /
          ("korvane_lapchart_" + std::to_string(::getpid()) + "_" + std::to_string(Counter++));
    std::filesystem::remove_all(Dir);
    std::filesystem::create_directories(Dir);
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    ResetSessionModel();
    ASSERT_TRUE(OpenSessionDatabase((Dir / "Race.abs").string(), true));
  }
  void TearDown() override {
    {
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      ResetSessionModel();
    }
    std::error_code Ec;
    std::filesystem::remove_all(Dir, Ec);
  }
  // The race's next Seconds of feed time decoded (all of it when 0).
  static void Feed(TRaceGenerator& Race, int Seconds = 0) {
    std::string Buffer;
    for (int S = 0; (Seconds == 0 || S < Seconds) && !Race.Finished(); ++S)
      for (const std::string& L : Race.NextSecond()) Buffer += L + "\r\n";
    DecodeFeedText(std::move(Buffer), true);
  }
  static TRaceOptions SmallRace(int Laps = 4, int Cars = 8) {
    TRaceOptions O;
    O.Laps = Laps;
    O.Cars = Cars;
    return O;
  }
  static void DecodeSebring() {
    DecodeFeedFile(std::string(KorvaneFeedsDir()) + "/2009_Sebring_ALMS_Session_4.txt");
  }
  static int64_t LogRows(const std::string& Where = "") {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    DbQuery Q(SessionDatabase, "SELECT COUNT(*) AS N FROM LineCrossingLog" + Where);
    Q.Open();
    return Q.FieldByName("N").AsInt64();
  }
  // Every crossing the store holds, as "car@TOD", in store order.
  static std::vector<std::string> Placed() {
    std::vector<std::string> Out;
    for (const TLapDetails& D : LineCrossingOrder)
      for (const TLineCrossings& L : D.Lines)
        for (const TCrossingInfo& C : L.Crossings) Out.push_back(C.Car + "@" + std::to_string(C.TOD) + "/" + C.TimeLine);
    return Out;
  }

  std::filesystem::path Dir;
};
