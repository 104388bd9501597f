#pragma once
// The best lap grid without widgets: its column layout, the width samples of
// its columns, the texts the filler writes from the table (with what the
// painter needs of each row's car: colours, the delta heat map), and the
// look of every cell. The window's grid shows what these give.
//
//   const TBestLapsLayout L = BestLapsLayout(Track, Checks, Program);
//   TBestLapsGrid G;
//   {
//     TModelReadGuard Guard;
//     G = FillBestLapsGrid(Table, L, Guard.View());
//   }
//   // G.Cells into the grid; the painter: BestLapsCellLook(...)

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/Colors.h"
#include "model/HeatMapRecords.h"
#include "windows/bestlaps/core/BestLapsTable.h"
#include "windows/frame/grids/core/ResultsColouring.h"

// The grid's titles (row 0; column 0 has none) and where each laid-out
// section's three columns begin.
struct TBestLapsLayout {
  std::vector<std::string> Titles;
  bool SectionColumns = false;  // at least two standard sections
  struct TSectionColumns {
    int32_t Column = 0;  // its name column; delta and rank follow
    int32_t Index = 0;   // in the track's list
  };
  std::vector<TSectionColumns> Sections;
};
TBestLapsLayout BestLapsLayout(const TBestLapsTrack& Track, const TBestLapsChecks& Checks,
                               const TBestLapsProgram& Program);
// Whether the titles no longer match "Delta %" (the columns are laid out anew).
bool DeltaTitlesStale(const std::vector<std::string>& Titles, bool DeltaPercentage);
// The width sample of every column ("" gives width 0): the window measures
// it in the grid's font and adds 4 pixels.
std::vector<std::string> BestLapsWidthSamples(const TBestLapsLayout& Layout, const TBestLapsTrack& Track,
                                              const TBestLapsChecks& Checks);

// What the painter knows of a row: its car as the filler found it in the
// live list, and the heat map's colour of each section name cell.
struct TBestLapsRowCar {
  bool Found = false;
  std::string Number;
  TColor ClassColor = 0;
  TColor CarColor = 0;
  TColor PenColor = 0;
  std::vector<std::optional<TColor>> Heat;  // by column
};

struct TBestLapsGrid {
  std::vector<std::vector<std::string>> Cells;  // the data rows, one text a column
  std::vector<TBestLapsRowCar> Cars;            // by data row
  bool RefreshNeeded = false;  // the track has a section the table lacks: rebuild with "Refresh"
  int32_t RowCount() const { return Cells.empty() ? 2 : static_cast<int32_t>(Cells.size()) + 1; }
};
// The filler: the shown rows of the table in its current order (best times
// between 0 and 10 hours, the team car's class under "Exclude Other
// Classes"), each cell's text by its column's title. Reads the model under
// the caller's FeedBufferLock (the session's decimals and factor, the cars'
// colours, the heat map's references); the painter reads only what it gives.
TBestLapsGrid FillBestLapsGrid(TBestLapsTable& Table, const TBestLapsLayout& Layout, const TModelView& Model,
                               const ArrayOfHeatMap& HeatMap, TColor DefaultCarColor);
// The heat map's colour of a car's section time C against the base B (both
// in seconds; C 0 for none).
TColor HeatColor(const ArrayOfHeatMap& HeatMap, double Base, double Car);

// The colours and settings the painter reads.
struct TBestLapsPaint {
  TColor TitleColor = 0x00C0C0C0;
  TColor ShadeColor = 0x00C0C0C0;
  TColor WindowColor = 0x00FFFFFF;
  int32_t RowsToShade = 1;
  std::string TeamCars;
  TColor TeamCarColor = 0x0000A5FF;
  TColor HighlightColor = 0x0000A5FF;
  int32_t TeamGrowFont = 0;
  bool TeamBoldFont = false;
  TColor SessionBestColor = 0x00800080;
  TColor DefaultCarColor = 0x00008000;
  bool CarColorRows = false;  // the window's "Car Color Rows"
  bool HeatMap = false;       // the window's "Heat Map β"
  bool UseAlternateSectionNames = false;
};

struct TBestLapsCellLook {
  bool DrawText = true;  // column 0 draws nothing
  TColor Background = 0x00FFFFFF;
  TColor TextColor = 0;
  TCellTextAlign Align = TCellTextAlign::Center;
  int32_t Indent = 0;  // pixels from the aligned edge
  int32_t FontGrow = 0;
  bool Bold = false;
  bool RightLine = false;  // a silver line down the right edge
  std::string Text;
};
// The look of a cell: Row 0 the titles (Cells is then unused), else the
// data row Row - 1 of the grid with its texts and its car.
TBestLapsCellLook BestLapsCellLook(const TBestLapsPaint& Paint, const TBestLapsLayout& Layout,
                                   const TBestLapsTrack& Track, int32_t Col, int32_t Row,
                                   const std::vector<std::string>* Cells, const TBestLapsRowCar* Car);

// Fixed-point text with the given decimals after rounding to Precision
// significant digits.
std::string BestLapsNumber(double Value, int32_t Decimals, int32_t Precision = 7);

// The sort field of a double click on the title of column Col (""
// for none: column 0 with section columns).
std::string BestLapsSortField(const TBestLapsLayout& Layout, const TBestLapsTrack& Track, int32_t Col);
// The fixed columns while the mouse is at (Col, Row): one on the title row
// up to the fixed count + 1, else up to and including "Driver".
int32_t BestLapsFixedColumns(const std::vector<std::string>& Titles, int32_t FixedNow, int32_t Col, int32_t Row);
