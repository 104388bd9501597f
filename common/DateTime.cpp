/*
 * Turns day counts, measured from 1899-12-30 with the time of day as the fraction, into calendar
 * fields, milliseconds and text, and back. The decoding functions share Split, which rounds to
 * whole milliseconds before it separates day and time, so that both agree close to midnight.
 * Encoding checks its fields first, and the plain Encode functions return 0 when the check fails.
 * FormatDateTime decodes all fields up front and then walks the pattern once.
 */
#include "common/DateTime.h"

#include <chrono>
#include <cmath>
#include <ctime>

#include "common/Numeric.h"

namespace {

// Day number of 1899-12-30, counting 0001-01-01 as day 0.
constexpr int64_t kEpochDays = 693593;

const char* const kShortMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kLongMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};
const char* const kShortDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kLongDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// Whole milliseconds since the epoch, split into a day number (relative to
// the epoch) and the time of day, which always counts forward from midnight.
void Split(TDateTime value, int64_t& days, int64_t& msOfDay) {
  // Rounding comes before the split, so a time less than half a millisecond short of midnight
  // moves to 00:00 of the next day instead of showing 24:00.
  const int64_t total = RoundHalfEven(value * static_cast<double>(kMsPerDay));
  days = total / kMsPerDay;
  msOfDay = total % kMsPerDay;
  // Before the epoch the fraction still counts forward: -1.25 is day -1 at 06:00, not 18:00 of the
  // day before.
  if (msOfDay < 0) msOfDay = -msOfDay;
}

// Date from the number of days since 0001-01-01 (proleptic Gregorian).
void CivilFromDays(int64_t n, int& year, int& month, int& day) {
  // Shift to days since 0000-03-01 for the standard era algorithm.
  int64_t z = n + 306;
  // An era is 400 years, 146097 days. The offset for negative values makes the division round
  // down, which keeps doe in 0..146096.
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  // Takes out the leap days passed so far, so that dividing by 365 gives the year. For the epoch
  // day, n = 693593 leads to era 4, doe 109511 and yoe 299, which is 1899.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t y = yoe + era * 400;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Years start in March here, which puts the leap day last, and five months from March span 153
  // days. Day 31 gives mp = 1 and d = 1, the first of April.
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t d = doy - (153 * mp + 2) / 5 + 1;
  const int64_t m = mp < 10 ? mp + 3 : mp - 9;
  // January and February belong to the March-based year before, so the calendar year is one
  // higher.
  if (m <= 2) ++y;
  year = static_cast<int>(y);
  month = static_cast<int>(m);
  day = static_cast<int>(d);
}

// Pads with zeros after the sign, so -5 at width 2 is "-05"; a number longer than the width is
// kept whole.
void AppendNumber(std::string& out, int64_t value, int width) {
  std::string digits = std::to_string(value < 0 ? -value : value);
  if (value < 0) out.push_back('-');
  for (int i = static_cast<int>(digits.size()); i < width; ++i) out.push_back('0');
  out += digits;
}

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool TryEncodeDate(int year, int month, int day, TDateTime& value) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) return false;
  int64_t days = day;
  for (int m = 1; m < month; ++m) days += DaysInMonth(year, m);
  const int64_t y = year - 1;
  days += y * 365 + y / 4 - y / 100 + y / 400;
  // The sum counts 0001-01-01 as day 1, hence the - 1. For 1900-01-01 it is 693596, which gives 2.
  value = static_cast<double>(days - 1 - kEpochDays);
  return true;
}

TDateTime EncodeDate(int year, int month, int day) {
  TDateTime v = 0;
  // A refused date gives the same 0 as 1899-12-30; callers that must tell them apart need
  // TryEncodeDate.
  return TryEncodeDate(year, month, day, v) ? v : 0.0;
}

bool TryEncodeTime(int hour, int minute, int second, int ms, TDateTime& value) {
  // 24:00:00.000 is the one time accepted past 23:59:59.999. It gives 1.0, so added to a date it
  // means midnight of the next day.
  const bool endOfDay = hour == 24 && minute == 0 && second == 0 && ms == 0;
  if (!endOfDay &&
      (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || ms < 0 || ms > 999))
    return false;
  const int64_t total = ((static_cast<int64_t>(hour) * 60 + minute) * 60 + second) * 1000 + ms;
  value = static_cast<double>(total) / static_cast<double>(kMsPerDay);
  return true;
}

TDateTime EncodeTime(int hour, int minute, int second, int ms) {
  TDateTime v = 0;
  return TryEncodeTime(hour, minute, second, ms, v) ? v : 0.0;
}

void DecodeDate(TDateTime value, int& year, int& month, int& day) {
  int64_t days = 0, msOfDay = 0;
  Split(value, days, msOfDay);
  CivilFromDays(days + kEpochDays, year, month, day);
}

void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& ms) {
  int64_t days = 0, msOfDay = 0;
  Split(value, days, msOfDay);
  ms = static_cast<int>(msOfDay % 1000);
  const int64_t secs = msOfDay / 1000;
  second = static_cast<int>(secs % 60);
  minute = static_cast<int>((secs / 60) % 60);
  hour = static_cast<int>(secs / 3600);
}

void DecodeDateTime(TDateTime value, int& year, int& month, int& day, int& hour, int& minute, int& second, int& ms) {
  DecodeDate(value, year, month, day);
  DecodeTime(value, hour, minute, second, ms);
}

TDateTime DateOf(TDateTime value) {
  int64_t days = 0, msOfDay = 0;
  Split(value, days, msOfDay);
  // Uses the rounded day from Split rather than cutting off the fraction, so it matches the day
  // DecodeDate reports.
  return static_cast<double>(days);
}

TDateTime TimeOf(TDateTime value) { return MsOfDayToDateTime(DateTimeToMsOfDay(value)); }

int DayOfWeek(TDateTime value) {
  int64_t days = 0, msOfDay = 0;
  Split(value, days, msOfDay);
  // 1899-12-30 was a Saturday.
  int64_t w = (days + 6) % 7;
  // The remainder is negative for days well before the epoch: day -7 gives -1, which becomes 6 and
  // so Saturday, returned as 7.
  if (w < 0) w += 7;
  return static_cast<int>(w) + 1;
}

int64_t DateTimeToMsOfDay(TDateTime value) {
  int64_t days = 0, msOfDay = 0;
  Split(value, days, msOfDay);
  return msOfDay;
}

TDateTime MsOfDayToDateTime(int64_t ms) { return static_cast<double>(ms) / static_cast<double>(kMsPerDay); }

int64_t DateTimeToMs(TDateTime value) { return RoundHalfEven(value * static_cast<double>(kMsPerDay)); }

TDateTime MsToDateTime(int64_t ms) { return static_cast<double>(ms) / static_cast<double>(kMsPerDay); }

TDateTime Now() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count();
  std::time_t secs = static_cast<std::time_t>(ms / 1000);
  std::tm local{};
  localtime_r(&secs, &local);
  TDateTime date = 0, time = 0;
  TryEncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, date);
  // A leap second shows as :59.
  TryEncodeTime(local.tm_hour, local.tm_min, local.tm_sec > 59 ? 59 : local.tm_sec, static_cast<int>(ms % 1000), time);
  // Adding is right from the epoch on; for an earlier day the time would have to be subtracted,
  // because Split reads the fraction by its size alone.
  return date + time;
}

TDateTime Today() { return DateOf(Now()); }

std::string FormatDateTime(std::string_view pattern, TDateTime value) {
  int year, month, day, hour, minute, second, ms;
  DecodeDateTime(value, year, month, day, hour, minute, second, ms);
  const int weekday = DayOfWeek(value);

  std::string out;
  // Tells whether "m" means minutes: true after an hour token until the next date or time token.
  bool lastWasHour = false;
  size_t i = 0;
  while (i < pattern.size()) {
    const char c = pattern[i];
    if (c == '"' || c == '\'') {
      size_t end = pattern.find(c, i + 1);
      // An unclosed quote takes the rest of the pattern as literal text.
      if (end == std::string_view::npos) end = pattern.size();
      out.append(pattern.substr(i + 1, end - i - 1));
      i = end < pattern.size() ? end + 1 : end;
      continue;
    }
    const char lc = Lower(c);
    size_t run = 1;
    while (i + run < pattern.size() && Lower(pattern[i + run]) == lc) ++run;
    bool hourToken = false;
    switch (lc) {
      case 'y':
        if (run >= 3)
          AppendNumber(out, year, 4);
        else
          AppendNumber(out, year % 100, 2);
        break;
      case 'm':
        // In "hh:mm" the "mm" is minutes, since neither the colon nor quoted text resets the flag;
        // in "yyyy-mm" it is the month. Three or more letters give a month name even after an
        // hour.
        if (lastWasHour && run <= 2) {
          AppendNumber(out, minute, static_cast<int>(run));
        } else if (run >= 4) {
          out += kLongMonths[month - 1];
        } else if (run == 3) {
          out += kShortMonths[month - 1];
        } else {
          AppendNumber(out, month, static_cast<int>(run));
        }
        break;
      case 'd':
        if (run >= 4)
          out += kLongDays[weekday - 1];
        else if (run == 3)
          out += kShortDays[weekday - 1];
        else
          AppendNumber(out, day, static_cast<int>(run));
        break;
      case 'h':
        AppendNumber(out, hour, run >= 2 ? 2 : 1);
        hourToken = true;
        break;
      case 'n':
        AppendNumber(out, minute, run >= 2 ? 2 : 1);
        break;
      case 's':
        AppendNumber(out, second, run >= 2 ? 2 : 1);
        break;
      case 'z':
        AppendNumber(out, ms, run >= 3 ? 3 : 1);
        break;
      default:
        out.append(pattern.substr(i, run));
        i += run;
        continue;  // literal text does not end an hour token's reach
    }
    lastWasHour = hourToken;
    i += run;
  }
  return out;
}
