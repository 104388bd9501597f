// The stint windows in the program: the drive times report, made at
// start-up and hidden until "Drive Times" shows it; the laps refresh group
// refreshes it while it shows, and a changed check mark of the results
// grid rebuilds its car list. The driver performance report is made beside
// them (windows/stints/DriverPerformanceWiring.h).
#include "windows/stints/StintsModule.h"

#include <QPointer>

#include <memory>

#include "common/Numeric.h"
#include "engine/input/MainCore.h"
#include "generated/MenuNames.h"
#include "windows/frame/AnalysisHost.h"
#include "windows/frame/host/SetupPortTable.h"
#include "windows/frame/host/WindowHost.h"
#include "windows/frame/host/services/ResultsCheckMarks.h"
#include "windows/frame/host/HostWindows.h"
#include "windows/frame/host/services/TimeCards.h"
#include "windows/stints/DriveTimesReport.h"
#include "windows/stints/StintReportWindow.h"
#include "windows/stints/DriverPerformanceWiring.h"

namespace {

// The stint report windows: the first, made at start-up, and the list of
// the per-car windows ShowStintReport opens (kept for the run; a hidden
// one is reused).
struct TStintReports {
  IWindowHost* Host = nullptr;
  QPointer<TfrmDriveTimesReport> DriveTimes;
  QPointer<TfrmStintReport> First;
  std::vector<QPointer<TfrmStintReport>> StintReportWindows;

  TfrmStintReport::TStintHooks Hooks() {
    TfrmStintReport::TStintHooks H;
    IWindowHost* P = Host;
    H.MainColor = [P] { return P->Settings().ApplicationColor; };
    H.DriveWindow = [this]() -> std::pair<int32_t, int32_t> {
      if (!DriveTimes) return {0, 0};
      return {DriveTimes->DriveTimeWindow, DriveTimes->DriveTimeMax};
    };
    H.ShowTimeCard = [P](const std::string& Car) {
      if (ITimeCards* Cards = P->Services().Find<ITimeCards>()) Cards->ShowTimeCard(Car);
    };
    return H;
  }

  void ShowStintReport(const std::string& Car) {
    TfrmStintReport* W = nullptr;
    for (const QPointer<TfrmStintReport>& E : StintReportWindows)
      if (E && (!E->isVisible() || E->CarList == Car)) {
        W = E.data();
        break;
      }
    if (!W) {
      const int32_t Tag = static_cast<int32_t>(StintReportWindows.size());
      W = new TfrmStintReport(Tag, false, Host->AnalysisHooks(), Hooks());
      QPointer<TfrmStintReport> P(W);
      FreedWithHost(*Host, P);
      Host->AddAnalysisWindow(*W);
      StintReportWindows.push_back(P);
      W->LoadSettings(nullptr, "");
    }
    W->CarList = Car;
    W->LoadSettings(nullptr, "");
    if (!W->isVisible()) W->show();
    W->raise();
  }
};

}  // namespace

TWindowModule StintsModule() {
  TWindowModule M;
  M.Name = "stints";
  M.Classes = {windowclass::TfrmDriveTimesReport, windowclass::TfrmStintReport, windowclass::TfrmDriverPerformance};
  M.ToggleItems = {mnu::DriveTimes, mnu::StintReport, mnu::DriverPerformanceReport};
  M.Refresh = {TModuleRefresh::Laps, TModuleRefresh::TeamCar};
  auto Report = std::make_shared<QPointer<TfrmDriveTimesReport>>();
  auto Reports = std::make_shared<TStintReports>();
  M.Create = [Report, Reports](IWindowHost& Host) {
    Reports->Host = &Host;
    TfrmDriveTimesReport::TReportHooks H;
    IWindowHost* P = &Host;
    H.MainColor = [P] { return P->Settings().ApplicationColor; };
    TStintReports* S = Reports.get();
    H.ShowStintReport = [S](const std::string& Car) { S->ShowStintReport(Car); };
    auto* W = new TfrmDriveTimesReport(Host.AnalysisHooks(), std::move(H));
    TLayoutWidget& Layout = RegisterAnalysisWindow(Host, windowclass::TfrmDriveTimesReport, *W);
    W->LoadSettings(nullptr, "");
    // The setup dialog's stints page: the four drive-time limits and the
    // option handler that saves, rebuilds and re-syncs.
    auto Port = std::make_shared<TSetupPortTable>(*W);
    const std::pair<const char*, int32_t TfrmDriveTimesReport::*> Limits[] = {
        {"MaxTime", &TfrmDriveTimesReport::MaxTime},
        {"MinTime", &TfrmDriveTimesReport::MinTime},
        {"DriveTimeWindow", &TfrmDriveTimesReport::DriveTimeWindow},
        {"DriveTimeMax", &TfrmDriveTimesReport::DriveTimeMax}};
    for (const auto& [Name, Field] : Limits) {
      Port->Getters[Name] = [W, Field] { return std::to_string(W->*Field); };
      Port->Setters[Name] = [W, Field](const std::string& V) { return TryStrToInt(V, W->*Field); };
    }
    Port->Operations["toggleMenuItem"] = [W] { W->toggleMenuItem(""); };
    HandSetupPort(Layout, *W, Port);
    *Report = W;
    Reports->DriveTimes = W;
    auto* First = new TfrmStintReport(0, true, Host.AnalysisHooks(), Reports->Hooks());
    RegisterAnalysisWindow(Host, windowclass::TfrmStintReport, *First);
    First->LoadSettings(nullptr, "");
    Reports->First = First;
    QPointer<TfrmDriveTimesReport> R(W);
    Host.Core().RegisterRefresh(TRefreshGroup::Laps, [R] {
      if (R && R->isVisible()) R->FormShow();
    });
    Host.Core().RegisterRefresh(TRefreshGroup::TeamCar, [R] {
      if (R) R->TeamCarChanged();
    });
    Host.Services().WhenProvided<IResultsCheckMarks>([R](IResultsCheckMarks& Marks) {
      Marks.AddCheckMarkRefresh([R] {
        if (R && R->isVisible()) R->toggleMenuItem("");
      });
    });
    MakeDriverPerformanceReport(Host);
  };
  // The report's timer ends with the program's others. Its settings are
  // written by its option changes, its commands and "Save layout", never
  // at the end behind a "No" to saving the settings.
  M.ShutDown = [Report] {
    if (TfrmDriveTimesReport* W = Report->data()) W->tmrUpdateDisplay.stop();
  };
  return M;
}
