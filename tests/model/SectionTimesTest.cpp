/*
 * Follows timing line crossings as they turn into section times, bests, pit stops and average
 * laps. Most tests feed crossings one at a time to ProcessSectionTime, which pairs a section's end
 * with its start, stores the time in the lap and carries it on to the bests and averages. The
 * caller sets the car's CurrentLap before each crossing. The rebuild tests skip that path: they
 * fill the stored crossings of each lap and have the section times derived from them in one go.
 */
#include <gtest/gtest.h>

#include "SessionFixture.h"
#include "model/ColorSettings.h"
#include "model/CompetitorRecords.h"
#include "model/LiveCars.h"
#include "model/LiveLaps.h"
#include "model/LiveTrack.h"
#include "model/RefreshFlags.h"
#include "model/SectionBests.h"
#include "model/SectionTimes.h"
#include "model/Settings.h"

namespace {

// One crossing together with the lap the car is on when it arrives.
struct Feed {
  std::string Line;
  int64_t Tod;
  int32_t CurrentLap = 1;
};

struct Expect {
  int32_t Lap;
  int32_t Section;
  int32_t Time;
};

struct SectionCase {
  const char* Name;
  std::vector<SectionDef> Sections;
  std::vector<Feed> Crossings;
  std::vector<Expect> Expected;
};

class SectionTimesTest : public SessionFixture {};

TEST_F(SectionTimesTest, CrossingsGiveSectionTimes) {
  // Across midnight, 86399000 to 1000 is 1000 left in the old day plus 1000 in the new one. When
  // the end is seen first, the later start crossing completes the pair: 30000 - 20000 = 10000. A
  // section that runs into the next lap is stored under the lap it started in, so lap 2 stays at
  // 0.
  const SectionCase cases[] = {
      {"plain section", {{"S1", "T1", "T2"}}, {{"T1", 10000}, {"T2", 25500}}, {{1, 0, 15500}}},
      {"across midnight", {{"S9", "T9", "T1"}}, {{"T9", 86399000}, {"T1", 1000}}, {{1, 0, 2000}}},
      {"pit line stands for the track line", {{"S3", "T3", "T4"}}, {{"P3", 40000}, {"T4", 52000}}, {{1, 0, 12000}}},
      {"pit line at the end", {{"S3", "T2", "T3"}}, {{"T2", 40000}, {"P3", 47000}}, {{1, 0, 7000}}},
      {"end seen before start (before the start of lap 1): timed at the start crossing",
       {{"S1", "T1", "T2"}},
       {{"T2", 30000, 0}, {"T1", 20000, 0}},
       {{0, 0, 10000}}},
      {"second start in the same lap is ignored",
       {{"S1", "T1", "T2"}},
       {{"T1", 10000}, {"T1", 12000}, {"T2", 20000}},
       {{1, 0, 10000}}},
      {"second end only fills what is missing",
       {{"S1", "T1", "T2"}},
       {{"T1", 10000}, {"T2", 20000}, {"T2", 26000}},
       {{1, 0, 10000}}},
      {"a section named LAP never gets times", {{"LAP", "T1", "T2"}}, {{"T1", 10000}, {"T2", 20000}}, {{1, 0, 0}}},
      {"end line of the next lap closes the section started the lap before",
       {{"S2", "T2", "T1"}},
       {{"T2", 60000, 1}, {"T1", 90000, 2}},
       {{1, 0, 30000}, {2, 0, 0}}},
      {"an end without any known start is no section time", {{"S1", "T1", "T2"}}, {{"T2", 50000000}}, {{0, 0, 0}}},
      {"two sections share a line",
       {{"S1", "T1", "T2"}, {"S2", "T2", "T3"}},
       {{"T1", 1000}, {"T2", 4000}, {"T3", 9000}},
       {{1, 0, 3000}, {1, 1, 5000}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ResetModel();
    // P3 is a timing line of its own, although the sections name only T3. The pit cases depend on
    // matching one to the other.
    MakeTrack({"T1", "T2", "T3", "T4", "T9", "P3"}, c.Sections, "T1");
    AddCar("7");
    for (const auto& f : c.Crossings) {
      LiveCompetitors[0].CurrentLap = f.CurrentLap;
      // The two times passed lie 1000 apart, so taking the start from one and the end from the
      // other would shift a result by 1000.
      ProcessSectionTime(LiveCompetitors[0], Crossing(f.Line, f.Tod, f.Tod - 1000, "G", f.CurrentLap));
    }
    for (const auto& e : c.Expected)
      EXPECT_EQ(SectionTimeOf(LiveCompetitors[0], e.Lap, e.Section), e.Time) << "lap " << e.Lap;
  }
}

TEST_F(SectionTimesTest, LineMatchAndDaySpan) {
  // The match works in one direction: a crossing of the pit line counts for the track line, but a
  // crossing of the track line does not count for the pit line.
  EXPECT_TRUE(CrossingMatchesLine("P3", "T3"));
  EXPECT_TRUE(CrossingMatchesLine("T3", "T3"));
  EXPECT_FALSE(CrossingMatchesLine("T3", "P3"));
  EXPECT_FALSE(CrossingMatchesLine("P3", "T4"));
  EXPECT_TRUE(CrossingMatchesLine("SFP", "SFT"));  // the first "P" only
  EXPECT_EQ(TimeOfDaySpan(86399000, 1000), 2000);
  EXPECT_EQ(TimeOfDaySpan(1000, 3000), 2000);
}

TEST_F(SectionTimesTest, PersonalAndSessionBests) {
  MakeTrack({"T1", "T2"}, {{"S1", "T1", "T2"}}, "T1");
  AddCar("7");
  AddCar("8");
  const struct {
    int Car;
    int32_t Lap;
    int64_t Start, End;
    const char* Flag;
    int32_t CarBest, SessionBest;
    const char* SessionHolder;
  } steps[] = {
      {0, 1, 10000, 40000, "G", 30000, 30000, "7"},
      {1, 1, 11000, 39000, "G", 28000, 28000, "8"},
      {0, 2, 100000, 129000, "G", 29000, 28000, "8"},
      {0, 3, 200000, 225000, "R", 29000, 28000, "8"},  // a red-flag time is no best
      {1, 2, 101000, 131000, "G", 28000, 28000, "8"},
  };
  for (const auto& s : steps) {
    TCompetitorInfo& car = LiveCompetitors[s.Car];
    // The lap has to be current before the crossings arrive, and the start must be fed before the
    // end for the pair to close at T2.
    car.CurrentLap = s.Lap;
    ProcessSectionTime(car, Crossing("T1", s.Start, s.Start, s.Flag, s.Lap));
    ProcessSectionTime(car, Crossing("T2", s.End, s.End, s.Flag, s.Lap));
    EXPECT_EQ(car.BestSectors.Sections[0].SectionTime, s.CarBest) << "lap " << s.Lap;
    EXPECT_EQ(SessionBestSectors.Sections[0].SectionTime, s.SessionBest);
    // The session record names the holder by car number. Car 8 keeps it when car 7 improves to
    // 29000, since 28000 is still faster.
    EXPECT_EQ(SessionBestSectors.Sections[0].Section, s.SessionHolder);
  }
  // The track has a single section, so the optimal lap equals the best time in it.
  EXPECT_EQ(LiveCompetitors[0].BestSectors.LapTime, 29000);
  EXPECT_EQ(SplitsChanged, 1);
}

TEST_F(SectionTimesTest, InLapSectionTimesIgnoredAfterAPitLap) {
  MakeTrack({"T1", "T2"}, {{"S1", "T1", "T2"}}, "T1");
  AddCar("7");
  IgnoreInLapSectionTimes = 1;
  TCompetitorInfo& car = LiveCompetitors[0];
  car.LapTimes.resize(3);
  // The status of the lap before decides: lap 2 follows a pit lap, so its time is stored in the
  // lap but does not become a best.
  car.LapTimes[1].LapStatus = "P";
  car.CurrentLap = 2;
  ProcessSectionTime(car, Crossing("T1", 10000, 10000, "G", 2));
  ProcessSectionTime(car, Crossing("T2", 30000, 30000, "G", 2));
  EXPECT_EQ(SectionTimeOf(car, 2, 0), 20000);
  EXPECT_EQ(car.BestSectors.Sections[0].SectionTime, 0);

  // With lap 2 now a track lap, lap 3 counts. Its 25000 becomes the best even though the ignored
  // 20000 was faster.
  car.LapTimes[2].LapStatus = "T";
  car.CurrentLap = 3;
  ProcessSectionTime(car, Crossing("T1", 100000, 100000, "G", 3));
  ProcessSectionTime(car, Crossing("T2", 125000, 125000, "G", 3));
  EXPECT_EQ(car.BestSectors.Sections[0].SectionTime, 25000);
}

TEST_F(SectionTimesTest, PitStopsOnePerLap) {
  MakeTrack({"T1", "PI", "PO"}, {{"PIT", "PI", "PO", "P"}}, "T1");
  AddCar("7");
  TCompetitorInfo& car = LiveCompetitors[0];
  // A new stop starts with time 0 and gets its length at the exit: 330000 - 300000 = 30000. The
  // second entry on lap 3 neither adds a stop nor clears that length, and lap 9 opens the next
  // one.
  const struct {
    int32_t Lap;
    const char* Line;
    int64_t Tod;
    int64_t PitStops;
    int32_t LastStopTime;
  } steps[] = {
      {3, "PI", 300000, 1, 0},     {3, "PO", 330000, 1, 30000},
      {3, "PI", 340000, 1, 30000},  // in again on the same lap: still one stop
      {9, "PI", 900000, 2, 0},     {9, "PO", 925000, 2, 25000},
  };
  for (const auto& s : steps) {
    car.CurrentLap = s.Lap;
    ProcessSectionTime(car, Crossing(s.Line, s.Tod, s.Tod, "G", s.Lap));
    // These two checks stop the test on failure, because back() on an empty list is undefined.
    ASSERT_EQ(car.PitStops, s.PitStops) << s.Line << " " << s.Tod;
    ASSERT_EQ(static_cast<int64_t>(car.PitStopList.size()), s.PitStops);
    EXPECT_EQ(car.PitStopList.back().SectionTime, s.LastStopTime) << s.Line << " " << s.Tod;
  }
  EXPECT_EQ(car.PitStopList[0].Lap, 3);
  EXPECT_EQ(car.PitStopList[1].Lap, 9);
  EXPECT_EQ(car.LastPitLap, 9);
}

TEST_F(SectionTimesTest, AveragesFeedProjectionAndDefaultLap) {
  MakeTrack({"T1", "T2"}, {{"S1", "T1", "T2"}}, "T1");
  AddCar("7");
  TCompetitorInfo& car = LiveCompetitors[0];
  car.Rank = 1;
  // The first three laps average 32000, which sets the limit of 48000 that the fourth lap exceeds.
  const int32_t times[] = {30000, 32000, 34000, 60000, 31000};
  int64_t t = 0;
  for (int32_t lap = 1; lap <= 5; ++lap) {
    car.CurrentLap = lap;
    car.Laps = lap - 1;
    t += 100000;
    ProcessSectionTime(car, Crossing("T1", t, t, "G", lap));
    ProcessSectionTime(car, Crossing("T2", t + times[lap - 1], t + times[lap - 1], "G", lap));
  }
  // The last three green laps below 1.5 times the projection: 60,000 is left
  // out (above 1.5 x 32,000), so 31,000, 34,000 and 32,000 count.
  EXPECT_EQ(car.ProjectionLap.Sections[0].SectionTime, (31000 + 34000 + 32000) / 3);
  // The sum is 97000, and integer division gives 32333. With one car and one section, the default
  // lap and its section hold the same value as the car's projection.
  EXPECT_EQ(DefaultLap.Sections[0].SectionTime, (31000 + 34000 + 32000) / 3);
  EXPECT_EQ(DefaultLap.Sections[0].Section, "S1");
  EXPECT_EQ(DefaultLap.LapTime, (31000 + 34000 + 32000) / 3);
}

TEST_F(SectionTimesTest, YellowLapKeepsItsFirstAverage) {
  MakeTrack({"T1", "T2"}, {{"S1", "T1", "T2"}}, "T1");
  AddCar("7");
  AddCar("8");
  TCompetitorInfo& car = LiveCompetitors[1];
  car.Rank = 2;
  car.CurrentLap = 1;
  ProcessSectionTime(car, Crossing("T1", 10000, 10000, "Y", 1));
  ProcessSectionTime(car, Crossing("T2", 70000, 70000, "Y", 1));
  // The list may still be empty, so its size is checked before it is indexed.
  ASSERT_GE(YellowLap.Sections.size(), 1u);
  EXPECT_EQ(YellowLap.Sections[0].SectionTime, 60000);
  car.CurrentLap = 2;
  ProcessSectionTime(car, Crossing("T1", 110000, 110000, "Y", 2));
  ProcessSectionTime(car, Crossing("T2", 190000, 190000, "Y", 2));
  // The second yellow lap takes 80000. An average over both would be 70000, so the unchanged 60000
  // shows that the first value stays.
  EXPECT_EQ(YellowLap.Sections[0].SectionTime, 60000);
}

TEST_F(SectionTimesTest, RebuildFromStoredCrossings) {
  MakeTrack({"T1", "T2", "T3"}, {{"S1", "T1", "T2"}, {"S2", "T2", "T1"}, {"S3", "T3", "T2"}}, "T1");
  AddCar("7");
  TCompetitorInfo& car = LiveCompetitors[0];
  car.LapTimes.resize(3);
  // Each lap keeps one slot per timing line, addressed by the line's index. Resizing to the same
  // length keeps crossings that are already there, so lines can be added one by one.
  auto put = [&](int32_t lap, const std::string& line, int64_t elapsed) {
    auto& xs = car.LapTimes[lap].Crossings;
    xs.resize(TrackData.TimeLines.size());
    xs[LineIndex(line)] = Crossing(line, elapsed, elapsed, "G", lap);
  };
  // Lap 1 starts from the grid: no crossing of T1 in lap 1, but T2 and the
  // control line that ends it (stored with lap 2).
  car.LapTimes[1].Crossings.resize(TrackData.TimeLines.size());
  put(1, "T2", 40000);
  // The crossing that ends lap 1 is the first of lap 2, so the rebuild has to look into the next
  // lap to close a section that ends at T1.
  put(2, "T1", 95000);
  put(2, "T2", 130000);
  for (auto& lap : car.LapTimes) lap.LapStatus = "T";
  RebuildCompetitorSectionTimes(car, true);
  // Lap 1's first section runs from the session start (elapsed 0).
  EXPECT_EQ(SectionTimeOf(car, 1, 0), 40000);
  // The second section of lap 1 runs from 40000 to 95000, and the first section of lap 2 from
  // 95000 to 130000. That 35000 beats the 40000 of lap 1 and becomes the best.
  EXPECT_EQ(SectionTimeOf(car, 1, 1), 55000);
  EXPECT_EQ(SectionTimeOf(car, 2, 0), 35000);
  EXPECT_EQ(car.BestSectors.Sections[0].SectionTime, 35000);
  EXPECT_EQ(car.BestSectors.Sections[1].SectionTime, 55000);
  // T3 was never crossed: on lap 1 the section still runs from the start.
  EXPECT_EQ(SectionTimeOf(car, 1, 2), 40000);
  // The session start replaces a missing start only on lap 1. On later laps, a section without its
  // start stays at 0.
  EXPECT_EQ(SectionTimeOf(car, 2, 2), 0);
}

// The optimal lap is shown once every section has a time: the one-hour
// fillers that the field ranking puts into untimed sections add nothing.
TEST_F(SectionTimesTest, OptimalLapWaitsForEverySection) {
  MakeTrack({"T1", "T2", "T3"}, {{"S1", "T1", "T2"}, {"S2", "T2", "T3"}, {"S3", "T3", "T1"}}, "T1");
  AddCar("7");
  TCompetitorInfo& car = LiveCompetitors[0];
  // Each of the three sections takes 30000. The last one closes only when T1 is crossed again at
  // the start of lap 2, and 90000 appears at that moment.
  const struct {
    const char* Line;
    int64_t Tod;
    int32_t Lap;
    int64_t Optimal;
  } steps[] = {
      {"T1", 10000, 1, 0},
      {"T2", 40000, 1, 0},
      {"T3", 70000, 1, 0},
      {"T1", 100000, 2, 90000},
  };
  for (const auto& s : steps) {
    car.CurrentLap = s.Lap;
    ProcessSectionTime(car, Crossing(s.Line, s.Tod, s.Tod, "G", s.Lap));
    // The full pass runs after each crossing, so the next crossing works on records that already
    // contain the one-hour fillers.
    RecalcAllSectionBests();
    EXPECT_EQ(car.BestSectors.LapTime, s.Optimal) << s.Line << " at " << s.Tod;
    EXPECT_EQ(SessionBestSectors.LapTime, s.Optimal) << s.Line << " at " << s.Tod;
  }

  // Rebuilt from stored crossings: only T2 of lap 1 is known, so only S1 has
  // a time.
  car = TCompetitorInfo{};
  // The car was replaced in place, so the reference stays valid, but its numbers were cleared and
  // must be set again.
  car.Number = car.CarNumber = "7";
  car.LapTimes.resize(2);
  car.LapTimes[1].Crossings.resize(TrackData.TimeLines.size());
  // Slot 1 belongs to T2, the second line of the track.
  car.LapTimes[1].Crossings[1] = Crossing("T2", 40000, 40000);
  RebuildCompetitorSectionTimes(car, true);
  EXPECT_EQ(car.BestSectors.Sections[0].SectionTime, 40000);
  EXPECT_EQ(car.BestSectors.LapTime, 0);
}

TEST_F(SectionTimesTest, RebuildStartsLapOneWithoutAStartSlotAtTheSessionStart) {
  // T1 is the last line, so lap 1's crossing list, holding only T2, has no
  // slot for it.
  MakeTrack({"T2", "T1"}, {{"S1", "T1", "T2"}}, "T1");
  AddCar("7");
  TCompetitorInfo& car = LiveCompetitors[0];
  car.LapTimes.resize(2);
  // T1 would need slot 1, which lies past the end of this list. The rebuild must treat that like a
  // missing crossing and start from 0.
  car.LapTimes[1].Crossings.resize(1);
  car.LapTimes[1].Crossings[0] = Crossing("T2", 40000, 40000);
  RebuildCompetitorSectionTimes(car, true);
  EXPECT_EQ(SectionTimeOf(car, 1, 0), 40000);
  // The stored start shows that the time was measured from the session start: 40000 - 0.
  EXPECT_EQ(car.LapTimes[1].Sections[0].StartElapsed, 0);
}

}  // namespace
