#pragma once
// The trap speeds without widgets: every car's (or driver's) fastest pass
// through each speed trap of the track in the window's in-memory result
// table (process id + "TrapSpeed"), the speed it gives, its rank among the
// rows, the speed short of the fastest row and the row's top speed over all
// traps; then the grid's titles, cell texts and column widths as plain
// functions of the table and options.
//
//   TTrapSpeeds T;
//   T.Checks.ShowByDrivers = true;          // the window's menu checks
//   {
//     TModelReadGuard G;
//     T.FormShow(G.View(), /*Refresh=*/true);
//     Grid = T.FillGrid(G.View());
//   }
//
// A trap takes part when its name is a section of the track with a length
// above 0; a trap whose section is a pit section ("P" among its type
// letters) has columns only with "Show Pit Traps" but counts for the top
// speed always.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "windows/frame/core/FrameCore.h"
#include "windows/frame/core/ResultTable.h"
#include "windows/splits/core/SplitAnalysis.h"

class TModelView;
struct TCompetitorInfo;

// The window's menu checks the table, the texts and the widths read.
struct TTrapChecks {
  bool ShowPitTraps = false;            // "Show Pit Traps"
  bool ShowAll = false;                 // "Show All"
  bool ShowByDrivers = false;           // "Show By Drivers"
  bool IncludeLap = false;              // "Include Lap"
  bool IncludeElapsedTime = false;      // "Include ElapsedTime"
  bool IncludeTOD = false;              // "Include TOD"
  bool Engine = true;                   // "Engine"
  bool CarColorRows = false;            // "Car Color Rows"
  bool ExcludeOtherClasses = true;      // "Exclude Other Classes"
  bool SortByTopSpeed = false;          // "Sort By Top Speed"
  bool IncludeInvalidatedLaps = false;  // "Include Invalidated Laps"
};

// The program-wide options the window copies from the shell.
struct TTrapProgram {
  int32_t ReportDigits = 4;  // "Reports"/"Digits"
  bool ShowMinutes = false;  // "m:ss.nnn"
  bool TowFilter = false;    // "Tow Filter": the best lap is BestLap's, else FastTime
};

// A trap that takes part: its place in the track's speed-trap list (I), its
// section's place in the section list (P), length in miles, pit trap.
struct TTrapInfo {
  std::string Name;
  int32_t I = -1;
  int32_t P = -1;
  double Length = 0;
  bool Pit = false;
  bool operator==(const TTrapInfo&) const = default;
};
std::vector<TTrapInfo> TrapsTakingPart(const TModelView& Model);

// Miles per hour of a time (ms) through a trap of Miles, K the time factor.
double TrapSpeed(double Miles, int64_t TimeMs, double K);

// Field labels of trap i.
std::string TrapDeltaField(int32_t I);
std::string TrapRankField(int32_t I);
std::string TrapLapField(int32_t I);
std::string TrapElapsedField(int32_t I);
std::string TrapTodField(int32_t I);

// The window's caption.
std::string TrapCaption(bool ShowByDrivers, bool Floating, const std::string& SessionCode, double ElapsedSeconds);

// The grid's title row: "", "P", "Nr", "Class", "Driver", "Best Time", then
// "TopSpeed" (when sorted by it or with more than one trap on the track),
// six columns per shown trap, "Rating" (drivers) and "Engine".
struct TTrapLayout {
  std::vector<std::string> Titles;
  int32_t TopSpeedCol = -1;
  std::vector<int32_t> TrapOfCol;  // per column: the index into Traps, -1 none
  std::vector<TTrapInfo> Traps;    // the shown traps
  int32_t RatingCol = -1;
  int32_t EngineCol = -1;
};
TTrapLayout TrapTitleRow(const std::vector<TTrapInfo>& TakingPart, size_t SpeedTrapCount, const TTrapChecks& Checks,
                         bool HasTopSpeed = true);

// Column widths from the titles: TextWidth measures a sample text,
// DriverWidth is the widest text of the driver column, RatingShown whether
// a row has a rating. Widths of 0 hide a column.
std::vector<int32_t> TrapColumnWidths(const std::vector<std::string>& Titles, const TTrapChecks& Checks,
                                      const std::function<int32_t(const std::string&)>& TextWidth,
                                      int32_t DriverWidth, bool RatingShown);

// The field a title double click on a column sorts by ("" none).
std::string TrapSortFieldOf(const TTrapLayout& Layout, int32_t Col);

// The filled grid: rows of cell texts, row 0 the titles.
struct TTrapGrid {
  std::vector<std::vector<std::string>> Cells;
  int32_t ColCount = 5;         // the last column written + 1, at least 5
  bool RatingShown = false;     // a row has a rating
  bool RecomputeAsked = false;  // a shown trap had no field: the table was made again
  size_t Rows = 0;              // the rows the class filter lets through
};

// What a refresh did.
struct TTrapOutcome {
  bool Built = false;           // the table was made anew: widths follow
  bool ShowAllChecked = false;  // no row: "Show All" was checked and the table filled again
  size_t Rows = 0;
};

class TTrapSpeeds {
 public:
  TTrapSpeeds();
  ~TTrapSpeeds();

  TTrapChecks Checks;
  TTrapProgram Program;
  TSplitChoices Choices;  // the class sub-menu and the driver ratings
  // The table's order: "Rank" at first; a title double click changes it.
  TSortState Sort{"Rank", ""};
  TTrapLayout Layout;  // the grid's title row

  TResultTable* ResultsTable() const { return FTable.get(); }

  // The refresh: rebuilds the rows from the view (Refresh: the table is made
  // again from the current track). Runs under the caller's read guard.
  TTrapOutcome FormShow(const TModelView& Model, bool Refresh);
  // The grid's texts from the table in its order.
  TTrapGrid FillGrid(const TModelView& Model);
  // A title double click on column Col: the sort keys change and "Sort By
  // Top Speed" goes off. False: nothing changed.
  bool TitleDoubleClick(int32_t Col);
  // "Sort By Top Speed" toggled: the table's order follows.
  void ApplySort();
  // The session clear: the table is dropped; the next refresh makes one.
  void ClearData();

 private:
  struct TRow;
  void Build(const TModelView& Model);
  bool RowCar(const TModelView& Model, const TCompetitorInfo& Car) const;
  std::string TeamClass(const TModelView& Model) const;
  void CollectRows(const TModelView& Model, std::vector<TRow>& Rows) const;
  void WriteRows(const std::vector<TRow>& Rows);

  std::unique_ptr<TResultTable> FTable;
  std::vector<TTrapInfo> FTraps;  // the traps the table has fields for
  // The track's traps as the table was made for them.
  std::vector<TTrapInfo> FTrackTraps;
};
