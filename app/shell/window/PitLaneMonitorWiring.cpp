/*
 * Builds the one pit lane monitor window at start-up and registers its layout adapter under
 * "TfrmPitLaneMonitor". Its hooks read colours, folders and dock sites at call time, and its
 * settings load waits for the event loop. Window and shell can be destroyed in either order.
 */
#include "app/shell/window/PitLaneMonitorWiring.h"

#include <QPointer>
#include <QTimer>

#include <memory>

#include "app/shell/popups/DockHost.h"
#include "app/shell/popups/LayoutWidget.h"
#include "app/shell/popups/ShellWindows.h"
#include "app/shell/settings/MainController.h"
#include "common/DataFolder.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/Dock.h"
#include "windows/pitwall/PitLaneMonitorWindow.h"

void WirePitLaneMonitor(TShellWindows& Windows, TMainController& Controller, IUserPrompts& Prompts, QWidget& Main,
                        std::function<std::string()> MainSettingsFile) {
  QPointer<QWidget> MainWindow(&Main);
  TfrmPitLaneMonitor::THooks H;
  H.Prompts = &Prompts;
  H.DataFolder = [] { return ::DataFolder; };
  H.Site = [&Windows](const std::string& Site) { return &Windows.SavedSite(Site); };
  H.DockingLocked = [&Windows] { return Windows.DockingLocked(); };
  H.FocusMain = [MainWindow] {
    if (MainWindow && MainWindow->isVisible()) MainWindow->setFocus();
  };
  H.TeamCarColor = [&Controller] { return Controller.Settings.TeamCarColor; };
  QPointer<TfrmPitLaneMonitor> W(new TfrmPitLaneMonitor(std::move(H)));
  // When Windows emits destroyed its own members, Registry included, are already gone. The flag is
  // cleared before the delete, so the window's destroyed handler leaves the registry alone.
  auto Alive = std::make_shared<bool>(true);
  QObject::connect(&Windows, &QObject::destroyed, [W, Alive] {
    *Alive = false;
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
  Windows.Registry.SetWindow("TfrmPitLaneMonitor", &L);
  QObject::connect(W, &QObject::destroyed, [&Windows, Alive] {
    if (*Alive) Windows.Registry.SetWindow("TfrmPitLaneMonitor", nullptr);
  });
  // Runs on the event loop's next pass; with W as context, it is dropped if the window goes first.
  QTimer::singleShot(0, W, [W, MainSettingsFile] {
    if (W && MainSettingsFile) W->LoadSettings(IniFile(MainSettingsFile()));
  });
}
