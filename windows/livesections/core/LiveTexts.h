#pragma once
// The number texts of the two live sections grids: times, deltas, speeds
// and percentages with the grid's decimals. Caller holds FeedBufferLock.

#include <cstdint>
#include <string>

#include "windows/livesections/core/LiveSections.h"
#include "model/LapRecords.h"

// Whether a lap has a section time above 0.
bool HasSectionTimes(const TLapTimes& Lap);

class TLiveTexts {
 public:
  // Decimals and time factor from the context; metric from the view session.
  explicit TLiveTexts(const TLiveRowContext& X);
  TLiveTexts(int32_t TimeFactor, int32_t Decimals, int32_t Digits, bool Metric, bool Round7 = false);

  // m:ss.nnn (compact) with "m:ss.nnn" on, else fixed-point seconds.
  std::string Time(int64_t V) const;
  // Fixed-point seconds, sign included.
  std::string Delta(int64_t V) const;
  std::string Fixed(int64_t V) const { return Delta(V); }
  // Miles (km with metric) per hour of Length miles in V time units.
  std::string Speed(double Length, int64_t V) const;
  // Length × (1/V − 1/Ref), the same units.
  std::string SpeedDelta(double Length, int64_t V, int64_t Ref) const;
  // D / Ref × 100.
  std::string Percent(int64_t D, int64_t Ref) const;

 private:
  std::string Fix(double Value, int32_t Decimals) const;
  int32_t FK = 1, FDecimals = 4, FSpeedDecimals = 3;
  bool FMetric = false, FRound7 = false;
};
