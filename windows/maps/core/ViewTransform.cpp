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

// RoundHalfEven for the int32 range, cheaply: adding and taking away 1.5 x
// 2^52 leaves the nearest whole number, halves to even (the FPU's own
// rounding). Outside the range (and NaN): RoundHalfEven, clamped.
int32_t RoundToInt32(double v) {
  if (v > -2147483648.0 && v < 2147483647.0) {
    constexpr double kShift = 6755399441055744.0;
    return static_cast<int32_t>((v + kShift) - kShift);
  }
  return ToInt32(RoundHalfEven(v));
}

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
  return TPoint{ToInt32(View.OffsetX + static_cast<int64_t>(RoundToInt32(Rotated.X * View.Scale))),
                ToInt32(-(View.OffsetY + static_cast<int64_t>(RoundToInt32(Rotated.Y * View.Scale))))};
}

// Each point of a list rounded to whole metres and turned, into Cache (in
// list order, reversed when asked); the extents of what was turned grow.
void RotateInto(const TRotation& Rotate, const std::vector<TTrackArray>& Points, bool Reverse,
                std::vector<TPoint>& Cache, int64_t& MinX, int64_t& MinY, int64_t& MaxX, int64_t& MaxY) {
  if (Cache.size() != Points.size()) Cache.resize(Points.size());
  const size_t n = Points.size();
  for (size_t i = 0; i < n; ++i) {
    const TPoint R = Rotate(RoundToInt32(Points[i].X), RoundToInt32(Points[i].Y));
    MinX = std::min<int64_t>(MinX, R.X);
    MaxX = std::max<int64_t>(MaxX, R.X);
    MinY = std::min<int64_t>(MinY, R.Y);
    MaxY = std::max<int64_t>(MaxY, R.Y);
    Cache[Reverse ? n - 1 - i : i] = R;
  }
}

// Turned points into image points with the view's scale and offsets.
void ScaleInPlace(const TMapViewState& View, std::vector<TPoint>& Cache) {
  if (View.Scale == 0) {
    std::fill(Cache.begin(), Cache.end(), TPoint{});
    return;
  }
  for (TPoint& P : Cache) P = Scaled(View, P);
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
    View.PitScreenPoints.assign(Pit.size(), TPoint{});
    return;
  }
  // The turned points go into the caches first: they give the extents, and
  // are then scaled where they lie.
  const TRotation Rotate = ViewRotation(View);
  const bool Reverse = View.CircleTrack && View.CounterClockwise;
  int64_t minX = 2147483647, minY = 2147483647, maxX = -2147483647, maxY = -2147483647;
  RotateInto(Rotate, Track, Reverse, View.TrackScreenPoints, minX, minY, maxX, maxY);
  RotateInto(Rotate, Pit, Reverse, View.PitScreenPoints, minX, minY, maxX, maxY);
  const double rangeX = static_cast<double>(maxX - minX);
  const double rangeY = static_cast<double>(maxY - minY);
  if (View.AutoResize && rangeX > 0 && rangeY > 0) {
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
  ScaleInPlace(View, View.TrackScreenPoints);
  ScaleInPlace(View, View.PitScreenPoints);
}
