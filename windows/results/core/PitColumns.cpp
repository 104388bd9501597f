#include "windows/results/core/PitColumns.h"

#include <algorithm>

#include "common/Numeric.h"
#include "common/TimeText.h"
#include "model/CompetitorRecords.h"

namespace {

constexpr double kPitKmPerMile = 1.609344;
constexpr int64_t kMostMarkers = 99999;

// Laps since the last stop as the car's lap counts give them (may be
// negative while the counts disagree).
int64_t LapsSinceStop(const TCompetitorInfo& car) { return int64_t(car.Laps) - car.LastPitLap; }

enum class TGreenRule {
  AfterGreenLap,  // the lap before ran green ("LST")
  GreenLapPair,   // the lap before and the lap itself ran green ("GLSP")
};

// Whether lap i of the car counts as a green lap: by the leader's flags on
// the laps the car's lap ended in, when the per-lap order holds them, else
// by the car's own laps.
bool LapCountsGreen(const TCompetitorInfo& car, int64_t i, TGreenRule rule) {
  const TLapTimes* lap = LapOf(car, i);
  if (!lap) return false;
  const int32_t n = lap->LeaderLap;
  if (n > 0 && size_t(n) < PerLapOrder.size() && PerLapOrder[size_t(n)].size() > 1 &&
      PerLapOrder[size_t(n) - 1].size() > 1)
    return FlagIs(PerLapOrder[size_t(n) - 1][1].TrackStatus, "GU") &&
           FlagIs(PerLapOrder[size_t(n)][1].TrackStatus, "GK");
  const TLapTimes* before = LapOf(car, i - 1);
  if (!before) return false;
  if (rule == TGreenRule::AfterGreenLap) return FlagIs(before->TrackStatus, "G");
  return FlagIs(before->TrackStatus, "G") && FlagIs(lap->TrackStatus, "G");
}

// The green laps among laps first..last of the car; laps it has no record
// of do not count.
int64_t GreenLaps(const TCompetitorInfo& car, int64_t first, int64_t last, TGreenRule rule) {
  first = std::max<int64_t>(first, 0);
  last = std::min<int64_t>(last, int64_t(car.LapTimes.size()) - 1);
  int64_t count = 0;
  for (int64_t i = first; i <= last; ++i)
    if (LapCountsGreen(car, i, rule)) ++count;
  return count;
}

// Laps j from first to last (j > 0) that ran green, as did the lap before.
int64_t GreenStintLaps(const TCompetitorInfo& car, int64_t first, int64_t last) {
  first = std::max<int64_t>(first, 1);
  last = std::min<int64_t>(last, int64_t(car.LapTimes.size()) - 1);
  int64_t count = 0;
  for (int64_t j = first; j <= last; ++j)
    if (FlagIs(car.LapTimes[size_t(j)].TrackStatus, "G") && FlagIs(car.LapTimes[size_t(j) - 1].TrackStatus, "G"))
      ++count;
  return count;
}

int64_t StintLength(const TStint& stint) { return int64_t(stint.EndLap) - stint.StartLap + 1; }

}  // namespace

std::string ResultColumnPTSText(const TCompetitorInfo& car, const TSessionInfo&) {
  int64_t points = car.Points;
  if (car.Rank >= 0 && size_t(car.Rank) < PositionPoints.size()) points += PositionPoints[size_t(car.Rank)];
  if (car.LapsLed > 0) points += LapLedPoints;
  // Before any lap has been led every car's count equals the most led (0):
  // the bonus goes only to the cars that lead the count.
  if (MostLapsLed > 0 && car.LapsLed == MostLapsLed) points += MostLedPoints;
  return IntText(points);
}

std::string ResultColumnSTINTText(const TCompetitorInfo& car, const TSessionInfo& session) {
  if (car.ElapsedTime <= 0) return {};
  const int32_t k = SessionFactor(session);
  const double s = session.ElapsedSeconds - double(car.StintMark) / 1000.0 / k;
  std::string text = FormatSeconds(double(RoundHalfEven(s)), true, 0);
  // While the car still runs (it crossed the line less than four of its lap
  // times ago) the stint is marked over or near the stint limit, both held
  // in seconds here.
  const bool running = double(car.LapTime) * 4 > session.ElapsedSeconds * 1000.0 * k - double(car.ElapsedTime);
  const double limit = double(MaxStintTime) / 1000.0 / k;
  if (running && s > limit) return "*" + text;
  if (running && s > limit * 0.95 && s < limit) return "/" + text;
  return text;
}

std::string ResultColumnPitsText(const TCompetitorInfo& car, const TSessionInfo&) { return IntText(car.PitStops); }

std::string ResultColumnLPitText(const TCompetitorInfo& car, const TSessionInfo&) { return IntText(car.LastPitLap); }

std::string ResultColumnLSPText(const TCompetitorInfo& car, const TSessionInfo&) {
  return IntText(std::max<int64_t>(LapsSinceStop(car), 0));
}

std::string ResultColumnTCLText(const TCompetitorInfo& car, const TSessionInfo&) { return IntText(car.TCLValue); }

std::string ResultColumnLSTText(const TCompetitorInfo& car, const TSessionInfo&) {
  const int64_t count = GreenLaps(car, int64_t(car.TCLValue) + 1, car.Laps, TGreenRule::AfterGreenLap);
  if (car.TCLValue != car.LastPitLap && car.TCLValue <= 0) return "(" + IntText(count) + ")";
  return IntText(count);
}

std::string ResultColumnLSPMAXText(const TCompetitorInfo& car, const TSessionInfo&) {
  if (car.Stints.empty()) return {};
  int64_t most = std::max<int64_t>(LapsSinceStop(car), 0);
  for (const TStint& stint : car.Stints) most = std::max(most, StintLength(stint));
  return IntText(most);
}

std::string ResultColumnLSPMAXGText(const TCompetitorInfo& car, const TSessionInfo&) {
  if (car.Stints.empty()) return {};
  int64_t most = 0;
  for (const TStint& stint : car.Stints) most = std::max(most, GreenStintLaps(car, stint.StartLap, stint.EndLap));
  most = std::max(most, GreenStintLaps(car, car.LastPitLap, car.CurrentLap));
  return IntText(most);
}

std::string ResultColumnGLSPText(const TCompetitorInfo& car, const TSessionInfo&) {
  return IntText(GreenLaps(car, car.LastPitLap + 1, car.Laps, TGreenRule::GreenLapPair));
}

std::string ResultColumnLSPLASTText(const TCompetitorInfo& car, const TSessionInfo&) {
  const size_t n = car.Stints.size();
  if (n >= 1 && car.Stints[n - 1].EndLap > 0) return IntText(StintLength(car.Stints[n - 1]));
  if (n >= 2 && car.Stints[n - 2].EndLap > 0) return IntText(StintLength(car.Stints[n - 2]));
  return {};
}

std::string ResultColumnTSPText(const TCompetitorInfo& car, const TSessionInfo&) {
  // Always against the live clock, also while a replay is positioned.
  const double s = LiveSession.ElapsedSeconds - double(car.StintMark) / SessionFactor(LiveSession) / 1000.0;
  return FormatSeconds(s, true, 0);
}

std::string ResultColumnP2PText(const TCompetitorInfo& car, const TSessionInfo&) {
  if (!car.PushToPassActive) return IntText(car.PushToPass);
  if (car.PushToPassCount <= 0) return "*" + IntText(car.PushToPass);
  return "*" + IntText(car.PushToPassCount) + "/" + IntText(car.PushToPass);
}

std::string ResultColumnTireText(const TCompetitorInfo& car, const TSessionInfo&) { return car.TireType; }

std::string ResultColumnOutingLapsText(const TCompetitorInfo& car, const TSessionInfo&) {
  if (LapFactor < 1) LapFactor = 1;
  // No more markers than a race has laps, whatever a damaged count says.
  const int64_t bars = std::min<int64_t>(LapsSinceStop(car) / LapFactor, kMostMarkers);
  if (bars <= 0) return {};
  return std::string(size_t(bars), '|');
}

std::string ResultColumnMSPText(const TCompetitorInfo& car, const TSessionInfo& session) {
  const double distance = double(LapsSinceStop(car)) * session.TrackLength * (session.Metric ? kPitKmPerMile : 1.0);
  return SpeedValueText(distance);
}

std::string ResultColumnThisPitText(const TCompetitorInfo& car, const TSessionInfo& session) {
  if (car.PitStopList.empty()) return "-.---";
  const TSectionTimes& stop = car.PitStopList.back();
  if (car.Status == "In Pit" && stop.StartElapsed > 0) {
    // In the pit lane now: the time so far, by the live clock.
    const int32_t k = SessionFactor(LiveSession);
    double s = 0;
    if (LiveSession.CurrentDateTime > 0 && stop.StartDateTime > 0)
      s = (LiveSession.CurrentDateTime - stop.StartDateTime) * 86400.0;
    else
      s = LiveSession.ElapsedSeconds - double(stop.StartElapsed) / 1000.0 / k;
    const bool tooShort = MinimumRequiredStopTime > 0 && double(MinimumRequiredStopTime) / 1000.0 / k > s;
    const std::string text = ShowMinutes ? FormatSeconds(s, true, 0) : FixedText(s, 15, 0);
    return (tooShort ? "-" : "") + text;
  }
  const int32_t t = stop.SectionTime;
  const std::string text = CompactTimeText(double(t), session, ResultDecimals(session));
  if (MinimumRequiredStopTime > 0 && t < MinimumRequiredStopTime) return "-" + text + "-";
  return text;
}

std::string ResultColumnLastPitText(const TCompetitorInfo& car, const TSessionInfo& session) {
  const size_t n = car.PitStopList.size();
  if (n < 2) return "-.---";
  return ResultTimeText(double(car.PitStopList[n - 2].SectionTime), session);
}

std::string ResultColumnChassisText(const TCompetitorInfo& car, const TSessionInfo&) { return car.Chassis; }

std::string ResultColumnEntrantPTSText(const TCompetitorInfo& car, const TSessionInfo&) {
  return IntText(car.EntrantPoints);
}

std::string ResultColumnChassisPTSText(const TCompetitorInfo& car, const TSessionInfo&) {
  return IntText(car.ChassisPoints);
}

std::string ResultColumnEnginePTSText(const TCompetitorInfo& car, const TSessionInfo&) {
  return IntText(car.EnginePoints);
}

std::string ResultColumnAeroText(const TCompetitorInfo& car, const TSessionInfo&) { return car.Aero; }

std::string ResultColumnTireSupplierText(const TCompetitorInfo& car, const TSessionInfo&) { return car.Tires; }

std::string ResultColumnLedText(const TCompetitorInfo& car, const TSessionInfo&) { return IntText(car.LapsLed); }

std::string ResultColumnStText(const TCompetitorInfo& car, const TSessionInfo&) { return IntText(car.StartPosition); }
