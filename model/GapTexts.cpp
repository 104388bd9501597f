#include "common/TimeUnits.h"
#include "common/Numeric.h"
#include "model/GapTexts.h"

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "common/TimeText.h"
#include "model/LapRecords.h"
#include "model/LiveCars.h"
#include "model/LiveClasses.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "model/RefreshFlags.h"
#include "model/Limits.h"
#include "model/Settings.h"
#include "model/ViewAccess.h"

std::string FixedPointText(double value, int precision, int digits) {
  if (!std::isfinite(value)) return "0";
  if (digits < 0) digits = 0;
  const char sep = LocaleDecimalSeparator();
  char buf[512];
  const double magnitude = std::fabs(value);
  // Decimal exponent: the number of whole digits (0 or below for |v| < 1).
  const int exponent = magnitude == 0 ? 0 : int(std::floor(std::log10(magnitude))) + 1;
  if (exponent > precision) {
    std::snprintf(buf, sizeof buf, "%.*E", std::max(precision - 1, 0), value);
    std::string text = buf;
    if (auto dot = text.find('.'); dot != std::string::npos) text[dot] = sep;
    return text;
  }
  const int shown = std::clamp(precision - exponent, 0, digits);
  // std::to_chars writes what "%.*f" writes (the exactly rounded decimals of
  // the binary value, a "-" on negative values and negative zero) with a "."
  // and without the format parsing of snprintf. Under a locale whose decimal
  // point is not that one character snprintf writes the locale's own.
  const std::lconv* lc = std::localeconv();
  const bool plainPoint = lc != nullptr && lc->decimal_point != nullptr && lc->decimal_point[0] == sep &&
                          lc->decimal_point[1] == '\0';
  const std::to_chars_result made = plainPoint
                                        ? std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, shown)
                                        : std::to_chars_result{buf, std::errc::not_supported};
  std::string text;
  if (made.ec == std::errc()) {
    text.assign(buf, made.ptr);
  } else {
    std::snprintf(buf, sizeof buf, "%.*f", shown, value);
    text = buf;
  }
  if (digits > 0) {
    if (shown == 0) text += '.';
    text.append(size_t(digits - shown), '0');
    if (auto dot = text.find('.'); dot != std::string::npos) text[dot] = sep;
  }
  return text;
}

namespace {

std::string MakeStandingsTimeText(int64_t time, int32_t timeFactor, int32_t decimals) {
  decimals = std::clamp(decimals, 0, kMaxTimeDecimals);
  const double seconds = double(time) / 1000.0 / double(timeFactor == 0 ? 1 : timeFactor);
  if (ShowMinutes) return FormatSeconds(seconds, true, std::max(decimals, 0));
  return FixedPointText(seconds, 7, decimals);
}

// The texts made last, by value: every standings record asks again for the
// gaps of the cars it did not change, so most texts are found here rather
// than formatted anew. An entry holds everything its text depends on.
struct TTimeTextEntry {
  int64_t Time = 0;
  int32_t Factor = 0;
  int32_t Decimals = 0;
  uint8_t Minutes = 0;
  char Separator = 0;
  bool Used = false;
  std::string Text;
};

constexpr size_t kTimeTextSlots = 1024;

}  // namespace

std::string StandingsTimeText(int64_t time, int32_t timeFactor, int32_t decimals) {
  thread_local std::vector<TTimeTextEntry> made(kTimeTextSlots);
  const char separator = LocaleDecimalSeparator();
  const uint64_t mixed = (uint64_t(time) * 0x9E3779B97F4A7C15ull) ^ (uint64_t(uint32_t(decimals)) << 7) ^
                         uint64_t(uint32_t(timeFactor)) ^ (uint64_t(ShowMinutes) << 5);
  TTimeTextEntry& e = made[(mixed >> 40) % kTimeTextSlots];
  if (e.Used && e.Time == time && e.Factor == timeFactor && e.Decimals == decimals && e.Minutes == ShowMinutes &&
      e.Separator == separator)
    return e.Text;
  e.Text = MakeStandingsTimeText(time, timeFactor, decimals);
  e.Time = time;
  e.Factor = timeFactor;
  e.Decimals = decimals;
  e.Minutes = ShowMinutes;
  e.Separator = separator;
  e.Used = true;
  return e.Text;
}

namespace {

int32_t GapFactor() { return TimeFactorOrOne(LiveSession.TimeFactor); }
int32_t GapDecimals() { return std::min(LiveSession.Decimals, TimeDecimals); }
std::string TimeText(int64_t t) { return StandingsTimeText(t, GapFactor(), GapDecimals()); }
bool IsRace() { return LiveSession.RunType == "R"; }

// Laps that `behind` trails `ahead` by, counting the lap `behind` is on
// only when it is also behind on the road.
int32_t LapsBehind(const TCompetitorInfo& behind, const TCompetitorInfo& ahead) {
  if (behind.Laps == ahead.Laps) return 0;
  const bool behindOnLap =
      behind.Live.LastTimeLine < ahead.Live.LastTimeLine ||
      (behind.Live.LastTimeLine == ahead.Live.LastTimeLine && ahead.LastLineTime <= behind.LastLineTime);
  if (behind.Laps < ahead.Laps && behindOnLap) return std::max(ahead.Laps - behind.Laps, 0);
  return std::max(ahead.Laps - behind.Laps - 1, 0);
}

// The recipe of a class leader's texts; true when c leads its class.
bool LeaderRecipe(TCompetitorInfo& c, TGapRecipe& recipe) {
  if (c.ClassRank != 1) return false;
  if (IsRace())
    recipe = {TGapKind::LapCount, c.Laps};
  else if (c.FastTime < 1 || c.FastTime > kNoTime)
    recipe = {TGapKind::Dash, 0};
  else
    recipe = {TGapKind::Time, c.FastTime};
  c.ClassGapToLeaderLaps = c.ClassGapToAheadLaps = 0;
  c.ClassGapToLeaderTime = c.ClassGapToAheadTime = 0;
  return true;
}

bool InClass(int32_t index, int32_t classIndex) {
  return IsCompetitorIndex(index, LiveCompetitors) && LiveCompetitors[index].ClassIndex == classIndex;
}

// The leader of c's class: the class's remembered leader while it is still
// in the class, else the first car of the class in the overall order.
const TCompetitorInfo* ClassLeaderOf(const TCompetitorInfo& c) {
  if (c.ClassIndex < 0) return nullptr;
  if (size_t(c.ClassIndex) >= ClassList.size()) {
    TClassLeader empty{};
    empty.LeaderIndex = -1;
    ClassList.resize(size_t(c.ClassIndex) + 1, empty);
    ClassesChanged = 1;
  }
  TClassLeader& cls = ClassList[c.ClassIndex];
  if (InClass(cls.LeaderIndex, c.ClassIndex)) return &LiveCompetitors[cls.LeaderIndex];
  for (size_t slot = 1; slot < PositionOrder.size(); ++slot) {
    const int32_t index = PositionOrder[slot].CompetitorIndex;
    if (InClass(index, c.ClassIndex)) {
      cls.LeaderIndex = index;
      return &LiveCompetitors[index];
    }
  }
  return nullptr;
}

}  // namespace

TGapTextFormat ClassGapFormat() { return TGapTextFormat{GapFactor(), GapDecimals(), ShowMinutes, LocaleDecimalSeparator()}; }

std::string GapRecipeText(const TGapRecipe& recipe, const TGapTextFormat& format) {
  const int64_t v = recipe.Value;
  const auto time = [&] { return StandingsTimeText(v, format.Factor, format.Decimals); };
  const auto compact = [&] {
    return FormatSeconds(double(v) / 1000.0 / format.Factor, true, std::max(format.Decimals, 0), format.Separator);
  };
  switch (recipe.Kind) {
    case TGapKind::Empty:
      return {};
    case TGapKind::Time:
      return time();
    case TGapKind::PlusTime:
      return "+" + time();
    case TGapKind::MinusTime:
      return "-" + time();
    case TGapKind::BracketTime:
      return "<" + time() + ">";
    case TGapKind::Laps:
      return std::to_string(v) + "L";
    case TGapKind::MinusLaps:
      return "-" + std::to_string(v) + "L";
    case TGapKind::LapCount:
      return "<" + std::to_string(v) + ">";
    case TGapKind::Compact:
      return compact();
    case TGapKind::PlusCompact:
      return "+" + compact();
    case TGapKind::Dash:
      return "-";
  }
  return {};
}

namespace {

// Equal texts, compared in at most two overlapping word loads for the short
// texts gaps are, rather than through a library call or byte by byte.
bool SameText(const std::string& a, const std::string& b) {
  const size_t n = a.size();
  if (n != b.size()) return false;
  const char* x = a.data();
  const char* y = b.data();
  const auto same = [&](size_t at, auto word) {
    decltype(word) u, v;
    std::memcpy(&u, x + at, sizeof u);
    std::memcpy(&v, y + at, sizeof v);
    return u == v;
  };
  if (n >= 8 && n <= 16) return same(0, uint64_t{}) && same(n - 8, uint64_t{});
  if (n >= 4 && n < 8) return same(0, uint32_t{}) && same(n - 4, uint32_t{});
  if (n < 4) {
    for (size_t i = 0; i < n; ++i)
      if (x[i] != y[i]) return false;
    return true;
  }
  return a == b;
}

}  // namespace

void SetGapText(std::string& text, const TGapRecipe& recipe, const TGapTextFormat& format, TKeptGapText& kept) {
  if (!kept.Made || !(kept.Recipe == recipe) || !(kept.Format == format)) {
    kept.Text = GapRecipeText(recipe, format);
    kept.Recipe = recipe;
    kept.Format = format;
    kept.Made = true;
  }
  if (!SameText(text, kept.Text)) text = kept.Text;
}

TGapRecipe ClassGapRecipe(TCompetitorInfo& c) {
  TGapRecipe recipe;
  if (LeaderRecipe(c, recipe)) return recipe;
  const TCompetitorInfo* leader = ClassLeaderOf(c);
  static const TCompetitorInfo none{};
  const TCompetitorInfo& l = leader ? *leader : none;
  if (IsRace()) {
    const int32_t laps = c.ClassIndex >= 0 ? LapsBehind(c, l) : 0;
    c.ClassGapToLeaderLaps = laps;
    if (c.ElapsedTime < l.ElapsedTime) {
      c.ClassGapToLeaderTime = ClampedGap(c.ElapsedTime, l.ElapsedTime, l.LapTime);
      return l.Laps - c.Laps <= 1 ? TGapRecipe{TGapKind::PlusTime, c.ClassGapToLeaderTime}
                                  : TGapRecipe{TGapKind::Laps, laps};
    }
    c.ClassGapToLeaderTime = ClampedGap(c.ElapsedTime, l.ElapsedTime);
    return l.Laps <= c.Laps ? TGapRecipe{TGapKind::MinusTime, c.ClassGapToLeaderTime}
                            : TGapRecipe{TGapKind::MinusLaps, laps};
  }
  c.ClassGapToLeaderLaps = 0;
  c.ClassGapToLeaderTime = ClampedGap(c.FastTime, l.FastTime);
  return c.ClassGapToLeaderTime > 0 ? TGapRecipe{TGapKind::PlusCompact, c.ClassGapToLeaderTime}
                                    : TGapRecipe{TGapKind::Compact, l.FastTime};
}

std::string ClassGapText(TCompetitorInfo& c) {
  const TGapRecipe recipe = ClassGapRecipe(c);
  return GapRecipeText(recipe, ClassGapFormat());
}

void ClassesByPosition(std::vector<int64_t>& classes) {
  classes.assign(PositionOrder.size(), kNoClassAtSlot);
  for (size_t slot = 1; slot < PositionOrder.size(); ++slot) {
    const int32_t index = PositionOrder[slot].CompetitorIndex;
    if (IsCompetitorIndex(index, LiveCompetitors)) classes[slot] = LiveCompetitors[index].ClassIndex;
  }
}

std::vector<int64_t> ClassesByPosition() {
  std::vector<int64_t> classes;
  ClassesByPosition(classes);
  return classes;
}

std::string ClassIntervalText(TCompetitorInfo& c) { return ClassIntervalText(c, ClassesByPosition()); }

std::string ClassIntervalText(TCompetitorInfo& c, const std::vector<int64_t>& classes) {
  const TGapRecipe recipe = ClassIntervalRecipe(c, classes);
  return GapRecipeText(recipe, ClassGapFormat());
}

TGapRecipe ClassIntervalRecipe(TCompetitorInfo& c, const std::vector<int64_t>& classes) {
  TGapRecipe recipe;
  if (LeaderRecipe(c, recipe)) return recipe;
  if (c.Rank <= 0) return {TGapKind::Empty, 0};
  const TCompetitorInfo* ahead = nullptr;
  if (!PositionOrder.empty()) {
    for (int64_t slot = std::min<int64_t>(c.Rank - 1, int64_t(PositionOrder.size()) - 1); slot >= 1; --slot) {
      if (static_cast<size_t>(slot) < classes.size() && classes[slot] == c.ClassIndex) {
        ahead = &LiveCompetitors[PositionOrder[slot].CompetitorIndex];
        break;
      }
    }
  }
  if (IsRace()) {
    if (!ahead) return {TGapKind::LapCount, c.Laps};
    const TCompetitorInfo& a = *ahead;
    if (c.ElapsedTime < a.ElapsedTime) {
      c.ClassGapToAheadLaps = a.Laps - c.Laps - 1;
      c.ClassGapToAheadTime = ClampedGap(c.ElapsedTime, a.ElapsedTime, a.LapTime);
      return a.Laps - c.Laps <= 1 ? TGapRecipe{TGapKind::PlusTime, c.ClassGapToAheadTime}
                                  : TGapRecipe{TGapKind::MinusLaps, c.ClassGapToAheadLaps};
    }
    c.ClassGapToAheadLaps = a.Laps - c.Laps;
    c.ClassGapToAheadTime = ClampedGap(c.ElapsedTime, a.ElapsedTime);
    return a.Laps <= c.Laps ? TGapRecipe{TGapKind::PlusTime, c.ClassGapToAheadTime}
                            : TGapRecipe{TGapKind::MinusLaps, c.ClassGapToAheadLaps};
  }
  c.ClassGapToAheadLaps = 0;
  if (ahead) c.ClassGapToAheadTime = ClampedGap(c.FastTime, ahead->FastTime);
  if (!ahead || ahead->FastTime < 1) return {TGapKind::Compact, c.FastTime};
  return {TGapKind::PlusCompact, c.FastTime - ahead->FastTime};
}

namespace {

// The team car's view record, or nothing when there is no team car or it has
// not completed a lap.
const TCompetitorInfo* TeamCar() {
  if (!IsCompetitorIndex(TeamCarIndex, ViewList())) return nullptr;
  const TCompetitorInfo& t = ViewList()[TeamCarIndex];
  return t.Laps >= 1 ? &t : nullptr;
}

// Sum of GapOnTrack of the cars between positions front (excluded) and back
// (included) of `CombinedOrder`; a slot that holds no car starts the sum again.
int64_t GapsBetween(int32_t front, int32_t back) {
  int64_t sum = 0;
  for (int64_t slot = int64_t(front) + 1; slot <= back; ++slot) {
    const int32_t index = slot >= 0 && size_t(slot) < CombinedOrder.size() ? CombinedOrder[slot].CompetitorIndex : -1;
    if (!IsCompetitorIndex(index, ViewList())) {
      sum = 0;
      continue;
    }
    sum += ViewList()[index].GapOnTrack;
  }
  return sum;
}

// Common guard of the on-road texts: empty without a team car, "-" for the
// team car itself and for cars not on track.
const TCompetitorInfo* RoadGuard(const TCompetitorInfo& c, std::string& text) {
  const TCompetitorInfo* t = TeamCar();
  if (!t) {
    text.clear();
    return nullptr;
  }
  if (c.CarNumber == t->CarNumber || c.Status != "Active" || t->Status != "Active") {
    text = "-";
    return nullptr;
  }
  return t;
}

}  // namespace

std::string GapToReferenceText(const TCompetitorInfo& c) {
  const TCompetitorInfo* team = TeamCar();
  if (!team) return {};
  const TCompetitorInfo& t = *team;
  if (!IsRace()) return c.FastTime < 1 ? "-.---" : TimeText(c.FastTime - t.FastTime);
  if (c.Laps == t.Laps) return TimeText(c.ElapsedTime - t.ElapsedTime);
  if (c.Laps == t.Laps + 1 && c.ElapsedTime > t.ElapsedTime) return TimeText(c.ElapsedTime - t.ElapsedTime - c.LapTime);
  if (c.Laps == t.Laps - 1 && c.ElapsedTime < t.ElapsedTime) return TimeText(c.ElapsedTime - t.ElapsedTime + t.LapTime);
  if (c.ElapsedTime < t.ElapsedTime) return std::to_string(t.Laps - c.Laps) + " L";
  return std::to_string(t.Laps - c.Laps + 1) + " L";
}

std::string GapAheadOfReferenceText(const TCompetitorInfo& c) {
  std::string text;
  const TCompetitorInfo* team = RoadGuard(c, text);
  if (!team) return text;
  const TCompetitorInfo& t = *team;
  const bool ahead = c.TrackPosition < t.TrackPosition;
  const int64_t sum =
      ahead ? GapsBetween(c.TrackPosition, t.TrackPosition) : GapsBetween(t.TrackPosition, c.TrackPosition);
  return TimeText(ahead ? sum : t.LapTime - sum);
}

std::string GapBehindReferenceText(const TCompetitorInfo& c) {
  std::string text;
  const TCompetitorInfo* team = RoadGuard(c, text);
  if (!team) return text;
  const TCompetitorInfo& t = *team;
  const bool ahead = c.TrackPosition < t.TrackPosition;
  const int64_t sum =
      ahead ? GapsBetween(c.TrackPosition, t.TrackPosition) : GapsBetween(t.TrackPosition, c.TrackPosition);
  return TimeText(ahead ? t.LapTime - sum : sum);
}

std::string TrackGapToReferenceText(const TCompetitorInfo& c, bool byTrackPosition) {
  std::string text;
  const TCompetitorInfo* team = RoadGuard(c, text);
  if (!team) return text;
  const TCompetitorInfo& t = *team;
  if (byTrackPosition) {
    const bool ahead = c.TrackPosition < t.TrackPosition;
    const int32_t front = ahead ? c.TrackPosition : t.TrackPosition;
    const int32_t back = ahead ? t.TrackPosition : c.TrackPosition;
    // Accumulated from the team car outward, so every car passed carries its
    // own distance to the team car: behind it, the gaps of the cars from the
    // team car's follower up to the car itself; ahead of it (negative), the
    // gaps of the cars behind the car up to the team car. The team car is 0.
    int64_t sum = 0;
    ViewList()[TeamCarIndex].TrackGapToTeamCar = 0;
    for (int64_t step = 0; step < int64_t(back) - front; ++step) {
      const int64_t slot = ahead ? int64_t(back) - step : int64_t(front) + 1 + step;
      const int32_t index = slot >= 0 && size_t(slot) < CombinedOrder.size() ? CombinedOrder[slot].CompetitorIndex : -1;
      if (!IsCompetitorIndex(index, ViewList())) {
        sum = 0;
        continue;
      }
      TCompetitorInfo& car = ViewList()[index];
      if (ahead) {
        // The car's own gap is to the car ahead of it: not part of its
        // distance to the team car.
        if (index != TeamCarIndex) car.TrackGapToTeamCar = int32_t(-sum);
        sum += car.GapOnTrack;
      } else {
        sum += car.GapOnTrack;
        car.TrackGapToTeamCar = int32_t(sum);
      }
    }
    return TimeText(ahead ? -sum : sum);
  }
  const int32_t line = t.Live.LastTimeLine;
  auto crossingOf = [line](const TCompetitorInfo& car, int64_t lap) -> const TCrossingInfo* {
    if (line < 0 || lap < 0 || size_t(lap) >= car.LapTimes.size()) return nullptr;
    const auto& crossings = car.LapTimes[lap].Crossings;
    if (size_t(line) >= crossings.size() || crossings[line].ElapsedTime <= 0) return nullptr;
    return &crossings[line];
  };
  const TCrossingInfo* teamCrossing = crossingOf(t, t.CurrentLap);
  if (!teamCrossing || c.LapTimes.empty()) return {};
  for (int64_t u = std::min<int64_t>(c.CurrentLap, int64_t(c.LapTimes.size()) - 1); u >= 0; --u) {
    const TCrossingInfo* own = crossingOf(c, u);
    if (!own) continue;
    const int64_t g = own->ElapsedTime - teamCrossing->ElapsedTime;
    return TimeText(u < t.CurrentLap && g < 0 ? t.LapTime + g : g);
  }
  return {};
}
