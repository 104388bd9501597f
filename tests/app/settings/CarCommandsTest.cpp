// The team car and class commands, the session values the user sets, and
// the class sub-menus over a recorded club weekend.

#include "ShellFixture.h"
#include "model/CompetitorRecords.h"

namespace {

// Drives the team car, class, lap time and qualifying commands through the menu and checks what
// they leave in the settings, the live data and the menu items. A test adds its cars, queues an
// answer for each prompt the command will show, triggers the item by name and then reads back the
// prompts asked, the captions and the calls recorded by the fixture. The weekend test takes its
// cars from a recorded feed instead. Steps within a test build on one another, because settings,
// team car and class checks carry over from command to command.
class CarCommandsTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    Main.LoadProgramSettings({});
    // Drops the calls recorded while the settings load, so that a test comparing the whole list,
    // as the one for "mnuUnstickCars" does, sees only those of its own commands.
    TakeCalls();
  }

  // Captions of the items of a "Classes" sub-menu, "-" before hidden ones,
  // "*" before checked ones.
  std::vector<std::string> Classes(const char* Menu_) const {
    std::vector<std::string> Out;
    // The items come in menu order, which the comparisons depend on. Both marks can stand
    // together: a checked item that is hidden reads "-*GP1".
    for (TMenuItem I : Menu.Children(Item(Menu_)))
      Out.push_back(std::string(Menu.Visible(I) ? "" : "-") + (Menu.Checked(I) ? "*" : "") + Menu.Caption(I));
    return Out;
  }
};

// A recorded feed drained record by record as the feed pump drains it.
class TRecordedFeed {
 public:
  // Binary mode passes line ends on as they were recorded. A file that can't be opened is not
  // reported here, so a test has to ask Open() first.
  explicit TRecordedFeed(const std::string& Name) : FIn(std::string(KORVANE_FEEDS_DIR) + "/" + Name, std::ios::binary) {
    FDecoder.CreateFilters(std::string());
  }
  // Decodes up to the first run description of run Run (left unread).
  void UntilRun(const std::string& Run) {
    // Reading goes on from where the last call stopped and never rewinds, so the runs must be
    // asked for in the order of the file.
    std::string Line;
    while (std::getline(FIn, Line)) {
      // The comma after the number keeps run "5" from matching "$B,55,". The matching line has
      // been taken from the stream but is not added to FBuffer, so the decoder does not get it and
      // the next call continues behind it.
      if (Line.rfind("$B," + Run + ",", 0) == 0) return;
      // getline removes the line feed; it is put back because the decoder works on the feed's raw
      // text.
      FBuffer += Line + "\n";
      // Decoding changes the shared live data, so the lock is held while one line is drained and
      // released before the next is read.
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      // Starts at a value other than -1 so that the loop can be entered. Draining ends when the
      // decoder returns -1 or no more than 4 characters are pending.
      int32_t R = 0;
      while (FDecoder.PendingLength(FBuffer) > 4 && R != -1) R = FDecoder.ProcessInput(FBuffer);
      FeedMessage.clear();
    }
    // Reached at the end of the file. The failure is recorded but does not stop the test, so the
    // menu comparisons that follow may fail as well.
    ADD_FAILURE() << "run " << Run << " not found";
  }
  // Meaningful before the first read only: reaching the end of the file makes it false too.
  bool Open() const { return FIn.good(); }

 private:
  std::ifstream FIn;
  TRMON FDecoder;
  // Outlives the single line: what the decoder has not taken yet waits here for the text of the
  // next one.
  std::string FBuffer;
};

}  // namespace

TEST_F(CarCommandsTest, SetTeamCarAsksAndNormalisesTheList) {
  AddCar("7");
  AddCar("12").ClassName = "GTD";
  // Index and Number follow the first car of the list alone. "12,7" gives 1, as car 12 was added
  // second, while "99,7" gives -1 although car 7 exists. The rows depend on their order: the "7"
  // expected for "99,7" was copied by the row before.
  struct TCase {
    const char* Answer;
    const char* List;
    int32_t Index;
    const char* Number;
  } Cases[] = {
      {" 12  7 ", "12,7", 1, "12"},
      {"7 , 12", "7,12", 0, "7"},
      {"99,7", "99,7", -1, "7"},  // car 99 is not in the list: the last copy stays
      {"", "", -1, ""},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Answer);
    Prompts.Expect(TPromptAnswer::Input(C.Answer));
    Menu.Trigger("mnuSetTeamCar");
    EXPECT_EQ(Prompts.Asked().back().Caption, "Set Team Car");
    EXPECT_EQ(Prompts.Asked().back().Text, "Enter Car Number");
    EXPECT_EQ(Main.Settings.TeamCars, C.List);
    EXPECT_EQ(TeamCarNumbers, C.List);
    // The brackets stay when the list is empty: the last row expects "Set Team Car []".
    EXPECT_EQ(Menu.Caption(Item("mnuSetTeamCar")), std::string("Set Team Car [") + C.List + "]");
    EXPECT_EQ(TeamCarIndex, C.Index);
    EXPECT_EQ(TeamCarInfo.Number, C.Number);
  }
  const std::vector<std::string> Refresh = {"LayoutSplitsPanel", "RefreshBestLapWindows", "RefreshSplitWindows",
                                            "RefreshLapWindows"};
  const std::vector<std::string> Got = TakeCalls();
  // Has to stop the test, since with fewer than four calls the range below would begin before the
  // start of the vector. The calls of all four commands are in the list; only the last four are
  // compared.
  ASSERT_GE(Got.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(Got.end() - 4, Got.end()), Refresh);
}

TEST_F(CarCommandsTest, OtherSendersApplyTheListWithoutAsking) {
  AddCar("7");
  // Car 12 has not been added, yet it stays in the normalised list; the index 0 below is that of
  // car 7.
  Main.Settings.TeamCars = "7  12";
  Main.setTeamCar(NoMenuItem);
  EXPECT_TRUE(Prompts.Asked().empty());
  EXPECT_EQ(Main.Settings.TeamCars, "7,12");
  EXPECT_EQ(TeamCarIndex, 0);
  Prompts.Expect(TPromptAnswer::Cancelled(TPromptKind::InputBox));
  Menu.Trigger("mnuSetTeamCar");
  EXPECT_EQ(Prompts.Asked().back().Shown, "7,12");
  EXPECT_EQ(Main.Settings.TeamCars, "7,12") << "cancel changes nothing";
}

TEST_F(CarCommandsTest, ClassItemNames) {
  // The name is "mnu" plus the class, with spaces dropped and "-" and "/" turned into "_": "GT-D
  // Pro" becomes "mnuGT_DPro".
  const std::pair<const char*, const char*> Cases[] = {{"GT-D Pro", "mnuGT_DPro"},
                                                       {"LMP 2", "mnuLMP2"},
                                                       {"GTO", "mnuGTO"},
                                                       {"P/A", "mnuP_A"},
                                                       {"Pro-Am 2", "mnuPro_Am2"}};
  for (const auto& [Class, Name] : Cases) EXPECT_EQ(TMainController::ClassItemName(Class), Name);
}

// A class named like an option ("ShowMinutes" makes "mnuShowMinutes") gets
// an item name of its own: clicking it never flips the option, its check is
// kept in "ClassMenus.ini" only, and the main settings neither save nor
// restore it.
TEST_F(CarCommandsTest, ClassNamedLikeAnOptionNeverTakesTheOptionsItem) {
  AddCar("1", "ShowMinutes");
  AddCar("2", "GTD");
  // Taken before the class items exist, so that the lookup after the fill can show that the name
  // still leads to the same item.
  const TMenuItem Option = Item("mnuShowMinutes");
  ASSERT_NE(Option, NoMenuItem);
  const bool Before = Menu.Checked(Option);
  for (const char* Popup : {kResultsPopupRoot, kLiveSectionsPopupRoot}) Main.FillClassesSubMenu(Item(Popup));
  // Places 0 and 1 hold the fixed items "My Class" and "All", so the first car's class is at 2.
  const TMenuItem Class = Menu.Children(Item("mnuClasses")).at(2);
  EXPECT_EQ(Menu.Caption(Class), "ShowMinutes");
  EXPECT_EQ(Menu.Name(Class), "mnuShowMinutes_Class");
  EXPECT_EQ(Menu.Name(Menu.Children(Item("mnuLiveSectionClasses")).at(2)), "mnuShowMinutes_Class");
  EXPECT_EQ(Item("mnuShowMinutes"), Option);

  // Triggered by its handle, because the item in the other sub-menu has the same name. It starts
  // checked, so one click clears it.
  Menu.Trigger(Class);
  EXPECT_FALSE(Menu.Checked(Class));
  EXPECT_EQ(Menu.Checked(Option), Before);
  const IniFile Classes(Folder.File("ClassMenus.ini"));
  EXPECT_TRUE(Classes.ValueExists("frmMain", "mnuShowMinutes_Class"));
  // The default is the opposite of the expected value, so a missing key can't pass for a stored
  // false. The main settings are read below with !Before for the same reason.
  EXPECT_FALSE(Classes.ReadBool("frmMain", "mnuShowMinutes_Class", true));
  EXPECT_FALSE(Classes.ValueExists("frmMain", "mnuShowMinutes"));

  IniFile Saved(Folder.File("saved.ini"));
  Main.SaveMenuChecks(Saved, "frmMain");
  EXPECT_EQ(Saved.ReadBool("frmMain", "mnuShowMinutes", !Before), Before);
  EXPECT_FALSE(Saved.ValueExists("frmMain", "mnuShowMinutes_Class"));
  EXPECT_FALSE(Saved.ValueExists("frmMain", "mnuGTD"));
  // A main settings file that names a class item does not check it.
  Saved.WriteBool("frmMain", "mnuShowMinutes_Class", true);
  Main.LoadMenuChecks(Saved, "frmMain");
  EXPECT_FALSE(Menu.Checked(Class));
  EXPECT_EQ(Menu.Checked(Option), Before);
}

TEST_F(CarCommandsTest, ClassMenusFollowTheClassesOfARecordedWeekend) {
  TRecordedFeed Feed("club_weekend_session_changes.txt");
  ASSERT_TRUE(Feed.Open());
  // The end of the first practice: four classes.
  Feed.UntilRun("55");
  for (const char* Popup : {kResultsPopupRoot, kLiveSectionsPopupRoot}) Main.FillClassesSubMenu(Item(Popup));
  // In the order in which this run gives the classes; the next run brings them in another one. The
  // two fixed items carry no check.
  const std::vector<std::string> First = {"My Class", "All", "*GTU", "*GP1", "*GP2", "*GTO"};
  EXPECT_EQ(Classes("mnuClasses"), First);
  EXPECT_EQ(Classes("mnuLiveSectionClasses"), First);
  EXPECT_TRUE(Menu.Visible(Item("mnuClasses")));
  // The fixed items count too: 3 is GP1, and the 4 triggered next is GP2.
  EXPECT_EQ(Menu.Name(Menu.Children(Item("mnuClasses"))[3]), "mnuGP1");

  // GP2 is filtered out; the filter outlives the menus.
  Menu.Trigger(Menu.Children(Item("mnuClasses"))[4]);
  // Clearing removes the class items and keeps the two fixed ones. When the next fill makes GP2
  // anew it is still unchecked, so the check does not live in the item.
  for (const char* Popup : {kResultsPopupRoot, kLiveSectionsPopupRoot}) Main.ClearClassesSubMenu(Item(Popup));
  EXPECT_EQ(Classes("mnuClasses"), (std::vector<std::string>{"My Class", "All"}));

  // The next race numbers the classes otherwise.
  Feed.UntilRun("56");
  Main.FillClassesSubMenu(Item(kResultsPopupRoot));
  EXPECT_EQ(Classes("mnuClasses"), (std::vector<std::string>{"My Class", "All", "*GP1", "GP2", "*GTO", "*GTU"}));

  // The GTO/GTU qualifying: the other classes' items are hidden, not lost.
  Feed.UntilRun("58");
  Main.FillClassesSubMenu(Item(kResultsPopupRoot));
  EXPECT_EQ(Classes("mnuClasses"), (std::vector<std::string>{"My Class", "All", "-*GP1", "-GP2", "*GTO", "*GTU"}));

  // A practice of one named class (and one without a name).
  Feed.UntilRun("66");
  Main.FillClassesSubMenu(Item(kResultsPopupRoot));
  EXPECT_EQ(Classes("mnuClasses"), (std::vector<std::string>{"My Class", "All", "*GP1", "-GP2", "-*GTO", "-*GTU"}));
}

TEST_F(CarCommandsTest, WithOneClassBothClassesMenusAreHidden) {
  AddCar("1", "GTP");
  for (const char* Popup : {kResultsPopupRoot, kLiveSectionsPopupRoot}) Main.FillClassesSubMenu(Item(Popup));
  EXPECT_FALSE(Menu.Visible(Item("mnuClasses")));
  EXPECT_FALSE(Menu.Visible(Item("mnuLiveSectionClasses")));
  AddCar("2", "GT-D Pro");
  // The sub-menus don't follow the cars by themselves; only another fill takes in the second class
  // and shows them.
  for (const char* Popup : {kResultsPopupRoot, kLiveSectionsPopupRoot}) Main.FillClassesSubMenu(Item(Popup));
  EXPECT_TRUE(Menu.Visible(Item("mnuClasses")));
  EXPECT_TRUE(Menu.Visible(Item("mnuLiveSectionClasses")));
  EXPECT_EQ(Menu.Name(Menu.Children(Item("mnuClasses")).back()), "mnuGT_DPro");
}

TEST_F(CarCommandsTest, DeleteColumnShowsOnlyOverAColumn) {
  AddCar("1", "GTP");
  Main.PopupCol = -1;
  Main.FillClassesSubMenu(Item(kResultsPopupRoot));
  EXPECT_FALSE(Menu.Visible(Item("mnuDeleteColumn")));
  Main.PopupCol = 3;
  Main.FillClassesSubMenu(Item(kResultsPopupRoot));
  EXPECT_TRUE(Menu.Visible(Item("mnuDeleteColumn")));
  Main.PopupCol = -1;
  // PopupCol is -1 again while the item is still visible from the fill before, so a live sections
  // fill that looked at the column would hide it here.
  Main.FillClassesSubMenu(Item(kLiveSectionsPopupRoot));
  EXPECT_TRUE(Menu.Visible(Item("mnuDeleteColumn"))) << "only the results popup decides";
}

TEST_F(CarCommandsTest, AllAndMyClassChooseTheClassItems) {
  AddCar("1", "GTP");
  AddCar("2", "GTD");
  AddCar("3", "LMP2");
  // Written before the fill, which takes the checks from it. GTD is not named in the file and so
  // starts checked.
  WriteWholeFile(Folder.File("ClassMenus.ini"), "[frmMain]\r\nmnuGTP=0\r\nmnuLMP2=0\r\n");
  Main.FillClassesSubMenu(Item(kLiveSectionsPopupRoot));
  EXPECT_EQ(Classes("mnuLiveSectionClasses"), (std::vector<std::string>{"My Class", "All", "GTP", "*GTD", "LMP2"}));
  TakeCalls();
  Menu.Trigger("mnuLiveSectionsAllClasses");
  EXPECT_EQ(Classes("mnuLiveSectionClasses"), (std::vector<std::string>{"My Class", "All", "*GTP", "*GTD", "*LMP2"}));
  EXPECT_EQ(TakeCalls().front(), "SetLapsToGoCaption()") << "then the options apply with no sender";

  // Car 3 runs in LMP2, so "My Class" has to leave only that item checked.
  Main.Settings.TeamCars = "3";
  Main.setTeamCar(NoMenuItem);
  Menu.Trigger("mnuLiveSectionsMyClass");
  EXPECT_EQ(Classes("mnuLiveSectionClasses"), (std::vector<std::string>{"My Class", "All", "GTP", "GTD", "*LMP2"}));

  Main.Settings.TeamCars.clear();
  // Clearing the setting is not enough: setTeamCar carries the empty list over to the live team
  // car that "My Class" goes by.
  Main.setTeamCar(NoMenuItem);
  Menu.Trigger("mnuLiveSectionsMyClass");
  EXPECT_EQ(Classes("mnuLiveSectionClasses"), (std::vector<std::string>{"My Class", "All", "GTP", "GTD", "LMP2"}))
      << "no team car: no class item";
}

TEST_F(CarCommandsTest, OverRideAverageLaptime) {
  TCompetitorInfo& Car = AddCar("12");
  Car.RollingAverage = 96500;
  Main.Settings.TeamCars = "12";
  Main.setTeamCar(NoMenuItem);
  LiveSession.TimeFactor = 1;
  LiveSession.Decimals = 3;
  // The rows form a chain: Shown is the value left by the row before, or the rolling average 96500
  // as "96.500" while no override is set. " 1:35.5 " is 60 + 35.5 seconds, hence 95500. An
  // override of 0 also takes the brackets off the caption.
  struct TCase {
    const char* Answer;
    const char* Shown;  // the preset of the box
    int32_t Value;
    const char* Caption;
  } Cases[] = {
      {"95.250", "96.500", 95250, "OverRide Average Laptime [95.250]"},
      {" 1:35.5 ", "95.250", 95500, "OverRide Average Laptime [95.500]"},
      {"not a time", "95.500", 95500, "OverRide Average Laptime [95.500]"},
      // Unreadable answers with ":" keep the value too.
      {"1:xx", "95.500", 95500, "OverRide Average Laptime [95.500]"},
      {"a:b:c", "95.500", 95500, "OverRide Average Laptime [95.500]"},
      {"1:", "95.500", 95500, "OverRide Average Laptime [95.500]"},
      {"0", "95.500", 0, "OverRide Average Laptime"},
      // The box offers the rolling average again; an answer that is no number
      // leaves the value as it was before the command, not at the preset.
      {"abc", "96.500", 0, "OverRide Average Laptime"},
      {"97", "96.500", 97000, "OverRide Average Laptime [97.000]"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Answer);
    Prompts.Expect(TPromptAnswer::Input(C.Answer));
    Menu.Trigger("mnuOverRideAverageLaptime");
    EXPECT_EQ(Prompts.Asked().back().Caption, "Use Custom Team Average Laptime for Laps To Go");
    EXPECT_EQ(Prompts.Asked().back().Text, "Custom Team Average Laptime (m:ss.nnn or ss.nnnn), 0 to clear");
    EXPECT_EQ(Prompts.Asked().back().Shown, C.Shown);
    EXPECT_EQ(LiveCompetitors[0].AverageLapOverride, C.Value);
    EXPECT_EQ(Menu.Caption(Item("mnuOverRideAverageLaptime")), C.Caption);
  }
  EXPECT_EQ(TeamCarInfo.AverageLapOverride, 97000) << "the team car's copy follows";
}

TEST_F(CarCommandsTest, OverRideAverageLaptimeWithoutATeamCarAsksNothing) {
  AddCar("12").AverageLapOverride = 90000;
  Menu.Trigger("mnuOverRideAverageLaptime");
  EXPECT_TRUE(Prompts.Asked().empty());
  // From the setup dialog (no sender) the value is shown without asking.
  Main.Settings.TeamCars = "12";
  Main.setTeamCar(NoMenuItem);
  // The factor changes how a stored time is shown: with 10 and two decimals the 90000 reads
  // "9.00", where factor 1 would make it 90 seconds.
  LiveSession.TimeFactor = 10;
  LiveSession.Decimals = 2;
  Main.mnuOverRideAverageLaptimeClick(NoMenuItem);
  EXPECT_TRUE(Prompts.Asked().empty());
  EXPECT_EQ(Menu.Caption(Item("mnuOverRideAverageLaptime")), "OverRide Average Laptime [9.00]");
}

TEST_F(CarCommandsTest, SetLapFactorTakesWholeNumbersOnly) {
  // "x" and "2.5" expect the 7 of the first row, not the 5 the box showed at first, so a refused
  // answer keeps the current value. Blanks around a number are accepted.
  const std::pair<const char*, int32_t> Cases[] = {{"7", 7}, {"x", 7}, {"2.5", 7}, {" 3 ", 3}};
  for (const auto& [Answer, Want] : Cases) {
    Prompts.Expect(TPromptAnswer::Input(Answer));
    Menu.Trigger("mnuSetLapFactor");
    EXPECT_EQ(Main.Settings.LapFactor, Want) << Answer;
    EXPECT_EQ(LapFactor, Want) << Answer;
  }
  EXPECT_EQ(Prompts.Asked()[0].Caption, "Lap Factor for Outing Laps");
  EXPECT_EQ(Prompts.Asked()[0].Text, "Laps per marker");
  EXPECT_EQ(Prompts.Asked()[0].Shown, "5");
}

TEST_F(CarCommandsTest, QualifyingRollingAveragesAskFirstInQualifying) {
  AddCar("1");
  AddCar("2");
  QRollingOrder.assign(1, TScoreboard{});
  // The number of Answers is also the number of prompts expected: run types "Q" and "I" ask once,
  // "R" computes without asking.
  struct TCase {
    const char* RunType;
    std::vector<TPromptAnswer> Answers;
    bool Computed;
  } Cases[] = {
      {"Q", {TPromptAnswer::Button(TPromptResult::No)}, false},
      {"I", {TPromptAnswer::Button(TPromptResult::No)}, false},
      {"Q", {TPromptAnswer::Button(TPromptResult::Yes)}, true},
      {"R", {}, true},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.RunType);
    LiveSession.RunType = C.RunType;
    LiveSession.QRollingLaps = 0;
    // The click toggles the item, so it must be off before each case; QRollingLaps is zeroed to
    // show whether this case computed anything.
    SetChecked(Menu, "mnuCalculateQRollingLapAverage", false);
    Prompts.Clear();
    for (const TPromptAnswer& A : C.Answers) Prompts.Expect(A);
    Menu.Trigger("mnuCalculateQRollingLapAverage");
    EXPECT_EQ(Prompts.Asked().size(), C.Answers.size());
    if (!C.Answers.empty()) {
      EXPECT_EQ(Prompts.Asked()[0].Text,
                "Currently in Qualifying Session, are you sure you want to overwrite RP data?");
    }
    EXPECT_TRUE(IsOn("mnuCalculateQRollingLapAverage")) << "the item stays checked";
    EXPECT_EQ(LiveSession.QRollingLaps, C.Computed ? 2 : 0);
  }
  // Unchecked by the click: nothing is computed.
  LiveSession.QRollingLaps = 0;
  // Relies on the loop leaving the item checked, so that this click clears it.
  Menu.Trigger("mnuCalculateQRollingLapAverage");
  EXPECT_FALSE(IsOn("mnuCalculateQRollingLapAverage"));
  EXPECT_EQ(LiveSession.QRollingLaps, 0);
}

TEST_F(CarCommandsTest, HideAllCarsMarksEveryStatusHidden) {
  // "(Active)" turns into "(Pit)" like the other texts, so hiding twice does not keep the mark of
  // an active car.
  const std::pair<const char*, const char*> Cases[] = {
      {"Active", "(Active)"}, {"IN PIT", "(Pit)"}, {"Finished", "(Pit)"}, {"(Active)", "(Pit)"}};
  for (const auto& [Status, Want] : Cases) AddCar(std::string(Status) + "#").Status = Status;
  Menu.Trigger("mnuHideAllCars");
  for (size_t I = 0; I < std::size(Cases); ++I) EXPECT_EQ(LiveCompetitors[I].Status, Cases[I].second) << Cases[I].first;
}

TEST_F(CarCommandsTest, UnstickCarsForgetsTheLastCrossingsAndRestartsThePump) {
  AddCar("1").Live.LastLineElapsed = 5000;
  AddCar("2").Live.LastLineElapsed = 7000;
  TrackData.TimeLines.resize(2);
  TrackData.TimeLines[0].LastCrossingElapsed = 4000;
  TrackData.TimeLines[1].LastCrossingElapsed = 6000;
  Menu.Trigger("mnuUnstickCars");
  for (const TCompetitorInfo& C : LiveCompetitors) EXPECT_EQ(C.Live.LastLineElapsed, 0);
  for (const TTimeLine& L : TrackData.TimeLines) EXPECT_EQ(L.LastCrossingElapsed, 0);
  EXPECT_EQ(TakeCalls(), std::vector<std::string>{"StartFeedPump"});
  // The call list was emptied by the check above, so the fuel economy command must add exactly
  // this one call.
  Menu.Trigger("mnuSetFuelEconomy");
  EXPECT_EQ(TakeCalls(), std::vector<std::string>{"ShowSetupPitStops"});
}
