#pragma once
// The split analysis without widgets: every car's (or driver's) best or
// rolling-lap section times side by side in the in-memory result table
// "FastestSplits", the theoretical lap built from them, each section ranked
// across the rows and measured against a reference; then the grid's titles,
// cell texts and column widths as plain functions of the table and options.
//
//   TSplitAnalysis A;
//   A.Checks.BestRollingLap = true;          // the window's menu checks
//   {
//     TModelReadGuard G;
//     A.FormShow(G.View(), /*Refresh=*/true);
//     Grid = A.FillGrid(G.View());
//   }
//
// The table's fields are labels (section names from the feed among them);
// TResultTable gives them generated SQL names where they cannot stand in SQL.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "windows/frame/core/FrameCore.h"
#include "windows/frame/core/ResultTable.h"

class DbDatabase;
class DbQuery;
class TModelView;
struct TCompetitorInfo;

// The window's menu checks the table, the texts and the widths read.
struct TSplitChecks {
  bool UseDatabase = false;           // "Use Database (multisession support)"
  bool ShowByDrivers = false;         // "Show by Drivers"
  bool BestRollingLap = false;        // "Best Rolling Lap"
  bool AverageTimes = false;          // "Average Times"
  bool ShowAll = false;               // "Show All Competitors"
  bool ExcludeOtherClasses = true;    // "Exclude Other Classes"
  bool VsP1 = false;                  // "Vs. P1"
  bool VsCar = false;                 // "Vs. Car #"
  bool ShowAsSpeed = false;           // "Show as Speed"
  bool SortBySections = false;        // "Sort by Individual Sections"
  bool HideSectionTimes = false;      // "Hide Section Times"
  bool HideDeltas = false;            // "Hide Deltas"
  bool HideSectionRank = false;       // "Hide Section Rank"
  bool IncludeLap = false;            // "Include Lap"
  bool IncludeElapsedTime = false;    // "Include ElapsedTime"
  bool IncludeTOD = false;            // "Include TOD"
  bool Engine = true;                 // "Engine"
  bool StandardSections = true;       // "Standard Sections"
  bool IntermediateSections = false;  // "Intermediate Sections"
  bool LogicalSections = false;       // "Logical Sections"
  bool SpeedTraps = false;            // "Speed Traps"
  bool PitSections = false;           // "Pit Sections"
  bool CustomSections = false;        // "Custom Sections"
  bool CarColorRows = false;          // "Car Color Rows"
  bool HeatMap = false;               // "Heat Map β"
};

// The program-wide options the window copies from the shell.
struct TSplitProgram {
  bool DeltaPercentage = false;  // "Delta %"
  bool ShowMinutes = false;      // "m:ss.nnn"
  int32_t ReportDigits = 4;      // "Reports"/"Digits"
  int32_t LapsToAverage = 3;
};

// What the rows are checked against besides the model.
struct TSplitChoices {
  // False when the class sub-menu has an unchecked item for the class.
  std::function<bool(const std::string& ClassName)> ClassShown;
  // The driver's rating from the classification store ("" when none).
  std::function<std::string(const std::string& Driver)> Rating;
  // A rating met in drivers mode (its item is made when missing): true when
  // laps of that rating count.
  std::function<bool(const std::string& Rating)> RatingCounts;
};

// Whether a car of the model makes a row of the split analysis or the trap
// speeds: no "P" or "UN" number, a completed lap, selected unless ShowAll,
// its class's item checked (with more than one class) and, when Team is set,
// the team car's class.
bool SplitRowCar(const TModelView& Model, const TCompetitorInfo& Car, bool ShowAll, const TSplitChoices& Choices,
                 const std::string& Team);

// A section value that means "no time"; it ranks after every real time.
constexpr int32_t kSplitNoTime = 999999;

// One row's one section taken from the section log: the count of times read,
// their sum, and where the reading ended (lap, elapsed time, time of day).
struct TSplitLogSection {
  int32_t Count = 0;
  int64_t Sum = 0;
  std::optional<int64_t> Lap, Elapsed, Tod;
  // The section's value: 999999 without a time, else the average rounded
  // to the nearest whole millisecond, halves to even.
  int64_t Time() const;
};

// Reads the times of one row's section, best first, as the options say:
// with Average the best AverageCount of them (above 1) or the best
// fraction (at most 1); without it the first only. Times are the query's
// first column, the lap, elapsed time and time of day its next three when
// it has them.
TSplitLogSection SplitReadSectionTimes(DbQuery& Query, bool Average, double AverageCount);

// Field labels of section i.
std::string SplitDeltaField(int32_t I);
std::string SplitRankField(int32_t I);
std::string SplitLapField(int32_t I);
std::string SplitElapsedField(int32_t I);
std::string SplitTodField(int32_t I);

// The window's caption; AverageCount as the refresh holds it.
std::string SplitCaption(const TSplitChecks& Checks, double AverageCount, bool Floating, const std::string& SessionCode,
                         double ElapsedSeconds);

// The grid's title row for the track's section names and types.
struct TSplitTitles {
  std::vector<std::string> Titles;
  int32_t FirstSectionCol = 8;
  int32_t SectionColumns = 6;
};
TSplitTitles SplitTitleRow(const std::vector<std::string>& SectionNames, const TSplitChecks& Checks,
                           const TSplitProgram& Program);

// The text drawn in title cell Col: with "Use Alternate Section Names" a
// column naming a section shows that section's alias (when it has one).
std::string SplitTitleText(const std::vector<std::string>& Titles, int32_t Col, const TSplitChecks& Checks,
                           int32_t FirstSectionCol, int32_t SectionColumns, bool UseAlternateSectionNames,
                           const TTrackSectionNames& Sections);

// The filled grid: rows of cell texts, row 0 the titles.
struct TSplitGrid {
  std::vector<std::vector<std::string>> Cells;
  bool RecomputeAsked = false;  // the table lacked a section of the track
};

// Column widths from the titles: TextWidth measures a sample text.
// Widths of 0 hide a column. SectionTypes by section index; FindSection
// gives a title's section index (-1 none).
std::vector<int32_t> SplitColumnWidths(const std::vector<std::string>& Titles, const TSplitChecks& Checks,
                                       int32_t FirstSectionCol, int32_t SectionColumns,
                                       const std::function<int32_t(const std::string&)>& FindSectionOf,
                                       const std::vector<std::string>& SectionNames,
                                       const std::vector<std::string>& SectionTypes,
                                       const std::function<int32_t(const std::string&)>& TextWidth);

// What a refresh did.
struct TSplitOutcome {
  bool Built = false;          // the table was made anew: titles and widths follow
  bool ShowAllChecked = false;  // no row: "Show All Competitors" was checked and the table filled again
  // ... except in the database mode read in steps: the caller reads again.
  bool ReadAgain = false;
  size_t Rows = 0;
};

class TSplitAnalysis {
 public:
  TSplitAnalysis();
  ~TSplitAnalysis();

  TSplitChecks Checks;
  TSplitProgram Program;
  TSplitChoices Choices;

  double AverageCount = 0;
  int32_t P1Index = -1;
  int32_t CompareCarIndex = -1;
  std::string CompareCarText;
  // The table's order: "Rank" at first; a title double click changes it.
  TSortState Sort{"Rank", ""};
  int32_t FirstSectionCol = 8;
  int32_t SectionColumns = 6;
  int32_t RefillCount = 0;
  std::vector<std::string> Titles;  // the grid's title row

  // The session database the averages and the database mode read ("VnK");
  // null: those modes find no time and no row.
  DbDatabase* SessionDb = nullptr;
  // The captions of the database mode's progress, in order.
  std::function<void(const std::string&)> Progress;

  TResultTable* ResultsTable() const { return FTable.get(); }

  // The database mode's first step, before the table is read: every car
  // number the session database holds joins the live competitor list (one
  // write of the model under FeedBufferLock; the feed may be decoding).
  // Nothing happens outside the database mode or without a database.
  void JoinDatabaseCars() const;

  // The database mode read a source row at a time, so that a window can
  // show each row's progress caption and let its event loop run between
  // rows; the queries run outside the feed lock (each step reads the model
  // under a short read guard of its own). BeginDatabaseRead reads the row
  // source for the current track; ReadDatabaseRow reads the next source row
  // and says whether one is left. The next FormShow in the database mode
  // takes the rows read; without a finished read it reads them itself.
  void BeginDatabaseRead();
  bool ReadDatabaseRow();
  bool DatabaseReadPending() const;

  // The refresh: rebuilds the rows from the view (Refresh: the table is made
  // again from the current track). Runs under the caller's read guard.
  TSplitOutcome FormShow(const TModelView& Model, bool Refresh);
  // The grid's texts from the table (row 0 the titles). Asks for a
  // recompute (at most once a fill) when the track has a section the table
  // lacks.
  TSplitGrid FillGrid(const TModelView& Model);
  // A title double click on the field (a label): the same field toggles
  // " DESC", another one moves the old sort second. False: nothing changed.
  bool SelectSort(const std::string& Field);
  // A row's time in a section as the last FillGrid read it (the first row
  // of that car number); nullopt when none.
  std::optional<int64_t> FilledTime(const std::string& No, const std::string& Section) const;

 private:
  struct TRow;
  void Build(const TModelView& Model);
  void CollectRows(const TModelView& Model, std::vector<TRow>& Rows) const;
  struct TDbRead;
  // The rows of the database mode in the order of FSections.
  void FillFromDatabase(std::vector<TRow>& Rows);
  // The section log's query of the database and average modes; Driver only
  // in drivers form of the database mode.
  std::string LogSql() const;
  // Row's times of the sections Names that have a field of their own (Own).
  void LogSections(DbQuery& Query, const std::string& Number, const std::string* Driver,
                   const std::vector<std::string>& Names, const std::vector<bool>& Own, TRow& Row) const;
  bool RowCar(const TModelView& Model, const TCompetitorInfo& Car) const;
  std::string TeamClass(const TModelView& Model) const;
  // The rows into the table; Held: the rows it holds (nullptr: written
  // from nothing).
  void WriteRows(const std::vector<TRow>& Rows, const std::vector<TRow>* Held);
  void ApplySort();

  std::unique_ptr<TDbRead> FDbRead;  // the database mode's read under way or done
  std::unique_ptr<TResultTable> FTable;
  std::unique_ptr<std::vector<TRow>> FWritten;  // the rows the table holds, as the last refresh wrote them
  std::vector<std::string> FSections;  // the section names the table was made for
  std::vector<bool> FOwnField;         // the section's time has a field of its own
  // The last fill's section times by car number, in the order of FSections.
  std::unordered_map<std::string, std::vector<std::optional<int64_t>>> FFilled;
};
