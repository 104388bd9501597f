#pragma once
// A map window's labels and mouse as plain rules: where the section and
// speed-trap labels go, which temperature label lies under the mouse, and
// what a press, a drag and a release do to the view (rotate with Ctrl, zoom
// with Shift, pan with Alt, drag a temperature label, reset the labels, the
// GPS read-out).
//
// Main thread. The functions that write the model (a line's distance, the
// stored label places) hold FeedBufferLock while they do.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/Geometry.h"
#include "model/TrackRecords.h"
#include "windows/maps/core/TrackMapData.h"

// The timing line whose temperature label lies under (X, Y): tolerances of
// 5 to 19 pixels in turn, the first line of the list at the smallest one;
// -1 when none. A line whose distance is -1 or at least the lap length
// cannot be picked. Caption gets "FindPoint error:" + index when testing a
// line fails.
int32_t FindPoint(TMapViewState& View, int32_t X, int32_t Y,
                  const std::function<void(const std::string&)>& Caption = {});

// The keys held with a mouse event.
struct TMapKeys {
  bool Shift = false;
  bool Ctrl = false;
  bool Alt = false;
};

// A drag on the map image.
struct TMapMouse {
  int32_t MapDragX = -1;
  int32_t MapDragY = -1;
  TTimeLine DraggedTimeLine;  // an empty name: none
};

void MapMouseDown(TMapViewState& View, TMapMouse& Mouse, bool LeftButton, int32_t X, int32_t Y);

// What a move asks of the window.
struct TMapMoveResult {
  bool Refit = false;      // fit the map to the image (Width, Height) again
  bool DrawTrack = false;  // render the track layer at once
};
// Width and Height: the image under the mouse.
TMapMoveResult MapMouseMove(TMapViewState& View, TMapMouse& Mouse, TMapKeys Keys, int32_t X, int32_t Y,
                            int32_t Width, int32_t Height);

struct TMapUpResult {
  bool SaveTrackDefinition = false;  // a temperature label was dropped
  bool Resize = false;               // run the window's resize handling
  bool Refit = false;                // fit the map to the image first
  std::optional<std::string> GpsReadOut;  // "Longitude:... Latitude:..."
};
TMapUpResult MapMouseUp(TMapViewState& View, TMapMouse& Mouse, TMapKeys Keys, int32_t X, int32_t Y);

// One section or speed-trap label of an extra map window.
struct TMapLabelPlace {
  int32_t SectionIndex = -1;  // into TrackData.SectionList (the label's tag)
  std::string Caption;
  int32_t Left = 0, Top = 0;
  bool Visible = false;
  bool SpeedTrap = false;
};

struct TMapLabelOptions {
  bool Standard = false, Custom = false, Intermediate = false;  // the section kinds that get labels
  bool HideSpeedTraps = false;
  bool DefaultDisplay = true;  // "Default" display type
  bool SectionLabels = false;  // "Sections"
  bool UseAlternateSectionNames = false;
  // The text's size in the image's font.
  std::function<int32_t(const std::string&)> TextWidth;
  std::function<int32_t(const std::string&)> TextHeight;
};

// The anchor of a section's label on the track: its mid point, or the last
// track point when the mid point lies outside 1 .. points - 2.
TPoint SectionLabelAnchor(const TMapViewState& View, const TSectionData& Section);

// The section labels then the speed-trap labels, in order; sections placed
// automatically store their place (FeedBufferLock held while writing).
std::vector<TMapLabelPlace> PlaceMapLabels(const TMapViewState& View, const TMapLabelOptions& Options);

// Whether a speed trap of this name gets a label ("P", "PI": none).
bool SpeedTrapGetsLabel(const std::string& Name);

// The custom label controls a list of Count labels needs: a control list of
// Controls entries keeps the first Count; returns the indices to free.
std::vector<int32_t> SurplusCustomLabels(int32_t Controls, int32_t Count);
