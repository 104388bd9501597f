#pragma once
// The main window's window management: the dock sites pgMaster, pgMain and
// pnlRightSide with their handlers, the dock host, the "PopUps" and
// "Windows" menus, the layout templates' load and save, "Scoreboard",
// "Undock All", "Close All Popups", "Open all popups", the best-time maps,
// clock windows, the lap chart graph, the window manager and the web links.
//
// The main window hands over its controls and a few callbacks
// (TShellWindowsSetup); the windows of later subsystems register in
// Registry (single-copy windows under their class, factories for the
// lists). Everything runs on the main thread; steps that would process
// pending messages run as tasks from the event loop, and a template load or
// save asked for while one runs is refused.

#include <QObject>
#include <QPointer>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/layout/LayoutFiles.h"
#include "app/layout/Openers.h"
#include "app/layout/TemplateSettings.h"
#include "app/layout/TimeCards.h"
#include "app/layout/WindowRegistry.h"
#include "app/popups/DockHost.h"
#include "app/popups/WindowManager.h"
#include "platform/ui/Menus.h"
#include "windows/frame/host/services/SetupFields.h"

class IUserPrompts;
class QAction;
class QMenu;
class QMenuBar;
class QTabWidget;
class QTimer;
class QWidget;
class TDockSite;
class TStringGrid;
class TServicePool;

// The web site of the web links when the settings name none.
constexpr const char* kDefaultWebSite = "https://korvane.example";

struct TShellWindowsSetup {
  QWidget* Main = nullptr;
  QMenuBar* MenuBar = nullptr;
  QTabWidget* pgMaster = nullptr;
  QWidget* tabDefault = nullptr;
  QTabWidget* pgMain = nullptr;
  QWidget* pnlRightSide = nullptr;
  QWidget* pnlSplits = nullptr;  // its font goes to a host that is brought up
  TStringGrid* sgdSessionResults = nullptr;
  TStringGrid* sgdLiveSections = nullptr;
  QTimer* tmrDisplay = nullptr;
  IUserPrompts* Prompts = nullptr;
  std::function<std::string()> SettingsBase;              // without extension
  // The executable's path: its ".ini" is read (never written) when the main
  // settings file does not exist, by the scoreboards and the dock host.
  std::function<std::string()> ExecutablePath;
  std::function<std::string()> DataFolder;                // ends with "/"
  std::function<QAction*(const std::string& Name)> Item;  // the main window's menu items
  std::function<void(const std::string& Line)> Announce;  // top of the announcement list
  std::function<void(const std::string& Caption)> SetCaption;
  std::function<void(const std::string& RunType)> SetRunType;
  std::function<void(bool FromApplication)> SetLapsToGoCaption;        // true: the default columns
  std::function<void(int32_t TopHeight, int32_t MapWidth)> SetPanels;  // -1: kept
  std::function<void()> SaveProgramSettings;
  std::function<void(IniFile& Ini)> SaveMainState;  // "frmMain"
  // The values a template reads and writes besides its windows: the
  // current ones (the defaults of missing keys), and the ones a load gives,
  // MainFile telling whether the fonts, colours and limits were read too.
  std::function<TTemplateSettings()> TemplateValues;
  std::function<void(const TTemplateSettings& Values, bool MainFile)> ApplyTemplateValues;
  std::function<int32_t()> TimeFactor;
  // The registry's "MapPath" of the program (default: "Maps" beside the executable).
  std::function<std::string()> RegistryMapPath;
  // Every car's colours and graph style into "CarColors.ini".
  std::function<void()> SaveCarColors;
  // The address the web links open below (a setting).
  std::function<std::string()> WebSite;
  // The session status grid set up again in the results panel's font.
  std::function<void()> SetupSessionStatus;
  // The results grid's columns and popup checks into the main settings file.
  std::function<void()> SaveResultsColumns;
};

class TShellWindows : public QObject {
 public:
  explicit TShellWindows(TShellWindowsSetup Setup);
  ~TShellWindows() override;
  // The results and live sections grids, once their modules made them (the
  // templates' columns).
  void SetGrids(TStringGrid* Results, TStringGrid* LiveSections) {
    S.sgdSessionResults = Results;
    S.sgdLiveSections = LiveSections;
  }

  TWindowRegistry Registry;
  TBuiltMenu PopUpsMenu;
  TBuiltMenu WindowsMenu;
  QMenu* mnuWindows = nullptr;

  TDockSite& MasterSite() { return *FMaster; }
  TDockSite& MainSite() { return *FMain; }
  TDockSite& RightSite() { return *FRight; }
  TfrmDockHost* DockHost() const { return FHost; }
  TfrmDockHost& EnsureDockHost();
  // The site a window's saved "DockSite" names: "pgMain" the main window's
  // page control, "pgPageControl" the dock host (made when there is none),
  // anything else the master site.
  TDockSite& SavedSite(const std::string& Name);
  TfrmWindowManager& WindowManager();

  // "Docking Locked": every site stops taking windows.
  void SetDockingAllowed(bool Allowed);
  bool DockingLocked() const;

  // ---- PopUps ---------------------------------------------------------
  void togglePopUps(const std::string& Item);
  void TogglePopUpForm(QWidget* Window);
  void OpenTimingWindow();
  void UndockAll();
  void CloseAllPopups();
  // Clicks the items one after the other from the event loop.
  void OpenAllPopups();
  void updateWindowsList();
  void SelectWindow(QAction& Item);

  // ---- Layout templates -------------------------------------------------
  // Sender: "" the main settings file, a template item, else a file dialog.
  void LoadTemplate(const std::string& Sender);
  // Sender: "" the shut-down save, "mnuSaveTemplate" a file dialog, else the current file.
  void SaveTemplate(const std::string& Sender);
  bool TemplateBusy() const { return FBusy; }
  TPointsTable Points;

  // ---- Time cards -------------------------------------------------------
  // "Time Card", "Compare 2 Laps" and the display update (Display) while
  // car numbers wait; PendingTimeCards gives the waiting numbers and the
  // lock they are guarded by (the feed writes them).
  void DisplayTimeCard(TTimeCardSender Sender);
  std::function<std::vector<std::string>&()> PendingTimeCards;
  std::function<std::unique_lock<std::recursive_mutex>()> LockPending;
  TTimeCardActions TimeCardActions;  // the time card subsystem fills ShowTimeCard and TimeCardQuery

  // ---- Window openers ---------------------------------------------------
  // A new track map window, owned by the application (the track map
  // subsystem sets it); its adapter's MapControls() lets the openers set it up.
  std::function<ILayoutWindow*()> NewTrackMap;
  // The team car's "number first last" for the best-time maps' captions.
  std::function<std::string()> TeamCarText;
  // FromMenu: a menu click (toggles a floating map), else the template's call.
  void ShowBestMap(const std::string& Class, bool FromMenu);
  // The primary track map at start-up: made when missing, drawing into the main window.
  void EnableTrackMap();
  void mnuLapGraphClick();
  std::function<ILayoutWindow*()> NewLapChartGraph;
  void AddCustom();
  void BringCustomWindowsToFront();
  // The main window moved: linked clocks follow the map, while the display
  // timer runs and the primary map draws inside the main window.
  void RefreshCustomWindows();
  // Whether the primary map draws inside the main window, for a map
  // without controls.
  std::function<bool()> PrimaryMapInMain;
  std::function<void(ILayoutWindow& Clock)> MoveWithTrackMap;
  void OpenWebLink(const std::string& Path);
  // "Add Graph" and "Add Map": one more window of the list (a hidden one
  // reused), its tag its slot, its settings read, shown.
  void AddGraph();
  void AddMap();
  // "Configuration": the setup dialog ("TfrmSetup") gets the log and
  // database folders and, while the feed runs, its socket's address and
  // port, and is shown. "Track Editor": its track editor page, shown.
  // Both do nothing while the dialog does not exist.
  void ConfigurationDialog();
  void ShowTrackEditor();
  std::function<TSetupDialogFields()> SetupFields;                 // the main window's side
  std::function<void(const TSetupDialogFields&)> FillSetupDialog;  // the dialog's edits
  std::function<void()> ShowTrackEditorPage;  // "Track Editor" page active, its show handler run
  // "Quick Print", "Export to Excel", "Post Pit Settings": the registered
  // window shown (nothing while it does not exist); "Print Setup": the margins.
  void ShowWindow(const std::string& Class);
  void PrintSetup();
  // The results grid's columns a template gives, with the column titled
  // "Nr" (-1: none of them, the current one kept); unset: the titles and
  // widths go into the grid directly.
  std::function<void(const std::vector<TLayoutColumn>& Columns, int32_t NrCol)> SetResultsColumns;
  // The families' services: a scoreboard about to be shown is prepared by
  // the scoreboards' service (IScoreboards), found when it is opened.
  TServicePool* Services = nullptr;
  // The window of a class that its toggle makes when it is missing (the
  // maker may throw: the toggle then does nothing); an empty maker removes it.
  void SetWindowMaker(const std::string& Class, std::function<ILayoutWindow*()> Maker);
  bool HasWindowMaker(const std::string& Class) const;
  int32_t RowSpace() const { return FRowSpace; }

 private:
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  bool Checked(const std::string& Name) const;
  std::string SettingsFile() const;
  // SettingsFileForReading of the main settings file and the executable's.
  std::string SettingsFileToRead() const;
  void BuildMenus();
  void BindMenus();
  void BringUp(ILayoutWindow& Window);
  QWidget* WidgetOf(ILayoutWindow* W) const;
  TOpenerActions OpenerActions();
  TLayoutActions Actions();
  void ApplyColumns(const IniFile& Ini);

  TShellWindowsSetup S;
  std::map<std::string, std::function<ILayoutWindow*()>> FMakers;
  std::unique_ptr<TDockSite> FMaster, FMain, FRight;
  QPointer<TfrmDockHost> FHost;
  QPointer<TfrmWindowManager> FManager;
  std::unique_ptr<IniFile> FScoreboardFile;
  int32_t FRowSpace = -2;
  int32_t FRightSideWidth = 0;
  bool FBusy = false;
  bool FOpeningAll = false;
};
