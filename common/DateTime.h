#pragma once
// Date-time values: a double counting days since 1899-12-30 00:00, the whole
// part being the date and the fraction the time of day. For values before the
// epoch the fraction still counts forward from midnight (-1.25 is
// 1899-12-29 06:00), as the classic date-time type does.

#include <cstdint>
#include <string>
#include <string_view>

using TDateTime = double;

constexpr int64_t kMsPerDay = 86400000;

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);  // 0 for a month outside 1..12

// Years 1..9999. Invalid parts give false (Try...) or 0 (Encode...).
bool TryEncodeDate(int year, int month, int day, TDateTime& value);
TDateTime EncodeDate(int year, int month, int day);
// Hours 0..23 (24:00:00.000 is accepted as the end of the day), minutes and
// seconds 0..59, milliseconds 0..999.
bool TryEncodeTime(int hour, int minute, int second, int ms, TDateTime& value);
TDateTime EncodeTime(int hour, int minute, int second, int ms);

// The value is first rounded to whole milliseconds, so 23:59:59.9996 decodes
// as the next day's 00:00:00.000.
void DecodeDate(TDateTime value, int& year, int& month, int& day);
void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& ms);
void DecodeDateTime(TDateTime value, int& year, int& month, int& day, int& hour, int& minute, int& second, int& ms);

TDateTime DateOf(TDateTime value);  // midnight of the value's day
TDateTime TimeOf(TDateTime value);  // time of day only, 0 <= result < 1
int DayOfWeek(TDateTime value);     // 1 = Sunday ... 7 = Saturday

// Milliseconds since midnight of the value's day (0..86399999), and back.
int64_t DateTimeToMsOfDay(TDateTime value);
TDateTime MsOfDayToDateTime(int64_t ms);
// Milliseconds since the epoch day, and back (whole date-time values).
int64_t DateTimeToMs(TDateTime value);
TDateTime MsToDateTime(int64_t ms);

// The local date and time now, to the millisecond; the local date at midnight.
TDateTime Now();
TDateTime Today();

// Formats a date-time by pattern. Tokens (letters not case-sensitive):
//   yyyy / yy     year in four / two digits
//   m / mm        month; minutes when it directly follows an h or hh token
//   mmm / mmmm    English month name, short / long
//   d / dd        day; ddd / dddd English weekday name, short / long
//   h / hh        hour (24-hour clock)
//   n / nn        minutes
//   s / ss        seconds
//   z / zzz       milliseconds
// Text between double or single quotes is copied without the quotes; every
// other character is copied as it is.
std::string FormatDateTime(std::string_view pattern, TDateTime value);
