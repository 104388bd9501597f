/*
 * Works out what the drive times report shows: menu captions, prompt texts, the sample text that
 * sizes or hides a column, and the look of each cell. The functions share no state, so a result
 * depends on the arguments alone. Stored limits are time units, divided by 1000 times the time
 * factor to give seconds, while cell values are compared as seconds. A cell's look is built in
 * layers, each overriding the one before, so the order of the colour steps decides which warning
 * wins.
 */
#include "windows/stints/core/DriveTimesLooks.h"

#include <algorithm>
#include <cmath>

#include "common/Numeric.h"
#include "common/StringHelpers.h"
#include "common/TimeText.h"

namespace {

// Colours hold red in the low byte and blue in the third, so navy is 0x00800000.
constexpr TColor kRed = 0x000000FF;
constexpr TColor kLime = 0x0000FF00;
constexpr TColor kYellow = 0x0000FFFF;
constexpr TColor kFuchsia = 0x00FF00FF;
constexpr TColor kNavy = 0x00800000;
constexpr TColor kBlack = 0;
constexpr TColor kWhite = 0x00FFFFFF;

bool Contains(const std::string& S, const char* Part) { return S.find(Part) != std::string::npos; }

// "Colour on white": the brush the colour, the text white; "colour": the
// brush the colour, the text black.
void OnWhite(TDriveTimesLook& L, TColor C) {
  L.Background = C;
  L.TextColor = kWhite;
}
void Colour(TDriveTimesLook& L, TColor C) {
  L.Background = C;
  L.TextColor = kBlack;
}

}  // namespace

std::string SetItemCaption(const std::string& Prefix, int32_t Value, double TimeFactor) {
  if (Value <= 0) {
    std::string Base = Prefix;
    if (Base.size() >= 2 && Base.compare(Base.size() - 2, 2, " (") == 0) Base.resize(Base.size() - 2);
    return Base;
  }
  // A factor of 0 or less counts as 1, which keeps the divisor above zero.
  const double Units = 1000.0 * (TimeFactor > 0 ? TimeFactor : 1);
  const double Seconds = Value / Units;
  const int64_t Whole = RoundHalfEven(Seconds);
  // Comparing with the unrounded seconds keeps fractions out of the short form: 10800000 units at
  // factor 1 are 10800 s and give "3h)", but 10800.4 s goes to the time form.
  if (static_cast<double>(Whole) == Seconds && Whole % 3600 == 0) return Prefix + std::to_string(Whole / 3600) + "h)";
  return Prefix + FormatSeconds(Seconds, true, 0) + "h)";
}

std::string DriveTimePromptDefault(int32_t Value, double TimeFactor) {
  const double Units = 1000.0 * (TimeFactor > 0 ? TimeFactor : 1);
  return FormatSeconds(Value / Units, false, 3);
}

int32_t DriveTimeAnswer(const std::string& Answer, double TimeFactor) {
  const double Units = 1000.0 * (TimeFactor > 0 ? TimeFactor : 1);
  const double V = TimeTextToSeconds(Answer) * Units;
  if (!std::isfinite(V)) return 0;
  // Clamping in 64 bits comes before the narrowing: "600h" at factor 1 is 2160000000 units, more
  // than an int32_t holds, and becomes INT32_MAX.
  return static_cast<int32_t>(std::clamp<int64_t>(RoundHalfEven(V), INT32_MIN, INT32_MAX));
}

std::optional<std::string> DriveTimesColumnSample(const std::string& Title, const TDriveTimesColumnRules& R) {
  if (Title == "Car") return "000";
  if (Title == "Driver") return "XXXXXXXXXXXXXXXX";
  if (Title == "Class") return "XXXXX";
  if (Contains(Title, "Time")) {
    if (Title == "TimeToMax" && R.MaxTime <= 0) return std::nullopt;
    if (Title == "TimeToMin" && R.MinTime <= 0) return std::nullopt;
    if (Title == "TimeInWindow" && !R.WindowShown) return std::nullopt;
    return Title == "TotalTime" && R.TotalTimeMs ? "00:00:00.000" : "00:00:00";
  }
  if (Title == "Status") return "00:00:00";
  if (Title == "LastStint") return R.LastWindow ? std::optional<std::string>("00:00:00") : std::nullopt;
  if (Title == "Rating") return R.HasRating ? std::optional<std::string>("00:00:00") : std::nullopt;
  // The underscore after the 1 matters: without it "Stint_10_In" would pass for the first stint
  // and stay visible.
  if (R.HidePrevious && Contains(Title, "Stint_") && !Contains(Title, "Stint_1_")) return std::nullopt;
  return "00:00:00.000";
}

TDriveTimesLook DriveTimesCellLook(const TDriveTimesLookSettings& S, const std::string& Field, TDriveTimesKind Kind,
                                   const DbValue& Value, int RecNo, int Column, const std::string& RowStatus,
                                   const TDriveTimesRowCar& Car) {
  TDriveTimesLook L;
  L.Background = RecNo % 2 == 1 ? S.WindowColor : S.ShadeColor;
  L.TextColor = kBlack;
  if (Car.Known) {
    // Commas round both sides make whole numbers match: car 2 is not found in ",12,7,".
    if (!S.TeamCars.empty() && Contains("," + S.TeamCars + ",", ("," + Car.Number + ",").c_str())) {
      const std::string First = S.TeamCars.substr(0, S.TeamCars.find(','));
      L.Background = First == Car.Number ? S.TeamCarColor : S.HighlightColor;
    }
    if (S.CarColorRows && (Car.CarColor != S.DefaultCarColor || Car.PenColor != 0)) {
      L.Background = Car.CarColor;
      L.TextColor = Car.PenColor;
    }
    if (Field == "Car" || Field == "Driver" || Field == "Class") L.Background = Car.ClassColor;
  }
  // A null takes the colours of 0, though its text stays empty further down.
  const double V = Value.IsNull() ? 0 : Value.AsFloat();
  if (Field == "LastStint" && S.LastWindow) {
    if (V > S.ElapsedSeconds) OnWhite(L, kRed);
    else Colour(L, kLime);
  }
  // With 3600 s to go, 3700 turns red, 2000 yellow (above 1800), and 1000 keeps the row's colour.
  if (Field == "TimeToMin" && S.TimeToMinShown) {
    if (V < 0) Colour(L, kLime);
    else if (V > S.TimeToGoSeconds) OnWhite(L, kRed);
    else if (V > S.TimeToGoSeconds - 1800) Colour(L, kYellow);
  }
  if (Contains(Field, "TimeInWindow") || Contains(Field, "TimeToMax")) {
    if (V < 0) OnWhite(L, kRed);
    else if (V < 900) Colour(L, kFuchsia);
    else if (V < 1800) Colour(L, kYellow);
    else Colour(L, kLime);
  }
  // Darkens whatever background the row has by now, so it must follow the car colours.
  if (Contains(Field, "Stint_") && Column % 2 == 1) L.Background = DarkenColor(L.Background, 25);
  if (Field == "TotalTime" || Field == "Status") {
    // Tested before the car's status, so a running driver stays lime even if the car is in the
    // pit.
    if (RowStatus == "RUNNING") Colour(L, kLime);
    else if (Car.Known && Car.Status != "Active") {
      if (UpperCase(Car.Status) == "IN PIT") OnWhite(L, kBlack);
      else OnWhite(L, kNavy);
    }
  }
  // Needs the final background, so no background may change after this.
  L.TextColor = ContrastColor(L.Background, L.TextColor);
  switch (Kind) {
    case TDriveTimesKind::Text:
      L.Text = Value.IsNull() ? " " : Value.AsString();
      L.Alignment = TDriveTimesAlign::Center;
      return L;
    case TDriveTimesKind::Integer:
      L.Text = Value.IsNull() ? "" : Value.AsString();
      L.Alignment = TDriveTimesAlign::Center;
      return L;
    case TDriveTimesKind::Float:
      break;
  }
  L.Alignment = TDriveTimesAlign::Right;
  L.Indent = 5;
  if (Value.IsNull() || V == 0) return L;
  if (S.ShowHours) {
    L.Text = FormatFixed(static_cast<double>(RoundHalfEven(V)) / 3600.0, 4);
  } else if (Contains(Field, "Stint_")) {
    // The -1 of a stint column that was not written shows as empty.
    if (V < 0) return L;
    double T = V;
    if (S.TimesInTOD) {
      T += S.StartTodSeconds;
      // Past midnight a day comes off: a start at 79200 (22:00) plus 10800 is 90000, shown as 3600
      // (01:00).
      if (T > 86400) T -= 86400;
    }
    L.Text = FormatSeconds(T, true, S.Decimals);
  } else if (Field == "TotalTime") {
    // Whole seconds are cut here, not rounded: 59.9 shows as 59, where the last branch would show
    // 60.
    L.Text = S.TotalTimeMs ? FormatSeconds(V, true, S.Decimals)
                           : FormatSeconds(static_cast<double>(Trunc(V)), true, 0);
  } else if (!S.ShowMinutes) {
    L.Text = FormatFixed(V, S.Decimals);
  } else {
    L.Text = FormatSeconds(static_cast<double>(RoundHalfEven(V)), true, 0);
  }
  return L;
}
