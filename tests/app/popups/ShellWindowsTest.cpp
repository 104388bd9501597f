// The window management of the main window on real windows offscreen: a
// small main window with the dock sites, registered tool windows and the
// PopUps, Windows and Layout menus.
#include "app/popups/ShellWindows.h"

#include <QAction>
#include <QActionGroup>
#include <QDesktopServices>
#include <QUrl>
#include <QPointer>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <stdexcept>

#include "windows/results/core/ResultText.h"
#include "windows/frame/host/LayoutWidget.h"
#include "app/popups/PopUps.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/Dock.h"
#include "platform/ui/StringGrid.h"
#include "tests/app/layout/FakeWindows.h"
#include "tests/support/WidgetFixture.h"
#include "windows/frame/host/services/TimeCards.h"
#include "windows/frame/host/core/ServicePool.h"
#include "windows/frame/host/services/Scoreboards.h"

namespace {

// A minimal dockable window: a narrow label serves as the grip by which it is dragged, and empty
// space fills the rest. Object name and caption differ, so a test can tell which of the two is
// used.
struct TTool : QWidget {
  explicit TTool(const QString& Name) {
    setObjectName(Name);
    setWindowTitle(Name + " caption");
    auto* L = new QVBoxLayout(this);
    Grip = new QLabel("grip", this);
    Grip->setFixedHeight(12);
    L->addWidget(Grip);
    L->addStretch();
    MakeToolWindow(*this);
    SetDockGrip(*this, *Grip);
    resize(200, 150);
  }
  QLabel* Grip;
};

// Puts a small main window together by hand and passes it to TShellWindows as pointers and
// callbacks. The callbacks store what they are told in members such as Lines, RunType and Applied,
// where the tests read it. Tools owns the tool windows; the registry only points to their layout
// widgets.
class ShellWindowsTest : public TWidgetTest {
 protected:
  void SetUp() override {
    TWidgetTest::SetUp();
    Main = std::make_unique<QMainWindow>();
    Main->setObjectName("frmMain");
    pgMaster = new QTabWidget(Main.get());
    pgMaster->setObjectName("pgMaster");
    tabDefault = new QWidget;
    pgMaster->addTab(tabDefault, "Main");
    auto* L = new QHBoxLayout(tabDefault);
    pgMain = new QTabWidget(tabDefault);
    pgMain->setObjectName("pgMain");
    pgMain->addTab(new QWidget, "Live Sections");
    pnlRightSide = new QWidget(tabDefault);
    pnlRightSide->setObjectName("pnlRightSide");
    // The panel starts with no width, so a docked map shows as growth and an undocked one as a
    // return to 0.
    pnlRightSide->setFixedWidth(0);
    L->addWidget(pgMain);
    L->addWidget(pnlRightSide);
    Main->setCentralWidget(pgMaster);
    Results = new TStringGrid(Main.get());
    Results->SetColCount(14);
    Timer = new QTimer(Main.get());
    QMenu* Layout = Main->menuBar()->addMenu("Layout");
    for (const char* N : {"mnuDisableDocking", "mnuRaceOval", "mnuRaceRoad", "mnuPracticeOval", "mnuPracticeRoad",
                          "mnuQualifyingOval", "mnuQualifyingRoad", "mnuLoadTemplate", "mnuSaveTemplate",
                          "mnuLaunchMaps", "mnuLaunchLogfiles", "mnuLaunchDocumentation", "mnuHideInactive",
                          "mnuConfiguration", "mnuTrackEditor", "mnuQuickPrint", "mnuPrintSetup", "mnuExcelExport"}) {
      QAction* A = Layout->addAction(N);
      A->setObjectName(N);
      // trigger() flips a checkable item before its handler runs. The save item and the web links,
      // found by their common start, carry no state to flip.
      A->setCheckable(std::string(N) != "mnuSaveTemplate" && std::string(N).rfind("mnuLaunch", 0) != 0);
      Items[N] = A;
    }
    auto* Group = new QActionGroup(Main.get());
    // A QActionGroup is exclusive by default, so checking one template item unchecks the one
    // before.
    for (const TTemplateItem& T : TemplateItems()) Group->addAction(Items[T.Name]);
    // Checked means locked: each test starts with docking switched off and calls Unlock() where it
    // needs it.
    Items["mnuDisableDocking"]->setChecked(true);

    TShellWindowsSetup S;
    S.Main = Main.get();
    S.MenuBar = Main->menuBar();
    S.pgMaster = pgMaster;
    S.tabDefault = tabDefault;
    S.pgMain = pgMain;
    S.pnlRightSide = pnlRightSide;
    S.sgdSessionResults = Results;
    S.tmrDisplay = Timer;
    S.Prompts = &Prompts;
    S.SettingsBase = [this] { return PathOf("korvane"); };
    S.ExecutablePath = [this] { return PathOf("bin/korvane"); };
    S.DataFolder = [this] { return DataDir + "/"; };
    // Asks count() first, because operator[] on the map would add an empty entry for an unknown
    // name.
    S.Item = [this](const std::string& N) { return Items.count(N) ? Items[N] : nullptr; };
    S.Announce = [this](const std::string& Line) { Lines.push_back(Line); };
    S.SetRunType = [this](const std::string& R) { RunType = R; };
    // Once set, it stays true: a later call with false does not wipe out an earlier one with true.
    S.SetLapsToGoCaption = [this](bool FromApplication) { DefaultColumns = DefaultColumns || FromApplication; };
    S.TemplateValues = [this] { return Values; };
    S.ApplyTemplateValues = [this](const TTemplateSettings& V, bool MainFile) {
      Applied = V;
      AppliedFromMain = MainFile;
    };
    S.RegistryMapPath = [this] { return DataDir + "/RegistryMaps"; };
    S.SaveCarColors = [this] { ++CarColorSaves; };
    S.WebSite = [] { return std::string("https://site.test"); };
    W = std::make_unique<TShellWindows>(std::move(S));
    Main->move(0, 0);
    Show(*Main, 900, 600);
  }
  // A docked tool is the child of a page, and a Qt parent deletes its children. Without the
  // detaching below, such a tool would be freed by its page and again by Tools.
  void TearDown() override {
    // The tools are the test's: out of the host and the sites before those go.
    for (auto& T : Tools)
      if (!T->isWindow()) T->setParent(nullptr);
    // The shell goes first, since its registry points to the tools and it works on widgets of the
    // main window.
    W.reset();
    Tools.clear();
    Main.reset();
    TWidgetTest::TearDown();
  }

  // A registered tool window of a class, shown floating.
  TTool& Tool(const std::string& Class, const char* Name, bool Visible = true) {
    Tools.push_back(std::make_unique<TTool>(Name));
    TTool& T = *Tools.back();
    // Right of the main window, which is 900 wide at x 0. The tool is already in the list, so the
    // first one lands at y 100, the second at y 160.
    T.move(950, 40 + 60 * static_cast<int>(Tools.size()));
    if (Visible) Show(T, 200, 150);
    // Done for hidden tools as well: a window asked for with Visible false can still be found and
    // shown by its command.
    W->Registry.SetWindow(Class, &LayoutWidgetOf(T));
    return T;
  }
  void Unlock() {
    // setChecked does not run the menu handler, so the shell is told separately on the next line.
    // The two must agree.
    Items["mnuDisableDocking"]->setChecked(false);
    W->SetDockingAllowed(true);
  }
  QAction* PopUp(const std::string& Name) { return W->PopUpsMenu.Item(Name); }

  std::unique_ptr<QMainWindow> Main;
  QTabWidget* pgMaster = nullptr;
  QWidget* tabDefault = nullptr;
  QTabWidget* pgMain = nullptr;
  QWidget* pnlRightSide = nullptr;
  TStringGrid* Results = nullptr;
  QTimer* Timer = nullptr;
  std::map<std::string, QAction*> Items;
  std::vector<std::string> Lines;
  std::string RunType = "-";
  bool DefaultColumns = false;
  // Values is what the shell gets when it asks for the current settings; Applied is what it hands
  // back after a load.
  TTemplateSettings Values, Applied;
  bool AppliedFromMain = false;
  int CarColorSaves = 0;
  std::unique_ptr<TShellWindows> W;
  // Held by pointer, so a reference returned by Tool() stays valid when more tools are added.
  std::vector<std::unique_ptr<TTool>> Tools;
};

}  // namespace

TEST_F(ShellWindowsTest, ToggleHidesOnlyFloatingWindowsAndBringsDockedOnesUp) {
  TTool& Split = Tool("TF1", "F1");
  PopUp("mnuFastestSplits")->trigger();
  EXPECT_FALSE(Split.isVisible());
  PopUp("mnuFastestSplits")->trigger();
  EXPECT_TRUE(Split.isVisible());

  // Docked in the host (hidden) behind another page: its tab comes up and the host shows.
  Unlock();
  TfrmDockHost& Host = W->EnsureDockHost();
  TTool& Other = Tool("TF2", "F2");
  ASSERT_TRUE(DockWindow(Split, Host.Site()));
  // Docked second, which puts the page of F1 behind this one; bringing F1 up is then a visible
  // change.
  ASSERT_TRUE(DockWindow(Other, Host.Site()));
  Host.hide();
  PopUp("mnuFastestSplits")->trigger();
  EXPECT_TRUE(Host.isVisible());
  EXPECT_TRUE(Split.isVisible());
  // The pages of the host are sheets around the tools, so the current page is compared with the
  // sheet and not with the tool.
  EXPECT_EQ(Host.pgPageControl->currentWidget(), DockSheetOf(Split));

  // A minimised floating window is restored, not hidden.
  TTool& Laps = Tool("TF3", "F3");
  Laps.showMinimized();
  // Lets Qt deliver the change of window state before the toggle looks at it.
  QApplication::processEvents();
  PopUp("mnuLapTimes")->trigger();
  EXPECT_TRUE(Laps.isVisible());
  EXPECT_FALSE(Laps.isMinimized());
}

TEST_F(ShellWindowsTest, LinearMapInTheRightPanel) {
  TTool& Linear = Tool("TfrmLinearMap", "frmLinearMap");
  TTool& Other = Tool("TF1", "F1");
  Unlock();
  // Refused although docking is unlocked: the right panel does not take this window.
  EXPECT_FALSE(DockWindow(Other, W->RightSite()));
  ASSERT_TRUE(DockWindow(Linear, W->RightSite()));
  const int Width = pnlRightSide->width();
  EXPECT_GT(Width, 0);
  // Unlike the docked window in the test above, the linear map in this panel is hidden by its own
  // command. The panel keeps its width meanwhile, and only undocking brings it back to 0.
  PopUp("mnuLinearMap")->trigger();
  EXPECT_FALSE(Linear.isVisible());
  EXPECT_EQ(pnlRightSide->width(), Width);
  PopUp("mnuLinearMap")->trigger();
  EXPECT_TRUE(Linear.isVisible());
  ASSERT_TRUE(UndockWindow(Linear));
  EXPECT_EQ(pnlRightSide->width(), 0);
}

TEST_F(ShellWindowsTest, MasterSiteShowsTheMainTabBesideDockedWindows) {
  TTool& A = Tool("TF1", "F1");
  EXPECT_FALSE(DockWindow(A, W->MasterSite()));  // docking locked
  Unlock();
  // With the main page alone there is nothing to choose, so the tab bar is hidden.
  EXPECT_FALSE(pgMaster->tabBar()->isVisible());
  ASSERT_TRUE(DockWindow(A, W->MasterSite()));
  EXPECT_TRUE(pgMaster->tabBar()->isVisible());
  // Page 0 is the main tab; the docked window becomes page 1 and comes to the front.
  EXPECT_EQ(pgMaster->currentIndex(), 1);
  ASSERT_TRUE(UndockWindow(A));
  EXPECT_EQ(pgMaster->currentIndex(), 0);
  EXPECT_EQ(pgMaster->count(), 1);
  EXPECT_FALSE(pgMaster->tabBar()->isVisible());
}

TEST_F(ShellWindowsTest, DockHostWhileLockedAndUnlocked) {
  Unlock();
  TTool& A = Tool("TF1", "F1");
  TTool& B = Tool("TF2", "F2");
  // A drop on a floating tool window gathers both in the host.
  QTest::mousePress(A.Grip, Qt::LeftButton, {}, {5, 5});
  // A point well inside the second window, in screen coordinates, because the mouse events go to
  // the grip of the first.
  const QPoint Target = B.mapToGlobal(QPoint(100, 100));
  // A short move from (5, 5) to (40, 40) starts the drag before the pointer goes on to the target.
  QTest::mouseMove(A.Grip, A.Grip->mapFromGlobal(A.Grip->mapToGlobal(QPoint(40, 40))));
  // The target is converted anew for each event, since the grip may have moved with the window
  // being dragged.
  QTest::mouseMove(A.Grip, A.Grip->mapFromGlobal(Target));
  QTest::mouseRelease(A.Grip, Qt::LeftButton, {}, A.Grip->mapFromGlobal(Target));
  ASSERT_NE(W->DockHost(), nullptr);
  TfrmDockHost& Host = *W->DockHost();
  EXPECT_TRUE(Host.isVisible());
  EXPECT_EQ(Host.pgPageControl->count(), 2);
  EXPECT_EQ(Host.windowTitle(), "Korvane");

  Items["mnuDisableDocking"]->setChecked(true);
  W->SetDockingAllowed(false);
  TTool& C = Tool("TF3", "F3");
  // The lock works both ways: nothing can be docked and nothing pulled out, while the host itself
  // stays open.
  EXPECT_FALSE(DockWindow(C, Host.Site()));
  EXPECT_FALSE(UndockWindow(A));
  EXPECT_TRUE(Host.isVisible());

  Unlock();
  ASSERT_TRUE(UndockWindow(A));
  // Pending events are run before each look at the host, so a hide that arrives by event would be
  // noticed here too.
  QApplication::processEvents();
  EXPECT_TRUE(Host.isVisible());
  ASSERT_TRUE(UndockWindow(B));  // the last page
  QApplication::processEvents();
  EXPECT_FALSE(Host.isVisible());
}

TEST_F(ShellWindowsTest, UndockAllAndCloseAllOnRealWindows) {
  Unlock();
  std::vector<std::unique_ptr<TTool>> Boards;
  W->Registry.SetFactory(TWindowList::Scoreboards, [&Boards](int32_t) -> ILayoutWindow* {
    // The test owns the boards and the registry receives only the layout widget, hence the
    // clean-up at the end.
    Boards.push_back(std::make_unique<TTool>("F7"));
    return &LayoutWidgetOf(*Boards.back());
  });
  PopUp("mnuScoreboard")->trigger();
  PopUp("mnuScoreboard")->trigger();
  ASSERT_EQ(Boards.size(), 2u);
  // Created as "F7" and renamed by the shell with its slot number.
  EXPECT_EQ(Boards[1]->objectName(), "F7_1");
  TTool& Map = Tool("PrimaryTrackMap", "frmCarTracker");
  TTool& Split = Tool("TF1", "F1");
  ASSERT_TRUE(DockWindow(*Boards[0], W->MainSite()));
  ASSERT_TRUE(DockWindow(Map, W->MasterSite()));
  ASSERT_TRUE(DockWindow(Split, W->MainSite()));
  PopUp("mnuUndockAll")->trigger();
  EXPECT_TRUE(Boards[0]->isWindow());
  EXPECT_TRUE(Split.isWindow());
  // The primary track map is left where it is, although it is docked like the other two.
  EXPECT_FALSE(Map.isWindow());

  // Docked again, so that closing all popups meets a docked window that has to survive.
  ASSERT_TRUE(DockWindow(Split, W->MainSite()));
  PopUp("mnuCloseAllPopups")->trigger();
  EXPECT_TRUE(W->Registry.List(TWindowList::Scoreboards).empty());
  EXPECT_FALSE(Split.isHidden());  // not closed (its page lies behind the map's)
  EXPECT_FALSE(Split.isWindow());
  // The closed boards wait for deferred deletion. No event loop runs here, so those events are
  // sent by hand.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // The objects are gone by now; release() keeps the unique_ptrs from deleting them a second time.
  for (auto& B : Boards) B.release();  // freed by the event loop
}

TEST_F(ShellWindowsTest, WindowsMenuListsFloatingWindowsTheSameEachTime) {
  Tool("TF1", "frmLapTimes");
  Tool("TF2", "F2");
  // Rebuilds the menu and then reads it, so two calls in a row show whether entries pile up or
  // change places.
  auto Captions = [this] {
    W->updateWindowsList();
    std::vector<std::string> C;
    for (QAction* A : W->mnuWindows->actions()) C.push_back(A->text().toStdString());
    return C;
  };
  const std::vector<std::string> First = Captions();
  EXPECT_EQ(First.front(), "Reset");
  // The entry is the object name without its "frm", not the window's caption.
  EXPECT_NE(std::find(First.begin(), First.end(), "LapTimes"), First.end());
  EXPECT_NE(std::find(First.begin(), First.end(), "F2"), First.end());
  EXPECT_EQ(Captions(), First);
  // An "&" in the text, as menus use it to mark a shortcut key, does not get in the way of finding
  // the window.
  EXPECT_EQ(SelectWindow("&LapTimes"), Tools[0].get());
}

TEST_F(ShellWindowsTest, OpenersForBestMapsAndClocks) {
  std::vector<std::unique_ptr<TTool>> Made;
  std::vector<std::unique_ptr<TFakeMapControls>> Controls;
  W->NewTrackMap = [&]() -> ILayoutWindow* {
    Made.push_back(std::make_unique<TTool>("frmCarTracker"));
    Controls.push_back(std::make_unique<TFakeMapControls>());
    TLayoutWidget& L = LayoutWidgetOf(*Made.back());
    // Only a pointer: the controls belong to the test, and the window reaches its map functions
    // through them.
    L.Map = Controls.back().get();
    return &L;
  };
  W->TeamCarText = [] { return std::string("7 Ann Lee"); };
  PopUp("mnuBestLapMap")->trigger();
  ASSERT_EQ(Made.size(), 1u);
  EXPECT_TRUE(Made[0]->isVisible());
  EXPECT_EQ(Made[0]->objectName(), "BestLap");
  // Put together from the kind of map and the text that TeamCarText returns.
  EXPECT_EQ(Controls[0]->Caption, "Best Lap Map - Car #7 Ann Lee");
  // The second click hides the existing map; the factory is not called again.
  PopUp("mnuBestLapMap")->trigger();
  EXPECT_FALSE(Made[0]->isVisible());
  EXPECT_EQ(Made.size(), 1u);

  {
    IniFile Ini(PathOf("korvane.ini"));
    // Only the second clock gets a section of its own. The first finds no Clock_0 and is loaded
    // from the common "Clock" section.
    Ini.WriteString("Clock_1", "Value", "own");
    ASSERT_TRUE(Ini.UpdateFile());
  }
  struct TClock : TLayoutWidget {
    using TLayoutWidget::TLayoutWidget;
  };
  std::vector<std::unique_ptr<TTool>> Clocks;
  std::vector<std::string> Sections;
  W->Registry.SetFactory(TWindowList::Clocks, [&](int32_t) -> ILayoutWindow* {
    Clocks.push_back(std::make_unique<TTool>("frmCustomWindow"));
    TLayoutWidget& L = LayoutWidgetOf(*Clocks.back());
    L.Load = [&Sections](const IniFile&, const std::string& S, const std::string&) { Sections.push_back(S); };
    return &L;
  });
  PopUp("mnuAddCustom")->trigger();
  PopUp("mnuAddCustom")->trigger();
  ASSERT_EQ(Clocks.size(), 2u);
  // The slot number is kept on the widget as a dynamic property.
  EXPECT_EQ(Clocks[0]->property("Tag").toInt(), 0);
  EXPECT_EQ(Clocks[1]->property("Tag").toInt(), 1);
  EXPECT_EQ(Sections, (std::vector<std::string>{"Clock", "Clock_1"}));

  // Clocks follow the map only while the display timer runs.
  Tool("PrimaryTrackMap", "frmCarTracker", false);
  int Moved = 0;
  W->PrimaryMapInMain = [] { return true; };
  W->MoveWithTrackMap = [&Moved](ILayoutWindow&) { ++Moved; };
  Main->move(30, 30);
  QApplication::processEvents();
  EXPECT_EQ(Moved, 0);
  // The interval is 100 seconds: the timer only has to be active, it need not fire during the
  // test.
  Timer->start(100000);
  Main->move(60, 60);
  QApplication::processEvents();
  // One move of the main window gives one call for each of the two clocks; the move made before
  // the timer ran gave none.
  EXPECT_EQ(Moved, 2);
  // A primary map shown in its own window: the clocks stay.
  TFakeMapControls PrimaryControls;
  PrimaryControls.OwnImage = true;
  LayoutWidgetOf(*Tools.back()).Map = &PrimaryControls;
  Main->move(90, 90);
  QApplication::processEvents();
  EXPECT_EQ(Moved, 2);
  PrimaryControls.OwnImage = false;
  Main->move(120, 120);
  QApplication::processEvents();
  EXPECT_EQ(Moved, 4);
  // Every visible clock is raised after a click on the map.
  W->BringCustomWindowsToFront();
  // The controls are a local of this test while the tool lives on until TearDown, so the pointer
  // is taken back.
  LayoutWidgetOf(*Tools.back()).Map = nullptr;
}

TEST_F(ShellWindowsTest, TemplateItemsFilesAndRunType) {
  TTool& Split = Tool("TF1", "F1", false);
  {
    IniFile T(PathOf("korvane_RaceRoad.ini"));
    T.WriteBool("F1", "Visible", true);
    T.WriteString("SessionResults", "ColumnTitle_0", "Pos");
    T.WriteInteger("SessionResults", "ColumnWidth_0", 33);
    ASSERT_TRUE(T.UpdateFile());
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the template is loaded.
    std::ofstream(PathOf("Points.txt")) << "[Points]\nP1=9\nP2=6\n";
  }
  // A click checks the item first: the run type follows it.
  Items["mnuRaceRoad"]->trigger();
  EXPECT_EQ(RunType, "R");
  EXPECT_TRUE(Split.isVisible());
  // The fixture starts with 14 columns. The load leaves 5, although the template names only the
  // first.
  EXPECT_EQ(Results->ColCount(), 5);
  EXPECT_EQ(Results->Cell(0, 0), "Pos");
  // The index is the position, so entry 0 is a filler: P1=9 and P2=6 become {0, 9, 6}.
  EXPECT_EQ(PositionPoints, (std::vector<int32_t>{0, 9, 6}));
  EXPECT_EQ(Lines.back(), "Template " + PathOf("korvane_RaceRoad.ini") + " loaded.");

  // The feed dispatch with an unchecked item: loaded and checked, the run type left alone.
  RunType = "-";
  W->LoadTemplate("mnuPracticeRoad");
  EXPECT_EQ(RunType, "-");
  EXPECT_TRUE(Items["mnuPracticeRoad"]->isChecked());
  EXPECT_FALSE(Items["mnuRaceRoad"]->isChecked());
  // Its file is missing: the main settings file is the layout.
  EXPECT_EQ(Lines.back(), "Template " + PathOf("korvane.ini") + " loaded.");
  EXPECT_TRUE(DefaultColumns);
  // Nothing in this test has asked for F1 in the main settings file, so the load hides it again.
  EXPECT_FALSE(Split.isVisible());

  // No item checked: "Save" proposes and writes the main settings file.
  Items["mnuPracticeRoad"]->setChecked(false);
  Split.show();
  // The answer has to be queued before the click, because the dialog is asked for while the
  // command runs.
  Prompts.Expect(TPromptAnswer::SaveFile(PathOf("korvane.ini")));
  Items["mnuSaveTemplate"]->trigger();
  const IniFile Back(PathOf("korvane.ini"));
  EXPECT_TRUE(Back.ReadBool("F1", "Visible", false));
  // The title came from the race template and is still in the grid, so the save carries it into
  // this file.
  EXPECT_EQ(Back.ReadString("SessionResults", "ColumnTitle_0", ""), "Pos");
}

TEST_F(ShellWindowsTest, TemplateValuesBesidesTheWindows) {
  {
    // This local hides the fixture's Main inside the block; here it is an ini file and not the
    // window.
    IniFile Main(PathOf("korvane.ini"));
    Main.WriteInteger("Colors", "TeamCar", 5);
    Main.WriteInteger("Layout", "RowsToShade", 0);
    Main.WriteString("TrackMap", "Path", DataDir + "/NoSuchFolder");
    Main.WriteInteger("PitStops", "Digits", 2);
    ASSERT_TRUE(Main.UpdateFile());
    IniFile Race(PathOf("korvane_RaceRoad.ini"));
    Race.WriteInteger("Colors", "TeamCar", 9);
    Race.WriteInteger("Layout", "RowsToShade", 0);
    Race.WriteInteger("PitStops", "Digits", 3);
    ASSERT_TRUE(Race.UpdateFile());
  }
  // The current settings. They differ from both files, so each check shows where a value came
  // from.
  Values.TeamCarColor = 1;
  Values.RowsToShade = 4;
  // The main settings file as the layout: its colours and limits too.
  W->LoadTemplate("");
  EXPECT_TRUE(AppliedFromMain);
  EXPECT_EQ(Applied.TeamCarColor, 5u);
  // A 0 in the file is raised to 1, the lowest number of rows accepted.
  EXPECT_EQ(Applied.RowsToShade, 1);
  EXPECT_EQ(Applied.PitStopsDigits, 2);
  // The folder named in the file does not exist, so the path from RegistryMapPath is used, with a
  // slash added.
  EXPECT_EQ(Applied.MapsFolder, DataDir + "/RegistryMaps/");
  // A template item: only what every template sets.
  Items["mnuRaceRoad"]->trigger();
  EXPECT_FALSE(AppliedFromMain);
  // The race file says 9 for the colour and 0 for the rows, yet the current 1 and 4 stay. Only the
  // digits, 3 instead of 2, are taken from it.
  EXPECT_EQ(Applied.TeamCarColor, 1u);
  EXPECT_EQ(Applied.RowsToShade, 4);
  EXPECT_EQ(Applied.PitStopsDigits, 3);

  // A save into the checked item's file, without asking.
  Values.TeamCarColor = 0x42;
  Values.QRankLap = 7;
  // A second page, so that the stored tab index is 1 and cannot be mistaken for a default of 0.
  pgMain->addTab(new QWidget, "Second");
  pgMain->setCurrentIndex(1);
  W->SaveTemplate("mnuRaceRoad");
  const IniFile Back(PathOf("korvane_RaceRoad.ini"));
  EXPECT_EQ(Back.ReadInteger("Colors", "TeamCar", 0), 0x42);
  EXPECT_EQ(Back.ReadInteger("QRank", "Lap", 0), 7);
  EXPECT_EQ(Back.ReadInteger("Layout", "MainPageTabIndex", 0), 1);
  EXPECT_FALSE(Back.ValueExists("Application", "FontName"));  // fonts at shut-down only
  // Saving a template also stores the car colours, once per save.
  EXPECT_EQ(CarColorSaves, 1);
  EXPECT_EQ(Lines.back(), "Template " + PathOf("korvane_RaceRoad.ini") + " saved.");
}

TEST_F(ShellWindowsTest, ATemplateLoadStopsTheTimersOfTheWindowsItFrees) {
  struct TTicking : TTool {
    TTicking() : TTool("F7") {
      Timer = new QTimer(this);
      // With an interval of 0 the timer fires whenever the event loop has nothing else to do, so a
      // timer left running would soon tick again.
      Timer->setInterval(0);
      connect(Timer, &QTimer::timeout, this, [this] { ++Ticks; });
      Timer->start();
    }
    QTimer* Timer;
    int Ticks = 0;
  };
  // Turns null by itself when the window is destroyed, which lets the test tell a waiting deletion
  // from a finished one.
  QPointer<TTicking> Board;
  W->Registry.SetFactory(TWindowList::Scoreboards, [&Board](int32_t) -> ILayoutWindow* {
    Board = new TTicking;  // freed by the template load
    return &LayoutWidgetOf(*Board);
  });
  PopUp("mnuScoreboard")->trigger();
  ASSERT_TRUE(Board);
  QApplication::processEvents();
  // Proves that the timer did run before, or the check after the load would mean nothing.
  ASSERT_GT(Board->Ticks, 0);
  W->LoadTemplate("mnuRaceRoad");
  // Still there until the event loop frees it, but its timer no longer runs.
  ASSERT_TRUE(Board);
  EXPECT_FALSE(Board->Timer->isActive());
  EXPECT_FALSE(Board->isVisible());
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(Board);
  EXPECT_TRUE(W->Registry.List(TWindowList::Scoreboards).empty());
}

namespace {

// A time card that is visible, live and never busy, so a display pass has no reason to skip it.
// Only Rebuild does anything: it counts, and it lets a test change the queue in the middle of the
// work.
struct TTimeCard : TQuietWindow<ITimeCardWindow> {
  explicit TTimeCard(std::vector<std::string> C) : Cars(std::move(C)) {}
  std::string Name() const override { return "frmTimeCard"; }
  bool Visible() const override { return true; }
  bool Rebuilding() const override { return false; }
  std::vector<std::string> CarNumbers() const override { return Cars; }
  bool LiveUpdate() const override { return true; }
  void SetLiveUpdate(bool) override {}
  bool ShowAllCars() const override { return false; }
  void RefreshTimeCard() override {}
  void Rebuild() override {
    ++Rebuilds;
    if (OnRebuild) OnRebuild();
  }
  void Compare2Laps() override {}
  std::vector<std::string> Cars;
  int Rebuilds = 0;
  std::function<void()> OnRebuild;
};

}  // namespace

TEST_F(ShellWindowsTest, TimeCardsTakeThePendingCarsOneAtATime) {
  std::vector<std::string> Pending = {"7", "12"};
  std::recursive_mutex Lock;
  W->PendingTimeCards = [&Pending]() -> std::vector<std::string>& { return Pending; };
  // The lock is handed over by value, so the queue stays locked for as long as the caller keeps
  // the returned object.
  W->LockPending = [&Lock] { return std::unique_lock<std::recursive_mutex>(Lock); };
  TTimeCard Card({"12", "7"});
  // The feed queues one more car while the card rebuilds.
  Card.OnRebuild = [&Pending] { Pending.push_back("3"); };
  W->Registry.List(TWindowList::TimeCards).push_back(&Card);
  W->DisplayTimeCard(TTimeCardSender::Display);
  EXPECT_EQ(Card.Rebuilds, 1);
  // 7 was taken before the rebuild, and the car added during it stands behind 12. The queue must
  // not be overwritten with a copy made earlier.
  EXPECT_EQ(Pending, (std::vector<std::string>{"12", "3"}));
  Card.OnRebuild = nullptr;
  W->DisplayTimeCard(TTimeCardSender::Display);
  // 12 is taken next. 3 remains, as this card does not show that car.
  EXPECT_EQ(Pending, (std::vector<std::string>{"3"}));

  // "Time Card" with no time card: the box offers the team car's number.
  W->Registry.List(TWindowList::TimeCards).clear();
  std::vector<std::string> Shown;
  W->TimeCardActions.TeamCarNumber = [] { return std::string("44"); };
  W->TimeCardActions.ShowTimeCard = [&Shown](const std::string& Car) { Shown.push_back(Car); };
  Prompts.Expect(TPromptAnswer::Query("5"));
  PopUp("mnuTimeCard")->trigger();
  EXPECT_EQ(Shown, (std::vector<std::string>{"5"}));
  W->TimeCardActions.ShowTimeCard = [](const std::string&) { throw std::runtime_error("no grid"); };
  // Cancelling does not end the command: it goes on to open a time card, and the exception thrown
  // there becomes an announced line.
  Prompts.Expect(TPromptAnswer::Cancelled(TPromptKind::InputQuery));
  PopUp("mnuTimeCard")->trigger();
  EXPECT_EQ(Lines.back(), "Error Adding TimeCard. Please try again");
}

TEST_F(ShellWindowsTest, OpenersOfWindowsBuiltElsewhere) {
  // No window: the commands do nothing.
  for (const char* N : {"mnuConfiguration", "mnuTrackEditor", "mnuQuickPrint", "mnuExcelExport"}) Items[N]->trigger();
  PopUp("mnuPostPitSettings")->trigger();

  // The setup dialog gets the folders and the feed's socket, then shows.
  TTool& Setup = Tool("TfrmSetup", "frmSetup", false);
  std::vector<std::string> Calls;
  // Supplies the values that the configuration command passes on to FillSetupDialog.
  W->SetupFields = [] {
    TSetupDialogFields F;
    F.LogPath = "/logs/";
    F.DatabasePath = "/db/";
    F.FeedRunning = true;
    F.Address = "127.0.0.1";
    F.Port = "50000";
    return F;
  };
  W->FillSetupDialog = [&](const TSetupDialogFields& F) {
    EXPECT_FALSE(Setup.isVisible());  // filled before it shows
    Calls.push_back(F.LogPath + " " + F.DatabasePath + " " + F.Address + ":" + F.Port);
  };
  W->ShowTrackEditorPage = [&] {
    EXPECT_FALSE(Setup.isVisible());
    Calls.push_back("track editor");
  };
  Items["mnuConfiguration"]->trigger();
  EXPECT_TRUE(Setup.isVisible());
  // Hidden again, so that the track editor command has to show the dialog itself.
  Setup.hide();
  Items["mnuTrackEditor"]->trigger();
  EXPECT_TRUE(Setup.isVisible());
  EXPECT_EQ(Calls, (std::vector<std::string>{"/logs/ /db/ 127.0.0.1:50000", "track editor"}));

  // Registered windows are shown by their commands.
  const std::pair<const char*, QAction*> Shown[] = {{"TfrmQuickPrint", Items["mnuQuickPrint"]},
                                                    {"TfrmExcelInterface", Items["mnuExcelExport"]},
                                                    {"TfrmPostPitCar", PopUp("mnuPostPitSettings")}};
  for (const auto& [Class, Item] : Shown) {
    // Created hidden under the class the command looks for, so only the click can make it visible.
    TTool& T = Tool(Class, Class, false);
    Item->trigger();
    EXPECT_TRUE(T.isVisible()) << Class;
  }
  // "Print Setup" asks for the four margins.
  Prompts.Expect({TPromptAnswer::Input("1"), TPromptAnswer::Input("x")});
  Items["mnuPrintSetup"]->trigger();
  // "1" is accepted for the first margin; "x" is no number and ends the series, so the remaining
  // two boxes never appear.
  EXPECT_EQ(Prompts.Asked(TPromptKind::InputBox).size(), 2u);
}

TEST_F(ShellWindowsTest, AddGraphAndAddMapFillTheirListsSlotBySlot) {
  std::vector<std::unique_ptr<TTool>> Graphs, Maps;
  // Given its full size at once, because the windows keep pointers to the elements and growth
  // would move them.
  std::vector<TFakeMapControls> MapControls(3);
  std::vector<std::string> Loads;
  auto Factory = [&](std::vector<std::unique_ptr<TTool>>& Into, const char* Name, bool IsMap) {
    // Name and IsMap are copied, as they end with the call of Factory. Into refers to a vector of
    // the test and may be kept by reference.
    return [&, Name, IsMap](int32_t) -> ILayoutWindow* {
      Into.push_back(std::make_unique<TTool>(Name));
      TLayoutWidget& L = LayoutWidgetOf(*Into.back());
      L.Load = [&Loads](const IniFile& Ini, const std::string& Section, const std::string& File) {
        Loads.push_back(Section + " " + File + " " + Ini.ReadString(Section, "Value", "-"));
      };
      // The window has just been added, so its index is the size less one, and each map gets its
      // own controls.
      if (IsMap) L.Map = &MapControls[Into.size() - 1];
      return &L;
    };
  };
  W->Registry.SetFactory(TWindowList::Graphs, Factory(Graphs, "frmGraph", false));
  W->Registry.SetFactory(TWindowList::Maps, Factory(Maps, "frmCarTracker", true));
  // Only the second graph has a file. The first finds no value and logs the "-" given as default.
  std::ofstream(PathOf("Graph_1.ini")) << "[frmGraph]\nValue=second\n";
  std::ofstream(PathOf("korvane.ini")) << "[Map_0]\nValue=first map\n";
  PopUp("mnuAddGraph")->trigger();
  PopUp("mnuAddGraph")->trigger();
  Graphs[0]->hide();
  PopUp("mnuAddGraph")->trigger();  // the hidden one again
  ASSERT_EQ(Graphs.size(), 2u);
  EXPECT_TRUE(Graphs[0]->isVisible());
  EXPECT_EQ(Graphs[1]->property("Tag").toInt(), 1);
  PopUp("mnuAddMap")->trigger();
  ASSERT_EQ(Maps.size(), 1u);
  EXPECT_TRUE(Maps[0]->isVisible());
  EXPECT_EQ(Maps[0]->objectName(), "Map_0");
  EXPECT_EQ(MapControls[0].Caption, "Track Map 0");
  // Each graph has a file of its own with the same section name, and the reused one reads its file
  // again. The map is read from the main settings with an empty file name, which explains the two
  // spaces in its entry.
  EXPECT_EQ(Loads, (std::vector<std::string>{"frmGraph " + PathOf("Graph_0.ini") + " -",
                                             "frmGraph " + PathOf("Graph_1.ini") + " second",
                                             "frmGraph " + PathOf("Graph_0.ini") + " -", "Map_0  first map"}));
}

TEST_F(ShellWindowsTest, ThePrimaryMapIsRefreshedByTheToggleAndTakesHideInactiveFromATemplate) {
  TTool& Primary = Tool("PrimaryTrackMap", "frmCarTracker", false);
  TFakeMapControls Controls;
  LayoutWidgetOf(Primary).Map = &Controls;
  Tool("TF1", "F1");
  PopUp("mnuFastestSplits")->trigger();
  // The command was for another window, yet the primary map gets its resize call.
  EXPECT_EQ(Controls.Log, (std::vector<std::string>{"FormResize"}));
  // Both states are tried, since one of them might agree with the map's default by chance.
  for (bool Hide : {true, false}) {
    Items["mnuHideInactive"]->setChecked(Hide);
    W->LoadTemplate("mnuRaceRoad");
    EXPECT_EQ(Controls.Checks["Hide Inactive"], Hide);
  }
  // Controls ends with this test, but the tool is kept until TearDown.
  LayoutWidgetOf(Primary).Map = nullptr;
}

namespace {

// Takes the addresses the web links open instead of a browser.
class TUrlCatcher : public QObject {
  Q_OBJECT
 public:
  std::vector<std::string> Urls;
 public slots:
  // Called by its name through Qt's meta-object system, so it has to be a slot that takes a QUrl,
  // and the class needs the moc include at the end.
  void Open(const QUrl& Url) { Urls.push_back(Url.toString().toStdString()); }
};

}  // namespace

TEST_F(ShellWindowsTest, WebLinksOpenBelowTheSitesAddress) {
  TUrlCatcher Catcher;
  QDesktopServices::setUrlHandler("https", &Catcher, "Open");
  for (const char* N : {"mnuLaunchMaps", "mnuLaunchLogfiles", "mnuLaunchDocumentation"}) Items[N]->trigger();
  // The handler is registered for the whole process, while the catcher lives only in this test.
  QDesktopServices::unsetUrlHandler("https");
  EXPECT_EQ(Catcher.Urls, (std::vector<std::string>{"https://site.test/maps/", "https://site.test/Logfiles/ORVA/2023/",
                                                    "https://site.test/korvane/documentation/"}));
}

TEST_F(ShellWindowsTest, ScoreboardsGetTheTemplatesRowSpacingAndThePitStopAnalysisIsMadeOnFirstUse) {
  {
    IniFile T(PathOf("korvane_RaceRoad.ini"));
    T.WriteInteger("Application", "RowSpace", 3);
    T.WriteInteger("Application", "TimingWindows", 1);
    ASSERT_TRUE(T.UpdateFile());
  }
  std::vector<std::unique_ptr<TTool>> Boards;
  W->Registry.SetFactory(TWindowList::Scoreboards, [&Boards](int32_t) -> ILayoutWindow* {
    Boards.push_back(std::make_unique<TTool>("F7"));
    return &LayoutWidgetOf(*Boards.back());
  });
  // The scoreboards' service prepares each board before it is shown.
  struct TBoardsService : IScoreboards {
    std::vector<std::pair<std::string, int32_t>> Prepared;
    void PrepareBoard(ILayoutWindow& B, int32_t RowSpace) override {
      // Preparing comes before showing, so the board never appears with the wrong row spacing.
      EXPECT_FALSE(B.Visible());
      Prepared.emplace_back(B.Name(), RowSpace);
    }
  } Service;
  TServicePool Pool;
  // Registered under its interface, which is how the shell asks for it. The pool and the service
  // both belong to this test.
  Pool.Provide<IScoreboards>(Service);
  W->Services = &Pool;
  auto& Prepared = Service.Prepared;
  Items["mnuRaceRoad"]->trigger();
  // The name already carries its slot number when the service sees the board, and 3 is the
  // RowSpace written to the template above.
  EXPECT_EQ(Prepared, (std::vector<std::pair<std::string, int32_t>>{{"F7_0", 3}}));
  ASSERT_EQ(Boards.size(), 1u);
  EXPECT_TRUE(Boards[0]->isVisible());

  int Made = 0;
  // The maker counts before it throws, so the failed attempt is part of the total checked below.
  W->SetWindowMaker("TfrmPitStopAnalysis", [&Made]() -> ILayoutWindow* {
    ++Made;
    throw std::runtime_error("no database");
  });
  PopUp("mnuPitStopAnalysis")->trigger();  // the failure is ignored
  TTool Analysis("frmPitStopAnalysis");
  W->SetWindowMaker("TfrmPitStopAnalysis", [&]() -> ILayoutWindow* {
    ++Made;
    return &LayoutWidgetOf(Analysis);
  });
  // The failed attempt left no window behind, so this click calls the maker again.
  PopUp("mnuPitStopAnalysis")->trigger();
  EXPECT_TRUE(Analysis.isVisible());
  PopUp("mnuPitStopAnalysis")->trigger();
  EXPECT_FALSE(Analysis.isVisible());
  // One failed and one successful call; the last click only hid the window that was there.
  EXPECT_EQ(Made, 2);
  // Analysis and Pool are locals, so the shell must let go of both before they are destroyed.
  W->Registry.SetWindow("TfrmPitStopAnalysis", nullptr);
  W->Services = nullptr;
}


TEST_F(ShellWindowsTest, OpenAllPopupsClicksTheItemsFromTheEventLoop) {
  std::vector<std::unique_ptr<TTool>> Boards, Clocks;
  auto Factory = [](std::vector<std::unique_ptr<TTool>>& Into, const char* Name) {
    // Into is a reference to a vector of the test, so it may outlive the call of the outer lambda.
    // Name is copied because it is a parameter.
    return [&Into, Name](int32_t) -> ILayoutWindow* {
      Into.push_back(std::make_unique<TTool>(Name));
      return &LayoutWidgetOf(*Into.back());
    };
  };
  W->Registry.SetFactory(TWindowList::Scoreboards, Factory(Boards, "F7"));
  W->Registry.SetFactory(TWindowList::Clocks, Factory(Clocks, "frmCustomWindow"));
  PopUp("mnuScoreboard")->trigger();  // one exists: "Scoreboard" is skipped
  TTool& Split = Tool("TF1", "F1", false);
  int TimeCards = 0;
  W->TimeCardActions.ShowTimeCard = [&TimeCards](const std::string&) { ++TimeCards; };
  // A failing item does not stop the others.
  W->SetWindowMaker("TfrmPitStopAnalysis", []() -> ILayoutWindow* { throw std::runtime_error("no database"); });
  W->OpenAllPopups();
  // The call returns before the items are clicked; TemplateBusy stays true until the last one is
  // done.
  EXPECT_TRUE(W->TemplateBusy());
  // A template load while it runs is refused.
  W->LoadTemplate("mnuRaceRoad");
  EXPECT_EQ(Lines.back(), "The layout cannot be loaded while windows are still being opened.");
  // Runs the event loop while waiting, without which none of the items would be clicked. It gives
  // up after 60 seconds.
  EXPECT_TRUE(QTest::qWaitFor([this] { return !W->TemplateBusy(); }, 60000));
  EXPECT_TRUE(Split.isVisible());
  EXPECT_EQ(Boards.size(), 1u);
  EXPECT_EQ(Clocks.size(), 1u);
  EXPECT_EQ(TimeCards, 0);  // "Time Card" and "Compare 2 Laps" are skipped
  // The registry agrees with the factory: no second scoreboard was opened.
  EXPECT_TRUE(W->Registry.List(TWindowList::Scoreboards).size() == 1);
}

TEST_F(ShellWindowsTest, LapChartGraphIsMadeOnFirstUseAndBroughtUpWhenDocked) {
  std::unique_ptr<TTool> Graph;
  int Made = 0;
  // Makes the window on request; the counter shows that later clicks use the same one.
  W->NewLapChartGraph = [&]() -> ILayoutWindow* {
    ++Made;
    Graph = std::make_unique<TTool>("frmLapChartGraph");
    return &LayoutWidgetOf(*Graph);
  };
  PopUp("mnuLapGraph")->trigger();
  ASSERT_TRUE(Graph);
  EXPECT_TRUE(Graph->isVisible());
  PopUp("mnuLapGraph")->trigger();
  EXPECT_FALSE(Graph->isVisible());
  // Docked in a hidden host behind another page: shown, its tab active, the host shown.
  Unlock();
  TfrmDockHost& Host = W->EnsureDockHost();
  TTool& Other = Tool("TF2", "F2");
  // The click before has hidden the graph, so it is shown again before it is docked.
  Graph->show();
  ASSERT_TRUE(DockWindow(*Graph, Host.Site()));
  ASSERT_TRUE(DockWindow(Other, Host.Site()));
  // Minimised first and then hidden, so the command has to undo both to bring the host up.
  Host.showMinimized();
  QApplication::processEvents();
  Host.hide();
  PopUp("mnuLapGraph")->trigger();
  EXPECT_TRUE(Host.isVisible());
  EXPECT_FALSE(Host.isMinimized());
  EXPECT_TRUE(Graph->isVisible());
  EXPECT_EQ(Host.pgPageControl->currentWidget(), DockSheetOf(*Graph));
  EXPECT_EQ(Made, 1);
  // The graph belongs to this test and not to Tools, so TearDown does not take it out of the host.
  // It is detached and unregistered here.
  Graph->setParent(nullptr);
  W->Registry.SetWindow("TfrmLapChartGraph", nullptr);
}

TEST_F(ShellWindowsTest, ATemplateLoadHidesADockHostWithoutPages) {
  TfrmDockHost& Host = W->EnsureDockHost();
  // Shown by hand although it has no page, so that the load has something to hide.
  Host.show();
  W->LoadTemplate("mnuRaceRoad");
  EXPECT_FALSE(Host.isVisible());
  EXPECT_EQ(pgMaster->currentIndex(), 0);
  // With a page it is shown.
  Unlock();
  TTool& Split = Tool("TF1", "F1");
  ASSERT_TRUE(DockWindow(Split, Host.Site()));
  Host.hide();
  // The template lists F1 as docked, and the host that holds its page has to come back after the
  // load.
  std::ofstream(PathOf("korvane_RaceRoad.ini")) << "[F1]\nDocked=1\n";
  W->LoadTemplate("mnuRaceRoad");
  EXPECT_TRUE(Host.isVisible());
}

namespace {

// Maps each file name in the folder to the file's whole content. Two equal results mean that no
// file there was added, removed or changed in between; sub-folders are not searched.
std::map<std::string, std::string> FolderContents(const std::string& Dir) {
  std::map<std::string, std::string> Files;
  for (const auto& E : std::filesystem::directory_iterator(Dir)) {
    std::ifstream In(E.path());
    Files[E.path().filename().string()] = std::string(std::istreambuf_iterator<char>(In), {});
  }
  return Files;
}

}  // namespace

TEST_F(ShellWindowsTest, ScoreboardsAndTheDockHostReadTheExecutablesIniWithoutWritingIt) {
  std::filesystem::create_directories(PathOf("bin"));
  {
    IniFile Beside(PathOf("bin/korvane.ini"));
    Beside.WriteString("TimingWindow_0", "Value", "beside");
    Beside.WriteBool("frmDockHost", "Visible", true);
    ASSERT_TRUE(Beside.UpdateFile());
    IniFile Race(PathOf("bin/korvane_RaceRoad.ini"));
    Race.WriteString("TimingWindow_0", "Value", "beside race");
    ASSERT_TRUE(Race.UpdateFile());
  }
  // Compared at the very end, after every command that might have written beside the executable.
  const auto Before = FolderContents(PathOf("bin"));
  std::vector<std::unique_ptr<TTool>> Boards;
  std::vector<std::string> Read;
  W->Registry.SetFactory(TWindowList::Scoreboards, [&](int32_t) -> ILayoutWindow* {
    Boards.push_back(std::make_unique<TTool>("F7"));
    TLayoutWidget& L = LayoutWidgetOf(*Boards.back());
    L.Load = [&Read](const IniFile& Ini, const std::string& Section, const std::string& File) {
      Read.push_back(File + " " + Ini.ReadString(Section, "Value", "-"));
    };
    return &L;
  });
  // No main settings file: the executable's, and with an item checked its template beside it.
  PopUp("mnuScoreboard")->trigger();
  // Set without a click, so no template is loaded; the checked item only changes which file the
  // next scoreboard reads.
  Items["mnuRaceRoad"]->setChecked(true);
  // Hidden so that the next command uses slot 0 again and reads TimingWindow_0, this time from the
  // race file.
  Boards[0]->hide();
  PopUp("mnuScoreboard")->trigger();
  // The main settings file once it exists.
  {
    IniFile Own(PathOf("korvane.ini"));
    // Slot 0 is visible again at this point, so the next scoreboard takes slot 1 and needs this
    // section.
    Own.WriteString("TimingWindow_1", "Value", "own");
    ASSERT_TRUE(Own.UpdateFile());
  }
  Items["mnuRaceRoad"]->setChecked(false);
  PopUp("mnuScoreboard")->trigger();
  EXPECT_EQ(Read, (std::vector<std::string>{PathOf("bin/korvane.ini") + " beside",
                                            PathOf("bin/korvane_RaceRoad.ini") + " beside race",
                                            PathOf("korvane.ini") + " own"}));
  // Without the main settings file, the dock host has to fall back to the one beside the
  // executable.
  std::filesystem::remove(PathOf("korvane.ini"));

  // The dock host takes its visibility from the executable's file; its show
  // and its close write the main settings file.
  TfrmDockHost& Host = W->EnsureDockHost();
  Host.FormCreate();
  EXPECT_TRUE(Host.isVisible());
  EXPECT_TRUE(IniFile(PathOf("korvane.ini")).ReadBool("frmDockHost", "Visible", false));
  Host.close();
  EXPECT_FALSE(Host.isVisible());
  // The default is the opposite of the expected value, so a missing entry would fail here. The
  // check after the show is built the same way.
  EXPECT_FALSE(IniFile(PathOf("korvane.ini")).ReadBool("frmDockHost", "Visible", true));
  EXPECT_EQ(FolderContents(PathOf("bin")), Before);
}

#include "ShellWindowsTest.moc"
