// Helpers shared by the timing readers.

#include "feeds/record/TimingHelpers.h"

#include <algorithm>

#include "common/Numeric.h"
#include "common/StringHelpers.h"
#include "common/TimeText.h"
#include "common/TimeUnits.h"
#include "model/CompetitorRecords.h"
#include "model/LiveCars.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "model/Settings.h"

namespace rmon {

// Gives the timing readers their shared rules for skipping cars, reading times, keeping
// PositionOrder and filling the gap columns of database rows. The functions work directly on
// LiveCompetitors, LiveSession and PositionOrder and take no lock, so they rely on the caller's.
// In PositionOrder the slot number is the position, counted from 1, and a CompetitorIndex of -1
// marks an empty slot. Car indexes taken from it are checked with ValidCar before they are used.
bool SkippedNumber(std::string_view number) {
  if (number.size() >= 2 && number[0] == 'T' && number[1] == 'x') return true;
  return number.size() > 3 && number[0] == '9' && (number[1] == 'X' || number[1] == 'x');
}

// All conditions must hold: a nameless car with "1234" and "12345" is unrelated, one with "123" is
// not.
bool UnrelatedCar(const TCompetitorInfo& car) {
  return Trim(car.FirstName + car.LastName).empty() && car.CarNumber.size() > 3 && car.Number.size() > 4;
}

bool ValidCar(int32_t index) { return index >= 0 && static_cast<size_t>(index) < LiveCompetitors.size(); }

// Blank text is a valid 0. On failure ms is left untouched, so a caller must check the result
// before using it.
bool ReadTimeField(std::string_view text, int64_t& ms) {
  bool digit = false;
  bool blank = true;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      digit = true;
      blank = false;
    } else if (c == ':' || c == '.' || c == ',' || c == '-') {
      blank = false;
    } else if (c != ' ' && c != '\t') {
      return false;
    }
  }
  if (blank) {
    ms = 0;
    return true;
  }
  // Separators alone, such as "--:--", are not a time.
  if (!digit) return false;
  ms = TimeTextToMs(text, '.');
  return true;
}

int64_t OneDay() {
  const int64_t k = TimeFactorOrOne(LiveSession.TimeFactor);
  // Computed in 64 bits, since a factor of 25 or more would overflow 32.
  return k * 86400000;
}

int64_t DayTime(int64_t time) {
  const int64_t day = OneDay();
  int64_t t = time % day;
  // The remainder keeps the sign of the time: with a factor of 1, -1000 becomes 86399000, one
  // second before midnight.
  if (t < 0) t += day;
  return t;
}

void GrowOrder(TArrayOfScoreboard& order, size_t size) {
  // Never shrinks the order; added slots are empty.
  if (order.size() < size) order.resize(size, TScoreboard{-1, 0});
}

namespace {

// The slot of the order other than `except` that holds the car; 0 when none.
size_t SlotOf(const TArrayOfScoreboard& order, int32_t car, size_t except) {
  // Starts at 1, which leaves 0 free to mean "not found".
  for (size_t j = 1; j < order.size(); ++j)
    if (j != except && order[j].CompetitorIndex == car) return j;
  return 0;
}

}  // namespace

// Puts a car at position p and finds a place for the one it pushes out. With A, B, C in slots 1 to
// 3, placing C at 1 gives C, B, A: the displaced car takes the slot the new one left. If the
// displaced car already stands elsewhere, the vacated slot is emptied instead, so the car is not
// listed twice.
void PlaceInPositionOrder(size_t p, TScoreboard entry, bool moveRank) {
  if (p < 1) return;
  GrowOrder(PositionOrder, p + 1);
  // Must be a copy, because the slot is overwritten on the next line.
  const TScoreboard displaced = PositionOrder[p];
  PositionOrder[p] = entry;
  if (displaced.CompetitorIndex == entry.CompetitorIndex) return;
  const size_t from = ValidCar(entry.CompetitorIndex) ? SlotOf(PositionOrder, entry.CompetitorIndex, p) : 0;
  const bool moves = ValidCar(displaced.CompetitorIndex) && SlotOf(PositionOrder, displaced.CompetitorIndex, p) == 0;
  size_t to = from;
  if (moves && to == 0) {
    // The new car left no slot behind, so the displaced one takes the first empty slot, or a new
    // one at the end.
    for (size_t j = 1; j < PositionOrder.size() && to == 0; ++j)
      if (!ValidCar(PositionOrder[j].CompetitorIndex)) to = j;
    if (to == 0) {
      to = PositionOrder.size();
      PositionOrder.push_back(TScoreboard{-1, 0});
    }
  }
  if (to == 0) return;
  PositionOrder[to] = moves ? displaced : TScoreboard{-1, 0};
  if (!moves || !moveRank) return;
  TCompetitorInfo& car = LiveCompetitors[displaced.CompetitorIndex];
  // Only a rank that still equals the lost position follows the move; a rank set otherwise is
  // kept.
  if (car.Rank == static_cast<int32_t>(p)) car.Rank = static_cast<int32_t>(to);
}

int32_t PositionCar(size_t p) {
  if (p >= PositionOrder.size()) return -1;
  const int32_t index = PositionOrder[p].CompetitorIndex;
  return ValidCar(index) ? index : -1;
}

std::string GapText(int64_t ms) {
  const int32_t k = TimeFactorOrOne(LiveSession.TimeFactor);
  // The smaller of the two settings applies, but not less than 0: 2 and 3 give 2.
  const int decimals = std::max(0, std::min(TimeDecimals, LiveSession.Decimals));
  const double seconds = static_cast<double>(ms) / 1000.0 / k;
  if (ShowMinutes) return FormatSeconds(seconds, true, decimals);
  return FormatFixed(seconds, decimals, LocaleDecimalSeparator());
}

std::string TrackStatusColumn(const TCompetitorInfo& car) {
  const std::string& flag = car.TrackStatus.empty() ? LiveSession.TrackStatus : car.TrackStatus;
  // The car's own flag goes before the session's; an empty flag gives an empty text.
  return flag.substr(0, 1);
}

namespace {

int32_t LapsBehind(size_t entry, int32_t laps) {
  if (entry >= PositionOrder.size()) return 0;
  // The slot's Value serves as its lap count: 20 in the slot against 17 laps gives 3.
  return PositionOrder[entry].Value - laps;
}

}  // namespace

template <typename Row>
void FillGapColumns(Row& row, const TCompetitorInfo& car) {
  // An 'L' or '<' marks a gap that is not a time. Of each pair of columns, one is filled from the
  // gap and the other set to 0.
  if (car.GapToLeader.find('L') == std::string::npos && car.GapToLeader.find('<') == std::string::npos) {
    row.TimeBLeader = TimeTextToMs(car.GapToLeader);
    row.LapsBLeader = 0;
  } else {
    row.TimeBLeader = 0;
    row.LapsBLeader = LapsBehind(1, car.Laps);
  }
  if (car.GapToAhead.find('L') == std::string::npos && car.GapToAhead.find('<') == std::string::npos) {
    row.TimeBPrec = TimeTextToMs(car.GapToAhead);
    row.LapsBPrec = 0;
  } else {
    row.TimeBPrec = 0;
    // Rank 3 compares with slot 2. Ranks below 2 have no car ahead, and the test keeps them from
    // reaching slot 0 or a negative index.
    row.LapsBPrec = car.Rank >= 2 ? LapsBehind(static_cast<size_t>(car.Rank - 1), car.Laps) : 0;
  }
}

// The template body lives in this .cpp, so each row type used elsewhere needs its own
// instantiation here or linking fails.
template void FillGapColumns(TSessionRow& row, const TCompetitorInfo& car);
template void FillGapColumns(TSessionLogRow& row, const TCompetitorInfo& car);

}  // namespace rmon
