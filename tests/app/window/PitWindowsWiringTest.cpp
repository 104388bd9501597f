// The pit windows in the real main window: made at start-up and registered,
// "Pit Windows" toggles it, the main display refresh leaves the pass to the
// window's own timer while that runs, and a tick of that timer fills the
// table.
#include "MainWindowFixture.h"

#include <QAction>

#include "windows/frame/host/LayoutWidget.h"
#include "app/popups/ShellWindows.h"
#include "model/FeedBuffer.h"
#include "model/LiveCars.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveView.h"
#include "platform/ui/StringGrid.h"
#include "windows/pitwall/PitWindowsWindow.h"

namespace {

class PitWindowsWiringTest : public TMainWindowTest {
 protected:
  void TearDown() override {
    CloseQuietly();
    TMainWindowTest::TearDown();
  }
  TfrmPitWindows* Window() {
    auto* L = dynamic_cast<TLayoutWidget*>(Main->Windows().Registry.Window("TfrmPitWindows"));
    return L ? dynamic_cast<TfrmPitWindows*>(L->Widget()) : nullptr;
  }
};

TEST_F(PitWindowsWiringTest, MadeAtStartUpToggledByItsItemAndFilledByItsTimer) {
  Seed("");
  Start({"-offline"});
  TfrmPitWindows* W = Window();
  ASSERT_NE(W, nullptr);
  QAction* Item = Action("mnuPitWindows");
  ASSERT_NE(Item, nullptr);
  EXPECT_TRUE(Item->isEnabled());
  EXPECT_TRUE(Main->MissingWindowOf("mnuPitWindows").empty());
  const std::function<void()> RefreshPitStops = Main->DisplayStep("RefreshPitStops");
  ASSERT_TRUE(RefreshPitStops);
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    LiveSession.TrackLength = 2.5;
    LiveSession.RunType = "R";
    TCompetitorInfo C;
    C.Number = "7";
    C.Rank = 1;
    C.Laps = 3;
    C.Status = "Active";
    C.FuelEconomyGreen = 3.25;
    C.FuelCapacity = 18.5;
    C.LapTimes.resize(4);
    LiveCompetitors.push_back(C);
    PositionOrder = {TScoreboard(), {static_cast<int32_t>(LiveCompetitors.size()) - 1, 0}};
    ViewSession = LiveSession;
  }
  if (!W->isVisible()) Item->trigger();
  ASSERT_TRUE(W->isVisible());
  // The display refresh does nothing while the window's timer runs.
  RefreshPitStops();
  EXPECT_EQ(W->sgdPitStops->Cell(1, 1), "");
  ASSERT_TRUE(QMetaObject::invokeMethod(&W->tmrDisplay, "timeout", Qt::DirectConnection));
  EXPECT_EQ(W->sgdPitStops->Cell(1, 1), "7");
  Item->trigger();
  EXPECT_FALSE(W->isVisible());
}

}  // namespace
