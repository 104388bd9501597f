/*
 * Cuts a record into two presets and turns typed seconds into whole time units, with an empty
 * result for unusable text.
 */
#include "windows/maps/core/TrackRecordOverride.h"

#include <cmath>

#include "common/Numeric.h"
#include "common/StringHelpers.h"

TTrackRecordParts SplitTrackRecord(const std::string& Record) {
  TTrackRecordParts P;
  P.Part1 = Record.substr(0, kTrackRecordPartLength);
  if (Record.size() > kTrackRecordPartLength) P.Part2 = Record.substr(kTrackRecordPartLength);
  return P;
}

std::optional<int32_t> MaxTrackTimeUnits(const std::string& Text, int32_t TimeFactor, char DecimalSeparator) {
  double Seconds = 0;
  if (!TryStrToFloat(Trim(Text), Seconds, DecimalSeparator) || !std::isfinite(Seconds)) return std::nullopt;
  // A factor of 0 or less counts as 1; "1.5" with factor 10 gives 15000.
  const double Units = Seconds * 1000.0 * (TimeFactor > 0 ? TimeFactor : 1);
  // Tested before the cast, since converting an out-of-range double to int32_t is undefined.
  if (std::fabs(Units) > 2147483647.0) return std::nullopt;
  return static_cast<int32_t>(Trunc(Units));
}

std::string NotAFloatMessage(const std::string& Text) { return "'" + Text + "' is not a valid floating point value"; }
