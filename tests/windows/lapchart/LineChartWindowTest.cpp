// The line chart in the real main window over a generated race whose
// crossings the session database logs: its grid holds the store's cells
// column by column (the changed columns written after each read), the line
// names and the slot index; "Refresh" rebuilds it from the first row; the
// session clear empties the store; a double click on a line name freezes
// the field in the freeze order window, on a crossing opens the car's time
// card (with Ctrl adds it to the newest card); "Add To LapTime Chart"
// reaches a graph window only when there is one; "Pause", "Lock Top" and
// "Highlight Car".
#include "LapChartWindowsFixture.h"

#include <QApplication>

#include <set>

#include "model/CompetitorRecords.h"
#include "model/LiveCars.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "platform/db/DbQuery.h"
#include "windows/frame/host/services/TimeCards.h"
#include "windows/graphs/GraphWindow.h"
#include "windows/pitwall/RunningOrderWindow.h"

namespace {

class LineChartWindowTest : public LapChartWindowsTest {
 protected:
  // The option on, the window shown, the race fed.
  TfrmLineChart& ShowOverRace(bool WholeRace = true) {
    StartOffline();
    QAction* Update = Action(mnu::UpdateLineChart);
    EXPECT_NE(Update, nullptr);
    if (!Update->isChecked()) Update->trigger();
    Action(mnu::LineChart)->trigger();
    TfrmLineChart& W = LineChart();
    EXPECT_TRUE(W.isVisible());
    if (WholeRace) FeedAll(Generated);
    return W;
  }
  // Every crossing cell as the store holds it, column by column.
  static void ExpectGridFollowsStore(TfrmLineChart& W) {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    TStringGrid& G = *W.sgdResults;
    ASSERT_EQ(G.ColCount(), W.Store.ColumnCount());
    for (int C = 1; C < G.ColCount(); ++C) {
      EXPECT_EQ(G.Cell(C, 1), W.Store.LineName(C)) << C;
      for (int R = 2; R < G.RowCount(); ++R) {
        const TLineChartCell Cell = W.Store.Cell(C, R);
        ASSERT_EQ(G.Cell(C, R), Cell.Text) << C << "," << R;
        EXPECT_FALSE(Cell.Car.starts_with("SC")) << C << "," << R;
      }
    }
  }
  std::vector<std::vector<std::string>> CardCars() {
    std::vector<std::vector<std::string>> Out;
    for (ILayoutWindow* W : Main->Windows().Registry.List(TWindowList::TimeCards))
      if (auto* C = dynamic_cast<ITimeCardWindow*>(W)) Out.push_back(C->CarNumbers());
    return Out;
  }
  // A column of a track line with at least two crossings.
  static int BusyColumn(TfrmLineChart& W) {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    for (int C = 1; C < W.sgdResults->ColCount(); ++C)
      if (W.sgdResults->ColWidth(C) > 0 && W.Store.LineOf(C) && W.Store.LineOf(C)->Crossings.size() >= 2) return C;
    return -1;
  }
  TRaceGenerator Generated{[] {
    TRaceOptions O;
    O.Laps = 4;
    O.Cars = 8;
    return O;
  }()};
};

TEST_F(LineChartWindowTest, TheGridHoldsTheStoresCrossingsAndRefreshRebuildsThemFromTheFirstRow) {
  TfrmLineChart& W = ShowOverRace(false);
  // Read while the race runs: each read writes the columns it changed.
  for (int I = 0; I < 8 && !Generated.Finished(); ++I) {
    Feed(Generated, 60);
    ExpectGridFollowsStore(W);
  }
  FeedAll(Generated);
  ExpectGridFollowsStore(W);
  int64_t MaxIdx = 0;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    ASSERT_GT(W.Store.Slots(), 2);
    DbQuery Q(SessionDatabase, "SELECT MAX(IDX) AS N FROM LineCrossingLog");
    Q.Open();
    MaxIdx = Q.FieldByName("N").AsInt64();
    EXPECT_EQ(LiveSession.LineChartPosition, MaxIdx);
  }
  // The index: a row a slot with its lap and time of day.
  for (int B = 0; B < W.Store.Slots(); ++B) {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    const std::vector<std::string> Row = W.Store.IndexRow(B);
    EXPECT_EQ(W.sgdIndex->Cell(0, B + 1), Row[0]);
    EXPECT_EQ(W.sgdIndex->Cell(1, B + 1), Row[1]);
  }
  EXPECT_EQ(W.sgdIndex->Cell(0, 0), "LAP");
  EXPECT_EQ(W.sgdIndex->Cell(1, 0), "TOD");
  std::vector<std::vector<std::string>> Before;
  for (int R = 0; R < W.sgdResults->RowCount(); ++R) Before.push_back(W.sgdResults->RowTexts(R));
  Click(W, "mnuRefresh");
  ExpectGridFollowsStore(W);
  for (int R = 0; R < W.sgdResults->RowCount() && R < static_cast<int>(Before.size()); ++R)
    EXPECT_EQ(W.sgdResults->RowTexts(R), Before[static_cast<size_t>(R)]) << R;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    EXPECT_EQ(LiveSession.LineChartPosition, MaxIdx);
  }
  // A session clear empties the store; the read position is before the first row.
  ASSERT_TRUE(Main->Core().Hooks.ClearData);
  Main->Core().Hooks.ClearData();
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  EXPECT_TRUE(LineCrossingOrder.empty());
  EXPECT_EQ(LiveSession.LineChartPosition, -1);
}

TEST_F(LineChartWindowTest, ADoubleClickOnALineNameFreezesTheFieldAtThatCrossing) {
  TfrmLineChart& W = ShowOverRace();
  const int Col = BusyColumn(W);
  ASSERT_GT(Col, 0);
  W.sgdResults->SetLeftCol(Col);
  DoubleClickCell(*W.sgdResults, Col, 1);
  TfrmRunningOrder* Freeze = nullptr;
  for (QWidget* X : QApplication::allWidgets())
    if (X->objectName() == "frmFreezeOrder") Freeze = dynamic_cast<TfrmRunningOrder*>(X);
  ASSERT_NE(Freeze, nullptr);
  EXPECT_TRUE(Freeze->isVisible());
  EXPECT_EQ(Freeze->Core().WindowColor, 0x00800080u);
  EXPECT_EQ(Freeze->Core().TimerInterval(), 1000);
  for (const auto& A : Prompts.Asked()) EXPECT_NE(A.Text, "Could not open Freeze Order Window");
  // A line name of no crossings in the store (the session cleared) freezes
  // nothing and says so.
  Main->Core().Hooks.ClearData();
  W.ActiveCol = 1;
  W.ActiveRow = 1;
  W.sgdResultsDblClick();
  ASSERT_FALSE(Prompts.Asked().empty());
  EXPECT_EQ(Prompts.Asked().back().Text, "Could not open Freeze Order Window");
}

TEST_F(LineChartWindowTest, ALapOfTheIndexBringsItsSlotIntoView) {
  TfrmLineChart& W = ShowOverRace();
  ASSERT_GT(W.Store.Slots(), 3);
  // Narrow, so that the chart scrolls that far.
  W.resize(360, W.height());
  QApplication::processEvents();
  W.sgdResults->SetLeftCol(1);
  // The row of the first slot after the first that holds a lap.
  int Row = 2;
  while (Row + 1 < W.sgdIndex->RowCount() && W.sgdIndex->Cell(0, Row).empty()) ++Row;
  const std::string Lap = W.sgdIndex->Cell(0, Row);
  ASSERT_FALSE(Lap.empty());
  W.sgdIndex->SetCurrent(0, Row);
  int32_t Expected = 0;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    Expected = W.Store.ColumnOfLap(std::stoi(Lap));
  }
  EXPECT_EQ(W.sgdResults->LeftCol(), Expected);
  EXPECT_EQ(W.sgdResults->TopRow(), 2);
  EXPECT_GT(Expected, 1);
}

TEST_F(LineChartWindowTest, ADoubleClickOnACrossingOpensTheCarsCardAndWithCtrlAddsItToTheNewest) {
  TfrmLineChart& W = ShowOverRace();
  const int Col = BusyColumn(W);
  ASSERT_GT(Col, 0);
  W.sgdResults->SetLeftCol(Col);
  W.sgdResults->SetTopRow(2);
  const std::string First = W.CellAt(Col, 2)->Car, Second = W.CellAt(Col, 3)->Car;
  ASSERT_NE(First, Second);
  DoubleClickCell(*W.sgdResults, Col, 2);
  ASSERT_EQ(CardCars().size(), 1u);
  EXPECT_EQ(CardCars()[0], std::vector<std::string>{First});
  // The details of the crossing: its car and the car behind it.
  EXPECT_EQ(W.labNr->text().toStdString(), First);
  EXPECT_EQ(W.labCarBehind->text().toStdString(), "# " + Second);
  DoubleClickCell(*W.sgdResults, Col, 3, Qt::ControlModifier);
  ASSERT_EQ(CardCars().size(), 1u);
  EXPECT_EQ(CardCars()[0], (std::vector<std::string>{First, Second}));
  DoubleClickCell(*W.sgdResults, Col, 3);
  EXPECT_EQ(CardCars().size(), 2u);
}

TEST_F(LineChartWindowTest, AddToLapTimeChartReachesAGraphWindowOnlyWhenThereIsOne) {
  TfrmLineChart& W = ShowOverRace();
  const int Col = BusyColumn(W);
  ASSERT_GT(Col, 0);
  W.sgdResults->SetLeftCol(Col);
  ClickCell(*W.sgdResults, Col, 2);
  const std::string Car = W.CellAt(Col, 2)->Car;
  Click(W, "mnuAddToLapTimeChart");
  EXPECT_TRUE(Main->Windows().Registry.List(TWindowList::Graphs).empty());  // none opened
  Action("mnuAddGraph")->trigger();
  const auto& Graphs = Main->Windows().Registry.List(TWindowList::Graphs);
  ASSERT_EQ(Graphs.size(), 1u);
  auto* L = dynamic_cast<TLayoutWidget*>(Graphs.front());
  auto* G = L ? dynamic_cast<TfrmGraphAnalysis*>(L->Widget()) : nullptr;
  ASSERT_NE(G, nullptr);
  G->Core().CarList.clear();
  Click(W, "mnuAddToLapTimeChart");
  EXPECT_EQ(G->Core().CarList, std::vector<std::string>{Car});
}

TEST_F(LineChartWindowTest, PauseKeepsTheViewLockTopKeepsTheFirstRowAndHighlightCarAsks) {
  TfrmLineChart& W = ShowOverRace(false);
  Feed(Generated, 200);
  EXPECT_EQ(W.btnPause->text(), "Pause");
  W.btnPause->click();
  EXPECT_EQ(W.btnPause->text(), "Continue");
  W.sgdResults->SetLeftCol(1);
  for (int S = 0; S < 200; ++S) {
    Feed(Generated, 1);
    ASSERT_EQ(W.sgdResults->LeftCol(), 1) << S;
  }
  W.btnPause->click();
  EXPECT_EQ(W.btnPause->text(), "Pause");
  // "Lock Top" (on for a new user): the first crossing row stays on top.
  EXPECT_TRUE(W.Checked("mnuLockTop"));
  W.sgdResults->SetTopRow(4);
  EXPECT_EQ(W.sgdResults->TopRow(), 2);
  Prompts.Expect(TPromptAnswer::Query("12"));
  Click(W, "mnuHighlightCar");
  EXPECT_TRUE(Prompts.AllAnswered());
  ASSERT_FALSE(Prompts.Asked().empty());
  EXPECT_EQ(Prompts.Asked().back().Caption, "Highlight Car");
  EXPECT_EQ(Prompts.Asked().back().Text, "Enter Car Number to highlight");
  EXPECT_EQ(W.HighlightCar, "12");
  // Paging moves by a screen of columns.
  FeedAll(Generated);
  W.sgdResults->SetLeftCol(1);
  const int Visible = W.sgdResults->VisibleColCount();
  ASSERT_GT(W.sgdResults->ColCount(), Visible + 2);
  W.PageRight();
  const int Right = W.sgdResults->LeftCol();
  EXPECT_GT(Right, 1);
  EXPECT_LE(Right, Visible);
  W.PageLeft();
  EXPECT_LT(W.sgdResults->LeftCol(), Right);
}

}  // namespace
