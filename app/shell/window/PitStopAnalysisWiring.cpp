/*
 * Installs a factory that builds a pit stop analysis window when called, rather than building one
 * at start-up. Each call makes the window, hooks it to the shell and the settings save, loads its
 * settings at once and returns its layout adapter. Destroying the window undoes the save and
 * registry entries, unless the shell went first.
 */
#include "app/shell/window/PitStopAnalysisWiring.h"

#include <QPointer>

#include <memory>

#include "app/shell/popups/DockHost.h"
#include "app/shell/popups/LayoutWidget.h"
#include "app/shell/popups/ShellWindows.h"
#include "app/shell/settings/MainController.h"
#include "app/shell/settings/SaveParticipants.h"
#include "common/DataFolder.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/Dock.h"
#include "store/SessionDatabase.h"
#include "windows/pitwall/PitStopAnalysisWindow.h"

void WirePitStopAnalysis(TShellWindows& Windows, TMainController& Controller, IUserPrompts& Prompts, QWidget& Main,
                         std::function<std::string()> MainSettingsFile) {
  QPointer<QWidget> MainWindow(&Main);
  Windows.NewPitStopAnalysis = [&Windows, &Controller, &Prompts, MainWindow, MainSettingsFile]() -> ILayoutWindow* {
    TfrmPitStopAnalysis::THooks H;
    H.Prompts = &Prompts;
    H.DataFolder = [] { return ::DataFolder; };
    H.SettingsBase = [] { return ::SettingsBase; };
    H.Site = [&Windows](const std::string& Site) { return &Windows.SavedSite(Site); };
    H.DockingLocked = [&Windows] { return Windows.DockingLocked(); };
    H.FocusMain = [MainWindow] {
      if (MainWindow && MainWindow->isVisible()) MainWindow->setFocus();
    };
    H.ShowTimeCard = [&Windows](const std::string& Cars) {
      // Looked up at call time, so the action may be set after this window is made; unset, the
      // request does nothing.
      if (Windows.TimeCardActions.ShowTimeCard) Windows.TimeCardActions.ShowTimeCard(Cars);
    };
    H.TeamCarColor = [&Controller] { return Controller.Settings.TeamCarColor; };
    H.HighlightColor = [&Controller] { return Controller.Settings.HighlightColor; };
    H.MainColor = [&Controller] { return Controller.Settings.ApplicationColor; };
    QPointer<TfrmPitStopAnalysis> W(new TfrmPitStopAnalysis(std::move(H)));
    auto Alive = std::make_shared<bool>(true);
    QObject::connect(&Windows, &QObject::destroyed, [W, Alive] {
      *Alive = false;
      delete W.data();
    });
    TLayoutWidget& L = LayoutWidgetOf(*W);
    L.Load = [W](const IniFile& Ini, const std::string&, const std::string&) {
      if (!W) return;
      // Ini is const, so the window loads from a private copy rebuilt from its text; nothing done
      // to the copy reaches the caller's file.
      IniFile Copy;
      Copy.LoadFromString(Ini.ToString());
      W->LoadSettings(Copy);
    };
    L.Save = [W](IniFile& Ini, const std::string&, const std::string&) {
      if (W) W->SaveSettings(Ini);
    };
    // The program's settings save writes its section.
    const int Id = Controller.Participants.Add(TSaveSlot::PitStopAnalysis,
                                               {[W] { return W && W->isVisible(); },
                                                [W](IniFile& Content, const std::string&) {
                                                  if (W) W->SaveSettings(Content);
                                                }});
    // Id must be given back here, or the participant entry would outlive the window and the next
    // one made would add another.
    QObject::connect(W, &QObject::destroyed, [&Windows, &Controller, Id, Alive] {
      if (!*Alive) return;
      Controller.Participants.Remove(Id);
      Windows.Registry.SetWindow("TfrmPitStopAnalysis", nullptr);
    });
    // LoadSettings gets the address of a local string, valid only during this call.
    if (MainSettingsFile) {
      const std::string File = MainSettingsFile();
      W->LoadSettings(&File);
    }
    // The toggle that made it shows it.
    if (W->isWindow()) W->hide();
    return &L;
  };
}
