#pragma once
// The circle track: two concentric circles, the track and (at 0.8 of its
// radius) the pit lane, whose circumference is the lap length, one point per
// metre, that stand in for a missing map or replace it by choice.
//
// Main thread; the track length and the section label places are model
// fields, written with FeedBufferLock held; the length question is asked
// without it.

#include <string>

#include "windows/maps/core/TrackMapData.h"

// Laps longer than this (miles) build no circle: a damaged length would
// otherwise ask for millions of points.
inline constexpr double kMaxCircleMiles = 100;

// The two circles for a lap of `Miles`, into CircleTrackPoints and
// CirclePitPoints (an entry's Outline is kept); both emptied for a length
// that is not above 0 or beyond kMaxCircleMiles.
void BuildCircleTrack(double Miles);

// "Circle Track" and "Counter Clockwise", and every map load with a known
// track length: asks the length when the track has none ("Track length in
// km" with metric units, else "Track length in miles"; a text that is not a
// positive number gives one mile), builds the circles and, while "Circle
// Track" is checked, clears the section label places and fits the map.
void setCircleTrack(TMapViewState& View);
