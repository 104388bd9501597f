#pragma once
// Helpers shared by the timing readers of the record decoder: race "$G",
// practice "$H", qualifying "$Q", passing "$J"/"$JQ" and crossing "$L"
// records (not part of the decoder's interface).

#include <cstdint>
#include <string>
#include <string_view>

#include "model/RecordsFwd.h"
#include "model/OrderRecords.h"
#include "platform/db/DbTable.h"
#include "store/SessionRows.h"

namespace rmon {

// Numbers that the timing readers leave out: transponder placeholders
// ("Tx...", exact case) and entries of 4 or more characters beginning "9X"
// (any case).
bool SkippedNumber(std::string_view number);

// The "Filter --- Unrelated ---" rule: a car without a driver name whose car
// number is longer than 3 and whose key is longer than 4 characters.
bool UnrelatedCar(const TCompetitorInfo& car);

// A car index that names an entry of LiveCompetitors.
bool ValidCar(int32_t index);

// A time field (quotes already removed) as milliseconds. False for a text
// that is not a time: anything but digits, ":", ".", ",", "-" and blanks, or
// no digit at all. An empty field reads as 0.
bool ReadTimeField(std::string_view text, int64_t& ms);

// One day in time units (TimeFactor x 86,400,000).
int64_t OneDay();
// The time modulo one day, never negative.
int64_t DayTime(int64_t time);

// Slots of a sorted order: grows the order to `size` entries, new entries
// empty (no car).
void GrowOrder(TArrayOfScoreboard& order, size_t size);
// Puts a car into slot p of PositionOrder (grown as needed) and keeps every
// car in one slot: the car leaves the slot it stood in, and the car it
// displaces takes that slot (or, when the moving car stood nowhere, the first
// empty one, else a new one at the end). With moveRank its Rank follows when it
// held the slot's position (a race, where the car passed reports a lap later);
// without, it keeps the Rank its own last record gave it (the order by best
// lap, where the next session's entries take the first places without a time).
// So between two records of a reordering the order the windows read never
// holds a car twice or loses one.
void PlaceInPositionOrder(size_t p, TScoreboard entry, bool moveRank = true);
// The car index held by entry p of PositionOrder; -1 for an empty or
// missing entry.
int32_t PositionCar(size_t p);

// The gap text of a time in milliseconds: seconds with the smaller of
// TimeDecimals and the session's Decimals, as FormatSeconds gives them with
// "m:ss.nnn" on, else in fixed-point form with the locale's separator.
std::string GapText(int64_t ms);

// The first character of the car's flag (the session's when the car has
// none), as the Session tables store it.
std::string TrackStatusColumn(const TCompetitorInfo& car);

// Gap columns of the Session and SessionLog rows: time behind from the gap
// text, or laps behind from PositionOrder when the text is in laps.
template <typename Row>  // TSessionRow or TSessionLogRow
void FillGapColumns(Row& row, const TCompetitorInfo& car);

}  // namespace rmon
