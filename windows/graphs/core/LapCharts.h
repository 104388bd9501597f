#pragma once
// The chart types over a car's laps and sections: lap times (against lap,
// time of day or elapsed time, and against laps since pit), section times
// and running average laps, each per car from the session model or, with
// "By Driver", per driver of each car from the session database's lap and
// section tables. Each builder fills the chart model from position
// SeriesCount on and is registered in the core's dispatch table:
//
//   TGraphCore Core(Chart, Menus);
//   RegisterLapCharts(Core);
//   Core.RefreshChart("");
//
// The shared pieces below (units, titles, point colours, values, the range
// test, series closing) are used by every builder here.

#include <cstdint>
#include <string>

#include "windows/graphs/core/GraphCore.h"

class DbDatabase;

// ---- What the builders read of the session ----------------------------------

struct TChartUnits {
  bool Metric = false;
  double TrackLength = 0;  // miles
  int32_t TimeFactor = 1;  // times count 1/(1000 k) s
  int32_t StartTime = 0;   // session start, time of day in time units
  int32_t TowThreshold = 0;
};
// The live session's units and the tow threshold (a time factor below 1
// counts as 1).
TChartUnits CurrentChartUnits();

// ---- Shared pieces -------------------------------------------------------------

// The chart options the builders read, taken from the menu once per refresh.
struct TChartOptions {
  bool GraphSpeed = false;   // "Graph Speed"
  bool VsTimeOfDay = false;  // "vs Time Of Day"
  bool VsElapsed = false;    // "vs ElapsedTime"
  bool ByDriver = false;
  bool SortByTimes = false;
  bool MaxLaps = false;
  bool LockScale = false;
  bool ExcludeTow = false;
  bool YellowLaps = false;
  bool PitStops = false;
  bool DriverName = false;  // "Driver Name"
  bool Make = false;
  bool IncludeOutOfRange = false;
};
TChartOptions ReadChartOptions(const IMenuItems& Menus);

// Number, then "-" + last name with "Driver Name", then "-" + engine with "Make".
std::string CarSeriesTitle(const TChartOptions& Menus, const TCompetitorInfo& Car);
// Number + "-" + driver, then "-" + engine with "Make".
std::string DriverSeriesTitle(const TChartOptions& Menus, const TCompetitorInfo& Car, const std::string& Driver);
// The series' own colour; yellow (65535) for a caution lap with "Yellow Laps";
// red (255) for a pit lap with "Pit Stops", red winning.
uint32_t LapPointColor(const TChartOptions& Menus, bool Caution, bool Pit);
// A time in time units as seconds; with "Graph Speed" and a track length
// above 0, Distance miles covered in that time as mph (km/h when metric).
double LapValue(const TChartOptions& Menus, const TChartUnits& Units, double Distance, int64_t Time);
// Whether the speed form of LapValue applies.
bool ChartsSpeed(const TChartOptions& Menus, const TChartUnits& Units);
// A point is kept with "Include Out Of Range", on an automatic left axis, or
// when Value lies within the fixed axis's ends (both included).
bool InLeftRange(const TChartOptions& Menus, const TChartAxis& Left, double Value);
// Value in fixed notation with Decimals decimals after rounding it to
// Precision significant digits (1234.567 with 6 and 3: "1234.570"); in
// exponent form when more than Precision digits stand before the decimal
// point. Used for the chart's title numbers and its exported values.
std::string FixedSignificant(double Value, int Precision, int Decimals, char DecimalSeparator);
// A time in time units as a date-time value (days).
double ChartDays(int64_t Time, const TChartUnits& Units);
// The point label of a time: compact without decimals, except for speeds in
// mph, which take the full form with three decimals.
std::string TimeLabel(const TChartOptions& Menus, const TChartUnits& Units, int64_t Time);

enum class TSeriesClose {
  Plain,   // sorting or date-time flag, bottom axis automatic unless locked
  Driver,  // the same (a driver's series of a By Driver chart)
  Full,    // Plain, and the window's time range applied to the bottom axis
};
// Closes a series: with "Sort By Times" its points are ordered by value
// (descending for speeds) and numbered 0, 1, 2 ... along X, X is no time,
// and the bottom axis runs 0..MaxLapsToGraph with "Max Laps" or is automatic
// unless "Lock Scale"; without sorting X is a time with "vs Time Of Day" or
// "vs ElapsedTime" and the bottom axis is automatic unless "Lock Scale" (or,
// Full, a time range end is set, which then fixes the ends). Then MaxY and
// SeriesCount move on.
void CloseLapSeries(TRefreshContext& Context, TChartSeries& Series, TSeriesClose Mode, const TChartUnits& Units);

// Removes every series not of Kind (the others keep their places) and
// starts the count at 0.
void KeepSeriesOfKind(TRefreshContext& Context, TSeriesKind Kind);
// The series at SeriesCount (made or restyled for the car), emptied, titled
// and with its line on.
TChartSeries& StartCarSeries(TRefreshContext& Context, TSeriesKind Kind, const TCompetitorInfo& Car, std::string Title);

// The section the window charts: the caption, without its first "&", of
// the last ticked item under "Select Section" ("" when none is ticked).
std::string ChosenSection(const IMenuItems& Menus);

// ---- The builders ------------------------------------------------------------

// Where By Driver reads its rows; the live session database by default.
// Tests point it at a database of their own.
void SetChartDatabase(DbDatabase* Database);
DbDatabase* ChartDatabase();

void BuildLapTimeAnalysis(TRefreshContext& Context);
void BuildLapTimeVsLSP(TRefreshContext& Context);
void BuildSectionAnalysis(TRefreshContext& Context);
void BuildAverageLapTimes(TRefreshContext& Context);

// Lap or section times against the gap to the car ahead (points only).
void BuildTowAnalysis(TRefreshContext& Context);
// Push-to-pass left per lap (lines), used per lap and per standard section (bars).
void BuildP2PRemaining(TRefreshContext& Context);
void BuildP2PUsed(TRefreshContext& Context);
void BuildP2PUsedPerSection(TRefreshContext& Context);
// Passes per track section and per lap (bars), as the last pass recount left them.
void BuildPassesPerSection(TRefreshContext& Context);
void BuildPassesPerLap(TRefreshContext& Context);

// The tow chart's point label: the gap rounded to three significant digits
// with two decimals ("12.30"); from 1000 s on in exponent form ("1.23E+003").
std::string TowGapLabel(double Seconds);

// ---- Weather overlays ---------------------------------------------------------

// Where the overlays read the "Weather" table; the weather database by default.
void SetWeatherDatabase(DbDatabase* Database);

void AddAmbientTemperature(TRefreshContext& Context);
void AddTrackTemperature(TRefreshContext& Context);
void AddPressure(TRefreshContext& Context);
void AddWindSpeed(TRefreshContext& Context);
void AddHumidity(TRefreshContext& Context);

// Registers the builders and overlays above under their names and items.
void RegisterLapCharts(TGraphCore& Core);
