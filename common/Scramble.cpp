#include "common/Scramble.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "common/Utf8.h"

namespace {

// Code points of a UTF-8 text; a byte that starts no valid sequence counts
// as the character of its own value.
std::vector<uint32_t> CodePoints(std::string_view s) {
  std::vector<uint32_t> out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    size_t more = 0;
    if (c >= 0xC2 && c <= 0xDF)
      more = 1;
    else if (c >= 0xE0 && c <= 0xEF)
      more = 2;
    else if (c >= 0xF0 && c <= 0xF4)
      more = 3;
    uint32_t cp = more == 0 ? c : (c & (0x3Fu >> more));
    bool ok = i + more < s.size();
    for (size_t k = 1; ok && k <= more; ++k) {
      const unsigned char b = static_cast<unsigned char>(s[i + k]);
      ok = (b & 0xC0) == 0x80;
      cp = (cp << 6) | (b & 0x3F);
    }
    if (!ok) {
      cp = c;
      more = 0;
    }
    out.push_back(cp);
    i += more + 1;
  }
  return out;
}

}  // namespace

std::string_view ScrambleAlphabet() {
  static const char kAlphabet[] = "Kx7mQ2vRb9TzL4wN0cYh6sJ1pF8gD3kV5tHqXnMaE_ZrBuWjG.dSlCeOyPfAiU-o";
  return std::string_view(kAlphabet, sizeof kAlphabet - 1);
}

std::string ScrambleText(std::string_view Text, std::string_view Alphabet) {
  const std::vector<uint32_t> alphabet = CodePoints(Alphabet.empty() ? ScrambleAlphabet() : Alphabet);
  const std::vector<uint32_t> text = CodePoints(Text);
  const int64_t length = static_cast<int64_t>(alphabet.size());
  std::vector<uint32_t> result;
  result.reserve(text.size());
  int64_t shift = length / 2;
  for (uint32_t ch : text) {
    auto it = std::find(alphabet.begin(), alphabet.end(), ch);
    const int64_t p = it == alphabet.end() ? -1 : it - alphabet.begin();
    int64_t q = p - shift;
    if (q < 0) q += length;
    // After a character outside the alphabet (shift -1) the last
    // character of the alphabet would point one past its end: wrap.
    if (q >= length) q -= length;
    result.push_back(alphabet[static_cast<size_t>(q)]);
    shift = p;
  }
  std::string out;
  out.reserve(Text.size());
  for (auto it = result.rbegin(); it != result.rend(); ++it) AppendUtf8(out, static_cast<char32_t>(*it));
  return out;
}
