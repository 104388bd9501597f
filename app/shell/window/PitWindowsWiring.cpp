/*
 * Builds the pit windows window at start-up, registers its layout adapter and hands the caller a
 * refresh callback through RefreshPitStops. The hooks read settings from the controller on each
 * call, so changed colours or digits need no rewiring. Saved settings are loaded later, from the
 * event loop.
 */
#include "app/shell/window/PitWindowsWiring.h"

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
#include "windows/pitwall/PitWindowsWindow.h"

void WirePitWindows(TShellWindows& Windows, TMainController& Controller, IUserPrompts& Prompts, QWidget& Main,
                    std::function<void()>& RefreshPitStops, std::function<std::string()> MainSettingsFile) {
  QPointer<QWidget> MainWindow(&Main);
  TfrmPitWindows::THooks H;
  H.Prompts = &Prompts;
  H.DataFolder = [] { return ::DataFolder; };
  H.Site = [&Windows](const std::string& Site) { return &Windows.SavedSite(Site); };
  H.DockingLocked = [&Windows] { return Windows.DockingLocked(); };
  H.TeamCarColor = [&Controller] { return Controller.Settings.TeamCarColor; };
  H.HighlightColor = [&Controller] { return Controller.Settings.HighlightColor; };
  H.FormColor = [&Controller] { return Controller.Settings.ApplicationColor; };
  H.PitTimeDigits = [&Controller] { return Controller.Settings.PitStopsDigits; };
  H.ShowFuelPage = [&Controller] {
    if (Controller.Hooks.ShowSetupPitStops) Controller.Hooks.ShowSetupPitStops();
  };
  QPointer<TfrmPitWindows> W(new TfrmPitWindows(std::move(H)));
  auto Alive = std::make_shared<bool>(true);
  // Clearing the flag must come before the delete, which runs the window's destroyed handler while
  // Windows is already being torn down.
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
    if (W) W->tmrDisplay.stop();
  };
  Windows.Registry.SetWindow("TfrmPitWindows", &L);
  // Writes into the caller's own std::function, which the destroyed handler below also holds by
  // reference, so that object must outlive the window unless Windows goes first. In that case the
  // callback stays set but does nothing, since W is null.
  RefreshPitStops = [W] {
    if (W) W->RefreshPitStops();
  };
  QObject::connect(W, &QObject::destroyed, [&Windows, &RefreshPitStops, Alive] {
    if (!*Alive) return;
    Windows.Registry.SetWindow("TfrmPitWindows", nullptr);
    RefreshPitStops = nullptr;
  });
  QTimer::singleShot(0, W, [W, MainSettingsFile] {
    if (W && MainSettingsFile) W->LoadSettings(IniFile(MainSettingsFile()), true);
  });
}
