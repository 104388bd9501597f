// A map window's docking: a window dropped onto it, the rectangle it floats
// back to, "detach", the minimise around the new-session question, and a
// session clear's hold on its ticks.
#include <QAction>
#include <QApplication>
#include <QTabWidget>
#include <QVBoxLayout>

#include <memory>
#include <stdexcept>

#include "engine/input/PeriodicTimer.h"
#include "common/DateTime.h"
#include "model/LiveModel.h"
#include "platform/ui/Dock.h"
#include "tests/support/WidgetFixture.h"
#include "windows/maps/window/TrackMapWindow.h"

namespace {

// A floating extra map, a dock host with its page control (hidden, empty),
// a page control somewhere else, and a floating tool window to drop.
class TrackMapDockingTest : public TWidgetTest {
 protected:
  void SetUp() override {
    TWidgetTest::SetUp();
    ResetLiveModel();
    MapShared = TMapSharedSettings{};
    Build();
  }
  void TearDown() override {
    Free();
    ResetLiveModel();
    TWidgetTest::TearDown();
  }
  void Build() {
    Locked = false;
    FolderFails = false;
    HostAsked = 0;
    Host = std::make_unique<QWidget>();
    Host->setObjectName("frmDockHost");
    auto* HostLayout = new QVBoxLayout(Host.get());
    HostPages = new QTabWidget(Host.get());
    HostPages->setObjectName("pgPageControl");
    HostLayout->addWidget(HostPages);
    Host->setGeometry(5, 6, 300, 200);
    HostSite = std::make_unique<TDockSite>(*HostPages);
    Elsewhere = std::make_unique<QTabWidget>();
    Elsewhere->setObjectName("pgMain");
    ElsewhereSite = std::make_unique<TDockSite>(*Elsewhere);
    Elsewhere->resize(500, 400);
    AddDockSite(*HostSite);
    AddDockSite(*ElsewhereSite);
    Elsewhere->show();
    W = MakeMap();
    W->setGeometry(100, 80, 400, 240);
    W->show();
    Dropped = std::make_unique<QWidget>();
    Dropped->setObjectName("frmDropped");
    MakeToolWindow(*Dropped);
    Dropped->setGeometry(600, 100, 200, 150);
    Dropped->show();
  }
  void Free() {
    Dropped.reset();
    W.reset();
    if (ElsewhereSite) RemoveDockSite(*ElsewhereSite);
    if (HostSite) RemoveDockSite(*HostSite);
    ElsewhereSite.reset();
    Elsewhere.reset();
    HostSite.reset();
    Host.reset();
  }
  std::unique_ptr<TfrmCarTracker> MakeMap() {
    TfrmCarTracker::THooks H;
    H.IsPrimary = [](const TfrmCarTracker&) { return false; };
    H.PrimaryExists = [] { return true; };
    H.DockingLocked = [this] { return Locked; };
    H.Site = [this](const std::string& Site) -> TDockSite* {
      ++HostAsked;
      return Site == "pgPageControl" ? HostSite.get() : ElsewhereSite.get();
    };
    H.Desktop = [] { return QRect(0, 0, 1920, 1080); };
    H.Clock = [this] { return Clock ? Clock() : ::Now(); };
    H.DataFolder = [this]() -> std::string {
      if (FolderFails) throw std::runtime_error("no data folder");
      return "/nonexistent/";
    };
    auto M = std::make_unique<TfrmCarTracker>(H);
    M->SetMapName("Map_0");
    return M;
  }

  std::unique_ptr<QWidget> Host;
  QTabWidget* HostPages = nullptr;
  std::unique_ptr<TDockSite> HostSite;
  std::unique_ptr<QTabWidget> Elsewhere;
  std::unique_ptr<TDockSite> ElsewhereSite;
  std::unique_ptr<TfrmCarTracker> W;
  std::unique_ptr<QWidget> Dropped;
  bool Locked = false;
  bool FolderFails = false;
  // The map's clock; empty: the wall clock.
  std::function<TDateTime()> Clock;
  int HostAsked = 0;
};

TEST_F(TrackMapDockingTest, AWindowDroppedOntoAMap) {
  enum TBefore { Plain, DockingLocked, MapDocked, HostHasAPage };
  struct Case {
    const char* What;
    TBefore Before;
    bool Taken;
  };
  for (const Case& c :
       {Case{"floating map, empty host", Plain, true}, Case{"docking locked", DockingLocked, false},
        Case{"map sits in a page control", MapDocked, false}, Case{"host with a page", HostHasAPage, true}}) {
    Free();
    Build();
    QWidget Other;
    Other.setObjectName("frmOther");
    if (c.Before == DockingLocked) Locked = true;
    if (c.Before == MapDocked) {
      ASSERT_TRUE(DockWindow(*W, *ElsewhereSite));
    }
    if (c.Before == HostHasAPage) {
      ASSERT_TRUE(DockWindow(Other, *HostSite));
    }
    const QRect MapRect = W->geometry(), HostRect = Host->geometry();
    const int Pages = HostPages->count();
    QWidget* MapParent = W->parentWidget();

    EXPECT_EQ(W->CMDockClient(*Dropped), c.Taken) << c.What;
    if (!c.Taken) {
      EXPECT_EQ(W->parentWidget(), MapParent) << c.What;
      EXPECT_TRUE(Dropped->isWindow()) << c.What;
      EXPECT_EQ(Dropped->geometry(), QRect(600, 100, 200, 150)) << c.What;
      EXPECT_EQ(HostPages->count(), Pages) << c.What;
      EXPECT_FALSE(Host->isVisible()) << c.What;
      EXPECT_EQ(HostAsked, 0) << c.What;
    } else {
      EXPECT_EQ(DockSiteOf(*W), HostSite.get()) << c.What;
      EXPECT_EQ(DockSiteOf(*Dropped), HostSite.get()) << c.What;
      EXPECT_EQ(HostPages->count(), Pages + 2) << c.What;
      EXPECT_TRUE(Host->isVisible()) << c.What;
      // An empty host opens where the map floated; one with pages stays.
      EXPECT_EQ(Host->geometry(), Pages == 0 ? MapRect : HostRect) << c.What;
      EXPECT_FALSE(W->DockSite) << c.What;
      // The map floats back to where it was.
      W->Undock();
      EXPECT_TRUE(W->isWindow()) << c.What;
      EXPECT_EQ(W->geometry(), MapRect) << c.What;
    }
    if (c.Before == HostHasAPage) ReleaseFromSite(Other);
  }
}

TEST_F(TrackMapDockingTest, UndockFloatsIntoTheRectangleKeptAsTheMapDocked) {
  for (const char* Name : {"mnuHideBorders", "mnuStayOnTop"}) W->Item(Name)->setVisible(false);
  const QRect Floating(120, 90, 420, 260);
  W->setGeometry(Floating);
  QApplication::processEvents();
  ASSERT_TRUE(DockWindow(*W, *ElsewhereSite));
  EXPECT_EQ(W->WindowPosition, Floating);
  // Laid out in its page, the map keeps the rectangle it floats back to.
  Elsewhere->resize(640, 480);
  QApplication::processEvents();
  W->FormResize();
  W->FormShow();
  EXPECT_EQ(W->WindowPosition, Floating);
  EXPECT_FALSE(W->DockSite);  // docked: no drops

  W->Undock();
  EXPECT_TRUE(W->isWindow());
  EXPECT_EQ(W->geometry(), Floating);
  EXPECT_EQ(W->TargetImage, W->imgWTrack);
  EXPECT_TRUE(W->Item("mnuHideBorders")->isVisible());
  EXPECT_TRUE(W->Item("mnuStayOnTop")->isVisible());
  EXPECT_TRUE(W->DockSite);
  // Floating, a move is its new rectangle.
  W->setGeometry(200, 150, 300, 200);
  W->FormResize();
  EXPECT_EQ(W->WindowPosition, QRect(200, 150, 300, 200));
  // Docking locked: a floating map takes no drops.
  Locked = true;
  W->FormShow();
  EXPECT_FALSE(W->DockSite);
}

TEST_F(TrackMapDockingTest, DetachGivesEveryMapAWindowOfItsOwn) {
  EXPECT_TRUE(IsToolWindow(*W));
  EXPECT_EQ(W->windowType(), Qt::Tool);
  struct Case {
    std::vector<std::string> Arguments;
    bool Detached;
  };
  for (const Case& c :
       {Case{{"korvane", "detach"}, true}, Case{{"korvane", "-detach2"}, true},
        Case{{"korvane", "-offline", "detach"}, false}, Case{{"korvane"}, false}, Case{{"korvane", "DETACH"}, false}}) {
    std::unique_ptr<TfrmCarTracker> M = MakeMap();
    M->CreateParams(c.Arguments);
    EXPECT_EQ(M->Detached(), c.Detached) << c.Arguments.back();
    EXPECT_EQ(M->windowType(), c.Detached ? Qt::Window : Qt::Tool) << c.Arguments.back();
    EXPECT_TRUE(IsToolWindow(*M));  // still takes drops
    if (!c.Detached) continue;
    // Floated again after docking, it keeps its own window.
    M->setGeometry(10, 10, 300, 200);
    ASSERT_TRUE(DockWindow(*M, *ElsewhereSite));
    M->Undock();
    EXPECT_EQ(M->windowType(), Qt::Window);
    ReleaseFromSite(*M);
  }
}

TEST_F(TrackMapDockingTest, AMapOnTopGivesWayToTheNewSessionQuestion) {
  ASSERT_TRUE(W->Checked("mnuStayOnTop"));
  EXPECT_TRUE(W->MinimiseForPrompt());
  EXPECT_TRUE(W->isMinimized());
  W->RestoreAfterPrompt();
  EXPECT_FALSE(W->isMinimized());
  W->RestoreAfterPrompt();  // only once
  EXPECT_FALSE(W->isMinimized());
  // Not on top, hidden or docked: left as it is.
  W->SetChecked("mnuStayOnTop", false);
  EXPECT_FALSE(W->MinimiseForPrompt());
  W->SetChecked("mnuStayOnTop", true);
  W->hide();
  EXPECT_FALSE(W->MinimiseForPrompt());
  W->show();
  ASSERT_TRUE(DockWindow(*W, *ElsewhereSite));
  EXPECT_FALSE(W->MinimiseForPrompt());
  W->RestoreAfterPrompt();
  EXPECT_FALSE(W->isMinimized());
}

// Docked on a page that is not the selected one, the map's show stops
// before it loads or lays anything out; selecting its page shows it.
TEST_F(TrackMapDockingTest, ADockedMapOnAnUnselectedPageWaitsForItsPage) {
  // The clock stands still, so the resize pause of the dock and the show
  // holds: on a loaded machine it would run out and a redraw would take up
  // the track status and the pit lane's state again before the checks.
  const TDateTime Frozen = ::Now();
  Clock = [Frozen] { return Frozen; };
  QWidget First;
  First.setObjectName("frmFirst");
  ASSERT_TRUE(DockWindow(First, *ElsewhereSite));
  W->hide();
  ASSERT_TRUE(DockWindow(*W, *ElsewhereSite));
  Elsewhere->setCurrentIndex(0);
  QApplication::processEvents();
  W->LastTrackStatus = "G";
  W->WindowPosition = QRect(1, 2, 3, 4);
  W->show();
  QApplication::processEvents();
  EXPECT_EQ(W->LastTrackStatus, "G");
  EXPECT_EQ(W->WindowPosition, QRect(1, 2, 3, 4));
  Elsewhere->setCurrentIndex(1);
  QApplication::processEvents();
  EXPECT_EQ(W->LastTrackStatus, "X");
  EXPECT_EQ(W->LastPitLaneState, 88);
  ReleaseFromSite(*W);
  ReleaseFromSite(First);
}

// A refresh that fails writes its caption; the tick after it runs again.
TEST_F(TrackMapDockingTest, AFailingRefreshWritesItsCaptionAndTheTimerGoesOn) {
  W->DisplayTimer->SetEnabled(true);
  W->View().ResizePending = false;
  W->LastTrackStatus = "G";  // the next tick loads the flag picture
  FolderFails = true;
  W->DisplayTimerTimer();
  EXPECT_EQ(W->Caption(), "Error on RefreshMap");
  EXPECT_TRUE(W->DisplayTimer->Enabled());
  EXPECT_FALSE(W->View().Refreshing);
  FolderFails = false;
  W->SetCaption("Track Map 0");
  W->DisplayTimerTimer();
  EXPECT_EQ(W->Caption(), "Track Map 0");
  // While a session clear runs the tick does nothing, failing or not.
  FolderFails = true;
  W->Updating = true;
  W->LastTrackStatus = "G";
  W->DisplayTimerTimer();
  EXPECT_EQ(W->Caption(), "Track Map 0");
}

}  // namespace
