#include "windows/maps/core/TrackMapData.h"

std::vector<TTrackArray> TrackPoints;
std::vector<TTrackArray> PitPoints;
std::vector<TTrackArray> CircleTrackPoints;
std::vector<TTrackArray> CirclePitPoints;

double SFLongitude = 0;
double SFLatitude = 0;
double LongitudeScale = kMetresPerDegree;
double LatitudeScale = kMetresPerDegree;
double RotationAdjustment = 0;
int32_t GPSReferencePoint = 0;

std::string BlendTrack;

TMapViewState PrimaryMapView = [] {
  TMapViewState View;
  View.Primary = true;
  return View;
}();

TTrackMapHooks TrackMapHooks;
