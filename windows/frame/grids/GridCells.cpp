/*
 * Keeps, beside each grid, the texts painted over its titles and the pictures laid in its cells,
 * and merges them into the look of a cell when it is drawn. The writers put plain texts into the
 * grid itself and the painted parts into a registry keyed by the grid's address, then ask the
 * viewport to repaint. ApplyGridCellPaint later reads that registry from the draw handler. A grid
 * without a registry entry counts as using default drawing.
 */
#include "windows/frame/grids/GridCells.h"

#include <unordered_map>

#include "common/Colors.h"
#include "model/ColorSettings.h"

namespace {

// What the writers keep beside one grid.
struct TGridPaints {
  bool DefaultDrawing = true;
  std::unordered_map<int, std::string> Titles;   // column -> text painted over its title
  std::unordered_map<int64_t, QImage> Pictures;  // CellKey -> picture
};

// Row in the high 32 bits, column in the low ones: column 3 of row 2 gives 0x0000000200000003. The
// cast to uint32_t keeps a negative column from spreading its sign over the row bits.
int64_t CellKey(int Col, int Row) { return (int64_t(Row) << 32) | uint32_t(Col); }

std::unordered_map<const TStringGrid*, TGridPaints>& Registry() {
  static std::unordered_map<const TStringGrid*, TGridPaints> registry;
  return registry;
}

// The pointer survives additions for other grids, because unordered_map does not move its
// elements; it ends when the grid's own entry is erased.
TGridPaints* FindPaints(const TStringGrid* Grid) {
  auto& registry = Registry();
  const auto found = registry.find(Grid);
  return found == registry.end() ? nullptr : &found->second;
}

TGridPaints& PaintsOf(TStringGrid& Grid) {
  auto& registry = Registry();
  const auto [at, added] = registry.try_emplace(&Grid);
  // Connected once, when the entry is made. Without the erase, a later grid at the same address
  // would inherit the old titles and pictures.
  if (added) QObject::connect(&Grid, &QObject::destroyed, [key = &Grid] { Registry().erase(key); });
  return at->second;
}

// The cell rectangle when the cell is in view and fits its row and column.
bool VisibleCell(const TStringGrid& Grid, int Col, int Row, QRect& Rect) {
  // QRect's bottom() is top + height - 1, so a cell one pixel high or wide already counts as out
  // of view.
  Rect = Grid.CellRect(Col, Row);
  return Rect.bottom() > Rect.top() && Rect.right() > Rect.left() && Rect.height() <= Grid.RowHeight(Row) &&
         Rect.width() <= Grid.ColWidth(Col);
}

void DropPicture(TGridPaints* Paints, int Col, int Row) {
  if (Paints && !Paints->Pictures.empty()) Paints->Pictures.erase(CellKey(Col, Row));
}

}  // namespace

void SetGridCell(int32_t Column, int32_t Row, const std::string& Text, TStringGrid* Grid) {
  if (!Grid) return;
  TGridPaints* paints = FindPaints(Grid);
  if (!paints || paints->DefaultDrawing) {
    DropPicture(paints, Column, Row);
    Grid->SetCell(Column, Row, Text);
    return;
  }
  // The grid grows before the view test, so the row exists even when its text is then not stored.
  if (Row >= Grid->RowCount()) Grid->SetRowCount(Row + 1);
  QRect rect;
  if (!VisibleCell(*Grid, Column, Row, rect)) return;
  if (Row != 0) {
    DropPicture(paints, Column, Row);
    Grid->SetCell(Column, Row, Text);
    return;
  }
  // The title stays; the text is painted over it.
  paints->Titles[Column] = Text;
  Grid->Viewport()->update(rect);
}

void DrawGridCellImage(int32_t Column, int32_t Row, const QImage& Picture, TStringGrid* Grid) {
  if (!Grid) return;
  TGridPaints* paints = FindPaints(Grid);
  if (!paints || paints->DefaultDrawing) return;
  if (Row >= Grid->RowCount()) Grid->SetRowCount(Row + 1);
  // A picture never replaces a title: clearing the cell's text there would
  // take the column's key away.
  if (Row == 0) return;
  QRect rect = Grid->CellRect(Column, Row);
  if (rect.height() == 0 || rect.width() == 0 || rect.height() > Grid->RowHeight(Row) ||
      rect.width() > Grid->ColWidth(Column))
    return;
  // Widening the column moves the cell's edges, so the rectangle is read again for the repaint
  // below.
  if (rect.width() < Picture.width()) {
    Grid->SetColWidth(Column, Picture.width());
    rect = Grid->CellRect(Column, Row);
  }
  paints->Pictures[CellKey(Column, Row)] = Picture;
  Grid->SetCell(Column, Row, std::string());
  Grid->Viewport()->update(rect);
}

// The one place that creates a registry entry; until it is called for a grid, pictures for that
// grid are ignored.
void SetGridDefaultDrawing(TStringGrid& Grid, bool On) { PaintsOf(Grid).DefaultDrawing = On; }

bool GridDefaultDrawing(const TStringGrid& Grid) {
  const TGridPaints* paints = FindPaints(&Grid);
  return !paints || paints->DefaultDrawing;
}

void ApplyGridCellPaint(const TStringGrid& Grid, int Col, int Row, TCellLook& Look) {
  const TGridPaints* paints = FindPaints(&Grid);
  if (!paints) return;
  if (Row == 0) {
    if (const auto title = paints->Titles.find(Col); title != paints->Titles.end()) {
      // The title colour of the settings ("Colors" "Title").
      Look.Background = Title;
      Look.TextColor = ContrastColor(Title, Look.TextColor);
      Look.Alignment = TCellAlign::Center;
      Look.Text = title->second;
    }
    return;
  }
  if (paints->Pictures.empty()) return;
  if (const auto picture = paints->Pictures.find(CellKey(Col, Row)); picture != paints->Pictures.end()) {
    Look.Picture = picture->second;
    Look.Alignment = TCellAlign::Center;
    Look.Text.clear();
  }
}

void ClearGridCellPaints(TStringGrid& Grid) {
  // The drawing mode stays as it was, and no repaint is asked for here.
  if (TGridPaints* paints = FindPaints(&Grid)) {
    paints->Titles.clear();
    paints->Pictures.clear();
  }
}

void ApplyCellStyle(const TGridCellStyle& S, int FontPointSize, TCellLook& Look) {
  Look.Background = S.Background;
  Look.TextColor = S.TextColor;
  // With no change of size the look keeps the font size it came with; a 10 point grid font and a
  // FontGrow of 2 give 12.
  if (S.FontGrow != 0) Look.FontSize = FontPointSize + S.FontGrow;
  Look.Bold = S.Bold;
  Look.Italic = S.Italic;
  Look.Alignment = S.Align == TCellTextAlign::Left     ? TCellAlign::Left
                   : S.Align == TCellTextAlign::Center ? TCellAlign::Center
                                                       : TCellAlign::Right;
  // Left- and right-aligned texts stand 5 pixels from the edge.
  if (S.Align != TCellTextAlign::Center) Look.Indent = 5;
  Look.Text = S.Text;
  Look.RightLine = S.RightBorder;
}
