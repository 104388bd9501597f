// The two cell writers on a real grid offscreen: rows grown, cells out of
// view left alone, titles painted over and never replaced, pictures placed
// for the delegate and their columns widened.

#include "windows/frame/grids/GridCells.h"

#include "windows/results/core/ResultText.h"
#include "tests/support/WidgetFixture.h"

#include <QPainter>

namespace {

class GridCellsTest : public TWidgetTest {
 protected:
  // A 40 x 60 grid of 64 x 24 pixel cells, shown at 800 x 600 (rows 1 to
  // about 23 and columns 1 to about 11 in view), titled "T0" ... "T39".
  void Prepare(TStringGrid& Grid, bool defaultDrawing) {
    Grid.SetColCount(40);
    Grid.SetRowCount(60);
    for (int C = 0; C < 40; ++C) Grid.SetCell(C, 0, "T" + std::to_string(C));
    SetGridDefaultDrawing(Grid, defaultDrawing);
    Grid.SetDrawCellHandler(
        [&Grid](int Col, int Row, const TCellState&, TCellLook& Look) { ApplyGridCellPaint(Grid, Col, Row, Look); });
    Show(Grid);
  }
  static QImage Picture(int Width, int Height, QColor Color) {
    QImage I(Width, Height, QImage::Format_ARGB32_Premultiplied);
    I.fill(Color);
    return I;
  }
  void TearDown() override {
    TitleColor = 0xC0C0C0;
    TWidgetTest::TearDown();
  }
};

TEST_F(GridCellsTest, TextsStoredByDrawingMode) {
  struct Case {
    const char* note;
    bool defaultDrawing;
    int row;
    bool stored;
    int rowsAfter;
  };
  const Case cases[] = {
      {"in view, default drawing", true, 2, true, 60},
      {"out of view, default drawing", true, 50, true, 60},
      {"beyond the last row, default drawing", true, 70, false, 60},
      {"in view, program drawing", false, 2, true, 60},
      // A cell scrolled out of view keeps its old text until it is in view.
      {"out of view, program drawing", false, 50, false, 60},
      // The grid grows to the row; the new row lies out of view.
      {"beyond the last row, program drawing", false, 70, false, 71},
  };
  for (const Case& c : cases) {
    TStringGrid Grid;
    Prepare(Grid, c.defaultDrawing);
    Grid.SetCell(3, c.row, "old");
    SetGridCell(3, c.row, "new", &Grid);
    EXPECT_EQ(Grid.Cell(3, c.row), c.stored ? "new" : (c.row < 60 ? "old" : "")) << c.note;
    EXPECT_EQ(Grid.RowCount(), c.rowsAfter) << c.note;
  }
  SetGridCell(3, 2, "x", nullptr);  // no grid: nothing happens
}

TEST_F(GridCellsTest, ACellScrolledIntoViewTakesTheNextText) {
  TStringGrid Grid;
  Prepare(Grid, false);
  SetGridCell(3, 50, "first", &Grid);
  EXPECT_EQ(Grid.Cell(3, 50), "");
  Grid.SetTopRow(40);
  SetGridCell(3, 50, "second", &Grid);
  EXPECT_EQ(Grid.Cell(3, 50), "second");
  // Scrolled columns are out of view as well.
  Grid.SetLeftCol(5);
  SetGridCell(2, 45, "hidden", &Grid);
  EXPECT_EQ(Grid.Cell(2, 45), "");
}

TEST_F(GridCellsTest, TitleCellsArePaintedOverNeverReplaced) {
  struct Case {
    uint32_t titleColor;
    uint32_t textColor;  // the contrast colour on it
  };
  for (const Case& c : {Case{0xC0C0C0, 0x000000}, Case{0x000000, 0xFFFFFF}, Case{0x808080, 0x000000}}) {
    TitleColor = c.titleColor;
    TStringGrid Grid;
    Prepare(Grid, false);
    SetGridCell(4, 0, "12", &Grid);
    EXPECT_EQ(Grid.Cell(4, 0), "T4");
    const TCellLook Look = Grid.CellLook(4, 0);
    EXPECT_EQ(Look.Text, "12");
    EXPECT_EQ(Look.Background, c.titleColor);
    EXPECT_EQ(ColorToRGB(Look.TextColor), c.textColor) << std::hex << c.titleColor;
    EXPECT_EQ(Look.Alignment, TCellAlign::Center);
    EXPECT_EQ(Grid.CellLook(5, 0).Text, "T5");  // other titles untouched

    // On screen: the cell filled with the title colour.
    const QImage Shot = Grid.Viewport()->grab().toImage();
    const QRect R = Grid.CellRect(4, 0);
    const QColor Fill = Shot.pixelColor(R.left() + 2, R.top() + 2);
    EXPECT_EQ(uint32_t(RGBColor(Fill.red(), Fill.green(), Fill.blue())), c.titleColor);
  }
  // With default drawing the text is stored, titles included.
  TStringGrid Plain;
  Prepare(Plain, true);
  SetGridCell(4, 0, "New title", &Plain);
  EXPECT_EQ(Plain.Cell(4, 0), "New title");
}

TEST_F(GridCellsTest, PicturesCentredInTheirCellsAndColumnsWidened) {
  TStringGrid Grid;
  Prepare(Grid, false);
  Grid.SetColWidth(3, 40);
  Grid.SetCell(3, 2, "Ford");
  DrawGridCellImage(3, 2, Picture(90, 20, Qt::red), &Grid);
  EXPECT_EQ(Grid.ColWidth(3), 90);
  EXPECT_EQ(Grid.Cell(3, 2), "");  // nothing drawn over the picture
  TCellLook Look = Grid.CellLook(3, 2);
  EXPECT_EQ(Look.Picture.width(), 90);
  EXPECT_EQ(Look.Alignment, TCellAlign::Center);
  EXPECT_TRUE(Look.Text.empty());

  // A narrower picture keeps the column's width.
  DrawGridCellImage(3, 3, Picture(30, 20, Qt::blue), &Grid);
  EXPECT_EQ(Grid.ColWidth(3), 90);

  // A text written into the cell takes the picture's place.
  SetGridCell(3, 2, "Ford", &Grid);
  Look = Grid.CellLook(3, 2);
  EXPECT_TRUE(Look.Picture.isNull());
  EXPECT_EQ(Look.Text, "Ford");

  // Beyond the last row: the grid grows, the new row is out of view.
  DrawGridCellImage(3, 80, Picture(200, 20, Qt::red), &Grid);
  EXPECT_EQ(Grid.RowCount(), 81);
  EXPECT_EQ(Grid.ColWidth(3), 90);
  EXPECT_TRUE(Grid.CellLook(3, 80).Picture.isNull());

  // A picture never takes a title's place.
  DrawGridCellImage(3, 0, Picture(30, 20, Qt::red), &Grid);
  EXPECT_EQ(Grid.Cell(3, 0), "T3");
  EXPECT_TRUE(Grid.CellLook(3, 0).Picture.isNull());

  ClearGridCellPaints(Grid);
  EXPECT_TRUE(Grid.CellLook(3, 3).Picture.isNull());
}

TEST_F(GridCellsTest, NoPicturesWithDefaultDrawing) {
  TStringGrid Grid;
  Prepare(Grid, true);
  Grid.SetCell(3, 2, "Ford");
  DrawGridCellImage(3, 2, Picture(90, 20, Qt::red), &Grid);
  EXPECT_EQ(Grid.Cell(3, 2), "Ford");
  EXPECT_TRUE(Grid.CellLook(3, 2).Picture.isNull());
  EXPECT_NE(Grid.ColWidth(3), 90);
  DrawGridCellImage(3, 2, Picture(90, 20, Qt::red), nullptr);
}

}  // namespace
