/*
 * Works out how a cell of the lap grid is painted, which car and lap it stands for, the texts and
 * answers of the commands, and the striking of a live lap. LapCellLook needs nothing but its
 * arguments, while LapTimesHint goes through LapTimesCellLap to the model view. InvalidateLap
 * changes the live model and then has the orders rebuilt. Stored times are seconds times 1000
 * times the session's time factor, and a factor of zero or less counts as 1.
 */
#include "windows/laptimes/core/LapTimesLooks.h"

#include <algorithm>
#include <cmath>

#include "common/Numeric.h"
#include "common/StringHelpers.h"
#include "common/TimeText.h"
#include "model/Competitors.h"
#include "model/LapValidity.h"
#include "model/LiveCars.h"
#include "model/LiveSessionRecord.h"
#include "model/ModelView.h"
#include "model/Orders.h"
#include "model/ReplayCopy.h"
#include "windows/laptimes/core/LapTimesBuild.h"

namespace {

constexpr TColor kWhite = 0x00FFFFFF;
constexpr TColor kLime = 0x0000FF00;
constexpr TColor kYellow = 0x0000FFFF;
constexpr TColor kRed = 0x000000FF;

std::string Upper(std::string S) {
  for (char& C : S)
    if (C >= 'a' && C <= 'z') C = static_cast<char>(C - 'a' + 'A');
  return S;
}

// Whether the text holds the letter; every occurrence is then removed.
bool TakeMarker(std::string& Text, char Letter) {
  const size_t Before = Text.size();
  Text.erase(std::remove(Text.begin(), Text.end(), Letter), Text.end());
  return Text.size() != Before;
}

}  // namespace

// The first case that fits decides: label column, ranking rows, car rows, then lap cells. For a
// lap cell the later steps paint over the earlier ones, so their order is the priority of the
// colours.
TLapCellLook LapCellLook(const TLapLookSettings& S, int Col, int Row, const std::string& Text,
                         const std::string& RowLabel, const TLapLookCar& Car) {
  TLapCellLook L;
  L.Text = Text;
  TColor Font = S.FontColor;
  const auto Label = [&] {
    L.Background = S.TitleColor;
    L.TextColor = ContrastColor(L.Background, Font);
    L.Alignment = TLapCellAlign::Center;
  };
  if (Col == 0) {
    Label();
    return L;
  }
  // With CarNumberRow 5 and FirstLapRow 8, rows 1, 2 and 5 are white, 3, 4 and 6 lime and 7
  // yellow.
  if (S.ShowAverages && Row < S.FirstLapRow) {
    if (Row == 0) L.Background = S.TitleColor;
    else if (Row == 1 || Row == 2 || Row == S.CarNumberRow) L.Background = kWhite;
    else if (Row == 3 || Row == 4 || Row == S.CarNumberRow + 1) L.Background = kLime;
    else if (Row == S.CarNumberRow + 2) L.Background = kYellow;
    else L.Background = kLime;
    L.TextColor = ContrastColor(L.Background, Font);
    L.Alignment = TLapCellAlign::Center;
    return L;
  }
  if (Upper(RowLabel).find("CAR") != std::string::npos) {
    Label();
    return L;
  }
  // With RowsToShade 2, rows 1 and 2 are plain, 3 and 4 shaded, 5 and 6 plain again; max keeps a
  // setting of 0 from dividing by zero.
  TColor Brush = Row > 0 && ((Row - 1) / std::max(S.RowsToShade, 1)) % 2 == 1 ? S.ShadeColor : S.WindowColor;
  if (!S.TeamCars.empty() && !Car.Number.empty()) {
    // Commas on both ends make whole numbers match: in ",7,12," car 7 is found at 0 and is the
    // team car, 12 is found at 2 and highlighted, and 2 is not found.
    const std::string List = "," + S.TeamCars + ",";
    const size_t At = List.find("," + Car.Number + ",");
    if (At != std::string::npos) Brush = At == 0 ? S.TeamCarColor : S.HighlightColor;
  }
  if (S.CarColorRows && Car.Known && (Car.CarColor != S.DefaultCarColor || Car.PenColor != 0)) {
    Brush = Car.CarColor;
    Font = Car.PenColor;
  }
  // Each marker is taken out even when a later one wins: "62.5YR" ends red with the text "62.5".
  if (TakeMarker(L.Text, 'Y')) Brush = kYellow;
  if (TakeMarker(L.Text, 'R')) Brush = kRed;
  if (TakeMarker(L.Text, 'P')) Brush = kRed;
  if (TakeMarker(L.Text, 'A')) {
    L.Framed = true;
    L.FrameColor = S.AlternateTireColor;
  }
  // Tested after the colour markers because the tow colour is compared with the background they
  // leave, which is lightened when the two are less than 51 apart in brightness.
  if (TakeMarker(L.Text, 'T')) {
    Font = S.TowLapColor;
    if (std::fabs(ColorBrightness(Brush) - ColorBrightness(Font)) < 51) Brush = LightenColor(Brush, 25);
  } else {
    Font = ContrastColor(Brush, Font);
  }
  L.Background = Brush;
  L.TextColor = ContrastColor(Brush, Font);
  // Counted without markers: "12P" has become "12" and is centred, "62.513" goes to the right.
  if (L.Text.size() < 4) {
    L.Alignment = TLapCellAlign::Center;
  } else {
    L.Alignment = TLapCellAlign::Right;
    L.Indent = 5;
  }
  return L;
}

TCellLap LapTimesCellLap(const TModelView& View, const TLapTimesCells& Grid, int Col, int Row, const THintContext& X) {
  TCellLap Out;
  if (Col <= 0 || Row < 0 || Col >= Grid.ColCount() || Row >= Grid.RowCount()) return Out;
  std::string CarText;
  int64_t I = 0;
  bool RankingFast = false;
  if (X.ShowAverages && Row <= 2) {
    CarText = Grid.Cell(Col, 1);
  } else if (X.ShowAverages && (Row == 3 || Row == 4)) {
    CarText = Grid.Cell(Col, 3);
    RankingFast = true;
  } else {
    CarText = Trim(Grid.Cell(Col, X.CarNumberRow));
    // With FirstLapRow 8, row 12 is lap 5; rows above the laps give 0 or less, which the hint
    // reads as no lap.
    I = Row - X.FirstLapRow + 1;
  }
  if (const size_t Paren = CarText.find('('); Paren != std::string::npos) CarText = CarText.substr(0, Paren);
  CarText = Trim(CarText);
  const int32_t Index = FindCompetitor(CarText);
  const auto& Cars = View.ViewCompetitors();
  // FindCompetitor is not given the view, so its index is checked against the view's own list.
  if (Index < 0 || static_cast<size_t>(Index) >= Cars.size()) return Out;
  const TCompetitorInfo& Car = Cars[static_cast<size_t>(Index)];
  if (RankingFast) I = Car.FastLap;
  // Without VsLaps the lap is the number of filled cells down to this row, so blank rows are not
  // counted: filled, blank, filled gives lap 2.
  if (!X.VsLaps) {
    I = 0;
    for (int R = X.FirstLapRow; R <= Row; ++R)
      if (!Trim(Grid.Cell(Col, R)).empty()) ++I;
  }
  const TLapTimesArray& Laps = ViewLapTimes(static_cast<size_t>(Index));
  // The sorted layout shows the laps by time from the first lap row on: the
  // row's place names its lap.
  if (X.SortByLapTimes && Row >= X.FirstLapRow) {
    // Entry 0 stands before lap 1, so 30 laps need 31 entries, cut to what the list holds.
    const size_t Count = std::min(static_cast<size_t>(std::max(Car.Laps, 0)) + 1, Laps.size());
    const std::vector<int32_t> Places = LapPlacesByTime(Laps, ViewLapsByTime(static_cast<size_t>(Index)), Count);
    const size_t Place = static_cast<size_t>(Row - X.FirstLapRow);
    if (Place < Places.size()) I = Laps[static_cast<size_t>(Places[Place])].Lap;
  }
  if (X.SectionAnalysis && X.SectionIndex >= 0 && X.SortByLapTimes) {
    double Seconds = 0;
    const int32_t TF = View.ViewSession().TimeFactor > 0 ? View.ViewSession().TimeFactor : 1;
    // Turns the shown seconds back into stored units: "23.456" with factor 10 is 234560. Text that
    // does not read gives 0 and leaves the lap as it was.
    const int64_t V = TryStrToFloat(Trim(Grid.Cell(Col, Row)), Seconds, LocaleDecimalSeparator())
                          ? RoundHalfEven(Seconds * 1000.0 * TF)
                          : 0;
    if (V > 0) {
      // One past the last entry, so that a time no lap holds gets a hint without a lap; of equal
      // times the first lap wins.
      I = static_cast<int64_t>(Laps.size());
      for (size_t K = 0; K < Laps.size(); ++K) {
        const auto& Sections = Laps[K].Sections;
        if (Sections.size() > static_cast<size_t>(X.SectionIndex) &&
            Sections[static_cast<size_t>(X.SectionIndex)].SectionTime == V) {
          I = static_cast<int64_t>(K);
          break;
        }
      }
    }
  }
  Out.CarIndex = Index;
  Out.Lap = I;
  return Out;
}

std::string LapTimesHint(const TModelView& View, const TLapTimesCells& Grid, int Col, int Row, const THintContext& X) {
  const TCellLap At = LapTimesCellLap(View, Grid, Col, Row, X);
  if (At.CarIndex < 0) return {};
  const TCompetitorInfo& Car = View.ViewCompetitors()[static_cast<size_t>(At.CarIndex)];
  const TLapTimesArray& Laps = ViewLapTimes(static_cast<size_t>(At.CarIndex));
  const int64_t I = At.Lap;
  const std::string Name = Car.FirstName + " " + Car.LastName;
  if (I > 0 && static_cast<size_t>(I) < Laps.size()) {
    const std::string& Driver = Laps[static_cast<size_t>(I)].Driver;
    return "#" + Car.Number + " (Lap " + std::to_string(I) + ") - " + (Driver.empty() ? Name : Driver);
  }
  return "#" + Car.Number + " - " + Name;
}

// ---- Commands ------------------------------------------------------------------

void ApplyLapsToAverageAnswer(TLapsToAverage& Value, const std::string& Answer) {
  const size_t Percent = Answer.find('%');
  if (Percent == std::string::npos) {
    // Cleared even when no number can be read, so "20" gives 20 laps and "abc" goes back to the
    // old lap count.
    Value.Fraction = 0;
    int32_t Laps = 0;
    if (TryStrToInt(Trim(Answer), Laps)) Value.Laps = Laps;
    return;
  }
  std::string Rest = Answer;
  Rest.erase(Percent, 1);
  double Share = 0;
  if (TryStrToFloat(Trim(Rest), Share, LocaleDecimalSeparator())) Value.Fraction = Share / 100.0;
}

std::string LapsToAverageDefault(const TLapsToAverage& Value) {
  // A share above 0 takes precedence over the lap count; 0.125 is 12.5 and is rounded to the even
  // "12%".
  if (Value.Fraction > 0) return std::to_string(RoundHalfEven(Value.Fraction * 100)) + "%";
  return std::to_string(Value.Laps);
}

std::string SlowLapSeconds(int32_t MaxLapTime, int32_t TimeFactor, int32_t Decimals) {
  const double TF = TimeFactor > 0 ? TimeFactor : 1;
  return FormatFixed(MaxLapTime / 1000.0 / TF, Decimals, LocaleDecimalSeparator());
}

std::string ExcludeSlowLapsCaption(int32_t MaxLapTime, int32_t TimeFactor, int32_t Decimals) {
  return "Exclude Slow Laps (>" + SlowLapSeconds(MaxLapTime, TimeFactor, Decimals) + " s)";
}

std::optional<int32_t> SlowLapAnswer(const std::string& Answer, int32_t TimeFactor) {
  double Seconds = 0;
  if (!TryStrToFloat(Trim(Answer), Seconds, LocaleDecimalSeparator())) return std::nullopt;
  const double Units = Seconds * 1000.0 * (TimeFactor > 0 ? TimeFactor : 1);
  // Written as a negated test so that NaN is refused too; a cast from outside the int32_t range
  // would be undefined.
  if (!(Units >= INT32_MIN && Units <= INT32_MAX)) return std::nullopt;
  return static_cast<int32_t>(RoundHalfEven(Units));
}

std::string ExcludeShortStintCaption(int32_t MinStintLaps) {
  return "Exclude Short Stint (<" + std::to_string(MinStintLaps) + " Laps)";
}

TInvalidation InvalidateLap(int32_t CarIndex, int32_t Lap) {
  TInvalidation R;
  if (CarIndex < 0 || static_cast<size_t>(CarIndex) >= LiveCompetitors.size() || Lap <= 0) return R;
  TCompetitorInfo& Car = LiveCompetitors[static_cast<size_t>(CarIndex)];
  if (static_cast<size_t>(Lap) >= Car.LapTimes.size()) return R;
  R.Done = true;
  // Marked before the search below, which skips struck laps and would otherwise pick this one
  // again.
  Car.LapTimes[static_cast<size_t>(Lap)].LapStatus = "INVALIDATED";
  if (Lap == Car.FastLap) {
    const int64_t TF = LiveSession.TimeFactor > 0 ? LiveSession.TimeFactor : 1;
    Car.FastLap = 0;
    // One hour in stored units is the ceiling of the search, so a lap that long or longer cannot
    // become the fast lap.
    Car.FastTime = 3600000 * TF;
    for (size_t I = 1; I < Car.LapTimes.size(); ++I) {
      const TLapTimes& L = std::as_const(Car.LapTimes)[I];
      if (L.LapStatus != "INVALIDATED" && L.LapTime > 0 && L.LapTime < Car.FastTime) {
        Car.FastLap = static_cast<int32_t>(I);
        Car.FastTime = L.LapTime;
      }
    }
    // With no lap left this copies entry 0.
    Car.BestLap = std::as_const(Car.LapTimes)[static_cast<size_t>(Car.FastLap)];
    if (LiveSession.RunType == "R")
      BuildBestLapScoreboard();
    else
      BuildOverallScoreboard();
    R.FastLapChanged = true;
    R.NewFastLap = Car.FastLap;
  }
  // The struck lap may be the car's best lap without a tow or hold its best
  // sections: the validity is worked out again with the orders.
  CheckLapValidity();
  return R;
}

std::string InvalidateQuestion(const std::string& Car, int32_t Lap, int64_t LapTime, int32_t TimeFactor,
                               int32_t Decimals) {
  const double TF = TimeFactor > 0 ? TimeFactor : 1;
  return "Invalidate Lap #" + std::to_string(Lap) + " for Car #" + Car + "?\n" +
         FormatSeconds(static_cast<double>(LapTime) / 1000.0 / TF, true, Decimals);
}

// Done is not looked at, so this is for a lap that was struck. The old fast lap is Lap itself, as
// FastLapChanged is set only when the car's fast lap is struck.
std::string InvalidatedMessage(const std::string& Car, int32_t Lap, const TInvalidation& Result) {
  if (Result.FastLapChanged)
    return "Refresh displays for updated Fast Lap for Car #" + Car + ". Changed from " + std::to_string(Lap) + " to " +
           std::to_string(Result.NewFastLap) + ".";
  return "Lap #" + std::to_string(Lap) + " Invalidated for Car #" + Car + ". No change to Fast Lap required.";
}
