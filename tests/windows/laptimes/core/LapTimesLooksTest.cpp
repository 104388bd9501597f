// The lap times window's plain rules: the cells' colours from their marker
// letters, the value texts, the hint over a cell, the commands' answers and
// captions, and "Invalidate Lap" in the live model.

#include "tests/windows/laptimes/core/LapTimesFixture.h"

#include "common/Colors.h"
#include "common/Numeric.h"
#include "common/TimeText.h"
#include "model/Competitors.h"
#include "model/LiveOrders.h"
#include "windows/laptimes/core/LapTimesLooks.h"

namespace {

// These values keep red in the lowest byte and green in the next, so yellow is 0x0000FFFF and red
// is 0x000000FF.
constexpr TColor kLapTimesWhite = 0x00FFFFFF;
constexpr TColor kLapTimesYellow = 0x0000FFFF;
constexpr TColor kLapTimesRed = 0x000000FF;
constexpr TColor kLapTimesLime = 0x0000FF00;

// The marker letters trail the lap time, and LapCellLook turns them into a look and cuts them off.
// The marker cases stay on row 2, where a plain lap is white, so band shading on row 3 cannot hide
// a wrong marker colour.
TEST(LapTimesLooksTest, MarkerLettersChooseTheColoursAndAreStripped) {
  TLapLookSettings S;
  S.WindowColor = kLapTimesWhite;
  S.ShadeColor = 0x00E0E0E0;
  S.RowsToShade = 2;
  S.ShowAverages = false;  // lap rows from row 2
  const TLapLookCar Car{true, "12", 0, 0};
  struct {
    const char* Name;
    int Row;
    std::string Text;
    TColor Background;
    std::string Shown;
    bool Framed;
  } Cases[] = {
      {"plain lap", 2, "101.234", kLapTimesWhite, "101.234", false},
      {"shaded band", 3, "101.234", 0x00E0E0E0, "101.234", false},
      {"pit lap", 2, "101.234P", kLapTimesRed, "101.234", false},
      {"a pit lap alone is red without text", 2, "P", kLapTimesRed, "", false},
      {"yellow", 2, "101.234Y", kLapTimesYellow, "101.234", false},
      {"pit lap under red", 2, "101.234PR", kLapTimesRed, "101.234", false},
      {"average run", 2, "101.234A", kLapTimesWhite, "101.234", true},
      {"empty", 2, "", kLapTimesWhite, "", false},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    const TLapCellLook L = LapCellLook(S, 1, C.Row, C.Text, "1", Car);
    EXPECT_EQ(L.Background, C.Background);
    EXPECT_EQ(L.Text, C.Shown);
    EXPECT_EQ(L.Framed, C.Framed);
    if (C.Framed) {
      EXPECT_EQ(L.FrameColor, S.AlternateTireColor);
    }
    // Alignment follows the text left after stripping: "P" becomes empty and is centred, while
    // "101.234P" leaves seven characters and goes right.
    EXPECT_EQ(L.Alignment, C.Shown.size() < 4 ? TLapCellAlign::Center : TLapCellAlign::Right);
  }
  // A yellow tow lap: yellow, its text in the tow colour made readable there.
  const TLapCellLook Tow = LapCellLook(S, 1, 2, "101.234YT", "1", Car);
  EXPECT_EQ(Tow.Background, LightenColor(kLapTimesYellow, 25));
  // The contrast is worked out against the lightened yellow that is painted, not the plain yellow,
  // so both calls must use the same background.
  EXPECT_EQ(Tow.TextColor, ContrastColor(Tow.Background, S.TowLapColor));
  EXPECT_EQ(Tow.Text, "101.234");
}

// Label colours depend on the exact label and row: "Car #" in row 1 is white but "CAR #" in row 3
// is lime, so keep both spellings as they stand.
TEST(LapTimesLooksTest, HeaderRowsTeamCarsAndCarColours) {
  TLapLookSettings S;
  S.TitleColor = 0x00C0C0C0;
  S.TeamCars = "12,7";
  S.TeamCarColor = 0x00112233;
  S.HighlightColor = 0x00445566;
  struct {
    int Col, Row;
    const char* Label;
    TColor Background;
  } Cases[] = {
      {0, 9, "3", 0x00C0C0C0},         {1, 0, "RANK", 0x00C0C0C0}, {1, 1, "Car #", kLapTimesWhite},
      {1, 3, "CAR #", kLapTimesLime},  {1, 5, "Lap/Car", kLapTimesWhite}, {1, 6, "G Avg", kLapTimesLime},
      {1, 7, "Y Avg", kLapTimesYellow},
  };
  // With these two rows set, row 9 is a lap row. Column 0 still takes the title colour there.
  S.CarNumberRow = 5;
  S.FirstLapRow = 8;
  for (const auto& C : Cases)
    EXPECT_EQ(LapCellLook(S, C.Col, C.Row, "x", C.Label, {}).Background, C.Background) << C.Label;
  // Car 12 stands first in "12,7" and gets the team colour; car 7, listed after it, gets the
  // highlight colour.
  EXPECT_EQ(LapCellLook(S, 1, 9, "101.2", "2", {true, "12", 0, 0}).Background, S.TeamCarColor);
  EXPECT_EQ(LapCellLook(S, 1, 9, "101.2", "2", {true, "7", 0, 0}).Background, S.HighlightColor);
  S.CarColorRows = true;
  // Car 33 is not in TeamCars, so its own colours are tested without a team colour competing.
  const TLapCellLook Own = LapCellLook(S, 1, 9, "101.2", "2", {true, "33", 0x00000080, 0x00FFFFFF});
  EXPECT_EQ(Own.Background, 0x00000080u);
  EXPECT_EQ(Own.TextColor, ContrastColor(0x00000080, 0x00FFFFFF));
  // Without averages the car-number row paints as the labels.
  S.ShowAverages = false;
  // Row 1 is asked for although CarNumberRow still holds 5: without averages the lap rows start at
  // row 2, right below the car numbers.
  EXPECT_EQ(LapCellLook(S, 1, 1, "12", "Lap/Car", {}).Background, S.TitleColor);
}

TEST(LapTimesLooksTest, ValueTextsAndClockLabels) {
  TLapValueContext X;
  X.Decimals = 3;
  X.Length = 3.7;
  EXPECT_EQ(LapTimeText(101234, X), "101.234");
  X.ShowMinutes = true;
  // 101234 ms is one minute (60000) plus 41234 ms, hence 1:41.234.
  EXPECT_EQ(LapTimeText(101234, X), "1:41.234");
  X.ShowSpeed = true;
  // ShowMinutes is still on here, so this also shows that speed takes precedence. Two minutes is
  // 1/30 hour, and 3.7 * 30 = 111.
  EXPECT_EQ(LapValueText(120000, X), "111.000");  // 3.7 miles in 2 minutes
  X.Metric = true;
  EXPECT_EQ(LapSpeedText(120000, X), FormatFixed(111.0 * 1.609344, 3));
  // 3725 s is 1 * 3600 + 2 * 60 + 5.
  EXPECT_EQ(LapTimesClockLabel(3725), "01:02:05");
  EXPECT_EQ(LapTimesClockLabel(0), "00:00:00");
}

TEST(LapTimesLooksTest, CommandAnswersAndCaptions) {
  struct {
    TLapsToAverage Before;
    const char* Answer;
    int32_t Laps;
    double Fraction;
  } Cases[] = {
      {{0, 1.0}, "25%", 0, 0.25},  {{0, 1.0}, "12", 12, 0},      {{7, 1.0}, " 50 % ", 7, 0.5},
      {{7, 1.0}, "many", 7, 0},    {{7, 0.5}, "x%", 7, 0.5},     {{3, 0}, "100%", 3, 1.0},
  };
  // A percentage sets Fraction and keeps Laps; a plain number sets Laps and zeroes Fraction.
  // Unreadable text keeps the old number, but "many" has no percent sign and so still switches to
  // counting laps: {7, 1.0} becomes {7, 0}.
  for (const auto& C : Cases) {
    TLapsToAverage V = C.Before;
    ApplyLapsToAverageAnswer(V, C.Answer);
    EXPECT_EQ(V.Laps, C.Laps) << C.Answer;
    EXPECT_DOUBLE_EQ(V.Fraction, C.Fraction) << C.Answer;
  }
  // The default is the inverse of the answer: a fraction in use is offered as a percentage,
  // otherwise the lap count is.
  EXPECT_EQ(LapsToAverageDefault({0, 1.0}), "100%");
  EXPECT_EQ(LapsToAverageDefault({12, 0}), "12");
  EXPECT_EQ(ExcludeSlowLapsCaption(150000, 1, 3), "Exclude Slow Laps (>150.000 s)");
  EXPECT_EQ(SlowLapAnswer("140.5", 1), 140500);
  EXPECT_EQ(SlowLapAnswer("slow", 1), std::nullopt);
  // 1e12 seconds would be 1e15 ms, far beyond what an int32_t lap limit holds, so the answer is
  // refused like unreadable text.
  EXPECT_EQ(SlowLapAnswer("1e12", 1), std::nullopt);
  EXPECT_EQ(ExcludeShortStintCaption(4), "Exclude Short Stint (<4 Laps)");
  EXPECT_EQ(InvalidateQuestion("12", 5, 101234, 1, 3), "Invalidate Lap #5 for Car #12?\n1:41.234");
  // The struck lap, 5, is named as the old fast lap, and the result's third value, 7, as the new
  // one.
  EXPECT_EQ(InvalidatedMessage("12", 5, {true, true, 7}),
            "Refresh displays for updated Fast Lap for Car #12. Changed from 5 to 7.");
  EXPECT_EQ(InvalidatedMessage("12", 5, {true, false, 0}),
            "Lap #5 Invalidated for Car #12. No change to Fast Lap required.");
}

class LapTimesHintTest : public LapTimesCoreTest {};

TEST_F(LapTimesHintTest, TheHintNamesTheCarTheLapAndItsDriver) {
  DecodeRace();
  Build();
  // Made after Build(), because the row numbers are read from the core that Build() fills.
  const THintContext X{true, true, false, false, -1, Core.CarNumberRow, Core.FirstLapRow};
  const int Col = ColumnOf("58");
  const TCompetitorInfo& C = Car("58");
  const auto Hint = [&](int Row, const THintContext& With) {
    const TModelReadGuard Read;
    return LapTimesHint(Read.View(), Core.Grid, Col, Row, With);
  };
  // A lap without a driver of its own falls back to the competitor's name. Lap 5 sits at
  // FirstLapRow + 4 because the first lap row is lap 1.
  const std::string Driver5 = LapOf(C, 5).Driver.empty() ? C.FirstName + " " + C.LastName : LapOf(C, 5).Driver;
  EXPECT_EQ(Hint(Core.FirstLapRow + 4, X), "#58 (Lap 5) - " + Driver5);
  EXPECT_EQ(Hint(0, X).substr(0, 1), "#");
  {
    const TModelReadGuard Read;
    EXPECT_EQ(LapTimesHint(Read.View(), Core.Grid, 0, Core.FirstLapRow, X), "");
  }
  // The best-time ranking rows name the ranked car's fast lap with "Vs. Laps".
  const std::string Ranked = Core.Grid.Cell(Col, 3);
  const TCompetitorInfo& R = Car(Ranked);
  EXPECT_EQ(Hint(4, X).substr(0, ("#" + Ranked + " (Lap " + std::to_string(R.FastLap) + ")").size()),
            "#" + Ranked + " (Lap " + std::to_string(R.FastLap) + ")");
  THintContext NoVs = X;
  NoVs.VsLaps = false;
  EXPECT_EQ(Hint(4, NoVs), "#" + Ranked + " - " + R.FirstName + " " + R.LastName);
}

TEST_F(LapTimesHintTest, InTheSortedLayoutARowNamesTheLapAtItsPlace) {
  DecodeRace();
  // Must be set before Build(), which hands Options to the core; the context's third flag below
  // has to agree with it.
  Options.SortByLapTimes = true;
  Build();
  const int Col = ColumnOf("58");
  const TCompetitorInfo& C = Car("58");
  const THintContext X{true, true, true, false, -1, Core.CarNumberRow, Core.FirstLapRow};
  const TModelReadGuard Read;
  EXPECT_EQ(LapTimesCellLap(Read.View(), Core.Grid, Col, Core.FirstLapRow, X).Lap, C.FastLap);
}

class LapTimesInvalidateTest : public LapTimesCoreTest {
 protected:
  // The base SetUp runs first to save the limits that TearDown restores. Striking laps changes the
  // live model, so each test decodes a fresh race.
  void SetUp() override {
    LapTimesCoreTest::SetUp();
    DecodeRace();
  }
  // The lock covers both the lookup and the strike, so the competitor found is still the one being
  // changed.
  static TInvalidation Strike(const std::string& Number, int32_t Lap) {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    return InvalidateLap(FindCompetitor(Number), Lap);
  }
};

TEST_F(LapTimesInvalidateTest, StrikingTheFastLapMakesTheNextFastestTheFastLap) {
  const TCompetitorInfo& C = Car("58");
  // Copied before the strike, since C refers to the live competitor and its FastLap changes
  // underneath.
  const int32_t Fast = C.FastLap;
  int32_t Next = 0;
  int64_t NextTime = INT64_MAX;
  // The index is the lap number, so the search starts at 1. Laps without a time are skipped, and
  // the strict comparison keeps the earlier of two equal laps.
  for (size_t L = 1; L < C.LapTimes.size(); ++L)
    if (int32_t(L) != Fast && LapOf(C, L).LapTime > 0 && LapOf(C, L).LapTime < NextTime) {
      Next = int32_t(L);
      NextTime = LapOf(C, L).LapTime;
    }
  const TInvalidation R = Strike("58", Fast);
  EXPECT_TRUE(R.Done);
  EXPECT_TRUE(R.FastLapChanged);
  EXPECT_EQ(R.NewFastLap, Next);
  EXPECT_EQ(C.FastLap, Next);
  EXPECT_EQ(C.FastTime, NextTime);
  EXPECT_EQ(C.BestLap.Lap, LapOf(C, size_t(Next)).Lap);
  EXPECT_EQ(LapOf(C, size_t(Fast)).LapStatus, "INVALIDATED");
  // The struck lap is no longer the car's best lap without a tow either.
  EXPECT_NE(C.NonTowFastLap, Fast);
}

TEST_F(LapTimesInvalidateTest, OtherLapsKeepTheFastLapAndEveryLapInvalidLeavesNone) {
  const TCompetitorInfo& C = Car("99");
  const int32_t Fast = C.FastLap;
  // Picks a lap that cannot be the fast one: 2 when the fast lap is 1, otherwise 1.
  const int32_t Other = Fast == 1 ? 2 : 1;
  const TInvalidation R = Strike("99", Other);
  EXPECT_TRUE(R.Done);
  EXPECT_FALSE(R.FastLapChanged);
  EXPECT_EQ(C.FastLap, Fast);
  // A lap the car does not hold, and lap 0, change nothing.
  EXPECT_FALSE(Strike("99", 500).Done);
  EXPECT_FALSE(Strike("99", 0).Done);
  // Every lap struck: no fast lap is left.
  TInvalidation Last;
  for (size_t L = 1; L < C.LapTimes.size(); ++L) Last = Strike("99", int32_t(L));
  // Strikes whatever fast lap may remain after the first pass. The lap count bounds the loop, so a
  // fast lap that never clears fails the check below instead of hanging.
  for (size_t L = 1; L < C.LapTimes.size() && C.FastLap != 0; ++L) Last = Strike("99", C.FastLap);
  EXPECT_EQ(C.FastLap, 0);
  // Without a fast lap the time is one hour in milliseconds, not 0, so code comparing fast times
  // must not test for zero.
  EXPECT_EQ(C.FastTime, 3600000);
}

}  // namespace
