/*
 * Reads a column title made of a fixed word and a number, or of a prefix and a track section's
 * name, and produces a car's cell text for it. MatchResultColumnForm turns the title into a
 * TResultTitleForm; ResultFormText takes that form with a car and a session and calls the text
 * function that belongs to it. Section titles are resolved to an index through FindSection, so a
 * form is tied to the section list it was matched against. Section texts share one set of helpers
 * for the value, the marker in front and the difference to a reference car.
 */
#include "windows/results/core/TitleForms.h"

#include <algorithm>
#include <limits>

#include "common/Numeric.h"
#include "common/StringHelpers.h"
#include "common/TimeText.h"
#include "common/TimeUnits.h"
#include "model/Classes.h"
#include "model/CompetitorRecords.h"

namespace {

// ---- Titles -------------------------------------------------------------

std::string RemoveAll(std::string text, std::string_view part) {
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at)) text.erase(at, part.size());
  return text;
}

std::string RemoveFirst(std::string text, std::string_view part) {
  if (size_t at = text.find(part); at != std::string::npos) text.erase(at, part.size());
  return text;
}

bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// A form with a whole number: the title with its words removed, trimmed.
TResultTitleForm NumberForm(TResultColumnForm form, const std::string& rest) {
  TResultTitleForm f;
  // The form is set even when the number cannot be read. "LAP_x" therefore still counts as a LapN
  // title, and its cells stay empty instead of the title being tried as a section name.
  f.Form = form;
  f.Readable = TryStrToInt(Trim(rest), f.Number);
  return f;
}

// A title that is only a prefix, such as "BL_", leaves an empty name, which is answered here
// without a search.
int32_t SectionNamed(const std::string& name) { return name.empty() ? -1 : FindSection(name); }

// ---- Section values -----------------------------------------------------

// A section whose type letters hold "T" shows a speed, every other a time.
bool IsSpeedSection(int32_t s) {
  const TSectionData* section = TrackSection(s);
  return section && section->SectionType.find('T') != std::string::npos;
}

std::string SectionValueText(int64_t t, int32_t s, const TSessionInfo& session) {
  // TrackSection needs no null check here, because IsSpeedSection is true only for a section the
  // track has.
  if (IsSpeedSection(s)) return SpeedValueText(SpeedOver(TrackSection(s)->Length, double(t), session));
  return ResultTimeText(double(t), session);
}

bool IsSessionBest(int64_t t, int32_t s) {
  const TSectionTimes* best = SectionOf(SessionBestSectors, s);
  // An equal time counts, so the car that set the session best is marked too.
  return t > 0 && best && best->SectionTime >= t;
}

// What goes before a section time t: "**" a session best, "*" the car's
// best, else the first letter of a flag other than green.
std::string SectionMarker(int64_t t, int32_t s, const TCompetitorInfo& car, const std::string& flag) {
  if (t <= 0) return {};
  // The order of the tests decides which marker wins. For t = 30500, a session best of 30500 gives
  // "**"; a session best of 30200 with an own best of 30500 gives "*"; with an own best of 30100
  // and flag "Y" the result is "Y".
  if (IsSessionBest(t, s)) return "**";
  if (const TSectionTimes* own = SectionOf(car.BestSectors, s); own && own->SectionTime >= t) return "*";
  if (!flag.empty() && flag != "G") return flag.substr(0, 1);
  return {};
}

using TLapPick = const TLapTimes& (*)(const TCompetitorInfo&);
// Both picks return a reference into the car. SectionOf hands out a pointer into that lap, which
// would dangle if a pick returned a copy.
const TLapTimes& BestLapOf(const TCompetitorInfo& car) { return car.BestLap; }
const TLapTimes& BestSectorsOf(const TCompetitorInfo& car) { return car.BestSectors; }

std::string BestSectionText(const TCompetitorInfo& car, const TSessionInfo& session, int32_t s, TLapPick pick) {
  const TSectionTimes* section = SectionOf(pick(car), s);
  const int64_t t = section ? std::max<int64_t>(section->SectionTime, 0) : 0;
  // A missing section has become 0 above, so past this line the section pointer is not null.
  if (t == 0 || t == 3600000) return {};
  return SectionMarker(t, s, car, section->TrackStatus) + SectionValueText(t, s, session);
}

// The car's section against the reference car's: P1, or the leader of the
// car's class while ExcludeOtherClasses is on.
std::string SectionDeltaText(const TCompetitorInfo& car, const TSessionInfo& session, int32_t s, TLapPick pick) {
  const TSectionTimes* section = SectionOf(pick(car), s);
  int64_t t = section ? section->SectionTime : 0;
  // A time outside 1 to kNoTime counts as none.
  if (t < 1 || t > kNoTime) t = 0;
  const TCompetitorInfo* ref = ExcludeOtherClasses ? ClassLeaderOf(car) : P1Car();
  int64_t e = 0;
  if (ref && ref->Number == car.Number) {
    // The reference car has no gap to itself. Setting e to t marks it, and the test near the end
    // then puts its own value in angle brackets.
    e = t;
  } else if (ref) {
    // The reference's time must be above 0: subtracting 0 would make e equal to t, and this car
    // would be shown as the reference. Example: 30500 against 30200 gives e = 300, which is 0.3
    // seconds with factor 1.
    if (const TSectionTimes* m = SectionOf(pick(*ref), s); m && m->SectionTime > 0) e = t - m->SectionTime;
  }
  std::string text;
  if (t > 0) {
    if (!IsSpeedSection(s)) {
      text = ResultTimeText(double(e), session);
    } else if (e == t) {
      text = SectionValueText(t, s, session);
    } else {
      // The car's speed minus the reference's (whose time is t - e).
      const double miles = TrackSection(s)->Length;
      // The sign is the reverse of a time gap: a slower car has a positive time difference but a
      // negative speed difference. Over 0.25 miles with factor 1, 4500 against 4000 units is 200 -
      // 225 = -25 mph.
      text = SpeedValueText(SpeedOver(miles, double(t), session) - SpeedOver(miles, double(t - e), session));
    }
  }
  if (e == t) text = "<" + text + ">";
  // Added after the brackets, so a reference car with the session best reads "**<...>".
  if (IsSessionBest(t, s)) text = "**" + text;
  return text;
}

std::string LapTimeOrSpeed(int64_t v, const TSessionInfo& session, bool showAsSpeed) {
  // A value of 0 has no speed, so it takes the time text even when speeds are asked for.
  if (showAsSpeed && v > 0) return LapSpeedText(double(v), session);
  return ResultTimeText(double(v), session);
}

}  // namespace

// The tests run in a fixed order and the first match wins. The number words are looked for
// anywhere in the title and come before the section names, so a section whose name contains "LAP_"
// or another of these words cannot be reached by its title.
TResultTitleForm MatchResultColumnForm(std::string_view title) {
  const std::string t(title);
  if (Contains(t, "FTime")) {
    std::string rest = RemoveAll(t, "FTime");
    // Strips the ordinal ending so that only digits remain: "2ndFTime" becomes "2nd" and then "2".
    for (const char* ordinal : {"th", "nd", "st", "rd"}) rest = RemoveAll(rest, ordinal);
    return NumberForm(TResultColumnForm::NthFastTime, rest);
  }
  if (Contains(t, "LAP_")) return NumberForm(TResultColumnForm::LapN, RemoveAll(t, "LAP_"));
  if (Contains(t, "LRank_")) return NumberForm(TResultColumnForm::LapRankN, RemoveAll(t, "LRank_"));
  if (Contains(t, "QRank_")) return NumberForm(TResultColumnForm::QRankN, RemoveAll(t, "QRank_"));
  if (Contains(t, "TOP_")) {
    if (!Contains(t, "%")) return NumberForm(TResultColumnForm::TopNAverage, RemoveFirst(t, "TOP_"));
    TResultTitleForm f;
    f.Form = TResultColumnForm::TopNAverage;
    // A percentage cannot become a lap count yet, because that depends on each car's laps;
    // ResultFormNumber works it out per car. The value is read with the locale's decimal
    // separator.
    f.Percent = true;
    f.Readable =
        TryStrToFloat(Trim(RemoveFirst(RemoveFirst(t, "TOP_"), "%")), f.PercentValue, LocaleDecimalSeparator());
    return f;
  }
  struct TSectionForm {
    const char* Prefix;
    TResultColumnForm Form;
  };
  // The row without a prefix comes first, so a section whose full name happens to start with "BL_"
  // is found under that name before the prefix is taken off.
  static constexpr TSectionForm kSectionForms[] = {
      {"", TResultColumnForm::SectionTime},
      {"BL_", TResultColumnForm::BestLapSection},
      {"BLD_", TResultColumnForm::BestLapSectionDelta},
      {"BS_", TResultColumnForm::BestSection},
      {"BSD_", TResultColumnForm::BestSectionDelta},
  };
  for (const TSectionForm& form : kSectionForms) {
    // A title without the row's prefix comes back from RemoveFirst unchanged and is looked up
    // under its full name, which the first row has already failed to find.
    const int32_t s = SectionNamed(*form.Prefix ? RemoveFirst(t, form.Prefix) : t);
    if (s >= 0) {
      TResultTitleForm f;
      f.Form = form.Form;
      f.Section = s;
      return f;
    }
  }
  return {};
}

int32_t ResultFormNumber(const TResultTitleForm& form, const TCompetitorInfo& car) {
  if (!form.Percent) return form.Number;
  // "TOP_80%" for a car with 40 laps gives 32. 10% of 3 laps rounds to 0 and is raised to 1, so a
  // percentage asks for at least one lap, even for a car that has none.
  const int64_t n = RoundHalfEven(form.PercentValue / 100.0 * car.Laps);
  return int32_t(std::clamp<int64_t>(n, 1, std::numeric_limits<int32_t>::max()));
}

std::string_view ResultFormRendererName(TResultColumnForm form) {
  switch (form) {
    case TResultColumnForm::None:
      return {};
    case TResultColumnForm::NthFastTime:
      return "ResultColumnNthFastTime";
    case TResultColumnForm::LapN:
      return "ResultColumnLapN";
    case TResultColumnForm::LapRankN:
      return "ResultColumnLapRankN";
    case TResultColumnForm::QRankN:
      return "ResultColumnQRankN";
    case TResultColumnForm::TopNAverage:
      return "ResultColumnTopNAverage";
    case TResultColumnForm::SectionTime:
      return "ResultColumnSectionTime";
    case TResultColumnForm::BestLapSection:
      return "ResultColumnBestLapSection";
    case TResultColumnForm::BestLapSectionDelta:
      return "ResultColumnBestLapSectionDelta";
    case TResultColumnForm::BestSection:
      return "ResultColumnBestSection";
    case TResultColumnForm::BestSectionDelta:
      return "ResultColumnBestSectionDelta";
  }
  // Reached only by a value that is none of the enumerators; a new form needs its own case here
  // and in ResultFormText.
  return {};
}

std::string ResultFormText(const TResultTitleForm& form, const TCompetitorInfo& car, const TSessionInfo& session,
                           const TResultColumnOptions& options) {
  // Number and PercentValue mean nothing after a failed read, so the cell is left empty before
  // either is used.
  if (!form.Readable) return {};
  const int32_t n = ResultFormNumber(form, car);
  const int32_t s = form.Section;
  switch (form.Form) {
    case TResultColumnForm::None:
      return {};
    case TResultColumnForm::NthFastTime:
      return ResultColumnNthFastTimeText(car, session, n, options.ShowAsSpeed);
    case TResultColumnForm::LapN:
      return ResultColumnLapNText(car, session, n, options.ShowAsSpeed);
    case TResultColumnForm::LapRankN:
      return ResultColumnLapRankNText(car, session, n);
    case TResultColumnForm::QRankN:
      return ResultColumnQRankNText(car, session, n);
    case TResultColumnForm::TopNAverage:
      return ResultColumnTopNAverageText(car, session, n, options.ShowAsSpeed);
    case TResultColumnForm::SectionTime:
      return ResultColumnSectionTimeText(car, session, s);
    case TResultColumnForm::BestLapSection:
      return ResultColumnBestLapSectionText(car, session, s);
    case TResultColumnForm::BestLapSectionDelta:
      return ResultColumnBestLapSectionDeltaText(car, session, s);
    case TResultColumnForm::BestSection:
      return ResultColumnBestSectionText(car, session, s);
    case TResultColumnForm::BestSectionDelta:
      return ResultColumnBestSectionDeltaText(car, session, s);
  }
  return {};
}

// With sorted times 0, 61000, 62000, 64000 and a best lap of 61000, n = 2 gives 64000 and n = 0
// the best lap itself. Past the end of the list LapTimeAfterBest gives 0, so the cell gets the
// text of a zero time, not an empty one.
std::string ResultColumnNthFastTimeText(const TCompetitorInfo& car, const TSessionInfo& session, int32_t n,
                                        bool showAsSpeed) {
  // n places after the car's best lap: "1stFTime" is the second-fastest lap.
  return LapTimeOrSpeed(LapTimeAfterBest(car, n), session, showAsSpeed);
}

// The lap number is used directly as the index: a list of 5 entries shows laps 0 to 3. A number
// outside that range gives the text of a zero time.
std::string ResultColumnLapNText(const TCompetitorInfo& car, const TSessionInfo& session, int32_t n, bool showAsSpeed) {
  // The list's last entry, the lap in progress, is never shown.
  const int64_t v = n >= 0 && int64_t(n) < int64_t(car.LapTimes.size()) - 1 ? car.LapTimes[size_t(n)].LapTime : 0;
  return LapTimeOrSpeed(v, session, showAsSpeed);
}

std::string ResultColumnLapRankNText(const TCompetitorInfo& car, const TSessionInfo&, int32_t n) {
  // The size is made signed before 1 is taken off. An empty list then gives -1 and rejects every
  // n, where an unsigned size would wrap round.
  if (n < 0 || int64_t(n) >= int64_t(car.LapTimes.size()) - 1) return {};
  const int32_t rank = car.LapTimes[size_t(n)].Rank;
  return rank >= 1 ? IntText(rank) : std::string();
}

std::string ResultColumnQRankNText(const TCompetitorInfo& car, const TSessionInfo&, int32_t n) {
  // The last entry may be shown here, unlike in LapTimes, where it is the lap in progress.
  if (n < 0 || size_t(n) >= car.QRollingLapList.size()) return {};
  const int32_t rank = car.QRollingLapList[size_t(n)].Rank;
  // A rank below 1 means the lap has no place yet to show, so the cell stays empty.
  return rank >= 1 ? IntText(rank) : std::string();
}

std::string ResultColumnTopNAverageText(const TCompetitorInfo& car, const TSessionInfo& session, int32_t n,
                                        bool showAsSpeed) {
  if (n <= 0) return {};
  int64_t sum = 0;
  int32_t taken = 0;
  // The list is sorted by time, so the first n usable entries are the car's n fastest laps. For n
  // = 3, the times 0, 61000, 62000, 66000 skip the 0 and average 63000.
  for (size_t place = 0; place < car.LapsByTime.size(); ++place) {
    if (taken == n) break;
    const int64_t time = car.LapsByTime.TimeAt(place);
    if (time > 0 && time < kNoTime) {
      sum += time;
      ++taken;
    }
  }
  // A car with fewer than n usable laps gets an empty cell, not an average over fewer laps that
  // would look comparable with the others.
  if (taken != n || sum <= 0) return {};
  const double average = double(sum) / n;
  if (showAsSpeed) return LapSpeedText(average, session);
  return ResultTimeText(average, LiveSession);
}

std::string ResultColumnSectionTimeText(const TCompetitorInfo& car, const TSessionInfo& session, int32_t s) {
  // The lap in progress when it has the section, else the last completed lap.
  const TSectionTimes* from = nullptr;
  // A section counts for the current lap only once its time is above 0. During a lap, a car's
  // section columns therefore mix new times for the sections it has passed with the previous lap's
  // times for those still ahead.
  if (const TLapTimes* current = LapOf(car, car.CurrentLap))
    if (const TSectionTimes* section = SectionOf(*current, s); section && section->SectionTime > 0) from = section;
  if (!from)
    if (const TLapTimes* last = LapOf(car, car.Laps)) from = SectionOf(*last, s);
  const int64_t t = from ? std::max<int64_t>(from->SectionTime, 0) : 0;
  // Also covers the case that neither lap has the section, so the pointer is valid in the line
  // below.
  if (t == 0) return {};
  return SectionMarker(t, s, car, from->TrackStatus) + SectionValueText(t, s, session);
}

std::string ResultColumnBestLapSectionText(const TCompetitorInfo& car, const TSessionInfo& session, int32_t s) {
  return BestSectionText(car, session, s, BestLapOf);
}

// The value comes from the same record that SectionMarker compares it with, so it gets at least
// "*" and the flag letter does not appear. In the best-lap version the two records can differ and
// the flag can show.
std::string ResultColumnBestSectionText(const TCompetitorInfo& car, const TSessionInfo& session, int32_t s) {
  return BestSectionText(car, session, s, BestSectorsOf);
}

// The same pick is applied to both cars, so this car's best lap is compared with the reference
// car's best lap, not with its best sections.
std::string ResultColumnBestLapSectionDeltaText(const TCompetitorInfo& car, const TSessionInfo& session, int32_t s) {
  return SectionDeltaText(car, session, s, BestLapOf);
}

std::string ResultColumnBestSectionDeltaText(const TCompetitorInfo& car, const TSessionInfo& session, int32_t s) {
  return SectionDeltaText(car, session, s, BestSectorsOf);
}
