/*
 * Reads a stored value as whatever kind the caller asks for. Text takes a common route: blanks are
 * trimmed, a leading plus is dropped, and the whole remainder must parse as a number, otherwise it
 * counts as 0. Whole-number reads try an exact integer first and fall back on the real-number
 * parse.
 */
#include "platform/db/DbValue.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>

namespace {

// The unsigned cast keeps UTF-8 text whole: as signed chars, bytes above 127 would be negative and
// get cut as blanks.
std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
  return text;
}

int64_t ClampToInt64(double value) {
  if (std::isnan(value)) return 0;
  // The bound is 2^63, one above the largest int64_t. Casting a double that large is undefined, so
  // 1e19 gives the maximum instead.
  if (value >= 9.2233720368547758e18) return std::numeric_limits<int64_t>::max();
  if (value <= -9.2233720368547758e18) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(value);  // toward zero
}

bool ParseDouble(std::string_view text, double& out) {
  text = TrimBlanks(text);
  if (text.empty()) return false;
  if (text.front() == '+') text.remove_prefix(1);
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

int64_t DbValue::AsInt64() const {
  if (auto* i = IfInteger()) return *i;
  if (auto* d = IfFloat()) return ClampToInt64(*d);
  if (auto* s = IfText()) {
    std::string_view text = TrimBlanks(*s);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    int64_t whole = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), whole);
    if (ec == std::errc() && end == text.data() + text.size()) return whole;
    // "12.9" stops the integer parse at the point and gives 12 here; digits beyond the int64_t
    // range clamp to the limit.
    double real = 0;
    if (ParseDouble(text, real)) return ClampToInt64(real);
  }
  return 0;
}

int32_t DbValue::AsInt32() const { return static_cast<int32_t>(AsInt64()); }

double DbValue::AsFloat() const {
  if (auto* i = IfInteger()) return static_cast<double>(*i);
  if (auto* d = IfFloat()) return *d;
  if (auto* s = IfText()) {
    double real = 0;
    if (ParseDouble(*s, real)) return real;
  }
  return 0.0;
}

bool DbValue::AsBool() const {
  if (auto* s = IfText()) {
    std::string_view text = TrimBlanks(*s);
    // Any other length cannot be "true" and goes by its number, so "0.0" and "yes" are both false.
    if (text.size() == 4) {
      std::string lower;
      for (char c : text) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (lower == "true") return true;
    }
    return AsFloat() != 0.0;
  }
  if (auto* d = IfFloat()) return *d != 0.0;
  return AsInt64() != 0;
}

std::string DbValue::AsString() const {
  if (auto* s = IfText()) return *s;
  if (auto* i = IfInteger()) return std::to_string(*i);
  if (auto* d = IfFloat()) {
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, *d);
    if (ec != std::errc()) return {};
    return std::string(buffer, end);
  }
  return {};
}
