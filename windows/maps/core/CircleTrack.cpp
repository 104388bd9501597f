/*
 * Turns a lap length into two rings of points around the origin, so that a lap can be drawn
 * without a surveyed map. setCircleTrack copies the length under the lock, asks for it if it is
 * zero, and hands it to BuildCircleTrack, which fills the shared point arrays. The arrays are
 * rebuilt even while the circle display is off; only the label reset and the fit depend on that
 * option.
 */
#include "windows/maps/core/CircleTrack.h"

#include <cmath>
#include <mutex>
#include <numbers>

#include "common/Numeric.h"
#include "common/StringHelpers.h"
#include "common/TimeText.h"
#include "model/FeedBuffer.h"
#include "model/LiveTrack.h"
#include "model/LiveView.h"
#include "model/TrackSections.h"

namespace {

constexpr double kKilometresPerMile = 1.609344;
// The pit circle's radius against the track's.
constexpr double kPitRadius = 0.8;

// The answer in miles; one mile for a text that is not a usable length.
double AskedMiles(bool metric) {
  const std::string prompt = metric ? "Track length in km" : "Track length in miles";
  const std::string answer =
      TrackMapHooks.InputBox ? TrackMapHooks.InputBox(prompt, prompt, "1.000") : std::string("1.000");
  double value = 0;
  const std::string text = Trim(answer);
  // The locale's decimal separator is tried first, then a point, so "2.5" is also read where the
  // locale uses a comma.
  if (!TryStrToFloat(text, value, LocaleDecimalSeparator()) && !TryStrToFloat(text, value, '.')) return 1;
  const double miles = metric ? value / kKilometresPerMile : value;
  return miles > 0 && miles <= kMaxCircleMiles ? miles : 1;
}

}  // namespace

void BuildCircleTrack(double Miles) {
  // Written as a negation so that NaN, which fails every comparison, also empties both arrays.
  if (!(Miles > 0) || Miles > kMaxCircleMiles) {
    CircleTrackPoints.clear();
    CirclePitPoints.clear();
    return;
  }
  const double c = Miles * kMetresPerMile;
  const size_t n = static_cast<size_t>(RoundHalfEven(c));
  const double r = c / (2 * std::numbers::pi);
  CircleTrackPoints.resize(n);
  CirclePitPoints.resize(n);
  for (size_t i = 0; i < n; ++i) {
    // Dividing by c rather than n keeps neighbours one metre of arc apart; the closing gap takes
    // the rounding, so c = 1000.4 gives 1000 points and a last gap of 1.4 m.
    const double a = 2 * std::numbers::pi * static_cast<double>(i) / c;
    TTrackArray& t = CircleTrackPoints[i];
    t.Distance = static_cast<double>(i);
    t.X = -r * std::cos(a);
    t.Y = r * std::sin(a);
    t.Extra = 0;
    TTrackArray& p = CirclePitPoints[i];
    p.Distance = static_cast<double>(i);
    p.X = -kPitRadius * r * std::cos(a);
    p.Y = kPitRadius * r * std::sin(a);
    p.Extra = 0;
  }
}

void setCircleTrack(TMapViewState& View) {
  View.CounterClockwiseVisible = View.CircleTrack;
  double miles = 0;
  bool metric = false;
  {
    std::lock_guard<std::recursive_mutex> lock(FeedBufferLock);
    miles = TrackData.Length;
    metric = ViewSession.Metric;
  }
  if (miles == 0) {
    miles = AskedMiles(metric);
    std::lock_guard<std::recursive_mutex> lock(FeedBufferLock);
    // Storing the answer keeps later calls from asking again while the length stays nonzero.
    TrackData.Length = miles;
  }
  BuildCircleTrack(miles);
  if (!View.CircleTrack) return;
  {
    std::lock_guard<std::recursive_mutex> lock(FeedBufferLock);
    for (TSectionData& s : TrackData.SectionList) {
      s.LabelX = 0;
      s.LabelY = 0;
    }
  }
  if (TrackMapHooks.FitMapToView) TrackMapHooks.FitMapToView(View);
}
