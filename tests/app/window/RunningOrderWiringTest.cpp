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
#include "tests/support/RecordedFeed.h"
#include "windows/frame/host/WindowHost.h"
#include "windows/frame/host/services/FreezeOrder.h"
#include "windows/pitwall/RunningOrderWindow.h"

#include <algorithm>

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

// The line chart's freeze at a crossing: a second running order window,
// made on the first freeze, purple, without "Start Grid" and "BlendLine",
// shown with the field in the order the cars crossed the line.
TEST_F(RunningOrderWiringTest, AFreezeAtACrossingOpensTheFreezeOrderWindow) {
  Seed("");
  Start({"-offline"});
  IFreezeOrder* Freeze = Main->Host().Services().Find<IFreezeOrder>();
  ASSERT_NE(Freeze, nullptr);
  DecodeRecordedFeed(KorvaneFeedsDir(), "2009_Sebring_ALMS_Session_4.txt");
  // The crossings of one line in one lap, in the order the cars crossed it.
  TLineCrossings Line;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    for (const TCompetitorInfo& C : LiveCompetitors) {
      if (C.LapTimes.size() <= 3) continue;
      for (const TCrossingInfo& X : C.LapTimes[3].Crossings) {
        if (Line.TimeLine.empty()) Line.TimeLine = X.TimeLine;
        if (X.TimeLine == Line.TimeLine && !X.Car.empty()) {
          Line.Crossings.push_back(X);
          break;
        }
      }
    }
  }
  std::sort(Line.Crossings.begin(), Line.Crossings.end(),
            [](const TCrossingInfo& A, const TCrossingInfo& B) { return A.ElapsedTime < B.ElapsedTime; });
  ASSERT_GE(Line.Crossings.size(), 2u);
  ASSERT_TRUE(Freeze->FreezeAtCrossing(Line, Line.Crossings.back().ElapsedTime + 1000, 3, 0));
  auto* W = Main->findChild<TfrmRunningOrder*>("frmFreezeOrder");
  if (!W)
    for (QWidget* Top : QApplication::topLevelWidgets())
      if (Top->objectName() == "frmFreezeOrder") W = dynamic_cast<TfrmRunningOrder*>(Top);
  ASSERT_NE(W, nullptr);
  EXPECT_NE(W, Window());
  EXPECT_TRUE(W->isVisible());
  EXPECT_FALSE(Window()->isVisible());
  EXPECT_EQ(W->Core().WindowColor, 0x00800080u);
  EXPECT_FALSE(W->Checked("mnuStartGrid"));
  EXPECT_FALSE(W->Checked("mnuBlendLine"));
  EXPECT_EQ(W->windowTitle().left(9), "Freeze @ ");
  ASSERT_GE(W->Core().FrozenOrder.size(), 3u);
  EXPECT_EQ(W->Core().FrozenOrder[1].Nr, Line.Crossings[0].Car);
  // The next freeze reuses the window.
  ASSERT_TRUE(Freeze->FreezeAtCrossing(Line, Line.Crossings.back().ElapsedTime + 2000, 3, 0));
  int Windows = 0;
  for (QWidget* Top : QApplication::topLevelWidgets()) Windows += Top->objectName() == "frmFreezeOrder";
  EXPECT_EQ(Windows, 1);
}

}  // namespace
