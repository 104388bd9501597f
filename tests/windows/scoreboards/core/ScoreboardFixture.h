// The club endurance start decoded into a fresh live model (52 cars, yellow
// then green) for the scoreboard's table and fill.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <string>

#include "model/FeedBuffer.h"
#include "model/LiveCars.h"
#include "model/LiveView.h"
#include "model/LiveTrack.h"
#include "model/LiveSessionRecord.h"
#include "model/ModelView.h"
#include "tests/support/RecordedFeed.h"
#include "tests/support/TestPaths.h"
#include "windows/scoreboards/core/ScoreboardTable.h"

class ScoreboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DecodeRecordedFeed(KorvaneFeedsDir(), "club_endurance_start.txt");
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    ViewSession = LiveSession;
    SavedOval = TrackData.OvalTrack;
    SavedTeam = TeamCarIndex;
  }
  void TearDown() override {
    TrackData.OvalTrack = SavedOval;
    TeamCarIndex = SavedTeam;
    ResetSessionModel();
  }
  // A change to the decoded model, under the lock as the feed makes it.
  static void Change(const std::function<void()>& F) {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    F();
  }
  static TCompetitorInfo& Car(size_t I) { return (*ViewCompetitors)[I]; }
  static void Rebuild(TScoreboardTable& Board, TScoreboardOptions& Options, bool Force = false) {
    TModelReadGuard Guard;
    Board.Rebuild(Guard.View(), Options, Force);
  }
  // The row of a padded number, or false.
  static bool Row(TScoreboardTable& Board, const std::string& Nr) { return Board.Table().Locate("Nr", {Nr}); }
  static int64_t IntOf(TScoreboardTable& Board, const std::string& Field) { return Board.Table().Get(Field).AsInt64(); }
  static std::string TextOf(TScoreboardTable& Board, const std::string& Field) {
    return Board.Table().Get(Field).AsString();
  }
  // The cars that must get a row with "Show All Cars" on.
  static size_t ShownCars() {
    size_t N = 0;
    for (const TCompetitorInfo& C : *ViewCompetitors)
      if (!C.Number.empty() && C.Number[0] != 'P' && C.Number.rfind("UN", 0) != 0 && C.Rank >= 1) ++N;
    return N;
  }

  bool SavedOval = false;
  int32_t SavedTeam = -1;
};
