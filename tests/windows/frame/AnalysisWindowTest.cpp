// A dummy analysis window offscreen: a data grid over a real result table
// and a string grid, docked into pgMain, pgMaster and the dock host, by its
// saved settings and by a drop, and floated back; its settings, class
// sub-menu with its written-back choices, "Driver Ratings", sort, print,
// CSV, clipboard and font commands.
#include "windows/frame/AnalysisWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPrinter>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>

#include <unistd.h>

#include <fstream>
#include <iterator>
#include <memory>

#include "app/popups/DockHost.h"
#include "windows/frame/core/DriverClassFile.h"
#include "platform/db/DbDatabase.h"
#include "platform/db/DbTable.h"
#include "platform/export/Dataset.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/DbGrid.h"
#include "platform/ui/Dock.h"
#include "platform/ui/GridPrint.h"
#include "platform/ui/StringGrid.h"
#include "tests/support/WidgetFixture.h"

namespace {

// The main window's two dock sites and the dock host, as the shell makes them.
class AnalysisWindowTest : public TWidgetTest {
 protected:
  // The page controls need their object names because the docking tests identify a page control by
  // name, and the saved "DockSite" value uses the same names. Both sites are registered before any
  // window is made.
  void SetUp() override {
    TWidgetTest::SetUp();
    Main = std::make_unique<QWidget>();
    Main->setObjectName("frmMain");
    auto* L = new QVBoxLayout(Main.get());
    pgMain = new QTabWidget(Main.get());
    pgMain->setObjectName("pgMain");
    pgMaster = new QTabWidget(Main.get());
    pgMaster->setObjectName("pgMaster");
    L->addWidget(pgMain);
    L->addWidget(pgMaster);
    MainSite = std::make_unique<TDockSite>(*pgMain);
    MasterSite = std::make_unique<TDockSite>(*pgMaster);
    AddDockSite(*MainSite);
    AddDockSite(*MasterSite);
    Show(*Main, 900, 700);
  }
  // The order matters. The windows go first, while the sites and the host they may be docked in
  // still exist. The sites are then unregistered before they are destroyed, and Main goes last
  // because it owns the tab widgets that the sites refer to.
  void TearDown() override {
    Windows.clear();
    RemoveDockSite(*MainSite);
    RemoveDockSite(*MasterSite);
    delete Host;
    MainSite.reset();
    MasterSite.reset();
    Main.reset();
    TWidgetTest::TearDown();
  }
  // The host is made on first request and then reused, so a test can check that a refused drop
  // made no host by looking for a null Host.
  TfrmDockHost* MakeHost() {
    if (!Host) {
      Host = new TfrmDockHost([this] { return PathOf("host.ini"); }, [this] { return Locked; });
      Host->pgPageControl->setObjectName("pgPageControl");
    }
    return Host;
  }
  // The hooks that capture the fixture read its members when they are called. A test can therefore
  // change Locked or Classes after a window is made and the window sees the new value at its next
  // call.
  TAnalysisWindow::THooks Hooks() {
    TAnalysisWindow::THooks H;
    H.Prompts = &Prompts;
    // Asking for the dock host's site creates the host as a side effect, while the other two sites
    // exist from SetUp on.
    H.Site = [this](TDockTarget T) -> TDockSite* {
      switch (T) {
        case TDockTarget::LiveSections:
          return MainSite.get();
        case TDockTarget::DockHost:
          return &MakeHost()->Site();
        case TDockTarget::Master:
          return MasterSite.get();
      }
      return nullptr;
    };
    H.DockingLocked = [this] { return Locked; };
    // The host is passed as it is now, possibly null, along with a way to make it, so a drop that
    // is refused need not create one.
    H.DockClient = [this](QWidget& T, QWidget& D) {
      return TfrmDockHost::DockClient(T, D, Host, [this] { return MakeHost(); });
    };
    // A fixed desktop of 1600 by 1000 keeps the expected clamped positions independent of the
    // screen the tests run on.
    H.Desktop = [] { return QRect(0, 0, 1600, 1000); };
    H.Arguments = [this] { return Args; };
    H.SettingsBase = [this] { return PathOf("korvane"); };
    H.DataFolder = [this] { return DataDir + "/"; };
    // The live pair and the view pair differ on purpose, so a printed title shows which of the two
    // hooks it came from.
    H.EventAndTrack = [] { return std::make_pair(std::string("Sebring 12h"), std::string("Sebring")); };
    H.ViewEventAndTrack = [] { return std::make_pair(std::string("Daytona 24"), std::string("Daytona")); };
    H.TrackSections = [this] { return Sections; };
    H.FocusMain = [this] { ++MainFocused; };
    H.Now = [] { return 45000.5; };
    H.Classes = [this] { return Classes; };
    H.TeamClassName = [] { return std::string("GTD"); };
    return H;
  }
  // The name and caption in T are overwritten from Name. The returned reference stays valid when
  // more windows are made, because the vector holds pointers and growing it does not move the
  // windows. Several windows may share one form name, which the restart test relies on.
  TAnalysisWindow& Make(const std::string& Name, TAnalysisWindow::TTraits T = {}) {
    T.FormName = Name;
    T.Caption = Name + " Report";
    T.HasClassMenu = true;
    Windows.push_back(std::make_unique<TAnalysisWindow>(T, Hooks()));
    TAnalysisWindow& W = *Windows.back();
    W.SetMenuRows({
        {.Name = "mnuShowAllCars", .Caption = "Show All Cars", .Checkable = true},
        {.Name = "mnuClasses", .Caption = "Classes"},
        {.Parent = "mnuClasses", .Name = "mnuAll", .Caption = "All"},
        {.Name = "mnuClose", .Caption = "Close"},
    });
    // Clicks of all windows in a test go into one list, in the order in which they reach the
    // handlers.
    W.MenuClick = [this](const std::string& Item) { Clicks.push_back(Item); };
    W.setGeometry(100, 100, 400, 300);
    return W;
  }
  // It walks up the whole parent chain because a docked window is not a direct child of the tab
  // widget: its sheet and Qt's internal page stack lie between. A floating window gives null.
  static QTabWidget* PagesOf(QWidget& W) {
    for (QWidget* P = W.parentWidget(); P; P = P->parentWidget())
      if (auto* T = qobject_cast<QTabWidget*>(P)) return T;
    return nullptr;
  }

  std::unique_ptr<QWidget> Main;
  // Both tab widgets are children of Main and are deleted with it, so these pointers must not be
  // deleted or used after Main is reset.
  QTabWidget* pgMain = nullptr;
  QTabWidget* pgMaster = nullptr;
  std::unique_ptr<TDockSite> MainSite, MasterSite;
  // Owned by the fixture through a plain pointer: MakeHost creates it and TearDown deletes it.
  TfrmDockHost* Host = nullptr;
  bool Locked = false;
  // Entry 0 is the program name, so the "first argument" in the tests below is entry 1.
  std::vector<std::string> Args{"korvane"};
  std::vector<std::string> Classes{"GTLM", "GT-D Pro"};
  // The two lists run in parallel: "S1" has the alias "Turn 1" and "S2" the alias "Back", while
  // "Pit" is the same in both.
  TTrackSectionNames Sections{{"S1", "S2", "Pit"}, {"Turn 1", "Back", "Pit"}};
  int MainFocused = 0;
  std::vector<std::string> Clicks;
  std::vector<std::unique_ptr<TAnalysisWindow>> Windows;
};

TEST_F(AnalysisWindowTest, DetachInTheFirstArgumentGivesATaskbarButtonOfItsOwn) {
  struct Case {
    std::vector<std::string> Args;
    bool OwnButton;
  } const Cases[] = {
      {{"korvane", "xdetachx"}, true},
      {{"korvane", "Detach"}, false},
      {{"korvane", "-offline", "detach"}, false},
  };
  // The word is looked for inside the first argument only, and its case counts: "xdetachx"
  // matches, "Detach" does not, and "detach" as the second argument is ignored.
  for (const Case& C : Cases) {
    // The arguments must be set before the window is made, because the window type is checked
    // right after construction.
    Args = C.Args;
    TAnalysisWindow& W = Make("frmDriveTimesReport");
    const Qt::WindowType Type = W.windowType();
    EXPECT_EQ(Type == Qt::Window, C.OwnButton) << C.Args.back();
    EXPECT_EQ(Type == Qt::Tool, !C.OwnButton) << C.Args.back();
  }
  // A window without the taskbar rule keeps its tool window.
  Args = {"korvane", "detach"};
  // The first argument would match here, so only the Detachable trait can keep this window a tool
  // window.
  TAnalysisWindow::TTraits T;
  T.Detachable = false;
  EXPECT_EQ(Make("frmLineChart", T).windowType(), Qt::Tool);
}

TEST_F(AnalysisWindowTest, SavedDockSiteDocksIntoItsPageControl) {
  struct Case {
    std::string Site;
    std::string Pages;
  } const Cases[] = {{"pgMain", "pgMain"}, {"pgPageControl", "pgPageControl"}, {"", "pgMaster"}, {"pgOld", "pgMaster"}};
  // An empty or unknown site name falls back to pgMaster, as "" and "pgOld" show. "pgPageControl"
  // leads to the dock host, which the Site hook creates when it is asked for.
  for (const Case& C : Cases) {
    IniFile Ini;
    Ini.WriteBool("frmDriverPerformance", "Docked", true);
    Ini.WriteString("frmDriverPerformance", "DockSite", C.Site);
    TAnalysisWindow& W = Make("frmDriverPerformance");
    W.LoadSettings(&Ini, "");
    ASSERT_TRUE(W.Docked()) << C.Site;
    ASSERT_NE(PagesOf(W), nullptr);
    EXPECT_EQ(PagesOf(W)->objectName().toStdString(), C.Pages);
    // The check is made relative to the parent, because isVisible would also depend on which tab
    // is current and on whether the page control itself is shown.
    EXPECT_TRUE(W.isVisibleTo(W.parentWidget()));
  }
}

TEST_F(AnalysisWindowTest, SettingsRecordDockedAndFloatingAndFloatBackToTheLastPlace) {
  TAnalysisWindow::TTraits T;
  T.WritesDockParentClass = true;
  TAnalysisWindow& W = Make("frmDriveTimesReport", T);
  W.show();
  // The window is shown and the events are processed before WindowPosition is read, so that the
  // move and resize have been delivered and recorded.
  W.setGeometry(120, 140, 420, 330);
  QApplication::processEvents();
  const QRect Floating = W.WindowPosition;
  EXPECT_EQ(Floating, QRect(120, 140, 420, 330));
  ASSERT_TRUE(DockWindow(W, *MasterSite));
  EXPECT_EQ(W.WindowPosition, Floating);  // docked, nothing is recorded

  IniFile Ini;
  W.SaveSettings(&Ini, "");
  auto Keys = Ini.ReadSectionValues("frmDriveTimesReport");
  // The comparison covers the order of the keys as well as their values. If fewer than four had
  // been written, resize would add empty pairs and the comparison would still fail.
  Keys.resize(4);  // the menu checks follow
  EXPECT_EQ(Keys, (std::vector<std::pair<std::string, std::string>>{
                      {"Docked", "1"}, {"DockSite", "pgMaster"}, {"DockParentClass", "TTabSheet"}, {"Visible", "1"}}));

  // "Docked" false while docked: floated back to its place, visibility from the file.
  IniFile Back;
  // Loading this file undocks the window and puts it back at 120, 140 with size 420 by 330. The
  // second save then writes the floating form of the settings: "Left" and "Height" are there, but
  // "DockSite" is not.
  Back.WriteBool("frmDriveTimesReport", "Docked", false);
  Back.WriteBool("frmDriveTimesReport", "Visible", true);
  W.LoadSettings(&Back, "");
  ASSERT_FALSE(W.Docked());
  EXPECT_EQ(W.geometry(), Floating);
  EXPECT_TRUE(W.isVisible());
  IniFile Again;
  W.SaveSettings(&Again, "");
  EXPECT_EQ(Again.ReadString("frmDriveTimesReport", "Docked", ""), "0");
  EXPECT_EQ(Again.ReadInteger("frmDriveTimesReport", "Left", 0), 120);
  EXPECT_EQ(Again.ReadInteger("frmDriveTimesReport", "Height", 0), 330);
  EXPECT_FALSE(Again.ValueExists("frmDriveTimesReport", "DockSite"));
}

TEST_F(AnalysisWindowTest, LoadedPlacementIsClampedToTheDesktop) {
  struct Case {
    QRect Saved, Loaded;
  } const Cases[] = {
      {{-3000, 50, 400, 300}, {0, 50, 400, 300}},
      {{100, 900, 400, 300}, {100, 700, 400, 300}},
      {{10, 10, 2000, 300}, {1600 - 2000, 10, 2000, 300}},
  };
  // Only the position is clamped; the size stays as saved. A left of -3000 becomes 0, and a top of
  // 900 with a height of 300 passes 1000 and becomes 700. When the window is wider than the
  // desktop the right edge wins: 1600 - 2000 puts the left at -400.
  for (const Case& C : Cases) {
    IniFile Ini;
    Ini.WriteInteger("F4", "Left", C.Saved.x());
    Ini.WriteInteger("F4", "Top", C.Saved.y());
    Ini.WriteInteger("F4", "Width", C.Saved.width());
    Ini.WriteInteger("F4", "Height", C.Saved.height());
    TAnalysisWindow& W = Make("F4");
    W.LoadSettings(&Ini, "");
    EXPECT_EQ(W.geometry(), C.Loaded) << C.Saved.x();
    EXPECT_FALSE(W.isVisible());  // "Visible" missing: hidden
  }
}

TEST_F(AnalysisWindowTest, SettingsWithoutAFileGoToTheOwnSettingsFile) {
  TAnalysisWindow& W = Make("frmDriverPerformance");
  // With neither an open file nor a file name, the settings go to the SettingsBase path with
  // ".ini" added. A given file name takes its place, as the second save shows.
  W.SaveSettings(nullptr, "");
  IniFile Own(PathOf("korvane.ini"));
  EXPECT_TRUE(Own.ValueExists("frmDriverPerformance", "Docked"));
  W.SaveSettings(nullptr, PathOf("layout.ini"));
  EXPECT_TRUE(IniFile(PathOf("layout.ini")).ValueExists("frmDriverPerformance", "Left"));
}

TEST_F(AnalysisWindowTest, DropsGatherWindowsInTheDockHost) {
  TAnalysisWindow& A = Make("frmDriveTimesReport");
  TAnalysisWindow& B = Make("frmDriverPerformance");
  TAnalysisWindow& C = Make("frmStintReport");
  TAnalysisWindow& D = Make("frmTimeCard");
  for (TAnalysisWindow* W : {&A, &B, &C, &D}) Show(*W, 400, 300);
  // A is moved and the events are processed so that its geometry has settled before it is compared
  // with that of the new host.
  A.move(200, 150);
  QApplication::processEvents();

  // Locked: nothing happens, no host is made.
  Locked = true;
  EXPECT_FALSE(A.CMDockClient(B));
  EXPECT_EQ(Host, nullptr);
  Locked = false;

  // The first drop makes the host at the target's place.
  const QRect TargetPlace = A.geometry();
  // The window that gets the call is the target and the argument is the dragged one. Both move
  // into the host, so the first drop gives two tabs and a docked window no longer accepts drops
  // itself.
  ASSERT_TRUE(A.CMDockClient(B));
  ASSERT_NE(Host, nullptr);
  EXPECT_EQ(Host->geometry(), TargetPlace);
  EXPECT_EQ(Host->pgPageControl->count(), 2);
  EXPECT_TRUE(A.Docked() && B.Docked());
  EXPECT_FALSE(A.IsDockSite());

  // A drop on a docked window changes nothing.
  EXPECT_FALSE(A.CMDockClient(C));
  EXPECT_FALSE(C.Docked());
  // A later drop on another floating window adds two tabs to the same host.
  ASSERT_TRUE(C.CMDockClient(D));
  EXPECT_EQ(Host->pgPageControl->count(), 4);

  // Floated back: its own place (the offscreen platform may add its frame
  // margin), a window of its own again.
  const QRect Place = A.WindowPosition;
  // Undocking takes only this window's tab away, so the host goes from four tabs to three and the
  // others stay docked.
  A.Undock();
  EXPECT_FALSE(A.Docked());
  EXPECT_EQ(A.geometry().size(), Place.size());
  EXPECT_LE((A.geometry().topLeft() - Place.topLeft()).manhattanLength(), 4);
  EXPECT_EQ(Host->pgPageControl->count(), 3);
}

TEST_F(AnalysisWindowTest, TheRefreshWaitsForADockedWindowsPageToShow) {
  TAnalysisWindow& A = Make("frmDriveTimesReport");
  TAnalysisWindow& B = Make("frmDriverPerformance");
  int Refreshes = 0;
  A.Refresh = [&] { ++Refreshes; };
  // A floating window refreshes each time FormShow runs, and the same call decides whether it is a
  // dock site. It becomes one here and stops being one when the call is repeated while docking is
  // locked.
  A.FormShow();
  EXPECT_EQ(Refreshes, 1);
  EXPECT_TRUE(A.IsDockSite());
  Locked = true;
  // This call refreshes too, which is why the count is already 2 before the docked part of the
  // test begins.
  A.FormShow();
  EXPECT_FALSE(A.IsDockSite());
  Locked = false;

  ASSERT_TRUE(DockWindow(A, *MasterSite));
  ASSERT_TRUE(DockWindow(B, *MasterSite));
  // Both windows share one page control, so making B's sheet current hides A's page and A's
  // FormShow must skip the refresh.
  pgMaster->setCurrentWidget(DockSheetOf(B));
  QApplication::processEvents();
  A.FormShow();
  EXPECT_EQ(Refreshes, 2) << "a hidden page is not refreshed";
  pgMaster->setCurrentWidget(DockSheetOf(A));
  QApplication::processEvents();
  A.FormShow();
  EXPECT_EQ(Refreshes, 3);
  // When its page shows, a docked window sits at the corner of its sheet and is not a dock site,
  // even though docking is unlocked again.
  EXPECT_EQ(A.pos(), QPoint(0, 0));
  EXPECT_FALSE(A.IsDockSite());
}

TEST_F(AnalysisWindowTest, AQueuedRefreshRunsOnceBackInTheEventLoop) {
  TAnalysisWindow& A = Make("frmDriverPerformance");
  int Refreshes = 0;
  A.Refresh = [&] { ++Refreshes; };
  // Two requests before the event loop runs give one refresh. The third request, made after that
  // refresh, must run again, so a pending request has to be cleared once it is served.
  A.QueueRefresh();
  A.QueueRefresh();
  EXPECT_EQ(Refreshes, 0);
  QApplication::processEvents();
  EXPECT_EQ(Refreshes, 1);
  A.QueueRefresh();
  QApplication::processEvents();
  EXPECT_EQ(Refreshes, 2);
}

TEST_F(AnalysisWindowTest, AWindowThatTakesNoDropsDocksNothing) {
  TAnalysisWindow::TTraits T;
  T.DropTarget = false;
  TAnalysisWindow& LineChart = Make("frmLineChart", T);
  TAnalysisWindow& B = Make("frmDriverPerformance");
  Show(LineChart, 400, 300);
  Show(B, 400, 300);
  // The refusal must come before the dock host is created, hence the check that Host is still
  // null. The "NoDockDrop" property is set only on the window whose trait refuses drops.
  EXPECT_FALSE(LineChart.CMDockClient(B));
  EXPECT_EQ(Host, nullptr);
  EXPECT_TRUE(LineChart.property("NoDockDrop").toBool());
  EXPECT_FALSE(B.property("NoDockDrop").toBool());
}

TEST_F(AnalysisWindowTest, CloseHidesOnlyAFloatingWindowUnlessItHidesAlways) {
  TAnalysisWindow& A = Make("frmDriveTimesReport");
  TAnalysisWindow::TTraits T;
  T.CloseHidesWhenDocked = true;
  TAnalysisWindow& F3 = Make("F3", T);
  ASSERT_TRUE(DockWindow(A, *MasterSite));
  ASSERT_TRUE(DockWindow(F3, *MasterSite));
  // Both windows are docked when they are closed. A ignores the command and stays shown in its
  // sheet, while F3 hides because of CloseHidesWhenDocked. Once A floats, the same command hides
  // it.
  A.mnuCloseClick();
  F3.mnuCloseClick();
  EXPECT_TRUE(A.isVisibleTo(A.parentWidget()));
  EXPECT_FALSE(F3.isVisibleTo(F3.parentWidget()));
  A.Undock();
  A.show();
  A.mnuCloseClick();
  EXPECT_FALSE(A.isVisible());
}

TEST_F(AnalysisWindowTest, ClassSubMenuFromTheClassListAndClassMenusIni) {
  IniFile ClassMenus(PathOf("ClassMenus.ini"));
  // The item name is made from the class name: "GT-D Pro" becomes "mnuGT_DPro", with the hyphen
  // turned into an underscore and the blank dropped. The check is stored under "frmMain" although
  // the window has another name, and GTLM, which has no key, comes up checked.
  ClassMenus.WriteBool("frmMain", "mnuGT_DPro", false);
  // The file must be written out before the popup, since the window opens ClassMenus.ini for
  // itself.
  ASSERT_TRUE(ClassMenus.UpdateFile());
  TAnalysisWindow& W = Make("frmDriveTimesReport");
  W.ppmMenuPopup();
  std::vector<std::string> Seen;
  for (TMenuItem I : ClassItems(W.Menus()))
    Seen.push_back(W.Menus().Name(I) + (W.Menus().Checked(I) ? "+" : "-"));
  EXPECT_EQ(Seen, (std::vector<std::string>{"mnuGTLM+", "mnuGT_DPro-"}));
  // A click on a class item checks it and reaches the window's option handler.
  QAction* GTD = W.Menus().Action(W.Menus().Find("mnuGT_DPro"));
  ASSERT_NE(GTD, nullptr);
  // Triggering the action toggles a checkable item and emits its signal as a user's click does, so
  // the window's own handling is tested too.
  GTD->trigger();
  EXPECT_TRUE(GTD->isChecked());
  EXPECT_EQ(Clicks, std::vector<std::string>{"mnuGT_DPro"});
}

// The checks of a window's class items, "+" checked.
std::vector<std::string> ClassChecks(TAnalysisWindow& W) {
  std::vector<std::string> Out;
  for (TMenuItem I : ClassItems(W.Menus())) Out.push_back(W.Menus().Caption(I) + (W.Menus().Checked(I) ? "+" : "-"));
  return Out;
}

// The click goes through the real menu action, so the item's check and the window's handler both
// run. A missing item fails the assertion and leaves only this helper; the calling test goes on.
void Click(TAnalysisWindow& W, const std::string& Item) {
  QAction* A = W.Menus().Action(W.Menus().Find(Item));
  ASSERT_NE(A, nullptr) << Item;
  A->trigger();
}

TEST_F(AnalysisWindowTest, ClassClicksAreWrittenBackAndReadAfterARestart) {
  TAnalysisWindow::TTraits T;
  T.WritesClassChecks = true;
  T.ClassAllItem = "mnuAll";
  TAnalysisWindow& F4 = Make("F4", T);
  // The class items exist only after the popup has filled the sub-menu, so it has to run before a
  // class can be clicked.
  F4.ppmMenuPopup();
  IniFile Main(PathOf("ClassMenus.ini"));
  Main.WriteInteger("LSP Threshold", "GTLM", 3);  // another section of the file stays
  ASSERT_TRUE(Main.UpdateFile());

  Click(F4, "mnuGT_DPro");
  EXPECT_EQ(ClassChecks(F4), (std::vector<std::string>{"GTLM+", "GT-D Pro-"}));
  {
    // The file is opened afresh to see what is on disk. The click must have written the checks of
    // both classes, not just the clicked one, and must have kept the section added after the
    // popup.
    IniFile Written(PathOf("ClassMenus.ini"));
    EXPECT_FALSE(Written.ReadBool("F4", "mnuGT_DPro", true));
    EXPECT_TRUE(Written.ReadBool("F4", "mnuGTLM", false));
    EXPECT_EQ(Written.ReadInteger("LSP Threshold", "GTLM", 0), 3);
  }
  // The last class unchecked: every class is checked again.
  Click(F4, "mnuGTLM");
  EXPECT_EQ(ClassChecks(F4), (std::vector<std::string>{"GTLM+", "GT-D Pro+"}));
  EXPECT_TRUE(IniFile(PathOf("ClassMenus.ini")).ReadBool("F4", "mnuGTLM", false));
  // This leaves GT-D Pro unchecked in the file, which is the state the second window has to read
  // back.
  Click(F4, "mnuGT_DPro");
  EXPECT_EQ(Clicks, (std::vector<std::string>{"mnuGT_DPro", "mnuGTLM", "mnuGT_DPro"}));

  // After a restart the window's own section gives the checks.
  TAnalysisWindow& Again = Make("F4", T);
  Again.ppmMenuPopup();
  EXPECT_EQ(ClassChecks(Again), (std::vector<std::string>{"GTLM+", "GT-D Pro-"}));
  // "All" checks every class and is no state of its own.
  Click(Again, "mnuAll");
  EXPECT_EQ(ClassChecks(Again), (std::vector<std::string>{"GTLM+", "GT-D Pro+"}));
  EXPECT_FALSE(Again.Checked("mnuAll"));
  EXPECT_TRUE(IniFile(PathOf("ClassMenus.ini")).ReadBool("F4", "mnuGT_DPro", false));
}

TEST_F(AnalysisWindowTest, ClassChoicesAreWrittenOnlyByTheWindowsThatKeepThem) {
  struct Case {
    std::string What;
    bool Writes;
    std::vector<std::string> Classes;
  } const Cases[] = {
      {"a window that does not keep them", false, {"GTLM", "GT-D Pro"}},
      {"one class only", true, {"GTLM"}},
  };
  for (const Case& C : Cases) {
    // The class list must be replaced before the window is made and its popup filled, since the
    // items come from the Classes hook.
    Classes = C.Classes;
    TAnalysisWindow::TTraits T;
    T.WritesClassChecks = C.Writes;
    TAnalysisWindow& W = Make("frmDriveTimesReport", T);
    W.ppmMenuPopup();
    if (C.Classes.size() > 1) Click(W, "mnuGTLM");
    // This item is checkable but is not a class, so clicking it must not create ClassMenus.ini.
    // Neither case may write the file, so one case cannot leave it behind for the next.
    Click(W, "mnuShowAllCars");
    EXPECT_FALSE(std::filesystem::exists(PathOf("ClassMenus.ini"))) << C.What;
  }
}

TEST_F(AnalysisWindowTest, TheWindowsOwnPopupItemsComeBeforeTheClasses) {
  TAnalysisWindow& W = Make("frmDriverPerformance");
  std::vector<size_t> ClassItemsSeen;
  W.PopupOwnItems = [&] { ClassItemsSeen.push_back(ClassItems(W.Menus()).size()); };
  W.ppmMenuPopup();
  W.ppmMenuPopup();
  // The callback runs before the classes are filled in, so it sees 0 items the first time. The
  // second popup finds the two made by the first, which shows that class items stay in the menu
  // between popups.
  EXPECT_EQ(ClassItemsSeen, (std::vector<size_t>{0, 2}));
  // A window without a class sub-menu still fills its own items.
  TAnalysisWindow::TTraits T;
  T.HasClassMenu = false;
  TAnalysisWindow& LineChart = Make("frmLineChart", T);
  int Own = 0;
  LineChart.PopupOwnItems = [&] { ++Own; };
  // Emitting the signal by hand runs whatever is connected to the menu's popup, without opening a
  // menu.
  LineChart.ppmMenu.aboutToShow();
  EXPECT_EQ(Own, 1);
}

// A window with "Driver Ratings" under "Show by Drivers".
class RatingsTest : public AnalysisWindowTest {
 protected:
  void SetUp() override {
    AnalysisWindowTest::SetUp();
    OpenDriverClassFile(DataDir + "/");
  }
  // The store is a global, so it is dropped here and the next test starts with one opened from its
  // own data folder.
  void TearDown() override {
    DriverClassFile.reset();
    AnalysisWindowTest::TearDown();
  }
  // Windows made here all use the "BestSplits" section of the ratings store whatever their name,
  // so two of them share the stored checks. Writes decides whether a click changes the store.
  TAnalysisWindow& MakeSplits(const std::string& Name, bool Writes) {
    TAnalysisWindow::TTraits T;
    T.FormName = Name;
    T.RatingsSection = "BestSplits";
    T.WritesRatingChecks = Writes;
    T.RatingsShownBy = "mnuShowbyDrivers";
    Windows.push_back(std::make_unique<TAnalysisWindow>(T, Hooks()));
    TAnalysisWindow& W = *Windows.back();
    W.SetMenuRows({
        {.Name = "mnuShowbyDrivers", .Caption = "Show by Drivers", .Checkable = true},
        {.Name = "mnuRatings", .Caption = "Driver Ratings"},
        {.Parent = "mnuRatings", .Name = "mnuAllRatings", .Caption = "All", .Checkable = true, .Checked = true},
    });
    // The check is read from the store while the click is being handled. "mnuGold=0" therefore
    // shows that the new state was stored before the handler ran.
    W.MenuClick = [this](const std::string& Item) {
      // The table's recompute reads the stored check.
      Clicks.push_back(Item + "=" + (DriverClassFile->RatingChecked("BestSplits", Item) ? "1" : "0"));
    };
    return W;
  }
  // Each item is given as name, colon, caption and then "+" or "-", so a single comparison covers
  // the naming, the order and the checks.
  std::vector<std::string> Ratings(TAnalysisWindow& W) {
    std::vector<std::string> Out;
    for (TMenuItem I : RatingItems(W.Menus()))
      Out.push_back(W.Menus().Name(I) + ":" + W.Menus().Caption(I) + (W.Menus().Checked(I) ? "+" : "-"));
    return Out;
  }
};

TEST_F(RatingsTest, ItemsAreFoundOrMadeByCaptionWithTheStoresCheck) {
  DriverClassFile->SetRatingChecked("BestSplits", "mnuSilver_AmA", false);
  DriverClassFile->SetRatingChecked("BestLap", "mnuGold", false);  // another window's section
  TAnalysisWindow& F1 = MakeSplits("F1", true);
  // Five ratings give three items, because "gold" and "&Gold" are both taken as the existing
  // "Gold". Its check stays on although "BestLap" has it off, since only the window's own section
  // is read.
  for (const char* Rating : {"Gold", "Silver-Am A", "gold", "", "&Gold"}) F1.RatingItem(Rating);
  EXPECT_EQ(Ratings(F1), (std::vector<std::string>{"mnuGold:Gold+", "mnuSilver_AmA:Silver-Am A-", "mnu:+"}));

  struct Case {
    bool All;
    std::string Rating;
    bool Counts;
  } const Cases[] = {
      {true, "Silver-Am A", true}, {false, "Silver-Am A", false}, {false, "GOLD", true}, {false, "Platinum", false},
  };
  // While "All" is checked each rating counts, even the unchecked "Silver-Am A". Otherwise the
  // rating's own item decides, found without regard to case, and a rating with no item such as
  // "Platinum" does not count.
  for (const Case& C : Cases) {
    SetChecked(F1.Menus(), "mnuAllRatings", C.All);
    EXPECT_EQ(F1.RatingCounts(C.Rating), C.Counts) << C.Rating << " all " << C.All;
  }
}

TEST_F(RatingsTest, ClicksKeepTheirChecksInTheWindowsSectionBeforeTheRecompute) {
  TAnalysisWindow& F1 = MakeSplits("F1", true);
  TAnalysisWindow& F2 = MakeSplits("F2", false);
  // Both windows get their "Gold" item before anything is stored, so both start checked. The
  // clicks on F2 below depend on that.
  F1.RatingItem("Gold");
  F2.RatingItem("Gold");
  // "All" and "Gold" start checked, so their clicks store 0. "mnuShowbyDrivers" is never stored,
  // and a key that is missing reads as checked, which gives the 1 in the list.
  Click(F1, "mnuAllRatings");
  QAction* Gold = F1.Menus().Action(RatingItems(F1.Menus())[0]);
  Gold->trigger();
  Click(F1, "mnuShowbyDrivers");  // not a rating: nothing stored
  EXPECT_EQ(Clicks, (std::vector<std::string>{"mnuAllRatings=0", "mnuGold=0", "mnuShowbyDrivers=1"}));
  // The trap speed window reads the section but never writes it.
  SetChecked(F2.Menus(), "mnuAllRatings", false);
  // Two clicks are needed to show that nothing is written. The first unchecks F2's item and the
  // second checks it again, so a window that wrote would leave 1 in the store instead of the 0
  // that F1 put there.
  F2.Menus().Action(RatingItems(F2.Menus())[0])->trigger();
  F2.Menus().Action(RatingItems(F2.Menus())[0])->trigger();
  EXPECT_FALSE(DriverClassFile->RatingChecked("BestSplits", "mnuGold"));
  // Written back with the store at the end of the run.
  ASSERT_TRUE(CloseDriverClassFile());
  EXPECT_FALSE(IniFile(PathOf("Drivers.txt")).ReadBool("BestSplits", "mnuAllRatings", true));
}

TEST_F(RatingsTest, ThePopupShowsTheRatingsWhileShowByDriversIsChecked) {
  TAnalysisWindow& F1 = MakeSplits("F1", true);
  // The item is hidden first to show that the popup itself brings it back. "Driver Ratings"
  // depends on the check alone: hidden while it is off, shown once it is on.
  SetVisible(F1.Menus(), "mnuShowbyDrivers", false);
  F1.ppmMenuPopup();
  EXPECT_FALSE(F1.Menus().Visible(F1.Menus().Find("mnuRatings")));
  EXPECT_TRUE(F1.Menus().Visible(F1.Menus().Find("mnuShowbyDrivers")));
  SetChecked(F1.Menus(), "mnuShowbyDrivers", true);
  F1.ppmMenuPopup();
  EXPECT_TRUE(F1.Menus().Visible(F1.Menus().Find("mnuRatings")));
}

TEST_F(AnalysisWindowTest, CopyCarriesTheSectionAliasesAndTheGridKeepsItsNames) {
  TStringGrid G;
  G.SetColCount(4);
  G.SetRowCount(2);
  // "s1" differs from the section name "S1" only in case and must still get its alias "Turn 1".
  // "Back" is itself an alias and not a section name, so it stays as it is.
  G.SetRowTexts(0, {"Car", "s1", "Back", "Time"});
  G.SetRowTexts(1, {"12", "31.2", "40.1", "1:11.3"});
  struct Case {
    bool Trait, Option;
    std::string Title;
  } const Cases[] = {
      {true, true, "Car\tTurn 1\tBack\tTime"},
      {true, false, "Car\ts1\tBack\tTime"},
      {false, true, "Car\ts1\tBack\tTime"},  // the scoreboards copy without aliases
  };
  for (const Case& C : Cases) {
    TAnalysisWindow::TTraits T;
    T.CopyWithSectionAliases = C.Trait;
    TAnalysisWindow& W = Make("F1", T);
    W.Options.UseAlternateSectionNames = C.Option;
    W.CopyToClipboard(&G, nullptr, false, 3);
    const std::string Text = QApplication::clipboard()->text().toStdString();
    // Only the title line is compared, cut off at the first line break of either kind.
    EXPECT_EQ(Text.substr(0, Text.find_first_of("\r\n")), C.Title) << C.Trait << C.Option;
    EXPECT_NE(Text.find("12\t31.2"), std::string::npos);
    // The aliases must appear in the copied text alone. If they stayed in the grid, whatever looks
    // up a column by its section name would no longer find it.
    EXPECT_EQ(G.RowTexts(0), (std::vector<std::string>{"Car", "s1", "Back", "Time"}));
  }
}

TEST_F(AnalysisWindowTest, SetFontRefreshesOnlyTheWindowsThatRecompute) {
  struct Case {
    bool Refreshes, FromGrid;
    std::string DialogStart;
    int Refreshed;
  } const Cases[] = {{true, false, "DejaVu Sans", 1}, {false, true, "DejaVu Sans Mono", 0}};
  // The first window recomputes and starts the dialog from its own font; the second does not
  // recompute and starts it from the grid's font. The two fonts differ so that the start value
  // shown tells them apart.
  for (const Case& C : Cases) {
    TAnalysisWindow::TTraits T;
    T.SetFontRefreshes = C.Refreshes;
    T.FontDialogFromGrid = C.FromGrid;
    TAnalysisWindow& W = Make("F1", T);
    W.setFont(QFont("DejaVu Sans", 9));
    TStringGrid Grid;
    Grid.setFont(QFont("DejaVu Sans Mono", 8));
    int Refreshed = 0;
    std::vector<std::string> Changed;
    W.Refresh = [&] { ++Refreshed; };
    W.FontChanged = [&](const QFont& F) { Changed.push_back(F.family().toStdString()); };
    // The answer has to be queued before SetFont is called, because the prompt is answered from
    // this queue while the call runs.
    Prompts.Expect(TPromptAnswer::FontChoice({"DejaVu Serif", 11, 0, 0}));
    ASSERT_TRUE(W.SetFont(Grid));
    EXPECT_EQ(Prompts.Asked().back().Shown, C.DialogStart);
    EXPECT_EQ(Refreshed, C.Refreshed);
    // The chosen font reaches the callback, the grid and the window itself, whether or not the
    // window recomputes.
    EXPECT_EQ(Changed, std::vector<std::string>{"DejaVu Serif"});
    EXPECT_EQ(Grid.font().family(), "DejaVu Serif");
    EXPECT_EQ(W.font().pointSize(), 11);
    // Cancelled: nothing changes.
    Prompts.Expect(TPromptAnswer::Cancelled(TPromptKind::Font));
    EXPECT_FALSE(W.SetFont(Grid));
    EXPECT_EQ(Changed.size(), 1u);
  }
}

TEST_F(AnalysisWindowTest, HidingFocusesTheMainWindowUnlessTheWindowKeepsIt) {
  TAnalysisWindow::TTraits T;
  T.FocusMainOnHide = false;
  TAnalysisWindow& LapChart = Make("frmLapChart", T);
  TAnalysisWindow& F3 = Make("F3");
  Show(LapChart, 300, 200);
  Show(F3, 300, 200);
  // The counter is reset after the windows are shown, so that only the two hides are counted.
  MainFocused = 0;
  LapChart.hide();
  EXPECT_EQ(MainFocused, 0);
  F3.hide();
  EXPECT_EQ(MainFocused, 1);
}

TEST_F(AnalysisWindowTest, LoadSettingsLeavesAFloatingWindowShownWhenItsRuleSaysSo) {
  struct Case {
    bool Keeps, DockedBefore, SavedVisible, Visible;
  } const Cases[] = {
      {false, false, false, false},
      {true, false, false, true},  // floating: its visibility is not touched
      {true, true, false, false},  // floated back: "Visible" decides
      {true, true, true, true},
  };
  // All four windows are shown before the load and end up floating, so only visibility differs.
  // With the trait set, a window that was already floating ignores "Visible", but one that the
  // load floats back obeys it.
  for (const Case& C : Cases) {
    TAnalysisWindow::TTraits T;
    T.LoadKeepsFloatingVisibility = C.Keeps;
    TAnalysisWindow& W = Make("F1", T);
    Show(W, 300, 200);
    if (C.DockedBefore) {
      ASSERT_TRUE(DockWindow(W, *MasterSite));
    }
    IniFile Ini;
    Ini.WriteBool("F1", "Docked", false);
    Ini.WriteBool("F1", "Visible", C.SavedVisible);
    W.LoadSettings(&Ini, "");
    EXPECT_FALSE(W.Docked());
    EXPECT_EQ(W.isVisible(), C.Visible) << C.Keeps << C.DockedBefore << C.SavedVisible;
  }
}

TEST_F(AnalysisWindowTest, ADragOntoAWindowGoesByThatWindowsOwnRules) {
  int ShellClient = 0;
  // This stands for the general drop handler. It must never be called here, since a drop on an
  // analysis window is decided by that window; the count is checked at the end.
  SetDockClient([&](QWidget&, QWidget&) {
    ++ShellClient;
    return false;
  });
  TAnalysisWindow::TTraits NoDrops;
  NoDrops.DropTarget = false;
  TAnalysisWindow& LineChart = Make("frmLineChart", NoDrops);
  TAnalysisWindow& A = Make("frmDriveTimesReport");
  TAnalysisWindow& B = Make("frmDriverPerformance");
  auto* Grip = new QLabel("grip", &B);
  Grip->setGeometry(0, 0, 100, 12);
  B.SetGrip(*Grip);
  // The windows are placed so that none overlaps another: the first two are 100 pixels apart and B
  // lies below them. Each drop point then falls on one window only.
  LineChart.move(1000, 20);
  A.move(1500, 20);
  B.move(1000, 500);
  for (TAnalysisWindow* W : {&LineChart, &A, &B}) Show(*W, 400, 300);
  // The target point is fixed in global coordinates before the press and mapped back to the grip
  // for each event, so it stays right if the window moves during the drag. The short first move
  // gets the drag going before the jump to the target.
  auto DragOnto = [&](QWidget& Target) {
    const QPoint To = Target.mapToGlobal(QPoint(200, 150));
    QTest::mousePress(Grip, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseMove(Grip, Grip->mapFromGlobal(Grip->mapToGlobal(QPoint(25, 25))));
    QTest::mouseMove(Grip, Grip->mapFromGlobal(To));
    QTest::mouseRelease(Grip, Qt::LeftButton, {}, Grip->mapFromGlobal(To));
    QApplication::processEvents();
  };
  DragOnto(LineChart);
  EXPECT_EQ(Host, nullptr);
  Locked = true;
  DragOnto(A);
  EXPECT_EQ(Host, nullptr);
  EXPECT_FALSE(B.Docked());
  Locked = false;
  // The drop locked out above now succeeds with the same movement, so the lock was the only thing
  // that stopped it.
  DragOnto(A);
  ASSERT_NE(Host, nullptr);
  EXPECT_EQ(Host->pgPageControl->count(), 2);
  EXPECT_TRUE(A.Docked() && B.Docked());
  EXPECT_EQ(ShellClient, 0);
  // The handler is held outside the fixture and refers to a local counter, so it must be cleared
  // before the test returns.
  SetDockClient({});
}

// The result table of a window, in the windows' own in-memory database.
class AnalysisGridTest : public AnalysisWindowTest {
 protected:
  // The field definitions must precede CreateTable, and the dataset must be set before the default
  // columns are made from it. The rows are in no sorted order, and two cars share each lap number
  // so that ties can be tested.
  void SetUp() override {
    AnalysisWindowTest::SetUp();
    Db.Open();
    Table.SetInMemory(true);
    Table.AddFieldDef("Number", DbFieldType::Text, 4);
    Table.AddFieldDef("Lap", DbFieldType::Int32);
    Table.AddFieldDef("LapTime", DbFieldType::Int32);
    Table.CreateTable();
    Table.Open();
    const struct {
      const char* Number;
      int Lap, LapTime;
    } Rows[] = {{"7", 1, 300}, {"12", 2, 100}, {"3", 1, 200}, {"71", 2, 400}};
    for (const auto& R : Rows) {
      Table.Append();
      Table.Set("Number", R.Number);
      Table.Set("Lap", R.Lap);
      Table.Set("LapTime", R.LapTime);
      Table.Post();
    }
    DbG = std::make_unique<TDbGrid>();
    DbG->SetDataset(&Dataset);
    DbG->DefaultColumns();
    DbG->Refresh();
  }
  // Row 0 holds the titles, so the cells are read from row 1. Each value is followed by a blank,
  // which is why the expected texts end in one.
  std::string FirstColumn() {
    std::string Out;
    for (int R = 1; R < DbG->RowCount(); ++R) Out += DbG->Cell(0, R) + " ";
    return Out;
  }
  // The members are declared in order of dependence: the table uses the database, the dataset the
  // table and the grid the dataset. Destruction runs in reverse, so nothing outlives what it
  // refers to.
  DbDatabase Db{"Analysis", ":memory:"};
  DbTable Table{&Db, ResultTableName("TestResults")};
  TDbTableDataset Dataset{Table};
  std::unique_ptr<TDbGrid> DbG;
};

TEST_F(AnalysisGridTest, TitleClicksSortTheGrid) {
  TAnalysisWindow& W = Make("frmDriverPerformance");
  struct Step {
    std::string Field, Shown;
  } const Steps[] = {
      {"LapTime", "12 3 7 71 "}, {"LapTime", "71 7 3 12 "}, {"Lap", "7 3 71 12 "}, {"Lap", "71 12 7 3 "},
  };
  // The first click on a field sorts upwards and the second downwards. Ties keep the order shown
  // before: after "71 7 3 12", sorting by lap puts 7 and 3 of lap 1 first and then 71 and 12 of
  // lap 2, giving "7 3 71 12".
  for (const Step& S : Steps) {
    ASSERT_TRUE(W.SelectIndex(Table, S.Field, DbG.get()));
    EXPECT_EQ(FirstColumn(), S.Shown) << W.Sort.SortField;
  }
  // An empty or unknown field name is refused and leaves both the rows and their order as the last
  // valid click left them.
  EXPECT_FALSE(W.SelectIndex(Table, "", DbG.get()));
  EXPECT_FALSE(W.SelectIndex(Table, "Driver", DbG.get()));
  EXPECT_EQ(FirstColumn(), "71 12 7 3 ");
}

TEST_F(AnalysisGridTest, HideColumnHidesTheActiveColumnOnly) {
  TAnalysisWindow& W = Make("frmDriverPerformance");
  W.HideColumn(*DbG);  // none active
  EXPECT_GT(DbG->Columns()[1].Width, 0);
  // Hiding means setting the width to 0. The column stays in the list, so the indexes of the
  // others do not change.
  W.ActiveColumn = 1;
  W.HideColumn(*DbG);
  EXPECT_EQ(DbG->Columns()[1].Width, 0);
  EXPECT_GT(DbG->Columns()[2].Width, 0);
}

// Dark pixels in a band of a printed page: something was written there.
int InkIn(const QImage& Page, int Top, int Bottom) {
  // The band is cut to the page, so a caller may pass limits beyond its edges. A pixel counts as
  // ink when its grey value is below 128, which leaves out white paper and light shading.
  int Ink = 0;
  for (int Y = std::max(0, Top); Y < std::min(Page.height(), Bottom); ++Y)
    for (int X = 0; X < Page.width(); ++X)
      if (qGray(Page.pixel(X, Y)) < 128) ++Ink;
  return Ink;
}

TEST_F(AnalysisGridTest, PrintWritesHeadTitleGridAndFoot) {
  TAnalysisWindow& W = Make("frmDriveTimesReport");
  W.setWindowTitle("Drive Times Report");
  // A result of 0 from rfind with position 0 means the title begins with this text. Only the
  // beginning is compared because the time of printing follows.
  EXPECT_EQ(W.PrintTitle().rfind("Drive Times Report Sebring 12h-Sebring (Printed at:", 0), 0u);
  TStringGrid Strings;
  Strings.SetColCount(3);
  Strings.SetRowCount(5);
  for (int R = 0; R < 5; ++R)
    for (int C = 0; C < 3; ++C) Strings.SetCell(C, R, "R" + std::to_string(R) + "C" + std::to_string(C));
  // The two kinds of grid go through the same checks. PrintGrid gets exactly one of them at a
  // time, with null for the other.
  for (TStringGrid* G : {&Strings, static_cast<TStringGrid*>(DbG.get())}) {
    TImagePrintJob Job(QSize(850, 1100), 100);
    W.PrintGrid(Job, G == DbG.get() ? nullptr : G, G == DbG.get() ? DbG.get() : nullptr, 3);
    ASSERT_GE(Job.Pages().size(), 1u);
    const QImage& Page = Job.Pages().front();
    EXPECT_GT(InkIn(Page, 0, 40), 0) << "head line";
    EXPECT_GT(InkIn(Page, 40, 300), 0) << "title and rows";
    // The foot line is looked for on the last page and the head line on the first, so the check
    // holds even if the grid needs several pages.
    EXPECT_GT(InkIn(Job.Pages().back(), 1100 - 30, 1100), 0) << "foot line";
  }
}

TEST_F(AnalysisGridTest, DriveTimesPrintTheViewsNamesAndTheirDurationsAsClockTimes) {
  TAnalysisWindow::TTraits T;
  T.PrintTitleFromView = true;
  T.PrintTimesAlways = true;
  TAnalysisWindow& Drive = Make("frmDriveTimesReport", T);
  TAnalysisWindow& Other = Make("frmDriverPerformance");
  TAnalysisWindow::TTraits TimesOnly;
  TimesOnly.PrintTimesAlways = true;
  // This window prints times like Drive but takes its title from the live session, as Other does.
  // With Drive itself the event names would make the pages differ whatever the times look like.
  TAnalysisWindow& Durations = Make("frmDriveTimesReport", TimesOnly);
  Drive.setWindowTitle("Drive Times Report");
  EXPECT_EQ(Drive.PrintTitle().rfind("Drive Times Report Daytona 24-Daytona (Printed at:", 0), 0u);
  EXPECT_EQ(Other.PrintTitle().find("Daytona"), std::string::npos);

  DbTable Times(&Db, ResultTableName("Durations"));
  Times.SetInMemory(true);
  Times.AddFieldDef("DriveTime", DbFieldType::Float);
  Times.CreateTable();
  Times.Open();
  Times.Append();
  Times.Set("DriveTime", 3725.5);
  Times.Post();
  TDbTableDataset Set(Times);
  TDbGrid Grid;
  Grid.SetDataset(&Set);
  Grid.DefaultColumns();
  Grid.Refresh();
  // The page is returned as an image for a pixel comparison, so both windows get the same title
  // and only the way the duration is written can make a difference.
  auto Page = [&](TAnalysisWindow& W, bool ShowMinutes) {
    W.setWindowTitle("Report");
    W.Options.ShowMinutes = ShowMinutes;
    TImagePrintJob Job(QSize(850, 1100), 100);
    W.PrintGrid(Job, nullptr, &Grid, 3);
    return Job.Pages().front();
  };
  // Always as with "m:ss.nnn" on, whatever the option says.
  EXPECT_TRUE(Page(Durations, false) == Page(Other, true));
  // The second comparison shows that the option does change the page. Without it, the match above
  // would also pass if the option had no effect.
  EXPECT_FALSE(Page(Durations, false) == Page(Other, false));
}

TEST_F(AnalysisGridTest, LayoutFilesKeepTheGridsColumns) {
  TAnalysisWindow& W = Make("frmDriverPerformance");
  std::vector<TDbGridColumn> Columns = DbG->Columns();
  // One width and one title are changed so that the saved layout differs from the default columns
  // that are restored before the load.
  Columns[1].Width = 0;
  Columns[2].Title = "Time";
  DbG->SetColumns(Columns);
  W.Savelayout1Click(*DbG, "DriverPerformanceReport.dbg");
  EXPECT_TRUE(std::filesystem::exists(PathOf("DriverPerformanceReport.dbg")));
  // Saving a layout also saves the window's own settings to its settings file.
  EXPECT_TRUE(IniFile(PathOf("korvane.ini")).ValueExists("frmDriverPerformance", "Docked"));
  DbG->DefaultColumns();
  EXPECT_EQ(W.LoadLayout1Click(*DbG, "DriverPerformanceReport.dbg"), 3);
  EXPECT_EQ(DbG->Columns(), Columns);
  // A file that does not read, or none: the columns stay.
  std::ofstream(PathOf("Broken.dbg")) << "\x01\x02 not a layout";
  // The result is 3 here as it was after the good load, so it does not tell whether a file was
  // read. The unchanged columns are what this check depends on.
  EXPECT_EQ(W.LoadLayout1Click(*DbG, "Broken.dbg"), 3);
  EXPECT_EQ(W.LoadLayout1Click(*DbG, "Missing.dbg"), 3);
  EXPECT_EQ(DbG->Columns(), Columns);
}

TEST_F(AnalysisGridTest, LapTimesPrintKeepsFourOrEightFixedRowsAfter) {
  TAnalysisWindow::TTraits T;
  T.PrintTitleRowOnly = true;
  TAnalysisWindow& F3 = Make("F3", T);
  struct Case {
    int Rows, FixedAfter;
  } const Cases[] = {{5, 4}, {30, 8}};
  // Printing changes the grid's fixed rows and does not put the 3 back. A grid of 5 rows ends with
  // 4 fixed and one of 30 rows with 8.
  for (const Case& C : Cases) {
    TStringGrid G;
    G.SetColCount(2);
    G.SetRowCount(C.Rows);
    G.SetFixedRows(3);
    TImagePrintJob Job(QSize(850, 1100), 100);
    F3.PrintGrid(Job, &G, nullptr, 3);
    EXPECT_EQ(G.FixedRows(), C.FixedAfter) << C.Rows;
  }
}

TEST_F(AnalysisGridTest, PrintAsksFirstAndPrintsToThePrinter) {
  TAnalysisWindow& W = Make("frmDriverPerformance");
  // This is the shared printer that the print command uses. Sending its output to a PDF file lets
  // the test look at the result without a real printer.
  QPrinter& Printer = CurrentPrinter();
  Printer.setOutputFormat(QPrinter::PdfFormat);
  Printer.setOutputFileName(QString::fromStdString(PathOf("print.pdf")));
  Prompts.Expect(TPromptAnswer::Cancelled(TPromptKind::Print));
  EXPECT_FALSE(W.mnuPrintClick(nullptr, DbG.get(), 3));
  // A cancelled dialog must end the command before printing starts, so not even an empty file may
  // exist.
  EXPECT_FALSE(std::filesystem::exists(PathOf("print.pdf")));
  Prompts.Expect(TPromptAnswer::Print());
  EXPECT_TRUE(W.mnuPrintClick(nullptr, DbG.get(), 3));
  ASSERT_TRUE(std::filesystem::exists(PathOf("print.pdf")));
  EXPECT_GT(std::filesystem::file_size(PathOf("print.pdf")), 1000u);
  std::ifstream In(PathOf("print.pdf"), std::ios::binary);
  std::string Head(5, ' ');
  // A PDF file starts with these five characters, so this shows that a document was written and
  // not just some bytes.
  In.read(Head.data(), 5);
  EXPECT_EQ(Head, "%PDF-");
}

TEST_F(AnalysisGridTest, CopyToClipboardPutsTheRowsOnTheClipboard) {
  TAnalysisWindow& W = Make("frmDriverPerformance");
  // Either the database grid or the string grid is passed, with null for the other. The column
  // titles are copied along with the rows, and the cells of a row are separated by tabs.
  W.CopyToClipboard(nullptr, DbG.get(), false, 3);
  const std::string Text = QApplication::clipboard()->text().toStdString();
  EXPECT_NE(Text.find("Number"), std::string::npos);
  EXPECT_NE(Text.find("71"), std::string::npos);
  TStringGrid G;
  G.SetColCount(2);
  G.SetRowCount(2);
  G.SetCell(0, 1, "12P");
  G.SetCell(1, 1, "1:23.456");
  W.CopyToClipboard(&G, nullptr, false, 3);
  EXPECT_NE(QApplication::clipboard()->text().toStdString().find("12P\t1:23.456"), std::string::npos);
}

TEST_F(AnalysisGridTest, SaveCsvAsksWithTheWindowsDialogAndWritesTheTable) {
  TAnalysisWindow::TTraits T;
  T.Csv = TCsvWindow::TimeCard;
  TAnalysisWindow& W = Make("frmTimeCard", T);
  Prompts.Expect(TPromptAnswer::SaveFile(PathOf("card.csv")));
  ASSERT_TRUE(W.SaveCSV(nullptr, DbG.get()));
  // The dialog must be asked for exactly once, and the file must go to the path it returned.
  ASSERT_EQ(Prompts.Asked().size(), 1u);
  EXPECT_EQ(Prompts.Asked()[0].Caption, "Save CSV File");
  std::ifstream In(PathOf("card.csv"));
  const std::string Text((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
  EXPECT_NE(Text.find("71"), std::string::npos);
  // Cancelled: nothing is written.
  Prompts.Expect(TPromptAnswer::Cancelled(TPromptKind::SaveFile));
  // A cancelled dialog makes the command return false, so the caller can tell that no file was
  // saved.
  EXPECT_FALSE(W.SaveCSV(nullptr, DbG.get()));
}

}  // namespace
