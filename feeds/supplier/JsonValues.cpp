#include "feeds/supplier/JsonValues.h"

#include "common/Json.h"
#include "common/Numeric.h"

namespace aks {

namespace {

[[noreturn]] void NotInteger(std::string_view text) {
  throw ESupplierConvertError("'" + std::string(text) + "' is not a valid integer value");
}

}  // namespace

std::string JsonText(const TJson* value) {
  if (!value) return "null";
  return value->ToString(true, false, 2);
}

std::string TextOf(const TJson* value) {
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
