// The graph windows in the real main window: "Add Graph" opens them slot by
// slot and names them, a hidden one comes back with its cars, and the lap
// refresh, the graph check marks, the session clear and the settings save
// reach them.
#include "MainWindowFixture.h"
#include "windows/frame/host/WindowHost.h"
#include "windows/frame/host/services/LapChartGraph.h"

#include "windows/frame/host/LayoutWidget.h"
#include "app/popups/ShellWindows.h"
#include "windows/graphs/GraphWindow.h"
#include "windows/graphs/GraphsModule.h"
#include "windows/results/ResultsGridView.h"

#include <QAction>
#include <QTest>

#include "platform/chartview/ChartView.h"

namespace {

class GraphWindowsTest : public TMainWindowTest {
 protected:
  void TearDown() override {
    CloseQuietly();
    TMainWindowTest::TearDown();
  }
  std::vector<TfrmGraphAnalysis*> Graphs() {
    std::vector<TfrmGraphAnalysis*> Out;
    for (ILayoutWindow* W : Main->Windows().Registry.List(TWindowList::Graphs)) {
      auto* L = dynamic_cast<TLayoutWidget*>(W);
      Out.push_back(L ? dynamic_cast<TfrmGraphAnalysis*>(L->Widget()) : nullptr);
    }
    return Out;
  }
};

TEST_F(GraphWindowsTest, AddGraphFillsTheFirstFreeSlotAndReusesAHiddenWindow) {
  Seed("");
  Start();
  QAction* Add = Action("mnuAddGraph");
  ASSERT_NE(Add, nullptr);
  EXPECT_TRUE(Add->isEnabled());
  Add->trigger();
  Add->trigger();
  std::vector<TfrmGraphAnalysis*> G = Graphs();
  ASSERT_EQ(G.size(), 2u);
  ASSERT_TRUE(G[0] && G[1]);
  EXPECT_EQ(G[0]->objectName().toStdString(), "frmGraphAnalysis");
  EXPECT_EQ(G[1]->objectName().toStdString(), "frmGraphAnalysis_1");
  EXPECT_TRUE(G[0]->isVisible() && G[1]->isVisible());
  EXPECT_EQ(G[1]->property("Tag").toInt(), 1);
  // Without a window file: floating at the desktop's top left, the defaults.
  EXPECT_TRUE(G[0]->isWindow());
  EXPECT_EQ(G[0]->Core().GraphLineWidth, 1);
  EXPECT_EQ(G[0]->Core().GraphPointSize, 3);
  EXPECT_EQ(G[0]->Core().BaseLapColor, 8421504u);
  Add->trigger();
  ASSERT_EQ(Graphs().size(), 3u);
  EXPECT_EQ(Graphs()[2]->objectName().toStdString(), "frmGraphAnalysis_2");
  // Window 0 hidden with a custom list: the next "Add Graph" brings it back.
  G[0]->Item("mnuCustomCarList")->setChecked(true);
  G[0]->Core().CarList = {"12", "7"};
  G[0]->hide();
  Add->trigger();
  ASSERT_EQ(Graphs().size(), 3u);
  EXPECT_EQ(Graphs()[0], G[0]);
  EXPECT_TRUE(G[0]->isVisible());
  EXPECT_EQ(G[0]->Core().CarList, (std::vector<std::string>{"12", "7"}));
  EXPECT_TRUE(G[0]->Checked("mnuCustomCarList"));
}

TEST_F(GraphWindowsTest, LapsAndCheckMarksRedrawTheWindows) {
  Seed("");
  Start();
  Action("mnuAddGraph")->trigger();
  Action("mnuAddGraph")->trigger();
  std::vector<TfrmGraphAnalysis*> G = Graphs();
  ASSERT_EQ(G.size(), 2u);
  G[1]->hide();
  const uint64_t Shown = G[0]->Core().Refreshes(), Hidden = G[1]->Core().Refreshes();
  Main->Core().RefreshLapWindows();
  EXPECT_EQ(G[0]->Core().Refreshes(), Shown + 1);
  EXPECT_EQ(G[1]->Core().Refreshes(), Hidden);
  // Crossings only with "Current Lap".
  Main->Core().RefreshCrossingWindows();
  EXPECT_EQ(G[0]->Core().Refreshes(), Shown + 1);
  G[0]->Item("mnuCompareCurrentLap")->setChecked(true);
  Main->Core().RefreshCrossingWindows();
  EXPECT_EQ(G[0]->Core().Refreshes(), Shown + 2);
  // A paused window ignores the lap refresh.
  G[0]->Item("mnuPause")->setChecked(true);
  Main->Core().RefreshLapWindows();
  EXPECT_EQ(G[0]->Core().Refreshes(), Shown + 2);
  EXPECT_TRUE(G[0]->windowTitle().endsWith(" (PAUSED)"));
}

// The graph module reaches its windows through the host: a changed graph
// check mark of the results grid redraws every window, a paused one too
// (the lap refresh skips it), and the session clear empties their car lists.
TEST_F(GraphWindowsTest, CheckMarksAndTheSessionClearReachEveryWindow) {
  Seed("");
  Start();
  Action("mnuAddGraph")->trigger();
  Action("mnuAddGraph")->trigger();
  std::vector<TfrmGraphAnalysis*> G = Graphs();
  ASSERT_EQ(G.size(), 2u);
  G[1]->Item("mnuPause")->setChecked(true);
  const uint64_t Running = G[0]->Core().Refreshes(), Paused = G[1]->Core().Refreshes();
  Main->Core().RefreshLapWindows();
  EXPECT_EQ(G[0]->Core().Refreshes(), Running + 1);
  EXPECT_EQ(G[1]->Core().Refreshes(), Paused);
  ASSERT_TRUE(Main->ResultsView->Hooks.RefreshSelectedCarWindows);
  Main->ResultsView->Hooks.RefreshSelectedCarWindows();
  EXPECT_EQ(G[0]->Core().Refreshes(), Running + 2);
  EXPECT_EQ(G[1]->Core().Refreshes(), Paused + 1);
  for (TfrmGraphAnalysis* W : G) {
    W->Item("mnuCustomCarList")->setChecked(true);
    W->Core().CarList = {"12", "7"};
  }
  ASSERT_TRUE(Main->Core().Hooks.ClearWindowsBefore);
  Main->Core().Hooks.ClearWindowsBefore();
  for (TfrmGraphAnalysis* W : G) EXPECT_TRUE(W->Core().CarList.empty()) << W->objectName().toStdString();
}

TEST_F(GraphWindowsTest, TheSettingsSaveCountsAndWritesEveryWindow) {
  Seed("");
  Start();
  Action("mnuAddGraph")->trigger();
  Action("mnuAddGraph")->trigger();
  Graphs()[1]->hide();
  Main->Windows().SaveTemplate("");
  // Shut down with "Save Settings": the main settings file holds both windows.
  Prompts.Expect(TPromptAnswer::Button(TPromptResult::Yes));
  Prompts.Expect(TPromptAnswer::Button(TPromptResult::Yes));
  Main->close();
  const IniFile Ini(PathOf("korvane.ini"));
  EXPECT_EQ(Ini.ReadInteger("Application", "Graphs", -1), 2);
  EXPECT_TRUE(Ini.ReadBool("frmGraphAnalysis", "Visible", false));
  EXPECT_FALSE(Ini.ReadBool("frmGraphAnalysis_1", "Visible", true));
  EXPECT_EQ(Ini.ReadInteger("frmGraphAnalysis_1", "GraphLineWidth", 0), 1);
  EXPECT_TRUE(std::filesystem::exists(PathOf("PopUpGraph.tee")));
}

TEST_F(GraphWindowsTest, AddToLapTimeChartReachesTheCurrentGraphWindow) {
  Seed("");
  Start();
  IGraphCarList* Cars = Main->Host().Services().Find<IGraphCarList>();
  ASSERT_NE(Cars, nullptr);
  EXPECT_FALSE(Cars->AddToLapTimeChart("12"));  // no graph window: nothing happens
  EXPECT_TRUE(Graphs().empty());
  Action("mnuAddGraph")->trigger();
  ASSERT_EQ(Graphs().size(), 1u);
  Graphs()[0]->Core().CarList.clear();
  EXPECT_TRUE(Cars->AddToLapTimeChart("12"));
  EXPECT_EQ(Graphs()[0]->Core().CarList, std::vector<std::string>{"12"});
}

TEST_F(GraphWindowsTest, OtherWindowsCommandsReachTheLastActivatedGraphElseSlotZero) {
  Seed("");
  Start();
  EXPECT_EQ(CommandGraphWindow(Main->Windows().Registry, {}), nullptr);
  // "Add To LapTime Chart" opens one when none exists.
  TfrmGraphAnalysis* First = CommandGraphWindow(Main->Windows().Registry, [this] { Main->Windows().AddGraph(); });
  ASSERT_NE(First, nullptr);
  EXPECT_TRUE(First->isVisible());
  Action("mnuAddGraph")->trigger();
  ASSERT_EQ(Graphs().size(), 2u);
  EXPECT_EQ(CommandGraphWindow(Main->Windows().Registry, {}), First);
  // A click on the second window's chart makes it the one.
  TfrmGraphAnalysis* Second = Graphs()[1];
  Second->dbcLapTimes->Refresh();
  QTest::mouseClick(Second->dbcLapTimes->PlotWidget(), Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(CommandGraphWindow(Main->Windows().Registry, {}), Second);
  Second->Core().AddCarToList("12");
  EXPECT_EQ(Second->Core().CarList, std::vector<std::string>{"12"});
}

}  // namespace
