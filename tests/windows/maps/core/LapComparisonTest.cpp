// The looks and texts of the lap comparisons: section colours, label lines,
// captions, the laps "Compare 2 Laps" finds, and the printed map's pen scale
// and curve padding.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/CompetitorRecords.h"
#include "model/Competitors.h"
#include "model/LiveCars.h"
#include "model/LiveLaps.h"
#include "model/LiveModel.h"
#include "model/LiveOrders.h"
#include "model/LiveTrack.h"
#include "model/SectionBests.h"
#include "windows/maps/core/LapComparison.h"

namespace {

constexpr TColor kCmpTrack = 0xC0C0C0;

// Makes one section per entry, in the same order. Times are in thousandths of a second: the label
// tests print a difference of 1000 as 1.000. Apart from the section times and the lap time nothing
// is filled in, so ranks have to come from LapDifference or from the test itself.
TLapTimes LapOfTimes(const std::vector<int32_t>& Times, int64_t LapTime = 0) {
  TLapTimes L;
  for (int32_t T : Times) {
    TSectionTimes S;
    S.SectionTime = T;
    L.Sections.push_back(S);
  }
  L.LapTime = LapTime;
  return L;
}

class LapComparisonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetLiveModel();
    TrackData.SectionList.clear();
    // The count of 4 passed to SectionColor in the tests below has to agree with this list, so it
    // is emptied first and then filled with exactly four sections.
    for (const char* Name : {"S1", "S2", "S3", "S4"}) {
      TSectionData S{};
      S.Name = Name;
      S.SectionType = "S";
      TrackData.SectionList.push_back(S);
    }
  }
  void TearDown() override { ResetLiveModel(); }
  TDeltaColors Delta;
};

}  // namespace

// LapDifference ranks the losses into D and SectionColor turns a rank into a shade. Losses of 300,
// 100, 200 and 0 rank first, third, second and not at all, hence R1, R3, R2 and G.
TEST_F(LapComparisonTest, SectionColoursFollowTheLossRanks) {
  // Section 0 lost 300, 1 lost 100, 2 lost 200, 3 equal.
  TLapTimes A = LapOfTimes({30300, 20100, 10200, 5000}), B = LapOfTimes({30000, 20000, 10000, 5000}), D;
  LapDifference(D, A, B, false);
  const std::vector<TColor> Expected = {Delta.R1, Delta.R3, Delta.R2, Delta.G};
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(SectionColor(A, B, D, i, 4, kCmpTrack, Delta), Expected[i]) << i;
}

TEST_F(LapComparisonTest, RankByPercentOrdersTheRedsByShareOfTheSection) {
  // Absolute losses 300 > 200 > 100, but as shares 100 of 1000 is the biggest.
  TLapTimes A = LapOfTimes({60300, 20200, 1100, 5000}), B = LapOfTimes({60000, 20000, 1000, 5000}), D;
  // With true the rank goes by loss over the section's time: 300 of 60000 is 0.5 %, 200 of 20000
  // is 1 % and 100 of 1000 is 10 %. The order of the reds is therefore the reverse of the absolute
  // one.
  LapDifference(D, A, B, true);
  EXPECT_EQ(SectionColor(A, B, D, 2, 4, kCmpTrack, Delta), Delta.R1);
  EXPECT_EQ(SectionColor(A, B, D, 1, 4, kCmpTrack, Delta), Delta.R2);
  EXPECT_EQ(SectionColor(A, B, D, 0, 4, kCmpTrack, Delta), Delta.R3);
}

TEST_F(LapComparisonTest, MissingTimesOnEitherSide) {
  struct Case {
    int32_t A, B;
    TColor Band, Label;
  } Cases[] = {
      {30000, 30000, Delta.G, Delta.G},  // equal
      {30000, 0, Delta.R1, Delta.R1},    // only A: a loss of its whole time
      {0, 30000, kCmpTrack, Delta.G},    // only B: the track, a green box
      {0, 0, kCmpTrack, Delta.G},
  };
  for (const Case& C : Cases) {
    // The other three sections are equal on both sides, so a loss in section 0 has no rival and
    // must take the first rank, R1.
    TLapTimes A = LapOfTimes({C.A, 1, 1, 1}), B = LapOfTimes({C.B, 1, 1, 1}), D;
    LapDifference(D, A, B, false);
    EXPECT_EQ(SectionColor(A, B, D, 0, 4, kCmpTrack, Delta), C.Band) << C.A << " " << C.B;
    EXPECT_EQ(SectionLabelColor(A, B, D, 0, 4, kCmpTrack, Delta), C.Label) << C.A << " " << C.B;
  }
}

// With one entry against a count of 4 the difference gives no rank, so the result is the plain R
// or G. A time missing in B gives the track colour here, while a full difference makes it a loss
// of the whole time and R1.
TEST_F(LapComparisonTest, ShortDifferenceComparesTheLapsDirectly) {
  const TLapTimes D = LapOfTimes({1});  // fewer sections than the track
  struct Case {
    int32_t A, B;
    TColor Expected;
  } Cases[] = {{30000, 30000, Delta.G}, {30001, 30000, Delta.R}, {29000, 30000, Delta.G}, {30000, 0, kCmpTrack}};
  for (const Case& C : Cases)
    EXPECT_EQ(SectionColor(LapOfTimes({C.A, 0}), LapOfTimes({C.B, 0}), D, 0, 4, kCmpTrack, Delta), C.Expected)
        << C.A << " " << C.B;
}

TEST_F(LapComparisonTest, TrapColours) {
  const TLapTimes None;
  // When the difference has an entry for the trap, its sign alone decides, so both laps can stay
  // empty. Without an entry the two laps are compared, and a zero time in B leaves the track
  // colour.
  EXPECT_EQ(TrapColor(None, None, LapOfTimes({5}), 0, kCmpTrack, Delta), Delta.R);
  EXPECT_EQ(TrapColor(None, None, LapOfTimes({0}), 0, kCmpTrack, Delta), Delta.G);
  EXPECT_EQ(TrapColor(LapOfTimes({110}), LapOfTimes({100}), None, 0, kCmpTrack, Delta), TColor{0x0000FF});
  EXPECT_EQ(TrapColor(LapOfTimes({100}), LapOfTimes({100}), None, 0, kCmpTrack, Delta), TColor{0x008000});
  EXPECT_EQ(TrapColor(LapOfTimes({100}), LapOfTimes({0}), None, 0, kCmpTrack, Delta), kCmpTrack);
}

// The first percentage is the difference over B's time with the sign turned, so slower is
// negative: 1000 of 30000 gives -3.33%. The second is the same difference over the whole lap's:
// 1000 of 2000 gives -50.00%. It is left out when the lap difference is negative.
TEST_F(LapComparisonTest, LabelLines) {
  struct Case {
    const char* What;
    int32_t A, B;
    int64_t LapDiff;
    bool Hide;
    int32_t Rank;
    const char* Line1;
    const char* Line2;
  } Cases[] = {
      {"share of a slower lap", 31000, 30000, 2000, false, 0, "S1 -3.33%", "1.000/-50.00%"},
      {"no share while A is faster overall", 31000, 30000, -500, false, 0, "S1 -3.33%", "1.000"},
      {"Hide %", 31000, 30000, 2000, true, 0, "S1", "1.000"},
      {"a gain", 29000, 30000, 2000, false, 2, "S1 [2] 3.33%", "-1.000/50.00%"},
      {"B lacks the section", 31000, 0, 2000, false, 4, "S1 [4]", ""},
      {"A lacks the section", 0, 30000, 2000, false, 0, "S1", ""},
      // A lap without a usable time holds the "no time" placeholder in its
      // empty sections: shown empty, not as a difference of an hour.
      {"A's section is empty", 3599999, 32142, 2000, false, 12, "S1", ""},
      {"B's section is empty", 32142, 3599999, 2000, false, 3, "S1 [3]", ""},
  };
  TLabelFormat F;
  F.ReportDigits = 3;
  F.Decimals = 3;
  for (const Case& C : Cases) {
    TLapTimes A = LapOfTimes({C.A}), B = LapOfTimes({C.B}), D = LapOfTimes({C.A - C.B}, C.LapDiff);
    // The number in brackets is read from lap A, and rank 0 prints none. It is dropped when A has
    // no time for the section, but stays when only B lacks one.
    A.Sections[0].SectionRank = C.Rank;
    F.HidePercent = C.Hide;
    const TLabelLines L = SectionLabelLines("S1", A, B, D, 0, 1.0, F);
    EXPECT_EQ(L.Line1, C.Line1) << C.What;
    EXPECT_EQ(L.Line2, C.Line2) << C.What;
  }
}

TEST_F(LapComparisonTest, LabelDecimalsAreCappedByReportDigitsAndSeparatorIsTheLocales) {
  TLabelFormat F;
  F.ReportDigits = 1;
  F.Decimals = 3;
  F.Separator = ',';
  // 1234 of 30000 is 4.11 % and 1234 of 2000 is 61.7 %, so one digit after the comma remains in
  // both lines even though Decimals asks for three.
  TLapTimes A = LapOfTimes({31234}), B = LapOfTimes({30000}), D = LapOfTimes({1234}, 2000);
  const TLabelLines L = SectionLabelLines("S1", A, B, D, 0, 1.0, F);
  EXPECT_EQ(L.Line1, "S1 -4,1%");
  EXPECT_EQ(L.Line2, "1,2/-61,7%");
}

TEST_F(LapComparisonTest, SpeedLines) {
  TLabelFormat F;
  F.ReportDigits = 4;
  F.Decimals = 2;
  // One mile in 36 s against 40 s: 100 mph against 90 mph.
  TLapTimes A = LapOfTimes({36000}), B = LapOfTimes({40000}), D;
  F.ShowSpeed = true;
  F.HidePercent = true;
  // D is empty here, so the speeds have to come from the times of A and B and the length of one
  // mile.
  EXPECT_EQ(SectionLabelLines("S1", A, B, D, 0, 1.0, F).Line2, "10.000");
  EXPECT_EQ(TrapLabelLines("T3", A, B, 0, 1.0, F).Line2, "10.00");
  F.HidePercent = false;
  // The share is 10 of A's 100 mph; measured against B's 90 mph it would read 11.11%.
  EXPECT_EQ(TrapLabelLines("T3", A, B, 0, 1.0, F).Line2, "10.00/10.00%");
  F.Metric = true;
  // Metric converts the difference, 10 mph to 16.09 km/h, but leaves the share as it was.
  EXPECT_EQ(TrapLabelLines("T3", A, B, 0, 1.0, F).Line2, "16.09/10.00%");
  EXPECT_EQ(TrapLabelLines("T3", A, LapOfTimes({0}), 0, 1.0, F).Line2, "");
}

TEST_F(LapComparisonTest, Captions) {
  struct Case {
    TCaptionParts Parts;
    const char* Expected;
  };
  // Gives the parts that the cases share, with the flags at their defaults. Each block below goes
  // on changing one P, so its flags add up from case to case; push_back stores a copy, which later
  // changes don't reach.
  auto Make = [](TComparisonKind Kind) {
    TCaptionParts P;
    P.Kind = Kind;
    P.CarA = "7";
    P.CarB = "12";
    P.ValueA = "90.100";
    P.ValueB = "89.900";
    P.LapA = "4";
    P.LapB = "9";
    return P;
  };
  std::vector<Case> Cases;
  Cases.push_back(
      {Make(TComparisonKind::Compare2Laps), "Compare 2 Laps: Car #7 Lap 4 (90.100) vs. Car #12 Lap 9 (89.900)"});
  {
    TCaptionParts P = Make(TComparisonKind::Compare2Laps);
    // Docked shortens this caption, but Printed brings back the long form even while Docked is
    // still set.
    P.Docked = true;
    Cases.push_back({P, "Compare Map"});
    P.Printed = true;
    Cases.push_back({P, "Compare 2 Laps: Car #7 Lap 4 (90.100) vs. Car #12 Lap 9 (89.900)"});
  }
  Cases.push_back({Make(TComparisonKind::BestLap), "Best LapTimes: Car #7 (90.100) vs. Car #12 (89.900)"});
  {
    TCaptionParts P = Make(TComparisonKind::BestLap);
    // The tow filter is named only in the printed caption; on screen the text is the same as
    // without it.
    P.TwoCars = P.TowFilter = true;
    Cases.push_back({P, "Best LapTimes: Car #7 (90.100) vs. Car #12 (89.900)"});
    P.Printed = true;
    Cases.push_back({P, "Best Non-Tow LapTimes: Car #7 (90.100) vs. Car #12 (89.900)"});
    P.Docked = true;
    Cases.push_back({P, "Best Non-Tow Laptime"});
  }
  {
    TCaptionParts P = Make(TComparisonKind::BestLap);
    P.Optimal = true;
    Cases.push_back({P, "Best LapTimes: Car #7 (90.100) vs. Optimal Lap (89.900)"});
    P.ShowSpeed = true;
    Cases.push_back({P, "Best Lap Speeds: Car #7 (90.100mph) vs. Optimal Lap Speed (89.900mph)"});
    P.Metric = P.Printed = true;
    Cases.push_back({P, "Best Lap Speeds: Car #7 (90.100Kph) vs. Optimal Lap (89.900Kph)"});
    // Printed and docked together give the lap time title although ShowSpeed is still set. Docked
    // alone, two lines on, names the speeds.
    P.Docked = true;
    Cases.push_back({P, "Best LapTimes"});
    P.Printed = false;
    Cases.push_back({P, "Best Lap Speeds"});
    P.Optimal = false;
    P.Docked = false;
    Cases.push_back({P, "Best Lap Speeds: Car #7 (90.100Kph) vs. Car #12 (89.900Kph)"});
  }
  {
    TCaptionParts P = Make(TComparisonKind::BestSplits);
    Cases.push_back({P, "Best Splits: Car #7 (90.100) vs. Car #12 (89.900)"});
    P.VsP1 = true;
    Cases.push_back({P, "Best Splits: Car #7 (90.100) vs. P1 - #12 (89.900)"});
    // VsP1 is still set, so this case also fixes that the optimal lap takes precedence over P1.
    P.Optimal = true;
    Cases.push_back({P, "Best Splits: Car #7 (90.100) vs. Optimal Lap (89.900)"});
    P.Docked = true;
    Cases.push_back({P, "Best Splits"});
  }
  {
    TCaptionParts P = Make(TComparisonKind::BestRollingLap);
    Cases.push_back({P, "Best Rolling Lap: Car #7 (90.100) vs. P1 - Car #12 (89.900)"});
    P.TwoCars = true;
    Cases.push_back({P, "Best Rolling Lap: Car #7 (90.100) vs. Car #12 (89.900)"});
  }
  for (const Case& C : Cases) EXPECT_EQ(ComparisonCaption(C.Parts), C.Expected);
  EXPECT_EQ(NotAvailableCaption(TComparisonKind::BestLap, "7"), "Best LapTimes: Car #7 data not available.");
  EXPECT_EQ(NotAvailableCaption(TComparisonKind::BestSplits, "7"), "Best Splits: Car #7 data not available.");
  EXPECT_EQ(NotAvailableCaption(TComparisonKind::BestRollingLap, "7"), "Best Rolling Lap: Car #7 data not available.");
}

TEST_F(LapComparisonTest, CaptionTimesAndSpeeds) {
  // The second argument divides the raw time: 901230 over 10 is 90123 thousandths, the same lap as
  // with 90123 over 1.
  EXPECT_EQ(CaptionTime(90123, 1, 3, '.'), "90.123");
  EXPECT_EQ(CaptionTime(901230, 10, 2, ','), "90,12");
  // Two miles in 72 s: 100 mph, 160.934 km/h.
  EXPECT_EQ(CaptionSpeed(72000, 2.0, 1, 1, false, '.'), "100.0");
  EXPECT_EQ(CaptionSpeed(72000, 2.0, 1, 3, true, '.'), "160.934");
}

// The lap numbers 91, 92 and 93 serve as marks that tell which record an answer came from. Car "X"
// with "OPT" must reach the session's best sectors, not those of the car passed in.
TEST_F(LapComparisonTest, CompareLapsByText) {
  TCompetitorInfo Car;
  Car.Number = "7";
  Car.BestLap.Lap = 3;
  Car.BestSectors.Lap = 91;
  Car.BestRollingLap.Lap = 92;
  SessionBestSectors.Lap = 93;
  Car.LapTimes.resize(4);
  // Entry 0 exists in the list, yet the text "0" must find no lap; "4" is the first number past
  // the end.
  for (int32_t i = 0; i < 4; ++i) Car.LapTimes[static_cast<size_t>(i)].Lap = i;
  struct Case {
    const char* Car;
    const char* Lap;
    int32_t Expected;  // -1: none
  } Cases[] = {{"7", "BL", 3}, {"7", "OPT", 91}, {"X", "OPT", 93}, {"7", "RL", 92}, {"7", "2", 2},
               {"7", "3", 3},  {"7", "4", -1},   {"7", "0", -1},   {"7", "-3", -1}, {"7", "abc", -1}};
  for (const Case& C : Cases) {
    const std::optional<TLapTimes> Lap = CompareLap(C.Car, Car, C.Lap);
    EXPECT_EQ(Lap ? Lap->Lap : -1, C.Expected) << C.Car << " " << C.Lap;
  }
}

TEST_F(LapComparisonTest, CompareCarsByText) {
  TCompetitorInfo A, B;
  A.Number = "7";
  B.Number = "12";
  LiveCompetitors = {A, B};
  EXPECT_EQ(CompareCarIndex("12"), 1);
  EXPECT_EQ(CompareCarIndex("99"), -1);
  EXPECT_EQ(CompareCarIndex(""), -1);
  EXPECT_EQ(LiveCompetitors.size(), 2u);  // nothing added
  // Entry 0 of the order is a placeholder, so position 1 is entry 1. It holds index 1, car "12",
  // and both "P1" and "X" lead there.
  PositionOrder = {TScoreboard{}, TScoreboard{1, 0}};
  EXPECT_EQ(CompareCarIndex("P1"), 1);
  EXPECT_EQ(CompareCarIndex("X"), 1);
}

// The width is the first value times the second over the third, rounded: 50 * 5 / 13 = 19.2 gives
// 19.
TEST(PrintedMapScale, PenWidthFollowsTheTextHeights) {
  EXPECT_EQ(PrintPenWidth(50, 5, 13), 19);
  EXPECT_EQ(PrintPenWidth(50, 5, 13) / 5, 3);  // the tick pen
  EXPECT_EQ(PrintPenWidth(13, 5, 13), 5);
  EXPECT_EQ(PrintPenWidth(10, 5, 4), 12);  // 12.5 rounds to even
}

// A chain of Bezier curves takes one start point and three more for each curve. Five points are
// therefore filled up to seven, while an empty list stays empty.
TEST(PrintedMapScale, BezierPointsArePaddedToThreeKPlusOne) {
  struct Case {
    size_t In, Out;
  } Cases[] = {{1, 1}, {4, 4}, {5, 7}, {6, 7}, {7, 7}, {10, 10}, {0, 0}};
  for (const Case& C : Cases) {
    std::vector<TPoint> P;
    for (size_t i = 0; i < C.In; ++i) P.push_back(TPoint{static_cast<int32_t>(i), 0});
    PadBezierPoints(P);
    ASSERT_EQ(P.size(), C.Out) << C.In;
    // The added points repeat the last real one, so the padding leads nowhere new.
    for (size_t i = C.In; i < C.Out; ++i) EXPECT_EQ(P[i].X, static_cast<int32_t>(C.In - 1));
  }
}
