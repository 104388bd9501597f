#pragma once
// The split analysis window "F1": every car's (or driver's) best or rolling
// lap section times with ranks and deltas in the string grid sgdResults,
// over the table of its headless core (windows/splits/core), on the
// analysis window frame. Made once at start-up, hidden; shown by "Best
// Splits".

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/Colors.h"
#include "windows/splits/SplitWindowBase.h"
#include "windows/splits/core/SplitAnalysis.h"
#include "windows/splits/core/SplitLooks.h"

class QTimer;

class TF1 : public TSplitWindowBase {
 public:
  using TF1Hooks = TSplitHooks;
  TF1(TAnalysisHooks Hooks, TF1Hooks Own);
  ~TF1() override;

  TSplitAnalysis Core;
  // "Standard Sections" checked at creation unless "Custom Sections" is.
  void FormCreate();
  void FillGrid();
  void SetColumnWidths() override;
  // A floating window sized to show the whole grid.
  void FitWindow();
  void toggleMenuItem(const std::string& Item) override;
  void sgdResultsMouseUp(int Col, int Row) override;
  void sgdResultsDblClick() override;
  const TSplitGrid& Grid() const { return FGrid; }
  int Rebuilds() const { return FRebuilds; }
  // The database mode's progress captions of the last refresh, in order.
  const std::vector<std::string>& Progress() const { return FProgress; }
  // The database mode reads its rows, one an event-loop turn.
  bool DatabaseReading() const;

 private:
  void SyncChecks();
  void ApplyEnabling();
  std::string RowCar(int Col, int Row) const;
  // The column of the car number a cell belongs to (its row's, or its section group's).
  int RowCarCol(int Col) const;

  TSplitGrid FGrid;
  // Each cell's heat colour, copied by each fill with the cars' colours.
  std::vector<std::vector<std::optional<uint32_t>>> FHeat;
  void CopyPaintData();
  std::vector<std::string> FProgress;
  // The database mode's read: a row a turn of the event loop, the window's
  // caption telling which; the refresh that asked for it (Refresh: the table
  // made again) fills the grid when it is done, and one asked meanwhile
  // reads again after it.
  void StartDatabaseRead(bool Refresh);
  void DatabaseReadStep();
  QTimer* FDbTimer = nullptr;
  bool FDbRefresh = false, FDbAgain = false, FDbBegin = false, FDbReadDone = false;
  int FRebuilds = 0;
};
