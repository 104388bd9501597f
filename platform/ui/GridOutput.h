// A grid's output commands besides printing: CSV files, clipboard copies
// (text and pictures), fitting the columns to their texts, clearing.
//
// API note
// - ExportGridToCsv / ExportDbGridToCsv: throw std::runtime_error with the
//   reason when the file cannot be written (the window's command shows it).
//   The data grid's forms (and CopyDbGridToClipboard, PrintDbGrid) read
//   the grid's DatasetCopy, taken inside its access scope.
// - CopyGridToClipboard / CopyDbGridToClipboard: plain text on the
//   clipboard; CopyToClipboard(object): a picture of a window, a grid (the
//   grid a popup menu item was opened on), or a QImage.
// - ColumnAutoWidth / DbGridColumnAutoWidth / ClearGrid.
#pragma once

#include <QImage>

#include <string>

class IGridDataset;
class IUserPrompts;
class QObject;
class TDbGrid;
class TStringGrid;

void ExportGridToCsv(const TStringGrid& Grid, const std::string& FileName);
void ExportDbGridToCsv(IGridDataset* Dataset, const std::string& FileName);
void ExportDbGridToCsv(TDbGrid& Grid, const std::string& FileName);

void CopyGridToClipboard(const TStringGrid& Grid, bool StripMarkers, const std::string& Separator);
void CopyDbGridToClipboard(TDbGrid& Grid, bool Times, int Decimals);

// A visible window (its client area; floating, or docked into a site), a
// grid, a QImage wrapped by CopyImageToClipboard, or a popup menu's action
// standing for the widget the popup was opened on (a grid or a floating
// window). Anything else: its name in a message box, nothing copied.
void CopyToClipboard(QObject* Object, IUserPrompts* Prompts);
void CopyImageToClipboard(const QImage& Image);
// The picture CopyToClipboard puts on the clipboard for a grid or window.
QImage GridPicture(TStringGrid& Grid);

void ColumnAutoWidth(TStringGrid& Grid, int Margin, bool Shrink, bool IncludeHeader);
// In steps that hand the event loop back (TDbGrid::AutoWidth).
void DbGridColumnAutoWidth(TDbGrid& Grid, int Margin, bool Reset, bool IncludeTitles);
void ClearGrid(TStringGrid* Grid);
