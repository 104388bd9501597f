#pragma once
// The flag period record.
//
// In memory these are plain C++ values: texts are UTF-8 std::string, lists are
// std::vector, times are int64_t/int32_t milliseconds, date-times are days
// since 1899-12-30. See model/RecordBasics.h for how members relate to the
// packed layout of the session snapshot (model/RecordLayouts.h).

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "model/RecordBasics.h"

// One flag period; a row of the FlagTimes table.
struct TFlagInfo {
  std::array<uint8_t, 4> Reserved0{};   // carried as raw bytes
  std::string TrackStatus;              // flag
  TDateTime TOD = 0;                    // time of day the period began
  int32_t ElapsedTime = 0;              // elapsed time the period began
  std::string Leader;                   // leader's number
  int32_t LeaderLap = 0;                // leader's lap
  int32_t GreenTime = 0;                // green time so far
  int32_t GreenLaps = 0;                // green laps so far
  int32_t YellowTime = 0;               // yellow time so far
  int32_t YellowLaps = 0;               // yellow laps so far
  int32_t RedTime = 0;                  // red time so far
  int32_t NumYellows = 0;               // yellow periods so far
  int32_t LeadChanges = 0;              // lead changes so far
  double AverageSpeed = 0;              // average speed
  std::array<uint8_t, 8> Reserved72{};  // carried as raw bytes
  std::string Comment;                  // comment
};

using ArrayOfFlagInfo = std::vector<TFlagInfo>;
