/*
 * Checks date values that count days from 1899-12-30, with the time of day as the fraction.
 * Encoding, decoding, rounding, weekdays and formatting are compared with fixed dates, while the
 * clock functions can only be checked by bounds and against each other.
 */
#include "common/DateTime.h"
#include "model/RecordBasics.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(DateTime, EncodeDateMatchesTheDayCount) {
  struct Case {
    int y, m, d;
    double value;
  };
  // 1900 is no leap year here: 1 January is 2, and 31 + 28 days later 1 March is 61. Days before
  // the epoch are negative.
  const Case cases[] = {
      {1899, 12, 30, 0.0},   {1899, 12, 31, 1.0},       {1900, 1, 1, 2.0},      {1900, 3, 1, 61.0},
      {2000, 1, 1, 36526.0}, {2000, 2, 29, 36585.0},    {2009, 3, 21, 39893.0}, {1899, 12, 29, -1.0},
      {1, 1, 1, -693593.0},  {9999, 12, 31, 2958465.0},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(EncodeDate(c.y, c.m, c.d), c.value) << c.y << "-" << c.m << "-" << c.d;
    int y, m, d;
    DecodeDate(c.value, y, m, d);
    EXPECT_EQ(y, c.y);
    EXPECT_EQ(m, c.m);
    EXPECT_EQ(d, c.d);
  }
}

TEST(DateTime, InvalidDatesAndTimesAreRefused) {
  struct DateCase {
    int y, m, d;
  };
  const DateCase dates[] = {{1900, 2, 29}, {2001, 2, 29}, {2000, 13, 1}, {2000, 0, 1},
                            {2000, 4, 31}, {0, 1, 1},     {10000, 1, 1}, {2000, 1, 0}};
  for (const DateCase& c : dates) {
    // The preset value shows that a refused date leaves the output untouched. EncodeDate instead
    // returns 0.0, which is also the valid value of 1899-12-30.
    TDateTime v = 123;
    EXPECT_FALSE(TryEncodeDate(c.y, c.m, c.d, v)) << c.y << "-" << c.m << "-" << c.d;
    EXPECT_EQ(v, 123);
    EXPECT_EQ(EncodeDate(c.y, c.m, c.d), 0.0);
  }
  struct TimeCase {
    int h, n, s, ms;
    bool ok;
  };
  // Hour 24 is accepted only as the exact end of the day; one millisecond more is refused.
  const TimeCase times[] = {{23, 59, 59, 999, true}, {24, 0, 0, 0, true},    {24, 0, 0, 1, false}, {0, 60, 0, 0, false},
                            {0, 0, 60, 0, false},    {0, 0, 0, 1000, false}, {-1, 0, 0, 0, false}};
  for (const TimeCase& c : times) {
    TDateTime v = 0;
    EXPECT_EQ(TryEncodeTime(c.h, c.n, c.s, c.ms, v), c.ok) << c.h << ":" << c.n << ":" << c.s << "." << c.ms;
  }
  EXPECT_DOUBLE_EQ(EncodeTime(24, 0, 0, 0), 1.0);
}

TEST(DateTime, TimeOfDayRoundTripsToTheMillisecond) {
  struct Case {
    int h, n, s, ms;
  };
  const Case cases[] = {{0, 0, 0, 0}, {0, 0, 0, 1}, {12, 0, 0, 0}, {13, 45, 7, 123}, {23, 59, 59, 999}};
  for (const Case& c : cases) {
    // Adding the date leaves fewer bits for the fraction, but near 39893 a double still resolves
    // well under a millisecond, so rounding recovers the exact time.
    const TDateTime v = EncodeDate(2009, 3, 21) + EncodeTime(c.h, c.n, c.s, c.ms);
    int h, n, s, ms;
    DecodeTime(v, h, n, s, ms);
    EXPECT_EQ(h, c.h);
    EXPECT_EQ(n, c.n);
    EXPECT_EQ(s, c.s);
    EXPECT_EQ(ms, c.ms);
    // For 13:45:07.123 this is 49507 * 1000 + 123 = 49507123.
    const int64_t expectMs = ((c.h * 60LL + c.n) * 60 + c.s) * 1000 + c.ms;
    EXPECT_EQ(DateTimeToMsOfDay(v), expectMs);
    EXPECT_DOUBLE_EQ(DateOf(v), EncodeDate(2009, 3, 21));
    EXPECT_EQ(DateTimeToMsOfDay(MsOfDayToDateTime(expectMs)), expectMs);
  }
}

TEST(DateTime, RoundingToMillisecondsCarriesIntoTheNextDay) {
  // 0.4 ms before midnight rounds to 86400000 ms, a whole day. The carry has to reach the date, or
  // the result would be 00:00 on the 21st, a day early.
  const TDateTime almost = EncodeDate(2009, 3, 21) + 86399999.6 / kMsPerDay;
  int y, m, d, h, n, s, ms;
  DecodeDateTime(almost, y, m, d, h, n, s, ms);
  EXPECT_EQ(d, 22);
  EXPECT_EQ(h, 0);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(s, 0);
  EXPECT_EQ(ms, 0);
}

TEST(DateTime, BeforeTheEpochTheTimeStillCountsFromMidnight) {
  // -1.25: the day before the epoch (whole part -1), a quarter day past midnight.
  int y, m, d, h, n, s, ms;
  // Flooring the value instead would give 18:00 on 28 December.
  DecodeDateTime(-1.25, y, m, d, h, n, s, ms);
  EXPECT_EQ(y, 1899);
  EXPECT_EQ(m, 12);
  EXPECT_EQ(d, 29);
  EXPECT_EQ(h, 6);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(DateTimeToMsOfDay(-1.25), 6 * 3600 * 1000);
}

TEST(DateTime, WeekdaysAndMilliseconds) {
  // Days run from Sunday = 1 to Saturday = 7, and the result must stay in that range for negative
  // dates too.
  EXPECT_EQ(DayOfWeek(0.0), 7);                       // 1899-12-30, Saturday
  EXPECT_EQ(DayOfWeek(EncodeDate(2009, 3, 21)), 7);   // Saturday
  EXPECT_EQ(DayOfWeek(EncodeDate(2026, 12, 15)), 3);  // Tuesday
  EXPECT_EQ(DayOfWeek(-1.0), 6);                      // Friday
  EXPECT_EQ(DateTimeToMs(1.5), kMsPerDay + kMsPerDay / 2);
  EXPECT_DOUBLE_EQ(MsToDateTime(kMsPerDay * 3), 3.0);
}

TEST(DateTime, FormatPatterns) {
  const TDateTime v = EncodeDate(2009, 3, 21) + EncodeTime(7, 5, 9, 45);
  struct Case {
    const char* pattern;
    const char* text;
  };
  // One-digit parts and 45 ms tell padded fields from plain ones: zzz gives 045, z gives 45.
  // Quoted text is copied without its quotes, and the doubled quote in 'o''clock' yields none.
  const Case cases[] = {
      {"yyyy-mm-dd hh:nn:ss", "2009-03-21 07:05:09"},
      {"yyyy-mm-dd_hhnnss", "2009-03-21_070509"},
      {"hh:nn:ss.zzz", "07:05:09.045"},
      {"hh:mm", "07:05"},  // m after an hour means minutes
      {"yy/m/d h:n:s.z", "09/3/21 7:5:9.45"},
      {"dd mmm yyyy", "21 Mar 2009"},
      {"dddd, mmmm d", "Saturday, March 21"},
      {"ddd", "Sat"},
      {"\"at\" hh 'o''clock'", "at 07 oclock"},
      {"YYYY-MM-DD", "2009-03-21"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatDateTime(c.pattern, v), c.text) << c.pattern;
}

TEST(DateTime, NowIsTodayAndCloseToTheClock) {
  const TDateTime now = Now();
  const TDateTime today = Today();
  EXPECT_GE(now, today);
  EXPECT_LT(now - today, 1.0 + 1e-6);
  EXPECT_GT(now, EncodeDate(2020, 1, 1));
  EXPECT_EQ(std::floor(now), DateOf(now));
}

}  // namespace
