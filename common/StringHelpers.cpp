/*
 * Trims, folds, compares and searches text byte by byte, without any locale. Only ASCII letters
 * change case, so UTF-8 sequences pass through intact, but accented letters match only in the same
 * case. The case-blind tests all end in CompareText. Positions count bytes from 1, and 0 means not
 * found.
 */
#include "common/StringHelpers.h"

namespace {

// Without the unsigned cast, bytes from 128 up could be negative and UTF-8 text would be trimmed
// as blank. Control characters count as blank too.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

char FoldUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
char FoldLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

// The result points into the caller's text and must not outlive it. Text of blanks alone gives an
// empty view.
std::string_view TrimView(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

std::string Trim(std::string_view text) { return std::string(TrimView(text)); }

std::string TrimLeft(std::string_view text) {
  size_t b = 0;
  while (b < text.size() && IsBlank(text[b])) ++b;
  return std::string(text.substr(b));
}

std::string TrimRight(std::string_view text) {
  size_t e = text.size();
  while (e > 0 && IsBlank(text[e - 1])) --e;
  return std::string(text.substr(0, e));
}

std::string UpperCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = FoldUpper(c);
  return out;
}

std::string LowerCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = FoldLower(c);
  return out;
}

// Folding to upper case also sets the order: '_' (95) sorts after every letter. When one text
// begins the other, the shorter comes first.
int CompareText(std::string_view a, std::string_view b) {
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    const auto ca = static_cast<unsigned char>(FoldUpper(a[i]));
    const auto cb = static_cast<unsigned char>(FoldUpper(b[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

bool SameText(std::string_view a, std::string_view b) { return a.size() == b.size() && CompareText(a, b) == 0; }

bool StartsText(std::string_view prefix, std::string_view text) {
  return prefix.size() <= text.size() && SameText(prefix, text.substr(0, prefix.size()));
}

bool ContainsText(std::string_view text, std::string_view part) {
  if (part.empty()) return true;
  if (part.size() > text.size()) return false;
  for (size_t i = 0; i + part.size() <= text.size(); ++i)
    if (SameText(text.substr(i, part.size()), part)) return true;
  return false;
}

size_t Pos(std::string_view sub, std::string_view text) { return PosEx(sub, text, 1); }

size_t PosEx(std::string_view sub, std::string_view text, size_t offset) {
  // An empty sub is never found, unlike in ContainsText, where an empty part always matches.
  if (sub.empty() || offset < 1 || offset > text.size()) return 0;
  // PosEx("a", "banana", 3) searches from index 2, finds index 3 and returns 4.
  const size_t at = text.find(sub, offset - 1);
  return at == std::string_view::npos ? 0 : at + 1;
}

std::string Copy(std::string_view text, int64_t index, int64_t count) {
  // Raising the index does not shorten count: Copy("abcdef", -2, 3) gives "abc".
  if (index < 1) index = 1;
  if (count <= 0 || index > static_cast<int64_t>(text.size())) return {};
  const size_t start = static_cast<size_t>(index - 1);
  const size_t avail = text.size() - start;
  // Comparing with what is left avoids adding index and count, which could overflow for a huge
  // count.
  const size_t n = static_cast<uint64_t>(count) < avail ? static_cast<size_t>(count) : avail;
  return std::string(text.substr(start, n));
}

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}
