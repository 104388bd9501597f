// The string grid every window shows its results in: a QTableView over a
// model of texts, painted by a delegate from cell looks.
//
// API note
// - Cells are addressed (Col, Row) with row 0 the titles, as a model row of
//   its own: Cell / SetCell, ColCount / RowCount, Rows(row) and Cols(col).
// - ColWidth(col) in pixels, 0 = hidden; RowHeight(row); defaults with
//   SetDefaultColWidth / SetDefaultRowHeight. A column is never narrower
//   than the widest text painted in it (with its indents): a paint that
//   finds a wider text widens the column right after it (columnsFitted),
//   up to the room of the cells. A text that does not fit is cut at its
//   right end with an ellipsis, whatever its alignment. A font change
//   gives the columns the widths asked for back and they widen again to
//   the texts in the new font; a cell whose look runs its text on into the
//   next cells (RunsOn, TextShift) neither widens nor is cut short.
// - FixedRows / FixedCols stay in place; the rest scrolls by whole cells:
//   TopRow is the first scrollable row shown, LeftCol the first scrollable
//   column. The grid is the widget; View() is the table view inside it,
//   whose viewport holds the cells.
// - CellRect(col, row): the cell in the viewport's coordinates, empty when
//   the cell is not in view. MouseToCell(point) maps a viewport point to a
//   cell ({-1, -1} when none).
// - SetDrawCellHandler(handler): the handler gets the default look of a cell
//   (its text, fixed cells in the button face colour, the current cell
//   highlighted) and changes it; CellLook(col, row) gives the look the
//   delegate paints, printing and picture copies use the same. A changed
//   text repaints only its cell; InvalidateCell repaints one cell whose
//   look changed otherwise, Invalidate all of them. InvalidateChangedLooks
//   repaints the cells in view whose look is no longer the one they were
//   painted with (a fill whose colours, markers or pictures changed with
//   its texts or without them calls it at its end).
// - SetPaintScope(scope): the scope runs around each repaint of the cells
//   (it calls the paint it is given once), so the handler's owner can take
//   a lock once per repaint instead of once per cell.
// - Col() / Row(): the current cell; signals cellClicked, cellDoubleClicked,
//   currentCellChanged, mousePressed and mouseReleased (viewport
//   coordinates; every release, a drag's too), scrolled.
// - SetColMoving(true): a title cell of a scrollable column dragged onto
//   another scrollable column moves it there (MoveColumn); columnMoved
//   tells the owner. SetRowMoving(true) does the same for rows, dragged by
//   their fixed cell at the left (MoveRow, rowMoved).
// - The grid implements IGridCells for the CSV and clipboard texts.
// - A subclass can leave rows to be read when first used: SetRowsPending
//   marks rows, and the first read of such a row (Cell, a paint, a copy, an
//   edit) calls FillRows for it and the pending rows after it.
#pragma once

#include "platform/export/GridText.h"
#include "platform/ui/CellLook.h"

#include <QPoint>
#include <QRect>
#include <QTableView>
#include <QWidget>

#include <deque>
#include <functional>
#include <string>
#include <vector>

class QScrollBar;
class TGridModel;
class TStringGrid;

struct TGridCoord {
  int Col = -1;
  int Row = -1;
  bool operator==(const TGridCoord&) const = default;
};

// The table view inside a grid. It never scrolls by itself: the grid shows
// and hides whole rows and columns; keys, wheel and mouse go to the grid.
class TGridView : public QTableView {
 public:
  explicit TGridView(TStringGrid& Grid);
  void scrollTo(const QModelIndex& Index, ScrollHint Hint = EnsureVisible) override;
  // Sections shown, hidden or resized without the headers' signals: the
  // cells are placed again and repainted.
  void SectionsChanged();

 protected:
  void keyPressEvent(QKeyEvent* Event) override;
  void wheelEvent(QWheelEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  void mouseDoubleClickEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void paintEvent(QPaintEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;

 private:
  void PaintGridLines(const QRect& Dirty);
  TStringGrid& FGrid;
  int FPressCol = -1;
  int FPressRow = -1;
  bool FDragTitle = false;  // the press may move a column (ColMoving)
  bool FDragRow = false;    // the press may move a row (RowMoving)
};

class TStringGrid : public QWidget, public IGridCells {
  Q_OBJECT
 public:
  using TDrawCellHandler = std::function<void(int Col, int Row, const TCellState& State, TCellLook& Look)>;

  explicit TStringGrid(QWidget* Parent = nullptr);
  ~TStringGrid() override;

  // Size. New cells are empty; new columns and rows get the default sizes.
  int ColCount() const override;
  int RowCount() const override;
  void SetColCount(int Count);
  void SetRowCount(int Count);

  // Texts (UTF-8). Out-of-range cells read as "" and are not written.
  std::string Cell(int Col, int Row) const override;
  void SetCell(int Col, int Row, const std::string& Text);
  std::vector<std::string> RowTexts(int Row) const;
  void SetRowTexts(int Row, const std::vector<std::string>& Texts);
  // Empties every cell below the titles.
  void ClearCells();

  // Sizes in pixels; a column of width 0 is hidden.
  int ColWidth(int Col) const override;
  void SetColWidth(int Col, int Width);
  int RowHeight(int Row) const;
  void SetRowHeight(int Row, int Height);
  int DefaultColWidth() const { return FDefaultColWidth; }
  int DefaultRowHeight() const { return FDefaultRowHeight; }
  void SetDefaultColWidth(int Width);    // applies to every column
  void SetDefaultRowHeight(int Height);  // applies to every row
  // The width of the lines between cells: 1, or 0 for none.
  int GridLineWidth() const { return FGridLineWidth; }
  void SetGridLineWidth(int Width);

  int FixedRows() const { return FFixedRows; }
  int FixedCols() const { return FFixedCols; }
  void SetFixedRows(int Count);
  void SetFixedCols(int Count);

  // Scrolling by whole cells.
  int TopRow() const { return FTopRow; }
  int LeftCol() const { return FLeftCol; }
  void SetTopRow(int Row);
  void SetLeftCol(int Col);
  // Scrollable rows / columns fully in view from TopRow / LeftCol on.
  int VisibleRowCount() const;
  int VisibleColCount() const;

  // The current cell and the selection. With row select a whole row is
  // selected. SetCurrent scrolls the cell into view.
  int Col() const { return FCurrent.Col; }
  int Row() const { return FCurrent.Row; }
  void SetCurrent(int Col, int Row);
  bool RowSelect() const { return FRowSelect; }
  void SetRowSelect(bool On);
  // Editable cells below and right of the fixed ones; an edit calls the
  // cell-edited handler after the text was stored.
  void SetEditable(bool On);
  bool Editable() const { return FEditable; }
  // Column moving by the user: a press on a title cell (a fixed row) of a
  // scrollable column, released over another scrollable column.
  void SetColMoving(bool On) { FColMoving = On; }
  bool ColMoving() const { return FColMoving; }
  // Row moving by the user: a press on the fixed cell left of a scrollable
  // row, released over another scrollable row.
  void SetRowMoving(bool On) { FRowMoving = On; }
  bool RowMoving() const { return FRowMoving; }
  // Takes row From out (its texts and height) and puts it back at To, the
  // rows between closing up; emits rowMoved. Nothing for an index outside
  // the grid or From = To.
  void MoveRow(int From, int To);
  // Takes column From out (its texts in every row and its width) and puts
  // it back at To, the columns between closing up; emits columnMoved.
  // Nothing for an index outside the grid or From = To.
  void MoveColumn(int From, int To);
  std::function<void(int Col, int Row)> OnCellEdited;

  QRect CellRect(int Col, int Row) const;
  TGridCoord MouseToCell(QPoint ViewportPos) const;

  void SetDrawCellHandler(TDrawCellHandler Handler);
  using TPaintScope = std::function<void(const std::function<void()>& Paint)>;
  void SetPaintScope(TPaintScope Scope) { FPaintScope = std::move(Scope); }
  TCellLook DefaultLook(int Col, int Row, const TCellState& State) const;
  TCellLook CellLook(int Col, int Row) const;
  TCellLook CellLook(int Col, int Row, const TCellState& State) const;
  TCellState StateOf(int Col, int Row) const;

  // The table view inside the grid and its viewport (where cells are drawn
  // and clicked).
  TGridView* View() const { return FView; }
  QWidget* Viewport() const;
  // Repaints the cells (after a change the grid cannot see, such as the
  // handler's colours).
  void Invalidate();
  // Repaints one cell (nothing when it is not in view).
  void InvalidateCell(int Col, int Row);
  // Repaints the cells in view whose look changed since they were painted.
  void InvalidateChangedLooks();
  // A paint found a text Width pixels wide (its indents with it) in Col:
  // the column widens to it after the paint.
  void NoteTextWidth(int Col, int Width);

 signals:
  void cellClicked(int Col, int Row);
  void cellDoubleClicked(int Col, int Row);
  void currentCellChanged(int Col, int Row);
  void mousePressed(Qt::MouseButton Button, Qt::KeyboardModifiers Modifiers, QPoint ViewportPos);
  void mouseReleased(Qt::MouseButton Button, Qt::KeyboardModifiers Modifiers, QPoint ViewportPos);
  void scrolled();
  void columnMoved(int From, int To);
  // Columns widened to the texts they paint.
  void columnsFitted();
  void rowMoved(int From, int To);

 protected:
  void resizeEvent(QResizeEvent* Event) override;
  void changeEvent(QEvent* Event) override;
  // Rows From.. of the present rows are read again on their first use
  // (From past the last row: none). Rows added later are not pending.
  void SetRowsPending(int From);
  // Rows From.. pending too; the rows before keep their marks.
  void AddRowsPending(int From);
  // Reads the pending rows among From..To now; their changed cells repaint.
  void FillPendingRows(int From, int To);
  // Writes the texts of rows From..From+Count-1 (with SetCell); they are no
  // longer pending when it is called.
  virtual void FillRows(int From, int Count);

 private:
  friend class TGridModel;
  friend class TGridView;
  void ApplyVisibility();
  void ApplyRowVisibility(int Row);
  void ApplyColVisibility(int Col);
  void UpdateScrollBars();
  // Column widths: the width asked for (SetColWidth) and the widest text a
  // paint found in the column since, which widens it after the paint.
  void AskColWidth(int Col, int Width);
  int WidestCol(int Col) const;
  void FitColumnsLater();
  void FitColumns();
  int MaxTopRow() const;
  int MaxLeftCol() const;
  void MoveCurrent(int Col, int Row, bool Emit);
  bool MoveFirst(int& First, int To, int Fixed, int Count, int Max, void (TStringGrid::*Apply)(int));
  void ScrollIntoView(int Col, int Row);
  bool IsPending(int Row) const { return Row >= 0 && static_cast<size_t>(Row) < FPending.size() && FPending[Row]; }
  // Fills a pending row with the pending rows after it (a block, so a walk
  // over every row reads the source in order); Quiet repaints nothing (the
  // row is read because it is being painted or asked for).
  void FillFrom(int Row, bool Quiet);
  // The rows FCells holds (the rows after them are empty) and its growth to
  // hold the first Rows rows.
  int CellRows() const;
  void StoreRows(int Rows);

  TGridView* FView = nullptr;
  TGridModel* FModel = nullptr;
  QScrollBar* FVBar = nullptr;
  QScrollBar* FHBar = nullptr;
  int FCols = 0;
  int FGridLineWidth = 1;
  int FRows = 0;
  std::deque<std::string> FCells;  // row-major, FCols per row, the first CellRows() rows
  std::vector<uint8_t> FPending;    // per row: texts not read yet (empty: none)
  size_t FPendingCount = 0;
  bool FQuietFill = false;
  std::vector<int> FColWidths;    // as shown
  std::vector<int> FAskedWidths;  // as asked for
  std::vector<int> FTextWidths;   // the widest text painted since
  bool FFitPending = false;
  std::vector<int> FRowHeights;
  int FDefaultColWidth = 64;
  int FDefaultRowHeight = 24;
  int FFixedRows = 1;
  int FFixedCols = 1;
  int FTopRow = 1;
  int FLeftCol = 1;
  TGridCoord FCurrent{1, 1};
  bool FRowSelect = false;
  bool FEditable = false;
  bool FColMoving = false;
  bool FRowMoving = false;
  bool FSyncing = false;
  TDrawCellHandler FHandler;
  TPaintScope FPaintScope;
};
