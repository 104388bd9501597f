// The setup dialog's core over a menu model and settings held in a map: the
// load with the handlers a box keeps (a load the handler starts runs once
// more and ends), the boxes that run no handler while loading, the
// numeric-edit rules, "Apply" and the readable label colour.
#include <gtest/gtest.h>

#include <map>
#include <mutex>

#include "common/Colors.h"
#include "model/FeedBuffer.h"
#include "model/LiveSessionRecord.h"
#include "platform/ui/core/MenuItems.h"
#include "windows/setup/core/SetupCore.h"

namespace {

class SetupCoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<TMenuRow> Rows;
    for (const TCheckRow& R : SetupCheckRows())
      if (*R.Item) Rows.push_back(TMenuRow{.Name = R.Item, .Caption = R.Caption, .Checkable = true});
    int Group = 1;
    for (const TRadioRow& R : SetupRadioRows()) {
      for (const auto& E : R.Entries)
        Rows.push_back(TMenuRow{.Name = E.second, .Caption = E.first, .Checkable = true, .RadioGroup = Group});
      ++Group;
    }
    Rows.push_back(TMenuRow{.Name = "mnuTowFilter", .Caption = "Tow Filter", .Checkable = true});
    Menu.AddRoot("MainMenu", Rows);
    SetChecked(Menu, "mnuShowMinutes", true);
    SetChecked(Menu, "mnuHideDeltas", true);
    SetChecked(Menu, "mnuTimeDistanceRace", true);
    SetChecked(Menu, "mnuVsBL", true);
    SetChecked(Menu, "mnuvsOptimal", true);
    Menu.SetTriggerHandler([this](TMenuItem I) { Toggle(Menu.Name(I)); });
    Settings = {{"SessionResults|TowThreshold", "70000"}, {"SessionResults|MaxLapTime", "120000"},
                {"Reports|Digits", "4"},                  {"SessionResults|Digits", "4"},
                {"SessionResults|HoldTime", "5000"},      {"Layout|RowsToShade", "1"},
                {"LiveSections|Digits", "4"},             {"SessionResults|MaxTrackTime", "180000"}};
    TSetupLinks L;
    L.Menu = &Menu;
    L.ToggleMenuItem = [this](const std::string& Item) { Toggle(Item); };
    L.ClickItem = [this](const std::string& Item) { Menu.Trigger(Item); };
    L.Setting = [this](const std::string& S, const std::string& K) { return Settings[S + "|" + K]; };
    L.SetSetting = [this](const std::string& S, const std::string& K, const std::string& V) {
      Writes.push_back(S + "|" + K + "=" + V);
      Settings[S + "|" + K] = V;
      return true;
    };
    L.ShowMessage = [this](const std::string& Text) { Messages.push_back(Text); };
    L.SaveProgramSettings = [this] { Calls.push_back("save"); };
    Core = std::make_unique<TSetupCore>(std::move(L));
    Core->FormCreate();
    {
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      LiveSession.TimeFactor = 1;
      LiveSession.Decimals = 3;
    }
  }
  // The main window's option handler: the rules it applies, then the
  // dialog's reload (the dialog shows).
  void Toggle(const std::string& Item) {
    Calls.push_back("toggle(" + Item + ")");
    if (Item == "mnuHideDeltas" && IsChecked(Menu, "mnuHideDeltas")) SetChecked(Menu, "mnuOnlyDeltas", false);
    if (IsChecked(Menu, "mnuOnlyDeltas")) SetChecked(Menu, "mnuHideDeltas", false);
    Core->RefreshSettings();
  }

  TMenuModel Menu;
  std::map<std::string, std::string> Settings;
  std::vector<std::string> Writes, Messages, Calls;
  std::unique_ptr<TSetupCore> Core;
};

TEST_F(SetupCoreTest, ALoadInStepRunsNoHandler) {
  Core->RefreshSettings();
  EXPECT_TRUE(Calls.empty());
  EXPECT_EQ(Core->LoadCount(), 1);
  EXPECT_TRUE(Core->Control("ckShowMinutes").Checked);
  EXPECT_EQ(Core->Control("rdoDeltaCalculation").Index, 1);
  EXPECT_TRUE(Core->Control("ckShowFastestSplits").Checked);  // the opposite of its hide item
  EXPECT_EQ(Core->Control("edtTowThreshold").Text, "70.000");
  EXPECT_EQ(Core->Control("edtHoldTime").Text, "5.0");
}

TEST_F(SetupCoreTest, AKeptHandlerWritesTheLoadedValueBackAndTheNestedLoadRunsOnce) {
  // The menu changed without the dialog: a box that keeps its handler runs
  // it, the option handler reloads the dialog, and the load ends.
  SetChecked(Menu, "mnuMetric", true);
  SetChecked(Menu, "mnuFullName", true);
  Core->RefreshSettings();
  EXPECT_EQ(Calls, (std::vector<std::string>{"toggle(mnuMetric)", "toggle(mnuFullName)"}));
  EXPECT_EQ(Core->LoadCount(), 2);
  EXPECT_TRUE(IsChecked(Menu, "mnuMetric"));
  // A box whose handler is taken off while loading only shows the item.
  Calls.clear();
  SetChecked(Menu, "mnuOnlyDeltas", true);
  SetChecked(Menu, "mnuHideDeltas", false);
  Core->RefreshSettings();
  EXPECT_TRUE(Calls.empty());
  EXPECT_TRUE(Core->Control("ckOnlyDeltas").Checked);
  // Checking "Hide Deltas" on the page clears "Only Deltas" in both places.
  Core->Control("ckHideDeltas").Checked = true;
  Core->Changed("ckHideDeltas");
  EXPECT_FALSE(IsChecked(Menu, "mnuOnlyDeltas"));
  EXPECT_FALSE(Core->Control("ckOnlyDeltas").Checked);
}

TEST_F(SetupCoreTest, NumericEditsByTheirRows) {
  Core->RefreshSettings();
  const struct {
    const char* Edit;
    const char* Text;
    const char* Write;  // "" none
    TColor Color;
  } Cases[] = {
      {"edtReportDigits", "3", "Reports|Digits=3", kEditNormal},
      {"edtReportDigits", "3.5", "", kEditBad},
      {"edtReportDigits", "", "", kEditNormal},
      {"edtResultsDigits", " 5 ", "SessionResults|Digits=5", kEditNormal},
      {"edtHoldTime", "2.25", "SessionResults|HoldTime=2250", kEditNormal},
      {"edtHoldTime", "2,5", "", kEditBad},
      {"edtLiveSectionDigits", "2", "LiveSections|Digits=2", kEditNormal},
      {"edtMaxLapTime", "99", "", kEditNormal},  // only "Apply" writes it
      {"edtDiffThreshold", "zz", "", kEditNormal},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(std::string(C.Edit) + " " + C.Text);
    Writes.clear();
    Core->Control(C.Edit).Color = kEditBad;
    Core->Control(C.Edit).Text = C.Text;
    Core->FieldChanged(C.Edit);
    EXPECT_EQ(Writes, *C.Write ? std::vector<std::string>{C.Write} : std::vector<std::string>{});
    EXPECT_EQ(Core->Control(C.Edit).Color, C.Color);
  }
  // Enter commits the tow threshold as leaving does; its option handler runs.
  Writes.clear();
  Core->Control("edtTowThreshold").Text = "1.5";
  Core->KeyPress("edtTowThreshold", 'x');
  EXPECT_TRUE(Writes.empty());
  Core->KeyPress("edtTowThreshold", '\r');
  EXPECT_EQ(Writes, std::vector<std::string>{"SessionResults|TowThreshold=1500"});
  EXPECT_EQ(Calls.back(), "toggle()");
  // A bad one: the old value shown again, the message once, no red.
  Core->Control("edtTowThreshold").Text = "x";
  Core->FieldChanged("edtTowThreshold");
  EXPECT_EQ(Core->Control("edtTowThreshold").Text, "1.500");
  EXPECT_EQ(Messages, std::vector<std::string>{"Error updating TowFlter, reset to original value. Please try again."});
  EXPECT_EQ(Core->Control("edtTowThreshold").Color, kEditNormal);
}

TEST_F(SetupCoreTest, ApplyStoresWhatItReadsAndSaves) {
  Core->RefreshSettings();
  Core->Control("edtMaxLapTime").Text = "95.5";
  Core->Control("edtReportDigits").Text = "x";
  Core->Control("edtAddress").Text = "";
  Writes.clear();
  Calls.clear();
  Core->ApplySettings();
  EXPECT_EQ(Settings["SessionResults|MaxLapTime"], "95500");
  EXPECT_EQ(Settings["Reports|Digits"], "4");
  EXPECT_EQ(Core->Control("edtReportDigits").Color, kEditBad);
  EXPECT_EQ(Core->Control("edtMaxLapTime").Color, kEditApplied);
  // The tow filter's option handler, then the save.
  ASSERT_GE(Calls.size(), 2u);
  EXPECT_EQ(Calls[Calls.size() - 2], "toggle(mnuTowFilter)");
  EXPECT_EQ(Calls.back(), "save");
  EXPECT_TRUE(Core->History().Items.empty());
}

TEST(SetupLooks, ReadableLabelColor) {
  const struct {
    TColor Background, Font, Readable;
  } Cases[] = {
      {0x00000000, 0x00000000, 0x00FFFFFF},  // dark on dark: white
      {0x00FFFFFF, 0x00FFFFFF, 0x00000000},  // light on light: black
      {0x00C0C0C0, 0x00000000, 0x00000000},  // far apart: kept
      {0x00FFFFFF, 0x000000FF, 0x000000FF},
      {0x00FFFFFF, 0x00D0FFFF, 0x00000000},  // a pale yellow on white
      {0x00000000, 0x00808080, 0x00808080},
  };
  for (const auto& C : Cases) EXPECT_EQ(ReadableLabelColor(C.Background, C.Font), C.Readable);
}

}  // namespace
