/*
 * Describes the menus of the lap chart and the line chart as plain rows of names, captions,
 * shortcuts and flags. Each list is built on the first call and the same constant vector is
 * returned from then on, so a state that changes while running has to be kept elsewhere.
 */
#include "windows/lapchart/core/LapChartMenus.h"

const std::vector<TMenuRow>& LapChartMenuRows() {
  static const std::vector<TMenuRow> Rows = [] {
    std::vector<TMenuRow> R;
    const auto Cmd = [&R](const char* Name, const char* Caption, const char* Key = "") {
      // Designated initialisers must follow the order in which TMenuRow declares its members.
      R.push_back({.Name = Name, .Caption = Caption, .ShortCut = Key});
    };
    // Enabled follows Visible, so a hidden row is disabled too.
    const auto Check = [&R](const char* Name, const char* Caption, bool Visible = true) {
      R.push_back({.Name = Name, .Caption = Caption, .Checkable = true, .Visible = Visible, .Enabled = Visible});
    };
    Check("mnuUseClassColors", "Use Class Colors");
    Check("mnuExcludeOtherClasses", "Exclude Other Classes");
    R.push_back({.Name = "mnuClasses", .Caption = "Classes", .SubMenu = true});
    // Parent has to equal the Name of the sub-menu row above, as text.
    R.push_back({.Parent = "mnuClasses", .Name = "mnuAllClasses", .Caption = "All Classes"});
    Check("mnuCarColors", "Car Colors");
    Check("mnuDynamicHighlight", "Highlight MouseOver Car");
    Check("mnuHighlightTeamCars", "Highlight Team Cars");
    // This row and the next stay in the list but start hidden and disabled.
    Check("mnuTireType", "Tire Type", false);
    Check("mnuHighlightP2PLaps", "P2P Laps", false);
    Cmd("mnuPrint", "Print", "Ctrl+P");
    Cmd("mnuCopytoClipboard", "Copy to Clipboard", "Ctrl+C");
    Cmd("mnuSaveCSV", "Save CSV", "Ctrl+S");
    Cmd("mnuCopyImageToClipboard", "Copy Image To Clipboard", "Ctrl+Shift+C");
    Cmd("mnuRefresh", "Refresh", "F5");
    Check("mnuAutoSize", "Auto Size");
    Cmd("mnuClose", "Close", "F8");
    Cmd("mnuSetFont", "Set Font");
    return R;
  }();
  return Rows;
}

const std::vector<TMenuRow>& LineChartMenuRows() {
  // C++ runs this initialiser once, even if several threads make the first call together.
  static const std::vector<TMenuRow> Rows = [] {
    std::vector<TMenuRow> R;
    const auto Cmd = [&R](const char* Name, const char* Caption, const char* Key = "") {
      R.push_back({.Name = Name, .Caption = Caption, .ShortCut = Key});
    };
    R.push_back({.Name = "mnuUseClassColors", .Caption = "Use Class Colors", .Checkable = true});
    R.push_back({.Name = "mnuDynamicHighlight", .Caption = "Highlight MouseOver Car", .Checkable = true});
    Cmd("mnuHighlightCar", "Highlight Car", "Ctrl+F");
    // The only row of either menu that starts checked.
    R.push_back({.Name = "mnuLockTop", .Caption = "Lock Top", .Checkable = true, .Checked = true});
    R.push_back({.Name = "N1", .Caption = "-"});
    Cmd("mnuAddToLapTimeChart", "Add To LapTime Chart");
    Cmd("mnuPrint", "Print", "Ctrl+P");
    Cmd("mnuSaveCSV", "Save CSV", "Ctrl+S");
    // Close is F3 here but F8 in the lap chart, while F5 refreshes in both.
    Cmd("mnuClose", "Close", "F3");
    Cmd("mnuRefresh", "Refresh", "F5");
    return R;
  }();
  return Rows;
}
