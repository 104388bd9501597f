/*
 * Drives a real TfrmCarTracker offscreen and checks what its ticks draw, which settings it stores
 * and how it answers mouse, keys and menu. The fixture resets the shared live model, builds the
 * track and hands the window hooks that read the test's own clock, answers and message lists. A
 * test adds cars, calls ShowMap and then refreshmap, so that the car counts, pixmap, flag and
 * caption can be read back from the window. The model is global, so each test starts and ends with
 * a reset, and cars are added under FeedBufferLock, which a tick needs too.
 */
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QTest>

#include <fstream>
#include <future>
#include <thread>
#include <mutex>

#include "engine/input/PeriodicTimer.h"
#include "model/CompetitorRecords.h"
#include "model/FeedBuffer.h"
#include "model/LiveCars.h"
#include "model/LiveModel.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "model/LiveView.h"
#include "platform/ini/IniFile.h"
#include "tests/support/WidgetFixture.h"
#include "tests/windows/maps/window/StraightMapTrack.h"
#include "windows/maps/core/MapRefresh.h"
#include "windows/maps/core/ViewTransform.h"
#include "windows/maps/window/TrackMapWindow.h"

namespace {

// TDateTime counts in days, so a millisecond is 1/86400000 of one: 200 * kMapWindowMs moves the
// clock by 200 ms.
constexpr double kMapWindowMs = 1.0 / 86400000.0;

// An extra map window over a straight track of 300 metres, one pixel a
// metre, the clock fixed at noon (tests move it).
class TrackMapWindowTest : public TWidgetTest {
 protected:
  void SetUp() override {
    TWidgetTest::SetUp();
    ResetLiveModel();
    LiveSession.TimeFactor = 1;
    // Copied after TimeFactor is set, so that the viewed session starts with the same factor as
    // the live one.
    ViewSession = LiveSession;
    BuildStraightMapTrack();
    AddStraightMapStartLine();
    TrackData.SSections = 1;
    MapShared = TMapSharedSettings{};
    // The clock hook reads ClockNow through this on each call, so a test moves the window's time
    // just by changing the member.
    TfrmCarTracker::THooks H = StraightMapHooks(DataDir, [this] { return ClockNow; }, false);
    H.InputBox = [this](const std::string& C, const std::string& P, const std::string& D) {
      // Caption, prompt and default are joined with bars, so a test can compare the whole question
      // as one string.
      Asked.push_back(C + "|" + P + "|" + D);
      return Answer;
    };
    H.ShowMessage = [this](const std::string& T) { Messages.push_back(T); };
    H.MoveClocks = [this] { ++ClockMoves; };
    W = std::make_unique<TfrmCarTracker>(H);
    W->SetMapName("Map_0");
    W->SetChecked("mnuAutoResize", false);
    W->View().Scale = 1;
    W->View().OffsetY = -200;
  }
  void TearDown() override {
    // The window goes first, while the track, the model and the members its hooks capture still
    // exist.
    W.reset();
    TrackPoints.clear();
    ResetLiveModel();
    TWidgetTest::TearDown();
  }
  void ShowMap() {
    Show(*W, 400, 240);
    FitMapToView(W->View(), 400, 240);
    ClockNow += 1.0 / 86400;  // past the pause of the first layout
  }
  // Adds a car to the model and to the order lists, and returns its index in LiveCompetitors. An
  // active car goes into TrackOrder, one with another status into PitOrder, and both kinds into
  // PositionOrder.
  size_t AddCar(const std::string& Number, double Distance, const std::string& Status = "Active") {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    TCompetitorInfo C{};
    C.Number = Number;
    C.CarNumber = Number;
    C.Status = Status;
    C.Live.EstimatedDistance = Distance;
    C.Live.DisplayDistance = Distance;
    C.CarColor = MapShared.DefaultCarColor;
    LiveCompetitors.push_back(C);
    const int32_t Index = static_cast<int32_t>(LiveCompetitors.size() - 1);
    TArrayOfScoreboard& Order = Status == "Active" ? TrackOrder : PitOrder;
    for (TArrayOfScoreboard* O : {&Order, &PositionOrder}) {
      // Slot 0 of an order list is a filler and the cars start at slot 1. The first car, index 0,
      // gives {{}, {0, 0}}; the second is put in slot 2 with index 1.
      if (O->empty()) O->push_back({});
      O->push_back({Index, 0});
    }
    return static_cast<size_t>(Index);
  }
  // Null until a tick has put a frame into the label, which is how the tests tell a skipped tick
  // from a drawn one.
  QImage Shown() const { return W->imgWTrack->pixmap().toImage(); }

  std::unique_ptr<TfrmCarTracker> W;
  TDateTime ClockNow = 46000.5;
  std::vector<std::string> Asked, Messages;
  std::string Answer;
  int ClockMoves = 0;
};

TEST_F(TrackMapWindowTest, ATickDrawsTheTrackAndTheCarsIntoItsImage) {
  AddCar("7", 100);
  AddCar("12", 200);
  ShowMap();
  W->refreshmap();
  EXPECT_EQ(W->DrawnCars, 2);
  const QImage Frame = Shown();
  ASSERT_FALSE(Frame.isNull());
  EXPECT_EQ(Frame.size(), W->imgWTrack->size());
}

TEST_F(TrackMapWindowTest, TicksWithin250MsOfAResizeDrawNothing) {
  AddCar("7", 100);
  ShowMap();
  W->MarkResizing();
  // 200 ms after the mark is still inside the pause; the further 100 ms below make it 300 ms, and
  // the same call draws.
  ClockNow += 200 * kMapWindowMs;
  W->refreshmap();
  EXPECT_EQ(W->DrawnCars, 0);
  EXPECT_TRUE(W->imgWTrack->pixmap().isNull());
  ClockNow += 100 * kMapWindowMs;
  W->refreshmap();
  EXPECT_EQ(W->DrawnCars, 1);
}

TEST_F(TrackMapWindowTest, TheFlagPictureFollowsTheFlagAndThePitLane) {
  std::filesystem::create_directories(PathOf("images"));
  QImage Flag(20, 10, QImage::Format_ARGB32);
  Flag.fill(Qt::green);
  // Only the green picture is written, so the yellow flag further down finds no file.
  ASSERT_TRUE(Flag.save(QString::fromStdString(PathOf("images/flag_green.png"))));
  ShowMap();
  ViewSession.TrackStatus = "G";
  ViewSession.PitLaneOpen = u'C';
  W->refreshmap();
  EXPECT_TRUE(W->imgFlag->isVisible());
  EXPECT_TRUE(W->imgFlag->property("FlagFile").toString().endsWith("images/flag_green.png"));
  // The same flag again: no reload; the pit lane opens: reloaded.
  W->imgFlag->setProperty("FlagFile", "");
  W->refreshmap();
  EXPECT_EQ(W->imgFlag->property("FlagFile").toString(), "");
  ViewSession.PitLaneOpen = u'O';
  W->refreshmap();
  EXPECT_TRUE(W->imgFlag->property("FlagFile").toString().endsWith("images/flag_green.png"));
  // A flag whose picture is missing hides it.
  ViewSession.TrackStatus = "Y";
  W->refreshmap();
  EXPECT_FALSE(W->imgFlag->isVisible());
}

TEST_F(TrackMapWindowTest, ThePitTickerAndItsCopy) {
  AddCar("7", 0, "In Pit");
  AddCar("SC", 0, "In Pit");
  AddCar("22", 50);
  ShowMap();
  W->UpdateCarsInPit();
  // The pit list leaves out SC although it is in the pit as well, and the count takes in only car
  // 22, the one active car.
  EXPECT_EQ(W->txtCarsInPit->text().toStdString(), "IN PIT: 7 [1 cars on track]");
  // Emptied first, so that the text found afterwards can only come from the double click.
  QApplication::clipboard()->clear();
  QTest::mouseDClick(W->txtCarsInPit, Qt::LeftButton);
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "IN PIT: 7 [1 cars on track]");
}

TEST_F(TrackMapWindowTest, AfterAFailedCopyTheNextRestoresTheTrackCaption) {
  ShowMap();
  W->refreshmap();  // the layer drawn (it writes its own caption)
  TrackData.TrackName = "Sebring";
  W->SetCaption(kCopyErrorCaption);
  ASSERT_EQ(W->Caption(), kCopyErrorCaption);
  W->refreshmap();
  // 300 metres are 300 / 1609.344 = 0.186 miles.
  EXPECT_EQ(W->Caption(), "Sebring (0.186 miles)");
  // Without a length the caption falls back to the general one, even though the track still has a
  // name.
  TrackData.Length = 0;
  W->SetCaption(kCopyErrorCaption);
  W->refreshmap();
  EXPECT_EQ(W->Caption(), "(Track Map)");
}

TEST_F(TrackMapWindowTest, RefreshIntervalCommandAndReplaySpeed) {
  Answer = "250";
  W->mnuRefreshIntervalClick(true);
  // The input box offers the interval in use, 100 ms, as its default.
  ASSERT_EQ(Asked, std::vector<std::string>{"Refresh Rate|Refresh Rate (ms)|100"});
  EXPECT_EQ(W->Item("mnuRefreshInterval")->text().toStdString(), "Refresh (250 ms)");
  EXPECT_EQ(W->DisplayTimer->Interval(), 250u);
  // Text that is no number gives one message and leaves the 250 ms in place.
  Answer = "fast";
  W->mnuRefreshIntervalClick(true);
  EXPECT_EQ(W->RefreshInterval, 250);
  EXPECT_EQ(Messages.size(), 1u);
  // The limit lies between 49 and 50: up to there the chosen interval stands, from 50 on the timer
  // runs at 5000 ms.
  W->SetPlaybackSpeed(49);
  EXPECT_EQ(W->DisplayTimer->Interval(), 250u);
  W->SetPlaybackSpeed(50);
  EXPECT_EQ(W->DisplayTimer->Interval(), 5000u);
  W->SetPlaybackSpeed(1);
  // An interval of 0 does not survive a resize, which puts both the setting and the timer back to
  // 100 ms.
  W->RefreshInterval = 0;
  W->FormResize();
  EXPECT_EQ(W->RefreshInterval, 100);
  EXPECT_EQ(W->DisplayTimer->Interval(), 100u);
}

TEST_F(TrackMapWindowTest, AComparisonMapIsNeverRefreshedByItsTimer) {
  AddCar("7", 100);
  ShowMap();
  W->Comparison = true;
  // The timer's handler is called directly, so the test does not depend on real time passing.
  W->DisplayTimerTimer();
  EXPECT_TRUE(W->imgWTrack->pixmap().isNull());
  W->Comparison = false;
  W->DisplayTimerTimer();
  EXPECT_FALSE(W->imgWTrack->pixmap().isNull());
}

TEST_F(TrackMapWindowTest, SettingsRoundTripThroughTheWindow) {
  IniFile Ini;
  Ini.WriteInteger("TrackMap", "SmoothFactor", 4);
  Ini.WriteInteger("Map_0", "PitColor", 4660);
  Ini.WriteInteger("Map_0", "Left", 3000);
  Ini.WriteInteger("Map_0", "Width", 400);
  Ini.WriteInteger("Map_0", "Height", 300);
  Ini.WriteBool("Map_0", "mnuHideAllCars", true);
  W->LoadWindowSettings(Ini, "Map_0");
  // The stored 4 is not taken over as it is; the view ends up with 10.
  EXPECT_EQ(W->View().SmoothFactor, 10);
  EXPECT_EQ(MapShared.PitColor, 4660u);
  // At 3000 the window would lie off a screen 1920 pixels wide, so the left edge is pulled back to
  // 1920 - 400 = 1520, where the full width fits.
  EXPECT_EQ(W->RestoreLeft, 1920 - 400);
  EXPECT_TRUE(W->Checked("mnuHideAllCars"));
  W->SetChecked("mnuSideBySide", true);
  W->View().Angle = 30;
  IniFile Out;
  W->SaveWindowSettings(Out);
  EXPECT_TRUE(Out.ReadBool("Map_0", "mnuSideBySide", false));
  EXPECT_EQ(Out.ReadInteger("Map_0", "PitColor", 0), 4660);
  EXPECT_FALSE(Out.ValueExists("TrackMap", "PitColor"));  // an extra map writes its own section
  EXPECT_DOUBLE_EQ(Out.ReadFloat("Map_0", "Angle", 0), 30);
  // Cleared before loading, so that the tick found afterwards must come from the file. The angle
  // is 30 in "Map_0" and 5 in "TrackMap", which shows the section it is read from.
  W->SetChecked("mnuSideBySide", false);
  Out.WriteFloat("TrackMap", "Angle", 5);
  W->LoadWindowSettings(Out, "Map_0");
  EXPECT_TRUE(W->Checked("mnuSideBySide"));
  EXPECT_DOUBLE_EQ(W->View().Angle, 5);  // read from "TrackMap" only
}

TEST_F(TrackMapWindowTest, MouseDragsAndKeysOnTheImage) {
  ShowMap();
  QTest::mousePress(W->imgWTrack, Qt::LeftButton, Qt::ControlModifier, QPoint(100, 100));
  // Built by hand because QTest::mouseMove takes neither buttons nor modifiers, and the drag needs
  // both the left button and Ctrl. Ten pixels to the right end at an angle of -1.0.
  QMouseEvent Move(QEvent::MouseMove, QPointF(110, 100), W->imgWTrack->mapToGlobal(QPointF(110, 100)),
                   Qt::LeftButton, Qt::LeftButton, Qt::ControlModifier);
  QApplication::sendEvent(W->imgWTrack, &Move);
  QTest::mouseRelease(W->imgWTrack, Qt::LeftButton, Qt::ControlModifier, QPoint(110, 100));
  EXPECT_DOUBLE_EQ(W->View().Angle, -1.0);

  const int OffsetX = W->View().OffsetX;
  // A press and release on the same spot is no drag and must not shift the map.
  QTest::mousePress(W->imgWTrack, Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
  QTest::mouseRelease(W->imgWTrack, Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
  EXPECT_EQ(W->View().OffsetX, OffsetX);

  struct Case {
    Qt::Key Key;
    Qt::KeyboardModifiers Mods;
    const char* Item;
  };
  for (const Case& c : {Case{Qt::Key_G, Qt::AltModifier, "mnuGPS"},
                        Case{Qt::Key_G, Qt::ControlModifier | Qt::AltModifier, "mnuGPSAllCars"},
                        Case{Qt::Key_T, Qt::AltModifier, "mnuHighlightTeamCars"},
                        Case{Qt::Key_S, Qt::ControlModifier, "mnuSideBySide"}}) {
    // Compared with the state before the key, so the case holds whether the item starts ticked or
    // not. Alt+G and Ctrl+Alt+G differ only in their modifiers and must reach different items.
    const bool Before = W->Checked(c.Item);
    QTest::keyClick(W->imgWTrack, c.Key, c.Mods);
    EXPECT_NE(W->Checked(c.Item), Before) << c.Item;
  }
}

TEST_F(TrackMapWindowTest, MovingAMapMovesTheLinkedClocks) {
  ShowMap();
  // Read after the map is shown, since showing and placing the window may already have moved the
  // clocks.
  const int Before = ClockMoves;
  W->move(W->x() + 30, W->y() + 10);
  QApplication::processEvents();
  EXPECT_GT(ClockMoves, Before);
}

TEST_F(TrackMapWindowTest, MenuItemsShownByTheDisplayType) {
  EXPECT_FALSE(W->Item("mnuVsP1")->isVisible());
  // Triggering a display type also changes which other items the menu offers; going back to the
  // default hides them again.
  W->Item("mnuDisplayTypeVsBestSplits")->trigger();
  EXPECT_TRUE(W->Item("mnuVsP1")->isVisible());
  EXPECT_TRUE(W->Item("mnuHidePercent")->isVisible());
  W->Item("mnuDisplayTypeDefault")->trigger();
  EXPECT_FALSE(W->Item("mnuVsP1")->isVisible());
  EXPECT_FALSE(W->Item("mnuHidePercent")->isVisible());
  W->Item("mnuDisplayTypeTelemetry")->trigger();
  EXPECT_TRUE(W->Item("mnuTelemetryGear")->isVisible());
}

}  // namespace

namespace {

TEST_F(TrackMapWindowTest, ATickWhileTheFeedHoldsTheModelIsSkippedNotWaitedFor) {
  AddCar("7", 100);
  ShowMap();
  W->refreshmap();
  ASSERT_EQ(W->DrawnCars, 1);
  std::promise<void> Held, Done;
  // The lock is recursive, so this thread could take it twice without noticing. Another thread has
  // to hold it for the tick to find it taken.
  std::thread Feed([&] {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    Held.set_value();
    Done.get_future().wait();
  });
  // Waits until the lock is really held; otherwise the tick could run first and draw.
  Held.get_future().wait();
  W->imgWTrack->clear();
  ClockNow += 100 * kMapWindowMs;
  // Done is set only after these two calls, so one that waited for the lock would hang the test
  // here.
  W->refreshmap();
  W->UpdateCarsInPit();
  Done.set_value();
  Feed.join();
  EXPECT_EQ(W->DrawnCars, 0);
  EXPECT_TRUE(W->imgWTrack->pixmap().isNull());
  EXPECT_EQ(W->txtCarsInPit->text().toStdString(), "IN PIT: ");  // kept as it was
  W->refreshmap();
  EXPECT_EQ(W->DrawnCars, 1);
}

TEST_F(TrackMapWindowTest, EveryShowReloadsTheFlagAndTheCreationSetsTheMenuDefaults) {
  W->LastTrackStatus = "G";
  W->LastPitLaneState = u'O';
  W->FormShow();
  // 88 is the character code of X. Neither value matches the G and O set above, so the next tick
  // sees a change and loads the flag again.
  EXPECT_EQ(W->LastTrackStatus, "X");
  EXPECT_EQ(W->LastPitLaneState, 88);
  EXPECT_TRUE(W->Checked("mnuAutoResize") || !W->Item("mnuAutoResize")->isVisible());
  EXPECT_FALSE(W->Item("mnuTrackDataPoints")->isVisible());
  EXPECT_FALSE(W->Item("mnuTireType")->isChecked());
  EXPECT_TRUE(W->Item("mnuGPS")->isVisible());
  EXPECT_EQ(W->RefreshInterval, 100);
  EXPECT_DOUBLE_EQ(W->PlaybackSpeed, 1.0);
}

}  // namespace
