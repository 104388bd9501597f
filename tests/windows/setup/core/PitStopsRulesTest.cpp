// The rules of the setup dialog's pit stop options: the calculator's three
// values written in order up to the first text that is no number, the
// metric fuel rate, the minimum pit time, the thresholds and the average
// lap override.
#include <gtest/gtest.h>

#include "windows/setup/core/PitStopsRules.h"

TEST(SetupPitStopsRules, PitTimeRangeAndFuelRateStopAtTheFirstBadText) {
  const struct {
    const char* Name;
    const char *Pit, *Range, *Rate;
    // Multiplies the milliseconds: at 10, a pit time of 1.5 s becomes 1.5 * 1000 * 10 = 15000. The
    // fuel rate is no time and stays 0.5.
    int32_t TimeFactor;
    // A metric rate is divided by 3.7854118 before it is stored, so that very number is stored as
    // 1.
    bool Metric;
    // The writes made before the first bad text stay in the list, so Bad does not mean that
    // nothing is to be stored: "wide" as the range still leaves the pit time. An empty text is
    // bad, while "0" is a value.
    std::vector<TSettingWrite> Want;
    bool Bad;
  } Cases[] = {
      {"all", "45.5", "2", "1", 1, false,
       {{"PitStops", "Time", "45500"}, {"PitStops", "PitStopRange", "2000"}, {"PitStops", "FuelFlowRate", "1"}},
       false},
      {"bad range", "45.5", "wide", "1", 1, false, {{"PitStops", "Time", "45500"}}, true},
      {"bad pit time", "x", "2", "1", 1, false, {}, true},
      {"bad rate", "30", "0", "", 1, false, {{"PitStops", "Time", "30000"}, {"PitStops", "PitStopRange", "0"}}, true},
      {"time factor", "1.5", "0.25", "0.5", 10, false,
       {{"PitStops", "Time", "15000"}, {"PitStops", "PitStopRange", "2500"}, {"PitStops", "FuelFlowRate", "0.5"}},
       false},
      {"metric", "1", "1", "3.7854118", 1, true,
       {{"PitStops", "Time", "1000"}, {"PitStops", "PitStopRange", "1000"}, {"PitStops", "FuelFlowRate", "1"}},
       false},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    const TPitTimeCommit R = PitTimeCommit(C.Pit, C.Range, C.Rate, C.TimeFactor, C.Metric);
    EXPECT_EQ(R.Settings, C.Want);
    EXPECT_EQ(R.Bad, C.Bad);
  }
  // The way back for display: a stored 1 shows as 3.785 in metric, with three decimals either way.
  EXPECT_EQ(FuelRateText(1, true), "3.785");
  EXPECT_EQ(FuelRateText(0.5, false), "0.500");
}

TEST(SetupPitStopsRules, MinimumTimeThresholdsAndTheOverride) {
  EXPECT_EQ(MinimumPitTimeUnits("20.5", 1), 20500);
  EXPECT_EQ(MinimumPitTimeUnits("0.0005", 1), 0);  // 0.5 ms: halves to even
  EXPECT_EQ(MinimumPitTimeUnits("abc", 1), std::nullopt);
  // Blanks around the count are dropped, but a fraction is refused rather than rounded.
  EXPECT_EQ(ThresholdLaps(" 30 "), 30);
  EXPECT_EQ(ThresholdLaps("x"), std::nullopt);
  EXPECT_EQ(ThresholdLaps("3.5"), std::nullopt);
  EXPECT_EQ(ThresholdMessage("x"), "Error setting Threshold :x not a valid lap count.");
  const struct {
    bool Checked;
    const char* Text;
    int32_t TimeFactor;
    // No value means nothing may be stored, and 0 means the override is off. An unchecked box
    // gives 0 without judging the text, so "nonsense" raises no error.
    std::optional<int32_t> Value;
    const char* Error;
  } Cases[] = {{true, "1:30.500", 1, 90500, ""},  {true, "90.5", 1, 90500, ""},
               {true, "1:30.5", 10, 905000, ""},  {false, "1:30.500", 1, 0, ""},
               {false, "nonsense", 1, 0, ""},     {true, "1:xx", 1, 0, ""},
               {true, "fast", 1, std::nullopt, "'fast' is not a valid floating point value"}};
  // 1:30.500 is 90.5 s, so 90500 units, or 905000 at a factor of 10. Bad text differs by its form:
  // with a colon, "1:xx" becomes 0 without an error, while "fast" gives no value and a message.
  for (const auto& C : Cases) {
    const TOverrideValue V = AverageLapOverride(C.Checked, C.Text, C.TimeFactor);
    EXPECT_EQ(V.Value, C.Value) << C.Text;
    EXPECT_EQ(V.Error, C.Error) << C.Text;
  }
}
