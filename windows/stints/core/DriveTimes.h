#pragma once
// Drive-time control without widgets: each driver's drive time from the
// session's Stints rows, against the class limits and the rolling drive
// window, written into the report's in-memory table ("Stint" + process id
// + tag) that the drive times report shows.
//
//   TDriveTimesTable Table(0);                     // the window's tag
//   std::vector<TStintsRow> Rows = ReadStintsRows(*SessionDatabase, Cars, false, true);
//   TDriveTimesWalk Walk;                          // the clock, the window rule, the options
//   RefreshDriveTimes(Table, Rows, Walk, Lookup);  // one row per driver
//
// Times in the Stints table and in the rule's settings are time units (ms
// times the session's time factor); the report table holds seconds.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/db/DbDatabase.h"
#include "platform/db/DbTable.h"

// A row of the session's Stints table as the report reads it.
struct TStintsRow {
  std::string Number;
  std::optional<std::string> DriverName, Class, Status;
  std::optional<int64_t> StartTime, EndTime;
};

// The statement that reads the Stints rows of CarCount cars (the numbers
// bound as ?1 .. ?n, one for each car), in the report's order: driver, with "By Driver and
// Car" car, then start time (latest first with "Reverse Stints").
std::string StintsQueryText(size_t CarCount, bool ByCar, bool Reverse);
// The rows of the cars' stints (empty numbers left out; none: no rows).
std::vector<TStintsRow> ReadStintsRows(DbDatabase& Database, const std::vector<std::string>& Cars, bool ByCar,
                                       bool Reverse);

// The rows of the last read, read again only when the Stints table was
// written since (its change stamp), the database opened anew, or the cars
// or the order changed: a refresh between two stint changes reads nothing.
class TStintsRowsCache {
 public:
  const std::vector<TStintsRow>& Read(DbDatabase& Database, const std::vector<std::string>& Cars, bool ByCar,
                                      bool Reverse);
  void Forget() { FValid = false; }
  // How many reads went to the database.
  uint64_t Reads() const { return FReads; }

 private:
  bool FValid = false;
  const DbDatabase* FDatabase = nullptr;
  uint64_t FStamp = 0, FGeneration = 0, FReads = 0;
  std::vector<std::string> FCars;
  bool FByCar = false, FReverse = false;
  std::vector<TStintsRow> FRows;
};

// The groups of rows that make one driver row each: consecutive rows of one
// driver (and, ByCar, one car); rows without a driver are left out. Each
// group is [first, last) of Rows.
std::vector<std::pair<size_t, size_t>> DriverGroups(const std::vector<TStintsRow>& Rows, bool ByCar);

// What one refresh knows of the session and the window's settings.
struct TDriveTimesWalk {
  double TimeFactor = 1;       // LiveSession's time factor
  double ElapsedSeconds = 0;   // the view's session clock
  double SessionSeconds = 0;   // the view's session length
  int32_t DriveTimeWindow = 0; // time units; 0 or less: no window rule
  int32_t DriveTimeMax = 0;    // time units; 0 or less: no window rule
  bool ByCar = false;          // "By Driver and Car"
  bool Reverse = true;         // "Reverse Stints"
  bool Project = true;         // "Project Time in Window"
  bool ShowAllCars = false;    // "Show All Cars" (every rating reported)
  bool Floating = true;        // the window floats (the missing end note)
};

// Whether the rolling window rule applies: window and maximum set and the
// session longer than the window.
bool WindowRuleApplies(const TDriveTimesWalk& Walk);

// One driver row's figures as the table takes them (seconds).
struct TDriverTimes {
  std::string Car, Driver;
  std::optional<std::string> Class, Status;
  // Start and end of the driver's n-th stint in query order; an empty one
  // is not written (the column keeps what it holds, -1 in a new row).
  std::vector<std::pair<std::optional<double>, std::optional<double>>> Stints;
  int64_t Total = 0;  // time units
  int32_t S = 0, U = 0, R = 0, V = 0;
  double TotalTime = 0, TimeToMax = 0, TimeToMin = 0, TimeInWindow = 0;
  std::optional<double> LastStint;  // only with the window rule
  // A stint without an end whose status is not "RUNNING" (the floating
  // window's caption tells it).
  bool MissingEnd = false;
};

// The figures of one driver from the rows of its group (query order),
// with the class limits in time units and the status the table row holds
// already (the running rule reads the status as the row has it).
TDriverTimes ComputeDriverTimes(std::span<const TStintsRow> Group, const TDriveTimesWalk& Walk, int32_t MaxTime,
                                int32_t MinTime, const std::optional<std::string>& PriorStatus = std::nullopt);

// The report's table: fields Car, Driver, Class, Rating, TotalTime,
// TimeToMax, TimeToMin, TimeInWindow, LastStint, Stint_1_In, Stint_1_Out ...
// Stint_N_In, Stint_N_Out (N = MaxStintID, -1 where nothing is written),
// Status; indexes "Car", "Driver", "TotalTime".
class TDriveTimesTable {
 public:
  explicit TDriveTimesTable(int32_t Tag);
  ~TDriveTimesTable();

  const int32_t Tag;
  // The stint column pairs of the next table; only grows.
  int32_t MaxStintID = 1;
  // The longest rating written so far.
  std::string LongestRating;

  DbDatabase& Database() { return FDb; }
  DbTable* Table() const { return FTable.get(); }
  const std::string& TableName() const { return FName; }
  // Makes the table with MaxStintID pairs when there is none (index
  // "Driver"); true when it was made now.
  bool Create();
  // Closes and deletes the table; the next Create makes it anew.
  void Drop();

  // Writes the driver's row (found by driver, and car with ByCar; made when
  // missing), its rating and its figures. A row whose values are as written
  // already is left as it is. False when the row could not be written (its
  // edit is cancelled).
  bool Write(const TDriverTimes& Times, const std::string& Rating, bool ByCar);
  // The status the driver's row holds (none: no row, or a null status).
  std::optional<std::string> StatusOf(const std::string& Driver, const std::string& Car, bool ByCar);
  // A row was changed outside Write (a rating assigned): the next Write of
  // every row writes it whatever it wrote before.
  void ForgetWritten() { FWritten.clear(); }

 private:
  DbDatabase FDb;
  std::unique_ptr<DbTable> FTable;
  std::string FName;
  // The values each row was last written with, by driver (and car).
  std::map<std::string, std::vector<std::pair<std::string, DbValue>>> FWritten;
  std::vector<std::string> FStintFields;  // "Stint_1_In", "Stint_1_Out" ...
};

// What the walk asks of the program for a group's car: found (added when
// missing) with its rating of the driver and its class limits; a throw
// ends the refresh ("Error refreshing Stint Times").
struct TDriverCar {
  std::string Rating;
  // The car's class limits (time units); none: the limits stay as they were.
  std::optional<std::pair<int32_t, int32_t>> Limits;
};
struct TDriveTimesLookup {
  std::function<TDriverCar(const std::string& Number, const std::string& Driver)> Car;
  // Whether a driver of the rating is reported ("All" or the rating's item
  // checked); the rating's item is made here when missing.
  std::function<bool(const std::string& Rating)> RatingShown;
};

// The caption notes a refresh leaves.
constexpr const char* kRefreshErrorCaption = "Error refreshing Stint Times";
constexpr const char* kMissingEndCaption = "Stint has No End Time, Should be RUNNING";

struct TDriveTimesResult {
  bool Grew = false;    // the table was made anew with more stint columns
  bool Made = false;    // the table was made by this refresh
  std::string Caption;  // a note for the window's caption ("" none)
  int32_t Rows = 0;     // driver rows written
};

// One refresh: counts each driver's stints first (a driver with more than
// MaxStintID makes the table anew with that many pairs), then writes one
// row per reported driver. MaxTime and MinTime are the window's: each
// driver of a car with a class takes its class's limits.
TDriveTimesResult RefreshDriveTimes(TDriveTimesTable& Table, const std::vector<TStintsRow>& Rows,
                                    const TDriveTimesWalk& Walk, const TDriveTimesLookup& Lookup, int32_t& MaxTime,
                                    int32_t& MinTime);

// "Filter < 90%": the cars kept of Cars, in order: a car goes when the
// session clock less its drivers' total time in the report's table is above
// a tenth of the session length (seconds).
std::vector<std::string> CarsDrivenNinetyPercent(DbTable& Report, const std::vector<std::string>& Cars,
                                                 double ElapsedSeconds, double SessionSeconds);
