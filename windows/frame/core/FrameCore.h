#pragma once
// The headless half of the analysis window frame that every lap, stint and
// drive-time window shares: the taskbar rule of "detach", the settings file a
// window reads and writes, the docking keys of its section and where a saved
// dock site docks it, what a drop of one window on another does, the desktop
// clamp, the title-click sort keys and their index, the "Classes" sub-menu
// over the menu items and its written-back choices, the "Driver Ratings"
// sub-menu, the car lists, the print title, the section aliases of a copied
// title row and the CSV dialogs.
// The window (windows/frame/AnalysisWindow.h) calls these; tests drive them
// over a TMenuModel, an IniFile and a DbTable.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "generated/MenuNames.h"
#include "model/RecordsFwd.h"
#include "platform/db/DbTable.h"
#include "platform/ui/core/MenuItems.h"
#include "windows/frame/core/DriverClassFile.h"

class IniFile;
struct TFileRequest;

// ---- Creation ----------------------------------------------------------------

// Whether the window gets a taskbar button of its own: the first argument
// after the program path contains "detach" (case-sensitive). Arguments holds
// the program path first, as CommandLine() gives it.
bool DetachRequested(const std::vector<std::string>& Arguments);

// The name of a window's in-memory result table: the process id in it, so
// two running copies never share one ("T" + id + Base; a table name begins
// with a letter).
std::string ResultTableName(const std::string& Base);

// ---- Settings file -------------------------------------------------------------

// The file LoadSettings and SaveSettings open when they are given no open
// ini: the given name; else SettingsBase + ".ini" when it exists; else the
// executable's ".ini" when it exists; else SettingsBase + ".ini".
std::string AnalysisSettingsFile(const std::string& GivenName, const std::string& SettingsBase,
                                 const std::string& ExecutableIni,
                                 const std::function<bool(const std::string&)>& Exists);

// A grid layout file (".dbg"): a name without a folder lies in the settings
// folder (the folder of SettingsBase), the current folder the main window
// sets before it saves settings.
std::string LayoutFilePath(const std::string& Name, const std::string& SettingsBase);

// ---- Docking -----------------------------------------------------------------

// The page controls a window docks into.
enum class TDockTarget {
  LiveSections,  // the main window's pgMain
  DockHost,      // the dock host's pgPageControl
  Master,        // the main window's pgMaster
};
// "pgMain" and "pgPageControl" name their page controls; any other value
// (an empty one too) is the master page control.
TDockTarget DockTargetFor(const std::string& DockSite);

// What a window's section records of its place.
struct TFrameDockState {
  bool Docked = false;
  std::string DockSite;         // the page control holding the window's tab sheet
  std::string DockParentClass;  // the class of its parent, for the windows that write it
  int32_t Left = 0, Top = 0, Width = 0, Height = 0;
  bool Visible = false;
};
// Writes "Docked" with "DockSite" (and "DockParentClass" when WithParentClass)
// when docked, else "Docked" false with "Left", "Top", "Width" and "Height"
// (unless WithPlacement is off); "Visible" in both cases.
void WriteFrameDockState(IniFile& Ini, const std::string& Section, const TFrameDockState& State,
                         bool WithParentClass, bool WithPlacement = true);
// The same keys; Current gives the defaults of the placement.
TFrameDockState ReadFrameDockState(const IniFile& Ini, const std::string& Section, const TFrameDockState& Current);

// A window dropped on another window of the frame.
struct TDropPlan {
  bool Dock = false;            // false: nothing happens
  bool MakeHost = false;        // the dock host does not exist yet: create it
  bool HostTakesTarget = false; // the host has no page yet: it takes the target's placement
};
TDropPlan PlanDrop(bool TargetDocked, bool DockingLocked, bool HostExists, int32_t HostPages);

// A rectangle by its left, top, width and height.
struct TFrameRect {
  int32_t Left = 0, Top = 0, Width = 0, Height = 0;
  bool operator==(const TFrameRect&) const = default;
};
// Left becomes max(Left, desktop left) but at most desktop left + desktop
// width - Width; Top likewise. A window wider than the desktop ends with
// its left at desktop left + desktop width - width.
TFrameRect ClampToDesktop(const TFrameRect& Window, const TFrameRect& Desktop);

// ---- Title-click sort ---------------------------------------------------------

struct TSortState {
  std::string SortField;          // "LapTime" or "LapTime DESC"
  std::string PreviousSortField;  // the sort before the sort field last changed
};
// A click on the title of the column of Field: false (and no change) when
// Field is empty or the table has no such field; else the new sort keys.
bool ApplyTitleClick(TSortState& State, const std::string& Field, const std::function<bool(const std::string&)>& HasField);
// The index columns of a sort: the field of SortField (descending when it
// ends in " DESC"), then PreviousSortField's with its own direction; both
// ignore case. The second key is left out when it names the same field.
std::vector<DbIndexColumn> SortIndexColumns(const TSortState& State);
// Finds or creates the sort's index on the table and makes it current; when
// that fails, an index on the clicked field alone (descending when the sort
// is). Returns the index name; "" when neither could be made (the order is
// then left as it was).
std::string FindOrCreateSortIndex(DbTable& Table, const TSortState& State);
// The click as a whole: the keys and the index. False when the click does
// nothing.
bool SelectIndex(DbTable& Table, TSortState& State, const std::string& Field);

// ---- Class sub-menu -------------------------------------------------------------

// The windows with a "Classes" sub-menu; each has its own rules with few classes.
// The split analysis and trap speed windows hide "Classes" with fewer than
// two classes, as the lap times do.
enum class TClassMenuWindow {
  LapTimes,
  BestLap,
  LapChartGraph,
  LapChart,
  DriveTimes,
  DriverPerformance,
  SplitAnalysis,
  TrapSpeeds,
  // The scoreboards: "Classes" hidden with fewer than two classes; checks
  // from the board's own section alone, never "frmMain".
  Scoreboard,
};

struct TClassMenuNames {
  std::string Classes = mnu::Classes;
  std::string MyClass = mnu::MyClass;
  std::string UseClassColors = "mnuUseClassColors";
  std::string ExcludeOtherClasses = mnu::ExcludeOtherClasses;
  // The design-time items of "Classes" ("All", "All Classes", "My Class").
  std::vector<std::string> Fixed = {"mnuAll", mnu::AllClasses, mnu::MyClass};
};

struct TClassMenuContext {
  TClassMenuWindow Window = TClassMenuWindow::LapTimes;
  std::string FormName;                // the window's section of "ClassMenus.ini"
  std::vector<std::string> Classes;    // the class list's names, in list order
  std::string TeamClassName;           // the team car's class ("" none)
  const IniFile* ClassMenus = nullptr; // "ClassMenus.ini" of the data folder (null: none)
  TClassMenuNames Names;
};

// The popup's open: the "Classes" sub-menu follows the class list. New class
// items are checkable, check themselves when clicked and start checked as
// "ClassMenus.ini" says (the window's section when the file has it, else
// "frmMain"; default checked); the lap chart's start checked.
void FillClassesSubMenu(IMenuItems& Menus, const TClassMenuContext& Context);
// The class items made by FillClassesSubMenu, in menu order.
std::vector<TMenuItem> ClassItems(const IMenuItems& Menus, const TClassMenuNames& Names = {});
// Whether the class of that name has a checked item (false when none).
bool ClassChecked(const IMenuItems& Menus, const std::string& ClassName, const TClassMenuNames& Names = {});
// "All Classes": every class item is checked (and the "All" item unchecked
// when AllItem names one).
void CheckAllClasses(IMenuItems& Menus, const std::string& AllItem = {}, const TClassMenuNames& Names = {});
// "My Class": exactly the items whose caption is the team car's class are checked.
void SelectOnlyMyClass(IMenuItems& Menus, const std::string& TeamClassName, const TClassMenuNames& Names = {});
// The checked state of every class item under the window's section.
void SaveClassChecks(const IMenuItems& Menus, IniFile& ClassMenus, const std::string& FormName,
                     const TClassMenuNames& Names = {});
// The class part of a click on the popup of a window that keeps its class
// choices (lap times, best laps, the split and trap speed windows). A click
// on AllItem ("All", or the lap times' "All Classes") checks every class
// item and unchecks AllItem; one on "My Class" checks exactly the team car's
// class (SelectOnlyMyClass). Then, while "Classes" is visible and at least
// two classes exist, every class item's check is written under the
// window's section; when no class item is checked, AllItem is clicked (all
// checked again) and the checks are written again. True when ClassMenus was
// written (the caller saves the file).
bool ClassChoiceClick(IMenuItems& Menus, const std::string& Item, size_t ClassCount, IniFile& ClassMenus,
                      const std::string& FormName, const std::string& AllItem, const std::string& TeamClassName,
                      const TClassMenuNames& Names = {});

// ---- Driver ratings sub-menu -------------------------------------------------------

// "Driver Ratings": a fixed "All" item first, then one check item per rating
// a window's table met, kept for the rest of the run.
struct TRatingMenuNames {
  std::string Ratings = kRatingsItem;
  std::string All = kAllRatingsItem;
};
// The item of a rating met while a table is computed: the sub-menu's item
// with that caption (ignoring case and "&" marks), else a new check item
// appended to it (caption the rating, an empty one too; name
// RatingItemName, with "_" + n when the menu holds that name already),
// checked as the store says in the window's section
// (default checked; no store: checked). NoMenuItem without the sub-menu.
TMenuItem RatingItem(IMenuItems& Menus, const std::string& Rating, const TDriverClassFile* Store,
                     const std::string& Section, const TRatingMenuNames& Names = {});
// The rating items, "All" left out, in menu order.
std::vector<TMenuItem> RatingItems(const IMenuItems& Menus, const TRatingMenuNames& Names = {});
// Whether a driver of that rating counts: "All" is checked, or the item of
// the rating is.
bool RatingCounts(const IMenuItems& Menus, const std::string& Rating, const TRatingMenuNames& Names = {});
// Whether the item sits in the sub-menu ("All" included).
bool IsRatingItem(const IMenuItems& Menus, TMenuItem Item, const TRatingMenuNames& Names = {});
// A click on an item of the sub-menu: its check written to the store under
// the window's section. False (nothing written) for any other item.
bool SaveRatingClick(const IMenuItems& Menus, TMenuItem Item, TDriverClassFile& Store, const std::string& Section,
                     const TRatingMenuNames& Names = {});

// ---- Section names ---------------------------------------------------------------

// The live track's sections: names and aliases, in list order.
struct TTrackSectionNames {
  std::vector<std::string> Names, Aliases;
};
// A title row as the copy with "Use Alternate Section Names" gives it: every
// title that names a section (a name without regard to case, else an alias
// exactly) becomes that section's alias; other titles stay.
std::vector<std::string> AliasTitles(const std::vector<std::string>& Titles, const TTrackSectionNames& Sections);

// ---- Car lists -----------------------------------------------------------------

struct TCarListRules {
  std::string TeamCars;            // comma-separated; the first is the team car
  bool ShowAllCars = false;
  bool ExcludeOtherClasses = false;
  std::string TeamClassName;
  int32_t TeamClassIndex = -1;
  bool AddSelected = false;        // the driver performance window adds graph-selected cars
  std::function<bool(const std::string& ClassName)> ClassChecked;
};
struct TCarList {
  std::vector<std::string> Cars;
  bool CheckShowAllCars = false;  // the list came out empty: "Show All Cars" is checked
};
TCarList BuildCarList(const std::vector<TCompetitorInfo>& View, const TCarListRules& Rules);
// The time card's "Update Car List" default: every car followed by ",".
std::string CarListDefault(const std::vector<std::string>& Cars);
// The driver performance window's answer: "CLASS=<name>" appends the cars of
// that class; then every number not yet held is added to Cars, in order.
void AddCarsFromAnswer(std::vector<std::string>& Cars, const std::string& Answer,
                       const std::vector<TCompetitorInfo>& View);

// ---- Print, CSV ------------------------------------------------------------------

// The head and foot line of every printout.
std::string PrintHeadText();
// Caption + " " + event + "-" + track + " (Printed at:yyyy-mm-dd hh:nn:ss)".
std::string PrintTitle(const std::string& Caption, const std::string& EventName, const std::string& TrackName,
                       double Now);
// The lap times grid's fixed rows after a print: min(8, rows - 1).
int32_t FixedRowsAfterPrint(int32_t RowCount);

enum class TCsvWindow { LapTimes, LineChart, TimeCard, Other };
// The save dialog of "Save CSV": title, file types (in the dialog's form) and
// default extension.
TFileRequest CsvSaveRequest(TCsvWindow Window);
// The file types as the windows give them ("CSV|*.csv|All Files|*.*").
std::string CsvFileTypes(TCsvWindow Window);
