#include "windows/maps/core/ControlLines.h"

#include <cmath>
#include <limits>
#include <mutex>

#include "common/Numeric.h"
#include "model/Classes.h"
#include "model/FeedBuffer.h"
#include "model/LiveTrack.h"
#include "model/TrackSections.h"

namespace {

// The whole metres of a lap distance by which a list turns. A distance that
// is not a number turns nothing; one beyond any list is cut to a shift that
// reaches no point.
int64_t ShiftOf(double distance) {
  if (!std::isfinite(distance)) return 0;
  constexpr double kLimit = static_cast<double>(std::numeric_limits<int32_t>::max());
  return Trunc(std::fmax(-kLimit, std::fmin(kLimit, distance)));
}

// The lap distance that makes a distance of the turned list lie within the lap.
double Rebased(double distance, double mapLength) { return distance < 0 ? distance + mapLength : distance; }

}  // namespace

std::vector<TTrackArray> TurnPointList(const std::vector<TTrackArray>& Points, int64_t Shift, bool& Failed) {
  const int64_t n = static_cast<int64_t>(Points.size());
  std::vector<TTrackArray> turned(Points.size());
  const int64_t loop = n - 1;
  for (int64_t i = 0; i < n; ++i) {
    const int64_t k = i + Shift;
    int64_t source = -1;
    if (k < 0) {
      // Before the list: the copy fails and the entry stays empty.
      Failed = true;
      continue;
    }
    if (k <= n - 1)
      source = k;
    else if (k - loop <= n - 1)
      source = k - loop;
    else if (k - 2 * loop <= n - 1)
      source = k - 2 * loop;
    if (source >= 0) turned[static_cast<size_t>(i)] = Points[static_cast<size_t>(source)];
  }
  return turned;
}

void SetMapControlLines(const std::string& ControlLine, const std::string& PitControlLine) {
  std::vector<std::string> messages;
  {
    std::lock_guard<std::recursive_mutex> lock(FeedBufferLock);
    if (TrackData.MapLapLength <= 0 && !TrackPoints.empty()) TrackData.MapLapLength = TrackPoints.back().Distance;
    const double mapLength = TrackData.MapLapLength;
    bool changed = false;
    bool failed = false;

    if (ControlLine != TrackData.ControlLine) {
      const int32_t index = FindTimeLine(ControlLine, false);
      if (index < 0) {
        messages.push_back("Track Control Line (" + ControlLine + ") not found.");
      } else {
        TrackData.ControlLine = ControlLine;
        TrackData.StartLine = ControlLine;
        changed = true;
        double distance = TrackData.TimeLines[static_cast<size_t>(index)].LapDistance;
        if (!std::isfinite(distance)) distance = 0;
        const int64_t shift = ShiftOf(distance);
        const int64_t n = static_cast<int64_t>(TrackPoints.size());
        // The point that was at the old start: within the list whatever the
        // shift (a line at -1 or at 0 would name a point beyond it).
        GPSReferencePoint = n > 0 ? static_cast<int32_t>((((n - shift) % n) + n) % n) : 0;
        TrackPoints = TurnPointList(TrackPoints, shift, failed);
        for (TTrackArray& p : TrackPoints) p.Distance = Rebased(p.Distance - distance, mapLength);
      }
    }

    if (PitControlLine != TrackData.PitControlLine) {
      const int32_t index = FindTimeLine(PitControlLine, false);
      if (index >= 0) {
        TrackData.PitControlLine = PitControlLine;
        changed = true;
        const int64_t shift = ShiftOf(TrackData.TimeLines[static_cast<size_t>(index)].LapDistance);
        PitPoints = TurnPointList(PitPoints, shift, failed);
        for (size_t i = 0; i < PitPoints.size(); ++i) {
          double distance = PitPoints[i].Distance;
          if (i < TrackPoints.size())
            distance = TrackPoints[i].Distance;
          else if (!TrackPoints.empty())
            distance = TrackPoints.back().Distance;
          PitPoints[i].Distance = Rebased(distance, mapLength);
        }
      }
    }
    if (failed) messages.push_back(kErrorValidatingTrack);

    // The lines come again with the next track definition record of the feed.
    if (changed) TrackData.TimeLines.clear();
    try {
      BuildTrackSections(true);
    } catch (...) {
      // The maps are laid out all the same.
    }
    TrackData.TrackDefinition = "X";
  }
  for (const std::string& m : messages)
    if (TrackMapHooks.ShowMessage) TrackMapHooks.ShowMessage(m);
  if (TrackMapHooks.LayoutMaps) TrackMapHooks.LayoutMaps();
}
