#pragma once
// The line chart without widgets: the crossing order of every timing line,
// lap slot after lap slot (LineCrossingOrder of the session model, which
// only the line chart writes), filled from the session database's
// LineCrossingLog rows in IDX order, and what the window shows of it: the
// cells (each keeps its car beside its marked text), the slot labels, the
// line names, the index rows, the looks and the details panel.
//
// The store writes the model (LineCrossingOrder, the cars' cursors, the
// session's read position): the caller holds FeedBufferLock around every
// call that writes, and writes the grid after it (only the changed columns,
// TakeChangedColumns).
//
//   TLineChartStore Store;
//   {
//     std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
//     Store.ReadCrossings(*SessionDatabase);
//   }
//   for (int32_t Col : Store.TakeChangedColumns()) ...

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/Colors.h"

class DbDatabase;
struct TLineCrossings;
struct TCrossingInfo;

// One LineCrossingLog row as the placement takes it (LeaderLap -1: unknown).
struct TCrossingRow {
  std::string TimeLine, Number;
  int64_t ElapsedTime = 0;
  int32_t Lap = 0;
  std::string TrackStatus, CrossingStatus;
  int64_t TOD = 0;
  int32_t LeaderLap = -1;
};

// A cell of the chart: the crossing's car and the marked text.
struct TLineChartCell {
  std::string Text;  // number + "U"/"Y"/"R"/"K" + "P" + "-" (lapped, races)
  std::string Car;
  char Flag = 0;     // 'U', 'Y', 'R', 'K' or 0
  bool Pit = false;
  bool Lapped = false;
};

// The line name as the chart counts it: a leading "P" (a pit control line,
// "P1") counts at its track line ("T1"); nothing else of the name changes.
std::string LineChartLineName(const std::string& Name);

// The query of the rows after the read position (bound as ?1).
const char* LineCrossingQueryText();

class TLineChartStore {
 public:
  // The clock of the slot stamps (days); by default the system's time.
  std::function<double()> Now;

  // ---- Model side (FeedBufferLock held) ----------------------------------------
  // The session clear: the store emptied, MaxElapsed and the read position -1.
  void ResetCrossings();
  // "Refresh": the store emptied, every car's cursor 0, the read position 0,
  // so that the next read takes every row.
  void StartOver();
  // Reads the rows of LineCrossingLog past the read position and places
  // each. Nothing in a race until its leader is known; false when the query
  // could not be opened (nothing read, no message). When the track's timing
  // lines changed since the store was filled (the feed defines them as the
  // session goes), every slot's columns would name other lines: the store
  // starts over and reads every row again (TakeStartedOver tells the window
  // to empty its grid).
  bool ReadCrossings(DbDatabase& Database);
  // Places one crossing (a row of the log).
  void AddCrossing(const TCrossingRow& Row);
  // Appends a lap slot when Stamp is later than the newest slot's.
  void UpdateIndexGrid(double Stamp);

  // ---- What the window shows ----------------------------------------------------
  int32_t Lines() const;      // L, the track's timing lines
  int32_t Slots() const;
  int32_t ColumnCount() const;  // Slots * L + 1 (L without slots)
  int32_t MaxCrossings() const;  // the longest line list of any slot
  // Columns whose cells changed since the last call (the slots' label and
  // line-name rows with them).
  std::set<int32_t> TakeChangedColumns();
  // The column's cell of crossing row Row (Row >= 2); empty outside.
  TLineChartCell Cell(int32_t Col, int32_t Row) const;
  // Row 0 of the slot's block: lap + " L (" + TOD + ")" of its first
  // crossing at the control line (the line a lap starts at; the track's
  // first line may be a pit line); "" before it.
  std::string SlotLabel(int32_t Slot) const;
  // Row 1: the line's name (as the track names it).
  std::string LineName(int32_t Col) const;
  // A column left out of sight: a line added by name only, a pit line, a
  // blank name.
  bool HiddenColumn(int32_t Col) const;
  // The index grid's row of a slot: the lap padded to 3 and "hh:mm:ss".
  std::vector<std::string> IndexRow(int32_t Slot) const;
  // The crossings of the column's slot and line (null outside the store).
  const TLineCrossings* LineOf(int32_t Col) const;
  // The first column of the first slot whose control line starts at Lap or
  // later (the column past the last slot when none).
  int32_t ColumnOfLap(int32_t Lap) const;
  // Text the window's caption takes ("Lap Leader", "Error labeling top
  // row."); emptied when taken.
  std::string TakeCaption();
  bool TakeStartedOver() { return std::exchange(FStartedOver, false); }

  int64_t MaxElapsed = -1;
  double LastSlotTime = 0;
  std::string PreviousTrackStatus;
  std::string RaceLeader;
  // Each slot's creation stamp, beside the store.
  std::vector<double> Created;

 private:
  void AddSlot();
  void Changed(int32_t Slot, int32_t Line);
  std::set<int32_t> FChanged;
  std::string FCaption;
  std::vector<std::string> FLineNames;  // the track's lines the store was filled with
  bool FStartedOver = false;
};

// ---- Looks ------------------------------------------------------------------------

struct TLineChartPaint {
  TColor TitleColor = 0x00C0C0C0;
  TColor ShadeColor = 0x00C0C0C0;
  TColor WindowColor = 0x00FFFFFF;
  TColor HighlightColor = 0x0000A5FF;
  std::string TeamCars;
  std::string HighlightCar;
  std::string ControlLine;  // the track's control line
  bool UseClassColors = false;
};

struct TLineChartLook {
  TColor Background = 0x00FFFFFF;
  TColor TextColor = 0;
  bool Bold = false;
  bool Centred = false;
  bool BlueFrame = false;
  std::string Text;
};

// Row 1: the line name on its first crossing's flag colour; "SF" as "S/F" in bold.
TLineChartLook LineChartNameLook(const TLineChartPaint& P, const std::string& Name, const std::string& FirstFlag);
// Rows >= 2. ClassColor: the car's class colour when known (null: unknown).
TLineChartLook LineChartCellLook(const TLineChartPaint& P, int32_t Row, const std::string& LineName,
                                 const TLineChartCell& Cell, const TColor* ClassColor);
// The index grid's lap row colour by the leader's flag of that lap ("G"
// lime, "Y" yellow, "U" aqua); Other when none.
TColor LineChartIndexColor(const std::string& LeaderFlag, TColor Other);

// ---- Details panel --------------------------------------------------------------

struct TLineChartDetails {
  bool KeepCar = false;  // the car is unknown: its number and driver stay as they were
  std::string Nr, Driver, Lap, ElapsedTime, TOD, CarInFront, GapBehind, CarBehind, GapLead;
};
// The details of the crossing in (Col, Row >= 2) of the store; the caller
// holds FeedBufferLock.
TLineChartDetails LineChartDetails(const TLineChartStore& Store, int32_t Col, int32_t Row);
