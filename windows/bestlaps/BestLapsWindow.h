#pragma once
// The best lap analysis window "F4": each car's (or driver's) best lap with
// its section times, deltas and ranks in the string grid sgdResults, over
// the table of its headless core (windows/bestlaps/core), on the analysis
// window frame. Made once at start-up, hidden; shown by "Best Laps".
//
//   auto* W = new TF4(Host.AnalysisHooks(), Hooks);
//   W->LoadSettings(nullptr, "");
//   W->FormShow();          // the best-lap refresh group, while visible

#include <functional>
#include <string>

#include "common/Colors.h"
#include "windows/bestlaps/core/BestLapsGrid.h"
#include "windows/bestlaps/core/BestLapsTable.h"
#include "windows/frame/AnalysisWindow.h"

class TStringGrid;

class TF4 : public TAnalysisWindow {
 public:
  struct TF4Hooks {
    std::function<TColor()> MainColor;  // the main window's colour
  };
  TF4(TAnalysisHooks Hooks, TF4Hooks Own);
  ~TF4() override;

  TStringGrid* sgdResults = nullptr;
  TBestLapsTable Core;
  int32_t ActiveCol = -1;
  int32_t ActiveRow = -1;

  // The creation's end, after the settings were read: "Exclude P2P Laps"
  // disabled and hidden, "Standard Sections" checked unless "Custom
  // Sections" is.
  void FormCreate();
  // The rebuild (FormShow with "Refresh" as sender when Refresh).
  void Rebuild(bool Refresh);
  void SetColumns();
  void SetColumnWidths();
  void FillGrid();
  void toggleMenuItem(const std::string& Item);
  void mnuInvalidateFastLapClick();
  void ResetInvalidatedLaps();
  void sgdResultsDblClick();
  void sgdResultsMouseUp(int Col, int Row);
  void toggleFixedColumns(int Col, int Row);
  const TBestLapsLayout& Layout() const { return FLayout; }
  int Rebuilds() const { return FRebuilds; }
  int Fills() const { return FFills; }

 protected:
  void showEvent(QShowEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void SyncChecks();
  // The colours and options the painter reads, taken once a repaint.
  void TakePaintSettings();
  // The car of the active row, found in the live list (asked for when it
  // is not found); -1 when none.
  int32_t ActiveCar(std::string& Number);

  TAnalysisHooks FHooks;
  TF4Hooks FOwn;
  TBestLapsLayout FLayout;
  TBestLapsTrack FTrack;
  TBestLapsGrid FGrid;
  TBestLapsPaint FPaint;
  TColor FDefaultCarColor = 0x00008000;
  bool FNextRefresh = false;
  int FRebuilds = 0;
  int FFills = 0;
};
