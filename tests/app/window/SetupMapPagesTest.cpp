// The setup dialog's "Track map" and "GPS Map" pages in the real main
// window, offscreen, over the primary track map: the opacity and refresh
// edits, the colour labels running the map's own commands, the option boxes
// copied into the map's items (the six highlight options too) and read by
// its next redraw, and the GPS commit and nudges.
#include "MainWindowFixture.h"

#include <QCheckBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

#include <cmath>
#include <mutex>

#include "windows/frame/host/WindowHost.h"
#include "model/CompetitorRecords.h"
#include "model/SessionRecords.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "model/LiveCars.h"
#include "windows/maps/core/TrackMapData.h"
#include "windows/maps/window/TrackMapWindow.h"
#include "engine/input/PeriodicTimer.h"
#include "windows/setup/MapPages.h"
#include "windows/setup/SetupWindow.h"

namespace {

// Shares what both pages' tests need: the setup dialog and the primary map are looked up in the
// main window's registry, and an edit is committed by a focus-out event. The calibration values
// are globals that outlive the window, so they are saved before each test and put back after it.
class SetupMapPagesTest : public TMainWindowTest {
 protected:
  void SetUp() override {
    TMainWindowTest::SetUp();
    // The braces fill the struct by position, so this order has to match the order TGpsValues
    // expects; TearDown restores by name.
    Saved = {SFLongitude, SFLatitude, LongitudeScale, LatitudeScale, RotationAdjustment};
  }
  void TearDown() override {
    if (TfrmSetup* D = Dialog()) D->hide();
    CloseQuietly();
    // Put back after the window has closed, so nothing the shut-down does to these globals can
    // undo the restore.
    SFLongitude = Saved.SFLongitude;
    SFLatitude = Saved.SFLatitude;
    LongitudeScale = Saved.LongitudeScale;
    LatitudeScale = Saved.LatitudeScale;
    RotationAdjustment = Saved.RotationAdjustment;
    TMainWindowTest::TearDown();
  }
  // Null without a main window, without a registered dialog or when the widget is of another
  // class. TearDown relies on the first check when a test stops before Start.
  TfrmSetup* Dialog() const {
    auto* L = Main ? dynamic_cast<TLayoutWidget*>(Main->Windows().Registry.Window("TfrmSetup")) : nullptr;
    return L ? qobject_cast<TfrmSetup*>(L->Widget()) : nullptr;
  }
  // Unlike Dialog(), this reads Main unchecked, so call it after Start.
  TfrmCarTracker* Map() const {
    auto* L = dynamic_cast<TLayoutWidget*>(Main->Windows().Registry.Window("PrimaryTrackMap"));
    return L ? dynamic_cast<TfrmCarTracker*>(L->Widget()) : nullptr;
  }
  // "Configuration", then the page chosen by its tab.
  QWidget* OpenPage(const char* Page) {
    Action("mnuConfiguration")->trigger();
    TfrmSetup* D = Dialog();
    if (!D) return nullptr;
    QWidget* P = D->Page(Page);
    // A disabled tab counts as a failure to open: setCurrentWidget works from code, where a user
    // could not reach the page.
    if (!P || !D->pgMain->isTabEnabled(D->pgMain->indexOf(P))) return nullptr;
    D->pgMain->setCurrentWidget(P);
    return P;
  }
  // Searches the page's whole widget tree by object name and class; a null page, an unknown name
  // or the wrong class all give null. TypeAndLeave and DoubleClick check for that, direct uses of
  // the result do not.
  template <class W>
  W* On(QWidget* Page, const char* Name) {
    return Page ? Page->findChild<W*>(Name) : nullptr;
  }
  // The user types Text into an edit and leaves it.
  void TypeAndLeave(QLineEdit* E, const std::string& Text) {
    // A failed ASSERT returns from this helper alone; the calling test runs on.
    ASSERT_NE(E, nullptr);
    E->setText(QString::fromStdString(Text));
    // The event is sent straight to the edit, so the test does not depend on real keyboard focus
    // offscreen. sendEvent delivers at once and does not take ownership, which allows an event on
    // the stack; the edit's handler has run when this returns.
    QFocusEvent Out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(E, &Out);
  }
  static void DoubleClick(QWidget* W) {
    ASSERT_NE(W, nullptr);
    QTest::mouseDClick(W, Qt::LeftButton);
  }
  TGpsValues Saved;
};

TEST_F(SetupMapPagesTest, TheEditsWriteTheMapsValues) {
  Seed("");
  Start({"-offline"});
  TfrmCarTracker* M = Map();
  ASSERT_NE(M, nullptr);
  QWidget* Page = OpenPage("tabTrackmap");
  ASSERT_NE(Page, nullptr);
  // Percent maps to an alpha of 0 to 255: 50 gives 127.5, rounded to 128. Blending is on between
  // the ends and off at both 0 and 100. "fifty" is no number and expects the same state as the 50
  // row, so keep it directly after that row.
  const struct {
    const char* Percent;
    int32_t Alpha;
    bool Blend;
  } Opacity[] = {{"100", 255, false}, {"0", 0, false}, {"50", 128, true}, {"fifty", 128, true}};
  for (const auto& C : Opacity) {
    SCOPED_TRACE(C.Percent);
    TypeAndLeave(On<QLineEdit>(Page, "edtMapTransparency"), C.Percent);
    EXPECT_EQ(M->WindowAlpha, C.Alpha);
    EXPECT_EQ(M->AlphaBlend, C.Blend);
  }
  // Fully visible at 0: blending is off.
  TypeAndLeave(On<QLineEdit>(Page, "edtMapTransparency"), "0");
  EXPECT_DOUBLE_EQ(M->windowOpacity(), 1.0);

  TypeAndLeave(On<QLineEdit>(Page, "edtCarTransparency"), "50");
  EXPECT_EQ(M->Settings.CarAlpha, 128);
  // Refilling the page turns the alpha back into a percentage: 128 / 255 is 50.2 %, shown as 50,
  // so the rounding does not creep into the user's text.
  Dialog()->RefreshSettings();
  EXPECT_EQ(On<QLineEdit>(Page, "edtCarTransparency")->text().toStdString(), "50");

  TypeAndLeave(On<QLineEdit>(Page, "edtMapRefreshInterval"), "250");
  // One commit has to reach three places: the map's value, its timer and the caption of its menu
  // item.
  EXPECT_EQ(M->RefreshInterval, 250);
  EXPECT_EQ(M->DisplayTimer->Interval(), 250u);
  EXPECT_EQ(M->Item("mnuRefreshInterval")->text().toStdString(), "Refresh (250 ms)");
  // An empty text leaves it.
  TypeAndLeave(On<QLineEdit>(Page, "edtMapRefreshInterval"), "");
  EXPECT_EQ(M->RefreshInterval, 250);

  TypeAndLeave(On<QLineEdit>(Page, "edtCautionSpeed"), "65.5");
  EXPECT_DOUBLE_EQ(M->View().CautionSpeed, 65.5);
  // Text that is no number leaves a spacing of 0 here, whereas the empty refresh interval above
  // kept its 250.
  TypeAndLeave(On<QLineEdit>(Page, "edtMinimumSpacing"), "x");
  EXPECT_DOUBLE_EQ(M->View().MinSpacing, 0);
  TypeAndLeave(On<QLineEdit>(Page, "edtTrackWidth"), "9");
  EXPECT_EQ(M->Settings.TrackWidth, 9);
  // The renderer has a track width of its own, so the setting alone would not show that the
  // drawing follows.
  EXPECT_EQ(M->Renderer().Look.TrackWidth, 9);
  TypeAndLeave(On<QLineEdit>(Page, "edtSlowThreshold"), "2.25");
  EXPECT_DOUBLE_EQ(M->Settings.SlowThreshold, 2.25);
}

TEST_F(SetupMapPagesTest, TheLabelsRunTheMapsColourCommands) {
  Seed("");
  Start({"-offline"});
  DecodeSebringClasses();
  TfrmCarTracker* M = Map();
  ASSERT_NE(M, nullptr);
  QWidget* Page = OpenPage("tabTrackmap");
  ASSERT_NE(Page, nullptr);
  // The answer is queued before the double-click, because the command asks for the colour while
  // the click is still being handled.
  Prompts.Expect(TPromptAnswer::ColorChoice(0x00102030));
  DoubleClick(On<QLabel>(Page, "labLeaderColor"));
  EXPECT_EQ(M->Settings.LeaderColor, 0x00102030u);
  // The reload paints the label in the new colour.
  EXPECT_EQ(On<QLabel>(Page, "labLeaderColor")->palette().color(QPalette::Window), ToQColor(0x00102030));

  // One car of its own colour, one of the map's default: No recolours only
  // the cars of the default.
  const uint32_t OldDefault = MapShared.DefaultCarColor;
  // The colours before the command, from which the expected colour of each car is worked out
  // afterwards.
  std::vector<uint32_t> Before;
  {
    // The live cars are shared under this lock. The block releases it before the double-click, so
    // the command does not run with the test holding it.
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    ASSERT_GE(LiveCompetitors.size(), 2u);
    LiveCompetitors[0].CarColor = 0x00ABCDEF;
    LiveCompetitors[1].CarColor = OldDefault;
    for (const TCompetitorInfo& C : LiveCompetitors) Before.push_back(C.CarColor);
  }
  // The answers are queued in the order of the questions: first whether to reset all cars, then
  // the new colour.
  Prompts.Expect({TPromptAnswer::Button(TPromptResult::No), TPromptAnswer::ColorChoice(0x00000001)});
  DoubleClick(On<QLabel>(Page, "labDefaultColor"));
  // Serves the window's events for a moment before the cars are read again.
  QTest::qWait(50);
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    // Car 0 keeps 0x00ABCDEF and car 1, which had the old default, becomes 0x00000001. The other
    // cars follow the same rule, whichever colour they had.
    for (size_t I = 0; I < LiveCompetitors.size(); ++I)
      EXPECT_EQ(LiveCompetitors[I].CarColor, Before[I] == OldDefault ? 0x00000001u : Before[I]) << I;
  }
  // Yes: every car.
  Prompts.Expect({TPromptAnswer::Button(TPromptResult::Yes), TPromptAnswer::ColorChoice(0x00000002)});
  DoubleClick(On<QLabel>(Page, "labDefaultColor"));
  QTest::qWait(50);
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    for (const TCompetitorInfo& C : LiveCompetitors) EXPECT_EQ(C.CarColor, 0x00000002u) << C.Number;
  }
  EXPECT_EQ(Prompts.Asked(TPromptKind::Confirm).back().Text, "Reset All Car Colors?");
  EXPECT_TRUE(Prompts.AllAnswered());
}

TEST_F(SetupMapPagesTest, OneBoxCopiesEveryBoxIntoTheMapsItems) {
  Seed("");
  Start({"-offline"});
  TfrmCarTracker* M = Map();
  ASSERT_NE(M, nullptr);
  QWidget* Page = OpenPage("tabTrackmap");
  ASSERT_NE(Page, nullptr);
  // The six highlight items exist in the map's menu.
  for (const char* Item : {"mnuFlashTeamCar", "mnuFlashLeaderUnderCaution", "mnuHighlightSlowCars",
                           "mnuHighlightSlowCarsinSection", "mnuHighlightYellowPitStop", "mnuLeaderOnTrack"})
    EXPECT_NE(M->Item(Item), nullptr) << Item;
  // The boxes loaded from the items; the three telemetry-like boxes disabled.
  for (const TMapOptionRow& R : MapOptionRows()) {
    QCheckBox* B = On<QCheckBox>(Page, R.Box);
    ASSERT_NE(B, nullptr) << R.Box;
    EXPECT_EQ(B->isEnabled(), R.Loaded) << R.Box;
    if (R.Loaded) {
      EXPECT_EQ(B->isChecked(), M->Checked(R.Item)) << R.Box;
    }
  }
  // Every box flipped without its handler, then one click copies them all.
  std::map<std::string, bool> Want;
  for (const TMapOptionRow& R : MapOptionRows()) {
    QCheckBox* B = On<QCheckBox>(Page, R.Box);
    // With its signals blocked the box changes without running its handler. Otherwise the first
    // flip could already copy the boxes, and the single click below would prove nothing.
    const QSignalBlocker Block(B);
    // A loaded box gets the opposite of its item, so an item that is not copied shows up as a
    // mismatch. The disabled boxes are ticked and expected in the map as well.
    B->setChecked(R.Loaded ? !M->Checked(R.Item) : true);
    Want[R.Item] = B->isChecked();
  }
  // A change made in the map's own menu since then is overwritten.
  M->SetChecked("mnuSpacing", !Want["mnuSpacing"]);
  // The click toggles this box a second time, back to where it started: an item that was on had
  // its box flipped off, and the click turns it on again. Its expected value is therefore read
  // anew.
  On<QCheckBox>(Page, "ckHideInactive")->click();
  Want["mnuHideInactive"] = On<QCheckBox>(Page, "ckHideInactive")->isChecked();
  for (const auto& [Item, Value] : Want) EXPECT_EQ(M->Checked(Item), Value) << Item;
  // The markers follow at the next redraw.
  M->RedrawAnalysis(false);
  const TCarMarkerOptions& O = M->Renderer().CarOptions;
  // Want[...] inserts false for a missing key, so these names must be spelled as in the option
  // table.
  EXPECT_EQ(O.FlashTeamCar, Want["mnuFlashTeamCar"]);
  EXPECT_EQ(O.FlashLeaderUnderCaution, Want["mnuFlashLeaderUnderCaution"]);
  EXPECT_EQ(O.HighlightSlowCars, Want["mnuHighlightSlowCars"]);
  EXPECT_EQ(O.HighlightSlowCarsInSection, Want["mnuHighlightSlowCarsinSection"]);
  EXPECT_EQ(O.HighlightYellowPitStop, Want["mnuHighlightYellowPitStop"]);
  EXPECT_EQ(O.LeaderOnTrack, Want["mnuLeaderOnTrack"]);
  EXPECT_EQ(O.HideInactive, Want["mnuHideInactive"]);
}

TEST_F(SetupMapPagesTest, TheGpsPageCommitsAndNudgesTheCalibration) {
  Seed("");
  Start({"-offline"});
  TfrmCarTracker* M = Map();
  ASSERT_NE(M, nullptr);
  // Set before the page is opened, because the edits are expected to show these values.
  LongitudeScale = 85000;
  LatitudeScale = 111000;
  RotationAdjustment = 0;
  QWidget* Page = OpenPage("tabGPSMap");
  ASSERT_NE(Page, nullptr);
  QLineEdit* Lat = On<QLineEdit>(Page, "edtLatitudeScale");
  ASSERT_NE(Lat, nullptr);
  EXPECT_EQ(Lat->text().toStdString(), "111000");
  EXPECT_EQ(On<QLineEdit>(Page, "edtLongitudeScale")->text().toStdString(), "85000");
  // A scale of zero or below is replaced by 111320, and the edit is rewritten to show the value in
  // use.
  for (const char* Text : {"0", "-3"}) {
    TypeAndLeave(Lat, Text);
    EXPECT_DOUBLE_EQ(LatitudeScale, 111320) << Text;
    EXPECT_EQ(Lat->text().toStdString(), "111320") << Text;
  }
  TypeAndLeave(On<QLineEdit>(Page, "edtMapRotation"), "15");
  EXPECT_DOUBLE_EQ(M->View().Angle, 15);

  QLineEdit* Rotation = On<QLineEdit>(Page, "edtGPSRotationAdjustment");
  Rotation->setFocus();
  // An arrow key without Ctrl must leave the calibration alone.
  QTest::keyClick(Rotation, Qt::Key_Up);
  EXPECT_DOUBLE_EQ(RotationAdjustment, 0);
  // With Ctrl and Shift one press adds 0.1 to the rotation, which is held in radians while the
  // edit shows degrees: 0.1 * 180 / pi is about 5.73.
  QTest::keyClick(Rotation, Qt::Key_Up, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_NEAR(RotationAdjustment, 0.1, 1e-12);
  EXPECT_NEAR(Rotation->text().toDouble(), 0.1 * 180 / M_PI, 1e-9);

  Lat->setFocus();
  // The arrow, not the focused edit, picks the value: Ctrl+Right pressed in the latitude edit
  // moves the longitude scale by 100, from 85000 to 85100, and the latitude scale stays at 111320.
  QTest::keyClick(Lat, Qt::Key_Right, Qt::ControlModifier);
  EXPECT_DOUBLE_EQ(LongitudeScale, 85100);
  EXPECT_EQ(On<QLineEdit>(Page, "edtLongitudeScale")->text().toStdString(), "85100");
  EXPECT_DOUBLE_EQ(LatitudeScale, 111320);
}

}  // namespace
