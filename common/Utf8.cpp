/*
 * Decodes, checks and encodes UTF-8 one code point at a time, keeping no state between calls. The
 * validator walks a text by the lengths the decoder reports and stops at the first malformed
 * sequence. The encoder does the decoder's bit packing in reverse and leaves the range of its
 * input to the caller.
 */
#include "common/Utf8.h"

// Index must be below Text.size(): the lead byte is read without a check.
TUtf8Char DecodeUtf8Char(std::string_view Text, size_t Index) {
  const auto c = static_cast<unsigned char>(Text[Index]);
  if (c < 0x80) return {c, 1, true};
  // The allowed range of the second byte excludes overlong forms, surrogates
  // and values past U+10FFFF; later bytes are plain continuation bytes.
  size_t need;
  char32_t cp;
  unsigned char lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    need = 1, cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    need = 2, cp = c & 0x0F;
    if (c == 0xE0)
      lo = 0xA0;
    else if (c == 0xED)
      hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    need = 3, cp = c & 0x07;
    if (c == 0xF0)
      lo = 0x90;
    else if (c == 0xF4)
      hi = 0x8F;
  } else {
    return {kReplacementChar, 1, false};
  }
  for (size_t k = 1; k <= need; ++k) {
    // On failure k counts the lead and the continuation bytes accepted so far, so the offending
    // byte is left for the next call: E2 82 41 gives length 2 and leaves 41.
    if (Index + k >= Text.size()) return {kReplacementChar, k, false};
    const auto b = static_cast<unsigned char>(Text[Index + k]);
    if (b < lo || b > hi) return {kReplacementChar, k, false};
    cp = (cp << 6) | (b & 0x3F);
    // Only the second byte has a narrowed range, so the full one is restored here.
    lo = 0x80, hi = 0xBF;
  }
  return {cp, need + 1, true};
}

bool IsValidUtf8(std::string_view Text) {
  size_t i = 0;
  while (i < Text.size()) {
    if (static_cast<unsigned char>(Text[i]) < 0x80) {
      ++i;
      continue;
    }
    const TUtf8Char ch = DecodeUtf8Char(Text, i);
    if (!ch.Valid) return false;
    i += ch.Length;
  }
  return true;
}

// The lead byte carries the top bits, each later byte six more: U+20AC becomes E2 82 AC.
void AppendUtf8(std::string& Out, char32_t CodePoint) {
  const char32_t cp = CodePoint;
  if (cp < 0x80) {
    Out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    Out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    Out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    Out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    Out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    Out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    Out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    Out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    Out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    Out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}
