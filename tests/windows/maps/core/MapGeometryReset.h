#pragma once
// The map geometry's globals back to their start-up values: no track or pit
// points, no GPS reference, the default scale.

#include "windows/maps/core/TrackMapData.h"

inline void ResetMapGeometry() {
  TrackPoints.clear();
  PitPoints.clear();
  CircleTrackPoints.clear();
  CirclePitPoints.clear();
  SFLongitude = SFLatitude = RotationAdjustment = 0;
  LongitudeScale = LatitudeScale = kMetresPerDegree;
  GPSReferencePoint = 0;
}
