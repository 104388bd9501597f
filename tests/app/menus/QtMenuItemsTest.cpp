// The main window's QActions bound to the options and commands: clicks reach
// the shared handler, the class sub-menus are filled when a popup opens, and
// a failing command shows its message instead of leaving the event handler.

#include "app/menus/QtMenuItems.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "app/settings/MainController.h"
#include "app/settings/MainMenus.h"
#include "model/Classes.h"
#include "model/CompetitorRecords.h"
#include "model/Competitors.h"
#include "model/ColorSettings.h"
#include "model/FeedBuffer.h"
#include "model/LiveCars.h"
#include "model/LiveClasses.h"
#include "model/LiveModel.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "model/Settings.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/Menus.h"
#include "tests/support/WidgetFixture.h"

namespace {

// Builds the real menu bar and both popups, makes them known to Items under their root names and
// binds a controller to them. The competitor objects are shared by the process, so they are freed
// both before and after each test.
class QtMenuItemsTest : public TWidgetTest {
 protected:
  void SetUp() override {
    TWidgetTest::SetUp();
    FreeCompetitorObjects();
    BuildMenuBar(Bar, MenuRows(MainMenuBarItems()), &Window);
    BuildPopupMenu(Results, MenuRows(ResultsPopupItems()), &Window);
    BuildPopupMenu(LiveSections, MenuRows(LiveSectionsPopupItems()), &Window);
    Items.AddRoot(kMainMenuRoot, &Bar);
    Items.AddRoot(kResultsPopupRoot, &Results);
    Items.AddRoot(kLiveSectionsPopupRoot, &LiveSections);
    Main.SettingsBase = PathOf("korvane");
    // Bound last, when the menus are built and Items knows all three roots.
    BindMainMenus(Main, Items, Prompts);
  }
  void TearDown() override {
    FreeCompetitorObjects();
    TWidgetTest::TearDown();
  }

  // Callers use the result without a check, so the name has to exist below one of the roots.
  QAction* Action(const char* Name) const { return Items.Action(Items.Find(Name)); }
  // The class entries are whatever stands in the sub-menu beside its two fixed items.
  std::vector<QAction*> ClassActions() const {
    std::vector<QAction*> Out;
    for (QAction* A : Action("mnuClasses")->menu()->actions())
      if (A->objectName() != "mnuMyClass" && A->objectName() != "mnuAllClasses") Out.push_back(A);
    return Out;
  }

  QApplication* App = EnsureWidgetApp();  // before the first widget
  QWidget Window;
  QMenuBar Bar;
  QMenu Results, LiveSections;
  TQtMenuItems Items;
  // Built from Items and therefore declared after it: members are initialised in the order of
  // their declaration.
  TMainController Main{Items, Prompts};
};

}  // namespace

TEST_F(QtMenuItemsTest, AClickedOptionRunsTheSharedHandler) {
  // setChecked only prepares the state, as it emits no triggered signal. trigger() acts like a
  // click: it flips the check and then emits the signal.
  Action("mnuHideDeltas")->setChecked(false);
  Action("mnuOnlyDeltas")->setChecked(true);
  Action("mnuHideDeltas")->trigger();
  EXPECT_TRUE(Action("mnuHideDeltas")->isChecked());
  EXPECT_FALSE(Action("mnuOnlyDeltas")->isChecked());
  Action("mnuDisableDocking")->trigger();
  EXPECT_EQ(Action("mnuDisableDocking")->text().toStdString(), "Docking Unlocked");
  Action("mnuTowFilter")->trigger();
  EXPECT_EQ(TowFilter, 1);
}

TEST_F(QtMenuItemsTest, ChecksSetByTheHandlerKeepRadioGroupsExclusive) {
  Items.SetChecked(Items.Find("mnuVsP1"), true);
  EXPECT_FALSE(Action("mnuVsBL")->isChecked());
  EXPECT_EQ(Items.Parent(Items.Find("mnuVsP1")), Items.Find(kLiveSectionsPopupRoot));
  EXPECT_EQ(Items.Parent(Items.Find("mnuMyClass")), Items.Find("mnuClasses"));
}

TEST_F(QtMenuItemsTest, OpeningAPopupFillsItsClasses) {
  {
    // Held while the shared competitor and class tables change, and given back before the popup
    // opens.
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    for (const char* Class : {"GTP", "GTD"}) {
      TCompetitorInfo& C = LiveCompetitors[FindCompetitor(std::string(Class) + "1", -1, true)];
      C.ClassName = Class;
      C.ClassIndex = FindRaceClass(Class, true);
    }
  }
  // Emitted by hand, which fills the sub-menu without showing a popup.
  emit Results.aboutToShow();
  std::vector<QAction*> Classes = ClassActions();
  ASSERT_EQ(Classes.size(), 2u);
  EXPECT_EQ(Classes[0]->objectName().toStdString(), "mnuGTP");
  EXPECT_EQ(Classes[1]->text().toStdString(), "GTD");
  EXPECT_TRUE(Classes[0]->isChecked());

  // The first click switches GTP off and leaves GTD as the only checked class.
  Classes[0]->trigger();
  Classes[1]->trigger();  // the last checked one: all come back
  EXPECT_TRUE(Classes[0]->isChecked());
  EXPECT_TRUE(Classes[1]->isChecked());
  // The state after the reset is what gets stored, so GTD reads "1" although it was clicked off.
  EXPECT_EQ(IniFile(PathOf("ClassMenus.ini")).ReadString("frmMain", "mnuGTD", ""), "1");

  Main.ClearClassesSubMenu(Items.Find(kResultsPopupRoot));
  EXPECT_TRUE(ClassActions().empty());
  // "My Class" and "All Classes" are the two items that stay.
  EXPECT_EQ(Action("mnuClasses")->menu()->actions().size(), 2);
}

TEST_F(QtMenuItemsTest, AFailingCommandShowsItsMessage) {
  // The folder does not exist, so writing the settings file fails.
  Main.SettingsBase = PathOf("missing-folder/korvane");
  Action("mnuSaveSettings")->trigger();
  ASSERT_EQ(Prompts.Messages().size(), 1u);
  EXPECT_NE(Prompts.Messages()[0].find("was not saved"), std::string::npos) << Prompts.Messages()[0];
  EXPECT_EQ(Prompts.Asked()[0].MessageKind, TMessageKind::Error);
}
