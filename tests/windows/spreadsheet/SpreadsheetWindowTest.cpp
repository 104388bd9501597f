// The spreadsheet link window in the real main window offscreen, over the
// in-memory spreadsheet in place of Calc: made hidden and shown by "Export to
// Excel", its hooks, the workbook loads, the sheet boxes, its commands and
// its settings files; and without Calc, its message and disabled commands.
#include "tests/app/window/MainWindowFixture.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include <filesystem>
#include <fstream>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

#include "engine/input/MainCore.h"
#include "platform/sheet/CalcLoader.h"
#include "platform/sheet/FakeSpreadsheet.h"
#include "windows/frame/host/LayoutWidget.h"
#include "windows/frame/host/WindowHost.h"
#include "windows/frame/host/services/TrackMaps.h"
#include "windows/spreadsheet/ExcelInterfaceWindow.h"
#include "windows/spreadsheet/core/ReportSheets.h"
#include "windows/spreadsheet/core/SpreadsheetLink.h"
#include "model/ColorSettings.h"
#include "model/Competitors.h"
#include "model/FeedBuffer.h"
#include "model/LapValidity.h"
#include "model/LiveCars.h"
#include "model/RefreshFlags.h"
#include "model/ModelView.h"
#include "tests/support/RecordedFeed.h"
#include "tests/support/TestPaths.h"
#include "tools/feed-sim/RaceGenerator.h"

namespace {

// A store held until the test lets it go, as by an application that does
// not answer; how many stores went through.
struct TStoreHold {
  std::mutex Mutex;
  std::condition_variable Wake;
  bool Held = false;
  int32_t Passed = 0;
  void Pass() {
    std::unique_lock<std::mutex> Lock(Mutex);
    Wake.wait(Lock, [&] { return !Held; });
    ++Passed;
    Wake.notify_all();
  }
  void Hold() {
    std::lock_guard<std::mutex> Lock(Mutex);
    Held = true;
  }
  void Release() {
    {
      std::lock_guard<std::mutex> Lock(Mutex);
      Held = false;
    }
    Wake.notify_all();
  }
  int32_t Stores() {
    std::lock_guard<std::mutex> Lock(Mutex);
    return Passed;
  }
  bool WaitStores(int32_t N) {
    std::unique_lock<std::mutex> Lock(Mutex);
    return Wake.wait_for(Lock, std::chrono::seconds(60), [&] { return Passed >= N; });
  }
};

// The window owns its application; this one hands the calls to the test's.
class TSpreadsheetForward : public ISpreadsheet {
 public:
  TSpreadsheetForward(TFakeSpreadsheet& Fake, TStoreHold& Hold) : F(Fake), H(Hold) {}
  void Connect() override { F.Connect(); }
  int32_t WorkbookCount() override { return F.WorkbookCount(); }
  std::shared_ptr<IWorkbook> FindWorkbook(const std::string& N) override { return F.FindWorkbook(N); }
  std::shared_ptr<IWorkbook> Open(const std::string& P) override { return F.Open(P); }
  void MakeVisible() override { F.MakeVisible(); }
  std::shared_ptr<IWorkbook> ActiveWorkbook() override { return F.ActiveWorkbook(); }
  bool StoreUnattended() override {
    H.Pass();
    return F.StoreUnattended();
  }

 private:
  TFakeSpreadsheet& F;
  TStoreHold& H;
};

class SpreadsheetWindowTest : public TMainWindowTest {
 protected:
  void SetUp() override {
    TMainWindowTest::SetUp();
    ProgramWindowModules().clear();
    // The in-memory spreadsheet answers at once; on a machine busy with
    // other builds the link's thread may still start late.
    SetSpreadsheetWaitMs(60000);
    SetSpreadsheetMaker(
        [this](const TCalcOptions& O, std::string&) -> std::unique_ptr<ISpreadsheet> {
          Connection = O.Connection;
          return std::make_unique<TSpreadsheetForward>(Calc, Hold);
        },
        [this](const TCalcOptions&, std::string& Why) {
          Why = "not here";
          return Available;
        });
    Laps = PathOf("laps.ods");
    Report = PathOf("report.xlsx");
    std::ofstream(Laps) << "x";
    std::ofstream(Report) << "x";
    Calc.AddFile(Laps, {"Laps", "Stints", "Pits"});
    Calc.AddFile(Report, {"Fast Lap", "Sectors"});
  }
  void TearDown() override {
    CloseQuietly();
    TMainWindowTest::TearDown();
    // A store still held ends with the test.
    Hold.Release();
    SetSpreadsheetMaker(nullptr, nullptr);
    SetSpreadsheetWaitMs(kSpreadsheetWaitMs);
    SetSpreadsheetReleaseMs(kSpreadsheetReleaseMs);
  }
  void StartLink(const std::string& Settings = "") {
    Seed(Settings);
    Start({"-offline"});
  }
  TfrmExcelInterface& Link() {
    auto* L = dynamic_cast<TLayoutWidget*>(Main->Windows().Registry.Window("TfrmExcelInterface"));
    EXPECT_NE(L, nullptr);
    return *static_cast<TfrmExcelInterface*>(L->Widget());
  }
  QStringList Items(const char* Box) {
    QStringList L;
    QComboBox* B = Link().Box(Box);
    for (int I = 0; I < B->count(); ++I) L << B->itemText(I);
    return L;
  }
  size_t Count(const std::string& Call) const {
    size_t N = 0;
    for (const auto& C : Calc.Calls) N += C.rfind(Call, 0) == 0;
    return N;
  }

  TFakeSpreadsheet Calc;
  TStoreHold Hold;
  bool Available = true;
  std::string Connection;
  std::string Laps, Report;
};

TEST_F(SpreadsheetWindowTest, MadeHiddenShownByExportToExcelWithItsHooks) {
  StartLink();
  TfrmExcelInterface& W = Link();
  EXPECT_FALSE(W.isVisible());
  EXPECT_EQ(W.windowTitle().toStdString(), "Excel Interface");
  QAction* Export = Action("mnuExcelExport");
  ASSERT_NE(Export, nullptr);
  EXPECT_TRUE(Export->isEnabled());
  Export->trigger();
  EXPECT_TRUE(W.isVisible());
  EXPECT_FALSE(W.labNoCalc->isVisible());
  TMainHooks& H = Main->Core().Hooks;
  ASSERT_TRUE(H.ExcelLinkExists && H.ExcelGapAhead && H.ExcelUpdateNewLaps);
  EXPECT_TRUE(H.ExcelLinkExists());
  EXPECT_TRUE(H.ExcelGapAhead());  // "By Class" is on for a new user
  W.Check("ckClass")->setChecked(false);
  EXPECT_FALSE(H.ExcelGapAhead());
  H.ExcelUpdateNewLaps();
  EXPECT_TRUE(W.updateNewLaps);
  // The P2P and tyre fields are hidden; the first page shows.
  EXPECT_FALSE(W.Edit("edtP2PCell")->isVisible());
  EXPECT_FALSE(W.Check("ckTire")->isVisible());
  EXPECT_EQ(W.pgMain->currentIndex(), 0);
}

// The program's end while the application does not answer: the end waits
// only its limit, then says which workbooks' last writes are not stored and
// goes on; the store still runs, later, once the application answers.
TEST_F(SpreadsheetWindowTest, TheEndWaitsForASilentApplicationOnlyItsLimitAndSaysWhatIsNotStored) {
  SetSpreadsheetWaitMs(20);
  SetSpreadsheetReleaseMs(50);
  StartLink();
  TfrmExcelInterface& W = Link();
  W.Edit("edtLiveWorkbook")->setText(QString::fromStdString(Laps));
  W.Button("btnLoadLiveWorkbook")->click();
  ASSERT_TRUE(W.WaitForLink(60000));
  W.Edit("edtReportWorkbook")->setText(QString::fromStdString(Report));
  W.Button("btnLoadReportWorkbook")->click();
  ASSERT_TRUE(W.WaitForLink(60000));
  ASSERT_TRUE(W.LiveWorkbook && W.ReportWorkbook);
  Prompts.Clear();
  Hold.Hold();
  W.ReleaseSheet();
  EXPECT_EQ(Hold.Stores(), 0);
  EXPECT_EQ(Prompts.Messages(), std::vector<std::string>{LinkNoAnswerText(50, {"laps.ods", "report.xlsx"})});
  EXPECT_EQ(Prompts.Messages().front(),
            "LibreOffice Calc did not answer within 1 s: what was written into laps.ods and report.xlsx since it was "
            "last stored is not stored.");
  Hold.Release();
  EXPECT_TRUE(Hold.WaitStores(1));
}

// A report's work held past the wait by an application that does not
// answer: the export returns, and its ending comes later with its message
// and the picture on the clipboard.
TEST_F(SpreadsheetWindowTest, ATrackMapExportThatEndsLaterStillSaysItsEnd) {
  SetSpreadsheetWaitMs(20);
  StartLink();
  TfrmExcelInterface& W = Link();
  W.Edit("edtReportWorkbook")->setText(QString::fromStdString(Report));
  W.Button("btnLoadReportWorkbook")->click();
  ASSERT_TRUE(W.WaitForLink(60000));
  W.Box("cbxTrackMapSheet")->setEditText("Sectors");
  W.Edit("edtTrackmapCell")->setText("B2");
  Prompts.Clear();
  Hold.Hold();
  EXPECT_TRUE(W.ExportTrackMap());
  EXPECT_TRUE(W.LinkBusy());
  EXPECT_TRUE(Prompts.Messages().empty());
  Hold.Release();
  ASSERT_TRUE(W.WaitForLink(60000));
  EXPECT_EQ(Prompts.Messages(), std::vector<std::string>{kTrackMapPaste});
  EXPECT_EQ(Calc.Book(Report).Sheets[1].At(2, 2).Text, "Track Map");
  EXPECT_EQ(Hold.Stores(), 1);
}

TEST_F(SpreadsheetWindowTest, PopulateCellsFromTheLapCell) {
  StartLink();
  TfrmExcelInterface& W = Link();
  EXPECT_EQ(W.Edit("edtPitStatusCELL")->text(), "Q1");
  W.Edit("edtLapCell")->setText("C5");
  W.MenuItem("mnuPopulateCells")->trigger();
  EXPECT_EQ(W.Edit("edtDriverCell")->text(), "D5");
  EXPECT_EQ(W.Edit("edtPitOutTimeCELL")->text(), "S5");
  W.Edit("edtLapCell")->setText("A1");
  W.MenuItem("mnuAutoPopulateCells")->trigger();
  EXPECT_EQ(W.Edit("edtPitStatusCELL")->text(), "O1");
}

TEST_F(SpreadsheetWindowTest, LoadingAttachesTheActiveWorkbookListsItsSheetsAndStartsTheTimer) {
  StartLink();
  TfrmExcelInterface& W = Link();
  Calc.OpenByUser(Laps);
  W.Box("cbxDriverSheet")->setEditText("Stints");
  W.Box("cbxPICSheet")->setEditText("Gone");
  W.Edit("edtLiveWorkbook")->setText(QString::fromStdString(Laps));
  EXPECT_FALSE(W.liveupdatetimer.isActive());
  W.Button("btnLoadLiveWorkbook")->click();
  EXPECT_EQ(Count("Open"), 0u);  // already open: attached, not opened again
  EXPECT_EQ(W.windowTitle().toStdString(), "Connected to Excel Application, laps.ods.");
  ASSERT_TRUE(W.LiveWorkbook);
  EXPECT_EQ(W.LiveWorkbook->FileName(), "laps.ods");
  EXPECT_TRUE(W.liveupdatetimer.isActive());
  EXPECT_EQ(W.liveupdatetimer.interval(), 1000);
  EXPECT_EQ(Items("cbxLapTimeSheet"), (QStringList{"Laps", "Stints", "Pits"}));
  EXPECT_EQ(Items("cbxP1Average"), (QStringList{"Laps", "Stints", "Pits"}));
  // The box's position is the sheet's index minus one; a text the list
  // lacks stays.
  EXPECT_EQ(W.Box("cbxDriverSheet")->currentIndex(), 1);
  EXPECT_EQ(W.Box("cbxPICSheet")->currentText(), "Gone");
  // Another workbook active: that one is attached.
  Calc.OpenByUser(Report);
  W.Button("btnLoadLiveWorkbook")->click();
  EXPECT_EQ(W.LiveWorkbook->FileName(), "report.xlsx");
}

TEST_F(SpreadsheetWindowTest, TheReportLoadStartsTheTimerAndAnOpeningLiveBoxListsAgain) {
  StartLink();
  TfrmExcelInterface& W = Link();
  W.Edit("edtReportWorkbook")->setText(QString::fromStdString(Report));
  W.Button("btnLoadReportWorkbook")->click();
  EXPECT_EQ(Count("Open"), 1u);
  ASSERT_TRUE(W.ReportWorkbook);
  EXPECT_TRUE(W.liveupdatetimer.isActive());
  EXPECT_EQ(Items("cbxFastLapSheet"), (QStringList{"Fast Lap", "Sectors"}));
  EXPECT_TRUE(Items("cbxLapSheet").isEmpty());
  // Opening a live sheet box loads the live workbook each time.
  W.Edit("edtLiveWorkbook")->setText(QString::fromStdString(Laps));
  auto* Box = static_cast<TSheetBox*>(W.Box("cbxTODSheet"));
  Box->showPopup();
  Box->hidePopup();
  const size_t Finds = Count("FindWorkbook laps.ods");
  Box->showPopup();
  Box->hidePopup();
  EXPECT_EQ(Count("FindWorkbook laps.ods"), Finds + 1);
  EXPECT_EQ(Items("cbxLapSheet"), (QStringList{"Laps", "Stints", "Pits"}));
}

TEST_F(SpreadsheetWindowTest, RefusedAndFailedLoadsLeaveTheTimerOff) {
  StartLink();
  TfrmExcelInterface& W = Link();
  W.Edit("edtLiveWorkbook")->setText(QString::fromStdString(Laps));
  Calc.FailNext("MakeVisible");
  W.Button("btnLoadLiveWorkbook")->click();
  // The driver's reason, then the stated ending.
  EXPECT_EQ(Prompts.Messages().back(), "MakeVisible was refused. Please make sure Excel is not in Interactive Mode.");
  EXPECT_FALSE(W.LiveWorkbook);
  EXPECT_FALSE(W.liveupdatetimer.isActive());
  // Listing the sheets fails: the error in a message, the load ends.
  Calc.FailNext("SheetCount");
  W.Button("btnLoadLiveWorkbook")->click();
  EXPECT_EQ(Prompts.Messages().back(), "SheetCount was refused.");
  EXPECT_FALSE(W.liveupdatetimer.isActive());
}

TEST_F(SpreadsheetWindowTest, AMissingWorkbookOffersTheDialogAndACancelLeavesLiveUpdateOff) {
  StartLink();
  TfrmExcelInterface& W = Link();
  W.Check("ckLiveUpdate")->setChecked(true);
  W.Edit("edtLiveWorkbook")->setText(QString::fromStdString(PathOf("none.ods")));
  Prompts.Expect(TPromptAnswer::Cancelled(TPromptKind::OpenFile));
  W.Button("btnLoadLiveWorkbook")->click();
  EXPECT_FALSE(W.Check("ckLiveUpdate")->isChecked());
  EXPECT_FALSE(W.liveupdatetimer.isActive());
  // A chosen file is loaded and Live Update comes back.
  W.Check("ckLiveUpdate")->setChecked(true);
  Prompts.Expect(TPromptAnswer::OpenFile(Laps));
  W.Button("btnLoadLiveWorkbook")->click();
  EXPECT_EQ(W.Edit("edtLiveWorkbook")->text().toStdString(), Laps);
  EXPECT_TRUE(W.Check("ckLiveUpdate")->isChecked());
  EXPECT_TRUE(W.LiveWorkbook);
  // A cancelled dialog for a missing report workbook leaves Live Update as
  // it was.
  W.Edit("edtReportWorkbook")->setText(QString::fromStdString(PathOf("none.xlsx")));
  Prompts.Expect(TPromptAnswer::Cancelled(TPromptKind::OpenFile));
  W.Button("btnLoadReportWorkbook")->click();
  EXPECT_TRUE(Prompts.AllAnswered());
  EXPECT_TRUE(W.Check("ckLiveUpdate")->isChecked());
}

TEST_F(SpreadsheetWindowTest, ApplySelectedSheetToAllFieldsOnYes) {
  StartLink();
  TfrmExcelInterface& W = Link();
  Calc.OpenByUser(Laps);
  W.Edit("edtLiveWorkbook")->setText(QString::fromStdString(Laps));
  W.Button("btnLoadLiveWorkbook")->click();
  QComboBox* Lap = W.Box("cbxLapSheet");
  Prompts.Expect(TPromptAnswer::Button(TPromptResult::No));
  Lap->setCurrentIndex(2);
  emit Lap->activated(2);
  EXPECT_EQ(W.Box("cbxDriverSheet")->currentText(), "Select");
  Prompts.Expect(TPromptAnswer::Button(TPromptResult::Yes));
  emit Lap->activated(2);
  EXPECT_EQ(Prompts.Asked(TPromptKind::Confirm).back().Text, "Apply Selected Sheet to All Fields?");
  for (const char* B : {"cbxDriverSheet", "cbxTeamLaps", "cbxPitOutTimeSheet", "cbxLapSheet"})
    EXPECT_EQ(W.Box(B)->currentText(), "Pits") << B;
  EXPECT_EQ(W.Box("cbxFastLapSheet")->currentText(), "Select");
}

TEST_F(SpreadsheetWindowTest, SaveSettingsWritesTheChosenFileAndMakesItsFolderCurrent) {
  StartLink();
  TfrmExcelInterface& W = Link();
  std::filesystem::create_directories(PathOf("sets"));
  const std::string File = PathOf("sets/link.ini");
  W.Edit("edtLapCell")->setText("C5");
  W.Check("ckTitle")->setChecked(false);
  const auto Before = std::filesystem::current_path();
  Prompts.Expect(TPromptAnswer::SaveFile(File));
  W.MenuItem("mnuSaveSettings")->trigger();
  EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(PathOf("sets")));
  std::filesystem::current_path(Before);
  IniFile Ini(File);
  EXPECT_EQ(Ini.ReadString("Excel", "edtLapCell", ""), "C5");
  EXPECT_EQ(Ini.ReadString("Excel", "ckTitle", ""), "0");
  EXPECT_EQ(Ini.ReadString("Excel", "edtLiveWorkbook", ""), "Double Click to Select Workbook");
  EXPECT_EQ(Ini.ReadInteger("Excel", "Width", 0), W.width());
  EXPECT_EQ(Ini.ReadString("frmExcelInterface", "edtLapCell", ""), "C5");
  // Cancelled: nothing is written.
  Prompts.Expect(TPromptAnswer::Cancelled(TPromptKind::SaveFile));
  W.MenuItem("mnuSaveSettings")->trigger();
}

TEST_F(SpreadsheetWindowTest, TheIntervalsStandUnderTheirLabelAndTheSummaryBoxesShowTheSheetName) {
  StartLink();
  Action("mnuExcelExport")->trigger();
  TfrmExcelInterface& W = Link();
  QLabel* Label = nullptr;
  for (QLabel* L : W.tabLiveExport->findChildren<QLabel*>())
    if (L->text() == "Laps between updates") Label = L;
  ASSERT_NE(Label, nullptr);
  for (const char* N : {"edtUpdateInterval", "edtP1UpdateInterval"}) {
    QLineEdit* E = W.Edit(N);
    EXPECT_GT(E->y(), Label->y()) << N;
    // Under the label: their columns overlap.
    EXPECT_LT(E->x(), Label->x() + Label->width()) << N;
    EXPECT_GT(E->x() + E->width(), Label->x()) << N;
  }
  EXPECT_LT(W.Edit("edtUpdateInterval")->y(), W.Edit("edtP1UpdateInterval")->y());
  for (const char* N : {"cbxTeamAverage", "cbxTeamLaps", "cbxP1Average", "cbxP1Laps"}) {
    QComboBox* B = W.Box(N);
    B->setEditText("Summary");
    EXPECT_GE(B->lineEdit()->width(), B->fontMetrics().horizontalAdvance("Summary")) << N;
  }
}

TEST_F(SpreadsheetWindowTest, CloseAllPopupsSavesTheSettingsAsTheCloseDoes) {
  StartLink();
  Action("mnuExcelExport")->trigger();
  TfrmExcelInterface& W = Link();
  ASSERT_TRUE(W.isVisible());
  W.Edit("edtLapCell")->setText("C7");
  const auto Before = std::filesystem::current_path();
  Action("mnuCloseAllPopups")->trigger();
  std::filesystem::current_path(Before);
  EXPECT_FALSE(W.isVisible());
  IniFile Ini(Main->Host().OwnSettingsFile());
  EXPECT_EQ(Ini.ReadString("Excel", "edtLapCell", ""), "C7");
}

TEST_F(SpreadsheetWindowTest, LoadSettingsTakesTheSizeAndUnchecksBoxesTheFileLacks) {
  StartLink();
  TfrmExcelInterface& W = Link();
  const std::string File = PathOf("other.ini");
  std::ofstream(File) << "[Excel]\nTop=5\nLeft=7\nWidth=900\nHeight=500\nedtLapCell=D9\nckTitle=1\n"
                      << "[frmExcelInterface]\nckClass=1\n";
  const QPoint Pos = W.pos();
  Prompts.Expect(TPromptAnswer::OpenFile(File));
  W.MenuItem("mnuLoadSettings")->trigger();
  EXPECT_EQ(W.width(), 900);
  EXPECT_EQ(W.height(), 500);
  EXPECT_EQ(W.pos(), Pos);
  EXPECT_EQ(W.Edit("edtLapCell")->text(), "D9");
  EXPECT_TRUE(W.Check("ckTitle")->isChecked());
  EXPECT_FALSE(W.Check("ckColorCells")->isChecked());  // absent from "Excel"
  EXPECT_TRUE(W.Check("ckClass")->isChecked());        // restored by the window state
}

TEST_F(SpreadsheetWindowTest, LiveUpdateShowsItsSavedStateWithTheTimerOffAndTheConnectionIsKept) {
  StartLink("[Excel]\nCalcConnection=socket,host=127.0.0.1,port=2002\n[frmExcelInterface]\nckLiveUpdate=1\n");
  TfrmExcelInterface& W = Link();
  EXPECT_TRUE(W.Check("ckLiveUpdate")->isChecked());
  EXPECT_FALSE(W.liveupdatetimer.isActive());
  W.Edit("edtLiveWorkbook")->setText(QString::fromStdString(Laps));
  W.Button("btnLoadLiveWorkbook")->click();
  EXPECT_EQ(Connection, "socket,host=127.0.0.1,port=2002");
}

TEST_F(SpreadsheetWindowTest, WithoutCalcTheMessageShowsAndTheCommandsAreDisabled) {
  Available = false;
  StartLink();
  TfrmExcelInterface& W = Link();
  W.show();
  EXPECT_TRUE(W.labNoCalc->isVisible());
  EXPECT_EQ(W.labNoCalc->text().toStdString(), "not here");  // the loader's reason
  for (const char* B : {"btnLoadLiveWorkbook", "btnLoadReportWorkbook", "btnUpdateAllLaps", "btnUpdateNew",
                        "btnExportFastLap", "btnExportAll"})
    EXPECT_FALSE(W.Button(B)->isEnabled()) << B;
  EXPECT_FALSE(W.Check("ckLiveUpdate")->isEnabled());
  EXPECT_TRUE(W.Edit("edtLapCell")->isEnabled());
}

// The report page over the decoded Sebring session: the report workbook
// loaded, the sheet named in the report's box.
class SpreadsheetReportsTest : public SpreadsheetWindowTest {
 protected:
  TfrmExcelInterface& Ready() {
    StartLink();
    DecodeRecordedFeed(KorvaneFeedsDir(), "2009_Sebring_ALMS_Session_4.txt");
    // The display refresh ranks the model's cars, as it does while the
    // program runs.
    Main->refreshGrids(true);
    TfrmExcelInterface& W = Link();
    W.Edit("edtReportWorkbook")->setText(QString::fromStdString(Report));
    W.Button("btnLoadReportWorkbook")->click();
    Prompts.Clear();
    return W;
  }
  const TFakeSpreadsheet::TFakeSheet& Sheet(const std::string& Name) {
    for (const auto& S : Calc.Book(Report).Sheets)
      if (S.Name == Name) return S;
    throw std::runtime_error("no sheet " + Name);
  }
  // A refusal's message: the driver's reason, then the stated ending.
  static std::string Refused(const std::string& Reason) { return Reason + " " + kReportRefused; }
  static int32_t CarsRanked() {
    TModelReadGuard G;
    int32_t N = 0;
    for (const auto& C : G.View().LiveCompetitors()) N += C.BestLap.Rank > 0;
    return N;
  }
};

const char* const kSpreadsheetRankingButtons[] = {"btnExportFastLap", "btnExporttheoretical", "btnExportTowReports",
                                                  "btnExportBestLapSectors", "btnExportBestSectors",
                                                  "btnExportStintReport", "btnExportAll",
                                                  "btnExportSectorTimesLog", "btnExportSectorAverages"};

TEST_F(SpreadsheetReportsTest, TheReportsPageOffersItsControlsAsANewUserGetsThem) {
  TfrmExcelInterface& W = Ready();
  for (const char* E : {"edtFastLapCell", "edtTheoreticalCell", "edtTowReportsCell", "edtBestLapSectorsCell",
                        "edtBestSectorsCell", "edtStintReportCell", "edtSectorAverageCell", "edtSectorTimesLogCell"})
    EXPECT_EQ(W.Edit(E)->text().toStdString(), "A1") << E;
  EXPECT_EQ(W.Edit("edtLapsToAverage")->text().toStdString(), "10");
  for (const char* C : {"cbxSn", "cbxTn", "cbxLn", "cbxPn", "cbxIn", "cbxCarColors", "mnuClearCells", "ckSpeed",
                        "ckEngine", "ckIncludeTOD", "ckByDriver"})
    EXPECT_FALSE(W.Check(C)->isChecked()) << C;
  EXPECT_EQ(W.Button("btnExportFastLap")->text().toStdString(), "Export");
  EXPECT_EQ(W.Button("btnExportAll")->text().toStdString(), "Export All");
  for (const char* B : kSpreadsheetRankingButtons) EXPECT_TRUE(W.Button(B)->isEnabled()) << B;
  // The track map's row stays hidden; the load enabled its button.
  EXPECT_FALSE(W.Button("btnExportTrackMap")->isVisible());
  EXPECT_TRUE(W.Button("btnExportTrackMap")->isEnabled());
}

TEST_F(SpreadsheetReportsTest, FastLapFromItsButtonIntoTheNamedSheet) {
  TfrmExcelInterface& W = Ready();
  ASSERT_GT(CarsRanked(), 3);
  W.Box("cbxFastLapSheet")->setEditText("Sectors");
  W.Edit("edtFastLapCell")->setText("C4");
  W.Button("btnExportFastLap")->click();
  EXPECT_EQ(W.windowTitle().toStdString(), kFastLapComplete);
  EXPECT_TRUE(Prompts.Messages().empty());
  const auto& S = Sheet("Sectors");
  const char* Headers[] = {"P", "Car", "Driver", "FLap", "Time", "Delta"};
  for (int K = 0; K < 6; ++K) EXPECT_EQ(S.At(4, 3 + K).Text, Headers[K]);
  EXPECT_EQ(S.At(5, 3).Integer, 1);
  EXPECT_EQ(S.At(5, 8).Text, "=G5-G$5");
  EXPECT_EQ(S.At(7, 8).Text, "=G7-G$5");
  EXPECT_EQ(S.At(4 + CarsRanked(), 3).Integer, CarsRanked());
  EXPECT_EQ(Sheet("Fast Lap").Cells.size(), 0u);
  for (const char* B : kSpreadsheetRankingButtons) EXPECT_TRUE(W.Button(B)->isEnabled()) << B;
}

TEST_F(SpreadsheetReportsTest, TheoreticalAndTowTakeTheirCaptionsAndColumns) {
  TfrmExcelInterface& W = Ready();
  {
    // The non-tow order as the model builds it when the laps are checked.
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    CheckLapValidity();
  }
  W.Check("ckSpeed")->setChecked(true);
  W.Check("ckEngine")->setChecked(true);
  W.Box("cbxtheoreticalSheet")->setEditText("Fast Lap");
  W.Box("cbxTowReportsSheet")->setEditText("Sectors");
  W.Button("btnExporttheoretical")->click();
  EXPECT_EQ(W.windowTitle().toStdString(), kTheoreticalComplete);
  W.Button("btnExportTowReports")->click();
  EXPECT_EQ(W.windowTitle().toStdString(), kTowComplete);
  EXPECT_TRUE(Prompts.Messages().empty());
  EXPECT_EQ(Sheet("Fast Lap").At(1, 6).Text, "\xC2\xB1 FL");
  EXPECT_EQ(Sheet("Fast Lap").At(1, 7).Text, "Speed");
  EXPECT_EQ(Sheet("Fast Lap").At(1, 8).Text, "Engine");
  EXPECT_EQ(Sheet("Sectors").At(1, 6).Text, "Speed");
  EXPECT_EQ(Sheet("Sectors").At(1, 7).Text, "Engine");
  EXPECT_EQ(Sheet("Sectors").At(2, 5).Text, "=D2-D$2");
}

TEST_F(SpreadsheetReportsTest, ABoxNamingNoSheetWritesNothingQuietly) {
  TfrmExcelInterface& W = Ready();
  W.Button("btnExportFastLap")->click();  // the box still shows "Select"
  EXPECT_EQ(W.windowTitle().toStdString(), kFastLapComplete);
  EXPECT_TRUE(Prompts.Messages().empty());
  for (const char* Write : {"Clear", "SetBlock", "SetFormulaColumn", "Fill", "SetColumnWidths"})
    EXPECT_EQ(Count(Write), 0u) << Write;
  // The workbook was loaded once more to look for the name.
  EXPECT_GE(Count("FindWorkbook report.xlsx"), 2u);
  for (const char* B : kSpreadsheetRankingButtons) EXPECT_TRUE(W.Button(B)->isEnabled()) << B;
}

// The sheet boxes keep their lists when nothing is attached (after a
// restart, or once the link let Calc go): an export loads the workbook
// first, and says so when it cannot.
TEST_F(SpreadsheetReportsTest, WithNothingAttachedAnExportLoadsTheWorkbookFirst) {
  TfrmExcelInterface& W = Ready();
  W.Box("cbxFastLapSheet")->setEditText("Sectors");
  W.ReleaseSheet();
  ASSERT_FALSE(W.ReportWorkbook);
  ASSERT_GE(W.Box("cbxFastLapSheet")->findText("Sectors"), 0);
  Calc.Calls.clear();
  W.Button("btnExportFastLap")->click();
  EXPECT_EQ(Count("Connect"), 1u);
  EXPECT_EQ(Sheet("Sectors").At(1, 1).Text, "P");
  EXPECT_EQ(W.windowTitle().toStdString(), kFastLapComplete);
  EXPECT_TRUE(W.ReportWorkbook);

  W.ReleaseSheet();
  Calc.Book(Report).Sheets[1].Cells.clear();
  Prompts.Clear();
  Calc.FailAlways("MakeVisible");
  W.Button("btnExportFastLap")->click();
  Calc.ClearFailures();
  EXPECT_NE(W.windowTitle().toStdString(), kFastLapComplete);
  EXPECT_TRUE(Sheet("Sectors").Cells.empty());
  ASSERT_FALSE(Prompts.Messages().empty());
  EXPECT_EQ(Prompts.Messages().back().find("Please make sure Excel is not in Interactive Mode."),
            Prompts.Messages().back().size() - std::string(kReportRefused).size());
}

TEST_F(SpreadsheetReportsTest, ARefusalOrABadStartCellShowsTheMessageOnce) {
  TfrmExcelInterface& W = Ready();
  W.Box("cbxFastLapSheet")->setEditText("Fast Lap");
  Calc.FailNext("SetFormulaColumn");
  W.Button("btnExportFastLap")->click();
  EXPECT_EQ(Prompts.Messages(), std::vector<std::string>{Refused("SetFormulaColumn was refused.")});
  EXPECT_EQ(W.windowTitle().toStdString(), kFastLapExporting);
  EXPECT_EQ(Sheet("Fast Lap").At(1, 1).Text, "P");
  EXPECT_EQ(Sheet("Fast Lap").At(2, 1).Integer, 1);  // the block before the refusal stays
  EXPECT_EQ(Sheet("Fast Lap").At(2, 6).Kind, TFakeSpreadsheet::TKind::Empty);
  for (const char* B : kSpreadsheetRankingButtons) EXPECT_TRUE(W.Button(B)->isEnabled()) << B;
  // A start cell that is no reference: the same message, nothing written.
  Prompts.Clear();
  W.Box("cbxTowReportsSheet")->setEditText("Sectors");
  for (const char* Bad : {"a1", "12", "C"}) {
    W.Edit("edtTowReportsCell")->setText(Bad);
    W.Button("btnExportTowReports")->click();
    EXPECT_EQ(W.windowTitle().toStdString(), kTowExporting) << Bad;
  }
  EXPECT_EQ(Prompts.Messages().size(), 3u);
  EXPECT_TRUE(Sheet("Sectors").Cells.empty());
}

TEST_F(SpreadsheetReportsTest, SectorReportsFromTheirButtons) {
  TfrmExcelInterface& W = Ready();
  W.Box("cbxBestSectorsSheet")->setEditText("Sectors");
  W.Box("cbxBestLapSectorsSheet")->setEditText("Fast Lap");
  // No type box: nothing written, the completion caption.
  W.Button("btnExportBestSectors")->click();
  EXPECT_EQ(W.windowTitle().toStdString(), kBestSectorsComplete);
  EXPECT_EQ(Count("SetBlock"), 0u);
  // A start cell that is no reference matters only once a section is in.
  W.Edit("edtBestSectorsCell")->setText("c5");
  W.Button("btnExportBestSectors")->click();
  EXPECT_TRUE(Prompts.Messages().empty());
  W.Check("cbxSn")->setChecked(true);
  W.Button("btnExportBestSectors")->click();
  EXPECT_EQ(Prompts.Messages(), std::vector<std::string>{Refused("The start cell is no cell reference.")});
  EXPECT_EQ(W.windowTitle().toStdString(), kBestSectorsExporting);
  EXPECT_TRUE(Sheet("Sectors").Cells.empty());
  Prompts.Clear();
  W.Edit("edtBestSectorsCell")->setText("A1");
  W.Button("btnExportBestSectors")->click();
  EXPECT_EQ(W.windowTitle().toStdString(), kBestSectorsComplete);
  std::string FirstSection;
  {
    TModelReadGuard G;
    for (const auto& S : G.View().Track().SectionList)
      if (S.SectionType.find('S') != std::string::npos) {
        FirstSection = S.Name;
        break;
      }
  }
  ASSERT_FALSE(FirstSection.empty());
  EXPECT_EQ(Sheet("Sectors").At(1, 5).Text, FirstSection);
  EXPECT_EQ(Sheet("Sectors").At(2, 1).Integer, 1);
  EXPECT_EQ(Sheet("Sectors").At(1, 7).Fill, 0u);
  // Best-lap sectors leave the caption as it is.
  W.setWindowTitle("before");
  W.Button("btnExportBestLapSectors")->click();
  EXPECT_EQ(W.windowTitle().toStdString(), "before");
  EXPECT_TRUE(Prompts.Messages().empty());
  EXPECT_EQ(Sheet("Fast Lap").At(1, 4).Text, "FastTime");
  EXPECT_EQ(Sheet("Fast Lap").At(1, 7).Text, FirstSection);
  EXPECT_EQ(Sheet("Fast Lap").At(2, 4).Fill, kReportGreen);
}

TEST_F(SpreadsheetReportsTest, StintLapTimesFromItsButton) {
  TfrmExcelInterface& W = Ready();
  W.Button("btnExportStintReport")->click();  // no sheet named yet
  EXPECT_EQ(W.windowTitle().toStdString(), kStintComplete);
  EXPECT_EQ(Count("SetBlock"), 0u);
  W.Box("cbxStintReportSheet")->setEditText("Sectors");
  W.Edit("edtStintReportCell")->setText("B3");
  W.Button("btnExportStintReport")->click();
  EXPECT_EQ(W.windowTitle().toStdString(), kStintComplete);
  EXPECT_TRUE(Prompts.Messages().empty());
  const auto& S = Sheet("Sectors");
  EXPECT_EQ(S.At(3, 7).Text, "LapTimes");
  EXPECT_EQ(S.At(3, 8).Text, "+1");
  std::string Leader;
  {
    TModelReadGuard G;
    const auto& Order = G.View().PositionOrder();
    ASSERT_GT(Order.size(), 1u);
    Leader = G.View().LiveCompetitors()[size_t(Order[1].CompetitorIndex)].Number;
  }
  EXPECT_EQ(S.At(4, 3).Text, Leader);
  EXPECT_EQ(S.At(4, 6).Integer, 1);
}

TEST_F(SpreadsheetReportsTest, ExportAllRunsTheFourReportsInTurnThenSaysSo) {
  TfrmExcelInterface& W = Ready();
  W.Check("cbxSn")->setChecked(true);
  W.Box("cbxFastLapSheet")->setEditText("Fast Lap");
  W.Box("cbxtheoreticalSheet")->setEditText("Sectors");
  W.Edit("edtTheoreticalCell")->setText("A40");
  W.Box("cbxBestLapSectorsSheet")->setEditText("Fast Lap");
  W.Edit("edtBestLapSectorsCell")->setText("A80");
  // The best sectors' box names no sheet: that report writes nothing.
  Calc.Calls.clear();
  W.Button("btnExportAll")->click();
  EXPECT_EQ(Prompts.Messages(), std::vector<std::string>{kExportAllDone});
  EXPECT_EQ(W.windowTitle().toStdString(), kBestSectorsComplete);
  std::vector<std::string> Headers;  // the header blocks in the order written
  for (const auto& C : Calc.Calls)
    if (C.rfind("SetBlock", 0) == 0 && (C.find("!A1 ") != std::string::npos || C.find("!A40 ") != std::string::npos ||
                                        C.find("!A80 ") != std::string::npos))
      Headers.push_back(C);
  ASSERT_EQ(Headers.size(), 3u);
  EXPECT_EQ(Headers[0].rfind("SetBlock Fast Lap!A1 ", 0), 0u) << Headers[0];
  EXPECT_EQ(Headers[1].rfind("SetBlock Sectors!A40 ", 0), 0u) << Headers[1];
  EXPECT_EQ(Headers[2].rfind("SetBlock Fast Lap!A80 ", 0), 0u) << Headers[2];
  EXPECT_EQ(Sheet("Fast Lap").At(80, 4).Text, "FastTime");
  // Every report refused: each one's message in turn, then the completion.
  Prompts.Clear();
  W.Box("cbxBestSectorsSheet")->setEditText("Sectors");
  Calc.FailAlways("SetBlock");
  W.Button("btnExportAll")->click();
  const std::string Block = Refused("SetBlock was refused.");
  EXPECT_EQ(Prompts.Messages(), (std::vector<std::string>{Block, Block, Block, Block, kExportAllDone}));
  Calc.ClearFailures();
}

TEST_F(SpreadsheetReportsTest, TrackMapLabelsTheCellAndPutsTheMapOnTheClipboard) {
  TfrmExcelInterface& W = Ready();
  ITrackMapPicture* Map = Main->Host().Services().Find<ITrackMapPicture>();
  ASSERT_NE(Map, nullptr);
  W.Box("cbxTrackMapSheet")->setEditText("Sectors");
  W.Edit("edtTrackmapCell")->setText("B2");
  // A refused write: only the message, the clipboard unchanged.
  QImage Before(3, 3, QImage::Format_RGB32);
  Before.fill(Qt::red);
  QGuiApplication::clipboard()->setImage(Before);
  Calc.FailNext("SetText");
  EXPECT_FALSE(W.ExportTrackMap());
  EXPECT_EQ(Prompts.Messages(), std::vector<std::string>{Refused("SetText was refused.")});
  EXPECT_EQ(QGuiApplication::clipboard()->image().size(), QSize(3, 3));
  Prompts.Clear();
  EXPECT_TRUE(W.ExportTrackMap());
  EXPECT_EQ(Prompts.Messages(), std::vector<std::string>{kTrackMapPaste});
  EXPECT_EQ(Sheet("Sectors").At(2, 2).Text, "Track Map");
  EXPECT_EQ(Calc.Book(Report).ActiveSheet, 2);
  const QImage Picture = Map->Picture();
  ASSERT_FALSE(Picture.isNull());
  EXPECT_EQ(QGuiApplication::clipboard()->image().size(), Picture.size());
}


// The sector times log over a generated race stored as the feed pump stores
// it (the session database open): a sheet per section named after it, one
// row per event-loop turn, "Abort" between two rows.
class SpreadsheetSectorLogTest : public SpreadsheetReportsTest {
 protected:
  TfrmExcelInterface& Stored() {
    StartLink();
    ResetSessionModel();
    EXPECT_TRUE(OpenSessionDatabase(PathOf("log.abs"), true));
    TRaceOptions Race;
    Race.Laps = 8;
    Race.Cars = 10;
    Race.Lines = 4;
    Race.Sections = 5;
    DecodeFeedText(RaceLogText(Race), true);
    TfrmExcelInterface& W = Link();
    W.Edit("edtReportWorkbook")->setText(QString::fromStdString(Report));
    W.Button("btnLoadReportWorkbook")->click();
    Prompts.Clear();
    return W;
  }
  std::vector<std::string> SheetNames() {
    std::vector<std::string> N;
    for (const auto& S : Calc.Book(Report).Sheets) N.push_back(S.Name);
    return N;
  }
  static int64_t StoredTimes(const std::string& Section) {
    TModelReadGuard G;
    DbQuery Q(SessionDatabase,
              "SELECT COUNT(*) FROM \"SectionLog\" WHERE \"Section\" = ?1 AND \"SectionTime\" > 0 AND \"Lap\" > 0");
    Q.SetParam(1, DbValue(Section));
    Q.Open();
    return Q.Field(0).AsInt64();
  }
  // Runs the log from its button to its end on the event loop.
  void RunLog(TfrmExcelInterface& W) {
    W.Button("btnExportSectorTimesLog")->click();
    QTRY_COMPARE_WITH_TIMEOUT(W.Button("btnExportSectorTimesLog")->text(), QString("Export"), 60000);
  }
  int32_t LastRow(const std::string& Name, int32_t Column) {
    int32_t Last = 0;
    for (const auto& [At, Cell] : Sheet(Name).Cells)
      if (At.second == Column && Cell.Kind != TFakeSpreadsheet::TKind::Empty) Last = std::max(Last, At.first);
    return Last;
  }
};

// Calls its hook when the window's caption changes.
class TSpreadsheetCaptionWatch : public QObject {
 public:
  std::function<void(const QString&)> Changed;
  bool eventFilter(QObject* O, QEvent* E) override {
    if (E->type() == QEvent::WindowTitleChange && Changed) Changed(static_cast<QWidget*>(O)->windowTitle());
    return false;
  }
};

const char* const kSpreadsheetLogSections[] = {"S01", "S02", "S03", "S04", "S05"};

TEST_F(SpreadsheetSectorLogTest, NoTypeBoxTouchesNoSheet) {
  TfrmExcelInterface& W = Stored();
  const auto Before = SheetNames();
  RunLog(W);
  EXPECT_EQ(W.windowTitle().toStdString(), kSectorLogComplete);
  EXPECT_EQ(SheetNames(), Before);
  EXPECT_EQ(Count("SetBlock"), 0u);
  EXPECT_TRUE(Prompts.Messages().empty());
}

TEST_F(SpreadsheetSectorLogTest, EverySectionGetsItsSheetFastestFirstAndASecondRunWritesOver) {
  TfrmExcelInterface& W = Stored();
  W.Check("cbxSn")->setChecked(true);
  W.Check("ckEngine")->setChecked(true);
  W.Edit("edtSectorTimesLogCell")->setText("C5");
  W.Button("btnExportSectorTimesLog")->click();
  // The run goes on from the event loop; its button is the stop.
  EXPECT_EQ(W.Button("btnExportSectorTimesLog")->text().toStdString(), kSectorLogAbort);
  QTRY_COMPARE_WITH_TIMEOUT(W.Button("btnExportSectorTimesLog")->text(), QString("Export"), 60000);
  EXPECT_EQ(W.windowTitle().toStdString(), kSectorLogComplete);
  EXPECT_TRUE(Prompts.Messages().empty());
  // The missing sheets added after the last one, in the track's order.
  std::vector<std::string> Expected = {"Fast Lap", "Sectors"};
  {
    TModelReadGuard G;
    for (const auto& S : G.View().Track().SectionList)
      if (S.SectionType.find('S') != std::string::npos) Expected.push_back(S.Name);
  }
  EXPECT_EQ(SheetNames(), Expected);
  for (const char* Name : kSpreadsheetLogSections) {
    SCOPED_TRACE(Name);
    const auto& S = Sheet(Name);
    EXPECT_EQ(S.At(5, 3).Text, "Car");
    EXPECT_EQ(S.At(5, 9).Text, Name);
    EXPECT_EQ(S.At(5, 12).Text, "Engine");
    EXPECT_EQ(S.ColumnWidths.at(12), 8);
    EXPECT_EQ(S.At(5, 12).Fill, uint32_t(Title));
    // One row per stored time, the fastest in row 6.
    const int64_t Times = StoredTimes(Name);
    ASSERT_GT(Times, 5);
    EXPECT_EQ(LastRow(Name, 3), 5 + Times);
    EXPECT_LE(S.At(6, 9).Real, S.At(7, 9).Real);
    EXPECT_GT(S.At(6, 9).Real, 0);
    EXPECT_EQ(S.At(6, 3).Kind, TFakeSpreadsheet::TKind::Text);
  }
  // Again over the same workbook: the same sheets, written over in place.
  Calc.Calls.clear();
  RunLog(W);
  EXPECT_EQ(SheetNames(), Expected);
  EXPECT_EQ(Count("AddLastSheet"), 0u);
  EXPECT_EQ(LastRow("S01", 3), 5 + StoredTimes("S01"));
}

TEST_F(SpreadsheetSectorLogTest, AbortDuringTheThirdSectionStopsBeforeItsNextRow) {
  TfrmExcelInterface& W = Stored();
  W.Check("cbxSn")->setChecked(true);
  TSpreadsheetCaptionWatch Watch;
  std::string Third;
  {
    TModelReadGuard G;
    int N = 0;
    for (const auto& S : G.View().Track().SectionList)
      if (S.SectionType.find('S') != std::string::npos && ++N == 3) Third = S.Name;
  }
  ASSERT_FALSE(Third.empty());
  // The press comes while the third section's second row is being written.
  const std::string At = SectorLogRowCaption(Third, 2, int32_t(StoredTimes(Third)));
  Watch.Changed = [&](const QString& Title) {
    if (Title.toStdString() == At) W.Button("btnExportSectorTimesLog")->click();
  };
  W.installEventFilter(&Watch);
  RunLog(W);
  W.removeEventFilter(&Watch);
  EXPECT_EQ(W.windowTitle().toStdString(), kSectorLogComplete);
  EXPECT_EQ(W.Button("btnExportSectorTimesLog")->text().toStdString(), kSectorLogIdle);
  EXPECT_EQ(LastRow(Third, 1), 3);  // the header and the rows 1 and 2
  const auto Names = SheetNames();
  EXPECT_EQ(Names.size(), 2u + 3u);  // the later sections were not written
  EXPECT_EQ(Names.back(), Third);
  EXPECT_TRUE(Prompts.Messages().empty());
}

TEST_F(SpreadsheetSectorLogTest, ABadStartCellOrARefusalShowsTheMessageOnceAndEndsTheRun) {
  TfrmExcelInterface& W = Stored();
  W.Check("cbxSn")->setChecked(true);
  W.Edit("edtSectorTimesLogCell")->setText("c5");
  RunLog(W);
  EXPECT_EQ(Prompts.Messages(), std::vector<std::string>{kReportRefused});
  // The first section's sheet was chosen (made), nothing written in it.
  const auto Names = SheetNames();
  ASSERT_EQ(Names.size(), 3u);
  EXPECT_TRUE(Sheet(Names.back()).Cells.empty());
  EXPECT_EQ(W.windowTitle().toStdString(), SectorLogSectionCaption(Names.back()));
  EXPECT_EQ(W.Button("btnExportSectorTimesLog")->text().toStdString(), kSectorLogIdle);
  // A refused row halfway: the message once, the rows before it stay, the
  // caption keeps the last progress text.
  Prompts.Clear();
  W.Edit("edtSectorTimesLogCell")->setText("A1");
  Calc.Calls.clear();
  std::string FailedAt;
  TSpreadsheetCaptionWatch Watch;
  Watch.Changed = [&](const QString& Title) {
    if (FailedAt.empty() && Title.toStdString().find("-3/") != std::string::npos) {
      FailedAt = Title.toStdString();
      Calc.FailNext("SetBlock");
    }
  };
  W.installEventFilter(&Watch);
  RunLog(W);
  W.removeEventFilter(&Watch);
  EXPECT_EQ(Prompts.Messages(), std::vector<std::string>{kReportRefused});
  EXPECT_EQ(W.windowTitle().toStdString(), FailedAt);
  // The section the refusal came in: its first two rows stay, no later
  // section was begun.
  std::string Refused;
  for (const auto& N : SheetNames())
    if (N != "Fast Lap" && N != "Sectors" && SectorLogRowCaption(N, 3, int32_t(StoredTimes(N))) == FailedAt) Refused = N;
  ASSERT_FALSE(Refused.empty());
  EXPECT_EQ(LastRow(Refused, 1), 3);
  EXPECT_EQ(SheetNames().back(), Refused);
}


TEST_F(SpreadsheetSectorLogTest, SectorAveragesFromTheirButtonIntoTheChosenSheet) {
  TfrmExcelInterface& W = Stored();
  W.Check("cbxSn")->setChecked(true);
  // No sheet named: nothing written, the completion caption.
  W.Button("btnExportSectorAverages")->click();
  EXPECT_EQ(W.windowTitle().toStdString(), kAveragesComplete);
  EXPECT_EQ(Count("SetBlock"), 0u);
  W.Box("cbxSectorAverageSheet")->setEditText("Sectors");
  W.Edit("edtSectorAverageCell")->setText("B3");
  W.Edit("edtLapsToAverage")->setText("25%");
  W.Button("btnExportSectorAverages")->click();
  EXPECT_EQ(W.windowTitle().toStdString(), kAveragesComplete);
  EXPECT_TRUE(Prompts.Messages().empty());
  EXPECT_EQ(W.tblResults, nullptr);  // released at the end
  const auto& S = Sheet("Sectors");
  std::vector<std::string> Blocks;
  {
    TModelReadGuard G;
    for (const auto& Sec : G.View().Track().SectionList)
      if (Sec.SectionType.find('S') != std::string::npos) Blocks.push_back(Sec.Name);
  }
  ASSERT_GE(Blocks.size(), 2u);
  EXPECT_EQ(S.At(3, 5).Text, "25% " + Blocks[0]);
  EXPECT_EQ(S.At(3, 11).Text, "25% " + Blocks[1]);
  EXPECT_EQ(S.At(4, 6).Text, "=E4-E$4");
  EXPECT_EQ(S.At(4, 2).Integer, 1);
  // A refused block: the message once, the blocks before it stay, the
  // exporting caption, the working table kept until the next run.
  Calc.Calls.clear();
  Calc.FailNext("SetFormulaColumn", false, 1);
  Calc.FailNext("SetFormulaColumn");
  W.Box("cbxSectorAverageSheet")->setEditText("Fast Lap");
  W.Button("btnExportSectorAverages")->click();
  EXPECT_EQ(Prompts.Messages(), std::vector<std::string>{kReportRefused});
  EXPECT_EQ(W.windowTitle().toStdString(), kAveragesExporting);
  EXPECT_NE(W.tblResults, nullptr);
  EXPECT_EQ(Sheet("Fast Lap").At(3, 2).Text, "P");
}

}  // namespace

// The live team-car export over the decoded Sebring session: the car with
// the most laps as the team car, every live field on the "Laps" sheet.
class SpreadsheetLiveExportTest : public SpreadsheetWindowTest {
 protected:
  TfrmExcelInterface& Ready() {
    StartLink();
    DecodeSessionWithTeamCar();
    {
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      EXPECT_EQ(TeamCarInfo.Number, Number);
      TeamLaps = TeamCarInfo.Laps;
      // The last lap with a time in the car's lap list: the last one written.
      for (size_t N = 1; N < TeamCarInfo.LapTimes.size() && static_cast<int32_t>(N) <= TeamLaps; ++N)
        if (const TLapTimes* L = TeamCarInfo.LapTimes.Held(N); L && L->LapTime > 0) {
          LastLap = static_cast<int32_t>(N);
          LastClassRank = L->ClassRank;
        }
      CarNumber = TeamCarInfo.CarNumber;
    }
    Action("mnuExcelExport")->trigger();
    TfrmExcelInterface& W = Link();
    W.Edit("edtLiveWorkbook")->setText(QString::fromStdString(Laps));
    W.Button("btnLoadLiveWorkbook")->click();
    for (const TLiveFieldControls& F : LiveFieldControls()) W.Box(F.Sheet)->setEditText("Laps");
    Prompts.Clear();
    return W;
  }
  // The Sebring session decoded, the car with the most laps the team car,
  // its copy taken by the program's status tick.
  void DecodeSessionWithTeamCar() {
    DecodeRecordedFeed(KorvaneFeedsDir(), "2009_Sebring_ALMS_Session_4.txt");
    {
      TModelReadGuard G;
      int32_t Most = -1;
      for (const auto& C : G.View().LiveCompetitors())
        if (C.Laps > Most) {
          Most = C.Laps;
          Number = C.Number;
        }
    }
    Main->Host().SetTeamCars(Number);
    Main->Core().StatusTimer();
  }
  const TFakeSpreadsheet::TFakeSheet& LapsSheet() { return Calc.Book(Laps).Sheets[0]; }
  std::string Number, CarNumber;
  int32_t TeamLaps = 0;
  int32_t LastLap = 0;
  int32_t LastClassRank = 0;
};

// After a restart "Enabled" is checked again with nothing attached; the
// report workbook's load starts the timer: the first tick with a lap loads
// the live workbook named on the page and writes the summary cell and every
// lap; with that workbook's file gone the caption says that the live
// workbook is not attached.
TEST_F(SpreadsheetLiveExportTest, AfterARestartTheFirstTickLoadsTheLiveWorkbookOrSaysItIsNotAttached) {
  for (const bool Gone : {false, true}) {
    SCOPED_TRACE(Gone ? "file gone" : "file there");
    std::string Excel = "[Excel]\nedtLiveWorkbook=" + (Gone ? PathOf("gone.ods") : Laps) +
                        "\ncbxTeamLaps=Laps\nedtTeamLaps=Z1\n";
    for (const TLiveFieldControls& F : LiveFieldControls()) Excel += std::string(F.Sheet) + "=Laps\n";
    StartLink(Excel + "[frmExcelInterface]\nckLiveUpdate=1\nckTeamLaps=1\n");
    DecodeSessionWithTeamCar();
    TfrmExcelInterface& W = Link();
    ASSERT_TRUE(W.Check("ckLiveUpdate")->isChecked());
    ASSERT_TRUE(W.Check("ckTeamLaps")->isChecked());
    EXPECT_FALSE(W.LiveWorkbook);
    W.Edit("edtReportWorkbook")->setText(QString::fromStdString(Report));
    W.Button("btnLoadReportWorkbook")->click();
    ASSERT_TRUE(W.liveupdatetimer.isActive());
    W.updateNewLaps = true;
    W.LiveUpdateCheck();
    ASSERT_TRUE(W.WaitForLink(60000));
    if (Gone) {
      EXPECT_FALSE(W.LiveWorkbook);
      EXPECT_NE(W.windowTitle().toStdString().find(kLinkNotAttached), std::string::npos)
          << W.windowTitle().toStdString();
    } else {
      ASSERT_TRUE(W.LiveWorkbook);
      EXPECT_GT(W.LastLapUpdated, 10);
      const auto& S = LapsSheet();
      EXPECT_EQ(S.At(1, 1).Text, "LAP");
      EXPECT_EQ(S.At(W.LastLapUpdated + 1, 1).Integer, W.LastLapUpdated);
      EXPECT_GE(S.At(1, 26).Integer, W.LastLapUpdated);  // the team laps summary cell
    }
    CloseQuietly();
    Main.reset();
    Calc.Book(Laps).Sheets[0].Cells.clear();
  }
}

TEST_F(SpreadsheetLiveExportTest, SwitchingLiveUpdateOnWritesTheTitlesAndEveryLapAtTheNextTick) {
  TfrmExcelInterface& W = Ready();
  ASSERT_GT(LastLap, 10);
  EXPECT_TRUE(W.Button("btnUpdateAllLaps")->isEnabled());
  W.Check("ckLiveUpdate")->click();
  EXPECT_TRUE(W.updateNewLaps);
  EXPECT_TRUE(W.liveupdatetimer.isActive());
  W.LiveUpdateCheck();
  EXPECT_EQ(W.LastLapUpdated, LastLap);
  EXPECT_FALSE(W.updateNewLaps);
  const auto& S = LapsSheet();
  EXPECT_EQ(S.At(1, 1).Text, "LAP");
  EXPECT_EQ(S.At(1, 8).Text, "CLS Diff");
  EXPECT_EQ(S.At(2, 1).Integer, 1);
  EXPECT_EQ(S.At(LastLap + 1, 1).Integer, LastLap);
  EXPECT_EQ(S.At(2, 2).Kind, TFakeSpreadsheet::TKind::Text);  // driver
  EXPECT_FALSE(S.At(2, 2).Text.empty());
  EXPECT_EQ(S.At(LastLap + 1, 7).Integer, LastClassRank);  // position by class
  // The decoded session holds no per-lap order: the gap fields write nothing.
  {
    TModelReadGuard G;
    EXPECT_TRUE(G.View().PerLapOrder().empty());
  }
  EXPECT_EQ(S.At(LastLap + 1, 8).Kind, TFakeSpreadsheet::TKind::Empty);
  EXPECT_EQ(S.At(LastLap + 1, 3).Text.find(':'), 2u);                   // lap time as a clock text
  EXPECT_EQ(W.Check("ckLiveUpdate")->text().toStdString(),
            "Enabled for TeamCar #" + CarNumber + " Lap " + std::to_string(TeamLaps));
  EXPECT_EQ(W.windowTitle().toStdString().rfind("Update took ", 0), 0u);

  // A supplier-raised flag reaches the window through the display update;
  // without a new lap the cycle writes no row.
  ExcelExportPending = true;
  Main->UpdateDisplays();
  EXPECT_FALSE(ExcelExportPending);
  EXPECT_TRUE(W.updateNewLaps);
  Calc.Calls.clear();
  W.LiveUpdateCheck();
  EXPECT_EQ(Count("SetInteger"), 0u);
  EXPECT_EQ(Count("SetAutomaticCalculation"), 2u);

  // After a session clear the titles come first, then lap 1.
  W.LastLapP1Updated = 4;
  ASSERT_TRUE(Main->Core().Hooks.ClearData);
  Main->Core().Hooks.ClearData();
  EXPECT_EQ(W.LastLapUpdated, 0);
  EXPECT_EQ(W.LastLapP1Updated, 0);
}

TEST_F(SpreadsheetLiveExportTest, UpdateNewStartsAtTheLastWrittenLapAndAllLapsAtLapOne) {
  TfrmExcelInterface& W = Ready();
  W.Button("btnUpdateAllLaps")->click();
  EXPECT_EQ(W.LastLapUpdated, LastLap);
  EXPECT_EQ(Count("SetInteger Laps!A2 1"), 1u);
  Calc.Calls.clear();
  W.Button("btnUpdateNew")->click();
  EXPECT_EQ(Count("SetBlock Laps!A1 "), 1u);  // the titles
  EXPECT_EQ(Count("SetInteger Laps!A"), 1u);
  EXPECT_EQ(Count("SetInteger Laps!A" + std::to_string(LastLap + 1) + " " + std::to_string(LastLap)), 1u);
}

TEST_F(SpreadsheetLiveExportTest, ARefusedCalculationSwitchPaintsTheWindowRed) {
  TfrmExcelInterface& W = Ready();
  W.Check("ckLiveUpdate")->click();
  Calc.FailNext("SetAutomaticCalculation");
  W.LiveUpdateCheck();
  EXPECT_EQ(W.LastLapUpdated, 0);
  EXPECT_EQ(W.windowTitle().toStdString().rfind("Could not update spreadsheet @ ", 0), 0u);
  EXPECT_NE(W.windowTitle().toStdString().find(" Last Lap Updated 0/" + std::to_string(TeamLaps)), std::string::npos);
  EXPECT_EQ(W.palette().color(QPalette::Window), QColor(Qt::red));
}

// The workbook gone from the application (Calc ended) and opened again
// from a file that holds fewer laps than were written: the next cycle reads
// what it holds, says the lap it holds, and the cycle after writes the rest.
TEST_F(SpreadsheetLiveExportTest, AWorkbookOpenedAgainShortOfLapsGetsEveryMissingLap) {
  TfrmExcelInterface& W = Ready();
  W.Check("ckLiveUpdate")->click();
  W.LiveUpdateCheck();
  ASSERT_EQ(W.LastLapUpdated, LastLap);
  ASSERT_GT(LastLap, 8);
  struct TCase {
    const char* What;
    int32_t Held;  // laps the file still holds (0: not even the titles)
  } Cases[] = {{"an empty file", 0}, {"the file of lap 5", 5}};
  for (const TCase& C : Cases) {
    Calc.CloseByUser(Laps);
    auto& Cells = Calc.Book(Laps).Sheets[0].Cells;
    std::erase_if(Cells, [&C](const auto& E) { return C.Held == 0 || E.first.first > C.Held + 1; });
    ExcelExportPending = true;
    Main->UpdateDisplays();
    W.LiveUpdateCheck();
    EXPECT_EQ(W.LastLapUpdated, C.Held) << C.What;
    // The caption names the lap the sheet holds.
    EXPECT_NE(W.windowTitle().toStdString().find(" Lap " + std::to_string(C.Held)), std::string::npos)
        << C.What << ": " << W.windowTitle().toStdString();
    EXPECT_EQ(LapsSheet().At(1, 1).Text, "LAP") << C.What;
    EXPECT_TRUE(W.updateNewLaps) << C.What;
    W.LiveUpdateCheck();
    EXPECT_EQ(W.LastLapUpdated, LastLap) << C.What;
    for (int32_t Lap = 1; Lap <= LastLap; ++Lap) EXPECT_EQ(LapsSheet().At(Lap + 1, 1).Integer, Lap) << C.What << Lap;
  }
}

TEST_F(SpreadsheetLiveExportTest, EveryCycleThatWroteStoresTheWorkbooksAndAFailedStoreIsSaid) {
  TfrmExcelInterface& W = Ready();
  W.Check("ckLiveUpdate")->click();
  W.LiveUpdateCheck();
  ASSERT_EQ(W.LastLapUpdated, LastLap);
  EXPECT_EQ(Calc.Stores, 1);
  // A cycle without a new lap writes nothing and stores nothing.
  ExcelExportPending = true;
  Main->UpdateDisplays();
  W.LiveUpdateCheck();
  EXPECT_EQ(Calc.Stores, 1);
  // A store that fails is said, with the application's reason.
  Calc.FailNext("StoreUnattended");
  W.Button("btnUpdateAllLaps")->click();
  EXPECT_EQ(Calc.Stores, 1);
  EXPECT_EQ(W.windowTitle().toStdString(), std::string(kLinkNotStored) + " StoreUnattended was refused.");
}

// A generated race fed through the program's own drain, second by second,
// with the team car set: the status tick, then a drain, then the live
// timer's tick, as the three timers fall in a running program. The drain
// levels the model's copy of the team car, which keeps no lap lists.
class SpreadsheetTimerPhaseTest : public SpreadsheetWindowTest {
 protected:
  void Second(TRaceGenerator& Race) {
    {
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      for (const std::string& L : Race.NextSecond()) FeedBuffer += L + "\r\n";
    }
    Main->Core().ProcessInString();
  }
  int32_t TeamLapsNow(const std::string& Number) {
    TModelReadGuard G;
    const TCompetitorInfo* C = G.View().LiveCar(G.View().FindLiveCar(Number));
    return C ? C->Laps : 0;
  }
};

TEST_F(SpreadsheetTimerPhaseTest, EveryLapIsWrittenWhenADrainFallsBetweenTheStatusTickAndTheCycle) {
  StartLink();
  TRaceOptions O;
  O.Laps = 6;
  O.Cars = 6;
  TRaceGenerator Race(O);
  Second(Race);
  const std::string Number = Race.Cars()[0].Number;
  Main->Host().SetTeamCars(Number);
  Main->Core().StatusTimer();
  Action("mnuExcelExport")->trigger();
  TfrmExcelInterface& W = Link();
  W.Edit("edtLiveWorkbook")->setText(QString::fromStdString(Laps));
  W.Button("btnLoadLiveWorkbook")->click();
  for (const TLiveFieldControls& F : LiveFieldControls()) W.Box(F.Sheet)->setEditText("Laps");
  W.Check("ckLiveUpdate")->click();
  const auto& S = Calc.Book(Laps).Sheets[0];
  int32_t Checked = 0;
  bool Raised = false;
  while (!Race.Finished() && Checked < 4) {
    Main->Core().StatusTimer();
    Second(Race);
    Raised = Raised || W.updateNewLaps;
    W.LiveUpdateCheck();
    // The lap before the one the car is on has its row once the cycle ran.
    const int32_t Done = TeamLapsNow(Number) - 1;
    if (Done > Checked && !W.updateNewLaps) {
      for (int32_t Lap = Checked + 1; Lap <= Done; ++Lap)
        EXPECT_EQ(S.At(Lap + 1, 1).Integer, Lap) << "lap " << Lap << ": " << W.windowTitle().toStdString();
      Checked = Done;
    }
  }
  ASSERT_GE(Checked, 4);
  // The dispatch raised the flag; the caption names the lap, not "No Lap data".
  EXPECT_TRUE(Raised);
  EXPECT_GE(W.LastLapUpdated, Checked);
  EXPECT_EQ(W.Check("ckLiveUpdate")->text().toStdString().find("No Lap data"), std::string::npos);

  // "Update All Laps" after a drain: the titles and every lap.
  Main->Core().StatusTimer();
  Second(Race);
  Calc.Calls.clear();
  W.Button("btnUpdateAllLaps")->click();
  EXPECT_EQ(S.At(1, 1).Text, "LAP");
  for (int32_t Lap = 1; Lap <= Checked; ++Lap) EXPECT_EQ(Count("SetInteger Laps!A" + std::to_string(Lap + 1) + " "), 1u) << Lap;
}

// The lap-time list of the "Lap Times " page over the decoded Sebring
// session: the popup's commands, the rows' controls made on the page, the
// passes from the timer, "Refresh" and the update buttons, and the rows'
// sections.
class SpreadsheetLapTimesTest : public SpreadsheetLiveExportTest {
 protected:
  TfrmExcelInterface& ReadyRows() {
    TfrmExcelInterface& W = Ready();
    Prompts.Expect(TPromptAnswer::Query(Number));
    W.MenuItem("mnuAddCar")->trigger();
    EXPECT_EQ(W.LapTimeRows().size(), 1u);
    auto& R = W.LapTimeRows()[0];
    R.Enabled->setChecked(true);
    R.Sheet->setEditText("Stints");
    return W;
  }
  const TFakeSpreadsheet::TFakeSheet& StintsSheet() { return Calc.Book(Laps).Sheets[1]; }
  // The row controls on the page: check boxes without a name of their own.
  static int RowBoxes(TfrmExcelInterface& W) {
    int N = 0;
    for (QCheckBox* C : W.tabLapTimes->findChildren<QCheckBox*>()) N += C->objectName().isEmpty();
    return N;
  }
  static std::vector<std::string> RowCars(TfrmExcelInterface& W) {
    std::vector<std::string> Cars;
    for (const auto& R : W.LapTimeRows()) Cars.push_back(R.Enabled->text().toStdString());
    return Cars;
  }
};

TEST_F(SpreadsheetLapTimesTest, ThePopupsCommandsEditTheList) {
  TfrmExcelInterface& W = Ready();
  std::vector<std::string> Items;
  for (QAction* A : W.ppmLapTimes->actions()) Items.push_back(A->isSeparator() ? "-" : A->text().toStdString());
  EXPECT_EQ(Items, (std::vector<std::string>{"Add Car", "Add Class", "Add All Cars", "-", "Edit Car Number",
                                             "Delete Car", "Clear List", "-", "Load Settings", "Save Settings", "-",
                                             "Apply Sheet to all", "Auto Populate Cells", "Refresh"}));
  // "Add Car": the same car twice keeps one row, an empty answer or a
  // cancel adds none.
  Prompts.Expect({TPromptAnswer::Query(Number), TPromptAnswer::Query(Number), TPromptAnswer::Query(""),
                  TPromptAnswer::Cancelled(TPromptKind::InputQuery)});
  for (int I = 0; I < 4; ++I) W.MenuItem("mnuAddCar")->trigger();
  EXPECT_TRUE(Prompts.AllAnswered());
  EXPECT_EQ(Prompts.Asked()[0].Caption, "Add Car to Lap Times Export List");
  EXPECT_EQ(RowCars(W), (std::vector<std::string>{Number}));
  EXPECT_EQ(RowBoxes(W), 1);
  const auto& Row = W.LapTimeRows()[0];
  EXPECT_FALSE(Row.Enabled->isChecked());
  EXPECT_EQ(Row.Sheet->currentText(), "Select");
  EXPECT_EQ(Row.Sheet->count(), 3);  // the live workbook's sheets
  EXPECT_EQ(Row.Cells[1]->text(), "B1");
  EXPECT_TRUE(Row.Sections[0]->text().isEmpty());

  // "Add Class" offers the team car's class and adds its cars in list order.
  std::string Class;
  std::vector<std::string> ClassCars, AllCars;
  {
    TModelReadGuard G;
    Class = G.View().TeamCar().ClassName;
    for (const auto& C : G.View().LiveCompetitors()) {
      if (C.ClassName == Class) ClassCars.push_back(C.Number);
      AllCars.push_back(C.Number);
    }
  }
  ASSERT_GT(ClassCars.size(), 2u);
  Prompts.Expect(TPromptAnswer::Query(Class));
  W.MenuItem("mnuAddClass")->trigger();
  EXPECT_EQ(Prompts.Asked().back().Shown, Class);  // the default offered
  std::vector<std::string> Expected{Number};
  for (const auto& N : ClassCars)
    if (N != Number) Expected.push_back(N);
  EXPECT_EQ(RowCars(W), Expected);
  W.MenuItem("mnuAddAllCars")->trigger();
  EXPECT_EQ(W.LapTimeRows().size(), AllCars.size());

  // The row commands show only over a row's check box.
  W.ppmLapTimesPopup();
  EXPECT_FALSE(W.MenuItem("mnuDeleteCar")->isVisible());
  QCheckBox* Second = W.LapTimeRows()[1].Enabled;
  W.setActiveObject(Second);
  W.ppmLapTimesPopup();
  EXPECT_TRUE(W.MenuItem("mnuDeleteCar")->isVisible());
  EXPECT_TRUE(W.MenuItem("mnuEditCarNumber")->isVisible());

  // "Delete Car" of the second row: the third moves up with its cells.
  W.MenuItem("mnuClearCarList")->trigger();
  for (const char* N : {"1", "2", "3"}) W.AddCarToList(N);
  W.LapTimeRows()[2].Cells[1]->setText("K7");
  W.LapTimeRows()[2].Enabled->setChecked(true);
  W.setActiveObject(W.LapTimeRows()[1].Enabled);
  W.MenuItem("mnuDeleteCar")->trigger();
  EXPECT_EQ(RowCars(W), (std::vector<std::string>{"1", "3"}));
  EXPECT_EQ(W.LapTimeRows()[1].Cells[1]->text(), "K7");
  EXPECT_TRUE(W.LapTimeRows()[1].Enabled->isChecked());
  EXPECT_EQ(RowBoxes(W), 2);
  EXPECT_FALSE(W.ActiveObject);

  // "Edit Car Number": the answer becomes the caption; a number another
  // row has is refused.
  W.setActiveObject(W.LapTimeRows()[0].Enabled);
  Prompts.Expect({TPromptAnswer::Query("3"), TPromptAnswer::Query("9")});
  W.MenuItem("mnuEditCarNumber")->trigger();
  EXPECT_EQ(RowCars(W), (std::vector<std::string>{"1", "3"}));
  W.MenuItem("mnuEditCarNumber")->trigger();
  EXPECT_EQ(RowCars(W), (std::vector<std::string>{"9", "3"}));
  EXPECT_EQ(Prompts.Asked().back().Caption, "Edit Car Number");

  // "Apply Sheet to all" takes the first row's sheet.
  W.LapTimeRows()[0].Sheet->setEditText("Pits");
  W.MenuItem("mnuLapApplySheettoall")->trigger();
  EXPECT_EQ(W.LapTimeRows()[1].Sheet->currentText(), "Pits");

  // Leaving the page forgets the row; "Clear List" leaves no row control.
  W.pgMain->setCurrentWidget(W.tabLapTimes);
  W.setActiveObject(W.LapTimeRows()[0].Enabled);
  W.pgMain->setCurrentWidget(W.tabReports);
  EXPECT_FALSE(W.ActiveObject);
  W.MenuItem("mnuClearCarList")->trigger();
  EXPECT_TRUE(W.LapTimeRows().empty());
  EXPECT_EQ(RowBoxes(W), 0);
  EXPECT_TRUE(W.tabLapTimes->findChildren<QLineEdit*>().empty());
}

TEST_F(SpreadsheetLapTimesTest, TheTimerRefreshAndTheUpdateButtonsWriteTheRows) {
  TfrmExcelInterface& W = ReadyRows();
  // Live Update off: the timer's tick writes the row alone.
  W.LiveUpdateCheck();
  EXPECT_EQ(W.LapTimeSettings()[0].LastLapUpdated, LastLap);
  const auto& S = StintsSheet();
  EXPECT_EQ(S.At(2, 2).Integer, 1);
  EXPECT_EQ(S.At(LastLap + 1, 2).Integer, LastLap);
  EXPECT_EQ(S.At(2, 1).Kind, TFakeSpreadsheet::TKind::Text);
  EXPECT_EQ(S.At(2, 1).Text, CarNumber);
  EXPECT_EQ(S.At(2, 3).Text.find(':'), 2u);  // "m:ss.nnn" is on for a new user
  EXPECT_EQ(LapsSheet().At(2, 1).Kind, TFakeSpreadsheet::TKind::Empty);  // no team cycle

  // The car's lap count stands one above its last timed lap (the lap it
  // is on): each tick writes that lap again, "Refresh" every lap from 1.
  ASSERT_EQ(TeamLaps, LastLap + 1);
  Calc.Calls.clear();
  W.LiveUpdateCheck();
  EXPECT_EQ(Count("SetBlock Stints!"), 1u);
  Calc.Calls.clear();
  W.MenuItem("mnuRefresh")->trigger();
  EXPECT_EQ(Count("SetBlock Stints!A2 " + std::to_string(LastLap) + "x10"), 1u);
  // "Update New" writes the last lap again, "Update All Laps" from lap 1.
  Calc.Calls.clear();
  W.Button("btnUpdateNew")->click();
  // The team car had nothing written yet: its laps go from lap 1.
  EXPECT_EQ(Count("SetInteger Laps!A"), static_cast<size_t>(LastLap));
  EXPECT_EQ(Count("SetBlock Stints!"), 1u);
  EXPECT_EQ(W.windowTitle().toStdString().rfind("Update took ", 0), 0u);
  Calc.Calls.clear();
  W.Button("btnUpdateAllLaps")->click();
  EXPECT_EQ(Count("SetBlock Stints!A2 "), 1u);

  // A refused lap time: its caption, the row's last lap where it was.
  W.LapTimeRows()[0].Cells[2]->setText("Q1");
  W.LapTimeRows()[0].Enabled->setChecked(false);
  W.LapTimeRows()[0].Enabled->setChecked(true);
  {
    // The last lap counts as not written yet.
    Calc.Calls.clear();
    Calc.FailAlways("SetText");
    W.Button("btnUpdateNew")->click();
    Calc.ClearFailures();
  }
  // The caption names the cell and the application's reason.
  EXPECT_EQ(W.windowTitle().toStdString(), std::string("LapTime - SetText was refused. ") + kLinkInteractive);
  EXPECT_EQ(W.LapTimeSettings()[0].LastLapUpdated, LastLap);
}

TEST_F(SpreadsheetLapTimesTest, ALostApplicationLoadsTheWorkbookAgainAtTheNextTick) {
  TfrmExcelInterface& W = ReadyRows();
  Calc.FailNext("SetBlock", true);
  W.LiveUpdateCheck();
  EXPECT_EQ(W.windowTitle().toStdString(), kLinkInteractive);
  EXPECT_EQ(W.LapTimeSettings()[0].LastLapUpdated, 0);
  Calc.Calls.clear();
  W.LiveUpdateCheck();
  EXPECT_EQ(Count("Connect"), 1u);
  EXPECT_EQ(Count("SetBlock Stints!A2 "), 1u);
  EXPECT_EQ(W.LapTimeSettings()[0].LastLapUpdated, LastLap);
  // Written: no load at the tick after.
  Calc.Calls.clear();
  W.LiveUpdateCheck();
  EXPECT_EQ(Count("Connect"), 0u);
}

TEST_F(SpreadsheetLapTimesTest, AnEditedCarNumberGoesOnFromTheRowsLastLap) {
  TfrmExcelInterface& W = ReadyRows();
  W.LiveUpdateCheck();
  ASSERT_EQ(W.LapTimeSettings()[0].LastLapUpdated, LastLap);
  // Another car, fewer laps than the row's last one: it waits.
  std::string Other;
  int32_t OtherLaps = 0;
  {
    TModelReadGuard G;
    for (const auto& C : G.View().LiveCompetitors())
      if (C.Number != Number && C.Laps > 5 && C.Laps < LastLap) {
        Other = C.Number;
        OtherLaps = C.Laps;
        break;
      }
  }
  ASSERT_FALSE(Other.empty());
  W.setActiveObject(W.LapTimeRows()[0].Enabled);
  Prompts.Expect(TPromptAnswer::Query(Other));
  W.MenuItem("mnuEditCarNumber")->trigger();
  Calc.Calls.clear();
  W.LiveUpdateCheck();
  W.MenuItem("mnuRefresh")->trigger();
  EXPECT_EQ(Count("SetBlock Stints!"), 0u);
  EXPECT_EQ(W.LapTimeSettings()[0].LastLapUpdated, LastLap);
  // "Update All Laps" writes the new car from lap 1 at once.
  W.Button("btnUpdateAllLaps")->click();
  EXPECT_EQ(Count("SetBlock Stints!A2 "), 1u);
  EXPECT_LE(W.LapTimeSettings()[0].LastLapUpdated, OtherLaps);
  EXPECT_EQ(StintsSheet().At(2, 1).Text, W.LapTimeRows()[0].Enabled->text().toStdString());
}

TEST_F(SpreadsheetLapTimesTest, LiveUpdateOffKeepsTheTimerForAnEnabledRow) {
  TfrmExcelInterface& W = ReadyRows();
  W.show();
  W.Check("ckLiveUpdate")->click();
  W.Check("ckLiveUpdate")->click();
  EXPECT_TRUE(W.liveupdatetimer.isActive());
  // Without rows Live Update off leaves the timer off.
  W.MenuItem("mnuClearCarList")->trigger();
  W.Check("ckLiveUpdate")->click();
  W.Check("ckLiveUpdate")->click();
  EXPECT_FALSE(W.liveupdatetimer.isActive());
}

TEST_F(SpreadsheetLapTimesTest, TheRowsSectionsInTheSettingsFile) {
  StartLink("[Car_0]\nRegNr=11\nEnabled=1\nSheet=Laps\nLapCell=C3\n[Car_1]\nRegNr=11\nLapCell=X1\n"
            "[Car_2]\nRegNr=12\n[Car_3]\nRegNr=13\n[Car_5]\nRegNr=15\n");
  TfrmExcelInterface& W = Link();
  // A repeated car adds no row; the list ends at the first gap.
  EXPECT_EQ(RowCars(W), (std::vector<std::string>{"11", "12", "13"}));
  EXPECT_TRUE(W.LapTimeRows()[0].Enabled->isChecked());
  EXPECT_EQ(W.LapTimeRows()[0].Sheet->currentText(), "Laps");
  EXPECT_EQ(W.LapTimeRows()[0].Cells[1]->text(), "C3");
  EXPECT_EQ(W.LapTimeRows()[1].Cells[1]->text(), "B1");

  // One row saved over the file's list: Car_0 written, Car_1 erased, the
  // rest left; the window state holds no row control.
  const std::string File = PathOf("rows.ini");
  {
    std::ofstream Out(File);
    Out << "[Car_0]\nRegNr=1\n[Car_1]\nRegNr=2\n[Car_2]\nRegNr=3\n";
  }
  W.setActiveObject(W.LapTimeRows()[1].Enabled);
  W.MenuItem("mnuDeleteCar")->trigger();
  W.setActiveObject(W.LapTimeRows()[1].Enabled);
  W.MenuItem("mnuDeleteCar")->trigger();
  W.LapTimeRows()[0].Cells[4]->setText("Z2");
  Prompts.Expect(TPromptAnswer::SaveFile(File));
  const auto Before = std::filesystem::current_path();
  W.MenuItem("mnuSaveSettings")->trigger();
  std::filesystem::current_path(Before);
  {
    IniFile Ini(File);
    EXPECT_EQ(Ini.ReadString("Car_0", "RegNr", ""), "11");
    EXPECT_EQ(Ini.ReadString("Car_0", "CrossingCell", ""), "Z2");
    EXPECT_FALSE(Ini.SectionExists("Car_1"));
    EXPECT_EQ(Ini.ReadString("Car_2", "RegNr", ""), "3");
    for (const auto& Key : Ini.ReadSection("frmExcelInterface"))
      EXPECT_EQ(Key.find("Z2"), std::string::npos) << Key;
    for (const auto& [Key, Value] : Ini.ReadSectionValues("frmExcelInterface"))
      EXPECT_NE(Value, "Z2") << Key;
  }
  // Read back: one row.
  W.AddCarToList("40");
  Prompts.Expect(TPromptAnswer::OpenFile(File));
  W.MenuItem("mnuLoadSettings")->trigger();
  EXPECT_EQ(RowCars(W), (std::vector<std::string>{"11"}));
  EXPECT_EQ(W.LapTimeRows()[0].Cells[4]->text(), "Z2");
  EXPECT_EQ(RowBoxes(W), 1);
}
