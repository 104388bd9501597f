// An analysis window in the real main window: it docks into the main
// window's pgMain and pgMaster and the dock host by its saved settings and
// by a drop, its class sub-menu follows the Sebring session's classes when
// the main window rebuilds the class sub-menus, it takes the main window's
// options, and the drivers file is the program's one store of ratings.
#include "MainWindowFixture.h"

#include "app/popups/DockHost.h"
#include "app/popups/ShellWindows.h"
#include "app/window/AnalysisWiring.h"
#include "model/LiveClasses.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/Dock.h"
#include "tests/support/RecordedFeed.h"
#include "windows/frame/AnalysisWindow.h"
#include "windows/frame/core/DriverClassFile.h"

#include <QTabWidget>

namespace {

// Builds analysis windows with the program's own hooks, adds them to the main window's list and
// drives them by saved settings, a drop or a main window hook, then reads back where they sit or
// what they hold. A test seeds the settings and starts the main window before it asks Dummy for a
// window, since Dummy needs a living Main. The last test makes no window: it works on the global
// DriverClassFile, which is there after Create and gone once Main is reset.
class AnalysisWindowsTest : public TMainWindowTest {
 protected:
  void TearDown() override {
    // The windows were built with Main.get() and stand in Main->AnalysisWindows, so they go first;
    // left to the fixture's destructor they would outlast the base TearDown.
    Dummies.clear();
    CloseQuietly();
    TMainWindowTest::TearDown();
  }
  TAnalysisWindow& Dummy(const std::string& Name) {
    TAnalysisWindow::TTraits T;
    T.FormName = Name;
    T.Caption = Name;
    T.HasClassMenu = true;
    T.WritesDockParentClass = true;
    Dummies.push_back(std::make_unique<TAnalysisWindow>(
        T, AnalysisWindowHooks(Main->Windows(), Prompts, Main.get(), [this] { return PathOf("bin/korvane.ini"); })));
    TAnalysisWindow& W = *Dummies.back();
    W.SetMenuRows({{.Name = "mnuClasses", .Caption = "Classes"},
                   {.Parent = "mnuClasses", .Name = "mnuAll", .Caption = "All"}});
    Main->AnalysisWindows.Add(W);
    W.setGeometry(150, 120, 400, 300);
    return W;
  }
  // "Docking Locked" is on at the start; a click turns it off (or on again).
  void ToggleDockingLock(bool Locked) {
    QAction* Lock = Action("mnuDisableDocking");
    ASSERT_NE(Lock, nullptr);
    // A trigger flips the check mark, so it is sent only when the state differs; asking for the
    // present state clicks nothing.
    if (Lock->isChecked() != Locked) Lock->trigger();
    ASSERT_EQ(Lock->isChecked(), Locked);
  }
  static QTabWidget* PagesOf(QWidget& W) {
    // The search climbs through all ancestors because a tab page's direct parent is the tab
    // widget's inner stack, not the tab widget. A floating window gives null.
    for (QWidget* P = W.parentWidget(); P; P = P->parentWidget())
      if (auto* T = qobject_cast<QTabWidget*>(P)) return T;
    return nullptr;
  }
  // Held by pointer so that a reference from Dummy stays good when a second window makes the
  // vector grow.
  std::vector<std::unique_ptr<TAnalysisWindow>> Dummies;
};

TEST_F(AnalysisWindowsTest, SavedDockSitesAreTheMainWindowsAndTheHostsPageControls) {
  Seed("");
  Start();
  ToggleDockingLock(false);
  struct Case {
    std::string Site;
    QTabWidget* Pages;
  };
  TShellWindows& S = Main->Windows();
  const Case Cases[] = {{"pgMain", S.MainSite().Pages()},
                        {"pgPageControl", nullptr},
                        {"pgMaster", S.MasterSite().Pages()},
                        {"", S.MasterSite().Pages()}};
  for (const Case& C : Cases) {
    IniFile Ini;
    Ini.WriteBool("frmDriveTimesReport", "Docked", true);
    Ini.WriteString("frmDriveTimesReport", "DockSite", C.Site);
    TAnalysisWindow& W = Dummy("frmDriveTimesReport");
    W.LoadSettings(&Ini, "");
    ASSERT_TRUE(W.Docked()) << C.Site;
    // A null Pages stands for the dock host, whose page control is looked up here, after the
    // window has docked, not while the table is built.
    QTabWidget* Expected = C.Pages ? C.Pages : S.DockHost()->pgPageControl;
    EXPECT_EQ(PagesOf(W), Expected) << C.Site;
    IniFile Saved;
    W.SaveSettings(&Saved, "");
    // The name saved is that of the page control the window landed in: an empty DockSite docks
    // into the master site and is saved under that control's name.
    EXPECT_EQ(Saved.ReadString("frmDriveTimesReport", "DockSite", ""), Expected->objectName().toStdString());
    W.Undock();
    EXPECT_FALSE(W.Docked());
  }
}

TEST_F(AnalysisWindowsTest, ADropGathersTwoWindowsInTheHostUnlessDockingIsLocked) {
  Seed("");
  Start();
  TAnalysisWindow& A = Dummy("frmDriveTimesReport");
  TAnalysisWindow& B = Dummy("frmDriverPerformance");
  Show(A, 400, 300);
  Show(B, 400, 300);
  ToggleDockingLock(true);
  EXPECT_FALSE(A.CMDockClient(B));
  EXPECT_FALSE(A.Docked());
  EXPECT_FALSE(B.Docked());
  ToggleDockingLock(false);
  // One accepted drop docks both windows, the one dropped on as well as the one dropped.
  ASSERT_TRUE(A.CMDockClient(B));
  ASSERT_NE(Main->Windows().DockHost(), nullptr);
  EXPECT_EQ(PagesOf(A), Main->Windows().DockHost()->pgPageControl);
  EXPECT_EQ(PagesOf(B), Main->Windows().DockHost()->pgPageControl);
}

TEST_F(AnalysisWindowsTest, ClassSubMenusFollowTheSessionsClasses) {
  Seed("");
  Start();
  const std::vector<std::string> Expected = DecodeSebringClasses();
  ASSERT_GE(Expected.size(), 2u);
  TAnalysisWindow& W = Dummy("frmDriverPerformance");
  ASSERT_TRUE(Main->Core().Hooks.FillClassesSubMenus);
  Main->Core().Hooks.FillClassesSubMenus();
  std::vector<std::string> Captions;
  for (TMenuItem I : ClassItems(W.Menus())) Captions.push_back(W.Menus().Caption(I));
  EXPECT_EQ(Captions, Expected);
  // "ClassMenus.ini" names the main window's choices under item names.
  for (TMenuItem I : ClassItems(W.Menus())) EXPECT_EQ(W.Menus().Name(I), ClassItemName(W.Menus().Caption(I)));
}

TEST_F(AnalysisWindowsTest, WindowsTakeTheMainWindowsOptions) {
  Seed("[Colors]\nTitle=255\nShaded=65280\n[Reports]\nDigits=2\n");
  Start();
  TAnalysisWindow& W = Dummy("frmDriveTimesReport");
  ASSERT_TRUE(Main->WindowHooks.UpdateScoreboard);
  Main->WindowHooks.UpdateScoreboard();
  // The window is compared with the controller's settings, not with the seeded numbers, so these
  // checks cover the hand-over and not the parsing.
  EXPECT_EQ(W.Options.Paint.TitleColor, Main->Controller().Settings.TitleColor);
  EXPECT_EQ(W.Options.Paint.ShadedColor, Main->Controller().Settings.ShadedColor);
  EXPECT_EQ(W.Options.ReportsDigits, Main->Controller().Settings.ReportsDigits);
  EXPECT_EQ(W.Options.Paint.TeamCars, Main->Controller().Settings.TeamCars);
}

TEST_F(AnalysisWindowsTest, TheDriversFileIsTheOneStoreAndKeepsEachRating) {
  Seed("");
  Create();
  ASSERT_TRUE(DriverClassFile);
  EXPECT_EQ(DriverClassFile->FileName(), DataDir + "/Drivers.txt");
  EXPECT_EQ(Main->DriversFile(), &DriverClassFile->Ini());
  ASSERT_TRUE(DriverClassFile->SetClassification("Smith John", "Gold"));
  // A second object opened on the file finds the rating, so it must be on disk when
  // SetClassification returns.
  EXPECT_EQ(TDriverClassFile(PathOf("Drivers.txt")).Classification("Smith John"), "Gold");
  DriverClassFile->SetRatingChecked("frmDriveTimesReport", RatingItemName("Gold"), false);
  Main.reset();
  EXPECT_FALSE(DriverClassFile);
  // Read back after the main window has gone: the unchecked mark has to be in the file by then,
  // under the item name "mnuGold".
  EXPECT_FALSE(TDriverClassFile(PathOf("Drivers.txt")).RatingChecked("frmDriveTimesReport", "mnuGold"));
}

}  // namespace
