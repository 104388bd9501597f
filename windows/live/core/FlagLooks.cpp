/*
 * Works out how one cell of a flag period looks as plain values, with no widget involved and no
 * state kept between calls. A database type is narrowed to a drawing type, the row's flag gives
 * the background, and the type together with the field's name picks the text format. The
 * contrasting text colour and the text's left edge are separate calculations.
 */
#include "windows/live/core/FlagLooks.h"

#include "common/Numeric.h"
#include "common/StringHelpers.h"
#include "common/TimeText.h"

namespace {
constexpr TColor kLime = 0x0000FF00;
constexpr TColor kYellow = 0x0000FFFF;
constexpr TColor kRed = 0x000000FF;
constexpr TColor kBlack = 0x00000000;

bool IsTimeField(const std::string& Name) { return Name.find("Time") != std::string::npos; }
}  // namespace

TFlagFieldType FlagFieldType(DbFieldType Type) {
  switch (Type) {
    case DbFieldType::Text:
      return TFlagFieldType::Text;
    case DbFieldType::Int32:
    case DbFieldType::Int64:
      return TFlagFieldType::Integer;
    case DbFieldType::Float:
      return TFlagFieldType::Float;
    case DbFieldType::DateTime:
      return TFlagFieldType::DateTime;
    default:
      return TFlagFieldType::Other;
  }
}

std::optional<TColor> FlagColor(const std::string& S) {
  const std::string U = UpperCase(S);
  // Only the full word is matched in any case; the single letter must be a capital, so "g" gives
  // no colour.
  if (U == "GREEN" || S == "G") return kLime;
  if (U == "YELLOW" || S == "Y") return kYellow;
  if (U == "RED" || S == "R") return kRed;
  return std::nullopt;
}

TColor FlagCellTextColor(TColor Background) { return ContrastColor(Background, kBlack); }

TFlagCell FlagCell(const TFlagField& F, const std::string& TrackStatus, double TimeFactor) {
  TFlagCell C;
  if (TrackStatus.empty() || F.Type == TFlagFieldType::Other) return C;
  C.Paint = true;
  C.Background = FlagColor(TrackStatus);
  C.Text = true;
  switch (F.Type) {
    case TFlagFieldType::Text:
      C.Shown = F.Value.IsNull() || F.Value.AsString().empty() ? " " : F.Value.AsString();
      break;
    case TFlagFieldType::Integer: {
      const int64_t V = F.Value.IsNull() ? 0 : F.Value.AsInt64();
      // ElapsedTime counts whole seconds here, so 125 shows as 125000 ms does in a "...Time"
      // field. The name also passes IsTimeField and must be tested first, or it would be divided
      // by 1000.
      if (F.Name == "ElapsedTime")
        C.Shown = FormatSeconds(double(V), true, 0);
      else if (IsTimeField(F.Name))
        C.Shown = FormatSeconds(double(V) / 1000.0 / (TimeFactor > 0 ? TimeFactor : 1.0), true, 0);
      else
        C.Shown = F.Value.IsNull() ? std::string() : std::to_string(V);
      break;
    }
    case TFlagFieldType::Float: {
      C.Align = TFlagAlign::Right;
      const double V = F.Value.IsNull() ? 0 : F.Value.AsFloat();
      // Null and zero both leave a float cell blank.
      if (V == 0)
        C.Shown.clear();
      else if (F.Name == "ElapsedTime" || F.Name == "Duration" || IsTimeField(F.Name))
        C.Shown = FormatSeconds(V, true, 0);
      else
        C.Shown = FormatFixed(V, 3);
      break;
    }
    case TFlagFieldType::DateTime:
      C.Shown = F.Text;
      break;
    case TFlagFieldType::Other:
      break;
  }
  return C;
}

int32_t FlagTextLeft(TFlagAlign Align, int32_t CellLeft, int32_t CellWidth, int32_t TextWidth) {
  // With CellLeft 10, width 100 and a text of 30, right alignment starts at 75 and centring at 45.
  if (Align == TFlagAlign::Right) return CellLeft + CellWidth - 5 - TextWidth;
  return CellLeft + (CellWidth - TextWidth) / 2;
}
