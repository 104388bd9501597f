#pragma once
// Map metres to image pixels and back for one map window, and the fit that
// chooses the scale and offsets so that the track and the pit lane fill the
// image (a screen layout, and a printer layout while a page is laid out).
//
// A map point is rounded to whole metres, turned by the window's Angle about
// the first point of the active track list (rounded), scaled and offset;
// the image's Y axis points down, so Y is flipped. Degrees become radians by
// x 0.0174532. Without track points or with a zero scale the conversions
// give (0, 0).
//
// Main thread; reads the shared point lists, writes only the view.

#include <cstdint>
#include <vector>

#include "common/Geometry.h"
#include "windows/maps/core/TrackMapData.h"

// The point lists the window draws: the circles while "Circle Track" is
// checked, else the loaded track and pit lane.
const std::vector<TTrackArray>& ActiveTrackPoints(const TMapViewState& View);
const std::vector<TTrackArray>& ActivePitPoints(const TMapViewState& View);

// Image position of a track or pit-lane point.
TPoint MapToScreen(const TMapViewState& View, const TTrackArray& Point);
// Image position of a place in whole map metres (label places).
TPoint MapPointToScreen(const TMapViewState& View, TMapPoint Point);
// The place in whole map metres under an image position.
TMapPoint ScreenToMap(const TMapViewState& View, TPoint Point);

// With "Auto resize" checked, chooses Scale, OffsetX and OffsetY for an
// image Width x Height (0 in either: the window's image size); a track
// whose rotated extents have no width or no height keeps them. Then, in
// every case, refills TrackScreenPoints and PitScreenPoints (reversed in
// circle mode with "Counter Clockwise"), keeping their storage when the
// lengths do not change.
void FitMapToView(TMapViewState& View, int32_t Width, int32_t Height);
