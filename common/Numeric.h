#pragma once
// Numeric helpers shared by every layer: rounding, and number texts read
// and written.
//
// Number texts here are read and written without regard to the process
// locale ("." is the decimal separator); code that must follow the user's
// locale says so and passes the separator explicitly.

#include <cstdint>
#include <string>
#include <string_view>

// Nearest whole number, exact halves going to the even neighbour (2.5 -> 2,
// 3.5 -> 4, -2.5 -> -2). NaN gives 0; values beyond the int64 range clamp.
int64_t RoundHalfEven(double value);

// Whole part, cut toward zero (-2.7 -> -2). NaN gives 0; out of range clamps.
int64_t Trunc(double value);

// a - b, held within the int32 range: times read from a damaged file can
// be any 32-bit value, and their difference must not wrap.
inline int32_t ClampedDifference(int32_t a, int32_t b) {
  const int64_t d = static_cast<int64_t>(a) - b;
  return d > INT32_MAX ? INT32_MAX : d < INT32_MIN ? INT32_MIN : static_cast<int32_t>(d);
}

// a - b + c for 64-bit times, held within the int32 range (a gap between
// two cars' times, where a damaged file may hold any value).
inline int32_t ClampedGap(int64_t a, int64_t b, int64_t c = 0) {
  const __int128 d = static_cast<__int128>(a) - b + c;
  return d > INT32_MAX ? INT32_MAX : d < INT32_MIN ? INT32_MIN : static_cast<int32_t>(d);
}

// Decimal integer texts: optional blanks before, an optional sign, digits, and
// optional blanks after. Anything else (empty text, letters, a decimal point,
// a value outside the type) is not a number.
bool TryStrToInt(std::string_view text, int32_t& value);
bool TryStrToInt64(std::string_view text, int64_t& value);
int32_t StrToIntDef(std::string_view text, int32_t def);
int64_t StrToInt64Def(std::string_view text, int64_t def);

// Decimal number texts: optional blanks, sign, digits with at most one
// decimal separator, an optional exponent (1.5E3), optional blanks.
// "inf"/"nan" and hexadecimal forms are not numbers.
bool TryStrToFloat(std::string_view text, double& value, char decimalSeparator = '.');
double StrToFloatDef(std::string_view text, double def, char decimalSeparator = '.');

// Fixed-point text with exactly `decimals` fraction digits (0 gives none),
// independent of the process locale.
std::string FormatFixed(double value, int decimals, char decimalSeparator = '.');
