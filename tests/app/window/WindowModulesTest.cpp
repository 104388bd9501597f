// The window families in the real main window: the program makes the
// families the build lists, in its order, each family's windows register
// under the classes its module names, and a "PopUps" item is enabled only
// while a registered module claims it, whatever window is registered under
// its class.
#include "MainWindowFixture.h"

#include <algorithm>
#include <QAction>
#include <QPushButton>
#include <QMenu>
#include <QWidget>

#include <QApplication>
#include <QTest>

#include "engine/input/MainCore.h"
#include "app/popups/ShellWindows.h"
#include "platform/ui/StringGrid.h"
#include "windows/frame/grids/core/ResultsColouring.h"
#include "windows/frame/host/LayoutWidget.h"
#include "windows/importer/CsvImporterDialog.h"
#include "windows/replay/ReplayRemoteWindow.h"
#include "windows/updater/UpdaterWindow.h"

namespace {

class WindowModulesTest : public TMainWindowTest {
 protected:
  void TearDown() override {
    CloseQuietly();
    TMainWindowTest::TearDown();
  }
};

TEST_F(WindowModulesTest, TheProgramMakesTheListedFamiliesInTheirOrder) {
  Seed("");
  Start({"-offline"});
  std::vector<std::string> Names;
  for (const TWindowModule& M : Main->Modules().All()) Names.push_back(M.Name);
  EXPECT_EQ(Names, (std::vector<std::string>{"results", "livesections", "graphs", "pitwall", "timecards", "laptimes", "live",
                                             "splits", "bestlaps", "lapchart", "stints", "scoreboards", "maps", "setup",
                                             "clocks", "quickprint", "replay", "importer", "spreadsheet", "updater"}));
  // The pit-wall family's windows made at start-up are registered under its classes.
  const TWindowModule* Pitwall = Main->Modules().Find("pitwall");
  ASSERT_NE(Pitwall, nullptr);
  for (const char* Class : {"TfrmRunningOrder", "TfrmPitLaneMonitor", "TfrmPostPitCar", "TfrmPitWindows"}) {
    SCOPED_TRACE(Class);
    EXPECT_NE(Main->Windows().Registry.Window(Class), nullptr);
    EXPECT_EQ(Main->Modules().OwnerOfClass(Class), Pitwall);
  }
  // The pit stop analysis is made by its first toggle.
  EXPECT_EQ(Main->Windows().Registry.Window("TfrmPitStopAnalysis"), nullptr);
  EXPECT_TRUE(Main->Windows().HasWindowMaker("TfrmPitStopAnalysis"));
  // Its display step is the pit windows' refresh.
  EXPECT_TRUE(Main->DisplayStep("RefreshPitStops"));
}

// The track map family: its windows made at start-up (the primary map by
// the start-up's map set-up) are registered under its classes, the track
// editor's dialog under its own, and the main window's map hooks reach them.
TEST_F(WindowModulesTest, TheMapFamilyRegistersItsWindowsAndFillsTheHostsHooks) {
  Seed("");
  Start({"-offline"});
  const TWindowModule* Maps = Main->Modules().Find("maps");
  ASSERT_NE(Maps, nullptr);
  for (const char* Class : {"PrimaryTrackMap", "TfrmLegend", "TfrmLinearMap"}) {
    SCOPED_TRACE(Class);
    EXPECT_NE(Main->Windows().Registry.Window(Class), nullptr);
    EXPECT_EQ(Main->Modules().OwnerOfClass(Class), Maps);
  }
  EXPECT_NE(Main->Windows().Registry.Window("TfrmSetup"), nullptr);
  for (const char* Item : {"mnuAddMap", "mnuMapLegend", "mnuLinearMap", "mnuTrackEditor"}) {
    SCOPED_TRACE(Item);
    EXPECT_EQ(Main->Modules().OwnerOfItem(Item), Maps);
  }
  ASSERT_TRUE(Main->Windows().NewTrackMap);
  ASSERT_TRUE(Main->Windows().PrimaryMapInMain);
  EXPECT_TRUE(Main->Windows().ShowTrackEditorPage);
  EXPECT_TRUE(Main->WindowHooks.SetMapReplaySpeed);
  EXPECT_TRUE(Main->WindowHooks.StopMapTimer);
  EXPECT_TRUE(Main->WindowHooks.StartMapTimer);
  EXPECT_TRUE(Main->WindowHooks.SetMapsVsP1);
  // The primary map draws into the main window's map image from the start.
  EXPECT_TRUE(Main->Windows().PrimaryMapInMain());
}

// The replay remote family: "Remote Control" makes the window once, the
// window registers under the family's class, the main window reaches it
// through the registry and "Close All Popups" hides it.
TEST_F(WindowModulesTest, TheReplayFamilyRegistersTheRemoteWindow) {
  Seed("");
  Start({"-offline"});
  const TWindowModule* Replay = Main->Modules().Find("replay");
  ASSERT_NE(Replay, nullptr);
  EXPECT_EQ(Main->Modules().OwnerOfClass("TfrmReplayRemote"), Replay);
  EXPECT_EQ(Main->Modules().OwnerOfItem("mnuRemoteControl"), Replay);
  EXPECT_EQ(Main->Windows().Registry.Window("TfrmReplayRemote"), nullptr);
  EXPECT_EQ(RemoteWindowOf(*Main), nullptr);
  Action("mnuRemoteControl")->setEnabled(true);
  Action("mnuRemoteControl")->trigger();
  TfrmReplayRemote* Remote = RemoteWindowOf(*Main);
  ASSERT_NE(Remote, nullptr);
  ILayoutWindow* Registered = Main->Windows().Registry.Window("TfrmReplayRemote");
  ASSERT_NE(Registered, nullptr);
  EXPECT_EQ(Registered, &LayoutWidgetOf(*Remote));
  EXPECT_TRUE(Remote->isVisible());
  Main->Windows().CloseAllPopups();
  EXPECT_FALSE(Remote->isVisible());
  // A later "Remote Control" shows the same window again.
  Action("mnuRemoteControl")->trigger();
  EXPECT_EQ(RemoteWindowOf(*Main), Remote);
  EXPECT_TRUE(Remote->isVisible());
}

// The importer family: "Import" makes the dialog once, as a child of the
// main window, and pauses the display timer and the feed pump while it is
// open.
TEST_F(WindowModulesTest, TheImporterFamilyShowsTheDialog) {
  Seed("");
  Start({"-offline"});
  const TWindowModule* Importer = Main->Modules().Find("importer");
  ASSERT_NE(Importer, nullptr);
  EXPECT_EQ(Main->Modules().OwnerOfItem("mnuImport"), Importer);
  EXPECT_EQ(Main->findChild<TfrmCSVImporter*>("frmCSVImporter"), nullptr);
  for (int Round = 0; Round < 2; ++Round) {
    SCOPED_TRACE(Round);
    Action("mnuImport")->trigger();
    const auto Dialogs = Main->findChildren<TfrmCSVImporter*>("frmCSVImporter");
    ASSERT_EQ(Dialogs.size(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Dialogs.front()->isVisible(); }, 5000));
    EXPECT_FALSE(Main->tmrDisplay->isActive());
    EXPECT_FALSE(Main->Core().tmrProcessInput.Enabled());
    Dialogs.front()->close();
    QApplication::processEvents();
    EXPECT_TRUE(Main->tmrDisplay->isActive());
    EXPECT_TRUE(Main->Core().tmrProcessInput.Enabled());
  }
}

// The updater family: its window is made at the start-up's end over the
// program's file and version and the update key of the settings file, as a
// child of the main window; "About" shows it and the shut-down stops it, so
// no step runs afterwards.
TEST_F(WindowModulesTest, TheUpdaterFamilyMakesItsWindowAndStopsAtTheShutDown) {
  Seed("[Application]\nUpdateServer=\nUpdatePublicKey=-----KEY-----\\nAB\\n-----END-----\n");
  Start({"-offline"});
  ASSERT_FALSE(Main->Modules().All().empty());
  const TWindowModule& Last = Main->Modules().All().back();
  EXPECT_EQ(Last.Name, "updater");
  EXPECT_EQ(Main->Modules().OwnerOfItem("mnuAbout"), &Last);
  const auto Made = Main->findChildren<QWidget*>("ZDWUpdater");
  ASSERT_EQ(Made.size(), 1);
  auto* Updater = dynamic_cast<TZDWUpdater*>(Made.front());
  ASSERT_NE(Updater, nullptr);
  const TUpdaterSettings& U = Updater->Core().Settings();
  EXPECT_EQ(U.ExePath, PathOf("bin/korvane"));
  EXPECT_EQ(U.CurrentVersion, Main->VersionText);
  EXPECT_FALSE(U.CurrentVersion.empty());
  EXPECT_EQ(U.PublicKeyPem, "-----KEY-----\nAB\n-----END-----");
  EXPECT_FALSE(U.CacheFolder.empty());
  EXPECT_FALSE(U.DownloadFolder.empty());
  ASSERT_TRUE(QTest::qWaitFor([&] { return Updater->Idle(); }, 5000));
  Action("mnuAbout")->trigger();
  EXPECT_TRUE(Updater->isVisible());
  Updater->hide();
  CloseQuietly();
  ASSERT_TRUE(Main->ShutDownDone());
  // Stopped: a check starts no step, its button stays enabled.
  Updater->CheckUpdate();
  EXPECT_TRUE(Updater->btnCheckUpdate->isEnabled());
  EXPECT_TRUE(Updater->Idle());
}

TEST_F(WindowModulesTest, AnItemNoModuleClaimsStaysDisabled) {
  Seed("");
  Start({"-offline"});
  // Every single-copy window's family is built; take the time line audit's
  // claim away from its module (as a build without that family has it): its
  // window is still registered, but no module claims the item, so it is
  // disabled, and the claim back enables it again.
  auto& Modules = const_cast<TWindowModules&>(Main->Modules());
  TWindowModule* Owner = nullptr;
  for (TWindowModule& M : Modules.All())
    if (std::find(M.ToggleItems.begin(), M.ToggleItems.end(), "mnuLineAudit") != M.ToggleItems.end()) Owner = &M;
  ASSERT_NE(Owner, nullptr);
  ASSERT_NE(Main->Windows().Registry.Window("TfrmTimeLineAudit"), nullptr);
  const std::vector<std::string> Claimed = Owner->ToggleItems;
  Owner->ToggleItems.erase(std::find(Owner->ToggleItems.begin(), Owner->ToggleItems.end(), "mnuLineAudit"));
  Main->UpdateItemAvailability();
  struct TCase {
    const char* Item;
    bool Enabled;
  } Cases[] = {
      {"mnuLineAudit", false},
      {"mnuTrapSpeeds", true},
      {"mnuDriverPerformanceReport", true},
      {"mnuStintReport", true},
      {"mnuFastestSplits", true},
      {"mnuRunningOrder", true},
      {"mnuPitWindows", true},
      {"mnuPitLaneMonitor", true},
      {"mnuPitStopAnalysis", true},
      {"mnuLinearMap", true},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Item);
    QAction* A = Action(C.Item);
    ASSERT_NE(A, nullptr);
    EXPECT_EQ(A->isEnabled(), C.Enabled);
    EXPECT_EQ(Main->MissingWindowOf(C.Item).empty(), C.Enabled);
  }
  Owner->ToggleItems = Claimed;
  Main->UpdateItemAvailability();
  EXPECT_TRUE(Action("mnuLineAudit")->isEnabled());
}

TEST_F(WindowModulesTest, TheHooksNoSubsystemConnectedAreListed) {
  Seed("");
  Start({"-offline"});
  const std::vector<std::string> Loose = Main->UnconnectedHooks();
  const auto Listed = [&Loose](const char* Name) { return std::find(Loose.begin(), Loose.end(), Name) != Loose.end(); };
  // The spreadsheet link's family connects the feed's link hooks.
  for (const char* Connected : {"Core.ExcelLinkExists", "Core.ExcelGapAhead", "Core.ExcelUpdateNewLaps"})
    EXPECT_FALSE(Listed(Connected)) << Connected;
  // The pit-wall family connects the feed's pit-in and blend calls and the
  // setup dialog's pit stop page; the main window its display steps.
  for (const char* Connected : {"Core.MovePittingCarToEnd", "Core.BlendCar", "Core.ShowPostPitCar",
                                "Shell.ShowSetupPitStops", "Window.UpdateScoreboard", "Shell.UpdateDisplays"})
    EXPECT_FALSE(Listed(Connected)) << Connected;
  // The results and live sections families connect the display steps, the
  // column commands the main window still runs and the core's track changes.
  for (const char* Connected :
       {"Window.RefreshLiveSections", "Shell.SetupLiveSectionsColumns", "Shell.SizeLiveSectionsColumns",
        "Core.SetLiveSectionsColumns", "Core.LoadGridLayout", "Grids.UpdateScoreboard", "Grids.RefreshLiveSections",
        "Grids.LastPress", "Grids.RecordPress", "Grids.ResultsLayout", "Grids.SetResultsLayout",
        "Grids.SizeResultsColumns", "Grids.SaveResultsColumns", "Grids.SetLTRThreshold",
        "Grids.FastestSplitsReference"})
    EXPECT_FALSE(Listed(Connected)) << Connected;
}

// The results and live sections families: their grids are made in the main
// window's panels, their popups join the menu items, they claim their
// commands, and a press on any of the three grids is the one popup record
// the car commands read: "Hide Competitor" offers the number under a press
// on the live sections grid, and none after a press on the results grid.
TEST_F(WindowModulesTest, TheGridFamiliesMakeTheirGridsAndShareOnePopupRecord) {
  Seed("");
  Start({"-offline"});
  const TWindowModule* Results = Main->Modules().Find("results");
  const TWindowModule* Live = Main->Modules().Find("livesections");
  ASSERT_NE(Results, nullptr);
  ASSERT_NE(Live, nullptr);
  EXPECT_EQ(Main->Modules().OwnerOfItem("mnuHideCompetitor"), Results);
  EXPECT_EQ(Main->Modules().OwnerOfItem("mnuHideColumn"), Live);
  EXPECT_EQ(Main->Modules().OwnerOfItem("mnuSetLiveSectionFont"), Live);
  ASSERT_NE(Main->sgdSessionResults, nullptr);
  ASSERT_NE(Main->sgdLiveSections, nullptr);
  ASSERT_NE(Main->sgdFastestSplits, nullptr);
  EXPECT_EQ(Main->sgdSessionResults->parentWidget(), Main->pnlSessionResults);
  EXPECT_EQ(Main->sgdLiveSections->parentWidget(), Main->pnlSplits);
  EXPECT_EQ(Main->sgdFastestSplits->parentWidget(), Main->pnlSplits);
  for (const char* Item : {"mnuvsOptimal", "mnuvsP1Optimal", "mnuShowLoss", "mnuSetLiveSectionFont",
                           "mnuResetLiveSectionColumns"})
    EXPECT_NE(Main->Item(Item), nullptr) << Item;

  TStringGrid& G = *Main->sgdLiveSections;
  const int32_t Nr = FindColumn(G, "Nr");
  ASSERT_GE(Nr, 0);
  G.SetRowCount(std::max(G.RowCount(), 3));
  const auto Press = [](TStringGrid& Grid, int Col, int Row) {
    const QRect Cell = Grid.CellRect(Col, Row);
    ASSERT_FALSE(Cell.isEmpty());
    QTest::mousePress(Grid.Viewport(), Qt::RightButton, {}, Cell.center());
    QTest::mouseRelease(Grid.Viewport(), Qt::RightButton, {}, Cell.center());
  };
  struct TCase {
    TStringGrid* Grid;
    int Col, Row;
    const char* Offered;
  };
  const TCase Cases[] = {{&G, Nr, 2, "42"}, {Main->sgdSessionResults, 0, 1, ""}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Grid->objectName().toStdString());
    Press(*C.Grid, C.Col, C.Row);
    // The number the live grid shows by then (a press refreshes the grid).
    G.SetRowCount(std::max(G.RowCount(), 3));
    G.SetCell(Nr, 2, "42");
    Prompts.Expect(TPromptAnswer::Cancelled(TPromptKind::InputQuery));
    Action("mnuHideCompetitor")->trigger();
    EXPECT_TRUE(Prompts.AllAnswered());
    ASSERT_FALSE(Prompts.Asked().empty());
    EXPECT_EQ(Prompts.Asked().back().Shown, C.Offered);
  }
}

// The session clear empties the rows of the results and the live sections
// grids, and lets the display updates go once it is done.
TEST_F(WindowModulesTest, TheSessionClearEmptiesTheGridFamiliesRows) {
  Seed("");
  Start({"-offline"});
  const std::pair<const char*, TStringGrid*> Grids[] = {{"results", Main->sgdSessionResults},
                                                        {"live sections", Main->sgdLiveSections}};
  for (const auto& [Name, G] : Grids) {
    ASSERT_NE(G, nullptr) << Name;
    G->SetRowCount(std::max(G->RowCount(), 3));
    G->SetCell(1, 2, "7");
  }
  ASSERT_TRUE(Main->Core().Hooks.ClearData);
  Main->Core().Hooks.ClearData();
  for (const auto& [Name, G] : Grids) EXPECT_EQ(G->Cell(1, 2), "") << Name;
  EXPECT_FALSE(Main->Cycle().DisplayBusy());
}

}  // namespace
