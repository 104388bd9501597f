/*
 * Builds the lists of menu rows for the main window's menu bar and its popups as plain data,
 * creating no widgets. Three of the four functions start from a settings table turned into rows by
 * MenuRows and let Merge add the window's own rows; the announcement list has no table and returns
 * its rows directly. A row's Name is its identity: Merge compares it, other rows give it as their
 * Parent, and the window looks items up by it. Each call returns a list of its own, so a caller
 * may change the result without affecting later calls.
 */
#include "app/window/WindowMenus.h"

#include <set>
#include <string>

#include "engine/input/RelayServer.h"
#include "engine/input/Replay.h"
#include "app/settings/MainMenus.h"

namespace {

// The defaults describe a plain command: not checkable, no shortcut, visible, enabled, group 0.
// Arguments are positional, so a row that needs a late one has to spell out those before it:
// "mnuRaceOval" passes true, "", false, false, kTemplates and becomes checkable, without a
// shortcut, hidden, disabled and in group 11. Hint is not a parameter; MainWindowMenuRows sets it
// afterwards.
TMenuRow Row(const char* Parent, int Position, const char* Name, const char* Caption, bool Checkable = false,
             const char* ShortCut = "", bool Visible = true, bool Enabled = true, int RadioGroup = 0) {
  TMenuRow R;
  R.Parent = Parent;
  R.Position = Position;
  R.Name = Name;
  R.Caption = Caption;
  R.Checkable = Checkable;
  R.ShortCut = ShortCut;
  R.Visible = Visible;
  R.Enabled = Enabled;
  R.RadioGroup = RadioGroup;
  return R;
}

// The table's rows, then the window's own rows that the table does not hold
// (a row that moves into the table later is kept once).
std::vector<TMenuRow> Merge(std::vector<TMenuRow> Rows, const std::vector<TMenuRow>& Own) {
  // Holds the names already taken. Rows arrives by value, so appending to it leaves the caller's
  // list alone, and its own order and any repeated names in it are kept as they are.
  std::set<std::string> Names;
  for (const TMenuRow& R : Rows) Names.insert(R.Name);
  // insert reports true only for a name not seen before. With A and B in Rows and B and C in Own,
  // the result is A, B, C, and B is the one from Rows. A name repeated within Own is likewise
  // added once.
  for (const TMenuRow& R : Own)
    if (Names.insert(R.Name).second) Rows.push_back(R);
  return Rows;
}

// Shared by the six road and oval template rows of the Layout menu, which makes them one radio
// group. The number only has to differ from the groups of other rows in the same menu.
constexpr int kTemplates = 11;

}  // namespace

// The merges nest from the inside out, so on a shared name the settings table wins over the
// window's own rows, those over the replay's, and those over the relay's. Changing the nesting
// changes which caption, shortcut and position such a row gets.
std::vector<TMenuRow> MainWindowMenuRows() {
  // Built once, at the first call, and then only copied from. Rows are grouped by subject and not
  // sorted by Position: File's 45 to 47 stand after its 99. A Parent may be another row of the
  // list, as "mnuSave" sits in "mnuFile" and holds "mnuSaveCSV", while "mnuFile" and "mnuLayout"
  // are not made here. Renaming a row means renaming it in its children's Parent and wherever it
  // is looked up.
  static const std::vector<TMenuRow> Own = {
      Row("mnuFile", 20, "mnuConnecttoTimingScoring", "Connect V&&K", true),
      Row("mnuFile", 21, "mnuAKSV2", "AKS V2"),
      Row("mnuFile", 40, "mnuLoadSettings", "Load Settings"),
      Row("mnuFile", 70, "mnuUseThread", "Use ProcessInputThread", true, "", false, false),
      Row("mnuFile", 80, "mnuOpenAllPopups", "Open all popups", false, "", false),
      Row("mnuFile", 90, "mnuDisableDB", "Disable DB", true),
      Row("mnuFile", 99, "mnuExit", "Exit"),
      Row("mnuLayout", 20, "mnuRaceRoad", "Race Road", true, "", true, true, kTemplates),
      Row("mnuLayout", 21, "mnuPracticeRoad", "Practice Road", true, "", true, true, kTemplates),
      Row("mnuLayout", 22, "mnuQualifyingRoad", "Qualifying Road", true, "", true, true, kTemplates),
      Row("mnuLayout", 23, "mnuRaceOval", "Race Oval", true, "", false, false, kTemplates),
      Row("mnuLayout", 24, "mnuPracticeOval", "Practice Oval", true, "", false, false, kTemplates),
      Row("mnuLayout", 25, "mnuQualifyingOval", "Qualifying Oval", true, "", false, false, kTemplates),
      Row("mnuLayout", 30, "mnuLoadTemplate", "Load", true),
      Row("mnuLayout", 31, "mnuSaveTemplate", "Save"),
      Row("mnuLayout", 40, "mnuRefresh", "Refresh", false, "F5"),
      Row("mnuLayout", 41, "mnuRefreshAll", "Refresh All", false, "Ctrl+F5"),
      Row("mnuLayout", 50, "mnuDarkTheme", "Dark Theme", true),
      Row("mnuOptions", 5, "mnuUseSystemClock", "Use System Clock", true),
      Row("mnuOptions", 6, "mnuResetFlagTimesonFirstFlag", "Reset Flag Times on First Flag", true),
      Row("mnuOptions", 7, "mnuDisplayRenderTimes", "Display Render Times", true, "", false),
      Row("mnuOptions", 8, "mnuMergePitLane", "Merge Pit Lane", true, "", false, false),
      Row("", 70, "mnuReplay", "Replay"),
      Row("", 90, "mnuHelp", "Help"),
      // The session commands.
      Row("mnuNew", 10, "mnuNewDatabase", "Database"),
      Row("mnuNew", 20, "mnuNewTrack", "Track"),
      Row("mnuNew", 30, "mnuNewWeather", "Weather"),
      Row("mnuFile", 50, "mnuRestoreSession", "Restore Session", false, "Ctrl+R"),
      Row("mnuFile", 51, "mnuCopyDatabase", "Copy Database"),
      Row("mnuFile", 52, "mnuSave", "Save"),
      Row("mnuSave", 10, "mnuSaveCSV", "Save CSV"),
      Row("mnuOptions", 9, "mnuTrackStatus", "Track Status"),
      Row("mnuTrackStatus", 10, "mnuFlagGREEN", "GREEN"),
      Row("mnuTrackStatus", 20, "mnuFlagYELLOW", "YELLOW"),
      // The window openers.
      Row("mnuFile", 53, "mnuConfiguration", "Configuration", false, "Alt+C"),
      Row("mnuFile", 54, "mnuTrackEditor", "Track Editor", false, "Ctrl+T"),
      Row("mnuFile", 55, "mnuQuickPrint", "Quick Print"),
      Row("mnuFile", 56, "mnuPrintSetup", "Print Setup"),
      Row("mnuFile", 57, "mnuExcelExport", "Export to Excel"),
      Row("mnuTelemetryPopup", 60, "mnuTelemetryTable", "Table"),
      Row("mnuTelemetryPopup", 70, "mnuAddTelemDisplay", "Add Display"),
      Row("mnuHelp", 10, "mnuLaunchMaps", "Maps"),
      Row("mnuHelp", 11, "mnuLaunchLogfiles", "Replay Files"),
      Row("mnuHelp", 12, "mnuLaunchDocumentation", "Documentation"),
      Row("mnuHelp", 60, "mnuRecalculatePasses", "Recalculate Passes"),
      Row("mnuHelp", 70, "mnuPopulateLapData", "Populate Lap Data"),
      // Session files, the timing CSV import, entry lists and uploads.
      Row("mnuFile", 45, "mnuLoadStream", "Load Session", false, "Ctrl+L"),
      Row("mnuFile", 46, "mnuImport", "Import"),
      Row("mnuFile", 47, "mnuGetEntryList", "Get Entry List"),
      Row("mnuFile", 58, "mnuUploadLogfile", "Upload Logfile"),
      Row("mnuSave", 20, "mnuSaveStream", "Save Session", false, "Ctrl+S"),
      Row("mnuSave", 30, "mnuSaveEntryList", "Save Entry List"),
      Row("mnuSave", 40, "mnuBasicCSV", "Basic CSV", true),
      Row("mnuSave", 50, "mnuAutoSaveCSV", "AutoSave CSV", true),
      Row("mnuTelemetryPopup", 80, "mnuLoadTelemetry", "Load Telemetry"),
      Row("mnuTelemetryPopup", 81, "mnuSaveTelemetry", "Save Telemetry"),
      Row("mnuHelp", 80, "mnuPackagefilesforVelmor", "Package and Send configuration and log files"),
  };
  // The replay's and the relay's own rows after the window's (the Replay
  // menu keeps its place in the bar, "Disable DB" its place in File).
  std::vector<TMenuRow> Rows =
      Merge(Merge(Merge(MenuRows(MainMenuBarItems()), Own), ReplayMenuRows()), RelayMenuRows());
  // Runs on the merged list and by reference, so a hint reaches the row that is returned,
  // whichever list it came from. If no row has the name, nothing happens.
  for (TMenuRow& R : Rows) {
    if (R.Name == "mnuRefreshAll") R.Hint = "Reset Results Columns";
    if (R.Name == "mnuRestoreSession") R.Hint = "Restore stints and pit stops";
  }
  return Rows;
}

// The empty Parent puts these rows at the popup's own level. A row that ResultsPopupItems also
// names keeps the table's version.
std::vector<TMenuRow> ResultsPopupRows() {
  static const std::vector<TMenuRow> Own = {
      Row("", 200, "mnuSortByQRankPlus", "Sort by QRank+", true, "", false),
      Row("", 210, "mnuResultsFont", "Font"),
      Row("", 300, "mnuAddColumn", "Insert Column"),
      Row("", 310, "mnuDeleteColumn", "Delete Column"),
      Row("", 320, "mnuEditColumn", "Edit Column"),
      Row("", 330, "mnuAutoSizeResultsColumns1", "AutoSize Columns"),
      Row("", 400, "mnuResultsSelectAll", "Select All"),
      Row("", 410, "mnuResultsClearAll", "Clear All"),
      Row("", 420, "mnuFindCar", "Find Car", false, "Ctrl+F"),
      Row("", 500, "mnuPrintResults", "Print"),
      Row("", 510, "mnuCopyToClipboard", "Copy To Clipboard", false, "Ctrl+C"),
      Row("", 520, "mnuCopytoClipboardCSV", "Copy to Clipboard (CSV)"),
      Row("", 530, "mnuCopyGraphicToClipboard", "Copy Graphic To Clipboard", false, "Ctrl+Shift+C"),
  };
  return Merge(MenuRows(ResultsPopupItems()), Own);
}

// Works as ResultsPopupRows does, with the live sections table in front and the window's rows at
// positions from 400 on.
std::vector<TMenuRow> LiveSectionsPopupRows() {
  static const std::vector<TMenuRow> Own = {
      Row("", 400, "mnuHideCompetitor", "Hide Competitor", false, "Ctrl+H"),
      Row("", 410, "mnuResetSectionColumns", "Reset Section Columns"),
      Row("", 420, "mnuShowColumnAsSpeed", "Show Column as Speed"),
      Row("", 430, "mnuHideColumn", "Hide Column"),
      Row("", 440, "mnuFreezeColumns", "Freeze Columns"),
  };
  return Merge(MenuRows(LiveSectionsPopupItems()), Own);
}

// With no table to merge there is no check for repeated names here, so each name has to be unique
// by hand. "mnuMonitorSteering" is in the list but starts hidden and disabled.
std::vector<TMenuRow> AnnouncementPopupRows() {
  return {
      Row("", 10, "mnuSaveAnnouncements", "Save Announcements"),
      Row("", 20, "mnuClearAnnouncements", "Clear"),
      Row("", 30, "mnuMonitorSteering", "Monitor Steering", false, "", false, false),
  };
}
