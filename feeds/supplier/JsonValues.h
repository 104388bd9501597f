#pragma once
// How the supplier feed's readers read JSON values.
//
// A reader takes a scalar as its JSON text (TJson::ToString(true, false, 2):
// a string with its quotes, a number as written, true, false, null). A value
// read "as text" is that JSON text with every double quote removed; a value
// read "as JSON text" keeps its quotes, so only a JSON number reads as an
// integer that way. Integers are decimal texts (blanks around them allowed);
// anything else, null included, raises ESupplierConvertError, the conversion
// error that the readers' guards report. Feed times are milliseconds since
// 1970-01-01 00:00 UTC; the session's UtcOffset (whole hours) makes them
// local date-times.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "common/DateTime.h"

class TJson;

// A value that does not convert: not an integer, not a decimal number, not
// a colour, or beyond what the model may hold.
class ESupplierConvertError : public std::runtime_error {
 public:
  explicit ESupplierConvertError(const std::string& message) : std::runtime_error(message) {}
};

namespace aks {

// The value's JSON text as the logs show it (pretty printed, indent 2).
// nullptr reads as null.
std::string JsonText(const TJson* value);
// The JSON text with every double quote removed.
std::string TextOf(const TJson* value);

// The two readings of a member's value: its field text, the JSON text with
// the quotes removed (so the string "12" and the number 12 read alike), and
// its raw text, the JSON text as it stands (only a JSON number reads as a
// number that way).
inline std::string FieldText(const TJson* value) { return TextOf(value); }
inline std::string RawText(const TJson* value) { return JsonText(value); }

// Decimal integer texts; anything else raises ESupplierConvertError
// ("'x' is not a valid integer value").
int32_t ToInt32(std::string_view text);
int64_t ToInt64(std::string_view text);

// An integer read from the value's text (quotes removed) or from its JSON
// text (quotes kept: a JSON string is refused). A whole JSON number and a
// plain string are read without writing their text first; the result and
// the errors are those of the text.
int32_t TextInt32(const TJson* value);
int64_t TextInt64(const TJson* value);
int32_t JsonInt32(const TJson* value);
int64_t JsonInt64(const TJson* value);

// A decimal number in JSON's own form ("." separator, optional exponent),
// whatever the user's locale; anything else raises ESupplierConvertError.
double ToDecimal(std::string_view text);

// An integer within [low, high]; outside it raises ESupplierConvertError as
// an unreadable value does, so that no list of the model is sized from a
// damaged number.
int32_t ToInt32Within(std::string_view text, int32_t low, int32_t high);

// Milliseconds since 1970-01-01 00:00 as a date-time (days since
// 1899-12-30): ms / 86,400,000 + 25,569.
TDateTime msecstodatetime(int64_t ms);
// A feed time as a local date-time: msecstodatetime(ms) + utcOffset / 24.
TDateTime FeedTimeToLocal(int64_t ms, int32_t utcOffset);
// Milliseconds of the local day of a feed time (0 .. 86,399,999).
int64_t FeedTimeOfDay(int64_t ms, int32_t utcOffset);

// The value is "true": a JSON true, or a text that reads "true".
bool IsTrueText(const TJson* value);

}  // namespace aks
