// The generated race with its analysis channel joined part way through,
// played through the dispatcher into a real session database: every lap of
// every car gets its lap record and one SessionLog row, each car one
// Session row and one stint row, each stop after the join its pit lap; the
// analysis messages played a second time leave the row counts as they were.

#include <clocale>

#include "AnalysisTest.h"
#include "tests/feeds/supplier/race/SupplierRace.h"
#include "model/CompetitorRecords.h"

TEST_F(AnalysisTest, GeneratedRaceWithItsAnalysisGivesEveryLapItsRows) {
  std::setlocale(LC_NUMERIC, "C");
  LiveSession.TimeFactor = 1;
  OpenDatabase();
  TrackData.SectionList.clear();  // the race's track comes with its session
  TSupplierRaceOptions options;
  options.Laps = 10;
  options.Cars = 8;
  options.AnalysisFrom = 4;
  const TSupplierRace race = GenerateSupplierRace(options);
  ASSERT_GT(race.AnalysisLines.size(), 2u);
  for (size_t i = 0; i < race.Lines.size(); ++i) ProcessPacket(client, race.Lines[i], i % 2 == 1);
  EXPECT_THAT(ParsedWith("Error"), ::testing::IsEmpty());
  EXPECT_THAT(ParsedWith("Unknown timing.analysis"), ::testing::IsEmpty());

  std::lock_guard<std::recursive_mutex> lock(FeedBufferLock);
  int64_t laps = 0;
  for (const TCompetitorInfo& car : LiveCompetitors) {
    SCOPED_TRACE(car.Number);
    ASSERT_GT(car.Laps, options.AnalysisFrom - 1);
    ASSERT_GE(car.LapTimes.size(), size_t(car.Laps) + 1);
    for (int32_t n = 1; n <= car.Laps; ++n) {
      EXPECT_EQ(car.LapTimes[size_t(n)].Lap, n);
      EXPECT_GT(car.LapTimes[size_t(n)].LapTime, 0) << n;
      EXPECT_GT(car.LapTimes[size_t(n)].Rank, 0) << n;
    }
    EXPECT_EQ(car.Stints.size(), 1u);
    laps += car.Laps;
  }
  const std::string counts =
      "SELECT (SELECT COUNT(*) FROM SessionLog) || '|' || (SELECT COUNT(DISTINCT Number || '/' || Laps) FROM "
      "SessionLog) || '|' || (SELECT COUNT(*) FROM Session) || '|' || (SELECT COUNT(*) FROM Stints)";
  const std::string cars = std::to_string(LiveCompetitors.size());
  EXPECT_EQ(SqlOne(counts), std::to_string(laps) + "|" + std::to_string(laps) + "|" + cars + "|" + cars);
  EXPECT_EQ(SqlOne("SELECT COUNT(*) FROM Session s WHERE Laps = (SELECT MAX(Laps) FROM SessionLog l WHERE "
                   "l.Number = s.Number)"),
            cars);
  // The stops after the join: the in-lap marked, the stop's time in the pit.
  size_t stops = 0;
  for (const TCompetitorInfo& car : LiveCompetitors)
    for (const TSectionTimes& stop : car.PitStopList) {
      if (stop.SectionTime <= 0) continue;
      ++stops;
      EXPECT_EQ(car.LapTimes.at(size_t(stop.Lap - 1)).LapStatus, "P") << car.Number;
      EXPECT_EQ(stop.EndElapsed - stop.StartElapsed, stop.SectionTime) << car.Number;
    }
  EXPECT_GT(stops, 0u);

  // Every analysis message again: the same rows, edited in place.
  for (size_t i : race.AnalysisLines) ProcessPacket(client, race.Lines[i], false);
  EXPECT_EQ(SqlOne(counts), std::to_string(laps) + "|" + std::to_string(laps) + "|" + cars + "|" + cars);
  for (const TCompetitorInfo& car : LiveCompetitors) EXPECT_EQ(car.Stints.size(), 1u) << car.Number;
}
