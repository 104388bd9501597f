#pragma once
// The analysis window frame: the tool window every lap, stint and drive-time
// window builds on. It floats (stay-on-top, its floating placement kept in
// WindowPosition) or docks into the main window's pgMain or pgMaster or the
// dock host's pgPageControl; a window dropped on it gathers both in the dock
// host; its section of a settings file records where it is; its popup menu
// ppmMenu (built from the window's menu rows) carries the shared grid
// commands: the "Classes" sub-menu, print, CSV, clipboard copies and the
// font. What is shown and how it reads the session is the window's own (a
// subclass overrides FormShow and its settings keys).
//
//   TAnalysisWindow W(Traits, Hooks);          // owned by the main window
//   W.SetMenuRows(Rows);
//   W.LoadSettings(&MainIni, "");
//   W.FormShow();                               // the main window's refresh group

#include <QFont>
#include <QMenu>
#include <QRect>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "windows/frame/grids/core/ResultsColouring.h"
#include "platform/ui/Menus.h"
#include "platform/ui/QtMenuItems.h"
#include "windows/frame/core/FrameCore.h"

class IniFile;
class IUserPrompts;
class TDbGrid;
class TDockSite;
class TPrintJob;
class TStringGrid;
class DbTable;

// The program-wide options the shell copies into each window after each
// option change.
struct TAnalysisOptions {
  TGridPaintSettings Paint;
  int32_t ReportsDigits = 4;
  bool DeltaPercentage = false;
  bool UseAlternateSectionNames = false;
  bool ShowMinutes = false;
};

class TAnalysisWindow : public QWidget {
 public:
  // A window's particulars (the frame's tables).
  struct TTraits {
    std::string FormName;  // object name and settings section ("F3", "frmDriveTimesReport")
    std::string Caption;
    bool Detachable = true;              // own taskbar button on "detach"
    bool DropTarget = true;              // another window dropped on it docks both
    bool DockSiteIgnoresLock = false;    // a dock site while floating, locked or not
    bool WritesDockParentClass = false;  // "DockParentClass" when docked
    bool WritesPlacement = true;         // "Left" ... "Height" when floating
    bool Clamp = true;                   // placed on the desktop after loading
    bool CloseHidesWhenDocked = false;   // "Close" hides a docked window too
    bool HasClassMenu = false;
    TClassMenuWindow ClassMenu = TClassMenuWindow::DriveTimes;
    TCsvWindow Csv = TCsvWindow::Other;
    // The lap times window prints with its title row alone fixed, and keeps
    // min(8, rows - 1) fixed rows after.
    bool PrintTitleRowOnly = false;
  };
  // What the frame needs of the program; an empty hook is skipped.
  struct THooks {
    IUserPrompts* Prompts = nullptr;
    // The page control a target names (null when it does not exist: the
    // dock host before the first drop).
    std::function<TDockSite*(TDockTarget Target)> Site;
    std::function<bool()> DockingLocked;
    // The dock host's DockClient: the host (made when missing; an empty one
    // at the target's place) takes the target, then the dropped window.
    std::function<bool(QWidget& Target, QWidget& Dropped)> DockClient;
    std::function<void()> FocusMain;
    std::function<QRect()> Desktop;  // default: the virtual desktop
    std::function<std::vector<std::string>()> Arguments;  // default: CommandLine()
    std::function<std::string()> SettingsBase;
    std::function<std::string()> ExecutableIni;
    std::function<std::string()> DataFolder;  // ends with "/"
    // The names the print title takes (LiveSession's event and track).
    std::function<std::pair<std::string, std::string>()> EventAndTrack;
    // The class list's names and the team car's class.
    std::function<std::vector<std::string>()> Classes;
    std::function<std::string()> TeamClassName;
    std::function<double()> Now;
  };

  TAnalysisWindow(TTraits Traits, THooks Hooks, QWidget* Parent = nullptr);
  ~TAnalysisWindow() override;

  QMenu ppmMenu;
  TBuiltMenu Menu;
  QRect WindowPosition;
  TAnalysisOptions Options;
  TSortState Sort;

  const TTraits& Traits() const { return FTraits; }
  TQtMenuItems& Menus() { return FItems; }
  bool Checked(const std::string& Item) const;
  // Builds ppmMenu from the window's rows (once); its clicks go to MenuClick.
  void SetMenuRows(const std::vector<TMenuRow>& Rows);
  // The window's option handler (toggleMenuItem): a click on an item of ppmMenu.
  std::function<void(const std::string& Item)> MenuClick;

  // ---- Frame -------------------------------------------------------------------
  bool Docked() const { return !isWindow(); }
  // Dragging Grip (the window's grid or title panel) moves the window and
  // drops it on a dock site or on another window.
  void SetGrip(QWidget& Grip);
  bool IsDockSite() const { return FDockSite; }
  // The refresh guard; false when a docked window's page is not shown.
  bool RefreshGuard();
  // The window's refresh: the guard, then Refresh.
  void FormShow();
  std::function<void()> Refresh;
  // The refresh once control is back in the event loop (after a table was
  // dropped, instead of waiting); several requests before it runs give one.
  void QueueRefresh();
  // A window dropped on this one; false when nothing happened.
  bool CMDockClient(QWidget& Dropped);
  void Undock();
  // Settings: an open ini, else a file name, else the settings file of the
  // frame's rule. A file opened here is written back when saving.
  void LoadSettings(const IniFile* Ini, const std::string& FileName);
  void SaveSettings(IniFile* Ini, const std::string& FileName);
  std::function<void(const IniFile& Ini, const std::string& Section)> LoadOwnSettings;
  std::function<void(IniFile& Ini, const std::string& Section)> SaveOwnSettings;
  void mnuCloseClick();
  // The shell's copy of the options.
  void TakeOptions(const TAnalysisOptions& O) { Options = O; }

  // "Save layout": the settings (no file), then the grid's columns to
  // LayoutFile when the grid has more than 2. "Load Layout": the columns
  // from LayoutFile when it exists (a file that does not read leaves them);
  // the grid's column count after it (the window resets its columns below 6).
  void Savelayout1Click(TDbGrid& Grid, const std::string& LayoutFile);
  int LoadLayout1Click(TDbGrid& Grid, const std::string& LayoutFile);

  // The setup dialog's pages that mirror a window's options; empty until
  // the setup dialog exists.
  struct TSetupPageHooks {
    std::function<void()> tabF3Show, tabF4Show, tabF6Show, tabF8Show, tabStintsShow;
    std::function<void(const std::string& Sender)> tabDriverPerformanceShow;
  } SetupPages;

  // ---- Grid commands ----------------------------------------------------------
  // The popup's open and the shell's rebuild of the class sub-menus.
  void ppmMenuPopup();
  // A title click on the column of Field of Table (shown by Grid).
  bool SelectIndex(DbTable& Table, const std::string& Field, TDbGrid* Grid = nullptr);
  // "Hide Column": the width of the active column becomes 0.
  int ActiveColumn = -1;
  void HideColumn(TStringGrid& Grid);
  // "Print": head line, title, the grid, foot line; the document ends also
  // when the rows fail. String grids or data grids.
  void PrintGrid(TPrintJob& Job, TStringGrid* Grid, TDbGrid* DbGrid, int Decimals);
  // "Print" (mnuPrintClick): the print dialog, then PrintGrid on the
  // program's printer; false when the dialog was cancelled.
  bool mnuPrintClick(TStringGrid* Grid, TDbGrid* DbGrid, int Decimals);
  // "Copy To Clipboard": a data grid with the times as the options show
  // them, a string grid with or without its marker letters.
  void CopyToClipboard(TStringGrid* Grid, TDbGrid* DbGrid, bool StripMarkers, int Decimals);
  std::string PrintTitle() const;
  // "Save CSV": the window's dialog, then the export.
  bool SaveCSV(TStringGrid* Grid, TDbGrid* DbGrid);
  // "Set Font": a data grid window's font, drawing and title fonts.
  bool SetFont(QWidget& Grid);

 protected:
  void resizeEvent(QResizeEvent* Event) override;
  void moveEvent(QMoveEvent* Event) override;
  void hideEvent(QHideEvent* Event) override;

 private:
  void KeepPosition();
  std::string SettingsFile(const std::string& FileName) const;
  QRect DesktopRect() const;

  TTraits FTraits;
  THooks FHooks;
  TQtMenuItems FItems;
  bool FDockSite = false;
  bool FRefreshQueued = false;
};
