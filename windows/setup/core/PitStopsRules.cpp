/*
 * Turns the texts typed for pit stop options into values ready to be stored, and back into text
 * for the fuel rate. Real numbers are read with the locale's decimal separator, and times become
 * whole units of a millisecond divided by the time factor. Input that cannot be read is reported
 * through an empty optional, a flag or a message, never by an exception raised here.
 */
#include "windows/setup/core/PitStopsRules.h"

#include <cmath>

#include "common/Numeric.h"
#include "common/StringHelpers.h"
#include "common/TimeText.h"

namespace {

// A factor of zero or below counts as 1, so it can neither wipe out a time nor turn its sign.
int32_t Factor(int32_t TimeFactor) { return TimeFactor > 0 ? TimeFactor : 1; }

// Value is written only on success; infinities and NaN are refused as well.
bool ReadReal(const std::string& Text, double& Value) {
  double V = 0;
  if (!TryStrToFloat(Trim(Text), V, LocaleDecimalSeparator()) || !std::isfinite(V)) return false;
  Value = V;
  return true;
}

// Seconds as time units, none beyond the time range.
std::optional<int32_t> Units(const std::string& Text, int32_t TimeFactor) {
  double Seconds = 0;
  if (!ReadReal(Text, Seconds)) return std::nullopt;
  // "45.5" gives 45500 units at factor 1 and 455000 at factor 10.
  const double U = Seconds * 1000.0 * Factor(TimeFactor);
  // Tested before the cast, because converting a double outside the int32_t range is undefined.
  if (std::fabs(U) > 2147483647.0) return std::nullopt;
  return static_cast<int32_t>(RoundHalfEven(U));
}

std::string NotAFloat(const std::string& Text) { return "'" + Text + "' is not a valid floating point value"; }

}  // namespace

TPitTimeCommit PitTimeCommit(const std::string& PitTime, const std::string& Range, const std::string& FuelRate,
                             int32_t TimeFactor, bool Metric) {
  TPitTimeCommit C;
  const auto Pit = Units(PitTime, TimeFactor);
  if (!Pit) {
    C.Bad = true;
    return C;
  }
  // Pushed before the range is read, so a bad range still leaves the pit time to be written.
  C.Settings.push_back({"PitStops", "Time", std::to_string(*Pit)});
  const auto R = Units(Range, TimeFactor);
  if (!R) {
    C.Bad = true;
    return C;
  }
  C.Settings.push_back({"PitStops", "PitStopRange", std::to_string(*R)});
  double Rate = 0;
  if (!ReadReal(FuelRate, Rate)) {
    C.Bad = true;
    return C;
  }
  if (Metric) Rate /= kLitresPerGallon;
  char Buffer[40];
  // 17 significant digits are enough to read the same double back.
  std::snprintf(Buffer, sizeof Buffer, "%.17g", Rate);
  C.Settings.push_back({"PitStops", "FuelFlowRate", Buffer});
  return C;
}

std::string FuelRateText(double GallonsPerSecond, bool Metric) {
  return FormatFixed(Metric ? GallonsPerSecond * kLitresPerGallon : GallonsPerSecond, 3, LocaleDecimalSeparator());
}

std::optional<int32_t> MinimumPitTimeUnits(const std::string& Seconds, int32_t TimeFactor) {
  return Units(Seconds, TimeFactor);
}

std::optional<int32_t> ThresholdLaps(const std::string& Text) {
  int32_t V = 0;
  if (!TryStrToInt(Trim(Text), V)) return std::nullopt;
  return V;
}

std::string ThresholdMessage(const std::string& Text) {
  return "Error setting Threshold :" + Text + " not a valid lap count.";
}

TOverrideValue AverageLapOverride(bool Checked, const std::string& Text, int32_t TimeFactor) {
  TOverrideValue R;
  if (!Checked) {
    R.Value = 0;
    return R;
  }
  const std::string T = Trim(Text);
  if (T.find(':') != std::string::npos) {
    int32_t Ms = 0;
    if (!TryTimeTextToMs(T, LocaleDecimalSeparator(), Ms)) Ms = 0;
    // The product is formed in 64 bits and then clamped, so a large factor cannot overflow it.
    const int64_t V = static_cast<int64_t>(Ms) * Factor(TimeFactor);
    R.Value = V > INT32_MAX ? INT32_MAX : V < INT32_MIN ? INT32_MIN : static_cast<int32_t>(V);
    return R;
  }
  R.Value = Units(T, TimeFactor);
  if (!R.Value) R.Error = NotAFloat(Text);
  return R;
}
