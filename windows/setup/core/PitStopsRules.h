#pragma once
// The rules of the setup dialog's "Pit Stops" options as plain code: the
// pre-race calculator's pit time, range and fuel rate, the minimum pit stop
// time, the lap-count thresholds and the team car's average lap override.
//
//   TPitTimeCommit C = PitTimeCommit("45.5", "x", "1", 1, false);
//   // C.Settings: {"PitStops", "Time", "45500"}; C.Bad: the range stopped it

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The litres in a US gallon: a metric fuel rate is stored in gallons.
constexpr double kLitresPerGallon = 3.7854118;

struct TSettingWrite {
  std::string Section, Key, Value;
  bool operator==(const TSettingWrite&) const = default;
};
// "Pit Time", "Range", "Fuel Rate" (on leaving any of them): the three
// written in that order; a text that is no number ends the writes there and
// paints "Pit Time" red.
struct TPitTimeCommit {
  std::vector<TSettingWrite> Settings;
  bool Bad = false;
};
TPitTimeCommit PitTimeCommit(const std::string& PitTime, const std::string& Range, const std::string& FuelRate,
                             int32_t TimeFactor, bool Metric);
// "Fuel Rate" as shown: gallons per second, or litres when metric, 3 decimals.
std::string FuelRateText(double GallonsPerSecond, bool Metric);

// "Minimum Pit Stop Time": Round(seconds x 1000 x time factor).
std::optional<int32_t> MinimumPitTimeUnits(const std::string& Seconds, int32_t TimeFactor);

// "Warn Threshold" and "Alert Threshold": a whole number of laps, else the message.
std::optional<int32_t> ThresholdLaps(const std::string& Text);
std::string ThresholdMessage(const std::string& Text);

// "Average Lap Time" with "Over Ride Average Lap Time": unchecked, 0 (no
// override); checked, seconds ("90.5") or a lap time ("1:30.500", an
// unreadable one counting as 0). Seconds that are no number: the
// conversion message and the override kept.
struct TOverrideValue {
  std::optional<int32_t> Value;
  std::string Error;
};
TOverrideValue AverageLapOverride(bool Checked, const std::string& Text, int32_t TimeFactor);
