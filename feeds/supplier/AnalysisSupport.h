#pragma once
// Readings shared by the analysis readers (laps, stints, pit lists).

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include "common/DateTime.h"
#include "common/StringHelpers.h"
#include "feeds/record/ReaderHelpers.h"
#include "feeds/supplier/JsonValues.h"
#include "model/CompetitorRecords.h"
#include "model/LiveSessionRecord.h"

class TJson;

namespace aks {

// A lap number read from an integer: beyond rmon::kMaxLap it does not
// convert, so that no lap list is sized from a damaged number.
inline int32_t CheckedLap(int32_t lap) {
  if (lap > rmon::kMaxLap) throw ESupplierConvertError("'" + std::to_string(lap) + "' is beyond the lap range");
  return lap;
}
// The lap number of a raw-text member (only a JSON number converts).
inline int32_t RawLap(const TJson* value) { return CheckedLap(JsonInt32(value)); }

// A supplier time stamp in ms as a local date-time; a stamp before 1970 or
// beyond the year 9999 does not convert.
inline int64_t CheckedStamp(int64_t ms) {
  if (ms < 0 || ms > 253402300799999LL)
    throw ESupplierConvertError("'" + std::to_string(ms) + "' is not a supplier time");
  return ms;
}
inline TDateTime StampDateTime(int64_t ms) { return FeedTimeToLocal(CheckedStamp(ms), LiveSession.UtcOffset); }

// The session time (ms) of a local date-time: its distance from the
// session's start, times the time factor. Both ends are whole feed
// milliseconds, so the product is rounded rather than cut: a cut could come
// out one short from the date-time's rounding.
inline int32_t SessionTimeOf(TDateTime t) {
  const double k = LiveSession.TimeFactor < 1 ? 1.0 : double(LiveSession.TimeFactor);
  const double ms = std::round((t - LiveSession.StartDateTime) * 86400000.0 * k);
  return static_cast<int32_t>(std::clamp(ms, double(INT32_MIN), double(INT32_MAX)));
}

// The driver name a driver number d (1-based) of the entry gives: the
// driver's display name when not empty, else its first and last name when
// the last name is not empty; a number above the entry's drivers gives its
// own text; 0 or less, or a driver without a name, gives nothing.
inline std::optional<std::string> DriverNameOf(const TCompetitorInfo& car, int64_t d) {
  if (d >= 1 && static_cast<size_t>(d) <= car.Drivers.size()) {
    const TTeamDriver& driver = car.Drivers[static_cast<size_t>(d - 1)];
    if (!driver.DisplayName.empty()) return driver.DisplayName;
    if (!driver.LastName.empty()) return Trim(driver.FirstName + " " + driver.LastName);
    return std::nullopt;
  }
  if (d > 0) return std::to_string(d);
  return std::nullopt;
}

}  // namespace aks
