#pragma once

// UTF-8 reading and writing shared by the text conversions.

#include <cstddef>
#include <string>
#include <string_view>

constexpr char32_t kReplacementChar = 0xFFFD;

// One character read from UTF-8 text.
struct TUtf8Char {
  char32_t CodePoint;  // U+FFFD when the bytes are ill-formed
  size_t Length;       // bytes read; for ill-formed bytes the longest prefix of a well-formed sequence (at least 1)
  bool Valid;
};

// Reads the character at Text[Index] (Index < Text.size()). Only shortest
// forms of U+0000..U+10FFFF outside the surrogates are well-formed.
TUtf8Char DecodeUtf8Char(std::string_view Text, size_t Index);

// True when the whole text is well-formed UTF-8.
bool IsValidUtf8(std::string_view Text);

// Appends the UTF-8 bytes of CodePoint (any value below 0x200000; a
// surrogate value is written as it is).
void AppendUtf8(std::string& Out, char32_t CodePoint);

// Appends the UTF-8 form of Count UTF-16 code units, UnitAt(k) giving unit k;
// a surrogate that is not part of a pair becomes U+FFFD.
template <class TUnitAt>
void AppendUtf16AsUtf8(std::string& Out, size_t Count, TUnitAt UnitAt) {
  for (size_t k = 0; k < Count; ++k) {
    const char32_t u = static_cast<char32_t>(UnitAt(k));
    if (u >= 0xD800 && u <= 0xDBFF && k + 1 < Count) {
      const char32_t lo = static_cast<char32_t>(UnitAt(k + 1));
      if (lo >= 0xDC00 && lo <= 0xDFFF) {
        AppendUtf8(Out, 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00));
        ++k;
        continue;
      }
    }
    AppendUtf8(Out, u >= 0xD800 && u <= 0xDFFF ? kReplacementChar : u);
  }
}
