// The replay copy: the session cut back to a target elapsed time, read from
// the live model without changing it.

#include "model/ReplayCopy.h"

#include "StandingsFixture.h"
#include "model/LiveFlags.h"
#include "model/Orders.h"
#include "model/RecordLayouts.h"
#include "model/ReplayRecords.h"
#include "common/MemoryStream.h"

namespace {

constexpr int kLaps = 4;
constexpr int64_t kLapMs = 100000;

class ReplayCopyTest : public StandingsTest {
 protected:
  void SetUp() override {
    StandingsTest::SetUp();
    for (const char* Name : {"SF", "S1", "S2"}) {
      TTimeLine Line{};
      Line.Name = Name;
      Line.TrackLine = Name;
      TrackData.TimeLines.push_back(Line);
    }
    const struct {
      const char* Status;
      int32_t At;
    } Periods[] = {{"U", 0}, {"G", 0}, {"Y", 150000}, {"G", 250000}};
    for (const auto& P : Periods) {
      TFlagInfo F{};
      F.TrackStatus = P.Status;
      F.ElapsedTime = P.At;
      F.LeadChanges = P.At / 1000;
      FlagPeriods.push_back(F);
    }
    LiveSession.SessionLaps = 10;
    LiveSession.LeaderLap = kLaps + 1;
    LiveSession.LapsToGo = LiveSession.SessionLaps - LiveSession.LeaderLap + 1;
    LiveSession.ElapsedSeconds = kLaps * kLapMs / 1000.0 + 50;
    LiveSession.TrackStatus = "G";
    PerLapOrder.assign(kLaps + 1, std::vector<TLapInfo>(4));
    for (int i = 0; i < 3; ++i) {
      TCompetitorInfo& C = AddCar(std::to_string(i + 1), kLaps, kLaps * kLapMs + i * 500);
      C.CurrentLap = kLaps + 1;
      C.StartPosition = 3 - i;  // the grid in reverse
      C.LapTimes.resize(kLaps + 2);
      for (int l = 0; l <= kLaps + 1; ++l) {
        TLapTimes& Lap = C.LapTimes[size_t(l)];
        Lap.Lap = l;
        Lap.Rank = i + 1;
        Lap.LapTime = int32_t(kLapMs + (l == 2 ? -1000 * (i + 1) : 0));
        Lap.ElapsedTime = int64_t(l) * kLapMs + i * 500;
        Lap.TrackStatus = l == 2 ? "Y" : "G";
        Lap.LapStatus = l == 3 ? "P" : "T";
        Lap.Driver = "Driver " + std::to_string(l);
        Lap.Crossings.resize(3);
        for (int x = 0; x < 3; ++x) {
          TCrossingInfo& Cr = Lap.Crossings[size_t(x)];
          Cr.ElapsedTime = (l - 1) * kLapMs + (x + 1) * 30000 + i * 500;
          Cr.TrackStatus = "G";
          Cr.CrossingStatus = (i == 1 && x == 0) ? "P" : "T";
          Cr.GapOnTrack = 10 * (x + 1);
        }
      }
      BuildLapTimeOrder(C.LapsByTime, C.LapTimes);
      for (int l = 1; l <= kLaps; ++l) {
        TLapInfo& Slot = PerLapOrder[size_t(l)][size_t(i + 1)];
        Slot.Number = C.Number;
        Slot.ElapsedTime = int32_t(C.LapTimes[size_t(l)].ElapsedTime);
        Slot.TrackStatus = l == 2 ? "Y" : "G";
      }
    }
    // The last car has no crossing in its lap in progress.
    LiveCompetitors[2].LapTimes[2].Crossings.assign(3, TCrossingInfo{});
    ViewCompetitors = &LiveCompetitors;
    ViewScoreboard = &PositionOrder;
    BuildOverallScoreboard();
    LiveOrder = Numbers(PositionOrder);
  }
  void TearDown() override {
    LeaveReplayCopy();
    StandingsTest::TearDown();
  }

  std::vector<std::string> LiveOrder;
};

struct TTargetCase {
  int64_t T;
  int32_t Laps[3];
  int32_t PreviousRank[3];
  const char* Status[3];
  int32_t LeaderLap;
  int32_t LapsToGo;
  const char* TrackStatus;
  int32_t GreenLaps, YellowLaps;
};

TEST_F(ReplayCopyTest, CutsTheSessionBackToTheTarget) {
  const TTargetCase Cases[] = {
      // Target 0: no laps, the start position as previous rank, the flag of
      // the last period that begins at 0.
      {0, {0, 0, 0}, {3, 2, 1}, {"Active", "Active", "Active"}, 1, 10, "G", 0, 0},
      {160000, {1, 1, 1}, {1, 2, 3}, {"Active", "In Pit", "Active"}, 2, 9, "Y", 1, 0},
      {260000, {2, 2, 2}, {1, 2, 3}, {"Active", "In Pit", "Active"}, 3, 8, "G", 1, 1},
      // The live elapsed time gives the live leader lap and laps to go.
      {450000, {4, 4, 4}, {1, 2, 3}, {"Active", "Active", "Active"}, 5, 6, "G", 3, 1},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.T);
    const TReplayCopyResult R = BuildReplayCopy(C.T);
    ASSERT_TRUE(ReplayState.Active);
    ASSERT_EQ(ViewCompetitors, &ReplayState.Competitors);
    const TSessionInfo& S = ReplayState.Session;
    EXPECT_DOUBLE_EQ(S.ElapsedSeconds, C.T / 1000.0);
    EXPECT_EQ(S.LeaderLap, C.LeaderLap);
    EXPECT_EQ(S.LapsToGo, C.LapsToGo);
    EXPECT_EQ(S.TrackStatus, C.TrackStatus);
    EXPECT_EQ(S.GreenLaps, C.GreenLaps);
    EXPECT_EQ(S.YellowLaps, C.YellowLaps);
    EXPECT_EQ(ViewSession.LeaderLap, C.LeaderLap);
    for (int i = 0; i < 3; ++i) {
      const TCompetitorInfo& Car = ReplayState.Competitors[size_t(i)];
      EXPECT_EQ(Car.Laps, C.Laps[i]) << i;
      if (C.Laps[i] > 0) {
        EXPECT_EQ(Car.CurrentLap, C.Laps[i] + 1) << i;
      }
      EXPECT_EQ(Car.PreviousRank, C.PreviousRank[i]) << i;
      EXPECT_EQ(Car.Status, C.Status[i]) << i;
      EXPECT_EQ(ViewLapTimes(size_t(i)).size(), size_t(kLaps + 2));
    }
    // At 0 no car has crossed a line yet; at 160 s the last car has none.
    EXPECT_EQ(R.NoCrossingCar, C.T <= 160000 ? "3" : "");
  }
  // The lap at 160 s: car 1 last crossed the first line of lap 2.
  BuildReplayCopy(160000);
  const TCompetitorInfo& Car = ReplayState.Competitors[0];
  EXPECT_EQ(Car.Live.LastTimeLine, 0);
  EXPECT_EQ(Car.Live.LastLineName, "SF");
  EXPECT_EQ(Car.LastLineTime, 130000);
  EXPECT_EQ(Car.GapOnTrack, 10);
  EXPECT_EQ(Car.DriverName, "Driver 1");
  // Fastest lap and pit lap among the laps passed only.
  BuildReplayCopy(260000);
  EXPECT_EQ(ReplayState.Competitors[1].FastLap, 2);
  EXPECT_EQ(ReplayState.Competitors[1].LastPitLap, 0);
  BuildReplayCopy(450000);
  EXPECT_EQ(ReplayState.Competitors[1].LastPitLap, 3);
  EXPECT_EQ(ReplayState.Competitors[0].LapsLed, 4);
}

// The live model as the session snapshot streams it (track, session, cars
// with every lap and crossing, flag periods), with the overall and best lap
// orders after it: equal bytes, equal model.
std::string LiveModelBytes() {
  TMemoryStream S;
  const TKBDynamicOptions O = kdoAnsiStringCodePage;
  TKBDynamic::WriteTo(S, TrackData, KBTypeOf<TTrackData>(), 1, O);
  TKBDynamic::WriteTo(S, LiveSession, KBTypeOf<TSessionInfo>(), 1, O);
  TKBDynamic::WriteTo(S, LiveCompetitors, KBTypeOf<ArrayOfCompetitors>(), 1, O);
  TKBDynamic::WriteTo(S, FlagPeriods, KBTypeOf<ArrayOfFlagInfo>(), 1, O);
  for (const TArrayOfScoreboard* Order : {&PositionOrder, &BestLapOrder})
    for (const TScoreboard& Row : *Order) TKBDynamic::WriteTo(S, Row, KBTypeOf<TScoreboard>(), 1, O);
  return std::string(reinterpret_cast<const char*>(S.Memory()), size_t(S.Size()));
}

TEST_F(ReplayCopyTest, LeavesTheLiveModelAsItWas) {
  const std::string Before = LiveModelBytes();
  ASSERT_FALSE(Before.empty());
  for (const int64_t T : {0, 160000, 450000}) {
    SCOPED_TRACE(T);
    BuildReplayCopy(T);
    ASSERT_TRUE(ReplayState.Active);
    EXPECT_EQ(Numbers(PositionOrder), LiveOrder);
    EXPECT_TRUE(LiveModelBytes() == Before) << "the live model changed";
    for (size_t i = 0; i < ReplayState.Competitors.size(); ++i)
      EXPECT_TRUE(ReplayState.Competitors[i].LapTimes.empty());
  }
  LeaveReplayCopy();
  EXPECT_FALSE(ReplayState.Active);
  EXPECT_EQ(ViewCompetitors, &LiveCompetitors);
  EXPECT_EQ(ViewScoreboard, &PositionOrder);
  EXPECT_EQ(ViewSession.LeaderLap, LiveSession.LeaderLap);
}

TEST_F(ReplayCopyTest, NoFlagPeriodsKeepsTheLiveFlag) {
  FlagPeriods.clear();
  LiveSession.TrackStatus = "K";
  BuildReplayCopy(160000);
  EXPECT_EQ(ReplayState.Session.TrackStatus, "K");
}

// Outside a race the per-lap order stays empty: the copy's leader lap is
// then the furthest lap a car is on at the target, as the live session
// counts it, not lap 1.
TEST_F(ReplayCopyTest, LeaderLapWithoutAPerLapOrder) {
  PerLapOrder.clear();
  const struct {
    int64_t T;
    int32_t LeaderLap;
  } Cases[] = {{0, 1}, {160000, 2}, {260000, 3}, {450000, 5}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.T);
    BuildReplayCopy(C.T);
    EXPECT_EQ(ReplayState.Session.LeaderLap, C.LeaderLap);
    EXPECT_EQ(ReplayState.Session.LapsToGo, LiveSession.SessionLaps - C.LeaderLap + 1);
    LeaveReplayCopy();
  }
}

}  // namespace
