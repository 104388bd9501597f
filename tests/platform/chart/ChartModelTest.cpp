/*
 * Checks the chart model as plain data, without a widget: axis limits, the ranges the model
 * derives from its series, bar width, point colours, sorting, tick steps and their texts. The last
 * test sends a filled model through ini text into a second model and compares the two. Each test
 * builds its own objects, so nothing carries over from one to the next. Where a test loops over a
 * table of cases, the text streamed into the check names the row that failed.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/chart/ChartModel.h"
#include "platform/chart/ChartTemplate.h"
#include "platform/ini/IniFile.h"

namespace {

// Times are fractions of a day: 1.0 is a whole day, 14.0 / 24 is two in the afternoon, and a
// minute is one of 1440 parts.
constexpr double kMinute = 1.0 / 1440;

// A refused value returns false and leaves both ends as they were: on 10 to 20, a maximum of 5
// changes nothing, while a maximum of 10 is accepted and gives the empty span 10 to 10. NaN
// compares false with every number, so a plain "less than" test on it would not be enough to
// refuse it.
TEST(ChartAxis, EndsBeyondTheOtherEndAreRefused) {
  struct Case {
    const char* What;
    double Min, Max;  // set first
    bool SetMin;      // then this end
    double Value;
    bool Accepted;
    double WantMin, WantMax;
  } Cases[] = {
      {"maximum below the minimum", 10, 20, false, 5, false, 10, 20},
      {"maximum equal to the minimum", 10, 20, false, 10, true, 10, 10},
      {"minimum above the maximum", 10, 20, true, 25, false, 10, 20},
      {"minimum inside", 10, 20, true, 15, true, 15, 20},
      {"not a number", 10, 20, true, std::nan(""), false, 10, 20},
  };
  for (const Case& C : Cases) {
    TChartAxis A;
    // Both ends go in together, so the starting pair does not depend on the limits a new axis has.
    ASSERT_TRUE(A.SetMinMax(C.Min, C.Max)) << C.What;
    EXPECT_EQ(C.SetMin ? A.SetMinimum(C.Value) : A.SetMaximum(C.Value), C.Accepted) << C.What;
    EXPECT_EQ(A.Minimum(), C.WantMin) << C.What;
    EXPECT_EQ(A.Maximum(), C.WantMax) << C.What;
  }
  TChartAxis A;
  EXPECT_FALSE(A.SetMinMax(5, 4));
}

TEST(ChartModel, RangesComeFromTheDataOfTheirSide) {
  TChartModel C;
  EXPECT_EQ(C.Range(TAxisSide::Left).Min, 0);
  EXPECT_EQ(C.Range(TAxisSide::Left).Max, 1);  // no data
  TChartSeries& L = C.AddSeries(TSeriesKind::Line);
  L.Add(3, 90);
  L.Add(1, 95);
  TChartSeries& R = C.AddSeries(TSeriesKind::Line);
  R.VerticalAxis = TAxisSide::Right;
  R.Add(7, 20);
  EXPECT_EQ(C.Range(TAxisSide::Left).Min, 90);
  EXPECT_EQ(C.Range(TAxisSide::Left).Max, 95);
  EXPECT_EQ(C.Range(TAxisSide::Right).Min, 19);  // one value: widened by one
  EXPECT_EQ(C.Range(TAxisSide::Right).Max, 21);
  // The bottom axis serves both series whatever their vertical axis: the X values 3, 1 and 7 give
  // 1 to 7.
  EXPECT_EQ(C.Range(TAxisSide::Bottom).Min, 1);
  EXPECT_EQ(C.Range(TAxisSide::Bottom).Max, 7);
  // A fixed maximum with an automatic minimum.
  TChartAxis& Left = C.Axis(TAxisSide::Left);
  // Only the maximum is taken off automatic here. The minimum therefore still comes from the data
  // (90), while the fixed 100 replaces the data's 95.
  Left.Automatic = false;
  Left.AutomaticMaximum = false;
  ASSERT_TRUE(Left.SetMaximum(100));
  EXPECT_EQ(C.Range(TAxisSide::Left).Min, 90);
  EXPECT_EQ(C.Range(TAxisSide::Left).Max, 100);
}

TEST(ChartModel, BarsStandOnZeroAndShareTheGap) {
  TChartModel C;
  TChartSeries& A = C.AddSeries(TSeriesKind::Bar);
  TChartSeries& B = C.AddSeries(TSeriesKind::Bar);
  for (int X = 1; X <= 3; ++X) {
    // A is written to after B was added, so a reference from AddSeries has to stay valid when
    // further series are added.
    A.Add(X, 4);
    B.Add(X, 2);
  }
  // The X values lie 1 apart and two series share that gap: 0.35 for each bar, 0.7 together, the
  // rest left free between the groups.
  EXPECT_DOUBLE_EQ(C.BarWidth(), 0.35);
  EXPECT_EQ(C.Range(TAxisSide::Left).Min, 0);
  // The range makes room for the bars at the first X, so it begins at 0.65 and not at 1; the left
  // axis above begins at 0 although the smallest value is 2.
  EXPECT_DOUBLE_EQ(C.Range(TAxisSide::Bottom).Min, 1 - 0.35);
}

TEST(ChartSeries, PointsOfTheSeriesColourTakeIt) {
  TChartModel C;
  TChartSeries& S = C.AddSeries(TSeriesKind::Point);
  S.Color = 0x123456;
  // kSeriesColor is a marker and no colour to paint with; PointColor swaps it for the series'
  // colour, while 255 comes back as it is.
  S.Add(1, 1, "", kSeriesColor);
  S.Add(2, 2, "", 255);
  EXPECT_EQ(S.PointColor(S.Points()[0]), 0x123456u);
  EXPECT_EQ(S.PointColor(S.Points()[1]), 255u);
  // New series take the palette's colours in turn.
  EXPECT_EQ(C.Series(0).Color, 0x123456u);
  // The second series gets palette entry 1 even though the first one's own colour was overwritten.
  EXPECT_EQ(C.AddSeries(TSeriesKind::Line).Color, ChartPalette()[1]);
}

TEST(ChartSeries, SortedValuesAreRenumberedAlongX) {
  TChartSeries S(TSeriesKind::Line);
  S.Add(1, 93, "a");
  S.Add(2, 91, "b");
  S.Add(3, 92, "c");
  // Y and label move together while X is dealt out again from the front: 93/a, 91/b, 92/c become
  // 91/b, 92/c, 93/a, and "b", which had X 2, now has X 1.
  S.SortValues(true);
  ASSERT_EQ(S.Count(), 3u);
  EXPECT_EQ(S.Points()[0].Y, 91);
  EXPECT_EQ(S.Points()[0].X, 1);
  EXPECT_EQ(S.Points()[0].Label, "b");
  EXPECT_EQ(S.Points()[2].Y, 93);
  EXPECT_EQ(S.MaxY(), 93);
  EXPECT_EQ(S.MinY(), 91);
  S.SortValues(false);
  EXPECT_EQ(S.Points()[0].Y, 93);
}

// Valid numbers run from 0 to 15. The cases sit on both sides of the upper end and just below
// zero, where an unchecked cast would give a value outside the enumeration.
TEST(ChartShapes, StoredNumbersOutsideTheSixteenShapesGiveTheRectangle) {
  EXPECT_EQ(PointShapeFromNumber(14), TPointShape::Donut);
  EXPECT_EQ(PointShapeFromNumber(15), TPointShape::Arrow);
  EXPECT_EQ(PointShapeFromNumber(16), TPointShape::Rectangle);
  EXPECT_EQ(PointShapeFromNumber(-1), TPointShape::Rectangle);
}

TEST(ChartTicks, TimeOfDayTicksAreTimesOfTheDay) {
  TChartAxis A;
  A.DateTime = true;
  A.Increment = kMinute;
  const TAxisRange R{14.0 / 24, 14.0 / 24 + 5 * kMinute};
  // 1000 pixels have ample room for six labels of 50, so the increment of one minute is kept as
  // the step.
  const double Step = TickStep(A, R, 1000, 50);
  EXPECT_DOUBLE_EQ(Step, kMinute);
  std::vector<std::string> Texts;
  for (double V : TickValues(R, Step)) Texts.push_back(TickText(A, V, Step));
  // Both ends are ticks, so five minutes give six texts. The sums of fractions are inexact, and
  // rounding must neither lose 14:05:00 nor turn a time into 14:00:59.
  EXPECT_EQ(Texts, (std::vector<std::string>{"14:00:00", "14:01:00", "14:02:00", "14:03:00", "14:04:00",
                                             "14:05:00"}));
}

TEST(ChartTicks, CrowdedIncrementsBecomeReadableMultiples) {
  struct Case {
    double Increment, Span, Pixels, LabelPixels, Want;
  } Cases[] = {
      {1, 10, 1000, 20, 1},     // room: the increment
      {1, 300, 500, 20, 20},    // 300 laps in 500 px: 17 labels at most, every 20th lap
      {5, 300, 500, 20, 20},    // a multiple of 5
      {0, 300, 500, 20, 20},    // no increment: a readable step
      {0, 0.7, 700, 30, 0.05},  // 18 labels at most
  };
  // In the second row 300 / 17 is about 17.6, so 20 is the readable step that fits: 16 ticks from
  // 0 to 300.
  for (const Case& C : Cases) {
    TChartAxis A;
    A.Increment = C.Increment;
    const double Step = TickStep(A, {0, C.Span}, C.Pixels, C.LabelPixels);
    EXPECT_NEAR(Step, C.Want, 1e-12) << C.Increment << " " << C.Span;
    // Without an increment there is nothing to divide by: fmod with zero gives NaN, which would
    // fail the check.
    if (C.Increment > 0) {
      EXPECT_NEAR(std::fmod(Step, C.Increment), 0, 1e-9);
    }
  }
  // A date-time axis picks whole minutes: an hour over 600 px takes ten
  // labels at most; with an increment of 3 minutes, a multiple of it.
  TChartAxis T;
  T.DateTime = true;
  EXPECT_DOUBLE_EQ(TickStep(T, {0, 60 * kMinute}, 600, 50), 10 * kMinute);
  // Ten minutes is no multiple of 3, so the step goes up to 15 minutes, four steps to the hour.
  T.Increment = 3 * kMinute;
  EXPECT_NEAR(TickStep(T, {0, 60 * kMinute}, 600, 50), 15 * kMinute, 1e-12);
}

// The step decides the decimals, not the value: 5 gives none, 2.5 one and 0.05 two. A tiny
// negative remainder such as -1e-17 must read "0.0", without a minus sign.
TEST(ChartTicks, NumberTextsHaveTheDecimalsOfTheStep) {
  TChartAxis A;
  struct Case {
    double Value, Step;
    const char* Want;
  } Cases[] = {{20, 5, "20"}, {0.15, 0.05, "0.15"}, {92.5, 2.5, "92.5"}, {-1e-17, 0.5, "0.0"}, {3, 1, "3"}};
  for (const Case& C : Cases) EXPECT_EQ(TickText(A, C.Value, C.Step), C.Want) << C.Value;
}

// A single h is not padded and hh is. Whole days drop out in both directions: a day and a half
// hour reads 0:30:00, and one hour before zero reads 23:00.
TEST(ChartTicks, DayTimeFormatsWrapIntoOneDay) {
  struct Case {
    double Days;
    const char* Format;
    const char* Want;
  } Cases[] = {
      {9.5 / 24, "h:nn:ss", "9:30:00"},
      {9.5 / 24, "hh:nn:ss", "09:30:00"},
      {1 + 0.5 / 24, "h:nn:ss", "0:30:00"},  // the day is dropped
      {(3600 + 61.25) / 86400, "h:nn:ss.zzz", "1:01:01.250"},
      {-1.0 / 24, "h:nn", "23:00"},
  };
  for (const Case& C : Cases) EXPECT_EQ(FormatDayTime(C.Days, C.Format), C.Want) << C.Format;
}

TEST(ChartTemplate, LookAndSeriesWithPointsComeBack) {
  TChartModel C;
  C.Title = {"Gap Analysis", "second line"};
  C.SubTitle = {"sub"};
  C.BackColor = kBlack;
  C.TitleColor = kWhite;
  TChartAxis& Left = C.Axis(TAxisSide::Left);
  Left.Title = "Gap (s)";
  Left.Inverted = true;
  Left.Automatic = false;
  ASSERT_TRUE(Left.SetMinMax(-5, 30));
  C.Axis(TAxisSide::Bottom).DateTime = true;
  C.Axis(TAxisSide::Bottom).LabelAngle = 90;
  TChartSeries& L = C.AddSeries(TSeriesKind::Line);
  L.Title = "12-Smith";
  L.Color = 0x00AA00;
  L.PointShape = TPointShape::Donut;
  L.LineWidth = 2;
  // The semicolon and the space in the label are there to show that the stored form of a point
  // keeps its fields apart from the text in them.
  L.Add(1, 92.125, "lap; one", 65535);
  L.Add(2, 1e-7, "", kSeriesColor);
  TChartSeries& B = C.AddSeries(TSeriesKind::Bar);
  B.VerticalAxis = TAxisSide::Right;
  B.Add(3, 4);

  IniFile Ini;
  // The model goes through ToString and a second IniFile, so the comparison covers the written
  // text and its parsing, not just values kept in memory.
  SaveChartTemplate(C, Ini);
  IniFile Read;
  Read.LoadFromString(Ini.ToString());
  TChartModel D;
  D.AddSeries(TSeriesKind::Point);  // replaced
  ASSERT_TRUE(LoadChartTemplate(D, Read));
  EXPECT_EQ(D.Title, C.Title);
  EXPECT_EQ(D.SubTitle, C.SubTitle);
  EXPECT_EQ(D.BackColor, kBlack);
  EXPECT_EQ(D.TitleColor, kWhite);
  EXPECT_EQ(D.Axis(TAxisSide::Left).Title, "Gap (s)");
  EXPECT_TRUE(D.Axis(TAxisSide::Left).Inverted);
  EXPECT_FALSE(D.Axis(TAxisSide::Left).Automatic);
  EXPECT_EQ(D.Axis(TAxisSide::Left).Minimum(), -5);
  EXPECT_EQ(D.Axis(TAxisSide::Left).Maximum(), 30);
  EXPECT_TRUE(D.Axis(TAxisSide::Bottom).DateTime);
  EXPECT_EQ(D.Axis(TAxisSide::Bottom).LabelAngle, 90);
  ASSERT_EQ(D.SeriesCount(), 2u);
  const TChartSeries& L2 = D.Series(0);
  EXPECT_EQ(L2.Kind(), TSeriesKind::Line);
  EXPECT_EQ(L2.Title, "12-Smith");
  EXPECT_EQ(L2.Color, 0x00AA00u);
  EXPECT_EQ(L2.PointShape, TPointShape::Donut);
  EXPECT_EQ(L2.LineWidth, 2);
  ASSERT_EQ(L2.Count(), 2u);
  EXPECT_EQ(L2.Points()[0].X, 1);
  EXPECT_EQ(L2.Points()[0].Y, 92.125);
  EXPECT_EQ(L2.Points()[0].Label, "lap; one");
  EXPECT_EQ(L2.Points()[0].Color, 65535u);
  // Compared exactly: 1e-7 has no exact binary form, so the text must carry enough digits to give
  // the same double again.
  EXPECT_EQ(L2.Points()[1].Y, 1e-7);
  // The marker itself is stored, not the colour it stood for, so the point still follows its
  // series after loading.
  EXPECT_EQ(L2.Points()[1].Color, kSeriesColor);
  EXPECT_EQ(D.Series(1).Kind(), TSeriesKind::Bar);
  EXPECT_EQ(D.Series(1).VerticalAxis, TAxisSide::Right);

  // Text that is no template leaves the chart alone.
  IniFile Junk;
  Junk.LoadFromString("[Other]\nx=1\n");
  EXPECT_FALSE(LoadChartTemplate(D, Junk));
  EXPECT_EQ(D.SeriesCount(), 2u);
}

}  // namespace
