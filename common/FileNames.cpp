/*
 * Turns arbitrary text into names that are legal for files or identifiers, and reads UTF-16 text
 * files into UTF-8 lines. The name functions are independent of one another: they build a new
 * string character by character and substitute what is not allowed, so they cannot fail on bad
 * text. The file reader works in stages: raw bytes, then 16-bit units in host order, then UTF-8,
 * then lines. The caller's list is replaced in the last stage.
 */
#include "common/FileNames.h"
#include "common/Utf8.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>

#include "common/StringHelpers.h"

namespace {

bool IsFileNameForbidden(unsigned char c) {
  switch (c) {
    case '"':
    case '*':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '\\':
    case '|':
      return true;
    default:
      return c < 32;
  }
}

// Length of the UTF-8 sequence that starts with byte b (1 for stray bytes).
size_t Utf8SequenceLength(unsigned char b) {
  // Bytes 0xF8 and up match no lead-byte pattern; they fall through the next test to 1.
  if (b >= 0xF0 && b < 0xF8) return 4;
  if (b >= 0xE0) return b < 0xF0 ? 3 : 1;
  if (b >= 0xC0) return 2;
  return 1;
}

}  // namespace

std::string CleanFileName(std::string_view text) {
  // Trimming comes first, so control characters at the ends vanish instead of becoming "_".
  std::string out = Trim(text);
  for (char& c : out)
    if (IsFileNameForbidden(static_cast<unsigned char>(c))) c = '_';
  return out;
}

std::string SafeFileName(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    switch (c) {
      case '/':
        c = '_';
        break;
      case '\\':
      case ':':
      case '*':
      case '?':
      case '"':
      case '<':
      case '>':
      case '|':
      case ' ':
        c = '-';
        break;
      default:
        break;
    }
  }
  return out;
}

bool IsValidIdentChar(int position, char32_t c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_') return true;
  return position > 1 && c >= '0' && c <= '9';
}

std::string MakeValidIdentifier(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  int position = 0;
  for (size_t i = 0; i < text.size();) {
    ++position;
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      out.push_back(IsValidIdentChar(position, b) ? static_cast<char>(b) : '_');
      ++i;
    } else {
      // Every non-ASCII character is invalid; it becomes one "_".
      out.push_back('_');
      // Advance over the lead byte and the continuation bytes really present. A sequence cut short
      // stops at the first other byte, which then gets its own position.
      size_t len = Utf8SequenceLength(b);
      size_t k = 1;
      while (k < len && i + k < text.size() && (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80) ++k;
      i += k;
    }
  }
  return out;
}

bool LoadUnicodeTextFile(const std::string& fileName, std::vector<std::string>& lines, std::string* error) {
  std::ifstream in(fileName, std::ios::binary);
  if (!in) {
    if (error) *error = "Cannot open file \"" + fileName + "\"";
    return false;
  }
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    if (error) *error = "Cannot read file \"" + fileName + "\"";
    return false;
  }
  // A trailing odd byte forms a unit with a zero high byte.
  if (bytes.size() % 2 != 0) bytes.push_back('\0');
  std::vector<char16_t> units;
  units.reserve(bytes.size() / 2);
  for (size_t i = 0; i + 1 < bytes.size(); i += 2)
    units.push_back(
        static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8)));
  size_t start = 0;
  if (!units.empty() && units[0] == 0xFEFF) {
    start = 1;
  } else if (!units.empty() && units[0] == 0xFFFE) {
    // The mark read as 0xFFFE shows big-endian data, so the bytes of each unit are swapped.
    // Swapping may stop at a zero unit because decoding stops there too.
    for (char16_t& u : units) {
      if (u == 0) break;
      u = static_cast<char16_t>((u >> 8) | (u << 8));
    }
    start = 1;
  }

  std::string text;
  text.reserve(units.size());
  for (size_t i = start; i < units.size(); ++i) {
    const char16_t u = units[i];
    if (u == 0) break;
    // Surrogate pair: 0xD83D 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra step
    // of i skips the low half.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      AppendUtf8(text, 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (units[i + 1] - 0xDC00));
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      AppendUtf8(text, 0xFFFD);  // a lone surrogate
    } else {
      AppendUtf8(text, u);
    }
  }

  // Split as a string list does: a final line break ends the last line
  // rather than starting an empty one.
  std::vector<std::string> result;
  // Start of the line being collected. "a\r\n\r\nb\n" gives "a", "" and "b"; an empty text gives
  // no lines.
  size_t begin = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      result.emplace_back(text, begin, i - begin);
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      begin = i + 1;
    }
  }
  if (begin < text.size()) result.emplace_back(text, begin, text.size() - begin);
  lines = std::move(result);
  return true;
}
