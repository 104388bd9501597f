/*
 * Runs the chart widget and checks what it paints, how it maps values to pixels, and what it
 * reports to its handlers. A test usually fills the view's model, calls Refresh, then calls Shot,
 * which lays the chart out at the plot widget's size. Only after that do PixelOf, PlotRect and
 * Ticks match what is on screen, so the order matters. Painting is checked at single pixels of the
 * picture; mouse and wheel events go to the plot widget, and the handlers note what reached them
 * in a list or a counter.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QPainter>
#include <QPrinter>
#include <QTest>
#include <QWheelEvent>

#include "platform/chartview/ChartView.h"
#include "tests/support/WidgetFixture.h"

namespace {

constexpr uint32_t kBlue = 0xFF0000;   // Windows colour: blue in the high byte
constexpr uint32_t kRed = 0x0000FF;
constexpr uint32_t kGreen = 0x00FF00;

// Takes the low byte as red, so kBlue, 0xFF0000, becomes red 0 and blue 255. qRgb also sets the
// alpha byte, which is why the checks mask both sides with 0xFFFFFF.
QRgb Rgb(uint32_t C) { return qRgb(C & 0xFF, (C >> 8) & 0xFF, (C >> 16) & 0xFF); }

class ChartViewTest : public TWidgetTest {
 protected:
  void SetUp() override {
    TWidgetTest::SetUp();
    View = std::make_unique<TChartView>();
    Show(*View, 600, 400);
  }
  // The chart as the screen shows it, laid out for the pixel mapping.
  QImage Shot() { return View->Picture(View->PlotWidget()->size()); }
  // Good only for the last layout: after a change of range or size, take a new Shot before asking
  // again. Values are rounded to the nearest pixel, so going back to data values is slightly
  // inexact.
  QPoint PixelOf(double X, double Y, TAxisSide Side = TAxisSide::Left) const {
    return QPoint(int(std::lround(View->ToPixel(TAxisSide::Bottom, X))), int(std::lround(View->ToPixel(Side, Y))));
  }
  // Axes from 0 to 5 and no legend, so that no point lies on an edge.
  void Frame() {
    TChartModel& M = View->Model();
    M.Legend.Visible = false;
    TChartSeries& F = M.AddSeries(TSeriesKind::Point);
    // The points are not drawn but still count for the axis ranges, which is all this series is
    // for.
    F.PointsVisible = false;
    F.Add(0, 0);
    F.Add(5, 5);
  }
  // The series belongs to the view's model; points added through the reference appear after the
  // next Refresh.
  TChartSeries& PointSeries(uint32_t Color, TPointShape Shape, int Size) {
    TChartSeries& S = View->Model().AddSeries(TSeriesKind::Point);
    S.Color = Color;
    S.PointShape = Shape;
    S.PointWidth = S.PointHeight = Size;
    return S;
  }
  std::unique_ptr<TChartView> View;
};

TEST_F(ChartViewTest, PointsPaintInTheirOwnColourOrTheirSeries) {
  Frame();
  TChartSeries& S = PointSeries(kBlue, TPointShape::Rectangle, 5);
  S.Add(1, 1, "", kSeriesColor);
  S.Add(2, 2, "", kRed);
  // 65535 is 0x00FFFF, red and green together: yellow, which differs from the series' blue in all
  // three bytes.
  S.Add(3, 3, "", 65535);
  View->Refresh();
  const QImage I = Shot();

  EXPECT_EQ(I.pixel(PixelOf(1, 1)) & 0xFFFFFF, Rgb(kBlue) & 0xFFFFFF);
  EXPECT_EQ(I.pixel(PixelOf(2, 2)) & 0xFFFFFF, Rgb(kRed) & 0xFFFFFF);
  EXPECT_EQ(I.pixel(PixelOf(3, 3)) & 0xFFFFFF, Rgb(65535) & 0xFFFFFF);
}

TEST_F(ChartViewTest, ADonutLeavesItsCentreUnpaintedAndFullTransparencyHides) {
  TChartSeries& D = PointSeries(kGreen, TPointShape::Donut, 10);
  // 1.3 keeps the centre away from whole and half values, where a grid line could show through the
  // hole.
  D.Add(1.3, 1.3);
  TChartSeries& Hidden = PointSeries(kRed, TPointShape::Rectangle, 6);
  Hidden.Transparency = 100;
  Hidden.Add(3.3, 3.3);
  Frame();
  View->Refresh();
  const QImage I = Shot();
  const QPoint C = PixelOf(1.3, 1.3);
  EXPECT_EQ(I.pixel(C) & 0xFFFFFF, 0xFFFFFFu) << "the hole of the ring";
  // The ring is still there 7 pixels from the centre, so a size of 10 reaches to each side; as a
  // full width it would end after 5.
  EXPECT_EQ(I.pixel(C + QPoint(7, 0)) & 0xFFFFFF, Rgb(kGreen) & 0xFFFFFF) << "the ring itself";
  EXPECT_EQ(I.pixel(PixelOf(3.3, 3.3)) & 0xFFFFFF, 0xFFFFFFu) << "a hidden series";
}

TEST_F(ChartViewTest, TimeOfDayTicksAreLabelledInTimes) {
  TChartModel& M = View->Model();
  TChartAxis& X = M.Axis(TAxisSide::Bottom);
  X.DateTime = true;
  X.Increment = 1.0 / 1440;
  TChartSeries& S = M.AddSeries(TSeriesKind::Line);
  S.XIsDateTime = true;
  S.Add(14.0 / 24, 1);
  S.Add(14.0 / 24 + 5.0 / 1440, 2);
  View->Refresh();
  // The picture is dropped; the call is for the layout, which the ticks are read from.
  Shot();
  std::vector<std::string> Texts;
  for (const auto& [Value, Text] : View->Ticks(TAxisSide::Bottom)) Texts.push_back(Text);
  // There is no 13:59:00 or 14:06:00, so a margin around the data may not be as wide as a minute
  // here.
  EXPECT_EQ(Texts, (std::vector<std::string>{"14:00:00", "14:01:00", "14:02:00", "14:03:00", "14:04:00",
                                             "14:05:00"}));
}

TEST_F(ChartViewTest, AClickNamesThePointOfTheModelWhenXCameUnordered) {
  View->Model().Legend.Visible = false;
  TChartSeries& S = PointSeries(kBlue, TPointShape::Circle, 4);
  // Added in the order 5, 1, 3, so an index into points sorted by X would be wrong: the point at X
  // 1 is first by position but has index 1 in the model.
  S.Add(5, 50);
  S.Add(1, 10);
  S.Add(3, 30);
  TChartSeries& L = View->Model().AddSeries(TSeriesKind::Line);
  L.PointsVisible = false;
  // A level line at 45 can be hit between its points, and the report names the nearer one: a click
  // at 2 gives point 0 (X 1), a click at 4.5 gives point 1 (X 5).
  L.Add(1, 45);
  L.Add(5, 45);
  TChartSeries& F = View->Model().AddSeries(TSeriesKind::Point);
  F.PointsVisible = false;
  // Widens the axes to 0 to 6 and 0 to 60, so that the points clicked on lie inside the plot.
  F.Add(0, 0);
  F.Add(6, 60);
  View->Refresh();
  Shot();
  std::vector<std::string> Seen;
  View->OnClick = [&](const TChartMouse&) { Seen.push_back("click"); };
  View->OnClickSeries = [&](int Series, int Point, const TChartMouse&) {
    Seen.push_back("series " + std::to_string(Series) + " point " + std::to_string(Point));
  };
  const struct {
    double X, Y;
    const char* Want;
  } Cases[] = {{1, 10, "series 0 point 1"}, {3, 30, "series 0 point 2"}, {5, 50, "series 0 point 0"},
               {2, 45, "series 1 point 0"}, {4.5, 45, "series 1 point 1"}};
  for (const auto& C : Cases) {
    Seen.clear();
    QTest::mouseClick(View->PlotWidget(), Qt::LeftButton, {}, PixelOf(C.X, C.Y));
    // The list also fixes the order: the chart's own click is reported before the one on the
    // series.
    EXPECT_EQ(Seen, (std::vector<std::string>{"click", C.Want})) << C.X;
  }
  // Away from every point and line: the chart click alone.
  Seen.clear();
  QTest::mouseClick(View->PlotWidget(), Qt::LeftButton, {}, PixelOf(4.5, 20));
  EXPECT_EQ(Seen, std::vector<std::string>{"click"});
}

TEST_F(ChartViewTest, ALabelAngleOf45RisesToTheRight) {
  TChartModel& M = View->Model();
  M.Legend.Visible = false;
  TChartAxis& X = M.Axis(TAxisSide::Bottom);
  X.LabelStyle = TLabelStyle::PointLabels;
  X.LabelAngle = 45;
  TChartSeries& S = M.AddSeries(TSeriesKind::Point);
  S.PointsVisible = false;
  S.Add(0, 0, "");
  // Only the middle point has a text, and a long one, so the dark pixels found below belong to a
  // single label with room on both sides.
  S.Add(1, 1, "MMMMMMMMMMMMMMMM");
  S.Add(2, 0, "");
  View->Refresh();
  const QImage I = Shot();
  const QRect Plot = View->PlotRect();
  // The dark pixels of the label below the axis: those on the left lie lower.
  std::vector<QPoint> Dark;
  // Starts 8 pixels below the plot, to keep the axis line and its tick marks out of the count.
  for (int Y = Plot.bottom() + 8; Y < I.height(); ++Y)
    for (int X = 0; X < I.width(); ++X)
      if (qGray(I.pixel(X, Y)) < 100) Dark.push_back(QPoint(X, Y));
  ASSERT_GT(Dark.size(), 20u);
  // The limits start crossed over, so the first dark pixel sets both.
  int MinX = I.width(), MaxX = 0;
  for (const QPoint& P : Dark) MinX = std::min(MinX, P.x()), MaxX = std::max(MaxX, P.x());
  // With pixels from X 250 to 340 a third is 30: the left group lies below 280, the right one
  // above 310, and the middle is ignored.
  const int Third = (MaxX - MinX) / 3;
  ASSERT_GT(Third, 10) << "the label is turned";
  double LeftY = 0, RightY = 0;
  int LeftN = 0, RightN = 0;
  for (const QPoint& P : Dark) {
    if (P.x() < MinX + Third) LeftY += P.y(), ++LeftN;
    if (P.x() > MaxX - Third) RightY += P.y(), ++RightN;
  }
  ASSERT_GT(LeftN, 0);
  ASSERT_GT(RightN, 0);
  // Y grows downwards, so the larger mean lies lower. A level label would give nearly equal means,
  // and one that falls to the right the opposite sign; the 10 pixels rule out both.
  EXPECT_GT(LeftY / LeftN, RightY / RightN + 10);
}

TEST_F(ChartViewTest, PrintsDrawTheSameChartAsPaths) {
  Frame();
  TChartSeries& S = PointSeries(kBlue, TPointShape::Hexagon, 6);
  S.Add(1, 1);
  S.Add(2, 2, "", kRed);
  View->Refresh();
  Shot();
  // Onto a picture of the view's size: the same pixels as the screen.
  QImage Picture(View->PlotWidget()->size(), QImage::Format_ARGB32);
  // A new QImage holds undefined pixels until it is filled.
  Picture.fill(Qt::white);
  ASSERT_TRUE(View->Paint(Picture, Picture.rect()));
  EXPECT_EQ(Picture.pixel(PixelOf(1, 1)) & 0xFFFFFF, Rgb(kBlue) & 0xFFFFFF);
  EXPECT_EQ(Picture.pixel(PixelOf(2, 2)) & 0xFFFFFF, Rgb(kRed) & 0xFFFFFF);
  // And onto a PDF page.
  QPrinter Printer(QPrinter::HighResolution);
  Printer.setOutputFormat(QPrinter::PdfFormat);
  Printer.setOutputFileName(QString::fromStdString(PathOf("chart.pdf")));
  ASSERT_TRUE(View->Print(Printer));
  // Read while Printer still exists, so Print itself must have finished the document by the time
  // it returns.
  QFile Pdf(QString::fromStdString(PathOf("chart.pdf")));
  ASSERT_TRUE(Pdf.open(QIODevice::ReadOnly));
  EXPECT_TRUE(Pdf.read(4) == "%PDF");
  EXPECT_GT(Pdf.size(), 1000);
}

TEST_F(ChartViewTest, LegendRowsAreReportedAndTheRightButtonThenOpensTheMenu) {
  for (const char* T : {"12", "7", "3"}) {
    TChartSeries& S = View->Model().AddSeries(TSeriesKind::Line);
    S.Title = T;
    S.Add(1, 1);
    S.Add(2, 2);
  }
  View->Refresh();
  Shot();
  std::vector<std::string> Seen;
  View->OnClickLegend = [&](int Row, const TChartMouse& M) {
    Seen.push_back("legend " + std::to_string(Row) + (M.Button == Qt::RightButton ? " right" : " left"));
  };
  View->OnContextMenu = [&](QPoint) { Seen.push_back("menu"); };
  // The rows: found by probing the legend, right of the plot, from top to
  // bottom.
  std::vector<int> Rows;
  QPoint RowPoint[3];
  const QRect Plot = View->PlotRect();
  for (int Y = Plot.top(); Y < Plot.bottom(); ++Y)
    for (int X = Plot.right() + 5; X < View->width(); X += 5) {
      const int R = View->LegendRowAt(QPoint(X, Y));
      // A row is noted only when it differs from the last one noted, so the many hits within a row
      // count once and gaps between rows do no harm. The list then shows the order from top to
      // bottom.
      if (R >= 0 && (Rows.empty() || Rows.back() != R)) {
        Rows.push_back(R);
        // Three pixels further down, so that the click lands inside the row and not on its upper
        // edge. The check on R keeps a surplus row from writing past the array; the assertion
        // below reports it.
        if (R < 3) RowPoint[R] = QPoint(X, Y + 3);
      }
    }
  ASSERT_EQ(Rows, (std::vector<int>{0, 1, 2}));
  QTest::mouseClick(View->PlotWidget(), Qt::RightButton, {}, RowPoint[1]);
  EXPECT_EQ(Seen, (std::vector<std::string>{"legend 1 right", "menu"}));
}

TEST_F(ChartViewTest, ARectangleDraggedRightAndDownZoomsAndOneDraggedBackUnzooms) {
  TChartSeries& S = View->Model().AddSeries(TSeriesKind::Line);
  for (int X = 0; X <= 10; ++X) S.Add(X, X * 10);
  View->Refresh();
  Shot();
  int Zooms = 0;
  View->OnZoom = [&] { ++Zooms; };
  auto Drag = [&](QPoint From, QPoint To) {
    QWidget* P = View->PlotWidget();
    QTest::mousePress(P, Qt::LeftButton, {}, From);
    QTest::mouseMove(P, (From + To) / 2);
    QTest::mouseMove(P, To);
    QTest::mouseRelease(P, Qt::LeftButton, {}, To);
  };
  // From the upper left to the lower right corner: Y 80 lies above Y 20 on the screen. The corners
  // become the new limits, and the tolerances below allow for whole pixels.
  Drag(PixelOf(2, 80), PixelOf(6, 20));
  EXPECT_EQ(Zooms, 1);
  const TChartAxis& X = View->Model().Axis(TAxisSide::Bottom);
  EXPECT_FALSE(X.MinimumFromData());
  EXPECT_NEAR(X.Minimum(), 2, 0.05);
  EXPECT_NEAR(X.Maximum(), 6, 0.05);
  EXPECT_NEAR(View->Model().Axis(TAxisSide::Left).Minimum(), 20, 0.5);
  // The zoom changed the ranges, so the chart is laid out again before PixelOf is used for the
  // second drag.
  Shot();
  // Leftwards and up, with both corners inside the zoomed range. The rectangle's size does not
  // matter; both axes go back to automatic limits instead of 3 to 5.
  Drag(PixelOf(5, 30), PixelOf(3, 60));
  EXPECT_EQ(Zooms, 2);
  EXPECT_TRUE(View->Model().Axis(TAxisSide::Bottom).MinimumFromData());
  // The data's range again, with its margin.
  EXPECT_EQ(View->Model().Range(TAxisSide::Bottom).Min, 0);
  EXPECT_LT(View->ShownRange(TAxisSide::Bottom).Min, 0);
  EXPECT_EQ(View->ShownRange(TAxisSide::Bottom).Min, View->Model().ShownRange(TAxisSide::Bottom).Min);
}

TEST_F(ChartViewTest, TheWheelGoesToTheHandlerWithItsKeys) {
  View->Refresh();
  Shot();
  std::vector<std::string> Seen;
  View->OnWheel = [&](Qt::KeyboardModifiers M, int Delta, QPoint) {
    Seen.push_back(std::to_string(Delta) + (M & Qt::ShiftModifier ? " shift" : ""));
    return true;
  };
  const QPointF At = View->PlotRect().center();
  // 120 is the vertical angle delta, one notch of a common wheel; the pixel delta is left empty,
  // so the handler's number has to come from the angle.
  QWheelEvent E(At, View->PlotWidget()->mapToGlobal(At), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::ShiftModifier,
                Qt::NoScrollPhase, false);
  QApplication::sendEvent(View->PlotWidget(), &E);
  EXPECT_EQ(Seen, std::vector<std::string>{"120 shift"});
}

TEST_F(ChartViewTest, BandsPaintBelowTheSeries) {
  Frame();
  TChartSeries& S = PointSeries(kBlue, TPointShape::Rectangle, 5);
  S.Add(1, 1);
  S.Add(3, 3);
  // Runs in the middle of painting and asks for PlotRect and ToPixel, so the layout must be
  // settled before the handler is called. The band covers X 0.5 to 1.5 over the full height, which
  // puts the point at 1 on it and the one at 3 outside.
  View->OnPaintBands = [this](QPainter& P) {
    const QRect Plot = View->PlotRect();
    const int X1 = int(View->ToPixel(TAxisSide::Bottom, 0.5)), X2 = int(View->ToPixel(TAxisSide::Bottom, 1.5));
    P.fillRect(QRect(QPoint(X1, Plot.top()), QPoint(X2, Plot.bottom())), QColor(255, 255, 0));
  };
  View->Refresh();
  const QImage I = Shot();
  EXPECT_EQ(I.pixel(PixelOf(1, 1)) & 0xFFFFFF, Rgb(kBlue) & 0xFFFFFF) << "the point on top of the band";
  EXPECT_EQ(I.pixel(PixelOf(1.3, 2.3)) & 0xFFFFFF, 0xFFFF00u) << "the band";
  EXPECT_EQ(I.pixel(PixelOf(2.3, 2.3)) & 0xFFFFFF, 0xFFFFFFu) << "outside the band";
}

TEST_F(ChartViewTest, EveryRefreshReplotsOnce) {
  const uint64_t Before = View->ReplotCount();
  for (int I = 0; I < 3; ++I) {
    View->Model().AddSeries(I == 1 ? TSeriesKind::Bar : TSeriesKind::Line).Add(I, I);
    View->Refresh();
  }
  // Exactly three more: adding series and points does not replot by itself, and a Refresh does so
  // once.
  EXPECT_EQ(View->ReplotCount(), Before + 3);
  // The bar series moves from position 1 to 0. Its bar at X 1 stands from 0 to 1, so the probe at
  // 0.5 hits it halfway up; a view that kept the old positions would answer 1.
  View->Model().RemoveSeries(0);
  View->Refresh();
  Shot();
  // The bar series now at position 0 is found there.
  EXPECT_EQ(View->SeriesAt(PixelOf(1, 0.5)).Series, 0);
}

}  // namespace
