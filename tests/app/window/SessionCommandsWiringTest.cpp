// The session commands through the real main window's menus: session files,
// the close's automatic saves, the lap CSV options, entry lists, uploads,
// the track status request, Get Session's saved server, the live sections
// popup's column commands and wheel, and the rule that an item whose window
// does not exist is disabled until the window is registered.
#include "MainWindowFixture.h"

#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QWheelEvent>

#include <fstream>
#include <sstream>

#include "engine/commands/LapCsv.h"
#include "windows/results/ResultsGridView.h"
#include "windows/importer/CsvImporterDialog.h"
#include "engine/input/InputThread.h"
#include "engine/input/RelayServer.h"
#include "engine/input/SessionRequest.h"
#include "app/popups/ShellWindows.h"
#include "app/settings/MainController.h"
#include "app/window/AnnouncementList.h"
#include "model/CompetitorRecords.h"
#include "model/LiveCars.h"
#include "platform/ui/StringGrid.h"
#include "store/SnapshotFiles.h"
#include "tests/app/layout/FakeWindows.h"

namespace {

class SessionCommandsWiringTest : public TMainWindowTest {
 protected:
  std::string Said() const { return Main->Announcements->Text(); }
  bool Announced(const std::string& Part) const { return Said().find(Part) != std::string::npos; }
  static std::string ReadAll(const std::string& Path) {
    std::ifstream In(Path, std::ios::binary);
    std::stringstream S;
    S << In.rdbuf();
    return S.str();
  }
  // One car with two laps on a track of a track section "S1" and a speed
  // section "SP1".
  static void SeedSession() {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    LiveSession.EventName = "Twelve Hours";
    LiveSession.RunName = "Race";
    LiveSession.RunType = "R";
    TrackData.Venue = "SEB";
    TrackData.TrackName = "Sebring";
    TrackData.SectionList.resize(2);
    TrackData.SectionList[0].Name = "S1";
    TrackData.SectionList[0].SectionType = "S";
    TrackData.SectionList[1].Name = "SP1";
    TrackData.SectionList[1].SectionType = "T";
    LiveCompetitors.resize(1);
    TCompetitorInfo& C = LiveCompetitors[0];
    C.Number = C.CarNumber = "7";
    C.FirstName = "Ann";
    C.LastName = "Lee";
    C.ClassName = "GTLM";
    C.LapTimes.resize(3);
    for (int L = 1; L <= 2; ++L) {
      C.LapTimes[size_t(L)].LapTime = 120000 + L;
      C.LapTimes[size_t(L)].ElapsedTime = 120000 * L;
      C.LapTimes[size_t(L)].TrackStatus = "G";
      C.LapTimes[size_t(L)].LapStatus = "T";
    }
  }
};

TEST_F(SessionCommandsWiringTest, SaveSessionAndLoadSessionFromTheFileMenu) {
  Seed("");
  Start({"-offline"});
  SeedSession();
  ASSERT_NE(Action("mnuLoadStream"), nullptr);
  EXPECT_EQ(Action("mnuLoadStream")->shortcut(), QKeySequence("Ctrl+L"));
  EXPECT_EQ(Action("mnuSaveStream")->shortcut(), QKeySequence("Ctrl+S"));
  const std::string File = PathOf("kept.bin");
  Prompts.Expect(TPromptAnswer::SaveFile(File));
  Action("mnuSaveStream")->trigger();
  ASSERT_TRUE(std::filesystem::exists(File));
  EXPECT_EQ(Prompts.Asked(TPromptKind::SaveFile).back().Caption, "Save Session");
  EXPECT_TRUE(Announced("Session Saved " + File));
  EXPECT_FALSE(Main->Core().SessionSeen);

  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    LiveCompetitors.clear();
  }
  Prompts.Expect(TPromptAnswer::OpenFile(File));
  Action("mnuLoadStream")->trigger();
  EXPECT_EQ(Prompts.Asked(TPromptKind::OpenFile).back().Caption, "Load Session");
  EXPECT_TRUE(Announced("Session Loaded " + File));
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    ASSERT_EQ(LiveCompetitors.size(), 1u) << Said() << Prompts.Messages().size();
    EXPECT_EQ(LiveCompetitors[0].Number, "7");
  }
  // A cancelled telemetry dialog reads nothing.
  Prompts.Expect(TPromptAnswer::Cancelled(TPromptKind::OpenFile));
  Action("mnuLoadTelemetry")->trigger();
  EXPECT_EQ(Prompts.Asked(TPromptKind::OpenFile).back().Caption, "Load Telemetry");
  CloseQuietly();
}

// The session close saves the snapshot and the default lap, and the lap CSV
// only with "AutoSave CSV"; "Basic CSV" keeps only the track sections.
TEST_F(SessionCommandsWiringTest, TheSessionCloseSavesItsFiles) {
  for (const bool AutoCsv : {false, true}) {
    SCOPED_TRACE(AutoCsv ? "AutoSave CSV" : "no CSV");
    Seed("");
    Start({"-offline"});
    SeedSession();
    Action("mnuAutoSaveCSV")->setChecked(AutoCsv);
    Action("mnuBasicCSV")->setChecked(true);
    const std::string Csv = DefaultCsvFileName(Main->Controller().Settings.LogFolder, Now());
    Main->Core().Hooks.CloseSession(false);
    EXPECT_TRUE(std::filesystem::exists(PathOf("Databases/Twelve Hours_SEB_Race.bin")));
    EXPECT_TRUE(std::filesystem::exists(PathOf("Sebring_DefaultLap.lap")));
    ASSERT_EQ(std::filesystem::exists(Csv), AutoCsv) << Csv;
    if (AutoCsv) {
      const std::string Text = ReadAll(Csv);
      const std::string Header = Text.substr(0, Text.find("\r\n"));
      EXPECT_NE(Header.find("\"S1\""), std::string::npos) << Header;
      EXPECT_EQ(Header.find("\"SP1\""), std::string::npos) << Header;
    }
    CloseQuietly();
    Main.reset();
    ResetModel();
    std::filesystem::remove_all(PathOf("Databases"));
    std::filesystem::remove(PathOf("Sebring_DefaultLap.lap"));
  }
}

TEST_F(SessionCommandsWiringTest, TrackStatusAsksTheSupplierFeedFromTheMenuAndThePicture) {
  Seed("");
  Start({"-offline"});
  bool Connected = false;
  std::vector<std::string> Sent;
  Main->WindowHooks.SupplierConnected = [&] { return Connected; };
  Main->WindowHooks.SupplierSendCommand = [&](const std::string& C) { Sent.push_back(C); };
  const std::vector<std::string> Request = {"LEAVE:9000:timing.session.status:", "JOIN:9000:timing.session.status:"};
  QTest::mouseDClick(Main->imgPitStatus, Qt::LeftButton);
  EXPECT_TRUE(Sent.empty());  // not connected: nothing goes out
  Connected = true;
  QTest::mouseDClick(Main->imgPitStatus, Qt::LeftButton);
  EXPECT_EQ(Sent, Request);
  Sent.clear();
  QMenu* Status = Action("mnuTrackStatus")->menu();
  ASSERT_NE(Status, nullptr);
  Status->popup(Main->mapToGlobal(QPoint(10, 10)));
  QApplication::processEvents();
  Status->hide();
  EXPECT_EQ(Sent, Request);
  CloseQuietly();
}

TEST_F(SessionCommandsWiringTest, OptionsReachTheDecoderAndThePumpWhenClicked) {
  Seed("");
  Start({"-offline"});
  QAction* Reset = Action("mnuResetFlagTimesonFirstFlag");
  const bool Before = Main->Parser().ResetFlagsOnFirstFlag;
  Reset->trigger();
  EXPECT_EQ(Main->Parser().ResetFlagsOnFirstFlag, !Before);
  Reset->trigger();
  EXPECT_EQ(Main->Parser().ResetFlagsOnFirstFlag, Before);
  // The feed dispatch's recomputation of the qualifying rolling averages.
  ASSERT_TRUE(Main->Core().Hooks.RecalculateQRollingLapAverage);
  Action("mnuCalculateQRollingLapAverage")->setChecked(true);
  EXPECT_TRUE(Main->Core().Options.CalculateQRollingLapAverage);
  CloseQuietly();
}

// Get Session offers the "ClientSocket" server of the settings file, and
// what the user typed is saved back there.
TEST_F(SessionCommandsWiringTest, GetSessionOffersAndKeepsTheSavedServer) {
  Seed("[ClientSocket]\nAddr=127.0.0.1\nPort=10044\n");
  Start({"-offline"});
  Prompts.Expect(TPromptAnswer::Query("127.0.0.1"));
  Prompts.Expect(TPromptAnswer::Query("1"));
  Action("mnuGetSession")->trigger();
  const std::vector<TAsked> Q = Prompts.Asked(TPromptKind::InputQuery);
  ASSERT_EQ(Q.size(), 2u);
  EXPECT_EQ(Q[0].Text, "Session Server IP Address");
  EXPECT_EQ(Q[0].Shown, "127.0.0.1");
  EXPECT_EQ(Q[1].Text, "Session Server Port");
  EXPECT_EQ(Q[1].Shown, "10044");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !Main->SessionRequest().Busy(); }, 5000));
  Main->Controller().saveProgramSettings();
  EXPECT_EQ(IniFile(PathOf("korvane.ini")).ReadString("ClientSocket", "Port", ""), "1");
  CloseQuietly();
}

// A whole session from this window's own relay: loaded, then the stored
// team-car list applied to it.
TEST_F(SessionCommandsWiringTest, GetSessionLoadsTheSnapshotAndTakesUpTheTeamCar) {
  Seed("");
  Start({"-offline"});
  SeedSession();
  Prompts.Expect(TPromptAnswer::Input("127.0.0.1"));
  Prompts.Expect(TPromptAnswer::Input("0"));
  Action("mnuRelayServer")->trigger();
  ASSERT_TRUE(Main->Relay().Listening());
  const std::string Port = std::to_string(Main->Relay().ServerPort());
  Main->Controller().Settings.TeamCars = "7";
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    TeamCarIndex = -1;
  }
  Prompts.Expect(TPromptAnswer::Query("127.0.0.1"));
  Prompts.Expect(TPromptAnswer::Query(Port));
  Action("mnuGetSession")->trigger();
  ASSERT_TRUE(QTest::qWaitFor([&] { return Announced("Session Processed: "); }, 20000)) << Said();
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  ASSERT_EQ(LiveCompetitors.size(), 1u);
  EXPECT_EQ(TeamCarIndex, 0);
  EXPECT_FALSE(Main->SessionRequest().Transferring());
}

TEST_F(SessionCommandsWiringTest, EntryListsAreSavedAndAskedForFromTheMenu) {
  Seed("[Application]\nEntryListServer=https://127.0.0.1:1\n");
  Start({"-offline"});
  SeedSession();
  const std::string File = PathOf("Entries.txt");
  Prompts.Expect(TPromptAnswer::SaveFile(File));
  Action("mnuSaveEntryList")->trigger();
  const std::string Text = ReadAll(File);
  EXPECT_EQ(Text.rfind("7|", 0), 0u) << Text;
  EXPECT_NE(Text.find("Ann Lee"), std::string::npos) << Text;
  EXPECT_NE(Text.find("Entry List saved at "), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(PathOf("Entries.ini")));
  // The download goes to the (loopback) server of the settings and tells
  // what it could not get.
  Action("mnuGetEntryList")->trigger();
  ASSERT_TRUE(QTest::qWaitFor([&] { return Announced("EntryList.txt not found."); }, 20000)) << Said();
  EXPECT_TRUE(Announced("Downloading https://127.0.0.1:1/Logfiles/ORVA/Archive/EntryList.txt"));
  CloseQuietly();
}

TEST_F(SessionCommandsWiringTest, UploadLogfileAndPackageAndSend) {
  Seed("");
  std::ofstream(PathOf("logging.config")) << "[FTP]\nHostName=\n";
  Start({"-offline"});
  SeedSession();
  TInputThread* Thread = Main->Feed().FeedInputThread();
  ASSERT_NE(Thread, nullptr);
  Thread->NewSession();
  const std::string Log = Thread->CurrentLogName();
  ASSERT_FALSE(Log.empty());
  Action("mnuUploadLogfile")->trigger();
  // Without a host name the archive is made beside the log and stays.
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(Log).replace_extension(".zip")));

  // The problem report: packed without logs, no server to send it to.
  Prompts.Expect(TPromptAnswer::Button(TPromptResult::No));
  Action("mnuPackagefilesforVelmor")->trigger();
  EXPECT_EQ(Prompts.Asked(TPromptKind::Confirm).back().Text, "Include Log files?");
  EXPECT_TRUE(Announced("Packaging configuration and log files."));
  EXPECT_TRUE(Announced(" archive created."));
  ASSERT_FALSE(Prompts.Messages().empty());
  EXPECT_EQ(Prompts.Messages().back().rfind("Please Send file:" + PathOf("Korvane_"), 0), 0u)
      << Prompts.Messages().back();
  CloseQuietly();
}

// "Import" pauses the display timer and the feed pump while the importer
// window is open, and starts them again when it closes.
TEST_F(SessionCommandsWiringTest, ImportShowsTheImporterWithTheTimersPaused) {
  Seed("");
  Start({"-offline"});
  ASSERT_TRUE(Main->tmrDisplay->isActive());
  Action("mnuImport")->trigger();
  auto* Importer = Main->findChild<TfrmCSVImporter*>("frmCSVImporter");
  ASSERT_NE(Importer, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return Importer->isVisible(); }, 5000));
  EXPECT_FALSE(Main->tmrDisplay->isActive());
  EXPECT_FALSE(Main->Core().tmrProcessInput.Enabled());
  Importer->close();
  QApplication::processEvents();
  EXPECT_TRUE(Main->tmrDisplay->isActive());
  EXPECT_TRUE(Main->Core().tmrProcessInput.Enabled());
  CloseQuietly();
}

TEST_F(SessionCommandsWiringTest, LiveSectionsPopupColumnCommandsAndWheel) {
  Seed("");
  Start({"-offline"});
  SeedSession();
  TStringGrid& G = *Main->sgdLiveSections;
  Main->pgMain->setCurrentWidget(Main->tabPQ);
  Action("mnuResetSectionColumns")->trigger();
  int32_t S1 = -1;
  for (int C = 0; C < G.ColCount(); ++C)
    if (G.Cell(C, 0) == "S1") S1 = C;
  ASSERT_GE(S1, 0) << "the track section's column";
  EXPECT_GE(G.ColCount(), S1 + 2);
  EXPECT_EQ(G.Cell(S1 + 1, 0), "DS1");
  // A press on the section's title, then the popup's commands on it.
  G.SetLeftCol(S1 > G.FixedCols() ? S1 : G.FixedCols());
  const QRect Cell = G.CellRect(S1, 0);
  ASSERT_FALSE(Cell.isEmpty());
  QTest::mousePress(G.Viewport(), Qt::LeftButton, {}, Cell.center());
  QTest::mouseRelease(G.Viewport(), Qt::LeftButton, {}, Cell.center());
  EXPECT_EQ(Action("mnuShowColumnAsSpeed")->text(), "Show Column As Speed");
  Action("mnuShowColumnAsSpeed")->trigger();
  EXPECT_EQ(G.Cell(S1, 0), "S1*");
  QTest::mousePress(G.Viewport(), Qt::LeftButton, {}, G.CellRect(S1, 0).center());
  QTest::mouseRelease(G.Viewport(), Qt::LeftButton, {}, G.CellRect(S1, 0).center());
  EXPECT_EQ(Action("mnuShowColumnAsSpeed")->text(), "Show Column As Time");
  Action("mnuShowColumnAsSpeed")->trigger();
  EXPECT_EQ(G.Cell(S1, 0), "S1");
  Action("mnuFreezeColumns")->trigger();
  EXPECT_EQ(G.FixedCols(), S1);
  EXPECT_EQ(Action("mnuFreezeColumns")->text().toStdString(), "Freeze Columns [" + std::to_string(S1) + "]");
  Action("mnuHideColumn")->trigger();
  EXPECT_EQ(G.ColWidth(S1), 0);

  // One row per wheel step, never above the first data row.
  G.SetRowCount(60);
  G.SetTopRow(1);
  const QPoint At = G.Viewport()->rect().center();
  const auto Wheel = [&](int Delta) {
    QWheelEvent E(At, G.Viewport()->mapToGlobal(At), QPoint(), QPoint(0, Delta), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(G.Viewport(), &E);
  };
  Wheel(-120);
  EXPECT_EQ(G.TopRow(), 2);
  Wheel(120);
  Wheel(120);
  EXPECT_EQ(G.TopRow(), 1);
  CloseQuietly();
}

// An item whose window does not exist is disabled; it is enabled once the
// window registers and disabled again when it goes.
TEST_F(SessionCommandsWiringTest, ItemsWaitForTheirWindows) {
  Seed("");
  Start({"-offline"});
  struct TCase {
    const char* Item;
    const char* Class;
  };
  // ("Fastest Splits" waits for its family's module as well: WindowModulesTest.)
  const TCase Cases[] = {{"mnuConfiguration", "TfrmSetup"},
                         {"mnuTrackEditor", "TfrmSetup"},
                         {"mnuQuickPrint", "TfrmQuickPrint"}};
  // The track editor's dialog and the quick print register at start-up:
  // they step aside here.
  ILayoutWindow* Setup = Main->Windows().Registry.Window("TfrmSetup");
  Main->Windows().Registry.SetWindow("TfrmSetup", nullptr);
  ILayoutWindow* QuickPrint = Main->Windows().Registry.Window("TfrmQuickPrint");
  Main->Windows().Registry.SetWindow("TfrmQuickPrint", nullptr);
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Item);
    QAction* A = Action(C.Item);
    ASSERT_NE(A, nullptr);
    EXPECT_FALSE(A->isEnabled());
    TFakeWindow W(C.Class, nullptr);
    Main->Windows().Registry.SetWindow(C.Class, &W);
    EXPECT_TRUE(A->isEnabled());
    A->trigger();
    EXPECT_TRUE(W.IsVisible);
    Main->Windows().Registry.SetWindow(C.Class, nullptr);
    EXPECT_FALSE(A->isEnabled());
  }
  Main->Windows().Registry.SetWindow("TfrmSetup", Setup);
  EXPECT_TRUE(Action("mnuTrackEditor")->isEnabled());
  Main->Windows().Registry.SetWindow("TfrmQuickPrint", QuickPrint);
  EXPECT_TRUE(Action("mnuQuickPrint")->isEnabled());
  // A list window's item waits for its factory.
  QAction* Map = Action("mnuAddMap");
  Main->Windows().Registry.SetFactory(TWindowList::Maps, nullptr);
  EXPECT_FALSE(Map->isEnabled());
  TFakeRegistry Fakes;
  Main->Windows().Registry.SetFactory(TWindowList::Maps, [&](int32_t Tag) { return Fakes.R.Create(TWindowList::Maps, Tag); });
  EXPECT_TRUE(Map->isEnabled());
  Map->trigger();
  EXPECT_EQ(Main->Windows().Registry.List(TWindowList::Maps).size(), 1u);
  Main->Windows().Registry.List(TWindowList::Maps).clear();
  Main->Windows().Registry.SetFactory(TWindowList::Maps, {});
  EXPECT_FALSE(Map->isEnabled());
  // The graph windows and the post-pit window are there: their items are
  // enabled from the start.
  EXPECT_TRUE(Action("mnuAddGraph")->isEnabled());
  EXPECT_TRUE(Action("mnuPostPitSettings")->isEnabled());
  EXPECT_TRUE(Action("mnuSetFuelEconomy")->isEnabled());
  CloseQuietly();
}

}  // namespace
