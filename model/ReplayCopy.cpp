#include "model/CompetitorRecords.h"
#include "model/ReplayCopy.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "common/Numeric.h"
#include "common/TimeText.h"
#include "common/TimeUnits.h"
#include "model/Classes.h"
#include "model/Housekeeping.h"
#include "model/LapScans.h"
#include "model/LiveCars.h"
#include "model/LiveClasses.h"
#include "model/LiveFlags.h"
#include "model/LiveLaps.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "model/LiveView.h"
#include "model/Orders.h"
#include "model/RefreshFlags.h"
#include "model/ReplayRecords.h"
#include "model/SectionBests.h"
#include "model/TrackOrder.h"
#include "model/ViewModel.h"

namespace {

constexpr int64_t kNoBestTime = 2147483647;

// The live values that the view's order builds write besides the view
// itself. While the guard lives they are the copy's (swapped in, so nothing
// is copied); when it ends the live values are back, whatever happened.
class TLiveValuesGuard {
 public:
  TLiveValuesGuard() {
    SwapOrders();
    // The team car: the builds compare against its number and class and
    // refresh it from the view; the live record waits aside.
    FTeamCar = std::move(TeamCarInfo);
    TeamCarInfo = TCompetitorInfo{};
    TeamCarInfo.Number = FTeamCar.Number;
    TeamCarInfo.CarNumber = FTeamCar.CarNumber;
    TeamCarInfo.ClassIndex = FTeamCar.ClassIndex;
    TeamCarInfo.ClassName = FTeamCar.ClassName;
    FSessionBests = SessionBestSectors;
    FLeader = LiveSession.Leader;
    FLeaderLap = LiveSession.LeaderLap;
    FProjectionLapTime = ProjectionLapTime;
    FSplits = SplitsChanged;
    FLaps = LapsChanged;
    FBestLaps = BestLapsChanged;
    FClasses = ClassesChanged;
  }
  ~TLiveValuesGuard() {
    SwapOrders();
    // The copy's team car shares the live lap lists like every copied car.
    ReplayState.TeamCar = std::move(TeamCarInfo);
    ReplayState.TeamCar.LapTimes.clear();
    ReplayState.TeamCar.LapsByTime.clear();
    TeamCarInfo = std::move(FTeamCar);
    SessionBestSectors = std::move(FSessionBests);
    LiveSession.Leader = FLeader;
    LiveSession.LeaderLap = FLeaderLap;
    ProjectionLapTime = FProjectionLapTime;
    SplitsChanged = FSplits;
    LapsChanged = FLaps;
    BestLapsChanged = FBestLaps;
    ClassesChanged = FClasses;
  }
  TLiveValuesGuard(const TLiveValuesGuard&) = delete;
  TLiveValuesGuard& operator=(const TLiveValuesGuard&) = delete;

 private:
  // The orders and class lists the builds write, live and copy exchanged.
  static void SwapOrders() {
    std::swap(BestLapOrder, ReplayState.BestLapOrder);
    std::swap(NonTowOrder, ReplayState.NonTowOrder);
    std::swap(StatusOrder, ReplayState.StatusOrder);
    std::swap(ClassOrder, ReplayState.ClassOrder);
    std::swap(TrackOrder, ReplayState.TrackOrder);
    std::swap(PitOrder, ReplayState.PitOrder);
    std::swap(CombinedOrder, ReplayState.CombinedOrder);
    std::swap(ClassList, ReplayState.ClassList);
    std::swap(ClassLeaders, ReplayState.ClassLeaders);
  }

  TCompetitorInfo FTeamCar;
  TLapTimes FSessionBests;
  std::string FLeader;
  int32_t FLeaderLap = 0;
  int32_t FProjectionLapTime = 0;
  uint8_t FSplits = 0, FLaps = 0, FBestLaps = 0, FClasses = 0;
};

int64_t ReplayFactor() { return TimeFactorOrOne(LiveSession.TimeFactor); }

// The flag period in force at T: the last one that began (elapsed time not 0)
// at or before T; when none did, the last of the leading periods that begin
// at 0, or the first period. -1 without periods.
int64_t PeriodAt(int64_t T) {
  const int64_t n = int64_t(FlagPeriods.size());
  int64_t i = n - 1;
  while (i > 0 && (FlagPeriods[size_t(i)].ElapsedTime == 0 || FlagPeriods[size_t(i)].ElapsedTime > T)) --i;
  if (i == 0 && n > 0 && FlagPeriods[0].ElapsedTime == 0) {
    int64_t zeros = 0;
    while (zeros < n && FlagPeriods[size_t(zeros)].ElapsedTime == 0) ++zeros;
    i = std::max<int64_t>(zeros - 1, 0);
  }
  return i;
}

void CutSession(TSessionInfo& S, int64_t T) {
  const double k = double(ReplayFactor());
  S.ElapsedSeconds = double(T) / 1000.0 / k;
  S.RaceTime = FormatSeconds(S.ElapsedSeconds, true, S.Decimals);

  const int64_t i = PeriodAt(T);
  if (i < 0 || i >= int64_t(FlagPeriods.size())) return;
  const TFlagInfo& P = FlagPeriods[size_t(i)];
  S.FlagStart = double(P.ElapsedTime) / 1000.0 / k;
  S.TrackStatus = P.TrackStatus;
  S.GreenTime = double(P.GreenTime) / 1000.0 / k;
  S.YellowTime = double(P.YellowTime) / 1000.0 / k;
  S.RedTime = double(P.RedTime) / 1000.0 / k;
  S.LeadChanges = P.LeadChanges;
  S.AverageSpeed = P.AverageSpeed;

  // Laps the leader completed before T, green or yellow.
  S.GreenLaps = 0;
  S.YellowLaps = 0;
  size_t L = 1;
  while (L < PerLapOrder.size() && PerLapOrder[L].size() > 1 && PerLapOrder[L][1].ElapsedTime < T) {
    if (PerLapOrder[L][1].TrackStatus == "Y")
      ++S.YellowLaps;
    else
      ++S.GreenLaps;
    ++L;
  }
  // L - 1 laps completed: the leader is on lap L, as the live session counts
  // it, and the laps to go are counted from that lap.
  S.LeaderLap = int32_t(L);
  if (LiveSession.SessionLaps > 0) S.LapsToGo = std::max<int32_t>(LiveSession.SessionLaps - int32_t(L) + 1, 0);

  const int64_t D = int64_t(RoundHalfEven(LiveSession.StartDateTime * 86400.0 + double(T) / 1000.0 / k)) % 86400;
  S.FeedTimeOfDay = D * 1000 * int64_t(k);
  S.TimeOfDay = FormatSeconds(double(D), true, 0);
  S.TimeToGoSeconds = S.SessionDuration - S.ElapsedSeconds;
  S.TimeToGo = FormatSeconds(S.TimeToGoSeconds, true, 0);
}

// The car's crossing of the lap in progress last before T: the slot before
// the first crossing at or after T, stepping back over empty slots; -1 when
// none.
int64_t LastCrossingBefore(const TLapTimes& Lap, int64_t T) {
  const auto& X = Lap.Crossings;
  int64_t i = 0;
  while (i < int64_t(X.size()) && X[size_t(i)].ElapsedTime < T) ++i;
  --i;
  while (i >= 0 && X[size_t(i)].ElapsedTime == 0) --i;
  return i;
}

// R is the copy of C, holding C's lap list while the copy is built; true
// when R's lap in progress had a crossing.
bool CutCar(const TCompetitorInfo& C, TCompetitorInfo& R, int64_t T) {
  const TLapTimesArray& Laps = R.LapTimes;
  R.FastLap = 0;
  R.LastPitLap = 0;
  R.FastTime = kNoBestTime;
  R.LapsLed = 0;
  int64_t j = 1;
  while (j <= C.Laps && j < int64_t(Laps.size()) && Laps[size_t(j)].ElapsedTime < T) {
    const TLapTimes& Lap = Laps[size_t(j)];
    if (Lap.Rank == 1) ++R.LapsLed;
    if (Lap.LapStatus == "P") R.LastPitLap = j;
    if (Lap.LapTime < R.FastTime) {
      R.FastLap = int32_t(j);
      R.FastTime = Lap.LapTime;
    }
    ++j;
  }
  const int64_t Passed = std::max<int64_t>(j - 1, 0);
  R.Laps = int32_t(Passed);
  R.CurrentLap = int32_t(Passed + 1);
  if (Passed < 1)
    R.PreviousRank = int32_t(C.StartPosition);
  else if (size_t(Passed - 1) < Laps.size())
    R.PreviousRank = Laps[size_t(Passed - 1)].Rank;

  bool Found = true;
  if (size_t(Passed) < Laps.size()) {
    const TLapTimes& Lap = Laps[size_t(Passed)];
    R.ElapsedTime = Lap.ElapsedTime;
    R.TOD = Lap.TOD;
    R.LapTime = Lap.LapTime;
    R.PushToPass = Lap.PushToPassRemaining;
    R.ClassRank = Lap.ClassRank;
    if (Passed < C.Laps) {
      R.Status = "Active";
      const int64_t i = size_t(Passed + 1) < Laps.size() ? LastCrossingBefore(Laps[size_t(Passed + 1)], T) : -1;
      if (i >= 0) {
        const TCrossingInfo& X = Laps[size_t(Passed + 1)].Crossings[size_t(i)];
        R.Live.LastTimeLine = int32_t(i);
        if (size_t(i) < TrackData.TimeLines.size()) {
          const TTimeLine& Line = TrackData.TimeLines[size_t(i)];
          R.Live.LastTrackLineIndex = FindTimeLine(Line.TrackLine, false);
          R.Live.LastLineName = Line.Name;
        }
        R.Live.LastLineElapsed = int32_t(X.ElapsedTime);
        R.Live.LastLineFlag = X.TrackStatus;
        R.LastLineTime = X.ElapsedTime;
        R.GapOnTrack = int32_t(X.GapOnTrack);
        if (X.CrossingStatus == "P") R.Status = "In Pit";
      } else {
        Found = false;
      }
    }
    // The lap record carries no tyre of its own: the copy keeps the car's.
    R.TrackStatus = Lap.TrackStatus;
    R.DriverName = Lap.Driver;
  }
  return Found;
}

// The live cars' lap lists, lent to their copies while the copy is built
// (so nothing is copied) and given back however the build ends.
class TLentLaps {
 public:
  TLentLaps() = default;
  TLentLaps(const TLentLaps&) = delete;
  TLentLaps& operator=(const TLentLaps&) = delete;
  // R := C, with C's lap lists moved into R.
  void Lend(TCompetitorInfo& C, TCompetitorInfo& R) {
    TLapTimesArray Laps = std::move(C.LapTimes);
    TLapTimeOrder ByTime = std::move(C.LapsByTime);
    C.LapTimes.clear();
    C.LapsByTime.clear();
    FPairs.push_back({&C, &R});
    R = C;
    R.LapTimes = std::move(Laps);
    R.LapsByTime = std::move(ByTime);
  }
  ~TLentLaps() {
    for (auto& [C, R] : FPairs) {
      C->LapTimes = std::move(R->LapTimes);
      C->LapsByTime = std::move(R->LapsByTime);
      // The laps come back from the copy, which may have written them.
      ForgetLapScans(*C);
      R->LapTimes.clear();
      R->LapsByTime.clear();
    }
  }

 private:
  std::vector<std::pair<TCompetitorInfo*, TCompetitorInfo*>> FPairs;
};

}  // namespace

const TLapTimesArray& ViewLapTimes(size_t Index) {
  static const TLapTimesArray kNone;
  if (Index < LiveCompetitors.size()) return LiveCompetitors[Index].LapTimes;
  return kNone;
}

const TLapTimeOrder& ViewLapsByTime(size_t Index) {
  static const TLapTimeOrder kNone;
  if (Index < LiveCompetitors.size()) return LiveCompetitors[Index].LapsByTime;
  return kNone;
}

void PointViewAtModel() {
  if (ReplayState.Active) {
    ViewCompetitors = &ReplayState.Competitors;
    ViewScoreboard = &ReplayState.PositionOrder;
    ViewSession = ReplayState.Session;
  } else {
    ViewCompetitors = &LiveCompetitors;
    ViewScoreboard = &PositionOrder;
    ViewSession = LiveSession;
  }
}

void LeaveReplayCopy() {
  ReplayState.Active = false;
  PointViewAtModel();
}

TReplayCopyResult BuildReplayCopy(int64_t T) {
  TReplayCopyResult Result;
  ReplayState.Active = true;
  ReplayState.Session = LiveSession;
  CutSession(ReplayState.Session, T);
  ViewSession = ReplayState.Session;

  ReplayState.ClassList = ClassList;
  ArrayOfCompetitors& Copy = ReplayState.Competitors;
  Copy.resize(LiveCompetitors.size());
  ViewCompetitors = &Copy;
  ViewScoreboard = &ReplayState.PositionOrder;
  {
    TLiveValuesGuard Guard;
    TLentLaps Lent;
    for (size_t v = 0; v < LiveCompetitors.size(); ++v) {
      TCompetitorInfo& C = LiveCompetitors[v];
      TCompetitorInfo& R = Copy[v];
      Lent.Lend(C, R);
      if (!CutCar(C, R, T)) Result.NoCrossingCar = R.Number;
      ResolveCurrentSection(R);
      SelectViewModel(R);
      UpdateSectionTimes(R, -1);
    }
    // Without a per-lap order (it is kept for races only) the leader's lap
    // is, as the live session counts it, the furthest lap a car is on.
    if (PerLapOrder.size() < 2 || PerLapOrder[1].size() < 2) {
      int32_t Furthest = 1;
      for (const TCompetitorInfo& R : Copy) Furthest = std::max(Furthest, R.CurrentLap);
      TSessionInfo& S = ReplayState.Session;
      S.LeaderLap = Furthest;
      if (LiveSession.SessionLaps > 0) S.LapsToGo = std::max<int32_t>(LiveSession.SessionLaps - Furthest + 1, 0);
    }
    ReplayState.PositionOrder.resize(Copy.size() + 1);
    ViewCompetitors = &Copy;
    ViewScoreboard = &ReplayState.PositionOrder;
    ViewSession = ReplayState.Session;
    BuildOverallScoreboard();
    BuildNonTowOrder();
    BuildBestLapScoreboard();
    BuildClassScoreboard();
    BuildStatusScoreboard();
    UpdateTrackOrder(false);
    ReplayState.Session = ViewSession;
  }
  PointViewAtModel();
  return Result;
}
