// The driver performance report's core: the counts of best laps, their
// titles and the answers of their question; one driver's figures from a
// car's laps in time order; the driver and car pairs of the stored Sebring
// session with one row per driver and car in the report's table; the
// column widths and the cells' looks.
#include "model/BlockList.h"
#include "windows/stints/core/DriverPerformance.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <set>

#include "model/Competitors.h"
#include "model/FeedBuffer.h"
#include "model/LapOrder.h"
#include "model/LiveCars.h"
#include "tests/windows/stints/core/StintsFixture.h"

namespace {

TEST(DriverPerformanceCounts, ACountAboveOneIsLapsElseAShareRoundedHalfToEven) {
  struct Case {
    double Count;
    int32_t Laps, Taken;
  } Cases[] = {
      {3, 20, 3},  {10, 4, 10},  {2.5, 9, 2},   {3.5, 9, 4},  {0.5, 5, 2}, {0.5, 7, 4},
      {1, 13, 13}, {0.25, 8, 2}, {0.25, 1, 0},  {0.1, 4, 0},  {0, 10, 0}, {-2, 10, 0},
  };
  for (const Case& C : Cases)
    EXPECT_EQ(BestLapsTaken(C.Count, C.Laps), C.Taken) << C.Count << " of " << C.Laps;
}

TEST(DriverPerformanceCounts, TitlesAndTheQuestionWriteLapsOrPercent) {
  struct Case {
    double Count;
    const char* Title;
    const char* Prompt;
  } Cases[] = {
      {3, "Top 3", "First top number or % of laps to compare (3)."},
      {10, "Top 10", "First top number or % of laps to compare (10)."},
      {0.25, "Top 25%", "First top number or % of laps to compare (25%)."},
      {1, "Top 100%", "First top number or % of laps to compare (100%)."},
      {0.5, "Top 50%", "First top number or % of laps to compare (50%)."},
  };
  for (const Case& C : Cases) {
    EXPECT_EQ(CountTitle(C.Count), C.Title);
    EXPECT_EQ(CountPrompt(C.Count), C.Prompt);
  }
}

TEST(DriverPerformanceCounts, AnswersWithPercentOrAPointAreSharesOthersWholeLaps) {
  struct Case {
    const char* Answer;
    bool Read;
    double Count;
  } Cases[] = {
      {"25%", true, 0.25}, {"25.0", true, 0.25}, {"0.25", true, 0.25}, {"3.5", true, 0.035},
      {"1", true, 1},      {"5", true, 5},       {" 12 ", true, 12},   {"100%", true, 1},
      {"abc", false, 7},   {"", false, 7},       {"2,5", false, 7},    {"x%", false, 7},
  };
  for (const Case& C : Cases) {
    double Count = 7;
    EXPECT_EQ(ReadCountAnswer(C.Answer, Count), C.Read) << C.Answer;
    EXPECT_DOUBLE_EQ(Count, C.Count) << C.Answer;
  }
}

// A car's laps as the model keeps them: lap 0 first (the start, with the
// starting driver, as the decoder gives it), then one lap per entry
// (driver, time in ms, track status), ordered by time as the model orders
// them.
struct TPerformanceLaps {
  TLapTimesArray Laps;
  TLapTimeOrder Order;
  explicit TPerformanceLaps(const std::vector<std::tuple<std::string, int64_t, std::string>>& Rows) {
    Laps.emplace_back();
    if (!Rows.empty()) {
      Laps[0].Driver = std::get<0>(Rows.front());
      Laps[0].TrackStatus = std::get<2>(Rows.front());
    }
    int32_t N = 0;
    for (const auto& [Driver, Time, Status] : Rows) {
      TLapTimes L;
      L.Lap = ++N;
      L.Driver = Driver;
      L.LapTime = Time;
      L.TrackStatus = Status;
      Laps.push_back(L);
    }
    BuildLapTimeOrder(Order, Laps);
  }
  TDriverLaps Of(const std::string& Driver, double A, double B, double TimeFactor = 1) const {
    return DriverBestLaps(Laps, Order, Laps.size(), Driver, A, B, TimeFactor);
  }
};

TEST(DriverPerformanceFigures, AveragesTakeTheBestTimedLapsOfTheDriverOnly) {
  // Ann: 5 laps (one untimed, one yellow); Bo: 3 laps.
  const TPerformanceLaps Car({{"Ann Lee", 100000, "G"},
                              {"Ann Lee", 98000, "G"},
                              {"Bo Ek", 97000, "G"},
                              {"Ann Lee", 0, "G"},
                              {"Ann Lee", 104000, "Y"},
                              {"Bo Ek", 99000, "Y"},
                              {"Ann Lee", 99000, "GF"},
                              {"Bo Ek", 101000, "G"}});
  struct Case {
    const char* Driver;
    double A, B;
    int32_t Laps, Green, Counted;
    double Fast, TopA, TopB;
  } Cases[] = {
      // 0.5 of Ann's 5 laps is 2 (2.5 to even); the untimed lap counts in
      // the share but never in an average.
      {"Ann Lee", 0.5, 1, 5, 4, 4, 98, 98.5, 0},
      {"Ann Lee", 3, 10, 5, 4, 4, 98, 99, 0},
      {"Ann Lee", 4, 1, 5, 4, 4, 98, 100.25, 0},
      {"Bo Ek", 1, 2, 3, 2, 3, 97, 99, 98},
      // Fewer timed laps than either count: both 0, the fastest lap kept.
      {"Bo Ek", 4, 5, 3, 2, 3, 97, 0, 0},
      // Names are compared exactly.
      {"ann lee", 3, 10, 0, 0, 0, 0, 0, 0},
      {"Bo", 3, 10, 0, 0, 0, 0, 0, 0},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(std::string(C.Driver) + " " + std::to_string(C.A) + " " + std::to_string(C.B));
    const TDriverLaps F = Car.Of(C.Driver, C.A, C.B);
    EXPECT_EQ(F.Laps, C.Laps);
    EXPECT_EQ(F.Green, C.Green);
    EXPECT_EQ(F.Counted, C.Counted);
    EXPECT_DOUBLE_EQ(F.FastTime, C.Fast);
    EXPECT_DOUBLE_EQ(F.TopA, C.TopA);
    EXPECT_DOUBLE_EQ(F.TopB, C.TopB);
  }
}

// The figures kept between refreshes: read again only when the car's laps
// were written since (a lap edited in place, a lap added), its list was
// replaced, or the counts changed; each answer is what a read from nothing
// gives.
TEST(DriverPerformanceFigures, KeptFiguresFollowTheLapsWrittenSince) {
  TPerformanceLaps Car({{"Ann Lee", 100000, "G"}, {"Ann Lee", 98000, "G"}, {"Bo Ek", 97000, "G"}});
  TDriverFiguresCache Cache;
  size_t Reads = 0;
  const auto Check = [&](const char* What, bool ReadAgain, double A = 3, double B = 10) {
    SCOPED_TRACE(What);
    const uint64_t Point = BlockListReadPoint();
    const TDriverLaps F = Cache.Figures("7", "Ann Lee", Car.Laps, Car.Order, Car.Laps.size(), A, B, 1, Point);
    const TDriverLaps Fresh = Car.Of("Ann Lee", A, B);
    EXPECT_EQ(F.Laps, Fresh.Laps);
    EXPECT_EQ(F.Counted, Fresh.Counted);
    EXPECT_DOUBLE_EQ(F.FastTime, Fresh.FastTime);
    EXPECT_DOUBLE_EQ(F.TopA, Fresh.TopA);
    EXPECT_EQ(Cache.Reads() - Reads, ReadAgain ? 1u : 0u);
    Reads = Cache.Reads();
    Cache.KeepOnly(Point);
  };
  Check("the first refresh", true);
  Check("nothing written", false);
  Car.Laps[1].LapTime = 96000;  // a lap corrected in place
  BuildLapTimeOrder(Car.Order, Car.Laps);
  Check("a lap edited", true);
  TLapTimes Next;
  Next.Lap = 4;
  Next.Driver = "Ann Lee";
  Next.LapTime = 95000;
  Car.Laps.push_back(Next);
  BuildLapTimeOrder(Car.Order, Car.Laps);
  Check("a lap added", true);
  Check("nothing written again", false);
  Check("other counts", true, 1, 2);
  Car.Laps = TLapTimesArray(Car.Laps);  // the same laps in a list of its own
  Check("a list replaced", true, 1, 2);
  // A pair no refresh asks for goes.
  Cache.KeepOnly(BlockListReadPoint());
  Check("after the pairs went", true, 1, 2);
}

TEST(DriverPerformanceFigures, TheWalkStopsAtTheLargerCountAndFollowsTheTimeFactor) {
  const TPerformanceLaps Car({{"Ann Lee", 300000, "G"}, {"Ann Lee", 200000, "G"}, {"Ann Lee", 100000, "G"}});
  // 0.5 of 3 laps rounds to 2; a count of 2 takes the same two.
  const TDriverLaps Half = Car.Of("Ann Lee", 0.5, 2);
  EXPECT_EQ(Half.Counted, 2);
  EXPECT_DOUBLE_EQ(Half.TopA, 150);
  EXPECT_DOUBLE_EQ(Half.TopB, 150);
  // A session whose time units are tenths of a millisecond.
  const TDriverLaps Tenths = Car.Of("Ann Lee", 1, 3, 10);
  EXPECT_DOUBLE_EQ(Tenths.FastTime, 10);
  EXPECT_DOUBLE_EQ(Tenths.TopA, 20);
  // A replay's view: only the first two laps lie before its point.
  const TDriverLaps Cut = DriverBestLaps(Car.Laps, Car.Order, 3, "Ann Lee", 1, 10, 1);
  EXPECT_EQ(Cut.Laps, 2);
  EXPECT_DOUBLE_EQ(Cut.FastTime, 200);
  EXPECT_DOUBLE_EQ(Cut.TopA, 250);
  // An order behind its list (a lap not placed yet) still finds every lap.
  TPerformanceLaps Behind({{"Ann Lee", 300000, "G"}, {"Ann Lee", 200000, "G"}});
  TLapTimes Late;
  Late.Lap = 3;
  Late.Driver = "Ann Lee";
  Late.LapTime = 100000;
  Behind.Laps.push_back(Late);
  EXPECT_DOUBLE_EQ(Behind.Of("Ann Lee", 1, 10).FastTime, 100);
}

TEST(DriverPerformanceTexts, CaptionsAndColumnWidths) {
  EXPECT_EQ(CalculatingCaption("12", "Ann Lee"), "Driver Performance - calculating Car#12 - Ann Lee");
  EXPECT_EQ(UpdateCarListCaption(true, "ALMS", "Sebring", "4", 3725.5), "Driver Performance Report");
  EXPECT_EQ(UpdateCarListCaption(false, "ALMS", "Sebring", "4", 3725.5),
            "Driver Performance Report [ALMS-Sebring 4 at 1:02:05.500]");
  struct Case {
    const char* Field;
    size_t RatingItems;
    std::optional<std::string> Sample;
  } Cases[] = {
      {"P", 1, "XX"},           {"Car", 1, "000"},          {"Laps", 1, "000"},
      {"GL", 1, "000"},         {"Driver", 1, "XXXXXXXXXXXXXXXX"},
      {"Class", 1, "XXXXX"},    {"Rating", 1, std::nullopt}, {"Rating", 2, "COMPLETED"},
      {"FastTime", 1, "00:00:00.000"}, {"Top_A", 1, "00:00:00.000"},
  };
  for (const Case& C : Cases) EXPECT_EQ(DriverPerformanceColumnSample(C.Field, C.RatingItems), C.Sample) << C.Field;
  // Texts longer than their field are cut to it, by characters.
  EXPECT_EQ(DriverPerformanceFieldText("Rating", "PLATINUM-PRO"), "PLATINUM-P");
  EXPECT_EQ(DriverPerformanceFieldText("Class", std::string(25, 'G')), std::string(20, 'G'));
  EXPECT_EQ(DriverPerformanceFieldText("Rating", "\xC3\xA9" + std::string(12, 'x')), "\xC3\xA9" + std::string(9, 'x'));
  EXPECT_EQ(DriverPerformanceFieldText("Car", "1234"), "1234");
}

TEST(DriverPerformanceLooks, RowsShadeTeamCarsColourClassColumnsAndTimesAlignRight) {
  TDriverPerformanceLookSettings S;
  S.WindowColor = 0x00FFFFFF;
  S.ShadeColor = 0x00E0E0E0;
  S.TeamCars = "12,7";
  S.TeamCarColor = 0x0000A5FF;
  S.HighlightColor = 0x00FFFF00;
  S.DefaultCarColor = 0x00FFFFFF;
  S.Decimals = 3;
  TDriverPerformanceCar Team{true, "12", 0x00FFFFFF, 0, 0x0000FF00};
  TDriverPerformanceCar Other{true, "7", 0x00FFFFFF, 0, 0x0000FF00};
  TDriverPerformanceCar Painted{true, "3", 0x00000080, 0x00FFFFFF, 0x0000FF00};
  TDriverPerformanceCar Unknown;
  struct Case {
    const char* Name;
    bool CarColors;
    const TDriverPerformanceCar* Car;
    const char* Field;
    TDriverPerformanceKind Kind;
    DbValue Value;
    int RecNo;
    TColor Background, Text;
    std::string Shown;
    TDriverPerformanceAlign Align;
  } Cases[] = {
      {"odd row", false, &Unknown, "Laps", TDriverPerformanceKind::Integer, DbValue(12), 1, 0x00FFFFFF, 0, "12",
       TDriverPerformanceAlign::Center},
      {"even row", false, &Unknown, "Laps", TDriverPerformanceKind::Integer, DbValue(12), 2, 0x00E0E0E0, 0, "12",
       TDriverPerformanceAlign::Center},
      {"team car", false, &Team, "GL", TDriverPerformanceKind::Integer, DbValue(3), 1, 0x0000A5FF, 0, "3",
       TDriverPerformanceAlign::Center},
      {"followed car", false, &Other, "GL", TDriverPerformanceKind::Integer, DbValue(3), 1, 0x00FFFF00, 0, "3",
       TDriverPerformanceAlign::Center},
      {"class colour", false, &Team, "Driver", TDriverPerformanceKind::Text, DbValue("Ann Lee"), 1, 0x0000FF00, 0,
       "Ann Lee", TDriverPerformanceAlign::Center},
      {"car colours", true, &Painted, "Laps", TDriverPerformanceKind::Integer, DbValue(4), 1, 0x00000080, 0x00FFFFFF,
       "4", TDriverPerformanceAlign::Center},
      {"car colours off", false, &Painted, "Laps", TDriverPerformanceKind::Integer, DbValue(4), 1, 0x00FFFFFF, 0, "4",
       TDriverPerformanceAlign::Center},
      {"position", false, &Unknown, "P", TDriverPerformanceKind::Text, DbValue(), 5, 0x00FFFFFF, 0, "5",
       TDriverPerformanceAlign::Center},
      {"empty text", false, &Unknown, "Rating", TDriverPerformanceKind::Text, DbValue(), 1, 0x00FFFFFF, 0, " ",
       TDriverPerformanceAlign::Center},
      {"time", false, &Unknown, "Top_A", TDriverPerformanceKind::Float, DbValue(98.5), 1, 0x00FFFFFF, 0, "98.500",
       TDriverPerformanceAlign::Right},
      {"no time", false, &Unknown, "Top_B", TDriverPerformanceKind::Float, DbValue(0.0), 1, 0x00FFFFFF, 0, "",
       TDriverPerformanceAlign::Right},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    TDriverPerformanceLookSettings W = S;
    W.CarColorRows = C.CarColors;
    const TDriverPerformanceLook L = DriverPerformanceCellLook(W, C.Field, C.Kind, C.Value, C.RecNo, *C.Car);
    EXPECT_EQ(L.Background, C.Background);
    EXPECT_EQ(L.TextColor, C.Text);
    EXPECT_EQ(L.Text, C.Shown);
    EXPECT_EQ(L.Alignment, C.Align);
  }
  // Text too close to its background in brightness: white on dark, black
  // on light.
  TDriverPerformanceLookSettings Dark = S;
  Dark.CarColorRows = true;
  const TDriverPerformanceCar Navy{true, "3", 0x00400000, 0x00300000, 0};
  EXPECT_EQ(DriverPerformanceCellLook(Dark, "Laps", TDriverPerformanceKind::Integer, DbValue(1), 1, Navy).TextColor,
            0x00FFFFFFu);
  const TDriverPerformanceCar Pale{true, "3", 0x00F0F0F0, 0x00E0E0E0, 0};
  EXPECT_EQ(DriverPerformanceCellLook(Dark, "Laps", TDriverPerformanceKind::Integer, DbValue(1), 1, Pale).TextColor,
            0u);
  // Minutes shown as a time.
  TDriverPerformanceLookSettings Minutes = S;
  Minutes.ShowMinutes = true;
  EXPECT_EQ(
      DriverPerformanceCellLook(Minutes, "FastTime", TDriverPerformanceKind::Float, DbValue(98.5), 1, Unknown).Text,
      "1:38.500");
}

// The stored Sebring session: its drivers' stints name several drivers a
// car; the pairs and the table's rows follow them.
TEST_F(StintsTest, TheStoredSessionGivesOneRowPerDriverAndCar) {
  DecodeSebringIntoDatabase();
  std::vector<std::string> Cars;
  std::multimap<std::string, std::string> Drivers;  // car -> driver, from the cars' laps
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    for (const TCompetitorInfo& C : LiveCompetitors) {
      Cars.push_back(C.Number);
      std::set<std::string> Seen;
      for (const TLapTimes& L : C.LapTimes)
        if (!L.Driver.empty() && L.LapTime > 0 && Seen.insert(L.Driver).second) Drivers.emplace(C.Number, L.Driver);
    }
  }
  ASSERT_GT(Cars.size(), 10u);
  std::vector<TDriverCarPair> Pairs;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    Pairs = ReadDriverCarPairs(*SessionDatabase, Cars);
  }
  ASSERT_FALSE(Pairs.empty());
  std::set<std::pair<std::string, std::string>> Distinct;
  size_t CarsWithSeveral = 0;
  std::map<std::string, int> PerCar;
  for (const TDriverCarPair& P : Pairs) {
    EXPECT_FALSE(P.Driver.empty());
    EXPECT_TRUE(Distinct.insert({P.Driver, P.Number}).second) << P.Driver << " " << P.Number;
    if (++PerCar[P.Number] == 2) ++CarsWithSeveral;
  }
  EXPECT_GE(CarsWithSeveral, 3u);
  // Two cars only: their pairs alone.
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    for (const TDriverCarPair& P : ReadDriverCarPairs(*SessionDatabase, {Cars[0], "", Cars[1]}))
      EXPECT_TRUE(P.Number == Cars[0] || P.Number == Cars[1]) << P.Number;
    EXPECT_TRUE(ReadDriverCarPairs(*SessionDatabase, {}).empty());
  }

  TDriverPerformanceTable Table(3);
  EXPECT_NE(Table.TableName().find("_DriverPerformance_3"), std::string::npos);
  ASSERT_TRUE(Table.Create());
  EXPECT_FALSE(Table.Create());
  size_t Written = 0;
  std::set<std::pair<std::string, std::string>> Expected;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    for (const TDriverCarPair& P : Pairs) {
      const int32_t I = FindCompetitor(P.Number);
      ASSERT_GE(I, 0);
      const TCompetitorInfo& C = LiveCompetitors[static_cast<size_t>(I)];
      TDriverPerformanceRow R{P.Number, P.Driver, C.ClassName, "", {}};
      R.Figures = DriverBestLaps(C.LapTimes, C.LapsByTime, C.LapTimes.size(), P.Driver, 3, 10, 1);
      if (R.Figures.Counted == 0) {
        EXPECT_FALSE(Table.Write(R));
        continue;
      }
      EXPECT_LE(R.Figures.FastTime, R.Figures.TopA == 0 ? R.Figures.FastTime : R.Figures.TopA);
      EXPECT_TRUE(Table.Write(R));
      // Written twice: still one row.
      EXPECT_TRUE(Table.Write(R));
      Expected.insert({P.Driver, P.Number});
      ++Written;
    }
  }
  ASSERT_GT(Written, 10u);
  DbTable& T = *Table.Table();
  EXPECT_EQ(T.RecordCount(), static_cast<int>(Written));
  // Every driver with a timed lap in a car has its row, and no other.
  std::set<std::pair<std::string, std::string>> Rows;
  std::string Previous;
  for (T.First(); !T.Eof(); T.Next()) {
    const std::string Driver = T.Get("Driver").AsString();
    // The current index after creation is "Driver".
    EXPECT_LE(Previous, Driver);
    Previous = Driver;
    Rows.insert({Driver, T.Get("Car").AsString()});
    EXPECT_GE(T.Get("Laps").AsInt32(), T.Get("GL").AsInt32());
  }
  EXPECT_EQ(Rows, Expected);
  for (const auto& [Driver, Car] : Expected) {
    const auto Range = Drivers.equal_range(Car);
    bool Found = false;
    for (auto It = Range.first; It != Range.second; ++It) Found |= It->second == Driver;
    EXPECT_TRUE(Found) << Driver << " has a row in car " << Car << " without a timed lap there";
  }
  // The same driver in a second car: a row of its own; a car number longer
  // than three characters is kept whole, so its row is found again.
  const auto& [FirstDriver, FirstCar] = *Expected.begin();
  TDriverPerformanceRow Second{"1234", FirstDriver, "GT", "Gold", {}};
  Second.Figures.Laps = Second.Figures.Counted = 1;
  Second.Figures.FastTime = 99;
  EXPECT_TRUE(Table.Write(Second));
  Second.Figures.FastTime = 98;
  EXPECT_TRUE(Table.Write(Second));
  EXPECT_EQ(T.RecordCount(), static_cast<int>(Written) + 1);
  ASSERT_TRUE(T.Locate("Driver;Car", {DbValue(FirstDriver), DbValue("1234")}));
  EXPECT_DOUBLE_EQ(T.Get("FastTime").AsFloat(), 98);
  EXPECT_EQ(T.Get("Rating").AsString(), "Gold");
  ASSERT_TRUE(T.Locate("Driver;Car", {DbValue(FirstDriver), DbValue(FirstCar)}));
  EXPECT_TRUE(T.Get("Rating").AsString().empty());
  Table.Drop();
  EXPECT_EQ(Table.Table(), nullptr);
  ASSERT_TRUE(Table.Create());
  EXPECT_EQ(Table.Table()->RecordCount(), 0);
}

}  // namespace
