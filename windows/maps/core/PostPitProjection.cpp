/*
 * Turns a car's estimated lap distance and a time loss into a place on the track map.
 * ProjectCarPosition decides whether there is anything to show, picks a reference lap and converts
 * the car's place in its section into a time. TSectionWalk then steps from section to section by
 * matching line names until that time is used up, and gives back metres, which TrackBandPoints
 * turns into image points. The walk keeps references into the shared track and lap data, so the
 * caller's lock must cover the whole call.
 */
#include "windows/maps/core/PostPitProjection.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "common/Numeric.h"
#include "model/Competitors.h"
#include "model/LiveCars.h"
#include "model/LiveLaps.h"
#include "model/LiveTrack.h"
#include "model/LiveView.h"
#include "model/Settings.h"
#include "model/TrackSections.h"
#include "model/ViewAccess.h"

namespace {

// A negative index is refused before the cast, which would turn it into a huge unsigned number.
bool ProjectionUsable(int64_t Index, size_t Count) { return Index >= 0 && static_cast<size_t>(Index) < Count; }

// The walk over the sections with one reference lap.
class TSectionWalk {
 public:
  TSectionWalk(const TLapTimes& Reference) : R(Reference), S(TrackData.SectionList) {}

  double Time(int32_t i) const {
    return ProjectionUsable(i, R.Sections.size()) ? static_cast<double>(R.Sections[static_cast<size_t>(i)].SectionTime) : 0;
  }
  // Section lengths are stored in miles but start distances in metres, so only the length is
  // converted.
  double Length(int32_t i) const { return S[static_cast<size_t>(i)].Length * kMetresPerMile; }
  double Start(int32_t i) const { return S[static_cast<size_t>(i)].StartDistance; }
  int32_t Count() const { return static_cast<int32_t>(S.size()); }

  // A section the walk may step through.
  bool Step(int32_t i) const {
    const TSectionData& D = S[static_cast<size_t>(i)];
    return D.Active && D.SectionType.find('S') != std::string::npos && Time(i) >= 1;
  }

  // The section before one that starts at StartLine; -1 when none.
  int32_t Previous(int32_t Current, const std::string& StartLine) const {
    const int32_t n = Count();
    int32_t Found = -1;
    for (int32_t i = Current - 1; i >= 0; --i)
      if (i != n - 1 && Step(i) && S[static_cast<size_t>(i)].EndLine == StartLine) {
        Found = i;
        break;
      }
    // A match that starts at the control line is looked up again over the whole list from its end,
    // so where several sections end at the same line the last one is taken.
    if (Found < 0 || S[static_cast<size_t>(Found)].StartLine == TrackData.ControlLine) {
      Found = -1;
      for (int32_t i = n - 1; i >= 0; --i)
        if (Step(i) && S[static_cast<size_t>(i)].EndLine == StartLine) {
          Found = i;
          break;
        }
    }
    return Found;
  }

  // The section after one that ends at EndLine; the last section when none.
  int32_t Next(int32_t Current, const std::string& EndLine) const {
    const int32_t n = Count();
    int32_t Found = -1;
    for (int32_t i = Current + 1; i < n - 1; ++i)
      if (Step(i) && S[static_cast<size_t>(i)].StartLine == EndLine) {
        Found = i;
        break;
      }
    // The last section is not a candidate in either search. It is only the fallback, and is then
    // returned without the Step test.
    if (Found < 0 || S[static_cast<size_t>(Found)].EndLine == TrackData.ControlLine) {
      Found = -1;
      for (int32_t i = 0; i < n - 1; ++i)
        if (Step(i) && S[static_cast<size_t>(i)].StartLine == EndLine) {
          Found = i;
          break;
        }
    }
    return Found < 0 ? n - 1 : Found;
  }

  // Walking back from section j, whose start line is StartLine, until T is
  // not negative: the place reached; none when no section is reached.
  std::optional<double> Back(int32_t j, std::string StartLine, double T) const {
    // Each step adds at least 1 ms; a walk longer than this finds no place.
    for (int32_t Steps = 0; T < 0; ++Steps) {
      if (Steps > 100 * Count() + 100) return std::nullopt;
      j = Previous(j, StartLine);
      if (j < 0) return std::nullopt;
      // T counts from the start of section j: at -500 ms, a previous section of 2000 ms gives 1500
      // ms, which is three quarters of the way along it.
      T += Time(j);
      StartLine = S[static_cast<size_t>(j)].StartLine;
    }
    // A starting section with no reference time gets here when T needs no step, and would divide
    // by zero.
    if (Time(j) <= 0) return std::nullopt;
    Last = j;
    return Start(j) + T / Time(j) * Length(j);
  }

  // The mirror of Back: T is the time left before the end of section j, so the place is measured
  // back from that end. With 500 ms left of 2000 ms in a 400 m section, it lies 100 m before the
  // end.
  std::optional<double> Forward(int32_t j, std::string EndLine, double T) const {
    for (int32_t Steps = 0; T < 0; ++Steps) {
      // Next can return a last section without a reference time, which adds 0 ms at each step; the
      // limit ends such a walk.
      if (Steps > 100 * Count() + 100) return std::nullopt;
      j = Next(j, EndLine);
      if (j < 0) return std::nullopt;
      T += Time(j);
      EndLine = S[static_cast<size_t>(j)].EndLine;
    }
    if (Time(j) <= 0) return std::nullopt;
    Last = j;
    return Start(j) + Length(j) - T / Time(j) * Length(j);
  }

  // Set by each walk that finds a place, although the walks are const. Read it before the next
  // walk replaces it.
  mutable int32_t Last = -1;  // the section the last walk reached

 private:
  const TLapTimes& R;
  const std::vector<TSectionData>& S;
};

// The time ahead of the car's place in section s, less the time projected.
double TimeLeft(const TSectionWalk& W, int32_t s, double E, double Ahead) {
  if (W.Length(s) <= 0) return 0;
  // At 1100 m, in a 400 m section that starts at 1000 m and takes 2000 ms, 1500 ms are left; going
  // 5000 ms ahead gives -3500 ms for Forward to walk off.
  return static_cast<double>(RoundHalfEven((W.Length(s) - (E - W.Start(s))) / W.Length(s) * W.Time(s) - Ahead));
}

}  // namespace

TTrackBand TrackBandPoints(const TMapViewState& View, double Start, double Length, int64_t Color) {
  TTrackBand Band;
  Band.Color = Color < 0 ? View.PostPitCarColor : static_cast<uint32_t>(Color);
  const std::vector<TPoint>& Points = View.TrackScreenPoints;
  if (Points.empty()) return Band;
  // The index into the points is the lap distance in whole metres, so the last index stands for
  // the length of the lap.
  const int64_t TrackMax = static_cast<int64_t>(Points.size()) - 1;
  // At least 1, because the step is a divisor below.
  const int64_t Step = std::max<int32_t>(1, View.SmoothFactor);
  auto At = [&](int64_t Distance) {
    if (Distance > TrackMax) Distance = TrackMax > 0 ? Distance % TrackMax : 0;
    return Points[static_cast<size_t>(std::max<int64_t>(0, Distance))];
  };
  const int64_t From = RoundHalfEven(Start);
  if (Length > static_cast<double>(Step)) {
    // n is the number of points in the line: 10 m from 0 in steps of 3 m gives n = 4, at 0, 3 and
    // 6 m and then the exact end at 10 m.
    const int64_t n = std::llabs(RoundHalfEven(Length)) / Step + 1;
    std::vector<TPoint> Line;
    for (int64_t k = 0; k + 1 < n; ++k) Line.push_back(At(From + k * Step));
    Line.push_back(Start + Length <= static_cast<double>(TrackMax) ? At(RoundHalfEven(Start + Length))
                                                                   : At((From + n * Step) % std::max<int64_t>(1, TrackMax)));
    Band.Lines.push_back(std::move(Line));
  } else if (Length < 0) {
    // From 950 m to 50 m on a 1000 m lap arrives as -900 and becomes 100. With a step of 10, n is
    // 11: the first list holds 950 to 990 and then the last point six times, the second 0 to 40
    // and then the point at 50 six times.
    Length += static_cast<double>(TrackMax);
    const int64_t n = std::llabs(RoundHalfEven(Length)) / Step + 1;
    std::vector<TPoint> First, Second;
    int64_t k = 0;
    for (; From + k * Step < TrackMax && k < n - 1; ++k) First.push_back(At(From + k * Step));
    while (static_cast<int64_t>(First.size()) < n) First.push_back(At(TrackMax));
    const double EndAt = Start + Length - static_cast<double>(TrackMax);
    for (k = 0; k * Step < TrackMax && static_cast<double>(k * Step) < EndAt && k < n - 1; ++k)
      Second.push_back(At(k * Step));
    const TPoint Tail = RoundHalfEven(EndAt) <= TrackMax ? At(RoundHalfEven(EndAt)) : At(TrackMax);
    while (static_cast<int64_t>(Second.size()) < n) Second.push_back(Tail);
    Band.Lines.push_back(std::move(First));
    Band.Lines.push_back(std::move(Second));
  } else {
    Band.Marker = true;
    Band.MarkerPoint = Start < 0 ? Points[0] : At(std::min<int64_t>(Trunc(Start), TrackMax));
  }
  return Band;
}

TPostPitProjection ProjectCarPosition(const TMapViewState& View, const std::string& Number, int32_t Loss,
                                      int32_t Range, int64_t Color) {
  TPostPitProjection Out;
  // The flag, the car and the option.
  const char Flag = ViewSession.TrackStatus.empty() ? '\0' : ViewSession.TrackStatus[0];
  if (Flag != 'G' && Flag != 'Y') return Out;
  const std::string CarNumber = Number.empty() ? TeamCarInfo.Number : Number;
  if (CarNumber.empty()) return Out;
  const int32_t Index = FindCompetitor(CarNumber, -1, false);
  const ArrayOfCompetitors& Cars = ViewList();
  if (!IsCompetitorIndex(Index, Cars) || !View.Options.DisplayPostPitCar) return Out;
  const TCompetitorInfo& Car = Cars[static_cast<size_t>(Index)];
  if (Car.Status != "Active") return Out;
  // The time lost, less whole laps.
  double LossMs = Loss == -1 ? PitStopTime : Loss;
  const double RangeMs = Range == -1 ? PitStopRange : Range;
  while (Car.LapTime > 0 && LossMs > static_cast<double>(Car.LapTime)) LossMs -= static_cast<double>(Car.LapTime);
  // The section and the reference lap.
  const int32_t s = Car.Live.CurrentSection;
  if (!ProjectionUsable(s, TrackData.SectionList.size())) return Out;
  auto HasEntry = [s](const TLapTimes& Lap) { return ProjectionUsable(s, Lap.Sections.size()); };
  const TLapTimes* R = nullptr;
  if (Flag == 'G')
    R = HasEntry(Car.ProjectionLap) ? &Car.ProjectionLap : HasEntry(DefaultLap) ? &DefaultLap : nullptr;
  else
    R = HasEntry(YellowLap) ? &YellowLap : HasEntry(DefaultLap) ? &DefaultLap : nullptr;
  if (!R) return Out;
  const TSectionWalk W(*R);
  const double E = Car.Live.EstimatedDistance;
  const std::string& LastLine = Car.Live.LastLineName;
  const std::string& EndLine = TrackData.SectionList[static_cast<size_t>(s)].EndLine;

  std::optional<double> P1, P2;
  if (LossMs >= 0) {
    // Backwards by the loss and the refuelling time.
    double Fuel = 0;
    if (FuelFlowRate > 0) {
      const double Used =
          ProjectionUsable(Car.Laps, Car.LapTimes.size()) ? Car.LapTimes[static_cast<size_t>(Car.Laps)].FuelUsed : 0;
      // The fuel to add is capped at the car's capacity: 90 used with a capacity of 80 and a flow
      // of 2 per second costs 40000 ms.
      Fuel = std::min(Car.FuelCapacity, Used) / FuelFlowRate * 1000;
    }
    const double T = W.Length(s) > 0
                         ? static_cast<double>(RoundHalfEven((E - W.Start(s)) / W.Length(s) * W.Time(s) - (LossMs + Fuel)))
                         : 0;
    // The first step back matches the line name held for the car, not the start line of section s;
    // later steps use the section list.
    P1 = W.Back(s, LastLine, T);
    if (!P1) return Out;
    // The band's other end, back from P1.
    if (RangeMs != 0) {
      // Copied now, because the second walk overwrites Last.
      const int32_t j = W.Last;
      const double T2 =
          W.Length(j) > 0 ? static_cast<double>(RoundHalfEven((*P1 - W.Start(j)) / W.Length(j) * W.Time(j) - RangeMs)) : 0;
      P2 = W.Back(j, j == s ? LastLine : TrackData.SectionList[static_cast<size_t>(j)].StartLine, T2);
      if (!P2) return Out;
    }
  } else {
    // Ahead by -loss.
    P1 = W.Forward(s, EndLine, TimeLeft(W, s, E, -LossMs));
    if (!P1) return Out;
    if (RangeMs != 0) {
      // Both ends are walked from the car's own place. A positive range shortens the time ahead,
      // so P2 falls behind P1.
      P2 = W.Forward(s, EndLine, TimeLeft(W, s, E, -LossMs - RangeMs));
      if (!P2) return Out;
    }
  }
  // Set only once the ends asked for are found, so each earlier return hands back a projection
  // that draws nothing.
  Out.Shown = true;
  Out.P1 = *P1;
  // The band runs from its rear end to its front end: a negative range puts P2 ahead of P1, a
  // positive one behind it. A difference below 0 then means that the control line lies between
  // them.
  if (RangeMs < 0) {
    Out.HasP2 = true;
    Out.P2 = *P2;
    Out.Band = TrackBandPoints(View, *P1, *P2 - *P1, Color);
  } else if (RangeMs > 0) {
    Out.HasP2 = true;
    Out.P2 = *P2;
    Out.Band = TrackBandPoints(View, *P2, *P1 - *P2, Color);
  } else {
    Out.Band = TrackBandPoints(View, *P1, 0, Color);
  }
  return Out;
}
