/*
 * Turns time counts and track lengths into the display strings of the live grids. Counts are
 * milliseconds times the time factor FK, which each conversion to seconds or speed takes out
 * again. Results end in Fix, except the minutes form of Time, which goes to FormatSeconds.
 */
#include "windows/livesections/core/LiveTexts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "common/Numeric.h"
#include "common/TimeText.h"
#include "model/LiveView.h"
#include "model/Settings.h"

TLiveTexts::TLiveTexts(const TLiveRowContext& X)
    : TLiveTexts(X.TimeFactor, X.Decimals, X.Options ? X.Options->Digits : 4, ViewSession.Metric) {}

// Digits sets speeds and percentages, capped at three decimals, while times use Decimals.
TLiveTexts::TLiveTexts(int32_t TimeFactor, int32_t Decimals, int32_t Digits, bool Metric, bool Round7)
    : FK(std::max(1, TimeFactor)),
      FDecimals(std::max(0, Decimals)),
      FSpeedDecimals(std::clamp(Digits, 0, 3)),
      FMetric(Metric),
      FRound7(Round7) {}

std::string TLiveTexts::Fix(double Value, int32_t Decimals) const {
  if (FRound7 && Value != 0 && std::isfinite(Value)) {
    // Seven significant digits first, then the decimals.
    char Buffer[64];
    std::snprintf(Buffer, sizeof Buffer, "%.6e", Value);
    Value = std::strtod(Buffer, nullptr);
  }
  return FormatFixed(Value, Decimals);
}

std::string TLiveTexts::Time(int64_t V) const {
  const double Seconds = double(V) / 1000.0 / FK;
  if (ShowMinutes) return FormatSeconds(Seconds, true, FDecimals);
  return Fix(Seconds, FDecimals);
}

std::string TLiveTexts::Delta(int64_t V) const { return Fix(double(V) / 1000.0 / FK, FDecimals); }

std::string TLiveTexts::Speed(double Length, int64_t V) const {
  if (V == 0) return Fix(0, FSpeedDecimals);
  // 2.5 miles in 45000 units with FK 1 is 2.5 / 45000 × 3600000 = 200.
  double Mph = Length / double(V) * 3600000.0 * FK;
  if (FMetric) Mph *= 1.609344;
  return Fix(Mph, FSpeedDecimals);
}

std::string TLiveTexts::SpeedDelta(double Length, int64_t V, int64_t Ref) const {
  if (V == 0 || Ref == 0) return Fix(0, FSpeedDecimals);
  // Positive when V is the quicker time: 45000 against 50000 over 2.5 miles gives 200 - 180 = 20.
  double D = Length * (1.0 / double(V) - 1.0 / double(Ref)) * 3600000.0 * FK;
  if (FMetric) D *= 1.609344;
  return Fix(D, FSpeedDecimals);
}

std::string TLiveTexts::Percent(int64_t D, int64_t Ref) const {
  if (Ref == 0) return Fix(0, FSpeedDecimals);
  return Fix(double(D) / double(Ref) * 100.0, FSpeedDecimals);
}
