// The spreadsheet link window in the real main window, offscreen, over a
// real headless Calc on a pipe of its own (a profile in a temporary folder),
// fed a generated race through the program's own drain: Calc killed at the
// team car's tenth lap, Calc stopped while a lap is due (both with the four
// summary cells on), the user's Load after a kill, a read-only workbook and
// the fast lap ranking straight after a race. Skipped where the Calc module
// is not built.
#include "tests/app/window/MainWindowFixture.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "engine/input/MainCore.h"
#include "feeds/record/RecordDecoder.h"
#include "model/FeedBuffer.h"
#include "model/LiveCars.h"
#include "model/ModelView.h"
#include "model/RefreshFlags.h"
#include "platform/sheet/CalcLoader.h"
#include "platform/zip/ZipArchive.h"
#include "tools/feed-sim/RaceGenerator.h"
#include "tests/support/RecordedFeed.h"
#include "tests/support/StoppedGroup.h"
#include "tests/support/TestPaths.h"
#include "windows/frame/host/LayoutWidget.h"
#include "windows/frame/host/WindowHost.h"
#include "windows/spreadsheet/ExcelInterfaceWindow.h"
#include "windows/spreadsheet/core/ReportSheets.h"
#include "windows/spreadsheet/core/SpreadsheetLink.h"

namespace {

namespace fs = std::filesystem;

// The sheet as its file on disk holds it (the workbook's content part).
std::string StoredContent(const std::string& Path) {
  TZipReader Zip;
  std::string Bytes;
  if (!Zip.Open(Path) || !Zip.Read("content.xml", Bytes)) return {};
  return Bytes;
}

class SpreadsheetCalcWindowTest : public TMainWindowTest {
 protected:
  void SetUp() override {
#ifndef KORVANE_HAVE_CALC
    GTEST_SKIP() << "the Calc module is not built";
#endif
    TMainWindowTest::SetUp();
    Made = true;
    ProgramWindowModules().clear();
    SetCalcModuleFolder(KorvaneProgramFolder());
    Tag = "korvane-calc-window-" + std::to_string(getpid());
    Folder = fs::temp_directory_path() / Tag;
    fs::create_directories(Folder);
    Profile = (Folder / "profile").string();
    std::string Why;
    if (!CalcAvailable(Options(), Why)) GTEST_SKIP() << Why;
    // The workbook, converted by Calc from a text file.
    std::ofstream(Folder / "laps.csv") << "x\n";
    const std::string Command = "soffice -env:UserInstallation=file://" + Profile +
                                " --headless --norestore --convert-to ods --outdir " + Folder.string() + " " +
                                (Folder / "laps.csv").string() + " >/dev/null 2>&1 </dev/null";
    ASSERT_EQ(std::system(Command.c_str()), 0);
    Book = (Folder / "laps.ods").string();
    ASSERT_TRUE(fs::exists(Book));
    SetSpreadsheetMaker(
        [this](const TCalcOptions&, std::string& W) { return MakeCalcSpreadsheet(Options(), W); },
        [this](const TCalcOptions&, std::string& W) { return CalcAvailable(Options(), W); });
  }
  void TearDown() override {
    if (!Made) return;
    if (Immutable) std::system(("chattr -i " + Book + " 2>/dev/null").c_str());
    CloseQuietly();
    TMainWindowTest::TearDown();
    SetSpreadsheetMaker(nullptr, nullptr);
    for (int32_t G : Groups) {
      kill(-G, SIGKILL);
      int Status = 0;
      waitpid(G, &Status, WNOHANG);
    }
    std::error_code E;
    fs::remove_all(Folder, E);
    fs::remove(fs::path("/tmp") / ("OSL_PIPE_" + std::to_string(getuid()) + "_" + Tag), E);
  }
  TCalcOptions Options() {
    TCalcOptions O;
    O.Connection = "pipe,name=" + Tag;
    O.StartArguments = {"-env:UserInstallation=file://" + Profile};
    O.Headless = Headless;
    O.StartLimitMs = 90000;
    O.CallLimitMs = CallLimitMs;
    O.Started = [this](int32_t G) { Groups.push_back(G); };
    return O;
  }
  TfrmExcelInterface& Link() {
    auto* L = dynamic_cast<TLayoutWidget*>(Main->Windows().Registry.Window("TfrmExcelInterface"));
    EXPECT_NE(L, nullptr);
    return *static_cast<TfrmExcelInterface*>(L->Widget());
  }
  std::string Shown(TfrmExcelInterface& W, int32_t Row, int32_t Column) {
    return W.LiveWorkbook->Sheet(1)->ShownText(Row, Column);
  }

  // A second of the race through the feed buffer and the program's drain,
  // the status tick before it, the live timer's tick after it (Feed); a
  // tick's work on the link's thread is let end before the race goes on
  // (Second).
  void Feed(TfrmExcelInterface& W) {
    Main->Core().StatusTimer();
    Drain();
    W.LiveUpdateCheck();
  }
  void Second(TfrmExcelInterface& W) {
    Feed(W);
    ASSERT_TRUE(W.WaitForLink(180000));
  }
  void Drain() {
    {
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      for (const std::string& L : Race->NextSecond()) FeedBuffer += L + "\r\n";
    }
    Main->Core().ProcessInString();
  }
  int32_t LapsOf(const std::string& Number) {
    TModelReadGuard G;
    const TCompetitorInfo* C = G.View().LiveCar(G.View().FindLiveCar(Number));
    return C ? C->Laps : 0;
  }
  // The link window over the workbook, every live field on its first
  // sheet, "Enabled" switched on once the team car has OnAtLap laps.
  // A race of Laps laps and Cars cars, its first car the team car.
  TfrmExcelInterface& Ready(int Laps, int Cars, int32_t OnAtLap = 0, bool Enable = true) {
    TRaceOptions O;
    O.Laps = Laps;
    O.Cars = Cars;
    Race = std::make_unique<TRaceGenerator>(O);
    Seed("");
    Start({"-offline"});
    Drain();
    Number = Race->Cars()[0].Number;
    Main->Host().SetTeamCars(Number);
    Action("mnuExcelExport")->trigger();
    TfrmExcelInterface& W = Link();
    W.Edit("edtLiveWorkbook")->setText(QString::fromStdString(Book));
    W.Button("btnLoadLiveWorkbook")->click();
    // Calc starts on the link's thread; the window takes the workbook when
    // it answers.
    EXPECT_TRUE(W.WaitForLink(180000));
    EXPECT_TRUE(W.LiveWorkbook) << W.windowTitle().toStdString();
    const QString SheetName = W.Box("cbxLapTimeSheet")->itemText(0);
    for (const TLiveFieldControls& F : LiveFieldControls()) W.Box(F.Sheet)->setEditText(SheetName);
    while (!Race->Finished() && LapsOf(Number) < OnAtLap) {
      Main->Core().StatusTimer();
      Drain();
    }
    if (!Enable) return W;
    W.Check("ckLiveUpdate")->click();
    EXPECT_TRUE(W.WaitForLink(180000));
    return W;
  }
  // The four summary cells on, in column AF of the lap sheet: team average
  // AF1, team laps AF2, leader's average AF3, leader's laps AF4.
  void TickSummaryCells(TfrmExcelInterface& W) {
    const QString SheetName = W.Box("cbxLapTimeSheet")->itemText(0);
    const char* const Names[][3] = {{"ckTeamAverage", "edtTeamAverage", "cbxTeamAverage"},
                                    {"ckTeamLaps", "edtTeamLaps", "cbxTeamLaps"},
                                    {"ckP1Average", "edtP1Average", "cbxP1Average"},
                                    {"ckP1Laps", "edtP1Laps", "cbxP1Laps"}};
    int Row = 1;
    for (const auto& N : Names) {
      W.Check(N[0])->setChecked(true);
      W.Edit(N[1])->setText(QString("AF%1").arg(Row++));
      W.Box(N[2])->setEditText(SheetName);
    }
  }
  // The program's end stores the workbook and ends its Calc without a lock
  // left; the file, as a new Calc opens it, holds the titles, every lap up
  // to Written and the summary cells (the team's laps: Written).
  void ExpectStoredFile(TfrmExcelInterface& W, int32_t Written, bool Summary) {
    const int32_t Last = Groups.back();
    W.ReleaseSheet();
    EXPECT_NE(kill(-Last, 0), 0);
    EXPECT_FALSE(fs::exists(LockFile()));
    W.Button("btnLoadLiveWorkbook")->click();
    ASSERT_TRUE(W.WaitForLink(180000));
    ASSERT_TRUE(W.LiveWorkbook) << W.windowTitle().toStdString();
    EXPECT_EQ(Shown(W, 1, 1), "LAP");
    EXPECT_EQ(Shown(W, 1, 3), "Time");
    for (int32_t Lap = 1; Lap <= Written; ++Lap) {
      EXPECT_EQ(Shown(W, Lap + 1, 1), std::to_string(Lap)) << Lap;
      EXPECT_FALSE(Shown(W, Lap + 1, 3).empty()) << Lap;
    }
    EXPECT_EQ(Shown(W, Written + 2, 1), "");
    if (!Summary) return;
    EXPECT_EQ(Shown(W, 2, 32), std::to_string(Written));
    for (int32_t Row : {1, 3, 4}) EXPECT_FALSE(Shown(W, Row, 32).empty()) << "AF" << Row;
  }
  // Calc killed: its process group ends.
  void KillCalc() {
    const int32_t Killed = Groups.back();
    kill(-Killed, SIGKILL);
    int Status = 0;
    waitpid(Killed, &Status, 0);
  }
  std::string LockFile() const { return (Folder / ".~lock.laps.ods#").string(); }

  std::unique_ptr<TRaceGenerator> Race;
  std::string Number;
  int32_t CallLimitMs = 20000;
  TCalcOptions::THeadless Headless = TCalcOptions::THeadless::Yes;
  bool Made = false;
  bool Immutable = false;
  std::string Tag, Profile, Book;
  fs::path Folder;
  std::vector<int32_t> Groups;
};

// A race with Calc killed at the team car's tenth lap, the four summary
// cells on: the workbook on disk already held the laps written, the next
// tick starts another Calc, which opens it again and goes on, a lap-time row
// goes on too, and the end of the link stores every lap, the titles and the
// summary cells and leaves no lock file.
TEST_F(SpreadsheetCalcWindowTest, KilledAtLapTenTheStoredWorkbookHoldsEveryLapAndTheTitles) {
  TfrmExcelInterface& W = Ready(15, 6, 3);
  TickSummaryCells(W);
  // A lap-time row for the same car in columns Z and AA.
  ASSERT_TRUE(W.AddCarToList(Number));
  const auto& Row = W.LapTimeRows()[0];
  Row.Enabled->setChecked(true);
  Row.Sheet->setEditText(W.Box("cbxLapTimeSheet")->itemText(0));
  Row.Cells[0]->setText("Z1");
  Row.Cells[1]->setText("AA1");
  for (size_t K = 2; K < Row.Cells.size(); ++K) Row.Cells[K]->clear();

  // Switched on at lap 3, the sheet holds every lap the car has done, lap by
  // lap, read back from Calc after each cycle.
  while (!Race->Finished() && W.LastLapUpdated < 10) {
    Second(W);
    const int32_t Done = LapsOf(Number);
    if (Done < 3) continue;
    EXPECT_GE(W.LastLapUpdated, Done - 1) << Done;
    for (int32_t Lap = 1; Lap <= W.LastLapUpdated; ++Lap)
      ASSERT_EQ(Shown(W, Lap + 1, 1), std::to_string(Lap)) << Lap << " of " << W.LastLapUpdated;
  }
  ASSERT_EQ(W.LastLapUpdated, 10) << W.windowTitle().toStdString();
  // Each cycle that wrote stored the workbook: lap 10's time is on disk.
  const std::string Lap10 = W.LiveWorkbook->Sheet(1)->ShownText(11, 3);
  ASSERT_FALSE(Lap10.empty());
  EXPECT_NE(StoredContent(Book).find(">" + Lap10 + "<"), std::string::npos) << Lap10;
  const int32_t Killed = Groups.back();
  KillCalc();
  // Three laps with the team part alone (the summary cells first in each
  // tick): another Calc is started and the file opened again, with every
  // lap; then the lap-time row goes on too.
  Row.Enabled->setChecked(false);
  const int32_t AtKill = LapsOf(Number);
  while (!Race->Finished() && LapsOf(Number) < AtKill + 3) Second(W);
  EXPECT_NE(Groups.back(), Killed);
  EXPECT_GE(W.LastLapUpdated, AtKill + 2) << W.windowTitle().toStdString();
  for (int32_t Lap = 1; Lap <= W.LastLapUpdated; ++Lap) EXPECT_EQ(Shown(W, Lap + 1, 1), std::to_string(Lap)) << Lap;
  Row.Enabled->setChecked(true);

  while (!Race->Finished()) Second(W);
  const int32_t Laps = LapsOf(Number);
  ASSERT_GE(Laps, 15);
  EXPECT_NE(Groups.back(), Killed);
  // Never a caption naming a lap the sheet does not hold.
  EXPECT_EQ(W.windowTitle().toStdString().rfind("Update took ", 0), 0u) << W.windowTitle().toStdString();
  const int32_t Written = W.LastLapUpdated;
  EXPECT_GE(Written, Laps - 1);
  EXPECT_NE(W.windowTitle().toStdString().find(" Lap " + std::to_string(Written)), std::string::npos);

  // The program's end: the workbook stored, that Calc ended, no lock left;
  // the file holds every lap, the titles and the summary cells, and the
  // lap-time row's laps.
  ExpectStoredFile(W, Written, true);
  for (int32_t Lap = 1; Lap <= Written; ++Lap) EXPECT_EQ(Shown(W, Lap + 1, 27), std::to_string(Lap)) << Lap;
}

// Calc stopped (SIGSTOP) while a lap is due: the tick hands the cycle to the
// link's thread and returns, the window goes on while Calc answers nothing,
// the link says it lost Calc; once Calc goes on (SIGCONT) the next lap's
// cycle reaches the same Calc again, with its workbook, and writes the laps
// still missing.
TEST_F(SpreadsheetCalcWindowTest, AStoppedCalcNeverHoldsTheWindowAndTheLinkGoesOnAfterIt) {
  // The program's own limit: the watchdog drops a call held 10 s.
  CallLimitMs = 10000;
  TfrmExcelInterface& W = Ready(6, 4);
  TickSummaryCells(W);
  while (!Race->Finished() && W.LastLapUpdated < 1) Second(W);
  ASSERT_EQ(W.LastLapUpdated, 1);
  const int32_t Stopped = Groups.back();
  kill(-Stopped, SIGSTOP);
  ASSERT_TRUE(WaitGroupStopped(Stopped));
  // The next lap while Calc is stopped.
  bool Held = false;
  while (!Race->Finished() && !Held) {
    Feed(W);
    Held = W.LinkBusy();
  }
  ASSERT_TRUE(Held);
  // The window's own events still run meanwhile.
  bool Ran = false;
  QTimer::singleShot(0, &W, [&] { Ran = true; });
  QCoreApplication::processEvents();
  EXPECT_TRUE(Ran);
  EXPECT_TRUE(W.LinkBusy());
  // The watchdog's limit drops the connection: the link says so.
  Prompts.Clear();
  ASSERT_TRUE(W.WaitForLink(120000));
  EXPECT_EQ(W.LastLapUpdated, 1);
  const std::string Said = W.windowTitle().toStdString();
  EXPECT_TRUE(Said.find(kLinkInteractive) != std::string::npos || Said.find("Could not update") != std::string::npos ||
              !Prompts.Messages().empty())
      << Said;
  kill(-Stopped, SIGCONT);
  const int32_t Before = LapsOf(Number);
  while (!Race->Finished() && LapsOf(Number) <= Before + 1) Second(W);
  // The same Calc, its workbook still open: every lap since lap 1.
  EXPECT_EQ(Groups.back(), Stopped);
  EXPECT_GE(W.LastLapUpdated, Before);
  for (int32_t Lap = 1; Lap <= W.LastLapUpdated; ++Lap) EXPECT_EQ(Shown(W, Lap + 1, 1), std::to_string(Lap)) << Lap;
  while (!Race->Finished()) Second(W);
  EXPECT_EQ(W.windowTitle().toStdString().rfind("Update took ", 0), 0u) << W.windowTitle().toStdString();
  ExpectStoredFile(W, W.LastLapUpdated, true);
}

// Calc killed, and the user presses the live Load before the next lap: the
// file it opens again was stored before the last laps (here the copy the
// test kept at lap 3), so the laps after it are written again under their
// titles, and the caption never names a lap the sheet lacks.
TEST_F(SpreadsheetCalcWindowTest, AUsersLoadAfterAKillWritesAgainTheLapsTheFileLacks) {
  TfrmExcelInterface& W = Ready(12, 5, 1);
  TickSummaryCells(W);
  while (!Race->Finished() && W.LastLapUpdated < 3) Second(W);
  ASSERT_EQ(W.LastLapUpdated, 3);
  const fs::path Kept = Folder / "kept.ods";
  fs::copy_file(Book, Kept);
  while (!Race->Finished() && W.LastLapUpdated < 7) Second(W);
  ASSERT_EQ(W.LastLapUpdated, 7);
  KillCalc();
  fs::copy_file(Kept, Book, fs::copy_options::overwrite_existing);
  W.Button("btnLoadLiveWorkbook")->click();
  ASSERT_TRUE(W.WaitForLink(180000));
  ASSERT_TRUE(W.LiveWorkbook) << W.windowTitle().toStdString();
  EXPECT_EQ(W.LastLapUpdated, 3);
  while (!Race->Finished()) Second(W);
  const int32_t Written = W.LastLapUpdated;
  EXPECT_GE(Written, LapsOf(Number) - 1);
  EXPECT_NE(W.windowTitle().toStdString().find(" Lap " + std::to_string(Written)), std::string::npos)
      << W.windowTitle().toStdString();
  for (int32_t Lap = 1; Lap <= Written; ++Lap) EXPECT_EQ(Shown(W, Lap + 1, 1), std::to_string(Lap)) << Lap;
  ExpectStoredFile(W, Written, true);
}

// A workbook that refuses to be written (read-only for the user; for root,
// an immutable file): Calc opens it read-only and takes the cells, but
// "Update All Laps" says that nothing is stored and why, and so does the
// program's end.
TEST_F(SpreadsheetCalcWindowTest, AReadOnlyWorkbookSaysItsLapsAreNotStored) {
  fs::permissions(Book, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  if (getuid() == 0) Immutable = std::system(("chattr +i " + Book + " 2>/dev/null").c_str()) == 0;
  if (std::ofstream(Book, std::ios::app)) GTEST_SKIP() << "no way to make a file refuse writes here";
  const std::string Before = StoredContent(Book);
  TfrmExcelInterface& W = Ready(4, 3, 2, false);
  ASSERT_TRUE(W.LiveWorkbook) << W.windowTitle().toStdString();
  W.Button("btnUpdateAllLaps")->click();
  ASSERT_TRUE(W.WaitForLink(180000));
  const std::string Caption = W.windowTitle().toStdString();
  EXPECT_EQ(Caption.rfind(kLinkNotStored, 0), 0u) << Caption;
  EXPECT_NE(Caption.find("laps.ods is read-only"), std::string::npos) << Caption;
  Prompts.Clear();
  W.ReleaseSheet();
  ASSERT_FALSE(Prompts.Messages().empty());
  EXPECT_NE(Prompts.Messages().back().find("laps.ods is read-only"), std::string::npos) << Prompts.Messages().back();
  EXPECT_EQ(StoredContent(Book), Before);
}

// The fast lap ranking exported right after a recorded race is decoded, no
// other window run and no refresh before it: the cars in the order of their
// best laps, each once, and the report stored with its workbook when it
// ends.
TEST_F(SpreadsheetCalcWindowTest, AFastLapExportAfterARaceRanksEveryCarByItsBestLap) {
  Seed("");
  Start({"-offline"});
  DecodeRecordedFeed(KorvaneFeedsDir(), "2009_Sebring_ALMS_Session_4.txt");
  Action("mnuExcelExport")->trigger();
  TfrmExcelInterface& W = Link();
  // Each car's best lap as the model holds it, fastest first (equal times in
  // list order, cars without one last).
  std::vector<std::pair<int64_t, std::string>> Best;
  {
    TModelReadGuard G;
    for (const TCompetitorInfo& C : G.View().LiveCompetitors())
      Best.emplace_back(C.BestLap.LapTime > 0 ? C.BestLap.LapTime : INT64_MAX, C.Number);
  }
  std::stable_sort(Best.begin(), Best.end(), [](const auto& A, const auto& B) { return A.first < B.first; });
  ASSERT_GT(Best.size(), 10u);
  W.Edit("edtReportWorkbook")->setText(QString::fromStdString(Book));
  W.Button("btnLoadReportWorkbook")->click();
  ASSERT_TRUE(W.WaitForLink(180000));
  ASSERT_TRUE(W.ReportWorkbook) << W.windowTitle().toStdString();
  W.Box("cbxFastLapSheet")->setEditText(W.Box("cbxTrackMapSheet")->itemText(0));
  W.Edit("edtFastLapCell")->setText("A1");
  W.Button("btnExportFastLap")->click();
  ASSERT_TRUE(W.WaitForLink(180000));
  EXPECT_EQ(W.windowTitle().toStdString(), kFastLapComplete);
  auto Sheet = W.ReportWorkbook->Sheet(1);
  EXPECT_EQ(Sheet->ShownText(1, 4), "FLap");
  for (size_t I = 0; I < Best.size(); ++I) {
    const int32_t Row = int32_t(I) + 2;
    EXPECT_EQ(Sheet->ShownText(Row, 1), std::to_string(I + 1)) << Row;
    EXPECT_EQ(Sheet->ShownText(Row, 2), Best[I].second) << Row;
  }
  EXPECT_EQ(Sheet->ShownText(int32_t(Best.size()) + 2, 1), "");
  // The headless Calc's file holds the report.
  EXPECT_NE(StoredContent(Book).find(">FLap<"), std::string::npos);
}

// A display, and a Calc without a window system (libreoffice-calc-nogui):
// the link starts it headless, and the workbook loads and fills.
TEST_F(SpreadsheetCalcWindowTest, WithADisplayACalcWithoutWindowsStartsHeadless) {
  Headless = TCalcOptions::THeadless::Auto;
  if (CalcShowsWindows(Options())) GTEST_SKIP() << "this Calc opens windows: the visible test covers it";
  const char* Was = std::getenv("DISPLAY");
  const std::string Before = Was ? Was : "";
  setenv("DISPLAY", ":97", 1);
  TfrmExcelInterface& W = Ready(3, 3);
  if (Before.empty()) unsetenv("DISPLAY");
  else setenv("DISPLAY", Before.c_str(), 1);
  ASSERT_TRUE(W.LiveWorkbook) << W.windowTitle().toStdString();
  while (!Race->Finished() && W.LastLapUpdated < 1) Second(W);
  EXPECT_EQ(Shown(W, 2, 1), "1");
}

// Under a display with the Calc that opens windows (libreoffice-calc, which
// the run command installs): the workbook opens in a visible Calc window
// and the laps appear in it. Registered to run under Xvfb.
TEST_F(SpreadsheetCalcWindowTest, UnderADisplayTheWorkbookOpensInAVisibleCalcWindow) {
  Headless = TCalcOptions::THeadless::Auto;
  const char* Display = std::getenv("DISPLAY");
  if (!Display || !*Display) GTEST_SKIP() << "no display: this test runs under Xvfb (windows/spreadsheet/visible-calc)";
  if (!CalcShowsWindows(Options()))
    GTEST_SKIP() << "the Calc installed here has no window system (libreoffice-calc-nogui): the visible path needs "
                    "libreoffice-calc, which scripts/run.sh installs";
  TfrmExcelInterface& W = Ready(3, 3);
  ASSERT_TRUE(W.LiveWorkbook) << W.windowTitle().toStdString();
  while (!Race->Finished() && W.LastLapUpdated < 2) Second(W);
  EXPECT_EQ(Shown(W, 2, 1), "1");
  EXPECT_EQ(Shown(W, 3, 1), "2");
  // The X server shows a window of that workbook.
  std::string Tree;
  if (FILE* P = popen("xwininfo -root -tree 2>/dev/null", "r")) {
    char Buffer[4096];
    size_t N = 0;
    while ((N = fread(Buffer, 1, sizeof Buffer, P)) > 0) Tree.append(Buffer, N);
    pclose(P);
  }
  EXPECT_NE(Tree.find("laps.ods"), std::string::npos);
  const fs::path Shots = fs::path(KorvaneBuildPath("screenshots"));
  fs::create_directories(Shots);
  const std::string Grab =
      std::string(KorvaneBuildPath("tools/screen-grab/screen-grab")) + " " + (Shots / "visible-calc.png").string() +
      " >/dev/null 2>&1";
  EXPECT_EQ(std::system(Grab.c_str()), 0);
  EXPECT_TRUE(fs::exists(Shots / "visible-calc.png"));
}

// Under a display, with the four summary cells on: the visible Calc killed
// at the team car's tenth lap and the user pressing the live Load; the new
// Calc opens the file, which the link stored as it went, and the laps go on
// under their titles. Killed once more after the race, the file still holds
// every lap. Registered to run under Xvfb.
TEST_F(SpreadsheetCalcWindowTest, UnderADisplayAKilledCalcAndTheUsersLoadLoseNoLap) {
  Headless = TCalcOptions::THeadless::Auto;
  const char* Display = std::getenv("DISPLAY");
  if (!Display || !*Display) GTEST_SKIP() << "no display: this test runs under Xvfb (windows/spreadsheet/visible-calc)";
  if (!CalcShowsWindows(Options()))
    GTEST_SKIP() << "the Calc installed here has no window system (libreoffice-calc-nogui)";
  TfrmExcelInterface& W = Ready(14, 5, 1);
  TickSummaryCells(W);
  while (!Race->Finished() && W.LastLapUpdated < 10) Second(W);
  ASSERT_EQ(W.LastLapUpdated, 10) << W.windowTitle().toStdString();
  const int32_t Killed = Groups.back();
  KillCalc();
  W.Button("btnLoadLiveWorkbook")->click();
  ASSERT_TRUE(W.WaitForLink(180000));
  ASSERT_TRUE(W.LiveWorkbook) << W.windowTitle().toStdString();
  EXPECT_NE(Groups.back(), Killed);
  while (!Race->Finished()) Second(W);
  const int32_t Written = W.LastLapUpdated;
  EXPECT_GE(Written, LapsOf(Number) - 1);
  EXPECT_NE(W.windowTitle().toStdString().find(" Lap " + std::to_string(Written)), std::string::npos)
      << W.windowTitle().toStdString();
  auto Check = [&] {
    EXPECT_EQ(Shown(W, 1, 1), "LAP");
    for (int32_t Lap = 1; Lap <= Written; ++Lap) EXPECT_EQ(Shown(W, Lap + 1, 1), std::to_string(Lap)) << Lap;
    EXPECT_EQ(Shown(W, 2, 32), std::to_string(Written));
  };
  Check();
  KillCalc();
  W.Button("btnLoadLiveWorkbook")->click();
  ASSERT_TRUE(W.WaitForLink(180000));
  ASSERT_TRUE(W.LiveWorkbook) << W.windowTitle().toStdString();
  Check();
  KillCalc();
}

}  // namespace
