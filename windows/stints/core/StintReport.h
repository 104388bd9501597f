#pragma once
// The stint report without widgets: one row per stint of the listed cars
// (laps, elapsed times and times of day at its start and end, duration,
// positions, lap statistics and the driver's time inside the drive
// window), from the cars' own stint records, and the report's in-memory
// table and cell looks.
//
//   std::vector<TStintReportRow> Rows;
//   { lock; for (car : StintReportCars(...)) Append(Rows, StintReportRowsOf(Car, Session, Window)); }
//   Table.Fill(Rows);                        // after the lock
//
// Times in the stint records are time units (ms times the time factor);
// the rows hold seconds, and times of day as day fractions.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/Colors.h"
#include "model/RecordsFwd.h"
#include "platform/db/DbDatabase.h"
#include "platform/db/DbTable.h"

struct TStintReportRow {
  std::string Car, Driver;
  double TodIn = 0;
  std::optional<double> TodOut;
  double ElapsedIn = 0, ElapsedOut = 0;
  int32_t LapIn = 0, LapOut = 0, InRank = 0;
  std::optional<int32_t> OutRank, Laps;
  double Average = 0, GLapTime = 0, YLapTime = 0, FLapTime = 0;
  int32_t GL = 0, YL = 0, FL = 0;
  double Duration = 0;
  double TimeInWindow = -1;  // seconds; -1 without a drive window
};

// What the rows read of the session.
struct TStintReportSession {
  double TimeFactor = 1;
  double ElapsedSeconds = 0;
  int32_t StartTime = 0;  // the session's start time of day (time units)
  std::string TrackStatus;
};

// The cars whose stints a window lists: with "Include All Cars" every car
// whose number begins neither with "E" nor with "SC" and that has a class,
// in list order; else the numbers of the car list (split at ",").
std::vector<std::string> StintReportCars(const ArrayOfCompetitors& Cars, bool IncludeAll, const std::string& CarList);
// The car list of the first window (and of a window without one): the team
// cars with "Include Follow Cars", else the team car's number.
std::string StintReportCarList(bool IncludeFollowCars, const std::string& TeamCars, const std::string& TeamCar);

// The rows of a car's stints, one per start lap (a later stint replaces an
// earlier one of the same start lap). Missing times of day are filled into
// the car's stint records from the session's start time: the caller holds
// FeedBufferLock. DriveTimeWindow in time units, 0 or less: none.
std::vector<TStintReportRow> StintReportRowsOf(TCompetitorInfo& Car, const TStintReportSession& Session,
                                               int32_t DriveTimeWindow);

// The report's table: Car, Driver, TOD_IN, TOD_OUT, Elapsed_IN, Elapsed_OUT,
// Lap_IN, Lap_OUT, InRank, OutRank, Laps, Average, GL, GLapTime, YL,
// YLapTime, FL, FLapTime, Duration, TimeInWindow; indexes "Driver", "Lap",
// "ElapsedTime", "TOD" ("Lap" current).
class TStintReportTable {
 public:
  explicit TStintReportTable(std::string Name);
  ~TStintReportTable();
  const std::string& TableName() const { return FName; }
  DbTable* Table() const { return FTable.get(); }
  bool Create();
  void Drop();
  // Empties the table and writes the rows.
  void Fill(const std::vector<TStintReportRow>& Rows);

 private:
  DbDatabase FDb;
  std::unique_ptr<DbTable> FTable;
  std::string FName;
};

// A cell's look.
struct TStintReportLookSettings {
  TColor WindowColor = 0x00FFFFFF, ShadeColor = 0x00F0F0F0;
  std::string TeamCars;
  TColor TeamCarColor = 0, HighlightColor = 0;
  int32_t DriveTimeWindow = 0, DriveTimeMax = 0;  // time units
  double TimeFactor = 1;
  bool ShowMinutes = false;
  int32_t Decimals = 3;
};
struct TStintReportRowCar {
  bool Known = false;
  std::string Number;
  TColor ClassColor = 0;
};
enum class TStintReportKind { Text, Integer, Float, DateTime };
struct TStintReportLook {
  TColor Background = 0x00FFFFFF, TextColor = 0;
  std::string Text;
  bool Right = false;  // right-aligned (5 pixels in), else centred
};
TStintReportLook StintReportCellLook(const TStintReportLookSettings& S, const std::string& Field, TStintReportKind Kind,
                                     const DbValue& Value, int RecNo, const TStintReportRowCar& Car);
