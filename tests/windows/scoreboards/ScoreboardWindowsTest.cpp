// The scoreboards in the real main window, offscreen: the start-up board is
// registered, "Scoreboard" opens list boards through the module's factory,
// the display update fills each visible one from the decoded endurance
// start, and a track definition update resets every board.
#include "tests/app/window/MainWindowFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QLabel>

#include <QScreen>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>

#include "model/LiveView.h"
#include "model/LiveTrack.h"
#include "platform/ui/QtMenuItems.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/StringGrid.h"
#include "common/StringHelpers.h"
#include "model/CompetitorRecords.h"
#include "windows/frame/host/MainGrids.h"
#include "windows/frame/host/WindowHost.h"
#include "model/FeedBuffer.h"
#include "windows/frame/host/LayoutWidget.h"
#include "windows/frame/host/core/ServicePool.h"
#include "windows/frame/host/services/TimeCards.h"
#include "windows/scoreboards/ScoreboardWindow.h"

namespace {

// The tests share one path. StartWithEndurance builds the main window and decodes a recorded feed
// into the live model, OpenBoard runs the menu command, and DisplayUpdate runs the fill step by
// hand. A test therefore decides when a fill happens and can look at a board between two of them.
class ScoreboardWindowsTest : public TMainWindowTest {
 protected:
  void SetUp() override {
    TMainWindowTest::SetUp();
    // Emptied after the base set-up and before the test body calls Start, so the main window is
    // built after the list was cleared.
    ProgramWindowModules().clear();
  }
  void TearDown() override {
    // The window is closed while everything the base class set up still exists; the base tear-down
    // comes after it.
    CloseQuietly();
    TMainWindowTest::TearDown();
  }
  // Returns the registry's own list by reference, so size() and back() read after a menu command
  // already count the board it opened.
  std::vector<ILayoutWindow*>& Boards() { return Main->Windows().Registry.List(TWindowList::Scoreboards); }
  // The registry holds layout windows and the board is the widget inside one, hence two casts. The
  // result is null for a null window, for one that is no TLayoutWidget and for one that holds
  // another kind of widget.
  static TF7* BoardOf(ILayoutWindow* W) {
    auto* L = dynamic_cast<TLayoutWidget*>(W);
    return L ? dynamic_cast<TF7*>(L->Widget()) : nullptr;
  }
  // Takes the last entry of the list as the board just opened, which holds when the command
  // appends a board or shows the last one again. The checks are EXPECT because gtest's fatal
  // ASSERT macros need a function that returns void.
  TF7& OpenBoard() {
    QAction* Open = Action("mnuScoreboard");
    EXPECT_TRUE(Open && Open->isEnabled());
    Open->trigger();
    TF7* B = BoardOf(Boards().back());
    EXPECT_NE(B, nullptr);
    return *B;
  }
  // Decoding fills LiveSession, while the boards' session text is compared with ViewSession, so
  // the session is copied across under the feed lock. DisplayUpdate in this class makes no such
  // copy: a test that changes the session later has to write the record it means to change.
  void StartWithEndurance() {
    Seed("");
    Start({"-offline"});
    DecodeRecordedFeed(KorvaneFeedsDir(), "club_endurance_start.txt");
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    ViewSession = LiveSession;
  }
  void DisplayUpdate() {
    // The step is looked up by its name. If it is missing, ASSERT leaves this helper only and the
    // calling test runs on, with the failure recorded.
    const auto Step = Main->DisplayStep("UpdateTimingWindows");
    ASSERT_TRUE(Step);
    Step();
  }
  // Finds a column by the exact title in row 0 and gives -1 if no title matches. Inserting,
  // deleting or dragging a column shifts the others, so an index found before such a change can
  // name another column after it.
  static int Column(TF7& B, const std::string& Key) {
    for (int C = 0; C < B.sgdResults->ColCount(); ++C)
      if (B.sgdResults->Cell(C, 0) == Key) return C;
    return -1;
  }
};

// The start-up board is found by its own name and is not in the scoreboards list, so two opened
// boards make a list of two, with tags 0 and 1. Both must be filled by the same update, each from
// a table with a name of its own.
TEST_F(ScoreboardWindowsTest, ScoreboardOpensBoardsTheDisplayUpdateFills) {
  StartWithEndurance();
  ILayoutWindow* StartUp = Main->Windows().Registry.Window("TF7");
  ASSERT_NE(StartUp, nullptr);
  TF7& First = OpenBoard();
  TF7& Second = OpenBoard();
  ASSERT_EQ(Boards().size(), 2u);
  EXPECT_EQ(First.Tag, 0);
  EXPECT_EQ(Second.Tag, 1);
  EXPECT_NE(First.Core.Table().TableName(), Second.Core.Table().TableName());
  DisplayUpdate();
  for (TF7* B : {&First, &Second}) {
    ASSERT_TRUE(B->isVisible());
    const int Nr = Column(*B, "Nr"), P = Column(*B, "P");
    ASSERT_GE(Nr, 0);
    ASSERT_GE(P, 0);
    EXPECT_GT(B->Core.RowCount(), 40);
    // The grid also has a title row, so it needs at least one row more than the table: 41 cars
    // take 42 grid rows.
    EXPECT_GT(B->sgdResults->RowCount(), B->Core.RowCount());
    // Auto Display Mode orders the rows by position.
    EXPECT_EQ(B->sgdResults->Cell(P, 1), "1");
    EXPECT_FALSE(B->sgdResults->Cell(Nr, 1).empty());
    EXPECT_EQ(B->valSession->text().toStdString(), ViewSession.RunName);
    EXPECT_FALSE(B->FlagImageName().empty());
  }
  // A board that is closed is left alone by the update.
  Second.hide();
  {
    // Only the run name changes, so the session text tells which boards the next update filled:
    // the visible one shows "Changed", the hidden one keeps the old name.
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    ViewSession.RunName = "Changed";
  }
  DisplayUpdate();
  EXPECT_EQ(First.valSession->text().toStdString(), "Changed");
  EXPECT_NE(Second.valSession->text().toStdString(), "Changed");
  // "Scoreboard" again reuses the hidden board.
  EXPECT_EQ(&OpenBoard(), &Second);
  EXPECT_EQ(Boards().size(), 2u);
}

// The hook only marks the board, and the rebuild waits for the next display update, which clears
// the mark. The flag is therefore checked three times: false after a fill, true after the hook,
// false after the following fill.
TEST_F(ScoreboardWindowsTest, TrackDefinitionUpdateResetsEveryBoard) {
  StartWithEndurance();
  TF7& Board = OpenBoard();
  DisplayUpdate();
  ASSERT_FALSE(Board.Core.ResetPending);
  ASSERT_TRUE(Main->Core().Hooks.RebuildScoreboards);
  Main->Core().Hooks.RebuildScoreboards();
  EXPECT_TRUE(Board.Core.ResetPending);
  DisplayUpdate();
  EXPECT_FALSE(Board.Core.ResetPending);
  EXPECT_GT(Board.Core.RowCount(), 40);
}

TEST_F(ScoreboardWindowsTest, BoardSettingsReadOldTitlesAndKeepTheNormalPlacement) {
  StartWithEndurance();
  TF7& Board = OpenBoard();
  // The manual column set, read from the settings file.
  IniFile Ini(DataDir + "/korvane.ini");
  Ini.WriteBool("TimingWindow_0", "mnuAutoDisplayMode", false);
  Ini.WriteInteger("TimingWindow_0", "ColCount", 3);
  Ini.WriteString("TimingWindow_0", "ColumnTitle_0", "P");
  Ini.WriteString("TimingWindow_0", "ColumnTitle_1", "Nr");
  // "LastTime" is a former title. Loading has to turn it into "LapTime", and saving writes the new
  // title back, as the check of ColumnTitle_2 further down shows.
  Ini.WriteString("TimingWindow_0", "ColumnTitle_2", "LastTime");
  Ini.WriteInteger("TimingWindow_0", "TopRow", 5);
  // The values must be on disk before LoadSettings runs, because that call is handed no ini object
  // and still has to come up with them.
  ASSERT_TRUE(Ini.UpdateFile());
  Board.LoadSettings(nullptr, "", "F7");
  EXPECT_FALSE(Board.Checked("mnuAutoDisplayMode"));
  EXPECT_EQ(Board.ColumnKeys(), (std::vector<std::string>{"P", "Nr", "LapTime"}));
  EXPECT_EQ(Board.TopRow, 5);
  DisplayUpdate();
  // The first row is position 5 (with the marker when the car moved up).
  const std::string First = Board.sgdResults->Cell(0, 1);
  EXPECT_TRUE(First == "5" || First == "*5") << First;
  // With a top row set, the grid has just the rows it can show and the title row: 20 visible rows
  // give a count of 21.
  EXPECT_EQ(Board.sgdResults->RowCount(), Board.sgdResults->VisibleRowCount() + 1);
  // A maximised board writes its normal placement and stays maximised.
  Board.setGeometry(40, 50, 600, 400);
  // Read back after setGeometry and before maximising, so the saved width and height are compared
  // with what the window really got.
  const QRect Normal = Board.geometry();
  Board.showMaximized();
  // This object has no file name. SaveSettings writes into it and the checks below read the same
  // object, with no file between them.
  IniFile Saved;
  Board.SaveSettings(&Saved, "", "F7");
  EXPECT_TRUE(Saved.ReadBool("TimingWindow_0", "Maximized", false));
  EXPECT_EQ(Saved.ReadInteger("TimingWindow_0", "Width", 0), Normal.width());
  EXPECT_EQ(Saved.ReadInteger("TimingWindow_0", "Height", 0), Normal.height());
  EXPECT_EQ(Saved.ReadString("TimingWindow_0", "ColumnTitle_2", ""), "LapTime");
  EXPECT_TRUE(Board.isMaximized());
}

// The series "../Club" has to become the file name ".._Club.bmp" inside images. Taken as a path it
// would lead from images up to Club.bmp in the data folder, so a picture is put there too, and a
// folder named Club beside it.
TEST_F(ScoreboardWindowsTest, TheSeriesLogoComesFromTheImagesFolderOnly) {
  StartWithEndurance();
  std::filesystem::create_directories(DataDir + "/images");
  QImage Logo(20, 10, QImage::Format_RGB32);
  Logo.fill(Qt::blue);
  // The series text names no folder: its separators become part of one name.
  ASSERT_TRUE(Logo.save(QString::fromStdString(DataDir + "/images/.._Club.bmp"), "BMP"));
  std::filesystem::create_directories(DataDir + "/Club");
  // The second picture differs in size, 30 by 30 against 20 by 10, so the size check at the end
  // tells which file was loaded.
  QImage Outside(30, 30, QImage::Format_RGB32);
  Outside.fill(Qt::red);
  ASSERT_TRUE(Outside.save(QString::fromStdString(DataDir + "/Club.bmp"), "BMP"));
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    LiveSession.Series = "../Club";
  }
  TF7& Board = OpenBoard();
  DisplayUpdate();
  ASSERT_FALSE(Board.imgLogo1->pixmap().isNull());
  EXPECT_EQ(Board.imgLogo1->pixmap().size(), QSize(20, 10));
}

TEST_F(ScoreboardWindowsTest, ScoreboardPreparesTheBoardThroughTheScoreboardsService) {
  StartWithEndurance();
  TF7& Board = OpenBoard();
  // The shell's row spacing of a new user and the results grid's font.
  EXPECT_EQ(Board.RowSpace, -2);
  // Found by object name anywhere below the main window. The font check compares the board with
  // this grid instead of naming a font, so it holds whatever the default font is.
  auto* Results = Main->findChild<TStringGrid*>("sgdSessionResults");
  ASSERT_NE(Results, nullptr);
  EXPECT_EQ(Board.sgdResults->font().family(), Results->font().family());
}

// Both boards write the section TimingWindow_0, so the last one to save wins: the start-up board
// leaves 4 as the top row, then the first list board replaces it with 7.
TEST_F(ScoreboardWindowsTest, TheStartUpBoardAndTheFirstListBoardShareTheirSection) {
  StartWithEndurance();
  TF7* StartUp = BoardOf(Main->Windows().Registry.Window("TF7"));
  ASSERT_NE(StartUp, nullptr);
  TF7& First = OpenBoard();
  const std::string File = DataDir + "/korvane.ini";
  StartUp->TopRow = 4;
  StartUp->SaveAtOnce();
  // A new IniFile for each check reads the file as it is at that moment. The default of -1 differs
  // from the expected values, so a missing key fails.
  EXPECT_EQ(IniFile(File).ReadInteger("TimingWindow_0", "TopRow", -1), 4);
  First.TopRow = 7;
  First.SaveAtOnce();
  EXPECT_EQ(IniFile(File).ReadInteger("TimingWindow_0", "TopRow", -1), 7);
  // The board's own name keeps where it is.
  EXPECT_FALSE(IniFile(File).ReadBool("F7_0", "Docked", true));
  // Hiding a board saves it.
  First.TopRow = 9;
  // No SaveAtOnce comes between setting 9 and this call, so the 9 in the file can only come from
  // hiding the board.
  First.hide();
  EXPECT_EQ(IniFile(File).ReadInteger("TimingWindow_0", "TopRow", -1), 9);
}

// The second board is the source. The start-up board and the first board must take over its
// columns, font and checks, and their shared section must be written, while the source's own
// section, TimingWindow_1, must not appear.
TEST_F(ScoreboardWindowsTest, ApplyToAllGivesEveryOtherBoardThisOnesColumnsFontsAndOptions) {
  StartWithEndurance();
  TF7* StartUp = BoardOf(Main->Windows().Registry.Window("TF7"));
  ASSERT_NE(StartUp, nullptr);
  // The start-up board is hidden here, which makes the later checks show that the command reaches
  // boards that are not on screen.
  ASSERT_FALSE(StartUp->isVisible());
  TF7& First = OpenBoard();
  TF7& Second = OpenBoard();
  Second.SetColumnKeys({"P", "Nr", "Name"});
  QFont Big("DejaVu Sans", 17);
  Second.SetBoardFont(Big);
  QAction* Shade = Second.Menus().Action(Second.Menus().Find("mnuShadeRows"));
  ASSERT_TRUE(Shade && Shade->isChecked());
  // In Qt setChecked changes the state without emitting triggered, so the option is switched
  // without running the item as a click would.
  Shade->setChecked(false);
  Second.mnuApplyToAllClick();
  const std::string File = DataDir + "/korvane.ini";
  // Opened after the command, so it holds what the command wrote. The reads below use defaults
  // other than the expected values, so a key that was not written fails its check.
  IniFile Saved(File);
  for (TF7* B : {StartUp, &First}) {
    EXPECT_EQ(B->ColumnKeys(), (std::vector<std::string>{"P", "Nr", "Name"}));
    EXPECT_EQ(B->font().pointSize(), 17);
    EXPECT_FALSE(B->Checked("mnuShadeRows"));
  }
  // Their sections (the start-up board's and the first board's are one).
  EXPECT_EQ(Saved.ReadInteger("TimingWindow_0", "ColCount", 0), 3);
  EXPECT_EQ(Saved.ReadString("TimingWindow_0", "ColumnTitle_2", ""), "Name");
  EXPECT_FALSE(Saved.ReadBool("TimingWindow_0", "mnuShadeRows", true));
  EXPECT_EQ(Saved.ReadInteger("TimingWindow_0", "FontSize", 0), 17);
  // This board is not saved by it.
  EXPECT_FALSE(Saved.SectionExists("TimingWindow_1"));
}

TEST_F(ScoreboardWindowsTest, RefreshOfTheMainGridsAndTrackUpdatesResetTheBoards) {
  StartWithEndurance();
  TF7& Board = OpenBoard();
  DisplayUpdate();
  ASSERT_FALSE(Board.Core.ResetPending);
  QAction* Refresh = Action("mnuRefresh");
  ASSERT_NE(Refresh, nullptr);
  Refresh->trigger();
  // Checked before another display update, since a fill clears the flag.
  EXPECT_TRUE(Board.Core.ResetPending);
}

TEST_F(ScoreboardWindowsTest, ALogoDoubleClickStoresThePictureItShows) {
  StartWithEndurance();
  TF7& Board = OpenBoard();
  // An unusual size serves as the picture's mark: the label's pixmap is recognised by 33 by 21
  // alone.
  QImage Picture(33, 21, QImage::Format_RGB32);
  Picture.fill(Qt::green);
  const std::string Path = DataDir + "/team.png";
  ASSERT_TRUE(Picture.save(QString::fromStdString(Path)));
  // The answer is queued before the double click, because the dialog is asked for and answered
  // while the click is being handled.
  Prompts.Expect(TPromptAnswer::OpenFile(Path));
  QTest::mouseDClick(Board.imgLogo1, Qt::LeftButton);
  EXPECT_EQ(Board.imgLogo1->pixmap().size(), QSize(33, 21));
  EXPECT_EQ(IniFile(DataDir + "/korvane.ini").ReadString("F7", "Logo1", ""), Path);
  // A picture that does not load leaves the logo and the key.
  std::ofstream(DataDir + "/broken.png") << "not a picture";
  Prompts.Expect(TPromptAnswer::OpenFile(DataDir + "/broken.png"));
  // Called directly this time, with the broken file as the answer. Both the shown picture and the
  // stored path must still be those of the first file, so a failed load may change neither.
  Board.setDefaultLogo();
  EXPECT_EQ(Board.imgLogo1->pixmap().size(), QSize(33, 21));
  EXPECT_EQ(IniFile(DataDir + "/korvane.ini").ReadString("F7", "Logo1", ""), Path);
  // A new board starts with the stored logo.
  TF7& Next = OpenBoard();
  EXPECT_EQ(Next.imgLogo1->pixmap().size(), QSize(33, 21));
}

// The time cards as the board reaches them, recorded.
struct TScoreboardCardsSpy : ITimeCards {
  std::vector<std::string> Calls;
  // False until the first ShowTimeCard. It stands for a card being open and decides whether
  // AddCars accepts.
  bool Open = false;
  void ShowTimeCard(const std::string& Cars) override {
    Calls.push_back("show " + Cars);
    Open = true;
  }
  bool AddCars(const std::string& Cars) override {
    // A refused add is not recorded, so Calls lists only the requests that took effect, in their
    // order.
    if (!Open) return false;
    Calls.push_back("add " + Cars);
    return true;
  }
  void TimeCardQuery() override {}
};

class ScoreboardMouseTest : public ScoreboardWindowsTest {
 protected:
  // Sends a real click to the grid's viewport at the centre of the cell. An empty rectangle means
  // the cell is not on screen, and its centre would then name some other place, so that stops the
  // helper first.
  void Click(TStringGrid& G, int Col, int Row, Qt::KeyboardModifiers Keys = {}) {
    const QRect R = G.CellRect(Col, Row);
    ASSERT_FALSE(R.isEmpty()) << Col << "," << Row;
    QTest::mouseClick(G.Viewport(), Qt::LeftButton, Keys, R.center());
  }
  void DoubleClick(TStringGrid& G, int Col, int Row) {
    const QRect R = G.CellRect(Col, Row);
    ASSERT_FALSE(R.isEmpty());
    QTest::mouseDClick(G.Viewport(), Qt::LeftButton, {}, R.center());
  }
  // Returns a copy made under the feed lock, which the caller can use after the lock is gone. It
  // does not follow later changes, so the tests call it again after each click. An unknown number
  // gives a default record.
  TCompetitorInfo Car(const std::string& Number) {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    for (const TCompetitorInfo& C : *ViewCompetitors)
      if (C.Number == Number) return C;
    return {};
  }
};

TEST_F(ScoreboardMouseTest, TitleDoubleClicksSortUpDownAndUpAgain) {
  StartWithEndurance();
  TF7& Board = OpenBoard();
  DisplayUpdate();
  const int Laps = Column(Board, "Laps");
  ASSERT_GE(Laps, 0);
  // The first double click sorts upward, the second downward, the third upward again. No display
  // update comes between them, as Auto Display Mode would put the order back to position.
  const std::vector<std::string> Orders = {"Laps", "Laps DESC", "Laps"};
  for (const std::string& Want : Orders) {
    DoubleClick(*Board.sgdResults, Laps, 0);
    EXPECT_EQ(Board.SortIndexName(), Want);
  }
  // The rows follow the order: descending laps from the top.
  DoubleClick(*Board.sgdResults, Laps, 0);
  ASSERT_EQ(Board.SortIndexName(), "Laps DESC");
  // Compared as numbers, since as text "9" would come after "10". Equal values pass because two
  // cars can have the same laps.
  EXPECT_GE(std::stoi(Board.sgdResults->Cell(Laps, 1)), std::stoi(Board.sgdResults->Cell(Laps, 2)));
}

TEST_F(ScoreboardMouseTest, ShiftAndCtrlClicksOnTheCarNumber) {
  StartWithEndurance();
  TScoreboardCardsSpy Cards;
  // The spy takes the place of the time cards for this window. It is a local of the test, so it is
  // withdrawn at the end, before TearDown closes the window.
  Main->Host().Services().Provide<ITimeCards>(Cards);
  TF7& Board = OpenBoard();
  DisplayUpdate();
  const int Nr = Column(Board, "Nr");
  ASSERT_GE(Nr, 0);
  // The click on another column further down finds its car through this column, so it must point
  // at "Nr" before any click is made.
  ASSERT_EQ(Board.CarColumn, Nr);
  const std::string Number = Trim(Board.sgdResults->Cell(Nr, 1));
  ASSERT_FALSE(Number.empty());
  // The state is read first instead of assumed, so the test holds whether the car starts selected
  // or not: one click must flip it and a second must bring it back.
  const bool Was = Car(Number).Selected;
  Click(*Board.sgdResults, Nr, 1, Qt::ShiftModifier);
  EXPECT_NE(bool(Car(Number).Selected), Was);
  Click(*Board.sgdResults, Nr, 1, Qt::ShiftModifier);
  EXPECT_EQ(bool(Car(Number).Selected), Was);
  // Ctrl: car colour, then outline colour, then a time card for the car;
  // a second one adds the next car to the newest card.
  Prompts.Expect({TPromptAnswer::ColorChoice(0x112233), TPromptAnswer::ColorChoice(0x445566)});
  Click(*Board.sgdResults, Nr, 1, Qt::ControlModifier);
  EXPECT_EQ(Car(Number).CarColor, 0x112233u);
  EXPECT_EQ(Car(Number).PenColor, 0x445566u);
  const int Name = Column(Board, "Name");
  ASSERT_GE(Name, 0);
  // The click is on the name in row 2, yet the card gets the car number of that row. With car 12
  // in row 1 and car 7 in row 2 the calls are "show 12" and "add 7".
  Click(*Board.sgdResults, Name, 2, Qt::ControlModifier);
  const std::string Second = Trim(Board.sgdResults->Cell(Nr, 2));
  EXPECT_EQ(Cards.Calls, (std::vector<std::string>{"show " + Number, "add " + Second}));
  Main->Host().Services().Withdraw<ITimeCards>(Cards);
}

TEST_F(ScoreboardWindowsTest, TheFieldsFileOfTheSessionCodeGivesTheColumnsAndStaysInTheDataFolder) {
  StartWithEndurance();
  std::string Code;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    Code = LiveSession.SessionCode;
  }
  ASSERT_FALSE(Code.empty());
  // A prefix of the code has a file: its titles are the columns.
  std::ofstream(DataDir + "/" + Code.substr(0, 1) + ".fields", std::ios::binary) << "P\r\nNr\r\nName\r\nPits\r\n";
  TF7& Board = OpenBoard();
  // The new file is picked up by way of a reset: the hook marks the board and the following update
  // rebuilds it with the file's titles.
  Main->Core().Hooks.RebuildScoreboards();
  DisplayUpdate();
  EXPECT_EQ(Board.ColumnKeys(), (std::vector<std::string>{"P", "Nr", "Name", "Pits"}));
  // A code that names a folder writes inside the data folder only.
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    // The separator becomes an underscore, so the file is .._R1.fields in the data folder. Used as
    // a path, the code would name R1.fields in the parent folder, which is where the check below
    // looks for a stray file.
    LiveSession.SessionCode = "../R1";
  }
  // The file starts with "Laps" as its third title while the board has "Name" there, so the file's
  // content shows whether the save replaced it.
  std::ofstream(DataDir + "/.._R1.fields", std::ios::binary) << "P\r\nNr\r\nLaps\r\n";
  Board.resize(Board.width() + 10, Board.height());
  Board.SaveAtOnce();
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(DataDir).parent_path() / "R1.fields"));
  std::ifstream In(DataDir + "/.._R1.fields", std::ios::binary);
  const std::string Written((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
  // Nine characters are enough: "P" and its line end make three, "Nr" and its line end seven, and
  // the last two are "Na" after the save or "La" if the old file was left.
  EXPECT_EQ(Written.substr(0, 9), "P\r\nNr\r\nNa");
}

TEST_F(ScoreboardWindowsTest, RoadQualifyingOfTheTwoGridSeriesSplitsTheFieldOverTwoGrids) {
  StartWithEndurance();
  TF7& Board = OpenBoard();
  DisplayUpdate();
  EXPECT_TRUE(Board.sgdResults2->isHidden());
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    // Live and view records get the same values, so the reset and the fill agree whichever of them
    // they read.
    LiveSession.RunType = ViewSession.RunType = "Q";
    LiveSession.Series = ViewSession.Series = "INDY";
  }
  Main->Core().Hooks.RebuildScoreboards();
  DisplayUpdate();
  ASSERT_FALSE(Board.sgdResults2->isHidden());
  EXPECT_TRUE(Board.StripLayout());
  EXPECT_EQ(Board.sgdResults2->ColCount(), Board.sgdResults->ColCount());
  EXPECT_EQ(Board.sgdResults2->RowCount(), Board.sgdResults->RowCount());
  const int Nr = Column(Board, "Nr");
  ASSERT_GE(Nr, 0);
  // The second grid must hold a car in its first row; equal row and column counts alone would also
  // fit an empty grid.
  EXPECT_FALSE(Trim(Board.sgdResults2->Cell(Nr, 1)).empty());
  // An oval: one grid beside the panel again.
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    TrackData.OvalTrack = true;
  }
  // The reset hook is not called for this change. The display updates alone have to notice the
  // oval and return to one grid.
  DisplayUpdate();
  DisplayUpdate();
  EXPECT_TRUE(Board.sgdResults2->isHidden());
  EXPECT_FALSE(Board.StripLayout());
}

// The column commands of the popup, run through its items.
class ScoreboardColumnsTest : public ScoreboardMouseTest {
 protected:
  // Triggering a disabled action does nothing in Qt, so that case is asserted here with the item's
  // name instead of surfacing later as a missing effect.
  static void Run(TF7& B, const char* Item) {
    QAction* A = B.Menus().Action(B.Menus().Find(Item));
    ASSERT_NE(A, nullptr) << Item;
    ASSERT_TRUE(A->isEnabled()) << Item;
    A->trigger();
  }
  // The chooser loses the focus to the grid.
  static void LeaveChooser(TF7& B, const std::string& Text) {
    ASSERT_TRUE(B.cbxFieldList->isVisible());
    B.cbxFieldList->setEditText(QString::fromStdString(Text));
    B.sgdResults->setFocus();
    // When the window is not the active one, setFocus need not send a focus event. If the chooser
    // is still open, the event it waits for is delivered by hand; sendEvent returns after it was
    // handled, so a local event object will do.
    if (B.cbxFieldList->isVisible()) {
      QFocusEvent Out(QEvent::FocusOut);
      QApplication::sendEvent(B.cbxFieldList, &Out);
    }
  }
  // Finds the column file of the session by shortening the code from the end: for a code "R12" it
  // tries R12, R1, R and then the bare extension. The test for an empty name comes before the next
  // pop_back, which must not be called on an empty string. Without any file the result is empty.
  std::string FieldsText() {
    std::string Code;
    {
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      Code = LiveSession.SessionCode;
    }
    for (std::string C = Code;; C.pop_back()) {
      std::ifstream In(DataDir + "/" + C + ".fields", std::ios::binary);
      if (In) return std::string((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
      if (C.empty()) return {};
    }
  }
};

TEST_F(ScoreboardColumnsTest, InsertWithNothingClickedAppendsAColumnTheChooserNamesOrRemoves) {
  StartWithEndurance();
  TF7& Board = OpenBoard();
  DisplayUpdate();
  const std::vector<std::string> Before = Board.ColumnKeys();
  ASSERT_EQ(Board.ClickedCol, -1);
  const int Count = static_cast<int>(Before.size());
  // Each case leaves the chooser with a text and says whether the new column stays. The kept case
  // has to be last: after it the board has one column more, and another insert would no longer
  // give Count + 1.
  struct Case {
    const char* Text;
    bool Kept;
  } Cases[] = {{"", false}, {"Nonsense", false}, {"LD", true}};
  for (const Case& C : Cases) {
    // The insert of the round before left the clicked column at Count, so it is set back to -1 to
    // test the append again.
    Board.ClickedCol = -1;
    Run(Board, "mnuAddColumn");
    ASSERT_EQ(Board.sgdResults->ColCount(), Count + 1) << C.Text;
    // Columns count from 0, so Count is the index of the added one: with 12 columns before, the
    // new one is column 12.
    EXPECT_EQ(Board.sgdResults->Cell(Count, 0), "");
    EXPECT_EQ(Board.ClickedCol, Count);
    ASSERT_TRUE(Board.cbxFieldList->isVisible());
    EXPECT_EQ(Board.cbxFieldList->currentText().toStdString(), "");
    LeaveChooser(Board, C.Text);
    EXPECT_FALSE(Board.cbxFieldList->isVisible()) << C.Text;
    if (C.Kept) {
      std::vector<std::string> Want = Before;
      Want.push_back(C.Text);
      EXPECT_EQ(Board.ColumnKeys(), Want);
    } else {
      EXPECT_EQ(Board.ColumnKeys(), Before) << C.Text;
    }
  }
  // The column file and the next display update keep the new column.
  EXPECT_NE(FieldsText().find("\r\nLD\r\n"), std::string::npos);
  DisplayUpdate();
  EXPECT_EQ(Column(Board, "LD"), Count);
  EXPECT_EQ(Board.CarColumn, Column(Board, "Nr"));
}

TEST_F(ScoreboardColumnsTest, InsertEditAndDeleteAtTheClickedTitleKeepTheCarColumn) {
  StartWithEndurance();
  TF7& Board = OpenBoard();
  DisplayUpdate();
  const int Nr = Column(Board, "Nr");
  ASSERT_GE(Nr, 0);
  const std::string Car = Trim(Board.sgdResults->Cell(Nr, 1));
  // Insert before "Nr": the new column takes its place, "Nr" moves right.
  Click(*Board.sgdResults, Nr, 0);
  ASSERT_EQ(Board.ClickedCol, Nr);
  // The inserted column is expected to take the width of the column it pushes aside, so that width
  // is kept before the insert.
  const int NrWidth = Board.sgdResults->ColWidth(Nr);
  Run(Board, "mnuAddColumn");
  EXPECT_EQ(Board.sgdResults->Cell(Nr, 0), "");
  EXPECT_EQ(Board.sgdResults->Cell(Nr + 1, 0), "Nr");
  EXPECT_EQ(Board.sgdResults->ColWidth(Nr), NrWidth);
  // The car column has to move with its title at once, not at the next update: with "Nr" at 2 the
  // insert makes it 3.
  EXPECT_EQ(Board.CarColumn, Nr + 1);
  LeaveChooser(Board, "Pits");
  EXPECT_EQ(Board.sgdResults->Cell(Nr, 0), "Pits");
  DisplayUpdate();
  ASSERT_EQ(Board.CarColumn, Nr + 1);
  EXPECT_EQ(Trim(Board.sgdResults->Cell(Nr + 1, 1)), Car);
  // "Edit Column" on the car number offers its title; another field replaces it.
  Click(*Board.sgdResults, Nr + 1, 0);
  Run(Board, "mnuEditColumn");
  EXPECT_EQ(Board.cbxFieldList->currentText().toStdString(), "Nr");
  // The chooser is left with the title it offered, so the column must stay as it was and not be
  // removed.
  LeaveChooser(Board, "Nr");
  EXPECT_EQ(Board.sgdResults->Cell(Nr + 1, 0), "Nr");
  // "Delete Column" on the inserted one: "Nr" closes the gap and stays the car column.
  Click(*Board.sgdResults, Nr, 0);
  // Counted after the insert, so one less means the board is back to its first number of columns.
  const size_t Count = Board.ColumnKeys().size();
  Run(Board, "mnuDeleteColumn");
  EXPECT_EQ(Board.ColumnKeys().size(), Count - 1);
  EXPECT_EQ(Board.sgdResults->Cell(Nr, 0), "Nr");
  EXPECT_EQ(Board.CarColumn, Nr);
  // Only the pair is looked for, so a "Pits" title elsewhere in the file does not fail the check.
  EXPECT_EQ(FieldsText().find("Pits\r\nNr"), std::string::npos);
  // Without a clicked column edit and delete do nothing.
  Board.ClickedCol = -1;
  Run(Board, "mnuEditColumn");
  EXPECT_FALSE(Board.cbxFieldList->isVisible());
  Run(Board, "mnuDeleteColumn");
  EXPECT_EQ(Board.ColumnKeys().size(), Count - 1);
}

TEST_F(ScoreboardColumnsTest, DraggingTheCarNumberKeepsTheCarLookups) {
  StartWithEndurance();
  TF7& Board = OpenBoard();
  DisplayUpdate();
  const int Nr = Column(Board, "Nr"), Name = Column(Board, "Name");
  ASSERT_GE(Nr, 0);
  // "Name" has to be to the right of "Nr": the drag then puts "Nr" at the old index of "Name", and
  // the columns between move one to the left. With "Nr" at 2 and "Name" at 3 they change places.
  ASSERT_GT(Name, Nr);
  const std::string Car = Trim(Board.sgdResults->Cell(Nr, 1));
  TStringGrid& G = *Board.sgdResults;
  QTest::mousePress(G.Viewport(), Qt::LeftButton, {}, G.CellRect(Nr, 0).center());
  QTest::mouseRelease(G.Viewport(), Qt::LeftButton, {}, G.CellRect(Name, 0).center());
  ASSERT_EQ(Column(Board, "Nr"), Name);
  EXPECT_EQ(Board.CarColumn, Name);
  EXPECT_NE(FieldsText().find("Name\r\nNr\r\n"), std::string::npos);
  DisplayUpdate();
  ASSERT_EQ(Board.CarColumn, Name);
  EXPECT_EQ(Trim(Board.sgdResults->Cell(Name, 1)), Car);
  // A shift-click on the moved number still finds the car.
  const bool Was = ScoreboardMouseTest::Car(Car).Selected;
  Click(G, Name, 1, Qt::ShiftModifier);
  // The local string Car hides the helper of the same name, so the helper is called with its class
  // name.
  EXPECT_NE(bool(ScoreboardMouseTest::Car(Car).Selected), Was);
}

TEST_F(ScoreboardColumnsTest, SaveAndLoadFieldsGoThroughTheDialogsInTheDataFolder) {
  StartWithEndurance();
  TF7& Board = OpenBoard();
  DisplayUpdate();
  const std::vector<std::string> Before = Board.ColumnKeys();
  // A cancelled save writes nothing; a confirmed one the title row.
  const std::string Mine = DataDir + "/mine.fields";
  Prompts.Expect(TPromptAnswer::Cancelled(TPromptKind::SaveFile));
  Run(Board, "mnuSaveFields");
  // Asserted before the entry is indexed. The cancelled dialog is recorded too, which is how its
  // caption, filter and proposed name can be checked.
  ASSERT_EQ(Prompts.Asked().size(), 1u);
  EXPECT_EQ(Prompts.Asked()[0].Caption, "Save Fields");
  EXPECT_EQ(Prompts.Asked()[0].Text, "Fields (*.fields);;All Files (*)");
  EXPECT_EQ(std::filesystem::path(Prompts.Asked()[0].Shown).parent_path(), std::filesystem::path(DataDir));
  EXPECT_TRUE(Prompts.Asked()[0].Shown.ends_with(".fields")) << Prompts.Asked()[0].Shown;
  EXPECT_FALSE(std::filesystem::exists(Mine));
  Prompts.Expect(TPromptAnswer::SaveFile(Mine));
  Run(Board, "mnuSaveFields");
  {
    std::ifstream In(Mine, std::ios::binary);
    const std::string Written((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
    // The written file is read back with the program's own reader and must give the board's
    // columns, in order.
    EXPECT_EQ(ReadScoreboardFields(Written), Before);
    EXPECT_EQ(Written.substr(0, 9), "CK\r\nP\r\nNr");
    EXPECT_NE(Written.find("\xB1 FLT\r\n"), std::string::npos);
  }
  // A loaded file gives its titles up to the first blank line; the settings
  // and the session's column file take them.
  const std::string Other = DataDir + "/other.fields";
  std::ofstream(Other, std::ios::binary) << "P\r\nPits\r\nNr\r\n\r\nLaps\r\n";
  Prompts.Expect(TPromptAnswer::OpenFile(Other));
  Run(Board, "mnuLoadFields");
  EXPECT_EQ(Prompts.Asked().back().Caption, "Load Fields");
  const std::vector<std::string> Loaded = {"P", "Pits", "Nr"};
  EXPECT_EQ(Board.ColumnKeys(), Loaded);
  // "Laps" stands after the blank line and is not loaded, so three titles remain and "Nr" is the
  // third, index 2.
  EXPECT_EQ(Board.CarColumn, 2);
  EXPECT_EQ(FieldsText(), "P\r\nPits\r\nNr\r\n");
  EXPECT_EQ(IniFile(DataDir + "/korvane.ini").ReadInteger("TimingWindow_0", "ColCount", 0), 3);
  DisplayUpdate();
  EXPECT_EQ(Board.ColumnKeys(), Loaded);
  EXPECT_FALSE(Trim(Board.sgdResults->Cell(2, 1)).empty());
  // A cancelled load keeps the columns and still saves.
  std::filesystem::remove(DataDir + "/korvane.ini");
  Prompts.Expect(TPromptAnswer::Cancelled(TPromptKind::OpenFile));
  Run(Board, "mnuLoadFields");
  EXPECT_EQ(Board.ColumnKeys(), Loaded);
  // The settings file was removed before the cancelled load, so a count of 3 can only come from a
  // save made by this command.
  EXPECT_EQ(IniFile(DataDir + "/korvane.ini").ReadInteger("TimingWindow_0", "ColCount", 0), 3);
}

TEST_F(ScoreboardColumnsTest, CopyFieldsTakesTheResultsGridsTitles) {
  StartWithEndurance();
  TF7& Board = OpenBoard();
  DisplayUpdate();
  TStringGrid* Results = Main->Host().Grids().ResultsGrid;
  ASSERT_NE(Results, nullptr);
  std::vector<std::string> Titles;
  for (int C = 0; C < Results->ColCount(); ++C) Titles.push_back(Results->Cell(C, 0));
  ASSERT_GE(Titles.size(), 3u);
  // The two title lists must differ beforehand, or the comparison after the copy would prove
  // nothing.
  ASSERT_NE(Titles, Board.ColumnKeys());
  Run(Board, "mnuCopyFieldsfromSessionResults");
  EXPECT_EQ(Board.ColumnKeys(), Titles);
  // The second grid has to follow the column count even when the board shows only one.
  EXPECT_EQ(Board.sgdResults2->ColCount(), static_cast<int>(Titles.size()));
  EXPECT_EQ(IniFile(DataDir + "/korvane.ini").ReadInteger("TimingWindow_0", "ColCount", 0),
            static_cast<int>(Titles.size()));
  EXPECT_EQ(Board.CarColumn, Column(Board, "Nr"));
}

TEST_F(ScoreboardWindowsTest, TheBoardsFormStateGoesToItsOwnSection) {
  StartWithEndurance();
  TF7& Board = OpenBoard();
  DisplayUpdate();
  // Two sections belong to one board: this one, named after the window object, holds the form
  // state, and the one from BoardSection holds the columns. They must differ, or the checks below
  // could not tell them apart.
  const std::string Own = Board.objectName().toStdString();
  const std::string Timing = Board.BoardSection("F7");
  ASSERT_NE(Own, Timing);
  Board.SaveAtOnce();
  {
    const IniFile Ini(DataDir + "/korvane.ini");
    for (const char* Key : {"FormStyle", "BorderStyle", "WindowState", "FontName", "Color", "Visible", "mnuShadeRows"})
      EXPECT_TRUE(Ini.ValueExists(Own, Key)) << Key;
    EXPECT_FALSE(Ini.ReadBool(Own, "Docked", true));
    EXPECT_TRUE(Ini.ValueExists(Timing, "ColCount"));
  }
  // The window's own section is read after the board's: its checks and
  // colour win.
  {
    IniFile Ini(DataDir + "/korvane.ini");
    // The two sections get opposite values, so the state after loading tells which was read last.
    Ini.WriteBool(Timing, "mnuShadeRows", true);
    Ini.WriteBool(Own, "mnuShadeRows", false);
    // Only the middle byte is set, so the value is the same green whether red or blue comes first.
    Ini.WriteInteger(Own, "Color", 0x0000FF00);
    ASSERT_TRUE(Ini.UpdateFile());
  }
  Board.LoadSettings(nullptr, "", "F7");
  EXPECT_FALSE(Board.Checked("mnuShadeRows"));
  EXPECT_EQ(Board.palette().color(Board.backgroundRole()), QColor(0, 255, 0));
  // The row height is the height of one letter, the row spacing and 2. With a letter of 15 pixels
  // and a spacing of -2 it is 15 again.
  EXPECT_EQ(Board.sgdResults->DefaultRowHeight(),
            QFontMetrics(Board.sgdResults->font()).size(0, "X").height() + Board.RowSpace + 2);
}

class ScoreboardCommandsTest : public ScoreboardWindowsTest {
 protected:
  static void Run(TF7& B, const char* Item) {
    QAction* A = B.Menus().Action(B.Menus().Find(Item));
    ASSERT_NE(A, nullptr) << Item;
    A->trigger();
  }
  // A title cell carries no other shapes in these tests, so any shape in row 0 counts as the sort
  // triangle.
  static bool HasTriangle(TF7& B, int Col) { return !B.sgdResults->CellLook(Col, 0).Shapes.empty(); }
};

// Auto Display Mode orders by "P" at every rebuild: a title's order lasts
// until the next one, and then the triangle and the sort field are on "P".
TEST_F(ScoreboardCommandsTest, AutoDisplayModeMovesATitlesOrderBackToPosition) {
  StartWithEndurance();
  TF7& Board = OpenBoard();
  DisplayUpdate();
  ASSERT_TRUE(Board.Checked("mnuAutoDisplayMode"));
  const int Laps = Column(Board, "Laps"), P = Column(Board, "P");
  ASSERT_GE(Laps, 0);
  ASSERT_GE(P, 0);
  const QRect Title = Board.sgdResults->CellRect(Laps, 0);
  QTest::mouseDClick(Board.sgdResults->Viewport(), Qt::LeftButton, {}, Title.center());
  // Checked before the update, which is what puts the order back to "P".
  ASSERT_EQ(Board.SortIndexName(), "Laps");
  EXPECT_TRUE(HasTriangle(Board, Laps));
  DisplayUpdate();
  EXPECT_EQ(Board.SortIndexName(), "P");
  EXPECT_TRUE(HasTriangle(Board, P));
  EXPECT_FALSE(HasTriangle(Board, Laps));
  EXPECT_EQ(Board.sgdResults->Cell(P, 1), "1");
}

// "Autosize" sizes the window to the panel and every column of the grid.
TEST_F(ScoreboardCommandsTest, AutosizeShowsEveryColumnBesideThePanel) {
  StartWithEndurance();
  TF7& Board = OpenBoard();
  // Starts from a small window, so the room for the last column has to come from the command.
  Board.resize(500, 400);
  DisplayUpdate();
  ASSERT_TRUE(Board.pnlSessionInfo->isVisible());
  Run(Board, "mnuAutosize");
  // The window's new size and its layout pass through Qt's event loop, so each fill is followed by
  // handling the pending events before anything is measured.
  for (int Fill = 0; Fill < 2; ++Fill) {
    DisplayUpdate();
    QApplication::processEvents();
  }
  TStringGrid& G = *Board.sgdResults;
  const int Last = G.ColCount() - 1;
  ASSERT_GT(Last, 5);
  const QRect R = G.CellRect(Last, 0);
  ASSERT_FALSE(R.isEmpty()) << "the last column is cut";
  EXPECT_LE(R.right(), G.Viewport()->width());
}

// Full screen leaves a strip of the window's surface along its edges, whose
// double click brings the border back; with the border it is gone again.
TEST_F(ScoreboardCommandsTest, FullScreenEndsWithADoubleClickOnTheWindowsEdge) {
  StartWithEndurance();
  TF7& Board = OpenBoard();
  DisplayUpdate();
  Run(Board, "mnuFullScreen");
  QApplication::processEvents();
  ASSERT_TRUE(Board.windowFlags().testFlag(Qt::FramelessWindowHint));
  const QPoint Edge(2, Board.height() / 2);
  // No child at this point means the window's own surface lies there, so the double click reaches
  // the window and not the grid or the panel.
  EXPECT_EQ(Board.childAt(Edge), nullptr);
  QTest::mouseDClick(&Board, Qt::LeftButton, {}, Edge);
  EXPECT_FALSE(Board.windowFlags().testFlag(Qt::FramelessWindowHint));
  // The layout settles with the pending events; only then does a child cover the edge again.
  QApplication::processEvents();
  EXPECT_NE(Board.childAt(Edge), nullptr);
}

// With "Autosize" on, Full Screen covers the screen through the fills that
// follow.
TEST_F(ScoreboardCommandsTest, FullScreenWithAutosizeCoversTheScreen) {
  StartWithEndurance();
  TF7& Board = OpenBoard();
  DisplayUpdate();
  Run(Board, "mnuAutosize");
  DisplayUpdate();
  // The size Autosize chose is kept for the last check: the fills after Full Screen must not bring
  // it back.
  const QSize Sized = Board.size();
  Run(Board, "mnuFullScreen");
  for (int Fill = 0; Fill < 2; ++Fill) {
    DisplayUpdate();
    QApplication::processEvents();
  }
  ASSERT_NE(Board.screen(), nullptr);
  EXPECT_EQ(Board.geometry(), Board.screen()->geometry());
  EXPECT_TRUE(Board.windowFlags().testFlag(Qt::FramelessWindowHint));
  EXPECT_NE(Board.size(), Sized);
}

// The texts a fill writes fit their columns.
TEST_F(ScoreboardCommandsTest, CellTextsFitTheirColumns) {
  // The board is laid out before the race's first records: its columns are
  // set up for the titles, the gaps and times come after.
  Seed("");
  Start({"-offline"});
  TF7& Board = OpenBoard();
  DisplayUpdate();
  DecodeRecordedFeed(KorvaneFeedsDir(), "club_endurance_start.txt");
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    ViewSession = LiveSession;
  }
  DisplayUpdate();
  DisplayUpdate();
  TStringGrid& G = *Board.sgdResults;
  ASSERT_FALSE(Trim(G.Cell(Column(Board, "Nr"), 1)).empty());
  const QFontMetrics M(G.font());
  for (int C = 0; C < G.ColCount(); ++C) {
    // A column without width shows no text and has nothing to fit.
    if (G.ColWidth(C) <= 0) continue;
    for (int R = 1; R < G.RowCount(); ++R)
      EXPECT_LE(M.horizontalAdvance(QString::fromStdString(G.Cell(C, R))), G.ColWidth(C))
          << G.Cell(C, 0) << " row " << R << ": " << G.Cell(C, R);
  }
}

// "Save CSV" opens in the log folder; the mouse acts on the release; a
// fields file that cannot be read is said so and the settings are saved.
// The scripted prompts, with the folder each save dialog opened in.
class TFolderPrompts : public TScriptedPrompts {
 public:
  // Notes the folder before the scripted answer is given, so a cancelled dialog is recorded as
  // well and each dialog still needs its queued answer.
  bool SaveFileDialog(const TFileRequest& Request, std::string& FileName) override {
    Folders.push_back(Request.Folder);
    return TScriptedPrompts::SaveFileDialog(Request, FileName);
  }
  std::vector<std::string> Folders;
};

TEST_F(ScoreboardCommandsTest, SaveCsvReleaseAndAnUnreadableFieldsFile) {
  Seed("");
  TFolderPrompts Folders;
  TMainWindowSetup S = Setup({"-offline"});
  // The window is built by hand here, so that it asks this object instead of the fixture's own
  // prompts.
  S.Prompts = &Folders;
  Main = std::make_unique<TfrmMainWindow>(S);
  Show(*Main, 1000, 700);
  DecodeRecordedFeed(KorvaneFeedsDir(), "club_endurance_start.txt");
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    ViewSession = LiveSession;
  }
  TF7& Board = OpenBoard();
  DisplayUpdate();
  // This name hides the fixture's member, so the answers below are queued in the object the window
  // really asks.
  TScriptedPrompts& Prompts = Folders;
  Prompts.Expect(TPromptAnswer::Cancelled(TPromptKind::SaveFile));
  Run(Board, "mnuSaveCSV");
  ASSERT_EQ(Folders.Folders.size(), 1u);
  EXPECT_EQ(Folders.Folders[0], DataDir + "/Logfiles/");
  // The car colour dialog of a Ctrl click comes with the release.
  const int Nr = Column(Board, "Nr");
  const QPoint At = Board.sgdResults->CellRect(Nr, 1).center();
  QTest::mousePress(Board.sgdResults->Viewport(), Qt::LeftButton, Qt::ControlModifier, At);
  // The press alone must ask nothing. The answers are queued after this check, and both dialogs
  // then come while the release is handled.
  EXPECT_TRUE(Prompts.Asked(TPromptKind::Color).empty());
  Prompts.Expect({TPromptAnswer::Cancelled(TPromptKind::Color), TPromptAnswer::Cancelled(TPromptKind::Color)});
  QTest::mouseRelease(Board.sgdResults->Viewport(), Qt::LeftButton, Qt::ControlModifier, At);
  EXPECT_EQ(Prompts.Asked(TPromptKind::Color).size(), 2u);
  EXPECT_EQ(Board.ClickedRow, 1);
  // A folder for a fields file.
  const std::vector<std::string> Before = Board.ColumnKeys();
  // A folder with the name of a fields file exists but cannot be read as a file.
  std::filesystem::create_directories(DataDir + "/folder.fields");
  std::filesystem::remove(DataDir + "/korvane.ini");
  Prompts.Expect(TPromptAnswer::OpenFile(DataDir + "/folder.fields"));
  Run(Board, "mnuLoadFields");
  EXPECT_EQ(Board.ColumnKeys(), Before);
  ASSERT_FALSE(Prompts.Messages().empty());
  EXPECT_EQ(Prompts.Messages().back(), "Cannot open " + DataDir + "/folder.fields");
  // The settings file was removed before the load, so any count above 0 shows that the settings
  // were saved although the load failed.
  EXPECT_GT(IniFile(DataDir + "/korvane.ini").ReadInteger("TimingWindow_0", "ColCount", 0), 0);
  Prompts.Expect(TPromptAnswer::Button(TPromptResult::Yes));
  Prompts.Expect(TPromptAnswer::Button(TPromptResult::No));
  // Closed and released inside the test, because the window was given a pointer to Folders, which
  // ends with this function, before TearDown runs.
  Main->close();
  Main.reset();
}

}  // namespace
