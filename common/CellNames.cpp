/*
 * Converts between column numbers and their letters, and reads the row out of a cell reference.
 */
#include "common/CellNames.h"

#include <limits>

#include "common/Numeric.h"
#include "common/StringHelpers.h"

std::string ExcelColumnName(int32_t column) {
  std::string out;
  int64_t n = static_cast<int64_t>(column) - 1;
  while (n >= 0) {
    out.insert(out.begin(), static_cast<char>('A' + n % 26));
    // Letters have no zero digit, so each carry gives up one: column 28 starts as n = 27, writes
    // "B", becomes 27 / 26 - 1 = 0, writes "A" and ends as "AB".
    n = n / 26 - 1;
  }
  return out;
}

int32_t ColumnLettersToIndex(std::string_view text) {
  int64_t result = 0;
  for (char ch : text) {
    char c = ch;
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c < 'A' || c > 'Z') continue;
    result = result * 26 + (c - 'A' + 1);
    if (result > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  }
  return static_cast<int32_t>(result);
}

int32_t RowOfCellRef(std::string_view text) {
  const std::string ref = UpperCase(Trim(text));
  size_t i = 0;
  while (i < ref.size() && ref[i] >= 'A' && ref[i] <= 'Z') ++i;
  return StrToIntDef(std::string_view(ref).substr(i), 0);
}
