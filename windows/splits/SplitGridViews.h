#pragma once
// What the split analysis and trap speed windows share of their grids'
// views: the painter's settings, a data cell's look put into the grid's
// cell, the title row's look, the main window's colour taken by the window,
// the live session's decimals for print and copy, and the cars' colours a
// fill copies for the paint.

#include <map>
#include <string>
#include <vector>

#include "common/Colors.h"
#include "windows/splits/core/SplitLooks.h"

class QSize;
class QWidget;
class TModelView;
class TStringGrid;
struct TCellLook;
struct TGridPaintSettings;
struct TTrackSectionNames;

// The painter's settings of a data row.
TSplitPaint SplitPaintOf(const TGridPaintSettings& Settings, TColor WindowColor, bool CarColorRows);
// L into the grid's cell: background, contrasting text colour, alignment,
// indent and font.
void PutSplitLook(const TSplitCellLook& L, int GridFontSize, TCellLook& Look);
// Row 0: the "Title" colour, centred; with Aliases a title naming a section
// shows its alias.
void PutTitleLook(const TGridPaintSettings& Settings, const TTrackSectionNames* Aliases, TCellLook& Look);
// The window and the grid's empty area in the main window's colour.
void TakeMainColour(QWidget& Window, TStringGrid& Grid, TColor Colour);
// The room the grid's cells take as the grid places them: every shown
// column and row with its grid line's pixel.
QSize GridCellsExtent(const TStringGrid& Grid);
// The margin a column widened to its widest text keeps: room for a
// right-aligned text's 5 pixels from the right edge, and 4 more.
constexpr int kSplitAutoWidthMargin = 9;
// The live session's decimals, read under the feed lock.
int32_t LiveDecimals();
// The colours of each car of Numbers (once per number; an unknown car is
// not Known), read from M in one pass.
std::map<std::string, TSplitCarColors> CarColoursOf(const TModelView& M, const std::vector<std::string>& Numbers);
