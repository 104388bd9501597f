#pragma once
// The pit stop analysis without widgets: one row per pit stop of the chosen
// cars (its in-lap, pit-lane and out-lap times, the base lap and the time the
// stop cost, positions, drivers and the stint it ended) and a finish row per
// car, kept in an in-memory table of the window's own database.
//
//   TPitStopAnalysis A;
//   TPitStopOptions O;                 // the window's menu checks
//   A.DropTable();                     // a shown refresh starts empty
//   A.RefreshPitStops(O);              // rows from the live model
//   A.Table();                         // the table the grid shows
//
// The rows are read from the live model while FeedBufferLock is held (the
// supplier's worker may resize its lists) and written to the table after it
// is released. Every time in the table is in seconds. The rules that pick a
// stop's in-lap, out-lap and base lap are plain functions, below.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/Colors.h"
#include "model/RecordsFwd.h"
#include "model/LapRecords.h"
#include "platform/db/DbDatabase.h"
#include "platform/db/DbTable.h"

// One field of the table: the name the user sees (grid titles, CSV, filter
// texts) and the column that holds it ("Pit-1" is kept as "PitM1", since the
// database takes only plain names).
struct TPitStopField {
  const char* Name;
  const char* Column;
  DbFieldType Type;
  int Size;
};
// The 43 fields in table order.
const std::vector<TPitStopField>& PitStopFields();
// The position of a field by its shown name, or by its column (any case);
// -1 when none.
int PitStopFieldIndex(const std::string& Name);
// The column of a shown field name (the name itself when it is no field).
std::string PitStopColumn(const std::string& Name);

// The track facts the in-lap and out-lap rules read.
struct TStopTrack {
  std::string ControlLine;
  std::string PitControlLine;
  int32_t InLapIndex = -1;   // section "IL"
  int32_t OutLapIndex = -1;  // section "OL"
  int32_t PitInLine = -1;    // PitInLineIndex
  int32_t PitOutLine = -1;   // PitOutLineIndex
  // A pit control line of its own: the stop's time covers two laps.
  bool SeparatePitControl() const { return PitControlLine != ControlLine; }
  bool SpansTwoLaps() const { return SeparatePitControl() && PitOutLine <= PitInLine; }
};

// Model times in seconds: ms / 1000 / the time factor.
double StopSeconds(int64_t Time, int32_t TimeFactor);

// The in-lap and out-lap section times of a stop on lap L (seconds); empty
// when the rule sets no value.
std::optional<double> StopInLap(const TLapTimesArray& Laps, int32_t L, const TStopTrack& Track, int32_t TimeFactor);
std::optional<double> StopOutLap(const TLapTimesArray& Laps, int32_t L, const TStopTrack& Track, int32_t TimeFactor);

// The base lap of a stop on lap L (seconds): the car's own lap L-1, or with
// VsLeader the leader's lap (-1 when the leader of lap L was behind the car);
// empty when there is none. Find gives a car by number (null when unknown).
std::optional<double> StopBaseLap(const TCompetitorInfo& Car, int32_t L, bool VsLeader,
                                  const std::vector<std::vector<TLapInfo>>& Order,
                                  const std::function<const TCompetitorInfo*(const std::string&)>& Find,
                                  int32_t TimeFactor);

// The options of the window's menu that choose cars, rows and values.
struct TPitStopOptions {
  bool ShowAll = false;
  bool ExcludeOtherClasses = false;
  bool TimelostVsLeader = false;
  bool ShowPrePitLaptimes = true;
  bool ShowPostPitLaptimes = true;
  bool AddPitStopAtChecker = true;
  bool ExcludeNonGreenStops = false;
  bool CustomFilterOn = false;
  std::string CustomFilter;
  // The "Classes" sub-menu: caption -> checked (a class without an item counts as checked).
  std::map<std::string, bool> ClassItems;
};

// One row as the fields it sets, in field order (field index, value); a
// field it does not name is left as it is.
struct TPitStopRow {
  std::vector<std::pair<int, DbValue>> Values;
  void Set(const std::string& Field, DbValue Value);
  // The value set for a field; null when not set.
  DbValue Get(const std::string& Field) const;
  bool Has(const std::string& Field) const;
};

struct TPitStopRows {
  std::vector<TPitStopRow> Rows;
  std::vector<std::string> ListedCars;  // the chosen cars, in list order
  bool SeparatePitControl = false;
};

// Whether a car is listed: selected and team cars always; others by the
// options (and never "SC..." or "E..." ones). Reads TeamCarNumbers,
// TeamCarInfo and ClassList.
bool PitStopCarChosen(const TCompetitorInfo& Car, const TPitStopOptions& Options);

// The rows of every chosen car of LiveCompetitors. The caller holds FeedBufferLock.
TPitStopRows BuildPitStopRows(const TPitStopOptions& Options);

// The filter the options ask for: "Flag = 'G'", the custom filter, or none.
// A custom filter that does not parse gives Error ("Invalid filter: " and the
// reason) and no filter.
struct TPitStopFilter {
  bool On = false;
  std::optional<DbFilterNode> Tree;
  std::string Error;
};
TPitStopFilter PitStopFilterFor(const TPitStopOptions& Options);

// The number the user typed as a base lap: a text with ":" as a time, any
// other as a decimal number. Empty when it is neither.
std::optional<double> BaseLaptimeValue(const std::string& Text);

class TPitStopAnalysis {
 public:
  struct THost {
    std::function<std::string()> Caption;
    std::function<void(const std::string&)> SetCaption;
    std::function<bool()> Floating;
    // The table has just been made: the window sets up its columns.
    std::function<void()> TableCreated;
    // Around the writes: the grid stops and resumes reading the table.
    std::function<void()> Suspend;
    std::function<void()> Resume;
    std::function<void(const std::string&)> FilterError;
  };

  explicit TPitStopAnalysis(int32_t Tag = 0);
  ~TPitStopAnalysis();

  THost Host;

  // pid + "_PitStop_" + tag, after a "T" (a table name starts with a letter).
  const std::string& TableName() const { return FTableName; }
  bool TableExists() const { return FTable != nullptr; }
  DbTable* Table() const { return FTable.get(); }
  DbDatabase& Database() { return FDb; }

  // Builds the table when missing, else adds and completes rows; then the
  // totals, averages and time lost. False when the rows failed (the table is
  // dropped then).
  bool RefreshPitStops(const TPitStopOptions& Options);
  // Closes, deletes and releases the table.
  void DropTable();
  // Removes every stop entry of 0 s from the live model's stop lists.
  static void DeleteEmptyPitStops();

  // The current row's base lap and time lost, then every row of its lap
  // (k = 2 with a separate pit control line). False without a current row.
  bool SetBaseLaptime(double Value, bool SeparatePitControl);
  // The current row's "Lap" and "BaseLap" texts for the prompt.
  int32_t CurrentLap() const;
  std::optional<double> CurrentBaseLap() const;

  // Applies the options' filter to the open table; the error text when a
  // custom filter was refused (the filter stays off then).
  std::string ApplyFilter(const TPitStopOptions& Options);

 private:
  void CreateTable();
  // CanExist: the row may be in the table already (looked up by "Car;Lap").
  void WriteRow(const TPitStopRow& Row, bool CanExist);
  void ApplyTotals(bool SeparatePitControl);

  DbDatabase FDb;
  std::unique_ptr<DbTable> FTable;
  std::string FTableName;
};

// Sorting by title clicks: the sort field (" DESC" appended when
// descending) and the field it replaced, the second key.
struct TPitStopSort {
  std::string SortField;
  std::string SecondSortField;
  // A click on the field's title.
  void Click(const std::string& Field);
};
// Makes the index for the sort and activates it; its name.
std::string ApplyPitStopSort(const TPitStopSort& Sort, const std::string& Clicked, DbTable& Table);

// The look of one data cell.
struct TPitStopPaint {
  struct TCar {
    std::string ClassName;
    TColor ClassColor = 0;
    TColor CarColor = 0;
    TColor PenColor = 0;
  };
  std::map<std::string, TCar> Cars;  // by number
  std::string TeamCarList;
  TColor WindowColor = 0x00FFFFFF;
  TColor ShadeColor = 0x00F0F0F0;
  TColor TeamCarColor = 0x0000A5FF;
  TColor HighlightColor = 0x0000A5FF;
  TColor DefaultCarColor = 0;
  int32_t MinimumRequiredTime = 0;  // ms of the session's time units
  int32_t PitBoxToPitOutTime = 0;
  int32_t TimeFactor = 1;
  int32_t Decimals = 3;
  bool CarColorRows = false;
  bool Minutes = false;  // "m:ss.nnn"
};
enum class TPitStopAlign { Left, Center, Right };
struct TPitStopCellLook {
  bool Draw = true;
  TColor Background = 0x00FFFFFF;
  TColor TextColor = 0;
  std::string Text;
  TPitStopAlign Alignment = TPitStopAlign::Center;
};
// Row is 1-based; Car the row's "Car" text.
TPitStopCellLook FormatCell(const TPitStopPaint& Paint, const std::string& Field, DbFieldType Type,
                            const DbValue& Value, int Row, const std::string& Car);

// The column widths of a reset (TextWidth gives a text's width in the grid
// font); 0 hides a column.
struct TPitStopColumnOptions {
  bool ShowPrePitLaptimes = true;
  bool ShowPostPitLaptimes = true;
  bool Engine = true;
  bool LogicalSections = false;       // "Show All Logical Sections"
  bool PhysicalSections = false;      // "Show Physical Sections"
  bool IntermediateSections = false;  // "Show Intermediate Sections"
  bool CustomSections = false;        // "Show Custom Sections"
  // The type letters of the track section a field name (or the name without
  // a first "IN-" or "OUT-") names; empty when it names none.
  std::function<std::string(const std::string& Name)> SectionType;
};
// Whether the options hide a section of these type letters.
bool PitStopSectionHidden(const std::string& Type, const TPitStopColumnOptions& Options);
int PitStopColumnWidth(const std::string& Field, const TPitStopColumnOptions& Options,
                       const std::function<int(const std::string&)>& TextWidth);
// Whether the options hide a column: the lap-time and engine options, and
// the section rule for a field that names a track section.
bool PitStopColumnHidden(const std::string& Field, const TPitStopColumnOptions& Options);
