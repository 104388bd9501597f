// The pit lane monitor in the real main window: "Pit Lane Monitor" is
// enabled and toggles the window made at start-up; the shown window lists
// the cars in the pit lane at its own timer's tick.
#include "MainWindowFixture.h"

#include <QAction>

#include "windows/frame/host/LayoutWidget.h"
#include "app/popups/ShellWindows.h"
#include "model/CompetitorRecords.h"
#include "model/FeedBuffer.h"
#include "model/LiveCars.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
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

}  // namespace
