// Texts made from grids: CSV files and clipboard copies. No Qt: the window
// layer's grids hand their cells in through IGridCells, and the same code
// is tested without a screen.
//
// API note
// - IGridCells: column count, row count, cell text (UTF-8) and column width
//   (0 = hidden) of a string grid; row 0 holds the titles.
// - GridCsvText / WriteCsvFile: the grid's CSV file (CR LF lines, plain
//   fields, Windows-1252 on disk, ".csv" added to a name without extension).
// - CsvSafeField: a field that a spreadsheet would run as a formula gets an
//   apostrophe in front.
// - GridClipboardText / StripCellMarkers: the clipboard copy of a grid.
#pragma once

#include <string>
#include <string_view>

class IGridCells {
 public:
  virtual ~IGridCells() = default;
  virtual int ColCount() const = 0;
  virtual int RowCount() const = 0;
  virtual std::string Cell(int Col, int Row) const = 0;
  virtual int ColWidth(int Col) const = 0;
};

// A field that starts with "=", "@", a tab, or "+" followed by a letter
// would be taken for a formula by a spreadsheet that opens the file: it gets
// an apostrophe in front. Everything else ("+1.234", "-2 L", "12:34.5") is
// returned as it is.
std::string CsvSafeField(std::string_view Text);

// The grid as CSV lines: for every row, the titles included, the text of
// column 0 and then "," and the text of every other column wider than 0;
// each line ends with CR LF. Fields are not quoted: a comma is written as it
// is (CsvSafeField still applies).
std::string GridCsvText(const IGridCells& Grid);

// The file name with ".csv" added when it has no extension.
std::string CsvFileName(const std::string& FileName);

// Writes UTF-8 text as Windows-1252 to CsvFileName(FileName), replacing a file
// there (through a temporary name). False with Error set when it cannot be
// written; an old file is then kept.
bool WriteCsvFile(const std::string& FileName, std::string_view Utf8Text, std::string* Error = nullptr);

// The marker letters a cell of the running order or pit lane monitor may
// carry to choose its colour. With a data cell (row above 0, column above 0)
// whose column title, upper-cased, is none of NAME, DRIVER, DIFF, GAP,
// STATUS, QSTATUS, CLASS and whose text begins or ends with a digit, the
// first occurrence of each of T, W, A, X, Y, R, *, P, K, C (in this order)
// is removed. Other cells are returned unchanged.
std::string StripCellMarkers(std::string_view ColumnTitle, std::string_view Text);

// The clipboard text of a grid: each row (titles included) joins the cells
// of the columns wider than 0, each followed by Separator except the grid's
// last column; rows are separated by one CR, none after the last. An empty
// separator means a tab. With StripMarkers, data cells go through
// StripCellMarkers.
std::string GridClipboardText(const IGridCells& Grid, bool StripMarkers, std::string_view Separator);
