// The clock windows in the real main window, offscreen: "Add Custom Popup"
// makes clocks through the clocks' module, their ticks show the decoded
// session, the popup commands ask through the scripted prompts, the
// settings go into each clock's own section, templates renumber the visible
// clocks, and a linked clock keeps its place beside the primary track map.
#include "tests/app/window/MainWindowFixture.h"

#include <QMouseEvent>
#include <QTabWidget>
#include <QTest>

#include <cmath>
#include <stdexcept>

#include "common/TimeText.h"
#include "model/CompetitorRecords.h"
#include "model/DerivedState.h"
#include "model/LiveCars.h"
#include "model/LiveFlags.h"
#include "model/LiveView.h"
#include "platform/ini/IniFile.h"
#include "windows/clocks/ClockWindow.h"
#include "windows/frame/host/WindowHost.h"
#include "windows/maps/window/MapsModule.h"
#include "windows/maps/window/TrackMapWindow.h"

namespace {

// Drives clock windows through the real main window's menu actions and compares their labels,
// captions, geometry and saved settings. Data takes one path: Live or the recorded feed changes
// LiveSession, ViewTakesLive copies it into ViewSession, and a direct call of tmrDisplayTimer lets
// the clock show it. Prompts are answered from a script, so Expect must queue the answers before
// the command that asks, in the order of asking. StartOffline or StartWithSebring has to run
// before AddClock, because the menu action and the window list belong to the running main window.
class ClockWindowsTest : public TMainWindowTest {
 protected:
  // The module list is emptied after the base set-up but before the test calls Start, so the main
  // window starts from an empty list.
  void SetUp() override {
    TMainWindowTest::SetUp();
    ProgramWindowModules().clear();
  }
  void TearDown() override {
    CloseQuietly();
    TMainWindowTest::TearDown();
  }
  // Returns the registry's own list by reference, so clocks added or freed later show in it. New
  // clocks come last, which AddClock relies on when it takes back().
  std::vector<ILayoutWindow*>& Clocks() { return Main->Windows().Registry.List(TWindowList::Clocks); }
  // Goes from the registry entry to its widget and then to the clock class. Either cast may fail,
  // and the result is then null, so callers check it before use.
  static TfrmCustomWindow* ClockOf(ILayoutWindow* W) {
    auto* L = dynamic_cast<TLayoutWidget*>(W);
    return L ? dynamic_cast<TfrmCustomWindow*>(L->Widget()) : nullptr;
  }
  // Adds a clock the way a user does, through the menu action, and returns the newest entry. The
  // checks are EXPECT because the ASSERT macros of GoogleTest return without a value and cannot
  // stand in a function that returns a reference.
  TfrmCustomWindow& AddClock() {
    QAction* Add = Action("mnuAddCustom");
    EXPECT_TRUE(Add && Add->isEnabled());
    Add->trigger();
    TfrmCustomWindow* C = ClockOf(Clocks().back());
    EXPECT_NE(C, nullptr);
    return *C;
  }
  // The view takes the live session, as the display update does.
  static void ViewTakesLive() {
    // The copy is made under the feed lock, so that the view gets one consistent session and not
    // one half written by a decoder.
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    ViewSession = LiveSession;
  }
  // Changes the live session under the lock and then passes the whole of it on to the view, so a
  // test's new value is in both sessions when Live returns. The clock's label changes at its next
  // tick, not here.
  template <class TWork>
  static void Live(TWork Work) {
    {
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      Work(LiveSession);
    }
    ViewTakesLive();
  }
  static std::string Text(TfrmCustomWindow& C) { return C.labClock->text().toStdString(); }
  static std::string Caption(TfrmCustomWindow& C) { return C.windowTitle().toStdString(); }
  IniFile OwnSettings() const { return IniFile(PathOf("korvane.ini")); }
  void StartOffline(const std::string& Settings = "") {
    // The settings file is seeded before the start, so that the main window and its clocks find
    // the values when they read them.
    Seed(Settings);
    Start({"-offline"});
  }
  void StartWithSebring(const std::string& Settings = "") {
    StartOffline(Settings);
    // The feed is decoded into the live session alone; without the copy after it the view would
    // still hold the state from before the recording.
    DecodeRecordedFeed(KorvaneFeedsDir(), "2009_Sebring_ALMS_Session_4.txt");
    ViewTakesLive();
  }
};

TEST_F(ClockWindowsTest, ANewClockShowsTheTimeOfDay) {
  StartOffline();
  TfrmCustomWindow& C = AddClock();
  EXPECT_EQ(Clocks().size(), 1u);
  EXPECT_EQ(C.Tag(), 0);
  EXPECT_TRUE(C.isVisible());
  EXPECT_EQ(C.size(), QSize(668, 180));
  EXPECT_EQ(Caption(C), "Clock");
  EXPECT_EQ(C.CheckedType(), TClockType::TimeOfDay);
  EXPECT_TRUE(C.tmrDisplay->isActive());
  EXPECT_EQ(C.tmrDisplay->interval(), 100);
  Live([](TSessionInfo& S) { S.TimeOfDay = ""; });
  // The tick is called directly, so the test does not wait for the 100 ms timer or depend on its
  // timing.
  C.tmrDisplayTimer();
  EXPECT_EQ(Text(C), "");
  // A tick that fails leaves the timer stopped, so a running timer also shows that this one got to
  // its end.
  EXPECT_TRUE(C.tmrDisplay->isActive());
  // The hidden types stay out of the menu.
  for (TClockType T : {TClockType::BioMetric, TClockType::TotalPasses, TClockType::ManufacturerPoints})
    EXPECT_FALSE(C.TypeItem(T)->isVisible());
  // Hidden and disabled are separate properties of a type: this one is both, while the biometric
  // type is hidden but stays enabled.
  EXPECT_FALSE(C.TypeItem(TClockType::TotalPasses)->isEnabled());
  // Choosing a type saved the clock's section into the main settings file.
  EXPECT_TRUE(OwnSettings().ReadBool("Clock_0", "mnuTimeOfDay", false));
}

TEST_F(ClockWindowsTest, TheDecodedSessionReachesEveryTypeThatNeedsNoAnswer) {
  StartWithSebring();
  TfrmCustomWindow& C = AddClock();
  TSessionInfo Session;
  {
    // The session is copied once under the lock, and the expected texts are worked out from the
    // copy without holding the lock through the ticks.
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    Session = LiveSession;
  }
  // Stops here if the recording gave no time of day; the cases below would otherwise compare
  // against a session that was not decoded.
  ASSERT_FALSE(Session.TimeOfDay.empty());
  struct Case {
    TClockType Type;
    std::string Text;  // "" : any text, but a text
  } Cases[] = {
      {TClockType::TimeOfDay, IntegerPartText(Session.TimeOfDay)},
      {TClockType::ElapsedTime, IntegerPartText(Session.RaceTime)},
      {TClockType::EventName, Session.EventName},
      {TClockType::TrackName, Session.TrackName},
      {TClockType::GreenTime, ""},
      {TClockType::YellowTime, ""},
      {TClockType::CurrentFlagTime, ""},
      {TClockType::PreviousFlagTime, ""},
      {TClockType::TrackCar, "N/A"},
      {TClockType::MostImproved, ""},
      {TClockType::Date, ""},
  };
  // One clock goes through the types in turn, so each case also shows that a change of type leaves
  // nothing behind that spoils the next. The caption check after the loop depends on Date being
  // the last case.
  for (const Case& K : Cases) {
    SCOPED_TRACE(ClockTypeItem(K.Type).Caption);
    // The dash marks an untouched label: a tick that writes nothing leaves it there, which the
    // open cases detect by comparing with it.
    C.labClock->setText("-");
    C.TypeItem(K.Type)->trigger();
    C.tmrDisplayTimer();
    if (K.Text.empty())
      EXPECT_NE(Text(C), "-");
    else
      EXPECT_EQ(Text(C), K.Text);
    EXPECT_TRUE(C.tmrDisplay->isActive());
  }
  EXPECT_EQ(Caption(C), "Date");
  // The flag period totals: the recorded session has its green time.
  C.TypeItem(TClockType::GreenTime)->trigger();
  C.tmrDisplayTimer();
  EXPECT_EQ(C.labClock->palette().color(QPalette::Window), QColor(0, 255, 0));
  // The label as drawn: the flag's colour behind a dark text.
  const QImage Drawn = C.labClock->grab().toImage();
  // The corner pixel lies clear of the text, so it shows the background that was really painted
  // and not just the palette entry.
  EXPECT_EQ(QColor(Drawn.pixel(1, 1)), QColor(0, 255, 0));
  // Counts the pixels darker than grey 64. Pure green has a qGray of 255 * 16 / 32 = 127, so the
  // background adds nothing and the count comes from the text.
  int Dark = 0;
  for (int Y = 0; Y < Drawn.height(); ++Y)
    for (int X = 0; X < Drawn.width(); ++X) Dark += qGray(Drawn.pixel(X, Y)) < 64;
  EXPECT_GT(Dark, 100);
  // The flag totals are shown in whole seconds, so the text has no decimal point.
  EXPECT_EQ(Text(C).find('.'), std::string::npos) << Text(C);
}

TEST_F(ClockWindowsTest, TimeToGoAsksForTheDurationTheSessionLacks) {
  StartOffline();
  TfrmCustomWindow& C = AddClock();
  // A duration of 0 counts as unknown, and that is what makes the command ask for one.
  Live([](TSessionInfo& S) { S.SessionDuration = 0; });
  Prompts.Expect(TPromptAnswer::Input("1:30:00"));
  C.TypeItem(TClockType::TimeToGo)->trigger();
  ASSERT_EQ(Prompts.Asked(TPromptKind::InputBox).size(), 1u);
  EXPECT_EQ(Prompts.Asked()[0].Caption, "Session Duration");
  EXPECT_EQ(Prompts.Asked()[0].Text, "Enter Session Duration (h:mm:ss)");
  // The answer goes into the shared live session, in seconds: 1:30:00 is 3600 + 1800 = 5400. The
  // lock is held from here to the end of the test.
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  EXPECT_DOUBLE_EQ(LiveSession.SessionDuration, 5400);
  EXPECT_EQ(Caption(C), "Time To Go");
}

TEST_F(ClockWindowsTest, TransparencyAndTitleAreAskedAndKept) {
  StartOffline();
  TfrmCustomWindow& C = AddClock();
  // Three commands use this queue in order: the first transparency, the title, and the second
  // transparency, whose answer is no number.
  Prompts.Expect({TPromptAnswer::Input("0"), TPromptAnswer::Input("Pit Wall"), TPromptAnswer::Input("half")});
  C.SetTransparency();
  // An answer of 0 percent is raised to 10 of 255, so the window cannot vanish completely. The
  // tolerance covers the rounding between the 0 to 255 scale and Qt's opacity fraction.
  EXPECT_NEAR(C.windowOpacity() * 255, 10, 0.6);
  EXPECT_EQ(OwnSettings().ReadInteger("Clock_0", "AlphaValue", -1), 10);
  C.SetTitle();
  EXPECT_EQ(OwnSettings().ReadString("Clock_0", "Title", ""), "Pit Wall");
  C.SetTransparency();  // not a whole number: nothing changes
  EXPECT_NEAR(C.windowOpacity() * 255, 10, 0.6);
  // The prompt offers the present opacity as a percentage; a new clock is opaque, so the first one
  // showed 100.
  EXPECT_EQ(Prompts.Asked()[0].Shown, "100");
}

// Runs the penalty clock from the question to the countdown for three session codes. Choosing the
// type returns at once under yellow; the wait lives in the clock's state and ends at the first
// tick that finds the green flag.
TEST_F(ClockWindowsTest, PenaltyWaitsForTheGreenWithoutBlocking) {
  struct Case {
    const char* Code;
    const char* Default;
  } Cases[] = {{"A1", "4:00"}, {"Q1", "8:00"}, {"A", "8:00"}};
  StartOffline();
  TfrmCustomWindow& C = AddClock();
  for (const Case& K : Cases) {
    SCOPED_TRACE(K.Code);
    // Clearing the prompts starts the list of asked questions at index 0 again, and the fresh
    // state drops the target time that the previous case left in the same clock.
    Prompts.Clear();
    C.State = TClockState();
    Live([&K](TSessionInfo& S) {
      S.SessionCode = K.Code;
      S.TrackStatus = "Y";
      S.TimeOfDay = "10:00:00.000";
    });
    // The answer is 4:00 in all three cases, so the code changes the offered default but not the
    // countdown checked further down.
    Prompts.Expect(TPromptAnswer::Input("4:00"));
    C.TypeItem(TClockType::PenaltyClock)->trigger();
    ASSERT_EQ(Prompts.Asked().size(), 1u);
    EXPECT_EQ(Prompts.Asked()[0].Shown, K.Default);
    EXPECT_EQ(Caption(C), "Penalty Clock - WAITING FOR GREEN");
    EXPECT_TRUE(C.tmrDisplay->isActive());
    C.tmrDisplayTimer();
    EXPECT_EQ(Caption(C), "Penalty Clock - WAITING FOR GREEN");
    // The green comes 30 seconds after the question. The penalty runs from the green, so it ends
    // at 10:04:30 and not at 10:04:00.
    Live([](TSessionInfo& S) {
      S.TrackStatus = "G";
      S.TimeOfDay = "10:00:30.000";
    });
    C.tmrDisplayTimer();
    EXPECT_EQ(Caption(C), "Penalty Clock - started at: 10:00:30.000");
    Live([](TSessionInfo& S) { S.TimeOfDay = "10:01:30.000"; });
    C.tmrDisplayTimer();
    // At 10:01:30 the end at 10:04:30 is three minutes away. The label stays red as long as
    // penalty time is left.
    EXPECT_EQ(Text(C), "3:00");
    EXPECT_EQ(C.labClock->palette().color(QPalette::Window), QColor(255, 0, 0));
  }
  // A penalty clock is not kept.
  C.SaveSettings(nullptr, "");
  // The first test finds this section after a clock is added, so its absence here means that it
  // was removed and not merely left unwritten.
  EXPECT_FALSE(OwnSettings().SectionExists("Clock_0"));
}

TEST_F(ClockWindowsTest, StagesAreAskedAndALetterCountKeepsThem) {
  StartOffline();
  TfrmCustomWindow& C = AddClock();
  // The count is asked first, then a time and a colour for each stage. The blanks around 10 must
  // be tolerated. The last answer is kept for the second call below.
  Prompts.Expect({TPromptAnswer::Input("2"), TPromptAnswer::Input(" 10 "), TPromptAnswer::ColorChoice(0x0000FF),
                  TPromptAnswer::Input("30"), TPromptAnswer::ColorChoice(0x00FFFF), TPromptAnswer::Input("three")});
  C.SetNumberofStages();
  ASSERT_EQ(C.State.Stages.size(), 2u);
  EXPECT_EQ(C.State.Stages[0].Time, 10);
  EXPECT_EQ(C.State.Stages[1].Color, 0x00FFFFu);
  // Question 0 was the count, so question 1 is the first stage's time. The prompts number the
  // stages from 1, while the keys in the settings start at 0: Stage_1_Time belongs to the second
  // stage.
  EXPECT_EQ(Prompts.Asked()[1].Caption, "Stage 1");
  const IniFile Saved = OwnSettings();
  EXPECT_EQ(Saved.ReadInteger("Clock_0", "Stages", 0), 2);
  EXPECT_DOUBLE_EQ(Saved.ReadFloat("Clock_0", "Stage_1_Time", 0), 30);
  // Uses the remaining answer, "three". The count is rejected before the stages are touched, so
  // both earlier ones survive.
  C.SetNumberofStages();
  EXPECT_EQ(Prompts.Messages().back(), "\"three\" is not a valid number of stages. Please try again.");
  EXPECT_EQ(C.State.Stages.size(), 2u);
}

TEST_F(ClockWindowsTest, ACountdownKeepsOnlyItsStagesAndComesBackAsATimeOfDayClock) {
  StartOffline();
  TfrmCustomWindow& C = AddClock();
  C.State.Stages = {{10, 0x0000FF}};
  Live([](TSessionInfo& S) { S.TimeOfDay = "10:00:00.000"; });
  // "Countdown to ...": an elapsed time, then the title.
  Prompts.Expect({TPromptAnswer::Input("1:00:00"), TPromptAnswer::Input("Race start")});
  C.TypeItem(TClockType::CountdownTo)->trigger();
  // The base time is kept in milliseconds: one hour is 3600000.
  EXPECT_EQ(C.State.BaseTime, 3600000);
  EXPECT_EQ(Caption(C), "Race start");
  C.tmrDisplayTimer();
  // The session has no start date-time yet, so the duration cannot become a target and is shown as
  // it was entered.
  EXPECT_EQ(Text(C), "1:00:00");
  IniFile Saved = OwnSettings();
  // The exact list of keys matters: no type, size or title is written for a countdown, and the
  // reload below therefore falls back to the defaults.
  EXPECT_EQ(Saved.ReadSection("Clock_0"), (std::vector<std::string>{"Stages", "Stage_0_Time", "Stage_0_Color"}));
  // Made again from that section: a time-of-day clock with the stage.
  Clocks().back()->Close();
  Main->Windows().AddCustom();
  TfrmCustomWindow* Again = ClockOf(Clocks().back());
  ASSERT_NE(Again, nullptr);
  // The new clock gets number 1 although the first has been closed, so it did not read Clock_0 by
  // itself.
  EXPECT_EQ(Again->Tag(), 1);
  Saved.WriteInteger("Clock", "Number", 1);
  // The number picks the section, so it is set to 0 before loading to make this clock read the
  // countdown's keys.
  Again->SetTag(0);
  Again->LoadSettings(&Saved, "");
  EXPECT_EQ(Again->CheckedType(), TClockType::TimeOfDay);
  ASSERT_EQ(Again->State.Stages.size(), 1u);
  EXPECT_EQ(Again->size(), QSize(668, 180));
}

TEST_F(ClockWindowsTest, ATemplateNumbersTheVisibleClocksAndLoadsThemBack) {
  StartOffline();
  // These three get the numbers 0, 1 and 2. Closing B hides it, and saving the template then gives
  // its number to K, which goes from 2 to 1.
  TfrmCustomWindow& A = AddClock();
  TfrmCustomWindow& B = AddClock();
  TfrmCustomWindow& K = AddClock();
  B.close();
  K.TypeItem(TClockType::GreenTime)->trigger();
  const std::string File = PathOf("three.ini");
  Prompts.Expect(TPromptAnswer::SaveFile(File));
  Main->Windows().SaveTemplate("mnuSaveTemplate");
  const IniFile T(File);
  EXPECT_EQ(T.ReadInteger("Clock", "Number", -1), 2);
  EXPECT_TRUE(T.ReadBool("Clock_0", "mnuTimeOfDay", false));
  EXPECT_TRUE(T.ReadBool("Clock_1", "mnuGreenTime", false));
  EXPECT_FALSE(T.SectionExists("Clock_2"));
  EXPECT_EQ(A.Tag(), 0);
  EXPECT_EQ(K.Tag(), 1);
  // Loaded: the clocks freed and made again from the sections.
  Prompts.Expect(TPromptAnswer::OpenFile(File));
  // Loading frees the present clocks, so A, B and K must not be used from here on; their numbers
  // were checked above for that reason.
  Main->Windows().LoadTemplate("mnuLoadTemplate");
  QApplication::processEvents();
  ASSERT_EQ(Clocks().size(), 2u);
  TfrmCustomWindow* Second = ClockOf(Clocks()[1]);
  ASSERT_NE(Second, nullptr);
  EXPECT_EQ(Second->Tag(), 1);
  EXPECT_TRUE(Second->isVisible());
  EXPECT_EQ(Second->CheckedType(), TClockType::GreenTime);
}

TEST_F(ClockWindowsTest, TheSettingsSaveWritesTheVisibleClocks) {
  StartOffline();
  AddClock();
  TfrmCustomWindow& Hidden = AddClock();
  TfrmCustomWindow& Shown = AddClock();
  Hidden.close();
  Shown.TypeItem(TClockType::RedTime)->trigger();
  // Saving the program settings renumbers in the same way as a template: the closed clock is
  // skipped and the third one moves from 2 to 1, so its type is found in Clock_1.
  Main->Controller().saveProgramSettings();
  const IniFile S = OwnSettings();
  EXPECT_EQ(S.ReadInteger("Clock", "Number", -1), 2);
  EXPECT_TRUE(S.ReadBool("Clock_1", "mnuRedTime", false));
  EXPECT_EQ(Shown.Tag(), 1);
}

TEST_F(ClockWindowsTest, ALinkedClockKeepsItsPlaceBesideTheMap) {
  StartOffline();
  Main->move(0, 0);
  TfrmCarTracker* Map = MapWindowOf(Main->Windows().Registry, "PrimaryTrackMap");
  ASSERT_NE(Map, nullptr);
  // The map must be drawing inside the main window here; otherwise moving the main window would
  // not carry the map image with it.
  ASSERT_FALSE(Map->DrawsIntoOwnImage());
  TfrmCustomWindow& C = AddClock();
  // Worked out anew at each call, because the image's place on the screen changes when the main
  // window or the map moves.
  const auto MapOrigin = [Map] { return Map->TargetImage->mapToGlobal(QPoint(0, 0)); };
  // A small borderless clock (as they mostly stand over the map), placed
  // 50 pixels right of the map image's origin and on the screen, so that
  // no tick moves it back onto the desktop; then linked.
  C.ToggleHideBorders();
  ASSERT_TRUE(C.windowFlags().testFlag(Qt::FramelessWindowHint));
  C.resize(100, 50);
  C.move(MapOrigin() + QPoint(50, 200));
  QApplication::processEvents();
  C.Menu.Item("mnuLinktoTrackMap")->trigger();
  ASSERT_TRUE(C.Linked());
  // The offset is the map's origin minus the clock's, so it is negative for a clock to the right
  // of and below the origin: about (-50, -200) here.
  const QPoint Offset = MapOrigin() - C.ClientOrigin();
  EXPECT_EQ(C.RelativeX, Offset.x());
  // A drag by the user takes the offset anew.
  const QPoint Grab = C.labClock->mapToGlobal(QPoint(10, 10));
  QMouseEvent Press(QEvent::MouseButtonPress, QPointF(10, 10), QPointF(Grab), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  // The three events keep the local point (10, 10), and only the screen point differs, so the drag
  // must be taken from the screen position.
  QApplication::sendEvent(C.labClock, &Press);
  QMouseEvent Drag(QEvent::MouseMove, QPointF(10, 10), QPointF(Grab - QPoint(20, 0)), Qt::LeftButton, Qt::LeftButton,
                   Qt::NoModifier);
  QApplication::sendEvent(C.labClock, &Drag);
  QMouseEvent Release(QEvent::MouseButtonRelease, QPointF(10, 10), QPointF(Grab - QPoint(20, 0)), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(C.labClock, &Release);
  // The clock went 20 pixels to the left, so map minus clock grew by 20, for example from -50 to
  // -30.
  EXPECT_EQ(C.RelativeX, Offset.x() + 20);
  EXPECT_EQ(QPoint(C.RelativeX, C.RelativeY), MapOrigin() - C.ClientOrigin());
  const QPoint Kept(C.RelativeX, C.RelativeY);
  // The main window moves: the map image with it, the clock follows.
  const QPoint Before = C.ClientOrigin();
  Main->move(Main->pos() + QPoint(40, 30));
  QApplication::processEvents();
  EXPECT_EQ(C.ClientOrigin() - Before, QPoint(40, 30));
  EXPECT_EQ(MapOrigin() - C.ClientOrigin(), Kept);
  // Moved while another window is active, "Test" brings it back.
  Main->activateWindow();
  QApplication::processEvents();
  // The clock must not be the active window; the move that follows would otherwise count as the
  // user's and replace the kept offset.
  ASSERT_FALSE(C.isActiveWindow());
  C.move(C.pos() + QPoint(0, 100));
  QApplication::processEvents();
  EXPECT_EQ(QPoint(C.RelativeX, C.RelativeY), Kept);
  QAction* TestItem = Main->findChild<QAction*>("est1");
  ASSERT_NE(TestItem, nullptr);
  // The command puts the clock back from the stored offset, which the move by 100 pixels left
  // unchanged.
  TestItem->trigger();
  QApplication::processEvents();
  EXPECT_EQ(MapOrigin() - C.ClientOrigin(), Kept);
  // Hidden while the map's tab is hidden, shown again with it.
  auto* Other = new QWidget;
  // The tab widget takes ownership of the page, so the test does not delete it.
  Main->pgMaster->addTab(Other, "Other");
  Main->pgMaster->setCurrentWidget(Other);
  // The clock finds out at its tick whether the map can be seen. The ticks must go on while it is
  // hidden, or it could not come back.
  C.tmrDisplayTimer();
  EXPECT_FALSE(C.isVisible());
  Main->pgMaster->setCurrentIndex(0);
  C.tmrDisplayTimer();
  EXPECT_TRUE(C.isVisible());
  EXPECT_TRUE(C.tmrDisplay->isActive());
}

TEST_F(ClockWindowsTest, ALinkedClockFollowsThePrimaryMapInItsOwnWindowAndBackInThePanel) {
  StartOffline();
  TfrmCarTracker* Map = MapWindowOf(Main->Windows().Registry, "PrimaryTrackMap");
  ASSERT_NE(Map, nullptr);
  // Everything on the screen, so that no window is moved back onto it.
  Main->move(0, 0);
  TfrmCustomWindow& C = AddClock();
  C.ToggleHideBorders();
  C.resize(100, 50);
  // The map out into its own window: the clock linked beside its image.
  Map->DockMap();
  QApplication::processEvents();
  ASSERT_TRUE(Map->isVisible());
  ASSERT_TRUE(Map->DrawsIntoOwnImage());
  Map->move(20, 20);
  QApplication::processEvents();
  const auto MapOrigin = [Map] { return Map->TargetImage->mapToGlobal(QPoint(0, 0)); };
  C.move(MapOrigin() + QPoint(10, 10));
  QApplication::processEvents();
  C.Menu.Item("mnuLinktoTrackMap")->trigger();
  const QPoint Kept(C.RelativeX, C.RelativeY);
  ASSERT_EQ(MapOrigin() - C.ClientOrigin(), Kept);
  // The map window moves: the clock keeps its offset.
  Map->move(Map->pos() + QPoint(30, 20));
  QApplication::processEvents();
  EXPECT_EQ(MapOrigin() - C.ClientOrigin(), Kept);
  // Docked back into the main window: the clock goes beside the main image
  // (once the main window laid it out, at the clock's next tick).
  Map->DockMap();
  QApplication::processEvents();
  C.tmrDisplayTimer();
  ASSERT_FALSE(Map->DrawsIntoOwnImage());
  EXPECT_EQ(MapOrigin() - C.ClientOrigin(), Kept);
}

TEST_F(ClockWindowsTest, AFailedTickLeavesTheTimerStoppedUntilTheWindowIsShownAgain) {
  StartOffline();
  TfrmCustomWindow& C = AddClock();
  const TTextMeasure Working = C.Measure;
  C.Measure = [](int32_t, const std::string&) -> TTextSize { throw std::runtime_error("no font"); };
  // With the fitted height cleared the tick has to measure the font again and so reaches the
  // function that throws. The exception must stay inside the tick.
  C.FittedHeight = 0;
  C.tmrDisplayTimer();
  EXPECT_FALSE(C.tmrDisplay->isActive());
  C.Measure = Working;
  // Showing a visible window has no effect in Qt, so the clock is hidden first to get a real show,
  // which restarts the timer.
  C.hide();
  C.show();
  EXPECT_TRUE(C.tmrDisplay->isActive());
}

TEST_F(ClockWindowsTest, GuaranteedGreenAndCountDownFromAreAsked) {
  StartOffline();
  TfrmCustomWindow& C = AddClock();
  Live([](TSessionInfo& S) {
    S.GreenTime = 600;
    S.ElapsedSeconds = 1000;
    S.FlagStart = 940;
    S.TrackStatus = "G";
    S.TimeOfDay = "10:00:00.000";
  });
  // Offered as starting point is the green time so far: 600 s plus the running period of 1000 -
  // 940 = 60 s, which is 11 minutes. Answering 0 counts from the session's beginning instead, so
  // the 10 guaranteed minutes are exceeded by one.
  Prompts.Expect({TPromptAnswer::Input("0"), TPromptAnswer::Input("10:00")});
  C.TypeItem(TClockType::GuaranteedGreenTime)->trigger();
  ASSERT_EQ(Prompts.Asked().size(), 2u);
  EXPECT_EQ(Prompts.Asked()[0].Caption, "Reset Green Time Start Point");
  EXPECT_EQ(Prompts.Asked()[0].Shown, "00:11:00.000");
  EXPECT_EQ(Prompts.Asked()[1].Caption, "Guaranteed Green Time");
  EXPECT_EQ(Caption(C), "Guaranteed Green Time 10:00");
  C.tmrDisplayTimer();
  EXPECT_EQ(Text(C), "+1:00");
  // "Count Down from ...": five minutes from now, then the title.
  Prompts.Clear();
  Prompts.Expect({TPromptAnswer::Input("5:00"), TPromptAnswer::Input("Pit window")});
  C.TypeItem(TClockType::CountDownFrom)->trigger();
  EXPECT_EQ(Prompts.Asked()[0].Caption, "Countdown from..");
  EXPECT_EQ(Prompts.Asked()[1].Caption, "Title");
  // The target was fixed at 10:05:00 when the answer was given, so 20 seconds later 4:40 is left.
  Live([](TSessionInfo& S) { S.TimeOfDay = "10:00:20.000"; });
  C.tmrDisplayTimer();
  EXPECT_EQ(Text(C), "4:40");
  // A shift-click asks again; without a readable time of day nothing is asked.
  Prompts.Clear();
  // Cleared so that a target set by the click would be noticed.
  C.State.TargetTime = 0;
  Live([](TSessionInfo& S) { S.TimeOfDay = ""; });
  QTest::mouseClick(C.labClock, Qt::LeftButton, Qt::ShiftModifier, QPoint(5, 5));
  EXPECT_TRUE(Prompts.Asked().empty());
  EXPECT_EQ(C.State.TargetTime, 0);
}

TEST_F(ClockWindowsTest, PitLaunchTimerAsksTheTimesOnce) {
  StartOffline();
  TfrmCustomWindow& C = AddClock();
  Prompts.Expect({TPromptAnswer::Input("30"), TPromptAnswer::Input("10")});
  C.TypeItem(TClockType::PitLaunchTimer)->trigger();
  ASSERT_EQ(Prompts.Asked().size(), 2u);
  EXPECT_EQ(Prompts.Asked()[0].Caption, "Minimum REQUIRED Pit Stop Time");
  EXPECT_EQ(Prompts.Asked()[1].Text, "Pit Box To Pit Out Time");
  // The answers are in seconds and are kept in milliseconds. No team car is chosen, so the caption
  // has no number after the # and the tick shows N/A.
  EXPECT_EQ(C.State.MinimumPitTime, 30000);
  EXPECT_EQ(C.State.BoxToOutTime, 10000);
  EXPECT_EQ(Caption(C), "Leave Pit Box Timer for Car #, Pit Time:30, Box To Out:10");
  C.tmrDisplayTimer();
  EXPECT_EQ(Text(C), "N/A");
  // Loaded again from its settings, the times are kept and not asked.
  C.LoadSettings(nullptr, "");
  EXPECT_EQ(Prompts.Asked().size(), 2u);
}

TEST_F(ClockWindowsTest, ADockedClockSitsInTheMapPanelUntilUndocked) {
  // The section exists before the clock is made, so clock 0 reads Docked while it is being added
  // and goes straight into the panel.
  StartOffline("[Clock_0]\nDocked=1\nmnuTimeOfDay=1\n");
  TfrmCustomWindow& C = AddClock();
  ASSERT_EQ(C.parentWidget(), Main->Host().Panel("pnlTrackMap"));
  EXPECT_TRUE(C.Menu.Item("mnuUnDock")->isVisible());
  C.Menu.Item("mnuUnDock")->trigger();
  EXPECT_EQ(C.parentWidget(), nullptr);
  // Qt hides a widget when its parent changes, so undocking has to show the clock again.
  EXPECT_TRUE(C.isVisible());
  EXPECT_FALSE(C.Menu.Item("mnuUnDock")->isVisible());
  C.SaveSettings(nullptr, "");
  // The default is true, so a missing key fails here as well: undocking must have written a false.
  EXPECT_FALSE(OwnSettings().ReadBool("Clock_0", "Docked", true));
}

// Drags a clock by its label so that the pointer ends at a screen point.
void ClocksDragTo(TfrmCustomWindow& C, const QPoint& Global) {
  // The grab point is taken before the press, while the clock is still in its old place.
  const QPoint Grab = C.labClock->mapToGlobal(QPoint(10, 10));
  QMouseEvent Press(QEvent::MouseButtonPress, QPointF(10, 10), QPointF(Grab), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(C.labClock, &Press);
  QMouseEvent Drag(QEvent::MouseMove, QPointF(10, 10), QPointF(Global), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(C.labClock, &Drag);
  QMouseEvent Release(QEvent::MouseButtonRelease, QPointF(10, 10), QPointF(Global), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(C.labClock, &Release);
}

TEST_F(ClockWindowsTest, AClockDraggedOntoTheMapPanelDocksThereWhileDockingIsAllowed) {
  StartOffline();
  TfrmCustomWindow& C = AddClock();
  QWidget* Panel = Main->Host().Panel("pnlTrackMap");
  ASSERT_TRUE(Panel && Panel->isVisible());
  const QPoint Centre = Panel->mapToGlobal(Panel->rect().center());
  // "Docking Locked" is checked for a new user: the clock stays floating.
  ASSERT_TRUE(Action("mnuDisableDocking")->isChecked());
  ClocksDragTo(C, Centre);
  EXPECT_EQ(C.parentWidget(), nullptr);
  Action("mnuDisableDocking")->trigger();
  ASSERT_FALSE(Action("mnuDisableDocking")->isChecked());
  // The same drag as before; the docking setting alone makes the difference.
  ClocksDragTo(C, Centre);
  EXPECT_EQ(C.parentWidget(), Panel);
  EXPECT_TRUE(C.isVisible());
  EXPECT_TRUE(C.Menu.Item("mnuUnDock")->isVisible());
  EXPECT_TRUE(C.Menu.Item("mnuHideBorders")->isChecked());
}

TEST_F(ClockWindowsTest, TheDefaultClockGivesNewClocksItsLook) {
  StartOffline();
  TfrmCustomWindow& First = AddClock();
  Prompts.Expect(TPromptAnswer::ColorChoice(0x00FF0000));
  First.SetColor();
  First.TypeItem(TClockType::ElapsedTime)->trigger();
  First.resize(500, 150);
  // The look goes into the plain Clock section, without a number. The second clock has no section
  // Clock_1 yet and takes its type, size and colour from there.
  First.SetDefaultClock();
  const IniFile S = OwnSettings();
  EXPECT_EQ(S.ReadInteger("Clock", "Color", 0), 0x00FF0000);
  EXPECT_TRUE(S.ReadBool("Clock", "mnuElapsedTime", false));
  TfrmCustomWindow& Second = AddClock();
  EXPECT_EQ(Second.Tag(), 1);
  EXPECT_EQ(Second.CheckedType(), TClockType::ElapsedTime);
  EXPECT_EQ(Second.size(), QSize(500, 150));
  EXPECT_EQ(Second.State.ClockColor, 0x00FF0000u);
}

TEST_F(ClockWindowsTest, SetAverageLaptimeRunsTheMainWindowsOverride) {
  StartWithSebring();
  std::string Number;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    ASSERT_FALSE(LiveCompetitors.empty());
    Number = LiveCompetitors[0].Number;
  }
  // Called after the lock's block has ended, so the feed is not held up while the main window
  // changes its team car.
  Main->Host().SetTeamCars(Number);
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    // The team car's record is derived data, so it is filled here by hand, under the lock, before
    // the clock needs it.
    UpdateDerivedState(Number);
    ASSERT_EQ(TeamCarInfo.Number, Number);
  }
  TfrmCustomWindow& C = AddClock();
  QAction* Set = C.Menu.Item("mnuSetAverageLaptime");
  // The command belongs to the team's laps to go, so its item appears with that type and is hidden
  // for a time-of-day clock.
  EXPECT_FALSE(Set->isVisible());
  C.TypeItem(TClockType::TeamLapsToGo)->trigger();
  EXPECT_TRUE(Set->isVisible());
  Prompts.Expect(TPromptAnswer::Input("0"));
  Set->trigger();
  ASSERT_EQ(Prompts.Asked(TPromptKind::InputBox).size(), 1u);
  EXPECT_EQ(Prompts.Asked(TPromptKind::InputBox)[0].Caption, "Use Custom Team Average Laptime for Laps To Go");
}

}  // namespace
