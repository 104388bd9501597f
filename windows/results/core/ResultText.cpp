/*
 * Turns raw times, speeds and counts into cell text and looks up the cars, laps and sections a
 * column needs. A stored time is divided by 1000 and by the session factor, and the seconds then
 * go to the formatter that ShowMinutes picks. The look-ups test an index against its list and
 * answer nullptr when it is outside, so callers must check the pointer before using it.
 */
#include "windows/results/core/ResultText.h"

#include <algorithm>
#include <cmath>

#include "common/TimeText.h"
#include "common/TimeUnits.h"
#include "model/CompetitorRecords.h"
#include "model/GapTexts.h"

double HoldTime = 0;

namespace {
constexpr double kResultKmPerMile = 1.609344;
}  // namespace

int32_t SessionFactor(const TSessionInfo& session) { return TimeFactorOrOne(session.TimeFactor); }

// The outer max comes last so that a negative setting on either side ends as 0: Decimals 3 with
// ResultsDigits 2 gives 2, Decimals -1 gives 0.
int32_t ResultDecimals(const TSessionInfo& session) { return std::max(std::min(session.Decimals, ResultsDigits), 0); }

std::string ResultSecondsText(double seconds, int32_t decimals) {
  if (ShowMinutes) return FormatSeconds(seconds, true, decimals);
  return FixedPointText(seconds, 7, decimals);
}

std::string ResultTimeText(double value, const TSessionInfo& session) {
  return ResultSecondsText(value / 1000.0 / SessionFactor(session), ResultDecimals(session));
}

std::string CompactTimeText(double value, const TSessionInfo& session, int32_t decimals) {
  return FormatSeconds(value / 1000.0 / SessionFactor(session), true, std::max(decimals, 0));
}

// The product is formed in 64 bits: with a factor of 1000 the limit is 3,599,000,000, more than an
// int32_t holds.
bool IsNoLapTime(int64_t value) { return value >= int64_t(3599000) * SessionFactor(LiveSession); }

int32_t SpeedDecimals() { return std::clamp(ResultsDigits, 0, 3); }

std::string SpeedValueText(double speed) { return FixedPointText(speed, 15, SpeedDecimals()); }

std::string ResultSpeedText(double mph, const TSessionInfo& session) {
  return SpeedValueText(session.Metric ? mph * kResultKmPerMile : mph);
}

double SpeedOver(double miles, double time, const TSessionInfo& session) {
  // Written as a negation so that NaN also ends here, not only zero and negative times.
  if (!(time > 0)) return 0;
  // The metric constant is 3,600,000 x 1.609344. With factor 1, 2.5 miles in 45,000 units give 2.5
  // x 3,600,000 / 45,000 = 200 mph.
  const double perHour = session.Metric ? 5793638.4 : 3600000.0;
  return miles * perHour * SessionFactor(session) / time;
}

std::string LapSpeedText(double time, const TSessionInfo& session) {
  return SpeedValueText(SpeedOver(session.TrackLength, time, session));
}

std::string FixedText(double value, int precision, int digits) { return FixedPointText(value, precision, digits); }

std::string IntText(int64_t value) { return std::to_string(value); }

bool IsRunningStatus(std::string_view status) {
  return status == "Active" || status == "Finished" || status == "In Pit" || status == "Classified";
}

const TCompetitorInfo* OrderCar(const TArrayOfScoreboard& order, size_t slot) {
  if (slot >= order.size()) return nullptr;
  const int32_t index = order[slot].CompetitorIndex;
  // The sign is tested before the cast, since -1 as size_t would be a huge index.
  if (index < 0 || size_t(index) >= LiveCompetitors.size()) return nullptr;
  return &LiveCompetitors[size_t(index)];
}

const TCompetitorInfo* P1Car() { return OrderCar(PositionOrder, 1); }

const TCompetitorInfo* BestLapLeader() { return OrderCar(BestLapOrder, 1); }

const TCompetitorInfo* ClassLeaderOf(const TCompetitorInfo& car) {
  if (car.ClassIndex < 0 || size_t(car.ClassIndex) >= ClassList.size()) return nullptr;
  const int32_t leader = ClassList[size_t(car.ClassIndex)].LeaderIndex;
  if (leader < 0 || size_t(leader) >= LiveCompetitors.size()) return nullptr;
  return &LiveCompetitors[size_t(leader)];
}

const TSectionTimes* SectionOf(const TLapTimes& lap, int32_t s) {
  if (s < 0 || size_t(s) >= lap.Sections.size()) return nullptr;
  return &lap.Sections[size_t(s)];
}

const TSectionData* TrackSection(int32_t s) {
  if (s < 0 || size_t(s) >= TrackData.SectionList.size()) return nullptr;
  return &TrackData.SectionList[size_t(s)];
}

const TLapTimes* LapOf(const TCompetitorInfo& car, int64_t n) {
  if (n < 0 || uint64_t(n) >= car.LapTimes.size()) return nullptr;
  return &car.LapTimes[size_t(n)];
}

bool FlagIs(std::string_view flag, std::string_view letters) {
  return !flag.empty() && letters.find(flag.front()) != std::string_view::npos;
}

// Relies on the list being sorted with the fastest first. Times 0, 61000, 62000 with FastTime
// 61000 give place 1. An empty list gives 0, so the result is no proof that an entry exists.
size_t BestLapPlace(const TCompetitorInfo& car) {
  const auto& laps = car.LapsByTime;
  size_t i = 0;
  while (i + 1 < laps.size() && laps.TimeAt(i) < car.FastTime) ++i;
  return i;
}

int64_t LapTimeAfterBest(const TCompetitorInfo& car, int64_t n) {
  // Signed arithmetic lets a negative n, or the -1 an empty list gives as its last index, fail the
  // range test instead of wrapping.
  const int64_t k = int64_t(BestLapPlace(car)) + n;
  if (k < 1 || k > int64_t(car.LapsByTime.size()) - 1) return 0;
  return car.LapsByTime.TimeAt(size_t(k));
}
