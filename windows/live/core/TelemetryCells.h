#pragma once
// The telemetry table's plain part: its title lists, the text of each
// column from a car's record and its live telemetry block, the look of each
// body cell (band and team colours, warning colours, the throttle and brake
// bars and the steering triangle as shapes with their places), the refresh
// rate's answer and the "Audit Logs" report of one car.
//
//   std::optional<std::string> T = TelemetryText("Speed", Car, Options);   // "132"
//   TTelemetryLook L = TelemetryLook(Input);                              // yellow, right

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/Colors.h"
#include "model/CompetitorRecords.h"

// The title row a new user gets (29 titles) and the one after "Reset Columns".
inline constexpr const char* kTelemetryDefaultTitles =
    "P,P+,Car,Brake,Throttle,Steering,Speed,RPM,Gear,Distance,P2P,Tire,FL,FR,RL,RR,MaxSpeed,MaxRPM,Status,Alt,Lat,"
    "Long,TOD,FuelUsed,Freq.,FLT,FRT,RLT,RRT";
inline constexpr const char* kTelemetryShortTitles = "P,Car,Lat,Long,TOD,Freq.";

// A comma list of titles as its titles (blanks outside double quotes
// separate too, as a comma text does).
std::vector<std::string> TelemetryTitles(const std::string& List);
std::string TelemetryTitleList(const std::vector<std::string>& Titles);

// A number in fixed-point notation with Decimals decimals and at most
// Digits significant digits ("1.2E+7" beyond that).
std::string TelemetryNumber(double Value, int Digits, int Decimals);

// Whether a car's telemetry source is one the table shows ("LoA", "X2", "Ostra").
bool TelemetrySourceKnown(const std::string& Source);

struct TTelemetryTextOptions {
  bool Metric = false;  // the session's metric units
  bool Psi = false;     // "Pressure in psi"
  double Now = 0;       // days, for "Freq."
};

// The text of one column for a car; none for a title the table does not
// know (the cell stays empty). "Car" shows the number whatever the source;
// any other title of a car without a known source shows "-".
std::optional<std::string> TelemetryText(const std::string& Title, const TCompetitorInfo& Car,
                                         const TTelemetryTextOptions& Options);

// "Max..." cells of a car without a known source are not painted.
bool TelemetryCellPainted(const std::string& Title, const TCompetitorInfo& Car);

// The refresh period of a rate answered in Hz (1000 / rate, halves to
// even); none for an answer that is no number, or 0 or below.
std::optional<int32_t> TelemetryRefreshPeriod(const std::string& Answer);

// The shapes of the bar columns.
enum class TTelemetryShape { None, Bar, Triangle };

struct TTelemetryLookInput {
  std::string Title;
  std::string Text;
  int32_t Row = 1;  // 1 for the first body row
  std::string Number;
  std::string Status;
  std::string TeamCars;  // "12,7": the first is the user's team car
  TColor GridColor = 0x00FFFFFF;
  TColor FontColor = 0;
  TColor ShadedColor = 0x00C0C0C0;
  int32_t RowsToShade = 1;
  TColor TeamCarColor = 0x0000A5FF;
  TColor HighlightColor = 0x0000A5FF;
  int32_t GrowFont = 0;
  bool BoldFont = false;
  TColor AlternateTireColor = 0x000000FF;
  double PressureMin = 1;  // of the column's wheel
  double PressureMax = 4;
  int32_t Left = 0, Top = 0, Width = 0, Height = 0;  // the cell's rectangle
};

// The main window's settings and options a refresh reads.
struct TTelemetryHostLooks {
  std::string TeamCars;
  TColor TeamCarColor = 0x0000A5FF;
  TColor HighlightColor = 0x0000A5FF;
  TColor ShadedColor = 0x00C0C0C0;
  int32_t RowsToShade = 1;
  int32_t GrowFont = 0;
  bool BoldFont = false;
  TColor AlternateTireColor = 0x000000FF;
  TColor WindowColor = 0x00FFFFFF;
  bool TelemetryEnabled = false;  // "Telemetry" > "Enabled"
  double Now = 0;                 // days
};

struct TTelemetryLook {
  bool Painted = true;  // false: the grid's own drawing stays
  TColor Background = 0;
  TColor TextColor = 0;
  std::string Text;
  bool RightAligned = false;  // 5 pixels from the right edge; else centred
  int32_t FontGrow = 0;       // points added to the grid's font size
  bool Bold = false;
  TTelemetryShape Shape = TTelemetryShape::None;
  TColor ShapeColor = 0;
  // A bar: from BarLeft to BarRight (the whole height). A triangle: the
  // corners (centre, top), (centre, bottom) and (PointX, middle).
  int32_t BarLeft = 0, BarRight = 0;
  int32_t CentreX = 0, PointX = 0;
  bool operator==(const TTelemetryLook&) const = default;
};

// The band colour of a body row: rows in groups of RowsToShade, the odd
// groups shaded.
TColor TelemetryBandColor(int32_t Row, int32_t RowsToShade, TColor GridColor, TColor ShadedColor);

TTelemetryLook TelemetryLook(const TTelemetryLookInput& In);

// The wheel of a pressure title ("FL" 0 ... "RR" 3), -1 for any other.
int32_t TelemetryWheel(const std::string& Title);

// The captions of the hidden tyre limit items.
std::string TirePressureCaption(const char* Which, const double (&Limits)[4]);

// "Audit Logs": the report of one car (its index in the live list).
std::string TelemetryAuditText(const TCompetitorInfo& Car, int32_t Index);
