#pragma once
// The trap speed window "F2": every car's (or driver's) fastest pass through
// each speed trap, its speed, rank and speed short of the fastest row, with
// the row's top speed, in the string grid sgdResults, over the table of its
// headless core (windows/splits/core/TrapSpeeds.h), on the analysis window
// frame. Made once at start-up, hidden; shown by "Trap Speeds".

#include <string>

#include "windows/splits/SplitWindowBase.h"
#include "windows/splits/core/TrapSpeeds.h"

class TF2 : public TSplitWindowBase {
 public:
  using TF2Hooks = TSplitHooks;
  TF2(TAnalysisHooks Hooks, TF2Hooks Own);
  ~TF2() override;

  TTrapSpeeds Core;
  void FillGrid();
  void SetColumnWidths() override;
  void toggleMenuItem(const std::string& Item) override;
  void sgdResultsMouseUp(int Col, int Row) override;
  void sgdResultsDblClick() override;
  // The session clear: the table is dropped; the next refresh makes one.
  void ClearData() { Core.ClearData(); }
  const TTrapGrid& Grid() const { return FGrid; }

 private:
  void SyncChecks();

  TTrapGrid FGrid;
};
