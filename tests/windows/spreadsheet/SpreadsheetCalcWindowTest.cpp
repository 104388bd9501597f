// The spreadsheet link window in the real main window, offscreen, over a
// real headless Calc: the live export's cycle and a lap-time row write the
// decoded Sebring session's team car into a workbook open in that Calc and
// read back from it; the Calc is killed between two cycles and the next
// cycle starts another one, reopens the workbook and writes the laps still
// pending. Skipped where the Calc module is not built.
#include "tests/app/window/MainWindowFixture.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "feeds/record/RecordDecoder.h"
#include "model/FeedBuffer.h"
#include "model/LiveCars.h"
#include "model/ModelView.h"
#include "model/RefreshFlags.h"
#include "platform/sheet/CalcLoader.h"
#include "tests/support/RecordedFeed.h"
#include "tests/support/TestPaths.h"
#include "windows/frame/host/LayoutWidget.h"
#include "windows/frame/host/WindowHost.h"
#include "windows/spreadsheet/ExcelInterfaceWindow.h"
#include "windows/spreadsheet/core/SpreadsheetLink.h"

namespace {

namespace fs = std::filesystem;

// The recorded session decoded record by record, on from where the last
// call stopped.
struct TCalcWindowFeed {
  std::string Buffer;
  TRMON Decoder;
  TCalcWindowFeed() {
    std::ifstream In(std::string(KorvaneFeedsDir()) + "/2009_Sebring_ALMS_Session_4.txt", std::ios::binary);
    std::stringstream S;
    S << In.rdbuf();
    Buffer = S.str();
    Decoder.CreateFilters(std::string());
  }
  // Until the car has Laps laps (or the feed ends).
  void UntilLaps(const std::string& Number, int32_t Laps) {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    int32_t Result = 0;
    while (Decoder.PendingLength(Buffer) > 4 && Result != -1) {
      Result = Decoder.ProcessInput(Buffer);
      FeedMessage.clear();
      const int32_t I = ModelViewUnderLock().FindLiveCar(Number);
      if (I >= 0 && LiveCompetitors[static_cast<size_t>(I)].Laps >= Laps) return;
    }
  }
};

class SpreadsheetCalcWindowTest : public TMainWindowTest {
 protected:
  void SetUp() override {
#ifndef KORVANE_HAVE_CALC
    GTEST_SKIP() << "the Calc module is not built";
#endif
    TMainWindowTest::SetUp();
    Made = true;
    ProgramWindowModules().clear();
    SetCalcModuleFolder(KorvaneBuildPath("app"));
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
    O.Headless = TCalcOptions::THeadless::Yes;
    O.StartLimitMs = 90000;
    O.CallLimitMs = 20000;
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

  bool Made = false;
  std::string Tag, Profile, Book;
  fs::path Folder;
  std::vector<int32_t> Groups;
};

TEST_F(SpreadsheetCalcWindowTest, TheCycleAndARowWriteIntoCalcAndGoOnAfterItWasKilled) {
  Seed("");
  Start({"-offline"});
  // The team car: the car with the most laps of the session.
  std::string Number, CarNumber;
  DecodeRecordedFeed(KorvaneFeedsDir(), "2009_Sebring_ALMS_Session_4.txt");
  {
    TModelReadGuard G;
    int32_t Most = -1;
    for (const auto& C : G.View().LiveCompetitors())
      if (C.Laps > Most) {
        Most = C.Laps;
        Number = C.Number;
        CarNumber = C.CarNumber;
      }
  }
  ResetSessionModel();
  TCalcWindowFeed Feed;
  Feed.UntilLaps(Number, 5);
  Main->Host().SetTeamCars(Number);
  Main->Core().StatusTimer();

  Action("mnuExcelExport")->trigger();
  TfrmExcelInterface& W = Link();
  W.Edit("edtLiveWorkbook")->setText(QString::fromStdString(Book));
  W.Button("btnLoadLiveWorkbook")->click();
  // Calc starts on the link's thread; the window takes the workbook when
  // it answers.
  ASSERT_TRUE(W.WaitForLink(180000));
  ASSERT_TRUE(W.LiveWorkbook) << W.windowTitle().toStdString();
  const QString SheetName = W.Box("cbxLapTimeSheet")->itemText(0);
  ASSERT_FALSE(SheetName.isEmpty());
  for (const TLiveFieldControls& F : LiveFieldControls()) W.Box(F.Sheet)->setEditText(SheetName);
  // A lap-time row for the same car in columns Z to AB.
  ASSERT_TRUE(W.AddCarToList(Number));
  const auto& Row = W.LapTimeRows()[0];
  Row.Enabled->setChecked(true);
  Row.Sheet->setEditText(SheetName);
  Row.Cells[0]->setText("Z1");
  Row.Cells[1]->setText("AA1");
  Row.Cells[2]->setText("AB1");
  for (size_t K = 3; K < Row.Cells.size(); ++K) Row.Cells[K]->clear();

  W.Check("ckLiveUpdate")->click();
  ASSERT_TRUE(W.WaitForLink(180000));
  W.LiveUpdateCheck();
  ASSERT_TRUE(W.WaitForLink(180000));
  EXPECT_EQ(W.LastLapUpdated, 5) << W.windowTitle().toStdString();
  EXPECT_EQ(Shown(W, 1, 1), "LAP");
  EXPECT_EQ(Shown(W, 2, 1), "1");
  EXPECT_EQ(Shown(W, 6, 1), "5");
  EXPECT_FALSE(Shown(W, 6, 2).empty());  // the driver
  EXPECT_EQ(Shown(W, 2, 26), CarNumber);
  EXPECT_EQ(Shown(W, 6, 27), "5");
  EXPECT_EQ(W.LapTimeSettings()[0].LastLapUpdated, 5);

  // Calc killed; three more laps; the next cycle reaches a new Calc, opens
  // the workbook again and writes what is pending.
  ASSERT_FALSE(Groups.empty());
  const int32_t Killed = Groups.back();
  kill(-Killed, SIGKILL);
  int Status = 0;
  waitpid(Killed, &Status, 0);
  Feed.UntilLaps(Number, 8);
  Main->Core().StatusTimer();
  ExcelExportPending = true;
  Main->UpdateDisplays();
  ASSERT_TRUE(W.updateNewLaps);
  // A cycle that finds the reopened workbook short of laps leaves the flag
  // raised: the next tick writes them.
  for (int I = 0; I < 3 && W.updateNewLaps; ++I) {
    W.LiveUpdateCheck();
    ASSERT_TRUE(W.WaitForLink(180000));
  }
  EXPECT_NE(Groups.back(), Killed);
  EXPECT_EQ(W.LastLapUpdated, 8) << W.windowTitle().toStdString();
  ASSERT_TRUE(W.LiveWorkbook);
  for (int32_t Lap = 6; Lap <= 8; ++Lap) EXPECT_EQ(Shown(W, Lap + 1, 1), std::to_string(Lap)) << Lap;
  for (int32_t Lap = 5; Lap <= 8; ++Lap) {
    EXPECT_EQ(Shown(W, Lap + 1, 27), std::to_string(Lap)) << Lap;
    EXPECT_EQ(Shown(W, Lap + 1, 26), CarNumber) << Lap;
  }
  EXPECT_EQ(W.LapTimeSettings()[0].LastLapUpdated, 8);
}

}  // namespace
