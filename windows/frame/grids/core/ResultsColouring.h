#pragma once
// How a cell of the main window's three data grids looks (the results grid,
// the live sections grid and the fastest splits grid): one pure function of
// the grid's texts, the cell, the user's colour settings and the view model,
// giving the background, the text colour, the font change, the alignment,
// the text with its marker characters removed and the border line. The
// grid's delegate paints what it gives; tests read it without a screen.
//
// Results grid texts carry markers that renderers put in to ask for colours
// ("-", "+", "*" before a position, "**" / "*" session and personal bests, a
// flag letter before a car number or in a section time ...); the look's Text
// is the cell text without them.
//
// What the look reads of the model (the row's car, the session's clock and
// thresholds, the track's sections, the team car's differences, the heat
// map's references) comes from a TGridPaintFacts the window's refresh copied
// (CopyGridPaintFacts), so a repaint reads only the grid and the facts.
// Without facts the look copies them itself for its cell: the caller then
// holds FeedBufferLock.

#include <cstdint>
#include <string>
#include <string_view>

#include <optional>
#include <unordered_map>
#include <vector>

#include "common/Colors.h"
#include "model/HeatMapRecords.h"
#include "model/LapRecords.h"
#include "platform/export/GridText.h"

enum class TPaintGrid { Results, LiveSections, FastestSplits };

enum class TCellTextAlign { Left, Center, Right };

// The colour settings and the menu options the looks read.
struct TGridPaintSettings {
  // "Colors"
  TColor TitleColor = 0x00C0C0C0;
  TColor ShadedColor = 0x00C0C0C0;
  TColor TeamCarColor = 0x0000A5FF;
  TColor HighlightColor = 0x0000A5FF;
  TColor LappedCarColor = 0x00C0C0C0;
  TColor SessionBestColor = 0x00800080;
  TColor PersonalBestColor = 0x0000FF00;
  TColor DeltaR1Color = 0x000000FF;
  TColor DeltaR2Color = 0x000045FF;
  TColor DeltaR3Color = 0x0000A5FF;
  TColor DeltaRColor = 0x00CBC0FF;
  TColor DeltaGColor = 0x00008000;
  TColor WarnColor = 0x0000A5FF;
  TColor AlertColor = 0x000000FF;
  TColor PitColor = 0x00FF0000;            // the track map's pit colour ("LTR")
  TColor AlternateTireColor = 0x000000FF;  // the track map's alternate tyre colour ("Tire")
  // The grid's own colour and its font's colour; the main window's colour.
  TColor GridColor = clWindow;
  TColor GridFontColor = clWindowText;
  TColor WindowColor = clBtnFace;
  int32_t RowsToShade = 1;
  std::string TeamCars;  // "7,12": the team car, then the highlighted cars
  int32_t TeamGrowFont = 0;
  bool TeamBoldFont = false;
  double HoldTime = 5000;
  double FuelCapacity = 18.5;
  // Options of the main window.
  bool ShadeRows = false;                 // "Shade Rows"
  bool CarColorRows = false;              // "Car Color Rows"
  bool GridBorders = false;               // "Grid borders"
  bool HeatMap = false;                   // "Heat Map"
  bool UseAlternateSectionNames = false;  // "Use Alternate Section Names"
  bool ExcludeOtherClasses = false;       // "Exclude Other Classes"
  bool VsBestSplits = false;              // "Delta vs BestSplits"
  bool VsBestLap = false;                 // "Delta vs Best Lap"
  bool VsP1Lap = false;                   // "Delta vs P1 Lap"
  bool VsSessionOptimal = false;          // "vs Session Optimal"
};

// What a row's look reads of its car: the view list's car at the index of
// the live car with the row's number, and that live car's fuel capacity and
// heat-map shares.
struct TPaintCar {
  TColor ClassColor = 0;
  TColor CarColor = 0;
  TColor PenColor = 0;
  std::string Status;
  int64_t ElapsedTime = 0;
  int64_t LapTime = 0;
  bool Live = false;  // the index is one of the live list too
  double FuelCapacity = 0;
  // Per section, the share (percent) by which the live car's best lap and
  // its optimal lap section beat the reference's; none where it has none.
  std::vector<std::optional<double>> HeatBestLap, HeatBestSectors;
};

class TModelView;

// What the looks of a grid read of the model, copied by its refresh.
struct TGridPaintFacts {
  double NowUnits = 0;        // the view session's elapsed time in time units
  int64_t DefaultLapTime = 0;  // the session's green average lap
  double AlertThreshold = 0, WarningThreshold = 0;
  bool IndyOvalQualifying = false;  // an INDY oval qualifying session with a session code
  std::vector<std::string> SectionNames, SectionAliases;  // the track's sections
  bool HeatReference = false;  // the overall leader has a record to compare with
  // The team car's difference records (the fastest splits grid).
  TLapTimes TeamBestSectorsClassDelta, TeamBestSectorsDelta, TeamBestLapDelta;
  ArrayOfHeatMap HeatMap;
  std::unordered_map<std::string, TPaintCar> Cars;  // by the number the grid shows
  // The track's section with that name (FindSection's rule); -1 none.
  int32_t FindSection(std::string_view Name) const;
};

// Copies the facts for every car whose number the grid's "Nr" column shows
// (Row >= 1: that row's car only; Row 0: no car, for a title cell). Reads the view: the caller holds
// FeedBufferLock (the view comes from a TModelReadGuard).
TGridPaintFacts CopyGridPaintFacts(const TModelView& Model, const IGridCells& Cells, const TGridPaintSettings& S,
                                   int32_t Row = -1);

// The cell as the grid hands it to the painter. Rectangles are in the grid's
// coordinates: a cell scrolled out of view has Left or Top below 0.
struct TGridCellInput {
  TPaintGrid Grid = TPaintGrid::Results;
  const IGridCells* Cells = nullptr;  // the painted grid (row 0 the titles)
  // The live sections grid, whose titles the fastest splits grid's row 7
  // follows; nullptr when none.
  const IGridCells* LiveSections = nullptr;
  int32_t Col = 0;
  int32_t Row = 0;
  int32_t Left = 0, Top = 1, Right = 64, Bottom = 24;
  int32_t RowHeight = 24;       // the grid's height of the row
  bool DefaultDrawing = false;  // the grid also draws its cells itself
  // What the refresh copied of the model; nullptr: the look copies it for
  // this cell (under the caller's FeedBufferLock).
  const TGridPaintFacts* Facts = nullptr;
};

struct TGridCellStyle {
  bool Draw = true;  // false: the guard leaves the cell unpainted
  TColor Background = clWindow;
  TColor TextColor = clWindowText;  // after the contrast rule, where a rule asks for it
  int32_t FontGrow = 0;             // points added to the grid's font
  bool Bold = false;
  bool Italic = false;
  TCellTextAlign Align = TCellTextAlign::Right;
  std::string Text;           // what is drawn: the cell text without markers
  bool RightBorder = false;   // a silver line down the cell's right edge
  bool WidenToTitle = false;  // the column must be at least as wide as Text
  int32_t LeftShift = 0;      // pixels the rectangle's left edge moved left
};

// The look of one cell. Never throws: a failure inside the rules leaves the
// cell unpainted and sets Error to the "DrawCell error: " caption of the
// grid named GridName (the caller writes it to the caption and the log).
TGridCellStyle ColorizeGridCell(const TGridCellInput& In, const TGridPaintSettings& S, std::string_view GridName,
                                std::string* Error = nullptr);

// The row's car number as a results grid's "Nr" cell holds it: the text
// without its first "K" and then its first "C", trimmed.
std::string CarNumberOfCell(std::string_view Text);

// The first column titled "Nr" (without regard to case), else 2.
int32_t NumberColumn(const IGridCells& Cells);
// The first column with that title (without regard to case); -1 when none.
int32_t FindColumn(const IGridCells& Cells, std::string_view Title);

// Team list test: 0 not listed, 1 the team car (first entry), 2 a
// highlighted car.
int32_t TeamListPlace(std::string_view TeamCars, std::string_view Number);

// The row of the delta colour scale that a difference of Percent falls in.
size_t HeatMapRow(const ArrayOfHeatMap& Rows, double Percent);
