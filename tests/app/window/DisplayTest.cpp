// The display cycle on the real window: the caption of every update, the
// status grid and the flag picture, the status grid's clicks, the
// announcements with their popup, the panels and the splitter.
#include "MainWindowFixture.h"

#include "app/window/AnnouncementList.h"
#include "model/CompetitorRecords.h"
#include "model/FeedBuffer.h"
#include "model/LiveCars.h"
#include "model/RefreshFlags.h"
#include "platform/ui/StringGrid.h"
#include "tools/feed-sim/RaceGenerator.h"

#include <QApplication>
#include <QCursor>
#include <QEnterEvent>
#include <QLabel>
#include <QListView>
#include <QSplitter>
#include <QTabWidget>

#include <fstream>
#include <iterator>

namespace {

// Starts the real window offline with empty settings, puts values into the global live model, runs
// a display update by hand and reads the result from the widgets. Writes to the live model are
// made under FeedBufferLock, in a block that ends before the update is triggered. Calling
// triggerUpdateDisplays directly spares the tests from waiting for the timer. Commands that open a
// dialog get their answer queued in Prompts first, because the dialog is asked for while the
// command runs.
class DisplayTest : public TMainWindowTest {
 protected:
  void SetUp() override {
    TMainWindowTest::SetUp();
    Seed("");
    Start({"-offline"});
  }
  void TearDown() override {
    CloseQuietly();
    TMainWindowTest::TearDown();
  }
  std::string Caption() const { return Main->windowTitle().toStdString(); }
};

TEST_F(DisplayTest, TowFilterCaptionStaysTheSameOverTicks) {
  Action("mnuTowFilter")->trigger();
  Main->triggerUpdateDisplays();
  const std::string First = Caption();
  EXPECT_NE(First.find(" Tow Filter Enabled (70.00s )"), std::string::npos) << First;
  // An update that added its suffix to the caption already shown, instead of building the caption
  // anew, would make it longer at every one of these ticks.
  for (int I = 0; I < 5; ++I) Main->triggerUpdateDisplays();
  EXPECT_EQ(Caption(), First);
  EXPECT_TRUE(Main->tmrDisplay->isActive());  // enabled again after its tick
}

// The session clear holds the display updates off while it clears: one
// asked for meanwhile (message processing inside a clear step) does no
// display work; once the clear is done the next one does.
TEST_F(DisplayTest, SessionClearHoldsTheDisplayUpdatesOff) {
  // Both flags start at the opposite of what is expected, so the test also fails when the callback
  // is not reached.
  bool BusyDuring = false, UpdatedDuring = true;
  const std::function<void()> Cleared = Main->Core().OnAnnouncementsCleared;
  Main->Core().OnAnnouncementsCleared = [&] {
    BusyDuring = Main->Cycle().DisplayBusy();
    // Asks for an update from inside the clear, as message processing there could; false means
    // that it was turned away.
    UpdatedDuring = Main->Cycle().UpdateDisplays();
    if (Cleared) Cleared();
  };
  ASSERT_TRUE(Main->Core().Hooks.ClearData);
  Main->Core().Hooks.ClearData();
  Main->Core().OnAnnouncementsCleared = Cleared;
  EXPECT_TRUE(BusyDuring);
  EXPECT_FALSE(UpdatedDuring);
  EXPECT_FALSE(Main->Cycle().DisplayBusy());
  EXPECT_TRUE(Main->Cycle().UpdateDisplays());
}

// The mouse entering the main window shows a cursor another window hid (one
// hide undone at each entry); a cursor shape set on purpose, such as the
// wait cursor, stays.
TEST_F(DisplayTest, TheMouseEnteringTheMainWindowShowsAHiddenCursor) {
  const auto Enter = [this] {
    QEnterEvent E(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
    QApplication::sendEvent(Main.get(), &E);
  };
  const auto Shape = [] {
    // Qt returns null when no override cursor is set; -1 stands for that, as no cursor shape has a
    // negative value.
    const QCursor* C = QApplication::overrideCursor();
    return C ? int(C->shape()) : -1;
  };
  // Override cursors form a stack, here wait, blank, blank. The first entry takes off one blank
  // and leaves the other on top, the second uncovers the wait cursor, and the third must not take
  // that off as well.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  QApplication::setOverrideCursor(Qt::BlankCursor);
  QApplication::setOverrideCursor(Qt::BlankCursor);
  Enter();
  EXPECT_EQ(Shape(), int(Qt::BlankCursor)) << "hidden twice, shown once";
  Enter();
  EXPECT_EQ(Shape(), int(Qt::WaitCursor));
  Enter();
  EXPECT_EQ(Shape(), int(Qt::WaitCursor));
  while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
  // With the stack empty an entry has nothing to undo and must not set a cursor of its own.
  Enter();
  EXPECT_EQ(Shape(), -1);
}

TEST_F(DisplayTest, FailingStepNamesItselfAndTheRestRuns) {
  bool TimeCards = false;
  // The step is replaced by name, and the same name has to come back in the caption. The exception
  // must stop at this step, or the time card hook below would not run.
  Main->SetDisplayStep("RefreshPitStops", [] { throw std::runtime_error("pits"); });
  Main->WindowHooks.DisplayTimeCard = [&] { TimeCards = true; };
  Main->Core().PendingTimeCards.push_back("7");
  Main->triggerUpdateDisplays();
  EXPECT_EQ(Caption(), "Error in RefreshPitStops");
  EXPECT_TRUE(TimeCards);
  Main->Core().PendingTimeCards.clear();
}

TEST_F(DisplayTest, StatusGridAndFlagPicture) {
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    LiveSession.RunType = "P";
    LiveSession.TimeToGo = "0:12:34.567";
    LiveSession.TrackStatus = "C";
    LiveSession.StatusText = "In Progress";
  }
  Main->triggerUpdateDisplays();
  // The fraction of a second is cut off, not rounded: 34.567 is shown as 34.
  EXPECT_EQ(Main->sgdSessionStatus->Cell(2, 1), "0:12:34");
  EXPECT_EQ(Main->PitStatusText(), "COLD");
  // Colours are held as 0x00BBGGRR, so 0x00FF0000 is blue. The picture's pixel is compared as Qt's
  // red, green, blue, which makes the same colour (0, 0, 255).
  EXPECT_EQ(Main->PitStatusColor(), 0x00FF0000u);
  const QImage Picture = Main->imgPitStatus->pixmap().toImage();
  ASSERT_FALSE(Picture.isNull());
  EXPECT_EQ(QColor(Picture.pixel(1, 1)), QColor(0, 0, 255));
  // The flag time cells are painted lime, yellow and red.
  EXPECT_EQ(Main->sgdSessionStatus->CellLook(3, 1).Background, 0x0000FF00u);
  EXPECT_EQ(Main->sgdSessionStatus->CellLook(4, 1).Background, 0x0000FFFFu);
  EXPECT_EQ(Main->sgdSessionStatus->CellLook(5, 1).Background, 0x000000FFu);
}

TEST_F(DisplayTest, RaceLapsToGoWrittenBackIntoTheLiveSession) {
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    LiveSession.RunType = "R";
    LiveSession.TrackStatus = "W";
    LiveSession.SessionState = "G";
    LiveSession.SessionLaps = 50;
    LiveCompetitors.resize(2);
    LiveCompetitors[0].Number = "7";
    LiveCompetitors[0].Laps = 49;
    LiveCompetitors[1].Number = "8";
    LiveCompetitors[1].Laps = 48;
    // Positions count from 1 and slot 0 is a filler, so two cars need three entries.
    PositionOrder.assign(3, TScoreboard());
    PositionOrder[1].CompetitorIndex = 0;
    PositionOrder[2].CompetitorIndex = 1;
  }
  Main->SetLapsToGoCaption(true);
  Main->triggerUpdateDisplays();
  // The laps to go come from the car in first position: 50 session laps less its 49 make 1.
  // Counted from the second car, with 48 laps, it would be 2.
  EXPECT_EQ(Main->sgdSessionStatus->Cell(2, 1), "*1 / 50*");
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  // The update stores the figure it worked out in the live session, while the session's lap total
  // and track status must come through unchanged.
  EXPECT_EQ(LiveSession.LapsToGo, 1);
  EXPECT_EQ(LiveSession.SessionLaps, 50);
  EXPECT_EQ(LiveSession.TrackStatus, "W");
}

TEST_F(DisplayTest, StatusGridClicksSwitchTitles) {
  TStringGrid& G = *Main->sgdSessionStatus;
  const auto Click = [&](int Col) {
    const QRect R = G.CellRect(Col, 0);
    // A column without a visible cell would give an empty rectangle, and the click would land on
    // some other place. The assertion leaves just this lambda, not the whole test.
    ASSERT_FALSE(R.isEmpty());
    QTest::mouseClick(G.Viewport(), Qt::LeftButton, {}, R.center());
  };
  Click(1);
  EXPECT_TRUE(Action("mnuSessionTime")->isChecked());
  EXPECT_EQ(G.Cell(1, 0), "Session");
  Click(1);
  EXPECT_EQ(G.Cell(1, 0), "Elapsed");
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    LiveSession.RunType = "R";
  }
  // The title is set by hand to the spelling with spaces. The first click has to know it as the
  // laps title and turn it to "TimeToGo"; the next one writes "LapsToGo" without spaces.
  G.SetCell(2, 0, "Laps To Go");
  Click(2);
  EXPECT_EQ(G.Cell(2, 0), "TimeToGo");
  Click(2);
  EXPECT_EQ(G.Cell(2, 0), "LapsToGo");
}

TEST_F(DisplayTest, AnnouncementsNewestFirstRepeatsOnceAndBanner) {
  // Counts are taken relative to this one, as the list may already hold lines from the start.
  const int Before = Main->Announcements->Count();
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    LiveSession.TODOffsetHours = 2;
  }
  const TDateTime At = EncodeDate(2026, 5, 24) + EncodeTime(14, 0, 0, 0);
  Main->ShowAnnouncement("Car 7 black flag", At);
  Main->ShowAnnouncement("Car 7 black flag", At);
  EXPECT_EQ(Main->Announcements->Count(), Before + 1);
  // The track's offset is taken off the time given: 14:00:00 less 2 hours is listed as 12:00:00. A
  // time of 0, as used further down, gives a line without a time.
  EXPECT_EQ(Main->Announcements->Line(0), "12:00:00 - Car 7 black flag");
  Main->ShowAnnouncement("Pit lane open", 0);
  Main->ShowAnnouncement("Car 7 black flag", At);  // another message between: listed again
  EXPECT_EQ(Main->Announcements->Count(), Before + 3);
  EXPECT_EQ(Main->Announcements->Line(1), "Pit lane open");
  EXPECT_TRUE(Main->txtAnnouncements->isVisible());
  // An empty message takes the banner away and adds no line to the list.
  Main->ShowAnnouncement("", 0);
  EXPECT_FALSE(Main->txtAnnouncements->isVisible());
  EXPECT_EQ(Main->Announcements->Count(), Before + 3);
  // The core's status lines reach the list too.
  Main->Core().AddAnnouncement("Feed status line");
  EXPECT_EQ(Main->Announcements->Line(0), "Feed status line");
}

TEST_F(DisplayTest, SaveAndClearAnnouncements) {
  Action("mnuClearAnnouncements")->trigger();
  EXPECT_EQ(Main->Announcements->Count(), 0);
  Prompts.Expect(TPromptAnswer::SaveFile(PathOf("empty.txt")));
  Action("mnuSaveAnnouncements")->trigger();
  ASSERT_TRUE(std::filesystem::exists(PathOf("empty.txt")));
  // Saving an empty list still makes the file, with nothing in it, not even a line end.
  EXPECT_EQ(std::filesystem::file_size(PathOf("empty.txt")), 0u);
  Main->AddAnnouncement("older");
  Main->AddAnnouncement("newer");
  Prompts.Expect(TPromptAnswer::SaveFile(PathOf("two.txt")));
  Action("mnuSaveAnnouncements")->trigger();
  std::ifstream In(PathOf("two.txt"));
  // The file keeps the list's order, newest first, and ends the last line with a line break too.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(In), {}), "newer\nolder\n");
  EXPECT_EQ(Prompts.Asked().back().Caption, "Save Announcements");
}

TEST_F(DisplayTest, FastestSplitsRowsWithoutTeamCars) {
  Main->pnlSplitsResize();
  for (int R : {0, 1, 4}) EXPECT_GT(Main->sgdFastestSplits->RowHeight(R), 0) << R;
  // A row is hidden by giving it a height of 0; its number and contents keep their place in the
  // grid.
  for (int R : {2, 3, 5, 6, 7}) EXPECT_EQ(Main->sgdFastestSplits->RowHeight(R), 0) << R;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    TrackData.OvalTrack = true;
    LiveSession.RunType = "Q";
  }
  // Row heights are worked out in the resize handler, so a change of track or run type shows after
  // it has run again. An oval track with run type "Q" brings row 7 back.
  Main->pnlSplitsResize();
  EXPECT_GT(Main->sgdFastestSplits->RowHeight(7), 0);
}

TEST_F(DisplayTest, LiveSplitsSplitterStaysBelowTheResultsMinimum) {
  QSplitter& S = *Main->splLiveSplits;
  // In a QSplitter handle 0 is a hidden one at the edge; handle 1 is the one between the first two
  // panes.
  QSplitterHandle* Handle = S.handle(1);
  ASSERT_NE(Handle, nullptr);
  const QPoint From = Handle->rect().center();
  QTest::mousePress(Handle, Qt::LeftButton, {}, From);
  // The drag aims at a height of 100 for the upper pane: from 300 it would move up by 200. The
  // splitter has to stop at 160 instead.
  QTest::mouseMove(Handle, From - QPoint(0, S.sizes()[0] - 100));
  QTest::mouseRelease(Handle, Qt::LeftButton, {}, From - QPoint(0, S.sizes()[0] - 100));
  EXPECT_EQ(S.sizes()[0], 160);
}

TEST_F(DisplayTest, ResultsGridSitsUnderTheStatusGrid) {
  const int RowH = Main->sgdSessionStatus->DefaultRowHeight();
  // The status grid's two rows and 10 pixels more are kept free above the results: with rows of 20
  // the results grid is 50 lower than the panel.
  EXPECT_EQ(Main->sgdSessionResults->height(), Main->pnlSessionResults->height() - 2 * RowH - 10);
  Prompts.Expect(TPromptAnswer::FontChoice(TFontChoice{"DejaVu Sans", 16, 0, 0}));
  Action("mnuResultsFont")->trigger();
  const int Big = Main->sgdSessionStatus->DefaultRowHeight();
  EXPECT_GT(Big, RowH);
  // The larger font makes the status rows higher, so the results grid must be laid out again, or
  // it would no longer fit below them.
  EXPECT_EQ(Main->sgdSessionResults->height(), Main->pnlSessionResults->height() - 2 * Big - 10);
}

TEST_F(DisplayTest, ColourDialogCancelKeepsTheColour) {
  const uint32_t Before = Main->Controller().Settings.SessionBestColor;
  Prompts.Expect(TPromptAnswer::Cancelled(TPromptKind::Color));
  Main->SetSessionBestColor();
  EXPECT_EQ(Main->Controller().Settings.SessionBestColor, Before);
  // The second round shows that an accepted choice does arrive, so the unchanged colour after the
  // cancel is not just a command without effect.
  Prompts.Expect(TPromptAnswer::ColorChoice(0x00123456));
  Main->SetSessionBestColor();
  EXPECT_EQ(Main->Controller().Settings.SessionBestColor, 0x00123456u);
}

}  // namespace

namespace {

// The "Live Sections" tab of the real window over a session with two
// sections: the display update fills a row per car and both grids share
// their columns; the grid's font command resizes both.
TEST_F(DisplayTest, LiveSectionsTabRefreshesWithTheDisplayUpdate) {
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    TSectionData S{};
    S.Name = "S1";
    S.SectionType = "S";
    S.Length = 1;
    S.EndLine = "I1";
    TrackData.SectionList = {S};
    S.Name = "S2";
    // The second section ends at "SF", which is also the control line below, so the two sections
    // together close the lap.
    S.EndLine = "SF";
    TrackData.SectionList.push_back(S);
    TrackData.Sections = 2;
    TrackData.ControlLine = "SF";
    for (const char* Number : {"7", "12"}) {
      TCompetitorInfo C{};
      C.Number = C.CarNumber = Number;
      C.Status = "Active";
      C.LastName = std::string("Driver") + Number;
      C.Laps = 1;
      // Three slots make index 2 usable, one past the single completed lap. Only the first section
      // there gets a time; the second stays without one.
      C.LapTimes.resize(3);
      C.LapTimes[2].Sections.resize(2);
      C.LapTimes[2].Sections[0].SectionTime = 30000;
      LiveCompetitors.push_back(C);
    }
    LiveCompetitors[0].Rank = 1;
    LiveCompetitors[1].Rank = 2;
    // Slot 0 is the filler again; positions 1 and 2 point to competitors 0 and 1, which puts car 7
    // in grid row 1 and car 12 in row 2.
    PositionOrder = {{}, {0, 0}, {1, 0}};
    LiveSession.TimeFactor = 1;
    LiveSession.Decimals = 3;
  }
  Main->pgMain->setCurrentWidget(Main->tabPQ);
  Action("mnuResetLiveSectionColumns")->trigger();
  Main->triggerUpdateDisplays();
  TStringGrid& Live = *Main->sgdLiveSections;
  EXPECT_EQ(Main->sgdFastestSplits->ColCount(), Live.ColCount());
  // One heading row and one row for each of the two cars.
  ASSERT_GE(Live.RowCount(), 3);
  EXPECT_EQ(Live.Cell(1, 1), "7");
  EXPECT_EQ(Live.Cell(1, 2), "12");
  EXPECT_EQ(Live.Cell(2, 2), "Driver12");
  (void)Live.Viewport()->grab();
  const int RowH = Live.DefaultRowHeight();
  Prompts.Expect(TPromptAnswer::FontChoice(TFontChoice{"DejaVu Sans", 20, 0, 0}));
  Action("mnuSetLiveSectionFont")->trigger();
  EXPECT_GT(Live.DefaultRowHeight(), RowH);
  // The font was chosen for the sections grid, yet the fastest splits grid must take it as well.
  EXPECT_EQ(Main->sgdFastestSplits->font().pointSize(), 20);
}

// Three minutes of a generated race arrive at once (a connection that comes
// back, a fast feed): the drain refreshes the crossing windows once for all
// of its records, and the split windows (a rebuild of their tables) once, at
// the display update that follows, not once per record.
TEST_F(DisplayTest, ABurstOfRecordsRefreshesTheWindowsOncePerDrainAndDisplayUpdate) {
  // Both groups write into one list, so it shows the order of the refreshes as well as their
  // number.
  std::vector<std::string> Seen;
  Main->Core().RegisterRefresh(TRefreshGroup::Crossings, [&] { Seen.push_back("crossings"); });
  Main->Core().RegisterRefresh(TRefreshGroup::Splits, [&] { Seen.push_back("splits"); });
  TRaceGenerator Race{TRaceOptions()};
  size_t Records = 0;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    for (int S = 0; S < 180 && !Race.Finished(); ++S)
      for (const std::string& L : Race.NextSecond()) {
        // The records go into the buffer with their line ends but are not decoded until
        // ProcessInString, so a single drain meets all of them.
        FeedBuffer += L + "\r\n";
        ++Records;
      }
  }
  // With so many records a refresh per record could not pass for a single one.
  ASSERT_GT(Records, 100u);
  Main->Core().ProcessInString();
  EXPECT_EQ(Seen, std::vector<std::string>{"crossings"});
  // The drain leaves the splits marked as changed without refreshing their windows; the next
  // display update acts on the mark, and the one after that finds nothing to do.
  EXPECT_NE(SplitsChanged, 0);
  Main->triggerUpdateDisplays();
  EXPECT_EQ(Seen, (std::vector<std::string>{"crossings", "splits"}));
  Main->triggerUpdateDisplays();  // nothing new: no refresh
  EXPECT_EQ(Seen, (std::vector<std::string>{"crossings", "splits"}));
}

}  // namespace
