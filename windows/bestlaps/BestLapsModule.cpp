/*
 * Hands the program's host a module record whose Create callback builds the window. The callback
 * registers the window, loads its settings, runs FormCreate and only then connects the refreshes.
 */
#include "windows/bestlaps/BestLapsModule.h"

#include <QPointer>

#include "engine/input/MainCore.h"
#include "generated/MenuNames.h"
#include "windows/bestlaps/BestLapsWindow.h"
#include "windows/frame/AnalysisHost.h"
#include "windows/frame/host/WindowHost.h"
#include "windows/frame/host/services/ResultsCheckMarks.h"

TWindowModule BestLapsModule() {
  TWindowModule M;
  M.Name = "bestlaps";
  M.Classes = {windowclass::TF4};
  M.ToggleItems = {mnu::FastestLaps};
  M.Refresh = {TModuleRefresh::BestLaps};
  M.Create = [](IWindowHost& Host) {
    TF4::TF4Hooks H;
    IWindowHost* P = &Host;
    H.MainColor = [P] { return P->Settings().ApplicationColor; };
    auto* W = new TF4(Host.AnalysisHooks(), std::move(H));
    RegisterAnalysisWindow(Host, windowclass::TF4, *W);
    W->LoadSettings(nullptr, "");
    W->FormCreate();
    // The callbacks below can outlive the window. A QPointer turns null when its widget is
    // destroyed, so a late refresh does nothing instead of reaching a dead window.
    QPointer<TF4> Window(W);
    Host.Core().RegisterRefresh(TRefreshGroup::BestLaps, [Window] {
      if (Window && Window->isVisible()) Window->Rebuild(false);
    });
    Host.Services().WhenProvided<IResultsCheckMarks>([Window](IResultsCheckMarks& Marks) {
      Marks.AddCheckMarkRefresh([Window] {
        if (Window && Window->isVisible()) Window->FillGrid();
      });
    });
  };
  return M;
}
