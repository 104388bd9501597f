#include "common/Urls.h"

#include <algorithm>

#include "common/StringHelpers.h"
#include "common/Utf8.h"

namespace {

// Offset just after the last character of Text that is one of Delimiters,
// or npos when there is none.
size_t AfterLastDelimiter(std::string_view Text, std::string_view Delimiters) {
  size_t p = Text.find_last_of(Delimiters);
  return p == std::string_view::npos ? p : p + 1;
}

}  // namespace

std::string DecodeUrl(std::string_view Text) {
  std::string out;
  out.reserve(Text.size());
  for (size_t i = 0; i < Text.size(); ++i) {
    const char c = Text[i];
    if (c == '%') {
      int hi = i + 1 < Text.size() ? HexDigitValue(Text[i + 1]) : -1;
      int lo = i + 2 < Text.size() ? HexDigitValue(Text[i + 2]) : -1;
      if (hi < 0 || lo < 0)
        throw EUrlDecodeError("Invalid escape \"" + std::string(Text.substr(i, 3)) + "\" in address at position " +
                              std::to_string(i + 1));
      AppendUtf8(out, static_cast<char32_t>(hi * 16 + lo));
      i += 2;
    } else if (c == '+') {
      out += ' ';
    } else {
      out += c;
    }
  }
  return out;
}

std::string UrlPath(std::string_view Address, std::string_view Delimiters) {
  std::string decoded = DecodeUrl(Address);
  size_t cut = AfterLastDelimiter(decoded, Delimiters);
  return cut == std::string::npos ? std::string() : decoded.substr(0, cut);
}

std::string UrlFileName(std::string_view Address, std::string_view Delimiters) {
  // Decode first, then cut: an escaped "/" or "\" ("%2F", "%5C") must not
  // carry folder parts into the name.
  std::string decoded = DecodeUrl(Address);
  std::string delimiters(Delimiters);
  delimiters += "/\\";
  size_t cut = AfterLastDelimiter(decoded, delimiters);
  std::string name = cut == std::string::npos ? decoded : decoded.substr(cut);
  // A "%00" would end the name early when it reaches the file system.
  name.erase(std::remove(name.begin(), name.end(), '\0'), name.end());
  if (name == "." || name == "..") return std::string();
  return name;
}
