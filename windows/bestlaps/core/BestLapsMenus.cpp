/*
 * Builds the window's menu as a flat list of rows and returns the same constant list on each call.
 * Plain commands and checkable items go through two small helpers, while separators, sub menus and
 * their items, and the hidden item are pushed with their fields spelled out. The order of the
 * pushes is the order of the list.
 */
#include "windows/bestlaps/core/BestLapsMenus.h"

const std::vector<TMenuRow>& BestLapsMenuRows() {
  // The lambda runs once, at the first call, and callers share the one list. A check mark given
  // here is therefore just the starting state, and later changes have to be kept elsewhere.
  static const std::vector<TMenuRow> Rows = [] {
    std::vector<TMenuRow> R;
    const auto Cmd = [&R](const char* Name, const char* Caption, const char* Key = "") {
      R.push_back({.Name = Name, .Caption = Caption, .ShortCut = Key});
    };
    const auto Check = [&R](const char* Name, const char* Caption, bool On = false) {
      R.push_back({.Name = Name, .Caption = Caption, .Checkable = true, .Checked = On});
    };
    Cmd("mnuHideColumn", "Hide Column");
    Cmd("mnuShowAllColumns", "Show All Columns");
    Check("mnuHideDeltas", "Hide Deltas");
    Check("mnuHideSectionTimes", "Hide Section Times");
    Check("mnuHideSectionRank", "Hide Section Rank");
    Check("mnuShowSpeed", "Show As Speed");
    Check("mnuStandardSections", "Standard Sections", true);
    Check("mnuIntermediateSections", "Intermediate Sections");
    Check("mnuTrapSpeedSections", "Trap Speed Sections");
    Check("mnuCustomSections", "Custom Sections");
    Check("mnuEngine", "Engine");
    R.push_back({.Name = "N1", .Caption = "-"});
    Check("mnuShowAll", "Show All Cars");
    Check("mnuShowByDrivers", "Show By Drivers");
    R.push_back({.Name = "mnuRatings", .Caption = "Driver Ratings", .SubMenu = true});
    // Parent repeats the Name of the sub menu row pushed just before it, so renaming one means
    // renaming the other.
    R.push_back({.Parent = "mnuRatings", .Name = "mnuAllRatings", .Caption = "All", .Checkable = true, .Checked = true});
    Cmd("mnuRefresh", "Refresh", "F5");
    Check("mnuAutosize", "Autosize");
    Check("mnuDeltavsBestSectionTime", "Delta vs Best SectionTime");
    Check("mnuCarColorRows", "Car Color Rows");
    Check("mnuExcludeOtherClasses", "Exclude Other Classes", true);
    R.push_back({.Name = "mnuClasses", .Caption = "Classes", .SubMenu = true});
    R.push_back({.Parent = "mnuClasses", .Name = "mnuAllClasses", .Caption = "All"});
    Cmd("mnuSetFont", "Set Font");
    Cmd("mnuInvalidateFastLap", "Invalidate Fast Lap");
    Cmd("mnuResetInvalidatedLaps", "Reset Invalidated Laps");
    R.push_back({.Name = "mnuExcludeP2PLaps", .Caption = "Exclude P2P Laps", .Checkable = true, .Visible = false,
                 .Enabled = false});
    // The escaped bytes are the UTF-8 form of the Greek letter beta, which keeps the caption
    // independent of the source file's encoding.
    Check("mnuHeatMap", "Heat Map \xCE\xB2");
    Cmd("mnuPrint", "Print", "Ctrl+P");
    Cmd("mnuSaveCSV", "Save CSV", "Ctrl+S");
    Cmd("mnuCopytoClipboard", "Copy to Clipboard", "Ctrl+C");
    Cmd("mnuCopyGraphicToClipBoard", "Copy Graphic To ClipBoard", "Shift+Ctrl+C");
    Cmd("mnuClose", "Close", "F4");
    Check("mnuUseDatabase", "Use Database (MultiSession)");
    return R;
  }();
  return Rows;
}
