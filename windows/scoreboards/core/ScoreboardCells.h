#pragma once
// What a scoreboard shows, as plain functions of its table's values, the
// viewed session and the board's options: the text of each cell, which grid
// row each table row goes to, the flag picture and the session panel's
// values and captions. The window only copies these into its widgets.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/db/DbValue.h"

struct TSessionInfo;
class TResultTable;
class TModelView;

// What a cell's text depends on besides its value.
struct TScoreboardCellContext {
  int Decimals = 3;          // TSessionInfo.Decimals
  double TimeFactor = 1;     // TSessionInfo.TimeFactor
  double TrackLength = 0;    // miles
  bool Metric = false;
  bool ShowMinutes = false;  // the main window's "m:ss.nnn"
  bool ShowAsSpeed = false;  // "ShowAsSpeed": "Proj." and "Optimal" as speeds
  bool GainedPlaces = false; // the row's car moved up (the "P" marker)
};
TScoreboardCellContext ScoreboardCellContext(const TSessionInfo& Session, bool ShowMinutes, bool ShowAsSpeed);

// The text of a cell keyed Key ("LD" reads "LapsDown") holding Value:
// nullopt when the key is no table field (the drawing handles it, "POS"),
// "" for a null value.
std::optional<std::string> FormatFieldCell(const std::string& Key, const DbValue& Value,
                                           const TScoreboardCellContext& Context);
// A time in the table's units as a cell text ("" for 0 and no time).
std::string ScoreboardTimeText(int64_t Value, const TScoreboardCellContext& Context);

// ---- The grid fill --------------------------------------------------------------

struct TScoreboardFillOptions {
  int TopRow = 0;                  // "Top Row": above 0 the first position shown
  bool ExcludeOtherClasses = false;
  std::string TeamClass;           // the team car's class name
  bool TwoGrids = false;           // the two-grid layout is showing
  bool RowByPosition = false;      // Auto Display Mode in a road-course "INDY" qualifying
  int VisibleRows = 0;             // body rows the first grid can show (two-grid row count)
  int OrderLength = 0;             // the length of the viewed order, slot 0 included
  bool ShowMinutes = false;
  bool ShowAsSpeed = false;
};

// The text of both grids: row 0 keeps the column keys the caller gave; a
// cell of a filled row that the fill did not write is std::nullopt (left to
// the drawing, "POS"); every cell of a body row no table row filled is "".
struct TScoreboardGridText {
  int RowCount = 2;
  std::vector<std::string> Keys;
  std::vector<std::vector<std::optional<std::string>>> Rows;  // [row][column]; Rows[0] unused
};

// The rows the grids get: two-grid layout (L + 1) / 2 + 1 (at least 2, the
// visible count + 1 when it does not fit), else L + 1 (at least 2); with a
// Top Row the visible count + 1.
int ScoreboardRowCount(const TScoreboardFillOptions& Options, bool SecondGrid);
// Where the row with record number Record (1-based in the filtered order)
// goes: the grid (0 or 1) and its row, or nullopt when it is not shown.
struct TScoreboardPlace {
  int Grid = 0;
  int Row = 0;
};
std::optional<TScoreboardPlace> ScoreboardPlace(int Record, int FirstGridRows, bool TwoGrids);

// The fill over the table in its current index order, under the view's
// guard (the "P" marker reads the car found by the row's number). Rows with
// "P" below the Top Row and, with "Exclude Other Classes", rows of another
// class than the team car's are passed over; the table is not changed. A
// body row no table row goes to is emptied.
void FillScoreboardGrids(TResultTable& Table, const TModelView& View, const TScoreboardFillOptions& Options,
                         TScoreboardGridText& First, TScoreboardGridText& Second);

// ---- Flag and session panel -----------------------------------------------------

enum class TScoreboardFlag { Unflagged, Green, Yellow, Red, White, Checker };
// The picture of a track status: its first letter; an empty status counts as "U".
TScoreboardFlag ScoreboardFlagOf(const std::string& TrackStatus);
// The picture's file under the data folder's images folder ("flag_green.png").
const char* ScoreboardFlagFile(TScoreboardFlag Flag);

struct TScoreboardPanel {
  TScoreboardFlag Flag = TScoreboardFlag::Unflagged;
  std::string Session, SessionTime, TimeToGo, GreenTime, YellowTime, YellowPeriods, TimeOfDay, TotalLaps;
  std::string TimeToGoCaption = "Time To Go", GreenCaption = "Green Time", YellowCaption = "Yellow Time";
  bool TotalLapsVisible = true;
  bool StripLayout = false;  // a road-course "INDY" qualifying lays the panel out as a strip
};
// The panel from the viewed session (values) and the live one (layout and
// captions), on an oval or not.
TScoreboardPanel ScoreboardPanelValues(const TSessionInfo& Viewed, const TSessionInfo& Live, bool Oval);
