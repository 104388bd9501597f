/*
 * Turns one time card value into the text, colours, alignment and indent its cell is painted with,
 * and gives the sample texts for column widths. TimeCardCellLook settles the background in layers,
 * each later rule painting over the earlier ones, takes the text from TimeCardCellText, and fits
 * the text colour to the finished background last. The two width functions decide in opposite
 * ways: for the first build the last matching rule wins, for the reset the first one does. Nothing
 * here keeps state between calls.
 */
#include "windows/timecards/core/TimeCardLooks.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "common/TimeText.h"

namespace {

constexpr TColor kLime = RGBColor(0, 255, 0);
constexpr TColor kBlack = RGBColor(0, 0, 0);
constexpr TColor kWhite = RGBColor(255, 255, 255);
constexpr TColor kDarkRed = RGBColor(139, 0, 0);
constexpr TColor kRed = RGBColor(255, 0, 0);
constexpr TColor kYellow = RGBColor(255, 255, 0);

std::string Upper(std::string S) {
  std::transform(S.begin(), S.end(), S.begin(), [](unsigned char C) { return static_cast<char>(std::toupper(C)); });
  return S;
}

// Decimals outside 0 to 9 are brought into that range, and snprintf cuts a text that would overrun
// the buffer.
std::string Fixed(double V, int Decimals) {
  char Buffer[64];
  std::snprintf(Buffer, sizeof Buffer, "%.*f", std::clamp(Decimals, 0, 9), V);
  return Buffer;
}

// The two clock fields read as times whatever the options say. Another field needs ShowMinutes on
// and ShowAsSpeed off, and can still be kept out by its name: the T and SP prefixes are tested
// without regard to case, "Fuel" with it. So "LapTime" passes while "Speed" and "Trap1" stay plain
// numbers.
bool ShownAsTime(const TTimeCardLookSettings& S, const std::string& Field) {
  if (Field == "ElapsedTime" || Field == "TOD") return true;
  const std::string U = Upper(Field);
  return S.ShowMinutes && !S.ShowAsSpeed && Field != "Speed" && U.rfind('T', 0) != 0 &&
         Field.find("Fuel") == std::string::npos && U.rfind("SP", 0) != 0;
}

}  // namespace

// A control character that no other sample here contains, so a hidden column can be told by
// content after the text was copied into a std::string.
const char* const HiddenSample = "\x01";

std::string TimeCardCellText(const TTimeCardLookSettings& S, const std::string& Field, TFieldKind Kind,
                             const DbValue& Value) {
  if (Kind != TFieldKind::Float) return Value.IsNull() ? std::string(" ") : Value.AsString();
  if (Value.IsNull()) return {};
  const double V = Value.AsFloat();
  if (V == 0) return {};
  if (ShownAsTime(S, Field)) return FormatSeconds(V, true, S.Decimals);
  // Turns a lap's fuel into miles per gallon, or litres per 100 km when metric. On a 2.5 mile
  // track 0.5 gives 2.5 / 0.5 = 5, and in metric 1.893 litres over 4.023 km, about 47.0. Without a
  // track length the plain amount is shown by the last return.
  if (Field == "LapFuelUsed" && S.MPG && V > 0 && S.TrackLength > 0)
    return Fixed(S.Metric ? V * 3.7854118 / (S.TrackLength * 1.609344) * 100 : S.TrackLength / V, S.Decimals);
  if (Field == "FuelUsed") return Fixed(S.Metric ? V * 3.7854118 : V, S.Decimals);
  if (Field == "Pressure") return Fixed(V, 2);
  if (Field == "WindSpeed") return Fixed(V, 0);
  return Fixed(V, S.Decimals);
}

TTimeCardLook TimeCardCellLook(const TTimeCardLookSettings& S, const std::string& Field, TFieldKind Kind,
                           const DbValue& Value, int RecNo, const DbValue& Lap, const TTimeCardRowCar& Car) {
  TTimeCardLook L;
  L.TextColor = S.FontColor;
  L.Background = RecNo % 2 == 1 ? S.WindowColor : S.ShadeColor;
  // Team cars, once the card shows more than one car.
  if (S.CardCars >= 2 && !S.TeamCars.empty() && Car.Known &&
      ("," + S.TeamCars + ",").find("," + Car.Number + ",") != std::string::npos) {
    // The commas put round both texts above keep car "7" from matching inside "17,70".
    const std::string First = S.TeamCars.substr(0, S.TeamCars.find(','));
    L.Background = Car.Number == First ? S.TeamCarColor : S.HighlightColor;
  }
  // A car with the default colour and a zero pen has no colours of its own, so its row keeps the
  // band or team colour.
  if (S.CarColorRow && Car.Known && (Car.CarColor != S.DefaultCarColor || Car.PenColor != 0)) {
    L.Background = Car.CarColor;
    L.TextColor = Car.PenColor;
  }
  // Must follow the car colour, or a coloured row would hide its fastest lap.
  if (!Lap.IsNull() && Car.Known && Lap.AsInt64() == Car.FastLap) L.Background = kLime;
  L.Text = TimeCardCellText(S, Field, Kind, Value);
  switch (Kind) {
    case TFieldKind::Text: {
      // The test looks at the text and not at the field, so a one-letter value in any text column
      // takes these colours. The class colour below then replaces the background in the four
      // columns it names.
      if (L.Text.size() == 1) {
        switch (L.Text[0]) {
          case 'G': L.Background = kLime; break;
          case 'K': L.Background = kBlack; L.TextColor = kWhite; break;
          case 'P': L.TextColor = kDarkRed; break;
          case 'R': L.Background = kRed; L.TextColor = kWhite; break;
          case 'Y': L.Background = kYellow; break;
          default: break;
        }
      }
      if (Car.Known && (Field == "Class" || Field == "P" || Field == "Driver" || Field == "Car"))
        L.Background = Car.ClassColor;
      L.TextColor = ContrastColor(L.Background, L.TextColor);
      L.Alignment = TTimeCardAlign::Center;
      break;
    }
    case TFieldKind::Integer:
      if (Car.Known && Field == "PIC") L.Background = Car.ClassColor;
      L.TextColor = ContrastColor(L.Background, L.TextColor);
      L.Alignment = TTimeCardAlign::Center;
      break;
    default:
      L.TextColor = ContrastColor(L.Background, L.TextColor);
      L.Alignment = TTimeCardAlign::Right;
      L.Indent = 5;
      break;
  }
  return L;
}

// Each test overwrites the ones before it, so the narrow cases must follow the broad prefixes:
// "L1_OT" first takes the lap time sample for its L and is then hidden by the "_OT" test.
std::string TimeCardWidthSample(const std::string& Title) {
  std::string Sample = "000.0000";
  const std::string U = Upper(Title);
  if (Title == "Driver") Sample = "XXXXXXXXXXXXXXX";
  if (!Title.empty() && Title[0] == 'L' && Title != "Lap") Sample = "0:00.000";
  if (Title == "TOD" || Title == "ElapsedTime") Sample = "00:00:00.000";
  if (U.rfind("SP", 0) == 0) Sample = "000.000";
  if (Title == "Lap") Sample = "000";
  if (Title.find("_OT") != std::string::npos || Title == "OT_Used" || Title == "OT_Remain") Sample = HiddenSample;
  if (Title == "Class") Sample = "XXXXX";
  return Sample;
}

std::string TimeCardResetSample(const TTimeCardResetColumn& C, const TTimeCardResetItems& Items) {
  const std::string U = Upper(C.Title);
  for (const char* Short : {"Lap", "P", "PIC", "Car", "Status", "Flag"})
    if (C.Title == Short) return "000";
  // Comes before the hidden names below, so a section with "_OT" in its title follows its group
  // instead of being hidden by name.
  if (C.Section) return C.SectionShown ? "000.0000" : HiddenSample;
  if (U.find("STOPTIME") != std::string::npos || C.Field == "OT_Remain" || C.Field == "OT_Used" ||
      C.Title.find("_OT") != std::string::npos || C.Field == "Tire")
    return HiddenSample;
  for (const char* Weather : {"Track", "Ambient", "Humidity", "Pressure", "WindSpeed", "WindDirection", "WindChill"})
    if (C.Field == Weather && !Items.Weather) return HiddenSample;
  if (C.Field == "Engine") return Items.Engine ? "XXXXXXXXXXXX" : HiddenSample;
  if (C.Field == "Team") return Items.Team ? "XXXXXXXXXXXX" : HiddenSample;
  if (C.Title == "TOD" || C.Title == "ElapsedTime") return "00:00:00.000";
  if (C.Title == "Driver") return "XXXXXXXXXXXXXXX";
  return "000.0000";
}

// One shown group is enough: "SP" appears with Track on and Pit off. A "P" takes the "L" out of
// account, so "PL" stays hidden when just Logical is on.
bool TimeCardSectionShown(const std::string& T, const TTimeCardSectionGroups& G) {
  const auto Has = [&T](char C) { return T.find(C) != std::string::npos; };
  return (Has('S') && G.Track) || (Has('P') && G.Pit) || (Has('L') && !Has('P') && G.Logical) ||
         (Has('T') && G.Trap) || (Has('I') && G.Intermediate) || (Has('C') && G.Custom);
}
