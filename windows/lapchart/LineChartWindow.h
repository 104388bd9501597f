#pragma once
// The line chart, "Line Chart": in which order the cars crossed every timing
// line, lap slot after lap slot (a block of columns a slot, a column a line,
// a row a crossing position), with the slot labels above, the lap index at
// the left and the details of the selected crossing at the top. The store
// (LineCrossingOrder) and the cells' texts and looks come from
// windows/lapchart/core; the window writes the columns that changed.
//
//   auto* W = new TfrmLineChart(Host.AnalysisHooks(), Hooks);
//   W->FormShow();        // the crossing refresh group
//   W->ResetCrossings();  // the session clear

#include <QLabel>
#include <QPushButton>

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/Colors.h"
#include "windows/frame/AnalysisWindow.h"
#include "windows/lapchart/core/LineChartStore.h"

class TStringGrid;

class TfrmLineChart : public TAnalysisWindow {
 public:
  struct TLineHooks {
    std::function<TColor()> MainColor;  // the main window's colour
    std::function<double()> Now;        // the slot stamps' clock (days); empty: the system's
  };

  TfrmLineChart(TAnalysisHooks Hooks, TLineHooks LineHooks);
  ~TfrmLineChart() override;

  TLineChartStore Store;
  TStringGrid* sgdResults = nullptr;
  TStringGrid* sgdIndex = nullptr;
  QWidget* pnlCrossingDetails = nullptr;
  QWidget* pnlIndex = nullptr;
  QPushButton *btnPageLeft = nullptr, *btnPause = nullptr, *btnPageRight = nullptr;
  QLabel *labNr = nullptr, *labLap = nullptr, *labElapsedTime = nullptr, *labCarInFront = nullptr,
         *labGapBehind = nullptr, *labDriver = nullptr, *labTOD = nullptr, *labCarBehind = nullptr,
         *labGapLead = nullptr, *labTODCaption = nullptr;
  int32_t ActiveCol = 0, ActiveRow = 0;
  Qt::KeyboardModifiers MouseShift;
  std::string HighlightCar;

  // The show handler (FormShow(Sender)): Sender the menu item ("mnuRefresh"
  // reads every row again; "" the show and the refresh group).
  void Rebuild(const std::string& Sender);
  void ReadCrossings();
  void ResetCrossings();
  void RefreshCrossingFlags();
  void sgdResultsSelectCell(int Col, int Row);
  void sgdResultsMouseMove(int Col, int Row);
  void sgdResultsDblClick();
  void sgdIndexSelectCell(int Col, int Row);
  void PageLeft();
  void PageRight();
  void PauseScroll();
  void mnuHighlightCarClick();
  void mnuAddToLapTimeChartClick();
  void toggleMenuItem(const std::string& Item);
  // The cell the grid shows (its car and markers) and its look.
  const TLineChartCell* CellAt(int Col, int Row) const;
  TLineChartLook LookOf(int Col, int Row) const;

 protected:
  void showEvent(QShowEvent* Event) override;

 private:
  void SetGridMetrics();
  // Every cell, label and index row emptied; the grid cut to Columns.
  void ClearChart(int Columns);
  void WriteColumns(const std::set<int32_t>& Columns);
  void ShowDetails(const TLineChartDetails& D, bool KeepCar);
  std::string CarOfCell(int Col, int Row) const;

  TAnalysisHooks FHooks;
  TLineHooks FLineHooks;
  // What the grid shows, column by column (copied from the store under the
  // model's lock): the cells, each line's first flag, the slot labels.
  std::vector<std::vector<TLineChartCell>> FCells;
  std::vector<std::string> FFirstFlags;
  std::unordered_map<std::string, TColor> FClassColors;  // known cars' class colours
  std::string FControlLine;
  int32_t FLines = 0;
  bool FWritingIndex = false;
  TLineChartPaint PaintNow() const;
  mutable TLineChartPaint FPaintNow;
  bool FPainting = false;
};
