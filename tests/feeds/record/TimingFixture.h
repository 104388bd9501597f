#pragma once
// Fixture of the timing reader tests: the decoder fixture with a session
// of a chosen run type on a track with a start/finish line.

#include <string>

#include "feeds/record/DecoderTest.h"
#include "model/CompetitorRecords.h"
#include "model/LiveCars.h"
#include "model/LiveLaps.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "model/Settings.h"

class TimingTest : public DecoderTest {
 protected:
  void SetUp() override {
    DecoderTest::SetUp();
    LiveSession.TrackStatus = "G";
    LiveSession.StatusText = "Running";
    LiveSession.Decimals = 3;
    TimeDecimals = 3;
    ShowMinutes = 0;
    CrossingsByLine.clear();
    PerLapOrder.clear();
    LeaderLapList.clear();
    BestLapOrder.assign(1, TScoreboard());
    SessionBestSectors = TLapTimes();
    PitInLineIndex = PitOutLineIndex = PitSectionIndex = -1;
    PitInCommitLine.clear();
  }

  void Run(const char* type) { LiveSession.RunType = type; }

  TCompetitorInfo& Car(const std::string& number) {
    const int32_t i = CarIndex(number);
    EXPECT_GE(i, 0) << "no car " << number;
    return LiveCompetitors[i < 0 ? 0 : i];
  }
};
