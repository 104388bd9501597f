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
#include "windows/frame/AnalysisWindow.h"
#include "windows/splits/core/SplitAnalysis.h"
#include "windows/splits/core/SplitLooks.h"

class QTimer;
class TStringGrid;

class TF1 : public TAnalysisWindow {
 public:
  struct TF1Hooks {
    std::function<TColor()> MainColor;            // the main window's colour
    std::function<void(const std::string&)> MainCaption;  // a failure's report
  };
  TF1(TAnalysisHooks Hooks, TF1Hooks Own);
  ~TF1() override;

  TStringGrid* sgdResults = nullptr;
  TSplitAnalysis Core;
  int32_t ClickedCol = -1;
  int32_t ClickedRow = -1;

  // "Standard Sections" checked at creation unless "Custom Sections" is.
  void FormCreate();
  // The refresh (FormShow with "Refresh" as sender when Refresh).
  void Rebuild(bool Refresh);
  void FillGrid();
  void SetColumnWidths();
  // A floating window sized to show the whole grid.
  void FitWindow();
  void toggleMenuItem(const std::string& Item);
  void sgdResultsMouseUp(int Col, int Row);
  void sgdResultsDblClick();
  const TSplitGrid& Grid() const { return FGrid; }
  int Rebuilds() const { return FRebuilds; }
  // The database mode's progress captions of the last refresh, in order.
  const std::vector<std::string>& Progress() const { return FProgress; }
  // The database mode reads its rows, one an event-loop turn.
  bool DatabaseReading() const;

 protected:
  void showEvent(QShowEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void SyncChecks();
  void ApplyEnabling();
  std::string RowCar(int Col, int Row) const;

  TAnalysisHooks FHooks;
  TF1Hooks FOwn;
  TSplitGrid FGrid;
  // What the cell paint needs of the model, copied by each fill under the
  // read guard: each car's colours, and each cell's heat colour.
  std::map<std::string, TSplitCarColors> FCarColors;
  std::vector<std::vector<std::optional<uint32_t>>> FHeat;
  TColor FWindowColor = 0x00F0F0F0;  // the main window's, as the last refresh took it
  void CopyPaintData();
  TTrackSectionNames FSectionNames;
  std::vector<std::string> FProgress;
  // The database mode's read: a row a turn of the event loop, the window's
  // caption telling which; the refresh that asked for it (Refresh: the table
  // made again) fills the grid when it is done, and one asked meanwhile
  // reads again after it.
  void StartDatabaseRead(bool Refresh);
  void DatabaseReadStep();
  QTimer* FDbTimer = nullptr;
  bool FDbRefresh = false, FDbAgain = false, FDbBegin = false, FDbReadDone = false;
  bool FNextRefresh = false;
  int FRebuilds = 0;
};
