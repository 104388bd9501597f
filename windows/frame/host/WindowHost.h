#pragma once
// What a family of windows may ask of the host (the main window) while its
// module makes and wires its windows: the non-window core and the prompts,
// the main window as the parent, the window registry, the dock sites, the
// settings the windows read, the settings save they join, the display tick,
// the time cards, the feed pump's pause, the menu items with their work, the
// program's file and version with a restart's save (the updater), and the
// results grid's check marks (the graph windows), and the track maps' part
// in the main window (its map image and panel, its hooks into the maps and
// the post-pit car window's second row).
// The shell implements it; a family includes this header, nothing of the shell.
//
//   void CreatePitWall(IWindowHost& Host) {
//     auto* W = new TfrmRunningOrder(...);
//     Host.Registry().SetWindow("TfrmRunningOrder", &LayoutWidgetOf(*W));
//     Host.Core().RegisterRefresh(TRefreshGroup::Crossings, [W] { ... });
//   }

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "common/Colors.h"
#include "windows/frame/host/core/SaveParticipants.h"
#include "windows/frame/host/core/WindowRegistry.h"

class IUserPrompts;
class QAction;
class QObject;
class QWidget;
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

// What the main window asks of the track maps (each left empty while no map
// family is built).
struct TMapHostHooks {
  // The primary map's window, made by the start-up's map set-up and by the
  // openers that need it.
  std::function<ILayoutWindow*()> NewTrackMap;
  // Whether the primary map draws into the main window's map image.
  std::function<bool()> PrimaryMapInMain;
  // The replay's speed, and the primary map's timer stopped or started
  // again around a dialog's work on the model.
  std::function<void(double Speed)> SetReplaySpeed;
  std::function<void()> StopTimer;
  std::function<void()> StartTimer;
  // The fastest splits' reference (vs. P1) and "Hide Inactive".
  std::function<void(bool VsP1)> SetVsP1;
  std::function<void(bool Checked)> SetHideInactive;
  // "Track Editor": the setup dialog's page made current and filled.
  std::function<void()> ShowTrackEditorPage;
  // A window dropped onto a floating window: the family's answer when the
  // target is one of its maps, nothing otherwise (the host's rules apply).
  std::function<std::optional<bool>(QWidget& Target, QWidget& Dropped)> DockOnto;
};

// The post-pit car window's second row, which the track maps draw.
struct TPostPitRow {
  std::string Car, Start, Range;
  TColor Color = 0;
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
  // The replay folder the file dialogs start in; a dialog writes back the
  // folder it was left in.
  virtual std::string& ReplayFolder() = 0;
  // The settings save: the windows that write their own sections.
  virtual TSaveParticipants& SaveParticipants() = 0;

  // ---- The display tick, commands and the time cards ---------------------
  // A guarded step of the display tick ("Error in " + Name on a throw), run
  // in the order the modules add them; a null Run removes the step.
  virtual void SetDisplayStep(const std::string& Name, std::function<void()> Run) = 0;
  // What the setup dialog's pit stop page shows ("Set Fuel Economy").
  virtual void SetShowSetupPitStops(std::function<void()> Show) = 0;
  // The time cards of the listed cars ("7,9"); nothing while the time card
  // window is not built.
  virtual void ShowTimeCard(const std::string& CarList) = 0;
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

  // ---- The graph windows' sites and the results grid's check marks ------
  // The site a saved "DockSite" names, as SavedSite, but without making the
  // dock host: null for its page control ("pgPageControl") while it does not
  // exist.
  virtual TDockSite* ExistingSite(const std::string& Name) = 0;
  // Run after every change of the results grid's graph check marks (after
  // the grid's own work of the change); the binding lasts as long as the
  // main window.
  virtual void AddCheckMarkRefresh(std::function<void()> Run) = 0;

  // ---- The main window's data grids --------------------------------------
  // What the main window and the families of its results and live sections
  // grids hand each other (windows/frame/host/MainGrids.h).
  virtual TMainGrids& Grids() = 0;

  // ---- The track maps ----------------------------------------------------
  // What the main window asks of the track maps from here on.
  virtual void SetTrackMapHooks(TMapHostHooks Hooks) = 0;
  // The main window lays out its map panel and panels again (the primary
  // map moved between its panel and its own window, its options changed).
  virtual void LayOutMapPanel() = 0;
  // Every clock window that is linked to the track map moves with it.
  virtual void MoveClocksWithTrackMap() = 0;
  // The right side panel's site (the linear map docks there).
  virtual TDockSite& RightSite() = 0;
  // The program's own settings file (written; MainSettingsFile is read).
  virtual std::string OwnSettingsFile() const = 0;
  // A map's colour choices the main settings keep: the team car's colour,
  // and the delta colours (Which: 0 R1, 1 R2, 2 R3, 3 R, 4 G).
  virtual void SetTeamCarColor(TColor Color) = 0;
  virtual void SetDeltaColor(int32_t Which, TColor Color) = 0;
  // The post-pit car window's second row: its family gives the reader, the
  // maps read it (nothing while no reader was given or the window is gone).
  virtual void SetPostPitSecondRow(std::function<std::optional<TPostPitRow>()> Read) = 0;
  virtual std::optional<TPostPitRow> PostPitSecondRow() = 0;
  // The track maps' folder the map file dialogs start in ("/" at its end);
  // a dialog writes back the folder it was left in.
  virtual std::string& MapsFolder() = 0;
  // A yes/no question of the track routines: the prompts given to the main
  // window (tests) answer it; the main window's own box closes itself after
  // 5 s, which counts as No.
  virtual bool AskYesNoOrTimeOut(const std::string& Question) = 0;
};
