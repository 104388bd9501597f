/*
 * Holds the main menu bar and two popup menus as tables, and tells which handler a named item
 * runs. Each entry joins the row that the menu model displays with the handler that the controller
 * looks up after a click. AddMainMenus hands only the rows to the model, so the item's name is the
 * one link between the two sides. The same names are the keys of the saved checks, so renaming an
 * item also detaches it from its stored value.
 */
#include "app/settings/MainMenus.h"

namespace {

using H = TMenuHandler;

// The defaults describe a plain item: unchecked, visible, enabled and in no radio group. The
// tables set single fields by designated initialisers, which C++ requires in the order of
// declaration, so reordering the fields breaks entries such as the one with both Checked and
// RadioGroup.
struct TOpt {
  bool Checked = false;
  const char* ShortCut = "";
  const char* Hint = "";
  // 0 means no group; items with the same other number belong together.
  int RadioGroup = 0;
  bool Visible = true;
  bool Enabled = true;
};

// A checkable option whose click runs the shared option handler.
TMainMenuItem Option(const char* Parent, int Position, const char* Name, const char* Caption, TOpt O = {}) {
  TMenuRow R;
  R.Parent = Parent;
  R.Position = Position;
  R.Name = Name;
  R.Caption = Caption;
  R.ShortCut = O.ShortCut;
  R.Hint = O.Hint;
  // Set for each option; Command replaces it afterwards with its own choice.
  R.Checkable = true;
  R.RadioGroup = O.RadioGroup;
  R.Checked = O.Checked;
  R.Visible = O.Visible;
  R.Enabled = O.Enabled;
  return {R, H::Toggle};
}

// Starts from an option and then replaces the handler and the checkable flag, so both kinds of
// item fill the row in one place.
TMainMenuItem Command(const char* Parent, int Position, const char* Name, const char* Caption, TMenuHandler Handler,
                      TOpt O = {}, bool Checkable = false) {
  TMainMenuItem I = Option(Parent, Position, Name, Caption, O);
  // Membership of a radio group makes a command checkable by itself, which is why the alignment
  // items such as mnuAlignCenter do not pass the flag.
  I.Row.Checkable = Checkable || O.RadioGroup != 0;
  I.Handler = Handler;
  return I;
}

// A heading for a sub-menu. Its children give its name as their Parent, and its None handler means
// the controller does nothing for it.
TMainMenuItem Menu(const char* Parent, int Position, const char* Name, const char* Caption) {
  return Command(Parent, Position, Name, Caption, H::None);
}

constexpr TOpt On{.Checked = true};
constexpr TOpt Hidden{.Visible = false};
// The group numbers have to differ from one another and from 0, which stands for no group.
constexpr int kRaceKind = 1;
constexpr int kDeltaReference = 2;
constexpr int kTelemetryAlignment = 3;

}  // namespace

// An empty Parent puts an item at the top level, and each heading is listed before its children.
// Positions count within one parent, so mnuFile and mnuNew can both have 10. The Checked values
// are starting values: LoadMenuChecks keeps them for keys that the settings file lacks.
const std::vector<TMainMenuItem>& MainMenuBarItems() {
  // Built once, on the first call, and kept until the program ends, so callers may hold on to the
  // reference.
  static const std::vector<TMainMenuItem> Items = {
      Menu("", 10, "mnuFile", "&File"),
      Menu("mnuFile", 10, "mnuNew", "New"),
      Command("mnuFile", 50, "mnuSaveSettings", "Save Settings", H::SaveSettings),
      Command("mnuFile", 60, "mnuUnstickCars", "Unstick Cars", H::UnstickCars, {.ShortCut = "Ctrl+Shift+F5"}),

      Menu("", 20, "mnuLayout", "&Layout"),
      Option("mnuLayout", 10, "mnuAutoTemplate", "Auto", On),
      Option("mnuLayout", 80, "mnuHideAnnouncements", "Hide Announcements"),

      Menu("", 30, "mnuOptions", "&Options"),
      Option("mnuOptions", 10, "mnuShowMinutes", "m:ss.nnn", On),
      Option("mnuOptions", 20, "mnuShadeRows", "Shade Rows", On),
      Option("mnuOptions", 30, "mnuCarColorRows", "Car Color Rows"),
      Option("mnuOptions", 40, "mnuGridborders", "Grid borders", On),
      Option("mnuOptions", 50, "mnuUseAlternateSectionNames", "Use Alternate Section Names"),
      Option("mnuOptions", 60, "mnuDeltaPercentage", "Delta %"),
      Option("mnuOptions", 70, "mnuSectionRankByPercent", "Section Rank By %"),
      Option("mnuOptions", 80, "mnuExcludeOtherClasses", "Exclude Other Classes", On),
      Option("mnuOptions", 90, "mnuMetric", "Metric (L, Km)"),
      Option("mnuOptions", 100, "mnuTimeDistanceRace", "Time/Distance Race",
             {.Checked = true, .RadioGroup = kRaceKind}),
      Option("mnuOptions", 110, "mnuDistanceRace", "Distance Race", {.RadioGroup = kRaceKind}),
      Option("mnuOptions", 120, "mnuTimedRace", "Timed Race", {.RadioGroup = kRaceKind}),
      Option("mnuOptions", 130, "mnuUseIndividualMaxLaps", "Use Individual MaxLaps"),
      Option("mnuOptions", 140, "mnuCombineQ", "Combine Q Sessions"),
      Option("mnuOptions", 150, "mnuTowFilter", "Tow Filter", {.ShortCut = "Alt+T"}),
      Option("mnuOptions", 160, "mnuHideInactive", "Hide Inactive"),
      Option("mnuOptions", 170, "mnuUpdateLineChart", "Update LineChart"),
      Option("mnuOptions", 180, "mnuIgnoreXElapsedTIme", "Ignore $X ElapsedTime", Hidden),
      Command("mnuOptions", 200, "mnuSetTeamCar", "Set Team Car(s)", H::SetTeamCar),
      Command("mnuOptions", 210, "mnuOverRideAverageLaptime", "OverRide Average Laptime", H::OverRideAverageLaptime),
      Command("mnuOptions", 220, "mnuSetFuelEconomy", "Set Fuel Economy", H::SetFuelEconomy),
      Command("mnuOptions", 230, "mnuCalculateQRollingLapAverage", "Calculate Q Rolling Lap Average",
              H::CalculateQRollingLapAverage, {.ShortCut = "Alt+Q"}, true),
      Command("mnuOptions", 240, "mnuHideAllCars", "Hide All Cars", H::HideAllCars),
      Command("mnuOptions", 250, "mnuFilterSession", "Filter Session", H::None),
      Command("mnuOptions", 260, "mnuUpdateElapsedTime", "Update ElapsedTime", H::None, {}, true),
      Command("mnuOptions", 270, "mnuValidateTimelines", "Validate Timelines", H::None, Hidden),

      Menu("", 80, "mnuTelemetryPopup", "Telemetry"),
      Command("mnuTelemetryPopup", 10, "mnuTelemetryEnabled", "Enabled", H::None, {}, true),
      Command("mnuTelemetryPopup", 20, "mnuTelemetryAllCars", "Include All Cars", H::None, {.ShortCut = "Ctrl+Alt+T"},
              true),
      Option("mnuTelemetryPopup", 30, "mnuLogTelemetry", "Log Telemetry", Hidden),
      Menu("mnuTelemetryPopup", 40, "mnuTelemetryAlignment", "Alignment"),
      Command("mnuTelemetryAlignment", 10, "mnuAlignTopLeft", "Top Left", H::None,
              {.Checked = true, .RadioGroup = kTelemetryAlignment}),
      Command("mnuTelemetryAlignment", 20, "mnuAlignTopRight", "Top Right", H::None,
              {.RadioGroup = kTelemetryAlignment}),
      Command("mnuTelemetryAlignment", 30, "mnuAlignCenter", "Center", H::None, {.RadioGroup = kTelemetryAlignment}),
      Command("mnuTelemetryAlignment", 40, "mnuAlignBottomLeft", "Bottom Left", H::None,
              {.RadioGroup = kTelemetryAlignment}),
      Command("mnuTelemetryAlignment", 50, "mnuAlignBottomRight", "Bottom Right", H::None,
              {.RadioGroup = kTelemetryAlignment}),
      Command("mnuTelemetryPopup", 50, "mnuSetTelemetryWindowSize", "Set Window Size", H::None),

      Option("", 90, "mnuDisableDocking", "Docking Locked", {.Checked = true, .ShortCut = "Ctrl+D"}),
  };
  return Items;
}

// The "Classes" sub-menu starts with its two fixed items; FillClassesSubMenu adds one for each
// class later. Its caption must stay "Classes", because the controller finds the item by that
// text.
const std::vector<TMainMenuItem>& ResultsPopupItems() {
  static const std::vector<TMainMenuItem> Items = {
      Option("", 10, "mnuSortColumnTitles", "Sort Column Titles"),
      Option("", 20, "mnuSessionTime", "Session Time", {.Hint = "Display Session Time instead of Elapsed Time"}),
      Option("", 30, "mnuFullName", "Full Name", On),
      Option("", 40, "mnuResultsShowAsSpeed", "Show As Speed"),
      Option("", 50, "mnuSortByNTR", "Sort By Non-Tow Rank"),
      Option("", 60, "mnuSortbyQRank", "Sort by QRank"),
      Option("", 70, "mnuIncludeTowCar", "Include Tow Car"),
      Option("", 80, "mnuFlipwithTrackMap", "Flip with Track Map"),
      Command("", 90, "mnuSetLapFactor", "Set Lap Factor", H::SetLapFactor),
      Menu("", 100, "mnuClasses", "Classes"),
      Command("mnuClasses", 10, "mnuMyClass", "My Class", H::SelectMyClass, {}, true),
      Command("mnuClasses", 20, "mnuAllClasses", "All", H::SelectAllClasses, {}, true),
  };
  return Items;
}

// Names must be unique across all three tables, since handlers and saved checks are found by name
// alone. That is why the option to exclude other classes has a longer name here than
// mnuExcludeOtherClasses in the menu bar, though the captions are equal.
const std::vector<TMainMenuItem>& LiveSectionsPopupItems() {
  // The plus-minus sign in one caption is spelled as its two UTF-8 bytes. The blank after it also
  // ends the hex escape, which would otherwise take in any hex digit that followed. Of the delta
  // references exactly one, mnuVsBL, starts checked.
  static const std::vector<TMainMenuItem> Items = {
      Option("", 10, "mnuSnTn", "Track Sections (Sn/Tn)", On),
      Option("", 20, "mnuIn", "Intermediates (In)"),
      Option("", 30, "mnuLn", "Logical Sections (Ln)"),
      Option("", 40, "mnuPn", "Pit Sections (Pn/Pxx)"),
      Option("", 50, "mnuSpeedSections", "Speed Sections (SPn)"),
      Option("", 60, "mnuCustomSections", "Custom Sections"),
      Option("", 70, "mnuTelemetry", "Telemetry Fields"),
      Option("", 80, "mnuBasicFieldsOnly", "Basic Fields Only", On),
      Option("", 90, "mnuResetonNewSession", "Reset on NewSession", On),
      Option("", 100, "mnuShowAllLiveSections", "Show All Cars", On),
      Option("", 110, "mnuLiveSectionsExcludeOtherClasses", "Exclude Other Classes", On),
      Option("", 120, "mnuAllAsSpeed", "Show as Speed"),
      Option("", 130, "mnuHideDeltas", "Hide Deltas", On),
      Option("", 140, "mnuOnlyDeltas", "Only Deltas"),
      Option("", 150, "mnuClearSectionsonNewLap", "ClearSectionsOnNewLap", On),
      Option("", 160, "mnuHideSections", "Hide Sections"),
      Option("", 170, "mnuLiveSectionsByTrackPosition", "Live Sections By Track Position"),
      Option("", 180, "mnuLiveSectionsbyProjRank", "Live Sections by ProjRank"),
      Option("", 190, "mnuUseProjTimeForP1", "\xC2\xB1 P1 = Proj - P1 Time", On),
      Option("", 200, "mnuIncludeProjTimes", "P+ Include Proj. Times", On),
      Option("", 210, "mnuVsBS", "Delta vs BestSplits", {.RadioGroup = kDeltaReference}),
      Option("", 220, "mnuVsBL", "Delta vs Best Lap", {.Checked = true, .RadioGroup = kDeltaReference}),
      Option("", 230, "mnuVsP1", "Delta vs P1 Lap", {.RadioGroup = kDeltaReference}),
      Option("", 240, "mnuVsCarBestSplits", "Delta vs Car BestSplits",
             {.RadioGroup = kDeltaReference, .Visible = false, .Enabled = false}),
      Option("", 250, "mnuvsCarBestLap", "Delta vs Car Best Lap", {.RadioGroup = kDeltaReference}),
      Menu("", 300, "mnuLiveSectionClasses", "Classes"),
      Command("mnuLiveSectionClasses", 10, "mnuLiveSectionsMyClass", "My Class", H::SelectMyClass, {}, true),
      Command("mnuLiveSectionClasses", 20, "mnuLiveSectionsAllClasses", "All", H::SelectAllClasses, {}, true),
  };
  return Items;
}

// Keeps the order of the items and drops their handlers, which the menu model is not given.
std::vector<TMenuRow> MenuRows(const std::vector<TMainMenuItem>& Items) {
  std::vector<TMenuRow> Rows;
  Rows.reserve(Items.size());
  for (const TMainMenuItem& I : Items) Rows.push_back(I.Row);
  return Rows;
}

// Searches the menu bar, then the results popup, then the live sections popup, and takes the first
// match. An item made at run time, such as a class item, is in no table and gives None, so
// HandleMenuItem deals with class items before it asks here.
TMenuHandler MenuHandlerOf(std::string_view Name) {
  // The tables are static, so pointers to them stay valid and a click copies none of them.
  for (const auto* Table : {&MainMenuBarItems(), &ResultsPopupItems(), &LiveSectionsPopupItems()})
    for (const TMainMenuItem& I : *Table)
      if (I.Row.Name == Name) return I.Handler;
  return TMenuHandler::None;
}

// The controller recognises class items by this list. A popup with a "Classes" sub-menu but no row
// here would have its class items treated as ordinary ones and saved among the options.
const std::vector<TClassesMenu>& ClassesMenus() {
  // Each row gives the popup's root, its "Classes" item, "My Class" and "All", in that order, and
  // the names must match those in the tables above.
  static const std::vector<TClassesMenu> Menus = {
      {kResultsPopupRoot, "mnuClasses", "mnuMyClass", "mnuAllClasses"},
      {kLiveSectionsPopupRoot, "mnuLiveSectionClasses", "mnuLiveSectionsMyClass", "mnuLiveSectionsAllClasses"},
  };
  return Menus;
}

// The roots are added under the same constants that the controller compares with:
// FillClassesSubMenu knows the results popup by kResultsPopupRoot.
void AddMainMenus(TMenuModel& Model) {
  Model.AddRoot(kMainMenuRoot, MenuRows(MainMenuBarItems()));
  Model.AddRoot(kResultsPopupRoot, MenuRows(ResultsPopupItems()));
  Model.AddRoot(kLiveSectionsPopupRoot, MenuRows(LiveSectionsPopupItems()));
}
