#pragma once
// The track's control lines on the map: SetMapControlLines makes two timing
// lines the track and pit control lines and turns the map point lists so
// that they begin there, with the control line at distance 0.
//
// Main thread (the feed dispatch and the map's "Validate Trackmap"); the
// model and the point lists are written with FeedBufferLock held, the
// messages and the maps' layout come after it is released.

#include <cstdint>
#include <string>
#include <vector>

#include "windows/maps/core/TrackMapData.h"

// The message of a copy that failed while a list was turned.
inline constexpr const char* kErrorValidatingTrack = "Error validating track";

// A list of n points turned by s: entry i is the point i + s of the list
// read as a loop of n - 1 steps (its last point and its first stand for the
// same place), wrapped at most twice. An entry that no point reaches (a
// shift beyond twice the loop) stays all zero; so does one whose source
// would lie before the list (a negative shift), which also sets `failed`.
std::vector<TTrackArray> TurnPointList(const std::vector<TTrackArray>& Points, int64_t Shift, bool& Failed);

// Makes ControlLine and PitControlLine the track's control lines, turning
// TrackPoints and PitPoints to begin at them; rebuilds the sections, marks
// the track definition for a fresh apply ("X") and has every map window lay
// out its map again. A track line that is not found is reported
// ("Track Control Line (" + name + ") not found."); a pit line that is not
// found is passed over.
void SetMapControlLines(const std::string& ControlLine, const std::string& PitControlLine);
