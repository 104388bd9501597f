#include "model/CompetitorRecords.h"
#include "model/DriverStints.h"

#include <cmath>

#include "common/DateTime.h"
#include "common/Numeric.h"
#include "common/TimeUnits.h"
#include "model/LapRecords.h"
#include "model/LapScans.h"
#include "model/LiveSessionRecord.h"
#include "model/SessionLogs.h"

namespace {

int32_t Factor() { return TimeFactorOrOne(LiveSession.TimeFactor); }

// The date-time of an elapsed time (milliseconds) of the session.
TDateTime TimeOfDayOf(int64_t elapsed) {
  return LiveSession.StartDateTime + static_cast<double>(elapsed) / 1000.0 / Factor() / 86400.0;
}

// The same for a new stint: without a start date-time, the time of day from
// the session's start time; the clock when the time factor is unusable.
TDateTime StintStartTimeOfDay(int64_t elapsed) {
  if (LiveSession.StartDateTime > 0) return TimeOfDayOf(elapsed);
  if (LiveSession.TimeFactor <= 0) return Now();
  return (static_cast<double>(LiveSession.StartTime) + static_cast<double>(elapsed)) / 1000.0 / Factor() / 86400.0;
}

// The stint's figures over laps from .. to: each lap's time in the total, a
// green lap (green after a green or unflagged lap) in the green figures,
// counted in the green average unless a pit lap is on either side, any other
// timed lap in the yellow figures; the fastest lap is the first with the least
// time. The sums wrap at 32 bits as the stored counters do.
void ScanStint(TCompetitorInfo& car, TStint& stint, int32_t from, int32_t to, bool scan) {
  TStintScanResult r;
  if (scan) r = ScanStintLaps(car, from, to);
  const int32_t total = static_cast<int32_t>(r.Sums.Total);
  const int32_t greenSum = static_cast<int32_t>(r.Sums.GreenSum);
  const int32_t yellowSum = static_cast<int32_t>(r.Sums.YellowSum);
  const int32_t greenCount = r.Sums.GreenCount, greenLaps = r.Sums.GreenLaps, yellowLaps = r.Sums.YellowLaps;
  const int32_t fastest = r.Fastest, fastLap = r.FastLap;
  const double factor = Factor();
  stint.GreenLaps = greenLaps;
  stint.YellowLaps = yellowLaps;
  stint.FastLap = fastLap;
  if (greenLaps + yellowLaps > 0)
    stint.AverageLapTime = static_cast<double>(total) / (greenLaps + yellowLaps) / factor / 1000.0;
  stint.GreenLapTime = greenCount > 0 ? static_cast<double>(greenSum) / greenCount / factor / 1000.0 : 0.0;
  stint.YellowLapTime = yellowLaps > 0 ? static_cast<double>(yellowSum) / yellowLaps / factor / 1000.0 : 0.0;
  stint.FastLapTime = static_cast<double>(fastest) / factor / 1000.0;
}

size_t StintIndex(const TCompetitorInfo& car, int32_t index) {
  if (index < 0 || index >= static_cast<int32_t>(car.Stints.size())) return car.Stints.size() - 1;
  return static_cast<size_t>(index);
}

}  // namespace

const char* StintStatusOf(const TStint& stint) { return stint.EndTime > 0 ? "COMPLETED" : "RUNNING"; }

void AdoptSnapshotStint(TStint& stint) {
  if (stint.Status == "RUNNING" || stint.Status == "COMPLETED") return;
  if (!stint.Status.empty()) stint.Tires = stint.Status;
  stint.Status = StintStatusOf(stint);
}

void ComputeStints(TCompetitorInfo& Competitor) {
  auto& stints = Competitor.Stints;
  if (stints.empty()) return;
  for (auto& stint : stints) {
    ScanStint(Competitor, stint, stint.StartLap, stint.EndLap, stint.EndLap > stint.StartLap);
    stint.Status = StintStatusOf(stint);
  }
  TStint& last = stints.back();
  if (last.EndLap == 0) ScanStint(Competitor, last, last.StartLap, static_cast<int32_t>(Competitor.Laps), true);
}

void StartStint(TCompetitorInfo& Competitor, const std::string& DriverName, int32_t StintIndexArg, int64_t StartTime,
                int32_t StartLap, int32_t StartRank, TDateTime StartTOD) {
  TCompetitorInfo& car = Competitor;
  if (car.Stints.empty()) {
    EndStint(car, 0, 1, -1.0, -1);
    StartTime = 0;
    if (StartTOD < 0) StartTOD = LiveSession.StartDateTime;
  } else if (StartTime < 0) {
    StartTime = car.Live.LastLineElapsed;
  }
  if (car.Stints.empty()) return;  // cannot happen: EndStint appended one
  TStint& stint = car.Stints[StintIndex(car, StintIndexArg)];

  std::string driver = DriverName.empty() ? car.DriverName : DriverName;
  if (!(driver.find('/') != std::string::npos && !stint.DriverName.empty())) stint.DriverName = driver;
  if (stint.StartTime < 0) stint.StartTime = static_cast<int32_t>(StartTime);
  const int32_t rememberedLap = stint.StartLap;
  if (StartLap >= 0) stint.StartLap = StartLap;
  if (StartRank > 0) stint.StartRank = StartRank;
  if (StartTOD > 0) stint.StartTOD = StartTOD;
  stint.Tires = car.TireType;
  ComputeStints(car);

  if (IStintLog* log = SessionLogs().Stints) log->StintStarted(car, stint, rememberedLap);
}

int32_t EndStint(TCompetitorInfo& Competitor, int64_t Time, int32_t Lap, TDateTime TOD, int32_t Rank) {
  TCompetitorInfo& car = Competitor;
  if (car.StintMark < 0 || Time > 0) car.StintMark = static_cast<int32_t>(Time);
  if (Lap == 0) {
    if (!car.Stints.empty()) return static_cast<int32_t>(car.Stints.size()) - 1;
    if (TOD < 0) TOD = LiveSession.StartDateTime;
  }
  if (!car.Stints.empty() && car.Stints.back().EndTime == 0) UpdateStint(car, Time, Lap, TOD, Rank, -1);

  TStint stint;
  if (Time < 0) Time = car.Live.LastLineElapsed;
  stint.StartTime = static_cast<int32_t>(Time);
  stint.DriverName = car.DriverName;
  if (Rank < 1) Rank = car.Rank;
  stint.StartRank = Rank;
  if (TOD < 0) TOD = StintStartTimeOfDay(Time);
  stint.StartTOD = TOD;
  stint.Tires = car.TireType;
  if (Lap < 0) Lap = car.CurrentLap;
  stint.StartLap = Lap;
  car.Stints.push_back(stint);
  const int32_t index = static_cast<int32_t>(car.Stints.size()) - 1;
  ComputeStints(car);

  if (IStintLog* log = SessionLogs().Stints; log && Lap > 0) log->StintAdded(car, car.Stints[index], Time);
  return index;
}

void UpdateStint(TCompetitorInfo& Competitor, int64_t EndTime, int32_t EndLap, TDateTime EndTOD, int32_t EndRank,
                 int32_t StintIndexArg) {
  TCompetitorInfo& car = Competitor;
  if (EndTime < 0) EndTime = car.Live.LastLineElapsed;
  const double duration = LiveSession.SessionDuration;
  if (duration > 0 && static_cast<double>(EndTime) / 1000.0 / Factor() > duration) {
    // A stint never ends after the scheduled end of the session.
    EndTime = RoundHalfEven(duration * Factor() * 1000.0);
    EndTOD = LiveSession.StartDateTime + duration / 86400.0;
  }
  if (car.Stints.empty()) {
    car.Stints.push_back(TStint{});
    car.Stints.back().Status = "RUNNING";
  }
  TStint& stint = car.Stints[StintIndex(car, StintIndexArg)];
  if (EndLap < 0) EndLap = car.CurrentLap;
  if (EndTOD < 0) EndTOD = TimeOfDayOf(EndTime);
  if (EndRank < 1) EndRank = car.Rank;

  // An end before the stint's start (a stop of the stint before, fed again
  // after Restore Session) leaves the stint as it is, its start lap too.
  if (stint.StartTime > EndTime) return;
  if (stint.StartLap > EndLap) stint.StartLap = EndLap;
  stint.EndLap = EndLap;
  stint.EndTime = static_cast<int32_t>(EndTime);
  stint.EndTOD = EndTOD;
  stint.EndRank = EndRank;
  if (EndLap <= car.CurrentLap) {
    stint.Tires = car.TireType;
  } else if (stint.Tires.empty() && EndLap < static_cast<int32_t>(car.LapTimes.size())) {
    if (!car.LapTimes[EndLap].StopInfo.empty()) {
      stint.Tires = car.LapTimes[EndLap].StopInfo;
    } else if (EndLap >= 1 && !car.LapTimes[EndLap - 1].StopInfo.empty()) {
      stint.Tires = car.LapTimes[EndLap - 1].StopInfo;
    }
  }
  ComputeStints(car);

  if (IStintLog* log = SessionLogs().Stints) log->StintEnded(car, stint);
}

void ApplyDriverChange(TCompetitorInfo& Competitor) {
  UpdateStint(Competitor);
  EndStint(Competitor);
}
