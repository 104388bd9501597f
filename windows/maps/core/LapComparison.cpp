/*
 * Turns two laps and their difference into the section colours, label lines and captions of a lap
 * comparison. The colour and label functions work on one section index and read times through
 * TimeAt, where a missing section or a placeholder time becomes 0. That 0 is what keeps such
 * sections out of the divisions in SpeedDifference and Percent, so both must be called only after
 * the two times are known to be positive. CompareCarIndex and CompareLap choose the car and lap
 * from the live model, while the caption functions only join values that were formatted
 * beforehand.
 */
#include "windows/maps/core/LapComparison.h"

#include <algorithm>
#include <cstdlib>

#include "common/Numeric.h"
#include "common/TimeUnits.h"
#include "model/ColorSettings.h"
#include "model/CompetitorRecords.h"
#include "model/Competitors.h"
#include "model/LiveLaps.h"
#include "model/LiveOrders.h"

namespace {

// A TColor holds red in its low byte, so 0x0000FF is red and not blue.
constexpr TColor kPlainRed = 0x0000FF;
constexpr TColor kPlainGreen = 0x008000;
constexpr double kKmPerMile = 1.609344;
// Lengths are in miles and times in milliseconds, so miles per millisecond times this gives miles
// per hour: 2 miles in 60000 ms are 120 mph.
constexpr double kMsPerHour = 3600000.0;

// A section's time; 0 for a section the lap lacks, and for one it holds only
// the "no time" placeholder of (an empty section of a lap without a usable
// time), which must never enter a difference or a share.
int32_t TimeAt(const TLapTimes& Lap, size_t i) {
  if (i >= Lap.Sections.size()) return 0;
  const int32_t Time = Lap.Sections[i].SectionTime;
  return Time >= kNoTime ? 0 : Time;
}

bool Has(const TLapTimes& Lap, size_t i) { return i < Lap.Sections.size(); }

// The lap holds the section with a time of its own (not the placeholder).
bool Usable(const TLapTimes& Lap, size_t i) { return Has(Lap, i) && Lap.Sections[i].SectionTime < kNoTime; }

// A rank outside 1 to 3, including 0 for an unranked section, takes the general loss colour.
TColor RankColor(int32_t Rank, const TDeltaColors& Delta) {
  switch (Rank) {
    case 1:
      return Delta.R1;
    case 2:
      return Delta.R2;
    case 3:
      return Delta.R3;
    default:
      return Delta.R;
  }
}

std::string Fixed(double Value, int32_t Decimals, char Separator) {
  return FormatFixed(Value, std::max(0, Decimals), Separator);
}

// The speed A gained over B across a stretch of LengthMiles.
double SpeedDifference(int32_t A, int32_t B, double LengthMiles, const TLabelFormat& F) {
  // Positive when A was faster: over 1 mile, 30000 ms against 31000 ms gives 120 - 116.129 = 3.871
  // mph. Times count TimeFactor units per millisecond, so the factor multiplies here and divides
  // where a time is shown. A and B must not be 0.
  double Speed = (1.0 / A - 1.0 / B) * LengthMiles * kMsPerHour * std::max(1, F.TimeFactor);
  if (F.Metric) Speed *= kKmPerMile;
  return Speed;
}

std::string Percent(int32_t A, int32_t B, const TLabelFormat& F) {
  // The sign is turned so that a loss reads negative, as in SpeedDifference: A 30300 against B
  // 30000 gives -1 percent. B must not be 0.
  const double p = static_cast<double>(A - B) / B * -100.0;
  return Fixed(p, std::min(F.ReportDigits, 2), F.Separator) + "%";
}

}  // namespace

// The values are matched to the fields of TDeltaColors by position, so both orders must change
// together.
TDeltaColors CurrentDeltaColors() { return TDeltaColors{DeltaR1, DeltaR2, DeltaR3, DeltaR, DeltaG}; }

TColor SectionColor(const TLapTimes& A, const TLapTimes& B, const TLapTimes& D, size_t i, size_t SectionCount,
                    TColor TrackColor, const TDeltaColors& Delta) {
  // D is used only when it has exactly SectionCount sections; a shorter or longer one sends every
  // section to the direct comparison below, so one map never mixes the two ways of judging.
  if (D.Sections.size() == SectionCount && i < SectionCount) {
    const TSectionTimes& S = D.Sections[i];
    // A positive time in D is a loss and is coloured by its rank. A zero or negative one is green
    // only if both laps have a time, because 0 may also mean that there was nothing to compare.
    if (S.SectionTime > 0) return RankColor(S.SectionRank, Delta);
    return TimeAt(A, i) > 0 && TimeAt(B, i) > 0 ? Delta.G : TrackColor;
  }
  if (Usable(A, i) && Has(B, i) && TimeAt(B, i) > 0) return TimeAt(A, i) > TimeAt(B, i) ? Delta.R : Delta.G;
  return TrackColor;
}

TColor SectionLabelColor(const TLapTimes& A, const TLapTimes& B, const TLapTimes& D, size_t i, size_t SectionCount,
                         TColor TrackColor, const TDeltaColors& Delta) {
  if (D.Sections.size() == SectionCount && i < SectionCount && D.Sections[i].SectionTime <= 0) return Delta.G;
  return SectionColor(A, B, D, i, SectionCount, TrackColor, Delta);
}

TColor TrapColor(const TLapTimes& A, const TLapTimes& B, const TLapTimes& D, size_t i, TColor TrackColor,
                 const TDeltaColors& Delta) {
  // Here D needs to hold only this section, not the full set that SectionColor asks for, and the
  // rank plays no part.
  if (Has(D, i)) return D.Sections[i].SectionTime <= 0 ? Delta.G : Delta.R;
  if (Usable(A, i) && Has(B, i) && TimeAt(B, i) > 0) return TimeAt(B, i) < TimeAt(A, i) ? kPlainRed : kPlainGreen;
  return TrackColor;
}

TLabelLines SectionLabelLines(const std::string& Name, const TLapTimes& A, const TLapTimes& B, const TLapTimes& D,
                              size_t i, double LengthMiles, const TLabelFormat& F) {
  TLabelLines L;
  L.Line1 = Name;
  // The rank is shown only beside a real time, so a placeholder section keeps its bare name.
  if (TimeAt(A, i) > 0 && A.Sections[i].SectionRank > 0)
    L.Line1 += " [" + std::to_string(A.Sections[i].SectionRank) + "]";
  const int32_t a = TimeAt(A, i), b = TimeAt(B, i);
  // Without both times the label ends here with an empty second line; the divisions below rely on
  // this return.
  if (a <= 0 || b <= 0) return L;
  if (F.ShowSpeed)
    L.Line2 = Fixed(SpeedDifference(a, b, LengthMiles, F), std::min(F.ReportDigits, 3), F.Separator);
  else
    L.Line2 = Fixed(static_cast<double>(a - b) / 1000.0 / std::max(1, F.TimeFactor),
                    std::min(F.Decimals, F.ReportDigits), F.Separator);
  if (F.HidePercent) return L;
  L.Line1 += " " + Percent(a, b, F);
  if (D.LapTime > 0 && Has(D, i)) {
    // The section's part of the whole lap difference, negative for a loss: 200 lost of a lap
    // difference of 800 gives -25 percent. It is left out unless A lost time over the lap, so the
    // divisor is positive.
    const double q = static_cast<double>(D.Sections[i].SectionTime) / static_cast<double>(D.LapTime) * -100.0;
    L.Line2 += "/" + Fixed(q, std::min(F.ReportDigits, 2), F.Separator) + "%";
  }
  return L;
}

TLabelLines TrapLabelLines(const std::string& Name, const TLapTimes& A, const TLapTimes& B, size_t i,
                           double LengthMiles, const TLabelFormat& F) {
  TLabelLines L;
  L.Line1 = Name;
  const int32_t a = TimeAt(A, i), b = TimeAt(B, i);
  if (a <= 0 || b <= 0) return L;
  // The speed takes the session's decimals and the percentage joins it on the second line: 30000
  // against 31000 over 1 mile gives 3.871/3.23% with three decimals.
  L.Line2 = Fixed(SpeedDifference(a, b, LengthMiles, F), std::min(F.Decimals, F.ReportDigits), F.Separator);
  if (!F.HidePercent) L.Line2 += "/" + Percent(a, b, F);
  return L;
}

std::string CaptionTime(int64_t Time, int32_t TimeFactor, int32_t Decimals, char Separator) {
  // The result is plain seconds without minutes: 83456 at factor 1 and three decimals gives
  // 83.456.
  return Fixed(static_cast<double>(Time) / 1000.0 / std::max(1, TimeFactor), Decimals, Separator);
}

std::string CaptionSpeed(int64_t Time, double TrackMiles, int32_t TimeFactor, int32_t Decimals, bool Metric,
                         char Separator) {
  // A lap without a time shows a speed of zero, which also keeps the division below from a zero
  // divisor.
  if (Time <= 0) return Fixed(0, Decimals, Separator);
  double Speed = TrackMiles / static_cast<double>(Time) * kMsPerHour * std::max(1, TimeFactor);
  if (Metric) Speed *= kKmPerMile;
  return Fixed(Speed, Decimals, Separator);
}

std::string ComparisonCaption(const TCaptionParts& C) {
  // The unit carries its closing bracket for captions that end with it; where the text goes on,
  // substr(0, 3) takes the bare unit.
  const std::string Unit = C.Metric ? "Kph)" : "mph)";
  switch (C.Kind) {
    case TComparisonKind::Compare2Laps:
      if (C.Docked && !C.Printed) return "Compare Map";
      return "Compare 2 Laps: Car #" + C.CarA + " Lap " + C.LapA + " (" + C.ValueA + ") vs. Car #" + C.CarB + " Lap " +
             C.LapB + " (" + C.ValueB + ")";
    case TComparisonKind::BestLap: {
      const bool NonTow = C.Printed && C.TwoCars && C.TowFilter;
      if (C.Docked) {
        if (NonTow) return "Best Non-Tow Laptime";
        return C.Optimal && !C.Printed ? "Best Lap Speeds" : "Best LapTimes";
      }
      // Two chosen cars are handled before ShowSpeed, so their caption keeps the lap time wording
      // even when speeds are switched on.
      if (C.TwoCars)
        return std::string(NonTow ? "Best Non-Tow LapTimes: Car #" : "Best LapTimes: Car #") + C.CarA + " (" +
               C.ValueA + ") vs. Car #" + C.CarB + " (" + C.ValueB + ")";
      if (C.ShowSpeed) {
        const std::string Head = "Best Lap Speeds: Car #" + C.CarA + " (" + C.ValueA + Unit.substr(0, 3);
        if (C.Optimal) return Head + ") vs. Optimal Lap" + (C.Printed ? "" : " Speed") + " (" + C.ValueB + Unit;
        return Head + ") vs. Car #" + C.CarB + " (" + C.ValueB + Unit;
      }
      if (C.Optimal) return "Best LapTimes: Car #" + C.CarA + " (" + C.ValueA + ") vs. Optimal Lap (" + C.ValueB + ")";
      return "Best LapTimes: Car #" + C.CarA + " (" + C.ValueA + ") vs. Car #" + C.CarB + " (" + C.ValueB + ")";
    }
    case TComparisonKind::BestSplits:
      if (C.Docked) return "Best Splits";
      if (C.Optimal) return "Best Splits: Car #" + C.CarA + " (" + C.ValueA + ") vs. Optimal Lap (" + C.ValueB + ")";
      return "Best Splits: Car #" + C.CarA + " (" + C.ValueA + ") vs. " + (C.VsP1 && !C.TwoCars ? "P1 - #" : "Car #") +
             C.CarB + " (" + C.ValueB + ")";
    case TComparisonKind::BestRollingLap:
      if (C.Docked) return "Best Rolling Lap";
      return "Best Rolling Lap: Car #" + C.CarA + " (" + C.ValueA + ") vs. " + (C.TwoCars ? "Car #" : "P1 - Car #") +
             C.CarB + " (" + C.ValueB + ")";
  }
  return {};
}

std::string NotAvailableCaption(TComparisonKind Kind, const std::string& TeamNumber) {
  switch (Kind) {
    case TComparisonKind::BestSplits:
      return "Best Splits: Car #" + TeamNumber + " data not available.";
    case TComparisonKind::BestRollingLap:
      return "Best Rolling Lap: Car #" + TeamNumber + " data not available.";
    default:
      return "Best LapTimes: Car #" + TeamNumber + " data not available.";
  }
}

int32_t CompareCarIndex(const std::string& Text) {
  // Slot 1 of the order is the first position. With a shorter order the text is looked up as a car
  // number like any other.
  if ((Text == "P1" || Text == "X") && PositionOrder.size() > 1) return PositionOrder[1].CompetitorIndex;
  return FindCompetitor(Text);
}

std::optional<TLapTimes> CompareLap(const std::string& CarText, const TCompetitorInfo& Car,
                                    const std::string& LapText) {
  if (LapText == "BL") return Car.BestLap;
  if (LapText == "OPT") return CarText == "X" ? SessionBestSectors : Car.BestSectors;
  if (LapText == "RL") return Car.BestRollingLap;
  char* End = nullptr;
  const long Number = std::strtol(LapText.c_str(), &End, 10);
  // The whole text must be a number: "12a" leaves a rest and names no lap.
  const bool Whole = !LapText.empty() && End && *End == '\0';
  const long Lap = Whole ? Number : 0;
  // Index 0 is not offered as a lap, so a list of 6 entries holds laps 1 to 5; lap 6 gives no
  // result.
  if (Lap >= 1 && static_cast<size_t>(Lap) + 1 <= Car.LapTimes.size()) return Car.LapTimes[static_cast<size_t>(Lap)];
  return std::nullopt;
}

int32_t PrintPenWidth(int32_t PrintTextHeight, int32_t TrackWidth, int32_t ScreenTextHeight) {
  // A height of 0 cannot scale, so the screen width is kept. Otherwise heights of 60 and 15 turn a
  // width of 5 into 20.
  if (ScreenTextHeight <= 0) return TrackWidth;
  return static_cast<int32_t>(
      RoundHalfEven(static_cast<double>(PrintTextHeight) * TrackWidth / static_cast<double>(ScreenTextHeight)));
}

void PadBezierPoints(std::vector<TPoint>& Points) {
  // An empty list has no last point to repeat. A list of 5 points grows to 7, which is 3 * 2 + 1.
  if (Points.empty()) return;
  while (Points.size() % 3 != 1) Points.push_back(Points.back());
}
