// Pit laps of generated races, against the generator's truth: a lap is a pit
// lap "P" in the car's laps (F3, the time cards), in the session file and
// after Restore Session exactly when the car drove into the pit lane on it,
// with the pit lane's own finish line and with only pit-in and pit-out lines
// (no track definition: the default track, whose pit control line is the
// control line).

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "feeds/record/LogDecoder.h"
#include "platform/db/DbQuery.h"
#include "store/SessionLoad.h"
#include "tests/feeds/record/DecoderTest.h"
#include "tools/feed-sim/RaceGenerator.h"

namespace {

using TPitLaps = std::map<std::string, std::set<int32_t>>;  // car number -> its laps through the pit lane

// The race's feed, and the laps on which each car crossed the pit-in line.
std::string PitLapsRace(const TRaceOptions& options, TPitLaps& inLaps) {
  TRaceGenerator race(options);
  race.SetCrossingObserver([&](const TRaceGenerator& r, const TRaceGenerator::TCrossing& c) {
    if (c.Line == r.PitIn()) inLaps[r.Cars()[c.Car].Number].insert(r.Cars()[c.Car].Laps + 1);
  });
  std::string text;
  while (!race.Finished() && race.FeedSecond() < 100000) {
    for (const std::string& line : race.NextSecond()) text += line + "\r\n";
    race.TakeStandings();
  }
  return text;
}

// The laps from 1 on that the model holds as pit laps.
TPitLaps ModelPitLaps() {
  TPitLaps laps;
  for (const TCompetitorInfo& car : LiveCompetitors) {
    std::set<int32_t>& own = laps[car.Number];
    for (size_t n = 1; n < car.LapTimes.size(); ++n)
      if (car.LapTimes[n].LapStatus == "P") own.insert(static_cast<int32_t>(n));
  }
  return laps;
}

// The laps from 1 on that the session file stores as pit laps, and the laps
// it stores at all.
TPitLaps StoredPitLaps(size_t& rows) {
  TPitLaps laps;
  for (const TCompetitorInfo& car : LiveCompetitors) laps[car.Number];
  DbQuery q(SessionDatabase, "SELECT Number, Laps, LapStatus FROM SessionLog WHERE Laps >= 1");
  q.Open();
  rows = 0;
  for (q.First(); !q.Eof(); q.Next()) {
    ++rows;
    if (q.Field(2).AsString() == "P") laps[q.Field(0).AsString()].insert(static_cast<int32_t>(q.Field(1).AsFloat()));
  }
  q.Close();
  return laps;
}

class PitLapsTest : public DecoderTest {};

TEST_F(PitLapsTest, OnlyTheLapsIntoThePitLaneArePitLaps) {
  struct TCase {
    const char* Name;
    bool PitInOutOnly;
    int PitEvery;
  } cases[] = {
      {"pit lane with its finish line, one stop", false, 0},
      {"pit lane with its finish line, a stop every 5 laps", false, 5},
      {"pit-in and pit-out lines only, one stop", true, 0},
      {"pit-in and pit-out lines only, a stop every 5 laps", true, 5},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ResetDecoderModel();
    TRaceOptions options;
    options.Laps = 16;
    options.PitInOutOnly = c.PitInOutOnly;
    options.PitEvery = c.PitEvery;
    TPitLaps truth;
    const std::string text = PitLapsRace(options, truth);
    EXPECT_EQ(text.find("\"SFP\"") == std::string::npos, c.PitInOutOnly);
    EXPECT_EQ(text.find("$T,") == std::string::npos, c.PitInOutOnly);
    EXPECT_EQ(text.find("\"P1\",\"PIP\"") != std::string::npos, c.PitInOutOnly);
    const std::string file = folder.File(std::string(c.PitInOutOnly ? "inout" : "full") +
                                         std::to_string(c.PitEvery) + ".abs");
    ASSERT_TRUE(OpenSessionDatabase(file, true));
    TRMON live;
    live.CreateFilters(std::string());
    const TLogDecodeResult result = DecodeLogText(live, text);
    ASSERT_FALSE(result.DatabaseFailed) << result.Message;
    EXPECT_EQ(TrackData.PitControlLine == TrackData.ControlLine, c.PitInOutOnly);
    for (const TCompetitorInfo& car : LiveCompetitors) truth[car.Number];

    EXPECT_EQ(ModelPitLaps(), truth);
    size_t rows = 0;
    EXPECT_EQ(StoredPitLaps(rows), truth);
    EXPECT_GT(rows, 20u * 14u);
    size_t stops = 0;
    for (const auto& [number, laps] : truth) stops += laps.size();
    EXPECT_GE(stops, 20u);

    // File, "Restore Session" after a new start of the program.
    CloseSessionDatabase();
    ResetDecoderModel();
    ASSERT_TRUE(OpenSessionDatabase(file, false));
    LoadSession(nullptr, true, 0);
    EXPECT_EQ(ModelPitLaps(), truth);
    CloseSessionDatabase();
  }
}

}  // namespace
