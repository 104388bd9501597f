#pragma once
// What a graph window paints behind its series: the caution bands (yellow,
// over the plot's height) and the present-time marker of the gap chart, as
// ranges and places in bottom-axis values. Headless; the window turns them
// into pixels.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model/RecordsFwd.h"
#include "model/LapRecords.h"

class IMenuItems;

enum class TBandAxis { TimeOfDay, Elapsed, Lap };
// The bottom axis as the bands and the marker read it.
TBandAxis BandAxisOf(const IMenuItems& Menus);

// Whether the caution bands are painted.
bool CautionBandsShown(const IMenuItems& Menus, const std::string& RunType);
// Whether the present-time marker is painted.
bool PresentMarkerShown(const IMenuItems& Menus, const std::string& RunType, int32_t ExtrapolateLaps);

struct TBandSession {
  const std::vector<std::vector<TLapInfo>>* Order = nullptr;  // per lap the running order, from slot 1
  int64_t StartTime = 0;                                      // session start, time units
  double TimeFactor = 1;
  // The team car; null or without a number when there is none.
  const TCompetitorInfo* TeamCar = nullptr;
  // The class index of the car of that number (found without adding); none
  // when the car is not known.
  std::function<std::optional<int32_t>(const std::string& Number)> ClassOf;
};

// The caution bands as (from, to) in bottom-axis values; the lap axis runs
// over the axis's rounded minimum to maximum.
std::vector<std::pair<double, double>> CautionBands(const TBandSession& Session, TBandAxis Axis, double AxisMin,
                                                    double AxisMax);

struct TMarkerSession {
  // The team car's entry of the view list; null when the team car is not known.
  const TCompetitorInfo* TeamCar = nullptr;
  int64_t FeedTimeOfDay = 0;  // of the view session, time units
  double ElapsedSeconds = 0;
  int32_t LeaderLap = 0;
  double TimeFactor = 1;
};
// The bottom-axis value of the present-time marker.
double PresentMarkerX(const TMarkerSession& Session, TBandAxis Axis);
