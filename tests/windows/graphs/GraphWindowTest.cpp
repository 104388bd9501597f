// The graph window offscreen: docking and its saved site, the shared chart
// template, the refresh over a recorded session, pause, print and the
// window's own shortcuts.
#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QPrinter>
#include <QTabWidget>
#include <QTest>

#include "model/CompetitorRecords.h"
#include "model/Competitors.h"
#include "model/FeedBuffer.h"
#include "model/LiveCars.h"
#include "model/LiveView.h"
#include "platform/chartview/ChartView.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/Dock.h"
#include "tests/support/RecordedFeed.h"
#include "tests/support/WidgetFixture.h"
#include "windows/graphs/GraphWindow.h"

namespace {

// Each test builds its windows through NewWindow, drives them by settings text, menu items or
// RefreshChart, and reads the outcome back from the window, its Core() and the chart model of
// dbcLapTimes. The cars come from LiveCompetitors, which outlives a single test, so the tests that
// fill it hold FeedBufferLock around their own loops over it and call ResetSessionModel at the
// end. The windows may be docked in the fixture's site, which is built on its tab widget, so
// teardown has to go from windows to site to tabs.
class GraphWindowTest : public TWidgetTest {
 protected:
  void SetUp() override {
    TWidgetTest::SetUp();
    Pages = std::make_unique<QTabWidget>();
    Pages->setObjectName("pgMaster");
    Site = std::make_unique<TDockSite>(*Pages);
    AddDockSite(*Site);
  }
  // Takes things down in the reverse order of SetUp: a window may still sit in the site, and the
  // site refers to the tab widget, so neither may lose what it stands on.
  void TearDown() override {
    Windows.clear();
    RemoveDockSite(*Site);
    Site.reset();
    Pages.reset();
    TWidgetTest::TearDown();
  }
  // The window belongs to Windows. The returned reference stays good when further windows are
  // added, because the vector holds pointers and only those move. The object name is also the ini
  // section the window reads and writes, so tests with several windows give each its own name.
  TfrmGraphAnalysis& NewWindow(const std::string& Name = "frmGraphAnalysis", bool WithHost = false) {
    TfrmGraphAnalysis::THooks H;
    H.Prompts = &Prompts;
    H.DataFolder = [this] { return DataDir + "/"; };
    // By default "pgPageControl" finds no host, which is how a saved dock site that has gone
    // missing is played. Any other name gives the one site.
    H.Site = [this, WithHost](const std::string& S) -> TDockSite* {
      if (S == "pgPageControl") return WithHost ? Site.get() : nullptr;
      return Site.get();
    };
    // A fixed desktop gives the position checks known numbers, whatever screen the tests run on.
    H.Desktop = [] { return QRect(0, 0, 1280, 800); };
    Windows.push_back(std::make_unique<TfrmGraphAnalysis>(H));
    TfrmGraphAnalysis& W = *Windows.back();
    W.setObjectName(QString::fromStdString(Name));
    // Creation sees an empty ini file, so a window starts from its defaults until a test calls
    // LoadSettings.
    W.FormCreate(IniFile());
    return W;
  }
  static IniFile Settings(const std::string& Text) {
    IniFile I;
    I.LoadFromString(Text);
    return I;
  }
  // A test builder: one line per car of the list, its laps' times.
  static void LapTimesBuilder(TfrmGraphAnalysis& W) {
    W.Core().SetBuilder("BuildLapTimeAnalysis", [](TRefreshContext& C) {
      C.Window->SweepToLineSeries();
      C.Window->ForEachCar(C, [&](const TCompetitorInfo& Car) {
        TChartSeries& S = C.Window->NextSeries(C, TSeriesKind::Line, Car);
        S.Title = Car.Number;
        // Entry 0 is left out and the index serves as the lap number. A time of 83500 at index 4
        // becomes the point (4, 83.5), and a lap without a time leaves no point.
        for (size_t L = 1; L < Car.LapTimes.size(); ++L)
          if (Car.LapTimes[L].LapTime > 0) S.Add(double(L), Car.LapTimes[L].LapTime / 1000.0, "", C.PointColor);
        C.Window->FinishSeries(C, S);
      });
    });
  }

  std::unique_ptr<QTabWidget> Pages;
  std::unique_ptr<TDockSite> Site;
  std::vector<std::unique_ptr<TfrmGraphAnalysis>> Windows;
};

TEST_F(GraphWindowTest, WithoutAWindowFileItFloatsTopLeftWithTheDefaults) {
  TfrmGraphAnalysis& W = NewWindow();
  // Moved away from the corner first, so that the (0, 0) below can only come from what follows.
  W.move(300, 200);
  W.LoadSettings(IniFile(PathOf("Graph_0.ini")));
  W.show();
  EXPECT_TRUE(W.isWindow());
  EXPECT_EQ(W.pos(), QPoint(0, 0));
  EXPECT_EQ(W.Core().GraphLineWidth, 1);
  EXPECT_EQ(W.Core().GraphPointSize, 3);
  // 8421504 is 0x808080, a middle grey.
  EXPECT_EQ(W.Core().BaseLapColor, 8421504u);
  // Creation's options pass names the window after its chart type.
  EXPECT_EQ(W.windowTitle().toStdString(), "Laptime Chart");
  EXPECT_TRUE(W.Checked("mnuLapTimeAnalysis"));
  EXPECT_TRUE(W.Checked("mnuSynchronizeCarList"));
  // Kept on the desktop.
  W.LoadSettings(Settings("[frmGraphAnalysis]\nLeft=5000\nTop=-40\nWidth=400\nHeight=300\nVisible=1\n"));
  // Left=5000 is pulled back to 880, where a window 400 wide ends exactly at the desktop's right
  // edge, and Top=-40 is raised to 0.
  EXPECT_EQ(W.pos(), QPoint(1280 - 400, 0));
}

TEST_F(GraphWindowTest, DockedItSavesThePageControlAndADockHostThatIsMissingLeavesItInPlace) {
  Show(*Pages);
  TfrmGraphAnalysis& W = NewWindow();
  // The section must carry the window's object name, here the default one of NewWindow.
  W.LoadSettings(Settings("[frmGraphAnalysis]\nDocked=1\nDockSite=pgMaster\nVisible=1\n"));
  ASSERT_FALSE(W.isWindow());
  EXPECT_EQ(DockSiteOf(W), Site.get());
  IniFile Out;
  W.SaveSettings(Out);
  EXPECT_TRUE(Out.ReadBool("frmGraphAnalysis", "Docked", false));
  EXPECT_EQ(Out.ReadString("frmGraphAnalysis", "DockSite", ""), "pgMaster");
  // A docked window saves the name of its site in place of a position.
  EXPECT_FALSE(Out.ValueExists("frmGraphAnalysis", "Left"));
  EXPECT_TRUE(Out.ReadBool("frmGraphAnalysis", "Visible", false));
  // Not docked in the next file: floated back.
  W.LoadSettings(Settings("[frmGraphAnalysis]\nDocked=0\nVisible=1\n"));
  EXPECT_TRUE(W.isWindow());
  // "pgPageControl" without a dock host: where it is.
  TfrmGraphAnalysis& F = NewWindow("frmGraphAnalysis_1");
  F.LoadSettings(Settings("[frmGraphAnalysis_1]\nDocked=1\nDockSite=pgPageControl\nVisible=1\n"));
  // The Site hook answers null for this name, so the window stays a top-level one although the
  // file says Docked=1.
  EXPECT_TRUE(F.isWindow());
}

TEST_F(GraphWindowTest, OneTemplateFileCarriesTheLookOfTheWindowSavedLast) {
  TfrmGraphAnalysis& A = NewWindow();
  TfrmGraphAnalysis& B = NewWindow("frmGraphAnalysis_1");
  // The two titles differ so that the one read back later tells whose save won.
  A.dbcLapTimes->Model().Axis(TAxisSide::Left).Title = "from A";
  B.dbcLapTimes->Model().Axis(TAxisSide::Left).Title = "from B";
  B.dbcLapTimes->Model().BackColor = kBlack;
  IniFile Out;
  A.SaveSettings(Out);
  // B saves after A into the same template file and so replaces A's look.
  B.SaveSettings(Out);
  EXPECT_TRUE(std::filesystem::exists(PathOf("PopUpGraph.tee")));
  // The two names differ only in the case of one letter, so this check needs a file system that
  // tells case apart.
  EXPECT_FALSE(std::filesystem::exists(PathOf("PopupGraph.tee")));
  // C has saved nothing itself, so B's title and colour can reach it only through what the others
  // stored.
  TfrmGraphAnalysis& C = NewWindow("frmGraphAnalysis_2");
  C.LoadSettings(Out);
  EXPECT_EQ(C.dbcLapTimes->Model().Axis(TAxisSide::Left).Title, "from B");
  EXPECT_EQ(C.dbcLapTimes->Model().BackColor, kBlack);
  // An unreadable template is skipped.
  std::ofstream(PathOf("PopUpGraph.tee")) << "\x01\x02 not a template";
  // The temporary stream closes at the end of its statement, so the bad file is complete on disk
  // before D loads. White shows that D kept its own background.
  TfrmGraphAnalysis& D = NewWindow("frmGraphAnalysis_3");
  D.LoadSettings(Out);
  EXPECT_EQ(D.dbcLapTimes->Model().BackColor, kWhite);
}

TEST_F(GraphWindowTest, ARecordedSessionDrawsALinePerCar) {
  DecodeRecordedFeed(KORVANE_FEEDS_DIR, "2009_Sebring_ALMS_Session_4.txt");
  TfrmGraphAnalysis& W = NewWindow();
  LapTimesBuilder(W);
  std::vector<std::string> Cars;
  {
    // The lock ends with this block, before the window refreshes. The numbers are gathered in list
    // order, which is the order the series are expected in.
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    for (TCompetitorInfo& C : LiveCompetitors) {
      C.Selected = true;
      Cars.push_back(C.Number);
    }
  }
  ASSERT_EQ(Cars.size(), 24u);
  Show(W, 800, 600);
  W.RefreshChart("");
  const TChartModel& M = W.dbcLapTimes->Model();
  ASSERT_EQ(M.SeriesCount(), 24u);
  size_t Points = 0;
  for (size_t I = 0; I < Cars.size(); ++I) {
    EXPECT_EQ(M.Series(I).Title, Cars[I]);
    Points += M.Series(I).Count();
  }
  // More than 24 points over 24 series means that at least one car has two or more, enough for a
  // real line.
  EXPECT_GT(Points, 24u);
  // Reused on the next lap: the same series objects, one replot each.
  const TChartSeries* First = &M.Series(0);
  const uint64_t Replots = W.dbcLapTimes->ReplotCount();
  W.RefreshChart("");
  EXPECT_EQ(&M.Series(0), First);
  // A refresh of all 24 series must cost a single replot, not one for each series.
  EXPECT_EQ(W.dbcLapTimes->ReplotCount(), Replots + 1);
  ResetSessionModel();
}

TEST_F(GraphWindowTest, PausedTheMainWindowsRefreshesMarkTheCaptionOnce) {
  TfrmGraphAnalysis& W = NewWindow();
  LapTimesBuilder(W);
  Show(W);
  W.Item("mnuPause")->setChecked(true);
  const uint64_t Before = W.Core().Refreshes();
  // Called twice because a second refresh could add the suffix again; the caption must hold
  // "(PAUSED)" once.
  W.RefreshChart("");
  W.RefreshChart("");
  EXPECT_EQ(W.windowTitle().toStdString(), "Laptime Chart (PAUSED)");
  EXPECT_EQ(W.Core().Refreshes(), Before);
  // The name passed in decides: under "tmrUpdate" the refresh runs even while paused, and the
  // counter moves by one.
  W.RefreshChart("tmrUpdate");
  EXPECT_EQ(W.Core().Refreshes(), Before + 1);
  // Hidden: not drawn.
  W.hide();
  // The same call went through a moment ago, so only the hiding can keep the counter where it is.
  W.RefreshChart("tmrUpdate");
  EXPECT_EQ(W.Core().Refreshes(), Before + 1);
}

TEST_F(GraphWindowTest, EscapeIsTheWindowsOwnShortcutForPause) {
  TfrmGraphAnalysis& W = NewWindow();
  Show(W);
  // Qt delivers a shortcut of widget context only when the focus lies inside that widget, so the
  // window is made active and focused before the key is sent.
  W.activateWindow();
  W.setFocus();
  EXPECT_FALSE(W.Checked("mnuPause"));
  QTest::keyClick(&W, Qt::Key_Escape);
  EXPECT_TRUE(W.Checked("mnuPause"));
  EXPECT_EQ(W.Item("mnuCopyDatatoClipboard")->shortcut(), QKeySequence("Ctrl+C"));
  // With this context Ctrl+C acts while the focus is in the graph window or one of its children,
  // and stays free for the other widgets of a window it is docked in.
  EXPECT_EQ(W.Item("mnuCopyDatatoClipboard")->shortcutContext(), Qt::WidgetWithChildrenShortcut);
  EXPECT_EQ(W.Item("CopyImageToClipboard1")->shortcut(), QKeySequence("Ctrl+Shift+C"));
}

TEST_F(GraphWindowTest, PrintsGoToThePrinter) {
  TfrmGraphAnalysis& W = NewWindow();
  Show(W);
  TChartSeries& S = W.dbcLapTimes->Model().AddSeries(TSeriesKind::Line);
  S.Add(1, 90);
  S.Add(2, 91);
  // The points went straight into the model, past any builder, so the view is refreshed by hand.
  W.dbcLapTimes->Refresh();
  QPrinter Printer(QPrinter::HighResolution);
  // PDF output lets the print run without a real printer and leaves a file to look at; a PDF
  // begins with the four bytes read below.
  Printer.setOutputFormat(QPrinter::PdfFormat);
  Printer.setOutputFileName(QString::fromStdString(PathOf("graph.pdf")));
  ASSERT_TRUE(W.PrintChart(Printer));
  QFile Pdf(QString::fromStdString(PathOf("graph.pdf")));
  ASSERT_TRUE(Pdf.open(QIODevice::ReadOnly));
  EXPECT_TRUE(Pdf.read(4) == "%PDF");
}

TEST_F(GraphWindowTest, ClearAllCarsUnmarksTheCarsOfTheList) {
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    // Emptied first so that exactly the two cars added here are in the list.
    ResetSessionModel();
    for (const char* N : {"12", "7"}) {
      // With true as its last argument FindCompetitor adds a number it does not find, so the index
      // can be used at once.
      const int32_t I = FindCompetitor(N, -1, true);
      LiveCompetitors[size_t(I)].Selected = true;
      LiveCompetitors[size_t(I)].ClassName = "GT";
    }
  }
  TfrmGraphAnalysis& W = NewWindow();
  LapTimesBuilder(W);
  Show(W);
  W.Item("mnuSelectAllCars")->setChecked(true);
  W.RefreshChart("");
  // The order counts: 12 was added before 7, while a sort by number would put 7 first.
  EXPECT_EQ(W.Core().CarList, (std::vector<std::string>{"12", "7"}));
  W.MenuClick("mnuClearAllCars");
  EXPECT_FALSE(W.Checked("mnuSelectAllCars"));
  EXPECT_TRUE(W.Core().CarList.empty());
  // No refresh is asked for after the click, so this title shows that the click redraws the chart
  // itself.
  EXPECT_EQ(W.dbcLapTimes->Model().TitleText(), "Lap Time Analysis - no cars selected.");
  // Held to the end of the test, over the reset as well.
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  for (const TCompetitorInfo& C : LiveCompetitors) EXPECT_FALSE(C.Selected) << C.Number;
  ResetSessionModel();
}

}  // namespace

namespace {

TEST_F(GraphWindowTest, TheChartTypeItemsRunTheirBuildersAndTypesNotBuiltAreDisabled) {
  DecodeRecordedFeed(KORVANE_FEEDS_DIR, "2009_Sebring_ALMS_Session_4.txt");
  // No test builder is set here: the items run the builders the window itself registers.
  TfrmGraphAnalysis& W = NewWindow();
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    for (TCompetitorInfo& C : LiveCompetitors) C.Selected = true;
  }
  Show(W, 800, 600);
  // A reference, so each pass of the loop sees the chart as just redrawn.
  const TChartModel& M = W.dbcLapTimes->Model();
  // Outside a race a click on "Gap Analysis" leaves "Laptime Analysis" checked.
  const struct {
    const char* Item;
    const char* Title;
    const char* CheckedAfter;
  } Types[] = {
      {"mnuAverageLaptimes", "Average Lap Times (s)", "mnuAverageLaptimes"},
      {"mnuSectionAnalysis", "Section Analysis - please select section", "mnuSectionAnalysis"},
      {"mnuGapAnalysis", "Lap Times (s)", "mnuLapTimeAnalysis"},
      {"mnuGapOnTrackAnalysis", "Gap On Track Analysis - Not available for non-Race sessions", "mnuGapOnTrackAnalysis"},
      {"mnuGapToLeaderAnalysis", "Gap To Leader Analysis - Not available for non-Race sessions",
       "mnuGapToLeaderAnalysis"},
      {"mnuLapDiffAnalysis", "Lap Analysis -  Lap Diff at line vs. Distance into Lap\nCompare Lap not selected.",
       "mnuLapDiffAnalysis"},
      {"mnuLapAnalysis", "Lap Analysis - Section Details\nCompare Lap not selected.", "mnuLapAnalysis"},
      {"mnuLapTimeAnalysis", "Lap Times (s)", "mnuLapTimeAnalysis"},
  };
  for (const auto& T : Types) {
    QAction* A = W.Item(T.Item);
    ASSERT_NE(A, nullptr) << T.Item;
    // Checked before the trigger because Qt ignores the trigger of a disabled action, and the
    // title check would then fail without showing why.
    EXPECT_TRUE(A->isEnabled()) << T.Item;
    A->trigger();
    EXPECT_TRUE(W.Checked(T.CheckedAfter)) << T.Item;
    EXPECT_EQ(M.TitleText(), T.Title) << T.Item;
  }
  // The last row of the table left the window on lap times, so every selected car has its series
  // again. A new row added after it would change what is counted here.
  EXPECT_EQ(M.SeriesCount(), 24u);
  W.Item("mnuvsLSP")->trigger();
  EXPECT_EQ(M.TitleText(), "Lap Times (s) (vs LSP)");
  EXPECT_EQ(M.Series(0).Kind(), TSeriesKind::Point);
  // A chart type can be chosen exactly when the window has its builder.
  const std::pair<const char*, const char*> Builders[] = {{"mnuGapAnalysis", "BuildGapAnalysis"},
                                                          {"mnuGapOnTrackAnalysis", "BuildGapOnTrack"},
                                                          {"mnuGapToLeaderAnalysis", "BuildGapToLeader"},
                                                          {"mnuLapDiffAnalysis", "BuildLapDiffAnalysis"},
                                                          {"mnuLapAnalysis", "BuildLapSectionAnalysis"},
                                                          {"mnuAverageLaptimes", "BuildAverageLapTimes"},
                                                          {"mnuSectionAnalysis", "BuildSectionAnalysis"},
                                                          {"mnuLapTimeAnalysis", "BuildLapTimeAnalysis"}};
  // Compared both ways: an item without its builder must be disabled, and one with it must be
  // enabled.
  for (const auto& [Item, Builder] : Builders)
    EXPECT_EQ(W.Item(Item)->isEnabled(), W.Core().HasBuilder(Builder)) << Item;
  ResetSessionModel();
}

}  // namespace
