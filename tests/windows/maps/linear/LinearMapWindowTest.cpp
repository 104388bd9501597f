// The linear map window offscreen: its menu, the command line's "detach",
// the layout swap and the desktop rule, the prompts answered by script,
// settings written and read back, docking by the saved site, clicks on the
// cars (also during a replay), the timer drawing only while shown, and the
// painter's pixels.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QTabWidget>
#include <QTest>

#include "model/ColorSettings.h"
#include "model/CompetitorRecords.h"
#include "model/FeedBuffer.h"
#include "model/LiveCars.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "model/LiveView.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dock.h"
#include "tests/support/RecordedFeed.h"
#include "tests/support/WidgetFixture.h"
#include "windows/maps/linear/LinearMapWindow.h"

namespace {

// Holds four cars numbered 10 to 40, the first of them the team car, and a host widget with three
// dock sites. The window reaches its surroundings through the hooks set in NewWindow, so a test
// steers it by changing Settings, Prompts or the shared lists.
class LinearMapWindowTest : public TWidgetTest {
 protected:
  void SetUp() override {
    TWidgetTest::SetUp();
    // The session lists are global, so they are reset here and again in TearDown to keep one
    // test's cars out of the next.
    ResetSessionModel();
    LiveSession.RunType = "R";
    LiveSession.TrackStatus = "G";
    ViewSession.TimeFactor = 1;
    TrackData.TimeLines.resize(1);
    // Entry 0 is a filler and the cars follow from 1. The value stored is the car's index in
    // LiveCompetitors, counted from 0: entry 1 holds 0 and entry 4 holds 3.
    CombinedOrder.assign(1, TScoreboard());
    for (int I = 1; I <= 4; ++I) {
      TCompetitorInfo C;
      C.Number = C.CarNumber = std::to_string(I * 10);
      C.Status = "Active";
      C.Rank = I + 1;
      C.GapOnTrack = 5000;
      C.LastLineTime = 100000;
      C.TrackPosition = I;
      C.CarColor = 0x00808080;
      LiveCompetitors.push_back(C);
      CombinedOrder.push_back({I - 1, 0});
    }
    // The team car is given both as a record and as an index. The two must name the same car, and
    // the list has to be filled first.
    TeamCarInfo = LiveCompetitors[0];
    TeamCarIndex = 0;
    Host = std::make_unique<QWidget>();
    MasterPages = new QTabWidget(Host.get());
    MainPages = new QTabWidget(Host.get());
    Right = new TPanel(Host.get());
    MasterPages->setObjectName("pgMaster");
    MainPages->setObjectName("pgMain");
    Right->setObjectName("pnlRightSide");
    Host->resize(900, 700);
    auto* Row = new QHBoxLayout(Host.get());
    Row->addWidget(MainPages);
    Row->addWidget(MasterPages);
    Row->addWidget(Right);
    // The right side starts with no width. Docking there widens it through the SetRightSideWidth
    // hook, and undocking must bring it back to 0.
    Right->setFixedWidth(0);
    MasterSite = std::make_unique<TDockSite>(*MasterPages);
    MainSite = std::make_unique<TDockSite>(*MainPages);
    RightSite = std::make_unique<TDockSite>(*Right);
    // The sites are registered in a shared list, so TearDown has to take out the same three before
    // it destroys them.
    for (TDockSite* S : {MasterSite.get(), MainSite.get(), RightSite.get()}) AddDockSite(*S);
  }
  void TearDown() override {
    // The window goes first because it may still sit in a dock site and its hooks use this
    // fixture. The sites follow, and the host last, since it owns the widgets the sites refer to.
    Window.reset();
    for (TDockSite* S : {MasterSite.get(), MainSite.get(), RightSite.get()}) RemoveDockSite(*S);
    MasterSite.reset();
    MainSite.reset();
    RightSite.reset();
    Host.reset();
    ResetSessionModel();
    TWidgetTest::TearDown();
  }
  // Replaces the window of an earlier call, so a reference returned before is no longer valid. The
  // new window is built before the old one is destroyed, and for a moment both exist.
  TfrmLinearMap& NewWindow(QStringList Args = {}) {
    TfrmLinearMap::THooks H;
    H.Prompts = &Prompts;
    // A fixed desktop makes the edge positions the same on any machine's screen.
    H.Desktop = [] { return QRect(0, 0, 1280, 800); };
    H.Arguments = [Args] { return Args; };
    H.Clock = [] { return 45000.5; };
    // A name that is neither of the two known ones falls back to the master pages, which the
    // docking test uses with "frmElsewhere".
    H.Site = [this](const std::string& Site) -> TDockSite* {
      if (Site == "pgMain") return MainSite.get();
      if (Site == "pnlRightSide") return RightSite.get();
      return MasterSite.get();
    };
    H.SetRightSideWidth = [this](int W) { Right->setFixedWidth(W); };
    H.RightSideWidth = [this] { return Right->width(); };
    H.Settings = [this] { return Settings; };
    // Writes into the same Settings that the Settings hook returns, so the window's next read
    // gives the new colour.
    H.SetTeamCarColor = [this](TColor C) { Settings.TeamCarColor = C; };
    H.SettingsFile = [this] { return PathOf("korvane.ini"); };
    Window = std::make_unique<TfrmLinearMap>(H);
    return *Window;
  }
  // Triggers the action as a choice in the menu would, which also toggles a checkable item. A
  // missing item fails the test and leaves this helper, but the calling test goes on.
  static void Click(TfrmLinearMap& W, const std::string& Item) {
    QAction* A = W.Item(Item);
    ASSERT_NE(A, nullptr) << Item;
    A->trigger();
  }

  std::unique_ptr<QWidget> Host;
  QTabWidget* MasterPages = nullptr;
  QTabWidget* MainPages = nullptr;
  TPanel* Right = nullptr;
  std::unique_ptr<TDockSite> MasterSite, MainSite, RightSite;
  TLinearMapSettings Settings;
  std::unique_ptr<TfrmLinearMap> Window;
};

TEST_F(LinearMapWindowTest, AFreshWindow) {
  TfrmLinearMap& W = NewWindow();
  EXPECT_EQ(W.windowTitle(), "Linear Map");
  EXPECT_EQ(W.objectName(), "frmLinearMap");
  // 127 x 336, laid out for the horizontal line.
  EXPECT_EQ(W.size(), QSize(336, 127));
  EXPECT_TRUE(IsToolWindow(W));
  EXPECT_TRUE(W.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(W.tmrRefreshDisplay.isActive());
  EXPECT_EQ(W.tmrRefreshDisplay.interval(), 200);
  EXPECT_EQ(W.Fields.flashrate, 300);
  EXPECT_EQ(W.Fields.bgcolor, 0u);
  EXPECT_EQ(W.Fields.fgcolor, 0x00FFFFFFu);
  for (const char* On : {"mnuHorizontal", "mnuTimeGap", "mnuHalfLap", "mnuStayOnTop", "mnuTicks"})
    EXPECT_TRUE(W.Checked(On)) << On;
  // For a QAction isVisible is the item's own flag, so these checks hold without opening the menu.
  for (const char* Hidden :
       {"mnuUndock", "mnuFast6Colors", "mnuShowOverTake", "mnuTireType", "mnuSectorstoAverageforClosingSpeed"})
    EXPECT_FALSE(W.Item(Hidden)->isVisible()) << Hidden;
  for (const char* Disabled : {"mnuDistanceGap", "mnuFast6Colors", "mnuShowOverTake", "mnuTireType"})
    EXPECT_FALSE(W.Item(Disabled)->isEnabled()) << Disabled;
  EXPECT_EQ(W.Item("mnu1Lap")->toolTip(), "Display ±1 Lap instead of ±1/2 Lap");
  EXPECT_EQ(W.Item("mnuSetCarTransparency")->text(), "Set Car Transparency");
  // Radio groups: choosing one unchecks the other.
  Click(W, "mnu1Lap");
  EXPECT_TRUE(W.Checked("mnu1Lap"));
  EXPECT_FALSE(W.Checked("mnuHalfLap"));
}

TEST_F(LinearMapWindowTest, DetachOnTheCommandLine) {
  struct TCase {
    QStringList Args;
    bool OwnEntry;
  };
  // Of these four lists only "-detach" followed by "2" gives the window its own entry. The plain
  // word does not, whether it comes first or second.
  const TCase Cases[] = {{{}, false}, {{"detach"}, false}, {{"-detach", "2"}, true}, {{"offline", "detach"}, false}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Args.join(' ').toStdString());
    TfrmLinearMap& W = NewWindow(C.Args);
    // windowType gives the type bits alone, so hints such as staying on top do not disturb the
    // comparison.
    EXPECT_EQ(W.windowType() == Qt::Window, C.OwnEntry);
    EXPECT_EQ(IsToolWindow(W), !C.OwnEntry);
    EXPECT_EQ(W.parentWidget(), nullptr);
  }
}

TEST_F(LinearMapWindowTest, LayoutSwapAndTheDesktop) {
  TfrmLinearMap& W = NewWindow();
  W.move(100, 100);
  // The layout swap exchanges width and height, so the sides differ: 400 by 150 becomes 150 by 400
  // and then returns.
  Show(W, 400, 150);
  Click(W, "mnuVertical");
  EXPECT_EQ(W.size(), QSize(150, 400));
  Click(W, "mnuHorizontal");
  EXPECT_EQ(W.size(), QSize(400, 150));
  // A window reaching below the desktop moves up to end at its bottom.
  W.move(100, 700);
  // Called without a menu item, the handler still applies the desktop rule. Here 700 + 150 = 850
  // passes the bottom at 800, so the top moves to 650. Further down 1000 + 400 passes 1280 and the
  // left edge moves to 880.
  W.toggleMenuItem(nullptr);
  EXPECT_EQ(W.y(), 800 - 150);
  W.move(1000, 100);
  W.toggleMenuItem(nullptr);
  EXPECT_EQ(W.x(), 1280 - 400);
  // Borders and staying on top while floating; shown again after the change.
  Click(W, "mnuHideBorders");
  EXPECT_TRUE(W.windowFlags() & Qt::FramelessWindowHint);
  Click(W, "mnuStayOnTop");
  EXPECT_FALSE(W.windowFlags() & Qt::WindowStaysOnTopHint);
  // Qt hides a window when its flags are set, so without a new show the window would vanish after
  // either choice.
  EXPECT_TRUE(W.isVisible());
}

TEST_F(LinearMapWindowTest, PromptsAndTheirAnswers) {
  TfrmLinearMap& W = NewWindow();
  struct TAlphaCase {
    const char* Answer;
    int32_t Alpha;
  };
  // The percentage is turned into 0 to 255: 50 gives 127.5, rounded to 128. "many" is no number
  // and leaves the 255 of the case before it.
  for (const TAlphaCase& C : {TAlphaCase{"50", 128}, TAlphaCase{"100", 255}, TAlphaCase{"many", 255}}) {
    SCOPED_TRACE(C.Answer);
    // The answer has to be queued before the click, because the prompt is asked and answered while
    // the click is still running.
    Prompts.Expect(TPromptAnswer::Input(C.Answer));
    Click(W, "mnuSetCarTransparency");
    EXPECT_EQ(W.Fields.CarAlpha, C.Alpha);
  }
  EXPECT_EQ(Prompts.Asked().back().Caption, "Set Car Transparency");
  EXPECT_EQ(Prompts.Asked().back().Text, "Enter 100% Opaque 25-100");
  // The last prompt offers the current value, turned back from alpha 255 into 100 percent.
  EXPECT_EQ(Prompts.Asked().back().Shown, "100");

  Prompts.Expect({TPromptAnswer::Input("30"), TPromptAnswer::Input("wide")});
  // The first click stores 30. The second is answered with "wide", which keeps 30 and leaves the
  // item checked, although a plain checkable item would have toggled off.
  Click(W, "mnuCustomScale");
  Click(W, "mnuCustomScale");
  EXPECT_DOUBLE_EQ(W.Fields.customscale, 30);
  EXPECT_TRUE(W.Checked("mnuCustomScale"));
  EXPECT_EQ(Prompts.Asked().back().Shown, "30");

  // 0:30 then 0:10: stored the right way round.
  Prompts.Expect({TPromptAnswer::Input("0:30"), TPromptAnswer::Input("0:10"), TPromptAnswer::Input("Window"),
                  TPromptAnswer::ColorChoice(0x0000FF00)});
  // The four answers are used in the order start, end, description and colour. Times are stored in
  // thousandths of a second at factor 1, so 0:10 becomes 10000.
  Click(W, "mnuAddTimeRange");
  ASSERT_EQ(W.Fields.CustomTimeRanges.size(), 1u);
  EXPECT_EQ(W.Fields.CustomTimeRanges[0].StartTime, 10000);
  EXPECT_EQ(W.Fields.CustomTimeRanges[0].EndTime, 30000);
  EXPECT_EQ(W.Fields.CustomTimeRanges[0].Description, "Window");
  EXPECT_EQ(W.Fields.CustomTimeRanges[0].Color, 0x0000FF00u);
  // Cancelled prompts still add a band, at their defaults.
  Prompts.Expect({TPromptAnswer::Cancelled(TPromptKind::InputBox), TPromptAnswer::Cancelled(TPromptKind::InputBox),
                  TPromptAnswer::Cancelled(TPromptKind::InputBox), TPromptAnswer::Cancelled(TPromptKind::Color)});
  Click(W, "mnuAddTimeRange");
  ASSERT_EQ(W.Fields.CustomTimeRanges.size(), 2u);
  EXPECT_EQ(W.Fields.CustomTimeRanges[1].EndTime, 0);
  Click(W, "mnuClearCustomRanges");
  EXPECT_TRUE(W.Fields.CustomTimeRanges.empty());

  // "Pass Around Eligible" once checked asks for the colour and the width.
  Prompts.Expect({TPromptAnswer::ColorChoice(0x00123456), TPromptAnswer::Input("4")});
  // The colour is asked before the width, so the answers must be queued in that order.
  Click(W, "mnuPassAround");
  EXPECT_EQ(PassAroundColor, 0x00123456u);
  EXPECT_EQ(W.Fields.EdgeWidth, 4);
  Click(W, "mnuPassAround");  // unchecked: no questions

  Prompts.Expect(TPromptAnswer::ColorChoice(0x000000FF));
  Click(W, "mnuSetTeamCarColor");
  EXPECT_EQ(Settings.TeamCarColor, 0x000000FFu);
  Prompts.Expect(TPromptAnswer::Cancelled(TPromptKind::Color));
  // A cancelled colour dialog leaves the background as it was.
  Click(W, "mnuSetBackgroundColor");
  EXPECT_EQ(W.Fields.bgcolor, 0u);
}

TEST_F(LinearMapWindowTest, SettingsWrittenAndReadBack) {
  {
    TfrmLinearMap& W = NewWindow();
    // The fields are set directly, which leaves out the prompts and tests the saving alone.
    W.Fields.bgcolor = 0x00202020;
    W.Fields.fgcolor = 0x0000FFFF;
    W.Fields.EdgeWidth = 3;
    W.Fields.CarAlpha = 128;
    W.Fields.SlowThreshold = 2.5;
    W.Fields.clLeader = 0x0000FF00;
    // setChecked changes the mark without sending the triggered signal, unlike Click. Being in a
    // radio group, it also unchecks the horizontal item, which is checked for after loading.
    W.Item("mnuVertical")->setChecked(true);
    W.Item("mnuLeaderOnTop")->setChecked(true);
    W.SaveSettings();
  }
  // A new reader on the same path shows that the values reached the disk. Each default passed
  // below differs from the expected value, so a missing key would fail the check.
  const IniFile Saved(PathOf("korvane.ini"));
  EXPECT_EQ(Saved.ReadInteger("frmLinearMap", "BGColor", 0), 0x00202020);
  EXPECT_EQ(Saved.ReadFloat("frmLinearMap", "SlowThreshold", 0), 2.5);
  EXPECT_FALSE(Saved.ReadBool("frmLinearMap", "Docked", true));
  TfrmLinearMap& W = NewWindow();
  W.LoadSettings();
  EXPECT_EQ(W.Fields.bgcolor, 0x00202020u);
  EXPECT_EQ(W.Fields.fgcolor, 0x0000FFFFu);
  EXPECT_EQ(W.Fields.EdgeWidth, 3);
  EXPECT_EQ(W.Fields.CarAlpha, 128);
  EXPECT_DOUBLE_EQ(W.Fields.SlowThreshold, 2.5);
  EXPECT_EQ(W.Fields.clLeader, 0x0000FF00u);
  EXPECT_TRUE(W.Checked("mnuVertical"));
  EXPECT_FALSE(W.Checked("mnuHorizontal"));
  EXPECT_TRUE(W.Checked("mnuLeaderOnTop"));
  // Keys missing: the defaults of the table.
  IniFile Empty;
  // The window still holds 3, 128 and 2.5 from the first load, so this shows that a missing key
  // sets the default and does not keep the old value.
  W.LoadSettings(Empty);
  EXPECT_EQ(W.Fields.EdgeWidth, 2);
  EXPECT_EQ(W.Fields.CarAlpha, 200);
  EXPECT_DOUBLE_EQ(W.Fields.SlowThreshold, 1.5);
}

TEST_F(LinearMapWindowTest, DockedByTheSavedSite) {
  // A docked widget counts as visible only when its parents are shown, so the host has to be on
  // screen first.
  Show(*Host, 900, 700);
  struct TCase {
    const char* Site;
    QWidget* Expected;
  };
  const TCase Cases[] = {{"pnlRightSide", Right}, {"pgMain", MainPages}, {"frmElsewhere", MasterPages}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Site);
    TfrmLinearMap& W = NewWindow();
    IniFile Ini;
    Ini.LoadFromString(std::string("[frmLinearMap]\nDocked=1\nDockSite=") + C.Site + "\nWidth=180\nHeight=400\n");
    W.LoadSettings(Ini);
    TDockSite* Site = DockSiteOf(W);
    ASSERT_NE(Site, nullptr);
    EXPECT_EQ(Site->Widget(), C.Expected);
    EXPECT_TRUE(W.isVisible());
    EXPECT_TRUE(W.Item("mnuUndock")->isVisible());
    // Only the right side takes its width from the saved one. The parent is compared here alone
    // because a tab widget puts its pages into an inner stack, which becomes their parent.
    if (C.Expected == Right) {
      EXPECT_EQ(Right->width(), 180);
      EXPECT_EQ(W.parentWidget(), Right);
    }
    IniFile Out;
    // The name written is that of the site really used: the window loaded with "frmElsewhere" is
    // saved as docked in "pgMaster".
    W.SaveSettings(Out);
    EXPECT_TRUE(Out.ReadBool("frmLinearMap", "Docked", false));
    EXPECT_EQ(Out.ReadString("frmLinearMap", "DockSite", ""), C.Expected->objectName().toStdString());
    // Undocking makes it a window of its own again, hides the item and gives back the right side's
    // width.
    Click(W, "mnuUndock");
    EXPECT_TRUE(W.isWindow());
    EXPECT_FALSE(W.Item("mnuUndock")->isVisible());
    EXPECT_EQ(Right->width(), 0);
  }
}

TEST_F(LinearMapWindowTest, ClicksNameTheZonesOwnCar) {
  TfrmLinearMap& W = NewWindow();
  Show(W, 600, 160);
  // The scene must be built first, since the click positions are taken from the cars drawn in it.
  W.RefreshDisplay();
  ASSERT_TRUE(W.Scene().Drawn);
  const TSceneCar& Car = W.Scene().Cars.back();
  // The right button on a car shows no message, so the left click after it must account for the
  // only one.
  W.imgGapMapMouseDown(Qt::RightButton, Car.X, Car.Y);
  EXPECT_TRUE(Prompts.Messages().empty());
  QTest::mouseClick(W.imgGapMap, Qt::LeftButton, {}, QPoint(Car.X, Car.Y));
  ASSERT_EQ(Prompts.Messages().size(), 1u);
  EXPECT_EQ(Prompts.Messages()[0], "Hit Car " + Car.Number);

  // During a replay the view's lists differ from the live ones: the click
  // still names the car drawn there.
  ArrayOfCompetitors Replay(LiveCompetitors.rbegin(), LiveCompetitors.rend());
  {
    // The view pointer is switched under the feed lock, and the block ends before the refresh so
    // the lock is not held while drawing.
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    ViewCompetitors = &Replay;
  }
  W.RefreshDisplay();
  const TSceneCar& Drawn = W.Scene().Cars.front();
  Prompts.Clear();
  W.imgGapMapMouseDown(Qt::LeftButton, Drawn.X, Drawn.Y);
  ASSERT_EQ(Prompts.Messages().size(), 1u);
  EXPECT_EQ(Prompts.Messages()[0], "Hit Car " + Drawn.Number);
  // The reversed list gives each index another car, for example index 0 is 40 here and 10 in the
  // live list. A lookup in the live list would therefore name the wrong car.
  EXPECT_NE(Drawn.Number, LiveCompetitors[static_cast<size_t>(Drawn.CompetitorIndex)].Number);
  // The pointer must go back before the test ends, because Replay is a local and the global
  // pointer would outlive it.
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  ViewCompetitors = &LiveCompetitors;
}

TEST_F(LinearMapWindowTest, TheTimerDrawsOnlyWhileShown) {
  TfrmLinearMap& W = NewWindow();
  // Sends the timer's signal by name, so the test need not wait for the 200 ms interval. The
  // direct connection type makes the call finish before the next line.
  QMetaObject::invokeMethod(&W.tmrRefreshDisplay, "timeout", Qt::DirectConnection);
  EXPECT_FALSE(W.Scene().Drawn);
  EXPECT_EQ(W.windowTitle(), "Linear Map");
  Show(W, 600, 160);
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    // One car's gap is changed from 5000 to 7000 between the two ticks, so finding 7000 in its hit
    // zone shows that the second tick read the current data.
    LiveCompetitors[1].GapOnTrack = 7000;
  }
  QMetaObject::invokeMethod(&W.tmrRefreshDisplay, "timeout", Qt::DirectConnection);
  EXPECT_TRUE(W.Scene().Drawn);
  EXPECT_EQ(W.windowTitle(), "Linear Map - Car 10");
  EXPECT_DOUBLE_EQ(W.HitZones[1].Gap2Us, 7000);
  EXPECT_EQ(W.Picture().size(), W.imgGapMap->size());
}

TEST(LinearMapPainterTest, PixelsOfTheScene) {
  // This test has no widget fixture, and drawing text with a QFont needs a running application
  // object.
  EnsureWidgetApp();
  TLinearMapScene S;
  S.Drawn = true;
  S.Width = 200;
  S.Height = 100;
  S.Background = 0;
  // Colours keep red in the lowest byte, so 0x000000FF is read back below as QColor(255, 0, 0).
  S.Bands.push_back({{0, 0, 49, 99}, 0x000000FF, 255});
  TSceneCar C;
  C.X = 120;
  C.Y = 50;
  C.Polygon = LinearMapBox(120, 50, 10, 10);
  C.Fill = 0x00FF0000;  // blue
  C.Outline = 0x00FFFFFF;
  C.Ring = true;
  S.Cars.push_back(C);
  QImage Image;
  TLinearMapPaintCache Cache;
  // The image starts out null, and the painter gives it the scene's size and the format checked
  // below.
  PaintLinearMapScene(S, QFont("DejaVu Sans", 8), 4, Image, Cache);
  ASSERT_EQ(Image.size(), QSize(200, 100));
  EXPECT_EQ(Image.format(), QImage::Format_ARGB32_Premultiplied);
  EXPECT_EQ(Image.pixelColor(10, 10), QColor(255, 0, 0));       // the band
  EXPECT_EQ(Image.pixelColor(180, 10), QColor(0, 0, 0));        // background
  EXPECT_EQ(Image.pixelColor(120, 50), QColor(0, 0, 255));      // the car's fill
  EXPECT_EQ(Image.pixelColor(120, 39), QColor(255, 255, 255));  // its ring, outside the box
  // constBits does not make QImage copy its data, so an equal address after the second call means
  // the buffer was reused and not allocated anew.
  const uchar* Before = Image.constBits();
  PaintLinearMapScene(S, QFont("DejaVu Sans", 8), 4, Image, Cache);
  EXPECT_EQ(Image.constBits(), Before);  // the same image again
}

}  // namespace
