// The main window's option and command items as a user finds them: which
// options start checked, their captions and shortcuts, the radio groups,
// and which items run which command.

#include <set>

#include "ShellFixture.h"

namespace {

// Checks the main menus at three levels. The first tests read the item tables directly, through
// this joined list and a lookup by name, to verify start values, captions and shortcuts. The radio
// group test builds a menu model of its own from the tables and clicks through it. The last tests
// run commands through the fixture's controller and look at the checks, calls and files they
// leave. The list holds pointers into the tables, not copies.
std::vector<const TMainMenuItem*> AllItems() {
  std::vector<const TMainMenuItem*> Out;
  for (const auto* Table : {&MainMenuBarItems(), &ResultsPopupItems(), &LiveSectionsPopupItems()})
    for (const TMainMenuItem& I : *Table) Out.push_back(&I);
  return Out;
}

// Returns a reference, so an unknown name can't be answered with null; it throws and the test
// fails with the name in the message. If tables shared a name, the first one would win.
const TMenuRow& RowOf(const std::string& Name) {
  for (const TMainMenuItem* I : AllItems())
    if (I->Row.Name == Name) return I->Row;
  throw std::runtime_error("no item " + Name);
}

}  // namespace

TEST(MainMenusTest, OptionsOfANewInstallation) {
  const std::set<std::string> CheckedAtFirst = {"mnuAutoTemplate",
                                                "mnuShowMinutes",
                                                "mnuShadeRows",
                                                "mnuGridborders",
                                                "mnuExcludeOtherClasses",
                                                "mnuTimeDistanceRace",
                                                "mnuDisableDocking",
                                                "mnuFullName",
                                                "mnuSnTn",
                                                "mnuBasicFieldsOnly",
                                                "mnuResetonNewSession",
                                                "mnuShowAllLiveSections",
                                                "mnuLiveSectionsExcludeOtherClasses",
                                                "mnuHideDeltas",
                                                "mnuClearSectionsonNewLap",
                                                "mnuUseProjTimeForP1",
                                                "mnuIncludeProjTimes",
                                                "mnuVsBL"};
  std::set<std::string> Checked, Options;
  for (const TMainMenuItem* I : AllItems()) {
    // Items with another handler are commands and are left out, even when they are checkable.
    if (I->Handler != TMenuHandler::Toggle) continue;
    Options.insert(I->Row.Name);
    EXPECT_TRUE(I->Row.Checkable) << I->Row.Name;
    if (I->Row.Checked) Checked.insert(I->Row.Name);
  }
  // Comparing whole sets catches both an option that starts checked unexpectedly and one that no
  // longer does.
  EXPECT_EQ(Checked, CheckedAtFirst);
  // The set holds each name once, so two options sharing a name would also make the total fall
  // short of 55.
  EXPECT_EQ(Options.size(), 2u + 18u + 1u + 1u + 8u + 25u) << "every option of the five menus";
}

TEST(MainMenusTest, CaptionsShortcutsAndHints) {
  // These are the texts of the tables; "Set Team Car(s)" stands there until the command puts the
  // list into the caption. An empty key is compared too, so the item must have no shortcut.
  const std::tuple<const char*, const char*, const char*> Cases[] = {
      {"mnuShowMinutes", "m:ss.nnn", ""},
      {"mnuTowFilter", "Tow Filter", "Alt+T"},
      {"mnuDisableDocking", "Docking Locked", "Ctrl+D"},
      {"mnuCalculateQRollingLapAverage", "Calculate Q Rolling Lap Average", "Alt+Q"},
      {"mnuUnstickCars", "Unstick Cars", "Ctrl+Shift+F5"},
      {"mnuTelemetryAllCars", "Include All Cars", "Ctrl+Alt+T"},
      {"mnuSetTeamCar", "Set Team Car(s)", ""},
      {"mnuUseProjTimeForP1", "\xC2\xB1 P1 = Proj - P1 Time", ""},
      {"mnuMetric", "Metric (L, Km)", ""},
      {"mnuIgnoreXElapsedTIme", "Ignore $X ElapsedTime", ""},
  };
  for (const auto& [Name, Caption, Key] : Cases) {
    EXPECT_EQ(RowOf(Name).Caption, Caption) << Name;
    EXPECT_EQ(RowOf(Name).ShortCut, Key) << Name;
  }
  EXPECT_EQ(RowOf("mnuSessionTime").Hint, "Display Session Time instead of Elapsed Time");
  EXPECT_FALSE(RowOf("mnuLogTelemetry").Visible);
  EXPECT_FALSE(RowOf("mnuVsCarBestSplits").Visible);
  EXPECT_FALSE(RowOf("mnuVsCarBestSplits").Enabled);
  EXPECT_TRUE(RowOf("mnuCalculateQRollingLapAverage").Checkable);
  EXPECT_TRUE(RowOf("mnuAlignCenter").RadioGroup != 0);
}

TEST(MainMenusTest, RadioGroupsAreTheRaceKindAndTheDeltaReference) {
  // A model without a controller: that one click clears the rest of the group has to come from the
  // model and the tables alone.
  TMenuModel Model;
  AddMainMenus(Model);
  const std::vector<std::vector<const char*>> Groups = {
      {"mnuTimeDistanceRace", "mnuDistanceRace", "mnuTimedRace"},
      {"mnuVsBS", "mnuVsBL", "mnuVsP1", "mnuVsCarBestSplits", "mnuvsCarBestLap"},
  };
  for (const auto& Group : Groups) {
    for (const char* On : Group) {
      // Clicking an item that is already on must not clear it: "mnuTimeDistanceRace" starts
      // checked and is clicked first. "mnuVsCarBestSplits" has to respond as well, although its
      // row is disabled.
      Model.Trigger(On);
      for (const char* Other : Group)
        EXPECT_EQ(IsChecked(Model, Other), std::string(On) == Other) << On << " " << Other;
    }
  }
  // Options outside the groups stay as they are.
  EXPECT_TRUE(IsChecked(Model, "mnuHideDeltas"));
}

// The command items, each triggered as the user clicks it, do their own
// work: the class commands of the results popup choose its class items, the
// save command writes the settings file, and the items whose work is
// elsewhere run nothing here. (The other commands' work is in
// CarCommandsTest.)
using MainCommandsTest = ShellTest;

TEST_F(MainCommandsTest, CommandsRunTheirHandlers) {
  Main.LoadProgramSettings({});
  AddCar("1", "GTP");
  AddCar("2", "GTD");
  Main.Settings.TeamCars = "2";
  Main.setTeamCar(NoMenuItem);
  Main.FillClassesSubMenu(Item(kResultsPopupRoot));
  // Picks the class items by caption, which leaves out "My Class" and "All". Each entry ends with
  // a blank, so the expected texts do too.
  const auto Checks = [this] {
    std::string Out;
    for (TMenuItem I : Menu.Children(Item("mnuClasses")))
      if (Menu.Caption(I) == "GTP" || Menu.Caption(I) == "GTD")
        Out += std::string(Menu.Checked(I) ? "*" : "") + Menu.Caption(I) + " ";
    return Out;
  };
  // Both classes must be checked at first, or "My Class" clearing GTP would prove nothing.
  ASSERT_EQ(Checks(), "*GTP *GTD ");
  Menu.Trigger("mnuMyClass");
  EXPECT_EQ(Checks(), "GTP *GTD ") << "only the team car's class";
  Menu.Trigger("mnuAllClasses");
  EXPECT_EQ(Checks(), "*GTP *GTD ");

  // With the file gone, finding it after the command shows that the command wrote it. It is
  // removed again below so that a write by one of the idle items would be noticed.
  std::filesystem::remove(OwnFile());
  TakeCalls();
  Menu.Trigger("mnuSaveSettings");
  EXPECT_TRUE(std::filesystem::exists(OwnFile()));

  std::filesystem::remove(OwnFile());
  // Calls and captions are emptied for each item, but the prompts are not: the check on them
  // covers the commands above as well.
  for (const char* Name : {"mnuFilterSession", "mnuUpdateElapsedTime", "mnuTelemetryEnabled"}) {
    TakeCalls();
    Captions.clear();
    Menu.Trigger(Name);
    EXPECT_TRUE(TakeCalls().empty()) << Name;
    EXPECT_TRUE(Captions.empty()) << Name;
    EXPECT_TRUE(Prompts.Asked().empty()) << Name;
    EXPECT_FALSE(std::filesystem::exists(OwnFile())) << Name;
  }
}

using ClassItemTest = ShellTest;

TEST_F(ClassItemTest, AClassNamedLikeAMenuItemStillFiltersTheClass) {
  Main.LoadProgramSettings({});
  AddCar("1", "Classes");  // "mnuClasses" is the sub-menu's name: the item gets another
  AddCar("2", "GTD");
  Main.FillClassesSubMenu(Item(kResultsPopupRoot));
  const std::vector<TMenuItem> Children = Menu.Children(Item("mnuClasses"));
  // Two fixed items and two classes; stopping here keeps the access to Children[2] within the
  // vector.
  ASSERT_EQ(Children.size(), 4u);
  TakeCalls();
  // The handle is needed because the name "mnuClasses" leads to the sub-menu. The item starts
  // checked, so the click filters the class out.
  Menu.Trigger(Children[2]);
  EXPECT_FALSE(Menu.Checked(Children[2]));
  EXPECT_EQ(Menu.Name(Children[2]), "mnuClasses_Class");
  // The first call names its sender in the brackets, which shows that the click reached the
  // handler under the item's changed name.
  EXPECT_EQ(TakeCalls().front(), "SetLapsToGoCaption(mnuClasses_Class)") << "the option handler ran";
}
