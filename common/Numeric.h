#pragma once
// Small numeric and text helpers shared by every layer.
//
// Number texts here are read and written without regard to the process
// locale ("." is the decimal separator); code that must follow the user's
// locale says so and passes the separator explicitly.
// Text positions of Pos/PosEx/Copy count from 1, as the algorithms do.

#include <cstdint>
#include <string>
#include <string_view>

// Nearest whole number, exact halves going to the even neighbour (2.5 -> 2,
// 3.5 -> 4, -2.5 -> -2). NaN gives 0; values beyond the int64 range clamp.
int64_t RoundHalfEven(double value);

// Whole part, cut toward zero (-2.7 -> -2). NaN gives 0; out of range clamps.
int64_t Trunc(double value);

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

// Removes characters with codes 32 and below (blanks, tabs, CR, LF, other
// controls) from both ends / the start / the end.
std::string Trim(std::string_view text);
std::string TrimLeft(std::string_view text);
std::string TrimRight(std::string_view text);

// ASCII case folding; bytes outside A-Z / a-z are kept as they are.
std::string UpperCase(std::string_view text);
std::string LowerCase(std::string_view text);
bool SameText(std::string_view a, std::string_view b);
// Three-way compare without regard to ASCII case: <0, 0, >0.
int CompareText(std::string_view a, std::string_view b);

bool StartsText(std::string_view prefix, std::string_view text);  // ASCII case-insensitive
bool ContainsText(std::string_view text, std::string_view part);  // ASCII case-insensitive

// 1-based position of the first occurrence of `sub` in `text`, 0 when absent
// (an empty `sub` is never found).
size_t Pos(std::string_view sub, std::string_view text);
// Same, starting the search at 1-based position `offset`; 0 when absent or
// when offset is outside 1..length.
size_t PosEx(std::string_view sub, std::string_view text, size_t offset);
// `count` characters from 1-based position `index`; an index below 1 counts
// as 1, and the count is cut at the end of the text.
std::string Copy(std::string_view text, int64_t index, int64_t count);
