// The setup dialog's "Pit Stops" page in the real main window over the pit
// windows and the fuel economy group: the drawing options, the calculator's
// pit time, range and fuel rate (metric too), the thresholds, the minimum
// pit stop time and the team car's average lap override.
#include "MainWindowFixture.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

#include <mutex>

#include "app/settings/MainController.h"
#include "model/CompetitorRecords.h"
#include "model/Competitors.h"
#include "model/LiveCars.h"
#include "model/Settings.h"
#include "windows/frame/host/WindowHost.h"
#include "windows/pitwall/PitWindowsWindow.h"
#include "windows/setup/PitStopsPage.h"
#include "windows/setup/SetupWindow.h"

namespace {

// Opens the dialog through the fuel economy command and checks each commit where it lands: the
// stored settings text, the model's globals under their lock, or the pit windows' menu.
class SetupPitStopsPageTest : public TMainWindowTest {
 protected:
  void TearDown() override {
    // Main may be null when a test stops before Start, hence the check.
    if (QWidget* D = Main ? Main->findChild<QWidget*>("frmSetup") : nullptr) D->hide();
    CloseQuietly();
    TMainWindowTest::TearDown();
  }
  // "Set Fuel Economy": the dialog on its "Pit Stops" page.
  TPitStopsPage* Open() {
    Action("mnuSetFuelEconomy")->trigger();
    // The dialog is dereferenced unchecked, so the command must have made it a child of the main
    // window. The page is not selected here: null means the command opened the dialog on another
    // page.
    auto* Pages = Main->findChild<QWidget*>("frmSetup")->findChild<QTabWidget*>("pgMain");
    return Pages ? dynamic_cast<TPitStopsPage*>(Pages->currentWidget()) : nullptr;
  }
  // Null if the control is no line edit. TypeAndLeave checks for that; a direct setText does not.
  QLineEdit* Edit(TPitStopsPage* P, const char* Name) { return qobject_cast<QLineEdit*>(P->Control(Name)); }
  void TypeAndLeave(QLineEdit* E, const std::string& Text) {
    ASSERT_NE(E, nullptr);
    E->setText(QString::fromStdString(Text));
    QFocusEvent Out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(E, &Out);
  }
  // Pure red as the base colour is how the page marks an edit whose commit was refused.
  static bool Red(QLineEdit* E) { return E->palette().color(QPalette::Base) == QColor(255, 0, 0); }
  std::string Setting(const char* S, const char* K) { return Main->Host().MainSetting(S, K); }
  TfrmPitWindows* PitWindows() {
    auto* L = dynamic_cast<TLayoutWidget*>(Main->Windows().Registry.Window("TfrmPitWindows"));
    return L ? dynamic_cast<TfrmPitWindows*>(L->Widget()) : nullptr;
  }
};

TEST_F(SetupPitStopsPageTest, TheCalculatorsValuesAndTheThresholds) {
  Seed("");
  Start({"-offline"});
  TPitStopsPage* P = Open();
  ASSERT_NE(P, nullptr);
  // Kept to show that a refused commit leaves both stored values as they were.
  const std::string Range = Setting("PitStops", "PitStopRange"), Rate = Setting("PitStops", "FuelFlowRate");
  // Leaving "Pit Time" commits the three values together. The time is stored, 45.5 s as 45500 ms,
  // but the unreadable range holds back the fuel rate too, although "1" is a valid number. The red
  // mark appears on the pit time edit, not on the range.
  Edit(P, "edtPitStopRange")->setText("wide");
  Edit(P, "edtFuelFlowRate")->setText("1");
  TypeAndLeave(Edit(P, "edtPitTime"), "45.5");
  EXPECT_EQ(Setting("PitStops", "Time"), "45500");
  EXPECT_EQ(Setting("PitStops", "PitStopRange"), Range);
  EXPECT_EQ(Setting("PitStops", "FuelFlowRate"), Rate);
  EXPECT_TRUE(Red(Edit(P, "edtPitTime")));
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    EXPECT_EQ(PitStopTime, 45500);
  }
  // Metric: litres per second stored as gallons; leaving "Fuel Rate" commits all three.
  Action("mnuMetric")->trigger();
  // Set without leaving the edit, so the commit has to come from the fuel rate below. The range 2
  // is stored as 2000, and 3.7854118 litres, one US gallon, as 1.0. With all three readable the
  // red mark goes.
  Edit(P, "edtPitStopRange")->setText("2");
  TypeAndLeave(Edit(P, "edtFuelFlowRate"), "3.7854118");
  EXPECT_EQ(Setting("PitStops", "PitStopRange"), "2000");
  EXPECT_DOUBLE_EQ(std::stod(Setting("PitStops", "FuelFlowRate")), 1.0);
  EXPECT_FALSE(Red(Edit(P, "edtPitTime")));

  int32_t Warn = 0;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    // Read beforehand, so that the refused text "x" can be shown to leave the threshold unchanged.
    Warn = LiveSession.WarningThreshold;
  }
  // A bad threshold is reported by a message, while a bad minimum stop time further down turns its
  // edit red.
  TypeAndLeave(Edit(P, "edtWarnThreshold"), "x");
  ASSERT_FALSE(Prompts.Messages().empty());
  EXPECT_EQ(Prompts.Messages().back(), "Error setting Threshold :x not a valid lap count.");
  TypeAndLeave(Edit(P, "edtAlertThreshold"), "40");
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    EXPECT_EQ(LiveSession.WarningThreshold, Warn);
    EXPECT_EQ(LiveSession.AlertThreshold, 40);
  }
  // The threshold colour, kept in the program's colours.
  Prompts.Expect(TPromptAnswer::ColorChoice(0x00123456));
  QTest::mouseDClick(P->Control("labWarnThreshold"), Qt::LeftButton);
  // The colour is stored as decimal text: 0x00123456 becomes "1193046".
  EXPECT_EQ(Setting("Colors", "Warn"), std::to_string(0x00123456));

  // Typed in seconds and kept in milliseconds, in the settings and in the model alike: 20 becomes
  // 20000.
  TypeAndLeave(Edit(P, "edtMinimumPitStopTime"), "20");
  EXPECT_EQ(Setting("PitStops", "MinimumTime"), "20000");
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    EXPECT_EQ(MinimumPitStopTime, 20000);
  }
  TypeAndLeave(Edit(P, "edtMinimumPitStopTime"), "soon");
  EXPECT_TRUE(Red(Edit(P, "edtMinimumPitStopTime")));
  EXPECT_EQ(Setting("PitStops", "MinimumTime"), "20000");

  // "Apply" commits the page's "Pit Time" too.
  Edit(P, "edtPitTime")->setText("50");
  auto* D = Main->findChild<TfrmSetup*>("frmSetup");
  ASSERT_NE(D, nullptr);
  static_cast<QAbstractButton*>(D->ControlWidget("btnApply"))->click();
  EXPECT_EQ(Setting("PitStops", "Time"), "50000");
}

TEST_F(SetupPitStopsPageTest, DrawingOptionsAndTheAverageLapOverride) {
  Seed("");
  Start({"-offline"});
  DecodeSebringClasses();
  TPitStopsPage* P = Open();
  ASSERT_NE(P, nullptr);
  TfrmPitWindows* W = PitWindows();
  ASSERT_NE(W, nullptr);
  auto* Tire = qobject_cast<QCheckBox*>(P->Control("ckDrawTireType"));
  ASSERT_NE(Tire, nullptr);
  const bool Was = W->Item("mnuDrawTireType")->isChecked();
  EXPECT_EQ(Tire->isChecked(), Was);
  Tire->click();
  EXPECT_EQ(W->Item("mnuDrawTireType")->isChecked(), !Was);
  // The menu item and the window's core are checked separately, since both must follow the box.
  EXPECT_EQ(W->Core().Checked("mnuDrawTireType"), !Was);

  // The team car: the first car of the decoded session.
  std::string Number;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    ASSERT_FALSE(LiveCompetitors.empty());
    Number = LiveCompetitors[0].Number;
  }
  Main->Host().SetTeamCars(Number);
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    // TeamCarInfo is filled here by hand from the car's record, under the lock that guards the
    // live cars.
    TeamCarInfo = LiveCompetitors[static_cast<size_t>(FindCompetitor(Number, -1, false))];
  }
  // Finds the car by its number on each call instead of keeping an index, so a change in the
  // list's order does no harm. It takes the lock itself.
  const auto Override = [&Number] {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    return LiveCompetitors[static_cast<size_t>(FindCompetitor(Number, -1, false))].AverageLapOverride;
  };
  auto* Box = qobject_cast<QCheckBox*>(P->Control("ckOverrideLapTime"));
  ASSERT_NE(Box, nullptr);
  EXPECT_FALSE(Box->isChecked());
  // The text is in place before the click, because ticking the box applies what the edit holds:
  // 1:30.500 is 90 s and 500 ms, so 90500.
  Edit(P, "edtAverageLapTime")->setText("1:30.500");
  Box->click();
  EXPECT_EQ(Override(), 90500);
  // While an override is set, the main window's item has a different caption; the plain caption
  // returns once it is cleared.
  EXPECT_NE(Action("mnuOverRideAverageLaptime")->text().toStdString(), "OverRide Average Laptime");
  Box->click();
  // With the box unticked, leaving the edit must not set the override again; 0 stands for none.
  TypeAndLeave(Edit(P, "edtAverageLapTime"), "1:30.500");
  EXPECT_EQ(Override(), 0);
  EXPECT_EQ(Action("mnuOverRideAverageLaptime")->text().toStdString(), "OverRide Average Laptime");
  // "Use Individual Max Laps" sets the main window's option.
  auto* Individual = qobject_cast<QCheckBox*>(P->Control("ckUseIndividualMaxLaps"));
  ASSERT_NE(Individual, nullptr);
  const bool Before = Action("mnuUseIndividualMaxLaps")->isChecked();
  Individual->click();
  EXPECT_EQ(Action("mnuUseIndividualMaxLaps")->isChecked(), !Before);
}

}  // namespace
