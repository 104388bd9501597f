// The simulator's generated race: the record decoder's standings at the end
// equal the generator's own, the race holds what a newcomer should see (a
// yellow, pit stops, a driver change, the finish), a late client catches up
// from the refresh, and the same seed gives the same feed.
#include "tools/feed-sim/RaceGenerator.h"

#include "feeds/record/LogDecoder.h"
#include "feeds/record/RecordDecoder.h"
#include "model/CompetitorRecords.h"
#include "model/FeedBuffer.h"
#include "model/LiveModel.h"
#include "model/LiveOrders.h"
#include "model/LiveCars.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "store/SessionDatabase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <mutex>

namespace {

struct TRun {
  std::vector<std::string> Lines;
  std::vector<std::vector<std::string>> Standings;
};

TRun Generate(uint32_t Seed, int Laps) {
  TRaceOptions O;
  O.Seed = Seed;
  O.Laps = Laps;
  TRaceGenerator Race(O);
  TRun R;
  while (!Race.Finished() && Race.FeedSecond() < 20000) {
    for (std::string& L : Race.NextSecond()) R.Lines.push_back(std::move(L));
    for (auto& B : Race.TakeStandings()) R.Standings.push_back(std::move(B));
  }
  return R;
}

size_t CountContaining(const std::vector<std::string>& Lines, const std::string& Part) {
  return static_cast<size_t>(std::count_if(Lines.begin(), Lines.end(),
                                           [&](const std::string& L) { return L.find(Part) != std::string::npos; }));
}

std::vector<std::string> Decoded(const std::vector<std::string>& Lines, size_t From) {
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    ResetLiveModel();
    ResetSessionInfo();
    PositionOrder.assign(1, TScoreboard());
  }
  // A database folder of the test's own.
  static const std::string Folder = [] {
    const std::string F = (std::filesystem::temp_directory_path() / "korvane_feed_sim_test").string() + "/";
    std::filesystem::create_directories(F);
    return F;
  }();
  DatabasesFolder = Folder;
  OpenSessionDatabase(":memory:", true);
  std::string Text;
  for (size_t I = From; I < Lines.size(); ++I) Text += Lines[I] + "\r\n";
  TRMON Rmon;
  Rmon.CreateFilters(std::string());
  const TLogDecodeResult R = DecodeLogText(Rmon, Text);
  EXPECT_FALSE(R.DatabaseFailed) << R.Message;
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  std::vector<std::string> Order = OverallOrderCsv();
  CloseSessionDatabase();
  return Order;
}

TEST(RaceGeneratorTest, DecodedStandingsEqualTheGeneratorsOwn) {
  const TRun Run = Generate(7, 12);
  ASSERT_FALSE(Run.Standings.empty());
  EXPECT_EQ(Decoded(Run.Lines, 0), Run.Standings.back());
  EXPECT_EQ(Run.Standings.back().size(), 20u);
}

TEST(RaceGeneratorTest, TheRaceHasWhatANewcomerSees) {
  const TRun Run = Generate(1, 12);
  EXPECT_GT(CountContaining(Run.Lines, "\"Yellow\""), 60u);
  EXPECT_GT(CountContaining(Run.Lines, "\"Finish\""), 0u);
  EXPECT_EQ(CountContaining(Run.Lines, "\"PIP\""), 20u);  // one stop a car
  EXPECT_EQ(CountContaining(Run.Lines, "\"POP\""), 20u);
  EXPECT_GT(CountContaining(Run.Lines, "$T,"), 0u);
  EXPECT_EQ(CountContaining(Run.Lines, "\"Finish\""), CountContaining(Run.Lines, "$F,") - CountContaining(Run.Lines, "\"Yellow\"") -
                                                CountContaining(Run.Lines, "\"Green \"") - CountContaining(Run.Lines, "\"      \""));
  // The driver change: the first car's entry names a second driver.
  const std::string FirstCar = Run.Standings.front().front();
  std::vector<std::string> Drivers;
  for (const std::string& L : Run.Lines)
    if (L.rfind("$COMP,", 0) == 0) Drivers.push_back(L.substr(0, L.find(',', 6)) + L.substr(L.find(",\"", 12)));
  std::sort(Drivers.begin(), Drivers.end());
  Drivers.erase(std::unique(Drivers.begin(), Drivers.end()), Drivers.end());
  EXPECT_EQ(Drivers.size(), 21u);
}

TEST(RaceGeneratorTest, LateClientCatchesUpFromTheRefresh) {
  const TRun Run = Generate(3, 12);
  // A client that joins after the opening records: from the first "$F" after
  // 10 minutes of feed time on.
  size_t From = 0;
  int Seen = 0;
  for (size_t I = 0; I < Run.Lines.size(); ++I)
    if (Run.Lines[I].rfind("$F,", 0) == 0 && ++Seen == 600) {
      From = I + 1;
      break;
    }
  ASSERT_GT(From, 0u);
  EXPECT_EQ(Decoded(Run.Lines, From), Run.Standings.back());
}

// The track's sections are the timed sections of a standard track ("S" and
// two characters), lines apart as generated, and every lap a car completes
// holds the time of each of them, so the live sections grid has columns to
// fill.
TEST(RaceGeneratorTest, TrackSectionsAreTimedOnEveryLap) {
  const TRun Run = Generate(2, 8);
  Decoded(Run.Lines, 0);
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  EXPECT_EQ(TrackData.Sections, 3);
  EXPECT_EQ(TrackData.SSections, 3);
  std::vector<std::string> Names;
  std::vector<size_t> Index;
  for (size_t J = 0; J < TrackData.SectionList.size(); ++J)
    if (TrackData.SectionList[J].SectionType == "S") {
      Names.push_back(TrackData.SectionList[J].Name);
      Index.push_back(J);
    }
  ASSERT_EQ(Names, (std::vector<std::string>{"S01", "S02", "S03"}));
  ASSERT_FALSE(LiveCompetitors.empty());
  // Every lap after the start, except the laps into and out of the pit
  // lane (which do not run from the line round to the line).
  int Laps = 0, Full = 0;
  for (const TCompetitorInfo& C : LiveCompetitors)
    for (int L = 2; L <= C.Laps && size_t(L) < C.LapTimes.size(); ++L) {
      SCOPED_TRACE(C.Number + " lap " + std::to_string(L));
      const TLapTimes& Lap = C.LapTimes[size_t(L)];
      ++Laps;
      ASSERT_GT(Lap.Sections.size(), Index.back());
      // A lap through the pit lane has the time of a pit section ("IL",
      // "OL"); the lap out of it no time of the first section.
      bool Pit = false;
      for (size_t J = 0; J < Lap.Sections.size(); ++J)
        Pit = Pit || (TrackData.SectionList[J].SectionType == "S" ? Lap.Sections[J].SectionTime <= 0
                                                                   : Lap.Sections[J].SectionTime > 0);
      if (Pit) continue;
      int64_t Sum = 0;
      for (size_t J : Index) Sum += Lap.Sections[J].SectionTime;
      // The three sections run from line to line round the whole lap.
      EXPECT_NEAR(double(Sum), double(Lap.LapTime), 3.0 * std::max(1, LiveSession.TimeFactor));
      ++Full;
    }
  EXPECT_GT(Laps, 100);
  EXPECT_GE(Full, Laps - 2 * int(LiveCompetitors.size()));
}

// The pit lane's loops are named as a timing system names them: the pit
// lane's finish line, beside the control line, is "P1" and stands for "T1";
// the pit-in and pit-out lines name no track line. So a lap through the pit
// lane is timed round the lap like any other: its last section runs to the
// pit lane's finish line, not to the pit-in line, its lap is a pit lap "P",
// and no car's best section is a section the pit-in line cut short.
TEST(RaceGeneratorTest, PitLapsAreTimedToThePitLanesFinishLine) {
  const TRun Run = Generate(2, 12);
  Decoded(Run.Lines, 0);
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  EXPECT_EQ(TrackData.PitControlLine, "P1");
  std::vector<size_t> Index;
  for (size_t J = 0; J < TrackData.SectionList.size(); ++J)
    if (TrackData.SectionList[J].SectionType == "S") Index.push_back(J);
  ASSERT_EQ(Index.size(), 3u);
  int PitLaps = 0;
  for (const TCompetitorInfo& C : LiveCompetitors) {
    ASSERT_EQ(C.PitStopList.size(), 1u) << C.Number;
    const int32_t In = C.PitStopList[0].Lap;  // the lap into the pit lane
    ASSERT_GE(In, 2);
    ASSERT_LT(size_t(In), C.LapTimes.size());
    SCOPED_TRACE(C.Number + " lap " + std::to_string(In));
    const TLapTimes& Lap = C.LapTimes[size_t(In)];
    EXPECT_EQ(Lap.LapStatus, "P");
    ASSERT_GT(Lap.Sections.size(), Index.back());
    int64_t Sum = 0;
    for (size_t J : Index) Sum += Lap.Sections[J].SectionTime;
    EXPECT_NEAR(double(Sum), double(Lap.LapTime), 3.0);
    // The last section, to the line, is no shorter than on a lap round the
    // track, and the car's best of it is one of those.
    const size_t Last = Index.back();
    int64_t Best = 0;
    for (const TLapTimes& L : C.LapTimes)
      if (L.LapStatus == "T" && Last < L.Sections.size() && L.Sections[Last].SectionTime > 0 &&
          (Best == 0 || L.Sections[Last].SectionTime < Best))
        Best = L.Sections[Last].SectionTime;
    EXPECT_GT(Lap.Sections[Last].SectionTime, Best);
    ASSERT_GT(C.BestSectors.Sections.size(), Last);
    EXPECT_EQ(C.BestSectors.Sections[Last].SectionTime, Best);
    ++PitLaps;
  }
  EXPECT_EQ(PitLaps, 20);
}

// The live projection at every crossing of the race, the stops included:
// never far below the car's best lap. The first stop brings the pit-lane
// lines, which sort in among the track's lines; the laps timed before keep
// each crossing at its own line, so the best lap's time to a line is that
// line's (it was the time to the line after it, a projection half a minute
// below the best lap).
TEST(RaceGeneratorTest, ProjectionsAtEveryCrossingStayNearTheBestLap) {
  const TRun Run = Generate(2, 12);
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    ResetLiveModel();
    ResetSessionInfo();
    PositionOrder.assign(1, TScoreboard());
  }
  TRMON Rmon;
  Rmon.CreateFilters(std::string());
  int Checked = 0;
  for (const std::string& Line : Run.Lines) {
    DecodeLogText(Rmon, Line + "\r\n");
    if (Line.rfind("$L", 0) != 0) continue;
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    for (const TCompetitorInfo& C : LiveCompetitors) {
      if (Line.find("\"" + C.Number + "\"") == std::string::npos) continue;
      if (C.FastTime <= 0 || C.ProjectedLapTime <= 0) continue;
      ++Checked;
      EXPECT_GT(C.ProjectedLapTime, C.FastTime * 8 / 10) << C.Number << " at " << Line;
    }
  }
  EXPECT_GT(Checked, 500);
}

TEST(RaceGeneratorTest, SectionNamesAreTwoCharactersAfterTheS) {
  EXPECT_EQ(SectionName(0), "S01");
  EXPECT_EQ(SectionName(8), "S09");
  EXPECT_EQ(SectionName(19), "S20");
}

TEST(RaceGeneratorTest, SameSeedSameFeed) {
  EXPECT_EQ(Generate(5, 6).Lines, Generate(5, 6).Lines);
  EXPECT_NE(Generate(5, 6).Lines, Generate(6, 6).Lines);
}

// A writer of another feed watches the crossings: it sees each one once, in
// feed order, and the records are the same as without it.
TEST(RaceGeneratorTest, CrossingObserverSeesEveryCrossingAndChangesNoRecord) {
  TRaceOptions O;
  O.Seed = 3;
  O.Laps = 6;
  TRaceGenerator Race(O);
  std::vector<std::string> Seen;
  size_t LapEnds = 0, Changes = 0;
  int64_t Last = -1;
  Race.SetCrossingObserver([&](const TRaceGenerator& R, const TRaceGenerator::TCrossing& C) {
    EXPECT_GE(C.AtMs, Last);
    Last = C.AtMs;
    Seen.push_back(R.Cars().at(C.Car).Number);
    LapEnds += C.LapEnd ? 1 : 0;
    Changes += C.DriverChange ? 1 : 0;
    if (C.LapEnd) {
      EXPECT_GT(R.Cars()[C.Car].Laps, 0);
    }
  });
  std::string Text;
  std::vector<std::string> Crossed;
  size_t Laps = 0;
  while (!Race.Finished()) {
    for (const std::string& L : Race.NextSecond()) {
      Text += L + "\r\n";
      if (L.rfind("$L,", 0) == 0) Crossed.push_back(L.substr(4, L.find('"', 4) - 4));
      if (L.rfind("$J,", 0) == 0) ++Laps;
    }
  }
  EXPECT_EQ(Text, RaceLogText(O));
  EXPECT_EQ(Seen, Crossed);
  EXPECT_EQ(LapEnds, Laps);
  EXPECT_EQ(Changes, 1u);  // the first car's, at its stop
}

}  // namespace
