/*
 * Turns two cell references into a rectangle with Top <= Bottom and Left <= Right.
 */
#include "platform/sheet/Spreadsheet.h"

#include <algorithm>

#include "common/CellNames.h"

TCellRange TCellRange::FromRefs(const std::string& First, const std::string& Last) {
  const int32_t C1 = ColumnLettersToIndex(First), R1 = RowOfCellRef(First);
  const int32_t C2 = ColumnLettersToIndex(Last), R2 = RowOfCellRef(Last);
  if (C1 < 1 || R1 < 1 || C2 < 1 || R2 < 1) throw TSheetError("Invalid cell range " + First + ":" + Last + ".");
  // "H9" and "A1" give rows 1 to 9, columns 1 to 8.
  return {std::min(R1, R2), std::min(C1, C2), std::max(R1, R2), std::max(C1, C2)};
}
