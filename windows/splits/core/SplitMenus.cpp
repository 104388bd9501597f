/*
 * Holds the popup menus of the split and trap speed windows as plain rows of data. Each function
 * builds its list once, on the first call, and then hands out the same constant list. Row order is
 * menu order, submenu entries point to their parent by name, and the check marks given here are
 * only the starting state.
 */
#include "windows/splits/core/SplitMenus.h"

// The returned reference stays valid until the program shuts down. The list is const, so a caller
// that needs changing check marks must keep them elsewhere or copy the rows.
const std::vector<TMenuRow>& SplitMenuRows() {
  // The lambda runs once, when the static is initialised, which C++ guarantees even if several
  // threads make the first call together.
  static const std::vector<TMenuRow> Rows = [] {
    std::vector<TMenuRow> R;
    // Designated initialisers must follow the order in which TMenuRow declares its members, so new
    // ones cannot be added at an arbitrary place. Members left out keep their defaults.
    const auto Cmd = [&R](const char* Name, const char* Caption, const char* Key = "") {
      R.push_back({.Name = Name, .Caption = Caption, .ShortCut = Key});
    };
    const auto Check = [&R](const char* Name, const char* Caption, bool On = false, const char* Key = "") {
      R.push_back({.Name = Name, .Caption = Caption, .ShortCut = Key, .Checkable = true, .Checked = On});
    };
    Cmd("mnuHideColumn", "Hide Column");
    Cmd("mnuShowAllColumns", "Show All Columns");
    Check("mnuHideDeltas", "Hide Deltas");
    Check("mnuHideSectionRank", "Hide Section Rank");
    Check("mnuHideSectionTimes", "Hide Section Times");
    Check("mnuIncludeLap", "Include Lap");
    Check("mnuIncludeElapsedTime", "Include ElapsedTime");
    Check("mnuIncludeTOD", "Include TOD");
    Check("mnuEngine", "Engine", true);
    // Separators carry the caption "-" and still have a name of their own, N1 to N5, so names stay
    // unique within this menu.
    R.push_back({.Name = "N1", .Caption = "-"});
    Check("mnuStandardSections", "Standard Sections", true);
    Check("mnuIntermediateSections", "Intermediate Sections");
    Check("mnuLogicalSections", "Logical Sections");
    Check("mnuSpeedTraps", "Speed Traps");
    Check("mnuPitSections", "Pit Sections");
    Check("mnuCustomSections", "Custom Sections");
    R.push_back({.Name = "N2", .Caption = "-"});
    Check("mnuShowAll", "Show All Competitors");
    Check("mnuShowbyDrivers", "Show by Drivers");
    // The submenu row comes before its child, and the child's Parent must repeat this Name
    // exactly. Renaming one without the other breaks the link.
    R.push_back({.Name = "mnuRatings", .Caption = "Driver Ratings", .SubMenu = true});
    R.push_back({.Parent = "mnuRatings", .Name = "mnuAllRatings", .Caption = "All", .Checkable = true, .Checked = true});
    Check("mnuExcludeOtherClasses", "Exclude Other Classes", true, "X");
    R.push_back({.Name = "mnuClasses", .Caption = "Classes", .SubMenu = true});
    // Unlike "mnuAllRatings", this entry is a plain command without a check mark.
    R.push_back({.Parent = "mnuClasses", .Name = "mnuAllClasses", .Caption = "All"});
    Check("mnuSortbyIndividualSections", "Sort by Individual Sections");
    R.push_back({.Name = "N3", .Caption = "-"});
    // The three comparison rows share radio group 1, and only this one starts checked. Another row
    // starting checked in the same group would contradict the choice of one.
    R.push_back({.Name = "mnuVsOptimal", .Caption = "Vs. Optimal", .Checkable = true, .RadioGroup = 1, .Checked = true});
    R.push_back({.Name = "mnuVsP1", .Caption = "Vs. P1", .Checkable = true, .RadioGroup = 1});
    R.push_back({.Name = "mnuVsCar", .Caption = "Vs. Car #", .Checkable = true, .RadioGroup = 1});
    R.push_back({.Name = "N4", .Caption = "-"});
    Check("mnuAverageTimes", "Average Times");
    Check("mnuBestRollingLap", "Best Rolling Lap");
    Check("mnuShowSpeed", "Show as Speed");
    Check("mnuCarColorRows", "Car Color Rows");
    // Written out in full because the Check helper has no parameter for a hint.
    R.push_back({.Name = "mnuIgnoreInLapSectionTimes", .Caption = "Ignore In Lap Section Times",
                 .Hint = "Don't use In Lap Section Times for Best Splits", .Checkable = true});
    Check("mnuHeatMap", "Heat Map \xCE\xB2");
    Check("mnuUseDatabase", "Use Database (multisession support)");
    R.push_back({.Name = "N5", .Caption = "-"});
    Cmd("mnuRefresh", "Refresh", "F5");
    Cmd("mnuSetFont", "Set Font");
    Cmd("mnuPrint", "Print", "Ctrl+P");
    Cmd("mnuSaveCSV", "Save CSV", "Ctrl+S");
    Cmd("mnuCopytoClipboard", "Copy to Clipboard", "Ctrl+C");
    Cmd("mnuCopyGraphicToClipBoard", "Copy Graphic To ClipBoard", "Shift+Ctrl+C");
    Cmd("mnuClose", "Close", "F1");
    Cmd("mnuRecalculate", "Recalculate");
    return R;
  }();
  return Rows;
}

// A separate list, built the same way as SplitMenuRows. Several names, such as "mnuPrint" and
// "mnuRefresh", occur in both menus, so a name identifies a row only together with its menu.
const std::vector<TMenuRow>& TrapMenuRows() {
  static const std::vector<TMenuRow> Rows = [] {
    std::vector<TMenuRow> R;
    const auto Cmd = [&R](const char* Name, const char* Caption, const char* Key = "") {
      R.push_back({.Name = Name, .Caption = Caption, .ShortCut = Key});
    };
    // This helper takes no shortcut, so "mnuExcludeOtherClasses" has no key here, whereas the
    // split menu gives it "X".
    const auto Check = [&R](const char* Name, const char* Caption, bool On = false) {
      R.push_back({.Name = Name, .Caption = Caption, .Checkable = true, .Checked = On});
    };
    Cmd("mnuPrint", "Print", "Ctrl+P");
    Cmd("mnuSaveCSV", "Save CSV", "Ctrl+S");
    Cmd("mnuCopytoClipboard", "Copy to Clipboard", "Ctrl+C");
    Cmd("mnuCopyImageToClipboard", "Copy Image To Clipboard", "Ctrl+Shift+C");
    // F2 is also the key that TrapCaption puts in front of the window's title.
    Cmd("mnuClose", "Close", "F2");
    Cmd("mnuRefresh", "Refresh", "F5");
    Check("mnuShowPitTraps", "Show Pit Traps");
    Check("mnuShowAll", "Show All");
    Check("mnuShowByDrivers", "Show By Drivers");
    R.push_back({.Name = "N1", .Caption = "-"});
    Check("mnuIncludeLap", "Include Lap");
    Check("mnuIncludeElapsedTime", "Include ElapsedTime");
    Check("mnuIncludeTOD", "Include TOD");
    Check("mnuEngine", "Engine", true);
    R.push_back({.Name = "mnuRatings", .Caption = "Driver Ratings", .SubMenu = true});
    R.push_back({.Parent = "mnuRatings", .Name = "mnuAllRatings", .Caption = "All", .Checkable = true, .Checked = true});
    R.push_back({.Name = "N2", .Caption = "-"});
    Check("mnuCarColorRows", "Car Color Rows");
    Check("mnuExcludeOtherClasses", "Exclude Other Classes", true);
    R.push_back({.Name = "mnuClasses", .Caption = "Classes", .SubMenu = true});
    R.push_back({.Parent = "mnuClasses", .Name = "mnuAllClasses", .Caption = "All"});
    Cmd("mnuSetFont", "Set Font");
    Check("mnuSortByTime", "Sort By Top Speed");
    // The hint again calls for a full row in place of the helper.
    R.push_back({.Name = "mnuIncludeInvalidatedLaps", .Caption = "Include Invalidated Laps", .Hint = "Include Red Laps",
                 .Checkable = true});
    return R;
  }();
  return Rows;
}
