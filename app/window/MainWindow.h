#pragma once
// The main window: the live session on its "Main" tab (track map panel and
// results beside each other at the top, the live sections and fastest
// splits in the middle, the announcement list at the bottom), the menus, the
// display timer and the program's start-up and shut-down. It owns the
// non-window core (feed pump, dispatch, session change), the record-feed
// connection and the settings controller, and wires them together.
//
//   TMainWindowSetup Setup;            // arguments, executable, prompts, data folder
//   TfrmMainWindow Main(Setup);        // the creation handler runs here
//   if (Main.ContinueStartup) { Main.show(); app.exec(); }
//
// Windows of later subsystems reach it through the hooks below; a hook left
// empty is skipped.

#include <QMainWindow>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/input/DecoderAdapter.h"
#include "engine/input/FeedConnection.h"
#include "engine/input/LiveSession.h"
#include "engine/input/MainCore.h"
#include "engine/input/MenuItemStates.h"
#include "engine/input/SessionChange.h"
#include "app/core/DataFolderLock.h"
#include "app/core/DisplayCycle.h"
#include "app/menus/QtMenuItems.h"
#include "app/settings/MainController.h"
#include "app/window/AnalysisWiring.h"
#include "feeds/record/RecordDecoder.h"
#include "platform/sys/DataFolderSetup.h"
#include "windows/frame/host/MainGrids.h"
#include "windows/frame/host/core/WindowModule.h"

class IWindowHost;
class IniFile;
class QLabel;
class QListView;
class QMenu;
class QSplitter;
class QTabWidget;
class QTimer;
class TAnnouncementModel;
class TPanel;
class TQtPrompts;
class TShellWindows;
class TStringGrid;
class IMapView;
class TRelayServer;
class TfrmAKS;
class TAKSRelay;
class TfrmAKSWindow;
class TReplay;
class TResultsGridView;
class TLogUploader;
class TNetWorker;
class TSessionRequest;
class TSessionFiles;
class TProblemReporter;
class TSingleInstance;
class TShellHost;
struct TFeedWarningInput;
struct TGridPaintSettings;

struct TMainWindowSetup {
  // The command line, the program path first.
  std::vector<std::string> Arguments;
  std::string ExecutablePath;
  // The prompts the window asks through; null: the Qt dialogs.
  IUserPrompts* Prompts = nullptr;
  // Chooses the data folder and the settings base; empty: the user's folder rules.
  std::function<TDataFolderResult()> SetupDataFolder;
  // One pass of the feed input thread's loop, in ms.
  int FeedPassMs = 1000;
  // The seconds of the shut-down's progress texts; empty: a steady clock.
  std::function<double()> Clock;
  // How long the shut-down waits for the feed input thread to end, in ms.
  int InputStopLimitMs = 5000;
  // Runs once the shut-down is done, on every exit path: the program's run
  // ends its message loop here. Empty: the window only closes.
  std::function<void()> ShutDownDone;
};

class IAlertWindow;
class TfrmMainWindow : public QMainWindow {
 public:
  explicit TfrmMainWindow(TMainWindowSetup Setup);
  ~TfrmMainWindow() override;

  TfrmMainWindow(const TfrmMainWindow&) = delete;
  TfrmMainWindow& operator=(const TfrmMainWindow&) = delete;

  // ---- State ------------------------------------------------------------
  bool ContinueStartup = false;
  std::string VersionText;
  int32_t QRankLap = -1;
  std::string MapsFolder;  // the track maps' folder, ends with "/"
  int32_t LastSessionLaps = 0;
  uint32_t AnnouncementColor = 0x00FFFF00;
  uint32_t FlashColor = 0x000000FF;
  std::chrono::steady_clock::time_point LastAnnouncementTime{};
  std::string StartupDatabaseName;  // the file the start-up opened

  TfrmMain& Core() { return *FCore; }
  TMainController& Controller() { return *FController; }
  TFeedConnection& Feed() { return *FFeed; }
  // The supplier-feed window's core (its window binds to it).
  TfrmAKS& AKS() { return *FAKS; }
  // The supplier-feed window ("AKS V2") and its relay.
  TfrmAKSWindow* AKSWindow() const { return FAKSWindow.get(); }
  TAKSRelay& AKSRelay() { return *FAKSRelay; }
  // "AKS V2": shows the supplier-feed window and brings it to the front.
  void DisplayAKS();
  TQtMenuItems& MenuItems() { return FMenuItems; }
  TDisplayCycle& Cycle() { return FCycle; }
  // Dock sites, PopUps and Windows menus, layout templates, window openers.
  TShellWindows& Windows() { return *FWindows; }
  // The families' host: its services pool, the frame's hooks.
  IWindowHost& Host();
  TRMON& Parser() { return FParser; }
  // The driver classification store (DriverClassFile), opened as the window
  // is made and written back as it goes.
  IniFile* DriversFile() const;
  // The analysis windows: their class sub-menus follow the class list and
  // they take the options after each change.
  TAnalysisWindows AnalysisWindows;
  TAnalysisOptions AnalysisOptions() const;
  // The replay of feed logs, the feed relay and Get Session, with the states
  // of their menu items (mirrored onto the QActions).
  TReplay& Replay() { return *FReplay; }
  TRelayServer& Relay() { return *FRelay; }
  TSessionRequest& SessionRequest() { return *FSessionRequest; }
  TMenuItemStates& CommandItems() { return FCommandItems; }
  // File, "Restore Session": a stored session database as the live session,
  // with the feed input thread held meanwhile.
  void mnuRestoreSessionClick();
  // Help, "Populate Lap Data": laps led, then the flag periods.
  void PopulateLapData();
  // ---- Session files and the session commands (CommandWiring.cpp) ---------
  // "Load Session", "Save Session", "Load Telemetry".
  TSessionFiles& SessionFiles() { return *FSessionFiles; }
  // The session saved: from the menu with the save dialog, else (a session's
  // close, the shut-down) under the automatic name. A failure is logged and
  // announced; true when the session was saved.
  bool SaveSessionStream(bool FromMenu);
  // The default lap file of the track; a failure is logged and announced.
  bool SaveDefaultLap();
  // File, "Get Session" with the "ClientSocket" address and port of the
  // settings, which take up what the user typed.
  void mnuGetSessionClick();
  // The items whose window (or the part that serves them) does not exist
  // are disabled, the others enabled; run when a window registers, when a
  // menu opens and with the display timer.
  void UpdateItemAvailability();
  // Why an item is disabled now ("" when it is enabled by this rule).
  std::string MissingWindowOf(const std::string& Item) const;
  // The alert popup (the live windows' service), or null while none
  // provides it: the start-up notice, the restore's progress, the update
  // notice's line and "About".
  IAlertWindow* Alert() const;
  QAction* Item(const std::string& Name) const;
  bool Checked(const std::string& Name) const;

  // ---- Controls (object names as the settings files know them) ----------
  QTabWidget* pgMaster = nullptr;
  QWidget* tabDefault = nullptr;
  QSplitter* splAnnouncements = nullptr;
  QSplitter* splLiveSplits = nullptr;
  TPanel* pnlTop = nullptr;
  QSplitter* splSessionResults = nullptr;
  TPanel* pnlTrackMap = nullptr;
  QLabel* imgTrackmap = nullptr;
  QLabel* txtLappedCars = nullptr;
  QLabel* txtCarsInPit = nullptr;
  QLabel* txtAnnouncements = nullptr;
  TPanel* pnlRightSide = nullptr;
  TPanel* pnlSessionResults = nullptr;
  TStringGrid* sgdSessionStatus = nullptr;
  QLabel* imgPitStatus = nullptr;
  TStringGrid* sgdSessionResults = nullptr;  // the results view's grid (its module makes both)
  TResultsGridView* ResultsView = nullptr;
  QTabWidget* pgMain = nullptr;
  QWidget* tabPQ = nullptr;
  TPanel* pnlSplits = nullptr;
  TStringGrid* sgdFastestSplits = nullptr;  // the live sections module's grids
  TStringGrid* sgdLiveSections = nullptr;
  QListView* lstAnnouncements = nullptr;
  TAnnouncementModel* Announcements = nullptr;
  QMenu* ppmSessionResults = nullptr;
  QMenu* ppmLiveSections = nullptr;
  QMenu* mnuAnnouncementPopup = nullptr;
  QTimer* tmrDisplay = nullptr;
  QTimer* tmrStatus = nullptr;

  // The flag picture's current colour and text (0x00BBGGRR).
  uint32_t PitStatusColor() const { return FPitStatusColor; }
  const std::string& PitStatusText() const { return FPitStatusText; }

  // ---- Start-up ----------------------------------------------------------
  void FormShow();
  void FormActivate();
  void InitForm(const std::string& Sender);
  void LoadSettings(const std::string& Sender);

  // ---- Display cycle -----------------------------------------------------
  void triggerUpdateDisplays();
  // The display timer's tick: the same update, a window's refresh a turn
  // (the timer starts again after the last).
  void tickUpdateDisplays();
  bool UpdateDisplays() { return FCycle.UpdateDisplays(); }
  void UpdateSessionInfo();
  void refreshGrids(bool All);
  void SetLapsToGoCaption(bool FromApplication);
  void sgdSessionStatusClick(int Col);
  // The results grid's paint settings from the settings and the popup
  // checks (before every refresh); the analysis windows take their options.
  void SyncResultsPaint(TGridPaintSettings& P);
  // The paint settings the results and live sections grids share, from the
  // main settings and the menu checks.
  void CopyGridPaintSettings(TGridPaintSettings& P) const;
  // The results popup's checks ("frmMain") and the columns ("SessionResults")
  // into the main settings file.
  void SaveResultsColumns();
  // The feed warning's inputs of this moment.
  TFeedWarningInput FeedWarning() const;

  // ---- Announcements -----------------------------------------------------
  void AddAnnouncement(const std::string& Line);
  void ShowAnnouncement(const std::string& Text, TDateTime When);
  void mnuClearAnnouncementsClick();
  void SaveAnnouncements();
  void SetAnnouncementHightlightColor();
  // The announcement list's font (kept in "Announcements").
  void SetAnnouncementFont();

  // ---- Panels and appearance ---------------------------------------------
  void pnlSessionResultsResize();
  void pnlSplitsResize();
  void splLiveSplitsMoved();
  // The panels' sizes against what the splitters have now (-1: kept).
  void SetPanelSizes(int32_t TopHeight, int32_t MapWidth, int32_t AnnouncementsHeight);
  void setFont();
  void SetPersonalBestColor();
  void SetLappedCarColor();
  void SetBackgroundColor();
  void SetSessionBestColor();
  void setHighlightColor();
  void setShadeColor();
  void SetTeamCarColor();
  void SetFlashColor();

  // ---- Shut-down ----------------------------------------------------------
  // The close request; true when the program may close.
  bool FormCloseQuery();
  void FormClose();
  void mnuExitClick() { close(); }
  // A request to end from outside the window (a signal: the session's end,
  // a kill): the shut-down without its questions, the settings saved as
  // the restart saves them, then the end of the program.
  void ShutDownFromOutside();
  // The captions the window showed, oldest first (the shut-down's progress).
  const std::vector<std::string>& CaptionHistory() const { return FCaptions; }
  bool ShutDownDone() const { return FShutDown; }

  // ---- Hooks of later subsystems ------------------------------------------
  struct THooks {
    std::function<void()> UpdateScoreboard;     // the results grid
    std::function<void()> RefreshLiveSections;  // live sections and fastest splits
    std::function<void()> DisplayTimeCard;
    std::function<void(const std::string& Item)> LoadTemplate;  // "" = the main file as the layout
    std::function<void()> SaveTemplate;                         // empty: the main settings file is saved
    // The replay reader: whether a log is open, its position and size, the
    // speed, and whether a replay is positioned.
    std::function<bool(int64_t& Position, int64_t& Size)> ReplayFile;
    std::function<double()> PlaybackSpeed;
    // The primary track map during a replay (each skipped while empty): its
    // replay speed, and its display timer stopped for a fast replay and
    // started again afterwards.
    std::function<void(double Speed)> SetMapReplaySpeed;
    std::function<void()> StopMapTimer;
    std::function<void()> StartMapTimer;
    // The track maps that exist (the primary map and the best-splits map)
    // take the fastest splits reference chosen in "ppmFastestSplits": each
    // checks its "vs P1" item for "vs P1 Optimal" and applies its menu.
    std::function<void(bool VsP1)> SetMapsVsP1;
    // The supplier feed window: whether its socket is connected, and a
    // command sent through it ("Track Status" asks for the session status).
    std::function<bool()> SupplierConnected;
    std::function<void(const std::string& Command)> SupplierSendCommand;
  } WindowHooks;
  // The window families' modules, in the build's order.
  const TWindowModules& Modules() const { return FModules; }
  // A window family's guarded step of the display tick, by its name (a
  // null Run removes it), and the step of a name (empty: none).
  void SetDisplayStep(const std::string& Name, std::function<void()> Run);
  std::function<void()> DisplayStep(const std::string& Name) const;
  // Runs around each display step with its name (a measuring tool's hook).
  void SetDisplayStepScope(std::function<void(const char* Name, const std::function<void()>& Step)> Scope) {
    FCycle.Steps.StepScope = std::move(Scope);
  }
  // The hooks of the core, the settings controller and this window that no
  // subsystem connected ("Core.ExcelGapAhead", ...): listed in the
  // diagnostic log at start-up, as their commands do nothing yet.
  std::vector<std::string> UnconnectedHooks() const;
  // The map's own "vs P1" item chose the fastest splits reference: it
  // checks "vs P1 Optimal" (VsP1) or "vs Session Optimal" here, and the
  // fastest splits columns are built again (the maps are not told back).
  void UpdateFastestSplitsMenus(bool VsP1);

  // ---- Appearance, settings archive and Help (ShellCommands.cpp)
  void toggleDarkTheme(bool FromMenu);
  void ResetFonts();
  void mnuExportSettingsClick();
  void mnuImportSettingsClick();
  void ResetWindowLocation();
  void RenderColorList();
  void mnuResetClick();
  void mnuMainClick();
  void mnuMapLegendClick();
  void mnuMinimizeClick();
  void DisplayAbout();
  void CleanRegistry();
  void est1Click();
  void FixMap();

  // ---- Window size, notices, docked tabs and the single copy (MainShell.cpp)
  // The main window's resize: its maximum height, the map's redraw pause
  // and the two map texts restyled; the map image's resize runs it too.
  void FormResize();
  void imgTrackmapResize();
  void pnlTrackMapResize();
  // The start-up notice in the alert window, shown for 10 s.
  void ShowStartupNotice();
  // A newer version: the alert line, the announcement list's last line and
  // the caption's suffix.
  void ShowUpdateNotice(const std::string& Date, const std::string& Version, const std::string& Current);
  // "Close Tab ... Yes": the window docked on the tab closed, the tab removed.
  void CloseDockedTab(int Index);
  // The single-copy check's lock of an install or update start (or null).
  TSingleInstance* SingleInstance() const { return FInstance.get(); }
  // The windows these commands reach, filled by the subsystems that own them.
  struct TShellViews {
    std::function<IMapView*()> PrimaryMap;
    std::function<std::vector<IMapView*>()> ExtraMaps;
    std::function<QWidget*()> LegendWindow;
  } ShellViews;

 protected:
  void closeEvent(QCloseEvent* Event) override;
  void showEvent(QShowEvent* Event) override;
  bool event(QEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  friend class TShellHost;
  void BuildControls();
  void BuildMenus();
  // The shell's half of what the main window and its grids' modules hand
  // each other (before the modules are made), and the modules' half taken
  // up (after).
  void WireGridsHost();
  void TakeGridsModules();
  void WireReplayAndRelay();
  void WireSessionCommands();
  void WireCommands();  // CommandWiring.cpp
  void MirrorCommandItem(const std::string& Name, const TMenuItemStates::TState& State);
  void WireCore();
  void WireWindows();  // WindowsWiring.cpp
  void ApplyTheme(bool Dark);
  void SetCaption(const std::string& Caption);
  std::string ComposeCaption() const;
  void PaintPitStatus();
  void SizeStatusGrid();
  // The session status grid in the results panel's font, sized, with its titles.
  void SetupSessionStatusGrid();
  void StatusDrawCell(int Col, int Row, struct TCellLook& Look);
  bool ReplayOpen(int64_t* Position = nullptr, int64_t* Size = nullptr) const;
  bool SocketClosed() const;
  double Elapsed() const;
  void Closing(const std::string& Text);
  void DebugLine(const std::string& Line);
  void InstallShellCommands();
  void WireShell();  // MainShell.cpp
  // "Load Settings": the registered windows read their sections of the file.
  void ReloadWindows(const IniFile& Ini, const std::string& File);

  TMainWindowSetup FSetup;
  std::unique_ptr<TQtPrompts> FOwnPrompts;
  IUserPrompts* FPrompts = nullptr;
  TRMON FParser;
  TDecoderAdapter<TRMON> FDecoder{FParser};
  std::unique_ptr<TfrmMain> FCore;
  std::unique_ptr<TfrmAKS> FAKS;
  std::unique_ptr<TAKSRelay> FAKSRelay;
  std::unique_ptr<TfrmAKSWindow> FAKSWindow;
  bool FAKSWindowCreated = false;  // its settings were read (and are written back)
  TLiveSessionModel FSessionModel;
  TSessionChange FSessionChange;
  std::unique_ptr<TFeedConnection> FFeed;
  TMenuItemStates FCommandItems;
  std::unique_ptr<TRelayServer> FRelay;
  std::unique_ptr<TReplay> FReplay;
  std::unique_ptr<TSessionRequest> FSessionRequest;
  // The session close's log upload; the worker goes first when the window
  // is released, so no finished transfer reaches a released uploader.
  std::unique_ptr<TLogUploader> FUploader;
  std::unique_ptr<TProblemReporter> FReporter;
  std::unique_ptr<TSessionFiles> FSessionFiles;
  std::unique_ptr<TNetWorker> FNetWorker;
  TQtMenuItems FMenuItems;
  std::unique_ptr<TMainController> FController;
  TDisplayCycle FCycle;
  std::string FExecutableBase;
  bool FShown = false;
  bool FShutDown = false;
  // The replay's or the live model's view for the display update; the menu's
  // replay caption first.
  void SelectDisplayView();
  bool FInputThreadLeft = false;  // the shut-down's wait for the input thread ran out
  bool FFiltersCreated = false;
  double FReference = 0;
  uint32_t FPitStatusColor = 0x00FFFFFF;
  std::string FPitStatusText;
  uint32_t FWindowColor = 0x00FFFFFF;
  std::vector<std::string> FCaptions;
  // The shut-down saves without asking (the updater's restart).
  bool FSaveWithoutAsking = false;
  bool FStartupDatabaseOpened = false;
  // The host of the window families; declared before the window management,
  // so that it outlives the windows the modules made.
  std::unique_ptr<TShellHost> FHost;
  TMainGrids FGrids;
  TWindowModules FModules;
  std::unique_ptr<TShellWindows> FWindows;
  std::unique_ptr<TSingleInstance> FInstance;
  // The data folder's lock, held while the program runs; a copy that finds
  // it held ends at its creation (FFolderRefused) and writes nothing.
  std::unique_ptr<TDataFolderLock> FFolderLock;
  bool FFolderRefused = false;
  bool TakeDataFolder(const std::string& Folder);
  bool FInFormResize = false;
  bool FMapPanelCollapsed = false;
};
