#pragma once
// The track editor's options over the track record and the longest lap on
// track: the custom "$T" record offered in two parts, and "Max Track Time"
// read from seconds.
//
//   TTrackRecordParts P = SplitTrackRecord(Record);   // 255 characters, then the rest
//   std::optional<int32_t> Max = MaxTrackTimeUnits("120.9999", 1, '.');  // 120999

#include <cstdint>
#include <optional>
#include <string>

// The two input boxes' presets: the first 255 characters, and every
// character after them (the second box takes the rest, so a record longer
// than 510 characters comes back whole). 8-bit text.
struct TTrackRecordParts {
  std::string Part1, Part2;
};
constexpr size_t kTrackRecordPartLength = 255;
TTrackRecordParts SplitTrackRecord(const std::string& Record);

// "Max Track Time": seconds x 1000 x the time factor, cut toward zero; none
// when the text is no number (or beyond the time range).
std::optional<int32_t> MaxTrackTimeUnits(const std::string& Text, int32_t TimeFactor, char DecimalSeparator);
// The conversion error a text that is no number shows.
std::string NotAFloatMessage(const std::string& Text);
