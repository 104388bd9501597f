/*
 * Builds the chart window's menus as flat lists of rows and answers questions about the chosen
 * chart from the items' check marks. BuildChartRows describes each item with its parent, starting
 * check, radio group and shortcut, and ChartMenuRows keeps that list for the life of the program.
 * On the live menu, ApplyCreationMenuState and DisableUnbuiltChartTypes then hide or disable
 * items, while ChartTypeBuilder and EmptyListTitle read the checks to pick a builder name or a
 * title. The item names are the only link between these steps, so a renamed row must be renamed in
 * every table that looks it up.
 */
#include <string>
#include <utility>
#include <vector>

#include "windows/graphs/core/GraphCore.h"

namespace {

// Radio groups of ppmChart.
enum : int { kTypes = 1, kCompareLap = 2, kBaseLap = 3, kXAxis = 4, kReference = 5, kCarList = 6 };

// The base of the other row helpers. An empty Parent marks a top-level row; otherwise it is the
// Name of the submenu row that holds this one. The strings are taken by value and moved, so
// literals and temporaries are not copied twice.
TMenuRow Item(std::string Parent, std::string Name, std::string Caption) {
  TMenuRow R;
  R.Parent = std::move(Parent);
  R.Name = std::move(Name);
  R.Caption = std::move(Caption);
  return R;
}

// Checkable and Checked are separate: a row can be checkable and start unchecked, which is the
// default here.
TMenuRow Check(std::string Parent, std::string Name, std::string Caption, bool Checked = false) {
  TMenuRow R = Item(std::move(Parent), std::move(Name), std::move(Caption));
  R.Checkable = true;
  R.Checked = Checked;
  return R;
}

// A radio row is a checkable row with a group number, so Radio("", kXAxis, "mnuVsLap", "vs Lap",
// true) gives Checkable, Checked and RadioGroup 4. Nothing here stops two rows of a group from
// starting checked; the callers must mark at most one.
TMenuRow Radio(std::string Parent, int Group, std::string Name, std::string Caption, bool Checked = false) {
  TMenuRow R = Check(std::move(Parent), std::move(Name), std::move(Caption), Checked);
  R.RadioGroup = Group;
  return R;
}

// Only the caption "-" tells a separator from an ordinary item. It still gets a name of its own,
// so it can be looked up like the other rows.
TMenuRow Separator(std::string Name) { return Item("", std::move(Name), "-"); }

// Overwrites all three settings, not just the shortcut, so a caller that only wants the flags
// passes "" first. With(Row, "", true, false) is visible but disabled, and With(Row, "Esc") is
// visible and enabled. The check and radio settings of the row passed in are kept.
TMenuRow With(TMenuRow R, const std::string& ShortCut, bool Visible = true, bool Enabled = true) {
  R.ShortCut = ShortCut;
  R.Visible = Visible;
  R.Enabled = Enabled;
  return R;
}

// A submenu's row is pushed before the rows that name it as Parent, at both levels of nesting;
// keep that order when adding rows.
std::vector<TMenuRow> BuildChartRows() {
  std::vector<TMenuRow> R;
  R.push_back(Item("", "mnuType", "Type"));
  const std::pair<const char*, const char*> Types[] = {
      {"mnuAverageLaptimes", "Average Laptimes"},
      {"mnuGapAnalysis", "Gap Analysis"},
      {"mnuGapOnTrackAnalysis", "Gap On Track Analysis"},
      {"mnuGapToLeaderAnalysis", "Gap (on track) To Leader Analysis"},
      {"mnuGapToClassLeaderAnalysis", "Gap (on track) To Class Leader Analysis"},
      {"mnuLapTimeAnalysis", "Laptime Analysis"},
      {"mnuLapDiffAnalysis", "Lap Analysis (Accumulative)"},
      {"mnuLapAnalysis", "Lap Analysis (Section)"},
      {"mnuSectionAnalysis", "Section Analysis"},
      {"mnuTowAnalysis", "Tow Analysis"},
      {"mnuPassesPerSection", "Passes Per Section ß"},
      {"mnuPassesPerLap", "Passes Per Lap ß"},
      {"mnuP2PUsed", "P2P Used ß"},
      {"mnuP2PUsedPerSection", "P2P Used Per Section ß"},
      {"mnuP2PRemaining", "P2P Remaining ß"},
      {"mnuTelemetry", "Telemetry"},
      {"mnuWeather", "Weather"}};
  // Exactly one type starts checked, the laptime analysis. Name is a plain char pointer, so it is
  // made a std::string to compare the text; comparing it with the literal directly would compare
  // addresses.
  for (const auto& [Name, Caption] : Types)
    R.push_back(Radio("mnuType", kTypes, Name, Caption, std::string(Name) == "mnuLapTimeAnalysis"));
  // Its items are the track's sections, added when a section chart is chosen.
  TMenuRow SelectSection = With(Item("", "mnuSelectSection", "Select Section"), "", false);
  // Marked as a submenu by hand, since no row in this list names it as Parent and its children
  // cannot show that it is one.
  SelectSection.SubMenu = true;
  R.push_back(SelectSection);
  // None of this group's rows starts checked, unlike the base lap group below, where "Zero" does.
  R.push_back(Item("", "mnuSelectLap", "Select Lap"));
  R.push_back(Radio("mnuSelectLap", kCompareLap, "mnuCompareBestLap", "Best Lap"));
  // Visible but disabled, as are the other optimal and rolling lap choices of both lap submenus.
  R.push_back(With(Radio("mnuSelectLap", kCompareLap, "mnuCompareOptimalLap", "Optimal Lap"), "", true, false));
  R.push_back(With(Radio("mnuSelectLap", kCompareLap, "mnuCompareRollingLap", "Rolling Lap"), "", true, false));
  R.push_back(Radio("mnuSelectLap", kCompareLap, "mnuCompareCurrentLap", "Current Lap"));
  R.push_back(Radio("mnuSelectLap", kCompareLap, "mnuCompareSpecificLap", "Specific Lap"));
  R.push_back(Item("", "mnuSelectBaseLap", "Select Base Lap"));
  R.push_back(Radio("mnuSelectBaseLap", kBaseLap, "mnuBaseLapBestLap", "P1 Best Lap"));
  R.push_back(With(Radio("mnuSelectBaseLap", kBaseLap, "mnuBaseLapOptimalLap", "P1 Optimal Lap"), "", true, false));
  R.push_back(With(Radio("mnuSelectBaseLap", kBaseLap, "mnuBaseLapRollingLap", "P1 Rolling Lap"), "", true, false));
  R.push_back(Radio("mnuSelectBaseLap", kBaseLap, "mnuBaseLapTeamBestLap", "Team Best Lap"));
  R.push_back(
      With(Radio("mnuSelectBaseLap", kBaseLap, "mnuBaseLapTeamOptimalLap", "Team Optimal Lap"), "", true, false));
  R.push_back(
      With(Radio("mnuSelectBaseLap", kBaseLap, "mnuBaseLapTeamRollingLap", "Team Rolling Lap"), "", true, false));
  R.push_back(Radio("mnuSelectBaseLap", kBaseLap, "mnuBaseLapSpecificLap", "Specific Car+Lap"));
  R.push_back(Radio("mnuSelectBaseLap", kBaseLap, "mnuBaseLapZero", "Zero", true));
  // A plain check among radio rows: it has no group, so it is independent of which base lap is
  // chosen.
  R.push_back(Check("mnuSelectBaseLap", "mnuBaseLapColor", "Color"));
  R.push_back(Separator("N1"));
  R.push_back(Radio("", kXAxis, "mnuVsLap", "vs Lap", true));
  R.push_back(Radio("", kXAxis, "mnuvsTimeOfDay", "vs Time Of Day"));
  R.push_back(Radio("", kXAxis, "mnuvsElapsedTime", "vs ElapsedTime"));
  R.push_back(Radio("", kXAxis, "mnuvsLSP", "vs LSP"));
  R.push_back(Radio("", kXAxis, "mnuvsLapDistance", "vs LapDistance"));
  R.push_back(Separator("N2"));
  // Writing std::pair without its types turns both literals into char pointers, whatever their
  // length. That gives all the elements one type, which the braced list needs to compile.
  for (const auto& [Name, Caption] :
       {std::pair{"mnuGraphAsSpeed", "Graph Speed"}, std::pair{"mnuExcludeTow", "Exclude Tow"},
        std::pair{"mnuSortByLapTimes", "Sort By Times"}, std::pair{"mnuMaxLaps", "Max Laps"},
        std::pair{"mnuCautionOffset", "Caution Offset"}, std::pair{"mnuLockScale", "Lock Scale"},
        std::pair{"mnuByDriver", "By Driver"}, std::pair{"mnuTimeRange", "Time Range"}})
    R.push_back(Check("", Name, Caption));
  R.push_back(Separator("N3"));
  // All four reference rows start hidden and unchecked, and ApplyCreationMenuState leaves them so.
  R.push_back(With(Radio("", kReference, "mnuvsLapLeader", "vs Lap Leader"), "", false));
  R.push_back(With(Radio("", kReference, "mnuvsCurrentLeader", "vs Current Leader"), "", false));
  R.push_back(With(Radio("", kReference, "mnuvsSpecificCar", "vs Specific Car"), "", false));
  R.push_back(With(Radio("", kReference, "mnuvsAverageLap", "vs Average Lap"), "", false));
  R.push_back(Separator("N4"));
  R.push_back(Radio("", kCarList, "mnuSynchronizeCarList", "Synchronize Car List", true));
  R.push_back(Radio("", kCarList, "mnuCustomCarList", "Custom Car List"));
  R.push_back(Radio("", kCarList, "mnuSelectAllCars", "All Cars"));
  R.push_back(Radio("", kCarList, "mnuCarsOnTrack", "Cars On Track"));
  // Built hidden and disabled; ApplyCreationMenuState has to undo both settings to make it usable.
  R.push_back(With(Radio("", kCarList, "mnuMyClass", "My Class"), "", false, false));
  R.push_back(Item("", "mnuClearAllCars", "Clear All Cars"));
  R.push_back(Item("", "mnuAddVirtualCar", "Add Virtual Car"));
  R.push_back(Check("", "mnuLapBehindLeader", "Lap behind leader"));
  R.push_back(Check("", "mnuExtrapolateLaps", "Extrapolate Laps"));
  R.push_back(Separator("N5"));
  R.push_back(Item("", "mnuTelemetryChannels", "Telemetry Channels"));
  for (const auto& [Name, Caption] :
       {std::pair{"mnuSpeed", "Speed"}, std::pair{"mnuRPM", "RPM"}, std::pair{"mnuSteering", "Steering"},
        std::pair{"mnuThrottle", "Throttle"}, std::pair{"mnuBrake", "Brake"}, std::pair{"mnuGear", "Gear"},
        std::pair{"mnuFuelCount", "Fuel Count"}})
    R.push_back(Check("mnuTelemetryChannels", Name, Caption));
  // A submenu inside a submenu: its parent is the telemetry channels row, and the four tire rows
  // after it name this one as theirs.
  R.push_back(Item("mnuTelemetryChannels", "mnuTireTemperatures", "Tire Temperatures"));
  // The first element alone spells out std::pair: the list's type is deduced from it, and the bare
  // braces after it are converted to that type.
  for (const auto& [Name, Caption] : {std::pair{"mnuFLT", "FLT"}, {"mnuFRT", "FRT"}, {"mnuRLT", "RLT"}, {"mnuRRT", "RRT"}})
    R.push_back(Check("mnuTireTemperatures", Name, Caption));
  R.push_back(Item("mnuTelemetryChannels", "mnuTirePressures", "Tire Pressures"));
  for (const auto& [Name, Caption] : {std::pair{"mnuFLP", "FLP"}, {"mnuFRP", "FRP"}, {"mnuRLP", "RLP"}, {"mnuRRP", "RRP"}})
    R.push_back(Check("mnuTirePressures", Name, Caption));
  R.push_back(Item("", "mnuWeatherChannels", "Weather Channels"));
  for (const auto& [Name, Caption] :
       {std::pair{"mnuAmbientTemp", "Ambient Temp"}, std::pair{"mnuTrackTemp", "Track Temp"},
        std::pair{"mnuPressure", "Barometric Pressure"}, std::pair{"mnuHumidity", "Humidity"},
        std::pair{"mnuWindSpeed", "Wind Speed"}, std::pair{"mnuWindDirection", "Wind Direction"}})
    R.push_back(Check("mnuWeatherChannels", Name, Caption));
  R.push_back(Separator("N6"));
  for (const auto& [Name, Caption] :
       {std::pair{"mnuLeaderOnTop", "Leader On Top"}, std::pair{"mnuYellowLaps", "Yellow Laps"},
        std::pair{"mnuPitStops", "Pit Stops"}, std::pair{"mnuLapStatus", "Lap Status"},
        std::pair{"mnuChartDriverName", "Driver Name"}, std::pair{"mnuChartMake", "Make"},
        std::pair{"mnuTireType", "Tire Type"}, std::pair{"mnuIncludeOutOfRange", "Include Out Of Range"},
        std::pair{"mnuGapAtEachLine", "Gap At Each Line"}, std::pair{"mnuP2PLaps", "P2P Laps"},
        std::pair{"mnuP2PSection", "P2P Section"}})
    R.push_back(Check("", Name, Caption));
  R.push_back(Separator("N7"));
  // With goes around Check, so the row keeps its check box and gains the key.
  R.push_back(With(Check("", "mnuPause", "Pause"), "Esc"));
  R.push_back(Item("", "mnuLineWidth", "Line Width"));
  R.push_back(Item("", "mnuPointSize", "Point Size"));
  R.push_back(Item("", "mnuChartEditor", "Chart Editor"));
  R.push_back(Item("", "mnuSetMinMax", "Set Min/Max"));
  R.push_back(Separator("N8"));
  R.push_back(Item("", "mnuPrint", "Print"));
  R.push_back(Item("", "mnuSaveChartSettings", "Save Settings"));
  R.push_back(Item("", "mnuLoadChartSettings", "Load Settings"));
  R.push_back(With(Item("", "mnuCopyDatatoClipboard", "Copy Data to Clipboard"), "Ctrl+C"));
  R.push_back(With(Item("", "CopyImageToClipboard1", "Copy Image To Clipboard"), "Ctrl+Shift+C"));
  R.push_back(Item("", "mnuSaveCSV", "Save CSV"));
  R.push_back(Separator("N15"));
  R.push_back(Check("", "mnuUseCarNumberImages", "Use CarNumber images"));
  R.push_back(Check("", "mnuTODFilter", "TOD Filter"));
  // The window stays on top of the main window like the other analysis
  // windows: the item starts checked.
  R.push_back(Check("", "mnuStayOnTop", "Stay On Top", true));
  R.push_back(Check("", "mnuHideBorders", "Hide Borders"));
  R.push_back(Check("", "mnuDarkMode", "Dark Mode"));
  R.push_back(Item("", "mnuTest", "test"));
  return R;
}

}  // namespace

// The list is built on the first call and shared afterwards; C++ makes that first initialisation
// happen once even with several threads. Callers get a reference to the constant list, so changes
// at run time belong on the menu items, not on these rows.
const std::vector<TMenuRow>& ChartMenuRows() {
  static const std::vector<TMenuRow> Rows = BuildChartRows();
  return Rows;
}

// The rows of a separate, flat menu, kept in the same way: four plain commands without checks,
// groups or shortcuts.
const std::vector<TMenuRow>& EditCarMenuRows() {
  static const std::vector<TMenuRow> Rows = {Item("", "mnuEditCarColor", "Color"),
                                             Item("", "mnuEditCarLineWidth", "Line Width"),
                                             Item("", "mnuEditCarShape", "Shape"),
                                             Item("", "mnuEditCarShapeSize", "Shape Size")};
  return Rows;
}

namespace {
// Names added here are disabled at the end of ApplyCreationMenuState. Each must match a row's name
// exactly, as a name that is not found is skipped without notice.
const char* const kCommandsNotBuilt[] = {"mnuTest"};
}  // namespace

// Brings a freshly built menu to its starting state, overriding what the rows set. It works on
// items by name, and where it uses Find an absent item is passed over.
void ApplyCreationMenuState(IMenuItems& M) {
  for (const char* N : {"mnuSectionAnalysis", "mnuMyClass", "mnuGapToClassLeaderAnalysis"}) SetVisible(M, N, true);
  // Showing the item above is not enough, because its row was also built disabled.
  if (TMenuItem I = M.Find("mnuMyClass")) M.SetEnabled(I, true);
  for (const char* N : {"mnuP2PRemaining", "mnuP2PUsed", "mnuP2PUsedPerSection", "mnuP2PLaps", "mnuP2PSection",
                        "mnuPassesPerSection", "mnuPassesPerLap", "mnuTireType", "mnuTowAnalysis", "mnuWeather",
                        "mnuAmbientTemp", "mnuTrackTemp", "mnuPressure", "mnuWindSpeed", "mnuWindDirection",
                        "mnuHumidity"})
    if (TMenuItem I = M.Find(N)) {
      // Hidden and disabled both, whereas the later list is only hidden.
      M.SetVisible(I, false);
      M.SetEnabled(I, false);
    }
  // ChartTypeBuilder looks at check marks and not at visibility, so a hidden type left checked
  // would still be chosen as the chart.
  SetChecked(M, "mnuTowAnalysis", false);
  // Hiding the tire submenus is enough for their rows, which is why the single tire channels are
  // not listed.
  for (const char* N : {"mnuWeatherChannels", "mnuTest", "mnuTelemetry", "mnuTelemetryChannels", "mnuSpeed", "mnuRPM",
                        "mnuGear", "mnuThrottle", "mnuBrake", "mnuSteering", "mnuFuelCount", "mnuTirePressures",
                        "mnuTireTemperatures", "mnuTODFilter"})
    SetVisible(M, N, false);
  SetChecked(M, "mnuTelemetry", false);
  // Commands not built: disabled rather than doing nothing.
  for (const char* N : kCommandsNotBuilt)
    if (TMenuItem I = M.Find(N)) M.SetEnabled(I, false);
}

// Turns the checked chart type into the name of its builder; the first match wins. With the
// starting checks, laptime analysis and "vs Lap", the tests fall through to
// "BuildLapTimeAnalysis".
std::string ChartTypeBuilder(const IMenuItems& M) {
  auto C = [&M](std::string_view N) { return IsChecked(M, N); };
  if (C("mnuGapAnalysis")) return "BuildGapAnalysis";
  if (C("mnuGapOnTrackAnalysis")) return "BuildGapOnTrack";
  // Both leader charts share one builder, so the name returned does not tell which of the two
  // items was checked.
  if (C("mnuGapToLeaderAnalysis") || C("mnuGapToClassLeaderAnalysis")) return "BuildGapToLeader";
  if (C("mnuLapDiffAnalysis")) return "BuildLapDiffAnalysis";
  if (C("mnuLapAnalysis")) return "BuildLapSectionAnalysis";
  if (C("mnuAverageLaptimes")) return "BuildAverageLapTimes";
  if (C("mnuTowAnalysis")) return "BuildTowAnalysis";
  if (C("mnuSectionAnalysis")) return "BuildSectionAnalysis";
  // Must stay ahead of the plain laptime test, which would otherwise match first and make this one
  // unreachable. It is the only place where the x axis choice changes the builder; for the other
  // types "vs LSP" has no effect on the name.
  if (C("mnuLapTimeAnalysis") && C("mnuvsLSP")) return "BuildLapTimeVsLSP";
  if (C("mnuLapTimeAnalysis")) return "BuildLapTimeAnalysis";
  if (C("mnuP2PRemaining")) return "BuildP2PRemaining";
  if (C("mnuP2PUsed")) return "BuildP2PUsed";
  if (C("mnuP2PUsedPerSection")) return "BuildP2PUsedPerSection";
  if (C("mnuPassesPerSection")) return "BuildPassesPerSection";
  if (C("mnuPassesPerLap")) return "BuildPassesPerLap";
  // Reached when no type is checked, and also for "mnuTelemetry" and "mnuWeather", which have no
  // test above. Callers must be ready for an empty name.
  return "";
}

// Disables each chart type whose builder Core does not have. The pairs repeat the mapping in
// ChartTypeBuilder, so a builder renamed there must be renamed here too, or its item is checked
// against the old name.
void DisableUnbuiltChartTypes(IMenuItems& M, const TGraphCore& Core) {
  const std::pair<const char*, const char*> Types[] = {{"mnuGapAnalysis", "BuildGapAnalysis"},
                                                       {"mnuGapOnTrackAnalysis", "BuildGapOnTrack"},
                                                       {"mnuGapToLeaderAnalysis", "BuildGapToLeader"},
                                                       {"mnuGapToClassLeaderAnalysis", "BuildGapToLeader"},
                                                       {"mnuLapDiffAnalysis", "BuildLapDiffAnalysis"},
                                                       {"mnuLapAnalysis", "BuildLapSectionAnalysis"},
                                                       {"mnuAverageLaptimes", "BuildAverageLapTimes"},
                                                       {"mnuTowAnalysis", "BuildTowAnalysis"},
                                                       {"mnuSectionAnalysis", "BuildSectionAnalysis"},
                                                       {"mnuLapTimeAnalysis", "BuildLapTimeAnalysis"},
                                                       {"mnuP2PRemaining", "BuildP2PRemaining"},
                                                       {"mnuP2PUsed", "BuildP2PUsed"},
                                                       {"mnuP2PUsedPerSection", "BuildP2PUsedPerSection"},
                                                       {"mnuPassesPerSection", "BuildPassesPerSection"},
                                                       {"mnuPassesPerLap", "BuildPassesPerLap"}};
  // This only ever disables: an item turned off earlier stays off even when its builder exists. If
  // "BuildGapToLeader" is absent, both leader items are disabled, as two pairs name it.
  for (const auto& [Item, Builder] : Types)
    if (!Core.HasBuilder(Builder))
      if (TMenuItem I = M.Find(Item)) M.SetEnabled(I, false);
}

// Gives the title for a chart with no cars, chosen by the checked type.
std::string EmptyListTitle(const IMenuItems& M) {
  const std::pair<const char*, const char*> Titles[] = {
      {"mnuGapAnalysis", "Gap Analysis - no cars selected."},
      {"mnuGapOnTrackAnalysis", "Gap On Track Analysis - no cars selected."},
      {"mnuGapToLeaderAnalysis", "Gap To Leader Analysis - no cars selected."},
      {"mnuGapToClassLeaderAnalysis", "Gap To Class Leader Analysis - no cars selected."},
      {"mnuLapTimeAnalysis", "Lap Time Analysis - no cars selected."},
      {"mnuLapDiffAnalysis", "Lap Diff Analysis - no cars selected."},
      {"mnuLapAnalysis", "Lap Analysis - no cars selected."},
      {"mnuTowAnalysis", "Tow Analysis - no cars selected."},
      {"mnuWeather", "Weather"}};
  // The first checked entry decides. In the starting state that is "mnuLapTimeAnalysis", giving
  // "Lap Time Analysis - no cars selected."
  for (const auto& [Item, Title] : Titles)
    if (IsChecked(M, Item)) return Title;
  // The general text also serves types without an entry in the table, such as average laptimes and
  // section analysis.
  return "No cars selected.";
}
