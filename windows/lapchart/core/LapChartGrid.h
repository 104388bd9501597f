#pragma once
// The lap chart without widgets: the running order at the end of every lap
// as cells (each cell keeps its car beside its text, so painting, the
// details panel and clicks never read a number back out of a marked text),
// the cells' looks and the details panel's texts.
//
//   TLapChart Chart;
//   std::vector<int32_t> Changed;
//   {
//     std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
//     Changed = UpdateLapChart(Chart, Filter);  // writes LiveSession.LeaderLap
//   }
//   // the window writes the columns of the changed laps

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/Colors.h"

struct TLapInfo;
struct TLapTimes;

// One cell of the chart: the car that held the row's place at the end of
// the column's lap, and the marked text shown for it.
struct TLapChartCell {
  std::string Text;     // number + flag marker + "P" + "-"; "" when the car has no such lap
  std::string Car;      // the car's number, "" for an empty cell
  int32_t Elapsed = 0;  // the running order entry's elapsed time at the end of the lap
  int32_t Index = -1;   // the car's index in the live list (kept to find it again quickly)
};

// The marked text of a car in the order of lap k: its number, "Y", "R" or
// "K" (for "K" or "C") by the entry's flag, "P" when its lap record's status
// is other than "T", "-" when it is a lap or more down on its class leader.
// Empty when the car has no lap record k (Lap null).
std::string LapChartCellText(const std::string& Number, const std::string& TrackStatus, const TLapTimes* Lap);

// Which cars the chart shows.
struct TLapChartFilter {
  // "Exclude Other Classes": only the team car's class (exact text).
  bool ExcludeOtherClasses = false;
  std::string TeamClassName;
  // The "Classes" sub-menu decides (it is visible, the class list is not
  // empty and it holds at least two items): a car is shown when its class
  // has a checked item.
  bool ByClassMenu = false;
  std::function<bool(const std::string& ClassName)> ClassChecked;
};

struct TLapChart {
  bool Race = false;        // a race session: anything else shows nothing
  int32_t LeaderLap = 0;    // the leader's lap in progress; columns k = 0 .. LeaderLap
  std::string SessionCode;  // for the floating caption
  double ElapsedSeconds = 0;
  // Per lap k (column k + 1), the shown cars in row order (row r is entry
  // r - 1); a lap whose order is not known yet has none.
  std::vector<std::vector<TLapChartCell>> Laps;
  int32_t Rows() const;  // the most rows of any lap
  const TLapChartCell* At(int32_t Col, int32_t Row) const;

  // What the last update read of the model (its read point, each car's lap
  // list and class, the filter's choice by class, and per car and lap what
  // a cell shows of the lap), so that the next one reads again only the
  // laps whose order changed or where a car's lap now shows otherwise.
  struct TMarks {
    uint64_t Point = 0;
    std::vector<uint64_t> Ids;
    std::vector<size_t> Sizes;
    std::vector<std::string> Numbers, Classes;
    std::vector<char> Shown;  // by car
    std::vector<std::vector<uint8_t>> Cells;  // by car, by lap: LapChartCellMarks
  } Marks;
};

// What a cell shows of a car's lap beside its number and flag: a bit for
// a lap other than a track lap ("P"), one for a lap behind the class
// leader ("-").
uint8_t LapChartCellMarks(const TLapTimes& Lap);

// The chart of the live model; the caller holds FeedBufferLock. In a race
// the session's LeaderLap becomes the laps of the car in position 1 plus
// one (when the position order has one).
TLapChart BuildLapChart(const TLapChartFilter& Filter);
// The same, brought up to date in place from the chart built last: only the
// laps whose order, or a lap of one of whose cars, changed since are read
// again (every lap when the cars, their classes or the filter's choice
// changed; a lap written again with what its cell shows unchanged, a
// section time of a lap under way, reads nothing); only cells that differ are written, and the laps (k) whose cells
// changed are returned, so that the window writes only those columns.
std::vector<int32_t> UpdateLapChart(TLapChart& Chart, const TLapChartFilter& Filter);

// Caption of the window: docked "Lap Chart"; floating with the session code
// and the elapsed time; outside races "Lap Chart only valid for Race
// Sessions" when floating and nothing (keep) when docked.
std::string LapChartCaption(const TLapChart& Chart, bool Floating, const std::string& Current);

// ---- Looks --------------------------------------------------------------------

struct TLapChartPaint {
  TColor TitleColor = 0x00C0C0C0;
  TColor ShadeColor = 0x00C0C0C0;
  TColor WindowColor = 0x00FFFFFF;
  TColor HighlightColor = 0x0000A5FF;
  TColor TeamCarColor = 0x0000A5FF;
  TColor PitColor = 0x00FF0000;
  TColor DefaultCarColor = 0x8000;
  int32_t RowsToShade = 1;
  std::string TeamCars;       // "7,12"
  std::string TeamCarNumber;  // the team car's number
  std::string HighlightCar;
  bool UseClassColors = false;
  bool CarColors = false;
  bool HighlightTeamCars = false;
};

// What the look reads of the cell's car (Known false: not in the live list).
struct TLapChartCar {
  bool Known = false;
  TColor ClassColor = 0;
  TColor CarColor = 0;
};

struct TLapChartLook {
  TColor Background = 0x00FFFFFF;
  TColor TextColor = 0;
  bool Bold = false;
  bool Centred = false;     // titles; data cells are right-aligned, 5 pixels in
  bool TopLine = false;     // a black line, 2 pixels, along the top
  bool PitFrame = false;    // a frame in the pit colour
  TColor FrameColor = 0;
  std::string Text;         // what is drawn: the number without markers
};

// Whether the number is one of the comma-separated list.
bool InCarList(const std::string& List, const std::string& Number);

// Row 0 (titles) and the data cells; column 0 keeps the grid's own look.
TLapChartLook LapChartTitleLook(const TLapChartPaint& P, const std::string& Text);
TLapChartLook LapChartCellLook(const TLapChartPaint& P, int32_t Row, const TLapChartCell& Cell,
                               const TLapChartCar& Car);

// ---- Details panel --------------------------------------------------------------

struct TLapChartDetails {
  bool Keep = false;  // the car is not in the live list: the panel stays as it was
  std::string Nr, Driver, Lap, ElapsedTime, LapTime, Leader, BehindLeader, CarInFront, GapBehind;
};

// The selected data cell (Col >= 1, Row >= 1) of the chart; the car in
// front is the one shown a row above. The caller holds FeedBufferLock.
TLapChartDetails LapChartDetails(const TLapChart& Chart, int32_t Col, int32_t Row);
