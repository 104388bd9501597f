/*
 * Converts between screen, map and GPS positions and between typed answers, percentages and the
 * values a map window stores. GpsToScreen and ScreenToGps measure from the same reference point
 * and scales and undo each other, apart from pixel truncation. The answer functions return no
 * value for text they can't read, and the caller decides what then happens, as CustomLabelsToAdd
 * does.
 */
#include "windows/maps/core/MapWindowCommands.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "common/Numeric.h"
#include "common/StringHelpers.h"
#include "windows/maps/core/ViewTransform.h"

namespace {

// NaN passes through clamp unchanged and casting it is undefined, so it is caught first.
int32_t ClampToInt32(double v) {
  if (std::isnan(v)) return 0;
  return static_cast<int32_t>(
      std::clamp<double>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

}  // namespace

TPoint LabelCentre(int32_t Left, int32_t Top, int32_t Width, int32_t Height) {
  return TPoint{Left + Width / 2, Top + Height / 2};
}

TMapPoint LabelMapPoint(const TMapViewState& View, int32_t Left, int32_t Top, int32_t Width, int32_t Height) {
  return ScreenToMap(View, LabelCentre(Left, Top, Width, Height));
}

TPoint GpsReferenceScreenPoint(const TMapViewState& View) {
  // Without a usable reference point the conversions still run, measured from a default TPoint.
  if (GPSReferencePoint < 0 || static_cast<size_t>(GPSReferencePoint) >= View.TrackScreenPoints.size()) return {};
  return View.TrackScreenPoints[static_cast<size_t>(GPSReferencePoint)];
}

TPoint GpsToScreen(const TMapViewState& View, double Longitude, double Latitude) {
  const TPoint R = GpsReferenceScreenPoint(View);
  const double dx = std::trunc((Longitude - SFLongitude) * LongitudeScale * View.Scale);
  // Latitude is subtracted the other way round because north is up while screen Y grows downwards.
  // An offset of 0.00101 with a scale of 100000 and View.Scale 0.5 is 50.5, cut to 50 pixels.
  const double dy = std::trunc((SFLatitude - Latitude) * LatitudeScale * View.Scale);
  return TPoint{ClampToInt32(R.X + dx), ClampToInt32(R.Y + dy)};
}

TGpsPosition ScreenToGps(const TMapViewState& View, TPoint Point) {
  const TPoint R = GpsReferenceScreenPoint(View);
  TGpsPosition G{SFLongitude, SFLatitude};
  // A zero scale can't be divided by, so that axis keeps the reference coordinate.
  if (LongitudeScale != 0 && View.Scale != 0)
    G.Longitude = (Point.X - R.X) / (LongitudeScale * View.Scale) + SFLongitude;
  if (LatitudeScale != 0 && View.Scale != 0) G.Latitude = SFLatitude - (Point.Y - R.Y) / (LatitudeScale * View.Scale);
  return G;
}

std::string GeneralNumberText(double Value) {
  char Buffer[64];
  // Fifteen significant digits hide binary rounding: 0.1 + 0.2 is written as "0.3".
  std::snprintf(Buffer, sizeof Buffer, "%.15g", Value);
  std::string Text = Buffer;
  // The C library writes the locale's separator; the answer is read back with either.
  std::replace(Text.begin(), Text.end(), ',', '.');
  return Text;
}

std::optional<int32_t> WholeNumberAnswer(const std::string& Text) {
  const std::string T = Trim(Text);
  if (T.empty()) return std::nullopt;
  char* End = nullptr;
  // strtoll sets errno on overflow but never clears it, so an old error would reject a good
  // number.
  errno = 0;
  const long long V = std::strtoll(T.c_str(), &End, 10);
  // Leftover characters refuse the answer, so "12a" and "3.5" give none.
  if (errno != 0 || End != T.c_str() + T.size()) return std::nullopt;
  if (V < std::numeric_limits<int32_t>::min() || V > std::numeric_limits<int32_t>::max()) return std::nullopt;
  return static_cast<int32_t>(V);
}

std::optional<double> NumberAnswer(const std::string& Text) {
  std::string T = Trim(Text);
  if (T.empty()) return std::nullopt;
  std::replace(T.begin(), T.end(), ',', '.');
  // from_chars does not accept a leading "+", so it is stepped over.
  const char* First = T.c_str() + (T[0] == '+' ? 1 : 0);
  const char* Last = T.c_str() + T.size();
  double V = 0;
  const auto [End, Error] = std::from_chars(First, Last, V);
  // "1,234.5" has become "1.234.5", where parsing stops at the second dot, so it is refused.
  // isfinite drops "inf" and "nan", which from_chars does read.
  if (Error != std::errc() || End != Last || !std::isfinite(V)) return std::nullopt;
  return V;
}

TWindowAlpha WindowAlphaFromPercent(int32_t Percent) {
  TWindowAlpha A;
  A.Alpha = ClampToInt32(static_cast<double>(RoundHalfEven(Percent * 255.0 / 100.0)));
  // Alpha 0 turns blending off just like 255, and WindowOpacity then returns 1.0, so 0 percent
  // leaves the window opaque.
  A.Blend = A.Alpha != 255 && A.Alpha != 0;
  return A;
}

int32_t WindowAlphaPercent(int32_t Alpha) { return Alpha * 100 / 255; }

double WindowOpacity(const TWindowAlpha& Alpha) {
  if (!Alpha.Blend) return 1.0;
  return std::clamp(Alpha.Alpha / 255.0, 0.0, 1.0);
}

int32_t MapCarAlphaFromPercent(int32_t Percent) {
  const int64_t A = RoundHalfEven(Percent * 255.0 / 100.0);
  // The floor of 25 keeps cars visible: 5 percent would be 13 but becomes 25, which
  // MapCarAlphaPercent shows as 10.
  return static_cast<int32_t>(std::clamp<int64_t>(A, 25, 255));
}

int32_t MapCarAlphaPercent(int32_t Alpha) { return static_cast<int32_t>(RoundHalfEven(Alpha / 255.0 * 100.0)); }

int32_t CustomLabelsToAdd(const std::string& Answer) {
  const std::optional<int32_t> N = WholeNumberAnswer(Answer);
  // An unreadable or empty answer adds one label, while "-3" adds none.
  const int32_t Count = N ? *N : 1;
  return Count < 0 ? 0 : Count;
}
