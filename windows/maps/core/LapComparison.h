#pragma once
// The looks and texts of the track map's lap comparisons, as plain functions:
// the colour of a compared section, the two lines of its label, the window
// captions of each comparison display, the choice of a lap for "Compare 2
// Laps", and the printed map's pen scale and curve padding. The renderers
// paint what these return.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/Colors.h"
#include "common/Geometry.h"
#include "model/RecordsFwd.h"
#include "model/LapRecords.h"

// The five colours of the difference scale.
struct TDeltaColors {
  TColor R1 = 0x0000FF;  // the biggest loss
  TColor R2 = 0x0045FF;  // the second
  TColor R3 = 0x00A5FF;  // the third
  TColor R = 0xCBC0FF;   // any other loss
  TColor G = 0x008000;   // as fast or faster
};

// The program-wide scale as set now.
TDeltaColors CurrentDeltaColors();

// The colour of section i when lap A is judged against lap B with D their
// difference: D's rank colours while D covers every one of the SectionCount
// sections (green where A did not lose, the track colour where A or B has no
// time), else A and B compared directly.
TColor SectionColor(const TLapTimes& A, const TLapTimes& B, const TLapTimes& D, size_t i, size_t SectionCount,
                    TColor TrackColor, const TDeltaColors& Delta);

// The label box colour of section i: the section colour, but green wherever
// D shows no loss (even when A or B has no time).
TColor SectionLabelColor(const TLapTimes& A, const TLapTimes& B, const TLapTimes& D, size_t i, size_t SectionCount,
                         TColor TrackColor, const TDeltaColors& Delta);

// The colour of a speed trap whose section is i: by D's sign while D has the
// section, else plain red or green from A and B compared directly.
TColor TrapColor(const TLapTimes& A, const TLapTimes& B, const TLapTimes& D, size_t i, TColor TrackColor,
                 const TDeltaColors& Delta);

// How label numbers are written.
struct TLabelFormat {
  bool ShowSpeed = false;    // "Show Speed": speed differences instead of time differences
  bool HidePercent = false;  // "Hide %"
  int32_t ReportDigits = 4;  // caps every number's decimals
  int32_t Decimals = 3;      // the session's decimals
  int32_t TimeFactor = 1;
  bool Metric = false;
  char Separator = '.';
};

struct TLabelLines {
  std::string Line1;
  std::string Line2;
};

// The two lines of section i's label: its name (with A's rank of the section
// in brackets), and the time or speed A lost with the share of the lap
// difference. LengthMiles is the section's length.
TLabelLines SectionLabelLines(const std::string& Name, const TLapTimes& A, const TLapTimes& B, const TLapTimes& D,
                              size_t i, double LengthMiles, const TLabelFormat& Format);

// The two lines of a speed trap's label (section i): its name, and the speed
// difference with the percentage lost.
TLabelLines TrapLabelLines(const std::string& Name, const TLapTimes& A, const TLapTimes& B, size_t i,
                           double LengthMiles, const TLabelFormat& Format);

// A lap time as captions show it: seconds with the session's decimals.
std::string CaptionTime(int64_t Time, int32_t TimeFactor, int32_t Decimals, char Separator);
// The average speed of a lap of TrackMiles in the session's unit (no unit).
std::string CaptionSpeed(int64_t Time, double TrackMiles, int32_t TimeFactor, int32_t Decimals, bool Metric,
                         char Separator);

// The comparison displays, for their captions.
enum class TComparisonKind { BestLap, BestSplits, BestRollingLap, Compare2Laps };

// What a caption says: the judged car and lap, the reference.
struct TCaptionParts {
  TComparisonKind Kind = TComparisonKind::BestLap;
  bool Docked = false;
  bool ShowSpeed = false;      // Vs. Best Lap: speeds instead of times
  bool TowFilter = false;      // Vs. Best Lap, two chosen cars: the non-tow wording
  bool Printed = false;        // the printed map's wording
  bool TwoCars = false;        // "Compare 2 cars"
  bool Optimal = false;        // the reference is the optimal lap
  bool VsP1 = false;           // Vs. Best Splits against the leader's optimal lap
  std::string CarA, CarB;      // numbers
  std::string ValueA, ValueB;  // formatted times or speeds
  std::string LapA, LapB;      // lap numbers (Compare 2 Laps)
  bool Metric = false;
};

// The window caption of a comparison display.
std::string ComparisonCaption(const TCaptionParts& Parts);
// The caption of a display whose team car has no usable lap.
std::string NotAvailableCaption(TComparisonKind Kind, const std::string& TeamNumber);

// "Compare 2 Laps": the car a text names: "P1" and "X" the leader while the
// overall order holds more than one entry, else the car of that number
// (-1: none).
int32_t CompareCarIndex(const std::string& Text);
// The lap a text names for car Car: "BL" its best lap, "OPT" its optimal lap
// (the session's for the car text "X"), "RL" its best rolling lap, else a lap
// number from 1 to the car's last lap; none when it names no lap.
std::optional<TLapTimes> CompareLap(const std::string& CarText, const TCompetitorInfo& Car, const std::string& LapText);

// Printed maps: the pen width for a track of TrackWidth screen pixels,
// scaled by the printer's to the screen's height of "X".
int32_t PrintPenWidth(int32_t PrintTextHeight, int32_t TrackWidth, int32_t ScreenTextHeight);
// A poly-Bezier takes 3k + 1 points: the last point is repeated until then.
void PadBezierPoints(std::vector<TPoint>& Points);
