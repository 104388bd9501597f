// The live windows in the real main window offscreen: the alert popup as
// the shell's notices use it, and the flag times window over the stored
// Sebring session's flag periods, toggled by "Flag Times", painted by its
// flags, edited and deleted under the model's lock, its columns reset and
// saved, its "Close" only while floating.
#include "tests/app/window/MainWindowFixture.h"

#include <QFontMetrics>
#include <QLabel>
#include <QTest>

#include <QClipboard>
#include <QPrinter>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <sstream>
#include <condition_variable>
#include <functional>
#include <fstream>
#include <thread>
#include <QTest>

#include "platform/db/DbQuery.h"
#include "platform/ui/DbGrid.h"
#include "platform/ui/GridPrint.h"
#include "tests/support/PdfText.h"
#include "windows/frame/host/WindowHost.h"
#include "windows/frame/host/services/AlertWindow.h"
#include "windows/live/AlertWindow.h"
#include "windows/live/FlagTimesWindow.h"
#include "windows/live/core/FlagLooks.h"
#include "tools/feed-sim/RaceGenerator.h"

namespace {

constexpr const char* kLiveTitle = "Korvane V&K Analysis Module (ORVA Vestral)";

class LiveWindowsTest : public TMainWindowTest {
 protected:
  void SetUp() override {
    TMainWindowTest::SetUp();
    ProgramWindowModules().clear();
  }
  void TearDown() override {
    CloseQuietly();
    TMainWindowTest::TearDown();
  }
  TfrmAlert& AlertWidget() {
    auto* L = dynamic_cast<TLayoutWidget*>(Main->Windows().Registry.Window("TfrmAlert"));
    EXPECT_NE(L, nullptr);
    return *static_cast<TfrmAlert*>(L->Widget());
  }
  TfrmFlagTimes& Flags() {
    auto* L = dynamic_cast<TLayoutWidget*>(Main->Windows().Registry.Window("TfrmFlagTimes"));
    EXPECT_NE(L, nullptr);
    return *static_cast<TfrmFlagTimes*>(L->Widget());
  }
  void StartWithStoredSebring() {
    Seed("");
    Start({"-offline"});
    ResetModel();
    LiveSession.TimeFactor = 1;
    ASSERT_TRUE(OpenSessionDatabase(PathOf("Sebring.abs"), true));
    DecodeFeedFile(std::string(KorvaneFeedsDir()) + "/2009_Sebring_ALMS_Session_4.txt");
  }
  static int64_t FlagRows() {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    DbQuery Q(SessionDatabase, "SELECT COUNT(*) AS N FROM FlagTimes");
    Q.Open();
    return Q.FieldByName("N").AsInt64();
  }
  static int LiveColumnOf(TDbGrid& G, const std::string& Field) {
    for (int C = 0; C < G.ColCount(); ++C)
      if (G.Columns()[static_cast<size_t>(C)].FieldName == Field) return C;
    return -1;
  }
  static void LiveClick(TAnalysisWindow& W, const char* Item) {
    QAction* A = W.Menus().Action(W.Menus().Find(Item));
    ASSERT_NE(A, nullptr) << Item;
    A->trigger();
  }
};

TEST_F(LiveWindowsTest, TheStartupNoticeShowsInTheAlertAndAHidingRestoresItsPlainLook) {
  Seed("");
  Start({"-offline"});
  IAlertWindow* A = Main->Alert();
  ASSERT_NE(A, nullptr);
  TfrmAlert& W = AlertWidget();
  EXPECT_TRUE(A->Visible());
  EXPECT_EQ(A->LabelText(), std::string(kLiveTitle) + " " + Main->VersionText);
  EXPECT_EQ(A->FontSize(), 12);
  EXPECT_EQ(A->TimerInterval(), 10000);
  EXPECT_TRUE(A->TimerActive());
  EXPECT_TRUE(A->PictureVisible());  // the first showing has its picture
  EXPECT_EQ(W.size(), QSize(640, 640));
  EXPECT_NEAR(W.windowOpacity(), 200.0 / 255.0, 0.01);
  EXPECT_TRUE(W.windowFlags() & Qt::FramelessWindowHint);
  EXPECT_TRUE(W.windowFlags() & Qt::WindowStaysOnTopHint);
  // Centred on the main window.
  EXPECT_LE((W.geometry().center() - Main->geometry().center()).manhattanLength(), 2);
  // A click hides it; the next showing has no picture and 36 points.
  QTest::mouseClick(W.txtAlert, Qt::LeftButton);
  EXPECT_FALSE(A->Visible());
  EXPECT_FALSE(A->TimerActive());
  A->SetText("Second");
  A->Show();
  EXPECT_FALSE(A->PictureVisible());
  EXPECT_EQ(A->FontSize(), 36);
  EXPECT_EQ(A->LabelText(), "Second");
  // Timer 0: it stays until clicked.
  EXPECT_EQ(A->TimerInterval(), 0);
  EXPECT_FALSE(A->TimerActive());
  EXPECT_TRUE(A->Visible());
  // Shown for 10 s: its timer's tick hides it, and the look is plain again.
  A->SetTimer(10000);
  A->SetFontSize(12);
  A->SetPictureVisible(true);
  A->Show();
  ASSERT_TRUE(A->TimerActive());
  ASSERT_TRUE(QMetaObject::invokeMethod(&W.Timer, "timeout", Qt::DirectConnection));
  EXPECT_FALSE(A->Visible());
  EXPECT_EQ(A->TimerInterval(), 0);
  EXPECT_FALSE(A->PictureVisible());
  EXPECT_EQ(A->FontSize(), 36);
  A->Show();
  // "Close All Popups" leaves it hidden.
  Action("mnuCloseAllPopups")->trigger();
  EXPECT_FALSE(A->Visible());
}

TEST_F(LiveWindowsTest, TheUpdateNoticeJoinsAVisibleAlertOnly) {
  Seed("");
  Start({"-offline"});
  IAlertWindow* A = Main->Alert();
  ASSERT_NE(A, nullptr);
  const std::string Before = A->LabelText();
  Main->ShowUpdateNotice("12/1/26", "2.0.0.1", "1.0.0.0");
  const std::string Line = "New Version Available. Updated 12/1/26 V2.0.0.1 vs Current Version V1.0.0.0.";
  EXPECT_EQ(A->LabelText(), Before + "\n" + Line);
  A->Hide();
  Main->ShowUpdateNotice("12/2/26", "2.0.0.2", "1.0.0.0");
  EXPECT_EQ(A->Text(), Before + "\n" + Line);
}

TEST_F(LiveWindowsTest, FlagTimesShowsTheStoredPeriodsInTheirFlagsColours) {
  StartWithStoredSebring();
  ASSERT_GT(FlagRows(), 0);
  QAction* Toggle = Action("mnuFlagTimes");
  ASSERT_NE(Toggle, nullptr);
  EXPECT_TRUE(Toggle->isEnabled());
  TfrmFlagTimes& W = Flags();
  EXPECT_FALSE(W.isVisible());
  Toggle->trigger();
  ASSERT_TRUE(W.isVisible());
  TDbGrid& G = *W.dbgResults;
  EXPECT_EQ(G.RowCount() - 1, FlagRows());
  const int Status = LiveColumnOf(G, "TrackStatus");
  const int TimeColumn = LiveColumnOf(G, "ElapsedTime");
  ASSERT_NE(Status, -1) << "the grid shows TrackStatus";
  ASSERT_NE(TimeColumn, -1) << "the grid shows ElapsedTime";
  int Painted = 0;
  for (int R = 1; R < G.RowCount(); ++R) {
    const std::string S = G.Cell(Status, R);
    const TCellLook Look = G.CellLook(TimeColumn, R);
    if (const std::optional<TColor> C = FlagColor(S)) {
      EXPECT_EQ(Look.Background, *C) << S;
      ++Painted;
    }
  }
  EXPECT_GT(Painted, 0);
  Toggle->trigger();
  EXPECT_FALSE(W.isVisible());
}

TEST_F(LiveWindowsTest, ATypedEditReachesTheDatabaseAndARefusedDeleteKeepsTheRow) {
  StartWithStoredSebring();
  TfrmFlagTimes& W = Flags();
  W.show();
  TDbGrid& G = *W.dbgResults;
  const int Comment = LiveColumnOf(G, "Comment");
  ASSERT_GE(Comment, 0);
  ASSERT_GT(G.RowCount(), 1);
  // Typed text is posted into the table (read back by a query of its own).
  ASSERT_TRUE(G.View()->model()->setData(G.View()->model()->index(1, Comment), QString("Debris T10"), Qt::EditRole));
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    DbQuery Q(SessionDatabase, "SELECT COUNT(*) AS N FROM FlagTimes WHERE Comment = :c");
    Q.SetParam("c", DbValue(std::string("Debris T10")));
    Q.Open();
    EXPECT_EQ(Q.FieldByName("N").AsInt64(), 1);
  }
  EXPECT_EQ(G.Cell(Comment, 1), "Debris T10");
  // A text a number field cannot take changes nothing.
  const int Laps = LiveColumnOf(G, "GreenLaps");
  const std::string Old = G.Cell(Laps, 1);
  EXPECT_FALSE(G.PostText(Laps, 1, "many"));
  EXPECT_EQ(G.Cell(Laps, 1), Old);
  // Ctrl+Del asks first: No keeps the row, Yes deletes it.
  const int64_t Rows = FlagRows();
  G.SetCurrent(Comment, 1);
  Prompts.Expect(TPromptAnswer::Button(TPromptResult::No));
  QTest::keyClick(G.View(), Qt::Key_Delete, Qt::ControlModifier);
  EXPECT_EQ(FlagRows(), Rows);
  Prompts.Expect(TPromptAnswer::Button(TPromptResult::Yes));
  QTest::keyClick(G.View(), Qt::Key_Delete, Qt::ControlModifier);
  EXPECT_EQ(FlagRows(), Rows - 1);
  EXPECT_EQ(G.RowCount() - 1, Rows - 1);
}

TEST_F(LiveWindowsTest, ResetColumnsHidesTheKeysAndSavesAndCloseHidesOnlyAFloatingWindow) {
  StartWithStoredSebring();
  TfrmFlagTimes& W = Flags();
  W.show();
  LiveClick(W, "mnuResetColumns");
  TDbGrid& G = *W.dbgResults;
  EXPECT_EQ(G.ColWidth(LiveColumnOf(G, "IDX")), 0);
  EXPECT_EQ(G.ColWidth(LiveColumnOf(G, "SessionCode")), 0);
  EXPECT_GT(G.ColWidth(LiveColumnOf(G, "Comment")), G.ColWidth(LiveColumnOf(G, "GreenLaps")));
  EXPECT_TRUE(IniFile(PathOf("korvane.ini")).SectionExists("frmFlagTimes"));
  EXPECT_TRUE(std::filesystem::exists(PathOf("FlagTimes.dbg")));
  // "Load Layout" takes the saved columns back; a damaged file leaves them.
  const std::vector<TDbGridColumn> Saved = G.Columns();
  G.DefaultColumns();
  ASSERT_GT(G.ColWidth(LiveColumnOf(G, "IDX")), 0);
  LiveClick(W, "mnuLoadLayout");
  EXPECT_EQ(G.Columns(), Saved);
  std::ofstream(PathOf("FlagTimes.dbg")) << "[Columns]\nCount=2\n[Column0]\nFieldName=NoSuchField\nWidth=5\n";
  LiveClick(W, "mnuLoadLayout");
  EXPECT_EQ(G.Columns(), Saved);
  // Two columns or fewer: no layout file.
  std::filesystem::remove(PathOf("FlagTimes.dbg"));
  G.SetColumns({G.Columns()[0], G.Columns()[1]});
  LiveClick(W, "mnuSavelayout");
  EXPECT_FALSE(std::filesystem::exists(PathOf("FlagTimes.dbg")));
  // "Close" docked does nothing; floating it hides.
  IniFile Ini;
  Ini.WriteBool("frmFlagTimes", "Docked", true);
  Ini.WriteString("frmFlagTimes", "DockSite", "pgMaster");
  W.TAnalysisWindow::LoadSettings(&Ini, "");
  ASSERT_TRUE(W.Docked());
  LiveClick(W, "mnuClose");
  EXPECT_TRUE(W.Docked());
  EXPECT_TRUE(W.isVisibleTo(W.parentWidget()));
  W.Undock();
  W.show();
  LiveClick(W, "mnuClose");
  EXPECT_FALSE(W.isVisible());
}

TEST_F(LiveWindowsTest, TheGridShowsAndEditsWhileTheProcessingThreadDecodes) {
  Seed("");
  Start({"-offline"});
  ResetModel();
  LiveSession.TimeFactor = 1;
  ASSERT_TRUE(OpenSessionDatabase(PathOf("Sebring.abs"), true));
  std::ifstream In(std::string(KorvaneFeedsDir()) + "/2009_Sebring_ALMS_Session_4.txt", std::ios::binary);
  std::vector<std::string> Lines;
  for (std::string L; std::getline(In, L);) Lines.push_back(L + "\n");
  ASSERT_GT(Lines.size(), 1000u);
  // The first half as the feed pump decoded it; the grid shows its periods.
  std::string First;
  for (size_t I = 0; I < Lines.size() / 2; ++I) First += Lines[I];
  DecodeFeedText(First);
  TfrmFlagTimes& W = Flags();
  W.show();
  TDbGrid& G = *W.dbgResults;
  ASSERT_GT(G.RowCount(), 1);
  const int Comment = LiveColumnOf(G, "Comment");
  // The rest decoded on another thread, a block of records at a time under
  // the model's lock, while the grid refreshes and posts its edit.
  std::atomic<bool> Done{false};
  std::thread Processing([&] {
    for (size_t I = Lines.size() / 2; I < Lines.size(); I += 200) {
      std::string Block;
      for (size_t J = I; J < std::min(Lines.size(), I + 200); ++J) Block += Lines[J];
      DecodeFeedText(Block);
    }
    Done = true;
  });
  int Posts = 0;
  do {
    W.FormShow();
    Posts += G.PostText(Comment, 1, "Checked " + std::to_string(Posts)) ? 1 : 0;
  } while (!Done);
  Processing.join();
  ASSERT_GT(Posts, 0);
  // The last edit is stored and the grid shows every period after a refresh.
  W.FormShow();
  EXPECT_EQ(G.RowCount() - 1, FlagRows());
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  DbQuery Q(SessionDatabase, "SELECT COUNT(*) AS N FROM FlagTimes WHERE Comment = :c");
  Q.SetParam("c", DbValue("Checked " + std::to_string(Posts - 1)));
  Q.Open();
  EXPECT_EQ(Q.FieldByName("N").AsInt64(), 1);
}

// Each export of the flag grid reads the periods under the model's lock: a
// processing thread that holds the lock while it decodes a block of records
// keeps the export waiting, and what the export writes holds every period
// the block stored.
TEST_F(LiveWindowsTest, TheExportsWaitForTheProcessingThreadAndHoldWhatItStored) {
  Seed("");
  Start({"-offline"});
  ResetModel();
  LiveSession.TimeFactor = 1;
  ASSERT_TRUE(OpenSessionDatabase(PathOf("Sebring.abs"), true));
  std::ifstream In(std::string(KorvaneFeedsDir()) + "/2009_Sebring_ALMS_Session_4.txt", std::ios::binary);
  std::vector<std::string> Lines;
  for (std::string L; std::getline(In, L);) Lines.push_back(L + "\n");
  ASSERT_GT(Lines.size(), 1000u);
  std::string First;
  for (size_t I = 0; I < Lines.size() / 4; ++I) First += Lines[I];
  DecodeFeedText(First);
  TfrmFlagTimes& W = Flags();
  W.show();
  QPrinter& Printer = CurrentPrinter();
  Printer.setOutputFormat(QPrinter::PdfFormat);
  Printer.setOutputFileName(QString::fromStdString(PathOf("flags.pdf")));
  struct TCase {
    const char* Item;
    TPromptAnswer Answer;
  };
  const TCase Cases[] = {
      {"mnuSaveCSV", TPromptAnswer::SaveFile(PathOf("flags.csv"))},
      {"mnuCopyToClipboard", TPromptAnswer::For(TPromptKind::Message)},
      {"mnuPrint", TPromptAnswer::Print()},
  };
  size_t Next = Lines.size() / 4;
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Item);
    const bool Asks = C.Answer.Kind != TPromptKind::Message;
    if (Asks) Prompts.Expect(C.Answer);
    std::string Block;
    for (size_t J = Next; J < std::min(Lines.size(), Next + Lines.size() / 4); ++J) Block += Lines[J];
    Next += Lines.size() / 4;
    std::mutex M;
    std::condition_variable Cv;
    bool Holding = false, Exported = false, ExportedWhileHeld = false;
    std::thread Processing([&] {
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      DecodeFeedText(Block);
      std::unique_lock<std::mutex> L(M);
      Holding = true;
      Cv.notify_all();
      // The lock is held until the export is done, or for a while when the
      // export waits for it.
      Cv.wait_for(L, std::chrono::milliseconds(300), [&] { return Exported; });
      ExportedWhileHeld = Exported;
    });
    {
      std::unique_lock<std::mutex> L(M);
      Cv.wait(L, [&] { return Holding; });
    }
    LiveClick(W, C.Item);
    {
      std::lock_guard<std::mutex> L(M);
      Exported = true;
    }
    Cv.notify_all();
    Processing.join();
    EXPECT_FALSE(ExportedWhileHeld);
    EXPECT_TRUE(Prompts.AllAnswered());
    // A line per period stored until then, the title line besides.
    if (std::string(C.Item) == "mnuSaveCSV") {
      std::ifstream Csv(PathOf("flags.csv"));
      int CsvLines = 0;
      for (std::string L; std::getline(Csv, L);) ++CsvLines;
      EXPECT_EQ(CsvLines - 1, FlagRows());
    } else if (std::string(C.Item) == "mnuCopyToClipboard") {
      const QStringList Copied = QApplication::clipboard()->text().split("\r\n", Qt::SkipEmptyParts);
      EXPECT_EQ(Copied.size() - 1, FlagRows());
    }
  }
  EXPECT_GT(std::filesystem::file_size(PathOf("flags.pdf")), 1000u);
}

// The grid follows the race: a yellow period that begins while the window
// is shown has its row at the next display cycle, without a Refresh, and so
// has the green period after it.
TEST_F(LiveWindowsTest, ANewFlagPeriodShowsAtTheNextDisplayCycle) {
  Seed("");
  Start({"-offline"});
  ResetModel();
  ASSERT_TRUE(OpenSessionDatabase(PathOf("Race.abs"), true));
  TRaceGenerator Race(TRaceOptions{});
  const auto Feed = [&](const std::function<bool()>& Until) {
    while (!Race.Finished()) {
      {
        std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
        for (const std::string& L : Race.NextSecond()) FeedBuffer += L + "\r\n";
      }
      Main->Core().ProcessInString();
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      if (Until()) return true;
    }
    return false;
  };
  ASSERT_TRUE(Feed([] { return LiveSession.TrackStatus.starts_with("G"); }));
  TfrmFlagTimes& W = Flags();
  W.show();
  TDbGrid& G = *W.dbgResults;
  const int Status = LiveColumnOf(G, "TrackStatus");
  ASSERT_GE(Status, 0);
  const int64_t Before = FlagRows();
  ASSERT_EQ(G.RowCount() - 1, Before);
  for (const char* Flag : {"Y", "G"}) {
    SCOPED_TRACE(Flag);
    const std::string Want = Flag;
    ASSERT_TRUE(Feed([&] { return LiveSession.TrackStatus.starts_with(Want); }));
    // Shown as it was until the cycle runs.
    EXPECT_LT(G.RowCount() - 1, FlagRows());
    ASSERT_TRUE(Main->UpdateDisplays());
    ASSERT_EQ(G.RowCount() - 1, FlagRows());
    EXPECT_TRUE(G.Cell(Status, G.RowCount() - 1).starts_with(Want)) << G.Cell(Status, G.RowCount() - 1);
  }
  EXPECT_EQ(FlagRows(), Before + 2);
}

TEST_F(LiveWindowsTest, HideColumnHidesTheColumnOfTheLastRightPressOnly) {
  StartWithStoredSebring();
  TfrmFlagTimes& W = Flags();
  W.show();
  TDbGrid& G = *W.dbgResults;
  QAction* Hide = W.Menus().Action(W.Menus().Find("mnuHideColumn"));
  ASSERT_NE(Hide, nullptr);
  EXPECT_FALSE(Hide->isEnabled());
  const int Leader = LiveColumnOf(G, "Leader");
  const QRect Cell = G.CellRect(Leader, 1);
  ASSERT_FALSE(Cell.isEmpty());
  // A left press leaves it disabled; a right press over a column enables it.
  QTest::mousePress(G.Viewport(), Qt::LeftButton, {}, Cell.center());
  QTest::mouseRelease(G.Viewport(), Qt::LeftButton, {}, Cell.center());
  EXPECT_FALSE(Hide->isEnabled());
  QTest::mousePress(G.Viewport(), Qt::RightButton, {}, Cell.center());
  QTest::mouseRelease(G.Viewport(), Qt::RightButton, {}, Cell.center());
  ASSERT_TRUE(Hide->isEnabled());
  const int Before = G.ColWidth(Leader + 1);
  Hide->trigger();
  EXPECT_EQ(G.ColWidth(Leader), 0);
  EXPECT_EQ(G.ColWidth(Leader + 1), Before);
}

TEST_F(LiveWindowsTest, ALayoutTemplateKeepsTheFlagWindowsDockSiteAndFont) {
  Seed("");
  Start({"-offline"});
  TfrmFlagTimes& W = Flags();
  const std::string Template = PathOf("Race.ini");
  IniFile Dock;
  Dock.WriteBool("frmFlagTimes", "Docked", true);
  Dock.WriteString("frmFlagTimes", "DockSite", "pgMaster");
  Dock.WriteString("frmFlagTimes", "Font", "DejaVu Serif");
  Dock.WriteInteger("frmFlagTimes", "FontSize", 11);
  W.TAnalysisWindow::LoadSettings(&Dock, "");
  ASSERT_TRUE(W.Docked());
  EXPECT_EQ(W.dbgResults->font().family(), "DejaVu Serif");
  Prompts.Expect(TPromptAnswer::SaveFile(Template));
  Action("mnuSaveTemplate")->trigger();
  const IniFile Saved(Template);
  EXPECT_TRUE(Saved.ReadBool("frmFlagTimes", "Docked", false));
  EXPECT_EQ(Saved.ReadString("frmFlagTimes", "DockSite", ""), "pgMaster");
  EXPECT_EQ(Saved.ReadInteger("frmFlagTimes", "FontSize", 0), 11);
  // Floated and hidden, the template docks it again.
  W.Undock();
  W.hide();
  W.setFont(QFont("DejaVu Sans", 8));
  Prompts.Expect(TPromptAnswer::OpenFile(Template));
  Action("mnuLoadTemplate")->trigger();
  EXPECT_TRUE(W.Docked());
  EXPECT_EQ(W.font().pointSize(), 11);
}

TEST_F(LiveWindowsTest, WithoutASessionDatabaseTheGridIsEmpty) {
  Seed("");
  Start({"-offline"});
  CloseSessionDatabase();
  TfrmFlagTimes& W = Flags();
  W.show();
  EXPECT_EQ(W.dbgResults->RowCount(), 1);
  LiveClick(W, "mnuRefresh");
  EXPECT_EQ(W.dbgResults->RowCount(), 1);
}

}  // namespace

namespace {

// The time of day "hh:nn:ss" at the start of a text's time part (after a
// date, when it has one).
std::string ClockOf(const std::string& Text) {
  const size_t Colon = Text.find(':');
  if (Colon == std::string::npos || Colon < 1) return std::string();
  size_t From = Colon - 1;
  if (From > 0 && std::isdigit(static_cast<unsigned char>(Text[From - 1]))) --From;
  std::string Clock = Text.substr(From, 8);
  if (Clock.size() == 7 || Clock[1] == ':') Clock = "0" + Text.substr(From, 7);
  return Clock;
}

// The generated race's flag periods, played through the program's drain:
// the grid, its CSV file, its clipboard copy and its printout give each
// period the time of day the race showed its flag (the green at 14:00:10,
// the yellow and the green after it, the checkered flag).
TEST_F(LiveWindowsTest, EveryExportOfFlagTimesWritesTheTimeOfDayTheGridShows) {
  Seed("");
  Start({"-offline"});
  ResetModel();
  ASSERT_TRUE(OpenSessionDatabase(PathOf("Race.abs"), true));
  TRaceOptions O;
  O.Laps = 6;
  O.Cars = 6;
  TRaceGenerator Race(O);
  // The time of day of each flag change the race sent.
  std::vector<std::string> Changes;
  std::string Flag;
  while (!Race.Finished()) {
    {
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      for (const std::string& L : Race.NextSecond()) {
        FeedBuffer += L + "\r\n";
        if (L.rfind("$F,", 0) != 0) continue;
        // "$F", laps to go, "time to go", "time of day", "elapsed", "flag".
        std::vector<std::string> F;
        std::stringstream S(L);
        for (std::string C; std::getline(S, C, ',');) F.push_back(C);
        const std::string Now = F[5].substr(1, 1);
        if (Now != Flag && Now != " ") Changes.push_back(F[3].substr(1, 8));
        Flag = Now;
      }
    }
    Main->Core().ProcessInString();
  }
  ASSERT_EQ(Changes.size(), 4u);
  EXPECT_EQ(Changes[0], "14:00:10");
  TfrmFlagTimes& W = Flags();
  W.show();
  ASSERT_TRUE(Main->UpdateDisplays());
  TDbGrid& G = *W.dbgResults;
  const int Tod = LiveColumnOf(G, "TOD");
  ASSERT_GE(Tod, 0);
  std::vector<std::string> Shown;
  for (int R = 1; R < G.RowCount(); ++R) Shown.push_back(ClockOf(G.Cell(Tod, R)));
  EXPECT_EQ(Shown, Changes) << "the grid";

  // Save CSV: the TOD column of the file.
  Prompts.Expect(TPromptAnswer::SaveFile(PathOf("flags.csv")));
  LiveClick(W, "mnuSaveCSV");
  std::ifstream Csv(PathOf("flags.csv"));
  std::vector<std::vector<std::string>> Lines;
  for (std::string L; std::getline(Csv, L);) {
    std::vector<std::string>& F = Lines.emplace_back();
    std::stringstream S(L);
    for (std::string C; std::getline(S, C, ',');) F.push_back(C);
  }
  ASSERT_EQ(Lines.size(), Changes.size() + 1);
  const auto At = std::find(Lines[0].begin(), Lines[0].end(), "TOD");
  ASSERT_NE(At, Lines[0].end());
  const size_t CsvTod = static_cast<size_t>(At - Lines[0].begin());
  for (size_t R = 1; R < Lines.size(); ++R) {
    EXPECT_EQ(Lines[R][CsvTod].substr(0, 8), Changes[R - 1]) << "CSV row " << R;
    EXPECT_EQ(Lines[R][CsvTod].size(), 12u) << Lines[R][CsvTod];
  }

  // A new user's columns hold what they show, titles and the flag's names
  // too ("Checkered").
  const QFontMetrics M(G.font());
  bool Checkered = false;
  for (int C = 0; C < G.ColCount(); ++C) {
    if (G.ColWidth(C) <= 0) continue;
    for (int R = 0; R < G.RowCount(); ++R) {
      const TCellLook Look = G.CellLook(C, R);
      Checkered = Checkered || Look.Text == "Checkered";
      EXPECT_LE(M.horizontalAdvance(QString::fromStdString(Look.Text)) + 2 * std::max(Look.Indent, 2), G.ColWidth(C))
          << "\"" << Look.Text << "\" in column " << C;
    }
  }
  EXPECT_TRUE(Checkered) << "the finish's flag";

  // Print: the titles stand apart on the page.
  if (HavePdfTools()) {
    QPrinter& Printer = CurrentPrinter();
    Printer.setOutputFormat(QPrinter::PdfFormat);
    Printer.setOutputFileName(QString::fromStdString(PathOf("flags.pdf")));
    Prompts.Expect(TPromptAnswer::Print());
    LiveClick(W, "mnuPrint");
    const std::string Page = PdfText(PathOf("flags.pdf"));
    for (const char* Title : {"NumYellows", "LeadChanges", "AverageSpeed", "Duration"})
      EXPECT_NE(Page.find(std::string(" ") + Title), std::string::npos) << Title << " in\n" << Page;
    EXPECT_EQ(Page.find("NumYellowsLeadChanges"), std::string::npos) << Page;
  }

  // Copy To Clipboard.
  LiveClick(W, "mnuCopyToClipboard");
  const QStringList Copied = QApplication::clipboard()->text().split("\r\n", Qt::SkipEmptyParts);
  ASSERT_EQ(static_cast<size_t>(Copied.size()), Changes.size() + 1);
  const int CopyTod = static_cast<int>(Copied[0].split('\t').indexOf("TOD"));
  ASSERT_GE(CopyTod, 0);
  for (size_t R = 1; R < static_cast<size_t>(Copied.size()); ++R)
    EXPECT_EQ(ClockOf(Copied[static_cast<int>(R)].split('\t')[CopyTod].toStdString()), Changes[R - 1]) << "copy row " << R;
}

}  // namespace
