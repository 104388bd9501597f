#pragma once
// Spreadsheet cell references: column letters and row numbers. Stateless.

#include <cstdint>
#include <string>
#include <string_view>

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
