#pragma once
// Text helpers shared by every layer: trimming, ASCII case folding and
// comparison, searching and cutting by position, hexadecimal digits.
// Text positions of Pos/PosEx/Copy count from 1, as the algorithms do.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Removes characters with codes 32 and below (blanks, tabs, CR, LF, other
// controls) from both ends / the start / the end.
std::string Trim(std::string_view text);
std::string_view TrimView(std::string_view text);  // the same, without a copy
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

// The value (0 to 15) of a hexadecimal digit 0-9, A-F or a-f; -1 for any
// other character.
int HexDigitValue(char c);
