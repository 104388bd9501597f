#pragma once
// The "Live Sections" tab as plain code: the live sections grid (one row per
// car with the lap in progress cut into the track's sections, the projected
// lap and position) and above it the fastest splits grid (the optimal lap,
// the best lap and the team car against them). No Qt: the widgets copy the
// cell models below into their string grids and paint them through
// PaintLiveSectionsCell and ColorizeGridCell.
//
// The live sections cells keep what was last written into them: a refresh
// writes only the cells it paints (an empty text is a cell painted blank),
// every other cell keeps its last value, so a repaint of the screen shows
// the last values. Columns are known by their titles (row 0): a lookup takes
// the first title equal without regard to case, a width of 0 hides a column.
//
// Every function here reads the model: the caller holds FeedBufferLock (the
// refresh takes the read-only view of a TModelReadGuard). None writes it: the
// team car's copy and the class bests the fastest splits read are worked
// out after each feed drain (model/DerivedState.h). The user's commands on
// the fastest splits grid (the optimal lap recompute, a section's minimum
// time) go through the model's own functions.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "windows/frame/grids/core/ResultsColouring.h"
#include "windows/frame/grids/core/ResultsLayout.h"
#include "model/CompetitorRecords.h"
#include "model/ModelView.h"
#include "model/LapRecords.h"
#include "model/RecordsFwd.h"
#include "platform/export/GridText.h"

class IniFile;

// The options of the live sections popup, the fastest splits popup and the
// settings the two grids read.
struct TLiveSectionsOptions {
  TSectionColumnOptions Columns;      // "Show as Speed", "Hide Deltas", "Only Deltas", the section types
  bool BasicFieldsOnly = true;        // "Basic Fields Only"
  bool ResetOnNewSession = true;      // "Reset on NewSession"
  bool QualifyingOval = false;        // "Qualifying Oval" of the layout
  bool ShowAllCars = true;            // "Show All Cars"
  bool ExcludeOtherClasses = true;    // "Exclude Other Classes" of the live sections popup
  bool ByTrackPosition = false;       // "Live Sections By Track Position"
  bool ByProjRank = false;            // "Live Sections by ProjRank"
  bool ClearSectionsOnNewLap = true;  // "ClearSectionsOnNewLap"
  bool HideSections = false;          // "Hide Sections"
  bool UseProjTimeForP1 = true;       // "± P1 = Proj - P1 Time"
  bool IncludeProjTimes = true;       // "P+ Include Proj. Times"
  bool VsBestSplits = false;          // "Delta vs BestSplits"
  bool VsBestLap = true;              // "Delta vs Best Lap"
  bool VsP1Lap = false;               // "Delta vs P1 Lap"
  bool VsCarBestSplits = false;       // "Delta vs Car BestSplits"
  bool VsCarBestLap = false;          // "Delta vs Car Best Lap"
  bool ResultsShowAsSpeed = false;    // "Show As Speed" of the results grid
  // Classes whose "Classes" item is unchecked (shown only when checked).
  std::vector<std::string> HiddenClasses;
  // The fastest splits popup.
  bool VsP1Optimal = false;      // "vs P1 Optimal" (else "vs Session Optimal")
  bool ShowLoss = false;         // "% Loss"
  bool FLTAsPercentage = false;  // "FLT %"
  // Settings.
  int32_t Digits = 4;  // LiveSectionsDigits
  bool DeltaPercentage = false;
  double HoldTime = 5000;
  double DiffThreshold = 0;
  std::string TeamCars;
  std::string CompareCar;
};

// One painted cell of the live sections grid: its text with the markers in
// front, and the new-time bar along its bottom.
struct TLiveCell {
  std::string Text;
  bool Bar = false;
  bool operator==(const TLiveCell&) const = default;
};

// What the painter reads of the model for one row's car, copied by the
// refresh: the car of the live list with the row's number (none: Car false),
// its class colour and its own colours.
struct TLiveRowLook {
  bool Car = false;
  TColor ClassColor = 0;
  TColor CarColor = 0;
  TColor PenColor = 0;
};
// What the painter reads of the model, copied by the refresh so that a
// repaint reads only the grid: whether the session is a race, whether the
// team car's pit window closes (its row flashes), and each row's car.
struct TLivePaintFacts {
  bool Race = false;
  bool TeamPitWindow = false;
  std::vector<TLiveRowLook> Rows;  // by row, as RowCars
};

// The live sections grid's cell model: the titles and widths, and the data
// rows from 1 on.
class TLiveGrid : public IGridCells {
 public:
  TColumnLayout Layout;
  std::vector<std::vector<TLiveCell>> Rows;  // Rows[r][c]; Rows[0] unused
  std::vector<std::string> RowCars;          // the car number of each row ("" none)
  TLivePaintFacts Looks;                     // what the painter reads besides the cells
  int32_t RowHeight = 13;

  int ColCount() const override { return int(Layout.Columns.size()); }
  int RowCount() const override { return std::max<int>(1, int(Rows.size())); }
  std::string Cell(int Col, int Row) const override;
  int ColWidth(int Col) const override;
  const std::string& Title(int32_t Col) const;
  // The first column titled Title without regard to case; -1 when none.
  int32_t Find(std::string_view Title) const;
  bool Visible(int32_t Col) const { return Col >= 0 && ColWidth(Col) > 0; }
  // Writes a cell (an empty text paints it blank); the rows grow to hold
  // Row. Nothing for a column outside the grid or a row below 1.
  void Paint(int32_t Col, int32_t Row, std::string Text, bool Bar = false);
  const TLiveCell* At(int32_t Col, int32_t Row) const;
  // Empties every cell of the row.
  void ClearRow(int32_t Row);
  // The user moved column From to To: its title, width and cells go there,
  // the columns between close up. Nothing else changes; the columns are
  // found by title afterwards. Nothing for an index outside the grid.
  void MoveColumn(int32_t From, int32_t To);
};

// A plain grid of texts (the fastest splits grid): row 0 the titles.
class TTextGrid : public IGridCells {
 public:
  std::vector<std::vector<std::string>> Cells;  // [row][col]
  std::vector<int32_t> Widths;
  int ColCount() const override { return int(Widths.size()); }
  int RowCount() const override { return int(Cells.size()); }
  std::string Cell(int Col, int Row) const override;
  int ColWidth(int Col) const override;
  void Resize(int32_t Cols, int32_t RowCount);
  void Set(int32_t Col, int32_t Row, std::string Text);
  int32_t Find(std::string_view Title) const;
};

using TTextWidth = std::function<int32_t(std::string_view)>;

// ---- Columns ---------------------------------------------------------------

// Width of the time sample of the digits ("0:00" ... "0:00.0000"; any value
// outside 0 to 4 like 4) plus 5.
int32_t TimeWidthForDigits(int32_t Digits, const TTextWidth& Width);

// The full rebuild of the default column set ("P" ... "± P1", "QTotal+" on
// oval qualifying, the section columns, "Rolling"), new columns 45 wide.
void RebuildLiveSectionsColumns(TLiveGrid& Grid, const TLiveSectionsOptions& Options);
// The speed or time naming of every title ("Show as Speed").
void ApplySpeedTitles(TLiveGrid& Grid, const TLiveSectionsOptions& Options);
// SetupLiveSectionsColumns: the full rebuild when asked, then the naming.
void SetupLiveSectionsColumns(TLiveGrid& Grid, bool FullRebuild, const TLiveSectionsOptions& Options);

// What asked for a sizing pass: two senders widen columns.
enum class TSizeSender { None, ResetColumns, BasicFieldsOnly };
// SizeLiveSectionsColumns: row height, fixed widths by title, empty titles
// removed, the section columns rebuilt after the others.
void SizeLiveSectionsColumns(TLiveGrid& Grid, TSizeSender Sender, const TLiveSectionsOptions& Options,
                             const TTextWidth& Width, int32_t TextHeight);
// "Reset Columns": 12 columns, the full rebuild and the sizing with the
// widening of every column.
void ResetLiveSectionColumns(TLiveGrid& Grid, const TLiveSectionsOptions& Options, const TTextWidth& Width,
                             int32_t TextHeight);

// LoadGridLayout's reading of a layout file: LiveSectionsDigits from
// "LiveSections" "Digits" and ReportsDigits from "Reports" "Digits", each
// kept when its key is missing; then for every existing column n (the
// column count stays) its width from "LiveSections" "ColumnWidth_"n and its
// title from "ColumnTitle_"n, each kept when missing. The rows are painted
// again by the next refresh.
void LoadGridLayout(const IniFile& Ini, TLiveGrid& Grid, int32_t& LiveSectionsDigits, int32_t& ReportsDigits);

// ---- Rows ------------------------------------------------------------------

// What one refresh works out before its rows: the P1 car and lap, P6, the
// times it compares with. MakeLiveRowContext reads the view and the live
// session.
struct TLiveRowContext {
  const TModelView* Model = nullptr;
  const TLiveSectionsOptions* Options = nullptr;
  const TCompetitorInfo* P1Best = nullptr;  // P1 of the projection markers ("**", "+")
  TLapTimes P1Lap;                          // its best lap, when it has section times
  const TCompetitorInfo* P1 = nullptr;      // slot 1 of the view scoreboard ("± P1")
  const TCompetitorInfo* P6 = nullptr;      // slot 6 ("± P6"); null with fewer than 7 slots
  int64_t ElapsedMs = 0;                    // the view session's elapsed time in time units
  int32_t TimeFactor = 1;
  int32_t Decimals = 4;
};
TLiveRowContext MakeLiveRowContext(const TModelView& Model, const TLiveSectionsOptions& Options);

// RefreshLiveSectionsRow: a row call (Section empty) or a section call.
// Row below 1 takes the car's rank; nothing when both are below 1. The car
// is only read.
void RefreshLiveSectionsRow(TLiveGrid& Grid, const TCompetitorInfo& Car, std::string_view Section, int32_t Row,
                            const TLiveRowContext& Context);

// ---- Painting --------------------------------------------------------------

// What the painter reads besides the cell.
struct TLivePaintInput {
  const IGridCells* Cells = nullptr;  // for the column title and width
  int32_t Col = 0;
  int32_t Row = 0;
  std::string_view Text;
  std::string_view CarNumber;  // empty for a title cell
  bool InView = true;          // the cell lies in the visible part of the grid
  bool FlashOn = false;        // the pit flash phase (alternates every display tick)
  TColor FlashColor = 0x000000FF;
  TColor DefaultCarColor = 0;
  // What a repaint works out once for all its cells; left as they are, the
  // painter works them out itself: the column's title, the row car's place
  // in the team list (TeamListPlace) and its index in the live list
  // (FindCompetitor, -1 none).
  const std::string* Title = nullptr;
  int32_t TeamPlace = -1;  // -1: not worked out
  int32_t CarIndex = -2;   // -2: not worked out
  // What the refresh copied of the model (the grid's Looks): with it the
  // painter reads nothing of the model; without it, it reads the live list,
  // the class colours, the live session and TeamCarInfo (under the lock).
  const TLivePaintFacts* Facts = nullptr;
};
// The look of a live sections cell (Draw false: not painted).
TGridCellStyle PaintLiveSectionsCell(const TLivePaintInput& In, const TGridPaintSettings& S);
// The painter's facts of the grid's rows, read from the view: Refresh ends
// with it.
void CopyLivePaintFacts(const TModelView& Model, TLiveGrid& Grid);

// ---- Fastest splits --------------------------------------------------------

// SetupFastestSplitsColumns: the columns, widths, titles and labels of the
// eight rows, from the live sections grid.
void SetupFastestSplitsColumns(TTextGrid& Splits, const TLiveGrid& Live, const TLiveSectionsOptions& Options);

// The values of one column (rows 1 to 7).
struct TSplitsValues {
  int32_t l = 0, m = 0, p = 0, q = 0;  // optimal and best-lap references, the team car's
  double L = 0;                        // length in miles
  int32_t d = 0, e = 0;                // the team car's ranks of rows 3 and 6
  int32_t t = 0, u = 0;                // its total differences for the loss shares
  int32_t v = 0;                       // the live value of row 7
};
void FillFastestSplitsRow(TTextGrid& Splits, const TLiveGrid& Live, int32_t Col, const TSplitsValues& V, bool Speed,
                          const TLiveSectionsOptions& Options);

// RefreshFastestSplitsGrid: rows 1 to 7 of every column, from the team
// car's copy (TeamCar, refreshed after each drain), the live car it stands
// for (its laps) and the references.
void RefreshFastestSplitsGrid(const TModelView& Model, TTextGrid& Splits, const TLiveGrid& Live,
                              const TLiveSectionsOptions& Options);

// The live sections tab's refresh: the rows of the live sections grid in
// the chosen car order, then the fastest splits grid. Returns true when
// "Show All Cars" must be checked (no row was filled and there is no team
// car). Error is set to "Error updateFastestSplits" when the fastest splits
// refresh failed.
bool Refresh(const TModelView& Model, TLiveGrid& Live, TTextGrid& Splits, const TLiveSectionsOptions& Options,
             std::string* Error = nullptr);

// The double click on the fastest splits grid. On the "Name" labels (column
// 2) row 1 recomputes the best sections, a row above 1 every section time;
// the message to show is returned.
std::string RecomputeOptimalLaps(int32_t Row);
// The minimum time prompt of a section column (column above 3, row above 0);
// none when the title names no section with a minimum time.
struct TMinimumTimePrompt {
  size_t Entry = 0;
  std::string Caption;  // "Set Section Minimum Time for:" + the section
  std::string Prompt;   // "Minimum Section Time for " + the title
  std::string Preset;   // the current minimum in seconds
};
std::optional<TMinimumTimePrompt> MinimumTimePrompt(const TTextGrid& Splits, int32_t Col, int32_t Row);
// Stores the answer (seconds, DecimalSeparator the program's) and runs the
// lap validity check. False, changing nothing, when it is not a number.
bool ApplyMinimumTime(const TMinimumTimePrompt& Prompt, std::string_view Answer, char DecimalSeparator = '.');

// The rows of the fastest splits grid (8 rows) that are hidden: the team
// car rows without team cars or when hidden, the delta rank rows, and the
// live team row unless a team car list or an oval's qualifying shows it.
struct TSplitsRowOptions {
  bool HideTeamCar = false, HideDeltaRank = false, HideTeamLive = false;
  bool TeamCarsEmpty = false, OvalTrack = false;
  std::string RunType;
};
std::vector<int> HiddenFastestSplitsRows(const TSplitsRowOptions& O);
