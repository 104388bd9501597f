// The Reports page's core over owners held in memory: the conversions of
// the count, drive-time and laps-to-average edits, the owners' check, the
// list fill and write-back, the shared buttons' order of steps, the
// enabled rules and the time-card broadcast.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "windows/setup/core/ReportTabs.h"

namespace {

// A fake window is plain data that a test fills in. An item exists once it has a key in Items, and
// an item is greyed out by having a key in Disabled, whose bool is not read.
struct TReportFakeWindow {
  bool Visible = false;
  std::map<std::string, bool> Items;     // checks
  std::map<std::string, bool> Disabled;  // items greyed out
  std::map<std::string, std::vector<TReportEntry>> SubMenus;
  std::map<std::string, std::string> Fields;
};

// The owners: windows by class, a log of every step in order.
class TReportFakeOwners : public IReportOwners {
 public:
  // A key here is what makes a window exist. Indexing with [] creates one, so a bare
  // O.Windows["TF3"]; in a test builds an empty window.
  std::map<std::string, TReportFakeWindow> Windows;
  // The classes the modules offer, kept apart from the windows that exist: a class may be listed
  // without a window, or have a window and not be listed.
  std::vector<std::string> Listed_;
  // Takes the actions and not the queries, so a test can compare the whole list with the steps it
  // expects.
  std::vector<std::string> Log;
  std::vector<std::string> Messages;
  std::map<std::string, std::string> ShowItems;  // show item -> class
  bool Tow = false;
  // Set apart from Windows, so a test with time cards has to set the count and create the card
  // windows as well.
  int32_t Cards = 0;

  bool Listed(const std::string& Class) const override {
    for (const std::string& L : Listed_)
      if (L == Class) return true;
    return false;
  }
  bool Exists(const std::string& Class) const override { return Windows.count(Class) > 0; }
  bool Visible(const std::string& Class) const override { return Exists(Class) && Windows.at(Class).Visible; }
  // Creates the window if it is missing, unlike ClickMain, which flips the visibility of a window.
  void Show(const std::string& Class) override {
    Log.push_back("show " + Class);
    Windows[Class].Visible = true;
  }
  bool HasItem(const std::string& Class, const std::string& Item) const override {
    return Exists(Class) && Windows.at(Class).Items.count(Item) > 0;
  }
  // HasItem comes first because at() would throw for a missing window or item.
  bool Checked(const std::string& Class, const std::string& Item) const override {
    return HasItem(Class, Item) && Windows.at(Class).Items.at(Item);
  }
  // An item that was never added still counts as enabled as long as its window exists; just a key
  // in Disabled turns it off.
  bool ItemEnabled(const std::string& Class, const std::string& Item) const override {
    return Exists(Class) && !Windows.at(Class).Disabled.count(Item);
  }
  void SetChecked(const std::string& Class, const std::string& Item, bool On) override {
    Log.push_back("set " + Class + " " + Item + "=" + (On ? "1" : "0"));
    Windows[Class].Items[Item] = On;
  }
  // A missing window returns false before anything is logged. On an existing window the click is
  // logged and succeeds even for an unknown item, and a known item has its check flipped.
  bool Click(const std::string& Class, const std::string& Item) override {
    if (!Exists(Class)) return false;
    Log.push_back("click " + Class + " " + Item);
    auto& Items = Windows[Class].Items;
    if (Items.count(Item)) Items[Item] = !Items[Item];
    return true;
  }
  std::vector<TReportEntry> Entries(const std::string& Class, const std::string& Sub) const override {
    if (!Exists(Class) || !Windows.at(Class).SubMenus.count(Sub)) return {};
    return Windows.at(Class).SubMenus.at(Sub);
  }
  // The first entry with exactly this caption is flipped. The log is written on a hit alone, so a
  // miss shows by the false result and by the absence of a step.
  bool ClickEntry(const std::string& Class, const std::string& Sub, const std::string& Caption) override {
    if (!Exists(Class)) return false;
    for (TReportEntry& E : Windows[Class].SubMenus[Sub])
      if (E.Caption == Caption) {
        E.Checked = !E.Checked;
        Log.push_back("entry " + Class + " " + Sub + " '" + Caption + "'");
        return true;
      }
    return false;
  }
  // Value is left untouched when the window or the field is missing, so the result has to be
  // tested first.
  bool Field(const std::string& Class, const std::string& Name, std::string& Value) const override {
    if (!Exists(Class) || !Windows.at(Class).Fields.count(Name)) return false;
    Value = Windows.at(Class).Fields.at(Name);
    return true;
  }
  bool SetField(const std::string& Class, const std::string& Name, const std::string& Value) override {
    Log.push_back("field " + Class + " " + Name + "=" + Value);
    Windows[Class].Fields[Name] = Value;
    return true;
  }
  // Logs the operation and changes nothing, whether or not the window exists; the tests check that
  // it was asked for, and when.
  bool Run(const std::string& Class, const std::string& Operation) override {
    Log.push_back("run " + Class + " " + Operation);
    return true;
  }
  int32_t TimeCardCount() const override { return Cards; }
  // A show item flips its window, so clicking it for a window already on screen hides it. This is
  // why the expected steps for a shown window click the item twice.
  void ClickMain(const std::string& Item) override {
    Log.push_back("main " + Item);
    if (ShowItems.count(Item)) {
      auto& W = Windows[ShowItems[Item]];
      W.Visible = !W.Visible;
    }
  }
  // Leaves its mark in the log alone. The tow flag moves through ToggleMainItem.
  void SetMainChecked(const std::string& Item, bool On) override {
    Log.push_back("mainset " + Item + "=" + (On ? "1" : "0"));
  }
  void ToggleMainItem(const std::string& Item) override {
    Log.push_back("toggle " + Item);
    Tow = !Tow;
  }
  bool TowFilterActive() const override { return Tow; }
  // At a factor of 1 the stored times in these tests are plain milliseconds.
  int32_t TimeFactor() const override { return 1; }
  // Messages stay out of Log, so a comparison of steps does not notice them.
  void ShowMessage(const std::string& Text) override { Messages.push_back(Text); }
};

class ReportTabsCoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // TF2 is left out on purpose: the test of an unlisted owner depends on it.
    O.Listed_ = {"TF1", "TF3", "TF4", "TfrmTimeCard", "TfrmLapChart", "TfrmRunningOrder", "TfrmPitStopAnalysis",
                 "TfrmDriveTimesReport", "TfrmDriverPerformance"};
    O.ShowItems = {{"mnuFastestSplits", "TF1"}, {"mnuPitStopAnalysis", "TfrmPitStopAnalysis"},
                   {"mnuRunningOrder", "TfrmRunningOrder"}};
    O.Windows["TF1"].Items = {{"mnuShowbyDrivers", false}, {"mnuExcludeOtherClasses", false}, {"mnuAllRatings", false}};
    O.Windows["TF1"].SubMenus["mnuClasses"] = {{"GT3", true}, {"", false}};
    O.Windows["TF1"].SubMenus["mnuRatings"] = {{"Gold", true}, {"", true}};
    // The bare index creates the window, without items or fields.
    O.Windows["TfrmPitStopAnalysis"];
    O.Windows["TfrmRunningOrder"];
    // Runs once the listed classes are set, since it settles which sub-tabs and buttons are
    // enabled. Windows that tests create later need no second call, provided their class is listed
    // above.
    Tabs.CheckOwners();
  }
  // Renders a list as its captions with + for checked and - for unchecked, so one comparison
  // covers the order, the names and the checks.
  std::vector<std::string> Captions(const char* List) {
    std::vector<std::string> C;
    for (const TReportEntry& E : Tabs.Control(List).Entries) C.push_back(E.Caption + (E.Checked ? "+" : "-"));
    return C;
  }
  TReportFakeOwners O;
  // Has to stay below O: members are built in order of declaration, and this one is handed a
  // reference to the owners.
  TReportTabs Tabs{O};
};

TEST(ReportTabsConversions, DriveTimesCountsAndLapsToAverage) {
  struct TIn {
    const char* Text;
    std::optional<int32_t> Stored;
  };
  // Colons mean hours, minutes and seconds, so 90:00 is 90 * 60 * 1000 = 5400000; a plain number
  // is seconds. Bad text depends on the form: "abc:00" gives 0, while "4h" and an empty text give
  // no value.
  const TIn Drive[] = {{"4:00:00", 14400000}, {"14400", 14400000}, {"90:00", 5400000}, {"abc:00", 0},
                       {"4h", std::nullopt},  {"", std::nullopt},   {"1.5", 1500}};
  for (const TIn& C : Drive) EXPECT_EQ(DriveTimeFromText(C.Text, 1), C.Stored) << C.Text;
  // The shortest form is used: 2700000 ms is 45:00 without an hour part, and 30000 ms is a bare
  // 30.
  const std::pair<int64_t, const char*> Shown[] = {{21600000, "6:00:00"}, {2700000, "45:00"}, {30000, "30"}, {0, "0"}};
  for (const auto& [Units, Text] : Shown) EXPECT_EQ(DriveTimeText(Units, 1), Text);

  const std::pair<const char*, std::optional<double>> Counts[] = {
      {"50%", 0.5}, {"0.5", 0.5}, {"12.5", 0.125}, {"1", 1.0}, {"7", 7.0}, {"abc", std::nullopt}, {"%", std::nullopt}};
  // A number does not need the percent sign to be read as a share: 12.5 gives 0.125, while 7 stays
  // a count of 7.
  for (const auto& [Text, Value] : Counts) EXPECT_EQ(CountFromText(Text), Value) << Text;
  // A stored 1 always shows as 100%, so a typed count of 1 comes back as a percentage.
  EXPECT_EQ(SetupCountText(1), "100%");
  EXPECT_EQ(SetupCountText(0.5), "50%");
  EXPECT_EQ(SetupCountText(5), "5");

  // A fraction other than 0 wins over the count, so the 3 is not shown.
  EXPECT_EQ(LapsToAverageText(3, 0.25), "25.00%");
  EXPECT_EQ(LapsToAverageText(5, 0), "5");
  const TLapsToAverageValue Count = LapsToAverageFromText("5");
  EXPECT_EQ(Count.Count, 5);
  // Tests that the optional is empty, not that it holds 0: one text sets either the count or the
  // fraction, and a bad one sets neither.
  EXPECT_FALSE(Count.Fraction);
  const TLapsToAverageValue Share = LapsToAverageFromText("25%");
  EXPECT_FALSE(Share.Count);
  // The -1 makes an empty result fail the comparison instead of reading a value that is not there.
  EXPECT_DOUBLE_EQ(Share.Fraction.value_or(-1), 0.25);
  const TLapsToAverageValue Bad = LapsToAverageFromText("x%");
  EXPECT_FALSE(Bad.Count || Bad.Fraction);
}

TEST_F(ReportTabsCoreTest, AnOwnerNoModuleListsLeavesItsSubTabDisabledAndItsControlsDoNothing) {
  EXPECT_TRUE(Tabs.TabEnabled("tabF1"));
  EXPECT_FALSE(Tabs.TabEnabled("tabF2"));
  // The window and its item exist here, so the empty log below comes from the class not being
  // listed and not from a missing window.
  O.Windows["TF2"].Items["mnuShowAll"] = false;
  Tabs.Control("ckF2ShowAllCompetitors").Checked = true;
  Tabs.Clicked("ckF2ShowAllCompetitors");
  Tabs.Pressed("btnF2SaveCSV");
  Tabs.Show("tabF2");
  EXPECT_TRUE(O.Log.empty());
  EXPECT_FALSE(Tabs.Control("btnF2SaveCSV").Enabled);
  // Stints: the options' owner is built, the buttons' window is not.
  EXPECT_TRUE(Tabs.TabEnabled("tabStints"));
  EXPECT_FALSE(Tabs.Control("btnStintsOpenWindow").Enabled);
  Tabs.Pressed("btnStintsOpenWindow");
  EXPECT_TRUE(O.Log.empty());
}

TEST_F(ReportTabsCoreTest, ListsOnlyGrowAndNameEmptyCaptions) {
  Tabs.Show("tabF1");
  // The window's entry with an empty caption shows as N/A among the classes and as Not Rated among
  // the ratings.
  EXPECT_EQ(Captions("lstF1Classes"), (std::vector<std::string>{"GT3+", "N/A-"}));
  EXPECT_EQ(Captions("lstF1DriverRatings"), (std::vector<std::string>{"Gold+", "Not Rated+"}));
  // A class the window no longer offers stays; one met again in another
  // case is not added twice.
  O.Windows["TF1"].SubMenus["mnuClasses"] = {{"gt3", false}, {"LMP2", true}};
  Tabs.Show("tabF1");
  // "gt3" takes over the entry GT3: the old spelling stays and the new check is copied. N/A keeps
  // its place though the window dropped it, and LMP2 is added at the end.
  EXPECT_EQ(Captions("lstF1Classes"), (std::vector<std::string>{"GT3-", "N/A-", "LMP2+"}));
  // The popup is opened before every fill.
  EXPECT_EQ(std::count(O.Log.begin(), O.Log.end(), "run TF1 ppmMenuPopup"), 2);
  // Stints trims the rating captions before naming the empty one.
  O.Windows["TfrmDriveTimesReport"].SubMenus["mnuRatings"] = {{"  ", true}, {" Silver ", false}};
  Tabs.Show("tabStints");
  EXPECT_EQ(Captions("lstStintsRatings"), (std::vector<std::string>{"Not Rated+", "Silver-"}));
}

TEST_F(ReportTabsCoreTest, AListEntryClicksTheOwnersEntryOrReportsItMissing) {
  Tabs.Show("tabF1");
  Tabs.ListClicked("lstF1DriverRatings", 1, true);  // "Not Rated": the empty caption
  // Reads the last step alone, because filling the tab has already logged its own. The shown name
  // is turned back into the empty caption before the owner is asked.
  EXPECT_EQ(O.Log.back(), "entry TF1 mnuRatings ''");
  // The entries go after the list was filled, so the lists still show names that the window can no
  // longer find.
  O.Windows["TF1"].SubMenus["mnuClasses"].clear();
  O.Windows["TF1"].SubMenus["mnuRatings"].clear();
  Tabs.ListClicked("lstF1Classes", 0, false);
  Tabs.ListClicked("lstF1DriverRatings", 0, false);  // F1 ignores a missing rating
  EXPECT_EQ(O.Messages, (std::vector<std::string>{"Class not found."}));
  // Driver Performance reacts only to a change of a check mark, and reports
  // a missing rating.
  O.Windows["TfrmDriverPerformance"].SubMenus["mnuRatings"] = {{"Gold", true}};
  // Fills the list while Gold is still offered, so index 0 is valid when the submenu is emptied
  // next.
  Tabs.Show("tabDriverPerformance");
  O.Windows["TfrmDriverPerformance"].SubMenus["mnuRatings"].clear();
  Tabs.ListClicked("lstDriverPerformanceRatings", 0, false);
  // The count is still 1 from the class message: with false as the last argument nothing is looked
  // up, and with true the missing rating is reported.
  EXPECT_EQ(O.Messages.size(), 1u);
  Tabs.ListClicked("lstDriverPerformanceRatings", 0, true);
  EXPECT_EQ(O.Messages.back(), "Rating not found.");
}

TEST_F(ReportTabsCoreTest, SaveAndCopyShowTheWindowFirst) {
  struct TCase {
    const char* Button;
    // The visibility given to the windows before the press. A shown window needs two clicks on its
    // show item, off and on again, and a hidden one needs one.
    bool Shown;
    std::vector<std::string> Steps;
  };
  const TCase Cases[] = {
      {"btnF1SaveCSV", true, {"main mnuFastestSplits", "main mnuFastestSplits", "click TF1 mnuSaveCSV"}},
      {"btnF1SaveCSV", false, {"main mnuFastestSplits", "click TF1 mnuSaveCSV"}},
      {"btnZU2SaveCSV",
       false,
       {"main mnuPitStopAnalysis", "run TfrmPitStopAnalysis RefreshPitStops", "click TfrmPitStopAnalysis mnuSaveCSV"}},
      {"btnZU2CopyToClipboard", false, {"main mnuPitStopAnalysis", "click TfrmPitStopAnalysis mnuCopyToClipboard"}},
      {"btnF9CopyToClipboard", false, {"main mnuRunningOrder", "click TfrmRunningOrder mnuCopyDatatoClipboard"}},
      {"btnF9Font", false, {"click TfrmRunningOrder mnuFont"}},
      {"btnZU2SetBaseLaptime", false, {"click TfrmPitStopAnalysis mnuSetBaseLaptime"}},
      {"btnZU2Print", true, {"click TfrmPitStopAnalysis mnuPrint"}},
      {"btnZU2OpenWindow", false, {"show TfrmPitStopAnalysis"}},
  };
  // Saving from ZU2 also refreshes the pit stops between showing the window and the click, which
  // copying does not. Font, print and base lap time go straight to the window without showing it.
  for (const TCase& C : Cases) {
    // Set again for each case because the press before it may have flipped a window.
    for (auto& [Class, W] : O.Windows) W.Visible = C.Shown;
    O.Log.clear();
    Tabs.Pressed(C.Button);
    EXPECT_EQ(O.Log, C.Steps) << C.Button << (C.Shown ? " shown" : " hidden");
    if (C.Steps.size() > 1 && C.Steps[0].starts_with("main")) {
      // Whatever the number of clicks, the window has to end up visible. substr(5) cuts "main "
      // off the first step to leave the show item.
      EXPECT_TRUE(O.Windows[O.ShowItems[C.Steps[0].substr(5)]].Visible) << C.Button;
    }
  }
}

TEST_F(ReportTabsCoreTest, EnabledRulesFollowTheLoadedBoxes) {
  // Items greyed out in the owner's window grey out their boxes here.
  O.Windows["TF1"].Disabled = {{"mnuBestRollingLap", true}, {"mnuVsP1", true}};
  // With other classes excluded the class list has no use and is disabled, while the ratings list
  // depends on a different item and stays enabled.
  O.Windows["TF1"].Items["mnuExcludeOtherClasses"] = true;
  Tabs.Show("tabF1");
  EXPECT_FALSE(Tabs.Control("ckF1BestRollingLap").Enabled);
  EXPECT_FALSE(Tabs.Control("ckF1vsP1").Enabled);
  EXPECT_TRUE(Tabs.Control("ckF1AverageTimes").Enabled);
  EXPECT_FALSE(Tabs.Control("lstF1Classes").Enabled);
  EXPECT_TRUE(Tabs.Control("lstF1DriverRatings").Enabled);

  O.Windows["TF4"].Items = {{"mnuShowByDrivers", false}, {"mnuAllRatings", false}};
  Tabs.Show("tabF4");
  // On F4 the box for all ratings goes grey while the driver item is unchecked, yet the ratings
  // list stays usable.
  EXPECT_FALSE(Tabs.Control("ckF4AllRatings").Enabled);
  EXPECT_TRUE(Tabs.Control("lstF4DriverRatings").Enabled);

  for (const char* Tab : {"tabStints", "tabDriverPerformance"}) {
    const bool Stints = std::string(Tab) == "tabStints";
    const char* Owner = Stints ? "TfrmDriveTimesReport" : "TfrmDriverPerformance";
    // Show All turns off all four narrowing controls of the tab, both boxes and both lists.
    O.Windows[Owner].Items["mnuShowAll"] = true;
    Tabs.Show(Tab);
    for (const char* C : Stints ? std::vector<const char*>{"ckStintsExcludeOtherClasses", "ckStintIncludeAllRatings",
                                                           "lstStintsClasses", "lstStintsRatings"}
                                : std::vector<const char*>{"ckDriverPerformanceExcludeOtherClasses",
                                                           "ckDriverPerformanceAllRatings",
                                                           "lstDriverPerformanceClasses", "lstDriverPerformanceRatings"})
      EXPECT_FALSE(Tabs.Control(C).Enabled) << C;
  }
}

TEST_F(ReportTabsCoreTest, TimeCardOptionsGoToEveryCardInListOrder) {
  // No card: the boxes keep what they showed.
  Tabs.Control("ckF6PitSections").Checked = true;
  Tabs.Show("tabF6");
  EXPECT_TRUE(Tabs.Control("ckF6PitSections").Checked);
  O.Cards = 3;
  // The count and the windows have to agree: TimeCardClass(0) to TimeCardClass(2) name the cards
  // that a count of 3 promises.
  for (int I = 0; I < 3; ++I) O.Windows[TimeCardClass(I)];
  O.Log.clear();
  Tabs.Clicked("ckF6PitSections");
  // A card is set and rebuilt before the next one is touched, so the order is set, run, set, run
  // and not all the sets first.
  EXPECT_EQ(O.Log, (std::vector<std::string>{
                       "set TfrmTimeCard:0 mnuPitSections=1", "run TfrmTimeCard:0 ResetColumns",
                       "set TfrmTimeCard:1 mnuPitSections=1", "run TfrmTimeCard:1 ResetColumns",
                       "set TfrmTimeCard:2 mnuPitSections=1", "run TfrmTimeCard:2 ResetColumns"}));
  O.Log.clear();
  Tabs.Pressed("btnF6Font");
  EXPECT_EQ(O.Log, (std::vector<std::string>{"click TfrmTimeCard:0 mnuSetFont", "click TfrmTimeCard:1 mnuSetFont",
                                             "click TfrmTimeCard:2 mnuSetFont"}));
  // Loaded from the first card; "Show As Speed" is not loaded.
  O.Windows[TimeCardClass(0)].Items = {{"mnuPitSections", false}, {"mnuShowAsSpeed", true}};
  Tabs.Control("ckF6ShowAsSpeed").Checked = false;
  Tabs.Show("tabF6");
  // The first card says unchecked and replaces the check clicked above; the other two cards are
  // not asked.
  EXPECT_FALSE(Tabs.Control("ckF6PitSections").Checked);
  EXPECT_FALSE(Tabs.Control("ckF6ShowAsSpeed").Checked);
}

TEST_F(ReportTabsCoreTest, EditsStoreTheirFieldAndRunTheOwnersRebuild) {
  struct TCase {
    const char* Edit;
    const char* Text;
    std::vector<std::string> Steps;
  };
  // Bad text is treated differently by the edits: "4h" stores nothing but still runs the rebuild,
  // while "abc" does neither. A lap count also sets the fraction to 0, because a fraction left
  // over would win when the value is shown; a fraction leaves the count alone.
  const TCase Cases[] = {
      {"edtStintsMaxInWindow", "4:00:00",
       {"field TfrmDriveTimesReport DriveTimeMax=14400000", "run TfrmDriveTimesReport toggleMenuItem"}},
      {"edtStintsMaxInWindow", "4h", {"run TfrmDriveTimesReport toggleMenuItem"}},
      {"edtDriverPerformanceLapsToCompareA", "12.5",
       {"field TfrmDriverPerformance CountA=0.125", "run TfrmDriverPerformance FormShow"}},
      {"edtDriverPerformanceLapsToCompareA", "abc", {}},
      {"edtF3LapsToAverage", "5",
       {"field TF3 LapsToAverageCount=5", "field TF3 LapsToAverageFraction=0", "run TF3 UpdateLapTimes"}},
      {"edtF3LapsToAverage", "25%", {"field TF3 LapsToAverageFraction=0.25", "run TF3 UpdateLapTimes"}},
  };
  // The windows are created empty first, since the fixture builds none for these three owners.
  O.Windows["TF3"];
  O.Windows["TfrmDriveTimesReport"];
  O.Windows["TfrmDriverPerformance"];
  for (const TCase& C : Cases) {
    O.Log.clear();
    // EditCommitted takes no text of its own and reads the control, so the text has to be set
    // first.
    Tabs.Control(C.Edit).Text = C.Text;
    Tabs.EditCommitted(C.Edit);
    EXPECT_EQ(O.Log, C.Steps) << C.Edit << " " << C.Text;
  }
  // Loaded back: a fraction as a percentage, a count of 1 as 100%.
  O.Windows["TfrmDriverPerformance"].Fields = {{"CountA", "1"}, {"CountB", "5"}};
  Tabs.Show("tabDriverPerformance");
  EXPECT_EQ(Tabs.Control("edtDriverPerformanceLapsToCompareA").Text, "100%");
  EXPECT_EQ(Tabs.Control("edtDriverPerformanceLapsToCompareB").Text, "5");
}

TEST_F(ReportTabsCoreTest, OtherWritesAndTheCaption) {
  std::string Caption;
  Tabs.SetCaption = [&Caption](const std::string& C) { Caption = C; };
  Tabs.TabChanged("tabF2");
  // The caption follows the tab even for F2, whose owner is not listed.
  EXPECT_EQ(Caption, "Settings - F2 - Best Traps");
  // F4's Tow Filter is the main window's option, loaded from the flag.
  O.Windows["TF4"];
  Tabs.Control("ckF4TowFilter").Checked = true;
  Tabs.Clicked("ckF4TowFilter");
  // The check is set first and the toggle follows, so the order of the two steps matters as well
  // as their presence.
  EXPECT_EQ(O.Log, (std::vector<std::string>{"mainset mnuTowFilter=1", "toggle mnuTowFilter"}));
  // The flag is turned off behind the box's back, so the unchecked box below can come from the
  // flag alone.
  O.Tow = false;
  Tabs.Show("tabF4");
  EXPECT_FALSE(Tabs.Control("ckF4TowFilter").Checked);
  // Stints: set and apply.
  O.Windows["TfrmDriveTimesReport"];
  O.Log.clear();
  Tabs.Control("ckStintHidePrevious").Checked = true;
  Tabs.Clicked("ckStintHidePrevious");
  EXPECT_EQ(O.Log, (std::vector<std::string>{"set TfrmDriveTimesReport mnuHidePreviousStints=1",
                                             "run TfrmDriveTimesReport toggleMenuItem"}));
  // F3's section list: exactly the chosen entry checked.
  O.Windows["TF3"].SubMenus["mnuSelectSection"] = {{"S1", true}, {"S2", false}, {"S3", true}};
  Tabs.Show("tabF3");
  Tabs.ListClicked("lstF3Sections", 1, true);
  // Choosing S2 clears the checks of S1 and S3 in the page's list, though the window offered both
  // as checked.
  EXPECT_EQ(Captions("lstF3Sections"), (std::vector<std::string>{"S1-", "S2+", "S3-"}));
  EXPECT_EQ(O.Log.back(), "entry TF3 mnuSelectSection 'S2'");
}

}  // namespace
