#include "app/shell/window/RunningOrderWiring.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <memory>
#include <mutex>

#include "app/input/MainCore.h"
#include "app/shell/popups/DockHost.h"
#include "app/shell/popups/LayoutWidget.h"
#include "app/shell/popups/ShellWindows.h"
#include "app/shell/settings/MainController.h"
#include "common/DataFolder.h"
#include "model/CompetitorRecords.h"
#include "model/FeedBuffer.h"
#include "model/LiveCars.h"
#include "model/LiveClasses.h"
#include "model/LiveSessionRecord.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/Dock.h"
#include "windows/pitwall/RunningOrderWindow.h"

namespace {

// A copy of a live car taken under the model's lock (null when the index
// is not a car).
std::unique_ptr<TCompetitorInfo> CarCopy(int32_t Index) {
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  if (Index < 0 || static_cast<size_t>(Index) >= LiveCompetitors.size()) return nullptr;
  return std::make_unique<TCompetitorInfo>(LiveCompetitors[static_cast<size_t>(Index)]);
}

}  // namespace

void WireRunningOrder(TShellWindows& Windows, TfrmMain& Core, TMainController& Controller, IUserPrompts& Prompts,
                      QWidget& Main, QWidget& TopPanel, std::function<std::string()> MainSettingsFile) {
  QPointer<QWidget> MainWindow(&Main);
  // "Dock to Results": the top panel takes the window at its right.
  auto TopSite = std::make_shared<TDockSite>(TopPanel);
  AddDockSite(*TopSite);
  TfrmRunningOrder::THooks H;
  H.Prompts = &Prompts;
  H.DataFolder = [] { return ::DataFolder; };
  H.Site = [&Windows, TopSite](const std::string& Site) -> TDockSite* {
    if (Site == "pnlTop") return TopSite.get();
    // "Dock to Main" and a saved "frmMain": the main window's page control.
    if (Site == "frmMain") return &Windows.MainSite();
    return &Windows.SavedSite(Site);
  };
  H.DockingLocked = [&Windows] { return Windows.DockingLocked(); };
  H.FocusMain = [MainWindow] {
    if (MainWindow && MainWindow->isVisible()) MainWindow->setFocus();
  };
  H.Detach = [] { return QCoreApplication::arguments().value(1).contains("detach"); };
  H.Settings = [&Controller] {
    TRunningOrderSettings S;
    S.TeamCarColor = Controller.Settings.TeamCarColor;
    S.HighlightColor = Controller.Settings.HighlightColor;
    S.PitTime = Controller.Settings.PitStopTime;
    S.FuelFlowRate = Controller.Settings.FuelFlowRate;
    return S;
  };
  // Owned by the application; it goes with the window management.
  QPointer<TfrmRunningOrder> W(new TfrmRunningOrder(std::move(H)));
  auto Alive = std::make_shared<bool>(true);
  QObject::connect(&Windows, &QObject::destroyed, [W, TopSite, Alive] {
    *Alive = false;
    RemoveDockSite(*TopSite);
    delete W.data();
  });
  TLayoutWidget& L = LayoutWidgetOf(*W);
  L.Load = [W](const IniFile& Ini, const std::string&, const std::string&) {
    if (W) W->LoadSettings(Ini);
  };
  L.Save = [W](IniFile& Ini, const std::string&, const std::string&) {
    if (W) W->SaveSettings(Ini);
  };
  L.StopTimers = [W] {
    if (W) W->tmrUpdate.stop();
  };
  Windows.Registry.SetWindow("TfrmRunningOrder", &L);
  const int Id = Controller.Participants.Add(TSaveSlot::RunningOrder, {[W] { return W && W->isVisible(); },
                                                                       [W](IniFile& Content, const std::string&) {
                                                                         if (W) W->SaveSettings(Content);
                                                                       }});
  QObject::connect(W, &QObject::destroyed, [&Windows, &Controller, Id, Alive] {
    if (!*Alive) return;
    Controller.Participants.Remove(Id);
    Windows.Registry.SetWindow("TfrmRunningOrder", nullptr);
  });
  // Its settings once the data folder is known.
  QTimer::singleShot(0, W, [W, MainSettingsFile] {
    if (W && MainSettingsFile) W->LoadSettings(IniFile(MainSettingsFile()));
  });

  // The feed dispatch's pit-in and blend-line crossings, with a copy of the car.
  auto Pit = Core.Hooks.MovePittingCarToEnd;
  Core.Hooks.MovePittingCarToEnd = [Pit, W](int32_t Index) {
    if (Pit) Pit(Index);
    if (auto C = CarCopy(Index); C && W) W->Core().MovePittingCarToEnd(*C);
  };
  auto Blend = Core.Hooks.BlendCar;
  Core.Hooks.BlendCar = [Blend, W](int32_t Index) {
    if (Blend) Blend(Index);
    if (auto C = CarCopy(Index); C && W) W->Core().BlendCar(*C);
  };
  // The crossing refresh: the visible, event-driven window; under a caution
  // always, so that the pass-around flags stay current for the maps.
  auto Classes = std::make_shared<size_t>(0);
  Core.RegisterRefresh(TRefreshGroup::Crossings, [W, MainWindow, Classes] {
    if (!W) return;
    size_t Now = 0;
    bool Caution = false;
    {
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      Now = ClassList.size();
      Caution = LiveSession.TrackStatus.starts_with("Y");
    }
    try {
      if (Now != *Classes) {
        *Classes = Now;
        W->ppmMenuPopup();
      }
      if ((W->isVisible() && W->Core().TimerInterval() == 0) || Caution) W->Core().UpdateRunningOrder();
    } catch (const std::exception&) {
      if (MainWindow) MainWindow->setWindowTitle("Error updating field");
    }
  });
}
