#include "windows/maps/core/PositionEstimate.h"

#include <algorithm>
#include <exception>
#include <mutex>
#include <string>
#include <unordered_map>

#include "common/Numeric.h"
#include "common/TimeUnits.h"
#include "common/StringHelpers.h"
#include "model/Classes.h"
#include "model/FeedBuffer.h"
#include "model/LiveCars.h"
#include "model/LiveLaps.h"
#include "model/LiveOrders.h"
#include "model/LiveTrack.h"
#include "model/ReplayRecords.h"
#include "model/Settings.h"
#include "model/TrackSections.h"
#include "model/ViewAccess.h"

std::function<TDateTime()> MapClock = [] { return Now(); };

namespace {


constexpr double kMphToMetresPerMs = kMetresPerMile / 3600000.0;

char FlagLetter() { return ViewSession.TrackStatus.empty() ? '\0' : ViewSession.TrackStatus[0]; }

bool Usable(int32_t Index, size_t Count) { return Index >= 0 && static_cast<size_t>(Index) < Count; }

// A section's reference time in a lap record; -1 when the lap has no entry.
int64_t SectionTimeOf(const TLapTimes& Lap, int32_t Section) {
  if (!Usable(Section, Lap.Sections.size())) return -1;
  return Lap.Sections[static_cast<size_t>(Section)].SectionTime;
}

double Truncated(double V) { return static_cast<double>(Trunc(V)); }

// The lap end each car's estimate last ran from (car number: its elapsed time).
std::unordered_map<std::string, int64_t>& LapEndsPlaced() {
  static std::unordered_map<std::string, int64_t> Placed;
  return Placed;
}

}  // namespace

bool RunsFromLapEnd(const TCompetitorInfo& Car) {
  if (ReplayState.Active || Car.Status != "Active" || Car.Laps < 1) return false;
  if (!Usable(TrackData.ControlLineIndex, TrackData.TimeLines.size())) return false;
  const int64_t Second = 1000 * TimeFactorOrOne(ViewSession.TimeFactor);
  // The lap end lies behind the feed's own clock: a lap end read before the
  // feed's time after a reconnect waits for it.
  const double FeedNow = ViewSession.ElapsedSeconds * static_cast<double>(Second);
  return Car.ElapsedTime > Car.LastLineTime + Second && static_cast<double>(Car.ElapsedTime) <= FeedNow;
}

bool GreenRunning(const TCompetitorInfo& Car) {
  if (ViewSession.TrackStatus.empty() || Car.Status != "Active") return false;
  const char Flag = FlagLetter();
  if (Flag == 'G') return true;
  const std::string& State = ViewSession.SessionState;
  if ((Flag == 'C' || Flag == 'K' || Flag == 'W') && (State == "G" || State.empty() || State == "U")) return true;
  return TrackData.OvalTrack && ViewSession.RunType == "Q";
}

double EstimateTrackPosition(const TMapViewState& View, TCompetitorInfo& Car, double Limit, TDateTime NowTime) {
  TTelemetryData& T = Car.Live;
  const std::vector<TSectionData>& Sections = TrackData.SectionList;
  int32_t s = T.CurrentSection;
  bool SectionKnown = Usable(s, Sections.size());
  auto Length = [&](int32_t i) { return Sections[static_cast<size_t>(i)].Length * kMetresPerMile; };
  auto Start = [&](int32_t i) { return Sections[static_cast<size_t>(i)].StartDistance; };
  auto End = [&](int32_t i) { return Sections[static_cast<size_t>(i)].EndDistance; };

  if (ReplayState.Active) {
    // A positioned replay: where the recorded section time puts the car.
    if (!SectionKnown || !Usable(Car.CurrentLap, Car.LapTimes.size())) return 0;
    const int64_t t = SectionTimeOf(Car.LapTimes[static_cast<size_t>(Car.CurrentLap)], s);
    if (t <= 0) return 0;
    const double E = Start(s) + Length(s) * (ViewSession.ElapsedSeconds * 1000 - static_cast<double>(Car.LastLineTime)) /
                                    static_cast<double>(t);
    T.EstimatedDistance = E;
    T.EstimateTime = NowTime;
    T.DisplayDistance = E;
    return E;
  }

  int32_t L = T.LastTimeLine;
  if (RunsFromLapEnd(Car)) {
    // The feed ended a lap after the last crossing seen (the crossings
    // between went by while the feed was away): the car's last known place
    // is the control line at that lap's end, and it runs on from there at
    // its lap pace, through the sections whose crossings were missed, up to
    // the line again, until its next crossing.
    L = TrackData.ControlLineIndex;
    s = -1;
    SectionKnown = false;
    int64_t& Placed = LapEndsPlaced()[Car.Number];
    if (Placed != Car.ElapsedTime) {
      Placed = Car.ElapsedTime;
      const double Factor = TimeFactorOrOne(ViewSession.TimeFactor);
      const double SinceMs = (ViewSession.ElapsedSeconds * 1000.0 * Factor - static_cast<double>(Car.ElapsedTime)) / Factor;
      T.EstimatedDistance = TrackData.TimeLines[static_cast<size_t>(L)].LapDistance;
      T.EstimateTime = NowTime - SinceMs / 86400000.0;
    }
  } else if (!LapEndsPlaced().empty()) {
    // Crossings seen again: a later session's lap end of the same time
    // is placed afresh.
    LapEndsPlaced().erase(Car.Number);
  }
  const double E0 = T.EstimatedDistance;
  double E = E0;
  const size_t Lines = TrackData.TimeLines.size();
  const double LapLength = TrackData.Length * kMetresPerMile;
  const double TrackLengthM = Truncated(LapLength);
  const double TrackMax = static_cast<double>(View.TrackScreenPoints.size()) - 1;
  const double PointMax = static_cast<double>(TrackPoints.size()) - 1;
  const double Caution = View.CautionSpeed * kMphToMetresPerMs;
  const bool Green = GreenRunning(Car);

  // The field's reference speed.
  double v = Caution;
  const int64_t g = SectionKnown ? SectionTimeOf(DefaultLap, s) : -1;
  const int64_t c = SectionKnown ? SectionTimeOf(YellowLap, s) : -1;
  if (Green && SectionKnown && g > 0)
    v = Length(s) / static_cast<double>(g);
  else if (SectionKnown && c >= 0)
    v = c > 0 ? Length(s) / static_cast<double>(c) : Caution;
  // The car's own pace.
  const int64_t o = SectionKnown ? SectionTimeOf(Car.ProjectionLap, s) : -1;
  if (Green && SectionKnown && o > 0) {
    v = std::max(Length(s) / static_cast<double>(o), Caution);
  } else if (Green && s <= 0 && Car.FastTime > 0) {
    if (static_cast<double>(Car.LapTime) > 1.1 * static_cast<double>(Car.FastTime))
      v = LapLength / static_cast<double>(Car.FastTime);
    else if (Car.LapTime > 0)
      v = LapLength / static_cast<double>(Car.LapTime);
  } else if (Green && s <= 0 && Car.RollingLapTime > 0) {
    v = LapLength / Car.RollingLapTime;
  }
  // The speed is capped, and held to the caution speed for a car not active.
  v = std::min(v, kMaxEstimateSpeed);
  if (Car.Status != "Active") v = std::min(v, Caution);
  // A fresh telemetry speed replaces the estimate.
  const double Age = (NowTime - T.SampleTime) * 86400.0;
  const bool Fresh = Age < std::max(180.0, 3.0 * static_cast<double>(Car.LapTime) / 1000.0);
  if (Fresh && T.Speed > -1 && (View.Options.TelemetryCarSpeed || T.Speed < View.GPSSpeedThreshold))
    v = T.Speed * kMphToMetresPerMs;
  // The car advances by its speed over the time since the last estimate.
  const double dt = T.EstimateTime > 0 ? (NowTime - T.EstimateTime) * 86400000.0 : 0;
  T.EstimateTime = NowTime;
  if (dt > 0) E += v * dt * View.PlaybackSpeed;
  // Never backwards between the lines of a lap.
  if (E0 < LapLength && E < E0 && L > 0 && static_cast<size_t>(L) + 1 < Lines) E = E0;
  // A car in the pit lane waits at the pit-out line.
  if (Car.Status == "In Pit" && Usable(PitInLineIndex, Lines) && Usable(PitOutLineIndex, Lines)) {
    const double dIn = TrackData.TimeLines[static_cast<size_t>(PitInLineIndex)].LapDistance;
    const double dOut = TrackData.TimeLines[static_cast<size_t>(PitOutLineIndex)].LapDistance;
    if (RoundHalfEven(dIn) == RoundHalfEven(dOut)) {
      E = dOut;
    } else if (dIn > dOut) {
      if (dOut < E && E < dIn && (L < PitOutLineIndex || L > PitInLineIndex)) E = dOut;
    } else if (PitOutLineIndex < L && L < PitInLineIndex && E > dOut) {
      E = dOut;
    }
  }
  // A negative distance wraps round to the end of the track.
  if (E < 0) E += TrackMax;
  // The section's bounds.
  double Lo = 0, Hi = TrackLengthM;
  if (SectionKnown) {
    Lo = Truncated(Start(s));
    Hi = Truncated(End(s));
    if (Hi == 0) Hi = TrackLengthM;
  }
  // A car in the pit lane follows the pit lane's points.
  const bool PitMode = UpperCase(Trim(Car.Status)) == "IN PIT" && !View.PitScreenPoints.empty();
  const bool HoldsNoOneBack = Car.Number.find('E') != std::string::npos;
  if (!PitMode) {
    // Lap bounds; a car just out of the pit lane runs to the next line.
    if (Truncated(E) > PointMax) E = PointMax;
    if (L == PitOutLineIndex && Usable(PitOutLineIndex, Lines)) {
      if (SectionKnown) {
        Lo = Start(s);
        Hi = End(s);
      } else {
        const double Out = TrackData.TimeLines[static_cast<size_t>(PitOutLineIndex)].LapDistance;
        Hi = TrackLengthM;
        for (const TTimeLine& Line : TrackData.TimeLines)
          if (Line.LapDistance > Out) {
            Hi = Truncated(Line.LapDistance);
            break;
          }
      }
    }
    if (Hi <= 0) Hi = TrackLengthM;
    // Clamp: the car waits at the end of its section.
    if (E < Lo && s >= 0) E = Lo;
    if (E > Hi) E = Hi;
    if (E < 0 && s >= 0) E = 0;
    if (E > PointMax) E = PointMax;
    T.EstimatedDistance = E;
    // Not past the car ahead.
    T.DisplayDistance = E;
    if (Limit > 0 && T.DisplayDistance > Limit && (!View.Options.FreeFlow || FlagLetter() == 'Y'))
      T.DisplayDistance = Limit;
    return HoldsNoOneBack ? Limit : T.DisplayDistance;
  }
  // In the pit lane the car stays within the pit section.
  if (View.Options.HidePitCars) {
    T.EstimatedDistance = E;
    return E0;
  }
  if (Car.Status == "IN PIT" && L != PitInLineIndex) {
    T.LastTimeLine = PitInLineIndex;
    T.LastLineName = PitInLine;
  }
  if (View.Options.PitEntryOrder && Usable(PitSectionIndex, Sections.size())) {
    Lo = Truncated(Start(PitSectionIndex));
    Hi = Truncated(End(PitSectionIndex));
  }
  if (E <= 0 || RoundHalfEven(E) >= static_cast<int64_t>(View.PitScreenPoints.size()) ||
      (s >= 0 && static_cast<size_t>(s) >= Sections.size()))
    E = Hi;
  else if (E < Lo || E > Hi)
    E = Hi;
  T.EstimatedDistance = E;
  // The shown distance stops at the car ahead.
  T.DisplayDistance = E;
  if (Limit > 0 && T.DisplayDistance > Limit) T.DisplayDistance = Limit;
  return HoldsNoOneBack ? Limit : Truncated(T.DisplayDistance);
}

void UpdateCarPositions(const TMapViewState& View, const TArrayOfScoreboard& Order) {
  const TDateTime NowTime = MapClock ? MapClock() : Now();
  const double Scale = View.Scale;
  auto Metres = [&](const char* Text) {
    const int32_t Pixels = View.CarTextWidth ? View.CarTextWidth(Text) : 0;
    return Scale > 0 ? Pixels / Scale : 0.0;
  };
  const double ThreeWide = Metres("XXX");
  const double TwoWide = Metres("XX");
  const double TrackMax = static_cast<double>(View.TrackScreenPoints.size()) - 1;

  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  double TrackLimit = TrackMax, PitLimit = TrackMax;
  const int32_t p = FindSection(PitSectionName);
  double PitSpacing = 0;
  if (p >= 0 && !PitOrder.empty())
    PitSpacing = std::min(ThreeWide, TrackData.SectionList[static_cast<size_t>(p)].Length * kMetresPerMile /
                                         static_cast<double>(PitOrder.size()));
  auto Wrapped = [&](double Limit) { return Limit < 0 ? std::max(0.0, Limit + TrackMax) : Limit; };

  ArrayOfCompetitors& Cars = ViewList();
  const char Flag = FlagLetter();
  for (size_t k = 1; k < Order.size(); ++k) {
    const int32_t i = Order[k].CompetitorIndex;
    if (!IsCompetitorIndex(i, Cars)) continue;
    TCompetitorInfo& Car = Cars[static_cast<size_t>(i)];
    // Safety car and emergency vehicles keep their place under green.
    if (Flag == 'G' && (Car.Number.starts_with("SC") || Car.Number.starts_with("E"))) continue;
    if (UpperCase(Car.Status) == "IN PIT") {
      try {
        PitLimit = Wrapped(EstimateTrackPosition(View, Car, PitLimit, NowTime) - PitSpacing);
      } catch (const std::exception&) {
      }
      continue;
    }
    if ((PitOutLineIndex >= 0 && IsCompetitorIndex(i, LiveCompetitors) &&
         LiveCompetitors[static_cast<size_t>(i)].Live.LastTimeLine == PitOutLineIndex) ||
        RunsFromLapEnd(Car)) {
      // Leaving the pit lane, or running from a lap end after crossings the
      // feed missed (the order still stands as the last crossings left it):
      // not held back by the cars on the track, and holding none back.
      try {
        EstimateTrackPosition(View, Car, -1, NowTime);
      } catch (const std::exception&) {
      }
      continue;
    }
    double r = 0;
    try {
      r = EstimateTrackPosition(View, Car, TrackLimit, NowTime);
    } catch (const std::exception&) {
      r = 0;
    }
    if (View.Options.Spacing) {
      const double sp = View.MinSpacing > 5 ? View.MinSpacing : (View.Options.SideBySide ? TwoWide / 3 : TwoWide);
      TrackLimit = Wrapped(r - sp);
    } else {
      TrackLimit = r;
    }
  }
}
