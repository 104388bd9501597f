#pragma once
// The two writers of results-grid cells: SetGridCell for a text,
// DrawGridCellImage for a picture.
//
// A grid either stores every text it is given (its default drawing, the
// start) or, while the program paints its cells itself (the results grid),
// stores only the texts of cells in view: a cell that scrolls into view gets
// its text at the next refresh. Row 0 holds the titles; a write there never
// replaces a title but paints the text as a title cell (TitleColor, the
// contrast colour, centred).
//
// What a writer paints rather than stores (a title painted over, a picture)
// is kept beside the grid until the cell is written again, and reaches the
// screen through the grid's draw-cell handler: a window's handler calls
// ApplyGridCellPaint first, then colours the cell as it likes.
//
// Main thread only.

#include <cstdint>
#include <string>

#include <QImage>

#include "windows/frame/grids/core/ResultsColouring.h"
#include "platform/ui/StringGrid.h"

// Text into a cell. Nothing without a grid. With default drawing the text
// is stored for any row. Otherwise a row beyond the last grows the grid, a
// cell out of view keeps its text, a title cell is painted over.
void SetGridCell(int32_t Column, int32_t Row, const std::string& Text, TStringGrid* Grid);

// A picture into a cell, centred, for a grid that the program paints (not
// with default drawing). A row beyond the last grows the grid; a cell out of
// view is left alone; a column narrower than the picture is widened to it;
// the cell's text is cleared.
void DrawGridCellImage(int32_t Column, int32_t Row, const QImage& Picture, TStringGrid* Grid);

// Whether the grid stores every text (on at start) or only those in view.
void SetGridDefaultDrawing(TStringGrid& Grid, bool On);
bool GridDefaultDrawing(const TStringGrid& Grid);

// Applies what the writers painted into a cell to the look the grid's
// draw-cell handler is building: the picture of a cell, or the painted text
// of a title cell on TitleColor.
void ApplyGridCellPaint(const TStringGrid& Grid, int Col, int Row, TCellLook& Look);

// Forgets everything painted into the grid's cells.
void ClearGridCellPaints(TStringGrid& Grid);

// The look a cell style gives (colours, font change, alignment with texts
// 5 pixels from a side edge, the text, the border line); FontPointSize is
// the grid font's size.
void ApplyCellStyle(const TGridCellStyle& Style, int FontPointSize, TCellLook& Look);
