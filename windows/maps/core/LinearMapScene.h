#pragma once
// The linear gap map as data: the field round one centre car (the team car,
// or the race leader) laid out on a straight line of time gaps, each car at
// its gap behind the centre car summed along the combined track order, with
// the pit row, post-pit projections, time bands, ticks and flashing cars.
//
// BuildLinearMapScene computes one picture from the session view, the
// window's options and fields, the picture size, the text metrics and the
// clock, and returns what a painter draws (lines, bands, texts, car shapes
// with their vertices, post-pit lines), the caption and the click zones. It
// writes each measured car's TrackGapToTeamCar in the view list, so the
// caller holds FeedBufferLock for the call and paints afterwards without it.
//
//   TLinearMapScene S = BuildLinearMapScene(In, HitZones);   // under the lock
//   Paint(S);                                                 // without it
//
// Colours are Windows colour values (0x00BBGGRR); times are time units
// (milliseconds × the session's time factor).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/Colors.h"
#include "model/RecordBasics.h"
#include "model/LapRecords.h"

// One time band of the map: from StartTime to EndTime (time units).
struct TTimeRange {
  int32_t StartTime = 0;
  int32_t EndTime = 0;
  std::string Description;
  TColor Color = 0;
};

// A rectangle in picture pixels, both corners included; (0, 0, 0, 0) is the
// empty zone of a car that was not drawn.
struct TSceneRect {
  int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
  bool Empty() const { return Left == 0 && Top == 0 && Right == 0 && Bottom == 0; }
  bool Contains(int32_t X, int32_t Y) const { return Left <= X && X <= Right && Top <= Y && Y <= Bottom; }
  bool operator==(const TSceneRect&) const = default;
};

// The clickable area of a car's last drawn marker, by competitor index.
struct THitZone {
  std::string Nr;  // the car's CarNumber
  int32_t CompID = 0;
  TSceneRect Zone;
  double Gap2Us = 0;  // gap behind the centre car, time units
};

// The checked states of the window's drawing options.
struct TLinearMapOptions {
  bool Horizontal = true;    // "Horizontal" (else "Vertical")
  bool TimeGap = true;       // "Time Gap" (else "Distance Gap")
  bool OneLap = false;       // "± 1 Lap"
  bool CustomScale = false;  // "Custom Scale" (else "± 1/2 Lap" unless OneLap)
  bool ReverseScale = false;
  bool LeaderOnTop = false;
  bool Ticks = true;
  bool TireType = false;
  bool HighlightSlowCars = false;
  bool SlowCarIgnoreClass = false;
  bool HighlightSlowCarsInSection = false;
  bool HighlightTeamCars = false;
  bool FlashLeaderUnderCaution = false;
  bool PostPitForMyClass = false;
  bool PostPitForSelected = false;
  bool PassAround = false;
};

// The window's own colours, sizes, thresholds and bands.
struct TLinearMapFields {
  TColor bgcolor = 0;           // black
  TColor fgcolor = 0x00FFFFFF;  // white
  TColor FontColor = 0;         // the window font's colour
  double customscale = 0;       // seconds either side of the centre car; 0 = none
  int32_t flashrate = 300;      // ms
  std::vector<TTimeRange> CustomTimeRanges;
  int32_t EdgeWidth = 2;
  int32_t CarAlpha = 200;
  double SlowThreshold = 1.5;
  TColor clLeader = 0;
  TColor clSlowCar = 0;
};

// The program-wide settings the drawing reads besides the model's globals.
struct TLinearMapSettings {
  TColor TeamCarColor = 42495;
  TColor HighlightColor = 42495;
  TColor PitColor = 16711680;
  std::string TeamCars;         // comma list: the team car first, then the followed cars
  int32_t PitStopTime = 15000;  // time units a pit stop costs
  double FuelFlowRate = 0;      // fuel units per second; 0 or less: refuelling takes no time
  // Reference section times under green and under caution (null: none).
  const TLapTimes* GreenReferenceLap = nullptr;
  const TLapTimes* CautionReferenceLap = nullptr;
};

// Text sizes in the window font.
struct TLinearMapMetrics {
  std::function<int32_t(const std::string&)> TextWidth;
  std::function<int32_t(const std::string&)> TextHeight;
};

struct TLinearMapInput {
  TLinearMapOptions Options;
  TLinearMapFields Fields;
  TLinearMapSettings Settings;
  TLinearMapMetrics Metrics;
  int32_t Width = 0;  // picture (client) size
  int32_t Height = 0;
  TDateTime Now = 0;  // the clock: flash phases and telemetry age
};

struct TScenePoint {
  int32_t X = 0, Y = 0;
  bool operator==(const TScenePoint&) const = default;
};

struct TSceneLine {
  TScenePoint From, To;
  TColor Color = 0;
  uint8_t Alpha = 255;
};

struct TSceneBand {
  TSceneRect Area;  // filled, right and bottom edges included
  TColor Color = 0;
  uint8_t Alpha = 64;
};

enum class TSceneAlign { Left, Right, Center };

// A text: X is its left edge, right edge or centre by Align; Y its top, or
// its vertical centre when Middle is set.
struct TSceneText {
  std::string Text;
  int32_t X = 0, Y = 0;
  TSceneAlign Align = TSceneAlign::Left;
  bool Middle = false;
  TColor Color = 0;
};

enum class TCarShape { Circle, Box, Diamond };

// One car marker: a closed polygon filled and outlined, with its ring (the
// outline grown by EdgeWidth / 2) when Ring is set and a second, opaque
// outline pass for a flashing circle.
struct TSceneCar {
  int32_t CompetitorIndex = -1;
  std::string Number;
  TCarShape Shape = TCarShape::Circle;
  int32_t X = 0, Y = 0;  // centre
  int32_t Size = 0;      // s: the radius, half side or half diagonal it was made from
  std::vector<TScenePoint> Polygon;
  TColor Fill = 0, Outline = 0;
  uint8_t FillAlpha = 255, OutlineAlpha = 255;
  bool Ring = false;
  bool Flash = false;     // drawn in flash mode (the flashing leader diamond)
  bool LapImage = false;  // the car's image one lap away
  std::string Label;      // empty: no number label
  TColor LabelColor = 0;
  TSceneRect Zone;
};

struct TScenePostPit {
  TSceneLine Line;
  TSceneText Label;
};

struct TLinearMapScene {
  bool Drawn = false;    // false: nothing to draw (no cars, no time factor)
  bool Cleared = false;  // no centre car: the picture is cleared
  int32_t Width = 0, Height = 0;
  TColor Background = 0;
  std::string Caption;
  std::vector<TSceneLine> Lines;  // line, centre marker, end lines, ticks
  std::vector<TSceneBand> Bands;
  std::vector<TSceneText> Texts;  // end labels, band descriptions
  std::vector<TSceneCar> Cars;    // in drawing order
  std::vector<TScenePostPit> PostPits;
  double Range = 0;  // time units from the centre to an end
  double Scale = 0;  // k, pixels per time unit (signed)
};

// One picture. HitZones is resized to the view's competitor count; the
// entries of the cars drawn are rewritten, the others keep their values.
// The caller holds FeedBufferLock.
TLinearMapScene BuildLinearMapScene(const TLinearMapInput& In, std::vector<THitZone>& HitZones);

// The zone a click at (X, Y) hits: the first containing entry, else the
// first after the shifted second search across the picture; -1 when none.
int32_t FindHitZone(const std::vector<THitZone>& HitZones, int32_t X, int32_t Y, int32_t ClientWidth,
                    int32_t ClientHeight, bool Horizontal);

// The shape routines' vertices (whole pixels).
std::vector<TScenePoint> LinearMapCircle(int32_t X, int32_t Y, int32_t R);
std::vector<TScenePoint> LinearMapDiamond(int32_t X, int32_t Y, int32_t W, int32_t H);
std::vector<TScenePoint> LinearMapBox(int32_t X, int32_t Y, int32_t W, int32_t H);

// The answers of the window's prompts: "Set Car Transparency" (percent to
// alpha), its proposal (alpha to percent), and a new time band from the two
// answers (exchanged when the end is before the start).
int32_t CarAlphaFromPercent(int32_t Percent);
int32_t PercentFromCarAlpha(int32_t Alpha);
TTimeRange MakeTimeRange(int32_t Start, int32_t End, std::string Description, TColor Color);
