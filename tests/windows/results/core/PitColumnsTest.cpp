// Pit, stint, tyre, points and entry columns.

#include "ColumnsFixture.h"
#include "windows/results/core/ResultText.h"
#include "model/CompetitorRecords.h"

using PitColumnsTest = ColumnsTest;

namespace {

// Laps 0..flags.size()-1 of the car, lap i under flag flags[i], each ended
// with the leader on lap 0 (so the car's own flags decide).
void FlaggedLaps(TCompetitorInfo& c, const std::string& flags) {
  // Starts from an empty list so that the index of a record equals its lap number.
  c.LapTimes.clear();
  for (size_t i = 0; i < flags.size(); ++i) {
    TLapTimes lap{};
    lap.Lap = int32_t(i);
    lap.LapTime = 90000;
    lap.TrackStatus = std::string(1, flags[i]);
    c.LapTimes.push_back(lap);
  }
  // Record 0 is not a lap run, so 16 flags mean 15 laps done and lap 16 under way. Cases that need
  // other values set them after this call.
  c.Laps = int32_t(flags.size()) - 1;
  c.CurrentLap = c.Laps + 1;
}

// A pit passage of the car: its section time and, for one under way, its
// entry time.
TSectionTimes Stop(int32_t sectionTime, int32_t startElapsed = 0) {
  TSectionTimes s{};
  // A time of 0 goes with a stop still under way, whose length has to come from the entry time and
  // the clock; a finished stop carries its length here.
  s.SectionTime = sectionTime;
  s.StartElapsed = startElapsed;
  return s;
}

}  // namespace

// The column adds to the car's 10 points those of its position, 1 for having led and 2 more for
// having led the most. In 2nd place with 5 laps led, the most of the field, that is 10 + 18 + 1 +
// 2 = 31.
TEST_F(PitColumnsTest, PointsIfTheRaceEndedNow) {
  auto points = [](int32_t rank, int64_t led, int32_t mostLed) {
    return [=](TCompetitorInfo& c) {
      // Indexed by rank, so slot 0 is a filler. Ranks 0, -1 and 7 find no entry and leave the car
      // with its own 10 points.
      PositionPoints = {0, 25, 18, 15};
      LapLedPoints = 1;
      MostLedPoints = 2;
      MostLapsLed = mostLed;
      c.Points = 10;
      c.Rank = rank;
      c.LapsLed = led;
    };
  };
  Check({
      {"position points", "PTS", points(2, 0, 5), "28"},
      {"led a lap", "PTS", points(2, 1, 5), "29"},
      {"led the most", "PTS", points(2, 5, 5), "31"},
      // Nobody has led yet: no car gets the bonus for the most laps led.
      {"before any lap was led", "PTS", points(2, 0, 0), "28"},
      {"position beyond the table", "PTS", points(7, 0, 5), "10"},
      {"no position", "PTS", points(0, 0, 5), "10"},
      {"negative position", "PTS", points(-1, 0, 5), "10"},
  });
}

// The text is the clock minus StintMark, cut to whole seconds: 854.4 - 100 = 754.4 gives 12:34.
// The limit is 10800 s, since 10260 s is 95 % of it; exactly 95 % has no marker, 10400 s gets "/"
// and 10900 s gets "*". Markers also need a crossing less than a lap ago: at 11000 s a crossing at
// 10950 s is within the 90 s lap, one at 9000 s is not.
TEST_F(PitColumnsTest, StintTimeAndItsLimitMarkers) {
  // The stint began 100 s into the session; `clock` seconds now; the car
  // crossed the line at `crossed` on laps of 90 s.
  auto stint = [](double clock, int64_t crossed) {
    return [=](TCompetitorInfo& c) {
      c.StintMark = 100000;
      c.ElapsedTime = crossed;
      c.LapTime = 90000;
      LiveSession.ElapsedSeconds = clock;
    };
  };
  Check({
      {"12 min 34.4 s", "STINT", stint(854.4, 800000), "12:34"},
      {"not crossed the line", "STINT", stint(854.4, 0), ""},
      {"over the limit while running", "STINT", stint(10900 + 100, 10950000), "*3:01:40"},
      {"near the limit while running", "STINT", stint(10400 + 100, 10450000), "/2:53:20"},
      {"at 95 % of the limit", "STINT", stint(10260 + 100, 10300000), "2:51:00"},
      {"over the limit, stopped long ago", "STINT", stint(10900 + 100, 9000000), "3:01:40"},
      {"time since the stop", "TSP", stint(854.4, 800000), "12:34"},
  });
}

// TSP ignores the session it is given and uses LiveSession: 400 - 100 = 300 s. STINT uses the
// session passed in: 200 - 100 = 100 s. It also waits for a crossing, which is why it is empty
// while ElapsedTime is still the -1 set by Car.
TEST_F(PitColumnsTest, TimeSinceStopReadsTheLiveClock) {
  TCompetitorInfo car = Car();
  car.StintMark = 100000;
  LiveSession.ElapsedSeconds = 400;
  TSessionInfo replay = LiveSession;
  replay.ElapsedSeconds = 200;
  EXPECT_EQ(TextIn("TSP", car, replay), "5:00");
  EXPECT_EQ(TextIn("STINT", car, replay), "");  // not crossed yet
  car.ElapsedTime = 150000;
  EXPECT_EQ(TextIn("STINT", car, replay), "1:40");
}

// LSP stops at 0 when the last stop lies ahead of the lap count, but MSP keeps the sign: (20 - 25)
// * 2.5 = -12.5. The bar has one mark for each full LapFactor laps, so 12 laps by 5 give two and 4
// laps give none.
TEST_F(PitColumnsTest, LapsAndDistanceSinceTheStop) {
  auto since = [](int32_t laps, int64_t lastPit) {
    return [=](TCompetitorInfo& c) {
      c.Laps = laps;
      c.LastPitLap = lastPit;
    };
  };
  Check({
      {"laps", "LSP", since(20, 12), "8"},
      {"never below 0", "LSP", since(20, 25), "0"},
      {"distance", "MSP", since(20, 12), "20.000"},
      {"distance below 0", "MSP", since(20, 25), "-12.500"},
      {"distance metric", "MSP",
       [&](TCompetitorInfo& c) {
         since(20, 12)(c);
         LiveSession.Metric = true;
       },
       "32.187"},
      {"bar of 12 laps by 5", "Outing Laps", since(22, 10), "||"},
      {"bar under one marker", "Outing Laps", since(14, 10), ""},
      {"bar of a negative count", "Outing Laps", since(4, 10), ""},
      {"bar by 1", "Outing Laps",
       [&](TCompetitorInfo& c) {
         since(13, 10)(c);
         LapFactor = 1;
       },
       "|||"},
  });
}

// Asking for the text has a side effect: the shared LapFactor itself is raised from 0 to 1, and
// the three laps since the stop are then drawn with the raised value.
TEST_F(PitColumnsTest, OutingLapsRaisesALapFactorBelowOne) {
  TCompetitorInfo car = Car();
  car.Laps = 13;
  car.LastPitLap = 10;
  LapFactor = 0;
  EXPECT_EQ(Text("Outing Laps", car), "|||");
  EXPECT_EQ(LapFactor, 1);
}

// A leading minus marks a stop still short of the required 30 s, not a negative time: 112 - 100 =
// 12 shows as "-12", and 31 s shows without it. A finished short stop gets a minus on both sides.
// LastPit takes the entry before the last and leaves its 25.000 unmarked though it is short too.
TEST_F(PitColumnsTest, PitLaneTimeOfTheStop) {
  // In the pit lane since 100 s; the live clock at `clock`.
  auto inLane = [](double clock) {
    return [=](TCompetitorInfo& c) {
      MinimumRequiredStopTime = 30000;
      c.Status = "In Pit";
      c.PitStopList = {Stop(0, 100000)};
      LiveSession.ElapsedSeconds = clock;
    };
  };
  auto finished = [](int32_t time) {
    return [=](TCompetitorInfo& c) {
      MinimumRequiredStopTime = 30000;
      c.PitStopList = {Stop(25000), Stop(time)};
    };
  };
  Check({
      {"twelve seconds into the stop", "ThisPit", inLane(112), "-12"},
      {"past the required time", "ThisPit", inLane(131), "31"},
      {"in minutes form", "ThisPit",
       [&](TCompetitorInfo& c) {
         inLane(175)(c);
         ShowMinutes = 1;
       },
       "1:15"},
      {"by the date-times of the stop", "ThisPit",
       [&](TCompetitorInfo& c) {
         inLane(500)(c);
         LiveSession.CurrentDateTime = 40000.5;
         // Date-times count in days, hence the division by 86400. The clock alone would give 400 s
         // here, so "-20" shows that the date-times take precedence when they are set.
         c.PitStopList.back().StartDateTime = 40000.5 - 20.0 / 86400;
       },
       "-20"},
      {"no required time", "ThisPit",
       [&](TCompetitorInfo& c) {
         inLane(112)(c);
         MinimumRequiredStopTime = 0;
       },
       "12"},
      {"a stop too short", "ThisPit", finished(28500), "-28.500-"},
      {"a stop long enough", "ThisPit", finished(31000), "31.000"},
      {"a long stop in minutes form", "ThisPit", finished(75000), "1:15.000"},
      {"no stop", "ThisPit", [](TCompetitorInfo&) {}, "-.---"},
      {"the stop before", "LastPit", finished(31000), "25.000"},
      {"only one stop", "LastPit", [](TCompetitorInfo& c) { c.PitStopList = {Stop(25000)}; }, "-.---"},
  });
}

// Lap 12 is the yellow one. For LST, laps 11 to 15 follow the change on lap 10; lap 13 comes after
// the yellow lap and drops out, which leaves 4. With TCLValue at 0 the count runs from the start,
// 15 laps less that one, and the brackets mark it as not based on a known change.
TEST_F(PitColumnsTest, GreenLapCounts) {
  Check({
      // The laps after the lap of the tyre change; each counts when the lap
      // before it ran green.
      {"since the tyre change", "LST",
       [](TCompetitorInfo& c) {
         FlaggedLaps(c, "GGGGGGGGGGGGYGGG");
         c.TCLValue = 10;
         c.LastPitLap = 10;
       },
       "4"},
      {"no tyre change known since the stop", "LST",
       [](TCompetitorInfo& c) {
         FlaggedLaps(c, "GGGGGGGGGGGGYGGG");
         c.TCLValue = 0;
         c.LastPitLap = 10;
       },
       "(14)"},
      {"tyre change before the stop", "LST",
       [](TCompetitorInfo& c) {
         FlaggedLaps(c, "GGGGGG");
         // The count starts at the tyre change, not at the later stop: laps 3, 4 and 5 make 3.
         c.TCLValue = 2;
         c.LastPitLap = 4;
       },
       "3"},
      {"green laps since the stop", "GLSP",
       [](TCompetitorInfo& c) {
         FlaggedLaps(c, "GGGGGGGGGGGGYGGG");
         c.LastPitLap = 10;
       },
       "3"},
      // The leader's flags on the laps that ended the car's laps decide
      // when the per-lap order holds them.
      {"by the leader's laps", "GLSP",
       [](TCompetitorInfo& c) {
         FlaggedLaps(c, "GGGG");
         PerLapOrder.assign(4, std::vector<TLapInfo>(2));
         const char* leader[] = {"G", "G", "Y", "K"};
         // Slot 1 of each lap's order is the leader. Of the three laps only lap 1 ended on a green
         // lap of the leader, although the car's own flags are green throughout.
         for (size_t n = 0; n < 4; ++n) PerLapOrder[n][1].TrackStatus = leader[n];
         for (int32_t i = 1; i <= 3; ++i) c.LapTimes[size_t(i)].LeaderLap = i;
         c.LastPitLap = 0;
       },
       "1"},
      {"leader's lap beyond the per-lap order", "GLSP",
       [](TCompetitorInfo& c) {
         FlaggedLaps(c, "GGGG");
         PerLapOrder.assign(2, std::vector<TLapInfo>(2));
         // Lap 50 is outside the two laps held in PerLapOrder, so the car's own green flags decide
         // and all three laps count.
         for (int32_t i = 1; i <= 3; ++i) c.LapTimes[size_t(i)].LeaderLap = 50;
         c.LastPitLap = 0;
       },
       "3"},
      {"laps beyond the car's records", "GLSP",
       [](TCompetitorInfo& c) {
         FlaggedLaps(c, "GGG");
         // The loop must end with the records: of 40 claimed laps just 1 and 2 exist beside lap 0.
         c.Laps = 40;
       },
       "2"},
  });
}

// LSP_MAX compares the closed stints with the current run, Laps minus LastPitLap: 16 - 10 = 6
// loses to a stint of 10, while 16 - 3 = 13 beats one of 3. LSP_LAST wants the last closed stint,
// so it steps over an open one and is empty when nothing closed precedes it.
TEST_F(PitColumnsTest, StintLapCounts) {
  auto stints = [](std::vector<TStint> list) {
    return [=](TCompetitorInfo& c) {
      FlaggedLaps(c, "GGGGGGGGGGGYYGGGG");  // laps 0..16
      c.Stints = list;
      c.LastPitLap = 10;
    };
  };
  Check({
      {"no stint", "LSP_MAX", stints({}), ""},
      {"longest stint", "LSP_MAX", stints({Stint(1, 10), Stint(11, 0)}), "10"},
      {"current run longest", "LSP_MAX",
       [&](TCompetitorInfo& c) {
         stints({Stint(1, 3), Stint(4, 0)})(c);
         c.LastPitLap = 3;
       },
       "13"},
      {"no stint, green", "LSP_MAXG", stints({}), ""},
      {"longest green stint", "LSP_MAXG", stints({Stint(1, 10), Stint(11, 0)}), "10"},
      {"current green run longer", "LSP_MAXG",
       [&](TCompetitorInfo& c) {
         stints({Stint(1, 3), Stint(4, 0)})(c);
         c.LastPitLap = 0;
         // With lap 11 as the current one the run covers laps 1 to 10, all before the two yellow
         // laps, and its 10 beats the closed stint of 3.
         c.CurrentLap = 11;
       },
       "10"},
      {"last stint closed", "LSP_LAST", stints({Stint(1, 10), Stint(11, 14)}), "4"},
      {"last stint open", "LSP_LAST", stints({Stint(1, 10), Stint(11, 0)}), "10"},
      {"one open stint", "LSP_LAST", stints({Stint(1, 0)}), ""},
      {"no stint at all", "LSP_LAST", stints({}), ""},
  });
}

TEST_F(PitColumnsTest, PushToPassAndPlainFields) {
  // The star and the count appear while the system is in use. Otherwise the count is left out even
  // when it is 2, and PushToPass stands alone.
  auto p2p = [](bool active, int32_t count) {
    return [=](TCompetitorInfo& c) {
      c.PushToPassActive = active;
      c.PushToPassCount = count;
      c.PushToPass = 3;
    };
  };
  // Every field gets its own value, so a column that reads a neighbouring field, such as
  // ChassisPoints for EntrantPoints, fails its case.
  auto entry = [](TCompetitorInfo& c) {
    c.PitStops = 2;
    c.LastPitLap = 31;
    c.TCLValue = 30;
    c.TireType = "A";
    c.Chassis = "R18";
    c.EntrantPoints = 101;
    c.ChassisPoints = 102;
    c.EnginePoints = 103;
    c.Aero = "Road";
    c.Tires = "Michelin";
    c.LapsLed = 44;
    c.StartPosition = 6;
  };
  Check({
      {"push to pass in use", "P2P", p2p(true, 0), "*3"},
      {"push to pass in use with a count", "P2P", p2p(true, 2), "*2/3"},
      {"push to pass not in use", "P2P", p2p(false, 2), "3"},
      {"stops", "Pits", entry, "2"},
      {"lap of the last stop", "LPit", entry, "31"},
      {"tyre change lap", "TCL", entry, "30"},
      {"tyre", "Tire", entry, "A"},
      {"chassis", "Chassis", entry, "R18"},
      {"entrant points", "EntrantPTS", entry, "101"},
      {"chassis points", "ChassisPTS", entry, "102"},
      {"engine points", "EnginePTS", entry, "103"},
      {"aero kit", "Aero", entry, "Road"},
      {"tyre supplier", "TireSupplier", entry, "Michelin"},
      {"laps led", "Led", entry, "44"},
      {"start position", "St", entry, "6"},
  });
}
