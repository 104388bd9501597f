#pragma once
// What a family of windows may ask of the host (the main window) while its
// module makes and wires its windows: the non-window core and the prompts,
// the main window as the parent, the window registry, the dock sites, the
// settings the windows read, the settings save they join, the display tick,
// the feed pump's pause, the menu items with their work, the program's file
// and version with a restart's save, the main window's data grids, the
// analysis window frame's hooks and its list of analysis windows, and the
// services the families offer each other (windows/frame/host/services/).
// The shell implements it; a family includes this header, nothing of the
// shell, and of another family only its service headers.
//
//   void CreatePitWall(IWindowHost& Host) {
//     auto* W = new TfrmRunningOrder(...);
//     Host.Registry().SetWindow("TfrmRunningOrder", &LayoutWidgetOf(*W));
//     Host.Core().RegisterRefresh(TRefreshGroup::Crossings, [W] { ... });
//     if (ITimeCards* Cards = Host.Services().Find<ITimeCards>()) Cards->ShowTimeCard("7");
//   }

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "common/Colors.h"
#include "windows/frame/AnalysisHooks.h"
#include "windows/frame/host/core/SaveParticipants.h"
#include "windows/frame/host/core/ServicePool.h"
#include "windows/frame/host/core/WindowRegistry.h"
#include "windows/frame/host/services/SetupFields.h"

class IMenuItems;
class IUserPrompts;
class QAction;
class QObject;
class QWidget;
class TAnalysisWindow;
class TDockSite;
struct TMainGrids;
class TfrmMain;

// The main settings' values that windows read when they are made or shown.
struct THostSettings {
  TColor TeamCarColor = 0x0000A5FF;
  TColor HighlightColor = 0x0000A5FF;
  TColor ApplicationColor = 0x00FFFFFF;
  double PitStopTime = 0;
  double FuelFlowRate = 0;
  int32_t PitStopsDigits = 1;
  std::string TeamCars;  // the team car list, "7,9"
  int32_t ReportsDigits = 4;
  bool UseAlternateSectionNames = false;
};

class IWindowHost {
 public:
  virtual ~IWindowHost() = default;

  // The feed pump, dispatch and refresh groups (engine/input).
  virtual TfrmMain& Core() = 0;
  virtual IUserPrompts& Prompts() = 0;
  // The main window: the parent of dialogs and the focus after a dock.
  virtual QWidget& MainWindow() = 0;
  // An object that lives as long as the window management; the windows a
  // module made go when it is destroyed.
  virtual QObject& Lifetime() = 0;

  // ---- Windows and docking ---------------------------------------------
  virtual TWindowRegistry& Registry() = 0;
  // The main window's page control ("frmMain").
  virtual TDockSite& MainSite() = 0;
  // The site a window's saved "DockSite" names.
  virtual TDockSite& SavedSite(const std::string& Name) = 0;
  virtual bool DockingLocked() const = 0;
  // A panel of the main window by its object name ("pnlTop"); null when
  // there is none.
  virtual QWidget* Panel(const std::string& Name) = 0;
  // The window a toggle of the class makes when it does not exist yet
  // (the maker may throw; the toggle then reports it).
  virtual void SetWindowMaker(const std::string& Class, std::function<ILayoutWindow*()> Maker) = 0;

  // ---- Settings ----------------------------------------------------------
  // The main settings file to read (the executable's one when the program's
  // own file does not exist yet).
  virtual std::string MainSettingsFile() const = 0;
  virtual THostSettings Settings() const = 0;
  // A new team car list: the settings take it and the team car is found again.
  virtual void SetTeamCars(const std::string& List) = 0;
  // One main setting by its section and key, as the settings file writes it
  // ("" when the program keeps no such value).
  virtual std::string MainSetting(const std::string& Section, const std::string& Key) const = 0;
  // Sets one main setting from a text as the file would give it: the value the
  // save writes, applied to the session model at once. False (nothing changed)
  // when there is no such setting or the text is no value of its type.
  virtual bool SetMainSetting(const std::string& Section, const std::string& Key, const std::string& Value) = 0;
  // The replay folder the file dialogs start in; a dialog writes back the
  // folder it was left in.
  virtual std::string& ReplayFolder() = 0;
  // The settings save: the windows that write their own sections.
  virtual TSaveParticipants& SaveParticipants() = 0;

  // ---- The display tick and commands -------------------------------------
  // A guarded step of the display tick ("Error in " + Name on a throw), run
  // in the order the modules add them; a null Run removes the step.
  virtual void SetDisplayStep(const std::string& Name, std::function<void()> Run) = 0;
  // Stops (Pause) or starts again the feed pump, the display timer and the
  // track maps' timer, while a dialog works on the model.
  virtual void PauseFeedAndDisplays(bool Pause) = 0;
  virtual QAction* Item(const std::string& Name) = 0;
  // Runs Work on every trigger of the menu item (nothing when the menu has
  // no such item); the binding lasts as long as the main window.
  virtual void BindItem(const std::string& Name, std::function<void()> Work) = 0;

  // ---- The program: its file, its version, a restart's save --------------
  // Known from the start-up's end (TWindowModule::Started) on.
  virtual std::string ExecutablePath() const = 0;
  // The program's version text ("2.10.0.7").
  virtual std::string ProgramVersion() const = 0;
  // Before a restart: the shut-down's save runs without asking (nothing once
  // the shut-down ran).
  virtual void SaveBeforeRestart() = 0;
  // A newer version is offered: the alert line, the announcement list's last
  // line and the caption's suffix (Date in the user's short date format).
  virtual void ShowUpdateNotice(const std::string& Date, const std::string& Version, const std::string& Current) = 0;

  // ---- Dock sites that may not exist yet ---------------------------------
  // The site a saved "DockSite" names, as SavedSite, but without making the
  // dock host: null for its page control ("pgPageControl") while it does not
  // exist.
  virtual TDockSite* ExistingSite(const std::string& Name) = 0;

  // ---- The main window's data grids --------------------------------------
  // What the main window and the families of its results and live sections
  // grids hand each other (windows/frame/host/MainGrids.h).
  virtual TMainGrids& Grids() = 0;

  // ---- The main window's panels, settings the windows change --------------
  // The main window lays out its panels again (the primary map moved
  // between its panel and its own window, its options changed).
  virtual void LayOutPanels() = 0;
  // The right side panel's site (the linear map docks there).
  virtual TDockSite& RightSite() = 0;
  // The program's own settings file (written; MainSettingsFile is read).
  virtual std::string OwnSettingsFile() const = 0;
  // Colour choices the main settings keep: the team car's colour, and the
  // delta colours (Which: 0 R1, 1 R2, 2 R3, 3 R, 4 G).
  virtual void SetTeamCarColor(TColor Color) = 0;
  virtual void SetDeltaColor(int32_t Which, TColor Color) = 0;
  // The track maps' folder the map file dialogs start in ("/" at its end);
  // a dialog writes back the folder it was left in.
  virtual std::string& MapsFolder() = 0;
  // A yes/no question: the prompts given to the main window (tests) answer
  // it; the main window's own box closes itself after 5 s, which counts as No.
  virtual bool AskYesNoOrTimeOut(const std::string& Question) = 0;

  // ---- The analysis windows ------------------------------------------------
  // The frame's hooks for an analysis window the family makes: the dock
  // sites and the dock host's drop, "Docking Locked", the main window's
  // focus, the settings files, the session's names and classes.
  virtual TAnalysisHooks AnalysisHooks() = 0;
  // The window joins the shell's list of analysis windows for as long as it
  // lives: its class sub-menu is rebuilt after the session's classes change
  // and after a session is loaded, and it takes the main window's options
  // after each option change (and now).
  virtual void AddAnalysisWindow(TAnalysisWindow& Window) = 0;

  // ---- The main window's options and looks (the setup dialog) -------------
  // The main window's menu items (the options the dialog mirrors).
  virtual IMenuItems& MenuItems() = 0;
  // The main window's option handler with the item named as its sender
  // ("" for none): every option re-applied, the displays refreshed.
  virtual void ToggleMenuItem(const std::string& Item) = 0;
  // The main settings file written and every window's settings saved.
  virtual void SaveProgramSettings() = 0;
  // A colour or font command of the main window by its name ("setFont",
  // "SetFlashColor", "SetAnnouncementFont" ...); false when it has none.
  virtual bool RunMainCommand(const std::string& Name) = 0;
  // The main window drawn double-buffered or not.
  virtual void SetDoubleBuffered(bool On) = 0;
  // The folders, the feed's pair and the main window's own looks.
  virtual TSetupDialogFields SetupFields() = 0;
  // The feed input thread pointed at another server: the pair becomes the
  // primary one (and is saved); the thread drops its socket and connects
  // the new pair on its next round. Nothing without an input thread.
  virtual void ReaddressFeed(const std::string& Addr, const std::string& Port) = 0;

  // ---- The registered families ---------------------------------------------
  // Whether a registered module lists the window class (its family is built).
  virtual bool ModuleListsClass(const std::string& Class) const = 0;

  // ---- Services between the families --------------------------------------
  // What the families offer each other and the shell (the interfaces of
  // windows/frame/host/services/): provided when a module makes its windows,
  // found at use.
  virtual TServicePool& Services() = 0;
};
