#pragma once
// The flag times grid's cells as plain values: the text, its place and the
// colours a flag period's cell is painted with, from the field's name and
// type, its value and the row's TrackStatus alone (the window paints them).
//
//   TFlagCell C = FlagCell({"GreenTime", TFlagFieldType::Integer, DbValue(int64_t(125000))}, "G", 1.0);
//   // C.Text "2:05", C.Align Centre, C.Background lime

#include <cstdint>
#include <optional>
#include <string>

#include "common/Colors.h"
#include "platform/db/DbTable.h"
#include "platform/db/DbValue.h"

// The field types the drawing tells apart (the table's key counts as none
// of them: its cell keeps the grid's own drawing).
enum class TFlagFieldType { Text, Integer, Float, DateTime, Other };
TFlagFieldType FlagFieldType(DbFieldType Type);

struct TFlagField {
  std::string Name;
  TFlagFieldType Type = TFlagFieldType::Other;
  DbValue Value;
  std::string Text;  // the field's own text (the date-time's)
};

enum class TFlagAlign { Centre, Right };

struct TFlagCell {
  // False: the grid's own drawing stays (no TrackStatus, or a field of no
  // drawn type).
  bool Paint = false;
  // The background the flag gives; none: the grid's colour stays.
  std::optional<TColor> Background;
  bool Text = false;  // a text is drawn over it
  std::string Shown;
  TFlagAlign Align = TFlagAlign::Centre;
};

// The flag's colour of a TrackStatus: "GREEN" in any case or "G" lime,
// "YELLOW" or "Y" yellow, "RED" or "R" red; none for any other.
std::optional<TColor> FlagColor(const std::string& TrackStatus);

// A cell of a flag period. TimeFactor divides the milliseconds of the
// integer "...Time" fields.
TFlagCell FlagCell(const TFlagField& Field, const std::string& TrackStatus, double TimeFactor);

// The text colour over a background: ContrastColor proposing black.
TColor FlagCellTextColor(TColor Background);

// Where a text starts in a cell: centred (rounded toward zero), or its
// right end 5 pixels from the cell's right edge.
int32_t FlagTextLeft(TFlagAlign Align, int32_t CellLeft, int32_t CellWidth, int32_t TextWidth);
