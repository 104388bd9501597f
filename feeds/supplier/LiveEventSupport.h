#pragma once
// Readings shared by the supplier's live-event, pit and position decoders.

#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/Json.h"

#include "common/DateTime.h"
#include "feeds/record/ReaderHelpers.h"
#include "feeds/supplier/JsonValues.h"
#include "model/LiveSessionRecord.h"

struct TCompetitorInfo;

namespace aks {

// Milliseconds of the day of a local date-time (made from whole feed
// milliseconds, so rounding gives them back exactly).
inline int64_t TodMs(TDateTime t) {
  const double day = std::floor(t);
  int64_t ms = static_cast<int64_t>(std::llround((t - day) * 86400000.0));
  if (ms >= 86400000) ms -= 86400000;
  return ms;
}

// A supplier time stamp (ms since 1970-01-01 UTC) as a local date-time of
// the session. A stamp beyond the year 9999 (or before 1970) does not
// convert: no date-time text or day count is made from it.
inline TDateTime SupplierDateTime(const TJson* value) {
  const int64_t ms = TextInt64(value);
  if (ms < 0 || ms > 253402300799999LL)
    throw ESupplierConvertError("'" + std::to_string(ms) + "' is not a supplier time");
  return FeedTimeToLocal(ms, LiveSession.UtcOffset);
}

// A car number as sent; one over 10 characters or with a control
// character counts as blank (no car).
inline bool UsableCarNumber(std::string_view number) {
  if (number.size() > 10) return false;
  for (unsigned char c : number)
    if (c < 0x20 || c == 0x7f) return false;
  return true;
}
inline std::string CarNumberText(const TJson* value) {
  // A string is checked as decoded: its JSON text shows a control
  // character only as an escape.
  if (value && value->IsString() && !UsableCarNumber(value->AsString())) return "";
  std::string number = TextOf(value);
  return UsableCarNumber(number) ? number : "";
}

// A lap number: an integer of at most rmon::kMaxLap; beyond it the value
// does not convert (no lap list is sized from it).
inline int32_t LapNumber(const TJson* value) {
  const int32_t lap = TextInt32(value);
  if (lap > rmon::kMaxLap) throw ESupplierConvertError("'" + std::to_string(lap) + "' is beyond the lap range");
  return lap;
}

// The shortest decimal text that reads back as the value ("." separator).
inline std::string ShortestDecimal(double v) {
  char text[64];
  const auto result = std::to_chars(text, text + sizeof text, v);
  return std::string(text, result.ptr);
}

// Appends one supplier crossing of the car over the line to the crossing
// log, while the session is written (WriteToDatabase) and the table is there;
// a failing write throws, and the caller cancels the row.
void WriteCrossingLogRow(const TCompetitorInfo& car, const std::string& line, int32_t elapsed, int64_t todMs,
                         const std::string& status, const std::string& prior, TDateTime t,
                         std::optional<int32_t> timeToLine);

}  // namespace aks
