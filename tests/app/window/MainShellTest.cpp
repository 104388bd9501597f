// The real main window's shell: the feed warning and grid lines of the
// results refresh, the caption's session filter, the refresh commands, the
// window and map panel resizes, the font commands' column sizing, the
// start-up and update notices, "Load Settings" of the registered windows,
// a second copy asking the first to come forward, the print margins from
// their questions through a save and a restart to a printout, and docked
// windows leaving their tabs.
#include "MainWindowFixture.h"

#include "windows/frame/host/services/AlertWindow.h"

#include "windows/livesections/LiveSectionsView.h"
#include "windows/results/ResultsGridView.h"
#include "engine/input/FeedServer.h"
#include "engine/input/Replay.h"
#include "app/layout/FakeWindows.h"
#include "windows/frame/host/LayoutWidget.h"
#include "app/popups/ShellWindows.h"
#include "app/window/AnnouncementList.h"
#include "model/CompetitorRecords.h"
#include "model/LiveCars.h"
#include "model/Settings.h"
#include "platform/sys/SingleInstance.h"
#include "platform/ui/Dock.h"
#include "platform/ui/GridPrint.h"
#include "platform/ui/StringGrid.h"
#include "windows/replay/ReplayRemoteWindow.h"

#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QScreen>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>

namespace {

constexpr const char* kTitle = "Korvane V&K Analysis Module (ORVA Vestral)";

class MainShellTest : public TMainWindowTest {
 protected:
  void TearDown() override {
    CloseQuietly();
    {
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      SessionFilter.clear();
      TowFilter = 0;
    }
    PrintMargins = TPrintMargins{};
    TMainWindowTest::TearDown();
  }
  std::string Caption() const { return Main->windowTitle().toStdString(); }
  std::string CarsInPit() const { return Main->txtCarsInPit->text().toStdString(); }
  std::string Banner() const { return Main->txtAnnouncements->text().toStdString(); }
  // Runs the event loop until Done holds (a bounded number of rounds).
  template <class F>
  static bool Until(F Done, int Rounds = 3000) {
    for (int I = 0; I < Rounds && !Done(); ++I) QTest::qWait(10);
    return Done();
  }
  // A feed that sends one line and then stays silent, and the window
  // started on it; the feed stays connected while it is silent (no idle
  // close meanwhile).
  void StartOnSilentFeed(TFeedServer& Server) {
    Server.AddLine("$F,9999,\"00:00:00\",\"12:00:00\",\"00:00:00\",\"Green \"\r\n");
    Server.AddStallUntilClosed();
    Server.Start();
    Seed("[Application]\nIdletimeout=100000\n", std::to_string(Server.Port()));
    Start();
  }
  // Three cars whose stored order is stale: ranks and order need the
  // model's recompute.
  static void StaleField() {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    const struct {
      const char* Number;
      int32_t Laps;
      int64_t Elapsed;
    } Cars[] = {{"3", 5, 500000}, {"7", 6, 590000}, {"12", 5, 490000}};
    for (const auto& C : Cars) {
      TCompetitorInfo Car{};
      Car.Number = Car.CarNumber = C.Number;
      Car.Status = "Active";
      Car.Laps = C.Laps;
      Car.CurrentLap = C.Laps + 1;
      Car.ElapsedTime = C.Elapsed;
      Car.LastName = std::string("Driver") + C.Number;
      Car.LapTimes.resize(size_t(C.Laps) + 1);
      LiveCompetitors.push_back(Car);
    }
    PositionOrder = {{}, {0, 0}, {1, 0}, {2, 0}};
    for (size_t I = 0; I < LiveCompetitors.size(); ++I) LiveCompetitors[I].Rank = int32_t(I) + 1;
  }
  // The results grid's column of the title, -1 when none.
  static int ColumnOf(const TStringGrid& G, const std::string& Title) {
    for (int C = 0; C < G.ColCount(); ++C)
      if (G.Cell(C, 0) == Title) return C;
    return -1;
  }
  static std::string LeaderNumber() {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    if (PositionOrder.size() < 2) return {};
    const int32_t I = PositionOrder[1].CompetitorIndex;
    return I >= 0 && size_t(I) < LiveCompetitors.size() ? LiveCompetitors[size_t(I)].Number : std::string();
  }
};

// ---- Feed warning and grid lines -------------------------------------------

// Nothing listens on the feed's port: the warning shows although "Remote
// Control" was never used (no replay remote window counts as a hidden one);
// a visible remote window keeps it away, a hidden one lets it back.
TEST_F(MainShellTest, FeedWarningWithoutTheReplayRemoteWindow) {
  Seed("");
  Start();
  ASSERT_EQ(RemoteWindowOf(*Main), nullptr);
  ASSERT_TRUE(Until([&] {
    Main->triggerUpdateDisplays();
    return CarsInPit() == "NOT CONNECTED";
  }));
  EXPECT_EQ(Banner(), "NOT CONNECTED");

  Action("mnuRemoteControl")->trigger();
  ASSERT_NE(RemoteWindowOf(*Main), nullptr);
  ASSERT_TRUE(RemoteWindowOf(*Main)->isVisible());
  Main->triggerUpdateDisplays();
  EXPECT_EQ(CarsInPit().rfind("IN PIT: ", 0), 0u) << CarsInPit();
  EXPECT_EQ(Banner(), "");

  RemoteWindowOf(*Main)->hide();
  Main->triggerUpdateDisplays();
  EXPECT_EQ(CarsInPit(), "NOT CONNECTED");
}

// A feed that sends a line and then stays silent: "NO DATA FEED" with its
// address and port, kept over the pit-lane summary.
TEST_F(MainShellTest, SilentFeedShowsNoDataFeed) {
  TFeedServer Server;
  ASSERT_TRUE(Server.Listening());
  StartOnSilentFeed(Server);
  const std::string Warning = "NO DATA FEED (127.0.0.1:" + std::to_string(Server.Port()) + ")";
  ASSERT_TRUE(Until(
      [&] {
        Main->triggerUpdateDisplays();
        return CarsInPit() == Warning;
      },
      3000))
      << CarsInPit();
  EXPECT_EQ(Banner(), Warning);
  CloseQuietly();
  Server.Stop();
}

// Unticking "Connect V&&K" ends a live feed: the caption and both warning
// texts say "NOT CONNECTED" as after a failed connect, not a frozen clock
// under a caption that still reads as connected.
TEST_F(MainShellTest, UntickedConnectSaysNotConnected) {
  TFeedServer Server;
  ASSERT_TRUE(Server.Listening());
  StartOnSilentFeed(Server);
  ASSERT_TRUE(Until([&] {
    Main->triggerUpdateDisplays();
    return Caption().find("(RMON)") != std::string::npos;
  })) << Caption();
  EXPECT_EQ(Caption().find("NOT CONNECTED"), std::string::npos) << Caption();

  QAction* Connect = Action("mnuConnecttoTimingScoring");
  ASSERT_TRUE(Connect->isChecked());
  Connect->trigger();
  ASSERT_FALSE(Connect->isChecked());
  ASSERT_EQ(Main->Feed().FeedInputThread(), nullptr);
  Main->triggerUpdateDisplays();
  EXPECT_NE(Caption().find("[127.0.0.1 NOT CONNECTED]"), std::string::npos) << Caption();
  EXPECT_EQ(Caption().find("RMON"), std::string::npos) << Caption();
  EXPECT_EQ(CarsInPit(), "NOT CONNECTED");
  EXPECT_EQ(Banner(), "NOT CONNECTED");
  CloseQuietly();
  Server.Stop();
}

// Started offline nothing was connected or ended: no warning.
TEST_F(MainShellTest, OfflineStartSaysNothingOfTheFeed) {
  Seed("");
  Start({"-offline"});
  Main->triggerUpdateDisplays();
  EXPECT_EQ(Caption().find("NOT CONNECTED"), std::string::npos) << Caption();
  EXPECT_EQ(CarsInPit().find("NOT CONNECTED"), std::string::npos) << CarsInPit();
}

TEST_F(MainShellTest, GridBordersSetTheResultsLineWidth) {
  Seed("");
  Start({"-offline"});
  QAction* Borders = Action("mnuGridborders");
  ASSERT_NE(Borders, nullptr);
  for (const bool On : {true, false, true}) {
    if (Borders->isChecked() != On) Borders->trigger();
    EXPECT_EQ(Main->sgdSessionResults->GridLineWidth(), On ? 1 : 0) << On;
    // The refresh of the display cycle sets it too.
    Main->sgdSessionResults->SetGridLineWidth(On ? 0 : 1);
    Main->triggerUpdateDisplays();
    EXPECT_EQ(Main->sgdSessionResults->GridLineWidth(), On ? 1 : 0) << On;
  }
}

// ---- Caption ------------------------------------------------------------------

TEST_F(MainShellTest, CaptionCarriesTheSessionFilter) {
  Seed("");
  Start({"-offline"});
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    SessionFilter = "ABC";
  }
  Action("mnuTowFilter")->trigger();
  Main->triggerUpdateDisplays();
  const std::string First = Caption();
  EXPECT_EQ(First.rfind(std::string("[ ABC ONLY ] ") + kTitle, 0), 0u) << First;
  EXPECT_NE(First.find(" Tow Filter Enabled (70.00s )"), std::string::npos) << First;
  for (int I = 0; I < 3; ++I) Main->triggerUpdateDisplays();
  EXPECT_EQ(Caption(), First);
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    SessionFilter.clear();
  }
  Main->triggerUpdateDisplays();
  EXPECT_EQ(Caption().find("ONLY ]"), std::string::npos) << Caption();
}

// ---- Refresh commands ----------------------------------------------------------

TEST_F(MainShellTest, RefreshRecomputesTheOrderBeforeItRedraws) {
  Seed("");
  Start({"-offline"});
  StaleField();
  Action("mnuRefresh")->trigger();
  EXPECT_EQ(LeaderNumber(), "7");
  const int Nr = ColumnOf(*Main->sgdSessionResults, "Nr");
  ASSERT_GE(Nr, 0);
  EXPECT_NE(Main->sgdSessionResults->Cell(Nr, 1).find("7"), std::string::npos) << Main->sgdSessionResults->Cell(Nr, 1);
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    ASSERT_GE(PositionOrder.size(), 4u);
    EXPECT_EQ(LiveCompetitors[size_t(PositionOrder[2].CompetitorIndex)].Number, "12");
    EXPECT_EQ(LiveCompetitors[size_t(PositionOrder[3].CompetitorIndex)].Number, "3");
  }
  // The same for "Refresh All", which then fits the columns from 1 on.
  std::vector<int> Widths;
  TStringGrid& G = *Main->sgdSessionResults;
  for (int C = 0; C < G.ColCount(); ++C) Widths.push_back(G.ColWidth(C));
  StaleField();
  Action("mnuRefreshAll")->trigger();
  EXPECT_EQ(LeaderNumber(), "7");
  EXPECT_EQ(G.ColWidth(0), Widths[0]);
  const QFontMetrics M(G.font());
  for (int C = 1; C < G.ColCount(); ++C) {
    int Widest = 0;
    for (int R = 0; R < G.RowCount(); ++R) Widest = std::max(Widest, M.horizontalAdvance(QString::fromStdString(G.Cell(C, R))));
    EXPECT_EQ(G.ColWidth(C), Widest + 10) << C;
  }
}

// ---- Window and map panel sizes ------------------------------------------------

TEST_F(MainShellTest, WindowResizeKeepsItsMonitorsHeightAndRefitsTheMapTexts) {
  TFakeRegistry Fakes;
  TFakeWindow& Map = Fakes.NewMap("frmCarTracker");
  struct TLookingMap : TFakeMapControls {
    bool LabelLook(TLabelLook& L) const override {
      L.FontName = "DejaVu Sans";
      L.FontSize = 14;
      L.Background = 0x00000000;  // black
      L.PitColor = 0x0000FFFF;    // yellow
      return true;
    }
    void MarkResizing() override { ++Marks; }
    int Marks = 0;
  };
  auto* Looks = new TLookingMap;
  Map.Map.reset(Looks);
  Seed("");
  Create({"-offline"});
  Main->Windows().NewTrackMap = [&Map] { return &Map; };
  Show(*Main, 700, 500);
  ASSERT_EQ(Main->Windows().Registry.Window("PrimaryTrackMap"), &Map);
  Main->txtAnnouncements->setText("Green flag");
  // The display tick writes the status texts' own colours: held, so that
  // what is checked is the resize's work, however slowly the machine runs.
  Main->tmrDisplay->stop();
  const int Marks = Looks->Marks;
  Main->resize(720, 520);
  QApplication::processEvents();
  EXPECT_EQ(Main->maximumHeight(), Main->screen()->availableGeometry().height() + 15);
  EXPECT_GT(Looks->Marks, Marks);
  EXPECT_EQ(Main->txtAnnouncements->font().pointSize(), 14);
  EXPECT_EQ(Main->txtAnnouncements->palette().color(QPalette::Window), QColor(0, 0, 0));
  EXPECT_EQ(Main->txtAnnouncements->palette().color(QPalette::WindowText), QColor(255, 255, 255));
  EXPECT_EQ(Banner(), "Green flag");
  EXPECT_TRUE(Main->txtAnnouncements->isVisible());
  EXPECT_EQ(Main->txtAnnouncements->height(), Main->txtAnnouncements->sizeHint().height());
  EXPECT_EQ(Main->txtCarsInPit->palette().color(QPalette::Window), QColor(255, 255, 0));
  CloseQuietly();
  Main.reset();
}

// The primary map as a window of its own gives the results its room; as it
// hides, the panel comes back at the width it had.
TEST_F(MainShellTest, MapPanelCollapsesWhileThePrimaryMapFloats) {
  TFakeRegistry Fakes;
  TFakeWindow& Map = Fakes.NewMap("frmCarTracker");
  Seed("");
  Create({"-offline"});
  Main->Windows().NewTrackMap = [&Map] { return &Map; };
  Show(*Main, 1000, 600);
  const int Before = Main->pnlTrackMap->width();
  ASSERT_GE(Before, 100);
  Map.IsVisible = true;
  Map.IsDocked = false;
  Main->pnlTrackMapResize();
  QApplication::processEvents();
  EXPECT_EQ(Main->pnlTrackMap->width(), 0);
  EXPECT_EQ(IniFile(PathOf("korvane.ini")).ReadInteger("Layout", "MapWidth", -1), Before);
  Map.IsVisible = false;
  Main->pnlTrackMapResize();
  QApplication::processEvents();
  EXPECT_NEAR(Main->pnlTrackMap->width(), Before, 2);
  CloseQuietly();
  Main.reset();
}

// ---- Fonts and the column sizing --------------------------------------------------

TEST_F(MainShellTest, FontCommandsSizeTheResultsColumns) {
  Seed("");
  Start({"-offline"});
  TStringGrid& G = *Main->sgdSessionResults;
  const int Nr = ColumnOf(G, "Nr");
  ASSERT_GE(Nr, 0);
  const auto Choose = [&](const char* Command, int Size) {
    Prompts.Expect(TPromptAnswer::FontChoice(TFontChoice{"DejaVu Sans", Size, 0, 0}));
    Action(Command)->trigger();
  };
  for (const char* Command : {"mnuResultsFont", "mnuResetFonts"}) {
    SCOPED_TRACE(Command);
    Choose(Command, 9);
    const int Small = G.ColWidth(Nr);
    const int Row = G.DefaultRowHeight();
    Choose(Command, 18);
    EXPECT_GT(G.ColWidth(Nr), Small);
    // The column holds its sample text ("XXX") in the font.
    EXPECT_GE(G.ColWidth(Nr), QFontMetrics(G.font()).horizontalAdvance("XXX"));
    EXPECT_GT(G.DefaultRowHeight(), Row);
    Choose(Command, 9);
    EXPECT_EQ(G.ColWidth(Nr), Small);
  }
}

// The live sections' projection and the fastest splits' titles above the
// same columns fit their texts.
TEST_F(MainShellTest, LiveSectionsTimeColumnsFitTheirTexts) {
  Seed("");
  Start({"-offline"});
  Action("mnuResetLiveSectionColumns")->trigger();
  TStringGrid& Live = *Main->sgdLiveSections;
  TStringGrid& Splits = *Main->sgdFastestSplits;
  const QFontMetrics M(Live.font());
  const auto Column = [&](const std::string& Title) {
    for (int C = 0; C < Live.ColCount(); ++C)
      if (Live.Cell(C, 0) == Title) return C;
    return -1;
  };
  const int Proj = Column("Proj.");
  ASSERT_GE(Proj, 0);
  EXPECT_GE(Live.ColWidth(Proj), M.horizontalAdvance("1:38.422"));
  const int P1 = Column("\xC2\xB1 P1");
  ASSERT_GE(P1, 0);
  EXPECT_EQ(Splits.Cell(P1, 0), "P1 Time");
  EXPECT_GE(Splits.ColWidth(P1), QFontMetrics(Splits.font()).horizontalAdvance("P1 Time"));
  const int Gap = Column("Gap");
  ASSERT_GE(Gap, 0);
  EXPECT_GE(Splits.ColWidth(Gap), QFontMetrics(Splits.font()).horizontalAdvance("105%"));
}

// ---- Notices ------------------------------------------------------------------------

TEST_F(MainShellTest, StartupNoticeInTheAlertForTenSeconds) {
  Seed("");
  Start({"-offline"});
  IAlertWindow* Alert = Main->Alert();
  ASSERT_NE(Alert, nullptr);
  EXPECT_TRUE(Alert->Visible());
  // The title, a blank and the version.
  EXPECT_EQ(Alert->LabelText(), std::string(kTitle) + " " + Main->VersionText);
  EXPECT_EQ(Alert->FontSize(), 12);
  EXPECT_EQ(Alert->TimerInterval(), 10000);
  EXPECT_TRUE(Alert->TimerActive());
}

TEST_F(MainShellTest, UpdateNoticeInAlertListAndCaption) {
  Seed("");
  Start({"-offline"});
  Main->AddAnnouncement("older line");
  const std::string Before = Caption();
  IAlertWindow* Alert = Main->Alert();
  ASSERT_NE(Alert, nullptr);
  const std::string AlertBefore = Alert->LabelText();
  Main->ShowUpdateNotice("12/1/26", "2.0.0.1", "1.0.0.0");
  const std::string Line = "New Version Available. Updated 12/1/26 V2.0.0.1 vs Current Version V1.0.0.0.";
  EXPECT_EQ(Alert->LabelText(), AlertBefore + "\n" + Line);
  EXPECT_EQ(Main->Announcements->Line(Main->Announcements->Count() - 1), Line);
  EXPECT_EQ(Caption(), Before + " ***New Version Available. Updated 12/1/26 V2.0.0.1 vs Current Version V1.0.0.0***");
  // With the alert hidden only the list and the caption get it.
  Alert->Hide();
  Main->ShowUpdateNotice("12/2/26", "2.0.0.2", "1.0.0.0");
  EXPECT_EQ(Alert->Text(), AlertBefore + "\n" + Line);
}

// ---- Load Settings ------------------------------------------------------------------

TEST_F(MainShellTest, LoadSettingsReloadsTheRegisteredWindows) {
  TFakeRegistry Fakes;
  Seed("[F3]\nValue=main\n");
  Create({"-offline"});
  TWindowRegistry& R = Main->Windows().Registry;
  TFakeWindow LapTimes("F3", &Fakes.Log), BestLap("BestLap", &Fakes.Log);
  BestLap.Map = std::make_unique<TFakeMapControls>();
  R.SetWindow("TF3", &LapTimes);
  R.SetWindow("BestLap", &BestLap);
  Show(*Main, 1000, 700);
  // At the start: the main settings file.
  EXPECT_EQ(LapTimes.Value, "main");
  EXPECT_EQ(LapTimes.LoadedFrom, PathOf("korvane.ini"));
  EXPECT_GE(BestLap.Map->TextsHidden, 1);
  // "Load Settings": the chosen file, after the main window's own reload.
  std::ofstream(PathOf("other.ini")) << "[F3]\nValue=other\n";
  Main->Replay().Stops.StopLap = 12;
  Main->Replay().Stops.StopFlag = "Y";
  Fakes.Log.clear();
  Prompts.Expect(TPromptAnswer::OpenFile(PathOf("other.ini")));
  Action("mnuLoadSettings")->trigger();
  EXPECT_EQ(LapTimes.Value, "other");
  EXPECT_EQ(LapTimes.LoadedFrom, PathOf("other.ini"));
  ASSERT_GE(Fakes.Log.size(), 2u);
  EXPECT_EQ(std::vector<std::string>(Fakes.Log.end() - 2, Fakes.Log.end()),
            (std::vector<std::string>{"F3.Load F3", "BestLap.Load BestLap"}));
  // The replay's stop point is gone.
  EXPECT_EQ(Main->Replay().Stops, TReplayStops{});
  CloseQuietly();
  R.SetWindow("TF3", nullptr);
  R.SetWindow("BestLap", nullptr);
  Main.reset();
}

// ---- A second copy ---------------------------------------------------------------------

// Started for an update, the window holds the single-copy lock; a second
// copy's request brings it back from minimised.
TEST_F(MainShellTest, SecondCopyRaisesTheFirst) {
  Seed("");
  Create({"-offline", "UPDATING"});
  ASSERT_NE(Main->SingleInstance(), nullptr);
  ASSERT_TRUE(Main->SingleInstance()->Locked());
  Show(*Main, 1000, 700);
  Main->showMinimized();
  QApplication::processEvents();
  ASSERT_TRUE(Main->isMinimized());
  TSingleInstance Second(kTitle);
  ASSERT_TRUE(Second.SendRaise());
  EXPECT_TRUE(Until([&] { return !Main->isMinimized(); }));
  EXPECT_TRUE(Main->isVisible());
}

// ---- Print margins ---------------------------------------------------------------------

TEST_F(MainShellTest, PrintMarginsFromTheirQuestionsThroughARestartIntoThePrintout) {
  Seed("");
  Start({"-offline"});
  // The defaults: no margins.
  EXPECT_DOUBLE_EQ(PrintMargins.Top, 0);
  EXPECT_DOUBLE_EQ(PrintMargins.Right, 0);
  Prompts.Expect({TPromptAnswer::Input("1"), TPromptAnswer::Input("0.5"), TPromptAnswer::Input("0.25"),
                  TPromptAnswer::Input("0.75")});
  Action("mnuPrintSetup")->trigger();
  Prompts.Expect(TPromptAnswer::Button(TPromptResult::Yes));
  Prompts.Expect(TPromptAnswer::Button(TPromptResult::Yes));
  Main->close();
  ASSERT_TRUE(Main->ShutDownDone());
  {
    const IniFile Ini(PathOf("korvane.ini"));
    EXPECT_EQ(Ini.ReadString("Print", "Top Margin", ""), "1");
    EXPECT_EQ(Ini.ReadString("Print", "Left Margin", ""), "0.5");
    EXPECT_EQ(Ini.ReadString("Print", "Bottom Margin", ""), "0.25");
    EXPECT_EQ(Ini.ReadString("Print", "Righ Margin", ""), "0.75");
    EXPECT_FALSE(Ini.ValueExists("Print", "Right Margin"));
  }
  Main.reset();
  PrintMargins = TPrintMargins{};
  ResetModel();
  Start({"-offline"});
  EXPECT_DOUBLE_EQ(PrintMargins.Top, 1);
  EXPECT_DOUBLE_EQ(PrintMargins.Left, 0.5);
  EXPECT_DOUBLE_EQ(PrintMargins.Bottom, 0.25);
  EXPECT_DOUBLE_EQ(PrintMargins.Right, 0.75);
  // The results printout starts at the margins: nothing printed above one
  // inch or left of half an inch.
  constexpr int kDpi = 100;
  TImagePrintJob Job(QSize(850, 1100), kDpi);
  ASSERT_TRUE(Main->ResultsView->PrintResults(Job, "2026-12-15 10:00:00"));
  ASSERT_FALSE(Job.Pages().empty());
  const QImage& Page = Job.Pages().front();
  int Top = Page.height(), Left = Page.width();
  for (int Y = 0; Y < Page.height(); ++Y)
    for (int X = 0; X < Page.width(); ++X)
      if (qGray(Page.pixel(X, Y)) < 200) {
        Top = std::min(Top, Y);
        Left = std::min(Left, X);
      }
  EXPECT_GE(Top, 1 * kDpi - 2);
  EXPECT_GE(Left, kDpi / 2 - 2);
  EXPECT_LT(Top, 2 * kDpi);
  EXPECT_LT(Left, kDpi);
}

// ---- Settings files --------------------------------------------------------------------

// An own settings file that exists but cannot be read is left as it is:
// the start does not replace it by one that holds the version alone.
TEST_F(MainShellTest, UnreadableOwnSettingsFileIsNotOverwritten) {
  namespace fs = std::filesystem;
  const std::string File = PathOf("korvane.ini");
  // A file without read permission (an administrator reads it anyway).
  if (::geteuid() != 0) {
    const std::string Own = "[Team]\nTeamCars=7\n";
    std::ofstream(File) << Own;
    fs::permissions(File, fs::perms::none);
    Create({"-offline"});
    Main.reset();
    fs::permissions(File, fs::perms::owner_read | fs::perms::owner_write);
    std::ifstream In(File);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(In), {}), Own);
    fs::remove(File);
  }
  // A name that cannot be opened at all (a link that leads back to itself):
  // the link stays, not replaced by a new file.
  fs::create_symlink("korvane.ini", File);
  Create({"-offline"});
  Main.reset();
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(File)));
  EXPECT_EQ(fs::read_symlink(File), fs::path("korvane.ini"));
  fs::remove(File);
}

// ---- Docked windows ----------------------------------------------------------------------

// A real tool window docked in a tab of the main window or the dock host:
// "Close All Popups" frees it with its tab, and the host left without pages
// hides.
TEST_F(MainShellTest, ReleasedDockedWindowsTakeTheirTabs) {
  Seed("");
  Start({"-offline"});
  if (Action("mnuDisableDocking")->isChecked()) Action("mnuDisableDocking")->trigger();
  ASSERT_FALSE(Main->Windows().DockingLocked());
  TfrmDockHost& Host = Main->Windows().EnsureDockHost();
  const auto NewBoard = [](const char* Name) {
    auto* W = new QWidget;
    W->setObjectName(Name);
    W->setWindowTitle(Name);
    W->resize(300, 200);
    MakeToolWindow(*W);
    W->show();
    return W;
  };
  QPointer<QWidget> InMain = NewBoard("F7_0");
  QPointer<QWidget> InHost = NewBoard("F7_1");
  ASSERT_TRUE(DockWindow(*InMain, Main->Windows().MasterSite()));
  ASSERT_TRUE(DockWindow(*InHost, Host.Site()));
  Host.show();
  ASSERT_EQ(Main->pgMaster->count(), 2);
  ASSERT_EQ(Host.pgPageControl->count(), 1);
  auto& Boards = Main->Windows().Registry.List(TWindowList::Scoreboards);
  Boards.push_back(&LayoutWidgetOf(*InMain));
  Boards.push_back(&LayoutWidgetOf(*InHost));
  Main->Windows().CloseAllPopups();
  EXPECT_EQ(Main->pgMaster->count(), 1);
  EXPECT_EQ(Main->pgMaster->currentWidget(), Main->tabDefault);
  EXPECT_EQ(Host.pgPageControl->count(), 0);
  EXPECT_FALSE(Host.isVisible());
  EXPECT_TRUE(Boards.empty());
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(InMain.isNull());
  EXPECT_TRUE(InHost.isNull());
}

}  // namespace
