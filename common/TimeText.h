#pragma once
// Duration texts.
//
// Durations are shown as [Nd]hh:mm:ss with a chosen number of decimals, and
// time texts from the feeds, the settings and the user are read back. The
// decimal separator of these texts is the user's locale's (read from the C
// library's numeric locale at each call); the hour, minute and second
// separator is always ":". Every routine has a twin that takes the decimal
// separator explicitly. All are stateless and safe to call from any thread.

#include <cstdint>
#include <string>
#include <string_view>

// The decimal separator of the process's numeric locale ('.' when the locale
// gives none or one that is not a single ASCII character).
char LocaleDecimalSeparator();

// A duration in seconds as text. Compact leaves out leading zero units
// (1:23.456, 5.200, 1:02:05); the full form always writes hh:mm:ss
// (00:01:23.456). From 25 hours on a day part leads and brings the full form
// (1d01:00:00). Values are rounded to the decimals first (halves to even) and
// values above 365 days lose whole multiples of 365 days. A negative value
// keeps its "-" even when it rounds to zero (-0.000).
// Decimals below 0 count as 0 and above 9 as 9.
std::string FormatSeconds(double seconds, bool compact, int decimals);
std::string FormatSeconds(double seconds, bool compact, int decimals, char decimalSeparator);

// [[h:]m:]s[.fff] as milliseconds ("1:23.456" -> 83456, "1'23.4" -> 83400).
// A "-" anywhere makes the result negative; blanks are ignored; digits past
// the third decimal are dropped. Unreadable text, and a time outside the
// int32 millisecond range, give 0.
int32_t TimeTextToMs(std::string_view text);
int32_t TimeTextToMs(std::string_view text, char decimalSeparator);
// The same reading, telling unreadable text (false, ms untouched) from a
// time of 0.
bool TryTimeTextToMs(std::string_view text, char decimalSeparator, int32_t& ms);

// Seconds from the colon form ([[h:]m:]s.fff) or from unit letters
// ("1H30M15.5S", "1.5H", "2M30"). "N/A", empty text, text containing "<" and
// every unreadable text give 0. Only the colon form can be negative.
double TimeTextToSeconds(std::string_view text);
double TimeTextToSeconds(std::string_view text, char decimalSeparator);

// The time of a text in the shortest canonical form: h:mm:ss.fff, m:ss.fff
// or s.fff, always with three decimals ("00:00:05.100" -> "5.100").
// A negative time is written as "-" and the form of its absolute value.
std::string NormalizeTimeText(std::string_view text);
std::string NormalizeTimeText(std::string_view text, char decimalSeparator);

// The text padded to `width` characters with repetitions of `fill` on the
// left / right, then cut to its first `width` characters (so "123" padded to
// width 2 gives "12"). Characters are UTF-8 code points.
std::string PadLeft(std::string_view text, int width, std::string_view fill);
std::string PadRight(std::string_view text, int width, std::string_view fill);

// The part of a number text before the locale's decimal separator; the whole
// text when that part is empty.
std::string IntegerPartText(std::string_view text);
std::string IntegerPartText(std::string_view text, char decimalSeparator);
