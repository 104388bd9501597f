#pragma once
// The analysis window frame: the tool window every lap, stint and drive-time
// window builds on. It floats (stay-on-top, its floating placement kept in
// WindowPosition) or docks into the main window's pgMain or pgMaster or the
// dock host's pgPageControl; a window dropped on it gathers both in the dock
// host; its section of a settings file records where it is; its popup menu
// ppmMenu (built from the window's menu rows) carries the shared grid
// commands: the "Classes" sub-menu (its choices kept in "ClassMenus.ini" by
// the windows that keep them), the "Driver Ratings" sub-menu (its checks in
// DriverClassFile), print, CSV, clipboard copies and the font. A window
// dragged onto a floating one goes to that window's CMDockClient. What is
// shown and how it reads the session is the window's own (a subclass
// overrides FormShow and its settings keys).
//
//   TAnalysisWindow W(Traits, Hooks);          // owned by the main window
//   W.SetMenuRows(Rows);
//   W.LoadSettings(&MainIni, "");
//   W.FormShow();                               // the main window's refresh group

#include <QFont>
#include <QMenu>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "windows/frame/grids/core/ResultsColouring.h"
#include "platform/ui/Menus.h"
#include "platform/ui/QtMenuItems.h"
#include "windows/frame/AnalysisHooks.h"
#include "windows/frame/core/FrameCore.h"

class IniFile;
class IUserPrompts;
class TDbGrid;
class TDockSite;
class TPrintJob;
class TStringGrid;
class DbTable;
class TResultTable;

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
    // The "Save CSV" dialog opens in the log folder (else where it was left).
    bool CsvInLogFolder = false;
    // The lap times window prints with its title row alone fixed, and keeps
    // min(8, rows - 1) fixed rows after.
    bool PrintTitleRowOnly = false;
    // A data grid prints its times always as hours, minutes and seconds (the
    // drive times report's durations), not as "m:ss.nnn" says.
    bool PrintTimesAlways = false;
    // The print title's event and track names come from the view
    // (ViewSession: the drive times report), not from LiveSession.
    bool PrintTitleFromView = false;
    // A click in "Classes" writes every class item's check under FormName
    // in "ClassMenus.ini" (lap times, best laps, split and trap speed
    // windows); ClassAllItem checks every class and unchecks itself, and is
    // clicked when none is left checked.
    bool WritesClassChecks = false;
    std::string ClassAllItem = mnu::AllClasses;
    // The class items' checks are read from the window's settings file (the
    // frame's rule) under this section instead of "ClassMenus.ini" (the
    // scoreboards: "TimingWindow_" + number).
    std::string ClassChecksSection;
    // "Driver Ratings" (mnuRatings with its "All" item mnuAllRatings): the
    // section of DriverClassFile that holds the items' checks ("" when the
    // window has no such sub-menu: "BestSplits", "BestLap",
    // "frmDriveTimesReport", "frmDriverPerformance"). The trap speed window
    // reads "BestSplits" but never writes it.
    std::string RatingsSection;
    bool WritesRatingChecks = true;
    // The popup shows "Driver Ratings" only while this item is checked
    // ("mnuShowbyDrivers"), and always shows that item; "" always shows it.
    std::string RatingsShownBy;
    // "Copy To Clipboard" of a string grid puts the section aliases in the
    // title row while "Use Alternate Section Names" is on (the grid keeps
    // its names).
    bool CopyWithSectionAliases = false;
    // "Set Font": the dialog starts from the grid's font (else the
    // window's); the window refreshes after the change (off for the windows
    // that only size their rows and columns anew).
    bool FontDialogFromGrid = false;
    bool SetFontRefreshes = true;
    // Hiding gives the keyboard focus to the main window (not the lap chart
    // and the line chart).
    bool FocusMainOnHide = true;
    // LoadSettings with "Docked" false leaves a window that already floats
    // shown or hidden as it is (the split, trap speed and flag windows); a
    // docked one is floated back and takes "Visible" in both rules.
    bool LoadKeepsFloatingVisibility = false;
    // The window's whole form state with its settings (the split, trap
    // speed and flag windows): LoadSettings first restores it with the
    // placement (LoadFormState, then onto the desktop) and takes "Font" and
    // "FontSize" (default: the grid's) as the font of its font dialog, of
    // the window and of the grid (SetGrid); SaveSettings first writes it
    // (WriteFormState) and adds "Font" and "FontSize".
    bool FormStateSettings = false;
    // With it, the grid's default column width becomes the width of
    // "0:00.0000" + 10 and its default row height the height of "Xg" in
    // that font (the split and trap speed grids).
    bool SizeGridFromFont = false;
    // A drop on this window docks the two only once: the window stays no
    // dock site for the rest of the run (the split window; the other
    // windows become dock sites again at their next refresh).
    bool DropsOnce = false;
    // Becoming the active window runs ppmMenuPopup (the split window).
    bool PopupOnActivate = false;
  };
  // What the frame needs of the program (windows/frame/AnalysisHooks.h).
  using THooks = TAnalysisHooks;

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
  // The grid the font settings and "Set Font" apply to (FormStateSettings).
  void SetGrid(QWidget& Grid) { FGrid = &Grid; }
  // The font dialog's font: what LoadSettings restored and "Set Font" chose.
  const QFont& DialogFont() const { return FDialogFont; }
  // A window dropped on this one (by a drag onto it too); false when
  // nothing happened.
  bool CMDockClient(QWidget& Dropped);
  void Undock();
  // Settings: an open ini, else a file name, else the settings file of the
  // frame's rule. A file opened here is written back when saving.
  void LoadSettings(const IniFile* Ini, const std::string& FileName);
  void SaveSettings(IniFile* Ini, const std::string& FileName);
  std::function<void(const IniFile& Ini, const std::string& Section)> LoadOwnSettings;
  std::function<void(IniFile& Ini, const std::string& Section)> SaveOwnSettings;
  void mnuCloseClick();
  // "Recalculate": every live car's section times and the section bests
  // rebuilt, as one write of the model under FeedBufferLock (the feed may
  // be decoded on the processing thread meanwhile). Nothing is refreshed:
  // the next refresh of the window shows it.
  void mnuRecalculateClick();
  // The shell's copy of the options.
  void TakeOptions(const TAnalysisOptions& O) { Options = O; }

  // "Save layout": the settings (no file), then the grid's columns to
  // LayoutFile when the grid has more than 2. "Load Layout": the columns
  // from LayoutFile when it exists (a file that does not read leaves them);
  // the grid's column count after it (the window resets its columns below 6).
  void Savelayout1Click(TDbGrid& Grid, const std::string& LayoutFile);
  int LoadLayout1Click(TDbGrid& Grid, const std::string& LayoutFile);

  // A service another family offers (the time cards, the setup dialog's
  // pages that mirror the window's options); null while none provides it.
  template <class T>
  T* Service() const {
    return FHooks.Services ? FHooks.Services->Find<T>() : nullptr;
  }

  // ---- Grid commands ----------------------------------------------------------
  // The popup's open and the shell's rebuild of the class sub-menus:
  // "Driver Ratings" shown or hidden, the window's own items
  // (PopupOwnItems), then the class part.
  void ppmMenuPopup();
  std::function<void()> PopupOwnItems;
  // "Driver Ratings": the item of a rating the window's table meets (found
  // by caption, else made with its check from DriverClassFile), and whether
  // a driver of that rating counts ("All" or its item checked).
  TMenuItem RatingItem(const std::string& Rating);
  bool RatingCounts(const std::string& Rating) const;
  // The rules a table's rebuild asks of the menu, for one rebuild: a class
  // is shown unless its item in "Classes" is unchecked; a driver's rating
  // from DriverClassFile and whether a rating counts (its item made first)
  // are each read once a driver and once a rating.
  std::function<bool(const std::string&)> ClassShownRule();
  static std::function<std::string(const std::string&)> OnceADriverClassification();
  std::function<bool(const std::string&)> OnceARatingCounts();
  // A title click on the column of Field of Table (shown by Grid).
  bool SelectIndex(DbTable& Table, const std::string& Field, TDbGrid* Grid = nullptr);
  // The same on a result table, by the column's label.
  bool SelectIndex(TResultTable& Table, const std::string& Label, TDbGrid* Grid = nullptr);
  // A result grid's mouse as the analysis windows read it (Event is one of
  // the grid's viewport): a release, or the right button's press (the popup
  // opens on it, its commands act on that cell), is the mouse-up on the cell
  // under it; a double click is a mouse-up there, then the double click.
  static void RouteGridMouse(TStringGrid& Grid, QEvent* Event, const std::function<void(int32_t, int32_t)>& MouseUp,
                             const std::function<void()>& DblClick);
  // "Hide Column": the width of the active column becomes 0.
  int ActiveColumn = -1;
  void HideColumn(TStringGrid& Grid);
  // "Print": head line, title, the grid, foot line; the document ends also
  // when the rows fail. String grids or data grids. A job that cannot start
  // or end says why in a message; false then.
  bool PrintGrid(TPrintJob& Job, TStringGrid* Grid, TDbGrid* DbGrid, int Decimals);
  // "Print" (mnuPrintClick): the print dialog, then PrintGrid on the
  // program's printer; false when the dialog was cancelled.
  bool mnuPrintClick(TStringGrid* Grid, TDbGrid* DbGrid, int Decimals);
  // "Copy To Clipboard": a data grid with the times as the options show
  // them, a string grid with or without its marker letters.
  void CopyToClipboard(TStringGrid* Grid, TDbGrid* DbGrid, bool StripMarkers, int Decimals);
  std::string PrintTitle() const;
  // "Save CSV": the window's dialog, then the export.
  bool SaveCSV(TStringGrid* Grid, TDbGrid* DbGrid);
  // "Set Font": the window's and the grid's font, then FontChanged (the
  // window's row heights and column widths), then the refresh unless the
  // window's traits leave it out.
  bool SetFont(QWidget& Grid);
  std::function<void(const QFont& Font)> FontChanged;

 protected:
  void resizeEvent(QResizeEvent* Event) override;
  void moveEvent(QMoveEvent* Event) override;
  void hideEvent(QHideEvent* Event) override;
  void changeEvent(QEvent* Event) override;

 private:
  void ApplyDialogFont();
  void KeepPosition();
  std::string SettingsFile(const std::string& FileName) const;
  QRect DesktopRect() const;
  // A click on an item of ppmMenu: the rating and class parts, then MenuClick.
  void OptionClick(TMenuItem Item);
  std::string ClassMenusFile() const;

  TTraits FTraits;
  THooks FHooks;
  TQtMenuItems FItems;
  bool FDockSite = false;
  bool FDropTaken = false;
  bool FRefreshQueued = false;
  QPointer<QWidget> FGrid;
  QFont FDialogFont;
};
