// The window manager's moves on a real X11 display (run under Xvfb by
// window_manager_x11.sh): thumbnails, a dragged thumbnail, "Cascade",
// "Stack" and full screen set the windows' top-level geometry.
#include "app/popups/WindowManager.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Polls every 20 ms because the X server and its window manager apply geometry asynchronously. The
// default 3000 ms allows up to 150 waits, and the last call to Done() counts a condition met
// during the final wait.
bool WaitFor(const std::function<bool()>& Done, int Ms = 3000) {
  for (int T = 0; T < Ms && !Done(); T += 20) QTest::qWait(20);
  return Done();
}

// Fixture with a shown manager and three tool windows. Members are destroyed in reverse order, so
// the windows go before the manager without a TearDown.
class WindowManagerX11Test : public ::testing::Test {
 protected:
  void SetUp() override {
    // The skip returns from SetUp at once and the test body does not run, so the null Manager is
    // never used.
    if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs an X11 display";
    Manager = std::make_unique<TfrmWindowManager>(nullptr);
    Manager->tmrRefreshDisplay->stop();
    Manager->setGeometry(700, 400, 480, 340);
    Manager->show();
    for (int I = 0; I < 3; ++I) {
      auto W = std::make_unique<QWidget>(nullptr, Qt::Tool);
      W->setObjectName(QString("frmTool%1").arg(I));
      // The windows start at (100, 100), (250, 140) and (400, 180).
      W->setGeometry(100 + 150 * I, 100 + 40 * I, 200, 120);
      W->show();
      Windows.push_back(std::move(W));
    }
    // A move is tested only once the windows are on the display; a failed wait ends the test here.
    for (auto& W : Windows) ASSERT_TRUE(QTest::qWaitForWindowExposed(W.get()));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Manager.get()));
  }

  QLabel* SlotOf(QWidget& W) { return Manager->SlotOfWindow(W); }

  std::unique_ptr<TfrmWindowManager> Manager;
  std::vector<std::unique_ptr<QWidget>> Windows;
};

}  // namespace

TEST_F(WindowManagerX11Test, ThumbnailDragMovesItsWindow) {
  Manager->RefreshDisplay();
  EXPECT_EQ(Manager->ThumbCount(), 3);
  QLabel* Slot = SlotOf(*Windows[1]);
  ASSERT_NE(Slot, nullptr);
  const TScreenRect Desktop = VirtualDesktop(Manager->Monitors());
  // The expected place is worked out before the drag, from the slot's position at that moment. The
  // offsets 30 and 15 are the release point (35, 20) less the press point (5, 5), so the three
  // must change together.
  const TDesktopPoint To = DraggedWindowPlace(Slot->x(), Slot->y(), 30, 15, Manager->Scale, Desktop);
  QTest::mousePress(Slot, Qt::LeftButton, {}, QPoint(5, 5));
  QTest::mouseRelease(Slot, Qt::LeftButton, {}, QPoint(35, 20));
  EXPECT_TRUE(WaitFor([&] { return Windows[1]->frameGeometry().topLeft() == QPoint(To.X, To.Y); }))
      << Windows[1]->frameGeometry().x() << "," << Windows[1]->frameGeometry().y();
  // A window that goes away leaves its slot hidden at the next drawing.
  Windows[2]->hide();
  // The count drops from 3 to 2, but the third slot still exists and is only hidden.
  Manager->RefreshDisplay();
  EXPECT_EQ(Manager->ThumbCount(), 2);
  EXPECT_FALSE(Manager->Slots()[2]->isVisible());
}

TEST_F(WindowManagerX11Test, CascadeAndStack) {
  const TScreenRect D = VirtualDesktop(Manager->Monitors());
  Manager->mnuCascadeWindowsClick();
  for (size_t K = 0; K < Windows.size(); ++K) {
    // Each window steps 50 pixels right and down, so the third is expected 100 pixels from the
    // desktop's corner both ways.
    const QPoint Want(D.Left + 50 * static_cast<int>(K), D.Top + 50 * static_cast<int>(K));
    EXPECT_TRUE(WaitFor([&] { return Windows[K]->frameGeometry().topLeft() == Want; })) << K;
  }
  Manager->mnuStackWindowsClick();
  // The window manager is not moved; the three tools are.
  const int H = D.Height / 3;
  // Only the tops are compared. On a desktop 1080 high with its top at 0, H is 360 and the tops
  // are 0, 360 and 720.
  for (size_t K = 0; K < Windows.size(); ++K)
    EXPECT_TRUE(WaitFor([&] { return Windows[K]->frameGeometry().top() == D.Top + H * static_cast<int>(K); })) << K;
}

TEST_F(WindowManagerX11Test, FullScreenAndBack) {
  Manager->RefreshDisplay();
  QLabel* Slot = SlotOf(*Windows[0]);
  ASSERT_NE(Slot, nullptr);
  // This rectangle repeats the geometry SetUp gives the first window and must follow it if that
  // changes.
  const TScreenRect M = MonitorOf({100, 100, 200, 120}, Manager->Monitors());
  Manager->ToggleFullScreenMode(*Slot);
  // Runs from timers: the event loop goes on meanwhile.
  EXPECT_TRUE(Manager->Busy());
  // The flags and geometry are read only after the timed steps have ended.
  ASSERT_TRUE(WaitFor([&] { return !Manager->Busy(); }));
  QWidget& W = *Windows[0];
  EXPECT_TRUE(W.windowFlags() & Qt::FramelessWindowHint);
  EXPECT_TRUE(WaitFor([&] { return W.geometry() == QRect(M.Left, M.Top, M.Width, M.Height); }));
  // The slot is looked up afresh after the switch instead of trusting the earlier pointer.
  Slot = SlotOf(W);
  ASSERT_NE(Slot, nullptr);
  Manager->ToggleFullScreenMode(*Slot);
  ASSERT_TRUE(WaitFor([&] { return !Manager->Busy(); }));
  // The way back is checked by the frame flag alone, not by the restored geometry.
  EXPECT_FALSE(W.windowFlags() & Qt::FramelessWindowHint);
}

int main(int Argc, char** Argv) {
  // The application object must exist before the tests run, since the fixture reads the platform
  // name and creates widgets.
  QApplication App(Argc, Argv);
  ::testing::InitGoogleTest(&Argc, Argv);
  return RUN_ALL_TESTS();
}
