/*
 * Describes the lap times window to the frame and wires a new one to its host. Create builds the
 * hidden window, registers it, hands the setup dialog a table of getters, setters and one
 * operation, loads the settings, and then subscribes the rebuild to the laps refresh and to check
 * mark changes.
 */
#include "windows/laptimes/LapTimesModule.h"

#include <QPointer>

#include <string>

#include "common/Numeric.h"
#include "engine/input/MainCore.h"
#include "generated/MenuNames.h"
#include "windows/frame/AnalysisHost.h"
#include "windows/frame/host/SetupPortTable.h"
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
    // The hooks keep this bare pointer, so the host has to outlive the window.
    IWindowHost* P = &Host;
    H.MainColor = [P] { return P->Settings().ApplicationColor; };
    // The main settings keep the maximum lap time: their save writes it and
    // the model takes it at once.
    H.SetMaxLapTime = [P](int32_t Max) { P->SetMainSetting("SessionResults", "MaxLapTime", std::to_string(Max)); };
    auto* W = new TF3(Host.AnalysisHooks(), std::move(H));
    W->hide();
    TLayoutWidget& Layout = RegisterAnalysisWindow(Host, windowclass::TF3, *W);
    // The setup dialog's lap times page: "Laps To Average" and the rebuild.
    auto Port = std::make_shared<TSetupPortTable>(*W);
    Port->Getters["LapsToAverageCount"] = [W] { return std::to_string(W->Core.LapsToAverage); };
    Port->Getters["LapsToAverageFraction"] = [W] { return FormatFixed(W->Core.AverageFraction, 6); };
    // Writes straight into the window's Core, and the returned bool tells whether the text was a
    // number. The grid follows when UpdateLapTimes is run.
    Port->Setters["LapsToAverageCount"] = [W](const std::string& V) { return TryStrToInt(V, W->Core.LapsToAverage); };
    Port->Setters["LapsToAverageFraction"] = [W](const std::string& V) {
      return TryStrToFloat(V, W->Core.AverageFraction);
    };
    Port->Operations["UpdateLapTimes"] = [W] { W->UpdateLapTimes(); };
    HandSetupPort(Layout, *W, Port);
    W->LoadSettings(nullptr, "");
    // The refresh callbacks can outlive the window. QPointer turns null when it is destroyed, and
    // the callbacks test that first.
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
