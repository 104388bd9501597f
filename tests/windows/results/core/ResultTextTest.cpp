// The time and speed texts every column shares: decimals from the session
// and the grid setting, minutes form, 7 significant digits, the bound of no
// time, metric speeds; read through the columns that show them plainly.

#include <clocale>

#include "ColumnsFixture.h"
#include "CommaLocale.h"
#include "windows/results/core/ResultText.h"
#include "model/CompetitorRecords.h"

using ResultTextTest = ColumnsTest;

TEST_F(ResultTextTest, TimeTextFollowsMinutesOptionAndDecimals) {
  struct Case {
    bool minutes;
    // The smaller of the two decimal settings wins: 2 and 3 turn 83456 into 83.46, 3 and 5 into
    // 83.456. The factor is the number of time units in a millisecond, so 595000 at factor 10 is
    // 59.5 s.
    int32_t sessionDecimals, digits, factor;
    int64_t units;
    const char* text;
  };
  const Case cases[] = {
      {true, 3, 3, 1, 59500, "59.500"},
      {true, 3, 3, 1, 3723400, "1:02:03.400"},
      {true, 3, 3, 1, 83456, "1:23.456"},
      {false, 3, 3, 1, 59500, "59.500"},
      {false, 3, 3, 1, 3723400, "3723.400"},
      // Rounded to 7 significant digits first.
      {false, 3, 3, 1, 12345678, "12345.680"},
      // The smaller of the session's decimals and the grid setting.
      {false, 3, 5, 1, 83456, "83.456"},
      {false, 3, 1, 1, 83456, "83.5"},
      {false, 3, 0, 1, 83456, "83"},
      {true, 3, 0, 1, 83456, "1:23"},
      {false, 2, 3, 1, 83456, "83.46"},
      // Time units of a time factor of 10.
      {false, 3, 3, 10, 595000, "59.500"},
      {false, 3, 3, 1, -1500, "-1.500"},
      {true, 3, 3, 1, -1500, "-1.500"},
  };
  for (const Case& c : cases) {
    ShowMinutes = c.minutes;
    ResultsDigits = c.digits;
    LiveSession.Decimals = c.sessionDecimals;
    // The settings are shared state, so each case sets all four before it asks for the text.
    LiveSession.TimeFactor = c.factor;
    TCompetitorInfo car = Car();
    car.LapTime = c.units;
    EXPECT_EQ(Text("LapTime", car), c.text) << c.units << " minutes " << c.minutes << " digits " << c.digits;
  }
}

TEST_F(ResultTextTest, SpeedTextFollowsUnitsAndDigits) {
  struct Case {
    bool metric;
    int32_t digits;
    double mph;
    const char* text;
  };
  // Metric multiplies by 1.609344, so 100 becomes 160.934. A setting of 5 digits still gives three
  // decimals.
  const Case cases[] = {
      {false, 3, 123.4567, "123.457"}, {true, 3, 100, "160.934"}, {false, 5, 123.4567, "123.457"},
      {true, 1, 100, "160.9"},         {false, 0, 123.5, "124"},  {false, 3, 0, "0.000"},
  };
  for (const Case& c : cases) {
    LiveSession.Metric = c.metric;
    ResultsDigits = c.digits;
    TCompetitorInfo car = Car();
    car.BestSpeed = c.mph;
    EXPECT_EQ(Text("BestSpeed", car), c.text) << c.mph << " metric " << c.metric;
  }
}

TEST_F(ResultTextTest, LapTimeBoundOfNoTimeFollowsLiveTimeFactor) {
  struct Case {
    int32_t factor;
    int64_t best;
    bool shown;
  };
  // The bound is 3599000 times the factor, and reaching it already counts as no time: 3598999
  // shows at factor 1 and 3599000 does not. At factor 2 the bound moves to 7198000.
  const Case cases[] = {
      {1, 3599000, false}, {1, 3598999, true}, {1, 3600000, false}, {2, 3599000, true}, {2, 7198000, false}};
  ShowMinutes = 1;
  for (const Case& c : cases) {
    LiveSession.TimeFactor = c.factor;
    TCompetitorInfo car = Car();
    car.FastTime = c.best;
    EXPECT_EQ(!Text("FastTime", car).empty(), c.shown) << c.best << " at factor " << c.factor;
  }
}

TEST_F(ResultTextTest, DecimalSeparatorIsTheLocales) {
  // The skip leaves the test at once, so the checks below run only with a comma locale in place.
  if (!UseCommaLocale()) GTEST_SKIP() << "no locale with a decimal comma on this machine";
  TCompetitorInfo car = Car();
  car.LapTime = 83456;
  car.BestSpeed = 123.4567;
  EXPECT_EQ(Text("LapTime", car), "83,456");
  ShowMinutes = 1;
  EXPECT_EQ(Text("LapTime", car), "1:23,456");
  EXPECT_EQ(Text("BestSpeed", car), "123,457");
  // The locale belongs to the whole process, and tests that run later expect a decimal point. The
  // checks above are non-fatal, so this line is reached even when one of them fails.
  std::setlocale(LC_NUMERIC, "C");
}
