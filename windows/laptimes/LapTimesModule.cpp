#include "windows/laptimes/LapTimesModule.h"

#include <QPointer>

#include <string>

#include "engine/input/MainCore.h"
#include "generated/MenuNames.h"
#include "windows/frame/AnalysisHost.h"
#include "windows/frame/host/WindowHost.h"
#include "windows/frame/host/services/ResultsCheckMarks.h"
#include "windows/laptimes/LapTimesWindow.h"

TWindowModule LapTimesModule() {
  TWindowModule M;
  M.Name = "laptimes";
  M.Classes = {windowclass::TF3};
  M.ToggleItems = {mnu::LapTimes};
  M.Refresh = {TModuleRefresh::Laps};
  M.Create = [](IWindowHost& Host) {
    TF3::TF3Hooks H;
    IWindowHost* P = &Host;
    H.MainColor = [P] { return P->Settings().ApplicationColor; };
    // The main settings keep the maximum lap time: their save writes it and
    // the model takes it at once.
    H.SetMaxLapTime = [P](int32_t Max) { P->SetMainSetting("SessionResults", "MaxLapTime", std::to_string(Max)); };
    auto* W = new TF3(Host.AnalysisHooks(), std::move(H));
    W->hide();
    RegisterAnalysisWindow(Host, windowclass::TF3, *W);
    W->LoadSettings(nullptr, "");
    QPointer<TF3> Window(W);
    Host.Core().RegisterRefresh(TRefreshGroup::Laps, [Window] {
      if (Window && Window->isVisible() && !Window->Checked("mnuManualUpdate")) Window->UpdateLapTimes();
    });
    Host.Services().WhenProvided<IResultsCheckMarks>([Window](IResultsCheckMarks& Marks) {
      Marks.AddCheckMarkRefresh([Window] {
        if (Window && Window->isVisible()) Window->UpdateLapTimes();
      });
    });
  };
  return M;
}
