#pragma once
// The track map's shared state as plain data: the map point lists, the
// generated circle, the GPS calibration, the track blend line, and the view
// state every map window keeps (scale, offsets, options, custom labels and
// their fonts). The map windows draw from these; the routines of the track
// definition file, the control lines and the circle track write them.
//
// Everything here is used on the main thread. The point lists and the
// calibration are shared by all map windows and are not part of the session
// model; the model fields these routines write (TrackData and the line
// globals) are written with FeedBufferLock held.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/DateTime.h"
#include "common/Geometry.h"

// One map point.
struct TTrackArray {
  double Distance = 0;  // metres along the lap
  double X = 0;         // map coordinates, metres east
  double Y = 0;         // and north
  double Extra = 0;     // an optional further column of the point file
  uint8_t Outline = 0;  // an outline point ("T" in the point file)
};

// The track and the pit lane, one point per metre of the lap.
extern std::vector<TTrackArray> TrackPoints;
extern std::vector<TTrackArray> PitPoints;
// The circle that stands in for them while "Circle Track" is checked.
extern std::vector<TTrackArray> CircleTrackPoints;
extern std::vector<TTrackArray> CirclePitPoints;

// Metres per degree of latitude, and of longitude at the equator.
constexpr double kMetresPerDegree = 111320;

// The GPS calibration of the map, shared by all map windows: the start/finish
// position in degrees, metres per degree of longitude and of latitude, the
// rotation in radians, and the index of the track point at which the GPS
// start/finish reference lies.
extern double SFLongitude;
extern double SFLatitude;
extern double LongitudeScale;
extern double LatitudeScale;
extern double RotationAdjustment;
extern int32_t GPSReferencePoint;

// The track line at which cars leaving the pit lane blend in ("" when none).
extern std::string BlendTrack;

// A font as data: name, size in points, colour (0x00BBGGRR) and style bits
// (1 bold, 2 italic, 4 underline, 8 strike-out).
struct TLabelFont {
  std::string Name = "DejaVu Sans";
  int32_t Size = 9;
  uint32_t Color = 0;
  int32_t Style = 0;
  bool operator==(const TLabelFont&) const = default;
};

// A position in map coordinates.
struct TMapPoint {
  int32_t X = 0;
  int32_t Y = 0;
  bool operator==(const TMapPoint&) const = default;
};

// One custom label of a map window.
struct TLabelLocations {
  TMapPoint Position;
  std::string Caption;
  std::string Hint;                // a second text, kept with the label
  int64_t Tag = 0;                 // a further value, kept with the label
  std::optional<TLabelFont> Font;  // the label's own font; none: the window's custom label font
};

// The checkable map commands the position estimate and the post-pit
// projection follow. The window fills it from its menu by the items' names
// (MapOptionsFrom).
struct TMapOptions {
  bool TelemetryCarSpeed = false;  // "mnuTelemetryCarSpeed": a fresh telemetry speed moves the car
  bool FreeFlow = false;           // "mnuFreeFlow": cars may be drawn past the car ahead (not under yellow)
  bool HidePitCars = false;        // "mnuHidePitCars": cars in the pit lane are not moved on the drawing
  bool PitEntryOrder = false;      // "mnuPitEntryOrder": pit cars are kept inside the pit lane section
  bool Spacing = false;            // "mnuSpacing": a gap is kept between drawn cars
  bool SideBySide = false;         // "mnuSideBySide": the automatic gap is a third of a car label
  bool DisplayPostPitCar = false;  // "mnuDisplayPostPitCar": post-pit projections are drawn
  bool operator==(const TMapOptions&) const = default;
};

// The options as the menu holds them: Checked(name) of each item above.
TMapOptions MapOptionsFrom(const std::function<bool(const std::string& ItemName)>& Checked);

// What a map window keeps of its view and labels.
struct TMapViewState {
  bool Primary = false;     // the map inside the main window
  double Scale = 0;         // screen pixels per map metre; 0 or less: not set yet
  int32_t OffsetX = 0;      // pixels added to a scaled X
  int32_t OffsetY = 0;      // pixels in the flipped Y direction: image Y = -(OffsetY + scaled Y)
  double Angle = 0;         // map rotation in degrees; positive turns the drawing clockwise
  bool AutoResize = false;  // "Auto resize"
  bool CircleTrack = false;       // "Circle Track"
  bool CounterClockwise = false;  // "Counter Clockwise"
  bool CounterClockwiseVisible = false;  // shown exactly while "Circle Track" is checked
  std::vector<TLabelLocations> CustomLabels;
  TLabelFont CustomLabelFont;  // the font a new custom label copies
  std::string SetSFCaption;    // the caption of "mnuSetSF"

  // The image the map is drawn into: its size is the fit's default size.
  int32_t ImageWidth = 0;
  int32_t ImageHeight = 0;
  // Above 0 only while the map is laid out on a printer page (the room the
  // page header takes); the fit then uses the printer layout with
  // PrintTextHeight, the height of "X" on the printer's canvas.
  int32_t PrintHeaderHeight = 0;
  int32_t PrintTextHeight = 0;
  // Image position of every point of the active track and pit lane lists,
  // filled by the fit (one entry per point).
  std::vector<TPoint> TrackScreenPoints;
  std::vector<TPoint> PitScreenPoints;
  TPoint StartFinishPoint;  // image position of track point 0 after a load

  double CautionSpeed = 50;    // mph of cars under a full-course caution
  double PlaybackSpeed = 1.0;  // replay speed factor; 1 when live
  double MinSpacing = 0;       // metres between drawn cars; 5 or less: the width of a car label
  double GPSSpeedThreshold = 0;  // mph below which a telemetry speed moves the car
  int32_t SmoothFactor = 10;   // track points per drawn step
  int32_t PostPitSize = 5;     // post-pit marker width, pixels
  uint32_t PostPitCarColor = 0;  // post-pit colour (0x00BBGGRR)
  TMapOptions Options;
  // The width in pixels of a text in the window's car font (the spacing of
  // drawn cars); none: 0.
  std::function<int32_t(const std::string& Text)> CarTextWidth;

  // Busy flags: a refresh tick or a map load runs; a resize or a renderer
  // runs; a resize is waiting (since ResizeTime); the track layer must be
  // rendered again.
  bool Refreshing = false;
  bool Resizing = false;
  bool ResizePending = false;
  TDateTime ResizeTime = 0;
  bool RedrawTrack = false;
  // The map file this window last loaded (its open dialog's file name).
  std::string OpenDialogFileName;
};

// The primary map window's state (the map windows' issue gives the window
// that shows it; until then the main window saves it).
extern TMapViewState PrimaryMapView;

// What the track routines ask of the windows. Every hook may be left empty;
// none is called while FeedBufferLock is held.
struct TTrackMapHooks {
  // A message box.
  std::function<void(const std::string& Text)> ShowMessage;
  // A question with Yes and No; true only for Yes. The window's box closes
  // itself after 5 s, which counts as No.
  std::function<bool(const std::string& Question)> AskYesNo;
  // An input box titled Caption asking Prompt: the answer, or Default when
  // it is cancelled.
  std::function<std::string(const std::string& Caption, const std::string& Prompt, const std::string& Default)>
      InputBox;
  // One record through the feed decoder as if it had arrived on the feed
  // (the main window's InjectRecord).
  std::function<void(const std::string& Record)> InjectRecord;
  // Every map window lays out its map and labels again, the primary first.
  std::function<void()> LayoutMaps;
  // The window fits the map into its map image.
  std::function<void(TMapViewState& View)> FitMapToView;
};

extern TTrackMapHooks TrackMapHooks;
