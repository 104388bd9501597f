/*
 * Maps a TChartModel onto a QCustomPlot and turns mouse events on the plot back into callbacks and
 * zooms. Refresh is the one path from model to plot: it updates titles, series, legend and axes,
 * then queues a replot, so a change to the model shows after the next Refresh. Plottables, legend
 * rows and series share one index, and a per-series order list leads from a plotted point back to
 * the model's point. Pixel conversions and hit tests use the plot's last layout, which is current
 * only once the queued replot has run. Pictures and printing lay the same plot out at another size
 * for a moment and then put it back.
 */
#include "platform/chartview/ChartView.h"

#include <qcustomplot.h>

#include <QHash>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPaintEngine>
#include <QPrinter>
#include <QRubberBand>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

// Red sits in the lowest byte: 0x000000FF is pure red. The top byte is dropped, so kSeriesColor,
// if passed unresolved, comes out black.
QColor ToQColor(uint32_t C, int Alpha = 255) { return QColor(C & 0xFF, (C >> 8) & 0xFF, (C >> 16) & 0xFF, Alpha); }

// 0 percent gives 255, 40 gives 153 and 100 gives 0; the clamp catches percentages outside 0 to
// 100.
int AlphaOf(int32_t Transparency) { return std::clamp(255 - Transparency * 255 / 100, 0, 255); }

// ---- Markers ---------------------------------------------------------------

// The outline of a shape filling a W x H half-size box around (0, 0).
QPainterPath CustomShapePath(TPointShape Shape, double W, double H) {
  // Pixel Y grows downwards, so -H is the top edge. A shape without a case here gives an empty
  // path, which draws nothing.
  QPainterPath P;
  switch (Shape) {
    case TPointShape::LeftTriangle:
      P.moveTo(-W, 0);
      P.lineTo(W, -H);
      P.lineTo(W, H);
      P.closeSubpath();
      break;
    case TPointShape::RightTriangle:
      P.moveTo(W, 0);
      P.lineTo(-W, -H);
      P.lineTo(-W, H);
      P.closeSubpath();
      break;
    case TPointShape::Hexagon:
      P.moveTo(-W, 0);
      P.lineTo(-W / 2, -H);
      P.lineTo(W / 2, -H);
      P.lineTo(W, 0);
      P.lineTo(W / 2, H);
      P.lineTo(-W / 2, H);
      P.closeSubpath();
      break;
    case TPointShape::Donut:
      // A ring: the inner circle cut out by the odd-even rule.
      P.setFillRule(Qt::OddEvenFill);
      P.addEllipse(QPointF(0, 0), W, H);
      P.addEllipse(QPointF(0, 0), W / 2, H / 2);
      break;
    case TPointShape::Arrow:
      P.moveTo(0, -H);
      P.lineTo(W, 0);
      P.lineTo(W / 3, 0);
      P.lineTo(W / 3, H);
      P.lineTo(-W / 3, H);
      P.lineTo(-W / 3, 0);
      P.lineTo(-W, 0);
      P.closeSubpath();
      break;
    default:
      break;
  }
  return P;
}

// Shapes the plot library can draw itself. An empty result sends DrawMarker to CustomShapePath, so
// a new shape needs a case in one of the two.
std::optional<QCPScatterStyle::ScatterShape> StockShape(TPointShape Shape) {
  switch (Shape) {
    case TPointShape::Rectangle:
    case TPointShape::Visual: return QCPScatterStyle::ssSquare;
    case TPointShape::Circle: return QCPScatterStyle::ssCircle;
    case TPointShape::Triangle: return QCPScatterStyle::ssTriangle;
    case TPointShape::DownTriangle: return QCPScatterStyle::ssTriangleInverted;
    case TPointShape::Cross: return QCPScatterStyle::ssPlus;
    case TPointShape::DiagCross: return QCPScatterStyle::ssCross;
    case TPointShape::Star: return QCPScatterStyle::ssStar;
    case TPointShape::Diamond: return QCPScatterStyle::ssDiamond;
    case TPointShape::SmallDot: return QCPScatterStyle::ssDot;
    case TPointShape::Nothing: return QCPScatterStyle::ssNone;
    default: return std::nullopt;
  }
}

// Draws one marker centred on (X, Y); W and H are half sizes.
void DrawMarker(QPainter& P, TPointShape Shape, double X, double Y, double W, double H, const QColor& Fill) {
  const QPen Outline(Fill.darker(160), 1);
  if (const auto Stock = StockShape(Shape)) {
    if (*Stock == QCPScatterStyle::ssNone) return;
    // These shapes are bare strokes without an area to fill, so they take the point's colour as
    // their pen; the others get a darker outline around a filled body.
    const bool Lines = *Stock == QCPScatterStyle::ssPlus || *Stock == QCPScatterStyle::ssCross ||
                       *Stock == QCPScatterStyle::ssStar || *Stock == QCPScatterStyle::ssDot;
    // A stock shape has a single size, so the larger half size counts: W = 3 and H = 5 give 11
    // pixels across.
    QCPScatterStyle S(*Stock, Lines ? QPen(Fill, 1) : Outline, Lines ? QBrush(Qt::NoBrush) : QBrush(Fill),
                      2 * std::max(W, H) + 1);
    // The cast does not check anything: callers must pass a painter that really is a QCPPainter,
    // as those in this code do.
    S.applyTo(static_cast<QCPPainter*>(&P), S.pen());
    S.drawShape(static_cast<QCPPainter*>(&P), X, Y);
    return;
  }
  P.setPen(Outline);
  P.setBrush(Fill);
  P.drawPath(CustomShapePath(Shape, W, H).translated(X, Y));
}

// Whatever changes a marker's pixels must be part of this key, or one marker would be drawn in
// place of another. Ratio is the pixel ratio times 100, to compare whole numbers.
struct TMarkerKey {
  int Shape, W, H;
  QRgb Color;
  int Ratio;
  bool operator==(const TMarkerKey& O) const {
    return Shape == O.Shape && W == O.W && H == O.H && Color == O.Color && Ratio == O.Ratio;
  }
};

// Found by QHash through the key's namespace. The inner calls need the leading "::", as this
// function would otherwise hide Qt's own overloads.
size_t qHash(const TMarkerKey& K, size_t Seed = 0) {
  return ::qHash(K.Shape * 131 + K.W * 17 + K.H, Seed) ^ ::qHash(K.Color, Seed) ^ ::qHash(K.Ratio, Seed);
}

// Markers drawn once per shape, size, colour and pixel ratio.
const QPixmap& CachedMarker(TPointShape Shape, int W, int H, const QColor& Color, double Ratio) {
  // The reference returned points into this hash and may dangle after the next call, which can
  // insert or clear; use it at once.
  static QHash<TMarkerKey, QPixmap> Cache;
  const TMarkerKey Key{static_cast<int>(Shape), W, H, Color.rgba(), static_cast<int>(std::lround(Ratio * 100))};
  auto It = Cache.find(Key);
  if (It != Cache.end()) return *It;
  // Points may bring any number of colours, so the cache is emptied when it has grown past 4,096
  // entries; markers are then simply drawn again as needed.
  if (Cache.size() > 4096) Cache.clear();
  // Room for both halves plus a border for the outline: half size 3 gives 10, and at a pixel ratio
  // of 1.5 a pixmap of 15 device pixels.
  const int Side = 2 * std::max(W, H) + 4;
  QPixmap Pix(static_cast<int>(std::ceil(Side * Ratio)), static_cast<int>(std::ceil(Side * Ratio)));
  Pix.setDevicePixelRatio(Ratio);
  Pix.fill(Qt::transparent);
  {
    // The painter lives in its own block so that it has finished before the pixmap is copied into
    // the cache.
    QCPPainter P(&Pix);
    P.setRenderHint(QPainter::Antialiasing, true);
    DrawMarker(P, Shape, Side / 2.0, Side / 2.0, W, H, Color);
  }
  return *Cache.insert(Key, Pix);
}

// A file that fails to load is cached too, as a null pixmap, so it is tried once and not at each
// draw. A file changed on disk later is not read again.
const QPixmap& CachedPicture(const std::string& FileName) {
  static QHash<QString, QPixmap> Pictures;
  const QString Name = QString::fromStdString(FileName);
  auto It = Pictures.find(Name);
  if (It == Pictures.end()) It = Pictures.insert(Name, QPixmap(Name));
  return *It;
}

// ---- Series plottables -----------------------------------------------------

// A graph whose points each have their own colour; its line is QCPGraph's,
// its markers are drawn here. The points are sorted stably by X; Order maps
// a plotted point back to the model's index.
class TChartGraph : public QCPGraph {
 public:
  // Printing points at the view's flag and is read while drawing, so graphs need no update when a
  // print starts or ends.
  TChartGraph(QCPAxis* Key, QCPAxis* Value, const bool* Printing) : QCPGraph(Key, Value), FPrinting(Printing) {}

  std::vector<int> Order;
  // One colour for each plotted point, in plotted order. Refresh sets it together with the data;
  // draw indexes it by position without a check of the length.
  std::vector<QColor> Colors;
  TPointShape Shape = TPointShape::Rectangle;
  int W = 3, H = 3;
  bool Markers = true;
  std::shared_ptr<const TPointPicture> Picture;
  QColor LegendColor;

 protected:
  void draw(QCPPainter* Painter) override {
    QCPGraph::draw(Painter);  // the line (no scatters of its own)
    if (!Markers || data()->isEmpty()) return;
    // Widened by the marker's size, because a point centred just outside the plot can still reach
    // into it. With W = 3 that is 5 pixels on either side.
    const QRect Clip = clipRect().adjusted(-W - 2, -H - 2, W + 2, H + 2);
    const bool Paths = *FPrinting;
    const double Ratio = Painter->device() ? Painter->device()->devicePixelRatioF() : 1.0;
    const QPixmap* Pic = Picture ? &CachedPicture(Picture->FileName) : nullptr;
    // A picture that could not be loaded falls back to the point shape.
    if (Pic && Pic->isNull()) Pic = nullptr;
    Painter->save();
    // Cached pixmaps have their smooth edges already; shapes drawn directly need smoothing
    // switched on.
    Painter->setRenderHint(QPainter::Antialiasing, Paths);
    int I = 0;
    for (auto It = data()->constBegin(); It != data()->constEnd(); ++It, ++I) {
      const QPointF At = coordsToPixels(It->key, It->value);
      if (!Clip.contains(At.toPoint())) continue;
      const QColor& C = Colors[static_cast<size_t>(I)];
      if (C.alpha() == 0) continue;
      if (Pic) {
        Painter->drawPixmap(QRectF(At.x() - W, At.y() - H, 2 * W + 1, 2 * H + 1), *Pic, Pic->rect());
      } else if (Paths) {
        DrawMarker(*Painter, Shape, At.x(), At.y(), W, H, C);
      } else {
        // Whole pixels: the painter's quickest copy of a pixmap.
        const QPixmap& M = CachedMarker(Shape, W, H, C, Ratio);
        // The pixmap's width is in device pixels, so it is divided by its ratio first: 15 pixels
        // at 1.5 are 10 units wide, and half of that is 5.
        const int Half = static_cast<int>(std::lround(M.width() / M.devicePixelRatio() / 2.0));
        Painter->drawPixmap(QPoint(static_cast<int>(std::lround(At.x())) - Half,
                                   static_cast<int>(std::lround(At.y())) - Half),
                            M);
      }
    }
    Painter->restore();
  }

  void drawLegendIcon(QCPPainter* Painter, const QRectF& Rect) const override {
    if (lineStyle() != lsNone) {
      Painter->setPen(pen());
      const double Y = Rect.center().y();
      Painter->drawLine(QLineF(Rect.left(), Y, Rect.right(), Y));
    }
    // The icon shows the series' own colour, whatever colours its points have, and a marker of at
    // most half size 4, so that large points do not burst the row.
    if (Markers && LegendColor.alpha() > 0)
      DrawMarker(*Painter, Shape, Rect.center().x(), Rect.center().y(), std::min(W, 4), std::min(H, 4), LegendColor);
  }

 private:
  const bool* FPrinting;
};

// Tick values and texts of one axis as the model's axis gives them.
class TChartTicker : public QCPAxisTickerFixed {
 public:
  // Axis is read at each generate, so a changed format or increment counts at the next replot. The
  // model's axes must stay at their address as long as the ticker is in use.
  TChartTicker(const TChartAxis* Axis, QCPAxis* Plot) : FAxis(Axis), FPlot(Plot) {}
  const TChartAxis* FAxis;
  QCPAxis* FPlot;
  double LastStep = 1;

  void generate(const QCPRange& Range, const QLocale&, QChar, int, QVector<double>& Ticks, QVector<double>* SubTicks,
                QVector<QString>* Labels) override {
    const bool Horizontal = FPlot->orientation() == Qt::Horizontal;
    const double Pixels = Horizontal ? FPlot->axisRect()->width() : FPlot->axisRect()->height();
    const QFontMetrics M(FPlot->tickLabelFont());
    const TAxisRange R{Range.lower, Range.upper};
    // The width of the longest label at the ends decides the spacing.
    const double Rough = TickStep(*FAxis, R, Pixels, Horizontal ? 40 : M.height());
    // Along the axis a label takes up either its height or its width. The width counts for level
    // text on a horizontal axis and for upright text (90 or 270 degrees) on a vertical one; the
    // texts are measured with the rough step because the step decides their decimals.
    double LabelPixels = M.height();
    const bool Upright = std::abs(FAxis->LabelAngle) % 180 == 90;
    if (Horizontal != Upright)
      for (double V : {R.Min, R.Max})
        LabelPixels = std::max<double>(LabelPixels, M.horizontalAdvance(QString::fromStdString(TickText(*FAxis, V, Rough))));
    LastStep = TickStep(*FAxis, R, Pixels, LabelPixels);
    Ticks.clear();
    if (Labels) Labels->clear();
    for (double V : TickValues(R, LastStep)) {
      Ticks.push_back(V);
      if (Labels) Labels->push_back(QString::fromStdString(TickText(*FAxis, V, LastStep)));
    }
    // This axis style has no minor ticks, so the plot's list is emptied.
    if (SubTicks) SubTicks->clear();
  }
};

// The point texts of a horizontal axis, thinned by the view's rule: a text
// the rule drops is drawn empty.
class TPointTextTicker : public QCPAxisTickerText {
 public:
  // Rule is a pointer to the view's callback, so a rule assigned or cleared later works without a
  // new ticker.
  TPointTextTicker(QCPAxis* Plot, const TChartView::TLabelRule* Rule) : FPlot(Plot), FRule(Rule) {}

  void generate(const QCPRange& Range, const QLocale& Locale, QChar FormatChar, int Precision, QVector<double>& Ticks,
                QVector<double>* SubTicks, QVector<QString>* Labels) override {
    QCPAxisTickerText::generate(Range, Locale, FormatChar, Precision, Ticks, SubTicks, Labels);
    // Without a rule, or on a vertical axis, the texts stay as the base class made them.
    if (!Labels || !*FRule || FPlot->orientation() != Qt::Horizontal) return;
    const QFontMetrics M(FPlot->tickLabelFont());
    // The rule gets one pair per text: its centre in pixels along the axis and its width. It
    // answers with one flag per text.
    std::vector<std::pair<int32_t, int32_t>> Spans;
    for (int I = 0; I < Ticks.size() && I < Labels->size(); ++I)
      Spans.emplace_back(static_cast<int32_t>(std::lround(FPlot->coordToPixel(Ticks[I]))),
                         M.horizontalAdvance((*Labels)[I]));
    // Texts beyond the end of the rule's answer are kept. The ticks themselves stay; only their
    // texts are emptied.
    const std::vector<bool> Keep = (*FRule)(Spans);
    for (int I = 0; I < Labels->size() && static_cast<size_t>(I) < Keep.size(); ++I)
      if (!Keep[static_cast<size_t>(I)]) (*Labels)[I].clear();
  }

 private:
  QCPAxis* FPlot;
  const TChartView::TLabelRule* FRule;
};

// The layer of the bands: a layerable that hands its painter to the view's callback.
class TBandsLayerable : public QCPLayerable {
 public:
  // Paint points at the view's callback and is tested at each draw, so the bands can be switched
  // on or off by assigning it.
  TBandsLayerable(QCustomPlot* Plot, std::function<void(QPainter&)>* Paint)
      : QCPLayerable(Plot, "bands"), FPaint(Paint) {}

 protected:
  void applyDefaultAntialiasingHint(QCPPainter* P) const override { P->setRenderHint(QPainter::Antialiasing, false); }
  // Keeps whatever the callback paints inside the plot area, clear of titles, axis texts and
  // legend.
  QRect clipRect() const override { return parentPlot()->axisRect()->rect(); }
  void draw(QCPPainter* P) override {
    if (*FPaint) (*FPaint)(*P);
  }

 private:
  std::function<void(QPainter&)>* FPaint;
};

QCPAxis::AxisType AxisTypeOf(TAxisSide S) {
  switch (S) {
    case TAxisSide::Left: return QCPAxis::atLeft;
    case TAxisSide::Right: return QCPAxis::atRight;
    case TAxisSide::Top: return QCPAxis::atTop;
    default: return QCPAxis::atBottom;
  }
}

// The legend stands in its cell right of the plot while it has rows. An
// empty legend leaves the cell: the row it stands in is never higher than
// the legend's rows, which a chart without series makes a strip.
void PlaceLegend(QCustomPlot& P) {
  QCPLegend* L = P.legend;
  if (L->itemCount() > 0 && !L->layout()) {
    // Beside the plot, in its row: below the title and any sub-title.
    QCPLayoutGrid* G = P.plotLayout();
    // The row is looked up because a sub-title moves the plot from row 1 to row 2.
    int Row = 1, Col = 0;
    for (int I = 0; I < G->elementCount(); ++I)
      if (G->elementAt(I) == P.axisRect()) G->indexToRowCol(I, Row, Col);
    G->addElement(Row, 1, L);
  } else if (L->itemCount() == 0 && L->layout() == P.plotLayout()) {
    // take releases the legend without deleting it, so it can go back into a cell once there are
    // series again.
    P.plotLayout()->take(L);
  }
}

}  // namespace

// The pointers here do not own: plot elements, plottables and the rubber band belong to the plot,
// and the tickers to their axes. Whoever removes one from the plot must drop its pointer here too.
struct TChartView::TImpl {
  // The legend in as many columns as a page of Height pixels needs for
  // every row to keep its text's height: one column of a full field would
  // squeeze its rows and the title rows above the plot.
  void FitLegend(int Height);

  QCustomPlot* Plot = nullptr;
  QCPTextElement* Title = nullptr;
  QCPTextElement* SubTitle = nullptr;
  std::vector<QCPAbstractPlottable*> Plottables;  // by series position
  std::vector<std::vector<int>> BarOrder;         // bars: plotted index to model index
  QCPBarsGroup* Bars = nullptr;
  // Null while the axis writes point labels; Refresh tells from this whether it has to put a
  // number ticker back.
  TChartTicker* Tickers[4] = {};
  bool Printing = false;
  int LaidOutWidth = -1;  // the axis rect width of the last layout
  // Rectangle zoom.
  QPoint PressAt;
  Qt::MouseButton PressButton = Qt::NoButton;
  bool Dragging = false;
  QRubberBand* Band = nullptr;

  QCPAxis* Axis(TAxisSide S) const { return Plot->axisRect()->axis(AxisTypeOf(S)); }
};

// Works out how many of the tallest rows fit beneath the titles, then fills column after column.
// With 250 pixels of room and rows of 20, a column takes 12 rows, so 30 series need three columns.
void TChartView::TImpl::FitLegend(int Height) {
  QCPLegend* L = Plot->legend;
  // The rows in legend order (a grid's cells may be empty).
  std::vector<QCPAbstractLegendItem*> Items;
  for (int I = 0; I < L->itemCount(); ++I)
    if (QCPAbstractLegendItem* Item = L->item(I)) Items.push_back(Item);
  // Taken from the collected items, not from itemCount, which counts empty cells of the grid as
  // well.
  const int N = static_cast<int>(Items.size());
  if (N == 0 || Height <= 0) return;
  QCPLayoutGrid* Layout = Plot->plotLayout();
  const auto Least = [](const QCPLayoutElement* E) { return E->minimumOuterSizeHint().height(); };
  int Titles = Least(Title) + Layout->rowSpacing();
  if (SubTitle) Titles += Least(SubTitle) + Layout->rowSpacing();
  int RowH = 1;
  for (const QCPAbstractLegendItem* Item : Items) RowH = std::max(RowH, Least(Item));
  RowH += L->rowSpacing();
  const QMargins Outer = Layout->margins();
  // A row to spare: the layout rounds each row's place.
  const int Room = Height - Titles - L->margins().top() - L->margins().bottom() - Outer.top() - Outer.bottom() - RowH;
  // At least one row even if nothing fits, and not more rows than there are items.
  const int Rows = std::clamp(Room / RowH, 1, N);
  // Nothing to do when the grid already has this form; the last test makes sure that no wholly
  // empty column is left from a larger legend.
  if (L->wrap() == Rows && L->fillOrder() == QCPLayoutGrid::foRowsFirst && L->rowCount() == std::min(Rows, N) &&
      L->elementCount() - N < Rows)
    return;
  // The grid laid out afresh: the rows down each column, then the next.
  for (QCPAbstractLegendItem* Item : Items) L->take(Item);
  // Drops the emptied rows and columns. The fill order and wrap are then set before the items
  // return, because addElement places each by them.
  L->simplify();
  L->setFillOrder(QCPLayoutGrid::foRowsFirst, false);
  L->setWrap(Rows);
  for (QCPAbstractLegendItem* Item : Items) L->addElement(Item);
}

void TChartView::resizeEvent(QResizeEvent* Event) {
  QWidget::resizeEvent(Event);
  // The number of legend rows per column depends on the height, so it is worked out again here and
  // not only at a Refresh.
  F->FitLegend(height());
}

// Gives the rows' places in the view's coordinates, moved by the plot's position within it. A
// hidden legend, or one outside the layout, gives no boxes.
std::vector<TChartView::TTextBox> TChartView::LegendBoxes() const {
  std::vector<TTextBox> Out;
  QCPLegend* L = F->Plot->legend;
  if (!L->visible() || !L->layout()) return Out;
  for (int I = 0; I < L->itemCount(); ++I)
    if (auto* Item = qobject_cast<QCPPlottableLegendItem*>(L->item(I)))
      Out.push_back({Item->outerRect().translated(F->Plot->pos()), Item->plottable()->name(), Item->font()});
  return Out;
}

std::vector<TChartView::TTextBox> TChartView::TitleBoxes() const {
  std::vector<TTextBox> Out;
  for (QCPTextElement* T : {F->Title, F->SubTitle})
    if (T && !T->text().isEmpty()) Out.push_back({T->rect().translated(F->Plot->pos()), T->text(), T->font()});
  return Out;
}

// Builds the fixed parts once: title row, tickers, legend cell and mouse connections. What depends
// on the model's contents is left to the Refresh at the end.
TChartView::TChartView(QWidget* Parent) : QWidget(Parent), F(std::make_unique<TImpl>()) {
  auto* Layout = new QVBoxLayout(this);
  Layout->setContentsMargins(0, 0, 0, 0);
  F->Plot = new QCustomPlot(this);
  F->Plot->setObjectName("plot");
  Layout->addWidget(F->Plot);
  QCustomPlot& P = *F->Plot;
  // Keeps right-button events coming to the plot as plain presses and releases, from which
  // MouseRelease makes the context menu call.
  P.setContextMenuPolicy(Qt::PreventContextMenu);
  // The library's own dragging, zooming and selecting stay off; the mouse methods below do this
  // work on the model.
  P.setInteractions({});
  P.setPlottingHint(QCP::phFastPolylines, true);
  P.setNotAntialiasedElements(QCP::aeAll);
  P.setAntialiasedElements(QCP::aeLegend | QCP::aeLegendItems);
  P.axisRect()->setupFullAxesBox(false);
  P.addLayer("bands", P.layer("grid"), QCustomPlot::limBelow);
  // The constructor looks its layer up by name, so the layer must exist by now. Lying below the
  // grid, the bands are drawn behind grid and series. The plot owns the object.
  new TBandsLayerable(&P, &OnPaintBands);
  // Pushes the plot area down to row 1, where the legend is placed beside it.
  P.plotLayout()->insertRow(0);
  F->Title = new QCPTextElement(&P, "", QFont(font().family(), 11, QFont::Bold));
  P.plotLayout()->addElement(0, 0, F->Title);
  for (int I = 0; I < 4; ++I) {
    const TAxisSide S = static_cast<TAxisSide>(I);
    QCPAxis* A = F->Axis(S);
    auto T = QSharedPointer<TChartTicker>::create(&FModel.Axis(S), A);
    // A plain pointer beside the shared one: it is valid as long as the axis keeps this ticker.
    F->Tickers[I] = T.data();
    A->setTicker(T);
    A->setSubTicks(false);
  }
  // The legend stands right of the plot, not over the lines it names.
  if (P.axisRect()->insetLayout()->take(P.legend)) {
    // Removes the cell the legend left behind in the inset layout.
    P.axisRect()->insetLayout()->simplify();
    P.plotLayout()->addElement(1, 1, P.legend);
    // Leaves practically all spare width to the plot, so the legend column gets about what its
    // rows need.
    P.plotLayout()->setColumnStretchFactor(1, 0.001);
    P.legend->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  }
  P.legend->setVisible(true);
  F->Bars = new QCPBarsGroup(&P);
  F->Band = new QRubberBand(QRubberBand::Rectangle, &P);
  connect(&P, &QCustomPlot::mousePress, this,
          [this](QMouseEvent* E) { MousePress(E->position().toPoint(), E->button(), E->modifiers()); });
  connect(&P, &QCustomPlot::mouseMove, this, [this](QMouseEvent* E) { MouseMove(E->position().toPoint()); });
  connect(&P, &QCustomPlot::mouseRelease, this, [this](QMouseEvent* E) {
    MouseRelease(E->position().toPoint(), E->globalPosition().toPoint(), E->button(), E->modifiers());
  });
  // Point texts are thinned at the axis's pixels, known only after the
  // layout: a changed axis length draws them again.
  connect(&P, &QCustomPlot::afterLayout, this, [this] {
    const int Length = F->Plot->axisRect()->width();
    // Also ends the cycle: the replot asked for below lays out again, finds the same width and
    // stops here.
    if (Length == F->LaidOutWidth) return;
    F->LaidOutWidth = Length;
    if (OnThinLabels) F->Plot->replot(QCustomPlot::rpQueuedReplot);
  });
  connect(&P, &QCustomPlot::mouseDoubleClick, this, [this](QMouseEvent*) {
    if (OnDoubleClick) OnDoubleClick();
  });
  connect(&P, &QCustomPlot::mouseWheel, this, [this](QWheelEvent* E) {
    if (OnWheel) OnWheel(E->modifiers(), E->angleDelta().y(), E->position().toPoint());
    E->accept();
  });
  Refresh();
}

// Defined here because the unique_ptr needs the complete TImpl to delete it.
TChartView::~TChartView() = default;

QWidget* TChartView::PlotWidget() const { return F->Plot; }

void TChartView::SetHint(const QString& Text) { F->Plot->setToolTip(Text); }
QString TChartView::Hint() const { return F->Plot->toolTip(); }

// Brings the plot in line with the model. Safe to repeat: existing objects are reused where they
// fit. The steps depend on each other: the legend is filled after the series exist, and fitted
// after the titles, whose height it has to leave free.
void TChartView::Refresh() {
  QCustomPlot& P = *F->Plot;
  TChartModel& M = FModel;
  // Titles and colours.
  const QColor Back = ToQColor(M.BackColor);
  P.setBackground(Back);
  P.axisRect()->setBackground(Back);
  F->Title->setText(QString::fromStdString(M.TitleText()));
  F->Title->setTextColor(ToQColor(M.TitleColor));
  std::string Sub;
  for (size_t I = 0; I < M.SubTitle.size(); ++I) Sub += (I ? "\n" : "") + M.SubTitle[I];
  if (!Sub.empty() && !F->SubTitle) {
    // Moves the plot and the legend beside it from row 1 to row 2.
    P.plotLayout()->insertRow(1);
    F->SubTitle = new QCPTextElement(&P, "");
    P.plotLayout()->addElement(1, 0, F->SubTitle);
  } else if (Sub.empty() && F->SubTitle) {
    // remove deletes the element, simplify closes its empty row, and the pointer is cleared so
    // that a later sub-title creates a new one.
    P.plotLayout()->remove(F->SubTitle);
    P.plotLayout()->simplify();
    F->SubTitle = nullptr;
  }
  if (F->SubTitle) {
    F->SubTitle->setText(QString::fromStdString(Sub));
    F->SubTitle->setTextColor(ToQColor(M.TitleColor));
  }

  // Series: plottables reused by position while their kind stays.
  bool Created = false;
  const size_t N = M.SeriesCount();
  // Surplus plottables go from the end, which leaves the others at their series' index. The plot
  // deletes them along with their legend rows.
  while (F->Plottables.size() > N) {
    P.removePlottable(F->Plottables.back());
    F->Plottables.pop_back();
  }
  F->BarOrder.resize(N);
  for (size_t I = 0; I < N; ++I) {
    const TChartSeries& S = M.Series(I);
    QCPAxis* Key = F->Axis(TAxisSide::Bottom);
    QCPAxis* Value = F->Axis(S.VerticalAxis == TAxisSide::Right ? TAxisSide::Right : TAxisSide::Left);
    QCPAbstractPlottable* Old = I < F->Plottables.size() ? F->Plottables[I] : nullptr;
    const bool IsBar = S.Kind() == TSeriesKind::Bar;
    // A plottable cannot change its class, and its axis is given at creation, so a series that
    // becomes a bar or moves to the other side gets a new one. Line and point series share
    // TChartGraph and can turn into each other in place.
    const bool Fits = Old && (IsBar == (qobject_cast<QCPBars*>(Old) != nullptr)) && Old->valueAxis() == Value;
    if (!Fits) {
      if (Old) P.removePlottable(Old);
      QCPAbstractPlottable* New = nullptr;
      if (IsBar) {
        auto* B = new QCPBars(Key, Value);
        B->setBarsGroup(F->Bars);
        New = B;
      } else {
        New = new TChartGraph(Key, Value, &F->Printing);
      }
      if (I < F->Plottables.size())
        F->Plottables[I] = New;
      else
        F->Plottables.push_back(New);
      // A new plottable would have its legend row at the end even if its series stands in the
      // middle, so the rows are rebuilt below.
      Created = true;
    }
    QCPAbstractPlottable* Pl = F->Plottables[I];
    const int Alpha = AlphaOf(S.Transparency);
    const QColor Color = ToQColor(S.Color, Alpha);
    Pl->setName(QString::fromStdString(S.Title));
    // Points stably sorted by X.
    std::vector<int> Order(S.Count());
    std::iota(Order.begin(), Order.end(), 0);
    const auto& Pts = S.Points();
    // The plot needs ascending X values, the model may have any order. X values 3, 1, 3 give the
    // order 1, 0, 2: the two points at 3 keep their sequence.
    std::stable_sort(Order.begin(), Order.end(), [&Pts](int A, int B) { return Pts[size_t(A)].X < Pts[size_t(B)].X; });
    // dynamic_cast, since TChartGraph has no meta-object of its own for qobject_cast.
    if (auto* G = dynamic_cast<TChartGraph*>(Pl)) {
      QVector<QCPGraphData> D;
      D.reserve(static_cast<int>(Order.size()));
      G->Colors.resize(Order.size());
      for (size_t K = 0; K < Order.size(); ++K) {
        const TChartPoint& Pt = Pts[size_t(Order[K])];
        D.push_back(QCPGraphData(Pt.X, Pt.Y));
        G->Colors[K] = ToQColor(S.PointColor(Pt), Alpha);
      }
      // true tells the plot that the data is sorted. A sort of its own could swap points of equal
      // X, and Colors and Order would no longer match them.
      G->data()->set(D, true);
      G->Order = std::move(Order);
      // A point series is a graph without a line; a line series loses its line when it is switched
      // off or its width is 0 or less.
      const bool Line = S.Kind() == TSeriesKind::Line && S.LineVisible && S.LineWidth > 0;
      G->setLineStyle(Line ? QCPGraph::lsLine : QCPGraph::lsNone);
      G->setPen(QPen(Color, std::max(1, S.LineWidth)));
      // The graph draws its markers itself, so the library must not add any.
      G->setScatterStyle(QCPScatterStyle::ssNone);
      G->Markers = S.PointsVisible;
      G->Shape = S.PointShape;
      G->W = std::max(1, S.PointWidth);
      G->H = std::max(1, S.PointHeight);
      G->Picture = S.Picture;
      G->LegendColor = Color;
    } else if (auto* B = qobject_cast<QCPBars*>(Pl)) {
      QVector<QCPBarsData> D;
      for (int K : Order) D.push_back(QCPBarsData(Pts[size_t(K)].X, Pts[size_t(K)].Y));
      B->data()->set(D, true);
      B->setWidth(M.BarWidth());
      B->setBrush(Color);
      B->setPen(QPen(Color.darker(150), std::max(0, S.LineWidth)));
      // Kept for SeriesAt, which has to name the model's point for a bar that was hit. Moved last,
      // after the loop above has used it.
      F->BarOrder[I] = std::move(Order);
    }
  }
  if (Created) {
    // Legend rows in series order.
    P.legend->clearItems();
    for (QCPAbstractPlottable* Pl : F->Plottables) Pl->addToLegend();
  }
  P.legend->setVisible(M.Legend.Visible);
  PlaceLegend(P);
  F->FitLegend(height());
  P.legend->setBrush(M.Legend.Transparent ? QBrush(Qt::NoBrush) : QBrush(Back));
  P.legend->setBorderPen(M.Legend.Transparent ? QPen(Qt::NoPen) : QPen(Qt::black));
  // The colour's share of the symbol width, held between 10 and 100 percent: a width of 20 at 50
  // percent gives 10 pixels. The icon is at least 4 wide.
  P.legend->setIconSize(std::max(4, M.Legend.SymbolWidth * std::clamp(M.Legend.ColorWidth, 10, 100) / 100), 10);
  P.legend->setTextColor(ToQColor(M.TitleColor));

  // Axes.
  for (int I = 0; I < 4; ++I) {
    const TAxisSide Side = static_cast<TAxisSide>(I);
    const TChartAxis& A = M.Axis(Side);
    QCPAxis* Q = F->Axis(Side);
    // Left and bottom carry the chart even without series, the right axis appears once a series
    // uses it, and the top one stays hidden, whatever its Visible says.
    bool Used = Side == TAxisSide::Left || Side == TAxisSide::Bottom;
    if (Side == TAxisSide::Right)
      for (size_t K = 0; K < N; ++K) Used = Used || M.Series(K).VerticalAxis == TAxisSide::Right;
    Q->setVisible(A.Visible && Used);
    Q->setTickLabels(true);
    Q->setLabel(QString::fromStdString(A.Title));
    const TAxisRange R = M.ShownRange(Side);
    // Set for hidden axes as well, so that conversions and the zoom in MouseRelease find a valid
    // range.
    Q->setRange(R.Min, R.Max);
    Q->setRangeReversed(A.Inverted);
    // Our angle turns counter-clockwise, the plot's clockwise.
    Q->setTickLabelRotation(-A.LabelAngle);
    Q->setBasePen(QPen(ToQColor(A.LineColor)));
    Q->setTickPen(QPen(ToQColor(A.LineColor)));
    Q->setLabelColor(ToQColor(A.TitleColor));
    Q->setTickLabelColor(ToQColor(A.LabelColor));
    if (A.LabelStyle == TLabelStyle::PointLabels) {
      // The point labels of the first series that has any.
      auto T = QSharedPointer<TPointTextTicker>::create(Q, &OnThinLabels);
      // Stops as soon as a series has added a tick, so labels of two series are not mixed on one
      // axis.
      for (size_t K = 0; K < N && T->ticks().isEmpty(); ++K)
        for (const TChartPoint& Pt : M.Series(K).Points())
          if (!Pt.Label.empty()) T->addTick(Pt.X, QString::fromStdString(Pt.Label));
      // Releases the axis's previous ticker, so the plain pointer to it has to be cleared with it.
      Q->setTicker(T);
      F->Tickers[I] = nullptr;
    } else if (!F->Tickers[I]) {
      // Reached when the axis changes back from point labels to values.
      auto T = QSharedPointer<TChartTicker>::create(&M.Axis(Side), Q);
      F->Tickers[I] = T.data();
      Q->setTicker(T);
    }
  }
  // One replot, from the event loop: refreshes that follow each other are drawn once.
  P.replot(QCustomPlot::rpQueuedReplot);
  // Counts refreshes, not drawings: several refreshes may end in a single replot.
  ++FReplots;
}

// Draws before it returns, unlike Refresh. Call it where pixel positions are needed straight after
// a change of the model.
void TChartView::ReplotNow() { F->Plot->replot(QCustomPlot::rpImmediateRefresh); }

QRect TChartView::PlotRect() const { return F->Plot->axisRect()->rect(); }

double TChartView::ToPixel(TAxisSide Side, double Value) const { return F->Axis(Side)->coordToPixel(Value); }

double TChartView::FromPixel(TAxisSide Side, double Pixel) const { return F->Axis(Side)->pixelToCoord(Pixel); }

TAxisRange TChartView::ShownRange(TAxisSide Side) const {
  const QCPRange R = F->Axis(Side)->range();
  return {R.lower, R.upper};
}

// Asks the axis's ticker as the plot does, so the texts are those drawn, including the ones a
// label rule has emptied.
std::vector<std::pair<double, std::string>> TChartView::Ticks(TAxisSide Side) const {
  QCPAxis* A = F->Axis(Side);
  QVector<double> Values;
  QVector<QString> Labels;
  A->ticker()->generate(A->range(), A->parentPlot()->locale(), QChar('g'), 6, Values, nullptr, &Labels);
  std::vector<std::pair<double, std::string>> Out;
  for (int I = 0; I < Values.size(); ++I)
    Out.emplace_back(Values[I], I < Labels.size() ? Labels[I].toStdString() : std::string());
  return Out;
}

// Finds the series and model point under a place in the view. Points and lines compete by their
// distance in pixels, a bar counts as distance 0; since a later find must be strictly nearer, a
// tie stays with the series on top.
TChartView::THit TChartView::SeriesAt(QPoint Pos) const {
  const QPointF At = F->Plot->mapFrom(this, Pos);
  THit Best;
  double BestDistance = 1e300;
  // Later series lie on top: they win a tie.
  for (int I = static_cast<int>(F->Plottables.size()) - 1; I >= 0; --I) {
    QCPAbstractPlottable* Pl = F->Plottables[size_t(I)];
    if (auto* G = dynamic_cast<TChartGraph*>(Pl)) {
      // Small points can be hit from 5 pixels away, larger ones from a pixel beyond their edge:
      // half size 8 gives 9.
      const double Reach = std::max(5, std::max(G->W, G->H) + 1);
      int K = 0, Near = -1;
      double NearDistance = 1e300;
      QPointF Previous;
      for (auto It = G->data()->constBegin(); It != G->data()->constEnd(); ++It, ++K) {
        const QPointF Px = G->coordsToPixels(It->key, It->value);
        const double D = std::hypot(Px.x() - At.x(), Px.y() - At.y());
        if (D < NearDistance) NearDistance = D, Near = K;
        // A click on the line between two points names the nearer of them.
        if (K > 0 && G->lineStyle() != QCPGraph::lsNone) {
          const QPointF Seg = Px - Previous;
          const double L2 = Seg.x() * Seg.x() + Seg.y() * Seg.y();
          // T is the place along the segment nearest to the pointer, from 0 at the previous point
          // to 1 at this one. From (0, 0) to (10, 0) with the pointer at (4, 2), T is 0.4, the
          // foot (4, 0) and the distance 2, so the previous point is named. Two points on the same
          // pixel give T = 0 instead of a division by zero.
          const double T = L2 > 0 ? std::clamp(QPointF::dotProduct(At - Previous, Seg) / L2, 0.0, 1.0) : 0;
          const QPointF Foot = Previous + T * Seg;
          const double DL = std::hypot(Foot.x() - At.x(), Foot.y() - At.y());
          // A line counts within 3 pixels, and only where it is nearer than the points seen so
          // far, so a click right on a point names that point.
          if (DL <= 3 && DL < BestDistance && DL < NearDistance) {
            BestDistance = DL;
            Best = {I, G->Order[size_t(T < 0.5 ? K - 1 : K)]};
          }
        }
        Previous = Px;
      }
      if (Near >= 0 && NearDistance <= Reach && NearDistance < BestDistance) {
        BestDistance = NearDistance;
        Best = {I, G->Order[size_t(Near)]};
      }
    } else if (auto* B = qobject_cast<QCPBars*>(Pl)) {
      QVariant Details;
      // A negative result means that no bar was hit; otherwise the details name the plotted bar,
      // which BarOrder turns into the model's index.
      if (B->selectTest(At, false, &Details) >= 0 && Details.canConvert<QCPDataSelection>()) {
        const QCPDataSelection Sel = Details.value<QCPDataSelection>();
        const int K = Sel.dataRange().begin();
        const auto& Order = F->BarOrder[size_t(I)];
        if (K >= 0 && size_t(K) < Order.size() && 0 < BestDistance) {
          BestDistance = 0;
          Best = {I, Order[size_t(K)]};
        }
      }
    }
  }
  return Best;
}

int TChartView::LegendRowAt(QPoint Pos) const {
  QCPLegend* L = F->Plot->legend;
  if (!L->visible()) return -1;
  const QPointF At = F->Plot->mapFrom(this, Pos);
  for (int I = 0; I < L->itemCount(); ++I)
    if (L->item(I)->outerRect().contains(At.toPoint())) return I;
  return -1;
}

// An empty title still has a row in the layout, but does not count as hit. The sub-title is not
// tested.
bool TChartView::TitleAt(QPoint Pos) const {
  const QPoint At = F->Plot->mapFrom(this, Pos);
  return !F->Title->text().isEmpty() && F->Title->outerRect().contains(At);
}

std::optional<TAxisSide> TChartView::AxisAt(QPoint Pos) const {
  const QPointF At = F->Plot->mapFrom(this, Pos);
  for (TAxisSide S : {TAxisSide::Left, TAxisSide::Bottom, TAxisSide::Right, TAxisSide::Top}) {
    QCPAxis* A = F->Axis(S);
    if (A->visible() && A->selectTest(At, false) >= 0) return S;
  }
  return std::nullopt;
}

// Draws the plot at another size by resizing the widget itself for a moment. That is not a resize
// of the view, so the legend is fitted by hand before and after.
QImage TChartView::Picture(QSize Size) {
  QCustomPlot& P = *F->Plot;
  const QSize Old = P.size();
  F->FitLegend(Size.height());
  P.resize(Size);
  P.replot(QCustomPlot::rpImmediateRefresh);
  QImage Image(Size, QImage::Format_ARGB32_Premultiplied);
  Image.fill(Qt::white);
  {
    QPainter Painter(&Image);
    P.render(&Painter);
  }
  if (Old != Size) {
    P.resize(Old);
    F->FitLegend(height());
    P.replot(QCustomPlot::rpQueuedRefresh);
  }
  return Image;
}

// Draws the chart into Target on any paint device. Fonts, legend form and the Printing flag are
// changed for the while, so each change made here has to be undone before the end. A device that
// cannot be opened gives false before anything was changed.
bool TChartView::Paint(QPaintDevice& Device, const QRect& Target) {
  QCPPainter Painter;
  if (!Painter.begin(&Device)) return false;
  // Graphs then draw their markers as shapes, which stay sharp when scaled, instead of copying
  // screen pixmaps.
  F->Printing = true;
  Painter.setMode(QCPPainter::pmVectorized);
  Painter.setMode(QCPPainter::pmNoCaching);
  // Laid out as the screen would lay out a chart of the page's size in
  // inches, then drawn scaled to the device: the plot measures its texts
  // in the screen's pixels, so laid out in a printer's pixels its titles,
  // tick numbers and captions would be cut to boxes a fraction their size.
  // Its fonts go in screen pixels for the while, so that the scale grows
  // them with the boxes.
  const int ScreenDpi = std::max(1, F->Plot->logicalDpiY());
  // A 600 dpi printer and a 96 dpi screen give 6.25, so a target 4,800 wide is laid out 768 wide.
  // A device coarser than the screen keeps a scale of 1.
  const double Scale = std::max(1.0, Device.logicalDpiY() / double(ScreenDpi));
  const int W = std::max(1, int(std::lround(Target.width() / Scale)));
  const int H = std::max(1, int(std::lround(Target.height() / Scale)));
  std::vector<std::function<void()>> Restore;
  const auto InPixels = [&](QFont Font, const std::function<void(const QFont&)>& Set) {
    // A font without a point size is already set in pixels and needs no change.
    if (Font.pointSizeF() <= 0) return;
    // Font is copied here, before the next line alters it, so the undo step holds the original.
    Restore.push_back([Set, Font] { Set(Font); });
    // A point is 1/72 inch: 11 points at 96 dpi are 14.67, rounded to 15 pixels.
    Font.setPixelSize(std::max(1, int(std::lround(Font.pointSizeF() * ScreenDpi / 72.0))));
    Set(Font);
  };
  if (Scale > 1) {
    for (QCPTextElement* T : {F->Title, F->SubTitle})
      if (T) InPixels(T->font(), [T](const QFont& Fn) { T->setFont(Fn); });
    for (QCPAxis* A : F->Plot->axisRect()->axes()) {
      InPixels(A->labelFont(), [A](const QFont& Fn) { A->setLabelFont(Fn); });
      InPixels(A->tickLabelFont(), [A](const QFont& Fn) { A->setTickLabelFont(Fn); });
    }
    QCPLegend* L = F->Plot->legend;
    InPixels(L->font(), [L](const QFont& Fn) { L->setFont(Fn); });
    for (int I = 0; I < L->itemCount(); ++I)
      if (QCPAbstractLegendItem* Item = L->item(I)) InPixels(Item->font(), [Item](const QFont& Fn) { Item->setFont(Fn); });
  }
  Painter.translate(Target.topLeft());
  Painter.scale(Scale, Scale);
  // After the fonts are changed, because the height of the legend's rows follows from them, and
  // for the page's height rather than the widget's.
  F->FitLegend(H);
  F->Plot->toPainter(&Painter, W, H);
  Painter.end();
  for (auto R = Restore.rbegin(); R != Restore.rend(); ++R) (*R)();
  F->Printing = false;
  F->FitLegend(height());
  return true;
}

bool TChartView::Print(QPrinter& Printer, const std::string& Title) {
  // Without a printer Qt prints to a PDF; with no file named its engine
  // would start, fail and stay active, refusing every later job.
  if (Printer.outputFormat() == QPrinter::PdfFormat && Printer.outputFileName().isEmpty()) return false;
  // The document carries this chart's title, not the last job's.
  Printer.setDocName(QString::fromStdString(Title));
  // Moved to start at (0, 0), where the painter has its origin: the printer's own margins are
  // already outside it.
  const QRect Page = Printer.pageLayout().paintRectPixels(Printer.resolution()).translated(
      -Printer.pageLayout().paintRectPixels(Printer.resolution()).topLeft());
  // Percentages of the printable area: of 4,800 pixels, 24 percent on each side are 1,152, which
  // leaves 2,496. Margins that leave nothing still give a target of 10 pixels.
  const int L = Page.width() * FModel.MarginLeft / 100, R = Page.width() * FModel.MarginRight / 100;
  const int T = Page.height() * FModel.MarginTop / 100, B = Page.height() * FModel.MarginBottom / 100;
  const QRect Target(Page.left() + L, Page.top() + T, std::max(10, Page.width() - L - R),
                     std::max(10, Page.height() - T - B));
  if (Paint(Printer, Target)) return true;
  // An engine left active by the failed start is ended: the next job prints.
  if (Printer.printerState() == QPrinter::Active && Printer.paintEngine()) Printer.paintEngine()->end();
  return false;
}

// ---- Mouse -------------------------------------------------------------------

void TChartView::MousePress(QPoint Pos, Qt::MouseButton Button, Qt::KeyboardModifiers) {
  F->PressAt = Pos;
  F->PressButton = Button;
  F->Dragging = false;
}

void TChartView::MouseMove(QPoint Pos) {
  if (F->PressButton != Qt::LeftButton) return;
  // A drag starts after more than 4 pixels of movement, so an unsteady click stays a click, and
  // only if it was begun inside the plot area.
  if (!F->Dragging && (Pos - F->PressAt).manhattanLength() > 4 && PlotRect().contains(F->PressAt)) F->Dragging = true;
  if (F->Dragging) {
    // Normalized for display, since a drag to the left or upwards has a negative size.
    F->Band->setGeometry(QRect(F->PressAt, Pos).normalized());
    F->Band->show();
  }
}

void TChartView::MouseRelease(QPoint Pos, QPoint Global, Qt::MouseButton Button, Qt::KeyboardModifiers Mods) {
  // The callbacks and hit tests below expect the view's coordinates, while Pos stays in the plot's
  // for the zoom.
  const TChartMouse Mouse{Button, Mods, F->Plot->mapTo(this, Pos)};
  if (F->Dragging && Button == Qt::LeftButton) {
    F->Band->hide();
    F->Dragging = false;
    F->PressButton = Qt::NoButton;
    // Left unnormalized on purpose of the test below: the sign of width and height tells the
    // direction. Right and down zooms in, any other direction returns the axes to the data's
    // range.
    const QRect R = QRect(F->PressAt, Pos);
    for (TAxisSide S : {TAxisSide::Bottom, TAxisSide::Left, TAxisSide::Right}) {
      TChartAxis& A = FModel.Axis(S);
      if (R.width() > 0 && R.height() > 0) {
        // Right and down: the rectangle's values become the axes' ends.
        const bool Horizontal = S == TAxisSide::Bottom;
        double V1 = FromPixel(S, Horizontal ? R.left() : R.top());
        double V2 = FromPixel(S, Horizontal ? R.right() : R.bottom());
        // On an upright axis the top pixel has the larger value, for example 100 above 80, and
        // SetMinMax refuses ends in the wrong order.
        if (V2 < V1) std::swap(V1, V2);
        // All three flags must be off, because either Automatic or an end's own flag makes that
        // end follow the data again.
        A.Automatic = false;
        A.AutomaticMinimum = A.AutomaticMaximum = false;
        A.SetMinMax(V1, V2);
      } else {
        A.Automatic = true;
        A.AutomaticMinimum = A.AutomaticMaximum = true;
      }
    }
    Refresh();
    if (OnZoom) OnZoom();
    // A drag ends here, so it is not reported as a click as well.
    return;
  }
  F->PressButton = Qt::NoButton;
  // Comes first and for the left button wherever it was released; the calls for a part of the
  // chart follow, for any button, and read the button from Mouse.
  if (Button == Qt::LeftButton && OnClick) OnClick(Mouse);
  // The first part that is hit takes the click, in the order legend, title, axis, series, so a
  // click reaches at most one of these callbacks.
  const QPoint At = Mouse.Pos;
  if (const int Row = LegendRowAt(At); Row >= 0) {
    if (OnClickLegend) OnClickLegend(Row, Mouse);
  } else if (TitleAt(At)) {
    if (OnClickTitle) OnClickTitle(Mouse);
  } else if (const auto Axis = AxisAt(At)) {
    if (OnClickAxis) OnClickAxis(*Axis, Mouse);
  } else if (const THit Hit = SeriesAt(At); Hit.Series >= 0) {
    if (OnClickSeries) OnClickSeries(Hit.Series, Hit.Point, Mouse);
  }
  // Last, so a right click has already been reported for the part under it when the menu opens.
  // The menu needs the screen position, not the plot's.
  if (Button == Qt::RightButton && OnContextMenu) OnContextMenu(Global);
}
