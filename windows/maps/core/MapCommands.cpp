/*
 * Turns the answers typed into the map windows' prompts into checked values, builds the texts
 * those windows show, and applies colour, label and angle changes to data the caller passes in.
 * The functions keep no state between calls. Rejected numbers come back as an empty optional, so
 * the caller can leave its setting as it was.
 */
#include "windows/maps/core/MapCommands.h"

#include <cctype>
#include <cmath>
#include <sstream>

#include "common/Numeric.h"
#include "common/StringHelpers.h"
#include "common/TimeText.h"
#include "model/CompetitorRecords.h"

int32_t MapNumberMinimum(TMapNumber Kind) {
  switch (Kind) {
    case TMapNumber::SmoothFactor:
      return 1;
    case TMapNumber::TrackWidth:
    case TMapNumber::EdgeWidth:
    case TMapNumber::CustomLabels:
      return 0;
    case TMapNumber::PostPitSize:
      // The lowest int32_t makes the range test in MapNumberAnswer pass for every number that
      // parses, negative ones included.
      return INT32_MIN;
  }
  return 0;
}

std::optional<int32_t> MapNumberAnswer(TMapNumber Kind, const std::string& Answer) {
  int32_t Value = 0;
  const std::string Text = Kind == TMapNumber::PostPitSize ? Trim(Answer) : Answer;
  if (!TryStrToInt(Text, Value)) return std::nullopt;
  if (Value < MapNumberMinimum(Kind)) return std::nullopt;
  return Value;
}

std::optional<double> MapDecimalAnswer(const std::string& Answer) {
  double Value = 0;
  if (!TryStrToFloat(Answer, Value, LocaleDecimalSeparator())) return std::nullopt;
  return Value;
}

std::string CautionSpeedText(double Speed) {
  // The shortest text that reads back as the same number.
  std::ostringstream S;
  S.precision(15);
  S << Speed;
  std::string Text = S.str();
  const char Separator = LocaleDecimalSeparator();
  for (char& C : Text)
    if (C == '.') C = Separator;
  return Text;
}

std::string MinSpacingText(double Spacing) { return FormatFixed(Spacing, 2, LocaleDecimalSeparator()); }

std::vector<std::string> HideCarEntries(const std::string& Answer) {
  std::string Text = Answer;
  // Spaces and commas separate alike, and neighbouring separators are not merged: "7, 12" becomes
  // "7,,12" and gives "7", "" and "12". Callers must expect empty entries.
  for (char& C : Text)
    if (C == ' ') C = ',';
  std::vector<std::string> Out;
  std::string Entry;
  for (char C : Text) {
    if (C == ',') {
      Out.push_back(Entry);
      Entry.clear();
    } else {
      Entry += C;
    }
  }
  // The last entry has no comma after it, so it is added here; an empty answer therefore gives one
  // empty entry, not an empty list.
  Out.push_back(Entry);
  return Out;
}

bool HideCarAsksStatus(const std::string& Status) {
  if (Status == "Active") return false;
  std::string Upper = Status;
  // The cast matters because toupper is undefined for negative char values other than EOF.
  for (char& C : Upper) C = static_cast<char>(std::toupper(static_cast<unsigned char>(C)));
  return Upper != "IN PIT";
}

std::string HiddenCarStatus(const std::string& Status) { return "(" + Status + ")"; }

std::string ChangeCarStatusPrompt(const std::string& Status) { return "Change Car Satus (" + Status + ")"; }

int32_t ApplyDefaultCarColor(ArrayOfCompetitors& Cars, uint32_t OldColor, uint32_t NewColor, bool Reset) {
  int32_t Changed = 0;
  for (TCompetitorInfo& Car : Cars) {
    if (!Reset && Car.CarColor != OldColor) continue;
    // Counts only real changes: with Reset, a car already in NewColor is not counted.
    if (Car.CarColor != NewColor) ++Changed;
    Car.CarColor = NewColor;
  }
  return Changed;
}

void ApplyTeamColor(uint32_t& TeamCarColor, uint32_t& PostPitCarColor, uint32_t NewColor) {
  // This comparison must come before TeamCarColor is overwritten; the post-pit colour follows only
  // while it equals the old team colour.
  if (PostPitCarColor == TeamCarColor) PostPitCarColor = NewColor;
  TeamCarColor = NewColor;
}

std::string SetSFCaption(const std::string& ControlLine, const std::string& PitControlLine) {
  return "Set SF (" + ControlLine + "/" + PitControlLine + ")";
}

bool ResizeCustomLabels(std::vector<TLabelLocations>& Labels, int32_t Count, const TLabelFont& CustomFont,
                        const std::function<std::string(int32_t Number)>& Caption) {
  if (Count < 0) return false;
  const size_t N = static_cast<size_t>(Count);
  // Shrinking drops labels from the end; the ones kept retain their position, caption and font.
  if (Labels.size() > N) Labels.resize(N);
  while (Labels.size() < N) {
    TLabelLocations L;
    L.Position = TMapPoint{0, 0};
    // Numbering continues from the labels present: growing from 2 to 4 adds numbers 3 and 4.
    const int32_t Number = static_cast<int32_t>(Labels.size()) + 1;
    L.Caption = Caption ? Caption(Number) : std::to_string(Number);
    L.Font = CustomFont;
    Labels.push_back(std::move(L));
  }
  return true;
}

std::string CustomLabelTitle(int32_t Number) { return "Custom Label " + std::to_string(Number); }

double NextMapAngle(double Angle) {
  // Whole degrees as the window keeps them; a value beyond the int range
  // starts again at 0.
  if (!std::isfinite(Angle) || std::fabs(Angle) > 1e9) return 0;
  const int64_t Whole = static_cast<int64_t>(std::trunc(Angle));
  // Integer division finds the 45-degree step, then moves one on: 50 gives 90, and 330 gives 360,
  // which wraps to 0.
  const int64_t Next = (Whole / 45) * 45 + 45;
  return static_cast<double>(Next % 360);
}

bool SavesAsPng(const std::string& FileName) { return FileName.find(".png") != std::string::npos; }

TMapBorder MapBorderFor(bool HideBorders, bool Docked) {
  if (HideBorders) return TMapBorder::None;
  return Docked ? TMapBorder::ToolWindow : TMapBorder::Sizeable;
}
