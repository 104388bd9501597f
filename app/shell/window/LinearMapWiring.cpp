#include "app/shell/window/LinearMapWiring.h"

#include <QPointer>
#include <QTimer>

#include <memory>

#include "app/input/MainCore.h"
#include "app/shell/popups/DockHost.h"
#include "windows/frame/host/LayoutWidget.h"
#include "app/shell/popups/ShellWindows.h"
#include "app/shell/settings/MainController.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/Dock.h"
#include "windows/maps/linear/LinearMapWindow.h"

void WireLinearMap(TShellWindows& Windows, TfrmMain& Core, TMainController& Controller, IUserPrompts& Prompts,
                   std::function<std::string()> MainSettingsFile) {
  TfrmLinearMap::THooks H;
  H.Prompts = &Prompts;
  H.Site = [&Windows](const std::string& Site) -> TDockSite* {
    if (Site == "pnlRightSide") return &Windows.RightSite();
    return &Windows.SavedSite(Site);
  };
  H.SetRightSideWidth = [&Windows](int Width) {
    if (QWidget* P = Windows.RightSite().Widget()) P->setFixedWidth(Width);
  };
  H.RightSideWidth = [&Windows] {
    QWidget* P = Windows.RightSite().Widget();
    return P ? P->width() : 0;
  };
  H.DockingLocked = [&Windows] { return Windows.DockingLocked(); };
  // The primary map does not hand out its colours yet: the map keeps its own.
  H.PrimaryMapColors = [] { return std::optional<TLinearMapMapColors>(); };
  H.Settings = [&Controller] {
    TLinearMapSettings S;
    S.TeamCarColor = Controller.Settings.TeamCarColor;
    S.HighlightColor = Controller.Settings.HighlightColor;
    S.TeamCars = Controller.Settings.TeamCars;
    S.PitStopTime = Controller.Settings.PitStopTime;
    S.FuelFlowRate = Controller.Settings.FuelFlowRate;
    return S;
  };
  H.SetTeamCarColor = [&Controller](TColor C) { Controller.Settings.TeamCarColor = C; };
  H.SettingsFile = MainSettingsFile;
  // Owned by the application; it goes with the window management.
  QPointer<TfrmLinearMap> W(new TfrmLinearMap(std::move(H)));
  auto Alive = std::make_shared<bool>(true);
  QObject::connect(&Windows, &QObject::destroyed, [W, Alive] {
    *Alive = false;
    delete W.data();
  });
  TLayoutWidget& L = LayoutWidgetOf(*W);
  L.Load = [W](const IniFile& Ini, const std::string&, const std::string&) {
    if (!W) return;
    // The window state routines read from a file of their own.
    IniFile Copy;
    Copy.LoadFromString(Ini.ToString());
    W->LoadSettings(Copy);
  };
  L.Save = [W](IniFile& Ini, const std::string&, const std::string&) {
    if (W) W->SaveSettings(Ini);
  };
  L.StopTimers = [W] {
    if (W) W->tmrRefreshDisplay.stop();
  };
  Windows.Registry.SetWindow("TfrmLinearMap", &L);
  QObject::connect(W, &QObject::destroyed, [&Windows, Alive] {
    if (*Alive) Windows.Registry.SetWindow("TfrmLinearMap", nullptr);
  });
  Core.RegisterRefresh(TRefreshGroup::Crossings, [W] {
    if (W && W->isVisible()) W->RefreshDisplay();
  });
  QTimer::singleShot(0, W, [W] {
    if (W) W->LoadSettings();
  });
}
