#include "windows/splits/SplitsModule.h"

#include <QPointer>
#include <QWidget>

#include "engine/input/MainCore.h"
#include "generated/MenuNames.h"
#include "windows/frame/AnalysisHost.h"
#include "windows/frame/host/WindowHost.h"
#include "windows/frame/host/core/SaveParticipants.h"
#include "windows/frame/host/services/ResultsCheckMarks.h"
#include "windows/splits/SplitAnalysisWindow.h"

TWindowModule SplitsModule() {
  TWindowModule M;
  M.Name = "splits";
  M.Classes = {windowclass::TF1};
  M.ToggleItems = {mnu::FastestSplits};
  M.Refresh = {TModuleRefresh::Splits};
  M.Create = [](IWindowHost& Host) {
    TF1::TF1Hooks H;
    IWindowHost* P = &Host;
    H.MainColor = [P] { return P->Settings().ApplicationColor; };
    H.MainCaption = [P](const std::string& Text) { P->MainWindow().setWindowTitle(QString::fromStdString(Text)); };
    auto* W = new TF1(Host.AnalysisHooks(), std::move(H));
    RegisterAnalysisWindow(Host, windowclass::TF1, *W, TSaveSlot::SplitAnalysis);
    W->LoadSettings(nullptr, "");
    W->FormCreate();
    QPointer<TF1> Window(W);
    Host.Core().RegisterRefresh(TRefreshGroup::Splits, [Window] {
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
