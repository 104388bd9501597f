/*
 * Builds, edits, parses and writes JSON value trees. Arrays and objects own their children through
 * TJsonPtr, while null, false and true are shared static objects that the releaser leaves alone.
 * Values passed in as TJson pointers are cloned, and pointers handed out stay owned by the tree.
 * The parse entry points first turn their input into well-formed UTF-8 and then call Parse, which
 * descends recursively over FText from FPosition and collects strings in FStringBuilder. Writing
 * appends recursively to one string. Errors are raised as EJsonError.
 */
#include "common/Json.h"
#include "common/Utf8.h"

#include "common/Cp1252.h"
#include "common/DateTime.h"
#include "common/MemoryStream.h"
#include "common/StringHelpers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

// ---------------------------------------------------------------------------
// Shared literals and release

void TJsonReleaser::operator()(TJson* Value) const {
  // Literals are static objects and must not be deleted. This test lets a TJsonPtr hold a shared
  // literal or an owned value without the holder knowing which.
  if (Value != nullptr && !Value->IsLiteral()) delete Value;
}

// The function-local static is created on first use and keeps one address for the life of the
// program. The address of the false and true instances serves as their identity in the kind tests
// below.
TJson* JsonNull() {
  static TJsonNull instance;
  return &instance;
}

TJson* JsonFalse() {
  static TJsonFalse instance;
  return &instance;
}

TJson* JsonTrue() {
  static TJsonTrue instance;
  return &instance;
}

namespace {

// Wraps a literal as an ordinary owner. This is harmless because the releaser skips literals, so
// any number of such pointers may refer to the same instance.
TJsonPtr Shared(TJson* Literal) { return TJsonPtr(Literal); }

// The tree keeps a deep copy, so the caller still owns the value it passed. A null pointer is
// stored as JSON null, which keeps empty pointers out of the containers.
TJsonPtr CopyOrNull(const TJson* Value) { return Value ? Value->Clone() : Shared(JsonNull()); }

[[noreturn]] void Raise(const std::string& Message) { throw EJsonError(Message); }

[[noreturn]] void RaiseIndex(int32_t Index) { Raise("Incorrect index " + std::to_string(Index)); }

const char* const kArrayRequired = "JSON array required";
const char* const kObjectRequired = "JSON object required";

// Kind tests shared by the indexed and the named readers.
TJson* ExpectNull(TJson* V) {
  if (!V->IsNull()) Raise("Value 'null' expected");
  return V;
}
// Compared by address with the shared instance. Cloning a literal hands back the same object, so a
// copied tree still passes this test.
TJson* ExpectFalse(TJson* V) {
  if (V != JsonFalse()) Raise("Value 'false' expected");
  return V;
}
TJson* ExpectTrue(TJson* V) {
  if (V != JsonTrue()) Raise("Value 'true' expected");
  return V;
}
TJsonObject* ExpectObject(TJson* V) {
  if (!V->IsObject()) Raise("JSON object expected");
  return static_cast<TJsonObject*>(V);
}
TJsonString* ExpectString(TJson* V) {
  if (!V->IsString()) Raise("JSON string expected");
  return static_cast<TJsonString*>(V);
}
TJsonArray* ExpectArray(TJson* V) {
  if (!V->IsArray()) Raise("JSON array expected");
  return static_cast<TJsonArray*>(V);
}
TJsonNumber* ExpectNumber(TJson* V) {
  if (!V->IsNumber()) Raise("JSON number expected");
  return static_cast<TJsonNumber*>(V);
}
// Accepts just the two shared literals. A number such as 0 or 1, a string, or JSON null raises
// instead of being converted.
bool ExpectBoolean(TJson* V) {
  if (V == JsonFalse()) return false;
  if (V == JsonTrue()) return true;
  Raise("Value 'false' or 'true' expected");
}

// ---------------------------------------------------------------------------
// Date-time texts

double CombineDateTime(TDateTime date, TDateTime time) {
  // Before the epoch the fraction still counts forward from midnight.
  return date < 0 ? date - time : date + time;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The characters are not tested here: the caller must have checked that n digits exist from `at`
// on. "0530" with at 2 and n 2 gives 30.
int32_t Digits(std::string_view t, size_t at, size_t n) {
  int32_t v = 0;
  for (size_t i = 0; i < n; ++i) v = v * 10 + (t[at + i] - '0');
  return v;
}

// The width is a minimum: 7 with width 3 gives "007", while a longer number is written whole.
// Values are expected to be non-negative, since a minus sign would count towards the width and
// follow the zeros.
void AppendPadded(std::string& out, int64_t v, int width) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  for (int pad = width - static_cast<int>(r.ptr - buf); pad > 0; --pad) out += '0';
  out.append(buf, r.ptr);
}

}  // namespace

// Accepts "YYYY-MM-DD", a blank or T, "HH:MM:SS", an optional fraction and a required zone. Value
// is the date and time as written, not shifted to UTC; Offset is the zone in minutes. Both outputs
// are assigned only after every check has passed.
bool TryParseIsoDateTime(std::string_view t, double& Value, int32_t& Offset) {
  // 19 characters of date and time plus at least one for the zone. This also makes the fixed
  // indexes below valid.
  if (t.size() < 20) return false;
  static const size_t digitAt[] = {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18};
  // All digit positions are tested before any conversion, because Digits does not check what it
  // reads.
  for (size_t i : digitAt)
    if (!IsDigit(t[i])) return false;
  if (t[4] != '-' || t[7] != '-' || t[13] != ':' || t[16] != ':') return false;
  if (t[10] != ' ' && t[10] != 'T' && t[10] != 't') return false;
  int32_t year = Digits(t, 0, 4), month = Digits(t, 5, 2), day = Digits(t, 8, 2);
  int32_t hour = Digits(t, 11, 2), minute = Digits(t, 14, 2), second = Digits(t, 17, 2);
  int32_t ms = 0;
  size_t p = 19;
  if (t[p] == '.') {
    ++p;
    if (p >= t.size() || !IsDigit(t[p])) return false;
    // Weights of the first three fraction digits; later ones are read but dropped, not rounded.
    // ".5" gives 500 ms and ".12399" gives 123 ms.
    static const int32_t weight[3] = {100, 10, 1};
    for (int i = 0; p < t.size() && IsDigit(t[p]); ++p, ++i)
      if (i < 3) ms += (t[p] - '0') * weight[i];
  }
  if (hour > 23)  // the date-time helpers take 24:00 as the end of a day; a text does not
    return false;
  // What is left must be exactly a zone: one letter Z, or six characters such as "+02:00". A text
  // without a zone fails here, as does one with trailing blanks.
  std::string_view rest = t.substr(p);
  int32_t offset = 0;
  if (rest.size() == 1) {
    if (rest[0] != 'Z' && rest[0] != 'z') return false;
  } else if (rest.size() == 6) {
    if ((rest[0] != '+' && rest[0] != '-') || !IsDigit(rest[1]) || !IsDigit(rest[2]) || rest[3] != ':' ||
        !IsDigit(rest[4]) || !IsDigit(rest[5]))
      return false;
    int32_t oh = Digits(rest, 1, 2), om = Digits(rest, 4, 2);
    if (oh > 23 || om > 59) return false;
    // Minutes with the sign applied to the whole: "-05:30" gives 5 * 60 + 30 = 330, then -330.
    offset = oh * 60 + om;
    if (rest[0] == '-') offset = -offset;
  } else {
    return false;
  }
  TDateTime date = 0, time = 0;
  // The field ranges not tested above, such as month 13 or 30 February, are rejected by the
  // encoders.
  if (!TryEncodeDate(year, month, day, date) || !TryEncodeTime(hour, minute, second, ms, time)) return false;
  // For 1899-12-29T06:00:00Z the date is -1 and the time 0.25. A plain sum would give -0.75, so
  // the helper subtracts and yields -1.25.
  Value = CombineDateTime(date, time);
  Offset = offset;
  return true;
}

// Writes Value as it stands and adds Offset as a label without shifting the time, the mirror of
// TryParseIsoDateTime. The milliseconds appear only when they are not zero, and a zero offset is
// written as "+00:00", not "Z".
std::string FormatIsoDateTime(double Value, int32_t Offset) {
  int y, mo, d, h, mi, sec, ms;
  DecodeDateTime(Value, y, mo, d, h, mi, sec, ms);
  std::string out;
  out.reserve(29);
  AppendPadded(out, y, 4);
  out += '-';
  AppendPadded(out, mo, 2);
  out += '-';
  AppendPadded(out, d, 2);
  out += 'T';
  AppendPadded(out, h, 2);
  out += ':';
  AppendPadded(out, mi, 2);
  out += ':';
  AppendPadded(out, sec, 2);
  if (ms != 0) {
    out += '.';
    AppendPadded(out, ms, 3);
  }
  // Widened before negation, because the lowest 32-bit value has no positive counterpart. -330
  // gives magnitude 330 and so "-05:30"; hours wrap at 24.
  int64_t magnitude = Offset < 0 ? -static_cast<int64_t>(Offset) : Offset;
  out += Offset < 0 ? '-' : '+';
  AppendPadded(out, magnitude / 60 % 24, 2);
  out += ':';
  AppendPadded(out, magnitude % 60, 2);
  return out;
}

// ---------------------------------------------------------------------------
// Number and string forms of the writer

std::string FormatJsonNumber(double Value) {
  if (std::isnan(Value)) return "NAN";
  if (std::isinf(Value)) return Value < 0 ? "-INF" : "INF";
  // Negative zero also compares equal to 0, so it is written without its sign. The digit code
  // below therefore deals with nonzero values.
  if (Value == 0) return "0";
  // Round to 15 significant digits. The shortest form that reads back as
  // the same double is that rounding whenever it has at most 15 digits
  // (a normal double is closer to it than half a unit of the 15th digit;
  // subnormals have fewer bits and are always rounded explicitly);
  // otherwise round explicitly: d.dddddddddddddde[+-]x
  char buf[48];
  // The sign is left out here and put back when the text is assembled, so the digit always stands
  // at index 0 and the point, if there is one, at index 1.
  auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(Value), std::chars_format::scientific);
  std::string_view sci(buf, static_cast<size_t>(r.ptr - buf));
  size_t e = sci.find('e');
  // With 15 digits, "d." and 14 more put the 'e' at index 16. The sum 0.1 + 0.2 has the shortest
  // form 3.0000000000000004e-01 with 'e' at 18, so it is rounded again and ends up as "0.3".
  if (e > 16 || !std::isnormal(Value)) {  // more than 15 digits: "d." and 15 or more after the point
    r = std::to_chars(buf, buf + sizeof buf, std::fabs(Value), std::chars_format::scientific, 14);
    sci = std::string_view(buf, static_cast<size_t>(r.ptr - buf));
    e = sci.find('e');
  }
  char digitBuf[24];
  size_t digitCount = 0;
  digitBuf[digitCount++] = sci[0];
  // Index 1 is the point. For a one-digit form such as "5e+00" the 'e' is at index 1 and this loop
  // does not run.
  for (size_t i = 2; i < e; ++i) digitBuf[digitCount++] = sci[i];
  while (digitCount > 1 && digitBuf[digitCount - 1] == '0') --digitCount;
  std::string_view digits(digitBuf, digitCount);
  int exponent = 0;
  std::string_view exp = sci.substr(e + 1);
  // from_chars does not accept a leading plus sign, though to_chars writes one for exponents from
  // zero up.
  if (!exp.empty() && exp[0] == '+') exp.remove_prefix(1);
  std::from_chars(exp.data(), exp.data() + exp.size(), exponent);

  std::string out;
  if (Value < 0) out += '-';
  const int n = static_cast<int>(digits.size());
  // Exponents -4 to 14 use plain notation. 0.00012 has digits "12" and exponent -4: "0." plus
  // three zeros plus "12". 1500 has "15" and 3, so two zeros follow. 12.5 has "125" and 1, so the
  // point goes after two digits.
  if (exponent >= -4 && exponent < 15) {
    if (exponent < 0) {
      out += "0.";
      out.append(static_cast<size_t>(-exponent - 1), '0');
      out += digits;
    } else if (n <= exponent + 1) {
      out += digits;
      out.append(static_cast<size_t>(exponent + 1 - n), '0');
    } else {
      out.append(digits.substr(0, static_cast<size_t>(exponent + 1)));
      out += '.';
      out.append(digits.substr(static_cast<size_t>(exponent + 1)));
    }
  } else {
    // Outside that range the form is one digit, an optional fraction and the exponent without a
    // plus sign or padding: 1e15 gives "1E15" and 1.5e-7 gives "1.5E-7".
    out += digits[0];
    if (n > 1) {
      out += '.';
      out.append(digits.substr(1));
    }
    out += 'E';
    out += std::to_string(exponent);
  }
  return out;
}

// Appends the quoted text to Builder. Bytes from 0x20 up, apart from the quote and the backslash,
// are copied unchanged; UTF-8 sequences therefore pass through whole, and "/" is not escaped.
void QuoteJsonString(std::string& Builder, std::string_view Text) {
  static const char hex[] = "0123456789ABCDEF";
  Builder += '"';
  // First byte not yet copied. Plain runs are appended in one piece when an escape or the end is
  // reached, rather than byte by byte.
  size_t start = 0;
  for (size_t i = 0; i < Text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(Text[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    Builder.append(Text, start, i - start);
    start = i + 1;
    switch (c) {
      case '"':
        Builder += "\\\"";
        break;
      case '\\':
        Builder += "\\\\";
        break;
      case 8:
        Builder += "\\b";
        break;
      case 9:
        Builder += "\\t";
        break;
      case 10:
        Builder += "\\n";
        break;
      case 12:
        Builder += "\\f";
        break;
      case 13:
        Builder += "\\r";
        break;
      default:
        Builder += "\\u00";
        Builder += hex[c >> 4];
        Builder += hex[c & 15];
    }
  }
  Builder.append(Text, start, Text.size() - start);
  Builder += '"';
}

// ---------------------------------------------------------------------------
// TJson: the behaviour of a value of the wrong kind

int32_t TJson::ElementCount() const { Raise(kArrayRequired); }
// These defaults let callers use any value through the base class without a cast. Arrays and
// objects override the group that applies to them; the other group keeps raising.
TJson* TJson::GetAt(int32_t) const { Raise(kArrayRequired); }
TJson* TJson::GetNullAt(int32_t) const { Raise(kArrayRequired); }
TJson* TJson::GetFalseAt(int32_t) const { Raise(kArrayRequired); }
TJson* TJson::GetTrueAt(int32_t) const { Raise(kArrayRequired); }
TJsonObject* TJson::GetObjectAt(int32_t) const { Raise(kArrayRequired); }
TJsonString* TJson::GetStringAt(int32_t) const { Raise(kArrayRequired); }
TJsonArray* TJson::GetArrayAt(int32_t) const { Raise(kArrayRequired); }
TJsonNumber* TJson::GetNumberAt(int32_t) const { Raise(kArrayRequired); }
bool TJson::GetBooleanValueAt(int32_t) const { Raise(kArrayRequired); }
std::string TJson::GetStringValueAt(int32_t) const { Raise(kArrayRequired); }
double TJson::GetNumberValueAt(int32_t) const { Raise(kArrayRequired); }
TJson* TJson::SetAt(int32_t, const TJson*) { Raise(kArrayRequired); }

bool TJson::GetHasItem(std::string_view) const { Raise(kObjectRequired); }
TJson* TJson::GetItem(std::string_view) const { Raise(kObjectRequired); }
TJson* TJson::GetOptionalItem(std::string_view) const { Raise(kObjectRequired); }
TJson* TJson::GetNullItem(std::string_view) const { Raise(kObjectRequired); }
TJson* TJson::GetFalseItem(std::string_view) const { Raise(kObjectRequired); }
TJson* TJson::GetTrueItem(std::string_view) const { Raise(kObjectRequired); }
TJsonObject* TJson::GetObjectItem(std::string_view) const { Raise(kObjectRequired); }
TJsonString* TJson::GetStringItem(std::string_view) const { Raise(kObjectRequired); }
TJsonArray* TJson::GetArrayItem(std::string_view) const { Raise(kObjectRequired); }
TJsonNumber* TJson::GetNumberItem(std::string_view) const { Raise(kObjectRequired); }
bool TJson::GetBooleanValue(std::string_view, bool) const { Raise(kObjectRequired); }
std::string TJson::GetStringValue(std::string_view, const std::string&) const { Raise(kObjectRequired); }
double TJson::GetNumberValue(std::string_view, double) const { Raise(kObjectRequired); }
TJson* TJson::SetItem(std::string_view, const TJson*) { Raise(kObjectRequired); }

// A scalar looks the same in both layouts, so the indentation is ignored here. Arrays and objects
// override this to break lines.
void TJson::WriteIndented(std::string& Builder, char, int32_t, int32_t) const { WriteCompact(Builder); }

bool TJson::AsBoolean() const { Raise("JSON boolean required"); }
double TJson::AsDateTime() const { Raise("JSON date/time required"); }
int32_t TJson::AsDateTimeOffset() const { Raise("JSON date/time required"); }
double TJson::AsNumber() const { Raise("JSON number required"); }
std::string TJson::AsString() const { Raise("JSON string required"); }

std::string TJson::ToString(bool PrettyPrint, bool UseTabChar, int32_t TabSize) const {
  std::string out;
  // A large first reservation spares most documents repeated growth while the writers append small
  // pieces.
  out.reserve(65536);
  if (PrettyPrint)
    WriteIndented(out, UseTabChar ? '\t' : ' ', TabSize, 0);
  else
    WriteCompact(out);
  return out;
}

std::string TJson::ToUtf8(bool PrettyPrint, bool UseTabChar, int32_t TabSize) const {
  // Texts are held as UTF-8 already.
  return ToString(PrettyPrint, UseTabChar, TabSize);
}

// The whole text is built in memory before the file is saved, so an exception while writing the
// tree does not touch the file. No byte-order mark is added.
void TJson::ToUtf8File(const std::string& FileName, bool PrettyPrint, bool UseTabChar, int32_t TabSize) const {
  std::string text = ToUtf8(PrettyPrint, UseTabChar, TabSize);
  TMemoryStream stream(std::vector<uint8_t>(text.begin(), text.end()));
  stream.SaveToFile(FileName);
}

// ---------------------------------------------------------------------------
// Literals, numbers, strings

TJsonPtr TJsonLiteral::Clone() const { return TJsonPtr(const_cast<TJsonLiteral*>(this)); }

void TJsonNull::WriteCompact(std::string& Builder) const { Builder += "null"; }
void TJsonFalse::WriteCompact(std::string& Builder) const { Builder += "false"; }
void TJsonTrue::WriteCompact(std::string& Builder) const { Builder += "true"; }

TJsonPtr TJsonNumber::Clone() const { return TJsonPtr(new TJsonNumber(FValue)); }
void TJsonNumber::WriteCompact(std::string& Builder) const { Builder += FormatJsonNumber(FValue); }

TJsonPtr TJsonString::Clone() const { return TJsonPtr(new TJsonString(FValue)); }
void TJsonString::WriteCompact(std::string& Builder) const { QuoteJsonString(Builder, FValue); }

// The text is parsed anew on each call and nothing is cached, so asking this first and then
// AsDateTime parses twice. A date-time is not a kind of its own but a string that happens to match
// the pattern.
bool TJsonString::IsDateTime() const {
  double v;
  int32_t o;
  return TryParseIsoDateTime(FValue, v, o);
}

double TJsonString::AsDateTime() const {
  double v;
  int32_t o;
  if (!TryParseIsoDateTime(FValue, v, o)) Raise("JSON date/time required");
  return v;
}

// Minutes from UTC as written in the text, for example 120 for "+02:00" and 0 for "Z". Raises
// under the same conditions as AsDateTime.
int32_t TJsonString::AsDateTimeOffset() const {
  double v;
  int32_t o;
  if (!TryParseIsoDateTime(FValue, v, o)) Raise("JSON date/time required");
  return o;
}

// ---------------------------------------------------------------------------
// TJsonArray

TJsonArray::TJsonArray(int32_t ElementCount) { SetElementCount(ElementCount); }

TJsonPtr TJsonArray::Clone() const {
  auto copy = new TJsonArray();
  // The owner takes the new array before any element is copied, so an exception part way frees the
  // partial copy. The raw pointer stays just for access to the array's own fields.
  TJsonPtr result(copy);
  copy->FElements.reserve(FElements.size());
  for (const TJsonPtr& e : FElements) copy->FElements.push_back(e->Clone());
  return result;
}

void TJsonArray::CheckIndex(int32_t Index) const {
  if (Index < 0 || Index >= ElementCount()) RaiseIndex(Index);
}

// Shrinking releases elements from the end; growing fills up with JSON null. From two elements to
// four, the first two stay and two nulls follow. No slot is left as an empty pointer, which the
// writers and Clone rely on when they dereference elements unchecked.
void TJsonArray::SetElementCount(int32_t Value) {
  if (Value < 0) Raise("Value can't be negative");
  while (static_cast<int32_t>(FElements.size()) > Value) FElements.pop_back();  // the last first
  if (static_cast<int32_t>(FElements.size()) < Value) {
    FElements.reserve(static_cast<size_t>(Value));
    while (static_cast<int32_t>(FElements.size()) < Value) FElements.push_back(Shared(JsonNull()));
  }
}

// The array keeps ownership. The pointer stays usable while other elements are added or moved,
// since the vector holds pointers, but not after this element is replaced or deleted.
TJson* TJsonArray::GetElement(int32_t Index) const {
  CheckIndex(Index);
  return FElements[static_cast<size_t>(Index)].get();
}

TJson* TJsonArray::GetNullAt(int32_t Index) const { return ExpectNull(GetElement(Index)); }
TJson* TJsonArray::GetFalseAt(int32_t Index) const { return ExpectFalse(GetElement(Index)); }
TJson* TJsonArray::GetTrueAt(int32_t Index) const { return ExpectTrue(GetElement(Index)); }
TJsonObject* TJsonArray::GetObjectAt(int32_t Index) const { return ExpectObject(GetElement(Index)); }
TJsonString* TJsonArray::GetStringAt(int32_t Index) const { return ExpectString(GetElement(Index)); }
TJsonArray* TJsonArray::GetArrayAt(int32_t Index) const { return ExpectArray(GetElement(Index)); }
TJsonNumber* TJsonArray::GetNumberAt(int32_t Index) const { return ExpectNumber(GetElement(Index)); }
bool TJsonArray::GetBooleanValueAt(int32_t Index) const { return ExpectBoolean(GetElement(Index)); }
// Two errors are possible: a bad index from GetElement, and a wrong kind from the Expect test. No
// conversion is attempted, so a number does not come back as a string.
std::string TJsonArray::GetStringValueAt(int32_t Index) const { return GetStringAt(Index)->Value(); }
double TJsonArray::GetNumberValueAt(int32_t Index) const { return GetNumberAt(Index)->Value(); }

// Shared last step of the setters. The array takes over Value, the assignment releases the old
// element, and pointers to that old element become invalid. The result still belongs to the array.
TJson* TJsonArray::Replace(int32_t Index, TJsonPtr Value) {
  CheckIndex(Index);
  TJsonPtr& slot = FElements[static_cast<size_t>(Index)];
  slot = std::move(Value);
  return slot.get();
}

void TJsonArray::SetNull(int32_t Index) { Replace(Index, Shared(JsonNull())); }
void TJsonArray::SetFalse(int32_t Index) { Replace(Index, Shared(JsonFalse())); }
void TJsonArray::SetTrue(int32_t Index) { Replace(Index, Shared(JsonTrue())); }
void TJsonArray::SetNumber(int32_t Index, double Value) {
  CheckIndex(Index);
  Replace(Index, TJsonPtr(new TJsonNumber(Value)));
}
void TJsonArray::SetString(int32_t Index, const std::string& Value) {
  CheckIndex(Index);
  Replace(Index, TJsonPtr(new TJsonString(Value)));
}
void TJsonArray::SetDateTime(int32_t Index, double Value, int32_t Offset) {
  SetString(Index, FormatIsoDateTime(Value, Offset));
}
TJsonArray* TJsonArray::SetArray(int32_t Index, int32_t ElementCount) {
  // The index is tested before the new array is made, so a bad index is reported ahead of a
  // negative count. In both cases the old element stays.
  CheckIndex(Index);
  return static_cast<TJsonArray*>(Replace(Index, TJsonPtr(new TJsonArray(ElementCount))));
}
TJsonObject* TJsonArray::SetObject(int32_t Index) {
  CheckIndex(Index);
  return static_cast<TJsonObject*>(Replace(Index, TJsonPtr(new TJsonObject())));
}
TJson* TJsonArray::SetJson(int32_t Index, const TJson* Value) {
  CheckIndex(Index);
  // The copy is finished before the old element is released, so Value may be that element itself
  // or lie inside it.
  return Replace(Index, CopyOrNull(Value));
}

// Each Append grows by one null and sets the new last element; when the
// value cannot be made (a negative element count), the array is left as it was.
void TJsonArray::AppendNull() { FElements.push_back(Shared(JsonNull())); }
void TJsonArray::AppendFalse() { FElements.push_back(Shared(JsonFalse())); }
void TJsonArray::AppendTrue() { FElements.push_back(Shared(JsonTrue())); }
void TJsonArray::AppendNumber(double Value) { FElements.push_back(TJsonPtr(new TJsonNumber(Value))); }
void TJsonArray::AppendString(const std::string& Value) { FElements.push_back(TJsonPtr(new TJsonString(Value))); }
void TJsonArray::AppendDateTime(double Value, int32_t Offset) { AppendString(FormatIsoDateTime(Value, Offset)); }
TJsonArray* TJsonArray::AppendArray(int32_t ElementCount) {
  // A negative count raises here, before the vector is touched.
  TJsonPtr value(new TJsonArray(ElementCount));
  FElements.push_back(std::move(value));
  return static_cast<TJsonArray*>(FElements.back().get());
}
TJsonObject* TJsonArray::AppendObject() {
  FElements.push_back(TJsonPtr(new TJsonObject()));
  return static_cast<TJsonObject*>(FElements.back().get());
}
TJson* TJsonArray::AppendJson(const TJson* Value) {
  // Copying first makes it possible to append an array to itself: the new element is a snapshot of
  // the array as it was before the call.
  TJsonPtr copy = CopyOrNull(Value);
  FElements.push_back(std::move(copy));
  return FElements.back().get();
}

void TJsonArray::InsertNull(int32_t Index) {
  // Index may equal the count, which appends. With three elements, 3 is accepted, while -1 and 4
  // raise.
  if (Index != ElementCount()) CheckIndex(Index);
  FElements.insert(FElements.begin() + Index, Shared(JsonNull()));
}

namespace {
// Inserts Value at Index (Index may equal the count), after the index test.
TJson* InsertAt(std::vector<TJsonPtr>& elements, int32_t Index, TJsonPtr Value) {
  // Taking the iterator from the result matters, because the insertion may move the vector's
  // storage.
  auto it = elements.insert(elements.begin() + Index, std::move(Value));
  return it->get();
}
}  // namespace

// InsertNull does the range test and moves the later elements up; the setter then replaces the
// placeholder null. The other inserts that call InsertNull follow the same pattern.
void TJsonArray::InsertFalse(int32_t Index) {
  InsertNull(Index);
  SetFalse(Index);
}
void TJsonArray::InsertTrue(int32_t Index) {
  InsertNull(Index);
  SetTrue(Index);
}
void TJsonArray::InsertNumber(int32_t Index, double Value) {
  InsertNull(Index);
  SetNumber(Index, Value);
}
void TJsonArray::InsertString(int32_t Index, const std::string& Value) {
  InsertNull(Index);
  SetString(Index, Value);
}
void TJsonArray::InsertDateTime(int32_t Index, double Value, int32_t Offset) {
  InsertString(Index, FormatIsoDateTime(Value, Offset));
}
TJsonArray* TJsonArray::InsertArray(int32_t Index, int32_t ElementCount) {
  // Both the index and the count are checked before the insertion, so a failure leaves the array
  // without a stray null. `this->` is needed because the parameter hides the method of the same
  // name.
  if (Index != this->ElementCount()) CheckIndex(Index);
  TJsonPtr value(new TJsonArray(ElementCount));
  return static_cast<TJsonArray*>(InsertAt(FElements, Index, std::move(value)));
}
TJsonObject* TJsonArray::InsertObject(int32_t Index) {
  InsertNull(Index);
  return SetObject(Index);
}
TJson* TJsonArray::InsertJson(int32_t Index, const TJson* Value) {
  if (Index != ElementCount()) CheckIndex(Index);
  // The copy is made while the array is still unchanged, so Value may be this array or one of its
  // elements.
  return InsertAt(FElements, Index, CopyOrNull(Value));
}

void TJsonArray::Swap(int32_t Index1, int32_t Index2) {
  CheckIndex(Index1);
  CheckIndex(Index2);
  // Only the owning pointers change places; the values stay where they are in memory, so pointers
  // obtained earlier remain valid.
  std::swap(FElements[static_cast<size_t>(Index1)], FElements[static_cast<size_t>(Index2)]);
}

void TJsonArray::Delete(int32_t Index) {
  CheckIndex(Index);
  // Later elements move down by one, unlike in TJsonObject, where the last member fills the gap.
  FElements.erase(FElements.begin() + Index);
}

void TJsonArray::WriteCompact(std::string& Builder) const {
  Builder += '[';
  for (size_t i = 0; i < FElements.size(); ++i) {
    if (i > 0) Builder += ',';
    FElements[i]->WriteCompact(Builder);
  }
  Builder += ']';
}

void TJsonArray::WriteIndented(std::string& Builder, char IndentChar, int32_t IndentSize, int32_t Level) const {
  // Level is the indentation in characters, not the nesting depth: with IndentSize 2 the nested
  // levels get 2, 4, 6. The opening bracket is not indented, since the caller has already placed
  // it after its own indentation or member name.
  const int32_t inner = IndentSize + Level;
  Builder += "[\r\n";
  for (size_t i = 0; i < FElements.size(); ++i) {
    Builder.append(static_cast<size_t>(std::max(inner, 0)), IndentChar);
    FElements[i]->WriteIndented(Builder, IndentChar, IndentSize, inner);
    if (i + 1 < FElements.size()) Builder += ',';
    Builder += "\r\n";
  }
  // The closing bracket returns to the container's own level. An empty array at level 0 is written
  // as "[", a line break and "]". Negative sizes count as zero.
  Builder.append(static_cast<size_t>(std::max(Level, 0)), IndentChar);
  Builder += ']';
}

// ---------------------------------------------------------------------------
// TJsonObject

TJsonPtr TJsonObject::Clone() const {
  auto copy = new TJsonObject();
  TJsonPtr result(copy);
  copy->FMembers.reserve(FMembers.size());
  // Members are copied in order, and repeated names are kept as they are.
  for (const TJsonMember& m : FMembers) copy->FMembers.push_back(TJsonMember{m.FName, m.FValue->Clone()});
  return result;
}

void TJsonObject::CheckIndex(int32_t Index) const {
  if (Index < 0 || Index >= MemberCount()) RaiseIndex(Index);
}

const std::string& TJsonObject::GetMemberName(int32_t Index) const {
  CheckIndex(Index);
  return FMembers[static_cast<size_t>(Index)].FName;
}

void TJsonObject::SetMemberName(int32_t Index, const std::string& Value) {
  CheckIndex(Index);
  // The new name is not compared with the others. If it matches another member, both stay, and a
  // search by name finds the one with the higher index.
  FMembers[static_cast<size_t>(Index)].FName = Value;
}

TJson* TJsonObject::GetMemberValue(int32_t Index) const {
  CheckIndex(Index);
  return FMembers[static_cast<size_t>(Index)].FValue.get();
}

TJson* TJsonObject::SetMemberValue(int32_t Index, const TJson* Value) {
  CheckIndex(Index);
  TJsonPtr& slot = FMembers[static_cast<size_t>(Index)].FValue;
  // The clone exists before the old value is released, so Value may be part of the member being
  // replaced.
  slot = CopyOrNull(Value);
  return slot.get();
}

// A linear search from the end, so the last of several equal names wins: after parsing
// {"a":1,"a":2} the name "a" gives 2. The comparison is exact, including case. -1 means not found.
int32_t TJsonObject::Find(std::string_view Name) const {
  for (int32_t i = MemberCount() - 1; i >= 0; --i)
    if (FMembers[static_cast<size_t>(i)].FName == Name) return i;
  return -1;
}

// Returns null for a missing name, whereas GetItem raises. A member that exists with the value
// null gives the JSON null object, so the two cases can be told apart.
TJson* TJsonObject::GetMember(std::string_view Name) const {
  int32_t i = Find(Name);
  return i < 0 ? nullptr : FMembers[static_cast<size_t>(i)].FValue.get();
}

TJson* TJsonObject::GetItem(std::string_view Name) const {
  TJson* v = GetMember(Name);
  if (v == nullptr) Raise("Item '" + std::string(Name) + "' not found");
  return v;
}

TJson* TJsonObject::GetNullItem(std::string_view Name) const { return ExpectNull(GetItem(Name)); }
TJson* TJsonObject::GetFalseItem(std::string_view Name) const { return ExpectFalse(GetItem(Name)); }
TJson* TJsonObject::GetTrueItem(std::string_view Name) const { return ExpectTrue(GetItem(Name)); }
TJsonObject* TJsonObject::GetObjectItem(std::string_view Name) const { return ExpectObject(GetItem(Name)); }
TJsonString* TJsonObject::GetStringItem(std::string_view Name) const { return ExpectString(GetItem(Name)); }
TJsonArray* TJsonObject::GetArrayItem(std::string_view Name) const { return ExpectArray(GetItem(Name)); }
TJsonNumber* TJsonObject::GetNumberItem(std::string_view Name) const { return ExpectNumber(GetItem(Name)); }

// The default replaces a missing member only. A member of another kind, JSON null included,
// raises; the string and number readers behave the same way.
bool TJsonObject::GetBooleanValue(std::string_view Name, bool DefaultValue) const {
  TJson* v = GetMember(Name);
  return v == nullptr ? DefaultValue : ExpectBoolean(v);
}

std::string TJsonObject::GetStringValue(std::string_view Name, const std::string& DefaultValue) const {
  TJson* v = GetMember(Name);
  return v == nullptr ? DefaultValue : ExpectString(v)->Value();
}

double TJsonObject::GetNumberValue(std::string_view Name, double DefaultValue) const {
  TJson* v = GetMember(Name);
  return v == nullptr ? DefaultValue : ExpectNumber(v)->Value();
}

// Index -1 appends and any other index replaces. Since Find returns -1 for an unknown name, the
// setters pass its result straight on and so add or overwrite. The parser passes -1 outright to
// append without a search.
TJson* TJsonObject::PutMember(int32_t Index, std::string_view Name, TJsonPtr Value) {
  if (Index == -1) {
    FMembers.push_back(TJsonMember{std::string(Name), std::move(Value)});
    return FMembers.back().FValue.get();
  }
  CheckIndex(Index);
  TJsonMember& m = FMembers[static_cast<size_t>(Index)];
  m.FValue = std::move(Value);
  m.FName = std::string(Name);
  return m.FValue.get();
}

void TJsonObject::SetNull(std::string_view Name) { PutMember(Find(Name), Name, Shared(JsonNull())); }
void TJsonObject::SetFalse(std::string_view Name) { PutMember(Find(Name), Name, Shared(JsonFalse())); }
void TJsonObject::SetTrue(std::string_view Name) { PutMember(Find(Name), Name, Shared(JsonTrue())); }
void TJsonObject::SetNumber(std::string_view Name, double Value) {
  PutMember(Find(Name), Name, TJsonPtr(new TJsonNumber(Value)));
}
void TJsonObject::SetString(std::string_view Name, const std::string& Value) {
  PutMember(Find(Name), Name, TJsonPtr(new TJsonString(Value)));
}
void TJsonObject::SetDateTime(std::string_view Name, double Value, int32_t Offset) {
  SetString(Name, FormatIsoDateTime(Value, Offset));
}
TJsonArray* TJsonObject::SetArray(std::string_view Name, int32_t ElementCount) {
  // Made before the member is looked up, so a negative count raises with the object unchanged.
  TJsonPtr value(new TJsonArray(ElementCount));
  return static_cast<TJsonArray*>(PutMember(Find(Name), Name, std::move(value)));
}
TJsonObject* TJsonObject::SetObject(std::string_view Name) {
  return static_cast<TJsonObject*>(PutMember(Find(Name), Name, TJsonPtr(new TJsonObject())));
}
TJson* TJsonObject::SetJson(std::string_view Name, const TJson* Value) {
  // The copy comes first, so Value may be this object or the member about to be replaced.
  TJsonPtr copy = CopyOrNull(Value);
  return PutMember(Find(Name), Name, std::move(copy));
}

void TJsonObject::Delete(int32_t Index) {
  CheckIndex(Index);
  size_t i = static_cast<size_t>(Index);
  // The last member fills the gap, which avoids moving the rest but changes the order: deleting
  // index 0 of a, b, c leaves c, b. A loop that deletes by index should run downwards, so that the
  // member moved in has already been visited.
  if (i + 1 != FMembers.size()) FMembers[i] = std::move(FMembers.back());
  FMembers.pop_back();
  // Gives memory back once less than half of the reserved room is in use.
  if (FMembers.size() * 2 < FMembers.capacity()) FMembers.shrink_to_fit();
}

// Removes one member, the last with this name; an earlier duplicate then becomes visible to Find.
// An unknown name is ignored.
void TJsonObject::Delete(std::string_view Name) {
  int32_t i = Find(Name);
  if (i >= 0) Delete(i);
}

void TJsonObject::DeleteAll() {
  FMembers.clear();
  // clear alone keeps the reserved memory, so it is asked to be released separately.
  FMembers.shrink_to_fit();
}

void TJsonObject::WriteCompact(std::string& Builder) const {
  Builder += '{';
  for (size_t i = 0; i < FMembers.size(); ++i) {
    if (i > 0) Builder += ',';
    QuoteJsonString(Builder, FMembers[i].FName);
    Builder += ':';
    FMembers[i].FValue->WriteCompact(Builder);
  }
  Builder += '}';
}

void TJsonObject::WriteIndented(std::string& Builder, char IndentChar, int32_t IndentSize, int32_t Level) const {
  // Same layout rules as for arrays: the level is a number of characters, and the opening brace
  // follows directly after what the caller wrote. A nested value starts on the line of its name
  // and gets the inner level for its own lines.
  const int32_t inner = IndentSize + Level;
  Builder += "{\r\n";
  for (size_t i = 0; i < FMembers.size(); ++i) {
    Builder.append(static_cast<size_t>(std::max(inner, 0)), IndentChar);
    QuoteJsonString(Builder, FMembers[i].FName);
    Builder += ": ";
    FMembers[i].FValue->WriteIndented(Builder, IndentChar, IndentSize, inner);
    if (i + 1 < FMembers.size()) Builder += ',';
    Builder += "\r\n";
  }
  Builder.append(static_cast<size_t>(std::max(Level, 0)), IndentChar);
  Builder += '}';
}

// ---------------------------------------------------------------------------
// Input decoding

namespace {

constexpr uint32_t kReplacement = 0xFFFD;

// Length of a well-formed UTF-8 sequence at s[i], or the number of bytes of
// its longest ill-formed prefix negated (at least one byte).
int Utf8SequenceAt(std::string_view s, size_t i) {
  const unsigned char c = static_cast<unsigned char>(s[i]);
  if (c < 0x80) return 1;
  int need;
  // Limits for the second byte, narrowed below for some lead bytes. After 0xE0 and 0xF0 the raised
  // lower limit excludes overlong forms; after 0xF4 the lowered upper one keeps the value within
  // U+10FFFF.
  unsigned char lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    need = 1;
  } else if (c >= 0xE0 && c <= 0xEF) {
    need = 2;
    if (c == 0xE0)
      lo = 0xA0;
    else if (c == 0xED)
      hi = 0x9F;  // no surrogates
  } else if (c >= 0xF0 && c <= 0xF4) {
    need = 3;
    if (c == 0xF0)
      lo = 0x90;
    else if (c == 0xF4)
      hi = 0x8F;
  } else {
    // Stray continuation bytes, 0xC0, 0xC1 and 0xF5 upwards cannot start a sequence, so one byte
    // is dropped.
    return -1;
  }
  for (int k = 1; k <= need; ++k) {
    if (i + static_cast<size_t>(k) >= s.size()) return -k;
    unsigned char b = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
    // The k bytes before the offending one form the bad prefix; the offending byte itself is
    // examined afresh. For E2 82 41 the result is -2, so the two bytes become one U+FFFD and the
    // "A" survives.
    if (b < lo || b > hi) return -k;
    // The narrowed limits concern the second byte alone; any later byte may be 0x80 to 0xBF.
    lo = 0x80;
    hi = 0xBF;
  }
  return need + 1;
}

// Replaces every ill-formed sequence with U+FFFD; returns false when the
// text was well-formed (Out is then untouched).
bool RepairUtf8(std::string_view s, std::string& Out) {
  size_t i = 0;
  while (i < s.size()) {
    // Plain ASCII eight bytes at a time.
    while (i + 8 <= s.size()) {
      uint64_t word;
      std::memcpy(&word, s.data() + i, 8);
      // The mask picks the top bit of each byte, so zero means eight ASCII bytes. memcpy allows
      // the load from any address, and byte order does not matter to the test.
      if (word & 0x8080808080808080ull) break;
      i += 8;
    }
    if (i >= s.size()) break;
    int n = Utf8SequenceAt(s, i);
    if (n < 0) break;
    i += static_cast<size_t>(n);
  }
  // The usual case: nothing was copied, and the caller can parse the original bytes.
  if (i == s.size()) return false;
  // The prefix is known to be well-formed and is taken over whole; the slower sequence-by-sequence
  // copy starts at the first error.
  Out.assign(s.substr(0, i));
  while (i < s.size()) {
    int n = Utf8SequenceAt(s, i);
    if (n > 0) {
      Out.append(s.substr(i, static_cast<size_t>(n)));
      i += static_cast<size_t>(n);
    } else {
      AppendUtf8(Out, kReplacement);
      i += static_cast<size_t>(-n);
    }
  }
  return true;
}

std::string_view AsView(const std::vector<uint8_t>& bytes) {
  return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

std::string RestOfStream(TStream& Stream) {
  // Reads from the current position, not from the start of the stream. A position beyond the end
  // counts as nothing left.
  int64_t count = Stream.GetSize() - Stream.GetPosition();
  std::string bytes(static_cast<size_t>(std::max<int64_t>(count, 0)), '\0');
  Stream.ReadBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  return bytes;
}

bool IsWhitespace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

// ---------------------------------------------------------------------------
// TJsonCustomParser

TJsonCustomParser::TJsonCustomParser() { FStringBuilder.reserve(256); }

// Sets the state for a run and returns an empty pointer; TJsonParser::Parse calls it first and
// then does the reading. FText is a view, so the characters must outlive the parse.
TJsonPtr TJsonCustomParser::Parse(std::string_view Text) {
  FText = Text;
  FPosition = 0;
  return TJsonPtr();
}

TJsonPtr TJsonCustomParser::ParseUtf8(std::string_view Utf8) {
  // Skip a UTF-8 byte-order mark, which is not JSON whitespace and would be refused as a value.
  if (Utf8.size() > 2 && Utf8.substr(0, 3) == "\xEF\xBB\xBF") Utf8.remove_prefix(3);
  // Holds the corrected text for as long as Parse runs, because the parser keeps a view of it
  // rather than a copy.
  std::string repaired;
  if (RepairUtf8(Utf8, repaired)) {
    if (repaired.empty()) throw EJsonError("Incorrect UTF-8 encoding");
    return Parse(repaired);
  }
  return Parse(Utf8);
}

TJsonPtr TJsonCustomParser::ParseUtf8(const std::vector<uint8_t>& Utf8) { return ParseUtf8(AsView(Utf8)); }

TJsonPtr TJsonCustomParser::ParseUtf8(TStream& Stream) {
  std::string bytes = RestOfStream(Stream);
  return ParseUtf8(std::string_view(bytes));
}

TJsonPtr TJsonCustomParser::ParseAnsi(std::string_view Ansi) {
  // The converted text must live until Parse returns. Error positions then refer to characters,
  // not to bytes of the converted form, thanks to LineAndColumn.
  std::string text = Cp1252ToUtf8(Ansi);
  return Parse(text);
}

TJsonPtr TJsonCustomParser::ParseAnsi(const std::vector<uint8_t>& Ansi) { return ParseAnsi(AsView(Ansi)); }

TJsonPtr TJsonCustomParser::ParseAnsi(TStream& Stream) {
  std::string bytes = RestOfStream(Stream);
  return ParseAnsi(std::string_view(bytes));
}

TJsonPtr TJsonCustomParser::ParseUtf8File(const std::string& FileName) {
  TMemoryStream stream;
  stream.LoadFromFile(FileName);
  return ParseUtf8(AsView(stream.Bytes()));
}

TJsonPtr TJsonCustomParser::ParseAnsiFile(const std::string& FileName) {
  TMemoryStream stream;
  stream.LoadFromFile(FileName);
  return ParseAnsi(AsView(stream.Bytes()));
}

// Counts from the start of the text, which is slow but needed just when an error is reported. Both
// numbers start at 1, and columns count UTF-16 code units rather than bytes. CR, LF and CR LF each
// end one line.
void TJsonCustomParser::LineAndColumn(size_t Offset, int32_t& Line, int32_t& Column) const {
  Line = 1;
  Column = 1;
  const size_t end = std::min(Offset, FText.size());
  for (size_t i = 0; i < end; ++i) {
    const unsigned char c = static_cast<unsigned char>(FText[i]);
    if (c == '\r') {
      ++Line;
      Column = 1;
    } else if (c == '\n') {
      // After a CR the line was already counted, so the LF of a CR LF pair adds nothing.
      if (i == 0 || FText[i - 1] != '\r') {
        ++Line;
        Column = 1;
      }
    } else if (c == '\t') {
      // Moves to the next tab stop, eight columns apart: column 3 gives 2 / 8 * 8 + 9 = 9, and
      // column 9 gives 17.
      Column = (Column - 1) / 8 * 8 + 9;
    } else if (c >= 0x80 && c <= 0xBF) {
      // continuation byte: part of the character before
    } else if (c >= 0xF0) {
      Column += 2;  // outside the BMP: two UTF-16 code units
    } else {
      ++Column;
    }
  }
}

// ---------------------------------------------------------------------------
// TJsonParser

void TJsonParser::Fail(size_t Offset, const std::string& Reason) {
  // The position is worked out from FText, so this must run before Parse drops the view. It does
  // not return, and the parse methods rely on that after their checks.
  int32_t line, column;
  LineAndColumn(Offset, line, column);
  throw EJsonError("Error at " + std::to_string(line) + ", " + std::to_string(column) + ": " + Reason);
}

void TJsonParser::SkipWhitespace() {
  while (FPosition < FText.size() && IsWhitespace(FText[FPosition])) ++FPosition;
}

TJsonPtr TJsonParser::Parse(std::string_view Text) {
  TJsonCustomParser::Parse(Text);
  TJsonPtr root = ParseValue(0);
  SkipWhitespace();
  // One value per text: anything but whitespace after the root is an error, as in "1 2".
  if (FPosition < FText.size()) Fail(FPosition, "Unexpected character");
  // The view would otherwise point at text the caller may free after this call.
  FText = std::string_view();
  return root;
}

// Chooses the reader from the first character after whitespace and leaves FPosition just behind
// the value. Depth is the number of containers around it, 0 for the root.
TJsonPtr TJsonParser::ParseValue(int32_t Depth) {
  SkipWhitespace();
  if (FPosition >= FText.size()) Fail(FPosition, "No JSON value found");
  const char c = FText[FPosition];
  if (c == '"') {
    ParseString();
    return TJsonPtr(new TJsonString(FStringBuilder));
  }
  if (c == '-' || IsDigit(c)) return TJsonPtr(new TJsonNumber(ParseNumber()));
  if (c == '[' || c == '{') {
    // Network input: refuse a nesting that would exhaust the stack.
    if (Depth >= MaxDepth) Fail(FPosition, "Nesting deeper than " + std::to_string(MaxDepth) + " levels");
    return c == '[' ? ParseArray(Depth + 1) : ParseObject(Depth + 1);
  }
  return ParseWord();
}

// Takes the word up to the next delimiter and compares it whole, so "nullx" is refused rather than
// read as null and a rest. Matching is case-sensitive, and the error shows the complete word.
TJsonPtr TJsonParser::ParseWord() {
  const size_t start = FPosition;
  size_t p = start;
  while (p < FText.size()) {
    const char c = FText[p];
    if (IsWhitespace(c) || c == '[' || c == ']' || c == '{' || c == '}' || c == ',' || c == ':' || c == '-' || c == '"')
      break;
    ++p;
  }
  std::string_view word = FText.substr(start, p - start);
  TJson* literal = nullptr;
  if (word == "null")
    literal = JsonNull();
  else if (word == "false")
    literal = JsonFalse();
  else if (word == "true")
    literal = JsonTrue();
  else
    Fail(start, "Incorrect value " + std::string(word));
  FPosition = p;
  return TJsonPtr(literal);
}

void TJsonParser::Expect(char C) {
  // The end of the text counts as a mismatch, so an unclosed array or object is reported here.
  if (FPosition >= FText.size() || FText[FPosition] != C) Fail(FPosition, std::string("'") + C + "' expected");
  ++FPosition;
}

TJsonPtr TJsonParser::ParseArray(int32_t Depth) {
  auto array = new TJsonArray();
  // Owns the array from the start, so an error in a nested value frees what has been read so far.
  TJsonPtr result(array);
  ++FPosition;  // [
  SkipWhitespace();
  // At the end of the text the loop is skipped and Expect reports the missing bracket.
  if (FPosition < FText.size() && FText[FPosition] != ']') {
    for (;;) {
      // After a comma a value is required: in "[1,]" ParseValue meets the bracket, ParseWord finds
      // an empty word and the parse fails.
      array->FElements.push_back(ParseValue(Depth));
      SkipWhitespace();
      if (FPosition >= FText.size() || FText[FPosition] != ',') break;
      ++FPosition;
      SkipWhitespace();
    }
  }
  Expect(']');
  return result;
}

TJsonPtr TJsonParser::ParseObject(int32_t Depth) {
  auto object = new TJsonObject();
  TJsonPtr result(object);
  ++FPosition;  // {
  SkipWhitespace();
  if (FPosition < FText.size() && FText[FPosition] != '}') {
    std::string name;
    for (;;) {
      ParseString();
      // The name must leave FStringBuilder before the value is read, because a string value or
      // nested name overwrites it. Swapping avoids a copy and lets both buffers be reused.
      name.swap(FStringBuilder);
      SkipWhitespace();
      Expect(':');
      SkipWhitespace();
      TJsonPtr value = ParseValue(Depth);
      // Appending without a search keeps large objects fast to read; repeated names stay as
      // separate members and Find prefers the last.
      object->PutMember(-1, name, std::move(value));
      SkipWhitespace();
      if (FPosition >= FText.size() || FText[FPosition] != ',') break;
      ++FPosition;
      SkipWhitespace();
    }
  }
  Expect('}');
  return result;
}

// Leaves the decoded text in FStringBuilder, valid until the next call, and FPosition behind the
// closing quote. Used for member names as well as values.
void TJsonParser::ParseString() {
  if (FPosition >= FText.size() || FText[FPosition] != '"') Fail(FPosition, "String expected");
  ++FPosition;
  FStringBuilder.clear();
  // A \u escape of a high surrogate waits for a low one to pair with;
  // an unpaired half cannot be held in UTF-8 and becomes U+FFFD.
  uint32_t pendingHigh = 0;
  auto flushPending = [&] {
    if (pendingHigh != 0) {
      AppendUtf8(FStringBuilder, kReplacement);
      pendingHigh = 0;
    }
  };
  const size_t size = FText.size();
  for (;;) {
    size_t run = FPosition;
    while (run < size && FText[run] != '"' && FText[run] != '\\') ++run;
    if (run > FPosition) {
      // The waiting half stands before this run in the text, so its replacement character must be
      // appended first.
      flushPending();
      FStringBuilder.append(FText, FPosition, run - FPosition);
      FPosition = run;
    }
    if (FPosition >= size) Fail(FPosition, "Unterminated string");
    if (FText[FPosition] == '"') {
      flushPending();
      ++FPosition;
      return;
    }
    // Backslash
    const size_t backslash = FPosition;
    ++FPosition;
    if (FPosition >= size) Fail(FPosition, "Unterminated string");
    const char e = FText[FPosition];
    char plain = 0;
    switch (e) {
      case '"':
        plain = '"';
        break;
      case '/':
        plain = '/';
        break;
      case '\\':
        plain = '\\';
        break;
      case 'b':
        plain = 8;
        break;
      case 'f':
        plain = 12;
        break;
      case 'n':
        plain = 10;
        break;
      case 'r':
        plain = 13;
        break;
      case 't':
        plain = 9;
        break;
      case 'u': {
        ++FPosition;
        uint32_t unit = 0;
        for (int i = 0; i < 4; ++i) {
          // The end of the text is treated like a wrong character, so a cut-off escape is reported
          // at the place where the digit is missing.
          int h = FPosition < size ? HexDigitValue(FText[FPosition]) : -1;
          if (h < 0) Fail(FPosition, "Hexadecimal digit expected");
          unit = unit * 16 + static_cast<uint32_t>(h);
          ++FPosition;
        }
        if (unit >= 0xDC00 && unit <= 0xDFFF && pendingHigh != 0) {
          AppendUtf8(FStringBuilder, 0x10000 + ((pendingHigh - 0xD800) << 10) + (unit - 0xDC00));
          pendingHigh = 0;
        } else {
          // Any other unit ends the wait. With two high halves in a row, the first becomes U+FFFD
          // and the second waits in its place.
          flushPending();
          if (unit >= 0xD800 && unit <= 0xDBFF)
            pendingHigh = unit;
          else if (unit >= 0xDC00 && unit <= 0xDFFF)
            AppendUtf8(FStringBuilder, kReplacement);
          else
            AppendUtf8(FStringBuilder, unit);
        }
        // The four digits are already consumed; going on below would append a zero character and
        // skip one more byte.
        continue;
      }
      default:
        // Reported at the backslash, not at the character after it.
        Fail(backslash, "Incorrect escape sequence");
    }
    flushPending();
    FStringBuilder += plain;
    ++FPosition;
  }
}

namespace {

// The value of a checked number text digit by digit in double precision;
// used only where the correctly rounded conversion reports a result out of
// range (so it gives the infinity or the zero the digits call for).
double NumberDigitByDigit(std::string_view t) {
  size_t p = 0;
  double value = 0;
  while (p < t.size() && IsDigit(t[p])) value = value * 10 + (t[p++] - '0');
  if (p < t.size() && t[p] == '.') {
    ++p;
    double w = 0.1;
    while (p < t.size() && IsDigit(t[p])) {
      value += (t[p++] - '0') * w;
      w *= 0.1;
    }
  }
  if (p < t.size() && (t[p] == 'e' || t[p] == 'E')) {
    ++p;
    bool negative = false;
    // Reading t[p] needs no length test, since ParseNumber has checked that at least one digit
    // follows the 'e'.
    if (t[p] == '+' || t[p] == '-') negative = t[p++] == '-';
    int32_t exponent = 0;
    while (p < t.size() && IsDigit(t[p])) {
      // Further digits are ignored once the exponent reaches 100000, so it stays below 1000000 and
      // cannot overflow. That is already far beyond what a double can hold.
      if (exponent < 100000) exponent = exponent * 10 + (t[p] - '0');
      ++p;
    }
    value *= std::pow(10.0, negative ? -exponent : exponent);
  }
  return value;
}

}  // namespace

// Checks the syntax by moving FPosition over the sign, integer part, fraction and exponent, and
// converts the checked span afterwards. The caller guarantees a "-" or a digit at the start.
double TJsonParser::ParseNumber() {
  const size_t size = FText.size();
  bool negative = false;
  if (FText[FPosition] == '-') {
    negative = true;
    ++FPosition;
  }
  if (FPosition >= size) Fail(FPosition, "Number expected");
  const size_t start = FPosition;
  const char c = FText[FPosition];
  if (c == '0') {
    // For "012" the number is 0 and the "1" is left over, which the caller then refuses as an
    // unexpected character or a missing bracket.
    ++FPosition;  // a digit after a leading 0 is not part of the number
  } else if (c >= '1' && c <= '9') {
    while (FPosition < size && IsDigit(FText[FPosition])) ++FPosition;
  } else {
    Fail(FPosition, "Number expected");
  }
  if (FPosition < size && FText[FPosition] == '.') {
    ++FPosition;
    if (FPosition >= size || !IsDigit(FText[FPosition])) Fail(FPosition, "Digit expected");
    while (FPosition < size && IsDigit(FText[FPosition])) ++FPosition;
  }
  if (FPosition < size && (FText[FPosition] == 'e' || FText[FPosition] == 'E')) {
    ++FPosition;
    if (FPosition < size && (FText[FPosition] == '+' || FText[FPosition] == '-')) ++FPosition;
    if (FPosition >= size || !IsDigit(FText[FPosition])) Fail(FPosition, "Digit expected");
    while (FPosition < size && IsDigit(FText[FPosition])) ++FPosition;
  }
  // Correct rounding: "0.3" gives the same double as the literal 0.3.
  const char* first = FText.data() + start;
  // The span begins after the minus sign, which is applied at the end, so "-0" gives negative
  // zero.
  const char* last = FText.data() + FPosition;
  double value = 0;
  auto r = std::from_chars(first, last, value, std::chars_format::general);
  // On a range error from_chars does not store a result, so the fallback computes one: "1e400"
  // becomes 1 * pow(10, 400), which is infinity.
  if (r.ec != std::errc() || r.ptr != last)
    value = NumberDigitByDigit(std::string_view(first, static_cast<size_t>(last - first)));
  return negative ? -value : value;
}
