#pragma once
// Driver performance without widgets: every driver who has a stint in one
// of the reported cars, compared by the average of his best laps in that
// car. The two counts of best laps (a number of laps above 1, else a share
// of the driver's laps), their titles and the answers of their question;
// the driver and car pairs of the session's Stints table; one driver's
// figures from the car's laps in time order; the report's in-memory table
// (one row per driver and car); the column widths and each cell's look.
//
//   TDriverPerformanceTable Table(0);                 // the window's tag
//   Table.Create();
//   for (const auto& [Driver, Car] : ReadDriverCarPairs(*SessionDatabase, Cars)) {
//     const TDriverLaps F = DriverBestLaps(Laps, LapsByTime, Laps.size(), Driver, 3, 10, 1);
//     if (F.Counted > 0) Table.Write(Row);
//   }
//
// Lap times are time units (ms times the session's time factor); the table
// holds seconds.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/Colors.h"
#include "model/LapOrder.h"
#include "model/LapRecords.h"
#include "platform/db/DbDatabase.h"
#include "platform/db/DbTable.h"

// ---- Counts --------------------------------------------------------------------

// The default counts: the best 3 laps and the best 10 laps.
constexpr double kDefaultCountA = 3;
constexpr double kDefaultCountB = 10;

// The laps a count takes of a driver's Laps: the count rounded (halves to
// even) when above 1, else the share of Laps rounded the same way (0.5 of
// 5 laps takes 2, of 7 takes 4). Never below 0.
int32_t BestLapsTaken(double Count, int32_t Laps);
// The count as its question shows it: "3" above 1, else the share in
// percent without decimals ("25%", "100%").
std::string CountText(double Count);
// The title of a count's column: "Top " + CountText ("Top 3", "Top 25%").
std::string CountTitle(double Count);
// An answer of "Number of Best Laps to Compare": with "%" or "." a number
// (the "%" removed) that becomes a share when above 1 ("25%", "25.0" and
// "0.25" give 0.25, "3.5" 0.035); else a whole number ("1": all laps).
// False, Count unchanged, when the answer is no number.
bool ReadCountAnswer(const std::string& Answer, double& Count);
// The question's caption and prompt.
constexpr const char* kCountCaption = "Number of Best Laps to Compare";
std::string CountPrompt(double Count);

// ---- Stints --------------------------------------------------------------------

// A driver of a car, as the session's Stints table names them.
struct TDriverCarPair {
  std::string Driver, Number;
  bool operator==(const TDriverCarPair&) const = default;
};
// The statement of the distinct driver and car pairs of CarCount cars (the
// numbers bound as ?1 .. ?n), drivers with a name only.
std::string DriverCarPairsQueryText(size_t CarCount);
// The pairs of the cars' stints, in the order the database gives them
// (empty numbers left out; none: no pairs).
std::vector<TDriverCarPair> ReadDriverCarPairs(DbDatabase& Database, const std::vector<std::string>& Cars);

// ---- One driver ------------------------------------------------------------------

// A driver's figures in one car.
struct TDriverLaps {
  int32_t Laps = 0;     // the driver's laps in the car, timed or not
  int32_t Green = 0;    // of those, the laps whose track status begins with "G"
  int32_t Counted = 0;  // timed laps that entered the averages
  double FastTime = 0;  // seconds; the fastest counted lap
  double TopA = 0, TopB = 0;  // seconds; 0 when the driver has fewer timed laps
};
// The figures of Driver (names compared exactly) from the car's laps: the
// first LapCount of Laps count (the view's laps of the car), and Order
// walks them fastest first until the larger count of laps was taken.
TDriverLaps DriverBestLaps(const TLapTimesArray& Laps, const TLapTimeOrder& Order, size_t LapCount,
                           const std::string& Driver, double CountA, double CountB, double TimeFactor);

// The figures of each driver and car as the refreshes read them, each kept
// with what it was read from (the car's lap list by its id, the laps read,
// the counts and the read point of the refresh): a driver whose car's laps
// no write reached since is not read again, so a refresh after a lap reads
// the laps of the cars that changed only.
//
//   const uint64_t Point = BlockListReadPoint();   // once a refresh, under the model's lock
//   const TDriverLaps F = Cache.Figures(Car, Driver, Laps, Order, Count, 3, 10, 1, Point);
//   ...
//   Cache.KeepOnly(Point);                          // the pairs this refresh did not ask go
class TDriverFiguresCache {
 public:
  TDriverLaps Figures(const std::string& Car, const std::string& Driver, const TLapTimesArray& Laps,
                      const TLapTimeOrder& Order, size_t LapCount, double CountA, double CountB, double TimeFactor,
                      uint64_t Point);
  // Forgets the pairs not asked since the refresh of Point.
  void KeepOnly(uint64_t Point);
  void Clear() { FEntries.clear(); }
  // How many figures the last refreshes read from the laps (not kept ones).
  size_t Reads() const { return FReads; }

 private:
  struct TEntry {
    uint64_t ListId = 0, Point = 0, Asked = 0;
    size_t LapCount = 0;
    double CountA = 0, CountB = 0, TimeFactor = 0;
    TDriverLaps Figures;
  };
  std::map<std::pair<std::string, std::string>, TEntry> FEntries;
  size_t FReads = 0;
};

// ---- The table -------------------------------------------------------------------

// One row of the report.
struct TDriverPerformanceRow {
  std::string Car, Driver, Class, Rating;
  TDriverLaps Figures;
};

// The report's table: fields P, Car, Driver, Class, Rating, Laps, GL,
// FastTime, Top_A, Top_B; indexes "Car", "Driver" (current after creation)
// and "FastTime"; one row per driver and car. Driver, Class and Rating are
// cut to 50, 20 and 10 characters; the car keeps its whole number.
class TDriverPerformanceTable {
 public:
  explicit TDriverPerformanceTable(int32_t Tag);
  ~TDriverPerformanceTable();

  const int32_t Tag;
  DbDatabase& Database() { return FDb; }
  DbTable* Table() const { return FTable.get(); }
  const std::string& TableName() const { return FName; }
  // Makes the table when there is none; true when it was made now.
  bool Create();
  // Closes and deletes the table; the next Create makes it anew, empty.
  void Drop();
  // Writes the row of the driver and car (made when missing); a row whose
  // values are as written already is left alone. False when it could not
  // be written (its edit is cancelled).
  bool Write(const TDriverPerformanceRow& Row);
  // A row was changed outside Write (a rating assigned).
  void ForgetWritten() { FWritten.clear(); }

 private:
  DbDatabase FDb;
  std::unique_ptr<DbTable> FTable;
  std::string FName;
  std::map<std::pair<std::string, std::string>, std::vector<DbValue>> FWritten;
};

// The text a field keeps of a value: Driver 50, Class 20, Rating 10
// characters (whole characters of UTF-8); other fields all of it.
std::string DriverPerformanceFieldText(const std::string& Field, const std::string& Value);

// ---- Texts and looks -------------------------------------------------------------

constexpr const char* kDriverPerformanceCaption = "Driver Performance";
constexpr const char* kCalculatingCaption = "Driver Performance - calculating";
// "Driver Performance - calculating Car#12 - Ann Lee".
std::string CalculatingCaption(const std::string& Car, const std::string& Driver);
// The caption after "Update Car List": "Driver Performance Report" when
// docked, else with "[" + event + "-" + track + " " + code + " at " +
// elapsed (compact, 3 decimals) + "]".
std::string UpdateCarListCaption(bool Docked, const std::string& EventName, const std::string& TrackName,
                                 const std::string& SessionCode, double ElapsedSeconds);
constexpr const char* kUpdateCarListCaption = "Driver Performance Report";
constexpr const char* kUpdateCarListPrompt =
    "Cars to display (blank=all cars, CLASS=<ClassName> to include all cars from <ClassName>)";

// The text whose width (+ 10) a column takes by its field; none: hidden
// (the rating while the ratings sub-menu has fewer than 2 items).
std::optional<std::string> DriverPerformanceColumnSample(const std::string& Field, size_t RatingMenuItems);

// What a cell's look reads of the window and the session.
struct TDriverPerformanceLookSettings {
  TColor WindowColor = 0x00FFFFFF;
  TColor ShadeColor = 0x00F0F0F0;
  std::string TeamCars;
  TColor TeamCarColor = 0, HighlightColor = 0;
  bool CarColorRows = false;
  TColor DefaultCarColor = 0;
  bool ShowMinutes = false;
  int32_t Decimals = 3;
};
// The row's car in the view.
struct TDriverPerformanceCar {
  bool Known = false;
  std::string Number;
  TColor CarColor = 0, PenColor = 0, ClassColor = 0;
};
enum class TDriverPerformanceKind { Text, Integer, Float };
enum class TDriverPerformanceAlign { Center, Right };
struct TDriverPerformanceLook {
  TColor Background = 0x00FFFFFF;
  TColor TextColor = 0;
  std::string Text;
  TDriverPerformanceAlign Alignment = TDriverPerformanceAlign::Center;
  int Indent = 0;
};
// The brightness of a colour on a scale of 0 to 255: (red + 2 x green +
// blue) / 4.
int32_t DriverPerformanceBrightness(TColor Color);
// The cell of field Field (kind Kind, value Value) of the row of record
// RecNo (from 1).
TDriverPerformanceLook DriverPerformanceCellLook(const TDriverPerformanceLookSettings& S, const std::string& Field,
                                                 TDriverPerformanceKind Kind, const DbValue& Value, int RecNo,
                                                 const TDriverPerformanceCar& Car);
