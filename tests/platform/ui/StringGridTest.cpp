#include "platform/ui/StringGrid.h"

#include "platform/ui/Controls.h"

#include "tests/support/WidgetFixture.h"

#include <QApplication>
#include <QPaintEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <map>
#include <set>
#include <string>

namespace {

class StringGridTest : public TWidgetTest {
 protected:
  // A 60 x 30 grid (60 columns, 30 rows) with "c,r" in every cell.
  void Fill(TStringGrid& Grid) {
    Grid.SetColCount(60);
    Grid.SetRowCount(30);
    for (int R = 0; R < 30; ++R)
      for (int C = 0; C < 60; ++C) Grid.SetCell(C, R, std::to_string(C) + "," + std::to_string(R));
  }
  static QPoint CentreOf(const QRect& R) { return R.center(); }
};

TEST_F(StringGridTest, CellsAreAddressedByColumnAndRowWithTheTitlesInRowZero) {
  TStringGrid Grid;
  Fill(Grid);
  EXPECT_EQ(Grid.Cell(0, 0), "0,0");
  EXPECT_EQ(Grid.Cell(59, 29), "59,29");
  EXPECT_EQ(Grid.Cell(60, 0), "");  // out of range reads as empty
  Grid.SetCell(60, 0, "x");         // and is not written
  Grid.SetColCount(3);
  Grid.SetRowCount(2);
  EXPECT_EQ(Grid.RowTexts(1), (std::vector<std::string>{"0,1", "1,1", "2,1"}));
  Grid.SetColCount(4);
  EXPECT_EQ(Grid.Cell(3, 1), "");
  EXPECT_EQ(Grid.Cell(2, 1), "2,1");
}


TEST_F(StringGridTest, RowsNeverWrittenReadEmptyThroughResizesAndMoves) {
  TStringGrid Grid;
  Grid.SetColCount(3);
  Grid.SetRowCount(100000);
  Grid.SetCell(1, 5, "a");
  Grid.SetCell(2, 99999, "z");
  Grid.SetCell(0, 50000, "");  // an empty text on an empty row stays empty
  EXPECT_EQ(Grid.Cell(1, 5), "a");
  EXPECT_EQ(Grid.Cell(2, 99999), "z");
  EXPECT_EQ(Grid.Cell(0, 99998), "");
  EXPECT_EQ(Grid.Cell(1, 6), "");
  // Rows cut off and added again come back empty.
  Grid.SetRowCount(6);
  Grid.SetRowCount(100000);
  EXPECT_EQ(Grid.Cell(2, 99999), "");
  EXPECT_EQ(Grid.Cell(1, 5), "a");
  // A column added or taken keeps the rows written.
  Grid.SetColCount(4);
  EXPECT_EQ(Grid.RowTexts(5), (std::vector<std::string>{"", "a", "", ""}));
  Grid.SetCell(3, 7, "d");
  Grid.SetColCount(2);
  EXPECT_EQ(Grid.RowTexts(5), (std::vector<std::string>{"", "a"}));
  EXPECT_EQ(Grid.RowTexts(7), (std::vector<std::string>{"", ""}));
  // Moves reach rows that were never written.
  Grid.MoveRow(5, 90000);
  EXPECT_EQ(Grid.Cell(1, 90000), "a");
  EXPECT_EQ(Grid.Cell(1, 5), "");
  Grid.MoveColumn(1, 0);
  EXPECT_EQ(Grid.Cell(0, 90000), "a");
  EXPECT_EQ(Grid.Cell(1, 99999), "");
  Grid.ClearCells();
  EXPECT_EQ(Grid.Cell(0, 90000), "");
}
TEST_F(StringGridTest, ScrolledGridMapsPressesToCellsAndKeepsFixedRowAndColumn) {
  TStringGrid Grid;
  Fill(Grid);
  Show(Grid, 640, 400);
  QSignalSpy Clicks(&Grid, &TStringGrid::cellClicked);

  Grid.SetTopRow(10);
  Grid.SetLeftCol(20);
  EXPECT_EQ(Grid.TopRow(), 10);
  EXPECT_EQ(Grid.LeftCol(), 20);
  // Scrolled-out cells have no rectangle; the fixed ones stay at the top left.
  EXPECT_TRUE(Grid.CellRect(5, 5).isEmpty());
  EXPECT_TRUE(Grid.CellRect(5, 0).isEmpty());
  EXPECT_EQ(Grid.CellRect(0, 0).topLeft(), QPoint(0, 0));
  const QRect Title = Grid.CellRect(20, 0);
  const QRect First = Grid.CellRect(20, 10);
  ASSERT_FALSE(First.isEmpty());
  EXPECT_EQ(Title.left(), First.left());
  EXPECT_EQ(First.top(), Grid.RowHeight(0) + 1);

  struct TPress {
    int Col, Row;
  } Cases[] = {{20, 10}, {21, 12}, {0, 11}, {22, 0}, {0, 0}};
  for (const TPress& P : Cases) {
    const QRect R = Grid.CellRect(P.Col, P.Row);
    ASSERT_FALSE(R.isEmpty()) << P.Col << "," << P.Row;
    EXPECT_EQ(Grid.MouseToCell(CentreOf(R)), (TGridCoord{P.Col, P.Row}));
    QTest::mouseClick(Grid.Viewport(), Qt::LeftButton, {}, CentreOf(R));
    ASSERT_FALSE(Clicks.isEmpty());
    const QList<QVariant> Last = Clicks.takeLast();
    EXPECT_EQ(Last.at(0).toInt(), P.Col);
    EXPECT_EQ(Last.at(1).toInt(), P.Row);
  }
  // A press on a data cell makes it current; one on a fixed cell does not.
  EXPECT_EQ(Grid.Col(), 21);
  EXPECT_EQ(Grid.Row(), 12);
}

TEST_F(StringGridTest, HiddenColumnsHaveNoRectangleAndTheCurrentCellScrollsIntoView) {
  TStringGrid Grid;
  Fill(Grid);
  Show(Grid, 640, 400);
  Grid.SetColWidth(2, 0);
  EXPECT_TRUE(Grid.CellRect(2, 1).isEmpty());
  EXPECT_EQ(Grid.CellRect(3, 1).left(), Grid.CellRect(1, 1).right() + 2);

  Grid.SetCurrent(1, 1);
  QTest::keyClick(Grid.View(), Qt::Key_Right);
  EXPECT_EQ(Grid.Col(), 3) << "the hidden column is skipped";
  Grid.SetCurrent(50, 25);
  EXPECT_FALSE(Grid.CellRect(50, 25).isEmpty());
  EXPECT_GT(Grid.TopRow(), 1);
  EXPECT_GT(Grid.LeftCol(), 1);
  QTest::keyClick(Grid.View(), Qt::Key_Home, Qt::ControlModifier);
  EXPECT_EQ(Grid.Row(), 1);
  EXPECT_EQ(Grid.TopRow(), 1);
}

}  // namespace

namespace {

// Column moving: a title dragged onto another column moves its texts and
// width there, the columns between close up; without the option, or from a
// fixed column, nothing moves and the press stays a click.
TEST_F(StringGridTest, TitleDraggedOntoAnotherColumnMovesIt) {
  TStringGrid Grid;
  Grid.SetColCount(5);
  Grid.SetRowCount(3);
  for (int C = 0; C < 5; ++C) {
    Grid.SetColWidth(C, 40 + C);
    for (int R = 0; R < 3; ++R) Grid.SetCell(C, R, std::to_string(C) + "," + std::to_string(R));
  }
  Show(Grid, 640, 200);
  QSignalSpy Moves(&Grid, &TStringGrid::columnMoved);
  QSignalSpy Clicks(&Grid, &TStringGrid::cellClicked);
  const auto Drag = [&](int From, int To) {
    QTest::mousePress(Grid.Viewport(), Qt::LeftButton, {}, Grid.CellRect(From, 0).center());
    QTest::mouseRelease(Grid.Viewport(), Qt::LeftButton, {}, Grid.CellRect(To, 0).center());
  };
  Drag(1, 3);  // not allowed yet
  EXPECT_TRUE(Moves.isEmpty());
  EXPECT_EQ(Grid.Cell(1, 0), "1,0");
  Grid.SetColMoving(true);
  Drag(1, 3);
  ASSERT_EQ(Moves.size(), 1);
  EXPECT_EQ(Moves[0].at(0).toInt(), 1);
  EXPECT_EQ(Moves[0].at(1).toInt(), 3);
  EXPECT_EQ(Grid.RowTexts(0), (std::vector<std::string>{"0,0", "2,0", "3,0", "1,0", "4,0"}));
  EXPECT_EQ(Grid.RowTexts(2), (std::vector<std::string>{"0,2", "2,2", "3,2", "1,2", "4,2"}));
  EXPECT_EQ(Grid.ColWidth(3), 41);
  EXPECT_EQ(Grid.ColWidth(1), 42);
  Grid.MoveColumn(3, 1);  // and back
  EXPECT_EQ(Grid.RowTexts(1), (std::vector<std::string>{"0,1", "1,1", "2,1", "3,1", "4,1"}));
  EXPECT_EQ(Grid.ColWidth(1), 41);
  // The fixed column does not move; a data row press is no drag.
  Clicks.clear();
  Drag(0, 2);
  QTest::mousePress(Grid.Viewport(), Qt::LeftButton, {}, Grid.CellRect(1, 1).center());
  QTest::mouseRelease(Grid.Viewport(), Qt::LeftButton, {}, Grid.CellRect(2, 1).center());
  EXPECT_EQ(Moves.size(), 2);
  EXPECT_EQ(Grid.Cell(0, 0), "0,0");
  Grid.MoveColumn(1, 9);  // outside the grid
  EXPECT_EQ(Moves.size(), 2);
}

}  // namespace

namespace {

// What the delegate paints: each cell's background from its look, its text
// in the text colour where the alignment puts it, a text too long for its
// cell cut at the cell's edge, and the grid lines between the cells, none
// past the last column.
TEST_F(StringGridTest, CellsPaintTheirLooksBetweenGridLines) {
  TStringGrid Grid;
  Grid.SetColCount(3);
  Grid.SetRowCount(3);
  Grid.SetFixedRows(0);
  Grid.SetFixedCols(0);
  Grid.SetTopRow(0);
  Grid.SetLeftCol(0);
  Grid.SetDefaultColWidth(60);
  Grid.SetDefaultRowHeight(20);
  Grid.SetCell(0, 0, "8.8");
  Grid.SetCell(1, 0, "WWWWWWWWWWWWWWWWWWWW");
  Grid.SetDrawCellHandler([](int C, int, const TCellState&, TCellLook& L) {
    L.Background = 0x0000FF00;  // green
    L.TextColor = 0x00FF0000;   // blue
    L.Alignment = C == 0 ? TCellAlign::Right : TCellAlign::Left;
    L.Bold = C == 1;
  });
  Show(Grid, 400, 200);
  QImage Image(Grid.Viewport()->size(), QImage::Format_ARGB32_Premultiplied);
  Image.fill(Qt::white);
  Grid.Viewport()->render(&Image);
  const QColor Green(0, 255, 0);
  const auto Blue = [&](int X0, int X1, int Y0, int Y1) {
    int N = 0;
    for (int X = X0; X <= X1; ++X)
      for (int Y = Y0; Y <= Y1; ++Y) {
        const QColor P = Image.pixelColor(X, Y);
        if (P.blue() > 128 && P.green() < 128) ++N;
      }
    return N;
  };
  const QRect A = Grid.CellRect(0, 0), B = Grid.CellRect(1, 0), Last = Grid.CellRect(2, 2);
  ASSERT_FALSE(A.isEmpty());
  EXPECT_EQ(Image.pixelColor(A.left() + 2, A.top() + 2), Green);
  // "8.8" stands at the right of its cell.
  EXPECT_GT(Blue(A.left() + A.width() / 2, A.right(), A.top(), A.bottom()), 0);
  EXPECT_EQ(Blue(A.left(), A.left() + A.width() / 3, A.top(), A.bottom()), 0);
  // The long text fills its cell and stops at its edge.
  EXPECT_GT(Blue(B.left(), B.right(), B.top(), B.bottom()), 0);
  const QRect C = Grid.CellRect(2, 0);
  EXPECT_EQ(Blue(C.left(), C.right(), C.top(), C.bottom()), 0);
  // The grid lines: right of each cell and under it, not green; nothing
  // past the last column.
  EXPECT_NE(Image.pixelColor(A.right() + 1, A.top() + 5), Green);
  EXPECT_NE(Image.pixelColor(A.left() + 5, A.bottom() + 1), Green);
  EXPECT_EQ(Image.pixelColor(A.right() + 1, A.top() + 5), Image.pixelColor(A.left() + 5, A.bottom() + 1));
  EXPECT_EQ(Image.pixelColor(Last.right() + 1, Last.top() + 5), Image.pixelColor(A.right() + 1, A.top() + 5));
  EXPECT_NE(Image.pixelColor(Last.right() + 5, Last.top() + 5), Image.pixelColor(A.right() + 1, A.top() + 5));
}

// Rows stand where their heights put them, whichever way a height came: the
// default of a new row, a height set for one row (0 hides it), and a new
// default given while rows were scrolled out of view; the grid lines run
// under the rows in view after a scroll.
TEST_F(StringGridTest, RowsStandWhereTheirHeightsPutThem) {
  TStringGrid Grid;
  Grid.SetColCount(3);
  Grid.SetDefaultRowHeight(18);
  Grid.SetRowCount(2000);
  Grid.SetCell(1, 0, "title");
  Grid.SetRowHeight(3, 30);
  Grid.SetRowHeight(4, 0);
  Show(Grid, 300, 200);
  // Each shown row from the top row on starts where the one above it ends.
  const auto ExpectStacked = [&](const char* When) {
    int Y = Grid.RowHeight(0) + 1;
    int Seen = 0;
    for (int R = Grid.TopRow(); R < Grid.RowCount() && Y < Grid.Viewport()->height(); ++R) {
      const QRect Cell = Grid.CellRect(1, R);
      if (Grid.RowHeight(R) == 0) {
        EXPECT_TRUE(Cell.isEmpty()) << When << " row " << R;
        continue;
      }
      ASSERT_FALSE(Cell.isEmpty()) << When << " row " << R;
      EXPECT_EQ(Cell.top(), Y) << When << " row " << R;
      EXPECT_EQ(Cell.height(), Grid.RowHeight(R)) << When << " row " << R;
      Y += Grid.RowHeight(R) + 1;
      ++Seen;
    }
    EXPECT_GT(Seen, 3) << When;
  };
  ExpectStacked("filled");
  Grid.SetTopRow(1500);
  ExpectStacked("scrolled down");
  Grid.SetDefaultRowHeight(22);
  ExpectStacked("new default while scrolled");
  Grid.SetTopRow(1);
  EXPECT_EQ(Grid.RowHeight(3), 22);
  ExpectStacked("scrolled back");
  Grid.SetRowCount(2100);
  Grid.SetTopRow(2050);
  ExpectStacked("rows added");

  // A grid line under the last row in view, in the colour of the one under
  // the titles.
  QImage Image(Grid.Viewport()->size(), QImage::Format_ARGB32_Premultiplied);
  Image.fill(Qt::white);
  Grid.Viewport()->render(&Image);
  const QRect Title = Grid.CellRect(1, 0);
  const QRect Row = Grid.CellRect(1, 2052);
  ASSERT_FALSE(Row.isEmpty());
  EXPECT_NE(Image.pixelColor(Row.left() + 5, Row.bottom()), Image.pixelColor(Title.left() + 5, Title.bottom() + 1));
  EXPECT_EQ(Image.pixelColor(Row.left() + 5, Row.bottom() + 1), Image.pixelColor(Title.left() + 5, Title.bottom() + 1));
}

// The vertical scroll bar dragged far in a long grid: the rows painted under
// the titles are the ones from the bar's value on, one after another, and
// presses land on them, wherever the jump went and came from.
TEST_F(StringGridTest, AScrollBarJumpShowsTheRowsFromItsValueOn) {
  constexpr int kRows = 20000;
  TStringGrid Grid;
  Grid.SetColCount(3);
  Grid.SetDefaultRowHeight(18);
  Grid.SetRowCount(kRows + 1);
  for (int R = 0; R <= kRows; ++R) Grid.SetCell(1, R, std::to_string(R));
  // Each row's own colour, so the picture tells which row stands where.
  const auto ColourOf = [](int Row) { return static_cast<TColor>(0x00800000 | (Row & 0xFFFF)); };
  Grid.SetDrawCellHandler([&](int, int R, const TCellState&, TCellLook& L) { L.Background = ColourOf(R); });
  Show(Grid, 300, 200);
  QScrollBar* Bar = nullptr;
  for (QScrollBar* B : Grid.findChildren<QScrollBar*>(QString(), Qt::FindDirectChildrenOnly))
    if (B->orientation() == Qt::Vertical) Bar = B;
  ASSERT_NE(Bar, nullptr);
  ASSERT_TRUE(Bar->isVisible());

  struct TJump {
    const char* Name;
    int To;
  } Jumps[] = {{"to the middle", kRows / 2}, {"back to the top", 1}, {"to the end", Bar->maximum()},
               {"from the end to the middle", kRows / 2 + 7}, {"a row down", kRows / 2 + 8}};
  for (const TJump& J : Jumps) {
    Bar->setValue(J.To);
    EXPECT_EQ(Grid.TopRow(), J.To) << J.Name;
    EXPECT_EQ(Bar->value(), J.To) << J.Name;
    QImage Image(Grid.Viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    Image.fill(Qt::white);
    Grid.Viewport()->render(&Image);
    const QRect Title = Grid.CellRect(0, 0);
    ASSERT_EQ(Title.topLeft(), QPoint(0, 0)) << J.Name;
    EXPECT_EQ(Image.pixelColor(Title.left() + 2, Title.top() + 2), ToQColor(ColourOf(0))) << J.Name;
    if (J.To > 1) {
      EXPECT_TRUE(Grid.CellRect(1, J.To - 1).isEmpty()) << J.Name;
    }
    int Y = Grid.RowHeight(0) + 1;
    int Shown = 0;
    for (int R = J.To; R <= kRows && Y + Grid.RowHeight(R) <= Grid.Viewport()->height(); ++R, ++Shown) {
      const QRect Cell = Grid.CellRect(1, R);
      ASSERT_FALSE(Cell.isEmpty()) << J.Name << " row " << R;
      EXPECT_EQ(Cell.top(), Y) << J.Name << " row " << R;
      EXPECT_EQ(Image.pixelColor(Cell.left() + 2, Cell.top() + 2), ToQColor(ColourOf(R))) << J.Name << " row " << R;
      EXPECT_EQ(Grid.MouseToCell(Cell.center()), (TGridCoord{1, R})) << J.Name;
      EXPECT_EQ(Grid.CellLook(1, R).Text, std::to_string(R)) << J.Name;
      Y += Grid.RowHeight(R) + 1;
    }
    EXPECT_EQ(Shown, Grid.VisibleRowCount()) << J.Name;
    EXPECT_GT(Shown, 3) << J.Name;
  }
  // At the end the last row is the last one shown.
  Bar->setValue(Bar->maximum());
  EXPECT_EQ(Grid.TopRow() + Grid.VisibleRowCount() - 1, kRows);
}

}  // namespace

namespace {

// The region each repaint of a widget covered, from its paint events.
class TPaintLog : public QObject {
 public:
  explicit TPaintLog(QWidget& W) { W.installEventFilter(this); }
  bool eventFilter(QObject*, QEvent* Event) override {
    if (Event->type() == QEvent::Paint) Painted += static_cast<QPaintEvent*>(Event)->region();
    return false;
  }
  QRegion Painted;
};

// A fill that changes a cell's look and not its text repaints that cell, and
// only the cells whose look changed: a background, a marker, a text colour.
TEST_F(StringGridTest, AChangedLookRepaintsItsCellWithoutATextChange) {
  TStringGrid Grid;
  Grid.SetColCount(4);
  Grid.SetRowCount(6);
  for (int R = 0; R < 6; ++R)
    for (int C = 0; C < 4; ++C) Grid.SetCell(C, R, std::to_string(C) + "," + std::to_string(R));
  std::map<std::pair<int, int>, TColor> Backgrounds;
  std::set<std::pair<int, int>> Marked, Red;
  Grid.SetDrawCellHandler([&](int C, int R, const TCellState&, TCellLook& L) {
    if (const auto It = Backgrounds.find({C, R}); It != Backgrounds.end()) L.Background = It->second;
    if (Marked.count({C, R})) L.Shapes.push_back({TCellShapeKind::Ellipse, {{2, 2}, {10, 10}}, 0xFF0000, 0xFF0000, {}});
    if (Red.count({C, R})) L.TextColor = 0x0000FF;
  });
  Show(Grid, 400, 300);
  QApplication::processEvents();
  struct TCase {
    const char* Name;
    std::function<void()> Change;
    int Col, Row;
  };
  const TCase Cases[] = {
      {"background", [&] { Backgrounds[{1, 2}] = 0x00FF00; }, 1, 2},
      {"marker", [&] { Marked.insert({2, 4}); }, 2, 4},
      {"marker gone", [&] { Marked.clear(); }, 2, 4},
      {"text colour", [&] { Red.insert({3, 1}); }, 3, 1},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TPaintLog Log(*Grid.Viewport());
    C.Change();
    Grid.InvalidateChangedLooks();
    QApplication::processEvents();
    EXPECT_TRUE(Log.Painted.contains(Grid.CellRect(C.Col, C.Row).center()));
    // The other cells are left alone.
    for (int R = 0; R < 6; ++R)
      for (int K = 0; K < 4; ++K)
        if (K != C.Col || R != C.Row) {
          EXPECT_FALSE(Log.Painted.contains(Grid.CellRect(K, R).center())) << K << "," << R;
        }
  }
  // Nothing changed: nothing repaints.
  TPaintLog Log(*Grid.Viewport());
  Grid.InvalidateChangedLooks();
  QApplication::processEvents();
  EXPECT_TRUE(Log.Painted.isEmpty());
}

}  // namespace

namespace {

// The grid's own scroll bars (the cells' view has none).
bool BarShown(const TStringGrid& Grid, Qt::Orientation Which) {
  for (const QScrollBar* B : Grid.findChildren<QScrollBar*>(Qt::FindDirectChildrenOnly))
    if (B->orientation() == Which) return B->isVisible();
  return false;
}

// Columns that fit the grid's width only without the vertical scroll bar:
// the horizontal bar comes with the vertical one and goes with it, also when
// the rows shrink after the grid is shown (the cells' room grows then, the
// grid's size stays).
TEST_F(StringGridTest, TheHorizontalBarGoesWithTheVerticalOneWhenTheColumnsFitAgain) {
  TStringGrid Grid;
  Grid.SetColCount(4);
  Grid.SetDefaultColWidth(60);
  Grid.SetDefaultRowHeight(16);
  Grid.SetRowCount(40);
  Show(Grid, 4 * 61 + 4, 200);
  QApplication::processEvents();
  ASSERT_TRUE(BarShown(Grid, Qt::Vertical));
  EXPECT_TRUE(BarShown(Grid, Qt::Horizontal));
  Grid.SetRowCount(3);
  for (int I = 0; I < 5; ++I) QApplication::processEvents();
  EXPECT_FALSE(BarShown(Grid, Qt::Vertical));
  EXPECT_FALSE(BarShown(Grid, Qt::Horizontal)) << "the columns fit: " << Grid.Viewport()->width() << " px";
}

}  // namespace
