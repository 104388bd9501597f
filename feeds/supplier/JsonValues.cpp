#include "feeds/supplier/JsonValues.h"

#include <cmath>
#include <cstdint>

#include "common/Json.h"
#include "common/Numeric.h"

namespace aks {

namespace {

[[noreturn]] void NotInteger(std::string_view text) {
  throw ESupplierConvertError("'" + std::string(text) + "' is not a valid integer value");
}

// The text of a string that its JSON text writes as it is (no quote,
// backslash or control character to escape), or nullptr.
const std::string* PlainString(const TJson* value) {
  if (!value || !value->IsString()) return nullptr;
  const std::string& text = static_cast<const TJsonString*>(value)->Value();
  for (char c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == '"' || c == '\\') return nullptr;
  return &text;
}

// A JSON number whose text is a plain integer: a whole value below 1e15 in
// magnitude, which the JSON writer writes as its digits. Larger ones it
// writes with an exponent, and fractions with a point: neither reads as an
// integer, and they are left to the text.
bool WholeNumber(const TJson* value, int64_t& out) {
  if (!value || !value->IsNumber()) return false;
  const double v = static_cast<const TJsonNumber*>(value)->Value();
  if (!(v > -1e15 && v < 1e15) || std::trunc(v) != v) return false;
  out = static_cast<int64_t>(v);
  return true;
}

int32_t Int32Of(int64_t v, const TJson* value) {
  if (v < INT32_MIN || v > INT32_MAX) return ToInt32(JsonText(value));  // refused with the text
  return static_cast<int32_t>(v);
}

}  // namespace

std::string JsonText(const TJson* value) {
  if (!value) return "null";
  if (value->IsObject() || value->IsArray()) return value->ToString(true, false, 2);
  int64_t whole = 0;
  if (WholeNumber(value, whole)) return std::to_string(whole);
  // A scalar's indented text is its compact one.
  std::string text;
  value->WriteCompact(text);
  return text;
}

int32_t TextInt32(const TJson* value) {
  int64_t v = 0;
  if (WholeNumber(value, v)) return Int32Of(v, value);
  if (const std::string* text = PlainString(value)) return ToInt32(*text);
  return ToInt32(TextOf(value));
}

int64_t TextInt64(const TJson* value) {
  int64_t v = 0;
  if (WholeNumber(value, v)) return v;
  if (const std::string* text = PlainString(value)) return ToInt64(*text);
  return ToInt64(TextOf(value));
}

int32_t JsonInt32(const TJson* value) {
  int64_t v = 0;
  if (WholeNumber(value, v)) return Int32Of(v, value);
  return ToInt32(JsonText(value));
}

int64_t JsonInt64(const TJson* value) {
  int64_t v = 0;
  if (WholeNumber(value, v)) return v;
  return ToInt64(JsonText(value));
}

std::string TextOf(const TJson* value) {
  if (const std::string* text = PlainString(value)) return *text;
  // A string's own text is its JSON text without the quotes; escapes inside
  // it stay as the JSON text writes them, as the readers always took it.
  std::string text = JsonText(value);
  std::string out;
  out.reserve(text.size());
  for (char c : text)
    if (c != '"') out += c;
  return out;
}

int32_t ToInt32(std::string_view text) {
  int32_t value = 0;
  if (!TryStrToInt(text, value)) NotInteger(text);
  return value;
}

int64_t ToInt64(std::string_view text) {
  int64_t value = 0;
  if (!TryStrToInt64(text, value)) NotInteger(text);
  return value;
}

double ToDecimal(std::string_view text) {
  double value = 0;
  if (!TryStrToFloat(text, value, '.')) {
    throw ESupplierConvertError("'" + std::string(text) + "' is not a valid floating point value");
  }
  return value;
}

int32_t ToInt32Within(std::string_view text, int32_t low, int32_t high) {
  const int32_t value = ToInt32(text);
  if (value < low || value > high) {
    throw ESupplierConvertError("'" + std::string(text) + "' is not a valid value (" + std::to_string(low) + " to " +
                                std::to_string(high) + ")");
  }
  return value;
}

TDateTime msecstodatetime(int64_t ms) { return static_cast<double>(ms) / 86400000.0 + 25569.0; }

TDateTime FeedTimeToLocal(int64_t ms, int32_t utcOffset) { return msecstodatetime(ms) + utcOffset / 24.0; }

int64_t FeedTimeOfDay(int64_t ms, int32_t utcOffset) {
  // Whole milliseconds, so a time of day never comes out one short from the
  // rounding of a date-time; the offset is added apart so ms near the ends
  // of int64 cannot overflow.
  int64_t day = ms % kMsPerDay;
  if (day < 0) day += kMsPerDay;
  int64_t local = (day + (static_cast<int64_t>(utcOffset) % 24) * 3600000) % kMsPerDay;
  if (local < 0) local += kMsPerDay;
  return local;
}

bool IsTrueText(const TJson* value) { return TextOf(value) == "true"; }

}  // namespace aks
