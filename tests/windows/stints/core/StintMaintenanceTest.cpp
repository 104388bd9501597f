// The stint repairs on the session database and the live cars: "Clean
// Duplicates" joins a car's back-to-back stints (the later driver's) but
// never across cars or a gap, "Exclude Red Times" cuts the stints over the
// red flag and leaves those before and after it, and both lists and the
// Stints table agree afterwards.
#include "windows/stints/core/StintMaintenance.h"

#include "StintsFixture.h"
#include "store/Stints.h"

namespace {

constexpr int64_t kFixHour = 3600000;

TEST_F(StintsTest, CleanDuplicatesJoinsBackToBackStintsOfOneCar) {
  OpenEmptyDatabase();
  struct Case {
    const char* Car;
    std::vector<TPlannedStint> Plan;
    std::vector<TTableStint> After;
  };
  const Case Cases[] = {
      {"920", {{"A", 0, kFixHour}, {"B", kFixHour, 2 * kFixHour}}, {{"B", 0, 2 * kFixHour}}},
      {"930", {{"A", 0, kFixHour}, {"B", 3 * kFixHour / 2, 2 * kFixHour}},
       {{"A", 0, kFixHour}, {"B", 3 * kFixHour / 2, 2 * kFixHour}}},
      {"940", {{"A", 0, kFixHour}, {"B", kFixHour, 2 * kFixHour}, {"C", 2 * kFixHour, 3 * kFixHour}},
       {{"C", 0, 3 * kFixHour}}},
      // The next car's first stint starts where this car's last ended.
      {"950", {{"A", 0, kFixHour}}, {{"A", 0, kFixHour}}},
      {"951", {{"B", kFixHour, 2 * kFixHour}}, {{"B", kFixHour, 2 * kFixHour}}},
      {"960", {{"A", 0, kFixHour}, {"B", kFixHour, -1}}, {{"B", 0, -1}}},
  };
  for (const Case& C : Cases) DriveCar(C.Car, C.Plan);
  int32_t Joins = 0;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    Joins = CleanDuplicateStints(*SessionDatabase);
  }
  EXPECT_EQ(Joins, 4);
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Car);
    EXPECT_EQ(TableStints(C.Car), C.After);
    EXPECT_EQ(ListStints(C.Car), C.After);
  }
}

// The decoded session's stints end at pit-in and start at pit-out, so no
// two of a car's stints meet: Clean Duplicates joins none and every car keeps
// its stints and its driven time.
TEST_F(StintsTest, CleanDuplicatesOnTheStoredSessionKeepsEveryCarsDrivenTime) {
  DecodeSebringIntoDatabase();
  std::vector<std::string> Cars;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    for (const TCompetitorInfo& C : LiveCompetitors) Cars.push_back(C.Number);
  }
  const auto Span = [](const std::vector<TTableStint>& S) {
    int64_t T = 0;
    for (const TTableStint& X : S) T += X.End - X.Start;
    return T;
  };
  std::vector<std::vector<TTableStint>> Before;
  for (const std::string& C : Cars) Before.push_back(TableStints(C));
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    EXPECT_EQ(CleanDuplicateStints(*SessionDatabase), 0);
  }
  for (size_t I = 0; I < Cars.size(); ++I) {
    SCOPED_TRACE(Cars[I]);
    const std::vector<TTableStint> After = TableStints(Cars[I]);
    EXPECT_EQ(Span(After), Span(Before[I]));
    EXPECT_EQ(After.empty(), Before[I].empty());
    if (After.empty()) continue;
    EXPECT_EQ(After, Before[I]);
    for (size_t K = 1; K < After.size(); ++K) EXPECT_NE(After[K].Start, After[K - 1].End);
  }
}

TEST_F(StintsTest, ExcludeRedTimesCutsTheStintsOverTheRedFlag) {
  OpenEmptyDatabase();
  struct Case {
    const char* Car;
    std::vector<TPlannedStint> Plan;
    std::vector<TTableStint> After;
  };
  const Case Cases[] = {
      {"970", {{"A", 0, 3 * kFixHour / 2}, {"B", 3 * kFixHour / 2, 5 * kFixHour / 2}},
       {{"A", 0, 3 * kFixHour / 2}, {"B", 3 * kFixHour / 2, 2 * kFixHour}}},
      {"971", {{"A", 0, 7 * kFixHour / 4}}, {{"A", 0, 7 * kFixHour / 4}}},
      // Began after the red flag: left as it is, not ended before its start.
      {"972", {{"A", 9 * kFixHour / 4, 3 * kFixHour}}, {{"A", 9 * kFixHour / 4, 3 * kFixHour}}},
      {"973", {{"A", 0, -1}}, {{"A", 0, -1}}},
  };
  for (const Case& C : Cases) DriveCar(C.Car, C.Plan);
  double Tod = 0;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    EXPECT_EQ(CutStintsAtRed(LiveCompetitors, 2 * kFixHour, 1), 1);
    RebuildStintsTable(false);
    const TStint& Cut = LiveCompetitors[static_cast<size_t>(FindCompetitor("970"))].Stints.at(1);
    EXPECT_EQ(Cut.Duration, 30 * 60000);
    Tod = (Cut.EndTOD - Cut.StartTOD) * 86400.0;
  }
  EXPECT_NEAR(Tod, 1800, 1e-3);
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Car);
    EXPECT_EQ(ListStints(C.Car), C.After);
    EXPECT_EQ(TableStints(C.Car), C.After);
  }
}

}  // namespace
