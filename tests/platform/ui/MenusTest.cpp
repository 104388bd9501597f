/*
 * Builds Qt menus from tables of rows and checks the actions that come out: their order, keys,
 * marks and owners, and the tables that are refused. Rows name their parent, and the built menu
 * finds actions and sub-menus again by row name. The same names serve as keys when check marks are
 * saved to and loaded from an ini file, and grid columns are stored in a similar way under the
 * grid's object name. Items added at run time are tried on the real menu and on a model without
 * windows, through one interface.
 */
#include "platform/ui/MenuChecks.h"
#include "platform/ui/Menus.h"
#include "platform/ui/QtMenuItems.h"
#include "platform/ui/core/MenuItems.h"

#include "platform/ini/IniFile.h"
#include "platform/ui/StringGrid.h"
#include "tests/support/WidgetFixture.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

namespace {

class MenusTest : public TWidgetTest {
 protected:
  // A main menu: Options with a Times submenu of two radio items, a checkable
  // option and a plain command.
  std::vector<TMenuRow> Rows() {
    // The eight rows are out of order on purpose: Options with position 20 comes before File with
    // 10, and the minutes option with 2 before Times with 1. Only sorting by Position within each
    // parent gives the order the tests expect. An empty Parent puts a row on the menu bar itself.
    std::vector<TMenuRow> R;
    R.push_back({.Parent = "", .Position = 20, .Name = "mnuOptions", .Caption = "&Options"});
    R.push_back({.Parent = "", .Position = 10, .Name = "mnuFile", .Caption = "&File"});
    R.push_back({.Parent = "mnuFile",
                 .Position = 1,
                 .Name = "mnuPrint",
                 .Caption = "&Print",
                 .ShortCut = "Ctrl+P",
                 .Hint = "Print the grid"});
    R.push_back({.Parent = "mnuOptions",
                 .Position = 2,
                 .Name = "mnuShowMinutes",
                 .Caption = "m:ss.nnn",
                 .Checkable = true,
                 .Checked = true});
    R.push_back({.Parent = "mnuOptions", .Position = 1, .Name = "mnuTimes", .Caption = "&Times"});
    // Both rows carry RadioGroup 1, and only this one starts checked, so choosing the other has a
    // mark to take away.
    R.push_back({.Parent = "mnuTimes",
                 .Position = 1,
                 .Name = "mnuLast",
                 .Caption = "Last",
                 .Checkable = true,
                 .RadioGroup = 1,
                 .Checked = true});
    R.push_back({.Parent = "mnuTimes",
                 .Position = 2,
                 .Name = "mnuBest",
                 .Caption = "Best",
                 .Checkable = true,
                 .RadioGroup = 1});
    R.push_back({.Parent = "mnuOptions",
                 .Position = 3,
                 .Name = "mnuHidden",
                 .Caption = "Hidden",
                 .Visible = false,
                 .Enabled = false});
    return R;
  }
};

// The console keys an X display server keeps to itself are answered with
// Shift too, shown first; other keys stay as the row gives them.
TEST(ShortCutKeysTest, ConsoleKeysTakeShiftFirst) {
  // Only Ctrl+Alt with F1 to F12 gets a second key. F13, a plain letter, a single modifier and a
  // key that already has Shift each give back one key, unchanged.
  const struct {
    const char* Row;
    std::vector<std::string> Keys;
  } Cases[] = {
      {"Ctrl+Alt+F9", {"Shift+Ctrl+Alt+F9", "Ctrl+Alt+F9"}},
      {"Ctrl+Alt+F1", {"Shift+Ctrl+Alt+F1", "Ctrl+Alt+F1"}},
      {"Ctrl+Alt+F12", {"Shift+Ctrl+Alt+F12", "Ctrl+Alt+F12"}},
      {"Ctrl+Alt+F13", {"Ctrl+Alt+F13"}},
      {"Ctrl+Alt+F", {"Ctrl+Alt+F"}},
      {"Ctrl+Alt+M", {"Ctrl+Alt+M"}},
      {"Ctrl+F9", {"Ctrl+F9"}},
      {"Alt+F9", {"Alt+F9"}},
      {"Ctrl+Shift+F9", {"Ctrl+Shift+F9"}},
  };
  for (const auto& C : Cases) EXPECT_EQ(ShortCutKeys(C.Row), C.Keys) << C.Row;
}

TEST_F(MenusTest, AConsoleKeyRowAnswersToBothKeysAndShowsTheOneThatArrives) {
  QMainWindow Window;
  const TBuiltMenu M = BuildMenuBar(
      *Window.menuBar(), {{.Name = "mnuMaps", .Caption = "Maps"}, {.Parent = "mnuMaps", .Name = "mnuLinear", .Caption = "Linear", .ShortCut = "Ctrl+Alt+F9"}},
      &Window);
  QAction* A = M.Item("mnuLinear");
  ASSERT_NE(A, nullptr);
  // shortcut() is the first entry of shortcuts() and the one Qt writes beside the menu text. The
  // order of the list therefore decides what the user sees, while both keys trigger the action.
  EXPECT_EQ(A->shortcut(), QKeySequence("Shift+Ctrl+Alt+F9"));
  EXPECT_EQ(A->shortcuts(), (QList<QKeySequence>{QKeySequence("Shift+Ctrl+Alt+F9"), QKeySequence("Ctrl+Alt+F9")}));
}

TEST_F(MenusTest, RowsBecomeNamedActionsInPositionOrder) {
  QMainWindow Window;
  const TBuiltMenu M = BuildMenuBar(*Window.menuBar(), Rows(), &Window);
  // File has position 10 and Options 20, so File leads although its row comes second in the table.
  const QList<QAction*> Top = Window.menuBar()->actions();
  ASSERT_EQ(Top.size(), 2);
  EXPECT_EQ(Top[0]->text(), "&File");
  EXPECT_EQ(Top[1]->objectName(), "mnuOptions");
  QAction* Print = M.Item("mnuPrint");
  ASSERT_NE(Print, nullptr);
  EXPECT_EQ(Print->shortcut(), QKeySequence("Ctrl+P"));
  EXPECT_EQ(Print->statusTip(), "Print the grid");
  EXPECT_EQ(Print->parent(), &Window) << "the window owns its actions";
  // Each action carries its row's name as object name, so searching the window and asking the
  // built menu must lead to the same object.
  EXPECT_EQ(Window.findChild<QAction*>("mnuShowMinutes"), M.Item("mnuShowMinutes"));
  EXPECT_TRUE(M.Item("mnuShowMinutes")->isChecked());
  EXPECT_FALSE(M.Item("mnuHidden")->isVisible());
  EXPECT_FALSE(M.Item("mnuHidden")->isEnabled());
  ASSERT_NE(M.SubMenu("mnuTimes"), nullptr);
  // Times has position 1 and stands before the minutes option with 2.
  EXPECT_EQ(M.SubMenu("mnuOptions")->actions().at(0)->objectName(), "mnuTimes");
  // Radio items of one group exclude each other.
  M.Item("mnuBest")->trigger();
  EXPECT_TRUE(M.Item("mnuBest")->isChecked());
  EXPECT_FALSE(M.Item("mnuLast")->isChecked());
}

// Items made at run time go into a sub-menu, one the table marks as such
// while it has no rows yet too; a plain item takes none. The window's menus
// and the headless model agree.
TEST_F(MenusTest, RunTimeItemsGoIntoSubMenusOnly) {
  // Three kinds of row: one marked as a sub-menu but still empty, one plain, and one that becomes
  // a sub-menu only because another row names it as parent.
  std::vector<TMenuRow> Rows{{.Name = "mnuSections", .Caption = "Select Section", .SubMenu = true},
                             {.Name = "mnuPlain", .Caption = "Plain"},
                             {.Name = "mnuLaps", .Caption = "Laps"},
                             {.Parent = "mnuLaps", .Name = "mnuBest", .Caption = "Best"}};
  QMenu Popup;
  const TBuiltMenu Built = BuildPopupMenu(Popup, Rows, &Popup);
  // One object works on the actions of the popup just built, the other on the rows alone. Both are
  // filled from the same table, so any difference between them comes from their own rules.
  TQtMenuItems Qt;
  Qt.AddRoot("ppm", &Popup);
  TMenuModel Model;
  Model.AddRoot("ppm", Rows);
  const struct {
    const char* Parent;
    bool Takes;
  } Cases[] = {{"mnuSections", true}, {"mnuLaps", true}, {"mnuPlain", false}};
  // The loop goes through the interface, so both must pass the very same checks. Each item handle
  // is looked up in and used with its own M.
  for (IMenuItems* M : std::initializer_list<IMenuItems*>{&Qt, &Model}) {
    for (const auto& C : Cases) {
      SCOPED_TRACE(std::string(M == &Qt ? "window menu " : "model ") + C.Parent);
      const TMenuItem Parent = M->Find(C.Parent);
      // Counted before adding, since the Laps menu already has one child and Sections none. A
      // refused item must leave the count as it was.
      const size_t Before = M->Children(Parent).size();
      const TMenuItem Added = M->AddItem(Parent, std::string(C.Parent) + "S02", "S02", false);
      EXPECT_EQ(Added != NoMenuItem, C.Takes);
      EXPECT_EQ(M->Children(Parent).size(), Before + (C.Takes ? 1 : 0));
      if (Added != NoMenuItem) {
        EXPECT_EQ(M->Parent(Added), Parent);
      }
    }
  }
  // The model cannot touch the popup, so the one action found here came through the Qt side. It
  // shows that the item reached the real menu and not just a list beside it.
  ASSERT_NE(Built.SubMenu("mnuSections"), nullptr);
  EXPECT_EQ(Built.SubMenu("mnuSections")->actions().size(), 1);
  EXPECT_EQ(Built.SubMenu("mnuSections")->actions().at(0)->text(), "S02");
  // The refused item must not have turned the plain row into a sub-menu as a side effect.
  EXPECT_EQ(Built.Item("mnuPlain")->menu(), nullptr);
}

TEST_F(MenusTest, BadTablesAreRefused) {
  const struct {
    const char* What;
    // Each table breaks one rule: a parent that no row defines, a name used by two rows, and a row
    // without a name. Names are the only handle for finding, parenting and saving items, so they
    // have to be present and unique.
    std::vector<TMenuRow> Rows;
  } Cases[] = {
      {"missing parent", {{.Parent = "mnuNone", .Name = "mnuA", .Caption = "A"}}},
      {"name twice", {{.Name = "mnuA", .Caption = "A"}, {.Name = "mnuA", .Caption = "B"}}},
      {"no name", {{.Caption = "A"}}},
  };
  for (const auto& C : Cases) {
    QMenu Menu;
    EXPECT_THROW(BuildPopupMenu(Menu, C.Rows, &Menu), std::invalid_argument) << C.What;
  }
}

TEST_F(MenusTest, ChecksAreSavedByNameAndUnnamedItemsKeepTheirs) {
  QMainWindow Window;
  const TBuiltMenu M = BuildMenuBar(*Window.menuBar(), Rows(), &Window);
  // Added directly to the menu and not through a row, so it has no object name and nothing to be
  // saved under.
  QAction* Unnamed = M.SubMenu("mnuOptions")->addAction("Unnamed");
  Unnamed->setCheckable(true);
  Unnamed->setChecked(true);
  IniFile Ini;
  SaveMenuChecks(Window.menuBar(), Ini, "Menu");
  EXPECT_EQ(Ini.ReadString("Menu", "mnuShowMinutes", "?"), "1");
  EXPECT_EQ(Ini.ReadString("Menu", "mnuBest", "?"), "0");
  // Print cannot be checked, yet it gets a key with "0": every named action is written, sub-menu
  // titles and the hidden row included.
  EXPECT_EQ(Ini.ReadString("Menu", "mnuPrint", "?"), "0");
  for (const std::string& Key : Ini.ReadSection("Menu")) EXPECT_FALSE(Key.empty());
  EXPECT_EQ(Ini.ReadSection("Menu").size(), 8u) << "eight named rows, the unnamed item has no key";

  // One mark is changed in the file and another row's key is removed, so loading has to tell a
  // stored "0" from no value at all. The first clears the mark, the second leaves it alone.
  Ini.WriteBool("Menu", "mnuShowMinutes", false);
  Ini.DeleteKey("Menu", "mnuLast");
  Unnamed->setChecked(true);
  LoadMenuChecks(Window.menuBar(), Ini, "Menu");
  EXPECT_FALSE(M.Item("mnuShowMinutes")->isChecked());
  EXPECT_TRUE(M.Item("mnuLast")->isChecked()) << "a missing key keeps the mark";
  EXPECT_TRUE(Unnamed->isChecked());

  // A popup whose items are all unnamed writes nothing; nor does a grid.
  QMenu Popup;
  Popup.addAction("a")->setCheckable(true);
  // With no key to write, not even an empty section may appear.
  IniFile Empty;
  SaveMenuChecks(&Popup, Empty, "frmX");
  TStringGrid Grid;
  SaveMenuChecks(&Grid, Empty, "frmX");
  EXPECT_TRUE(Empty.ReadSections().empty());
}

TEST_F(MenusTest, SavingToAFileThatCannotBeWrittenIsReported) {
  QMenu Menu;
  BuildPopupMenu(Menu, {{.Name = "mnuA", .Caption = "A", .Checkable = true}}, &Menu);
  // The folder "missing" is not there, so the file cannot be created. The error has to reach the
  // caller as an exception, or the settings would be lost unnoticed.
  IniFile Ini(PathOf("missing/settings.ini"));
  EXPECT_THROW(SaveMenuChecksFile(&Menu, Ini, "Menu"), std::runtime_error);
  IniFile Good(PathOf("settings.ini"));
  SaveMenuChecksFile(&Menu, Good, "Menu");
  // A new IniFile reads the value from disk; asking Good would only show what it holds in memory.
  EXPECT_EQ(IniFile(PathOf("settings.ini")).ReadString("Menu", "mnuA", "?"), "0");
}

TEST_F(MenusTest, GridColumnsKeepTitlesAndWidthsOfColumnsWithoutKeys) {
  TStringGrid Grid;
  // The object name becomes the section in the ini file, so a grid needs one before its columns
  // are saved or loaded.
  Grid.setObjectName("grdOrder");
  Grid.SetColCount(5);
  for (int C = 0; C < 5; ++C) {
    Grid.SetCell(C, 0, "T" + std::to_string(C));
    // The widths 10 to 14 differ by column, so a value that lands in the wrong column shows.
    Grid.SetColWidth(C, 10 + C);
  }
  IniFile Ini;
  SaveGridColumns(Grid, Ini);
  EXPECT_EQ(Ini.ReadSection("grdOrder"),
            (std::vector<std::string>{"Col_0_Name", "Col_0_Width", "Col_1_Name", "Col_1_Width", "Col_2_Name",
                                      "Col_2_Width", "Col_3_Name", "Col_3_Width", "Col_4_Name", "Col_4_Width"}));
  // Holds keys for columns 0 to 2 only. After loading, these have the new titles and widths 50 to
  // 52, while columns 3 and 4 keep "T3", "T4", 13 and 14.
  IniFile Three;
  for (int C = 0; C < 3; ++C) {
    Three.WriteString("grdOrder", "Col_" + std::to_string(C) + "_Name", "N" + std::to_string(C));
    Three.WriteInteger("grdOrder", "Col_" + std::to_string(C) + "_Width", 50 + C);
  }
  // The grid has five columns, so this key is for none of them; it must be ignored and not make
  // the grid grow.
  Three.WriteString("grdOrder", "Col_7_Name", "beyond");
  LoadGridColumns(Grid, Three);
  EXPECT_EQ(Grid.RowTexts(0), (std::vector<std::string>{"N0", "N1", "N2", "T3", "T4"}));
  EXPECT_EQ(Grid.ColWidth(2), 52);
  EXPECT_EQ(Grid.ColWidth(3), 13);
  EXPECT_EQ(Grid.ColWidth(4), 14);
  EXPECT_EQ(Grid.ColCount(), 5);
}

}  // namespace
