/*
 * Turns a car's live telemetry into the texts, colours and shapes of a grid's cells, and reads and
 * writes the list of column titles. The title is the key throughout: TelemetryText picks and
 * formats the value by it, and TelemetryLook later picks the colours by the same title.
 * TelemetryLook gets only the finished text, not the telemetry, and reads the number back out of
 * it, so a change of a text's format can change its colours. The functions keep no state between
 * calls.
 */
#include "windows/live/core/TelemetryCells.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "common/Numeric.h"
#include "common/StringHelpers.h"
#include "common/TimeText.h"

namespace {

constexpr TColor kTelemetryBlack = 0x00000000, kTelemetryWhite = 0x00FFFFFF, kTelemetryRed = 0x000000FF, kTelemetryYellow = 0x0000FFFF,
                 kTelemetryLime = 0x0000FF00, kGreen = 0x00008000, kNavy = 0x00800000, kSilver = 0x00C0C0C0;
constexpr double kLitresPerGallon = 3.7854118;
constexpr double kPsiPerBar = 14.5038;

std::string Fixed(double V, int Decimals) {
  char Buf[64];
  std::snprintf(Buf, sizeof Buf, "%.*f", Decimals, V);
  std::string S = Buf;
  // A small negative value can round to "-0.00"; its minus sign is dropped. "-0.04" still holds a
  // digit other than zero and keeps it.
  if (S == "-0" || (S.rfind("-0.", 0) == 0 && S.find_first_not_of("-0.") == std::string::npos)) S.erase(0, 1);
  return S;
}

// The number a cell's text stands for: 0 for "-" or no number.
double CellNumber(const std::string& Text) {
  if (Text == "-") return 0;
  double V = 0;
  return TryStrToFloat(Trim(Text), V) ? V : 0;
}

}  // namespace

// Splits at commas and blanks outside quotes, where a doubled quote stands for one: Car,"A B",P+
// gives three titles, the second with its blank. Any records that a title has begun, which keeps a
// quoted empty title apart from no title.
std::vector<std::string> TelemetryTitles(const std::string& List) {
  std::vector<std::string> Titles;
  std::string Cur;
  bool Quoted = false, Any = false;
  for (size_t I = 0; I < List.size(); ++I) {
    const char C = List[I];
    if (C == '"') {
      if (Quoted && I + 1 < List.size() && List[I + 1] == '"') {
        Cur += '"';
        ++I;
      } else {
        Quoted = !Quoted;
      }
      Any = true;
    } else if (!Quoted && (C == ',' || C == ' ')) {
      // A comma always ends a title, so "A,,B" has an empty one in the middle; a blank ends one
      // only if something was read.
      if (Any || C == ',') Titles.push_back(Cur);
      Cur.clear();
      Any = false;
      if (C == ' ')
        while (I + 1 < List.size() && List[I + 1] == ' ') ++I;
      // Blanks followed by a comma are one separator, so "A , B" gives two titles and not an empty
      // third.
      if (C == ' ' && I + 1 < List.size() && List[I + 1] == ',') ++I;
    } else {
      Cur += C;
      Any = true;
    }
  }
  // A list that ends in a comma ends in an empty title: "A," gives two.
  if (Any || (!List.empty() && List.back() == ',')) Titles.push_back(Cur);
  return Titles;
}

std::string TelemetryTitleList(const std::vector<std::string>& Titles) {
  std::string S;
  for (size_t I = 0; I < Titles.size(); ++I) {
    if (I) S += ',';
    const std::string& T = Titles[I];
    // Quotes are added only where TelemetryTitles would otherwise split the title or misread a
    // quote in it.
    if (T.find_first_of(", \"") != std::string::npos) {
      S += '"';
      for (char C : T) S += C == '"' ? std::string("\"\"") : std::string(1, C);
      S += '"';
    } else {
      S += T;
    }
  }
  return S;
}

std::string TelemetryNumber(double Value, int Digits, int Decimals) {
  // Infinity and NaN are shown as zero.
  if (!std::isfinite(Value)) return Fixed(0, Decimals);
  // Values too wide for Digits turn to exponent form with that many significant digits: 1234567
  // with Digits 6 becomes 1.23457E+06.
  const double Limit = std::pow(10.0, Digits);
  if (std::fabs(Value) >= Limit) {
    char Buf[64];
    std::snprintf(Buf, sizeof Buf, "%.*E", std::max(0, Digits - 1), Value);
    return Buf;
  }
  return Fixed(Value, Decimals);
}

bool TelemetrySourceKnown(const std::string& Source) { return Source == "LoA" || Source == "X2" || Source == "Ostra"; }

std::optional<std::string> TelemetryText(const std::string& Title, const TCompetitorInfo& Car,
                                         const TTelemetryTextOptions& O) {
  const TTelemetryData& T = Car.Live;
  if (Title == "Car") return Car.Number;
  // The car's number is answered before this test, so it shows for a car without a known source
  // while other titles give a dash. None is returned only for an unknown title of a car with a
  // known source.
  if (!TelemetrySourceKnown(T.Source)) return std::string("-");
  if (Title == "P") return std::to_string(Car.Rank);
  if (Title == "P+") return std::to_string(Car.PlacesGained);
  if (Title == "Brake") return TelemetryNumber(T.Brake, 6, 0);
  if (Title == "Throttle") return TelemetryNumber(T.Throttle, 6, 0);
  if (Title == "Steering") return TelemetryNumber(T.Steering, 6, 3);
  if (Title == "Speed") return TelemetryNumber(T.Speed, 6, 0);
  if (Title == "RPM") return TelemetryNumber(T.RPM, 6, 0);
  if (Title == "Gear") return TelemetryNumber(T.Gear, 1, 0);
  if (Title == "Distance") return TelemetryNumber(T.Distance, 6, 0);
  if (Title == "P2P") {
    // While push to pass is on, the text is "value/time". TelemetryLook recognises that state by
    // the slash, so the slash must stay out of other titles' texts.
    const std::string Time = TelemetryNumber(T.PushToPassTime, 6, 0);
    return T.PushToPassOn ? TelemetryNumber(T.PushToPassValue, 6, 0) + "/" + Time : Time;
  }
  if (Title == "Tire") return T.TireCompound;
  const double* Pressure = Title == "FL"   ? &T.TirePressureFL
                           : Title == "FR" ? &T.TirePressureFR
                           : Title == "RL" ? &T.TirePressureRL
                           : Title == "RR" ? &T.TirePressureRR
                                           : nullptr;
  // 1.8 bar shows as "26.1" in psi and as "1.80" otherwise.
  if (Pressure) return O.Psi ? TelemetryNumber(*Pressure * kPsiPerBar, 6, 1) : TelemetryNumber(*Pressure, 6, 2);
  const double* Temp = Title == "FLT"   ? &T.TireTempFL
                       : Title == "FRT" ? &T.TireTempFR
                       : Title == "RLT" ? &T.TireTempRL
                       : Title == "RRT" ? &T.TireTempRR
                                        : nullptr;
  if (Temp) return TelemetryNumber(*Temp, 6, 1);
  if (Title == "MaxSpeed") return TelemetryNumber(T.MaxSpeed, 6, 3);
  if (Title == "MaxRPM") return TelemetryNumber(T.MaxRPM, 6, 0);
  // Two of the sources show their name and the third its position status; TelemetryLook chooses
  // the colours by these exact names.
  if (Title == "Status") return T.Source == "LoA" || T.Source == "X2" ? T.Source : TelemetryNumber(T.PositionStatus, 6, 0);
  if (Title == "Alt") return TelemetryNumber(T.Altitude, 10, 2);
  if (Title == "Lat") return TelemetryNumber(T.Latitude, 10, 7);
  if (Title == "Long") return TelemetryNumber(T.Longitude, 10, 7);
  if (Title == "TOD") return FormatSeconds(T.SampleTOD / 1000.0, true, 3);
  if (Title == "FuelUsed") return TelemetryNumber(O.Metric ? T.FuelUsed : T.FuelUsed / kLitresPerGallon, 6, 2);
  if (Title == "Freq.") {
    // The times are in days, hence the 86400: 600 samples over 60 seconds give "10.0". The negated
    // test below also catches a NaN, besides zero and negative spans that cannot be divided by.
    const double Seconds = (O.Now - T.FirstSampleTime) * 86400.0;
    if (!(Seconds > 0)) return std::string("-");
    return TelemetryNumber(T.SampleCount / Seconds, 6, 1);
  }
  return std::nullopt;
}

bool TelemetryCellPainted(const std::string& Title, const TCompetitorInfo& Car) {
  // Only the titles beginning with "Max" go unpainted, and only for a car without a known source.
  return TelemetrySourceKnown(Car.Live.Source) || Title == "Car" || Title.rfind("Max", 0) != 0;
}

std::optional<int32_t> TelemetryRefreshPeriod(const std::string& Answer) {
  double Rate = 0;
  if (!TryStrToFloat(Trim(Answer), Rate) || !(Rate > 0)) return std::nullopt;
  // The answer is a rate per second and the result milliseconds: 4 gives 250. Zero, negative
  // numbers and text were turned away above.
  return static_cast<int32_t>(RoundHalfEven(1000.0 / Rate));
}

TColor TelemetryBandColor(int32_t Row, int32_t RowsToShade, TColor GridColor, TColor ShadedColor) {
  // Rows count from 1: with RowsToShade 3, rows 1 to 3 take the grid's colour and 4 to 6 the
  // shaded one. Zero counts as 1, which avoids a division by zero.
  const int32_t Group = (Row - 1) / std::max(1, RowsToShade);
  return Group % 2 ? ShadedColor : GridColor;
}

int32_t TelemetryWheel(const std::string& Title) {
  static const char* const Wheels[] = {"FL", "FR", "RL", "RR"};
  for (int32_t I = 0; I < 4; ++I)
    if (Title == Wheels[I]) return I;
  return -1;
}

// The background is built in layers, each replacing the one before: band, team car, then warning.
// Bars, tires and the status return early and so never take a team colour.
TTelemetryLook TelemetryLook(const TTelemetryLookInput& In) {
  TTelemetryLook L;
  L.Text = In.Text;
  L.Background = TelemetryBandColor(In.Row, In.RowsToShade, In.GridColor, In.ShadedColor);
  L.TextColor = In.FontColor;
  const double V = CellNumber(In.Text);
  const auto Team = [&] {
    if (In.TeamCars.empty() || In.Number.empty()) return;
    // The added commas make only whole numbers match, so "1" is not found in "11,12". A blank
    // after a comma in the list would prevent a match.
    const std::string List = "," + In.TeamCars + ",";
    const size_t At = List.find("," + In.Number + ",");
    if (At == std::string::npos) return;
    // The first car of the list is the team car, with its own colour and font settings; in "12,7"
    // car 7 is found at 3 and only highlighted.
    if (At == 0) {
      L.Background = In.TeamCarColor;
      L.FontGrow = In.GrowFont;
      L.Bold = In.BoldFont;
    } else {
      L.Background = In.HighlightColor;
    }
  };
  // Reads the background at the moment of the call, so it has to run after the last change to it.
  const auto Contrast = [&] { L.TextColor = ContrastColor(L.Background, In.FontColor); };
  const std::string& T = In.Title;
  if (T == "Throttle" || T == "Brake" || T == "Steering") {
    L.TextColor = In.FontColor;
    const int32_t Right = In.Left + In.Width;
    if (T == "Throttle") {
      L.Shape = TTelemetryShape::Bar;
      L.ShapeColor = V > 50 ? kTelemetryLime : kGreen;
      L.BarLeft = In.Left;
      L.BarRight = In.Left + static_cast<int32_t>(RoundHalfEven(In.Width * V / 100.0));
      L.RightAligned = true;
    } else if (T == "Brake") {
      L.Shape = TTelemetryShape::Bar;
      L.ShapeColor = V > 50 ? kTelemetryRed : V > 10 ? kTelemetryYellow : kTelemetryWhite;
      L.BarRight = Right;
      // The brake bar grows leftwards from the right edge: Left 10, Width 80 and a value of 25
      // give 70 to 90. The limit keeps a value above 100 inside the cell.
      L.BarLeft = std::max(In.Left, Right - static_cast<int32_t>(RoundHalfEven(In.Width * V / 100.0)));
      L.RightAligned = true;
    } else {
      L.Shape = TTelemetryShape::Triangle;
      L.ShapeColor = V > 0 ? kTelemetryLime : V < 0 ? kTelemetryRed : kTelemetryWhite;
      const int32_t Half = In.Width / 2;
      L.CentreX = In.Left + Half;
      // A value of 1 reaches the left edge and -1 the right. With Width 80 and 0.5, the point lies
      // 20 pixels left of the centre and the text is "50".
      L.PointX = L.CentreX - static_cast<int32_t>(RoundHalfEven(Half * V));
      L.Text = TelemetryNumber(V * 100.0, 3, 0);
    }
    return L;
  }
  if (T == "Tire") {
    if (In.Text.empty()) {
      // No compound: the band's look, nothing written.
      Contrast();
      return L;
    }
    // The first letter alone decides; other texts, the dash included, take the default look.
    switch (In.Text[0]) {
      case 'A':
        L.Background = In.AlternateTireColor;
        L.TextColor = ContrastColor(In.AlternateTireColor, kTelemetryWhite);
        break;
      case 'P':
        L.Background = kTelemetryBlack;
        L.TextColor = kTelemetryWhite;
        break;
      case 'W':
        L.Background = kSilver;
        L.TextColor = kTelemetryBlack;
        break;
      default:
        L.Background = kTelemetryWhite;
        L.TextColor = kTelemetryBlack;
        break;
    }
    return L;
  }
  if (T == "Status") {
    if (In.Text == "LoA" || In.Text == "X2") {
      L.Background = In.Text == "LoA" ? kNavy : kTelemetryBlack;
      L.TextColor = kTelemetryWhite;
    } else {
      L.Background = kTelemetryWhite;
      L.TextColor = kTelemetryBlack;
    }
    return L;
  }
  // Runs before the warnings, so a slow team car shows the warning colour.
  Team();
  L.RightAligned = T != "Car";
  if (T == "Speed") {
    if (In.Status == "Active") {
      if (V < 50) L.Background = kTelemetryYellow;
      // Overrides the yellow just set: 30 stays yellow, 5 turns red.
      if (V < 10) L.Background = kTelemetryRed;
    } else if (In.Text == "-") {
      // A car without telemetry shows the dash alone.
    } else if (UpperCase(In.Status) == "IN PIT") {
      L.Text += " P";
    } else if (!In.Status.empty()) {
      // Other states add only their first letter to the speed, with no blank before it.
      L.Text += In.Status[0];
    }
  } else if (T == "RPM") {
    if (V < 3000) L.Background = kTelemetryYellow;
    if (V < 1000) L.Background = kTelemetryRed;
  } else if (const int32_t Wheel = TelemetryWheel(T); Wheel >= 0) {
    // A dash would count as 0 and could pass for low pressure, so it is left out.
    if (!In.Text.empty() && In.Text != "-") {
      if (V < In.PressureMin) L.Background = kTelemetryRed;
      if (V > In.PressureMax) L.Background = kTelemetryYellow;
    }
  } else if (T != "Car") {
    if (In.Text.find('/') != std::string::npos) L.Background = kTelemetryRed;
    // A coordinate that has digits but reads as zero, such as "0.0000000", is marked red.
    if ((T == "Lat" || T == "Long") && In.Text.size() > 2 && In.Text != "-" && V == 0) L.Background = kTelemetryRed;
  }
  Contrast();
  return L;
}

std::string TirePressureCaption(const char* Which, const double (&Limits)[4]) {
  std::string S = std::string(Which) + " Tire Pressure (";
  for (int I = 0; I < 4; ++I) S += (I ? "/" : "") + Fixed(Limits[I], 3);
  return S + ")";
}

std::string TelemetryAuditText(const TCompetitorInfo& Car, int32_t Index) {
  const std::string Eol = "\r\n";
  std::string Text = "#" + Car.Number + "-" + Car.FirstName + " " + Car.LastName + " " + Eol;
  // A missing list and an empty one read the same in the report.
  const auto Records = [](const TTelemetryListRef& L) -> std::string {
    return L && L->Count() > 0 ? std::to_string(L->Count()) + " records." : std::string("NO records.");
  };
  int32_t Valid = 0;
  const size_t Laps = Car.LapTimes.size();
  for (size_t D = 0; D < Laps; ++D) {
    try {
      const TTelemetryListRef& L = Car.LapTimes[D].Telemetry;
      if (L && L->Count() > 0) ++Valid;
      Text += "Lap " + std::to_string(D) + " : " + Records(L) + Eol;
    } catch (const std::exception&) {
      // A lap that fails does not stop the report. Its error goes in front of the text so far, so
      // the latest failure stands at the top.
      Text = "ERROR: ID=" + std::to_string(Index) + " Lap: " + std::to_string(D) + Eol + Text;
    }
  }
  Text += std::to_string(Valid) + "/" + std::to_string(Laps) + " laps with valid telemetry data." + Eol;
  Text += "Best Lap: Lap " + std::to_string(Car.FastLap) + " : " + Records(Car.BestLap.Telemetry) + Eol;
  Text += "Current Lap: Lap " + std::to_string(Car.CurrentLap) + " : " + Records(Car.CurrentLapTelemetry) + Eol;
  Text += "Last Lap: Lap " + std::to_string(Car.Laps) + " : " + Records(Car.LastLapTelemetry) + Eol;
  return Text;
}
