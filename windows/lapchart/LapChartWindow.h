#pragma once
// The lap chart, "Lap Chart": for a race, the running order at the end of
// every lap (a column a lap, a row a position) in the string grid
// sgdResults, coloured by the cars' flags, pit laps and laps down, with the
// details of the selected cell above it. The cells and their looks come
// from windows/lapchart/core; the window writes the changed cells.
//
//   auto* W = new TfrmLapChart(Host.AnalysisHooks(), Hooks);
//   W->LoadSettings(nullptr, "");
//   W->FormShow();  // the laps refresh group

#include <QLabel>

#include <functional>
#include <string>
#include <unordered_map>

#include "common/Colors.h"
#include "windows/frame/AnalysisWindow.h"
#include "windows/lapchart/core/LapChartGrid.h"

class TStringGrid;

class TfrmLapChart : public TAnalysisWindow {
 public:
  struct TChartHooks {
    std::function<TColor()> MainColor;  // the main window's colour
  };

  TfrmLapChart(TAnalysisHooks Hooks, TChartHooks ChartHooks);
  ~TfrmLapChart() override;

  TStringGrid* sgdResults = nullptr;
  QWidget* pnlCrossingDetails = nullptr;
  QLabel *labNr = nullptr, *labDriver = nullptr, *labLap = nullptr, *labElapsedTime = nullptr, *labLapTime = nullptr,
         *labLeader = nullptr, *labBehindLeader = nullptr, *labCarInFront = nullptr, *labGapBehind = nullptr;
  int32_t ActiveCol = 0, ActiveRow = 0;
  std::string HighlightCar;

  // The show handler (FormShow(Sender)): Sender the menu item that asked
  // ("" the show and the refresh groups).
  void Rebuild(const std::string& Sender);
  void BuildLapChart();
  void sgdResultsSelectCell(int Col, int Row);
  void sgdResultsMouseMove(int Col, int Row);
  void sgdResultsDblClick();
  void toggleMenuItem(const std::string& Item);
  const TLapChart& Chart() const { return FChart; }
  // The look the grid paints for a cell.
  TLapChartLook LookOf(int Col, int Row) const;

 protected:
  void showEvent(QShowEvent* Event) override;
  void hideEvent(QHideEvent* Event) override;

 private:
  void SetGridMetrics();
  TLapChartFilter Filter();
  void ShowDetails(const TLapChartDetails& D);

  TAnalysisHooks FHooks;
  TChartHooks FChartHooks;
  TLapChart FChart;
  int FTitled = 0;  // the columns whose lap titles are written
  TLapChartPaint FPaint;
  TLapChartPaint PaintNow() const;
  mutable TLapChartPaint FPaintNow;
  bool FPainting = false;
  std::unordered_map<std::string, TLapChartCar> FCars;  // the shown cars' colours, copied with the chart
};
