// The window manager offscreen: the thumbnails' popup menus and the
// thumbnail's blinking, which runs from a timer while the event loop goes on.
#include "app/popups/WindowManager.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/ui/Menus.h"
#include "platform/ui/StringGrid.h"
#include "tests/support/WidgetFixture.h"

namespace {

// Fixture that holds one manager and the tool windows a test opens. Tests add windows through
// Window(), call RefreshDisplay() themselves, and then look up a window's thumbnail with SlotOf().
class WindowManagerTest : public TWidgetTest {
 protected:
  void SetUp() override {
    TWidgetTest::SetUp();
    Manager = std::make_unique<TfrmWindowManager>(nullptr);
    // With the timer stopped, the display is redrawn only when a test asks, so a slot pointer is
    // not upset by a timed refresh halfway through.
    Manager->tmrRefreshDisplay->stop();
    // One fixed monitor keeps the layout independent of the screen the platform reports.
    Manager->Monitors = [] { return std::vector<TScreenRect>{{0, 0, 1920, 1080}}; };
    Show(*Manager, 640, 480);
  }
  void TearDown() override {
    // The windows go while the manager still exists, and the base fixture is torn down last.
    Windows.clear();
    Manager.reset();
    TWidgetTest::TearDown();
  }
  // The reference stays good when Windows grows, because the vector moves only the pointers and
  // not the widgets.
  QWidget& Window(const char* Name) {
    Windows.push_back(std::make_unique<QWidget>(nullptr, Qt::Tool));
    QWidget& W = *Windows.back();
    W.setObjectName(Name);
    // The size is read after the push, so the first window stands at x = 100, the second at 200
    // and the third at 300.
    W.setGeometry(100 * static_cast<int>(Windows.size()), 100, 300, 200);
    new QVBoxLayout(&W);
    W.show();
    return W;
  }
  QLabel* SlotOf(QWidget& W) { return Manager->SlotOfWindow(W); }

  std::unique_ptr<TfrmWindowManager> Manager;
  std::vector<std::unique_ptr<QWidget>> Windows;
};

}  // namespace

TEST_F(WindowManagerTest, AThumbnailOpensItsWindowsPopupMenu) {
  // A window whose grid has the menu, one with its own, one with none.
  QWidget& Gridded = Window("frmGridded");
  auto* Grid = new TStringGrid(&Gridded);
  Gridded.layout()->addWidget(Grid);
  QMenu GridMenu;
  const TBuiltMenu Built = BuildPopupMenu(GridMenu, {{.Name = "mnuCopyGrid", .Caption = "Copy"}}, &Gridded);
  AttachPopupMenu(*Grid, GridMenu);
  QWidget* CopiedFrom = nullptr;
  QObject::connect(Built.Item("mnuCopyGrid"), &QAction::triggered, &Gridded,
                   [&] { CopiedFrom = PopupComponent(Built.Item("mnuCopyGrid")); });
  QWidget& Own = Window("frmOwn");
  QMenu OwnMenu;
  OwnMenu.addAction("Own");
  AttachPopupMenu(Own, OwnMenu);
  QWidget& Plain = Window("frmPlain");
  QApplication::processEvents();
  Manager->RefreshDisplay();
  ASSERT_EQ(Manager->ThumbCount(), 3);
  QLabel* GriddedSlot = SlotOf(Gridded);
  ASSERT_NE(GriddedSlot, nullptr);
  EXPECT_EQ(Manager->PopupMenuOfSlot(*GriddedSlot), &GridMenu);
  EXPECT_EQ(Manager->PopupMenuOfSlot(*SlotOf(Own)), &OwnMenu);
  EXPECT_EQ(Manager->PopupMenuOfSlot(*SlotOf(Plain)), nullptr);

  // A right click on the thumbnail opens the window's menu; its commands
  // act on the window's grid.
  QTest::mousePress(GriddedSlot, Qt::RightButton, {}, QPoint(3, 3));
  // The context menu event is sent by hand after the press, at the same point (3, 3).
  QContextMenuEvent Menu(QContextMenuEvent::Mouse, QPoint(3, 3), GriddedSlot->mapToGlobal(QPoint(3, 3)));
  QApplication::sendEvent(GriddedSlot, &Menu);
  EXPECT_EQ(Manager->PopupMenu(), &GridMenu);
  EXPECT_TRUE(GridMenu.isVisible());
  // The handler asks for PopupComponent while the menu is still open, and must get the grid, not
  // the label that was clicked.
  Built.Item("mnuCopyGrid")->trigger();
  EXPECT_EQ(CopiedFrom, Grid);
  GridMenu.close();
  // A thumbnail without one opens none.
  QContextMenuEvent None(QContextMenuEvent::Mouse, QPoint(3, 3), SlotOf(Plain)->mapToGlobal(QPoint(3, 3)));
  QApplication::sendEvent(SlotOf(Plain), &None);
  // PopupMenu() still gave GridMenu after the first click, so null here shows that the second
  // click replaced it.
  EXPECT_EQ(Manager->PopupMenu(), nullptr);
}

TEST_F(WindowManagerTest, ChoosingAWindowBlinksItsThumbnailFromATimer) {
  QWidget& W = Window("frmChosen");
  QApplication::processEvents();
  Manager->RefreshDisplay();
  QLabel* Slot = SlotOf(W);
  ASSERT_NE(Slot, nullptr);
  W.showMinimized();
  QApplication::processEvents();
  // The name carries a leading ampersand that the object name lacks, and must still find the
  // window.
  Manager->SelectWIndow("&frmChosen");
  EXPECT_FALSE(W.isMinimized());
  EXPECT_TRUE(Manager->Busy());
  // The event loop runs on while the thumbnail blinks.
  bool Ran = false;
  // A zero timer fires only once events are processed, so Ran stays false until the wait below.
  QTimer::singleShot(0, [&Ran] { Ran = true; });
  int Hidden = 0;
  QTimer Watch;
  // This counts 20 ms samples that find the slot hidden, not blinks, so the test asks only for
  // more than zero.
  QObject::connect(&Watch, &QTimer::timeout, [&] { Hidden += Slot->isHidden() ? 1 : 0; });
  Watch.start(20);
  EXPECT_TRUE(QTest::qWaitFor([this] { return !Manager->Busy(); }, 30000));
  EXPECT_TRUE(Ran);
  EXPECT_GT(Hidden, 0);
  EXPECT_TRUE(Slot->isVisible());
}
