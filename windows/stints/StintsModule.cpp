// The stint windows in the program: the drive times report, made at
// start-up and hidden until "Drive Times" shows it; the laps refresh group
// refreshes it while it shows, and a changed check mark of the results
// grid rebuilds its car list.
#include "windows/stints/StintsModule.h"

#include <QPointer>

#include <memory>

#include "engine/input/MainCore.h"
#include "generated/MenuNames.h"
#include "windows/frame/AnalysisHost.h"
#include "windows/frame/host/WindowHost.h"
#include "windows/frame/host/services/ResultsCheckMarks.h"
#include "windows/stints/DriveTimesReport.h"

TWindowModule StintsModule() {
  TWindowModule M;
  M.Name = "stints";
  M.Classes = {windowclass::TfrmDriveTimesReport};
  M.ToggleItems = {mnu::DriveTimes};
  M.Refresh = {TModuleRefresh::Laps};
  auto Report = std::make_shared<QPointer<TfrmDriveTimesReport>>();
  M.Create = [Report](IWindowHost& Host) {
    TfrmDriveTimesReport::TReportHooks H;
    IWindowHost* P = &Host;
    H.MainColor = [P] { return P->Settings().ApplicationColor; };
    auto* W = new TfrmDriveTimesReport(Host.AnalysisHooks(), std::move(H));
    RegisterAnalysisWindow(Host, windowclass::TfrmDriveTimesReport, *W);
    W->LoadSettings(nullptr, "");
    *Report = W;
    QPointer<TfrmDriveTimesReport> R(W);
    Host.Core().RegisterRefresh(TRefreshGroup::Laps, [R] {
      if (R && R->isVisible()) R->FormShow();
    });
    Host.Services().WhenProvided<IResultsCheckMarks>([R](IResultsCheckMarks& Marks) {
      Marks.AddCheckMarkRefresh([R] {
        if (R && R->isVisible()) R->toggleMenuItem("");
      });
    });
  };
  // The report's timer ends with the program's others. Its settings are
  // written by its option changes, its commands and "Save layout", never
  // at the end behind a "No" to saving the settings.
  M.ShutDown = [Report] {
    if (TfrmDriveTimesReport* W = Report->data()) W->tmrUpdateDisplay.stop();
  };
  return M;
}
