#pragma once
// The track map's pictures, drawn headless with Qt Gui: the cached track
// layer (background, pit lane, the track band in the flag's colour, section
// and speed-trap labels, timing lines, start/finish line, custom labels), and
// on the frame every car's marker and number and the post-pit bands.
//
// One renderer belongs to one map window and draws over that window's view
// state (screen points, scale, options). Colours are Windows values
// (0x00BBGGRR) until they are painted. "Now" and the half-second phase of the
// flashing markers come from an injectable clock; failures of a drawing step
// go to the window's caption and drawing goes on.
//
// Main thread, inside the window's tick: the caller holds FeedBufferLock, as
// the renderer writes a few values into the model (trap label positions, the
// session's time factor, a car's pass-around mark).

#include <QFont>
#include <QPainter>
#include <QImage>
#include <QPainterPath>
#include <QPolygon>
#include <QRect>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/Colors.h"
#include "common/DateTime.h"
#include "common/Geometry.h"
#include "model/RecordsFwd.h"
#include "model/TrackRecords.h"
#include "windows/maps/AnalysisDisplays.h"
#include "windows/maps/core/PostPitProjection.h"
#include "windows/maps/core/TrackMapData.h"

class QLabel;

// The menu checks the track layer reads.
struct TTrackLayerOptions {
  // Display types, the first checked in this order wins.
  bool Compare2Laps = false;              // "Compare 2 Laps"
  bool Summary = false;                   // "Summary Format"
  bool VsBestLap = false;                 // "Vs. Best Lap"
  bool VsBestSplits = false;              // "Vs. Best Splits"
  bool VsBestRollingLap = false;          // "Vs. Best Rolling Lap"
  bool Default = true;                    // "Default"
  bool Telemetry = false;                 // "Telemetry"
  bool TrackFlag = false;                 // "Track Color=Flag"
  bool SectionLabels = false;             // "Sections"
  bool HideSpeedTraps = false;            // "Hide Speed Traps"
  bool StandardSections = false;          // "Standard"
  bool CustomSections = false;            // "Custom"
  bool IntermediateSections = false;      // "Intermediate"
  bool TimeLineLabels = false;            // "Time Lines"
  bool FlipTimelineLabels = false;        // "Flip Timeline Labels"
  bool ShowCustomLabels = false;          // "Custom Labels"
  bool TrapSpeeds = false;                // "Trap Speeds"
  bool TrackTemperatures = false;         // "Track Temperatures"
  bool TelemetryCarSpeed = false;         // "Telemetry Car Speed" (caption of the telemetry display)
  bool UseAlternateSectionNames = false;  // the main window's "Use Alternate Section Names"
};

// The menu checks the car markers read.
struct TCarMarkerOptions {
  bool GPS = false;                         // "Draw GPS Cars"
  bool DisplayWhenTrackCOLD = false;        // "Display When Track COLD"
  bool HidePitCars = false;                 // "Hide Pit Cars"
  bool HideInactive = false;                // "Hide Inactive"
  bool GPSInPit = false;                    // "GPS In Pit"
  bool TelemetryLapDistance = false;        // "Telemetry Lap Distance"
  bool Spacing = false;                     // "Spacing"
  bool SideBySide = false;                  // "Side By Side"
  bool HighlightTeamCar = false;            // "Highlight Team Car"
  bool HighlightTeamCars = false;           // "Highlight Follow Cars"
  bool UseCustomColors = false;             // "Use Custom Colors"
  bool UseClassColor = false;               // "Use Class Color"
  bool HighlightYellowPitStop = false;      // "Highlight Yellow Pit Stop"
  bool Telemetry = false;                   // "Telemetry" (the display type)
  bool TrackDataPoints = false;             // "Track Data Points"
  bool TelemetryGear = false;               // "Gear"
  bool TelemetrySpeed = false;              // "Speed"
  bool TelemetryThrottle = false;           // "Throttle"
  bool TelemetryBrake = false;              // "Brake"
  bool HighlightSlowCarsInSection = false;  // "Highlight Slow Cars in Section"
  bool FlashTeamCar = false;                // "Flash Team Car"
  bool HighlightSlowCars = false;           // "Highlight Slow Cars"
  bool SlowCarIgnoreClass = false;          // "- Ignore Class (Overall Lapped Car)"
  bool LeaderOnTrack = false;               // "Leader On Track"
  bool FlashLeaderUnderCaution = false;     // "Flash Leader Under Caution"
  bool HighlightLeaderInPQ = false;         // "Highlight Leader in PQ"
  bool PassAround = false;                  // "Pass Around Eligible"
  bool TireType = false;                    // "Tire Type"
  bool HighlightLeaders = false;            // "Highlight Leaders"
};

// A custom label's control as placed on the image (its rectangle is filled
// with its colour unless it is transparent).
struct TCustomLabelBox {
  QRect Rect;
  TColor Color = 0xFFFFFF;
  bool Transparent = true;
};

// The colours, widths and fonts of one map window.
struct TTrackMapLook {
  TColor TrackColor = 0xC0C0C0;
  TColor BGColor = 0x000000;
  TColor LabelColor = 0xFF0000;
  TColor CautionColor = 0x00FFFF;
  TColor PitColor = 0xFF0000;         // shared by all map windows
  TColor DefaultCarColor = 0x008000;  // the car colour that counts as none of its own
  TColor LeaderColor = 0x00FF00;
  TColor SlowColor = 0x00FFFF;
  TColor TeamCarColor = 0x00A5FF;
  TColor HighlightColor = 0x0000A5FF;  // the main settings' colour of the team list cars
  TColor PassAroundColor = 0x0000FF;
  int32_t TrackWidth = 5;
  int32_t CarAlpha = 191;
  int32_t EdgeWidth = 1;
  int32_t GPSSize = 8;
  double SlowThreshold = 1.5;
  QFont MapFont{"DejaVu Sans", 8};
  TColor MapFontColor = 0xFFFFFF;
  QFont TemperatureFont{"DejaVu Sans", 8};
  TColor TemperatureFontColor = 0xFFFFFF;
  QFont CustomFont{"DejaVu Sans", 9};
  TColor CustomFontColor = 0xFFFFFF;
  QFont CarFont{"DejaVu Sans", 8};
};

// What one call of DrawCar chose (for the window's legend and for tests).
enum class TMarkerShape { None, Round, Diamond, Square };
struct TCarDrawing {
  TMarkerShape Shape = TMarkerShape::None;
  TColor Fill = 0;
  TColor Outline = 0;
  int32_t Size = 0;
  bool Flash = false, Edge = false, FlashEdge = false;
  TPoint Centre;
  std::string Label;
  bool LabelDrawn = false;
};

class TTrackMapRenderer {
 public:
  explicit TTrackMapRenderer(TMapViewState& View);
  ~TTrackMapRenderer();
  TTrackMapRenderer(const TTrackMapRenderer&) = delete;
  TTrackMapRenderer& operator=(const TTrackMapRenderer&) = delete;

  TMapViewState& View;
  TTrackLayerOptions LayerOptions;
  TCarMarkerOptions CarOptions;
  TTrackMapLook Look;
  std::vector<TCustomLabelBox> CustomLabelBoxes;  // one per custom label, may be shorter
  TAnalysisState Analysis;                        // the analysis displays' options and fields

  // The window's section and speed-trap label controls (its MapLabels): the
  // analysis displays grow the list, create a missing control through
  // NewMapLabel, caption, colour and move the controls, and draw at their
  // places. Until a window hands over its own list the renderer keeps one.
  std::vector<QLabel*>* MapLabels = &OwnLabels_;
  // A new label control from the window (on its target image, with its
  // label handlers); none: a control without a parent, freed with the renderer.
  std::function<QLabel*()> NewMapLabel;

  // The image the window shows (none: nothing to draw into), the cached
  // layer, the frame, and the user's background picture (may be null).
  QImage* TargetImage = nullptr;
  QImage TrackLayer;
  QImage MapBitmap;
  QImage BackgroundBitmap;

  // The window's caption, and "now" (TDateTime) for the flashing and the
  // freshness of telemetry.
  std::function<void(const std::string&)> SetCaption;
  std::function<TDateTime()> Clock;
  // A timing line's track temperature in degrees Celsius, while one was
  // measured (its source lies outside the map); none: no temperature label.
  std::function<std::optional<double>(const TTimeLine& Line)> LineTemperature;
  // Each redraw of the layer restyles the main window's "IN PIT: " ticker
  // with the car font and the pit colour (set while both windows exist).
  std::function<void(const QFont& CarFont, TColor PitColor)> StyleMainTicker;
  // A display that drew shows the new layer at once in the window's image,
  // before any car is drawn on it: a best-time map has no refresh of its own.
  std::function<void(const QImage& Layer)> ShowLayer;

  // The background into the layer (Target null) or into a caller's image.
  void DrawTrackMap(QImage* Target, int32_t OffsetX, int32_t OffsetY, int32_t Width, int32_t Height);

  // One car on MapBitmap; true when its label was drawn (and for "SC"/"PC"
  // cars whether or not their marker was).
  bool DrawCar(TCompetitorInfo& Car, bool GpsMode);
  // Starts a pass over an order list: the side-by-side fan counts afresh.
  int32_t SideBySideCount = 0;
  const TCarDrawing& LastCar() const { return LastCar_; }

  void DrawRoundMarker(QImage& Bitmap, int32_t X, int32_t Y, int32_t W, int32_t H, TColor Outline, int32_t OutlineAlpha,
                       TColor Fill, int32_t FillAlpha, bool Flash, bool Edge, bool FlashEdge);
  void DrawDiamondMarker(QImage& Bitmap, int32_t X, int32_t Y, int32_t W, int32_t H, TColor Outline, TColor Fill,
                         bool Flash, bool Edge, bool FlashEdge);
  void DrawSquareMarker(QImage& Bitmap, int32_t X, int32_t Y, int32_t W, int32_t H, TColor Outline, TColor Fill,
                        bool Flash, bool Edge, bool FlashEdge);
  // The points of the last marker drawn (the reused polygon).
  const QPolygon& MarkerPolygon() const { return Polygon_; }

  // A post-pit band (or its single marker) on MapBitmap.
  void DrawTrackBand(double Start, double Length, int64_t Color);
  void DrawBand(const TTrackBand& Band);
  // The projection of the core for a car, drawn.
  void ProjectCarPosition(const std::string& Number, int32_t Loss, int32_t Range, int64_t Color);

  // Whether the clock stands in the first half of its second.
  bool FirstHalf() const;

 private:
  friend class TAnalysisDisplays;
  friend void DrawComparisonMap(TTrackMapRenderer&, QPainter&, int32_t, int32_t, int32_t, int32_t);
  void Caption(const std::string& Text) const;
  TDateTime NowTime() const;
  void FillPolyline(int32_t BandWidth);
  void DrawPitLane();
  void DrawDefaultMap();
  void DrawSectionLabel(const std::string& Text, TPoint At);
  void DrawTimeLines();
  void DrawTemperature(QPainter& P, TTimeLine& Line, TPoint P1);
  TPoint DrawStartFinish();
  void DrawCustomLabels();
  void MarkTrapLabels(TPoint StartFinishP1);
  void StrokeBand(QImage& Bitmap, const QPolygon& Points, bool Closed, double Width, const QColor& Color);

  // The run's state.
  QImage* Run_ = nullptr;
  int32_t OffsetX_ = 0, OffsetY_ = 0, Width_ = 0, Height_ = 0;
  int32_t BandWidth_ = 5;
  std::vector<TPoint> Points_;
  TColor BandColor_ = 0;
  bool ShownDirectly_ = false;

  std::vector<QLabel*> OwnLabels_;

  QPolygon Polygon_;   // reused for every marker
  QPainterPath Path_;  // reused for every band
  TCarDrawing LastCar_;
};

// Windows colour with an alpha as a drawing colour.
QColor MapColor(TColor Color, int32_t Alpha = 255);
