/*
 * Pins the rules the frame windows share: result table names, settings paths, docking, grid
 * sorting, the class and rating sub-menus, car lists, and print and CSV texts. Many tests walk a
 * table of cases, so a changed rule usually means a changed or added row. Sorting runs on an
 * in-memory database, while menus are TMenuModel trees whose items are looked up by name. The
 * class menu tests depend on order: the popup rows are added first, FillClassesSubMenu then makes
 * the class items, and only after that can their checks be changed, read or saved.
 */
#include "windows/frame/core/FrameCore.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/DateTime.h"
#include "platform/db/DbDatabase.h"
#include "platform/db/DbTable.h"
#include "platform/ini/IniFile.h"
#include "platform/prompts/UserPrompts.h"
#include "platform/ui/core/MenuItems.h"
#include "model/CompetitorRecords.h"
#include "windows/frame/core/DriverClassFile.h"

namespace {

// Returns an empty folder for one test, first deleting whatever an earlier run with the same
// process id left there. The caller removes it afterwards.
std::filesystem::path TempFolder(const std::string& Name) {
  auto P = std::filesystem::temp_directory_path() /
           ("korvane_frame_" + std::to_string(::getpid()) + "_" + Name);
  std::filesystem::remove_all(P);
  std::filesystem::create_directories(P);
  return P;
}

// The word may stand anywhere inside the first argument after the program path, but its case must
// match: "-xdetachy" counts, "Detach" does not.
TEST(FrameCreationTest, DetachCountsOnlyInTheFirstArgument) {
  struct Case {
    std::vector<std::string> Args;
    bool Detach;
  } const Cases[] = {
      {{"korvane", "detach"}, true},
      {{"korvane", "-xdetachy"}, true},
      {{"korvane", "Detach"}, false},
      {{"korvane", "-offline", "detach"}, false},
      {{"korvane"}, false},
      {{"detach"}, false},  // the program path is no argument
  };
  for (const Case& C : Cases) EXPECT_EQ(DetachRequested(C.Args), C.Detach) << C.Args.back();
}

TEST(FrameCreationTest, ResultTablesCarryTheProcessId) {
  const std::string Name = ResultTableName("AverageTimes");
  // Process 4711 would get T4711AverageTimes, so two programs running at once use different names,
  // and the leading letter keeps the name from starting with a digit.
  EXPECT_EQ(Name, "T" + std::to_string(::getpid()) + "AverageTimes");
  DbDatabase Db("Names", ":memory:");
  Db.Open();
  DbTable T(&Db, Name);
  T.SetInMemory(true);
  T.AddFieldDef("Number", DbFieldType::Text, 4);
  // Creating a real table shows that the database accepts such a name.
  EXPECT_NO_THROW(T.CreateTable());
}

// A given name wins even when both other files exist. With neither file present the result is the
// program's own path again, so a name comes back in any case.
TEST(FrameSettingsFileTest, GivenNameThenOwnFileThenExecutablesThenOwn) {
  struct Case {
    std::string Given;
    bool OwnExists, ExeExists;
    std::string Expected;
  } const Cases[] = {
      {"layout.ini", true, true, "layout.ini"},
      {"", true, true, "/data/korvane.ini"},
      {"", false, true, "/opt/korvane.ini"},
      {"", false, false, "/data/korvane.ini"},
  };
  for (const Case& C : Cases) {
    // Replaces the file system: only these two paths can exist, each by its flag, and any other
    // path counts as missing.
    const auto Exists = [&](const std::string& F) {
      return F == "/data/korvane.ini" ? C.OwnExists : F == "/opt/korvane.ini" && C.ExeExists;
    };
    EXPECT_EQ(AnalysisSettingsFile(C.Given, "/data/korvane", "/opt/korvane.ini", Exists), C.Expected);
  }
}

// A bare file name gets the folder part of the settings path, "/data/" from "/data/korvane". A
// name with a folder stays as it is, and so does a bare one when the settings path has no folder.
TEST(FrameSettingsFileTest, LayoutFilesWithoutAFolderLieInTheSettingsFolder) {
  EXPECT_EQ(LayoutFilePath("DriverPerformanceReport.dbg", "/data/korvane"), "/data/DriverPerformanceReport.dbg");
  EXPECT_EQ(LayoutFilePath("/tmp/x.dbg", "/data/korvane"), "/tmp/x.dbg");
  EXPECT_EQ(LayoutFilePath("x.dbg", "korvane"), "x.dbg");
}

// Site names are compared with their case, so "PGMAIN" is not pgMain. An empty or unknown name
// falls back to Master.
TEST(FrameDockingTest, SavedDockSiteNamesItsPageControl) {
  struct Case {
    std::string Site;
    TDockTarget Target;
  } const Cases[] = {
      {"pgMain", TDockTarget::LiveSections},
      {"pgPageControl", TDockTarget::DockHost},
      {"pgMaster", TDockTarget::Master},
      {"", TDockTarget::Master},
      {"pgSomethingElse", TDockTarget::Master},
      {"PGMAIN", TDockTarget::Master},
  };
  for (const Case& C : Cases) EXPECT_EQ(DockTargetFor(C.Site), C.Target) << C.Site;
}

TEST(FrameDockingTest, SectionKeysOfDockedAndFloatingWindows) {
  IniFile Ini;
  // The four numbers are left, top, width and height; the last flag is Visible.
  TFrameDockState Docked{true, "pgMaster", "TTabSheet", 1, 2, 3, 4, true};
  // The last argument decides whether a docked window's DockParentClass is written: true here,
  // false for F3 below, whose section lacks that key.
  WriteFrameDockState(Ini, "frmDriveTimesReport", Docked, true);
  WriteFrameDockState(Ini, "F3", Docked, false);
  TFrameDockState Floating{false, "", "", -10, 20, 300, 400, false};
  WriteFrameDockState(Ini, "frmDriverPerformance", Floating, true);
  // The extra false leaves out the placement of a floating window, so only Docked and Visible
  // remain.
  WriteFrameDockState(Ini, "frmStintReport", Floating, true, false);

  // A docked window stores no Left, Top, Width or Height. The comparison also fixes the order of
  // the keys.
  EXPECT_EQ(Ini.ReadSection("frmDriveTimesReport"), (std::vector<std::string>{"Docked", "DockSite", "DockParentClass", "Visible"}));
  EXPECT_EQ(Ini.ReadSection("F3"), (std::vector<std::string>{"Docked", "DockSite", "Visible"}));
  EXPECT_EQ(Ini.ReadSection("frmDriverPerformance"),
            (std::vector<std::string>{"Docked", "Left", "Top", "Width", "Height", "Visible"}));
  EXPECT_EQ(Ini.ReadSection("frmStintReport"), (std::vector<std::string>{"Docked", "Visible"}));

  const TFrameDockState Back = ReadFrameDockState(Ini, "frmDriverPerformance", {});
  EXPECT_FALSE(Back.Docked);
  EXPECT_EQ(Back.Left, -10);
  EXPECT_EQ(Back.Height, 400);
  const TFrameDockState D = ReadFrameDockState(Ini, "frmDriveTimesReport", {});
  EXPECT_TRUE(D.Docked);
  EXPECT_EQ(D.DockSite, "pgMaster");
  EXPECT_TRUE(D.Visible);
  // A section that is not there: floating, hidden, the current placement.
  const TFrameDockState None = ReadFrameDockState(Ini, "frmLapChart", {false, "", "", 5, 6, 7, 8, true});
  EXPECT_FALSE(None.Docked);
  // The state passed in has Visible true, so this shows that visibility is not taken from it,
  // while the placement is.
  EXPECT_FALSE(None.Visible);
  EXPECT_EQ(None.Width, 7);
}

TEST(FrameDockingTest, WhatADropDoes) {
  struct Case {
    bool TargetDocked, Locked, HostExists;
    int32_t Pages;
    bool Dock, MakeHost, TakesTarget;
  } const Cases[] = {
      {true, false, true, 2, false, false, false},   // onto a docked window
      {false, true, true, 2, false, false, false},   // docking locked
      {false, false, false, 0, true, true, true},    // first drop: the host is made at the target's place
      {false, false, true, 0, true, false, true},    // an empty host takes the target's place
      {false, false, true, 2, true, false, false},   // later drop: two more tabs in the same host
  };
  for (const Case& C : Cases) {
    // An empty host is placed like a new one: with 0 pages HostTakesTarget is set although
    // MakeHost is not. With 2 pages the host stays where it is. A docked target or locked docking
    // refuses the drop whatever the host looks like.
    const TDropPlan P = PlanDrop(C.TargetDocked, C.Locked, C.HostExists, C.Pages);
    EXPECT_EQ(P.Dock, C.Dock);
    EXPECT_EQ(P.MakeHost, C.MakeHost);
    EXPECT_EQ(P.HostTakesTarget, C.TakesTarget);
  }
}

// Only the position changes, the size does not. The right edge of the desktop is -1920 + 3840 =
// 1920, so a window at 1800 with width 400 moves to 1920 - 400 = 1520, and one at top 900 with
// height 300 moves to 1080 - 300 = 780.
TEST(FrameDockingTest, DesktopClamp) {
  const TFrameRect Desk{-1920, 0, 3840, 1080};  // two screens, the left one first
  struct Case {
    TFrameRect In, Out;
  } const Cases[] = {
      {{-3000, 100, 400, 300}, {-1920, 100, 400, 300}},
      {{100, -50, 400, 300}, {100, 0, 400, 300}},
      {{1800, 900, 400, 300}, {1520, 780, 400, 300}},
      {{0, 0, 5000, 300}, {-1920 + 3840 - 5000, 0, 5000, 300}},  // wider than the desktop
      {{10, 10, 400, 300}, {10, 10, 400, 300}},
  };
  // For the window that is too wide, the right edge is the limit that holds: it ends at 1920 and
  // starts at -3080, left of the desktop.
  for (const Case& C : Cases) EXPECT_EQ(ClampToDesktop(C.In, Desk), C.Out) << C.In.Left;
}

// ---- Sorting ------------------------------------------------------------------

class FrameSortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Db.Open();
    Table.SetInMemory(true);
    Table.AddFieldDef("Number", DbFieldType::Text, 4);
    Table.AddFieldDef("Lap", DbFieldType::Int32);
    Table.AddFieldDef("LapTime", DbFieldType::Int32);
    Table.AddFieldDef("Driver", DbFieldType::Text, 50);
    Table.CreateTable();
    Table.Open();
    // Lap holds 1 and 2 twice each, so the second sort key decides within each pair. The driver
    // names mix upper and lower case to show how text is compared.
    struct Row {
      const char* Number;
      int Lap, LapTime;
      const char* Driver;
    } const Rows[] = {
        {"a", 1, 300, "smith"}, {"b", 2, 100, "Jones"}, {"c", 1, 200, "adams"}, {"d", 2, 400, "Brown"},
    };
    for (const Row& R : Rows) {
      Table.Append();
      Table.Set("Number", R.Number);
      Table.Set("Lap", R.Lap);
      Table.Set("LapTime", R.LapTime);
      Table.Set("Driver", R.Driver);
      Table.Post();
    }
  }
  // Walks the table in its current sort order and joins the one-letter numbers, so "bcad" means
  // that row b comes first. The cursor is left at the end of the table.
  std::string Order() {
    std::string Out;
    for (Table.First(); !Table.Eof(); Table.Next()) Out += Table.Get("Number").AsString();
    return Out;
  }
  // Db must be declared before Table: members are built in this order and destroyed in reverse,
  // and Table is given a pointer to Db.
  DbDatabase Db{"FrameSort", ":memory:"};
  DbTable Table{&Db, "SortRows"};
  TSortState Sort;
};

// A click on the current sort field switches between ascending and DESC and leaves the second key
// alone. A click on another field moves the old key, DESC included, into second place. Lap after
// LapTime DESC therefore puts a (300) before c (200) in lap 1 and d (400) before b (100) in lap 2:
// "acdb". The steps build on each other, so their order matters.
TEST_F(FrameSortTest, TitleClicksToggleAndKeepTheSortBeforeAsSecondKey) {
  struct Step {
    std::string Field;
    std::string SortField, Previous, Order;
  } const Steps[] = {
      {"LapTime", "LapTime", "", "bcad"},
      {"LapTime", "LapTime DESC", "", "dacb"},
      {"Lap", "Lap", "LapTime DESC", "acdb"},
      {"Lap", "Lap DESC", "LapTime DESC", "dbac"},
      {"Lap", "Lap", "LapTime DESC", "acdb"},
      {"Driver", "Driver", "Lap", "cdba"},  // the key ignores case
  };
  for (const Step& S : Steps) {
    ASSERT_TRUE(SelectIndex(Table, Sort, S.Field)) << S.Field;
    EXPECT_EQ(Sort.SortField, S.SortField);
    EXPECT_EQ(Sort.PreviousSortField, S.Previous);
    EXPECT_EQ(Order(), S.Order) << S.SortField << " / " << S.Previous;
  }
  // The same click again finds the index it made before.
  const size_t Indexes = Table.Indexes().size();
  SelectIndex(Table, Sort, "Driver");
  SelectIndex(Table, Sort, "Driver");
  EXPECT_EQ(Table.Indexes().size(), Indexes + 1);  // "Driver DESC" was new, "Driver" was not
}

TEST_F(FrameSortTest, ClickOnAColumnWithoutAFieldOrAnUnknownOneDoesNothing) {
  // A sort has to be in place first; otherwise the checks below could not tell a refused click
  // from one that cleared the state.
  ASSERT_TRUE(SelectIndex(Table, Sort, "LapTime"));
  const std::string Before = Order();
  for (const std::string Field : {"", "Position"}) {
    EXPECT_FALSE(SelectIndex(Table, Sort, Field));
    EXPECT_EQ(Sort.SortField, "LapTime");
    EXPECT_EQ(Sort.PreviousSortField, "");
    EXPECT_EQ(Order(), Before);
  }
}

TEST_F(FrameSortTest, AnIndexThatCannotBeMadeFallsBackToTheClickedFieldAlone) {
  // The second key names a field the table lost after a rebuild.
  Sort.SortField = "Gap DESC";
  ASSERT_TRUE(SelectIndex(Table, Sort, "LapTime"));
  // The failed second key is not forgotten: Sort still holds it, and SortIndexColumns still
  // returns both columns, although the rows are ordered by LapTime alone.
  EXPECT_EQ(Sort.PreviousSortField, "Gap DESC");
  EXPECT_EQ(Order(), "bcad");
  ASSERT_EQ(SortIndexColumns(Sort).size(), 2u);
  EXPECT_TRUE(SortIndexColumns(Sort)[1].Descending);
}

// ---- Class sub-menu ------------------------------------------------------------

std::vector<TMenuRow> PopupRows() {
  // The popup before any class is known. A row with a Parent follows the row it names, and
  // mnuUseClassColors starts checked so that a window which unchecks it can be noticed.
  return {
      {.Name = "mnuShowAllCars", .Caption = "Show All Cars", .Checkable = true},
      {.Name = "mnuExcludeOtherClasses", .Caption = "Exclude Other Classes", .Checkable = true},
      {.Name = "mnuUseClassColors", .Caption = "Use Class Colors", .Checkable = true, .Checked = true},
      {.Name = "mnuClasses", .Caption = "Classes"},
      {.Parent = "mnuClasses", .Name = "mnuAllClasses", .Caption = "All Classes"},
      {.Parent = "mnuClasses", .Name = "mnuMyClass", .Caption = "My Class"},
  };
}

class FrameClassMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Menus.AddRoot("ppmMenu", PopupRows());
    Folder = TempFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
  }
  void TearDown() override { std::filesystem::remove_all(Folder); }
  // Gives one text per class item in menu order, for example "GTLM (hidden) -" for a hidden,
  // unchecked class. All Classes and My Class do not appear because ClassItems leaves them out.
  std::vector<std::string> Captions() {
    std::vector<std::string> Out;
    for (TMenuItem I : ClassItems(Menus))
      Out.push_back(Menus.Caption(I) + (Menus.Visible(I) ? "" : " (hidden)") + (Menus.Checked(I) ? " +" : " -"));
    return Out;
  }
  TMenuModel Menus;
  std::filesystem::path Folder;
};

TEST_F(FrameClassMenuTest, ClassItemsTakeTheirChecksFromTheWindowsSectionElseTheMainWindows) {
  IniFile ClassMenus((Folder / "ClassMenus.ini").string());
  // The Drive Times window has no section here, so these frmMain values apply to it. GTD has no
  // key in either place and comes out checked.
  ClassMenus.WriteBool("frmMain", "mnuGT_DPro", false);
  ClassMenus.WriteBool("frmMain", "mnuLMP2", false);
  ClassMenus.UpdateFile();
  TClassMenuContext C;
  C.Window = TClassMenuWindow::DriveTimes;
  C.FormName = "frmDriveTimesReport";
  // Item names are built from the class names: "GT-D Pro" gives mnuGT_DPro, with the hyphen as an
  // underscore and the space dropped. The empty class gets no item.
  C.Classes = {"GT-D Pro", "LMP2", "GTD", ""};
  C.ClassMenus = &ClassMenus;
  FillClassesSubMenu(Menus, C);
  EXPECT_EQ(Captions(), (std::vector<std::string>{"GT-D Pro -", "LMP2 -", "GTD +"}));
  EXPECT_NE(Menus.Find("mnuGT_DPro"), NoMenuItem);

  // A window with a section of its own reads only that one.
  TMenuModel Other;
  Other.AddRoot("ppmMenu", PopupRows());
  // This section holds a single key, yet GT-D Pro and LMP2 come out checked although frmMain
  // unchecks them. The two sections are not merged key by key.
  ClassMenus.WriteBool("frmDriverPerformance", "mnuGTD", false);
  C.Window = TClassMenuWindow::DriverPerformance;
  C.FormName = "frmDriverPerformance";
  FillClassesSubMenu(Other, C);
  std::vector<std::string> Checks;
  for (TMenuItem I : ClassItems(Other)) Checks.push_back(Other.Caption(I) + (Other.Checked(I) ? "+" : "-"));
  EXPECT_EQ(Checks, (std::vector<std::string>{"GT-D Pro+", "LMP2+", "GTD-"}));
}

TEST_F(FrameClassMenuTest, AgainAfterTheClassListChangedHidesGoneClassesAndKeepsChecks) {
  TClassMenuContext C;
  C.Window = TClassMenuWindow::LapTimes;
  C.FormName = "F3";
  C.Classes = {"GTLM", "GTD"};
  C.TeamClassName = "GTD";
  FillClassesSubMenu(Menus, C);
  Menus.Trigger(ClassItems(Menus)[0]);  // a click unchecks GTLM
  // "gtd" differs from GTD only in case, so the existing item is kept with its caption and check.
  // GTLM is hidden rather than removed and stays unchecked, while LMP2 gets a new, checked item.
  C.Classes = {"gtd", "LMP2"};
  FillClassesSubMenu(Menus, C);
  EXPECT_EQ(Captions(), (std::vector<std::string>{"GTLM (hidden) -", "GTD +", "LMP2 +"}));
  EXPECT_EQ(Menus.Caption(Menus.Find("mnuMyClass")), "My Class (GTD)");
  // The class is found whatever its case. "My Class" below is the text of a menu command and not
  // of a class item, so it does not count as checked.
  EXPECT_TRUE(ClassChecked(Menus, "gtd"));
  EXPECT_FALSE(ClassChecked(Menus, "GTLM"));
  EXPECT_FALSE(ClassChecked(Menus, "My Class"));

  // The class passed here decides, not the team class GTD that the menu was filled with.
  SelectOnlyMyClass(Menus, "LMP2");
  EXPECT_EQ(Captions(), (std::vector<std::string>{"GTLM (hidden) -", "GTD -", "LMP2 +"}));
  // Hidden items are checked as well, and SaveClassChecks below writes a key for them too.
  CheckAllClasses(Menus);
  EXPECT_EQ(Captions(), (std::vector<std::string>{"GTLM (hidden) +", "GTD +", "LMP2 +"}));

  IniFile Saved;
  SaveClassChecks(Menus, Saved, "F3");
  EXPECT_EQ(Saved.ReadSection("F3"), (std::vector<std::string>{"mnuGTLM", "mnuGTD", "mnuLMP2"}));
}

TEST_F(FrameClassMenuTest, OneClassOnlyHidesOrKeepsByWindow) {
  struct Case {
    TClassMenuWindow Window;
    bool ClassesVisible, UseClassColorsVisible, UseClassColorsChecked, ExcludeVisible;
  } const Cases[] = {
      {TClassMenuWindow::LapTimes, false, true, true, true},
      {TClassMenuWindow::BestLap, false, true, true, true},
      {TClassMenuWindow::LapChartGraph, false, true, true, true},
      {TClassMenuWindow::LapChart, false, false, false, false},
      {TClassMenuWindow::DriveTimes, true, true, true, true},
      {TClassMenuWindow::DriverPerformance, true, true, true, true},
  };
  for (const Case& K : Cases) {
    TMenuModel M;
    M.AddRoot("ppmMenu", PopupRows());
    TClassMenuContext C;
    C.Window = K.Window;
    // A single class leaves nothing to choose, so no class items are made. Drive Times and Driver
    // Performance still show the sub-menu, the other windows hide it, and the Lap Chart alone also
    // hides Exclude Other Classes and both hides and unchecks Use Class Colors.
    C.Classes = {"GTD"};
    FillClassesSubMenu(M, C);
    EXPECT_EQ(M.Visible(M.Find("mnuClasses")), K.ClassesVisible) << int(K.Window);
    EXPECT_EQ(M.Visible(M.Find("mnuUseClassColors")), K.UseClassColorsVisible) << int(K.Window);
    EXPECT_EQ(M.Checked(M.Find("mnuUseClassColors")), K.UseClassColorsChecked) << int(K.Window);
    EXPECT_EQ(M.Visible(M.Find("mnuExcludeOtherClasses")), K.ExcludeVisible) << int(K.Window);
    EXPECT_TRUE(ClassItems(M).empty());
  }
}

TEST_F(FrameClassMenuTest, TheLapChartReadsNoFile) {
  IniFile ClassMenus;
  // Both sections uncheck GTD, so reading either of them would show up as "GTD -".
  ClassMenus.WriteBool("frmLapChart", "mnuGTD", false);
  ClassMenus.WriteBool("frmMain", "mnuGTD", false);
  TClassMenuContext C;
  C.Window = TClassMenuWindow::LapChart;
  C.FormName = "frmLapChart";
  C.Classes = {"GTD", "LMP2"};
  C.ClassMenus = &ClassMenus;
  FillClassesSubMenu(Menus, C);
  EXPECT_EQ(Captions(), (std::vector<std::string>{"GTD +", "LMP2 +"}));
}

// The choices are written only while the Classes item is visible and there is more than one class.
// Unchecking the last class would leave none, so every class is checked again. My Class checks the
// team class alone.
TEST_F(FrameClassMenuTest, AClassClickWritesTheChoicesWhileTheSubMenuCounts) {
  struct Case {
    std::string What;
    std::vector<std::string> Unchecked;  // before the click
    std::string Item;
    bool ClassesVisible;
    size_t ClassCount;
    bool Written;
    std::vector<std::string> After;
  } const Cases[] = {
      {"a class unchecked", {"GTD"}, "mnuGTD", true, 2, true, {"GTLM +", "GTD -"}},
      {"the last one unchecked", {"GTLM", "GTD"}, "mnuGTD", true, 2, true, {"GTLM +", "GTD +"}},
      {"All", {"GTD"}, "mnuAllClasses", true, 2, true, {"GTLM +", "GTD +"}},
      {"Classes hidden", {"GTLM", "GTD"}, "mnuGTD", false, 2, false, {"GTLM -", "GTD -"}},
      {"one class", {"GTD"}, "mnuGTD", true, 1, false, {"GTLM +", "GTD -"}},
      {"My Class", {"GTD"}, "mnuMyClass", true, 2, true, {"GTLM -", "GTD +"}},
  };
  for (const Case& C : Cases) {
    TMenuModel M;
    M.AddRoot("ppmMenu", PopupRows());
    TClassMenuContext Ctx;
    Ctx.Window = TClassMenuWindow::BestLap;
    Ctx.Classes = {"GTLM", "GTD"};
    FillClassesSubMenu(M, Ctx);
    // Sets the checks as they are once the menu has already switched the clicked item:
    // ClassChoiceClick reads that state and does not flip it again, so GTD unchecked here is still
    // unchecked in the first case.
    for (const std::string& U : C.Unchecked) SetChecked(M, "mnu" + U, false);
    M.SetVisible(M.Find("mnuClasses"), C.ClassesVisible);
    M.SetChecked(M.Find("mnuAllClasses"), true);
    IniFile Ini;
    EXPECT_EQ(ClassChoiceClick(M, C.Item, C.ClassCount, Ini, "F4", "mnuAllClasses", "GTD"), C.Written) << C.What;
    std::vector<std::string> After;
    for (TMenuItem I : ClassItems(M)) After.push_back(M.Caption(I) + (M.Checked(I) ? " +" : " -"));
    EXPECT_EQ(After, C.After) << C.What;
    EXPECT_EQ(Ini.SectionExists("F4"), C.Written) << C.What;
    if (C.Written) {
      EXPECT_EQ(Ini.ReadBool("F4", "mnuGTD", false), C.After[1] == "GTD +") << C.What;
      // All Classes was checked before the click. It is cleared when every class gets checked, by
      // the All item itself or by unchecking the last class, and keeps its check after a single
      // class or My Class.
      EXPECT_EQ(M.Checked(M.Find("mnuAllClasses")), C.Item != "mnuAllClasses" && C.Unchecked.size() < 2) << C.What;
    }
  }
}

// ---- Section aliases --------------------------------------------------------------

TEST(FrameSectionAliasTest, TitlesThatNameASectionTakeItsAlias) {
  // Names and aliases are paired by position, S1 with "Turn 1". A title must match a whole section
  // name, in either case: "s2" becomes "Back", while "*S1" stays as it is.
  const TTrackSectionNames Track{{"S1", "S2", "Pit"}, {"Turn 1", "Back", "Pit Lane"}};
  struct Case {
    std::string Title, Copied;
  } const Cases[] = {
      {"S1", "Turn 1"}, {"s2", "Back"},    {"Back", "Back"},   {"back", "back"},  // aliases by their exact text
      {"Car", "Car"},   {"", ""},          {"Pit", "Pit Lane"}, {"*S1", "*S1"},
  };
  for (const Case& C : Cases) EXPECT_EQ(AliasTitles({C.Title}, Track).front(), C.Copied) << C.Title;
  // Without any sections the titles come back unchanged.
  EXPECT_EQ(AliasTitles({"S1", "Car"}, {}), (std::vector<std::string>{"S1", "Car"}));
}

// ---- Driver ratings ---------------------------------------------------------------

TEST(FrameRatingsTest, ItemsPerRatingWithTheirWindowsChecks) {
  TMenuModel M;
  M.AddRoot("ppmMenu", {{.Name = "mnuRatings", .Caption = "Driver Ratings"},
                        {.Parent = "mnuRatings", .Name = "mnuAllRatings", .Caption = "All", .Checkable = true}});
  TDriverClassFile Store("");
  Store.SetRatingChecked("BestLap", "mnuPro", false);
  // Am is unchecked for another window only, so it must come out checked for BestLap below.
  Store.SetRatingChecked("frmDriverPerformance", "mnuAm", false);
  const TMenuItem Pro = RatingItem(M, "Pro", &Store, "BestLap");
  const TMenuItem Am = RatingItem(M, "Am", &Store, "BestLap");
  // The same rating in other letters returns the existing item instead of making a second one.
  EXPECT_EQ(RatingItem(M, "PRO", &Store, "BestLap"), Pro);
  EXPECT_EQ(RatingItems(M), (std::vector<TMenuItem>{Pro, Am}));
  EXPECT_FALSE(M.Checked(Pro));
  EXPECT_TRUE(M.Checked(Am));
  EXPECT_FALSE(RatingCounts(M, "Pro"));
  EXPECT_TRUE(RatingCounts(M, "am"));
  // The trigger flips the check first; SaveRatingClick then stores the new state under the
  // window's name and leaves other windows' checks alone.
  M.Trigger(Pro);
  EXPECT_TRUE(SaveRatingClick(M, Pro, Store, "BestLap"));
  EXPECT_TRUE(Store.RatingChecked("BestLap", "mnuPro"));
  EXPECT_FALSE(Store.RatingChecked("frmDriverPerformance", "mnuAm"));
  // An item that is not a rating is refused with false.
  EXPECT_FALSE(SaveRatingClick(M, M.Find("mnuRatings"), Store, "BestLap"));
  // Ratings whose texts give a name the menu holds already get numbered
  // names of their own, their checks kept under them.
  Store.SetRatingChecked("BestLap", "mnuPro_1", false);
  struct NameCase {
    const char* Rating;
    const char* Name;
    bool Checked;
  } Names[] = {{"P-ro", "mnuP_ro", true}, {"P ro", "mnuPro_1", false}, {"Pr o", "mnuPro_2", true}};
  // The order matters, because each item takes a name the next one has to avoid. "P ro" would be
  // mnuPro, which Pro holds, so it becomes mnuPro_1 and finds the unchecked value stored above;
  // "Pr o" finds both names in use and becomes mnuPro_2.
  for (const NameCase& C : Names) {
    const TMenuItem I = RatingItem(M, C.Rating, &Store, "BestLap");
    EXPECT_EQ(M.Name(I), C.Name) << C.Rating;
    EXPECT_EQ(M.Caption(I), C.Rating);
    EXPECT_EQ(M.Checked(I), C.Checked) << C.Rating;
  }
  // Without the sub-menu nothing is made.
  TMenuModel None;
  None.AddRoot("ppmMenu", {{.Name = "mnuClose", .Caption = "Close"}});
  EXPECT_EQ(RatingItem(None, "Pro", &Store, "BestLap"), NoMenuItem);
  EXPECT_FALSE(RatingCounts(None, "Pro"));
}

// ---- Car lists -------------------------------------------------------------------

std::vector<TCompetitorInfo> Field() {
  // Cars 7 and 71 share a digit, so a match on part of a number would show. GTD has two cars, of
  // which only 12 is selected.
  struct Car {
    const char* Number;
    const char* Class;
    int32_t ClassIndex;
    bool Selected;
  } const Cars[] = {{"1", "GTLM", 0, false}, {"7", "GTD", 1, false}, {"12", "GTD", 1, true}, {"71", "LMP2", 2, false}};
  std::vector<TCompetitorInfo> Out;
  for (const Car& C : Cars) {
    TCompetitorInfo I;
    I.Number = C.Number;
    I.ClassName = C.Class;
    I.ClassIndex = C.ClassIndex;
    I.Selected = C.Selected;
    Out.push_back(I);
  }
  return Out;
}

TEST(FrameCarListTest, TeamCarsThenTheChosenClasses) {
  // Only GTD counts as checked, so cars 7 and 12 appearing together show that the class checks
  // were used.
  const auto GTDChecked = [](const std::string& Class) { return Class == "GTD"; };
  struct Case {
    const char* Name;
    TCarListRules Rules;
    std::vector<std::string> Cars;
    bool CheckShowAll;
  } const Cases[] = {
      {"team cars only", {"71,1", false, false, "", -1, false, GTDChecked}, {"1", "71"}, false},
      {"team car 7 is not car 71", {"7", false, false, "", -1, false, GTDChecked}, {"7"}, false},
      {"checked classes", {"1", true, false, "", -1, false, GTDChecked}, {"1", "7", "12"}, false},
      {"the team car's class", {"71", true, true, "LMP2", 2, false, GTDChecked}, {"71"}, false},
      {"excluding with a classless team car", {"1", true, true, "", 2, false, GTDChecked}, {"1"}, false},
      {"excluding, classless, no team cars", {"", true, true, "", -1, false, GTDChecked}, {}, true},
      {"graph-selected cars", {"", false, false, "", -1, true, GTDChecked}, {"12"}, false},
  };
  for (const Case& C : Cases) {
    // The result follows the order of the field, not of the typed team cars: "71,1" gives 1, 71.
    // When other classes are excluded, the class checks no longer count and the team's class
    // decides, so LMP2 gives car 71 and no GTD cars. Without a team class only the team cars
    // remain, and if there are none either, the list is empty and CheckShowAllCars is set.
    const TCarList L = BuildCarList(Field(), C.Rules);
    EXPECT_EQ(L.Cars, C.Cars) << C.Name;
    EXPECT_EQ(L.CheckShowAllCars, C.CheckShowAll) << C.Name;
  }
}

TEST(FrameCarListTest, TypedCarLists) {
  // Each number is followed by a comma, the last one included, while an empty list gives an empty
  // text.
  EXPECT_EQ(CarListDefault({"12", "7"}), "12,7,");
  EXPECT_EQ(CarListDefault({}), "");
  struct Case {
    std::vector<std::string> Before;
    std::string Answer;
    std::vector<std::string> After;
  } const Cases[] = {
      {{}, "12,7", {"12", "7"}},
      {{"7"}, " 12 , 7,,71", {"7", "12", "71"}},
      {{}, "1,class=gtd", {"1", "7", "12"}},
      {{}, "", {}},
  };
  for (const Case& C : Cases) {
    std::vector<std::string> Cars = C.Before;
    // Cars is extended in place. Spaces around a number, empty pieces and cars already listed are
    // skipped, so " 12 , 7,,71" added to 7 gives 7, 12, 71. "class=gtd" adds each car of that
    // class and ignores case.
    AddCarsFromAnswer(Cars, C.Answer, Field());
    EXPECT_EQ(Cars, C.After) << C.Answer;
  }
}

// ---- Print and CSV -----------------------------------------------------------------

TEST(FrameOutputTest, PrintTitleAndFixedRows) {
  // The date counts whole days and the time is a fraction of a day: 50709 seconds / 86400 is about
  // 0.587. That fraction has no exact binary form, so the title has to arrive at second 09 and not
  // 08.
  const double Now = EncodeDate(2026, 12, 16) + (14 * 3600 + 5 * 60 + 9) / 86400.0;
  EXPECT_EQ(PrintTitle("Drive Times Report", "Sebring 12h", "Sebring", Now),
            "Drive Times Report Sebring 12h-Sebring (Printed at:2026-12-16 14:05:09)");
  // rfind with position 0 tests only the start of the text, so whatever follows the dash is left
  // unchecked.
  EXPECT_EQ(PrintHeadText().rfind("Korvane V&K Analysis Module (ORVA Vestral) - ", 0), 0u);
  // The result is one less than the number given, but at most 8: 5 gives 4, 9 just reaches 8, and
  // 30 stays at 8.
  EXPECT_EQ(FixedRowsAfterPrint(5), 4);
  EXPECT_EQ(FixedRowsAfterPrint(30), 8);
  EXPECT_EQ(FixedRowsAfterPrint(9), 8);
}

TEST(FrameOutputTest, CsvDialogs) {
  struct Case {
    TCsvWindow Window;
    std::string Caption, Types, Filter, Ext;
  } const Cases[] = {
      {TCsvWindow::LapTimes, "Save LapTimes as CSV file", "CSV file|*.csv|All Files|*.*",
       "CSV file (*.csv);;All Files (*.*)", "csv"},
      {TCsvWindow::LineChart, "Save LapTimes as CSV file", "CSV file|*.csv|All Files|*.*",
       "CSV file (*.csv);;All Files (*.*)", ".csv"},
      {TCsvWindow::TimeCard, "Save CSV File", "CSV files|*.csv|All Files|*.*", "CSV files (*.csv);;All Files (*.*)",
       "csv"},
      {TCsvWindow::Other, "Save CSV", "CSV|*.csv|All Files|*.*", "CSV (*.csv);;All Files (*.*)", "csv"},
  };
  for (const Case& C : Cases) {
    // CsvFileTypes separates names and patterns with bars, while Filter carries the same pairs as
    // "name (pattern)" joined by two semicolons, so both must change together. DefaultExt is not
    // uniform: the line chart's has a leading dot, the others have none.
    const TFileRequest R = CsvSaveRequest(C.Window);
    EXPECT_EQ(R.Caption, C.Caption);
    EXPECT_EQ(CsvFileTypes(C.Window), C.Types);
    EXPECT_EQ(R.Filter, C.Filter);
    EXPECT_EQ(R.DefaultExt, C.Ext);
  }
}

}  // namespace
