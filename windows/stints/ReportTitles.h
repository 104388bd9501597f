#pragma once
// The title row of the drive times and driver performance reports: yellow
// with black text (the stint report keeps the program's title colour).

#include "platform/ui/CellLook.h"

inline constexpr TColor kReportTitleColor = 0x0000FFFF;

// Gives a cell of the title row (row 0) the reports' title look; false for
// a cell of a data row, which is left alone.
inline bool PaintReportTitle(int Row, TCellLook& Look) {
  if (Row != 0) return false;
  Look.Background = kReportTitleColor;
  Look.TextColor = 0x00000000;
  return true;
}
