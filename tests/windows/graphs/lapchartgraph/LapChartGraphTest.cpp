// The lap chart graph in the real main window, offscreen, over a generated
// race stored into a session file as the decoder stores it (one car retires
// after its sixth lap): "Lap Chart Graph" shows the window, "Add Car" reads
// its answer through scripted prompts, the lines follow SessionLog, the
// class positions, "Add All Cars", the cars checked in the results grid and
// the text copy.
#include "tests/app/window/MainWindowFixture.h"

#include <QApplication>
#include <QClipboard>
#include <QPrinter>
#include <QTest>

#include <cctype>
#include <cmath>
#include <functional>
#include <set>

#include "generated/MenuNames.h"
#include "platform/ui/GridPrint.h"
#include "platform/ui/StringGrid.h"
#include "tests/support/PdfText.h"
#include "model/CompetitorRecords.h"
#include "model/Competitors.h"
#include "model/LiveCars.h"
#include "model/ReplayCopy.h"
#include "model/Orders.h"
#include "platform/chartview/ChartView.h"
#include "platform/db/DbTable.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/core/MenuItems.h"
#include "store/SessionDatabase.h"
#include "tools/feed-sim/RaceGenerator.h"
#include "windows/frame/core/FrameCore.h"
#include "windows/frame/host/LayoutWidget.h"
#include "windows/graphs/LapChartGraphWindow.h"

namespace {

class LapChartGraphTest : public TMainWindowTest {
 protected:
  void SetUp() override {
    TMainWindowTest::SetUp();
    ProgramWindowModules().clear();
  }
  void TearDown() override {
    CloseQuietly();
    TMainWindowTest::TearDown();
  }
  // Eight laps of ten cars; the records of car Retired stop after its sixth
  // lap. With HoldBack the records from the fourth lap of the first car on
  // are kept in Rest, not decoded.
  void StartWithRace(bool HoldBack = false) {
    Seed("");
    Start({"-offline"});
    ResetModel();
    LiveSession.TimeFactor = 1;
    ASSERT_TRUE(OpenSessionDatabase(PathOf("Race.abs"), true));
    TRaceOptions O;
    O.Laps = 8;
    O.Cars = 10;
    TRaceGenerator Race(O);
    std::string Buffer;
    while (!Race.Finished()) {
      const auto& Cars = Race.Cars();
      Retired = Cars[3].Number;
      const bool Out = Cars[3].Laps >= 6;
      std::string& To = HoldBack && Cars[0].Laps >= 4 ? Rest : Buffer;
      for (const std::string& L : Race.NextSecond())
        if (!Out || L.find(",\"" + Retired + "\"") == std::string::npos) To += L + "\r\n";
    }
    DecodeFeedText(std::move(Buffer));
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    BuildOverallScoreboard();
    PointViewAtModel();
    for (size_t S = 1; S < PositionOrder.size(); ++S)
      Numbers.push_back(LiveCompetitors[size_t(PositionOrder[S].CompetitorIndex)].Number);
  }
  TfrmLapChartGraph& Graph() {
    ILayoutWindow* W = Main->Windows().Registry.Window("TfrmLapChartGraph");
    auto* L = dynamic_cast<TLayoutWidget*>(W);
    auto* G = L ? dynamic_cast<TfrmLapChartGraph*>(L->Widget()) : nullptr;
    EXPECT_NE(G, nullptr);
    return *G;
  }
  static void Click(TfrmLapChartGraph& W, const std::string& Item) {
    QAction* A = W.Menus().Action(W.Menus().Find(Item));
    ASSERT_NE(A, nullptr) << Item;
    A->trigger();
  }
  static std::vector<std::string> Names(TfrmLapChartGraph& W) {
    std::vector<std::string> Out;
    for (size_t I = 0; I < W.Lines().Count(); ++I) Out.push_back(W.Lines().Name(I));
    return Out;
  }
  // The car's positions in SessionLog, by lap.
  static std::vector<std::pair<double, double>> Logged(const std::string& Number, const char* Rank) {
    DbQuery Q(SessionDatabase, std::string("SELECT Laps, ") + Rank + " FROM SessionLog WHERE Number = ?1 AND " + Rank +
                                   " > 0 ORDER BY Laps");
    Q.SetParam(1, DbValue(Number));
    std::vector<std::pair<double, double>> Out;
    Q.ForEachRow([&](const DbRowView& R) { Out.emplace_back(R.AsFloat(0), R.AsFloat(1)); });
    return Out;
  }
  static std::vector<std::pair<double, double>> Points(const TChartSeries& S) {
    std::vector<std::pair<double, double>> Out;
    for (const TChartPoint& P : S.Points()) Out.emplace_back(P.X, P.Y);
    return Out;
  }
  // A click on the car's "CK" cell of the results grid, as a user checks
  // or unchecks it.
  void ClickCheckMark(const std::string& Number) {
    TStringGrid& G = *Main->sgdSessionResults;
    int CK = -1, Nr = -1;
    for (int C = 0; C < G.ColCount(); ++C) {
      if (G.Cell(C, 0) == "CK") CK = C;
      if (G.Cell(C, 0) == "Nr") Nr = C;
    }
    ASSERT_GE(CK, 0);
    ASSERT_GE(Nr, 0);
    // The number's cell may carry a look letter in front ("K58").
    const auto Shows = [&Number](const std::string& Cell) {
      return Cell == Number || (Cell.size() == Number.size() + 1 && !std::isdigit(static_cast<unsigned char>(Cell[0])) &&
                                Cell.compare(1, std::string::npos, Number) == 0);
    };
    for (int R = 1; R < G.RowCount(); ++R)
      if (Shows(G.Cell(Nr, R))) {
        const QRect Cell = G.CellRect(CK, R);
        ASSERT_FALSE(Cell.isEmpty()) << Number;
        QTest::mouseClick(G.Viewport(), Qt::LeftButton, {}, Cell.center());
        return;
      }
    FAIL() << "no row of car " << Number;
  }
  static bool CheckedInModel(const std::string& Number) {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    for (const TCompetitorInfo& C : LiveCompetitors)
      if (C.Number == Number) return C.Selected;
    return false;
  }
  // What the chart's legend shows, row by row.
  static std::vector<std::string> Legend(TfrmLapChartGraph& W) {
    QApplication::processEvents();
    std::vector<std::string> Out;
    for (const TChartView::TTextBox& B : W.DBChart->LegendBoxes()) Out.push_back(B.Text.toStdString());
    return Out;
  }
  static std::vector<std::string> LineNames(std::initializer_list<std::string> Cars) {
    std::vector<std::string> Out;
    for (const std::string& C : Cars) Out.push_back(LapChartSeriesName(C));
    return Out;
  }
  std::string Retired;
  std::string Rest;
  std::vector<std::string> Numbers;
};

TEST_F(LapChartGraphTest, LapChartGraphShowsTheWindowMadeAtStartUp) {
  StartWithRace();
  ASSERT_TRUE(Action(mnu::LapGraph)->isEnabled());
  TfrmLapChartGraph& W = Graph();
  EXPECT_FALSE(W.isVisible());
  EXPECT_EQ(W.windowTitle().toStdString(), "Graph");
  EXPECT_EQ(W.DBChart->Model().TitleText(), "Lap Chart");
  EXPECT_TRUE(W.DBChart->Model().Axis(TAxisSide::Left).Inverted);
  Action(mnu::LapGraph)->trigger();
  EXPECT_TRUE(W.isVisible());
  Action(mnu::LapGraph)->trigger();
  EXPECT_FALSE(W.isVisible());
}

// The window keeps in its section whether it was open when the program
// was closed, and the next start shows it or not as it was.
TEST_F(LapChartGraphTest, TheGraphOpenAtExitIsOpenAfterARestart) {
  Seed("");
  for (const bool Open : {true, false}) {
    SCOPED_TRACE(Open);
    Start({"-offline"});
    if (Graph().isVisible() != Open) Action(mnu::LapGraph)->trigger();
    ASSERT_EQ(Graph().isVisible(), Open);
    // The program ends: the application takes its windows down (hidden)
    // before it deletes them.
    const auto End = [this] {
      CloseQuietly();
      for (QWidget* W : QApplication::topLevelWidgets())
        if (W != Main.get()) W->hide();
      Main.reset();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    End();
    EXPECT_EQ(IniFile(PathOf("korvane.ini")).ReadBool("frmLapChartGraph", "Visible", !Open), Open);
    Start({"-offline"});
    EXPECT_EQ(Graph().isVisible(), Open);
    End();
  }
}

// The chart reads at a glance: the plot fills the window without a car as
// with cars, and the laps are labelled in whole laps only.
TEST_F(LapChartGraphTest, ThePlotFillsTheWindowAndTheLapsAreWhole) {
  StartWithRace();
  TfrmLapChartGraph& W = Graph();
  Action(mnu::LapGraph)->trigger();
  W.resize(640, 480);
  QCoreApplication::processEvents();
  for (const size_t Cars : {0, 2}) {
    SCOPED_TRACE(Cars);
    for (size_t C = W.Lines().Count(); C < Cars; ++C) W.AddToLapChart(Numbers[C]);
    W.RefreshChart();
    W.DBChart->ReplotNow();
    const QRect Plot = W.DBChart->PlotRect();
    EXPECT_GT(Plot.height(), W.DBChart->height() * 2 / 3);
    EXPECT_GT(Plot.width(), W.DBChart->width() * 2 / 3);
    const auto Ticks = W.DBChart->Ticks(TAxisSide::Bottom);
    ASSERT_FALSE(Ticks.empty());
    for (const auto& [Value, Text] : Ticks) {
      EXPECT_EQ(Value, std::floor(Value)) << Text;
      EXPECT_EQ(Text, std::to_string(static_cast<int>(Value)));
    }
    if (Cars > 0) {
      EXPECT_EQ(Ticks.back().first, 8);  // every lap of the race
    }
  }
}

TEST_F(LapChartGraphTest, AddCarReadsTheNumbersOfItsAnswer) {
  StartWithRace();
  const std::string A = Numbers.at(0), B = Numbers.at(1);
  struct TCase {
    std::string Answer;
    std::vector<std::string> Lines;
  } const Cases[] = {
      {A + " " + B, {"Car_" + A, "Car_" + B}},
      {A + ", " + B, {"Car_" + A}},  // the blank makes an empty number, which ends the list
      {" " + A + " ", {"Car_" + A}},
      {"", {}},
  };
  TfrmLapChartGraph& W = Graph();
  for (const TCase& C : Cases) {
    Click(W, mnu::ClearAllCars);
    Prompts.Expect(TPromptAnswer::Query(C.Answer));
    Click(W, "mnuAddCar");
    EXPECT_EQ(Names(W), C.Lines) << C.Answer;
    ASSERT_FALSE(Prompts.Asked().empty());
    EXPECT_EQ(Prompts.Asked().back().Caption, "Car to add to Lap Chart");
    EXPECT_EQ(Prompts.Asked().back().Text, "Car to Add to Lap Chart");
  }
  // A car shown already adds nothing; its line is the car's logged positions.
  W.AddToLapChart(A);
  EXPECT_EQ(Names(W), std::vector<std::string>{"Car_" + A});
  EXPECT_EQ(Points(W.DBChart->Model().Series(0)), Logged(A, "Rank"));
  EXPECT_EQ(W.DBChart->Model().Series(0).LineWidth, 3);
  // A number the session does not know joins the live list, its line empty.
  W.AddToLapChart("987");
  EXPECT_GE(FindCompetitor("987"), 0);
  EXPECT_EQ(W.DBChart->Model().Series(1).Count(), 0u);
}

TEST_F(LapChartGraphTest, LinesAddedUnderExcludeOtherClassesShowClassPositions) {
  StartWithRace();
  TfrmLapChartGraph& W = Graph();
  const std::string First = Numbers.at(0);
  W.AddToLapChart(First);
  // The click checks the item and adds every car (no team car: no class is left out).
  Click(W, mnu::ExcludeOtherClasses);
  EXPECT_TRUE(W.Checked(mnu::ExcludeOtherClasses));
  ASSERT_EQ(W.Lines().Count(), Numbers.size());
  EXPECT_FALSE(W.Lines().ClassPositions(0));
  EXPECT_EQ(Points(W.DBChart->Model().Series(0)), Logged(First, "Rank"));
  for (size_t I = 1; I < W.Lines().Count(); ++I) {
    EXPECT_TRUE(W.Lines().ClassPositions(I));
    EXPECT_EQ(Points(W.DBChart->Model().Series(I)), Logged(Numbers[I], "ClassRank")) << Numbers[I];
  }
  // "Refresh" reads the same again.
  Click(W, mnu::Refresh);
  EXPECT_EQ(Points(W.DBChart->Model().Series(0)), Logged(First, "Rank"));
}

// A refresh after the session's rows changed shows what a fresh read of
// SessionLog gives, whichever way they changed: laps stored by the
// decoder, a lap's positions edited in place (as a supplier's analysis
// does), a lap stored out of its order, rows deleted by a statement, and a
// line the chart editor removed, which moves the lines after it.
TEST_F(LapChartGraphTest, ARefreshShowsWhatSessionLogHoldsAfterEveryKindOfChange) {
  StartWithRace(true);
  ASSERT_FALSE(Rest.empty());
  TfrmLapChartGraph& W = Graph();
  for (size_t I = 0; I < 3; ++I) W.AddToLapChart(Numbers.at(I));
  Click(W, mnu::ExcludeOtherClasses);  // the other cars by class position
  ASSERT_EQ(W.Lines().Count(), Numbers.size());
  const auto ExpectAsLogged = [&](const std::string& When) {
    const TChartModel& Chart = W.DBChart->Model();
    for (size_t I = 0; I < W.Lines().Count() && I < Chart.SeriesCount(); ++I) {
      const std::string Number = W.Lines().Name(I).substr(4);
      EXPECT_EQ(Points(Chart.Series(I)), Logged(Number, W.Lines().ClassPositions(I) ? "ClassRank" : "Rank"))
          << When << ", car " << Number;
    }
  };
  ExpectAsLogged("added");
  const auto Lap = [](const std::string& Number, int Laps, int Rank) {
    SessionLogTable->Insert();
    SessionLogTable->Set("Number", DbValue(Number));
    SessionLogTable->Set("Laps", DbValue(Laps));
    SessionLogTable->Set("Rank", DbValue(Rank));
    SessionLogTable->Set("ClassRank", DbValue(Rank));
    SessionLogTable->Post();
  };
  struct TChange {
    const char* Name;
    std::function<void()> Make;
  } Changes[] = {
      {"the rest of the race decoded", [&] { DecodeFeedText(std::move(Rest)); }},
      {"nothing new", [] {}},
      {"a lap's positions edited",
       [&] {
         ASSERT_TRUE(SessionLogTable->Locate("Number;Laps", {DbValue(Numbers[0]), DbValue(2)}));
         SessionLogTable->Edit();
         SessionLogTable->Set("Rank", DbValue(9));
         SessionLogTable->Post();
       }},
      {"a new lap of one car", [&] { Lap(Numbers[4], 9, 3); }},
      {"an earlier lap stored after the later ones", [&] { Lap(Numbers[1], 1, 7); }},
      {"a lap of a car not shown", [&] { Lap("987", 1, 1); }},
      {"laps deleted by a statement",
       [&] { SessionDatabase->Execute("DELETE FROM SessionLog WHERE Number = ?1 AND Laps > 5", {DbValue(Numbers[4])}); }},
      {"the first line removed in the chart editor", [&] { W.DBChart->Model().RemoveSeries(0); }},
      {"a new lap after the removal", [&] { Lap(Numbers[5], 10, 2); }},
  };
  for (const TChange& C : Changes) {
    if (!SessionLogTable->Active()) SessionLogTable->Open();
    C.Make();
    Click(W, mnu::Refresh);
    ExpectAsLogged(C.Name);
  }
}

TEST_F(LapChartGraphTest, AddAllCarsLeavesOutTheUncheckedClassAndAllClassesAddsNothing) {
  StartWithRace();
  TfrmLapChartGraph& W = Graph();
  W.ppmMenuPopup();
  const std::vector<TMenuItem> Items = ClassItems(W.Menus(), TClassMenuNames());
  ASSERT_GE(Items.size(), 2u);
  const std::string Dropped = PlainCaption(W.Menus().Caption(Items[1]));
  W.Menus().Action(Items[1])->trigger();  // the click unchecks the class and adds the others
  EXPECT_FALSE(W.Menus().Checked(Items[1]));
  std::vector<std::string> Want;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    for (size_t S = 1; S < PositionOrder.size(); ++S) {
      const TCompetitorInfo& C = LiveCompetitors[size_t(PositionOrder[S].CompetitorIndex)];
      if (C.ClassName != Dropped) Want.push_back(LapChartSeriesName(C.Number));
    }
  }
  ASSERT_LT(Want.size(), Numbers.size());
  EXPECT_EQ(Names(W), Want);
  // "All Classes" checks every class item, unchecks itself and adds no line.
  Click(W, mnu::AllClasses);
  for (TMenuItem I : Items) EXPECT_TRUE(W.Menus().Checked(I));
  EXPECT_FALSE(W.Checked(mnu::AllClasses));
  EXPECT_EQ(Names(W), Want);
  // "Clear All" then "Add All Cars" draws every car.
  Click(W, mnu::ClearAllCars);
  EXPECT_EQ(W.DBChart->Model().SeriesCount(), 0u);
  Click(W, "mnuAddAllCars");
  EXPECT_EQ(W.Lines().Count(), Numbers.size());
}

// Three cars checked in the results grid before the window is opened show
// at once, each line named by its car's number in the legend; checks
// changed while it is open follow at once; a line a command added stays
// when its car is unchecked, and after "Clear All" only a new check brings
// a line back.
TEST_F(LapChartGraphTest, CarsCheckedInTheResultsGridShowAtOnceNamedByTheirNumbers) {
  StartWithRace();
  Main->pgMain->setCurrentWidget(Main->tabPQ);
  Main->triggerUpdateDisplays();
  const std::string A = Numbers.at(1), B = Numbers.at(4), C = Numbers.at(6), D = Numbers.at(2);
  for (const std::string& Car : {A, B, C}) {
    ClickCheckMark(Car);
    EXPECT_TRUE(CheckedInModel(Car)) << Car;
  }
  TfrmLapChartGraph& W = Graph();
  ASSERT_FALSE(W.isVisible());
  EXPECT_EQ(W.Lines().Count(), 0u);
  Action(mnu::LapGraph)->trigger();
  ASSERT_TRUE(W.isVisible());
  EXPECT_EQ(Names(W), LineNames({A, B, C}));
  ASSERT_EQ(W.DBChart->Model().SeriesCount(), 3u);
  for (size_t I = 0; I < 3; ++I) {
    const TChartSeries& S = W.DBChart->Model().Series(I);
    EXPECT_EQ(S.Title, std::vector<std::string>({A, B, C})[I]);
    EXPECT_EQ(Points(S), Logged(S.Title, "Rank")) << S.Title;
    EXPECT_FALSE(S.Points().empty()) << S.Title;
  }
  EXPECT_EQ(Legend(W), std::vector<std::string>({A, B, C}));

  // Changed while open: B unchecked goes, D checked comes.
  Main->triggerUpdateDisplays();
  ClickCheckMark(B);
  ClickCheckMark(D);
  EXPECT_FALSE(CheckedInModel(B));
  EXPECT_EQ(Names(W), LineNames({A, C, D}));
  EXPECT_EQ(Legend(W), std::vector<std::string>({A, C, D}));
  EXPECT_EQ(Points(W.DBChart->Model().Series(2)), Logged(D, "Rank"));

  // "Add All Cars" claims every line: unchecking A leaves its line.
  Click(W, "mnuAddAllCars");
  ASSERT_EQ(W.Lines().Count(), Numbers.size());
  Main->triggerUpdateDisplays();
  ClickCheckMark(A);
  EXPECT_EQ(W.Lines().Count(), Numbers.size());
  EXPECT_EQ(Legend(W).size(), Numbers.size());

  // "Clear All": the cars still checked stay off, also after a lap's
  // refresh, until a car is checked again.
  Click(W, mnu::ClearAllCars);
  EXPECT_EQ(W.Lines().Count(), 0u);
  Main->Core().RefreshLapWindows();
  EXPECT_EQ(W.Lines().Count(), 0u);
  Main->triggerUpdateDisplays();
  ClickCheckMark(B);
  EXPECT_EQ(Names(W), LineNames({B}));
  EXPECT_EQ(Legend(W), std::vector<std::string>({B}));
}

TEST_F(LapChartGraphTest, ThePrintedPageShowsItsTitleAxisNumbersAndCaptionsWhole) {
  if (!HavePdfTools()) GTEST_SKIP() << "poppler-utils is missing (scripts/install-deps.sh installs it)";
  StartWithRace();
  TfrmLapChartGraph& W = Graph();
  Action(mnu::LapGraph)->trigger();
  W.resize(640, 480);
  for (size_t C = 0; C < 3; ++C) W.AddToLapChart(Numbers[C]);
  W.RefreshChart();
  W.DBChart->ReplotNow();
  const TChartModel& M = W.DBChart->Model();
  // The texts the page must show: the title's words, the axes' captions
  // and every tick number of the two axes.
  std::vector<std::string> Wanted;
  const auto Words = [&Wanted](const std::string& Text) {
    std::string Word;
    for (char C : Text + " ")
      if (C == ' ' || C == '\n') {
        if (!Word.empty()) Wanted.push_back(Word);
        Word.clear();
      } else {
        Word += C;
      }
  };
  Words(M.TitleText());
  Words(M.Axis(TAxisSide::Bottom).Title);
  Words(M.Axis(TAxisSide::Left).Title);
  for (TAxisSide Side : {TAxisSide::Bottom, TAxisSide::Left})
    for (const auto& [Value, Text] : W.DBChart->Ticks(Side)) Words(Text);
  ASSERT_FALSE(M.TitleText().empty());
  ASSERT_FALSE(M.Axis(TAxisSide::Bottom).Title.empty());
  const std::string File = PathOf("lapgraph.pdf");
  CurrentPrinter().setOutputFormat(QPrinter::PdfFormat);
  CurrentPrinter().setOutputFileName(QString::fromStdString(File));
  CurrentPrinter().setDocName("Some earlier job");
  Prompts.Expect(TPromptAnswer::Print());
  Click(W, "mnuPrint");
  EXPECT_TRUE(Prompts.Messages().empty());
  ASSERT_EQ(PdfFileFailure(File), "");
  constexpr int kDpi = 100;
  const QImage Page = PdfPagePicture(File, 1, kDpi);
  ASSERT_FALSE(Page.isNull());
  std::vector<TPdfWord> Printed = PdfWords(File, 1);
  for (const std::string& Text : Wanted) {
    const auto Found = std::find_if(Printed.begin(), Printed.end(), [&](const TPdfWord& P) { return P.Text == Text; });
    ASSERT_NE(Found, Printed.end()) << Text << " is not on the page";
    EXPECT_TRUE(PrintedWhole(Page, *Found, kDpi)) << Text << " is cut";
    Printed.erase(Found);
  }
  // The document carries the window's own title.
  const std::string Info = CommandOutput("pdfinfo " + QuotedPath(File));
  EXPECT_NE(Info.find(W.windowTitle().toStdString()), std::string::npos) << Info;
}

TEST_F(LapChartGraphTest, TextCopyHasALineALapAndBlanksAfterTheRetirement) {
  StartWithRace();
  TfrmLapChartGraph& W = Graph();
  W.AddToLapChart(Numbers.at(0));
  W.AddToLapChart(Retired);
  ASSERT_EQ(Logged(Retired, "Rank").back().first, 6);
  Click(W, mnu::CopyToClipboard);
  const std::string Text = QApplication::clipboard()->text().toStdString();
  EXPECT_EQ(Text.find('\n'), std::string::npos);
  std::vector<std::string> Lines;
  for (size_t B = 0, E; (E = Text.find('\r', B)) != std::string::npos; B = E + 1) Lines.push_back(Text.substr(B, E - B));
  // A line a lap from the first logged lap to the last, after the header.
  const int First = int(Logged(Numbers.at(0), "Rank").front().first);
  const int Last = int(Logged(Numbers.at(0), "Rank").back().first);
  ASSERT_EQ(Lines.size(), size_t(Last - First + 2));
  EXPECT_EQ(Lines[0], "#\t\"" + Numbers.at(0) + "\"\t\"" + Retired + "\"\t");  // the lines' titles, their numbers
  const auto LineOf = [&](int Lap) { return Lines[size_t(Lap - First + 1)]; };
  for (int Lap = 7; Lap <= Last; ++Lap) EXPECT_EQ(LineOf(Lap).substr(LineOf(Lap).size() - 2), " \t") << Lap;
  EXPECT_NE(LineOf(6).substr(LineOf(6).size() - 2), " \t");
  EXPECT_EQ(LineOf(6).rfind("6\t", 0), 0u);
}

}  // namespace
