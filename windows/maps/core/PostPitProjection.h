#pragma once
// Where a car would rejoin the track if it pitted now: from its estimated
// place on the lap, walked back along the lap by the time a stop costs (the
// pit stop time plus the refuelling time) over per-section reference times;
// with a range, the band between the rejoin point for the time and for the
// time plus the range. A negative loss projects ahead instead.
//
// The result is what the map draws: one or two lists of image points along
// the track (a band back across the control line comes in two pieces), or
// one marker point. Main thread, with FeedBufferLock held by the caller.

#include <cstdint>
#include <string>
#include <vector>

#include "common/Geometry.h"
#include "windows/maps/core/TrackMapData.h"

// A band along the track, or a marker.
struct TTrackBand {
  uint32_t Color = 0;                       // 0x00BBGGRR
  std::vector<std::vector<TPoint>> Lines;   // one band, or two across the control line
  bool Marker = false;                      // a single round marker at MarkerPoint
  TPoint MarkerPoint;
};

struct TPostPitProjection {
  bool Shown = false;  // false: nothing is drawn
  double P1 = 0;       // the rejoin point, metres from the control line
  bool HasP2 = false;  // with a range: the other end of the band
  double P2 = 0;
  TTrackBand Band;
};

// The band from lap distance Start over Length metres (negative: it crosses
// the control line), one image point per SmoothFactor metres; 0 to
// SmoothFactor metres gives a marker. Color below 0: the window's post-pit
// colour. Nothing without track screen points.
TTrackBand TrackBandPoints(const TMapViewState& View, double Start, double Length, int64_t Color);

// The projection of car Number ("" for the team car) for a loss and a range
// in ms (-1: PitStopTime, PitStopRange) in Color (-1: the window's post-pit
// colour). Shown only under "G" or "Y" with "Display Post Pit Car" checked,
// for an "Active" car in a known section with a reference lap.
TPostPitProjection ProjectCarPosition(const TMapViewState& View, const std::string& Number, int32_t Loss,
                                      int32_t Range, int64_t Color);
