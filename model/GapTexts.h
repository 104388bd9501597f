#pragma once
// Gap and interval texts of the results grid, the scoreboards and the running
// order: to the class leader, to the class car ahead, and to the user's team
// car both by timing and by place on the road.

#include <cstdint>
#include <string>
#include <vector>

#include "model/RecordsFwd.h"

// A double as fixed-point text: at most `precision` significant digits, then
// exactly `digits` decimals (padded with "0"), with the locale's separator.
// Values with more whole digits than the precision are written in exponent
// form.
std::string FixedPointText(double value, int precision, int digits);

// A time in time units as the standings show it: seconds in fixed-point
// form with precision 7, or FormatSeconds' compact form when `ShowMinutes` is
// on; timeFactor is the session's k.
std::string StandingsTimeText(int64_t time, int32_t timeFactor, int32_t decimals);

// Gap of the car to its class leader (sets ClassGapToLeaderLaps/Time).
std::string ClassGapText(TCompetitorInfo& c);
// Gap of the car to the car of its class ahead of it in `PositionOrder`
// (sets ClassGapToAheadLaps/Time).
std::string ClassIntervalText(TCompetitorInfo& c);

// The class number of the car in each slot of PositionOrder (kNoClassAtSlot
// for slot 0 and a slot without a live car), for a pass over the whole field.
constexpr int64_t kNoClassAtSlot = INT64_MIN;  // below every class number
std::vector<int64_t> ClassesByPosition();
void ClassesByPosition(std::vector<int64_t>& classes);

// ClassIntervalText with the classes of the slots worked out beforehand by
// ClassesByPosition (the overall order and the cars' classes unchanged since).
std::string ClassIntervalText(TCompetitorInfo& c, const std::vector<int64_t>& classes);

// A class gap or interval text is one of these forms of one value; the text
// follows from the form, the value and the time format alone, so a pass over
// the field formats only the texts whose form or value changed.
enum class TGapKind : uint8_t {
  Empty,        // ""
  Time,         // the time
  PlusTime,     // "+" time
  MinusTime,    // "-" time
  BracketTime,  // "<" time ">"
  Laps,         // "3L"
  MinusLaps,    // "-3L"
  LapCount,     // "<23>"
  Compact,      // the time in FormatSeconds' compact form
  PlusCompact,  // "+" compact time
  Dash,         // "-"
};
struct TGapRecipe {
  TGapKind Kind = TGapKind::Empty;
  int64_t Value = 0;
  bool operator==(const TGapRecipe&) const = default;
};
// What a time text depends on besides its value: the session's k, the
// decimals, the minutes option and the locale's decimal separator.
struct TGapTextFormat {
  int32_t Factor = 1;
  int32_t Decimals = 0;
  uint8_t Minutes = 0;
  char Separator = '.';
  bool operator==(const TGapTextFormat&) const = default;
};
// The format of the class gap texts now (LiveSession's k, the smaller of its
// decimals and TimeDecimals).
TGapTextFormat ClassGapFormat();
std::string GapRecipeText(const TGapRecipe& recipe, const TGapTextFormat& format);

// A text kept with the recipe and format it was made from.
struct TKeptGapText {
  TGapRecipe Recipe;
  TGapTextFormat Format;
  bool Made = false;
  std::string Text;
};
// Sets text to the recipe's text, formatting it only when the recipe or the
// format differ from the ones `kept` was made from.
void SetGapText(std::string& text, const TGapRecipe& recipe, const TGapTextFormat& format, TKeptGapText& kept);

// ClassGapText and ClassIntervalText (with the classes of the slots worked
// out beforehand) as recipes; they set the same laps and times.
TGapRecipe ClassGapRecipe(TCompetitorInfo& c);
TGapRecipe ClassIntervalRecipe(TCompetitorInfo& c, const std::vector<int64_t>& classes);

// Timing gap to the team car (`TeamCarIndex`), column "Gap2Us".
std::string GapToReferenceText(const TCompetitorInfo& c);
// On-road gap to the team car, column "TrackGap2Us": by adding up the gaps
// on track along `CombinedOrder` (setting TrackGapToTeamCar of the cars
// passed), or by comparing crossings of the team car's last line.
std::string TrackGapToReferenceText(const TCompetitorInfo& c, bool byTrackPosition);
// How far the car runs ahead of / behind the team car on the road.
std::string GapAheadOfReferenceText(const TCompetitorInfo& c);
std::string GapBehindReferenceText(const TCompetitorInfo& c);
