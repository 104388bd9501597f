// The fuel economy page and the post-pit car window in the real main
// window: "Set Fuel Economy" opens the page in its dialog and fills it (the
// fill writes "FuelEconomy.ini"); "Post Pit Settings" shows the window made
// at start-up, whose team car box reorders the main window's team cars; the
// status timer's team car reaches its box.
#include "MainWindowFixture.h"

#include <QAction>
#include <QApplication>
#include <QTabWidget>
#include <QLineEdit>

#include <filesystem>

#include "engine/input/MainCore.h"
#include "windows/frame/host/LayoutWidget.h"
#include "app/popups/ShellWindows.h"
#include "app/settings/MainController.h"
#include "model/FeedBuffer.h"
#include "model/LiveCars.h"
#include "windows/pitwall/FuelEconomyGroup.h"
#include "windows/pitwall/PostPitCarWindow.h"

namespace {

class FuelEconomyWiringTest : public TMainWindowTest {
 protected:
  void TearDown() override {
    CloseQuietly();
    TMainWindowTest::TearDown();
  }
  TfrmPostPitCar* PostPit() {
    auto* L = dynamic_cast<TLayoutWidget*>(Main->Windows().Registry.Window("TfrmPostPitCar"));
    return L ? dynamic_cast<TfrmPostPitCar*>(L->Widget()) : nullptr;
  }
};

TEST_F(FuelEconomyWiringTest, SetFuelEconomyOpensTheFilledPage) {
  Seed("");
  Start({"-offline"});
  QAction* Item = Action("mnuSetFuelEconomy");
  ASSERT_NE(Item, nullptr);
  ASSERT_TRUE(Item->isEnabled());
  Item->trigger();
  // The setup dialog on its "Pit Stops" page, with the fuel table.
  auto* Dialog = Main->findChild<QWidget*>("frmSetup");
  ASSERT_NE(Dialog, nullptr);
  EXPECT_TRUE(Dialog->isVisible());
  auto* Pages = Dialog->findChild<QTabWidget*>("pgMain");
  ASSERT_NE(Pages, nullptr);
  EXPECT_EQ(Pages->currentWidget()->objectName().toStdString(), "tabPitStops");
  auto* Group = Pages->currentWidget()->findChild<TFuelEconomyGroup*>("grpFuelEconomy");
  ASSERT_NE(Group, nullptr);
  EXPECT_NE(Group->findChild<QWidget*>("sgdFuelEconomy"), nullptr);
  EXPECT_EQ(Group->Edit(TFuelField::FuelEconomy_G)->text(), "3.2000");
  EXPECT_TRUE(std::filesystem::exists(::DataFolder + "FuelEconomy.ini"));
  Dialog->hide();
  Item->trigger();
  EXPECT_EQ(Main->findChildren<QWidget*>("frmSetup").size(), 1) << "one dialog, shown again";
}

TEST_F(FuelEconomyWiringTest, PostPitSettingsShowsTheWindowThatSetsTheTeamCar) {
  Seed("");
  Start({"-offline"});
  TfrmPostPitCar* W = PostPit();
  ASSERT_NE(W, nullptr);
  EXPECT_FALSE(W->isVisible()) << "made hidden at start-up";
  QAction* Item = Action("mnuPostPitSettings");
  ASSERT_TRUE(Item->isEnabled());
  Item->trigger();
  EXPECT_TRUE(W->isVisible());
  EXPECT_EQ(W->windowTitle(), "Post Pit Car");

  Main->Controller().Settings.TeamCars = "5,12,7";
  Main->Controller().setTeamCar(NoMenuItem);
  QLineEdit* Box = W->Edit(TPostPitField::PostPitCar);
  Box->setText("12");
  emit Box->editingFinished();
  EXPECT_EQ(Main->Controller().Settings.TeamCars, "12,5,7");

  // The status timer's number, once the box has lost the focus.
  W->activateWindow();
  QApplication::setActiveWindow(W);
  W->cbxCarNumber->setFocus();
  ASSERT_FALSE(Box->hasFocus());
  Main->Core().Hooks.ShowPostPitCar("31");
  EXPECT_EQ(Box->text(), "31");
}

}  // namespace
