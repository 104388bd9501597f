// The time card's other views: the preset statements run on a card's real
// table from the Sebring session, the answers of their boxes, and the
// two-car view's times and filter.
#include "windows/timecards/core/TimeCardViews.h"

#include <algorithm>
#include <map>

#include "TimeCardFixture.h"
#include "platform/db/DbQuery.h"
#include "windows/timecards/core/TimeCardTable.h"

namespace {

// LapCountOf takes a whole number with spaces around it; anything else, 2.5 included, gives no
// value rather than a rounded one.
TEST(TimeCardViews, Answers) {
  struct LapCase {
    const char* Answer;
    std::optional<int32_t> Laps;
  } LapCases[] = {{"3", 3}, {" 12 ", 12}, {"three", std::nullopt}, {"", std::nullopt}, {"2.5", std::nullopt}};
  for (const LapCase& C : LapCases) EXPECT_EQ(LapCountOf(C.Answer), C.Laps) << C.Answer;
  EXPECT_EQ(InvalidLapCountMessage("three"), "Invalid Number of Laps three. Please try again.");

  struct SplitCase {
    const char* Answer;
    // Only the first comma splits. First is trimmed but Rest is kept as typed, so " 5 , 12" leaves
    // " 12" with its space, and an answer without a comma leaves Rest empty.
    std::string First, Rest;
  } SplitCases[] = {{"5,12,1:05:00", "5", "12,1:05:00"}, {"5", "5", ""}, {" 5 , 12", "5", " 12"}, {"", "", ""}};
  for (const SplitCase& C : SplitCases) {
    const TCompareSplit S = SplitCompareAnswer(C.Answer);
    EXPECT_EQ(S.First, C.First) << C.Answer;
    EXPECT_EQ(S.Rest, C.Rest) << C.Answer;
  }

  struct TargetCase {
    const char* Text;
    std::optional<int64_t> Target;
  } TargetCases[] = {{"1:05:00", 3900000}, {" 65:00.5 ", 3900500}, {"90", 90000}, {"soon", std::nullopt},
                     {"", std::nullopt}};
  // The 1000 is the number of units in a second: 1:05:00 is 3900 seconds and gives 3900000,
  // 65:00.5 gives 3900500, and a bare 90 is read as seconds.
  for (const TargetCase& C : TargetCases) EXPECT_EQ(CompareTarget(C.Text, 1000), C.Target) << C.Text;
}

TEST(TimeCardViews, TheTwoCarViewPicksALapAroundTheTarget) {
  // Entry 0 is the start, then laps 1 to 5.
  const std::vector<int64_t> Laps{0, 100, 200, 300, 400, 500};
  struct Case {
    int64_t Target;
    int64_t Time;
  } Cases[] = {
      {50, 100},   // inside lap 1: lap 1
      {100, 100},  // lap 1's end
      {0, 500},    // at entry 0: the last lap
      {-10, 500},  // before entry 0: the last lap
      {150, 200},  // the first lap that reaches it
      {300, 300},  // reached exactly
      {401, 500},  // the last lap
      {450, 500},
      {900, 500},  // after the last lap
  };
  // The pick is the first lap at or after the target, so 150 gives 200. Two ends differ: a target
  // past the last lap, and one at or before entry 0, both give the last lap, 500, and never the
  // start entry.
  for (const Case& C : Cases) EXPECT_EQ(CompareLapTime(Laps, C.Target), C.Time) << C.Target;
  EXPECT_EQ(CompareLapTime({}, 100), std::nullopt);
}

TEST(TimeCardViews, PresetStatements) {
  const std::string T = "TimeCard_1_2";
  EXPECT_EQ(TimeCardPreset(TTimeCardPreset::All, T), "SELECT * FROM TimeCard_1_2");
  EXPECT_EQ(TimeCardPreset(TTimeCardPreset::GreenLaps, T), "SELECT * FROM TimeCard_1_2 T1 WHERE Flag='G'");
  EXPECT_EQ(TimeCardPreset(TTimeCardPreset::NonGreenLaps, T), "SELECT * FROM TimeCard_1_2 T1 WHERE Flag<>'G'");
  EXPECT_EQ(TimeCardPreset(TTimeCardPreset::P2PLaps, T), "SELECT * FROM TimeCard_1_2 T1 WHERE OT_Used>0");
  EXPECT_TRUE(RunsOnCard(TimeCardPreset(TTimeCardPreset::All, T), T));
  EXPECT_FALSE(RunsOnCard("SELECT * FROM SessionLog", T));
}

TEST_F(TimeCardTest, PresetsRunOnTheCardsTable) {
  DecodeSebring();
  TTimeCardTable Card(1);
  Card.RefreshTimeCard("");
  const std::string T = Card.TableName();
  // A statement must first pass as a single read-only query; then its values are copied, so the
  // rows outlive the query.
  const auto Run = [&Card](const std::string& Sql) {
    EXPECT_TRUE(DbQuery::IsSingleReadOnlyQuery(Card.Database(), Sql)) << Sql;
    DbQuery Q(&Card.Database(), Sql);
    Q.Open();
    std::vector<std::map<std::string, DbValue>> Rows;
    for (Q.First(); !Q.Eof(); Q.Next()) {
      std::map<std::string, DbValue> R;
      for (const char* F : {"Car", "LapTime", "Flag"}) R[F] = Q.FieldByName(F);
      Rows.push_back(R);
    }
    return Rows;
  };
  const auto All = Run(TimeCardPreset(TTimeCardPreset::All, T));
  const auto Green = Run(TimeCardPreset(TTimeCardPreset::GreenLaps, T));
  const auto Other = Run(TimeCardPreset(TTimeCardPreset::NonGreenLaps, T));
  EXPECT_FALSE(Green.empty());
  EXPECT_FALSE(Other.empty());
  // Together the two presets must cover the table. In SQL a NULL Flag matches neither ='G' nor
  // <>'G', so a lap without a flag value would be lost from both and break this sum.
  EXPECT_EQ(Green.size() + Other.size(), All.size());
  for (const auto& R : Green) EXPECT_EQ(R.at("Flag").AsString(), "G");
  // Each car's three fastest laps.
  const auto Top = Run(TopLapsStatement(T, 3));
  for (const char* Car : {"45", "92"}) {
    std::vector<double> Times, Picked;
    for (const auto& R : All)
      if (R.at("Car").AsString() == Car) Times.push_back(R.at("LapTime").AsFloat());
    for (const auto& R : Top)
      if (R.at("Car").AsString() == Car) Picked.push_back(R.at("LapTime").AsFloat());
    // Both lists are sorted because the statement's row order is not part of the check, only which
    // times it picks.
    std::sort(Times.begin(), Times.end());
    std::sort(Picked.begin(), Picked.end());
    Times.resize(3);
    EXPECT_EQ(Picked, Times) << Car;
  }
}

TEST_F(TimeCardTest, TheTwoCarFilterKeepsBothCarsLapsBetweenTheirTimes) {
  DecodeSebring();
  TTimeCardTable Card(1);
  Card.RefreshTimeCard("45,92");
  // The reference is used again after the second refresh, so the card must keep the same table
  // object.
  DbTable& T = *Card.Table();
  std::vector<double> All;
  for (T.First(); !T.Eof(); T.Next()) All.push_back(T.Get("ElapsedTime").AsFloat());
  ASSERT_GT(All.size(), 20u);
  const double From = All[5], To = All[15];
  T.SetFilter(CompareFilter(From, To));
  T.SetFiltered(true);
  std::vector<double> Shown;
  std::set<std::string> Cars;
  for (T.First(); !T.Eof(); T.Next()) {
    Shown.push_back(T.Get("ElapsedTime").AsFloat());
    Cars.insert(T.Get("Car").AsString());
  }
  // Both limits belong to the range: rows 5 to 15 are 11 rows, hence the end iterator at 16. This
  // needs the table to run in elapsed order across both cars.
  EXPECT_EQ(Shown, std::vector<double>(All.begin() + 5, All.begin() + 16));
  EXPECT_EQ(Cars, (std::set<std::string>{"45", "92"}));
  // The next fill clears the filter.
  Card.RefreshTimeCard("45");
  EXPECT_FALSE(T.Filtered());
  EXPECT_EQ(T.RecordCount(), static_cast<int>(All.size()));
}

}  // namespace
