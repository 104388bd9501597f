#pragma once
// The trap speed window "F2": every car's (or driver's) fastest pass through
// each speed trap, its speed, rank and speed short of the fastest row, with
// the row's top speed, in the string grid sgdResults, over the table of its
// headless core (windows/splits/core/TrapSpeeds.h), on the analysis window
// frame. Made once at start-up, hidden; shown by "Trap Speeds".

#include <functional>
#include <map>
#include <string>

#include "common/Colors.h"
#include "windows/frame/AnalysisWindow.h"
#include "windows/splits/core/SplitLooks.h"
#include "windows/splits/core/TrapSpeeds.h"

class TStringGrid;

class TF2 : public TAnalysisWindow {
 public:
  struct TF2Hooks {
    std::function<TColor()> MainColor;                    // the main window's colour
    std::function<void(const std::string&)> MainCaption;  // a failure's report
  };
  TF2(TAnalysisHooks Hooks, TF2Hooks Own);
  ~TF2() override;

  TStringGrid* sgdResults = nullptr;
  TTrapSpeeds Core;
  int32_t ClickedCol = -1;
  int32_t ClickedRow = -1;

  // The refresh (FormShow with "Refresh" as sender when Refresh).
  void Rebuild(bool Refresh);
  void FillGrid();
  void SetColumnWidths();
  void toggleMenuItem(const std::string& Item);
  void sgdResultsMouseUp(int Col, int Row);
  void sgdResultsDblClick();
  // The session clear: the table is dropped; the next refresh makes one.
  void ClearData() { Core.ClearData(); }
  const TTrapGrid& Grid() const { return FGrid; }

 protected:
  void showEvent(QShowEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void SyncChecks();

  TAnalysisHooks FHooks;
  TF2Hooks FOwn;
  TTrapGrid FGrid;
  TTrackSectionNames FSectionNames;
  // What the cell paint needs of the model, copied by each fill under the
  // read guard: each row car's colours.
  std::map<std::string, TSplitCarColors> FCarColors;
  TColor FWindowColor = 0x00F0F0F0;  // the main window's, as the last refresh took it
  bool FNextRefresh = false;
};
