// How one grid cell looks: what a window's colouring code decides and the
// grid's delegate paints. Printing and picture copies read the same look, so
// nothing ever reads colours back from the screen.
//
// API note
// - A grid fills a TCellLook with its default look (the cell's text, the
//   grid's font size, fixed cells in the button face colour, the current cell
//   highlighted) and hands it to the window's draw-cell handler, which
//   changes what it wants: colours, font size, bold, italic, alignment, the
//   text shown (markers stripped), a picture, a bar along the bottom.
// - Colours are Windows colour values 0x00BBGGRR; symbolic theme colours
//   (clWindow, clBtnFace ...) are allowed and resolved when painted.
#pragma once

#include "common/Colors.h"
#include "platform/ui/core/CellShapes.h"

#include <QImage>

#include <string>
#include <vector>

enum class TCellAlign { Left, Center, Right };

// Where a cell's picture goes: scaled to fit (placed by the alignment), or
// at its own size in the middle of the cell.
enum class TPicturePlace { Fit, Centred };

struct TCellLook {
  TColor Background = clWindow;
  TColor TextColor = clWindowText;
  int FontSize = 0;  // points; 0 = the grid's font size
  bool Bold = false;
  bool Italic = false;
  TCellAlign Alignment = TCellAlign::Left;
  int Indent = 2;    // pixels between the text and the cell's left or right edge
  std::string Text;  // the text shown (a window strips its markers here)
  // A picture drawn into the cell, scaled to fit and kept in proportion,
  // placed by Alignment; the text is drawn over it. Null = none.
  QImage Picture;
  TPicturePlace PicturePlace = TPicturePlace::Fit;
  // Markers under the text (position dots and arrows, sort triangles).
  std::vector<TCellShape> Shapes;
  // A bar along the bottom of the cell: BarHeight pixels high (0 = none),
  // BarPercent of the cell's width, from the left.
  int BarHeight = 0;
  int BarPercent = 100;
  TColor BarColor = 0;
  // A line down the cell's right edge (the main window's "Grid borders").
  bool RightLine = false;
  TColor RightLineColor = 0x00C0C0C0;
  // A frame just inside the cell's edges, FrameWidth pixels wide (0 = none).
  int FrameWidth = 0;
  TColor FrameColor = 0;
  // A line along the top edge, TopLineHeight pixels high (0 = none).
  int TopLineHeight = 0;
  TColor TopLineColor = 0;
  // The text starts this many pixels left of where it would (clipped to the
  // cell): the cells of a block show one text that runs across all of them.
  int TextShift = 0;
  // The text runs on past the cell's right edge into the cells after it
  // (the first cell of such a block): it does not widen the column and is
  // clipped, not cut short.
  bool RunsOn = false;
};

// What the handler is told about the cell besides its place.
struct TCellState {
  bool Fixed = false;     // a fixed row or column (titles)
  bool Selected = false;  // inside the selection
  bool Focused = false;   // the current cell
};

class QPainter;
class QRect;
// Paints the look's shapes into the cell at Cell, the points scaled by Scale
// (a print's pixels per screen pixel).
void PaintCellShapes(QPainter& Painter, const QRect& Cell, const TCellLook& Look, double Scale = 1);
