#pragma once
// File names, component identifiers, UTF-16 text files, point rotation and
// spreadsheet cell references. Stateless; safe on any thread.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The text trimmed of blanks and control characters at both ends, with every
// character a file name cannot hold (" * / : < > ? \ |) and every control
// character inside it replaced by "_". Other characters, non-ASCII ones
// included, are kept.
std::string CleanFileName(std::string_view text);

// The text (not trimmed) with "/" replaced by "_" and each of \ : * ? " < > |
// and blank replaced by "-".
std::string SafeFileName(std::string_view text);

// Whether `c` may stand at 1-based `position` of an identifier: an ASCII
// letter or "_" anywhere, an ASCII digit from position 2 on.
bool IsValidIdentChar(int position, char32_t c);
// Each character (code point) that may not stand at its position becomes "_";
// the number of characters is kept.
std::string MakeValidIdentifier(std::string_view text);

// Reads a UTF-16 text file (little-endian, or big-endian with its byte-order
// mark; a little-endian mark is skipped) into UTF-8 lines split at CR LF, LF
// or CR. The text ends at the first zero unit. On failure `lines` is left as
// it was, false is returned and `error` (when given) says why.
bool LoadUnicodeTextFile(const std::string& fileName, std::vector<std::string>& lines, std::string* error = nullptr);

struct TPoint {
  int32_t X = 0;
  int32_t Y = 0;
  bool operator==(const TPoint&) const = default;
};

// Turns (x, y) about (cx, cy) by `angle` radians; with the screen's y axis
// pointing down a positive angle turns anticlockwise. Coordinates are rounded
// to whole numbers, halves to even.
TPoint RotatePoint(int32_t x, int32_t y, double angle, int32_t cx, int32_t cy);
TPoint RotatePointAbout(TPoint point, double angle, TPoint centre);

// Column letters of a 1-based column number: 1 "A", 26 "Z", 27 "AA",
// 16384 "XFD"; 0 and below give "".
std::string ExcelColumnName(int32_t column);
// The column number of the letters in a text ("AB" 28, "$B$12" 2); other
// characters are skipped, a text without letters gives 0. Very long runs of
// letters stop at the largest int32.
int32_t ColumnLettersToIndex(std::string_view text);
// The row number after the leading letters of a cell reference ("B12" 12);
// 0 when the rest is not a whole number ("AB").
int32_t RowOfCellRef(std::string_view text);
