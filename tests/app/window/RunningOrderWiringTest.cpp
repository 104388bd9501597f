// The running order in the real main window: "Running Order" (F9) is
// enabled and toggles the window made at start-up; "Dock to Results" puts
// it into the main window's top panel; the crossing refresh under a caution
// rebuilds it even while it is hidden; its settings go into the save.
#include "MainWindowFixture.h"

#include <QAction>

#include "windows/frame/host/LayoutWidget.h"
#include "app/popups/ShellWindows.h"
#include "app/settings/MainController.h"
#include "model/CompetitorRecords.h"
#include "model/LiveCars.h"
#include "model/LiveOrders.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/Dock.h"
#include "windows/pitwall/RunningOrderWindow.h"

namespace {

class RunningOrderWiringTest : public TMainWindowTest {
 protected:
  void TearDown() override {
    CloseQuietly();
    TMainWindowTest::TearDown();
  }
  TfrmRunningOrder* Window() {
    auto* L = dynamic_cast<TLayoutWidget*>(Main->Windows().Registry.Window("TfrmRunningOrder"));
    return L ? dynamic_cast<TfrmRunningOrder*>(L->Widget()) : nullptr;
  }
};

TEST_F(RunningOrderWiringTest, TheMenuItemTogglesTheWindow) {
  Seed("");
  Start({"-offline"});
  TfrmRunningOrder* W = Window();
  ASSERT_NE(W, nullptr);
  EXPECT_FALSE(W->isVisible()) << "made hidden at start-up";
  QAction* Item = Action("mnuRunningOrder");
  ASSERT_NE(Item, nullptr);
  EXPECT_TRUE(Item->isEnabled());
  EXPECT_TRUE(Main->MissingWindowOf("mnuRunningOrder").empty());
  Item->trigger();
  EXPECT_TRUE(W->isVisible());
  EXPECT_EQ(W->windowTitle(), "Running Order");
  // "Dock to Results": in the main window's top panel; unchecked, floating.
  W->Item("mnuDocktoResults")->trigger();
  ASSERT_FALSE(W->isWindow());
  EXPECT_EQ(W->parentWidget()->objectName(), "pnlTop");
  W->Item("mnuDocktoResults")->trigger();
  EXPECT_TRUE(W->isWindow());
  EXPECT_TRUE(W->isVisible());
  Item->trigger();
  EXPECT_FALSE(W->isVisible());
}

TEST_F(RunningOrderWiringTest, TheCrossingRefreshUnderCautionRebuildsAHiddenWindow) {
  Seed("");
  Start({"-offline"});
  TfrmRunningOrder* W = Window();
  ASSERT_NE(W, nullptr);
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    for (const char* Nr : {"7", "12"}) {
      TCompetitorInfo C;
      C.Number = Nr;
      C.Status = "Active";
      C.Live.LastLineName = "SF";
      LiveCompetitors.push_back(C);
    }
    CombinedOrder = {TScoreboard(), {0, 0}, {1, 0}};
    LiveSession.TrackStatus = "G";
  }
  Main->Core().RefreshCrossingWindows();
  EXPECT_TRUE(W->Core().LiveOrder.empty()) << "hidden, green: left alone";
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    LiveSession.TrackStatus = "Y";
  }
  Main->Core().RefreshCrossingWindows();
  ASSERT_EQ(W->Core().LiveOrder.size(), 3u);
  EXPECT_EQ(W->Core().LiveOrder[1].Nr, "7");
  // The settings save writes its section.
  IniFile Ini;
  W->SaveSettings(Ini);
  EXPECT_TRUE(Ini.SectionExists("frmRunningOrder"));
}

}  // namespace
