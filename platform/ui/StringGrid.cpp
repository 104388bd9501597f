#include "platform/ui/StringGrid.h"

#include "platform/ui/Controls.h"

#include <QAbstractTableModel>
#include <QEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QProxyStyle>
#include <QStaticText>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

// The texts as a table model; the delegate paints from the cell looks, so
// the model only serves the texts to editors.
class TGridModel : public QAbstractTableModel {
 public:
  explicit TGridModel(TStringGrid& Grid) : QAbstractTableModel(&Grid), FGrid(Grid) {}
  int rowCount(const QModelIndex& Parent = {}) const override { return Parent.isValid() ? 0 : FGrid.FRows; }
  int columnCount(const QModelIndex& Parent = {}) const override { return Parent.isValid() ? 0 : FGrid.FCols; }
  QVariant data(const QModelIndex& Index, int Role) const override {
    if (!Index.isValid() || (Role != Qt::DisplayRole && Role != Qt::EditRole)) return {};
    return QString::fromStdString(FGrid.Cell(Index.column(), Index.row()));
  }
  bool setData(const QModelIndex& Index, const QVariant& Value, int Role) override {
    if (!Index.isValid() || Role != Qt::EditRole) return false;
    FGrid.SetCell(Index.column(), Index.row(), Value.toString().toStdString());
    if (FGrid.OnCellEdited) FGrid.OnCellEdited(Index.column(), Index.row());
    return true;
  }
  Qt::ItemFlags flags(const QModelIndex& Index) const override {
    if (!Index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags F = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (FGrid.Editable() && Index.row() >= FGrid.FixedRows() && Index.column() >= FGrid.FixedCols())
      F |= Qt::ItemIsEditable;
    return F;
  }
  using QAbstractTableModel::beginInsertColumns;
  using QAbstractTableModel::beginInsertRows;
  using QAbstractTableModel::beginRemoveColumns;
  using QAbstractTableModel::beginRemoveRows;
  using QAbstractTableModel::endInsertColumns;
  using QAbstractTableModel::endInsertRows;
  using QAbstractTableModel::endRemoveColumns;
  using QAbstractTableModel::endRemoveRows;

 private:
  TStringGrid& FGrid;
};

namespace {

// One number for everything a look paints: equal looks give equal keys.
uint64_t LookKey(const TCellLook& L) {
  uint64_t H = 1469598103934665603ull;
  const auto Mix = [&H](uint64_t V) { H = (H ^ V) * 1099511628211ull; };
  const auto MixText = [&Mix](const std::string& T) {
    Mix(T.size());
    for (const char C : T) Mix(static_cast<unsigned char>(C));
  };
  Mix(L.Background);
  Mix(L.TextColor);
  Mix(static_cast<uint64_t>(L.FontSize));
  Mix((L.Bold ? 1u : 0u) | (L.Italic ? 2u : 0u) | (L.RightLine ? 4u : 0u) | (L.RunsOn ? 8u : 0u));
  Mix(static_cast<uint64_t>(L.Alignment));
  Mix(static_cast<uint64_t>(L.Indent));
  MixText(L.Text);
  Mix(L.Picture.isNull() ? 0 : static_cast<uint64_t>(L.Picture.cacheKey()));
  Mix(static_cast<uint64_t>(L.PicturePlace));
  Mix(L.Shapes.size());
  for (const TCellShape& S : L.Shapes) {
    Mix(static_cast<uint64_t>(S.Kind));
    Mix(S.Points.size());
    for (const auto& [X, Y] : S.Points) Mix(static_cast<uint64_t>(static_cast<uint32_t>(X)) << 32 | static_cast<uint32_t>(Y));
    Mix(S.Pen);
    Mix(S.Brush ? 0x100000000ull | *S.Brush : 0);
    MixText(S.Text);
  }
  for (const int V : {L.BarHeight, L.BarPercent, L.FrameWidth, L.TopLineHeight, L.TextShift})
    Mix(static_cast<uint64_t>(static_cast<uint32_t>(V)));
  for (const TColor C : {L.BarColor, L.RightLineColor, L.FrameColor, L.TopLineColor}) Mix(C);
  return H;
}

// Paints a cell from its look. A grid repaints every visible cell at each
// refresh, so the delegate keeps what does not change from cell to cell:
// the fonts of the looks (the grid's font in its sizes and styles) and the
// laid-out texts, drawn as static texts instead of being shaped again.
class TGridDelegate : public QStyledItemDelegate {
 public:
  explicit TGridDelegate(TStringGrid& Grid) : QStyledItemDelegate(&Grid), FGrid(Grid) {}
  // The key of the look a cell was last painted with (0: not painted since
  // the grid's column count changed).
  uint64_t PaintedKey(int Col, int Row) const {
    const size_t I = static_cast<size_t>(Row) * static_cast<size_t>(FGrid.ColCount()) + static_cast<size_t>(Col);
    return FKeyCols == FGrid.ColCount() && I < FKeys.size() ? FKeys[I] : 0;
  }
  void paint(QPainter* P, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
    const TCellLook Look = FGrid.CellLook(Index.column(), Index.row());
    NotePainted(Index.column(), Index.row(), LookKey(Look));
    const QRect R = Option.rect;
    P->fillRect(R, ToQColor(Look.Background));
    if (!Look.Picture.isNull() && Look.PicturePlace == TPicturePlace::Centred) {
      const QSize S = Look.Picture.size();
      P->save();
      P->setClipRect(R);
      P->drawImage(QPoint(R.left() + (R.width() - S.width()) / 2, R.top() + (R.height() - S.height()) / 2), Look.Picture);
      P->restore();
    } else if (!Look.Picture.isNull()) {
      QSize S = Look.Picture.size();
      S.scale(R.size(), Qt::KeepAspectRatio);
      int X = R.left();
      if (Look.Alignment == TCellAlign::Center) X = R.left() + (R.width() - S.width()) / 2;
      if (Look.Alignment == TCellAlign::Right) X = R.right() + 1 - S.width();
      P->drawImage(QRect(QPoint(X, R.top() + (R.height() - S.height()) / 2), S), Look.Picture);
    }
    if (!Look.Shapes.empty()) PaintCellShapes(*P, R, Look);
    if (!Look.Text.empty()) {
      TFontEntry& F = FontOf(Look);
      const QStaticText& T = TextOf(F, Look.Text);
      const QSizeF Size = T.size();
      const QRect Inner = R.adjusted(Look.Indent, 0, -Look.Indent, 0);
      qreal X = Inner.left();
      if (Look.Alignment == TCellAlign::Right) X = Inner.left() + Inner.width() - Size.width();
      if (Look.Alignment == TCellAlign::Center) X = Inner.left() + (Inner.width() - Size.width()) / 2;
      X -= Look.TextShift;
      const qreal Y = R.top() + (R.height() - F.Height) / 2.0;
      // A text wider than its cell widens the column (after this paint);
      // until then, or when the column cannot grow, it is cut at its right
      // end with an ellipsis, so that a time never loses its first digits.
      const QStaticText* Shown = &T;
      if (!Look.RunsOn && Look.TextShift == 0) {
        const int Need = static_cast<int>(std::ceil(Size.width())) + 2 * Look.Indent;
        FGrid.NoteTextWidth(Index.column(), Need);
        if (Size.width() > Inner.width()) {
          const QString Cut = QFontMetricsF(F.Font).elidedText(T.text(), Qt::ElideRight, std::max(0, Inner.width()));
          Shown = &TextOf(F, Cut.toStdString());
          X = Inner.left();
          if (Look.Alignment == TCellAlign::Right) X = Inner.left() + Inner.width() - Shown->size().width();
        }
      }
      // Neighbouring cells mostly share font and colour: the painter's
      // state is set only when they change.
      if (P->font() != F.Font) P->setFont(F.Font);
      const QColor Ink = ToQColor(Look.TextColor);
      if (P->pen().color() != Ink || P->pen().style() != Qt::SolidLine) P->setPen(Ink);
      // Only a text that does not fit is clipped to its cell.
      const bool Clip = X < R.left() || X + Shown->size().width() > R.left() + R.width() || F.Height > R.height();
      if (Clip) {
        P->save();
        P->setClipRect(R);
      }
      P->drawStaticText(QPointF(X, Y), *Shown);
      if (Clip) P->restore();
    }
    // The one-pixel column a line from top to bottom would cover, filled.
    if (Look.RightLine) P->fillRect(QRect(R.right(), R.top(), 1, R.height()), ToQColor(Look.RightLineColor));
    if (Look.FrameWidth > 0) {
      const int F = std::min({Look.FrameWidth, R.width() / 2, R.height() / 2});
      const QColor C = ToQColor(Look.FrameColor);
      P->fillRect(QRect(R.left(), R.top(), R.width(), F), C);
      P->fillRect(QRect(R.left(), R.bottom() + 1 - F, R.width(), F), C);
      P->fillRect(QRect(R.left(), R.top(), F, R.height()), C);
      P->fillRect(QRect(R.right() + 1 - F, R.top(), F, R.height()), C);
    }
    if (Look.TopLineHeight > 0)
      P->fillRect(QRect(R.left(), R.top(), R.width(), std::min(Look.TopLineHeight, R.height())), ToQColor(Look.TopLineColor));
    if (Look.BarHeight > 0) {
      const int W = R.width() * std::clamp(Look.BarPercent, 0, 100) / 100;
      const int H = std::min(Look.BarHeight, R.height());
      P->fillRect(QRect(R.left(), R.bottom() + 1 - H, W, H), ToQColor(Look.BarColor));
    }
  }

 private:
  void NotePainted(int Col, int Row, uint64_t Key) const {
    if (FKeyCols != FGrid.ColCount()) {
      FKeys.clear();
      FKeyCols = FGrid.ColCount();
    }
    const size_t I = static_cast<size_t>(Row) * static_cast<size_t>(FKeyCols) + static_cast<size_t>(Col);
    if (I >= FKeys.size()) FKeys.resize(I + 1, 0);
    FKeys[I] = Key;
  }
  mutable std::vector<uint64_t> FKeys;  // row-major, FKeyCols a row
  mutable int FKeyCols = -1;
  struct TFontEntry {
    int Size = 0;
    bool Bold = false;
    bool Italic = false;
    QFont Font;
    qreal Height = 0;
    // The laid-out texts in two stores: new texts go into Texts; when it
    // is full it becomes Older, whose texts move back into Texts as they
    // are painted again.
    QHash<QString, QStaticText> Texts, Older;
  };
  // The grid's font in the look's size and style; all of them are made
  // again when the grid's font changes.
  TFontEntry& FontOf(const TCellLook& Look) const {
    const QFont& Base = FGrid.font();
    if (!(Base == FBase)) {
      FBase = Base;
      FFonts.clear();
    }
    const int Size = Look.FontSize > 0 ? Look.FontSize : 0;
    for (TFontEntry& E : FFonts)
      if (E.Size == Size && E.Bold == Look.Bold && E.Italic == Look.Italic) return E;
    TFontEntry E;
    E.Size = Size;
    E.Bold = Look.Bold;
    E.Italic = Look.Italic;
    E.Font = Base;
    if (Size > 0) E.Font.setPointSize(Size);
    E.Font.setBold(Look.Bold);
    E.Font.setItalic(Look.Italic);
    E.Height = QFontMetricsF(E.Font).height();
    FFonts.push_back(std::move(E));
    return FFonts.back();
  }
  // The laid-out text. The stores turn over when the newer one holds what a
  // few screens of changing times need: the texts on the screen stay laid
  // out (a paint after the turn-over lays out only the texts new to it).
  static const QStaticText& TextOf(TFontEntry& F, const std::string& Text) {
    constexpr qsizetype kTextsPerStore = 10000;
    const QString Key = QString::fromUtf8(Text.data(), static_cast<qsizetype>(Text.size()));
    auto It = F.Texts.find(Key);
    if (It != F.Texts.end()) return *It;
    if (F.Texts.size() >= kTextsPerStore) {
      F.Older.swap(F.Texts);
      F.Texts.clear();
    }
    if (auto Old = F.Older.find(Key); Old != F.Older.end()) return *F.Texts.insert(Key, *Old);
    QStaticText T(Key);
    T.setTextFormat(Qt::PlainText);
    T.prepare(QTransform(), F.Font);
    return *F.Texts.insert(Key, T);
  }

  TStringGrid& FGrid;
  mutable QFont FBase;
  mutable std::vector<TFontEntry> FFonts;
};

// The grid's cells are painted whole by the delegate: the style's item
// panels under them (row and item backgrounds) are left out.
class TGridStyle : public QProxyStyle {
 public:
  void drawPrimitive(PrimitiveElement Element, const QStyleOption* Option, QPainter* Painter,
                     const QWidget* Widget) const override {
    if (Element == PE_PanelItemViewRow || Element == PE_PanelItemViewItem) return;
    QProxyStyle::drawPrimitive(Element, Option, Painter, Widget);
  }
};

}  // namespace

namespace {
// Rows or columns hidden or shown one after another: while the headers do
// not paint, a section's change skips finding the section's place, which
// walks every section before it, and while they send no signals the view
// is not told of each section; at the end it places the cells and repaints
// once. A jump over many rows costs each row once, and little.
class TSectionBatch {
 public:
  explicit TSectionBatch(TGridView& View) : FView(View), FHeaders{View.verticalHeader(), View.horizontalHeader()} {
    for (int I = 0; I < 2; ++I) {
      FWas[I] = FHeaders[I]->updatesEnabled();
      FHeaders[I]->setUpdatesEnabled(false);
      FBlocked[I] = FHeaders[I]->blockSignals(true);
    }
  }
  ~TSectionBatch() {
    for (int I = 0; I < 2; ++I) {
      FHeaders[I]->blockSignals(FBlocked[I]);
      FHeaders[I]->setUpdatesEnabled(FWas[I]);
    }
    if (!FBlocked[0] && !FBlocked[1]) FView.SectionsChanged();
  }
  TSectionBatch(const TSectionBatch&) = delete;
  TSectionBatch& operator=(const TSectionBatch&) = delete;

 private:
  TGridView& FView;
  QHeaderView* FHeaders[2];
  bool FWas[2] = {true, true};
  bool FBlocked[2] = {false, false};
};
}  // namespace

TGridView::TGridView(TStringGrid& Grid) : QTableView(&Grid), FGrid(Grid) {
  horizontalHeader()->hide();
  verticalHeader()->hide();
  horizontalHeader()->setMinimumSectionSize(1);
  verticalHeader()->setMinimumSectionSize(1);
  horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setHorizontalScrollMode(ScrollPerPixel);
  setVerticalScrollMode(ScrollPerPixel);
  setSelectionMode(NoSelection);
  setEditTriggers(NoEditTriggers);
  setTabKeyNavigation(false);
  setGridStyle(Qt::SolidLine);
  setCornerButtonEnabled(false);
  // The grid lines are filled in by paintEvent: one-pixel rectangles, much
  // cheaper than the lines the table view draws along every row and column.
  setShowGrid(false);
  setWordWrap(false);
}

void TGridView::resizeEvent(QResizeEvent* Event) {
  QTableView::resizeEvent(Event);
  // A scroll bar shown or hidden changes the room of the cells without a
  // resize of the grid: the bars follow the room the cells have now.
  if (!FGrid.FSyncing) FGrid.UpdateScrollBars();
}

void TGridView::SectionsChanged() {
  updateGeometries();
  viewport()->update();
}

void TGridView::scrollTo(const QModelIndex&, ScrollHint) {
  // The grid scrolls by showing and hiding whole rows and columns.
}

void TGridView::keyPressEvent(QKeyEvent* Event) {
  int C = FGrid.Col(), R = FGrid.Row();
  const int Page = std::max(1, FGrid.VisibleRowCount());
  switch (Event->key()) {
    case Qt::Key_Up:
      --R;
      break;
    case Qt::Key_Down:
      ++R;
      break;
    case Qt::Key_Left:
      --C;
      break;
    case Qt::Key_Right:
      ++C;
      break;
    case Qt::Key_PageUp:
      R -= Page;
      break;
    case Qt::Key_PageDown:
      R += Page;
      break;
    case Qt::Key_Home:
      if (Event->modifiers() & Qt::ControlModifier) R = FGrid.FixedRows();
      C = FGrid.FixedCols();
      break;
    case Qt::Key_End:
      if (Event->modifiers() & Qt::ControlModifier) R = FGrid.RowCount() - 1;
      C = FGrid.ColCount() - 1;
      break;
    case Qt::Key_F2:
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (FGrid.Editable()) edit(model()->index(R, C));
      return;
    default:
      QTableView::keyPressEvent(Event);
      return;
  }
  // Skip hidden columns in the direction of the move.
  if (Event->key() == Qt::Key_Left)
    while (C > FGrid.FixedCols() && FGrid.ColWidth(C) == 0) --C;
  if (Event->key() == Qt::Key_Right)
    while (C < FGrid.ColCount() - 1 && FGrid.ColWidth(C) == 0) ++C;
  FGrid.MoveCurrent(C, R, true);
}

void TGridView::wheelEvent(QWheelEvent* Event) {
  const int Steps = Event->angleDelta().y() / 120;
  if (Steps != 0) FGrid.SetTopRow(FGrid.TopRow() - 3 * Steps);
  Event->accept();
}

void TGridView::mousePressEvent(QMouseEvent* Event) {
  setFocus(Qt::MouseFocusReason);
  const QPoint Pos = Event->position().toPoint();
  emit FGrid.mousePressed(Event->button(), Event->modifiers(), Pos);
  const TGridCoord At = FGrid.MouseToCell(Pos);
  FPressCol = At.Col;
  FPressRow = At.Row;
  FDragTitle = FGrid.ColMoving() && Event->button() == Qt::LeftButton && At.Row >= 0 &&
               At.Row < FGrid.FixedRows() && At.Col >= FGrid.FixedCols();
  FDragRow = FGrid.RowMoving() && Event->button() == Qt::LeftButton && At.Col >= 0 &&
             At.Col < FGrid.FixedCols() && At.Row >= FGrid.FixedRows();
  if (At.Col >= FGrid.FixedCols() && At.Row >= FGrid.FixedRows() && Event->button() == Qt::LeftButton)
    FGrid.MoveCurrent(At.Col, At.Row, true);
  Event->accept();
}

void TGridView::mouseReleaseEvent(QMouseEvent* Event) {
  emit FGrid.mouseReleased(Event->button(), Event->modifiers(), Event->position().toPoint());
  const TGridCoord At = FGrid.MouseToCell(Event->position().toPoint());
  if (FDragTitle && At.Col >= FGrid.FixedCols() && At.Col != FPressCol) {
    // A title dragged onto another column moves its column there.
    const int From = FPressCol;
    FPressCol = FPressRow = -1;
    FDragTitle = false;
    FGrid.MoveColumn(From, At.Col);
    Event->accept();
    return;
  }
  if (FDragRow && At.Row >= FGrid.FixedRows() && At.Row != FPressRow) {
    // A row dragged by its fixed cell onto another row moves it there.
    const int From = FPressRow;
    FPressCol = FPressRow = -1;
    FDragRow = false;
    FGrid.MoveRow(From, At.Row);
    Event->accept();
    return;
  }
  if (At.Col >= 0 && At.Col == FPressCol && At.Row == FPressRow) emit FGrid.cellClicked(At.Col, At.Row);
  FPressCol = FPressRow = -1;
  FDragTitle = false;
  FDragRow = false;
  Event->accept();
}

void TGridView::mouseDoubleClickEvent(QMouseEvent* Event) {
  const TGridCoord At = FGrid.MouseToCell(Event->position().toPoint());
  if (At.Col < 0) return;
  emit FGrid.cellDoubleClicked(At.Col, At.Row);
  if (FGrid.Editable() && At.Col >= FGrid.FixedCols() && At.Row >= FGrid.FixedRows())
    edit(model()->index(At.Row, At.Col));
  Event->accept();
}

void TGridView::mouseMoveEvent(QMouseEvent* Event) { Event->accept(); }

void TGridView::paintEvent(QPaintEvent* Event) {
  if (!FGrid.FPaintScope)
    QTableView::paintEvent(Event);
  else
    FGrid.FPaintScope([this, Event] { QTableView::paintEvent(Event); });
  PaintGridLines(Event->rect());
}

void TGridView::PaintGridLines(const QRect& Dirty) {
  // As the table view places them: the last pixel row of every shown row
  // and the last pixel column of every shown column, no further than the
  // cells reach.
  if (FGrid.FGridLineWidth <= 0) return;
  QStyleOptionViewItem Option;
  initViewItemOption(&Option);
  const QColor Color =
      QColor::fromRgba(static_cast<QRgb>(style()->styleHint(QStyle::SH_Table_GridLineColor, &Option, this)));
  // The rows in view: the fixed ones, then from the top row on until the
  // viewport's bottom (the rows scrolled past are hidden), so a repaint
  // costs the rows shown, not the rows of the grid.
  std::vector<int> Lines;
  const int Height = viewport()->height();
  for (int R = 0; R < FGrid.FRows; ++R) {
    if (R == FGrid.FFixedRows) R = std::max(R, FGrid.FTopRow);
    if (R >= FGrid.FRows) break;
    if (isRowHidden(R)) continue;
    const int Top = rowViewportPosition(R);
    if (R >= FGrid.FFixedRows && Top > Height) break;
    Lines.push_back(Top + rowHeight(R) - 1);
  }
  int Right = -1, Bottom = -1;
  for (int C = 0; C < FGrid.FCols; ++C)
    if (!isColumnHidden(C)) Right = std::max(Right, columnViewportPosition(C) + columnWidth(C) - 1);
  for (int Y : Lines) Bottom = std::max(Bottom, Y);
  const QRect Area = Dirty.intersected(QRect(QPoint(0, 0), QPoint(Right, Bottom)));
  if (Area.isEmpty()) return;
  QPainter P(viewport());
  for (int Y : Lines)
    if (Y >= Area.top() && Y <= Area.bottom()) P.fillRect(QRect(Area.left(), Y, Area.width(), 1), Color);
  for (int C = 0; C < FGrid.FCols; ++C) {
    if (isColumnHidden(C)) continue;
    const int X = columnViewportPosition(C) + columnWidth(C) - 1;
    if (X >= Area.left() && X <= Area.right()) P.fillRect(QRect(X, Area.top(), 1, Area.height()), Color);
  }
}

TStringGrid::TStringGrid(QWidget* Parent) : QWidget(Parent) {
  FModel = new TGridModel(*this);
  FView = new TGridView(*this);
  FView->setModel(FModel);
  FView->setItemDelegate(new TGridDelegate(*this));
  auto* Style = new TGridStyle;
  Style->setParent(this);  // deleted after the view, which uses it to the end
  FView->setStyle(Style);
  FView->setGridStyle(Qt::SolidLine);
  FVBar = new QScrollBar(Qt::Vertical, this);
  FHBar = new QScrollBar(Qt::Horizontal, this);
  auto* Layout = new QGridLayout(this);
  Layout->setContentsMargins(0, 0, 0, 0);
  Layout->setSpacing(0);
  Layout->addWidget(FView, 0, 0);
  Layout->addWidget(FVBar, 0, 1);
  Layout->addWidget(FHBar, 1, 0);
  connect(FVBar, &QScrollBar::valueChanged, this, [this](int V) {
    if (!FSyncing) SetTopRow(V);
  });
  connect(FHBar, &QScrollBar::valueChanged, this, [this](int V) {
    if (!FSyncing) SetLeftCol(V);
  });
  setFocusProxy(FView);
  FView->verticalHeader()->setDefaultSectionSize(FDefaultRowHeight + 1);
  SetColCount(5);
  SetRowCount(5);
}

TStringGrid::~TStringGrid() = default;

int TStringGrid::ColCount() const { return FCols; }
int TStringGrid::RowCount() const { return FRows; }

void TStringGrid::SetColCount(int Count) {
  Count = std::max(0, Count);
  if (Count == FCols) return;
  const int Stored = CellRows();
  std::deque<std::string> Cells(static_cast<size_t>(Count) * Stored);
  const int Keep = std::min(Count, FCols);
  for (int R = 0; R < Stored; ++R)
    for (int C = 0; C < Keep; ++C)
      Cells[static_cast<size_t>(R) * Count + C] = std::move(FCells[static_cast<size_t>(R) * FCols + C]);
  const int Old = FCols;
  if (Count > Old) {
    FModel->beginInsertColumns({}, Old, Count - 1);
    FCells = std::move(Cells);
    FCols = Count;
    FColWidths.resize(Count, FDefaultColWidth);
    FAskedWidths.resize(Count, FDefaultColWidth);
    FTextWidths.resize(Count, 0);
    FModel->endInsertColumns();
    for (int C = Old; C < Count; ++C) ApplyColVisibility(C);
  } else {
    FModel->beginRemoveColumns({}, Count, Old - 1);
    FCells = std::move(Cells);
    FCols = Count;
    FColWidths.resize(Count);
    FAskedWidths.resize(Count);
    FTextWidths.resize(Count);
    FModel->endRemoveColumns();
  }
  if (FFixedCols > FCols) FFixedCols = FCols;
  if (FCurrent.Col >= FCols) FCurrent.Col = std::max(FFixedCols, FCols - 1);
  SetLeftCol(FLeftCol);
  UpdateScrollBars();
}

void TStringGrid::SetRowCount(int Count) {
  Count = std::max(0, Count);
  if (Count == FRows) return;
  const int Old = FRows;
  if (Count > Old) {
    // The new rows are empty: their cells are made when first written, so a
    // grid of many rows grows at once.
    FModel->beginInsertRows({}, Old, Count - 1);
    FRows = Count;
    if (!FPending.empty()) FPending.resize(Count, 0);
    FRowHeights.resize(Count, FDefaultRowHeight);
    FModel->endInsertRows();
    for (int R = Old; R < Count; ++R) ApplyRowVisibility(R);
  } else {
    FModel->beginRemoveRows({}, Count, Old - 1);
    if (CellRows() > Count) FCells.resize(static_cast<size_t>(Count) * FCols);
    FRows = Count;
    if (!FPending.empty()) {
      FPending.resize(Count);
      FPendingCount = static_cast<size_t>(std::count(FPending.begin(), FPending.end(), uint8_t{1}));
    }
    FRowHeights.resize(Count);
    FModel->endRemoveRows();
  }
  if (FFixedRows > FRows) FFixedRows = FRows;
  if (FCurrent.Row >= FRows) FCurrent.Row = std::max(FFixedRows, FRows - 1);
  SetTopRow(FTopRow);
  UpdateScrollBars();
}

std::string TStringGrid::Cell(int Col, int Row) const {
  if (Col < 0 || Row < 0 || Col >= FCols || Row >= FRows) return {};
  // A grid is never a const object: the const is the reader's promise.
  if (IsPending(Row)) const_cast<TStringGrid*>(this)->FillFrom(Row, true);
  if (Row >= CellRows()) return {};
  return FCells[static_cast<size_t>(Row) * FCols + Col];
}

void TStringGrid::SetCell(int Col, int Row, const std::string& Text) {
  if (Col < 0 || Row < 0 || Col >= FCols || Row >= FRows) return;
  if (IsPending(Row)) FillFrom(Row, false);
  if (Row >= CellRows()) {
    if (Text.empty()) return;
    StoreRows(Row + 1);
  }
  std::string& Slot = FCells[static_cast<size_t>(Row) * FCols + Col];
  if (Slot == Text) return;
  Slot = Text;
  if (!FQuietFill) InvalidateCell(Col, Row);
}

void TStringGrid::SetRowsPending(int From) {
  From = std::max(0, From);
  FPending.assign(static_cast<size_t>(FRows), 0);
  FPendingCount = 0;
  if (From >= FRows) {
    FPending.clear();
    return;
  }
  std::fill(FPending.begin() + From, FPending.end(), uint8_t{1});
  FPendingCount = static_cast<size_t>(FRows - From);
}

void TStringGrid::AddRowsPending(int From) {
  From = std::max(0, From);
  if (From >= FRows) return;
  if (FPending.size() != static_cast<size_t>(FRows)) FPending.resize(static_cast<size_t>(FRows), 0);
  for (int R = From; R < FRows; ++R)
    if (!FPending[static_cast<size_t>(R)]) {
      FPending[static_cast<size_t>(R)] = 1;
      ++FPendingCount;
    }
}

void TStringGrid::FillPendingRows(int From, int To) {
  for (int R = std::max(0, From); R <= To && R < FRows && FPendingCount > 0; ++R)
    if (IsPending(R)) FillFrom(R, false);
}

void TStringGrid::FillFrom(int Row, bool Quiet) {
  constexpr int kBlock = 64;
  int Count = 0;
  while (Count < kBlock && IsPending(Row + Count)) {
    FPending[static_cast<size_t>(Row + Count)] = 0;
    --FPendingCount;
    ++Count;
  }
  if (FPendingCount == 0) FPending.clear();
  const bool Was = FQuietFill;
  FQuietFill = Quiet;
  try {
    FillRows(Row, Count);
  } catch (...) {
    FQuietFill = Was;
    throw;
  }
  FQuietFill = Was;
}

void TStringGrid::FillRows(int, int) {}

int TStringGrid::CellRows() const { return FCols > 0 ? static_cast<int>(FCells.size() / static_cast<size_t>(FCols)) : 0; }

void TStringGrid::StoreRows(int Rows) {
  const size_t Size = static_cast<size_t>(std::min(Rows, FRows)) * FCols;
  // A deque grows without moving the cells it holds.
  if (FCells.size() < Size) FCells.resize(Size);
}

std::vector<std::string> TStringGrid::RowTexts(int Row) const {
  std::vector<std::string> Out;
  for (int C = 0; C < FCols; ++C) Out.push_back(Cell(C, Row));
  return Out;
}

void TStringGrid::SetRowTexts(int Row, const std::vector<std::string>& Texts) {
  for (int C = 0; C < FCols && C < static_cast<int>(Texts.size()); ++C) SetCell(C, Row, Texts[C]);
}

void TStringGrid::ClearCells() {
  FPending.clear();
  FPendingCount = 0;
  for (size_t I = static_cast<size_t>(std::min(1, FRows)) * FCols; I < FCells.size(); ++I) FCells[I].clear();
  FView->viewport()->update();
}

void TStringGrid::MoveColumn(int From, int To) {
  if (From < 0 || To < 0 || From >= FCols || To >= FCols || From == To) return;
  FillPendingRows(0, FRows - 1);
  StoreRows(FRows);
  const auto Rotate = [From, To](auto First) {
    if (From < To)
      std::rotate(First + From, First + From + 1, First + To + 1);
    else
      std::rotate(First + To, First + From, First + From + 1);
  };
  for (int R = 0; R < FRows; ++R) Rotate(FCells.begin() + static_cast<std::ptrdiff_t>(R) * FCols);
  Rotate(FColWidths.begin());
  Rotate(FAskedWidths.begin());
  Rotate(FTextWidths.begin());
  for (int C = std::min(From, To); C <= std::max(From, To); ++C) ApplyColVisibility(C);
  UpdateScrollBars();
  FView->viewport()->update();
  emit columnMoved(From, To);
}

void TStringGrid::MoveRow(int From, int To) {
  if (From < 0 || To < 0 || From >= FRows || To >= FRows || From == To) return;
  const auto Rotate = [From, To](auto First) {
    if (From < To)
      std::rotate(First + From, First + From + 1, First + To + 1);
    else
      std::rotate(First + To, First + From, First + From + 1);
  };
  StoreRows(FRows);
  for (int C = 0; C < FCols; ++C) {
    std::vector<std::string> Column(static_cast<size_t>(FRows));
    for (int R = 0; R < FRows; ++R) Column[static_cast<size_t>(R)] = std::move(FCells[static_cast<size_t>(R) * FCols + C]);
    Rotate(Column.begin());
    for (int R = 0; R < FRows; ++R) FCells[static_cast<size_t>(R) * FCols + C] = std::move(Column[static_cast<size_t>(R)]);
  }
  if (static_cast<int>(FRowHeights.size()) == FRows) Rotate(FRowHeights.begin());
  for (int R = std::min(From, To); R <= std::max(From, To); ++R) ApplyRowVisibility(R);
  UpdateScrollBars();
  FView->viewport()->update();
  emit rowMoved(From, To);
}

int TStringGrid::ColWidth(int Col) const { return Col >= 0 && Col < FCols ? FColWidths[Col] : 0; }

void TStringGrid::SetColWidth(int Col, int Width) {
  if (Col < 0 || Col >= FCols) return;
  AskColWidth(Col, Width);
  ApplyColVisibility(Col);
  UpdateScrollBars();
}

void TStringGrid::AskColWidth(int Col, int Width) {
  Width = std::max(0, Width);
  // The same width asked again (a window's refresh) keeps what the texts
  // widened the column to; a new one is measured against the texts again.
  if (FAskedWidths[Col] != Width) {
    FAskedWidths[Col] = Width;
    FTextWidths[Col] = 0;
  }
  FColWidths[Col] = Width == 0 ? 0 : std::max(Width, std::min(FTextWidths[Col], WidestCol(Col)));
}

int TStringGrid::WidestCol(int Col) const {
  // A column grows to the room of the cells, less the other fixed columns,
  // and never below what was asked.
  int Room = FView->viewport()->width();
  for (int C = 0; C < FFixedCols && C < FCols; ++C)
    if (C != Col && FColWidths[C] > 0) Room -= FColWidths[C] + 1;
  return std::max(FAskedWidths[Col], Room - 1);
}

void TStringGrid::NoteTextWidth(int Col, int Width) {
  if (Col < 0 || Col >= FCols || Width <= FTextWidths[Col]) return;
  FTextWidths[Col] = Width;
  if (Width > FColWidths[Col]) FitColumnsLater();
}

void TStringGrid::FitColumnsLater() {
  if (FFitPending) return;
  FFitPending = true;
  QMetaObject::invokeMethod(this, [this] { FitColumns(); }, Qt::QueuedConnection);
}

void TStringGrid::FitColumns() {
  FFitPending = false;
  bool Changed = false;
  {
    const TSectionBatch Batch(*FView);
    for (int C = 0; C < FCols; ++C) {
      if (FColWidths[C] == 0) continue;
      const int Width = std::max(FAskedWidths[C], std::min(FTextWidths[C], WidestCol(C)));
      if (Width == FColWidths[C]) continue;
      FColWidths[C] = Width;
      ApplyColVisibility(C);
      Changed = true;
    }
  }
  if (!Changed) return;
  UpdateScrollBars();
  // Painted again at once, so that the cut texts do not stay on the screen
  // until the next repaint.
  if (FView->viewport()->isVisible())
    FView->viewport()->repaint();
  else
    FView->viewport()->update();
  emit columnsFitted();
}

void TStringGrid::changeEvent(QEvent* Event) {
  QWidget::changeEvent(Event);
  if (Event->type() != QEvent::FontChange) return;
  // Another font: the columns go back to the widths asked for and widen
  // again to the texts as they are painted in it.
  const TSectionBatch Batch(*FView);
  for (int C = 0; C < FCols; ++C) {
    FTextWidths[C] = 0;
    FColWidths[C] = FAskedWidths[C];
    ApplyColVisibility(C);
  }
  UpdateScrollBars();
  FView->viewport()->update();
}

int TStringGrid::RowHeight(int Row) const { return Row >= 0 && Row < FRows ? FRowHeights[Row] : 0; }

void TStringGrid::SetRowHeight(int Row, int Height) {
  if (Row < 0 || Row >= FRows) return;
  FRowHeights[Row] = std::max(0, Height);
  ApplyRowVisibility(Row);
  UpdateScrollBars();
}

void TStringGrid::SetDefaultColWidth(int Width) {
  FDefaultColWidth = std::max(0, Width);
  for (int C = 0; C < FCols; ++C) {
    AskColWidth(C, FDefaultColWidth);
    ApplyColVisibility(C);
  }
  UpdateScrollBars();
}

void TStringGrid::SetDefaultRowHeight(int Height) {
  FDefaultRowHeight = std::max(0, Height);
  std::fill(FRowHeights.begin(), FRowHeights.end(), FDefaultRowHeight);
  // Rows the view adds, and the rows it shows now, take this size in one
  // pass of the view.
  FView->verticalHeader()->setDefaultSectionSize(FDefaultRowHeight + 1);
  const TSectionBatch Batch(*FView);
  for (int R = 0; R < FRows; ++R) ApplyRowVisibility(R);
  UpdateScrollBars();
}

void TStringGrid::SetGridLineWidth(int Width) {
  Width = std::clamp(Width, 0, 1);
  if (Width == FGridLineWidth) return;
  FGridLineWidth = Width;
  FView->viewport()->update();
}

void TStringGrid::SetFixedRows(int Count) {
  FFixedRows = std::clamp(Count, 0, FRows);
  FTopRow = std::max(FTopRow, FFixedRows);
  if (FCurrent.Row < FFixedRows) FCurrent.Row = FFixedRows;
  ApplyVisibility();
  SetTopRow(FTopRow);
}

void TStringGrid::SetFixedCols(int Count) {
  FFixedCols = std::clamp(Count, 0, FCols);
  FLeftCol = std::max(FLeftCol, FFixedCols);
  if (FCurrent.Col < FFixedCols) FCurrent.Col = FFixedCols;
  ApplyVisibility();
  SetLeftCol(FLeftCol);
}

void TStringGrid::ApplyRowVisibility(int Row) {
  const bool Hidden = FRowHeights[Row] == 0 || (Row >= FFixedRows && Row < FTopRow);
  if (FView->isRowHidden(Row) != Hidden) FView->setRowHidden(Row, Hidden);
  // A section holds the cell and its grid line. Each change of a section's
  // size makes the view place every section again, so a row whose section
  // already has its size (a new row at the default height) is left alone.
  if (!Hidden && FView->rowHeight(Row) != FRowHeights[Row] + 1) FView->setRowHeight(Row, FRowHeights[Row] + 1);
}

void TStringGrid::ApplyColVisibility(int Col) {
  const bool Hidden = FColWidths[Col] == 0 || (Col >= FFixedCols && Col < FLeftCol);
  if (!Hidden) FView->setColumnWidth(Col, FColWidths[Col] + 1);
  if (FView->isColumnHidden(Col) != Hidden) FView->setColumnHidden(Col, Hidden);
}

void TStringGrid::ApplyVisibility() {
  const TSectionBatch Batch(*FView);
  for (int R = 0; R < FRows; ++R) ApplyRowVisibility(R);
  for (int C = 0; C < FCols; ++C) ApplyColVisibility(C);
}

namespace {
// The smallest first scrollable index from which every item to the end fits
// into Avail pixels (each item also takes one grid line).
int MaxFirst(const std::vector<int>& Sizes, int Fixed, int Avail) {
  const int Count = static_cast<int>(Sizes.size());
  for (int I = 0; I < Fixed && I < Count; ++I)
    if (Sizes[I] > 0) Avail -= Sizes[I] + 1;
  int First = Count;
  int Used = 0;
  for (int I = Count - 1; I >= Fixed; --I) {
    if (Sizes[I] == 0) {
      First = I;
      continue;
    }
    if (Used + Sizes[I] + 1 > Avail && First < Count) break;
    Used += Sizes[I] + 1;
    First = I;
  }
  return std::max(Fixed, std::min(First, std::max(Fixed, Count - 1)));
}

int FullyShown(const std::vector<int>& Sizes, int Fixed, int First, int Avail) {
  for (int I = 0; I < Fixed && I < static_cast<int>(Sizes.size()); ++I)
    if (Sizes[I] > 0) Avail -= Sizes[I] + 1;
  int N = 0;
  for (int I = First; I < static_cast<int>(Sizes.size()); ++I) {
    if (Sizes[I] == 0) continue;
    if (Sizes[I] > Avail) break;
    Avail -= Sizes[I] + 1;
    ++N;
  }
  return N;
}
}  // namespace

int TStringGrid::MaxTopRow() const { return MaxFirst(FRowHeights, FFixedRows, FView->viewport()->height()); }
int TStringGrid::MaxLeftCol() const { return MaxFirst(FColWidths, FFixedCols, FView->viewport()->width()); }

int TStringGrid::VisibleRowCount() const {
  return FullyShown(FRowHeights, FFixedRows, FTopRow, FView->viewport()->height());
}
int TStringGrid::VisibleColCount() const {
  return FullyShown(FColWidths, FFixedCols, FLeftCol, FView->viewport()->width());
}

bool TStringGrid::MoveFirst(int& First, int To, int Fixed, int Count, int Max, void (TStringGrid::*Apply)(int)) {
  To = std::clamp(To, Fixed, std::max(Fixed, Count - 1));
  To = std::min(To, std::max(Fixed, Max));
  if (To == First) return false;
  // Only the rows or columns between the old and the new first one change.
  const int Lo = std::min(To, First), Hi = std::max(To, First);
  First = To;
  const TSectionBatch Batch(*FView);
  for (int I = std::max(Lo, Fixed); I < Hi && I < Count; ++I) (this->*Apply)(I);
  return true;
}

void TStringGrid::SetTopRow(int Row) {
  if (MoveFirst(FTopRow, Row, FFixedRows, FRows, MaxTopRow(), &TStringGrid::ApplyRowVisibility)) emit scrolled();
  UpdateScrollBars();
}

void TStringGrid::SetLeftCol(int Col) {
  if (MoveFirst(FLeftCol, Col, FFixedCols, FCols, MaxLeftCol(), &TStringGrid::ApplyColVisibility)) emit scrolled();
  UpdateScrollBars();
}

void TStringGrid::UpdateScrollBars() {
  FSyncing = true;
  const int MaxTop = std::max(FFixedRows, MaxTopRow());
  FVBar->setRange(FFixedRows, MaxTop);
  FVBar->setPageStep(std::max(1, VisibleRowCount()));
  FVBar->setValue(FTopRow);
  FVBar->setVisible(MaxTop > FFixedRows);
  const int MaxLeft = std::max(FFixedCols, MaxLeftCol());
  FHBar->setRange(FFixedCols, MaxLeft);
  FHBar->setPageStep(std::max(1, VisibleColCount()));
  FHBar->setValue(FLeftCol);
  FHBar->setVisible(MaxLeft > FFixedCols);
  FSyncing = false;
}

void TStringGrid::resizeEvent(QResizeEvent* Event) {
  QWidget::resizeEvent(Event);
  // More room: the columns whose texts were cut may widen now.
  for (int C = 0; C < FCols; ++C)
    if (FColWidths[C] > 0 && FTextWidths[C] > FColWidths[C]) {
      FitColumnsLater();
      break;
    }
  SetTopRow(FTopRow);
  SetLeftCol(FLeftCol);
}

void TStringGrid::ScrollIntoView(int Col, int Row) {
  if (Row >= FFixedRows) {
    if (Row < FTopRow) {
      SetTopRow(Row);
    } else {
      // Move the top down until the row is fully shown.
      while (FTopRow < Row && FTopRow + VisibleRowCount() <= Row) {
        const int Before = FTopRow;
        SetTopRow(FTopRow + 1);
        if (FTopRow == Before) break;
      }
    }
  }
  if (Col >= FFixedCols) {
    if (Col < FLeftCol) {
      SetLeftCol(Col);
    } else {
      while (FLeftCol < Col && FLeftCol + VisibleColCount() <= Col) {
        const int Before = FLeftCol;
        SetLeftCol(FLeftCol + 1);
        if (FLeftCol == Before) break;
      }
    }
  }
}

void TStringGrid::MoveCurrent(int Col, int Row, bool Emit) {
  if (FRows <= FFixedRows || FCols <= FFixedCols) return;
  Col = std::clamp(Col, FFixedCols, FCols - 1);
  Row = std::clamp(Row, FFixedRows, FRows - 1);
  ScrollIntoView(Col, Row);
  if (FCurrent.Col == Col && FCurrent.Row == Row) return;
  FCurrent = {Col, Row};
  FView->viewport()->update();
  if (Emit) emit currentCellChanged(Col, Row);
}

void TStringGrid::SetCurrent(int Col, int Row) { MoveCurrent(Col, Row, true); }

void TStringGrid::SetRowSelect(bool On) {
  FRowSelect = On;
  FView->viewport()->update();
}

void TStringGrid::SetEditable(bool On) {
  FEditable = On;
  FView->setEditTriggers(On ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                            : QAbstractItemView::NoEditTriggers);
}

QRect TStringGrid::CellRect(int Col, int Row) const {
  if (Col < 0 || Row < 0 || Col >= FCols || Row >= FRows) return {};
  if (FView->isColumnHidden(Col) || FView->isRowHidden(Row)) return {};
  const QRect R(FView->columnViewportPosition(Col), FView->rowViewportPosition(Row), FColWidths[Col], FRowHeights[Row]);
  if (!R.intersects(FView->viewport()->rect())) return {};
  return R;
}

TGridCoord TStringGrid::MouseToCell(QPoint ViewportPos) const {
  const int C = FView->columnAt(ViewportPos.x());
  const int R = FView->rowAt(ViewportPos.y());
  if (C < 0 || R < 0) return {};
  return {C, R};
}

void TStringGrid::SetDrawCellHandler(TDrawCellHandler Handler) {
  FHandler = std::move(Handler);
  FView->viewport()->update();
}

TCellState TStringGrid::StateOf(int Col, int Row) const {
  TCellState S;
  S.Fixed = Col < FFixedCols || Row < FFixedRows;
  S.Focused = !S.Fixed && Col == FCurrent.Col && Row == FCurrent.Row;
  S.Selected = !S.Fixed && Row == FCurrent.Row && (FRowSelect || Col == FCurrent.Col);
  return S;
}

TCellLook TStringGrid::DefaultLook(int Col, int Row, const TCellState& State) const {
  TCellLook L;
  L.Text = Cell(Col, Row);
  if (State.Fixed) {
    L.Background = clBtnFace;
    L.TextColor = clBtnText;
  } else if (State.Selected) {
    L.Background = clHighlight;
    L.TextColor = clHighlightText;
  }
  return L;
}

TCellLook TStringGrid::CellLook(int Col, int Row, const TCellState& State) const {
  TCellLook L = DefaultLook(Col, Row, State);
  if (FHandler) FHandler(Col, Row, State, L);
  return L;
}

TCellLook TStringGrid::CellLook(int Col, int Row) const { return CellLook(Col, Row, StateOf(Col, Row)); }

QWidget* TStringGrid::Viewport() const { return FView->viewport(); }

void TStringGrid::Invalidate() { FView->viewport()->update(); }

void TStringGrid::InvalidateChangedLooks() {
  const auto* Delegate = dynamic_cast<const TGridDelegate*>(FView->itemDelegate());
  if (!Delegate) return;
  const auto Shown = [](int Fixed, int First, int Visible, int Count) {
    std::vector<int> Out;
    for (int I = 0; I < Fixed && I < Count; ++I) Out.push_back(I);
    // One more than the whole ones: the last may show in part.
    for (int I = std::max(First, Fixed); I <= First + Visible && I < Count; ++I) Out.push_back(I);
    return Out;
  };
  const std::vector<int> Cols = Shown(FFixedCols, FLeftCol, VisibleColCount(), FCols);
  for (const int Row : Shown(FFixedRows, FTopRow, VisibleRowCount(), FRows))
    for (const int Col : Cols)
      if (!CellRect(Col, Row).isEmpty() && LookKey(CellLook(Col, Row)) != Delegate->PaintedKey(Col, Row))
        InvalidateCell(Col, Row);
}

void TStringGrid::InvalidateCell(int Col, int Row) {
  // The cell and its grid lines.
  const QRect R = CellRect(Col, Row);
  if (!R.isEmpty()) FView->viewport()->update(R.adjusted(0, 0, 1, 1));
}

void PaintCellShapes(QPainter& P, const QRect& Cell, const TCellLook& Look, double Scale) {
  const auto At = [&](const std::pair<int, int>& Pt) {
    return QPointF(Cell.left() + Pt.first * Scale, Cell.top() + Pt.second * Scale);
  };
  P.save();
  P.setClipRect(Cell);
  P.setRenderHint(QPainter::Antialiasing, false);
  for (const TCellShape& S : Look.Shapes) {
    if (S.Points.empty()) continue;
    P.setPen(QPen(ToQColor(S.Pen)));
    P.setBrush(S.Brush ? QBrush(ToQColor(*S.Brush)) : QBrush(Qt::NoBrush));
    switch (S.Kind) {
      case TCellShapeKind::Ellipse:
      case TCellShapeKind::Rectangle: {
        if (S.Points.size() < 2) break;
        const QRectF Box(At(S.Points[0]), At(S.Points[1]));
        if (S.Kind == TCellShapeKind::Ellipse)
          P.drawEllipse(Box);
        else
          P.drawRect(Box);
        break;
      }
      case TCellShapeKind::Polygon: {
        QPolygonF Poly;
        for (const auto& Pt : S.Points) Poly << At(Pt);
        P.drawPolygon(Poly);
        break;
      }
      case TCellShapeKind::Text: {
        const QFontMetricsF M(P.font());
        P.drawText(At(S.Points[0]) + QPointF(0, M.ascent()), QString::fromStdString(S.Text));
        break;
      }
    }
  }
  P.restore();
}
