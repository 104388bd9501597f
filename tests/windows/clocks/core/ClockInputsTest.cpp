// The clocks over decoded sessions: the recorded Sebring race and the club
// endurance start are decoded as the feed pump decodes them, the view takes
// the live session as the display update does, and every type's face is
// computed from the copy a tick takes.
#include "windows/clocks/core/ClockFaces.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>

#include "common/TimeText.h"
#include "model/LiveCars.h"
#include "model/LiveFlags.h"
#include "model/LiveOrders.h"
#include "model/LiveView.h"
#include "model/ModelView.h"
#include "tests/support/RecordedFeed.h"
#include "tests/support/TestPaths.h"

namespace {

// Each test here runs once per recording, since the parameter is the file name passed to the feed
// decoder. The model lives in globals shared by the whole process, so each run fills them in SetUp
// and resets them in TearDown.
class ClockInputsTest : public ::testing::TestWithParam<const char*> {
 protected:
  // Decoding has to come first, because ViewSession is a copy of LiveSession as it stands at that
  // moment. The competitors and the scoreboard are only pointed at, so the view shares the live
  // containers and the tests can compare against either.
  void SetUp() override {
    DecodeRecordedFeed(KorvaneFeedsDir(), GetParam());
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    ViewSession = LiveSession;
    ViewCompetitors = &LiveCompetitors;
    ViewScoreboard = &PositionOrder;
  }
  void TearDown() override { ResetSessionModel(); }
  // The inputs are copied while the read guard is held and the face is computed after it is
  // released, so ClockFace works on the copy alone. State belongs to the caller and would carry
  // over between ticks; Copy hands back the inputs for checking.
  static TClockFace Tick(TClockType Type, TClockState& State, TClockInputs* Copy = nullptr) {
    TClockInputs In;
    {
      TModelReadGuard Guard;
      In = CopyClockInputs(Guard.View(), Type, TClockSettings());
    }
    TClockFace F = ClockFace(Type, In, State, TClockLabel());
    if (Copy) *Copy = In;
    return F;
  }
};

TEST_P(ClockInputsTest, EveryTypeFacesTheDecodedSession) {
  TSessionInfo Live;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    Live = LiveSession;
  }
  ASSERT_FALSE(Live.TimeOfDay.empty());
  for (const TClockTypeItem& Item : ClockTypeItems()) {
    SCOPED_TRACE(Item.Caption);
    TClockState State;
    TClockInputs In;
    const TClockFace F = Tick(Item.Type, State, &In);
    // The view list is copied for the one type that walks it.
    EXPECT_EQ(In.Cars.empty(), Item.Type != TClockType::MostImproved);
    switch (Item.Type) {
      case TClockType::TimeOfDay:
        // A missing text reads as "-" here, so it fails the comparison with a readable message
        // instead of dereferencing an empty optional.
        EXPECT_EQ(F.Text.value_or("-"), IntegerPartText(Live.TimeOfDay));
        break;
      case TClockType::ElapsedTime:
        EXPECT_EQ(F.Text.value_or("-"), IntegerPartText(Live.RaceTime));
        break;
      case TClockType::EventName:
        EXPECT_EQ(F.Text.value_or("-"), Live.EventName);
        break;
      case TClockType::TrackName:
        EXPECT_EQ(F.Text.value_or("-"), Live.TrackName);
        break;
      case TClockType::TTGatSF:
      case TClockType::LapCountDownTimer:
      case TClockType::TeamCurrentTotalLaps:
      case TClockType::Fueling:
      case TClockType::CountdownTo:
      case TClockType::CountDownFrom:
        break;  // these need a leader, a team car or a target
      default:
        EXPECT_TRUE(F.Text.has_value());
    }
  }
}

TEST_P(ClockInputsTest, TheLeaderIsTheViewOrdersFirstCar) {
  TClockState State;
  TClockInputs In;
  Tick(TClockType::TTGatSF, State, &In);
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  // The leader is taken from entry 1 of the order, not entry 0, so an order with fewer than two
  // entries has no leader.
  if (PositionOrder.size() < 2) {
    EXPECT_FALSE(In.Leader.has_value());
    return;
  }
  ASSERT_TRUE(In.Leader.has_value());
  EXPECT_EQ(In.Leader->Number, LiveCompetitors[size_t(PositionOrder[1].CompetitorIndex)].Number);
  EXPECT_EQ(In.LeaderValue, PositionOrder[1].Value);
  EXPECT_EQ(In.FlagPeriodCount, FlagPeriods.size());
}

TEST_P(ClockInputsTest, MostImprovedShowsTheBiggestGainInARaceElseP1sBestLap) {
  TClockState State;
  const TClockFace F = Tick(TClockType::MostImproved, State);
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  std::string Expected;
  if (LiveSession.RunType == "R") {
    int64_t Best = 0;
    // Best starts at 0 and the comparison is strict, so only cars that gained places count and the
    // first of equal gains wins. A car numbered 7 that started 10th and is now 4th gives "#7 (+6,
    // P4)".
    for (const TCompetitorInfo& C : LiveCompetitors)
      if (C.StartPosition - C.Rank > Best) {
        Best = C.StartPosition - C.Rank;
        Expected = "#" + C.Number + " (+" + std::to_string(Best) + ", P" + std::to_string(C.Rank) + ")";
      }
    EXPECT_EQ(F.Caption.value_or("-"), "Most Improved: " + Expected);
  } else {
    ASSERT_GE(PositionOrder.size(), 2u);
    const TCompetitorInfo& P1 = LiveCompetitors[size_t(PositionOrder[1].CompetitorIndex)];
    // The best lap is divided by 1000 and by the time factor to get seconds: 83456000 with a
    // factor of 1000 gives 83.456. The max keeps a factor of 0 from dividing by zero.
    if (P1.Rank == 1 && P1.FastTime > 0)
      Expected = "P1 #" + P1.Number + " (" +
                 FormatSeconds(P1.FastTime / 1000.0 / std::max(1, LiveSession.TimeFactor), true, LiveSession.Decimals) + ")";
    EXPECT_FALSE(Expected.empty()) << "the session has a leader with a best lap";
    EXPECT_EQ(F.Caption.value_or("-"), "Best Lap: " + Expected);
  }
  EXPECT_EQ(F.Text.value_or("-"), Expected);
}

INSTANTIATE_TEST_SUITE_P(RecordedFeeds, ClockInputsTest,
                         ::testing::Values("2009_Sebring_ALMS_Session_4.txt", "club_endurance_start.txt"));

}  // namespace
