/*
 * Checks rounding, text parsing, fixed-point formatting and clamped subtraction, mostly through
 * tables of inputs and expected results. The parsing tests run each text through the
 * default-returning form, and the 32-bit integer and float tables through the Try form as well, so
 * the two must agree on what counts as a number. One test switches the process locale to a comma
 * separator and has to switch it back, because that setting is shared by the whole process.
 */
#include "common/Numeric.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include "CommaLocale.h"

namespace {

TEST(NumericRounding, HalvesGoToEvenAndTruncCutsTowardZero) {
  struct Case {
    double value;
    int64_t rounded;
    int64_t truncated;
  };
  // Exact halves show the rule: 2.5 goes down to 2 and 3.5 up to 4, both even. 4503599627370495.5
  // lies just below 2^52, the last range where a double can still hold a half, so adding 0.5 and
  // truncating would be fragile there. Values outside int64_t stop at its limits instead of being
  // cast, which would be undefined.
  const Case cases[] = {
      {0.0, 0, 0},
      {0.5, 0, 0},
      {1.5, 2, 1},
      {2.5, 2, 2},
      {3.5, 4, 3},
      {-0.5, 0, 0},
      {-1.5, -2, -1},
      {-2.5, -2, -2},
      {2.4999999, 2, 2},
      {2.5000001, 3, 2},
      {-2.7, -3, -2},
      {-2.2, -2, -2},
      {83456.5, 83456, 83456},
      {83457.5, 83458, 83457},
      {4503599627370495.5, 4503599627370496, 4503599627370495},
      {1e300, std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::max()},
      {-1e300, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::min()},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RoundHalfEven(c.value), c.rounded) << c.value;
    EXPECT_EQ(Trunc(c.value), c.truncated) << c.value;
  }
  EXPECT_EQ(RoundHalfEven(std::nan("")), 0);
  EXPECT_EQ(Trunc(std::nan("")), 0);
}

TEST(NumericParse, IntegerTexts) {
  struct Case {
    const char* text;
    bool ok;
    int64_t value;
  };
  const Case cases[] = {
      {"0", true, 0},
      {"42", true, 42},
      {"-17", true, -17},
      {"+8", true, 8},
      {"  12", true, 12},
      {"12 ", true, 12},
      {"\t7\r\n", true, 7},
      {"007", true, 7},
      {"", false, 0},
      {"   ", false, 0},
      {"-", false, 0},
      {"+", false, 0},
      {"1.5", false, 0},
      {"12a", false, 0},
      {"a12", false, 0},
      {"1 2", false, 0},
      {"$A", false, 0},  // no hexadecimal: a record type is not a number
      {"0x10", false, 0},
      {"--1", false, 0},
      {"2147483647", true, 2147483647},
      {"-2147483648", true, -2147483648LL},
      {"2147483648", false, 0},
      {"-2147483649", false, 0},
      {"99999999999999999999", false, 0},
  };
  for (const Case& c : cases) {
    // The start value -99 appears nowhere in the table, so a success that forgot to store its
    // result would show up. After a refusal v is not examined, so nothing is promised about it
    // here.
    int32_t v = -99;
    EXPECT_EQ(TryStrToInt(c.text, v), c.ok) << '"' << c.text << '"';
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
    EXPECT_EQ(StrToIntDef(c.text, -99), c.ok ? c.value : -99) << c.text;
  }
}

TEST(NumericParse, Int64RangeEdges) {
  struct Case {
    const char* text;
    bool ok;
    int64_t value;
  };
  // Both limits parse and the next value beyond each gives the default. The minimum has no
  // positive counterpart in int64_t, so a parser that reads the digits first and negates
  // afterwards would lose it.
  const Case cases[] = {
      {"9223372036854775807", true, std::numeric_limits<int64_t>::max()},
      {"-9223372036854775808", true, std::numeric_limits<int64_t>::min()},
      {"9223372036854775808", false, 0},
      {"-9223372036854775809", false, 0},
      {"3000000000", true, 3000000000LL},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StrToInt64Def(c.text, -1), c.ok ? c.value : -1) << c.text;
  }
}

TEST(NumericParse, FloatTextsAreLocaleIndependent) {
  struct Case {
    const char* text;
    char separator;
    bool ok;
    double value;
  };
  // The separator is strict in both directions: "1,5" fails with a point and "1.5" fails with a
  // comma. Forms that strtod would accept, such as "inf", "nan" and "0x1p3", are refused, and so
  // is "1e999", which is too large for a double.
  const Case cases[] = {
      {"1.5", '.', true, 1.5},  {"-0.25", '.', true, -0.25}, {"+3", '.', true, 3.0},       {" 2.5 ", '.', true, 2.5},
      {".5", '.', true, 0.5},   {"5.", '.', true, 5.0},      {"1.5E3", '.', true, 1500.0}, {"2e-2", '.', true, 0.02},
      {"1,5", '.', false, 0},   {"1,5", ',', true, 1.5},     {"1.5", ',', false, 0},       {"1.2.3", '.', false, 0},
      {".", '.', false, 0},     {"", '.', false, 0},         {"e5", '.', false, 0},        {"1e", '.', false, 0},
      {"inf", '.', false, 0},   {"nan", '.', false, 0},      {"0x1p3", '.', false, 0},     {"12abc", '.', false, 0},
      {"1e999", '.', false, 0},
  };
  for (const Case& c : cases) {
    double v = -9;
    EXPECT_EQ(TryStrToFloat(c.text, v, c.separator), c.ok) << '"' << c.text << '"';
    if (c.ok) {
      EXPECT_DOUBLE_EQ(v, c.value) << c.text;
    }
    EXPECT_DOUBLE_EQ(StrToFloatDef(c.text, -9, c.separator), c.ok ? c.value : -9) << c.text;
  }
}

TEST(NumericFormat, FixedPointText) {
  struct Case {
    double value;
    int decimals;
    char separator;
    const char* text;
  };
  // -0.0001 at two decimals loses its minus sign along with its digits. -1.25 is exact in binary,
  // so it is a true tie and goes to the even digit, giving -1.2.
  const Case cases[] = {
      {1.5, 3, '.', "1.500"},          {83.456, 3, '.', "83.456"}, {2.0, 0, '.', "2"},
      {-0.0001, 2, '.', "0.00"},       {-1.25, 1, '.', "-1.2"},    {0.1, 1, ',', "0,1"},
      {12345.678, 2, '.', "12345.68"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatFixed(c.value, c.decimals, c.separator), c.text) << c.value;
}

// The readers must not follow the process locale: a program that switched to
// the user's locale (a comma separator) still reads "1.5" from a settings file.
TEST(NumericParse, IgnoresProcessLocale) {
  const char* chosen = UseCommaLocale();
  if (!chosen) GTEST_SKIP() << "no comma-separator locale installed";
  EXPECT_DOUBLE_EQ(StrToFloatDef("1.5", 0), 1.5);
  EXPECT_EQ(FormatFixed(1.5, 1), "1.5");
  // The locale belongs to the process, so without this the tests that run later would see the
  // comma separator. The checks above are EXPECTs, which do not return early, so a failure still
  // reaches this line.
  std::setlocale(LC_NUMERIC, "C");
}

}  // namespace

// Times from a damaged file can be any 32-bit value: their difference stays
// within the range instead of wrapping.
TEST(NumericDifference, HeldWithinTheInt32Range) {
  // In the second row the true result is -2144591360 - 3600000 = -2148191360, below INT32_MIN, so
  // it is held there. Plain 32-bit subtraction would overflow.
  struct Case {
    int32_t a, b, want;
  } cases[] = {
      {90000, 3600000, -3510000},
      {-2144591360, 3600000, INT32_MIN},
      {INT32_MAX, -1, INT32_MAX},
      {INT32_MIN, INT32_MIN, 0},
      {INT32_MAX, INT32_MIN, INT32_MAX},
  };
  for (const Case& c : cases) EXPECT_EQ(ClampedDifference(c.a, c.b), c.want) << c.a << " - " << c.b;
}

TEST(NumericDifference, GapsOfSixtyFourBitTimesHeldWithinTheInt32Range) {
  struct Case {
    // The result is a - b + c: 3500000 - 3600000 + 90000 = -10000. In the last two rows the sum
    // does not fit in 64 bits either, so clamping only after a plain int64_t calculation would
    // come too late.
    int64_t a, b, c;
    int32_t want;
  } cases[] = {
      {3600000, 3500000, 0, 100000},
      {3500000, 3600000, 90000, -10000},
      {2612086976421161942, -7854277750134020159, 0, INT32_MAX},
      {INT64_MIN, INT64_MAX, INT64_MIN, INT32_MIN},
  };
  for (const Case& c : cases) EXPECT_EQ(ClampedGap(c.a, c.b, c.c), c.want) << c.a << " - " << c.b << " + " << c.c;
}
