#pragma once
// One value of a database column or parameter: null, a whole number, a real
// number or a text (UTF-8). Conversions between the kinds never throw: a text
// that is not a number reads as 0, a null reads as 0 or "".

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

enum class DbValueType { Null, Integer, Float, Text };

class DbValue {
 public:
  DbValue() = default;
  DbValue(std::nullptr_t) {}
  DbValue(bool value) : value_(int64_t{value ? 1 : 0}) {}
  template <typename T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>, int> = 0>
  DbValue(T value) : value_(static_cast<int64_t>(value)) {}
  template <typename T, std::enable_if_t<std::is_floating_point_v<T>, int> = 0>
  DbValue(T value) : value_(static_cast<double>(value)) {}
  DbValue(const char* text) : value_(std::string(text ? text : "")) {}
  DbValue(std::string text) : value_(std::move(text)) {}
  DbValue(std::string_view text) : value_(std::string(text)) {}
  // Another text type that reads as a std::string (a shared text).
  template <typename T,
            std::enable_if_t<std::is_class_v<T> && !std::is_same_v<T, std::string> &&
                                 !std::is_same_v<T, std::string_view> && !std::is_same_v<T, DbValue> &&
                                 std::is_convertible_v<const T&, const std::string&>,
                             int> = 0>
  DbValue(const T& text) : value_(std::string(static_cast<const std::string&>(text))) {}

  static DbValue Null() { return DbValue(); }

  DbValueType Type() const { return static_cast<DbValueType>(value_.index()); }
  bool IsNull() const { return value_.index() == 0; }

  int64_t AsInt64() const;
  int32_t AsInt32() const;  // cut to 32 bits after AsInt64
  double AsFloat() const;
  bool AsBool() const;           // non-zero number, or a text "true"/"1" (any case)
  std::string AsString() const;  // a real number in its shortest exact form

  // Same kind and same content; two nulls are equal.
  bool operator==(const DbValue& other) const { return value_ == other.value_; }
  bool operator!=(const DbValue& other) const { return !(*this == other); }

  // Direct access for the binding code.
  const int64_t* IfInteger() const { return std::get_if<int64_t>(&value_); }
  const double* IfFloat() const { return std::get_if<double>(&value_); }
  const std::string* IfText() const { return std::get_if<std::string>(&value_); }

 private:
  std::variant<std::monostate, int64_t, double, std::string> value_;
};
