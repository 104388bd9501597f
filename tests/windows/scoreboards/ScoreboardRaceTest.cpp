// A scoreboard over a generated race fed through the main window's drain,
// as the window shows it (its backing store: a cell the grid did not paint
// again still shows its old look): the pit marker comes and goes with the
// car, a car colour shows at the next fill, and the rows the table does not
// fill are empty.
#include "tests/app/window/PitWallFixture.h"

#include <QLabel>
#include <QTest>

#include <set>

#include "common/StringHelpers.h"
#include "model/CompetitorRecords.h"
#include "model/LiveCars.h"
#include "model/LiveView.h"
#include "windows/frame/core/ResultTable.h"
#include "windows/frame/host/LayoutWidget.h"
#include "windows/scoreboards/ScoreboardWindow.h"

namespace {

class ScoreboardRaceTest : public TPitWallTest {
 protected:
  void SetUp() override {
    TPitWallTest::SetUp();
    ProgramWindowModules().clear();
  }
  TF7& OpenBoard() {
    QAction* Open = Action("mnuScoreboard");
    EXPECT_TRUE(Open && Open->isEnabled());
    Open->trigger();
    auto* L = dynamic_cast<TLayoutWidget*>(Main->Windows().Registry.List(TWindowList::Scoreboards).back());
    TF7* B = L ? dynamic_cast<TF7*>(L->Widget()) : nullptr;
    EXPECT_NE(B, nullptr);
    B->resize(1100, 1000);
    return *B;
  }
  void DisplayUpdate() {
    {
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      ViewSession = LiveSession;
    }
    const auto Step = Main->DisplayStep("UpdateTimingWindows");
    ASSERT_TRUE(Step);
    Step();
  }
  static int Column(TF7& B, const std::string& Key) {
    for (int C = 0; C < B.sgdResults->ColCount(); ++C)
      if (B.sgdResults->Cell(C, 0) == Key) return C;
    return -1;
  }
  static int RowOf(TF7& B, const std::string& Number) {
    const int Nr = Column(B, "Nr");
    for (int R = 1; R < B.sgdResults->RowCount(); ++R)
      if (Trim(B.sgdResults->Cell(Nr, R)) == Number) return R;
    return -1;
  }
  static std::string CarStatus(const std::string& Number) {
    for (const TCompetitorInfo& C : LiveCompetitors)
      if (C.Number == Number) return C.Status;
    return {};
  }
  // The pixels of the pit marker's blue in a cell of the window's picture.
  static int BluePixels(TF7& B, int Col, int Row) {
    const QImage Picture = Painted(B);
    const QRect Cell = B.sgdResults->CellRect(Col, Row);
    const QPoint At = B.sgdResults->Viewport()->mapTo(&B, Cell.topLeft());
    int N = 0;
    for (int Y = At.y(); Y < At.y() + Cell.height(); ++Y)
      for (int X = At.x(); X < At.x() + Cell.width(); ++X)
        if ((Picture.pixel(X, Y) & 0xFFFFFFu) == 0x0000FFu) ++N;
    return N;
  }
};

// The race's cars stop every four laps: a car in the pit lane shows the
// blue "P" marker in its position cell; at the first fill after it left the
// pit lane the marker is gone from the picture, its position unchanged or not.
TEST_F(ScoreboardRaceTest, ThePitMarkerComesAndGoesWithTheCarInThePicture) {
  Seed("");
  Start({"-offline"});
  TRaceOptions O;
  O.Cars = 20;
  O.PitEvery = 4;
  TRaceGenerator Race(O);
  Feed(Race, 1);
  TF7& Board = OpenBoard();
  DisplayUpdate();
  const int P = Column(Board, "P");
  ASSERT_GE(P, 0);
  std::string Pitting;
  ASSERT_TRUE(FeedUntil(Race, [&] {
    for (const TCompetitorInfo& C : LiveCompetitors)
      if (UpperCase(C.Status) == "IN PIT" && C.Rank > 0) Pitting = C.Number;
    return !Pitting.empty();
  }));
  DisplayUpdate();
  int Row = RowOf(Board, Pitting);
  ASSERT_GT(Row, 0) << Pitting;
  EXPECT_GT(BluePixels(Board, P, Row), 10) << "car " << Pitting << " in the pit";
  // Second by second, a fill each, until the car is back on track: at every
  // fill each position cell shows the marker when its car is in the pit
  // lane and none when it is not.
  bool Out = false;
  int Checked = 0;
  while (!Out && !Race.Finished()) {
    Feed(Race, 1);
    DisplayUpdate();
    Painted(Board);
    for (int R = 1; R < Board.sgdResults->RowCount(); ++R) {
      const std::string Car = Trim(Board.sgdResults->Cell(Column(Board, "Nr"), R));
      if (Car.empty()) continue;
      bool InPit = false;
      {
        std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
        InPit = UpperCase(CarStatus(Car)) == "IN PIT";
      }
      EXPECT_EQ(BluePixels(Board, P, R) > 10, InPit) << "car " << Car << " in row " << R;
      ++Checked;
    }
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    Out = UpperCase(CarStatus(Pitting)) != "IN PIT";
  }
  ASSERT_TRUE(Out);
  EXPECT_GT(Checked, 0);
  Row = RowOf(Board, Pitting);
  ASSERT_GT(Row, 0);
  EXPECT_EQ(BluePixels(Board, P, Row), 0) << "car " << Pitting << " back on track";
  EXPECT_EQ(StaleCells(Board, *Board.sgdResults, Board.sgdResults->RowCount()), std::vector<std::string>{});
}

// A Ctrl click gives the car a colour: its row shows it at the next fill,
// with no text of the row changed and no resize.
TEST_F(ScoreboardRaceTest, ACarColourShowsAtTheNextFill) {
  Seed("");
  Start({"-offline"});
  TRaceGenerator Race(TRaceOptions{});
  Feed(Race, 200);
  TF7& Board = OpenBoard();
  DisplayUpdate();
  const int Nr = Column(Board, "Nr"), Name = Column(Board, "Name");
  ASSERT_GE(Nr, 0);
  ASSERT_GE(Name, 0);
  const QRect Cell = Board.sgdResults->CellRect(Nr, 2);
  ASSERT_FALSE(Cell.isEmpty());
  Prompts.Expect({TPromptAnswer::ColorChoice(0x0000C000), TPromptAnswer::ColorChoice(0x00FFFFFF)});
  QTest::mouseClick(Board.sgdResults->Viewport(), Qt::LeftButton, Qt::ControlModifier, Cell.center());
  EXPECT_TRUE(Prompts.AllAnswered());
  // The click's own repaint (the current cell moved) is done before the fill.
  Painted(Board);
  DisplayUpdate();
  const QImage Picture = Painted(Board);
  EXPECT_EQ(CellColour(Picture, Board, *Board.sgdResults, Name, 2), ScreenRgb(0x0000C000));
  EXPECT_EQ(StaleCells(Board, *Board.sgdResults, Board.sgdResults->RowCount()), std::vector<std::string>{});
}

// What the options leave of the field: no grid row shows a car the table
// does not hold, and the rows after the last one the table fills are empty.
TEST_F(ScoreboardRaceTest, RowsTheTableDoesNotFillAreEmpty) {
  struct TCase {
    const char* Name;
    std::function<void(TF7&)> Apply;
  };
  const auto Trigger = [](TF7& B, const char* Item) {
    QAction* A = B.Menus().Action(B.Menus().Find(Item));
    ASSERT_NE(A, nullptr) << Item;
    A->trigger();
  };
  const TCase Cases[] = {
      {"Show All Cars off, one car selected",
       [&](TF7& B) {
         // A Shift click selects the car in row 3.
         const QRect Cell = B.sgdResults->CellRect(Column(B, "Nr"), 3);
         QTest::mouseClick(B.sgdResults->Viewport(), Qt::LeftButton, Qt::ShiftModifier, Cell.center());
         Trigger(B, "mnuShowAll");
       }},
      {"Top Row 5",
       [&](TF7& B) {
         Prompts.Expect(TPromptAnswer::Input("5"));
         Trigger(B, "mnuTopRow");
       }},
      {"Exclude Other Classes without a team car",
       [&](TF7& B) {
         // The popup lists the race's classes, all checked.
         B.ppmMenuPopup();
         Trigger(B, "mnuExcludeOtherClasses");
       }},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    Seed("");
    Start({"-offline"});
    TRaceGenerator Race(TRaceOptions{});
    Feed(Race, 300);
    TF7& Board = OpenBoard();
    DisplayUpdate();
    TStringGrid& G = *Board.sgdResults;
    const int Nr = Column(Board, "Nr");
    ASSERT_GE(Nr, 0);
    ASSERT_FALSE(Trim(G.Cell(Nr, 20)).empty());
    C.Apply(Board);
    Feed(Race, 30);
    DisplayUpdate();
    DisplayUpdate();
    std::set<std::string> Held;
    {
      TResultTable& T = Board.Core.Table();
      for (T.Table().First(); !T.Table().Eof(); T.Table().Next()) Held.insert(Trim(T.Get("Nr").AsString()));
    }
    int Shown = 0;
    bool Ended = false;
    for (int R = 1; R < G.RowCount(); ++R) {
      const std::string Car = Trim(G.Cell(Nr, R));
      if (Car.empty()) {
        Ended = true;
        for (int K = 0; K < G.ColCount(); ++K) EXPECT_EQ(G.Cell(K, R), "") << "row " << R << " " << G.Cell(K, 0);
        continue;
      }
      EXPECT_FALSE(Ended) << "car " << Car << " in row " << R << " below an empty row";
      EXPECT_TRUE(Held.count(Car)) << "car " << Car << " in row " << R << " is no row of the table";
      ++Shown;
    }
    EXPECT_LT(Shown, 20);
    EXPECT_TRUE(Prompts.AllAnswered());
    CloseQuietly();
    Main.reset();
    ResetModel();
  }
}

// A race's panel captions ("Green Laps/Time", "Yellow Laps/Time") and
// values fit the panel.
TEST_F(ScoreboardRaceTest, ThePanelFitsARacesCaptions) {
  Seed("");
  Start({"-offline"});
  TRaceGenerator Race(TRaceOptions{});
  TF7& Board = OpenBoard();
  DisplayUpdate();
  Feed(Race, 300);
  DisplayUpdate();
  QApplication::processEvents();
  ASSERT_EQ(Board.labGreenTime->text(), "Green Laps/Time");
  // Each text against the room its label has for it inside the panel's
  // layout: the label's own rectangle less its margins.
  for (QLabel* L : {Board.labGreenTime, Board.labYellowTime, Board.labTimeToGo, Board.valGreenTime, Board.valYellowTime,
                    Board.labSession, Board.valSession, Board.labTimeOfDay, Board.valTimeOfDay}) {
    if (L->isHidden()) continue;
    EXPECT_LE(L->fontMetrics().horizontalAdvance(L->text()), L->contentsRect().width() - 2 * L->margin())
        << L->text().toStdString();
    EXPECT_LE(L->geometry().right(), Board.pnlSessionInfo->contentsRect().right()) << L->text().toStdString();
  }
}

}  // namespace
