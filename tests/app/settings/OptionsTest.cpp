// The checkable options: clicks, the shared handler's steps with and without
// a sender, the option copies the model reads, the class filter file.

#include <algorithm>

#include "ShellFixture.h"
#include "model/CompetitorRecords.h"

namespace {

// Starts each test from loaded default options and an empty call record, so the calls a test sees
// come from its own clicks.
class OptionsTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    Main.LoadProgramSettings({});
    // Loading makes calls of its own. Taking them here empties the record; otherwise the exact
    // list compared in the first test would start with them.
    TakeCalls();
  }

  // The class items of the results grid's "Classes" sub-menu.
  std::vector<TMenuItem> ClassItems() const {
    // Leaves out the two fixed entries, so what remains is one item per class in menu order. Tests
    // use this to click classes by position.
    std::vector<TMenuItem> Out;
    for (TMenuItem I : Menu.Children(Item("mnuClasses")))
      if (Menu.Name(I) != "mnuMyClass" && Menu.Name(I) != "mnuAllClasses") Out.push_back(I);
    return Out;
  }
};

// The full call list of one run without a sender, in order. Empty parentheses mean that no sender
// was passed; a click puts the item's name there. The other arguments reflect the default checks,
// so a changed default changes this list.
const std::vector<std::string> kNoSenderSteps = {
    "SetLapsToGoCaption()",
    "SetupLiveSectionsColumns()",
    "UpdateDisplays",
    "SetDockingAllowed(0)",
    "ShowAnnouncements(1)",
    "FlipWithTrackMap(0)",
    "SetResultsGridLineWidth(1)",
    "SetMapHideInactive(0)",
    "SetStatusTimeTitle(Elapsed)",
    "RefreshBestLapWindows",
    "RefreshSplitWindows",
    "RefreshLapWindows",
    "RefreshSetup",
};

}  // namespace

TEST_F(OptionsTest, WithNoSenderTheStepsThatNeedOneAreSkipped) {
  // Sets up what the skipped steps would undo: Auto as sender would uncheck the template, and a
  // distance race as sender would set the 40 laps to 0. Both must survive.
  SetChecked(Menu, "mnuRaceOval", true);
  SetChecked(Menu, "mnuDistanceRace", true);
  LiveSession.SessionLaps = 40;
  Main.toggleMenuItem(NoMenuItem);
  EXPECT_EQ(TakeCalls(), kNoSenderSteps);
  EXPECT_TRUE(IsOn("mnuRaceOval")) << "step 4 needs Auto as sender";
  EXPECT_EQ(LiveSession.SessionLaps, 40) << "step 12 needs a race kind as sender";
  EXPECT_TRUE(Prompts.Asked().empty());
}

// Clicks one item after another and strips the calls common to every run. What is left must be
// exactly that sender's own steps.
TEST_F(OptionsTest, SendersAddTheirOwnSteps) {
  struct TCase {
    const char* Sender;
    std::vector<std::string> Extra;  // calls beyond the steps every call makes
  };
  const TCase Cases[] = {
      {"mnuSortColumnTitles", {"RefillFieldList(1)"}},
      {"mnuDistanceRace", {"ResetSeenSessionLaps"}},
      {"mnuTimeDistanceRace", {"ResetSeenSessionLaps"}},
      {"mnuTimedRace", {}},
      {"mnuSnTn", {"SizeLiveSectionsColumns(mnuSnTn)"}},
      {"mnuIn", {"SizeLiveSectionsColumns(mnuIn)"}},
      {"mnuLn", {"SizeLiveSectionsColumns(mnuLn)"}},
      {"mnuPn", {"SizeLiveSectionsColumns(mnuPn)"}},
      {"mnuSpeedSections", {"SizeLiveSectionsColumns(mnuSpeedSections)"}},
      {"mnuCustomSections", {"SizeLiveSectionsColumns(mnuCustomSections)"}},
      {"mnuBasicFieldsOnly", {"SizeLiveSectionsColumns(mnuBasicFieldsOnly)"}},
      {"mnuTelemetry", {"SizeLiveSectionsColumns(mnuTelemetry)"}},
      {"mnuHideDeltas", {"SizeLiveSectionsColumns(mnuHideDeltas)"}},
      {"mnuOnlyDeltas", {"SizeLiveSectionsColumns(mnuOnlyDeltas)"}},
      {"mnuAllAsSpeed", {}},
      {"mnuFullName", {}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Sender);
    // Set again for each case, because the distance race cases leave it at 0.
    LiveSession.SessionLaps = 40;
    Menu.Trigger(C.Sender);
    std::vector<std::string> Got = TakeCalls();
    std::vector<std::string> Extra;
    for (const std::string& Call : Got) {
      // The two calls that carry the sender's name are matched by prefix, the rest by their full
      // text. A common step with a changed argument, such as SetDockingAllowed(1), would therefore
      // count as extra and fail the case.
      const bool Common = Call.rfind("SetLapsToGoCaption(", 0) == 0 ||
                          Call.rfind("SetupLiveSectionsColumns(", 0) == 0 ||
                          std::find(kNoSenderSteps.begin(), kNoSenderSteps.end(), Call) != kNoSenderSteps.end();
      if (!Common) Extra.push_back(Call);
    }
    EXPECT_EQ(Extra, C.Extra);
    EXPECT_NE(std::find(Got.begin(), Got.end(), std::string("SetLapsToGoCaption(") + C.Sender + ")"), Got.end());
    // The laps are cleared exactly where the seen laps are reset too. mnuTimedRace is also a race
    // kind but has no extra step, so its 40 stays.
    EXPECT_EQ(LiveSession.SessionLaps, C.Extra == std::vector<std::string>{"ResetSeenSessionLaps"} ? 0 : 40);
  }
}

TEST_F(OptionsTest, HideDeltasAndOnlyDeltasExcludeEachOther) {
  // Clicking the item that is off swaps the two. Clicking the one that is on just turns it off, so
  // both may be off together but not both on.
  struct TCase {
    bool HideBefore, OnlyBefore;
    const char* Click;
    bool HideAfter, OnlyAfter;
  } Cases[] = {
      {false, true, "mnuHideDeltas", true, false},
      {true, false, "mnuOnlyDeltas", false, true},
      {true, false, "mnuHideDeltas", false, false},
      {false, true, "mnuOnlyDeltas", false, false},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Click);
    SetChecked(Menu, "mnuHideDeltas", C.HideBefore);
    SetChecked(Menu, "mnuOnlyDeltas", C.OnlyBefore);
    Menu.Trigger(C.Click);
    EXPECT_EQ(IsOn("mnuHideDeltas"), C.HideAfter);
    EXPECT_EQ(IsOn("mnuOnlyDeltas"), C.OnlyAfter);
  }
  // Without a sender only the second half applies.
  SetChecked(Menu, "mnuHideDeltas", true);
  // Forces both on, which clicks do not allow. With no sender to tell which came last, the handler
  // keeps mnuOnlyDeltas and unchecks mnuHideDeltas.
  SetChecked(Menu, "mnuOnlyDeltas", true);
  Main.toggleMenuItem(NoMenuItem);
  EXPECT_FALSE(IsOn("mnuHideDeltas"));
  EXPECT_TRUE(IsOn("mnuOnlyDeltas"));
}

TEST_F(OptionsTest, RadioItemsUncheckTheRestOfTheirGroup) {
  Menu.Trigger("mnuDistanceRace");
  EXPECT_TRUE(IsOn("mnuDistanceRace"));
  EXPECT_FALSE(IsOn("mnuTimeDistanceRace"));
  EXPECT_FALSE(IsOn("mnuTimedRace"));
  Menu.Trigger("mnuDistanceRace");
  EXPECT_TRUE(IsOn("mnuDistanceRace")) << "a radio item does not uncheck itself";
  Menu.Trigger("mnuVsP1");
  EXPECT_TRUE(IsOn("mnuVsP1"));
  EXPECT_FALSE(IsOn("mnuVsBL"));
  EXPECT_TRUE(IsOn("mnuDistanceRace")) << "another group is not touched";
}

TEST_F(OptionsTest, TheOptionCopiesReachTheModel) {
  struct TCase {
    const char* Item;
    // A function and not a stored value, because the model's copy has to be read again after the
    // click.
    std::function<int()> Model;
  } Cases[] = {
      {"mnuShowMinutes", [] { return int(ShowMinutes); }},
      {"mnuTowFilter", [] { return int(TowFilter); }},
      {"mnuHideInactive", [] { return int(HideInactive); }},
      {"mnuSectionRankByPercent", [] { return int(SectionRankByPercent); }},
      {"mnuExcludeOtherClasses", [] { return int(ExcludeOtherClasses); }},
      {"mnuMetric", [] { return int(LiveSession.Metric); }},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Item);
    // Taken from the menu, so the test holds for items that start checked as well as unchecked.
    // The copy must agree before the click and flip with it.
    const bool Before = IsOn(C.Item);
    EXPECT_EQ(C.Model(), Before ? 1 : 0);
    Menu.Trigger(C.Item);
    EXPECT_EQ(C.Model(), Before ? 0 : 1);
  }
  // These two copies are kept in Main.Settings and not among the names read above, so they are
  // checked on their own.
  Menu.Trigger("mnuDeltaPercentage");
  EXPECT_EQ(Main.Settings.DeltaPercentage, 1);
  Menu.Trigger("mnuUseAlternateSectionNames");
  EXPECT_EQ(Main.Settings.UseAlternateSectionNames, 1);
}

TEST_F(OptionsTest, PanelsAndDockingFollowTheirItems) {
  Menu.Trigger("mnuDisableDocking");
  EXPECT_EQ(Menu.Caption(Item("mnuDisableDocking")), "Docking Unlocked");
  Menu.Trigger("mnuHideAnnouncements");
  Menu.Trigger("mnuFlipwithTrackMap");
  Menu.Trigger("mnuGridborders");
  Menu.Trigger("mnuSessionTime");
  const std::vector<std::string> Got = TakeCalls();
  // Every click runs all the common steps, so each call is recorded five times. The loop keeps
  // going and returns the latest match, the state after all the clicks, or an empty text if there
  // was none.
  const auto Last = [&](const std::string& Prefix) {
    std::string Found;
    for (const std::string& C : Got)
      if (C.rfind(Prefix, 0) == 0) Found = C;
    return Found;
  };
  // Each expected argument is the opposite of the one in kNoSenderSteps, so a step that ignored
  // its menu item would fail here.
  EXPECT_EQ(Last("SetDockingAllowed"), "SetDockingAllowed(1)");
  EXPECT_EQ(Last("ShowAnnouncements"), "ShowAnnouncements(0)");
  EXPECT_EQ(Last("FlipWithTrackMap"), "FlipWithTrackMap(1)");
  EXPECT_EQ(Last("SetResultsGridLineWidth"), "SetResultsGridLineWidth(0)");
  EXPECT_EQ(Last("SetStatusTimeTitle"), "SetStatusTimeTitle(Session)");
  Menu.Trigger("mnuDisableDocking");
  EXPECT_EQ(Menu.Caption(Item("mnuDisableDocking")), "Docking Locked");
}

TEST_F(OptionsTest, AutoUnchecksTheLayoutTemplates) {
  SetChecked(Menu, "mnuRaceOval", true);
  // Auto works as a command and not as a lasting choice: it clears the template and ends up
  // unchecked itself.
  Menu.Trigger("mnuAutoTemplate");
  EXPECT_FALSE(IsOn("mnuRaceOval"));
  EXPECT_FALSE(IsOn("mnuAutoTemplate"));
}

TEST_F(OptionsTest, LogTelemetryIsAlwaysHiddenAndUnchecked) {
  // Turned on by hand first, so the handler has something to undo and the checks cannot pass
  // merely because the items started off.
  SetChecked(Menu, "mnuLogTelemetry", true);
  SetVisible(Menu, "mnuLogTelemetry", true);
  SetVisible(Menu, "mnuIgnoreXElapsedTIme", true);
  Main.toggleMenuItem(NoMenuItem);
  EXPECT_FALSE(IsOn("mnuLogTelemetry"));
  EXPECT_FALSE(Menu.Visible(Item("mnuLogTelemetry")));
  EXPECT_FALSE(Menu.Visible(Item("mnuIgnoreXElapsedTIme")));
}

TEST_F(OptionsTest, AnEmptyTeamListClearsTheTeamCarEverywhere) {
  AddCar("12", "GTP");
  AddCar("7", "GTD");
  Main.Settings.TeamCars = "7,12";
  Main.toggleMenuItem(NoMenuItem);
  // The first number in the list picks the team car. Car 7 was added second, so its index is 1
  // counting from 0, although it leads "7,12".
  EXPECT_EQ(TeamCarIndex, 1);
  EXPECT_EQ(TeamCarInfo.Number, "7");
  Main.Settings.TeamCars.clear();
  Main.toggleMenuItem(NoMenuItem);
  EXPECT_EQ(TeamCarIndex, -1);
  EXPECT_EQ(TeamCarInfo.Number, "") << "no grid may go on showing car 7 as the team car";
  EXPECT_EQ(TeamCarInfo.ClassIndex, -1) << "nor filter by its class";
  EXPECT_EQ(TeamCarNumbers, "");
}

TEST_F(OptionsTest, TheCarDeltaItemsAskForTheCarToCompareWith) {
  // The answer has to be queued before the click, because the handler asks while the click is
  // being handled.
  Prompts.Expect(TPromptAnswer::Input("44"));
  Menu.Trigger("mnuvsCarBestLap");
  ASSERT_EQ(Prompts.Asked().size(), 1u);
  EXPECT_EQ(Prompts.Asked()[0].Caption, "Compare vs Specific Car");
  EXPECT_EQ(Prompts.Asked()[0].Text, "Enter Car to compare with");
  EXPECT_EQ(Prompts.Asked()[0].Shown, "") << "no team car and no car entered before";
  EXPECT_EQ(Main.CompareCar, "44");
  EXPECT_TRUE(IsOn("mnuvsCarBestLap"));
  EXPECT_FALSE(IsOn("mnuVsBL"));

  Prompts.Clear();
  Main.CompareCar.clear();
  // With no car entered before, the box is preset with the team car's number.
  TeamCarInfo.Number = "12";
  Prompts.Expect(TPromptAnswer::Cancelled(TPromptKind::InputBox));
  Main.toggleMenuItem(Item("mnuVsCarBestSplits"));
  EXPECT_EQ(Prompts.Asked()[0].Shown, "12");
  EXPECT_EQ(Main.CompareCar, "12") << "a cancelled box gives the preset back";
  EXPECT_TRUE(IsOn("mnuVsCarBestSplits"));
}

TEST_F(OptionsTest, UncheckingTheLastClassChecksThemAllAndStoresThem) {
  AddCar("1", "GTP");
  AddCar("2", "GTD Pro");
  AddCar("3", "GTD");
  Main.FillClassesSubMenu(Item(kResultsPopupRoot));
  const std::vector<TMenuItem> Items = ClassItems();
  // Stops here if the submenu was not filled as expected, since the clicks below index into the
  // list.
  ASSERT_EQ(Items.size(), 3u);
  Menu.Trigger(Items[0]);
  Menu.Trigger(Items[1]);
  IniFile Stored(Folder.File("ClassMenus.ini"));
  // Both clicks are stored at once, with the class that is still on as well. Key names drop the
  // blank: "GTD Pro" becomes mnuGTDPro.
  EXPECT_EQ(Stored.ReadString("frmMain", "mnuGTP", ""), "0");
  EXPECT_EQ(Stored.ReadString("frmMain", "mnuGTDPro", ""), "0");
  EXPECT_EQ(Stored.ReadString("frmMain", "mnuGTD", ""), "1");
  Menu.Trigger(Items[2]);  // the last checked one
  for (TMenuItem I : Items) EXPECT_TRUE(Menu.Checked(I)) << Menu.Name(I);
  // Checking all the classes this way does not check the menu's own "all" entry.
  EXPECT_FALSE(IsOn("mnuAllClasses"));
  // Opened after the last click, so it shows what that click stored: 1 for all three, not 0 for
  // the class just unchecked.
  const IniFile After(Folder.File("ClassMenus.ini"));
  for (const char* Key : {"mnuGTP", "mnuGTDPro", "mnuGTD"}) EXPECT_EQ(After.ReadString("frmMain", Key, ""), "1") << Key;
}

TEST_F(OptionsTest, WithOneClassNothingIsStored) {
  // Two cars but one class, so there is nothing to filter by and the submenu is hidden.
  AddCar("1", "GTP");
  AddCar("2", "GTP");
  Main.FillClassesSubMenu(Item(kResultsPopupRoot));
  EXPECT_FALSE(Menu.Visible(Item("mnuClasses")));
  // Even with a class item left from an earlier session.
  Menu.AddItem(Item("mnuClasses"), "mnuGTD", "GTD", false);
  // The leftover item is unchecked, so a run that stored classes here would write the file whose
  // absence is checked next.
  Main.toggleMenuItem(NoMenuItem);
  EXPECT_FALSE(std::filesystem::exists(Folder.File("ClassMenus.ini")));
}
