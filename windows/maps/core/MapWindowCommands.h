#pragma once
// The arithmetic of the map window's label and option commands, as plain
// functions: where a dragged label stands in map metres, a GPS position on
// the image and back, the window's and the cars' opacity from a percentage,
// and the number answers of the commands' input boxes.
//
// Main thread; reads the view and the shared GPS calibration, writes nothing.

#include <cstdint>
#include <optional>
#include <string>

#include "common/Geometry.h"
#include "windows/maps/core/TrackMapData.h"

// The centre of a label control: (left + width div 2, top + height div 2).
TPoint LabelCentre(int32_t Left, int32_t Top, int32_t Width, int32_t Height);

// The map point a label control stands for: the one under its centre.
TMapPoint LabelMapPoint(const TMapViewState& View, int32_t Left, int32_t Top, int32_t Width, int32_t Height);

// The image point of the GPS reference (the screen point of track point
// GPSReferencePoint); (0, 0) when the window has no such point.
TPoint GpsReferenceScreenPoint(const TMapViewState& View);

// A GPS position on the image: R + (trunc((longitude - SFLongitude) x
// LongitudeScale x Scale), trunc((SFLatitude - latitude) x LatitudeScale x
// Scale)). The map's rotation is not applied.
TPoint GpsToScreen(const TMapViewState& View, double Longitude, double Latitude);

// The GPS position proposed for an image point, the inverse of GpsToScreen
// without its truncation; a zero scale gives the start/finish position.
struct TGpsPosition {
  double Longitude = 0;
  double Latitude = 0;
};
TGpsPosition ScreenToGps(const TMapViewState& View, TPoint Point);

// A number in the general format: up to 15 significant digits, no trailing
// zeros, "." as separator.
std::string GeneralNumberText(double Value);

// A whole number typed into an input box (blanks around it allowed); none
// when the text is not one.
std::optional<int32_t> WholeNumberAnswer(const std::string& Text);
// A decimal number typed into an input box ("." or ","); none when the text
// is not one.
std::optional<double> NumberAnswer(const std::string& Text);

// The window's opacity: alpha = percent x 255 / 100 rounded (halves to
// even); blending is on only when alpha is neither 255 nor 0, so 0 leaves
// the window opaque.
struct TWindowAlpha {
  int32_t Alpha = 255;
  bool Blend = false;
};
TWindowAlpha WindowAlphaFromPercent(int32_t Percent);
// The percentage the transparency prompt shows: alpha x 100 div 255.
int32_t WindowAlphaPercent(int32_t Alpha);
// The opacity a blend switch and alpha give the window (1 when blending is off).
double WindowOpacity(const TWindowAlpha& Alpha);

// The cars' opacity: percent x 255 / 100 rounded, kept within 25 .. 255.
int32_t MapCarAlphaFromPercent(int32_t Percent);
// The percentage the car transparency prompt shows: alpha / 255 x 100 rounded.
int32_t MapCarAlphaPercent(int32_t Alpha);

// The number of custom labels the add command makes of its answer: a text
// that is not a whole number counts as 1, 0 or less as none.
int32_t CustomLabelsToAdd(const std::string& Answer);
