// One walk over every menu of the real main window and its popups: every
// row of the menu tables is there with its caption and shortcut, every item
// the session commands name exists, every disabled item waits for a window
// that does not exist (or for a state it names), and every enabled item is
// clicked with its questions answered: each does something a user notices
// (a question, an announcement, a window, a file, a changed model, grid,
// check or caption), unless it is listed below with the reason it shows
// nothing in this session.
#include "MainWindowFixture.h"

#include <QActionGroup>
#include <QClipboard>
#include <QDesktopServices>
#include <QMenu>
#include <QMenuBar>
#include <QUrl>

#include <functional>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "windows/results/ResultsGridView.h"
#include "windows/frame/grids/core/ResultsColouring.h"
#include "engine/input/InputThread.h"
#include "engine/input/RelayServer.h"
#include "engine/input/Replay.h"
#include "app/popups/PopUps.h"
#include "app/settings/MainController.h"
#include "app/window/AnnouncementList.h"
#include "app/window/WindowMenus.h"
#include "common/MemoryStream.h"
#include "model/CompetitorRecords.h"
#include "model/LiveCars.h"
#include "platform/ui/StringGrid.h"
#include "platform/ui/core/MenuItems.h"
#include "store/Snapshot.h"

// Records the web links the Help items open instead of starting a browser.
class TLinkCatcher : public QObject {
  Q_OBJECT
 public:
  std::vector<std::string> Opened;
 public slots:
  void Open(const QUrl& Url) { Opened.push_back(Url.toString().toStdString()); }
};

namespace {

// The items the session commands add, with their captions.
const std::pair<const char*, const char*> kCommandItems[] = {
    {"mnuLoadStream", "Load Session"},
    {"mnuSaveStream", "Save Session"},
    {"mnuLoadTelemetry", "Load Telemetry"},
    {"mnuSaveTelemetry", "Save Telemetry"},
    {"mnuImport", "Import"},
    {"mnuBasicCSV", "Basic CSV"},
    {"mnuAutoSaveCSV", "AutoSave CSV"},
    {"mnuSaveCSV", "Save CSV"},
    {"mnuSaveEntryList", "Save Entry List"},
    {"mnuGetEntryList", "Get Entry List"},
    {"mnuUploadLogfile", "Upload Logfile"},
    {"mnuPackagefilesforVelmor", "Package and Send configuration and log files"},
    {"mnuTrackStatus", "Track Status"},
    {"mnuFlagGREEN", "GREEN"},
    {"mnuFlagYELLOW", "YELLOW"},
    {"mnuResetFlagTimesonFirstFlag", "Reset Flag Times on First Flag"},
    {"mnuGetSession", "Get Session"},
    {"mnuResetSectionColumns", "Reset Section Columns"},
    {"mnuShowColumnAsSpeed", "Show Column as Speed"},
    {"mnuHideColumn", "Hide Column"},
    {"mnuFreezeColumns", "Freeze Columns"},
    {"mnuResetLiveSectionColumns", "Reset Columns"},
    {"mnuSetLiveSectionFont", "Font"},
    {"mnuHideCompetitor", "Hide Competitor"},
    {"mnuNewDatabase", "Database"},
    {"mnuNewTrack", "Track"},
    {"mnuNewWeather", "Weather"},
    {"mnuRestoreSession", "Restore Session"},
    {"mnuCopyDatabase", "Copy Database"},
    {"mnuRecalculatePasses", "Recalculate Passes"},
    {"mnuPopulateLapData", "Populate Lap Data"},
};

using A = TPromptAnswer;
using K = TPromptKind;

// What each item asks, answered so that nothing leaves the test folder.
std::map<std::string, std::vector<TPromptAnswer>> Answers() {
  const auto Cancel = [](K Kind) { return std::vector<TPromptAnswer>{A::Cancelled(Kind)}; };
  return {
      {"mnuConnecttoTimingScoring", {A::Query("127.0.0.1"), A::Query("1")}},
      {"mnuPrintSetup", {A::Cancelled(K::InputBox), A::Cancelled(K::InputBox), A::Cancelled(K::InputBox),
                         A::Cancelled(K::InputBox)}},
      {"mnuSetTeamCar", Cancel(K::InputBox)},
      {"mnuPlaybackSpeed", Cancel(K::InputBox)},
      {"mnuInsertMessage", Cancel(K::InputBox)},
      {"mnuCleanRegistry", {A::Button(TPromptResult::No)}},
      {"mnuSetLapFactor", Cancel(K::InputBox)},
      {"mnuFindCar", Cancel(K::InputBox)},
      {"mnuHideCompetitor", Cancel(K::InputQuery)},
      {"mnuTimeCard", Cancel(K::InputQuery)},
      {"mnuCompare2Laps", Cancel(K::InputQuery)},
      {"mnuLoadSettings", Cancel(K::OpenFile)},
      {"mnuLoadStream", Cancel(K::OpenFile)},
      {"mnuSaveStream", Cancel(K::SaveFile)},
      {"mnuSaveCSV", Cancel(K::SaveFile)},
      {"mnuSaveEntryList", Cancel(K::SaveFile)},
      {"mnuLoadTelemetry", Cancel(K::OpenFile)},
      {"mnuRestoreSession", Cancel(K::OpenFile)},
      {"mnuCopyDatabase", Cancel(K::SaveFile)},
      {"mnuPackagefilesforVelmor", {A::Button(TPromptResult::No)}},
      {"mnuGetSession", {A::Query("127.0.0.1"), A::Query("1")}},
      {"mnuRelayServer", {A::Input("127.0.0.1"), A::Input("0")}},
      {"mnuLoadFile", Cancel(K::OpenFile)},
      {"mnuLoadTemplate", Cancel(K::OpenFile)},
      {"mnuSaveTemplate", Cancel(K::SaveFile)},
      {"mnuExportSettings", Cancel(K::SaveFile)},
      {"mnuImportSettings", Cancel(K::OpenFile)},
      {"mnuSaveAnnouncements", Cancel(K::SaveFile)},
      {"mnuResetFonts", Cancel(K::Font)},
      {"mnuResultsFont", Cancel(K::Font)},
      {"mnuSetLiveSectionFont", Cancel(K::Font)},
      {"mnuColumnTitleColor", Cancel(K::Color)},
      {"mnuPrintResults", Cancel(K::Print)},
  };
}

// Items that show nothing in this session, by their own rules.
const std::map<std::string, const char*> kNothingToShow = {
    {"mnuRefresh", "redraws what is shown already"},
    {"mnuReset", "frees a stuck display update; nothing is stuck"},
    {"mnuResetWindowLocations", "moves windows back onto the screen; all are on it"},
    {"mnuUndockAll", "floats docked windows; none is docked"},
    {"mnuCloseAllPopups", "closes popup windows; none is open"},
    {"mnuSaveTelemetry", "carries no action"},
    {"mnuFilterSession", "carries no action"},
    {"mnuSetTelemetryWindowSize", "carries no action"},
    {"mnuValidateTimelines", "carries no action"},
    {"mnuNewWeather", "empties the Weather table; there is no weather"},
    {"mnuOverRideAverageLaptime", "needs a team car; none is set"},
    {"mnuUnstickCars", "frees stuck cars; none is stuck"},
    {"mnuResultsSelectAll", "checks the \"CK\" column; the grid has none"},
    {"mnuResultsClearAll", "clears the \"CK\" column; the grid has none"},
    {"mnuRenderColorList", "writes ColorList.bmp into the working folder"},
    {"mnuMain", "shows the Main tab, which is shown"},
    {"mnuCleanRegistry", "prunes registry versions; there are none"},
    {"mnuPopulateLapData", "counts laps led and flag periods; no car has run a lap"},
    {"mnuMyClass", "checks the class items; with one class there are none"},
    {"mnuAllClasses", "checks the class items; with one class there are none"},
    {"mnuLiveSectionsMyClass", "checks the class items; with one class there are none"},
    {"mnuLiveSectionsAllClasses", "checks the class items; with one class there are none"},
    {"mnuShowAllLiveSections", "the live sections refresh checks it again while every car fits"},
    {"mnuEditColumn", "opens the field editor that Insert Column left open"},
    {"mnuResetSectionColumns", "the options clicked before sized the same section columns"},
};

// Captions that show a value: the text they begin with.
const std::map<std::string, std::string> kValueCaptions = {{"mnuSetTeamCar", "Set Team Car ["},
                                                           {"mnuPlaybackSpeed", "Speed ["}};

// Items whose work ends on the net worker or a socket: the walk waits.
const std::set<std::string> kAsync = {"mnuGetEntryList", "mnuOpenAllPopups"};

// Disabled items that wait for a state, not a window.
const std::map<std::string, const char*> kDisabledByState = {
    {"mnuPlay", "a replay file is open"},
    {"mnuCloseFile", "a replay file is open"},
    {"mnuPlayUntil", "a replay file is open"},
    {"mnuJumpTo", "a replay file is open"},
    {"mnuInsertMessage", "a replay log is written"},
    {"mnuNewLogfile", "a replay log is written"},
    {"mnuUseThread", "disabled at every start"},
    {"mnuTelemetry", "disabled at every start"},
    {"mnuMonitorSteering", "disabled at every start"},
    {"mnuCombineQ", "disabled at every start"},
    {"mnuCalculateQRollingLapAverage", "disabled at every start"},
    {"mnuUpdateElapsedTime", "disabled at every start"},
    {"mnuRaceOval", "disabled at every start"},
    {"mnuPracticeOval", "disabled at every start"},
    {"mnuQualifyingOval", "disabled at every start"},
    {"mnuMergePitLane", "disabled at every start"},
    {"mnuvsCarBestLap", "disabled at every start"},
    {"mnuVsCarBestSplits", "disabled at every start"},
};

void Leaves(QMenu* Menu, std::vector<QAction*>& Out) {
  for (QAction* A : Menu->actions()) {
    if (A->isSeparator()) continue;
    if (A->menu()) {
      Leaves(A->menu(), Out);
      continue;
    }
    if (!A->objectName().isEmpty()) Out.push_back(A);
  }
}

class MenuWalkTest : public TMainWindowTest {
 protected:
  // What a user could notice, as one text.
  std::string Digest() {
    std::ostringstream D;
    D << Prompts.Asked().size() << '|' << Main->Announcements->Text() << '|' << Main->windowTitle().toStdString() << '|'
      << Main->CaptionHistory().size() << '|' << int(Main->windowState()) << '|' << Links.Opened.size() << '\n';
    for (QAction* A : Main->findChildren<QAction*>())
      D << A->objectName().toStdString() << ':' << A->text().toStdString() << A->isChecked() << A->isEnabled()
        << A->isVisible() << ';';
    D << '\n';
    for (QWidget* W : QApplication::topLevelWidgets())
      if (W->isVisible()) D << W->objectName().toStdString() << '/' << W->windowTitle().toStdString() << ';';
    for (QWidget* W : Main->findChildren<QWidget*>())
      if (W->isVisible()) D << '.';
    D << '\n';
    std::error_code Ec;
    for (auto It = std::filesystem::recursive_directory_iterator(DataDir, Ec);
         It != std::filesystem::recursive_directory_iterator(); It.increment(Ec))
      D << It->path().string() << '=' << (It->is_regular_file(Ec) ? It->file_size(Ec) : 0) << ';';
    D << '\n';
    {
      TMemoryStream Model;
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      SaveSessionSnapshot(Model, nullptr);
      D << std::string(reinterpret_cast<const char*>(Model.Memory()), size_t(Model.Size())) << '\n';
    }
    for (TStringGrid* G : {Main->sgdSessionResults, Main->sgdLiveSections, Main->sgdFastestSplits}) {
      D << G->FixedCols() << ',' << G->TopRow() << ',' << G->font().toString().toStdString() << ':';
      for (int C = 0; C < G->ColCount(); ++C) D << G->Cell(C, 0) << '=' << G->ColWidth(C) << ',';
      D << '\n';
    }
    D << Main->pgMaster->currentIndex() << Main->pgMain->currentIndex() << Main->pgMaster->count()
      << Main->palette().color(QPalette::Window).name().toStdString() << QApplication::style()->name().toStdString()
      << '\n';
    D << QApplication::clipboard()->text().toStdString() << QApplication::clipboard()->image().cacheKey() << '\n';
    const TMainSettings& S = Main->Controller().Settings;
    D << S.LapFactor << S.TeamCars << S.ClientAddr << S.ClientPort << '\n';
    return D.str();
  }
  // A right press on a grid cell, as a user opens the grid's popup.
  void PressOn(TStringGrid& G, int Col, int Row) {
    Main->pgMaster->setCurrentIndex(0);
    Main->pgMain->setCurrentWidget(Main->tabPQ);
    QApplication::processEvents();
    G.SetLeftCol(Col > G.FixedCols() ? Col : G.FixedCols());
    const QRect R = G.CellRect(Col, Row);
    if (R.isEmpty()) return;
    QTest::mousePress(G.Viewport(), Qt::RightButton, {}, R.center());
    QTest::mouseRelease(G.Viewport(), Qt::RightButton, {}, R.center());
  }

  // Items such as "Render Color List" write into the working folder: the
  // walk runs in a folder of its own.
  void SetUp() override {
    TMainWindowTest::SetUp();
    FWorkingFolder = std::filesystem::current_path();
    std::filesystem::create_directories(PathOf("work"));
    std::filesystem::current_path(PathOf("work"));
  }
  void TearDown() override {
    for (const char* Scheme : {"http", "https"}) QDesktopServices::unsetUrlHandler(Scheme);
    std::filesystem::current_path(FWorkingFolder);
    TMainWindowTest::TearDown();
  }

  std::filesystem::path FWorkingFolder;

  TLinkCatcher Links;
};

TEST_F(MenuWalkTest, EveryItemOfEveryMenuIsThereAndDoesWhatItSays) {
  for (const char* Scheme : {"http", "https"}) QDesktopServices::setUrlHandler(Scheme, &Links, "Open");
  std::ofstream(PathOf("logging.config")) << "[FTP]\nHostName=\n";
  Seed("[Application]\nEntryListServer=https://127.0.0.1:1\nUpdateServer=\n[ClientSocket]\nAddr=127.0.0.1\nPort=1\n");
  Start({"-offline"});
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    LiveSession.EventName = "Twelve Hours";
    LiveSession.RunName = "Race";
    LiveSession.RunType = "R";
    TrackData.Venue = "SEB";
    TrackData.TrackName = "Sebring";
    TrackData.SectionList.resize(1);
    TrackData.SectionList[0].Name = "S1";
    TrackData.SectionList[0].SectionType = "S";
    LiveCompetitors.resize(1);
    LiveCompetitors[0].Number = LiveCompetitors[0].CarNumber = "7";
    LiveCompetitors[0].LastName = "Lee";
    LiveCompetitors[0].Status = "Active";
  }
  // A replay log for "Upload Logfile", a line for "Clear".
  Main->Feed().FeedInputThread()->NewSession();
  Main->AddAnnouncement("walk");

  std::vector<std::pair<std::string, QMenu*>> Menus = {{"MainMenu", nullptr},
                                                       {"ppmSessionResults", Main->ppmSessionResults},
                                                       {"ppmLiveSections", Main->ppmLiveSections},
                                                       {"mnuAnnouncementPopup", Main->mnuAnnouncementPopup}};
  if (auto* Splits = Main->findChild<QMenu*>("ppmFastestSplits")) Menus.emplace_back("ppmFastestSplits", Splits);
  ASSERT_EQ(Menus.size(), 5u) << "the fastest splits popup";
  std::vector<std::pair<std::string, QAction*>> Items;  // (menu, item)
  for (const auto& [Root, Menu] : Menus) {
    std::vector<QAction*> L;
    if (Menu)
      Leaves(Menu, L);
    else
      for (QAction* Top : Main->menuBar()->actions())
        if (Top->menu())
          Leaves(Top->menu(), L);
        else if (!Top->isSeparator())
          L.push_back(Top);
    for (QAction* A : L) Items.emplace_back(Root, A);
  }

  // The tables' rows and the commands' items are built as they say.
  std::map<std::string, QAction*> Built;
  for (QAction* A : Main->findChildren<QAction*>())
    if (!A->objectName().isEmpty()) Built.emplace(A->objectName().toStdString(), A);
  const std::vector<std::vector<TMenuRow>> Tables = {MainWindowMenuRows(),    ResultsPopupRows(),
                                                     LiveSectionsPopupRows(),  AnnouncementPopupRows(),
                                                     PopUpsMenuRows(),         WindowsMenuRows()};
  for (const std::vector<TMenuRow>& Rows : Tables)
    for (const TMenuRow& R : Rows) {
      if (R.Name.empty() || R.Caption == "-") continue;
      SCOPED_TRACE(R.Name);
      QAction* A = Main->Item(R.Name);
      ASSERT_NE(A, nullptr) << "a row of the menu tables is not in the window";
      // Captions that carry a value from the start on keep the row's text in front.
      const std::string Text = A->text().toStdString();
      if (Text != R.Caption) {
        EXPECT_TRUE(kValueCaptions.count(R.Name) && Text.rfind(kValueCaptions.at(R.Name), 0) == 0) << Text;
      }
      if (!R.ShortCut.empty()) {
        QList<QKeySequence> Keys;
        for (const std::string& K : ShortCutKeys(R.ShortCut)) Keys.push_back(QKeySequence(QString::fromStdString(K)));
        EXPECT_EQ(A->shortcuts(), Keys);
      }
      EXPECT_EQ(A->isCheckable(), R.Checkable || R.RadioGroup != 0);
    }
  for (const auto& [Name, Caption] : kCommandItems) {
    SCOPED_TRACE(Name);
    QAction* A = Main->Item(Name);
    ASSERT_NE(A, nullptr) << "a command item is missing";
    EXPECT_EQ(A->text().toStdString(), Caption);
  }

  // Disabled items wait for a window or a named state.
  Main->UpdateItemAvailability();
  std::vector<std::string> Waiting;
  for (const auto& [Root, A] : Items) {
    const std::string Name = A->objectName().toStdString();
    // A hidden item cannot be clicked (Qt disables it with its visibility).
    if (A->isEnabled() || !A->isVisible()) continue;
    SCOPED_TRACE(Root + " " + Name);
    const std::string Missing = Main->MissingWindowOf(Name);
    if (!Missing.empty())
      Waiting.push_back(Name);
    else
      EXPECT_TRUE(kDisabledByState.count(Name)) << "disabled, but its window exists and no state holds it";
  }
  // The quick print, the lap chart graph, the split analysis, the trap
  // speeds, the scoreboard and the driver performance report are
  // registered at start-up: their items do not wait.
  for (const char* Name : {"mnuQuickPrint", "mnuLapGraph", "mnuFastestSplits", "mnuTrapSpeeds", "mnuScoreboard",
                           "mnuDriverPerformanceReport"})
    EXPECT_EQ(std::find(Waiting.begin(), Waiting.end(), Name), Waiting.end()) << Name;
  // The graph windows and the running order are registered: their items do not wait.
  EXPECT_EQ(std::find(Waiting.begin(), Waiting.end(), "mnuAddGraph"), Waiting.end());
  // So are the track map windows.
  EXPECT_EQ(std::find(Waiting.begin(), Waiting.end(), "mnuAddMap"), Waiting.end());
  EXPECT_EQ(std::find(Waiting.begin(), Waiting.end(), "mnuMapLegend"), Waiting.end());
  EXPECT_EQ(std::find(Waiting.begin(), Waiting.end(), "mnuBestLapMap"), Waiting.end());
  EXPECT_EQ(std::find(Waiting.begin(), Waiting.end(), "mnuRunningOrder"), Waiting.end());
  EXPECT_EQ(std::find(Waiting.begin(), Waiting.end(), "mnuTrackEditor"), Waiting.end());

  // Every enabled item is clicked.
  const auto Asked = Answers();
  std::vector<std::string> Silent;
  QAction* Exit = nullptr;
  const QWidgetList Tops = QApplication::topLevelWidgets();
  const std::set<QWidget*> Before(Tops.begin(), Tops.end());
  for (const auto& [Root, A] : Items) {
    const std::string Name = A->objectName().toStdString();
    if (Name == "mnuExit") {
      Exit = A;
      continue;
    }
    if (!A->isEnabled()) continue;
    SCOPED_TRACE(Root + " " + Name);
    // The grid popups act on the cell pressed last.
    if (Root == "ppmSessionResults") PressOn(*Main->sgdSessionResults, 1, 1);
    if (Root == "ppmLiveSections" || Root == "ppmFastestSplits") {
      // A shown column that has a speed form.
      TStringGrid& G = *Main->sgdLiveSections;
      const std::set<std::string> Fixed = {"P", "P+", "Nr", "Name", "FL", "Lap", "Gap"};
      int Col = 1;
      for (int C = G.FixedCols(); C < G.ColCount(); ++C)
        if (G.ColWidth(C) > 0 && !Fixed.count(G.Cell(C, 0)) && G.Cell(C, 0).rfind("D", 0) != 0 &&
            G.Cell(C, 0).rfind("\xC2\xB1", 0) != 0) {
          Col = C;
          break;
        }
      PressOn(G, Col, 0);
    }
    if (auto It = Asked.find(Name); It != Asked.end())
      for (const TPromptAnswer& P : It->second) Prompts.Expect(P);
    // A radio item that is checked stays checked.
    const bool CheckedRadio = A->actionGroup() && A->actionGroup()->isExclusive() && A->isChecked();
    const std::string Was = Digest();
    A->trigger();
    QApplication::processEvents();
    if (kAsync.count(Name)) (void)QTest::qWaitFor([&] { return Digest() != Was; }, 20000);
    EXPECT_TRUE(Prompts.AllAnswered()) << Prompts.Pending() << " answer(s) left";
    bool Changed = Digest() != Was;
    // An item whose work ends in a later pass of the event loop (a timer, a
    // queued call) shows it there: a loaded machine may need more passes.
    if (!Changed && !CheckedRadio && !kNothingToShow.count(Name))
      Changed = QTest::qWaitFor([&] { return Digest() != Was; }, 10000);
    Prompts.Clear();
    if (!Changed && !CheckedRadio && !kNothingToShow.count(Name)) Silent.push_back(Name);
    // What the item opened goes again, so the next one starts alike.
    for (QWidget* W : QApplication::topLevelWidgets())
      if (W != Main.get() && W->isVisible() && !Before.count(W) && W->isWindow() && !qobject_cast<QMenu*>(W))
        W->close();
    if (Main->isMinimized()) Main->showNormal();
    QApplication::processEvents();
  }
  EXPECT_TRUE(Silent.empty()) << [&] {
    std::string S = "items that did nothing a user could notice:";
    for (const std::string& N : Silent) S += " " + N;
    return S;
  }();
  EXPECT_FALSE(Links.Opened.empty());
  for (const std::string& L : Links.Opened) EXPECT_EQ(L.rfind("https://korvane.example/", 0), 0u) << L;

  // Exit closes the program through its questions.
  ASSERT_NE(Exit, nullptr);
  Prompts.Expect(A::Button(TPromptResult::Yes));
  Prompts.Expect(A::Button(TPromptResult::No));
  Exit->trigger();
  EXPECT_TRUE(Main->ShutDownDone());
}

// The F9 keys of the PopUps menu sent to the main window as a user types
// them: each reaches its item. The Linear Map's Ctrl+Alt+F9 never reaches a
// program on an X display (the server switches consoles with it), so the
// item shows Shift+Ctrl+Alt+F9, which opens the map, and still answers to
// Ctrl+Alt+F9 where the display passes it on.
TEST_F(MenuWalkTest, TheF9KeysOfThePopUpsReachTheirItems) {
  Seed("");
  Start({"-offline"});
  const struct {
    const char* Item;
    Qt::Key Key;
    Qt::KeyboardModifiers Modifiers;
  } Keys[] = {
      {"mnuRunningOrder", Qt::Key_F9, Qt::NoModifier},
      {"mnuLineChart", Qt::Key_F9, Qt::ShiftModifier},
      {"mnuLineAudit", Qt::Key_F9, Qt::ControlModifier},
      {"mnuPitLaneMonitor", Qt::Key_F9, Qt::AltModifier},
      {"mnuLinearMap", Qt::Key_F9, Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier},
      {"mnuLinearMap", Qt::Key_F9, Qt::ControlModifier | Qt::AltModifier},
  };
  for (const auto& K : Keys) {
    SCOPED_TRACE(std::string(K.Item) + " " + QKeySequence(K.Key | K.Modifiers).toString().toStdString());
    QAction* A = Action(K.Item);
    ASSERT_NE(A, nullptr);
    int Clicks = 0;
    const auto Counted = QObject::connect(A, &QAction::triggered, [&Clicks] { ++Clicks; });
    // The key goes where a user's key goes: the main window, active.
    Main->activateWindow();
    QApplication::setActiveWindow(Main.get());
    QTest::keyClick(Main.get(), K.Key, K.Modifiers);
    QObject::disconnect(Counted);
    EXPECT_EQ(Clicks, 1);
  }
  // The Linear Map's menu text shows the key that arrives, and the key opens it.
  EXPECT_EQ(Action("mnuLinearMap")->shortcut(), QKeySequence("Shift+Ctrl+Alt+F9"));
  ILayoutWindow* Linear = Main->Windows().Registry.Window("TfrmLinearMap");
  ASSERT_NE(Linear, nullptr);
  const bool Before = Linear->Visible();
  Main->activateWindow();
  QApplication::setActiveWindow(Main.get());
  QTest::keyClick(Main.get(), Qt::Key_F9, Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  EXPECT_NE(Linear->Visible(), Before);
}

}  // namespace

#include "MenuWalkTest.moc"
