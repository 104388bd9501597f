// The graph windows in the real main window: "Add Graph" opens them slot by
// slot and names them, a hidden one comes back with its cars, and the lap
// refresh, the graph check marks, the session clear and the settings save
// reach them.
#include "MainWindowFixture.h"
#include "tests/support/RecordedFeed.h"
#include "windows/frame/host/WindowHost.h"
#include "windows/frame/host/services/LapChartGraph.h"

#include "windows/frame/host/LayoutWidget.h"
#include "app/popups/ShellWindows.h"
#include "windows/graphs/GraphWindow.h"
#include "windows/graphs/GraphsModule.h"
#include "windows/results/ResultsGridView.h"

#include <QAction>
#include <QTest>

#include "platform/chartview/ChartView.h"
#include "platform/db/DbQuery.h"
#include "feeds/record/RecordDecoder.h"
#include "model/CompetitorRecords.h"
#include "model/Competitors.h"
#include "model/LiveCars.h"
#include "model/LiveSessionRecord.h"
#include "tools/feed-sim/RaceGenerator.h"

#include <QMenu>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace {

class GraphWindowsTest : public TMainWindowTest {
 protected:
  void TearDown() override {
    CloseQuietly();
    TMainWindowTest::TearDown();
  }
  std::vector<TfrmGraphAnalysis*> Graphs() {
    std::vector<TfrmGraphAnalysis*> Out;
    for (ILayoutWindow* W : Main->Windows().Registry.List(TWindowList::Graphs)) {
      auto* L = dynamic_cast<TLayoutWidget*>(W);
      Out.push_back(L ? dynamic_cast<TfrmGraphAnalysis*>(L->Widget()) : nullptr);
    }
    return Out;
  }
  // A generated race of ten cars decoded into the live model as the feed
  // pump drains it, every crossing the race made kept by car number.
  void DecodeRace() {
    TRaceOptions O;
    O.Laps = 8;
    O.Cars = 10;
    TRaceGenerator Race(O);
    Race.SetCrossingObserver([this](const TRaceGenerator& R, const TRaceGenerator::TCrossing& X) {
      Crossings[R.Cars()[X.Car].Number].push_back(X);
    });
    std::string Buffer;
    while (!Race.Finished())
      for (const std::string& L : Race.NextSecond()) Buffer += L + "\r\n";
    Cars = Race.Cars();
    DecodeFeedText(std::move(Buffer));
  }
  // The elapsed ms at which the car crossed line Line on lap Lap (the lap
  // that began at its (Lap - 1)th lap end); -1 when it did not.
  int64_t CrossedAt(const std::string& Number, int Lap, int Line) const {
    int Ended = 0;
    for (const TRaceGenerator::TCrossing& X : Crossings.at(Number)) {
      if (Ended == Lap - 1 && X.Line == Line) return X.AtMs;
      if (X.LapEnd && ++Ended >= Lap) break;
    }
    return -1;
  }
  // The first graph window, showing a chart type chosen from its menu.
  TfrmGraphAnalysis& GraphOf(const char* Type) {
    Action("mnuAddGraph")->trigger();
    TfrmGraphAnalysis& G = *Graphs().at(0);
    G.Item("mnuSelectAllCars")->trigger();
    G.Item(Type)->trigger();
    return G;
  }
  static std::vector<double> Ys(const TChartSeries& S) {
    std::vector<double> Out;
    for (const TChartPoint& P : S.Points()) Out.push_back(P.Y);
    return Out;
  }
  std::map<std::string, std::vector<TRaceGenerator::TCrossing>> Crossings;
  std::vector<TRaceGenerator::TCar> Cars;
};

TEST_F(GraphWindowsTest, AddGraphFillsTheFirstFreeSlotAndReusesAHiddenWindow) {
  Seed("");
  Start();
  QAction* Add = Action("mnuAddGraph");
  ASSERT_NE(Add, nullptr);
  EXPECT_TRUE(Add->isEnabled());
  Add->trigger();
  Add->trigger();
  std::vector<TfrmGraphAnalysis*> G = Graphs();
  ASSERT_EQ(G.size(), 2u);
  ASSERT_TRUE(G[0] && G[1]);
  EXPECT_EQ(G[0]->objectName().toStdString(), "frmGraphAnalysis");
  EXPECT_EQ(G[1]->objectName().toStdString(), "frmGraphAnalysis_1");
  EXPECT_TRUE(G[0]->isVisible() && G[1]->isVisible());
  EXPECT_EQ(G[1]->property("Tag").toInt(), 1);
  // Without a window file: floating at the desktop's top left, the defaults.
  EXPECT_TRUE(G[0]->isWindow());
  EXPECT_EQ(G[0]->Core().GraphLineWidth, 1);
  EXPECT_EQ(G[0]->Core().GraphPointSize, 3);
  EXPECT_EQ(G[0]->Core().BaseLapColor, 8421504u);
  Add->trigger();
  ASSERT_EQ(Graphs().size(), 3u);
  EXPECT_EQ(Graphs()[2]->objectName().toStdString(), "frmGraphAnalysis_2");
  // Window 0 hidden with a custom list: the next "Add Graph" brings it back.
  G[0]->Item("mnuCustomCarList")->setChecked(true);
  G[0]->Core().CarList = {"12", "7"};
  G[0]->hide();
  Add->trigger();
  ASSERT_EQ(Graphs().size(), 3u);
  EXPECT_EQ(Graphs()[0], G[0]);
  EXPECT_TRUE(G[0]->isVisible());
  EXPECT_EQ(G[0]->Core().CarList, (std::vector<std::string>{"12", "7"}));
  EXPECT_TRUE(G[0]->Checked("mnuCustomCarList"));
}

TEST_F(GraphWindowsTest, LapsAndCheckMarksRedrawTheWindows) {
  Seed("");
  Start();
  Action("mnuAddGraph")->trigger();
  Action("mnuAddGraph")->trigger();
  std::vector<TfrmGraphAnalysis*> G = Graphs();
  ASSERT_EQ(G.size(), 2u);
  G[1]->hide();
  const uint64_t Shown = G[0]->Core().Refreshes(), Hidden = G[1]->Core().Refreshes();
  Main->Core().RefreshLapWindows();
  EXPECT_EQ(G[0]->Core().Refreshes(), Shown + 1);
  EXPECT_EQ(G[1]->Core().Refreshes(), Hidden);
  // Crossings only with "Current Lap".
  Main->Core().RefreshCrossingWindows();
  EXPECT_EQ(G[0]->Core().Refreshes(), Shown + 1);
  G[0]->Item("mnuCompareCurrentLap")->setChecked(true);
  Main->Core().RefreshCrossingWindows();
  EXPECT_EQ(G[0]->Core().Refreshes(), Shown + 2);
  // A paused window ignores the lap refresh.
  G[0]->Item("mnuPause")->setChecked(true);
  Main->Core().RefreshLapWindows();
  EXPECT_EQ(G[0]->Core().Refreshes(), Shown + 2);
  EXPECT_TRUE(G[0]->windowTitle().endsWith(" (PAUSED)"));
}

// The graph module reaches its windows through the host: a changed graph
// check mark of the results grid redraws every window, a paused one too
// (the lap refresh skips it), and the session clear empties their car lists.
TEST_F(GraphWindowsTest, CheckMarksAndTheSessionClearReachEveryWindow) {
  Seed("");
  Start();
  Action("mnuAddGraph")->trigger();
  Action("mnuAddGraph")->trigger();
  std::vector<TfrmGraphAnalysis*> G = Graphs();
  ASSERT_EQ(G.size(), 2u);
  G[1]->Item("mnuPause")->setChecked(true);
  const uint64_t Running = G[0]->Core().Refreshes(), Paused = G[1]->Core().Refreshes();
  Main->Core().RefreshLapWindows();
  EXPECT_EQ(G[0]->Core().Refreshes(), Running + 1);
  EXPECT_EQ(G[1]->Core().Refreshes(), Paused);
  ASSERT_TRUE(Main->ResultsView->Hooks.RefreshSelectedCarWindows);
  Main->ResultsView->Hooks.RefreshSelectedCarWindows();
  EXPECT_EQ(G[0]->Core().Refreshes(), Running + 2);
  EXPECT_EQ(G[1]->Core().Refreshes(), Paused + 1);
  for (TfrmGraphAnalysis* W : G) {
    W->Item("mnuCustomCarList")->setChecked(true);
    W->Core().CarList = {"12", "7"};
  }
  ASSERT_TRUE(Main->Core().Hooks.ClearWindowsBefore);
  Main->Core().Hooks.ClearWindowsBefore();
  for (TfrmGraphAnalysis* W : G) EXPECT_TRUE(W->Core().CarList.empty()) << W->objectName().toStdString();
}

TEST_F(GraphWindowsTest, TheSettingsSaveCountsAndWritesEveryWindow) {
  Seed("");
  Start();
  Action("mnuAddGraph")->trigger();
  Action("mnuAddGraph")->trigger();
  Graphs()[1]->hide();
  Main->Windows().SaveTemplate("");
  // Shut down with "Save Settings": the main settings file holds both windows.
  Prompts.Expect(TPromptAnswer::Button(TPromptResult::Yes));
  Prompts.Expect(TPromptAnswer::Button(TPromptResult::Yes));
  Main->close();
  const IniFile Ini(PathOf("korvane.ini"));
  EXPECT_EQ(Ini.ReadInteger("Application", "Graphs", -1), 2);
  EXPECT_TRUE(Ini.ReadBool("frmGraphAnalysis", "Visible", false));
  EXPECT_FALSE(Ini.ReadBool("frmGraphAnalysis_1", "Visible", true));
  EXPECT_EQ(Ini.ReadInteger("frmGraphAnalysis_1", "GraphLineWidth", 0), 1);
  EXPECT_TRUE(std::filesystem::exists(PathOf("PopUpGraph.tee")));
}

TEST_F(GraphWindowsTest, AddToLapTimeChartReachesTheCurrentGraphWindow) {
  Seed("");
  Start();
  IGraphCarList* Cars = Main->Host().Services().Find<IGraphCarList>();
  ASSERT_NE(Cars, nullptr);
  EXPECT_FALSE(Cars->AddToLapTimeChart("12"));  // no graph window: nothing happens
  EXPECT_TRUE(Graphs().empty());
  Action("mnuAddGraph")->trigger();
  ASSERT_EQ(Graphs().size(), 1u);
  Graphs()[0]->Core().CarList.clear();
  EXPECT_TRUE(Cars->AddToLapTimeChart("12"));
  EXPECT_EQ(Graphs()[0]->Core().CarList, std::vector<std::string>{"12"});
}

TEST_F(GraphWindowsTest, OtherWindowsCommandsReachTheLastActivatedGraphElseSlotZero) {
  Seed("");
  Start();
  EXPECT_EQ(CommandGraphWindow(Main->Windows().Registry, {}), nullptr);
  // "Add To LapTime Chart" opens one when none exists.
  TfrmGraphAnalysis* First = CommandGraphWindow(Main->Windows().Registry, [this] { Main->Windows().AddGraph(); });
  ASSERT_NE(First, nullptr);
  EXPECT_TRUE(First->isVisible());
  Action("mnuAddGraph")->trigger();
  ASSERT_EQ(Graphs().size(), 2u);
  EXPECT_EQ(CommandGraphWindow(Main->Windows().Registry, {}), First);
  // A click on the second window's chart makes it the one.
  TfrmGraphAnalysis* Second = Graphs()[1];
  Second->dbcLapTimes->Refresh();
  QTest::mouseClick(Second->dbcLapTimes->PlotWidget(), Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(CommandGraphWindow(Main->Windows().Registry, {}), Second);
  Second->Core().AddCarToList("12");
  EXPECT_EQ(Second->Core().CarList, std::vector<std::string>{"12"});
}

// Section Analysis lists the track's sections under "Select Section"; the
// one chosen draws each car's time of it on every lap, as the race ran it.
TEST_F(GraphWindowsTest, SectionAnalysisDrawsTheChosenSectionsTimes) {
  Seed("");
  Start();
  DecodeRace();
  TfrmGraphAnalysis& G = GraphOf("mnuLapTimeAnalysis");
  G.RefreshChart("");
  G.Item("mnuSectionAnalysis")->trigger();
  const TChartModel& M = G.dbcLapTimes->Model();
  EXPECT_EQ(M.Title.front(), "Section Analysis - please select section");
  {
    // The empty chart takes the window's height: its bottom axis and title
    // stand at the foot of the picture, not under the chart's title.
    G.resize(640, 480);
    G.show();
    QApplication::processEvents();
    const QImage Shown = G.dbcLapTimes->PlotWidget()->grab().toImage();
    int Lowest = -1;
    for (int Y = 0; Y < Shown.height(); ++Y)
      for (int X = 0; X < Shown.width(); ++X)
        if (qGray(Shown.pixel(X, Y)) < 128) Lowest = Y;
    EXPECT_GT(Lowest, Shown.height() * 3 / 4);
  }
  EXPECT_EQ(M.Axis(TAxisSide::Left).Title, "Section Time (s)");
  G.ppmChartPopup();
  QAction* Select = G.Item("mnuSelectSection");
  ASSERT_TRUE(Select && Select->isVisible());
  ASSERT_NE(Select->menu(), nullptr);
  std::vector<std::string> Listed;
  QAction* S02 = nullptr;
  for (QAction* A : Select->menu()->actions()) {
    Listed.push_back(A->text().toStdString());
    if (A->text() == "S02") S02 = A;
  }
  std::vector<std::string> Aliases;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    for (const TSectionData& D : TrackData.SectionList) Aliases.push_back(D.Alias);
  }
  EXPECT_EQ(Listed, Aliases);
  ASSERT_NE(S02, nullptr);
  S02->trigger();
  EXPECT_TRUE(S02->isChecked());
  EXPECT_EQ(M.Title.front(), "S02 Section Times (s)");
  ASSERT_EQ(M.SeriesCount(), 10u);
  size_t Checked = 0;
  for (size_t I = 0; I < M.SeriesCount(); ++I) {
    const TChartSeries& S = M.Series(I);
    const std::string Number = S.Title.substr(0, S.Title.find('-'));
    ASSERT_TRUE(Crossings.count(Number)) << S.Title;
    EXPECT_GE(S.Count(), 5u) << Number;
    for (const TChartPoint& P : S.Points()) {
      const int Lap = int(std::lround(P.X));
      const int64_t From = CrossedAt(Number, Lap, 1), To = CrossedAt(Number, Lap, 2);
      ASSERT_TRUE(From > 0 && To > From) << Number << " lap " << Lap;
      EXPECT_NEAR(P.Y, double(To - From) / 1000.0, 0.0005) << Number << " lap " << Lap;
      ++Checked;
    }
  }
  EXPECT_GE(Checked, 50u);
  // The session database the program opened at its start took the section
  // rows as the feed was decoded: the chart draws each of its S02 rows, one
  // point a row, at the row's lap and time.
  std::string S02Name;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    for (const TSectionData& D : TrackData.SectionList)
      if (D.Alias == "S02") S02Name = D.Name;
  }
  ASSERT_FALSE(S02Name.empty());
  ASSERT_TRUE(SessionDatabase && SessionDatabase->IsOpen());
  std::map<std::pair<std::string, int>, double> Stored;
  size_t Rows = 0;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    DbQuery Q(SessionDatabase, "SELECT Number, Lap, SectionTime FROM SectionLog WHERE Section = ?1");
    Q.SetParam(1, DbValue(S02Name));
    Q.ForEachRow([&](const DbRowView& R) {
      Stored[{R.Field(0).AsString(), int(R.AsFloat(1))}] = R.AsFloat(2) / 1000.0;
      ++Rows;
    });
  }
  EXPECT_EQ(Stored.size(), Rows) << "a car's lap has two S02 rows";
  size_t Matched = 0;
  for (size_t I = 0; I < M.SeriesCount(); ++I) {
    const TChartSeries& S = M.Series(I);
    const std::string Number = S.Title.substr(0, S.Title.find('-'));
    for (const TChartPoint& P : S.Points()) {
      const auto Row = Stored.find({Number, int(std::lround(P.X))});
      ASSERT_NE(Row, Stored.end()) << Number << " lap " << P.X << " has no SectionLog row";
      EXPECT_NEAR(P.Y, Row->second, 0.0005) << Number << " lap " << P.X;
      ++Matched;
    }
  }
  EXPECT_EQ(Matched, Rows);
}

// Lap Analysis against "Zero": each car's best lap from 0 at the control
// line through the time since the lap began at each line to its lap time.
TEST_F(GraphWindowsTest, LapAnalysisAgainstZeroShowsTheTimesIntoTheLap) {
  Seed("");
  Start();
  DecodeRace();
  TfrmGraphAnalysis& G = GraphOf("mnuLapDiffAnalysis");
  G.Item("mnuCompareBestLap")->trigger();
  ASSERT_TRUE(G.Checked("mnuBaseLapZero"));
  const TChartModel& M = G.dbcLapTimes->Model();
  ASSERT_EQ(M.SeriesCount(), 10u) << M.TitleText();
  size_t Drawn = 0;
  for (size_t I = 0; I < M.SeriesCount(); ++I) {
    const TChartSeries& S = M.Series(I);
    const auto Car = std::find_if(Cars.begin(), Cars.end(), [&](const auto& C) { return C.Number == S.Title; });
    ASSERT_NE(Car, Cars.end()) << S.Title;
    // The first laps ran while the session still took in the track's timing
    // lines; from the third on, every lap has the track's line slots.
    if (Car->BestLap < 3) continue;
    const int64_t Began = CrossedAt(Car->Number, Car->BestLap - 1, 0);
    const int64_t L1 = CrossedAt(Car->Number, Car->BestLap, 1), L2 = CrossedAt(Car->Number, Car->BestLap, 2);
    ASSERT_TRUE(Began > 0 && L1 > Began && L2 > L1) << Car->Number;
    const std::vector<double> Want{0, double(L1 - Began) / 1000, double(L2 - Began) / 1000,
                                   double(Car->BestLapMs) / 1000};
    const std::vector<double> Got = Ys(S);
    ASSERT_EQ(Got.size(), Want.size()) << Car->Number << " got " << ::testing::PrintToString(Got) << " want " << ::testing::PrintToString(Want);
    for (size_t K = 0; K < Want.size(); ++K) EXPECT_NEAR(Got[K], Want[K], 0.0005) << Car->Number << " point " << K;
    ++Drawn;
  }
  EXPECT_GE(Drawn, 5u);
}

// The axis prompts offer the ends the chart shows, and the answers set them.
TEST_F(GraphWindowsTest, AxisPromptsOfferAndSetTheShownEnds) {
  Seed("");
  Start();
  DecodeRace();
  TfrmGraphAnalysis& G = GraphOf("mnuLapTimeAnalysis");
  TChartView& V = *G.dbcLapTimes;
  double Lo = 1e9, Hi = -1e9, Top = -1e9;
  for (size_t I = 0; I < V.Model().SeriesCount(); ++I)
    for (const TChartPoint& P : V.Model().Series(I).Points()) {
      Lo = std::min(Lo, P.X), Hi = std::max(Hi, P.X), Top = std::max(Top, P.Y);
    }
  ASSERT_EQ(Lo, 1);
  ASSERT_GE(Hi, 8);
  // The bottom axis: laps 1 to the last offered; 3 and 6 answered.
  Prompts.Expect(TPromptAnswer::Input("3"));
  Prompts.Expect(TPromptAnswer::Input("6"));
  ASSERT_TRUE(V.OnClickAxis);
  V.OnClickAxis(TAxisSide::Bottom, TChartMouse{});
  ASSERT_EQ(Prompts.Asked().size(), 2u);
  EXPECT_EQ(Prompts.Asked()[0].Shown, "1");
  EXPECT_EQ(Prompts.Asked()[0].Text, "Minimum Lap to Display (<" + std::to_string(int(Hi)) + ")");
  EXPECT_EQ(Prompts.Asked()[1].Shown, std::to_string(int(Hi)));
  EXPECT_EQ(Prompts.Asked()[1].Text, "Maximum Lap to Display (>3)");
  EXPECT_EQ(V.ShownRange(TAxisSide::Bottom).Min, 3);
  EXPECT_EQ(V.ShownRange(TAxisSide::Bottom).Max, 6);
  EXPECT_TRUE(G.Checked("mnuLockScale"));
  // The left axis: the ends offered are the drawn axis's, above the
  // slowest lap and below the fastest.
  const TAxisRange Drawn = V.ShownRange(TAxisSide::Left);
  EXPECT_GT(Drawn.Max, Top);
  Prompts.Expect(TPromptAnswer::Input("200"));
  Prompts.Expect(TPromptAnswer::Input("50"));
  G.Item("mnuSetMinMax")->trigger();
  ASSERT_EQ(Prompts.Asked().size(), 4u);
  EXPECT_NEAR(std::stod(Prompts.Asked()[2].Shown), Drawn.Max, 0.001);
  EXPECT_NEAR(std::stod(Prompts.Asked()[3].Shown), Drawn.Min, 0.001);
  EXPECT_EQ(V.ShownRange(TAxisSide::Left).Min, 50);
  EXPECT_EQ(V.ShownRange(TAxisSide::Left).Max, 200);
}

// Ten cars on one chart: ten colours, each drawn in the picture; the
// automatic axes leave a margin round the data, and the legend stands
// beside the plot rather than over its lines.
TEST_F(GraphWindowsTest, TenCarsInTenColoursClearOfTheAxesAndTheLegend) {
  Seed("");
  Start();
  DecodeRace();
  TfrmGraphAnalysis& G = GraphOf("mnuLapTimeAnalysis");
  TChartView& V = *G.dbcLapTimes;
  const TChartModel& M = V.Model();
  ASSERT_EQ(M.SeriesCount(), 10u);
  std::set<uint32_t> Colors;
  for (size_t I = 0; I < M.SeriesCount(); ++I) Colors.insert(M.Series(I).Color);
  EXPECT_EQ(Colors.size(), 10u);
  G.resize(900, 600);
  const QImage Picture = V.Picture(QSize(900, 600)).convertToFormat(QImage::Format_RGB32);
  std::map<uint32_t, int> Pixels;
  for (int Y = 0; Y < Picture.height(); ++Y)
    for (int X = 0; X < Picture.width(); ++X) {
      const QRgb P = Picture.pixel(X, Y);
      const uint32_t C = uint32_t(qRed(P)) | uint32_t(qGreen(P)) << 8 | uint32_t(qBlue(P)) << 16;
      if (Colors.count(C)) ++Pixels[C];
    }
  int Drawn = 0;
  for (const auto& [C, N] : Pixels) Drawn += N >= 20;
  EXPECT_EQ(Drawn, 10);
  for (TAxisSide Side : {TAxisSide::Bottom, TAxisSide::Left}) {
    const TAxisRange Data = M.Range(Side), Shown = V.ShownRange(Side);
    EXPECT_LT(Shown.Min, Data.Min);
    EXPECT_GT(Shown.Max, Data.Max);
  }
  // The legend's rows lie outside the plot area.
  const QRect Plot = V.PlotRect();
  std::set<int> Inside, Anywhere;
  for (int Y = 0; Y < V.height(); Y += 4)
    for (int X = 0; X < V.width(); X += 4) {
      const QPoint At(X, Y);
      const int Row = V.LegendRowAt(At);
      if (Row < 0) continue;
      Anywhere.insert(Row);
      if (Plot.contains(V.PlotWidget()->mapFrom(&V, At))) Inside.insert(Row);
    }
  EXPECT_EQ(Anywhere.size(), 10u);
  EXPECT_TRUE(Inside.empty());
}

// "Hide Borders": a floating window loses its frame and gets it back.
TEST_F(GraphWindowsTest, HideBordersTakesAFloatingWindowsFrame) {
  Seed("");
  Start();
  Action("mnuAddGraph")->trigger();
  TfrmGraphAnalysis& G = *Graphs().at(0);
  ASSERT_TRUE(G.isWindow());
  QAction* Hide = G.Item("mnuHideBorders");
  ASSERT_TRUE(Hide && Hide->isEnabled());
  Hide->trigger();
  EXPECT_TRUE(G.windowFlags() & Qt::FramelessWindowHint);
  EXPECT_TRUE(G.isVisible());
  Hide->trigger();
  EXPECT_FALSE(G.windowFlags() & Qt::FramelessWindowHint);
}

}  // namespace
