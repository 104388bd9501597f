// Tool windows docked into tab sites and panels by drags, offscreen.
#include "platform/ui/Dock.h"

#include <QLabel>
#include <QRubberBand>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "platform/ini/IniFile.h"
#include "platform/ui/FormState.h"
#include "tests/support/WidgetFixture.h"

namespace {

// A tool window with a grip strip at its top.
struct TTool : QWidget {
  // The caption is the object name plus " caption", so a tool named "frmTool" must show up later
  // as a tab reading "frmTool caption". The stretch below the 12 pixel grip keeps it at the top,
  // and a press at (5, 5) lands inside it.
  explicit TTool(const char* Name) {
    setObjectName(Name);
    setWindowTitle(QString(Name) + " caption");
    auto* L = new QVBoxLayout(this);
    Grip = new QLabel("grip", this);
    Grip->setFixedHeight(12);
    L->addWidget(Grip);
    L->addStretch();
    MakeToolWindow(*this);
    SetDockGrip(*this, *Grip);
  }
  QLabel* Grip;
};

class DockTest : public TWidgetTest {
 protected:
  void SetUp() override {
    TWidgetTest::SetUp();
    HostWindow = std::make_unique<QWidget>();
    QWidget& Host = *HostWindow;
    Host.setObjectName("frmHost");
    auto* L = new QHBoxLayout(&Host);
    Pages = new QTabWidget(&Host);
    Pages->setObjectName("pgPages");
    Pages->addTab(new QWidget, "Main");
    Panel = new QWidget(&Host);
    Panel->setObjectName("pnlSide");
    Panel->setFixedWidth(120);
    new QVBoxLayout(Panel);
    L->addWidget(Pages);
    L->addWidget(Panel);
    // The host fills 600 by 400 pixels from the desktop's corner, so tools shown at x 700 start
    // clear of both sites, and a drop at (900, 500) hits neither.
    Host.move(0, 0);
    Show(Host, 600, 400);
    PageSite = std::make_unique<TDockSite>(*Pages);
    PanelSite = std::make_unique<TDockSite>(*Panel);
    AddDockSite(*PageSite);
    AddDockSite(*PanelSite);
  }

  void TearDown() override {
    // The sites were built on children of the host window, so they go first. Resetting the host
    // before them would leave them referring to deleted widgets.
    PageSite.reset();
    PanelSite.reset();
    HostWindow.reset();
    TWidgetTest::TearDown();
  }

  void ShowTool(TTool& T, QPoint At) {
    T.move(At);
    Show(T, 200, 150);
  }

  // Drags from a point of Source to a desktop point.
  static void Drag(QWidget& Source, QPoint From, QPoint ToGlobal, bool Release = true) {
    QTest::mousePress(&Source, Qt::LeftButton, {}, From);
    // A first short move of 20 pixels each way comes before the jump to the target, so the drag
    // has a start as well as an end. Each desktop point is mapped to Source just before it is
    // sent, because a floating window follows the cursor and its grip moves with it.
    const QPoint Mid = Source.mapToGlobal(From) + QPoint(20, 20);
    QTest::mouseMove(&Source, Source.mapFromGlobal(Mid));
    QTest::mouseMove(&Source, Source.mapFromGlobal(ToGlobal));
    // With Release false the button stays down, so the caller can look at the preview and must
    // send the release itself.
    if (Release) QTest::mouseRelease(&Source, Qt::LeftButton, {}, Source.mapFromGlobal(ToGlobal));
    QApplication::processEvents();
  }

  QPoint CentreOf(QWidget& W) { return W.mapToGlobal(W.rect().center()); }

  std::unique_ptr<QWidget> HostWindow;
  // Pages and Panel belong to the host window through Qt's parent links and are valid only until
  // TearDown resets it.
  QTabWidget* Pages = nullptr;
  QWidget* Panel = nullptr;
  std::unique_ptr<TDockSite> PageSite, PanelSite;
};

}  // namespace

TEST_F(DockTest, GripDragDocksIntoATabAndUndockRestoresTheRectangle) {
  TTool T("frmTool");
  ShowTool(T, {700, 50});
  // Taken before the drag and in the same form as the check after undocking: pos() counts the
  // window frame and size() does not, so both sides must mix them alike.
  const QRect Floating(T.pos(), T.size());
  int Dropped = 0;
  PageSite->DockDrop = [&Dropped](QWidget&) { ++Dropped; };
  Drag(*T.Grip, {5, 5}, CentreOf(*Pages), false);
  EXPECT_TRUE(DockPreview()->isVisible());
  // Ends the drag left open above. The point is mapped through the grip again, since the grip may
  // have moved since the press.
  QTest::mouseRelease(T.Grip, Qt::LeftButton, {}, T.Grip->mapFromGlobal(CentreOf(*Pages)));
  EXPECT_FALSE(DockPreview()->isVisible());
  ASSERT_EQ(DockSiteOf(T), PageSite.get());
  EXPECT_EQ(Dropped, 1);
  EXPECT_EQ(Pages->count(), 2);
  EXPECT_EQ(Pages->tabText(1), "frmTool caption");
  EXPECT_EQ(Pages->currentIndex(), 1);
  // The window state keys follow from the parent chain.
  IniFile Ini;
  WriteFormState(T, Ini, false);
  EXPECT_TRUE(Ini.ReadBool("frmTool", "Docked", false));
  EXPECT_EQ(Ini.ReadString("frmTool", "DockSite", ""), "pgPages");
  EXPECT_EQ(Ini.ReadString("frmTool", "DockParentClass", ""), "TTabSheet");

  ASSERT_TRUE(UndockWindow(T));
  EXPECT_TRUE(T.isWindow());
  EXPECT_TRUE(T.isVisible());
  EXPECT_EQ(QRect(T.pos(), T.size()), Floating);
  EXPECT_EQ(Pages->count(), 1);
}

// Each case blocks the drop by one means alone: a disabled site whose handler would accept, then
// an enabled site whose handler says no.
TEST_F(DockTest, SitesThatRefuse) {
  const struct {
    const char* Name;
    bool Enabled;
    bool Accept;
  } Cases[] = {{"locked", false, true}, {"refused by DockOver", true, false}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    TTool T("frmTool");
    ShowTool(T, {700, 50});
    PageSite->Enabled = C.Enabled;
    PageSite->DockOver = [&C](QWidget&) { return C.Accept; };
    // Frame and Start are read before the drag moves them. The window must travel as far as the
    // cursor: a cursor path of (-400, 150) would take a corner at (700, 50) to (300, 200).
    const QPoint Frame = T.frameGeometry().topLeft();
    const QPoint Start = T.Grip->mapToGlobal(QPoint(5, 5));
    Drag(*T.Grip, {5, 5}, CentreOf(*Pages));
    EXPECT_TRUE(T.isWindow());
    EXPECT_EQ(Pages->count(), 1);
    // Dropped on no site, the window moved with the cursor.
    EXPECT_EQ(T.frameGeometry().topLeft(), Frame + CentreOf(*Pages) - Start);
  }
}

// A locked site takes no drop and no dock, but one asked for while locked
// (a layout's saved places, loaded while docking is locked) goes in.
TEST_F(DockTest, ALockedSiteTakesOnlyADockAskedForWhileLocked) {
  TTool T("frmTool");
  ShowTool(T, {700, 50});
  PageSite->Enabled = false;
  Drag(*T.Grip, {5, 5}, CentreOf(*Pages));
  EXPECT_TRUE(T.isWindow());
  EXPECT_FALSE(DockWindow(T, *PageSite));
  ASSERT_TRUE(DockWindow(T, *PageSite, true));
  EXPECT_EQ(DockSiteOf(T), PageSite.get());
  EXPECT_EQ(Pages->count(), 2);
}

TEST_F(DockTest, TabDraggedOutFloatsAtTheCursorUnlessTheSiteKeepsIt) {
  TTool T("frmTool");
  ShowTool(T, {700, 50});
  ASSERT_TRUE(DockWindow(T, *PageSite));
  bool Allow = false;
  // Allow is captured by reference, so one handler first keeps the window docked and then lets it
  // go.
  PageSite->UnDock = [&Allow](QWidget&) { return Allow; };
  QTabBar* Bar = Pages->tabBar();
  // Index 1 is the docked tool, behind "Main" at 0. The point serves both drags because the
  // refused one leaves the tab in its place.
  const QPoint Tab = Bar->tabRect(1).center();
  const QPoint Away(900, 500);
  Drag(*Bar, Tab, Away);
  EXPECT_EQ(DockSiteOf(T), PageSite.get());
  Allow = true;
  Drag(*Bar, Tab, Away);
  EXPECT_TRUE(T.isWindow());
  EXPECT_EQ(T.pos(), Away);
  EXPECT_EQ(Pages->count(), 1);
}

TEST_F(DockTest, PanelSiteAndDropOnAFloatingWindow) {
  TTool A("frmA"), B("frmB");
  ShowTool(A, {700, 50});
  ShowTool(B, {700, 300});
  Drag(*A.Grip, {5, 5}, CentreOf(*Panel));
  EXPECT_EQ(DockSiteOf(A), PanelSite.get());
  EXPECT_EQ(A.parentWidget(), Panel);
  // A has to float again before it can be dropped on B.
  ASSERT_TRUE(UndockWindow(A));

  QWidget* Target = nullptr;
  QWidget* Dropped = nullptr;
  SetDockClient([&](QWidget& T, QWidget& D) {
    Target = &T, Dropped = &D;
    return true;
  });
  Drag(*A.Grip, {5, 5}, B.mapToGlobal(QPoint(100, 100)));
  EXPECT_EQ(Target, &B);
  EXPECT_EQ(Dropped, &A);
  // The handler holds references to this test's locals, so it is taken out before they go out of
  // scope.
  SetDockClient({});
}
