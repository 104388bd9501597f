// The lap times core over a decoded session: the recorded Sebring session,
// or a generated race (pit stops every few laps, a yellow period, sections)
// decoded as the program decodes it; the view pointed at the live model as
// the display tick points it.
#pragma once

#include <gtest/gtest.h>

#include <mutex>
#include <string>

#include "model/CompetitorRecords.h"
#include "model/FeedBuffer.h"
#include "model/LiveCars.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "model/LiveView.h"
#include "model/LapValidity.h"
#include "model/Orders.h"
#include "model/ModelView.h"
#include "model/ReplayCopy.h"
#include "model/Settings.h"
#include "tests/support/RecordedFeed.h"
#include "tests/support/TestPaths.h"
#include "tools/feed-sim/RaceGenerator.h"
#include "windows/laptimes/core/LapTimesBuild.h"

class LapTimesCoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SavedMax = MaxLapTime;
    SavedTow = TowThreshold;
  }
  void TearDown() override {
    ResetSessionModel();
    MaxLapTime = SavedMax;
    TowThreshold = SavedTow;
  }
  static void DecodeSebring() {
    DecodeRecordedFeed(KorvaneFeedsDir(), "2009_Sebring_ALMS_Session_4.txt");
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    // The overall order, as the feed pump's dispatch builds it.
    BuildOverallScoreboard();
    PointViewAtModel();
  }
  // A generated race: every car stops every PitEvery laps.
  static void DecodeRace(int Laps = 20, int Cars = 8, int PitEvery = 4, int Sections = 7) {
    ResetSessionModel();
    TRaceOptions O;
    O.Laps = Laps;
    O.Cars = Cars;
    O.PitEvery = PitEvery;
    O.Lines = 4;
    O.Sections = Sections;
    TRaceGenerator Race(O);
    std::string Text;
    while (!Race.Finished() && Race.FeedSecond() < 40000)
      for (const std::string& L : Race.NextSecond()) Text += L + "\r\n";
    DecodeFeedText(Text, true);
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    PointViewAtModel();
    // The gaps on track and the non-tow bests, as an option change works
    // them out.
    CheckLapValidity();
  }
  TLapTimesResult Build() {
    const TModelReadGuard Read;
    TLapTimesLimits L;
    L.MaxLapTime = MaxLapTime;
    L.TowThreshold = TowThreshold;
    return Core.Build(Read.View(), Options, L);
  }
  // The column of a car in the grid (0: none).
  int ColumnOf(const std::string& Car) const {
    for (int C = 1; C < Core.Grid.ColCount(); ++C)
      if (Core.Grid.Cell(C, Core.CarNumberRow) == Car) return C;
    return 0;
  }
  static const TCompetitorInfo& Car(const std::string& Number) {
    for (const TCompetitorInfo& C : LiveCompetitors)
      if (C.Number == Number) return C;
    static const TCompetitorInfo kNone;
    return kNone;
  }
  static const TLapTimes& LapOf(const TCompetitorInfo& C, size_t Lap) { return std::as_const(C.LapTimes)[Lap]; }

  TLapTimesCore Core;
  TLapTimesOptions Options;
  int32_t SavedMax = 0;
  int32_t SavedTow = 0;
};
