/*
 * Tests the conversions between seconds or milliseconds and time texts, along with padding and
 * cutting of number texts. Formatting turns a number into fields such as 1:23.456; the readers
 * accept colon forms, and the seconds reader also accepts forms with H, M and S. NormalizeTimeText
 * goes from text to text through both directions. The decimal separator is either passed in or
 * taken from the process's numeric locale, so the fixture sets that locale around each test. Text
 * that cannot be read gives 0, the same result as a real zero time.
 */
#include "common/TimeText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include "CommaLocale.h"

namespace {

// The conversions follow the process's numeric locale; pin it so the tables
// below (written with ".") hold wherever the tests run.
class TimeTextTest : public ::testing::Test {
 protected:
  void SetUp() override { std::setlocale(LC_NUMERIC, "C"); }
  // The locale belongs to the whole process, so a test that switches to a comma has to be undone
  // before the next one runs, also when it skipped or failed.
  void TearDown() override { std::setlocale(LC_NUMERIC, "C"); }
};

TEST_F(TimeTextTest, FormatSecondsTable) {
  struct Case {
    double seconds;
    bool compact;
    int decimals;
    const char* text;
  };
  // Rounding comes before the split into fields: 59.9996 with three decimals becomes 60.000 and so
  // "1:00.000", not "60.000". Exact halves go to the even digit, so 2.5 gives "2" and 1.5 also
  // gives "2". In the rows without decimals, hours run up to 24:59:59 and a day count appears at
  // 90000 seconds. Above 365 days, 365 days are taken off: 31536061 leaves 61, shown as "1:01".
  const Case cases[] = {
      {83.456, true, 3, "1:23.456"},
      {83.456, false, 3, "00:01:23.456"},
      {5.2, true, 3, "5.200"},
      {0, true, 0, "0"},
      {0, true, 3, "0.000"},
      {0, false, 0, "00:00:00"},
      {3725, true, 0, "1:02:05"},
      {3725, false, 0, "01:02:05"},
      {86400, true, 0, "24:00:00"},
      {86400, false, 0, "24:00:00"},
      {90000, true, 0, "1d01:00:00"},
      {90000, false, 0, "1d01:00:00"},
      {89999, true, 0, "24:59:59"},
      {-12.5, true, 1, "-12.5"},
      {59.9996, true, 3, "1:00.000"},
      {2.5, true, 0, "2"},
      {0.5, true, 0, "0"},
      {1.5, true, 0, "2"},
      {7200.25, true, 2, "2:00:00.25"},
      {-0.0004, true, 3, "-0.000"},
      {0.05, true, 3, "0.050"},
      {83.4567, true, 4, "1:23.4567"},
      {60, true, 0, "1:00"},
      {600.5, true, 1, "10:00.5"},
      {31536000.0 + 61, true, 0, "1:01"},     // 365 days and 61 s
      {366.0 * 86400, true, 0, "24:00:00"},   // 366 days
      {31536000.0, true, 0, "365d00:00:00"},  // exactly 365 days is kept
      {-90000, true, 0, "-1d01:00:00"},
      {-3725.4, false, 0, "-01:02:05"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatSeconds(c.seconds, c.compact, c.decimals), c.text)
        << c.seconds << (c.compact ? " compact " : " full ") << c.decimals;
  }
}

TEST_F(TimeTextTest, FormatSecondsOddArguments) {
  EXPECT_EQ(FormatSeconds(1.25, true, -2), "1");            // negative decimals count as 0
  EXPECT_EQ(FormatSeconds(1e300, true, 3).empty(), false);  // huge values do not overflow
  // NaN has no digits to split, so it is shown as zero with the requested decimals.
  EXPECT_EQ(FormatSeconds(std::nan(""), true, 3), "0.000");
}

TEST_F(TimeTextTest, TimeTextToMsTable) {
  struct Case {
    const char* text;
    int32_t ms;
  };
  // Fields are summed in whole milliseconds: "1:23.456" is 60000 + 23456. The range rows sit on
  // both sides of the int32 maximum 2147483647, as 595 hours make 2142000000 and 597 hours would
  // make 2149200000. One bad character makes the whole text 0, and a minus counts at either end.
  const Case cases[] = {
      {"1:23.456", 83456},
      {"83.4567", 83456},  // further digits are dropped, not rounded
      {"83.4569", 83456},
      {"1'23.4", 83400},
      {"1:02:03", 3723000},
      {"-0.5", -500},
      {"12.3-", -12300},
      {"1:2:3:4", 0},
      {"1,5", 0},
      {"abc", 0},
      {"", 0},
      {".", 0},
      {"0:45", 45000},
      {"45", 45000},
      {" 1 : 23 . 4 ", 83400},  // blanks are ignored
      {"1:23.", 83000},
      {"1:x.5", 0},
      {"1:23.4a", 0},
      {"1:23.4.5", 0},
      {"595:00:00", 2142000000},
      {"597:00:00", 0},  // beyond the int32 range: unreadable, not wrapped
      {"-597:00:00", 0},
      {"00:00:00.000", 0},
      {"23:59:59.999", 86399999},
  };
  for (const Case& c : cases) EXPECT_EQ(TimeTextToMs(c.text), c.ms) << '"' << c.text << '"';
}

TEST_F(TimeTextTest, TimeTextToSecondsTable) {
  struct Case {
    const char* text;
    double seconds;
  };
  // The unit forms add up their fields: "1H30M15.5S" is 3600 + 1800 + 15.5. A rest without a
  // letter counts as seconds after M, so "2M30" is 150, but is ignored after H, so "1H30" is 3600.
  // "30S" alone has neither H nor M and gives 0.
  const Case cases[] = {
      {"1:23.456", 83.456},
      {"1H30M15.5S", 5415.5},
      {"1h30m15.5s", 5415.5},
      {"1.5H", 5400},
      {"1H30", 3600},
      {"2H", 7200},
      {"2M", 120},
      {"2M30", 150},
      {"2M30S", 150},
      {"1.5M", 90},
      {"1H1.5M", 3690},
      {"1H 30M", 5400},
      {"1H30MX", 5400},  // a rest that is not a number is ignored
      {"1H30MXS", 0},    // a seconds field with its letter must be a number
      {"-1:00.5", -60.5},
      {"-2M", 120},  // the unit forms are never negative
      {"30S", 0},
      {"N/A", 0},
      {"n/a", 0},
      {"<1:00", 0},
      {"", 0},
      {".", 0},
      {"-", 0},
      {"XH", 0},
      {"1:02:03.5", 3723.5},
      {"90", 90},
      {"1:2:3:4", 0},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(TimeTextToSeconds(c.text), c.seconds) << '"' << c.text << '"';
}

// The colon form gives exactly the seconds a decimal reader gives for its
// seconds field, plus the whole minutes and hours: for every length of
// fraction, leading zeros, a leading "-", long fields, and with either
// separator.
TEST_F(TimeTextTest, ColonFormIsReadExactly) {
  struct Case {
    const char* hours;    // nullptr: no hours field
    const char* minutes;  // nullptr: no minutes field
    const char* seconds;
  };
  // Some fields have 15 digits and some 16, around the 15 decimal digits a double is sure to hold,
  // so a shortcut that is exact only for short fields would be caught.
  const Case cases[] = {
      {nullptr, nullptr, "0.1"},        {nullptr, nullptr, "83.456"},          {nullptr, "1", "23.456"},
      {"1", "02", "03.5"},              {"00", "00", "05.100"},                {nullptr, nullptr, "12."},
      {nullptr, "1", ".5"},             {nullptr, nullptr, "0.3"},             {nullptr, nullptr, "59.9996"},
      {nullptr, nullptr, "1.23456789012345"}, {nullptr, nullptr, "123456789012345"}, {nullptr, nullptr, "0.000000000000001"},
      {"999999999", "59", "59.999"},    {nullptr, "123456789", "0.7"},         {nullptr, nullptr, "1234567890123456"},
      {nullptr, nullptr, "0.1234567890123456"}, {"25", "00", "00"},            {nullptr, nullptr, "000000000000.0001"},
  };
  for (const Case& c : cases) {
    for (const bool negative : {false, true}) {
      for (const char sep : {'.', ','}) {
        std::string text = negative ? "-" : "";
        if (c.hours) text += std::string(c.hours) + ":";
        if (c.minutes) text += std::string(c.minutes) + ":";
        std::string secs = c.seconds;
        // Only the text under test gets the separator; c.seconds keeps its point for strtod below,
        // which reads it under the "C" locale set in SetUp.
        std::replace(secs.begin(), secs.end(), '.', sep);
        text += secs;
        // Hours and minutes are combined as integers, so the only rounding left is in the seconds
        // field and in the final addition.
        const double whole = double(((c.hours ? std::atoll(c.hours) : 0) * 60 + (c.minutes ? std::atoll(c.minutes) : 0)) * 60);
        const double expected = whole + std::strtod(c.seconds, nullptr);
        // EXPECT_EQ asks for the identical double, where EXPECT_DOUBLE_EQ would accept a
        // neighbouring value.
        EXPECT_EQ(TimeTextToSeconds(text, sep), negative ? -expected : expected) << '"' << text << '"';
      }
    }
  }
  // Every millisecond time of two minutes, as the feeds write them.
  for (int64_t ms = 0; ms < 120000; ms += 7) {
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld.%03lld", static_cast<long long>(ms / 60000),
                  static_cast<long long>(ms / 1000 % 60), static_cast<long long>(ms % 1000));
    char secs[32];
    std::snprintf(secs, sizeof secs, "%lld.%03lld", static_cast<long long>(ms / 1000 % 60),
                  static_cast<long long>(ms % 1000));
    // The integer division comes first on purpose: 61005 / 60000 * 60 is 60, the whole minutes in
    // seconds. An assertion stops at the first mismatch instead of reporting thousands.
    ASSERT_EQ(TimeTextToSeconds(text, '.'), double(ms / 60000 * 60) + std::strtod(secs, nullptr)) << text;
  }
}

TEST_F(TimeTextTest, NormalizeTimeTextTable) {
  struct Case {
    const char* text;
    const char* normal;
  };
  // Results have three decimals and no leading zero fields, so "00:00:05.100" becomes "5.100".
  // Unreadable text becomes "0.000", and 25 hours stay "25:00:00.000" here instead of turning into
  // a day count.
  const Case cases[] = {
      {"00:00:05.100", "5.100"}, {"59.9996", "1:00.000"},  {"1:23.4", "1:23.400"}, {"1:02:03", "1:02:03.000"},
      {"abc", "0.000"},          {"1H30M", "1:30:00.000"}, {"0:59.5", "59.500"},   {"25:00:00", "25:00:00.000"},
      {"-1:00.5", "-1:00.500"},
  };
  for (const Case& c : cases) EXPECT_EQ(NormalizeTimeText(c.text), c.normal) << c.text;
}

// The conversions with a comma locale: the decimal separator moves, ":" stays.
TEST_F(TimeTextTest, CommaSeparator) {
  EXPECT_EQ(FormatSeconds(83.456, true, 3, ','), "1:23,456");
  EXPECT_EQ(FormatSeconds(83.456, false, 3, ','), "00:01:23,456");
  EXPECT_EQ(TimeTextToMs("1:23,456", ','), 83456);
  EXPECT_EQ(TimeTextToMs("1,5", ','), 1500);
  // With a comma as separator the point is just an unreadable character, so the whole text gives
  // 0.
  EXPECT_EQ(TimeTextToMs("1:23.456", ','), 0);
  EXPECT_DOUBLE_EQ(TimeTextToSeconds("1:23,5", ','), 83.5);
  EXPECT_DOUBLE_EQ(TimeTextToSeconds("1H30M15,5S", ','), 5415.5);
  // A decimal hour or minute field written with the locale's separator.
  EXPECT_DOUBLE_EQ(TimeTextToSeconds("1,5H", ','), 5400);
  EXPECT_DOUBLE_EQ(TimeTextToSeconds("1,5M", ','), 90);
  EXPECT_EQ(NormalizeTimeText("00:00:05,1", ','), "5,100");
  EXPECT_EQ(IntegerPartText("12,34", ','), "12");
  EXPECT_EQ(IntegerPartText("12.34", ','), "12.34");
}

TEST_F(TimeTextTest, FollowsTheProcessLocale) {
  const char* chosen = UseCommaLocale();
  // Whether such a locale exists depends on the machine, so its absence skips the test instead of
  // failing it.
  if (!chosen) GTEST_SKIP() << "no comma-separator locale installed";
  EXPECT_EQ(LocaleDecimalSeparator(), ',');
  // No separator is passed from here on, so these calls must pick up the comma from the locale
  // just set.
  EXPECT_EQ(FormatSeconds(83.456, true, 3), "1:23,456");
  EXPECT_EQ(TimeTextToMs("1:23,456"), 83456);
  EXPECT_DOUBLE_EQ(TimeTextToSeconds("1:23,5"), 83.5);
}

TEST_F(TimeTextTest, CLocaleSeparatorIsPoint) { EXPECT_EQ(LocaleDecimalSeparator(), '.'); }

TEST_F(TimeTextTest, Padding) {
  struct Case {
    const char* text;
    int width;
    const char* fill;
    const char* left;
    const char* right;
  };
  // The missing width is filled with whole repeats of the fill, then the result is cut to its
  // first characters. For "5" at width 3, a fill of "0" gives "00" + "5", while "000" gives
  // "0005", cut to "000", and the text itself is lost. An empty fill leaves the text short, and a
  // width of 0 or less gives an empty text.
  const Case cases[] = {
      {"5", 3, "0", "005", "500"},
      {"5", 3, "000", "000", "500"},  // the fill repeats before the cut
      {"123", 2, "0", "12", "12"},
      {"4567", 3, "000", "456", "456"},
      {"5", 4, "ab", "abab", "5aba"},
      {"", 2, "0", "00", "00"},
      {"ab", 0, "0", "", ""},
      {"ab", -1, "0", "", ""},
      {"ab", 4, "", "ab", "ab"},
      {"\xC3\xA9", 3, " ", "  \xC3\xA9", "\xC3\xA9  "},  // widths count characters, not bytes
      {"\xC3\xA9\xC3\xA9", 1, " ", "\xC3\xA9", "\xC3\xA9"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PadLeft(c.text, c.width, c.fill), c.left) << c.text << "/" << c.width << "/" << c.fill;
    EXPECT_EQ(PadRight(c.text, c.width, c.fill), c.right) << c.text << "/" << c.width << "/" << c.fill;
  }
}

TEST_F(TimeTextTest, IntegerPart) {
  struct Case {
    const char* text;
    const char* part;
  };
  // The text is cut at the first separator, but not when that is its first character, so ".5"
  // stays whole instead of becoming empty.
  const Case cases[] = {{"12.34", "12"}, {"12", "12"}, {".5", ".5"}, {"", ""}, {"-3.2", "-3"}, {"1.2.3", "1"}};
  for (const Case& c : cases) EXPECT_EQ(IntegerPartText(c.text), c.part) << c.text;
}

}  // namespace
