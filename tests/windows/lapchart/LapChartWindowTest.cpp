// The lap chart in the real main window: "Lap Chart" toggles it; over a
// generated race its grid shows every lap's running order as the model
// holds it and follows the race through the laps refresh group; the class
// filters; the details of a cell; the double click opens the car's time
// card only after a cell was chosen; outside races the floating window says
// it has nothing to show.
#include "LapChartWindowsFixture.h"

#include <QClipboard>
#include <QMouseEvent>
#include <QRegularExpression>

#include <cctype>

#include <set>

#include "model/CompetitorRecords.h"
#include "model/LiveCars.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "windows/frame/host/services/TimeCards.h"

namespace {

class LapChartWindowTest : public LapChartWindowsTest {
 protected:
  static TRaceOptions Race() {
    TRaceOptions O;
    O.Laps = 5;
    O.Cars = 10;
    return O;
  }
  // The cars of the time card list, card by card.
  std::vector<std::vector<std::string>> CardCars() {
    std::vector<std::vector<std::string>> Out;
    for (ILayoutWindow* W : Main->Windows().Registry.List(TWindowList::TimeCards))
      if (auto* C = dynamic_cast<ITimeCardWindow*>(W)) Out.push_back(C->CarNumbers());
    return Out;
  }
};

TEST_F(LapChartWindowTest, PopUpsItemsToggleBothWindows) {
  StartOffline();
  for (const char* Item : {mnu::LapChart, mnu::LineChart}) {
    QAction* A = Action(Item);
    ASSERT_NE(A, nullptr) << Item;
    EXPECT_TRUE(A->isEnabled()) << Item;
  }
  EXPECT_FALSE(LapChart().isVisible());
  EXPECT_FALSE(LineChart().isVisible());
  Action(mnu::LapChart)->trigger();
  EXPECT_TRUE(LapChart().isVisible());
  Action(mnu::LapChart)->trigger();
  EXPECT_FALSE(LapChart().isVisible());
  Action(mnu::LineChart)->trigger();
  EXPECT_TRUE(LineChart().isVisible());
  Action(mnu::LineChart)->trigger();
  EXPECT_FALSE(LineChart().isVisible());
}

TEST_F(LapChartWindowTest, TheGridShowsEveryLapsOrderAndFollowsTheRace) {
  StartOffline();
  TRaceGenerator Generated(Race());
  Action(mnu::LapChart)->trigger();
  TfrmLapChart& W = LapChart();
  TStringGrid& G = *W.sgdResults;
  Feed(Generated, 260);
  const int Early = G.ColCount();
  FeedAll(Generated);
  EXPECT_GT(G.ColCount(), Early);  // the laps refresh group rebuilt it
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  ASSERT_EQ(LiveSession.RunType, "R");
  EXPECT_EQ(G.Cell(0, 0), "P");
  EXPECT_EQ(G.Cell(1, 0), "0");
  const TCompetitorInfo& Leader = LiveCompetitors[static_cast<size_t>(PositionOrder[1].CompetitorIndex)];
  const int32_t LeaderLap = Leader.Laps + 1;
  EXPECT_EQ(LiveSession.LeaderLap, LeaderLap);
  ASSERT_EQ(G.ColCount(), LeaderLap + 2);
  // The last column: the leader's lap in progress, its title alone.
  EXPECT_EQ(G.Cell(LeaderLap + 1, 0), std::to_string(LeaderLap));
  for (int R = 1; R < G.RowCount(); ++R) EXPECT_EQ(G.Cell(LeaderLap + 1, R), "") << R;
  // Every other column: the order of its lap, each cell the car's number and markers.
  for (int K = 0; K < LeaderLap; ++K) {
    const auto& Order = PerLapOrder.at(static_cast<size_t>(K));
    int Row = 1;
    for (size_t L = 1; L < Order.size(); ++L) {
      if (Order[L].Number.empty()) continue;
      const TLapChartCell* Cell = W.Chart().At(K + 1, Row);
      ASSERT_NE(Cell, nullptr) << K << " " << Row;
      EXPECT_EQ(G.Cell(K + 1, Row), Cell->Text);
      if (!Cell->Text.empty()) {
        EXPECT_EQ(Cell->Car, Order[L].Number);
      }
      ++Row;
    }
  }
  for (int R = 1; R < G.RowCount(); ++R) EXPECT_EQ(G.Cell(0, R), std::to_string(R));
  EXPECT_TRUE(W.windowTitle().startsWith("Lap Chart [" + QString::fromStdString(LiveSession.SessionCode) + " at "));
}

TEST_F(LapChartWindowTest, CopyToClipboardKeepsTheCellsMarkers) {
  StartOffline();
  TRaceOptions O = Race();
  O.PitEvery = 2;
  TRaceGenerator Generated(O);
  Action(mnu::LapChart)->trigger();
  TfrmLapChart& W = LapChart();
  FeedAll(Generated);
  const TStringGrid& G = *W.sgdResults;
  // The cells whose car number carries a marker letter (a pit stop's "P").
  std::vector<std::string> Marked;
  for (int C = 1; C < G.ColCount(); ++C)
    for (int R = 1; R < G.RowCount(); ++R) {
      const std::string& T = G.Cell(C, R);
      if (!T.empty() && std::isdigit(static_cast<unsigned char>(T.front())) &&
          T.find_first_of("TWAXYR*PKC") != std::string::npos)
        Marked.push_back(T);
    }
  ASSERT_FALSE(Marked.empty());
  QApplication::clipboard()->clear();
  W.MenuClick("mnuCopytoClipboard");
  const QStringList Cells = QApplication::clipboard()->text().split(QRegularExpression("[\t\r]"));
  for (const std::string& T : Marked) EXPECT_TRUE(Cells.contains(QString::fromStdString(T))) << T;
}

TEST_F(LapChartWindowTest, ExcludeOtherClassesAndTheClassesSubMenuShowOnlyTheirCars) {
  StartOffline();
  TRaceGenerator Generated(Race());
  FeedAll(Generated);
  std::string Team, TeamClass;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    Team = LiveCompetitors.front().Number;
    TeamClass = LiveCompetitors.front().ClassName;
  }
  Main->Host().SetTeamCars(Team);
  Action(mnu::LapChart)->trigger();
  TfrmLapChart& W = LapChart();
  W.ppmMenuPopup();
  const auto ClassesShown = [&W] {
    std::set<std::string> Out;
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    for (const auto& Lap : W.Chart().Laps)
      for (const TLapChartCell& C : Lap)
        for (const TCompetitorInfo& Car : LiveCompetitors)
          if (!C.Car.empty() && Car.Number == C.Car) Out.insert(Car.ClassName);
    return Out;
  };
  EXPECT_GT(ClassesShown().size(), 1u);
  Click(W, "mnuExcludeOtherClasses");
  EXPECT_EQ(ClassesShown(), std::set<std::string>{TeamClass});
  // Rows close up: the first row of every lap holds a car.
  for (const auto& Lap : W.Chart().Laps)
    if (!Lap.empty()) {
      EXPECT_FALSE(Lap.front().Car.empty());
    }
  Click(W, "mnuExcludeOtherClasses");
  // "All Classes" checks every class and becomes "Clear Classes", and back.
  TQtMenuItems& M = W.Menus();
  const TMenuItem All = M.Find("mnuAllClasses");
  ASSERT_GE(ClassItems(M).size(), 2u);
  Click(W, "mnuAllClasses");
  EXPECT_EQ(PlainCaption(M.Caption(All)), "Clear Classes");
  for (TMenuItem I : ClassItems(M)) EXPECT_TRUE(M.Checked(I));
  Click(W, "mnuAllClasses");
  EXPECT_EQ(PlainCaption(M.Caption(All)), "All Classes");
  for (TMenuItem I : ClassItems(M)) EXPECT_FALSE(M.Checked(I));
  // One class item checked: only its cars.
  const TMenuItem First = ClassItems(M).front();
  M.Action(First)->trigger();
  EXPECT_EQ(ClassesShown(), std::set<std::string>{PlainCaption(M.Caption(First))});
}

TEST_F(LapChartWindowTest, ADoubleClickOpensTheTimeCardOfTheChosenCellsCar) {
  StartOffline();
  TRaceGenerator Generated(Race());
  FeedAll(Generated);
  Action(mnu::LapChart)->trigger();
  TfrmLapChart& W = LapChart();
  W.sgdResultsDblClick();  // nothing chosen yet
  EXPECT_TRUE(CardCars().empty());
  const TLapChartCell* Cell = W.Chart().At(3, 2);
  ASSERT_NE(Cell, nullptr);
  DoubleClickCell(*W.sgdResults, 3, 2);
  ASSERT_EQ(CardCars().size(), 1u);
  EXPECT_EQ(CardCars()[0], std::vector<std::string>{Cell->Car});
  // The details of that cell, its car highlighted.
  EXPECT_EQ(W.labNr->text().toStdString(), Cell->Car);
  EXPECT_EQ(W.labLap->text(), "2");
  EXPECT_EQ(W.labCarInFront->text().toStdString(), W.Chart().At(3, 1)->Car);
  EXPECT_EQ(W.HighlightCar, Cell->Car);
}

TEST_F(LapChartWindowTest, HoveringACellHighlightsItsCarOnlyWithTheOptionOn) {
  StartOffline();
  TRaceGenerator Generated(Race());
  FeedAll(Generated);
  Action(mnu::LapChart)->trigger();
  TfrmLapChart& W = LapChart();
  TStringGrid& G = *W.sgdResults;
  const TLapChartCell* Cell = W.Chart().At(2, 3);
  ASSERT_NE(Cell, nullptr);
  const auto Hover = [&G](QPoint At) {
    QMouseEvent Move(QEvent::MouseMove, At, G.Viewport()->mapToGlobal(At), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(G.Viewport(), &Move);
  };
  Hover(G.CellRect(2, 3).center());
  EXPECT_TRUE(W.HighlightCar.empty());
  Click(W, "mnuDynamicHighlight");
  Hover(G.CellRect(2, 3).center());
  EXPECT_EQ(W.HighlightCar, Cell->Car);
  // Its cells take the highlight colour wherever they are.
  for (int C = 1; C < G.ColCount(); ++C)
    for (int R = 1; R < G.RowCount(); ++R)
      if (const TLapChartCell* X = W.Chart().At(C, R); X && X->Car == Cell->Car && X->Text.find('Y', X->Car.size()) == std::string::npos) {
        EXPECT_EQ(W.LookOf(C, R).Background, W.Options.Paint.HighlightColor) << C << "," << R;
      }
}

TEST_F(LapChartWindowTest, OutsideRacesTheFloatingWindowSaysItShowsRacesOnly) {
  StartOffline();
  DecodeRecordedFeed(KorvaneFeedsDir(), "2009_Sebring_ALMS_Session_4.txt");
  Action(mnu::LapChart)->trigger();
  TfrmLapChart& W = LapChart();
  ASSERT_TRUE(W.isWindow());
  EXPECT_EQ(W.windowTitle(), "Lap Chart only valid for Race Sessions");
  EXPECT_FALSE(W.Chart().Race);
}

}  // namespace
