// Car markers on the frame: whether a car is shown, where it stands (by
// distance along the track or the pit lane, or by GPS), its fill and outline,
// its shape and flashing, and its number; and the post-pit bands.
//
// The model's names for what the markers read: the car's slot in the
// combined order is TrackPosition, its live rank LivePosition, its pit entry
// status (flag and pit-lane letter) PitInCommitFlag, its GPS flag
// HasPosition; the green and caution reference laps are DefaultLap and
// YellowLap, the pit-out line's name PitOutLine, the team list
// TeamCarNumbers.

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPathStroker>

#include <algorithm>
#include <cmath>
#include <exception>
#include <numbers>

#include "common/Numeric.h"
#include "common/StringHelpers.h"
#include "common/TimeUnits.h"
#include "model/Classes.h"
#include "model/LiveCars.h"
#include "model/LiveClasses.h"
#include "model/LiveLaps.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "model/Settings.h"
#include "model/TeamCars.h"
#include "model/TrackSections.h"
#include "model/ViewAccess.h"
#include "windows/maps/TrackMapRenderer.h"

namespace {

// TColor values hold blue in the high byte and red in the low one, so 0x0000FF is red and 0x00FFFF
// is yellow.
constexpr TColor kMarkerRed = 0x0000FF;
constexpr TColor kMarkerYellow = 0x00FFFF;
constexpr TColor kMarkerWhite = 0xFFFFFF;
constexpr TColor kMarkerBlack = 0x000000;
constexpr TColor kMarkerLime = 0x00FF00;
// In radians; the fan in DrawCar turns cars by this angle to either side.
constexpr double kSixtyDegrees = 1.047192;

bool Begins(const std::string& Text, char C) { return !Text.empty() && Text[0] == C; }
// Letters is a set of single characters, not a prefix: "MP" accepts a number starting with M or
// with P. Empty text matches nothing.
bool BeginsAny(const std::string& Text, const char* Letters) {
  return !Text.empty() && std::string_view(Letters).find(Text[0]) != std::string_view::npos;
}
bool BeginsWith(const std::string& Text, std::string_view Prefix) { return Text.rfind(Prefix, 0) == 0; }

// The sign is tested before the cast, because a negative index turned into size_t would become a
// huge positive one.
bool Usable(int64_t Index, size_t Count) { return Index >= 0 && static_cast<size_t>(Index) < Count; }

// Clamps Index to Low..Count-1, the upper bound winning over Low: with Count 1 and Low 1 the
// result is 0. An empty list also gives 0, which is no valid index, so callers check for emptiness
// first.
size_t Limited(int64_t Index, int64_t Low, size_t Count) {
  const int64_t High = static_cast<int64_t>(Count) - 1;
  return static_cast<size_t>(std::max<int64_t>(0, std::min(std::max(Index, Low), High)));
}

// A section the lap does not have gives 0, which the slow-car test in DrawCar reads as "no
// reference time".
int64_t SectionTime(const TLapTimes& Lap, int32_t Section) {
  return Usable(Section, Lap.Sections.size()) ? Lap.Sections[static_cast<size_t>(Section)].SectionTime : 0;
}

// A crossing of timing line Line in lap Lap of the car later than the car's
// last crossing.
bool LaterCrossing(const TCompetitorInfo& Car, int64_t Lap, int32_t Line) {
  if (!Usable(Lap, Car.LapTimes.size())) return false;
  const TLapTimes& L = Car.LapTimes[static_cast<size_t>(Lap)];
  if (!Usable(Line, L.Crossings.size())) return false;
  return L.Crossings[static_cast<size_t>(Line)].ElapsedTime > Car.ElapsedTime;
}

}  // namespace

// W and H are distances from the centre, not full widths, and the larger one becomes the radius,
// so the shape is round even when they differ. The corners go into the shared Polygon_, which the
// edge band at the end reuses.
void TTrackMapRenderer::DrawRoundMarker(QImage& Bitmap, int32_t X, int32_t Y, int32_t W, int32_t H, TColor Outline,
                                        int32_t OutlineAlpha, TColor Fill, int32_t FillAlpha, bool Flash, bool Edge,
                                        bool FlashEdge) {
  const bool First = FirstHalf();
  try {
    Polygon_.clear();
    // A flashing round marker grows by 2 pixels while FirstHalf() holds and falls back afterwards,
    // so it pulses from frame to frame.
    if (Flash && First) {
      W += 2;
      H += 2;
    }
    const int32_t r = std::max(W, H);
    // Larger circles get more corners to stay smooth: radius 8 gives 8 corners, 9 to 16 gives 16,
    // 17 to 32 gives 32, and beyond that 64.
    const int N = r < 9 ? 8 : r <= 16 ? 16 : r <= 32 ? 32 : 64;
    for (int i = 0; i < N; ++i) {
      const double a = 2 * std::numbers::pi * i / N;
      Polygon_.append(QPoint(X + static_cast<int>(RoundHalfEven(r * std::sin(a))),
                             Y + static_cast<int>(RoundHalfEven(r * std::cos(a)))));
    }
    QPainter P(&Bitmap);
    P.setRenderHint(QPainter::Antialiasing);
    P.setPen(QPen(MapColor(Outline, OutlineAlpha), 1));
    P.setBrush(MapColor(Fill, FillAlpha));
    P.drawPolygon(Polygon_);
    // Flashing paints the same polygon again over the first pass, without the caller's alpha
    // values. The outline is red, or yellow when the fill is itself red, so it stands out from the
    // fill.
    if (Flash) {
      P.setPen(QPen(MapColor(Fill == kMarkerRed ? kMarkerYellow : kMarkerRed), 1));
      P.setBrush(MapColor(Fill));
      P.drawPolygon(Polygon_);
    }
  } catch (const std::exception&) {
    // Returning here skips the edge band, since Polygon_ may be incomplete after an exception.
    Caption("error");
    return;
  }
  if (Edge || (FlashEdge && First))
    StrokeBand(MapBitmap, Polygon_, true, Look.EdgeWidth, MapColor(Outline, OutlineAlpha));
}

void TTrackMapRenderer::DrawDiamondMarker(QImage& Bitmap, int32_t X, int32_t Y, int32_t W, int32_t H, TColor Outline,
                                          TColor Fill, bool Flash, bool Edge, bool FlashEdge) {
  const bool First = FirstHalf();
  // Unlike the round marker, a flashing diamond stays enlarged in both halves; what alternates is
  // its pen colour, below.
  if (Flash) {
    W += 2;
    H += 2;
  }
  // The tips reach further out than W and H so that the diamond does not look smaller than the
  // other shapes. With W = 10, dx is 2 (2.07 rounded) and ew is 1: the left tip lies at X - 12 and
  // the right one at X + 13.
  const int32_t dx = static_cast<int32_t>(RoundHalfEven(W * 0.414 / 2));
  const int32_t dy = static_cast<int32_t>(RoundHalfEven(H * 0.414 / 2));
  const int32_t ew = W / 2 > 0 ? 1 : 0, eh = H / 2 > 0 ? 1 : 0;
  Polygon_.clear();
  Polygon_ << QPoint(X, Y - H - dy) << QPoint(X + W + dx + ew, Y) << QPoint(X, Y + H + dy + eh)
           << QPoint(X - W - dx, Y);
  const TColor Pen = Flash && First ? (Fill == kMarkerRed ? kMarkerYellow : kMarkerRed) : Outline;
  QPainter P(&Bitmap);
  P.setRenderHint(QPainter::Antialiasing);
  P.setPen(QPen(MapColor(Pen), 1));
  P.setBrush(MapColor(Fill));
  P.drawPolygon(Polygon_);
  // The painter must end before StrokeBand draws on MapBitmap, which can be this same image: Qt
  // allows one active painter per paint device.
  P.end();
  if (Edge || (FlashEdge && First)) StrokeBand(MapBitmap, Polygon_, true, Look.EdgeWidth, MapColor(Outline));
}

void TTrackMapRenderer::DrawSquareMarker(QImage& Bitmap, int32_t X, int32_t Y, int32_t W, int32_t H, TColor Outline,
                                         TColor Fill, bool Flash, bool Edge, bool FlashEdge) {
  const bool First = FirstHalf();
  int32_t Left = X - W, Right = X + W, Top = Y - H, Bottom = Y + H;
  if (Flash && First) {
    --Left;
    ++Right;
    --Top;
    ++Bottom;
  }
  Polygon_.clear();
  Polygon_ << QPoint(Left, Top) << QPoint(Left, Bottom) << QPoint(Right, Bottom) << QPoint(Right, Top);
  // A flashing square is drawn opaque; otherwise it takes the configured car transparency. Its pen
  // stays red or yellow through both halves, and the flashing shows in the one-pixel growth on
  // each side.
  const int32_t Alpha = Flash ? 255 : Look.CarAlpha;
  const TColor Pen = Flash ? (Fill == kMarkerRed ? kMarkerYellow : kMarkerRed) : Outline;
  QPainter P(&Bitmap);
  P.setRenderHint(QPainter::Antialiasing);
  P.setPen(QPen(MapColor(Pen, Alpha), 1));
  P.setBrush(MapColor(Fill, Alpha));
  P.drawPolygon(Polygon_);
  P.end();
  // The band uses the car's own Outline rather than Pen, so the outline colour remains visible
  // while the marker flashes.
  if (Edge || (FlashEdge && First)) StrokeBand(MapBitmap, Polygon_, true, Look.EdgeWidth, MapColor(Outline, Alpha));
}

// Works in a fixed order: skip tests, position, colours, then shape and label, later colour rules
// overriding earlier ones. LastCar_ is reset first, so after an early exit it describes an empty
// drawing. False does not mean that nothing was painted: a marker whose centre is outside the
// image also returns false. SideBySideCount carries over from one call to the next, so the order
// in which cars are drawn affects the fan.
bool TTrackMapRenderer::DrawCar(TCompetitorInfo& Car, bool GpsMode) {
  LastCar_ = TCarDrawing{};
  const TCarMarkerOptions& O = CarOptions;
  const TTelemetryData& T = Car.Live;
  const std::string& Number = Car.Number;
  std::string Label = Number;
  const std::string Upper = UpperCase(Car.Status);
  const bool InPitStatus = Upper == "IN PIT";
  const std::vector<TPoint>& Track = View.TrackScreenPoints;
  const std::vector<TPoint>& Pit = View.PitScreenPoints;
  const TDateTime NowT = NowTime();
  const bool First = FirstHalf();

  // Cars that are not drawn; M and P vehicles, and S ones with GPS, always are.
  if (!(BeginsAny(Number, "MP") || (Begins(Number, 'S') && O.GPS))) {
    // Vehicles exempted by the condition above bypass these tests, including the one for an empty
    // track, which is why the placement code checks the track, pit and GPS data again.
    if (View.Resizing) return false;
    if (!GpsMode && !O.DisplayWhenTrackCOLD && Begins(ViewSession.TrackStatus, 'C')) return false;
    if (!InPitStatus && Car.Status != "Active") return false;
    if (!GpsMode && (Track.empty() || TrackData.TimeLines.empty() || TrackData.SSections == 0)) return false;
    if (!GpsMode && InPitStatus && O.HidePitCars) return false;
    // Once the leader is past lap 1, a car without a recorded line time counts as inactive.
    if (!GpsMode && O.HideInactive && Car.LastLineTime < 1 && ViewSession.LeaderLap > 1) return false;
    if (GpsMode && T.Latitude == 0 && T.Longitude == 0) return false;
  }
  // The marker size from the number's height.
  const QFontMetrics Metrics(Look.CarFont);
  // Serves as a half-width: a font height of 16 gives 12, so the marker is about 24 pixels across.
  const int32_t MarkerSize = static_cast<int32_t>(RoundHalfEven(0.75 * Metrics.height()));

  // Where the marker goes: the car's GPS position or its place along the track.
  const bool InPitLane = Begins(T.LastLineName, 'P') || InPitStatus;
  // TDateTime counts days, so the factor 86400 turns the age into seconds; telemetry distance is
  // trusted for less than two minutes.
  const bool Fresh = O.TelemetryLapDistance && (NowT - T.DistanceTime) * 86400.0 < 120;
  bool UseGps = false;
  if (O.GPS) {
    const bool ContainsS = Number.find('S') != std::string::npos;
    if (!InPitLane) {
      // On the track a GPS fix alone is not enough: the car must also be at or below the speed
      // threshold, be drawn in GPS mode, or have a number of one of the special kinds. Faster cars
      // are placed by distance.
      UseGps = T.HasPosition && (GpsMode || View.GPSSpeedThreshold >= T.Speed || ContainsS || BeginsAny(Number, "MPX"));
    } else if (!Pit.empty()) {
      // In the pit lane both groups must hold. One can be true without HasPosition, so the
      // zero-coordinate test further down is still needed to reject a car with no position.
      const bool One = T.HasPosition || Car.ClassName.empty() || ContainsS || BeginsAny(Number, "MFWPX");
      const bool GpsLine = O.GPSInPit && Usable(T.LastTimeLine, TrackData.TimeLines.size()) &&
                           TrackData.TimeLines[static_cast<size_t>(T.LastTimeLine)].Pit;
      const bool Two = GpsMode || View.GPSSpeedThreshold >= T.Speed || GpsLine || BeginsAny(Number, "SMPX");
      UseGps = One && Two;
    }
  }
  // An incomplete GPS reference places the car by distance.
  const bool Reference = LongitudeScale != 0 && LatitudeScale != 0 && Usable(GPSReferencePoint, Track.size());
  if (UseGps && (T.Latitude == 0 && T.Longitude == 0)) UseGps = false;
  if (UseGps && !Reference) UseGps = false;
  TPoint Centre;
  bool OnTrack = false;
  if (UseGps) {
    const TPoint Ref = Track[static_cast<size_t>(GPSReferencePoint)];
    // Offsets from the start/finish coordinates are scaled to pixels and added to the reference
    // point. The latitude difference is taken the other way round because screen Y grows
    // downwards.
    const int32_t x = static_cast<int32_t>(Trunc((T.Longitude - SFLongitude) * LongitudeScale * View.Scale)) + Ref.X;
    const int32_t y = static_cast<int32_t>(Trunc((SFLatitude - T.Latitude) * LatitudeScale * View.Scale)) + Ref.Y;
    // The turn is about the reference point. View.Angle is in degrees and is converted, while
    // RotationAdjustment is already in radians.
    Centre = RotatePoint(x, y, RotationAdjustment - View.Angle * std::numbers::pi / 180, Ref.X, Ref.Y);
    // Changes the local copy of the parameter, so a car placed by GPS gets the GPS marker size,
    // the GPS shape rules and the "*" after its label even when the caller passed false.
    GpsMode = true;
    if (!InPitLane) SideBySideCount = 0;
  } else if (InPitLane) {
    if (Pit.empty()) {
      Caption("Error setting Pit Position:" + std::to_string(Trunc(T.DisplayDistance)));
      return false;
    }
    // Distances index the screen points directly, one point per unit of distance, and are clamped
    // so that an overshoot lands on the last point.
    Centre =
        Fresh ? Pit[Limited(Trunc(T.Distance), 1, Pit.size())] : Pit[Limited(Trunc(T.DisplayDistance), 0, Pit.size())];
  } else {
    if (Track.empty()) return false;
    OnTrack = true;
    // Fresh telemetry wins over the spaced DisplayDistance, which in turn is used just when
    // spacing is on without side-by-side. A negative estimate puts the car on the first point.
    if (T.EstimatedDistance >= 0) {
      if (Fresh)
        Centre = Track[Limited(Trunc(T.Distance), 1, Track.size())];
      else if (O.Spacing && !O.SideBySide)
        Centre = Track[Limited(Trunc(T.DisplayDistance), 0, Track.size())];
      else
        Centre = Track[Limited(Trunc(T.EstimatedDistance), 0, Track.size())];
    } else {
      Centre = Track[0];
    }
  }
  // The side-by-side fan.
  if (OnTrack) {
    const ArrayOfCompetitors& Cars = ViewList();
    const double Scale = View.Scale > 0 ? View.Scale : 1;
    // The text width is in pixels and is divided by the scale to compare it with track distances:
    // 20 pixels at scale 0.5 are 40 units. A scale of zero or less counts as 1 to keep the
    // division valid.
    const double Spacing = std::max(View.MinSpacing, Metrics.horizontalAdvance("XX") / Scale);
    const int32_t Slot = Car.TrackPosition;
    // The slot needs a neighbour on both sides in CombinedOrder: with 10 entries, slots 1 to 8 can
    // fan out. This also keeps the Slot - 1 access below in range.
    bool Fan = !GpsMode && O.SideBySide && !BeginsWith(Number, "SC") && !BeginsWith(Number, "E") &&
               !BeginsWith(Number, "PC") && Slot >= 1 && static_cast<size_t>(Slot) + 1 < CombinedOrder.size();
    if (Fan) {
      const int32_t Ahead = CombinedOrder[static_cast<size_t>(Slot - 1)].CompetitorIndex;
      Fan = IsCompetitorIndex(Ahead, Cars);
      if (Fan) {
        const TTelemetryData& A = Cars[static_cast<size_t>(Ahead)].Live;
        const double Gap = O.TelemetryLapDistance ? T.Distance - A.Distance : T.EstimatedDistance - A.EstimatedDistance;
        Fan = std::abs(Gap) < Spacing;
      }
    }
    if (Fan) {
      try {
        const double d = Fresh ? T.Distance : T.EstimatedDistance;
        TPoint Pivot, Turned;
        // The pivot is normally the car's own point, and the point one Spacing behind it is turned
        // about it. Near the start there is no such point, so the pivot is taken ahead and the
        // car's own point is turned. With Spacing 40, distance 100 turns point 60 about point 100,
        // while distance 10 turns point 10 about point 50.
        if (T.EstimatedDistance - Spacing < 0) {
          Pivot = Track[Limited(Trunc(d + Spacing), 1, Track.size())];
          Turned = Centre;
        } else {
          Pivot = Centre;
          Turned = Track[Limited(Trunc(d - Spacing), 0, Track.size())];
        }
        // Successive close cars cycle through three places: the first goes to +60 degrees, the
        // second to -60, the third stays on the line, and the fourth starts again at +60.
        ++SideBySideCount;
        if (SideBySideCount % 3 == 1)
          Centre = RotatePointAbout(Turned, kSixtyDegrees, Pivot);
        else if (SideBySideCount % 3 == 2)
          Centre = RotatePointAbout(Turned, -kSixtyDegrees, Pivot);
      } catch (const std::exception&) {
        Caption(std::to_string(RoundHalfEven(T.EstimatedDistance)));
      }
    } else {
      // A car with enough room ends the group, so the next close pair starts again at +60 degrees.
      SideBySideCount = 0;
    }
  }
  const int32_t X = Centre.X, Y = Centre.Y;

  // The marker's colours: team car, highlighted cars, custom colour, class colour, or the default.
  const bool TeamCar = !TeamCarInfo.Number.empty() && Number == TeamCarInfo.Number;
  const bool InList = IsTeamCarNumber(TeamCarNumbers, Number);
  TColor Fill, Outline;
  // The first matching rule wins, so the team car's colour beats the highlight list, which beats
  // custom and class colours. Class colours need more than one class and a car still in the
  // default colour.
  if (O.HighlightTeamCar && TeamCar) {
    Fill = Look.TeamCarColor;
    Outline = ContrastColor(Fill, kMarkerWhite);
  } else if (O.HighlightTeamCars && InList) {
    Fill = Look.HighlightColor;
    Outline = ContrastColor(Fill, kMarkerWhite);
  } else if (O.UseCustomColors && Car.CarColor != Look.DefaultCarColor) {
    Fill = Car.CarColor;
    Outline = Car.PenColor;
  } else if (O.UseClassColor && ClassList.size() > 1 && Car.CarColor == Look.DefaultCarColor) {
    Fill = GetClassColor(Car.ClassName);
    Outline = Car.PenColor;
  } else {
    Fill = Look.DefaultCarColor;
    Outline = kMarkerWhite;
  }
  // The race leader.
  if (Car.Rank == 1) Fill = Look.LeaderColor;
  // In the pit.
  if ((Begins(T.LastLineName, 'P') && T.LastLineName != PitOutLine) || (InPitStatus && !TeamCar)) {
    // Replaces the leader's and team colours. Having crossed the pit-out line last does not count
    // as being in the pit, so a leaving car regains its colours once its status changes too. The
    // team car is exempt from the status test, but not from the pit-line test.
    Fill = Look.PitColor;
    // Written to the model's car, not to a local copy, so the pass-around outline stays off after
    // this frame as well.
    Car.PassAround = false;
    if (Car.Rank == 1 && ViewSession.RunType == "R") Outline = ContrastColor(Look.BGColor, kMarkerBlack);
    // Flags starting with Y mark the stop in yellow, except the exact value "YO".
    if (ViewSession.RunType == "R" && O.HighlightYellowPitStop && Begins(Car.PitInCommitFlag, 'Y') &&
        Car.PitInCommitFlag != "YO") {
      Fill = kMarkerYellow;
      Outline = kMarkerRed;
    }
  }
  // Special vehicles.
  if (BeginsAny(Number, "SMPX")) {
    if (Car.CarColor == Look.DefaultCarColor) {
      Fill = kMarkerRed;
      Outline = kMarkerWhite;
    } else {
      Fill = Car.CarColor;
      Outline = Car.PenColor;
    }
  }
  // The telemetry display.
  if (O.Telemetry) {
    // With track data points on, just the team car gets a marker in the telemetry display.
    if (O.TrackDataPoints && !TeamCar) return false;
    Fill = HsvToColor(T.Speed, 1, 100);
    // The full-scale test guards the division. The throttle line comes second, so throttle above 3
    // turns the outline lime even under heavy braking.
    Outline = T.BrakeFullScale > 0 && T.Brake / T.BrakeFullScale > 0.5 ? kMarkerRed : kMarkerBlack;
    if (T.Throttle > 3) Outline = kMarkerLime;
    // One value is shown, in the order gear, speed, throttle, brake, whichever option is found
    // first; with none chosen the label is CarNumber instead of Number.
    if (O.TelemetryGear)
      Label = std::to_string(RoundHalfEven(T.Gear));
    else if (O.TelemetrySpeed)
      Label = std::to_string(RoundHalfEven(T.Speed));
    else if (O.TelemetryThrottle)
      Label = std::to_string(RoundHalfEven(T.Throttle));
    else if (O.TelemetryBrake)
      Label = std::to_string(RoundHalfEven(T.Brake));
    else
      Label = Car.CarNumber;
  }
  // Safety and pace cars.
  if (BeginsWith(Number, "SC") || BeginsWith(Number, "PC")) {
    // These cars leave the method here, so they get no label, slow highlight or flashing. Under a
    // status starting with G nothing is drawn, yet the result is still true.
    if (!Begins(ViewSession.TrackStatus, 'G')) {
      DrawRoundMarker(MapBitmap, X, Y, MarkerSize / 2, MarkerSize / 2, kMarkerYellow, Look.CarAlpha, kMarkerRed, Look.CarAlpha,
                      false, false, false);
      LastCar_ =
          TCarDrawing{TMarkerShape::Round, kMarkerRed, kMarkerYellow, MarkerSize / 2, false, false, false, Centre, "", false};
    }
    return true;
  }
  // Slow in its section.
  const int32_t Factor = TimeFactorOrOne(ViewSession.TimeFactor);
  const std::string& Status = ViewSession.TrackStatus;
  // Lap times hold 1000 * Factor units per second. The window is three laps but at least 180
  // seconds: with Factor 10, a LapTime of 900000 is 90 seconds and gives 270.
  const double Window = std::max(180.0, 3.0 * static_cast<double>(Car.LapTime) / (1000.0 * Factor));
  if (O.HighlightSlowCarsInSection && Car.Status == "Active" && T.CurrentSection >= 0 && ViewSession.StartTime > 0) {
    // Time since the car's last line crossing, in the same units as the section times.
    const double Since = ViewSession.ElapsedSeconds * 1000 * Factor - T.LastLineElapsed;
    const double Second = 1000.0 * Factor;
    const double g = static_cast<double>(SectionTime(DefaultLap, T.CurrentSection));
    const double c = static_cast<double>(SectionTime(YellowLap, T.CurrentSection));
    const bool NotCold = !Begins(Status, 'C') && !Begins(Status, 'U');
    const bool Lines = T.LastLineElapsed > 0;
    // A car is slow when it exceeds a reference time multiplied by the threshold by more than one
    // second. With a 30-second section and a threshold of 1.2, that is after 37 seconds. Outside
    // green the caution reference or twice the green one applies. The last test needs no line
    // crossing: a recent sample with speed below 5 is enough.
    const bool Slow = (Begins(Status, 'G') && g > 0 && Lines && Since - g * Look.SlowThreshold > Second) ||
                      (NotCold && c > 0 && Lines && Since - c * Look.SlowThreshold > Second) ||
                      (NotCold && g > 0 && Lines && Since - 2 * g * Look.SlowThreshold > Second) ||
                      ((NowT - T.SampleTime) * 86400.0 < Window && T.Speed < 5);
    if (Slow) {
      // An engine at exactly zero RPM in recent data separates a stalled car, which alternates
      // between the slow colour and red, from a slow one, which alternates with white.
      const bool Stalled = T.HasPosition && (NowT - T.RPMTime) * 86400.0 < Window && T.RPM == 0;
      if (Stalled) {
        Fill = First ? Look.SlowColor : kMarkerRed;
        Outline = First ? kMarkerRed : Look.SlowColor;
      } else if (First) {
        Fill = Look.SlowColor;
      } else {
        Fill = kMarkerWhite;
        Outline = Look.SlowColor;
      }
    }
  }
  // Flashing.
  const bool Flash = O.HighlightTeamCars ? O.FlashTeamCar && InList : O.FlashTeamCar && TeamCar;

  // Highlighted slow car.
  bool H = false;
  if (O.HighlightSlowCars) {
    const std::string& Run = ViewSession.RunType;
    const int32_t Lines = static_cast<int32_t>(TrackData.TimeLines.size());
    // True when the pit-out crossing of the current lap is later than the car's last recorded
    // crossing, or when no lap is complete and the pit has a control line of its own.
    auto OutLap = [&] {
      if (Car.Laps > 0 && PitOutLineIndex >= 0 && PitOutLineIndex < Lines &&
          LaterCrossing(Car, Car.CurrentLap, PitOutLineIndex))
        return true;
      return Car.Laps == 0 && TrackData.ControlLine != TrackData.PitControlLine;
    };
    // The same test one lap back, for tracks where the pit-out line comes after the pit-in line in
    // the line order.
    auto PreviousLap = [&] {
      return Car.CurrentLap > 0 && PitInLineIndex >= 0 && PitOutLineIndex >= 0 && PitOutLineIndex < Lines &&
             PitOutLineIndex > PitInLineIndex && LaterCrossing(Car, Car.CurrentLap - 1, PitOutLineIndex);
    };
    // In a race this means laps down, both overall and in class unless the class is ignored. In
    // practice and qualifying it means an out lap, though on ovals the OutLap test is left out for
    // qualifying.
    if (Run == "R" && Car.GapToLeaderLaps > 0 && (O.SlowCarIgnoreClass || Car.ClassGapToLeaderLaps > 0)) H = true;
    if ((Run == "P" || (Run == "Q" && !TrackData.OvalTrack)) && OutLap()) H = true;
    if ((Run == "P" || Run == "Q") && PreviousLap()) H = true;
  }
  // The leader, the contrast outline, the pass-around outline.
  const bool Leader =
      (ViewSession.RunType == "R" && O.LeaderOnTrack && (Car.LivePosition == 1 || Car.LiveClassPosition == 1)) ||
      (!O.LeaderOnTrack && (Car.Rank == 1 || Car.ClassRank == 1));
  // With TireType on, the outline colour is left alone because the edge band drawn in that mode
  // shows it.
  auto ContrastOutline = [&] {
    if (Fill != Look.LeaderColor && !O.TireType) Outline = ContrastColor(Look.BGColor, kMarkerBlack);
  };
  // Reads LiveSession, not the viewed session, and needs the exact status "Y", whereas the caution
  // flash below accepts a viewed status that starts with Y.
  const bool PassAround =
      LiveSession.RunType == "R" && LiveSession.TrackStatus == "Y" && O.PassAround && Car.PassAround;
  const bool TT = O.TireType, HL = O.HighlightLeaders, TDP = O.TrackDataPoints;
  const bool CautionFlash = O.FlashLeaderUnderCaution && Begins(ViewSession.TrackStatus, 'Y');
  const int32_t S = GpsMode ? Look.GPSSize : MarkerSize;
  const int32_t SPlus = GpsMode ? Look.GPSSize : MarkerSize + 1;

  TCarDrawing D;
  // Records the choice without drawing; the switch below paints from D, so LastCar_ matches what
  // was painted.
  auto Shape = [&](TMarkerShape Kind, int32_t Size, bool F, bool E, bool FE) {
    D.Shape = Kind;
    D.Size = Size;
    D.Flash = F;
    D.Edge = E;
    D.FlashEdge = FE;
  };
  // The order of the branches is the priority: slow leader, slow car, leader, rank 1, GPS,
  // pass-around, plain. Slow leaders and leaders are diamonds, other slow cars squares.
  if (H && Leader) {
    ContrastOutline();
    // The caution flash swaps the colours itself in the first half, so Flash stays off here; the
    // second half shows the normal colours.
    if (CautionFlash && First) {
      Fill = kMarkerRed;
      Outline = kMarkerYellow;
      Shape(TMarkerShape::Diamond, S, false, TT, HL);
    } else if (CautionFlash) {
      Shape(TMarkerShape::Diamond, S, Flash, TT, false);
    } else if (GpsMode) {
      Shape(TMarkerShape::Diamond, S, false, TT, HL);
    } else {
      Shape(TMarkerShape::Diamond, S, Flash && !TDP, TT, HL);
    }
  } else if (H) {
    // The slow colour replaces just the default fill, so class, custom, pit and team colours
    // survive.
    if (UpperCase(Trim(Car.Status)) != "IN PIT" && !TeamCar && Fill == Look.DefaultCarColor &&
        ViewSession.RunType != "R") {
      Fill = Look.SlowColor;
      if (!TT) Outline = kMarkerBlack;
    }
    if (GpsMode) {
      Shape(TMarkerShape::Square, S, false, TT, HL);
    } else if (PassAround) {
      Outline = Look.PassAroundColor;
      Shape(TMarkerShape::Square, S, Flash, true, false);
    } else {
      Shape(TMarkerShape::Square, S, false, TT, false);
    }
  } else if (Leader) {
    ContrastOutline();
    if (CautionFlash && First) {
      Fill = kMarkerRed;
      if (!TT) Outline = kMarkerYellow;
      Shape(TMarkerShape::Diamond, SPlus, true, TT, false);
    } else {
      Shape(TMarkerShape::Diamond, SPlus, Flash, TT, HL);
    }
  } else if (Car.Rank == 1) {
    // Reached when LeaderOnTrack is on, since otherwise rank 1 already counts as Leader. Outside a
    // race this is the branch that can give the first-ranked car a diamond.
    ContrastOutline();
    if (ViewSession.RunType != "R" && O.HighlightLeaderInPQ)
      Shape(TMarkerShape::Diamond, SPlus, false, TT, false);
    else
      Shape(TMarkerShape::Round, S, false, TT, HL);
  } else if (GpsMode) {
    Shape(TMarkerShape::Round, S, Flash && !TDP, TT, false);
  } else if (PassAround) {
    Outline = Look.PassAroundColor;
    Shape(TMarkerShape::Round, S, Flash, true, false);
  } else {
    Shape(TMarkerShape::Round, S, Flash && !TDP, TT, false);
  }
  switch (D.Shape) {
    case TMarkerShape::Round:
      DrawRoundMarker(MapBitmap, X, Y, D.Size, D.Size, Outline, Look.CarAlpha, Fill, Look.CarAlpha, D.Flash, D.Edge,
                      D.FlashEdge);
      break;
    case TMarkerShape::Diamond:
      DrawDiamondMarker(MapBitmap, X, Y, D.Size, D.Size, Outline, Fill, D.Flash, D.Edge, D.FlashEdge);
      break;
    case TMarkerShape::Square:
      DrawSquareMarker(MapBitmap, X, Y, D.Size, D.Size, Outline, Fill, D.Flash, D.Edge, D.FlashEdge);
      break;
    case TMarkerShape::None:
      break;
  }
  D.Fill = Fill;
  D.Outline = Outline;
  D.Centre = Centre;
  D.Label = Label;

  // The label.
  if (!(X > 0 && X < MapBitmap.width() && Y > 0 && Y < MapBitmap.height())) {
    // The marker itself may still be partly visible at the border; just the label is left out, and
    // LabelDrawn stays false.
    LastCar_ = D;
    return false;
  }
  const QString Text = QString::fromStdString(Label);
  const int w = Metrics.horizontalAdvance(Text), h = Metrics.height();
  QPainter P(&MapBitmap);
  P.setFont(Look.CarFont);
  P.setPen(MapColor(ContrastColor(Fill, Car.PenColor)));
  const QString Shown = GpsMode ? Text + "*" : Text;
  // Centred on the width without the "*", so the number stays in the middle of the marker and the
  // star hangs to its right: a 20-pixel number at X = 100 starts at 90 either way.
  P.drawText(QRect(X - w / 2, Y - h / 2, Metrics.horizontalAdvance(Shown) + 1, h), Qt::AlignLeft | Qt::AlignTop, Shown);
  D.LabelDrawn = true;
  LastCar_ = D;
  return true;
}

void TTrackMapRenderer::DrawBand(const TTrackBand& Band) {
  const std::vector<TPoint>& Track = View.TrackScreenPoints;
  // A track of fewer than two points has no length to draw along.
  if (Track.size() < 2) return;
  // A band can be reduced to a single point, which is drawn as an opaque dot with a black outline
  // and returns before the line drawing.
  if (Band.Marker) {
    DrawRoundMarker(MapBitmap, Band.MarkerPoint.X, Band.MarkerPoint.Y, View.PostPitSize, View.PostPitSize, kMarkerBlack, 255,
                    Band.Color, 255, false, false, false);
    return;
  }
  for (const std::vector<TPoint>& Line : Band.Lines) {
    // The try is inside the loop, so one failing line shows the caption and the remaining lines
    // are still drawn.
    try {
      QPolygon Points;
      Points.reserve(static_cast<qsizetype>(Line.size()));
      for (const TPoint& P : Line) Points.append(QPoint(P.X, P.Y));
      // Alpha 191 of 255 lets about a quarter of the track beneath show through.
      StrokeBand(MapBitmap, Points, false, View.PostPitSize, MapColor(Band.Color, 191));
    } catch (const std::exception&) {
      Caption("error");
    }
  }
}

void TTrackMapRenderer::DrawTrackBand(double Start, double Length, int64_t Color) {
  // Tested here as well as in DrawBand, so that TrackBandPoints is not asked to work on a track
  // without length.
  if (View.TrackScreenPoints.size() < 2) return;
  DrawBand(TrackBandPoints(View, Start, Length, Color));
}

void TTrackMapRenderer::ProjectCarPosition(const std::string& Number, int32_t Loss, int32_t Range, int64_t Color) {
  // The leading :: selects the free function; without it the name would resolve to this method,
  // which takes no View.
  const TPostPitProjection P = ::ProjectCarPosition(View, Number, Loss, Range, Color);
  if (P.Shown) DrawBand(P.Band);
}
