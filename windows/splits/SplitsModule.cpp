/*
 * Describes the two split windows to the host: their classes, menu items, refresh group, creation
 * and session clear. Create makes each window, registers it, loads its settings and hooks it to
 * the split refresh group and to check mark changes. The session clear reaches the trap window
 * through a shared pointer that Create fills, so a clear before that finds it null and does
 * nothing.
 */
#include "windows/splits/SplitsModule.h"

#include <QPointer>
#include <QWidget>

#include <memory>

#include "engine/input/MainCore.h"
#include "generated/MenuNames.h"
#include "windows/frame/AnalysisHost.h"
#include "windows/frame/host/WindowHost.h"
#include "windows/frame/host/core/SaveParticipants.h"
#include "windows/frame/host/services/ResultsCheckMarks.h"
#include "windows/splits/SplitAnalysisWindow.h"
#include "windows/splits/TrapSpeedsWindow.h"

TWindowModule SplitsModule() {
  TWindowModule M;
  M.Name = "splits";
  M.Classes = {windowclass::TF1, windowclass::TF2};
  M.ToggleItems = {mnu::FastestSplits, mnu::TrapSpeeds};
  M.Refresh = {TModuleRefresh::Splits};
  // The trap speed window, for the session clear.
  auto Trap = std::make_shared<QPointer<TF2>>();
  M.ClearAfter = [Trap](bool) {
    if (*Trap) (*Trap)->ClearData();
  };
  M.Create = [Trap](IWindowHost& Host) {
    TF1::TF1Hooks H;
    IWindowHost* P = &Host;
    // The colour is read from the settings at each call, not stored here, so a changed setting
    // reaches the window with its next refresh.
    H.MainColor = [P] { return P->Settings().ApplicationColor; };
    H.MainCaption = [P](const std::string& Text) { P->MainWindow().setWindowTitle(QString::fromStdString(Text)); };
    auto* W = new TF1(Host.AnalysisHooks(), std::move(H));
    RegisterAnalysisWindow(Host, windowclass::TF1, *W, TSaveSlot::SplitAnalysis);
    W->LoadSettings(nullptr, "");
    W->FormCreate();
    // The guarded pointer turns null when the window is destroyed; the lambdas that hold it
    // outlive this function and test it first.
    QPointer<TF1> Window(W);
    Host.Core().RegisterRefresh(TRefreshGroup::Splits, [Window] {
      if (Window && Window->isVisible()) Window->Rebuild(false);
    });

    TF2::TF2Hooks H2;
    H2.MainColor = [P] { return P->Settings().ApplicationColor; };
    H2.MainCaption = [P](const std::string& Text) { P->MainWindow().setWindowTitle(QString::fromStdString(Text)); };
    auto* W2 = new TF2(Host.AnalysisHooks(), std::move(H2));
    RegisterAnalysisWindow(Host, windowclass::TF2, *W2, TSaveSlot::TrapSpeeds);
    W2->LoadSettings(nullptr, "");
    QPointer<TF2> TrapWindow(W2);
    *Trap = TrapWindow;
    // After the split analysis' member: each catches its own failure, so a
    // failing split refresh still lets the trap speeds refresh.
    Host.Core().RegisterRefresh(TRefreshGroup::Splits, [TrapWindow] {
      if (TrapWindow && TrapWindow->isVisible()) TrapWindow->Rebuild(false);
    });
    // A check mark change refills the grid from the table already held and does not rebuild it.
    Host.Services().WhenProvided<IResultsCheckMarks>([Window, TrapWindow](IResultsCheckMarks& Marks) {
      Marks.AddCheckMarkRefresh([Window] {
        if (Window && Window->isVisible()) Window->FillGrid();
      });
      Marks.AddCheckMarkRefresh([TrapWindow] {
        if (TrapWindow && TrapWindow->isVisible()) TrapWindow->FillGrid();
      });
    });
  };
  return M;
}
