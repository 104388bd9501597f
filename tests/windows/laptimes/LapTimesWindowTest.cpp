// The lap times window in the real main window, offscreen, over the Sebring
// session stored as decode-log stores it: "Lap Times" toggles it, the laps
// refresh and the results grid's check marks rebuild it, its options and
// commands work through scripted prompts, the hint and the double click
// reach a real time card, and its outputs (print, clipboard) read back.
#include "tests/app/window/MainWindowFixture.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPrinter>
#include <QTabWidget>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include "generated/MenuNames.h"
#include "common/Numeric.h"
#include "common/StringHelpers.h"
#include "model/Competitors.h"
#include "model/LiveLaps.h"
#include "model/DerivedState.h"
#include "platform/ui/core/MenuItems.h"
#include "model/FeedBuffer.h"
#include "model/LiveCars.h"
#include "model/Orders.h"
#include "model/ReplayCopy.h"
#include "model/Settings.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/GridPrint.h"
#include "platform/ui/StringGrid.h"
#include "windows/frame/host/WindowHost.h"
#include "windows/laptimes/LapTimesWindow.h"
#include "windows/results/ResultsGridView.h"
#include "windows/timecards/TimeCardWindow.h"
#include "tools/feed-sim/RaceGenerator.h"
#include "tests/platform/db/SmallDisk.h"
#include "tests/support/PdfText.h"

namespace {

// Drives the lap times window the way a user does, through the main window's menu, the popup's
// actions, the mouse and the keys, and reads the results back from grid cells, captions, ini
// files, the clipboard and PDF files. Most tests call StartWithStoredSebring and then Shown, which
// opens the window and triggers its first build. Answers to prompts are queued before the click
// that asks for them. FeedBufferLock guards the live model shared with the feed, and tests take it
// in short blocks that end before a command or refresh runs.
class LapTimesWindowTest : public TMainWindowTest {
 protected:
  void SetUp() override {
    TMainWindowTest::SetUp();
    ProgramWindowModules().clear();
  }
  void TearDown() override {
    // The window is closed while the main window's fixture still stands, so this has to precede
    // the base class's TearDown.
    CloseQuietly();
    TMainWindowTest::TearDown();
  }
  // The session stored into a session file of its own as the decoder
  // writes it, the overall order built and the view on the live model.
  void StartWithStoredSebring() {
    // Empty settings give the window the defaults of a new user. They have to be in place before
    // Start, which reads them.
    Seed("");
    Start({"-offline"});
    ResetModel();
    LiveSession.TimeFactor = 1;
    // The session file is opened on the emptied model and before the decode, so that the decoded
    // records have a file to be stored in.
    ASSERT_TRUE(OpenSessionDatabase(PathOf("Sebring.abs"), true));
    DecodeFeedFile(std::string(KorvaneFeedsDir()) + "/2009_Sebring_ALMS_Session_4.txt");
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    // Tests find cars by rank through PositionOrder, so the overall order has to be built before
    // the view is pointed at the model.
    BuildOverallScoreboard();
    PointViewAtModel();
  }
  static TF3* Window() {
    // The widget list includes hidden windows, so the window is found before it is first shown.
    // The result is null when there is none.
    for (QWidget* W : QApplication::allWidgets())
      if (auto* F = dynamic_cast<TF3*>(W)) return F;
    return nullptr;
  }
  TF3& Shown() {
    TF3* W = Window();
    EXPECT_NE(W, nullptr);
    // The menu item is a toggle: triggering it for a window that is already visible would hide it.
    if (W && !W->isVisible()) Action(mnu::LapTimes)->trigger();
    EXPECT_TRUE(W && W->isVisible());
    return *W;
  }
  static void Click(TF3& W, const std::string& Item) {
    // The command runs through its menu action, so a checkable item changes its mark as it does
    // for a user.
    QAction* A = W.Menus().Action(W.Menus().Find(Item));
    ASSERT_NE(A, nullptr) << Item;
    A->trigger();
  }
  static int Cars(TF3& W) {
    int N = 0;
    // Column 0 holds the row labels, so cars are counted from column 1, and columns left blank do
    // not count.
    for (int C = 1; C < W.sgdResults->ColCount(); ++C) N += !W.sgdResults->Cell(C, W.Core.CarNumberRow).empty();
    return N;
  }
  static int ColumnOf(TF3& W, const std::string& Car) {
    for (int C = 1; C < W.sgdResults->ColCount(); ++C)
      if (W.sgdResults->Cell(C, W.Core.CarNumberRow) == Car) return C;
    return 0;
  }
  static int CarsWithLaps() {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    int N = 0;
    // Ranks start at entry 1 of PositionOrder. Cars without a completed lap are left out, as the
    // window gives them no column.
    for (size_t S = 1; S < PositionOrder.size(); ++S)
      N += LiveCompetitors[size_t(PositionOrder[S].CompetitorIndex)].Laps > 0;
    return N;
  }
};

TEST_F(LapTimesWindowTest, LapTimesTogglesTheWindowAndHidingWritesItsSection) {
  StartWithStoredSebring();
  ASSERT_TRUE(Action(mnu::LapTimes)->isEnabled());
  // The window already exists at this point and is merely hidden; the menu item shows and hides
  // this same object.
  TF3* W = Window();
  ASSERT_NE(W, nullptr);
  EXPECT_FALSE(W->isVisible());
  Action(mnu::LapTimes)->trigger();
  ASSERT_TRUE(W->isVisible());
  EXPECT_EQ(Cars(*W), CarsWithLaps());
  EXPECT_EQ(W->sgdResults->Cell(0, 0), "RANK");
  EXPECT_EQ(W->sgdResults->Cell(0, 5), "Lap/Car");
  EXPECT_EQ(W->sgdResults->FixedRows(), 8);
  // A search from position 0 that must return 0 tests the start of the title only; the text inside
  // the bracket is left open.
  EXPECT_EQ(W->windowTitle().toStdString().rfind("F3 - Lap Times per Driver [", 0), 0u);
  // The new user's menu: the defaults of the popup.
  for (const char* Item : {"mnuShowAll", "mnuVsLaps", "mnuShowAverages"}) EXPECT_TRUE(W->Checked(Item)) << Item;
  for (const char* Item : {"mnuSortByLapTimes", "mnuTowFilter", "mnuManualUpdate"}) EXPECT_FALSE(W->Checked(Item));
  Action(mnu::LapTimes)->trigger();
  EXPECT_FALSE(W->isVisible());
  const IniFile Ini(PathOf("korvane.ini"));
  // The fallback values differ from the expected ones here and below, so a key that was not
  // written fails the test instead of passing by default. The colour 8421504 is 0x808080, a mid
  // grey.
  EXPECT_FALSE(Ini.ReadBool("F3", "Visible", true));
  EXPECT_EQ(Ini.ReadInteger("F3", "TowLapColor", 0), 8421504);
  EXPECT_TRUE(Ini.ReadBool("F3", "mnuShowAverages", false));
}

TEST_F(LapTimesWindowTest, TheLapsRefreshAndTheCheckMarksRebuildItUnlessManualUpdate) {
  StartWithStoredSebring();
  TF3& W = Shown();
  Click(W, "mnuShowAll");  // off: only the selected cars
  // No car selected: the build switches "Show All" back on.
  EXPECT_TRUE(W.Checked("mnuShowAll"));
  Click(W, "mnuShowAll");
  EXPECT_TRUE(W.Checked("mnuShowAll"));
  // Setting the mark directly does not run the command. A click would build at once, find no
  // selected car and switch "Show All" on again.
  W.Menus().SetChecked(W.Menus().Find("mnuShowAll"), false);
  std::string Chosen;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    // The second-ranked car is chosen because the leader would stand in column 1 anyway when every
    // car is shown.
    TCompetitorInfo& C = LiveCompetitors[size_t(PositionOrder[2].CompetitorIndex)];
    C.Selected = true;
    Chosen = C.Number;
  }
  // A check-mark change rebuilds the visible window.
  ASSERT_TRUE(Main->ResultsView->Hooks.RefreshSelectedCarWindows);
  Main->ResultsView->Hooks.RefreshSelectedCarWindows();
  EXPECT_EQ(W.sgdResults->Cell(1, W.Core.CarNumberRow), Chosen);
  EXPECT_FALSE(W.Checked("mnuShowAll"));
  // "Manual Update": the laps refresh leaves it.
  std::string Leader;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    Leader = LiveCompetitors[size_t(PositionOrder[1].CompetitorIndex)].Number;
  }
  W.Menus().SetChecked(W.Menus().Find("mnuManualUpdate"), true);
  W.Menus().SetChecked(W.Menus().Find("mnuShowAll"), true);
  // "Show All" is on again by now, so a build would put the leader in column 1. The chosen car
  // staying there shows that no build took place.
  Main->Core().RefreshLapWindows();
  EXPECT_EQ(W.sgdResults->Cell(1, W.Core.CarNumberRow), Chosen);
  W.Menus().SetChecked(W.Menus().Find("mnuManualUpdate"), false);
  Main->Core().RefreshLapWindows();
  EXPECT_EQ(W.sgdResults->Cell(1, W.Core.CarNumberRow), Leader);
  EXPECT_EQ(Cars(W), CarsWithLaps());
}

// A generated race fed through the main window's drain a second of feed time
// at a time, so that a drain ends between the "$G" of a car that moved up and
// the "$G" of the car it passed: every automatic build shows each car with a
// lap once.
TEST_F(LapTimesWindowTest, EveryBuildOnADrainThatReordersShowsEachCarOnce) {
  Seed("");
  Start({"-offline"});
  TF3& W = Shown();
  // The braces matter: with round brackets this line would declare a function instead of a
  // generator.
  TRaceGenerator Race{TRaceOptions()};
  int Builds = 0;
  // The limit of 1500 feed seconds bounds the test should the race not finish earlier.
  for (int S = 0; S < 1500 && !Race.Finished(); ++S) {
    {
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      for (const std::string& L : Race.NextSecond()) FeedBuffer += L + "\r\n";
    }
    // The drain takes the text just added and refreshes the window by itself. Nothing here asks
    // for a build, so the grid shows what the automatic one made of a half-updated order.
    Main->Core().ProcessInString();
    std::set<std::string> Running;  // the cars with a lap
    {
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      for (const TCompetitorInfo& C : LiveCompetitors)
        if (C.Laps > 0) Running.insert(C.Number);
    }
    std::vector<std::string> Shown;
    for (int C = 1; C < W.sgdResults->ColCount(); ++C)
      if (!W.sgdResults->Cell(C, W.Core.CarNumberRow).empty())
        Shown.push_back(W.sgdResults->Cell(C, W.Core.CarNumberRow));
    // Before the first completed lap the grid has no cars and there is nothing to compare.
    if (Shown.empty()) continue;
    ++Builds;
    // A car shown twice makes the set smaller than the list. The next check compares the set with
    // the running cars and so catches a car that is missing or does not belong.
    ASSERT_EQ(std::set<std::string>(Shown.begin(), Shown.end()).size(), Shown.size()) << "feed second " << S;
    ASSERT_EQ(std::set<std::string>(Shown.begin(), Shown.end()), Running) << "feed second " << S;
  }
  // The loop skips seconds with an empty grid, so this makes sure that the checks above really
  // ran, and often.
  EXPECT_GT(Builds, 1000);
}

TEST_F(LapTimesWindowTest, LayoutOptionsEnableEachOtherAndVsLapsCutsTheGrid) {
  StartWithStoredSebring();
  TF3& W = Shown();
  const auto Enabled = [&W](const char* Item) { return W.Menus().Enabled(W.Menus().Find(Item)); };
  Click(W, "mnuVsLaps");  // off: the time layout
  EXPECT_FALSE(W.Checked("mnuVsLaps"));
  EXPECT_TRUE(Enabled("mnuTOD"));
  EXPECT_EQ(W.sgdResults->Cell(0, W.Core.CarNumberRow), "Time/Car");
  // A row label of the time layout is a session time.
  EXPECT_EQ(W.sgdResults->Cell(0, W.Core.FirstLapRow).size(), 8u);
  Click(W, "mnuSortByLapTimes");
  // Rows sorted by lap time stand for neither laps nor times of day, so both layout choices are
  // disabled and the rows are simply numbered from 1.
  EXPECT_FALSE(Enabled("mnuVsLaps"));
  EXPECT_FALSE(Enabled("mnuTOD"));
  EXPECT_EQ(W.sgdResults->Cell(0, W.Core.FirstLapRow), "1");
  Click(W, "mnuSortByLapTimes");
  // Leaving the sorted layout returns to the time layout chosen before, in which the time of day
  // option is available again.
  EXPECT_TRUE(Enabled("mnuVsLaps"));
  EXPECT_TRUE(Enabled("mnuTOD"));
  // Counting by laps leaves no use for the time of day option, which is disabled once more.
  Click(W, "mnuVsLaps");
  EXPECT_FALSE(Enabled("mnuTOD"));
  // The build grew the cut grid again.
  EXPECT_GT(W.sgdResults->RowCount(), 40);
}

TEST_F(LapTimesWindowTest, LapsToAverageTakesAShareOrALapCount) {
  StartWithStoredSebring();
  TF3& W = Shown();
  const auto Caption = [&W] { return W.Menus().Caption(W.Menus().Find("mnuLapsToAverage")); };
  int32_t Leader = 0;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    Leader = ViewSession.LeaderLap;
  }
  // LeaderLap includes the lap in progress, so the whole share is one lap less: a LeaderLap of 41
  // reads as 40 laps.
  EXPECT_EQ(Caption(), "# Laps To Average (" + std::to_string(Leader - 1) + "Laps, 100%)");
  Prompts.Expect(TPromptAnswer::Query("25%"));
  Click(W, "mnuLapsToAverage");
  ASSERT_EQ(Prompts.Asked(TPromptKind::InputQuery).size(), 1u);
  // Shown is the text the prompt opened with, here the share in force before the answer.
  EXPECT_EQ(Prompts.Asked(TPromptKind::InputQuery)[0].Shown, "100%");
  EXPECT_DOUBLE_EQ(W.Core.AverageFraction, 0.25);
  // The lap in progress is taken off after the share, and halves round to the even number: a
  // LeaderLap of 41 gives 10.25 - 1 = 9.25, so 9 laps, and one of 46 gives 10.5, so 10.
  EXPECT_EQ(Caption(), "# Laps To Average (" + std::to_string(RoundHalfEven(0.25 * Leader - 1)) + "Laps, 25%)");
  Prompts.Expect(TPromptAnswer::Query("12"));
  Click(W, "mnuLapsToAverage");
  EXPECT_EQ(W.Core.LapsToAverage, 12);
  // An answer without a percent sign is a number of laps. The share drops to 0, so only one of the
  // two settings is in force.
  EXPECT_EQ(W.Core.AverageFraction, 0);
  EXPECT_EQ(Caption(), "# Laps To Average (12Laps)");
}

TEST_F(LapTimesWindowTest, ExcludeSlowLapsSetsTheMainMaximumThatTheSaveWrites) {
  StartWithStoredSebring();
  TF3& W = Shown();
  // The prompt works in seconds while the setting is kept in thousandths, so 130.5 becomes 130500.
  Prompts.Expect(TPromptAnswer::Input("130.5"));
  Click(W, "mnuExcludeSlowLaps");
  ASSERT_EQ(Prompts.Asked(TPromptKind::InputBox).size(), 1u);
  EXPECT_EQ(Prompts.Asked(TPromptKind::InputBox)[0].Shown, "1200.000");
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    EXPECT_EQ(::MaxLapTime, 130500);
  }
  EXPECT_EQ(Main->Host().MainSetting("SessionResults", "MaxLapTime"), "130500");
  EXPECT_EQ(W.Menus().Caption(W.Menus().Find("mnuExcludeSlowLaps")), "Exclude Slow Laps (>130.500 s)");
  // No lap cell at or above the maximum shows a time.
  for (int C = 1; C < W.sgdResults->ColCount(); ++C)
    for (int R = W.Core.FirstLapRow; R < W.sgdResults->RowCount(); ++R) {
      double Seconds = 0;
      const std::string Cell = W.sgdResults->Cell(C, R);
      // The cell is cut at its first marker letter, so a text such as "125.300P" is read as 125.3.
      // Blank cells and other texts do not read as a number and are passed over.
      if (TryStrToFloat(Cell.substr(0, Cell.find_first_of("PRYAT")), Seconds)) {
        EXPECT_LT(Seconds, 130.5) << Cell;
      }
    }
  // An answer that does not read changes nothing.
  Click(W, "mnuExcludeSlowLaps");
  Prompts.Expect(TPromptAnswer::Input("slow"));
  // The click before this one only switched the option off, without a question; this one switches
  // it on and meets the answer "slow".
  Click(W, "mnuExcludeSlowLaps");
  EXPECT_EQ(Main->Host().MainSetting("SessionResults", "MaxLapTime"), "130500");
  // Closing the main window asks two questions, and the settings reach the ini file only with that
  // close.
  Prompts.Expect(TPromptAnswer::Button(TPromptResult::Yes));
  Prompts.Expect(TPromptAnswer::Button(TPromptResult::Yes));
  Main->close();
  EXPECT_EQ(IniFile(PathOf("korvane.ini")).ReadInteger("SessionResults", "MaxLapTime", 0), 130500);
}

TEST_F(LapTimesWindowTest, TheHintAndTheDoubleClickReachTheLapColumnsCar) {
  StartWithStoredSebring();
  TF3& W = Shown();
  const int Col = 2;
  const std::string Car = W.sgdResults->Cell(Col, W.Core.CarNumberRow);
  const int Row = W.Core.FirstLapRow + 2;  // lap 3
  // The row has to be scrolled into view first, since a cell outside the visible part has an empty
  // rectangle and could not be pointed at.
  W.sgdResults->SetTopRow(W.Core.FirstLapRow);
  const QPoint At = W.sgdResults->CellRect(Col, Row).center();
  ASSERT_FALSE(W.sgdResults->CellRect(Col, Row).isEmpty());
  QMouseEvent Move(QEvent::MouseMove, QPointF(At), W.sgdResults->Viewport()->mapToGlobal(QPointF(At)), Qt::NoButton,
                   Qt::NoButton, Qt::NoModifier);
  // The hint is set while the move is handled, so the tool tip can be read directly afterwards
  // without waiting for it to pop up.
  QApplication::sendEvent(W.sgdResults->Viewport(), &Move);
  const std::string Tip = W.sgdResults->Viewport()->toolTip().toStdString();
  EXPECT_EQ(Tip.rfind("#" + Car + " (Lap 3) - ", 0), 0u) << Tip;
  EXPECT_EQ(W.HintAt(0, Row), "");
  // A double click on a ranking row opens the lap column's car, not the ranked one.
  const QPoint Rank = W.sgdResults->CellRect(Col, 1).center();
  QTest::mouseClick(W.sgdResults->Viewport(), Qt::LeftButton, {}, Rank);
  QTest::mouseDClick(W.sgdResults->Viewport(), Qt::LeftButton, {}, Rank);
  auto& Cards = Main->Windows().Registry.List(TWindowList::TimeCards);
  ASSERT_EQ(Cards.size(), 1u);
  TfrmTimeCard* Card = nullptr;
  // Cards are numbered in their object names. The registry holds exactly one, so it must be the
  // first.
  for (QWidget* X : QApplication::allWidgets())
    if (auto* T = dynamic_cast<TfrmTimeCard*>(X); T && T->objectName() == "frmTimeCard_1") Card = T;
  ASSERT_NE(Card, nullptr);
  EXPECT_EQ(Card->Core.CarList, Car);
}

TEST_F(LapTimesWindowTest, InvalidateLapAsksThenStrikesTheLapAndTellsWhatChanged) {
  StartWithStoredSebring();
  TF3& W = Shown();
  // The car in column 1 and its fast lap.
  const std::string Car = W.sgdResults->Cell(1, W.Core.CarNumberRow);
  int32_t Fast = 0, Index = 0;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    // The index is kept so that the later blocks look at the same competitor again.
    Index = FindCompetitor(Car);
    Fast = LiveCompetitors[size_t(Index)].FastLap;
  }
  ASSERT_GT(Fast, 0);
  W.ClickedCol = 1;
  // In the lap layout, lap 1 stands in the first lap row, so lap 7 is 6 rows further down. The
  // clicked cell is set directly in place of a right click on the grid.
  W.ClickedRow = W.Core.FirstLapRow + Fast - 1;
  // Abort leaves the lap.
  Prompts.Expect(TPromptAnswer::Button(TPromptResult::Abort));
  Click(W, "mnuInvalidateLap");
  ASSERT_EQ(Prompts.Asked(TPromptKind::Confirm).size(), 1u);
  EXPECT_EQ(Prompts.Asked(TPromptKind::Confirm)[0].Text.rfind(
                "Invalidate Lap #" + std::to_string(Fast) + " for Car #" + Car + "?\n", 0),
            0u);
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    EXPECT_EQ(LiveCompetitors[size_t(Index)].FastLap, Fast);
  }
  // The first round's prompt is dropped, so the message count below covers the second round alone.
  Prompts.Clear();
  W.ClickedCol = 1;
  W.ClickedRow = W.Core.FirstLapRow + Fast - 1;
  Prompts.Expect(TPromptAnswer::Button(TPromptResult::Yes));
  Click(W, "mnuInvalidateLap");
  int32_t Now = 0;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    const TCompetitorInfo& C = LiveCompetitors[size_t(Index)];
    Now = C.FastLap;
    // The lap stays in the car's list and only its status changes. The fast lap then moves to
    // another lap, which the message has to name.
    EXPECT_EQ(std::as_const(C.LapTimes)[size_t(Fast)].LapStatus, "INVALIDATED");
  }
  EXPECT_NE(Now, Fast);
  ASSERT_EQ(Prompts.Messages().size(), 1u);
  EXPECT_EQ(Prompts.Messages()[0], "Refresh displays for updated Fast Lap for Car #" + Car + ". Changed from " +
                                       std::to_string(Fast) + " to " + std::to_string(Now) + ".");
  // A click on a header row does nothing.
  Prompts.Clear();
  W.ClickedRow = 2;
  Click(W, "mnuInvalidateLap");
  EXPECT_TRUE(Prompts.Asked().empty());
}

TEST_F(LapTimesWindowTest, ClipboardCopiesWithAndWithoutMarkersAndAPdfPrint) {
  StartWithStoredSebring();
  TF3& W = Shown();
  Click(W, "mnuCopyRAWToClipboard");
  const std::string Raw = QGuiApplication::clipboard()->text().toStdString();
  Click(W, "mnuCopyToClipboard");
  const std::string Plain = QGuiApplication::clipboard()->text().toStdString();
  // In the raw copy a pit lap keeps its P right before the tab that ends the cell. The plain copy
  // drops the markers and is therefore shorter.
  EXPECT_NE(Raw.find("P\t"), std::string::npos);
  EXPECT_LT(Plain.size(), Raw.size());
  EXPECT_NE(Plain.find("RANK"), std::string::npos);
  // Ctrl+Alt+C is the raw copy's key, on the window's own shortcuts.
  QAction* RawItem = W.Menus().Action(W.Menus().Find("mnuCopyRAWToClipboard"));
  ASSERT_NE(RawItem, nullptr);
  EXPECT_EQ(RawItem->shortcut(), QKeySequence("Ctrl+Alt+C"));
  // A shortcut works in the window only if its action belongs to the window, not just to the popup
  // menu.
  EXPECT_TRUE(W.actions().contains(RawItem));
  Click(W, "mnuCopyGraphicToClipboard");
  EXPECT_FALSE(QGuiApplication::clipboard()->image().isNull());
  // "Print" to a PDF file.
  QPrinter& Printer = CurrentPrinter();
  // The printer object is shared by the program, so the format and file set here are the ones the
  // print command uses.
  Printer.setOutputFormat(QPrinter::PdfFormat);
  Printer.setOutputFileName(QString::fromStdString(PathOf("laptimes.pdf")));
  Prompts.Expect(TPromptAnswer::Print());
  Click(W, "mnuPrint");
  ASSERT_TRUE(std::filesystem::exists(PathOf("laptimes.pdf")));
  std::ifstream Pdf(PathOf("laptimes.pdf"), std::ios::binary);
  // Five bytes are enough for the signature that opens a PDF file.
  std::string Head(5, '\0');
  Pdf.read(Head.data(), 5);
  EXPECT_EQ(Head, "%PDF-");
  EXPECT_GT(std::filesystem::file_size(PathOf("laptimes.pdf")), 1000u);
}

TEST_F(LapTimesWindowTest, PrintSaveAndTheCopiesAnswerTheirKeysOnTheGrid) {
  StartWithStoredSebring();
  TF3& W = Shown();
  W.activateWindow();
  // Key presses reach shortcuts only in an active window, so the test stops here if the window
  // does not become active.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&W));
  W.sgdResults->setFocus();
  QClipboard& Clip = *QGuiApplication::clipboard();
  // Print and save are answered with a cancel, so nothing is written and the prompt itself proves
  // that the key reached the command. The two copies ask nothing and are judged by the clipboard.
  const struct {
    const char* Item;
    QKeySequence Key;
    std::function<void()> Answer;          // the prompt the command asks
    std::function<bool()> Done;            // what the command did
  } Cases[] = {
      {"mnuPrint", QKeySequence("Ctrl+P"), [&] { Prompts.Expect(TPromptAnswer::Cancelled(TPromptKind::Print)); },
       [&] { return Prompts.Asked(TPromptKind::Print).size() == 1; }},
      {"mnuSaveCSV", QKeySequence("Ctrl+S"), [&] { Prompts.Expect(TPromptAnswer::Cancelled(TPromptKind::SaveFile)); },
       [&] { return Prompts.Asked(TPromptKind::SaveFile).size() == 1; }},
      {"mnuCopyToClipboard", QKeySequence("Ctrl+C"), [] {},
       [&] { return Clip.text().toStdString().find("RANK") != std::string::npos; }},
      {"mnuCopyGraphicToClipboard", QKeySequence("Shift+Ctrl+C"), [] {}, [&] { return !Clip.image().isNull(); }},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Item);
    Prompts.Clear();
    // Prompts and clipboard are emptied for each case, or the result of an earlier command could
    // satisfy a later check.
    Clip.clear();
    QAction* A = W.Menus().Action(W.Menus().Find(C.Item));
    ASSERT_NE(A, nullptr);
    EXPECT_EQ(A->shortcut(), C.Key);
    C.Answer();
    // A key sequence may hold several combinations; these have a single one, which is split into
    // key and modifiers for the simulated press.
    const QKeyCombination K = C.Key[0];
    QTest::keyClick(W.sgdResults, K.key(), K.keyboardModifiers());
    EXPECT_TRUE(C.Done());
    EXPECT_TRUE(Prompts.AllAnswered());
  }
}

TEST_F(LapTimesWindowTest, APrintWhoseWritesFailSaysSoAndTheNextPrintWritesAWholeFile) {
  if (!HavePdfTools()) GTEST_SKIP() << "poppler-utils is missing (scripts/install-deps.sh installs it)";
  StartWithStoredSebring();
  TF3& W = Shown();
  TSmallDisk Disk(1 << 20);
  // Where the small disk of 1,048,576 bytes cannot be mounted, the device /dev/full takes its
  // place: writes to it fail for lack of space.
  const std::string Bad = Disk.Mounted() ? Disk.Path() + "laptimes.pdf" : std::string("/dev/full");
  if (Disk.Mounted()) Disk.Fill(3000);
  QPrinter& Printer = CurrentPrinter();
  Printer.setOutputFormat(QPrinter::PdfFormat);
  Printer.setOutputFileName(QString::fromStdString(Bad));
  Prompts.Expect(TPromptAnswer::Print());
  Click(W, "mnuPrint");
  ASSERT_EQ(Prompts.Messages().size(), 1u);
  const std::string Said = Prompts.Messages()[0];
  EXPECT_EQ(Said.rfind("Not printed: F3 - Lap Times", 0), 0u) << Said;
  // The message has to name the file, so that the user knows which one is incomplete.
  EXPECT_NE(Said.find(": the file " + Bad + " was not written whole"), std::string::npos) << Said;
  EXPECT_EQ(Said.back(), '.');
  EXPECT_EQ(Prompts.Asked().back().MessageKind, TMessageKind::Error);
  // The next print, to a file that can be written, is whole.
  Prompts.Clear();
  const std::string Good = PathOf("laptimes.pdf");
  // Only the file name changes; the PDF format set for the failed print still holds. The failure
  // must not carry over into this print.
  CurrentPrinter().setOutputFileName(QString::fromStdString(Good));
  Prompts.Expect(TPromptAnswer::Print());
  Click(W, "mnuPrint");
  EXPECT_TRUE(Prompts.Messages().empty());
  EXPECT_EQ(PdfFileFailure(Good), "");
  EXPECT_GE(PdfPages(Good), 1);
  EXPECT_NE(PdfText(Good).find("F3 - Lap Times"), std::string::npos);
  // Every text of the page prints whole, the grid's titles among them.
  std::vector<std::string> Titles;
  for (int R = 0; R < W.sgdResults->RowCount(); ++R) {
    const std::string T = Trim(W.sgdResults->Cell(0, R));
    // Kept are the single words of the label column. One-character texts and labels with a blank
    // are left out of the comparison.
    if (T.size() > 1 && T.find(' ') == std::string::npos) Titles.push_back(T);
  }
  ExpectPagesPrintWhole(Good, Titles);
}

}  // namespace

namespace {

TEST_F(LapTimesWindowTest, SectionAnalysisOffersTheTracksSectionsAndShowsTheChosenOne) {
  StartWithStoredSebring();
  TF3& W = Shown();
  std::vector<std::string> Sections;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    // The names are copied under the lock, so they can be compared later without holding it.
    for (const TSectionData& S : TrackData.SectionList) Sections.push_back(S.Name);
  }
  ASSERT_FALSE(Sections.empty());
  const TMenuItem Select = W.Menus().Find("mnuSelectSection");
  // The list of sections is offered only while section analysis is on.
  EXPECT_FALSE(W.Menus().Visible(Select));
  Click(W, "mnuSectionAnalysis");
  EXPECT_TRUE(W.Menus().Visible(Select));
  const std::vector<TMenuItem> Items = W.Menus().Children(Select);
  ASSERT_EQ(Items.size(), Sections.size());
  EXPECT_EQ(W.Menus().Name(Items[0]), ClassItemName(Sections[0]));
  // Switching the analysis on chooses no section by itself; the title asks for one until an item
  // is clicked.
  EXPECT_EQ(W.windowTitle().toStdString().rfind("F3 - Section Analysis (Please Select Section) [", 0), 0u);
  Click(W, W.Menus().Name(Items[0]));
  EXPECT_TRUE(W.Menus().Checked(Items[0]));
  EXPECT_EQ(W.Core.SectionIndex, 0);
  EXPECT_EQ(W.windowTitle().toStdString().rfind("F3 - Section Analysis (" + Sections[0] + ") [", 0), 0u);
  // The popup's next open adds no second item of the section.
  W.ppmMenuPopup();
  // The items are made when the popup opens, so opening it again must recognise those already
  // there.
  EXPECT_EQ(W.Menus().Children(Select).size(), Sections.size());
  Click(W, "mnuSectionAnalysis");
  EXPECT_FALSE(W.Menus().Visible(Select));
  EXPECT_EQ(W.windowTitle().toStdString().rfind("F3 - Lap Times per Driver [", 0), 0u);
}

TEST_F(LapTimesWindowTest, ClassChoicesAndMyClassChooseTheCars) {
  StartWithStoredSebring();
  TF3& W = Shown();
  // Opening the popup is what fills in the class items, so it has to happen before one is looked
  // up.
  W.ppmMenuPopup();
  ASSERT_TRUE(W.Menus().Visible(W.Menus().Find(mnu::Classes)));
  const std::string Item = ClassItemName("L1");
  ASSERT_NE(W.Menus().Find(Item), NoMenuItem);
  const auto ClassesShown = [&W] {
    std::set<std::string> Out;
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    // The cars fill the columns from 1 without gaps, so their count is also the last column to
    // read. A number that names no competitor is skipped.
    for (int C = 1; C <= Cars(W); ++C) {
      const int32_t I = FindCompetitor(W.sgdResults->Cell(C, W.Core.CarNumberRow));
      if (I >= 0) Out.insert(LiveCompetitors[size_t(I)].ClassName);
    }
    return Out;
  };
  EXPECT_EQ(ClassesShown().count("L1"), 1u);
  Click(W, Item);  // unchecked: no car of the class
  EXPECT_FALSE(W.Checked(Item));
  // The grid is emptied before the refresh, so the classes read next come from this build and not
  // from columns of an earlier one.
  W.Core.Grid.Clear();
  Click(W, "mnuRefresh");
  EXPECT_EQ(ClassesShown().count("L1"), 0u);
  // The choice is stored per window in a file of its own. The fallback is true, so a missing entry
  // would fail.
  EXPECT_FALSE(IniFile(PathOf("ClassMenus.ini")).ReadBool("F3", Item, true));
  // "My Class": the team car's class alone.
  Main->Host().SetTeamCars("15");
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    // The new team car takes effect in the model only after this update, and "My Class" depends on
    // it. Car 15 runs in class L3.
    UpdateDerivedState(TeamCarNumbers);
  }
  Click(W, mnu::MyClass);
  EXPECT_EQ(ClassesShown(), (std::set<std::string>{"L3"}));
  Click(W, mnu::AllClasses);
  EXPECT_EQ(Cars(W), CarsWithLaps());
}

TEST_F(LapTimesWindowTest, ShortStintLengthAndTheTowColourComeFromTheirPrompts) {
  StartWithStoredSebring();
  TF3& W = Shown();
  Prompts.Expect(TPromptAnswer::Input("4"));
  Click(W, "mnuExcludeShortStint");
  EXPECT_EQ(W.Core.MinStintLaps, 4);
  EXPECT_EQ(W.Menus().Caption(W.Menus().Find("mnuExcludeShortStint")), "Exclude Short Stint (<4 Laps)");
  Click(W, "mnuExcludeShortStint");  // off: no question
  Prompts.Expect(TPromptAnswer::Input("four"));
  Click(W, "mnuExcludeShortStint");
  // "four" is no number, so the 4 from the first answer stays.
  EXPECT_EQ(W.Core.MinStintLaps, 4);
  // Three clicks but two questions: switching the option off asks nothing. The second question
  // opens with the value in force.
  ASSERT_EQ(Prompts.Asked(TPromptKind::InputBox).size(), 2u);
  EXPECT_EQ(Prompts.Asked(TPromptKind::InputBox)[1].Shown, "4");
  Prompts.Expect(TPromptAnswer::ColorChoice(0x00123456));
  Click(W, "mnuSetHighlightColor");
  EXPECT_EQ(W.TowLapColor, 0x00123456u);
  Click(W, "mnuClose");
  EXPECT_FALSE(W.isVisible());
  // Closing the window writes its section, so the colour can be read from the file while the
  // program still runs.
  EXPECT_EQ(IniFile(PathOf("korvane.ini")).ReadInteger("F3", "TowLapColor", 0), 0x00123456);
  // Not kept: the stint minimum starts anew.
  EXPECT_EQ(IniFile(PathOf("korvane.ini")).ReadString("F3", "MinStintLaps", "none"), "none");
}

}  // namespace

namespace {

TEST_F(LapTimesWindowTest, DockedItTakesTheShortCaptionAndWaitsWhileItsPageIsHidden) {
  StartWithStoredSebring();
  TF3& W = Shown();
  IniFile Ini;
  Ini.WriteBool("F3", "Docked", true);
  Ini.WriteString("F3", "DockSite", "pgMain");
  W.LoadSettings(&Ini, "");
  // A docked window is an embedded widget and no longer a top-level window.
  ASSERT_FALSE(W.isWindow());
  QTabWidget* Pages = nullptr;
  // The window may sit several levels below the tabs, so the parents are followed up to the
  // nearest tab widget.
  for (QWidget* P = W.parentWidget(); P && !Pages; P = P->parentWidget()) Pages = qobject_cast<QTabWidget*>(P);
  ASSERT_NE(Pages, nullptr);
  // The window's own page is brought to the front first, since a build is skipped while that page
  // is hidden.
  for (int I = 0; I < Pages->count(); ++I)
    if (Pages->widget(I)->isAncestorOf(&W)) Pages->setCurrentIndex(I);
  Click(W, "mnuRefresh");
  EXPECT_EQ(W.windowTitle().toStdString(), "F3 - Lap Times");
  EXPECT_FALSE(W.Menus().Visible(W.Menus().Find("mnuSelectSection")));
  // Another page in front: a laps refresh builds nothing.
  int Other = -1;
  for (int I = 0; I < Pages->count(); ++I)
    if (!Pages->widget(I)->isAncestorOf(&W)) Other = I;
  ASSERT_GE(Other, 0);
  Pages->setCurrentIndex(Other);
  W.sgdResults->SetCell(1, W.Core.CarNumberRow, "stale");
  // The mark goes into both the visible grid and the core's grid behind it, so neither a new build
  // nor a mere redraw from the core could pass unnoticed.
  W.Core.Grid.SetCell(1, W.Core.CarNumberRow, "stale");
  Main->Core().RefreshLapWindows();
  // The window's own update is tried besides the main window's refresh; both have to respect the
  // hidden page.
  W.UpdateLapTimes();
  EXPECT_EQ(W.sgdResults->Cell(1, W.Core.CarNumberRow), "stale");
}

TEST_F(LapTimesWindowTest, TheBuildRaisesTheMainMaximumLapTimeToTheOptimalLapAndAHalf) {
  StartWithStoredSebring();
  ASSERT_TRUE(Main->Host().SetMainSetting("SessionResults", "MaxLapTime", "100000"));
  {
    // The recorded track's one section gives no optimal lap: one stands in.
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    // One and a half times 120001 is 180001.5, which rounds to 180002. That is above the 100000
    // set before, so the first build has to raise the maximum.
    SessionBestSectors.LapTime = 120001;
  }
  Shown();
  EXPECT_EQ(Main->Host().MainSetting("SessionResults", "MaxLapTime"), "180002");
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    EXPECT_EQ(::MaxLapTime, 180002);
    // One and a half times 100000 is 150000, less than the 180002 now in force, so a build that
    // followed it blindly would lower the maximum.
    SessionBestSectors.LapTime = 100000;
  }
  // Never lowered.
  Main->Core().RefreshLapWindows();
  EXPECT_EQ(Main->Host().MainSetting("SessionResults", "MaxLapTime"), "180002");
}

TEST_F(LapTimesWindowTest, AutoSizeFitsTheFloatingWindowToItsCars) {
  StartWithStoredSebring();
  TF3& W = Shown();
  ASSERT_TRUE(W.isWindow());
  Click(W, "mnuShowAll");
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    // One selected car leaves a grid whose size is easy to foretell.
    LiveCompetitors[size_t(PositionOrder[1].CompetitorIndex)].Selected = true;
  }
  W.Menus().SetChecked(W.Menus().Find("mnuShowAll"), false);
  Click(W, "mnuRefresh");
  // Without "Auto Size" the earlier cars' columns stay.
  EXPECT_GT(W.sgdResults->ColCount(), 2);
  Click(W, "mnuAutoSize");
  // Two columns remain: the row labels and the one selected car.
  EXPECT_EQ(W.sgdResults->ColCount(), 2);
  int Sum = 0;
  for (int C = 0; C < W.sgdResults->ColCount(); ++C) Sum += W.sgdResults->ColWidth(C);
  // The window is as wide as its columns together plus a fixed margin of 50.
  EXPECT_EQ(W.width(), Sum + 50);
}

TEST_F(LapTimesWindowTest, InvalidateLapInTheSortedLayoutTakesTheLapOfTheCell) {
  StartWithStoredSebring();
  TF3& W = Shown();
  Click(W, "mnuSortByLapTimes");
  const std::string Car = W.sgdResults->Cell(1, W.Core.CarNumberRow);
  int32_t Fast = 0;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    Fast = LiveCompetitors[size_t(FindCompetitor(Car))].FastLap;
  }
  W.ClickedCol = 1;
  // In this layout a row is a rank and not a lap number. The first row holds the car's fastest
  // lap, so the question must name that lap and not lap 1.
  W.ClickedRow = W.Core.FirstLapRow;  // the fastest lap
  // The abort ends the command after its question, which is the only thing tested here.
  Prompts.Expect(TPromptAnswer::Button(TPromptResult::Abort));
  Click(W, "mnuInvalidateLap");
  ASSERT_EQ(Prompts.Asked(TPromptKind::Confirm).size(), 1u);
  EXPECT_EQ(Prompts.Asked(TPromptKind::Confirm)[0].Text.rfind(
                "Invalidate Lap #" + std::to_string(Fast) + " for Car #" + Car + "?", 0),
            0u);
}

}  // namespace

namespace {

TEST_F(LapTimesWindowTest, TheSectionReadAtStartUpGivesTheColourFontAndChecks) {
  // The values differ from the defaults the other tests see, so each check below proves that its
  // key was read. Visible=1 opens the window without the menu item.
  Seed("[F3]\nTowLapColor=255\nFontSize=13\nmnuShowAverages=0\nmnuVsLaps=0\nVisible=1\n");
  Start({"-offline"});
  TF3* W = Window();
  ASSERT_NE(W, nullptr);
  EXPECT_TRUE(W->isVisible());
  EXPECT_EQ(W->TowLapColor, 255u);
  EXPECT_EQ(W->font().pointSize(), 13);
  EXPECT_FALSE(W->Checked("mnuShowAverages"));
  EXPECT_FALSE(W->Checked("mnuVsLaps"));
  // Not kept: N starts at the whole of the leader's laps.
  EXPECT_DOUBLE_EQ(W->Core.AverageFraction, 1.0);
}

}  // namespace
