#include "windows/maps/core/ViewTransform.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "common/Numeric.h"

namespace {

// Degrees to radians, as the stored maps were drawn with.
constexpr double kRadiansPerDegree = 0.0174532;

int32_t ToInt32(int64_t v) {
  return static_cast<int32_t>(
      std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

int32_t RoundToInt32(double v) { return ToInt32(RoundHalfEven(v)); }

// RotatePoint about one centre by one angle, with its cosine and sine taken
// once for a whole list (the same arithmetic, so the same results).
class TRotation {
 public:
  TRotation(double Radians, int32_t Cx, int32_t Cy) : FCos(std::cos(Radians)), FSin(std::sin(Radians)), FCx(Cx), FCy(Cy) {}
  TPoint operator()(int32_t X, int32_t Y) const {
    const double dx = static_cast<double>(X) - FCx;
    const double dy = static_cast<double>(Y) - FCy;
    return TPoint{RoundToInt32(dx * FCos + dy * FSin + FCx), RoundToInt32(dy * FCos - dx * FSin + FCy)};
  }

 private:
  double FCos, FSin;
  int32_t FCx, FCy;
};

TRotation ViewRotation(const TMapViewState& View, double Sign = 1) {
  const std::vector<TTrackArray>& Track = ActiveTrackPoints(View);
  return TRotation(View.Angle * Sign * kRadiansPerDegree, RoundToInt32(Track[0].X), RoundToInt32(Track[0].Y));
}

bool CanConvert(const TMapViewState& View) { return !ActiveTrackPoints(View).empty() && View.Scale != 0; }

TPoint Scaled(const TMapViewState& View, TPoint Rotated) {
  return TPoint{ToInt32(View.OffsetX + RoundHalfEven(Rotated.X * View.Scale)),
                ToInt32(-(View.OffsetY + RoundHalfEven(Rotated.Y * View.Scale)))};
}

void FillCache(const TMapViewState& View, const TRotation* Rotate, const std::vector<TTrackArray>& Points,
               bool Reverse, std::vector<TPoint>& Cache) {
  if (Cache.size() != Points.size()) Cache.resize(Points.size());
  const size_t n = Points.size();
  for (size_t i = 0; i < n; ++i) {
    TPoint P;
    if (Rotate) P = Scaled(View, (*Rotate)(RoundToInt32(Points[i].X), RoundToInt32(Points[i].Y)));
    Cache[Reverse ? n - 1 - i : i] = P;
  }
}

}  // namespace

const std::vector<TTrackArray>& ActiveTrackPoints(const TMapViewState& View) {
  return View.CircleTrack ? CircleTrackPoints : TrackPoints;
}

const std::vector<TTrackArray>& ActivePitPoints(const TMapViewState& View) {
  return View.CircleTrack ? CirclePitPoints : PitPoints;
}

TPoint MapToScreen(const TMapViewState& View, const TTrackArray& Point) {
  if (!CanConvert(View)) return TPoint{};
  return Scaled(View, ViewRotation(View)(RoundToInt32(Point.X), RoundToInt32(Point.Y)));
}

TPoint MapPointToScreen(const TMapViewState& View, TMapPoint Point) {
  if (!CanConvert(View)) return TPoint{};
  return Scaled(View, ViewRotation(View)(Point.X, Point.Y));
}

TMapPoint ScreenToMap(const TMapViewState& View, TPoint Point) {
  if (!CanConvert(View)) return TMapPoint{};
  const int32_t mx = RoundToInt32((static_cast<double>(Point.X) - View.OffsetX) / View.Scale);
  const int32_t my = RoundToInt32(-(static_cast<double>(Point.Y) + View.OffsetY) / View.Scale);
  const TPoint R = ViewRotation(View, -1)(mx, my);
  return TMapPoint{R.X, R.Y};
}

void FitMapToView(TMapViewState& View, int32_t Width, int32_t Height) {
  if (Width == 0 || Height == 0) {
    Width = View.ImageWidth;
    Height = View.ImageHeight;
  }
  const std::vector<TTrackArray>& Track = ActiveTrackPoints(View);
  const std::vector<TTrackArray>& Pit = ActivePitPoints(View);
  if (Track.empty()) {
    // No centre to turn about: nothing to fit, and nothing to draw.
    View.TrackScreenPoints.clear();
    FillCache(View, nullptr, Pit, false, View.PitScreenPoints);
    return;
  }
  const TRotation Rotate = ViewRotation(View);
  if (View.AutoResize) {
    int64_t minX = 2147483647, minY = 2147483647, maxX = -2147483647, maxY = -2147483647;
    auto Extend = [&](const std::vector<TTrackArray>& Points) {
      for (const TTrackArray& P : Points) {
        const TPoint R = Rotate(RoundToInt32(P.X), RoundToInt32(P.Y));
        minX = std::min<int64_t>(minX, R.X);
        maxX = std::max<int64_t>(maxX, R.X);
        minY = std::min<int64_t>(minY, R.Y);
        maxY = std::max<int64_t>(maxY, R.Y);
      }
    };
    Extend(Track);
    Extend(Pit);
    const double rangeX = static_cast<double>(maxX - minX);
    const double rangeY = static_cast<double>(maxY - minY);
    if (rangeX > 0 && rangeY > 0) {
      double sx = 0, sy = 0;
      if (View.PrintHeaderHeight <= 0) {
        sx = (Width - 50) * 0.9 / rangeX;
        sy = (Height - 50) * 0.85 / rangeY;
      } else {
        const double t = View.PrintTextHeight;
        sx = Width * 0.9 / rangeX;
        sy = (Height - 2 * t) * 0.9 / rangeY;
      }
      View.Scale = std::min(sx, sy);
      View.OffsetX = ToInt32(RoundHalfEven(Width - rangeX * View.Scale) / 2 - RoundHalfEven(minX * View.Scale) -
                             Trunc(Width * 0.025));
      View.OffsetY = ToInt32(-RoundHalfEven(maxY * View.Scale) - RoundHalfEven(Height - rangeY * View.Scale) / 2 -
                             Trunc(Height * 0.025));
    }
  }
  const bool Reverse = View.CircleTrack && View.CounterClockwise;
  const TRotation* R = View.Scale != 0 ? &Rotate : nullptr;
  FillCache(View, R, Track, Reverse, View.TrackScreenPoints);
  FillCache(View, R, Pit, Reverse, View.PitScreenPoints);
}
