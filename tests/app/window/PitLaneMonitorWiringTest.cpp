// The pit lane monitor in the real main window: "Pit Lane Monitor" is
// enabled and toggles the window made at start-up; the shown window lists
// the cars in the pit lane at its own timer's tick. Its settings survive a
// restart and a hide; in a generated race the completed stops list each car
// once and the rows take the look of their cars.
#include "MainWindowFixture.h"
#include "PitWallFixture.h"

#include <set>

#include <QAction>

#include "windows/frame/host/LayoutWidget.h"
#include "app/popups/ShellWindows.h"
#include "model/CompetitorRecords.h"
#include "model/FeedBuffer.h"
#include "model/LiveCars.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "model/Settings.h"
#include "platform/ini/IniFile.h"
#include "windows/pitwall/PitLaneMonitorWindow.h"

namespace {

class PitLaneMonitorWiringTest : public TMainWindowTest {
 protected:
  void TearDown() override {
    CloseQuietly();
    TMainWindowTest::TearDown();
  }
  TfrmPitLaneMonitor* Window() {
    auto* L = dynamic_cast<TLayoutWidget*>(Main->Windows().Registry.Window("TfrmPitLaneMonitor"));
    return L ? dynamic_cast<TfrmPitLaneMonitor*>(L->Widget()) : nullptr;
  }
};

TEST_F(PitLaneMonitorWiringTest, TheMenuItemTogglesTheWindow) {
  Seed("");
  Start({"-offline"});
  TfrmPitLaneMonitor* W = Window();
  ASSERT_NE(W, nullptr);
  EXPECT_FALSE(W->isVisible()) << "made hidden at start-up";
  QAction* Item = Action("mnuPitLaneMonitor");
  ASSERT_NE(Item, nullptr);
  EXPECT_TRUE(Item->isEnabled());
  EXPECT_TRUE(Main->MissingWindowOf("mnuPitLaneMonitor").empty());
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    TCompetitorInfo C;
    C.Number = "7";
    C.Status = "In Pit";
    C.Live.LastLineName = "PI";
    C.PitStopList.resize(1);
    C.PitStopList[0].StartElapsed = 1000;
    LiveCompetitors.push_back(C);
    PitOrder = {TScoreboard(), {static_cast<int32_t>(LiveCompetitors.size()) - 1, 0}};
  }
  Item->trigger();
  EXPECT_TRUE(W->isVisible());
  EXPECT_EQ(W->windowTitle(), "Pit Lane Monitor");
  // The window's own timer.
  ASSERT_TRUE(QMetaObject::invokeMethod(&W->tmrUpdate, "timeout", Qt::DirectConnection));
  ASSERT_EQ(W->Core().PitLaneList.size(), 2u);
  EXPECT_EQ(W->Core().PitLaneList[1].Nr, "7");
  Item->trigger();
  EXPECT_FALSE(W->isVisible());
}

class PitLaneMonitorSettingsTest : public TPitWallTest {
 protected:
  TfrmPitLaneMonitor* Window() { return Registered<TfrmPitLaneMonitor>("TfrmPitLaneMonitor"); }
  void Tick(TfrmPitLaneMonitor& W) { ASSERT_TRUE(QMetaObject::invokeMethod(&W.tmrUpdate, "timeout", Qt::DirectConnection)); }
};

// The menu checks, the thresholds and the font go into the program's
// settings save and come back in the next run: saved by the shut-down
// (which also writes the layout, into the same file while no template is
// checked, so the layout's own copy of the section comes back too), and
// saved by "File > Save Settings" alone, with the shut-down not saving
// (only the settings save's own section can bring them back then).
TEST_F(PitLaneMonitorSettingsTest, TheSettingsSurviveARestart) {
  struct TSaveCase {
    const char* Name;
    bool FileMenu;             // "Save Settings" of the File menu first
    TPromptResult AtShutDown;  // the answer to the shut-down's "Save Settings"
  };
  const TSaveCase Cases[] = {
      {"the shut-down's save", false, TPromptResult::Yes},
      {"File > Save Settings, the shut-down not saving", true, TPromptResult::No},
  };
  for (const TSaveCase& K : Cases) {
    SCOPED_TRACE(K.Name);
    Seed("");
    Start({"-offline"});
    TfrmPitLaneMonitor* W = Window();
    ASSERT_NE(W, nullptr);
    ASSERT_FALSE(W->Checked("mnuShowDriver"));
    ASSERT_TRUE(W->Checked("mnuShowAllCars"));
    W->Item("mnuShowDriver")->trigger();
    W->Item("mnuShowAllCars")->trigger();
    W->Core().GapThreshold = 2500;
    Prompts.Expect(TPromptAnswer::Input("8.000"));
    W->MenuClick("mnuPitBoxToPitOutTime");
    TFontChoice Font;
    Font.Name = "DejaVu Serif";
    Font.Size = 13;
    Prompts.Expect(TPromptAnswer::FontChoice(Font));
    W->MenuClick("mnuFont");
    if (K.FileMenu) {
      QAction* Save = Action("mnuSaveSettings");
      ASSERT_NE(Save, nullptr);
      Save->trigger();
    }
    // "Close Korvane?": yes; "Save Settings" as the case says.
    Prompts.Expect(TPromptAnswer::Button(TPromptResult::Yes));
    Prompts.Expect(TPromptAnswer::Button(K.AtShutDown));
    Main->close();
    ASSERT_TRUE(Main->ShutDownDone());
    Main.reset();
    {
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      PitBoxToPitOutTime = 0;
    }
    Start({"-offline"});
    W = Window();
    ASSERT_NE(W, nullptr);
    EXPECT_TRUE(W->Checked("mnuShowDriver"));
    EXPECT_TRUE(W->Item("mnuShowDriver")->isChecked());
    EXPECT_FALSE(W->Checked("mnuShowAllCars"));
    EXPECT_EQ(W->Core().GapThreshold, 2500);
    {
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      EXPECT_EQ(PitBoxToPitOutTime, 8000);
    }
    EXPECT_EQ(W->sgdResults->font().family().toStdString(), "DejaVu Serif");
    EXPECT_EQ(W->sgdResults->font().pointSize(), 13);
    CloseQuietly();
    Main.reset();
  }
}

// Hiding the window writes its section into the settings file on disk.
TEST_F(PitLaneMonitorSettingsTest, AHideKeepsTheSettingsInTheFile) {
  Seed("");
  Start({"-offline"});
  TfrmPitLaneMonitor* W = Window();
  ASSERT_NE(W, nullptr);
  Action("mnuPitLaneMonitor")->trigger();
  ASSERT_TRUE(W->isVisible());
  W->Item("mnuShowDriver")->trigger();
  Action("mnuPitLaneMonitor")->trigger();
  ASSERT_FALSE(W->isVisible());
  const IniFile Ini(PathOf("korvane.ini"));
  EXPECT_TRUE(Ini.ReadBool("frmPitLaneMonitor", "mnuShowDriver", false));
  EXPECT_FALSE(Ini.ReadBool("frmPitLaneMonitor", "Visible", true));
  EXPECT_EQ(Ini.ReadString("Primary", "Addr", ""), "127.0.0.1") << "the rest of the file is kept";
}

// A generated race with its stops at half distance. The feed writes the
// overall order one slot at a time: with one car in two slots and another
// in none, the completed stops still list each car once, the missing one
// included.
TEST_F(PitLaneMonitorSettingsTest, AHalfWrittenOrderListsEachCarOnce) {
  TRaceOptions O;
  O.Laps = 6;
  TRaceGenerator Race(O);
  Seed("");
  Start({"-offline"});
  TfrmPitLaneMonitor* W = Window();
  ASSERT_NE(W, nullptr);
  Action("mnuPitLaneMonitor")->trigger();
  const auto Completed = [] {
    std::vector<int32_t> Out;
    for (size_t I = 0; I < LiveCompetitors.size(); ++I) {
      const TCompetitorInfo& C = LiveCompetitors[I];
      if (!C.PitStopList.empty() && C.PitStopList.back().StartElapsed > 0 && C.PitStopList.back().EndElapsed > 0 &&
          C.Status == "Active")
        Out.push_back(static_cast<int32_t>(I));
    }
    return Out;
  };
  // The window's own timer ticks with the feed.
  ASSERT_TRUE(FeedUntil(Race, [&] {
    Tick(*W);
    return Completed().size() >= 4;
  }));
  std::string Twice, Missing;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    ASSERT_EQ(LiveSession.RunType, "R");
    const std::vector<int32_t> Done = Completed();
    // The slot of the second car takes the first one's index.
    size_t First = 0, Second = 0;
    for (size_t P = 1; P < PositionOrder.size(); ++P) {
      if (PositionOrder[P].CompetitorIndex == Done[0]) First = P;
      if (PositionOrder[P].CompetitorIndex == Done[1]) Second = P;
    }
    ASSERT_GT(First, 0u);
    ASSERT_GT(Second, 0u);
    PositionOrder[Second].CompetitorIndex = Done[0];
    Twice = LiveCompetitors[size_t(Done[0])].Number;
    Missing = LiveCompetitors[size_t(Done[1])].Number;
  }
  Tick(*W);
  std::multiset<std::string> Listed;
  for (size_t R = 1; R < W->Core().PitLaneList.size(); ++R) Listed.insert(W->Core().PitLaneList[R].Nr);
  EXPECT_EQ(Listed.count(Twice), 1u) << "car " << Twice;
  EXPECT_EQ(Listed.count(Missing), 1u) << "car " << Missing;
  EXPECT_EQ(std::set<std::string>(Listed.begin(), Listed.end()).size(), Listed.size());
  // The rows show the look of the cars they hold now.
  const std::vector<std::string> Stale = StaleCells(*W, *W->sgdResults, int(W->Core().PitLaneList.size()));
  EXPECT_TRUE(Stale.empty()) << Stale.size() << " stale cells, the first " << Stale.front();
}

}  // namespace
