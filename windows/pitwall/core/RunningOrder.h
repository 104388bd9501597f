#pragma once
// The running order without widgets: the field in the order the cars run on
// track (safety-car wrap, class filter, hidden cars), the start-of-race and
// restart lists, the frozen order at one crossing, the blend-line order kept
// from pit-in and blend-line crossings, the grid texts with their marker
// letters and the cell looks drawn from them.
//
//   TOrderTextGrid Grid;                        // or the window's grid through ITextGrid
//   TRunningOrder RO(Grid, DataFolder + "RunningOrder.fields");
//   RO.Host.TextWidth = ...;               // the grid font's text widths
//   RO.UpdateTitles(false);
//   RO.UpdateRunningOrder();               // at every crossing
//   TOrderCellLook L = sgdResultsDrawCell(RO.Paint(), Grid, Col, Row, Grid.Cell(Col, Row));
//
// Every read of the session model takes FeedBufferLock for its own span;
// the rows and the facts painting needs (class colours, laps down, LSP
// thresholds) are copied at each rebuild, so painting never reads the model.
// Menu checks are kept here by item name; the window mirrors them.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "common/Colors.h"
#include "model/LapRecords.h"
#include "windows/pitwall/core/ColumnList.h"

struct TCompetitorInfo;

// One row of an order; row 0 of an order is never used.
struct TRunningOrderDetail {
  std::string Nr;
  std::string Driver;
  std::string LineFlag;
  std::string Line;
  int64_t Elapsed = 0;
  int32_t Gap = 0;
  int32_t Lap = 0;
  int32_t Position = 0;
  int32_t Change = 0;
  std::string Status;
  int32_t ClassPosition = 0;
  std::string Class;
  int32_t LSP = 0;
  int32_t LapsDown = 0;
  int32_t FrozenClassGapLaps = 0;
  bool PassAround = false;
  bool FrozenLapsDown = false;
  double LastLap = 0;
};
using TRunningOrderArray = std::vector<TRunningOrderDetail>;

// The first row (from row 0) whose Nr equals the number, -1 when none.
int32_t IndexOfCar(const std::string& Nr, const TRunningOrderArray& Order);

// The grid texts the order writes and reads, by column and row (row 0 the
// titles). The window's string grid and TOrderTextGrid implement it.
class ITextGrid {
 public:
  virtual ~ITextGrid() = default;
  virtual int ColCount() const = 0;
  virtual int RowCount() const = 0;
  virtual void SetColCount(int Count) = 0;
  virtual void SetRowCount(int Count) = 0;
  virtual std::string Cell(int Col, int Row) const = 0;
  virtual void SetCell(int Col, int Row, const std::string& Text) = 0;
  virtual int ColWidth(int Col) const = 0;
  virtual void SetColWidth(int Col, int Width) = 0;
  virtual int GridLineWidth() const { return 1; }
};

class TOrderTextGrid : public ITextGrid {
 public:
  int ColCount() const override { return FCols; }
  int RowCount() const override { return static_cast<int>(FCells.size()); }
  void SetColCount(int Count) override;
  void SetRowCount(int Count) override;
  std::string Cell(int Col, int Row) const override;
  void SetCell(int Col, int Row, const std::string& Text) override;
  int ColWidth(int Col) const override;
  void SetColWidth(int Col, int Width) override;

 private:
  int FCols = 0;
  std::vector<std::vector<std::string>> FCells;
  std::vector<int> FWidths;
};

// The titles of a grid: the texts of its row 0.
std::vector<std::string> GridTitles(const ITextGrid& Grid);

// Menu checks kept by item name, as both pit-wall lists keep them.
bool MenuChecked(const std::map<std::string, bool>& Checks, const std::string& Item);
// Sets the check; tells Changed only when it changed.
void SetMenuCheck(std::map<std::string, bool>& Checks, const std::string& Item, bool On,
                  const std::function<void(const std::string& Item, bool Checked)>& Changed);

// The 22 default titles of the running order grid.
const std::vector<std::string>& RunningOrderTitles();

// Program-wide settings the grid reads (the rest come from the model's
// globals: TeamCarNumbers, Title, RowsToShade, ShowMinutes, PassAroundColor,
// ResultsDigits).
struct TRunningOrderSettings {
  TColor TeamCarColor = 0x0000A5FF;
  TColor HighlightColor = 0x0000A5FF;
  int32_t PitTime = 15000;
  double FuelFlowRate = 0;
  bool DebugMode = false;
};

// What the cell painter needs, copied at each fill.
struct TRunningOrderPaint {
  struct TCarFacts {
    int32_t ClassGapToLeaderLaps = 0;
    std::string ClassName;
    int32_t LSPThreshold = 0;
  };
  std::vector<std::string> Titles;
  TRunningOrderArray Rows;  // LiveOrder
  std::map<std::string, TCarFacts> Cars;
  std::map<std::string, TColor> ClassColors;
  std::string TeamNumber;
  std::string TeamClass;
  std::string TeamCarList;
  TColor WindowColor = clWindow;
  TColor TitleColor = 0x00C0C0C0;
  TColor TeamCarColor = 0x0000A5FF;
  TColor HighlightColor = 0x0000A5FF;
  TColor PassAroundColor = 0x00A5FF;
  int32_t RowsToShade = 1;
  bool Race = false;
  bool TrackStatusY = false;
  // Menu checks that choose colours.
  bool HighlightTeamCars = false;
  bool HighlightLeadLap = false;
  bool CautionOnly = true;
  bool TeamClassOnly = false;
  bool ShadedRows = true;
  bool HighlightTeamClassLeaderOnly = false;
  bool HighlightLSP = false;
  bool HighlightPassAround = true;
};

// How one cell of the running order grid looks (the window's grid paints
// it; no Qt here). Default: the cell is left to the grid's own drawing.
enum class TOrderAlign { Left, Center, Right };
struct TOrderCellLook {
  bool Default = true;
  TColor Background = clWindow;
  TColor TextColor = clWindowText;
  std::string Text;  // the text shown, marker letters removed
  TOrderAlign Alignment = TOrderAlign::Left;
  int Indent = 2;  // pixels from the aligned edge
  int FrameWidth = 0;  // a frame round the cell (0 = none)
  TColor FrameColor = 0;
};

// The owner-drawn cell: the look of cell (Col, Row) from its text and the
// row's other cells in Grid.
TOrderCellLook sgdResultsDrawCell(const TRunningOrderPaint& Paint, const ITextGrid& Grid, int Col, int Row,
                                  const std::string& Text);

// A class's item names: "mnu" + the class name with "-" turned into "_",
// blanks removed, file-name safe; "mnuLSP_" + the same for the threshold item.
std::string ClassMenuItemName(const std::string& ClassName);
std::string ClassLspItemName(const std::string& ClassName);

class TRunningOrder {
 public:
  // The window around the order; an empty hook is skipped.
  struct THost {
    std::function<std::string()> Caption;
    std::function<void(const std::string&)> SetCaption;
    std::function<void(TColor)> SetWindowColor;
    std::function<bool()> Visible;
    std::function<bool()> Docked;
    std::function<int(const std::string&)> TextWidth;  // a text's width in the grid's font
    std::function<void()> Relayout;                    // the window shown again (row heights, widths)
    std::function<void(int)> SetClientWidth;           // the grid's width: the window fits it
    std::function<void(const std::string& Item, bool Checked)> CheckChanged;
    std::function<void(int32_t Interval)> TimerChanged;
    std::function<std::string()> Today;  // "yyyy-mm-dd"
    std::function<TRunningOrderSettings()> Settings;
    // The column-list file when it follows the data folder (default: the
    // name given at construction).
    std::function<std::string()> FieldsFile;
    // The setup dialog's running order page copies "Show Details",
    // "Highlight Gap" and "Shaded  Rows" (after an option toggle and after
    // "Highlight Gap").
    std::function<void()> SetupPage;
    // After a fill: the grid repaints every cell (a cell's look follows its
    // whole row, not only its own text).
    std::function<void()> Repaint;
  };

  TRunningOrder(ITextGrid& Grid, std::string FieldsFile);

  THost Host;
  TRunningOrderArray LiveOrder;
  TRunningOrderArray FrozenOrder;
  TRunningOrderArray BlendOrder;
  std::vector<std::string> HiddenCars;
  int32_t FreezeLap = -1;
  int32_t FreezeLine = -1;
  int32_t GridLap = -1;
  int32_t GridLine = -1;
  int32_t GapThreshold = 0;         // ms
  int32_t CautionGapThreshold = 0;  // ms
  int32_t DisplayPrecision = 3;
  TColor WindowColor = clWindow;
  int32_t ClickedCol = -1;
  int32_t ClickedRow = -1;

  // Menu checks by item name (a fresh window's defaults).
  bool Checked(const std::string& Item) const;
  void SetChecked(const std::string& Item, bool On);
  const std::map<std::string, bool>& Checks() const { return FChecks; }

  // The class items under "Classes" and "LSP Thresholds", built by
  // ppmMenuPopup from the class list.
  struct TClassItem {
    std::string Caption;
    std::string Name;
    bool Checked = true;
    bool Visible = true;
  };
  std::vector<TClassItem> ClassItems;
  std::vector<TClassItem> LspItems;
  bool ClassesVisible = true;
  // The check of a created class item: "ClassMenus.ini" (section named after
  // the window when it exists, else "frmMain"), key the item name, default
  // true; the threshold of a new LSP item from its section "LSP Threshold".
  std::function<bool(const std::string& ItemName)> ClassItemDefault;
  std::function<int32_t(const std::string& ClassName, int32_t Current)> ClassLspDefault;
  // Rebuilds the two sub-menus from ClassList (Part of the menu popup).
  void ppmMenuPopup();
  // Checks every class item ("All").
  void CheckAllClasses();

  int32_t TimerInterval() const { return FTimerInterval; }
  void SetTimerInterval(int32_t Ms);

  // The orders.
  void UpdateRunningOrder();
  void FindStartOfRace();
  void FindRestart();
  void FreezeAtCrossing(TLineCrossings Crossings, int64_t Elapsed, int32_t LapIndex, int32_t LineIndex);
  void FreezeField();
  void MovePittingCarToEnd(const TCompetitorInfo& Car);
  void BlendCar(const TCompetitorInfo& Car);
  void HideCar(const std::string& Number);
  // "Set Leader": the proposal and the rotation.
  std::string LeaderProposal() const;
  void SetLeader(const std::string& Number);
  void ClearFreeze();
  void Undo();
  void Refresh();
  void OnTimer();
  // The option toggle after an item's click (its check already changed).
  void ToggleMenuItem(const std::string& Item);
  // The car a double click on (ClickedCol, ClickedRow) hides, "" when none.
  std::string CarAtClick() const;

  // The grid.
  void UpdateTitles(bool Defaults);
  void FillGrid();
  void FillFrozenColumns();
  // The title row written back to the column-list file (a column drag).
  void SaveColumnList() const;
  TColumnList Columns() const;
  // What painting needs, as of the last fill.
  const TRunningOrderPaint& Paint() const { return FPaint; }

 private:
  int Col(const std::string& Title) const;
  void Put(const std::string& Title, int Row, const std::string& Text);
  std::vector<std::string> Titles() const;
  std::string CaptionText() const;
  void SetCaption(const std::string& C);
  bool ClassTest(const TCompetitorInfo& C, bool LaterPass, const std::string& TeamClass) const;
  void BuildFromCrossings(const TLineCrossings& List, TRunningOrderArray& Out, bool Freeze, bool GapOnTrack);
  TRunningOrderDetail BlendRow(const TCompetitorInfo& Car) const;
  std::string GapText(int64_t Ms) const;
  void FillRows(const TRunningOrderArray& Frozen, bool BlendFill);
  void FillPostPit(int32_t TeamRow, int64_t PostPitLoss, int64_t TeamLapTime);
  void BuildPaint();
  void SearchStartLists();

  ITextGrid& FGrid;
  TColumnList FColumns;
  std::map<std::string, bool> FChecks;
  int32_t FTimerInterval = 0;
  bool FBusy = false;
  int32_t FWrapStart = 1;
  TRunningOrderPaint FPaint;
};
