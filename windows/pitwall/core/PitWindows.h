#pragma once
// The pit windows without widgets: per car of the running order its stops
// and pit-lane times, the fuel left, the last lap of its fuel window and the
// stops still required (a table), and the chart's elements as data: one
// request per stint, stop, current lap and fuel window, drawn by the view
// against a lap scale. The fuel bookkeeping commands rewrite the live cars'
// per-lap fuel counters.
//
//   TOrderTextGrid Grid;
//   TPitWindows W(Grid, Prompts);
//   W.DrawPitStopTitles();
//   W.UpdatePitStops();          // every 500 ms while shown
//   for (const TPitWindowRequest& R : W.Chart().Requests) ...
//
// The pass holds FeedBufferLock for its span and writes only the view cars'
// fuel values, planned pit laps and GreenFlagStops. The commands take the
// lock for their changes and never while a box is open. Times are in ms of
// the session's time units; fuel in US gallons, economy in mpg, length in
// miles.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "common/Colors.h"
#include "model/CompetitorRecords.h"
#include "windows/pitwall/core/FuelEconomy.h"
#include "windows/pitwall/core/RunningOrder.h"

class IUserPrompts;

// One chart element in the band of a table row: a window (StartLap >= 0,
// EndLap > 0), a stint ending at a stop (StartLap >= 0, EndLap < 0) and/or a
// current-lap marker (CurrentLap >= 0).
struct TPitWindowRequest {
  int32_t Y = 0;
  int32_t h = 0;
  std::string RegNr;
  int32_t StartLap = 0;
  int32_t EndLap = 0;
  int32_t CurrentLap = 0;
  bool refuel = false;
  int32_t stintlength = 0;
  std::string tiretype;
  bool operator==(const TPitWindowRequest&) const = default;
};

// ---- Lap scale ------------------------------------------------------------

struct TLapScaleInput {
  bool Zoom = false;
  double LapsPerTank = 0;  // t of the team car
  int32_t TeamLaps = 0;
  int32_t LeaderLap = 0;    // the session's
  int32_t LapsToGo = 0;     // the session's estimate of the laps still to go
  int32_t SessionLaps = 0;  // scheduled laps
  bool Race = false;
  bool DrawAllPitStops = true;
  bool DrawTireType = false;
  bool HasLeader = false;  // slot 1 names a car of the view
  int32_t LeaderLaps = 0;  // that car's completed laps
  int32_t ChartWidth = 0;
};

struct TLapScale {
  int32_t F = 0;
  int32_t L = 0;
  double u = 0;      // pixels per lap
  int32_t Step = 1;  // label step (background only)
};

// The elements' scale and the background's (their rules differ on the
// first lap, the race's end test and the span).
TLapScale ElementLapScale(const TLapScaleInput& In);
TLapScale BackgroundLapScale(const TLapScaleInput& In, int ZeroesWidth);
int32_t LapX(const TLapScale& S, double Lap);

// ---- Chart data -----------------------------------------------------------

// Hatch styles of driver-hatched stints, in driver order.
enum class TPitHatch { Solid, FDiagonal, DiagCross, BDiagonal, Cross, Vertical, Horizontal, Clear };

struct TPitBackground {
  TLapScale Scale;
  TColor FormColor = clWindow;
  struct TStripe {
    int32_t Top = 0;
    int32_t Height = 0;
    TColor Color = 0;
  };
  std::vector<TStripe> Stripes;
  std::vector<int32_t> YellowLaps;  // laps drawn yellow in the header strip (race, F = 0)
};

// What an element's drawing needs of its car, copied by the pass.
struct TPitCarFacts {
  TColor CarColor = 0;
  bool OwnColor = false;  // a colour of its own (or an outline)
  std::string Status;
  int32_t Laps = 0;
  int32_t ProjectedLaps = 0;
  std::vector<int32_t> DriverOfLap;  // per lap, the index of its driver in the car's list
};

// The look of one element, worked out from a request.
struct TPitElementLook {
  bool Drawn = false;
  TColor Pen = 0;   // black, or silver on a dark form
  TColor Font = 0;  // black, or white on a dark form
  // Window.
  bool Window = false;
  int32_t WinX1 = 0, WinX2 = 0;
  TColor WinBrush = 0;
  bool WinLabelsInside = true;  // else left and right of a narrow bar (x2 - x1 is compared by the painter)
  // Stint.
  bool Stint = false;
  int32_t StintX1 = 0, StintX2 = 0;
  bool TireBar = false;
  TColor TireBrush = 0, TireFont = 0;
  bool DriverBar = false;
  TPitHatch Hatch = TPitHatch::Solid;
  TColor StintBrush = 0;
  TColor StintLabelFont = 0;  // of the " <-n-> " text
  bool StintLabel = false;
  bool StopCircle = false;
  int32_t StopX = 0;
  TColor StopFont = 0;
  std::string StopText;
  // Current-lap marker.
  bool Marker = false;
  int32_t MarkerX = 0;
  TColor MarkerBrush = 0;
  TColor MarkerFont = 0;
  bool MarkerText = false;
  bool Projected = false;
  int32_t ProjectedX = 0;
};

struct TPitChart {
  TPitBackground Background;
  TLapScale Scale;  // the elements'
  int32_t rh = 16;  // circle diameter: the table's default row height
  std::vector<TPitWindowRequest> Requests;
  std::vector<TPitElementLook> Looks;  // one per request
};

// ---- Table cells ----------------------------------------------------------

struct TPitCellPaint {
  std::vector<std::string> Titles;
  std::string TeamCarList;
  TColor Title = 0x00C0C0C0;
  TColor Shaded = 0x00C0C0C0;
  TColor TeamCarColor = 0x0000A5FF;
  TColor HighlightColor = 0x0000A5FF;
  TColor TableColor = 0xFFFFFF;
  TColor DefaultCarColor = 0x008000;
  int32_t RowsToShade = 1;
  int32_t GrowFont = 0;
  bool BoldFont = false;
  bool ShadeRows = true;
  bool CarColorRows = false;
  struct TCar {
    TColor CarColor = 0;
    TColor PenColor = 0;
    TColor ClassColor = clWindow;
    bool Marked = false;
  };
  std::map<std::string, TCar> Cars;  // by number, the cars shown
};

struct TPitCellLook {
  TColor Background = clWindow;
  TColor TextColor = 0;
  std::string Text;
  TOrderAlign Alignment = TOrderAlign::Center;
  int Indent = 0;
  bool Bold = false;
  bool Italic = false;
  int32_t FontGrow = 0;
};

// A cell's number text reduced to the car number: trimmed, first "K" and
// first "C" removed.
std::string PitCellCarNumber(const std::string& Text);
TPitCellLook PitCellLook(const TPitCellPaint& Paint, const ITextGrid& Grid, int Col, int Row);

// ---- The window's core ----------------------------------------------------

class TPitWindows {
 public:
  struct THost {
    std::function<int(const std::string&)> TextWidth;
    std::function<int()> TextHeight;
    std::function<int(int Row)> RowTop;     // top of the row band on the chart (-1 when not shown)
    std::function<int(int Row)> RowHeight;  // its height
    std::function<int()> TopRow;            // first data row shown
    std::function<int()> TableHeight;
    std::function<int()> ChartWidth;
    std::function<int()> DefaultRowHeight;
    std::function<void(int)> SetDefaultRowHeight;
    std::function<TColor()> FormColor;
    std::function<TColor()> TeamCarColor;
    std::function<TColor()> HighlightColor;
    std::function<int32_t()> PitTimeDigits;
    std::function<void(const std::string& Item, bool Checked)> CheckChanged;
    // Opens the fuel page with its capacity field showing this text.
    std::function<void(const std::string& Capacity)> ShowFuelPage;
  };

  TPitWindows(ITextGrid& Grid, IUserPrompts& Prompts);

  THost Host;
  int32_t ActiveCol = -1;
  int32_t ActiveRow = -1;

  bool Checked(const std::string& Item) const;
  void SetChecked(const std::string& Item, bool On);
  // The menu's check items with their defaults (item name, caption, on).
  struct TMenuRow {
    const char* Name;
    const char* Caption;
    bool Default;
  };
  static const std::vector<TMenuRow>& MenuRows();

  std::vector<TRunningOrder::TClassItem> ClassItems;
  bool ClassesVisible = true;
  std::function<bool(const std::string& ItemName)> ClassItemDefault;
  void ppmPitStopsPopup();
  // "Show All Cars", "Exclude Other Classes", "All" and class items.
  void toggleMenuItem(const std::string& Item);

  void DrawPitStopTitles();
  void UpdatePitStops();
  bool Updating() const { return FUpdating; }
  const TPitChart& Chart() const { return FChart; }
  const TPitCellPaint& CellPaint() const { return FCells; }
  TPitElementLook ElementLook(const TPitWindowRequest& R) const;

  // The commands.
  void SetMinimumPitStopTime(bool FromMenu);
  void DeletePitStop();
  void mnuDeleteLastPitStopsClick();
  void RecalculatePitWindows();
  void setActiveCellFuelInCar(int Col, int Row, bool LeftButton);
  void SetFuelEconomy();

 private:
  int TextWidth(const std::string& S) const;
  int TextHeight() const;
  void UpdateRowHeight(int Rows);
  void Request(int Row, const std::string& RegNr, int32_t StartLap, int32_t EndLap, int32_t CurrentLap, bool Refuel,
               int32_t StintLength, const std::string& Tire);
  void Pass();
  void DrawBackground();
  TLapScaleInput ScaleInput() const;
  std::string ActiveNumber() const;
  int ColumnOf(const std::string& Title) const;

  ITextGrid& FGrid;
  IUserPrompts& FPrompts;
  std::map<std::string, bool> FChecks;
  bool FUpdating = false;
  TPitChart FChart;
  TPitCellPaint FCells;
  std::map<std::string, TPitCarFacts> FCars;
  TFuelEconomyFile FFuelFile;  // read for the cars without economy
};

// Rule S on one car: from lap a to its last lap, each lap's counter is the
// previous lap's plus a lap's fuel at the previous lap's flag.
void RunStintFuel(TCompetitorInfo& Car, int32_t From, double TrackLength);
// The stop refuelled: its lap is below 1, outside the lap list, or its
// lap's counter is 0.
bool StopRefuelled(const TCompetitorInfo& Car, const TSectionTimes& Stop);
