/*
 * Holds the single definitions and start values of the state the map windows share, and turns menu
 * checks into an options value.
 */
#include "windows/maps/core/TrackMapData.h"

#include "generated/MenuNames.h"

std::vector<TTrackArray> TrackPoints;
std::vector<TTrackArray> PitPoints;
std::vector<TTrackArray> CircleTrackPoints;
std::vector<TTrackArray> CirclePitPoints;

double SFLongitude = 0;
double SFLatitude = 0;
// Exact only at the equator: a degree of longitude shrinks with the cosine of the latitude.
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

TMapOptions MapOptionsFrom(const std::function<bool(const std::string& ItemName)>& Checked) {
  TMapOptions O;
  // Calling an empty std::function throws, so without one every option keeps its default, false.
  if (!Checked) return O;
  O.TelemetryCarSpeed = Checked(mnu::TelemetryCarSpeed);
  O.FreeFlow = Checked(mnu::FreeFlow);
  O.HidePitCars = Checked(mnu::HidePitCars);
  O.PitEntryOrder = Checked(mnu::PitEntryOrder);
  O.Spacing = Checked(mnu::Spacing);
  O.SideBySide = Checked(mnu::SideBySide);
  O.DisplayPostPitCar = Checked(mnu::DisplayPostPitCar);
  return O;
}
