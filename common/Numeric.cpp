/*
 * Turns texts into integers and doubles, doubles into fixed-point text, and rounds doubles to
 * 64-bit integers. The integer readers share ParseInteger, which gets the range of the target
 * type, and the Def variants wrap the Try functions. A failed Try function leaves the caller's
 * value untouched.
 */
#include "common/Numeric.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>

#include "common/StringHelpers.h"

namespace {

constexpr double kInt64Limit = 9223372036854775808.0;  // 2^63

// Reads an optionally signed decimal integer that must fill the whole
// (already trimmed) text, within [lo, hi].
bool ParseInteger(std::string_view text, int64_t lo, int64_t hi, int64_t& out) {
  std::string_view s = TrimView(text);
  if (s.empty()) return false;
  bool negative = false;
  size_t i = 0;
  if (s[0] == '+' || s[0] == '-') {
    negative = s[0] == '-';
    i = 1;
  }
  if (i >= s.size()) return false;
  // Accumulate as a negative number so that the minimum value fits.
  int64_t acc = 0;
  // The bound on the negated value: for int32 it is -2147483648 after a minus sign and -2147483647
  // otherwise.
  const int64_t limit = negative ? lo : -hi;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (c < '0' || c > '9') return false;
    const int digit = c - '0';
    // Tested before the multiplication so that acc cannot overflow. With limit -2147483648 and acc
    // -214748364, the digit 8 passes (-2147483640 / 10 = -214748364) but 9 is refused (-2147483639
    // / 10 = -214748363).
    if (acc < (limit + digit) / 10) return false;
    acc = acc * 10 - digit;
    if (acc < limit) return false;
  }
  out = negative ? acc : -acc;
  return true;
}

}  // namespace

int64_t RoundHalfEven(double value) {
  if (std::isnan(value)) return 0;
  // 2^63 itself does not fit in int64_t, and casting it would be undefined, so it clamps here;
  // -2^63 does fit and passes the next test.
  if (!(value < kInt64Limit)) return std::numeric_limits<int64_t>::max();
  if (value < -kInt64Limit) return std::numeric_limits<int64_t>::min();
  const double whole = std::floor(value);
  const double fraction = value - whole;  // exact for doubles
  int64_t result = static_cast<int64_t>(whole);
  // Floor goes downward for negatives too: -2.5 gives whole -3 and fraction 0.5, and since -3 is
  // odd the result becomes -2. For 2.5 the whole part 2 is even and stays.
  if (fraction > 0.5 || (fraction == 0.5 && (result & 1) != 0)) {
    if (result < std::numeric_limits<int64_t>::max()) ++result;
  }
  return result;
}

int64_t Trunc(double value) {
  if (std::isnan(value)) return 0;
  if (!(value < kInt64Limit)) return std::numeric_limits<int64_t>::max();
  if (value < -kInt64Limit) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(std::trunc(value));
}

bool TryStrToInt(std::string_view text, int32_t& value) {
  int64_t v = 0;
  if (!ParseInteger(text, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), v)) return false;
  value = static_cast<int32_t>(v);
  return true;
}

bool TryStrToInt64(std::string_view text, int64_t& value) {
  return ParseInteger(text, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max(), value);
}

int32_t StrToIntDef(std::string_view text, int32_t def) {
  int32_t v = 0;
  return TryStrToInt(text, v) ? v : def;
}

int64_t StrToInt64Def(std::string_view text, int64_t def) {
  int64_t v = 0;
  return TryStrToInt64(text, v) ? v : def;
}

bool TryStrToFloat(std::string_view text, double& value, char decimalSeparator) {
  std::string_view s = TrimView(text);
  if (s.empty()) return false;
  // Validate the shape ourselves (std::from_chars also takes "inf", "nan"
  // and refuses a leading '+'), then let from_chars do the exact conversion.
  std::string buf;
  // With ',' as separator, "+1,5E3" is rebuilt as "1.5e3" and read as 1500.
  buf.reserve(s.size());
  size_t i = 0;
  if (s[0] == '+' || s[0] == '-') {
    if (s[0] == '-') buf.push_back('-');
    i = 1;
  }
  size_t mantissaDigits = 0;
  bool seenSeparator = false;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (c >= '0' && c <= '9') {
      buf.push_back(c);
      ++mantissaDigits;
    } else if (c == decimalSeparator && !seenSeparator) {
      buf.push_back('.');
      seenSeparator = true;
    } else {
      break;
    }
  }
  // Refuses a lone sign or separator, while ".5" and "5." pass.
  if (mantissaDigits == 0) return false;
  if (i < s.size()) {
    if (s[i] != 'e' && s[i] != 'E') return false;
    buf.push_back('e');
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) buf.push_back(s[i++]);
    size_t expDigits = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i, ++expDigits) buf.push_back(s[i]);
    if (expDigits == 0 || i != s.size()) return false;
  }
  double v = 0;
  const auto [ptr, ec] = std::from_chars(buf.data(), buf.data() + buf.size(), v);
  // A number too large for a double, such as "1e999", is reported through ec and refused.
  if (ec != std::errc() || ptr != buf.data() + buf.size()) return false;
  value = v;
  return true;
}

double StrToFloatDef(std::string_view text, double def, char decimalSeparator) {
  double v = 0;
  return TryStrToFloat(text, v, decimalSeparator) ? v : def;
}

std::string FormatFixed(double value, int decimals, char decimalSeparator) {
  if (decimals < 0) decimals = 0;
  // Keeps the text within the buffer: a sign, at most 309 whole digits, the point and 30 decimals
  // make 341 characters.
  if (decimals > 30) decimals = 30;
  std::array<char, 400> buf{};
  const auto [ptr, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::fixed, decimals);
  if (ec != std::errc()) return "0";
  std::string out(buf.data(), ptr);
  // A value that rounds to zero is shown without a sign ("0.00", not "-0.00").
  if (!out.empty() && out[0] == '-' && out.find_first_not_of("-0.") == std::string::npos) out.erase(0, 1);
  // Done last, because the test for a signed zero above looks for '.'.
  if (decimalSeparator != '.') {
    const size_t dot = out.find('.');
    if (dot != std::string::npos) out[dot] = decimalSeparator;
  }
  return out;
}
