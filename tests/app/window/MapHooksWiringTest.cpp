// The main window's map hooks in the real program: the map file in use, the
// primary map's redraw and banner, a session clear holding and reloading the
// primary map, the maps minimised around the new-session question, the clocks
// following any map that moves, a drop onto a floating map and "Undock All",
// and the post-pit car window's second row as the maps read it.
#include "MainWindowFixture.h"
#include "windows/frame/host/WindowHost.h"
#include "windows/frame/host/services/ClocksFollowMap.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>

#include "app/popups/DockHost.h"
#include "windows/frame/host/LayoutWidget.h"
#include "app/popups/ShellWindows.h"
#include "windows/maps/window/MapsModule.h"
#include "model/TrackSections.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dock.h"
#include "tests/app/layout/FakeWindows.h"
#include "windows/maps/core/TrackMapData.h"
#include "windows/maps/window/TrackMapWindow.h"
#include "windows/pitwall/PostPitCarWindow.h"

namespace {

// A clock of the main window's list, as far as the map's move needs one.
class TMapHooksClock : public TQuietWindow<> {
 public:
  explicit TMapHooksClock(std::string Name) : FName(std::move(Name)) {}
  std::string Name() const override { return FName; }

 private:
  std::string FName;
};

class MapHooksWiringTest : public TMainWindowTest {
 protected:
  void TearDown() override {
    if (Main) Main->Windows().Registry.List(TWindowList::Clocks).clear();
    CloseQuietly();
    TrackPoints.clear();
    PitPoints.clear();
    TMainWindowTest::TearDown();
  }
  TfrmCarTracker* Primary() { return MapWindowOf(Main->Windows().Registry, "PrimaryTrackMap"); }
  TfrmCarTracker* AddedMap() {
    Action("mnuAddMap")->trigger();
    const auto& Maps = Main->Windows().Registry.List(TWindowList::Maps);
    auto* L = Maps.empty() ? nullptr : dynamic_cast<TLayoutWidget*>(Maps.back());
    return L ? dynamic_cast<TfrmCarTracker*>(L->Widget()) : nullptr;
  }
};

TEST_F(MapHooksWiringTest, TheFeedsMapHooksReachThePrimaryMap) {
  Seed("");
  Start({"-offline"});
  TMainHooks& H = Main->Core().Hooks;
  TfrmCarTracker* P = Primary();
  ASSERT_NE(P, nullptr);
  for (const auto* Hook : {&H.RedrawPrimaryMap, &H.HideMapsForPrompt, &H.RestoreMapsAfterPrompt}) EXPECT_TRUE(*Hook);
  ASSERT_TRUE(H.TrackMapFile && H.ShowMapBanner && H.ClearWindowsBefore && H.ClearWindowsAfter);

  const std::string MapFile = PathOf("oval.csv");
  {
    std::ofstream Out(MapFile);
    for (int i = 0; i < 40; ++i) Out << "p," << i << "," << i << "," << (i % 7) << "\n";
  }
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    TrackMapFile = MapFile;
  }
  EXPECT_EQ(H.TrackMapFile(), MapFile);

  P->View().RedrawTrack = false;
  H.RedrawPrimaryMap();
  EXPECT_TRUE(P->View().RedrawTrack);

  H.ShowMapBanner("PITS ARE OPEN");
  EXPECT_EQ(P->txtAnnouncements->text().toStdString(), "PITS ARE OPEN");

  // A session clear: the map's ticks wait while the model is emptied, its
  // track file is read again when asked, then it redraws its track.
  TrackPoints.clear();
  P->View().RedrawTrack = false;
  H.ClearWindowsBefore();
  EXPECT_TRUE(P->Updating);
  EXPECT_TRUE(P->View().ResizePending);
  P->DrawnCars = 7;
  P->DisplayTimerTimer();
  EXPECT_EQ(P->DrawnCars, 7);  // the tick did nothing
  H.ClearWindowsAfter(false);
  EXPECT_FALSE(P->Updating);
  EXPECT_TRUE(P->View().RedrawTrack);
  EXPECT_TRUE(TrackPoints.empty());
  H.ClearWindowsBefore();
  H.ClearWindowsAfter(true);
  EXPECT_FALSE(P->Updating);
  EXPECT_FALSE(TrackPoints.empty());
}

TEST_F(MapHooksWiringTest, TheMapsOnTopGiveWayToTheNewSessionQuestion) {
  Seed("");
  Start({"-offline"});
  Action("mnuBestLapMap")->trigger();
  TfrmCarTracker* Best = MapWindowOf(Main->Windows().Registry, "BestLap");
  ASSERT_NE(Best, nullptr);
  if (!Best->isVisible()) Best->show();
  Best->SetChecked("mnuStayOnTop", true);
  TfrmCarTracker* Extra = AddedMap();
  ASSERT_NE(Extra, nullptr);
  ASSERT_TRUE(Extra->isVisible());
  TMainHooks& H = Main->Core().Hooks;
  H.HideMapsForPrompt();
  EXPECT_TRUE(Best->isMinimized());
  EXPECT_FALSE(Extra->isMinimized());      // only the primary and the best-time maps
  EXPECT_FALSE(Primary()->isMinimized());  // drawing into the main window: hidden
  H.RestoreMapsAfterPrompt();
  EXPECT_FALSE(Best->isMinimized());
}

TEST_F(MapHooksWiringTest, MovingAnyMapHandsEveryClockToTheClocksService) {
  Seed("");
  Start({"-offline"});
  TShellWindows& Windows = Main->Windows();
  TMapHooksClock First("Clock_0"), Second("Clock_1");
  Windows.Registry.List(TWindowList::Clocks) = {&First, nullptr, &Second};
  TfrmCarTracker* Extra = AddedMap();
  ASSERT_NE(Extra, nullptr);
  QApplication::processEvents();
  // Without a provider nothing follows the map; a provider found at the
  // move gets every clock of the list, in list order.
  Extra->move(Extra->x() + 5, Extra->y() + 5);
  QApplication::processEvents();
  struct TRecorder : IClocksFollowMap {
    std::vector<std::string> Moved;
    void MoveWithTrackMap(ILayoutWindow& Clock) override { Moved.push_back(Clock.Name()); }
  } Clocks;
  Main->Host().Services().Provide<IClocksFollowMap>(Clocks);
  Extra->move(Extra->x() + 25, Extra->y() + 15);
  QApplication::processEvents();
  Main->Host().Services().Withdraw<IClocksFollowMap>(Clocks);
  ASSERT_GE(Clocks.Moved.size(), 2u);
  EXPECT_EQ(Clocks.Moved[0], "Clock_0");
  EXPECT_EQ(Clocks.Moved[1], "Clock_1");
  EXPECT_EQ(Clocks.Moved.size() % 2, 0u);  // both clocks on every move, in list order
}

TEST_F(MapHooksWiringTest, ADropOntoAFloatingMapAndUndockAll) {
  Seed("");
  Start({"-offline"});
  TShellWindows& Windows = Main->Windows();
  TfrmCarTracker* Extra = AddedMap();
  ASSERT_NE(Extra, nullptr);
  const QRect Floating(150, 120, 420, 260);
  Extra->setGeometry(Floating);
  QWidget Dropped;
  Dropped.setObjectName("frmDropped");
  MakeToolWindow(Dropped);
  Dropped.show();

  // Locked: nothing moves.
  if (!Windows.DockingLocked()) Action("mnuDisableDocking")->trigger();
  ASSERT_TRUE(Windows.DockingLocked());
  EXPECT_FALSE(Extra->CMDockClient(Dropped));
  EXPECT_TRUE(Extra->isWindow());
  Action("mnuDisableDocking")->trigger();
  ASSERT_FALSE(Windows.DockingLocked());

  ASSERT_TRUE(Extra->CMDockClient(Dropped));
  TfrmDockHost* Host = Windows.DockHost();
  ASSERT_NE(Host, nullptr);
  EXPECT_TRUE(Host->isVisible());
  EXPECT_EQ(Host->pgPageControl->count(), 2);
  EXPECT_EQ(Host->geometry(), Floating);
  EXPECT_FALSE(Extra->isWindow());

  // "Undock All" floats the map into the rectangle it had.
  Extra->Item("mnuHideBorders")->setVisible(false);
  Action("mnuUndockAll")->trigger();
  QApplication::processEvents();
  EXPECT_TRUE(Extra->isWindow());
  EXPECT_EQ(Extra->geometry(), Floating);
  EXPECT_TRUE(Extra->Item("mnuHideBorders")->isVisible());
  ReleaseFromSite(Dropped);
}

TEST_F(MapHooksWiringTest, TheMapsReadThePostPitCarWindowsSecondRow) {
  Seed("");
  Start({"-offline"});
  TfrmCarTracker* P = Primary();
  ASSERT_NE(P, nullptr);
  ASSERT_TRUE(P->Links.PostPit2Row);
  auto* L = dynamic_cast<TLayoutWidget*>(Main->Windows().Registry.Window("TfrmPostPitCar"));
  auto* Post = L ? dynamic_cast<TfrmPostPitCar*>(L->Widget()) : nullptr;
  ASSERT_NE(Post, nullptr);
  Post->Edit(TPostPitField::PostPit2Car)->setText("CP1");
  Post->Edit(TPostPitField::PostPit2Start)->setText("20.5");
  Post->Edit(TPostPitField::PostPit2Range)->setText("4");
  Post->shpPPS2->SetBrushColor(0x00FF00);
  const std::optional<TfrmCarTracker::TPostPit2Row> Row = P->Links.PostPit2Row();
  ASSERT_TRUE(Row);
  EXPECT_EQ(Row->Car, "CP1");
  EXPECT_EQ(Row->Start, "20.5");
  EXPECT_EQ(Row->Range, "4");
  EXPECT_EQ(Row->Color, 0x00FF00u);
}

}  // namespace
