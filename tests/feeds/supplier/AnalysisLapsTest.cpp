// The analysis router and its laps: lap records with their times of day and
// session times, the lap in progress, the SessionLog and Session rows in a
// real session database, the guards and their log lines, and the events
// that follow a message.

#include "AnalysisTest.h"
#include "feeds/supplier/JsonValues.h"
#include "model/CompetitorRecords.h"
#include "model/LiveOrders.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// A "laps" member for one car with the given lap objects' members.
std::string CarLaps(const std::string& car, const std::vector<std::string>& laps) {
  // Each string holds one lap's members without braces, and the laps are named "0", "1" and so on
  // in the order given. A malformed member can thus be passed as it is.
  std::string list;
  for (size_t i = 0; i < laps.size(); ++i)
    list += (i ? "," : "") + std::string("\"") + std::to_string(i) + "\":{" + laps[i] + "}";
  return R"({"laps":{"0":{"participant":")" + car + R"(","laps":{)" + list + "}}}}";
}

// Returns the members without braces so that a caller can append more of them, such as a driver or
// a startTime.
std::string AnalysisLap(int32_t n, int32_t position = 1, int32_t time = 90000) {
  return R"("lapNum":)" + std::to_string(n) + R"(,"position":)" + std::to_string(position) + R"(,"time":)" +
         std::to_string(time);
}

}  // namespace

class AnalysisLapsTest : public AnalysisTest {};

// The time of day and the session time are taken at the lap's end, start plus lap time, while the
// time stamp and the session clock take the start itself.
TEST_F(AnalysisLapsTest, TimeOfDayAndSessionTimeOfTheLapEnd) {
  struct Case {
    const char* what;
    int32_t offset;
    int64_t startTime;
    int64_t sessionStart;  // feed ms; 0: no start known
    int64_t tod;
    int64_t elapsed;  // -1: left as it was
  };
  // Two o'clock UTC on that day. With a lap of 90000 ms and an offset of -5 hours this gives
  // 7200000 + 90000 - 18000000 = -10710000, a time of day that must stay negative.
  const int64_t twoAm = 1700000000000LL - 1700000000000LL % 86400000 + 2 * 3600000;
  // In the first case 1700000000000 lies 80000000 ms into its UTC day; adding 90000 and taking off
  // 18000000 for five hours gives 62090000. In the last case the lap starts 120000 ms early and
  // ends 30000 ms before the session start.
  const Case cases[] = {
      {"offset -5", -5, 1700000000000LL, 0, 62090000, -1},
      {"not wrapped again", -5, twoAm, 0, -10710000, -1},
      {"session time at the lap end", 0, kNoon + 600000, kNoon, (kNoon + 690000) % 86400000, 690000},
      {"before the start", 0, kNoon - 120000, kNoon, (kNoon - 30000) % 86400000, -30000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetLiveModel();
    LiveSession.UtcOffset = c.offset;
    LiveSession.StartDateTime = c.sessionStart ? aks::FeedTimeToLocal(c.sessionStart, c.offset) : 0;
    LiveSession.CurrentDateTime = 0;
    CarNamed("7").LapTimes.assign(2, TLapTimes());
    // None of the cases computes -1, so finding it afterwards proves that the field was not
    // written.
    CarNamed("7").LapTimes[1].ElapsedTime = -1;
    Analysis(CarLaps("7", {AnalysisLap(1) + R"(,"startTime":)" + std::to_string(c.startTime)}));
    const TLapTimes& lap = CarNamed("7").LapTimes.at(1);
    EXPECT_EQ(lap.TOD, c.tod);
    EXPECT_EQ(lap.ElapsedTime, c.elapsed);
    EXPECT_DOUBLE_EQ(lap.TimeStamp, aks::FeedTimeToLocal(c.startTime, c.offset));
    EXPECT_DOUBLE_EQ(LiveSession.CurrentDateTime, lap.TimeStamp);
  }
}

TEST_F(AnalysisLapsTest, LapListGrowsToTheLapAndKeepsItsStatus) {
  TCompetitorInfo& car = CarNamed("7");
  car.LapTimes.assign(10, TLapTimes());
  car.LapTimes[5].LapStatus = "T";
  Analysis(CarLaps("7", {AnalysisLap(40, 3)}));
  ASSERT_EQ(CarNamed("7").LapTimes.size(), 41u);
  // Lap n lives at index n, so lap 40 needs 41 slots. The slots skipped on the way are blank
  // records with lap number 0, which tells them from laps that were received.
  for (size_t k = 10; k < 40; ++k) {
    EXPECT_EQ(CarNamed("7").LapTimes[k].Lap, 0) << k;
    EXPECT_EQ(CarNamed("7").LapTimes[k].LapStatus, "") << k;
  }
  const TLapTimes& lap = CarNamed("7").LapTimes[40];
  EXPECT_EQ(lap.Lap, 40);
  EXPECT_EQ(lap.Rank, 3);
  EXPECT_EQ(lap.LapTime, 90000);
  EXPECT_EQ(lap.LapStatus, "T");

  CarNamed("7").LapTimes[40].LapStatus = "P";  // a pit list's mark
  // A repeated lap overwrites rank and time but must leave the status, or the pit mark would be
  // lost.
  Analysis(CarLaps("7", {AnalysisLap(40, 2, 91000)}));
  EXPECT_EQ(CarNamed("7").LapTimes[40].Rank, 2);
  EXPECT_EQ(CarNamed("7").LapTimes[40].LapTime, 91000);
  EXPECT_EQ(CarNamed("7").LapTimes[40].LapStatus, "P");
}

TEST_F(AnalysisLapsTest, LapNumbersThatDoNotConvertChangeNothing) {
  OpenDatabase();
  // Each text brings its own trailing comma, so the empty one, a lap without a number, still gives
  // valid JSON.
  const char* numbers[] = {"", R"("lapNum":-1,)", R"("lapNum":"abc",)", R"("lapNum":10001,)", R"("lapNum":2.5,)"};
  for (const char* lapNum : numbers) {
    SCOPED_TRACE(lapNum);
    Analysis(CarLaps("7", {std::string(lapNum) + R"("position":1,"time":90000)"}));
    EXPECT_THAT(CarNamed("7").LapTimes, IsEmpty());
    EXPECT_THAT(parsed, IsEmpty());
  }
  EXPECT_EQ(SqlOne("SELECT COUNT(*) FROM SessionLog"), "0");
  EXPECT_EQ(SqlOne("SELECT COUNT(*) FROM Session"), "0");
  // The lap event follows the message, not the stored laps: five messages without a usable lap
  // still give five events.
  EXPECT_EQ(LapEvents(), std::size(numbers));
}

TEST_F(AnalysisLapsTest, TheRowsOfALapAndOfTheCar) {
  OpenDatabase();
  // The lap brings no startTime, so the time of day is StartTime 1000 plus the car's ElapsedTime
  // 450000, the 451000 expected in both rows. LeaderLap is written as one less than the session's,
  // 5 for 6.
  LiveSession.StartTime = 1000;
  LiveSession.LeaderLap = 6;
  LiveSession.TrackTemp = 31.5;
  LiveSession.AmbTemp = 22;
  LiveSession.Humidity = 40;
  LiveSession.Pressure = 1013;
  LiveSession.WindSpeed = 3;
  LiveSession.WindDirection = "NW";
  TCompetitorInfo& car = CarNamed("7");
  car.Laps = 5;
  car.Rank = 2;
  car.ElapsedTime = 450000;
  car.LapTime = 90000;
  car.Status = "Active";
  car.LapStatus = "T";
  car.PriorCar = "3";
  car.GapOnTrack = 1200;
  const std::string lap = AnalysisLap(5, 2) + R"(,"driver":9)";
  Analysis(CarLaps("7", {lap}));
  const std::string columns =
      "Number, Laps, Driver, Rank, ElapsedTime, TOD, LapTime, Status, TrackStatus, GapOnTrack, PriorCar, LeaderLap, "
      "TrackTemp, AmbTemp, Humidity, Pressure, WindSpeed, WindDirection";
  EXPECT_THAT(Sql("SELECT " + columns + " FROM SessionLog"),
              ElementsAre("7|5|9|2|450000|451000|90000|Active|G|1200|3|5|31.5|22|40|1013|3|NW"));
  EXPECT_THAT(Sql("SELECT Number, Laps, Rank, TOD, LeaderLap, TrackTemp, WindDirection FROM Session"),
              ElementsAre("7|5|2|451000|5|31.5|NW"));

  // The same message again: both rows edited in place.
  Analysis(CarLaps("7", {lap}));
  EXPECT_EQ(SqlOne("SELECT COUNT(*) FROM SessionLog"), "1");
  EXPECT_EQ(SqlOne("SELECT COUNT(*) FROM Session"), "1");

  // The car's row is not rewritten by a lap that is not above its laps.
  CarNamed("7").Rank = 4;
  // Both laps reach SessionLog with rank 4, lap 5 by editing its row and lap 3 by adding one,
  // while the Session row keeps rank 2.
  Analysis(CarLaps("7", {AnalysisLap(5, 4)}));
  Analysis(CarLaps("7", {AnalysisLap(3, 4)}));
  EXPECT_EQ(SqlOne("SELECT Rank FROM Session"), "2");
  EXPECT_THAT(Sql("SELECT Laps, Rank FROM SessionLog ORDER BY Laps"), ElementsAre("3|4", "5|4"));

  // Lap 6 is above the 5 laps in the Session row, so that row moves on from 5|2 to 6|4.
  CarNamed("7").Laps = 6;
  Analysis(CarLaps("7", {AnalysisLap(6, 4)}));
  EXPECT_EQ(SqlOne("SELECT Laps || '|' || Rank FROM Session"), "6|4");
  EXPECT_EQ(SqlOne("SELECT COUNT(*) FROM SessionLog"), "3");
}

TEST_F(AnalysisLapsTest, NoRowsWhileTheSessionIsNotWritten) {
  OpenDatabase();
  WriteToDatabase = 0;
  Analysis(CarLaps("7", {AnalysisLap(1)}));
  EXPECT_EQ(CarNamed("7").LapTimes.size(), 2u);
  EXPECT_EQ(SqlOne("SELECT COUNT(*) FROM SessionLog"), "0");
}

TEST_F(AnalysisLapsTest, DriverOfTheLap) {
  struct Case {
    const char* driver;
    const char* name;
  };
  // Driver numbers count from 1: 2 picks Drivers[1], whose names are trimmed and joined. A number
  // past the three entries, here 5, is kept as text, while zero, negative and non-numeric values
  // leave the earlier name.
  const Case cases[] = {
      {"2", "Bea Two"}, {"\"1\"", "Ann"}, {"5", "5"}, {"0", "before"}, {"-3", "before"}, {"\"x\"", "before"},
      {"3", "before"},  // a driver without any name
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.driver);
    ResetLiveModel();
    TCompetitorInfo& car = CarNamed("7");
    car.Drivers.resize(3);
    car.Drivers[0].DisplayName = "Ann";
    car.Drivers[1].FirstName = " Bea";
    car.Drivers[1].LastName = "Two ";
    car.LapTimes.resize(2);
    car.LapTimes[1].Driver = "before";
    Analysis(CarLaps("7", {AnalysisLap(1) + R"(,"driver":)" + c.driver}));
    EXPECT_EQ(CarNamed("7").LapTimes[1].Driver, c.name);
  }
}

TEST_F(AnalysisLapsTest, LapInProgressIsFilledOnce) {
  LiveSession.LeaderLap = 9;
  LiveSession.TrackLength = 2.5;
  TCompetitorInfo& car = CarNamed("7");
  car.Laps = 3;
  car.ClassGapToLeader = "1.5";
  car.ClassGapToAhead = "0.4";
  car.GapOnTrack = 400;
  car.MinimumGap = 300;
  car.TrackStatus = "Y";
  car.FuelEconomyGreen = 5;
  car.FuelEconomyYellow = 10;
  car.LapTimes.resize(4);
  // Fuel builds on the previous lap: 1.0 plus track length over economy, 2.5 / 10, gives 1.25 in
  // slot 3. The green figure would have given 1.5.
  car.LapTimes[2].FuelUsed = 1.0;
  Analysis(CarLaps("7", {AnalysisLap(2)}));
  const TLapTimes& current = CarNamed("7").LapTimes[3];
  EXPECT_EQ(current.LeaderLap, 8);
  EXPECT_EQ(current.GapToLeader, "1.5");
  EXPECT_EQ(current.GapToAhead, "0.4");
  EXPECT_EQ(current.GapOnTrack, 400);
  EXPECT_EQ(current.MinimumGap, 300);
  EXPECT_EQ(current.TrackStatus, "Y");
  EXPECT_DOUBLE_EQ(current.FuelUsed, 1.25);  // yellow economy

  // The slot keeps the values of the message that first filled it, so this later gap must not
  // reach it.
  CarNamed("7").ClassGapToLeader = "9.9";
  Analysis(CarLaps("7", {AnalysisLap(2)}));
  EXPECT_EQ(CarNamed("7").LapTimes[3].GapToLeader, "1.5");
}

// An economy of zero cannot be divided by, so car 7 only carries its 2.0 forward. Car 8 adds 2.5 /
// 5 to reach 2.5, and its place behind car 7 shows that the zero did not stop the parsing.
TEST_F(AnalysisLapsTest, AnEconomyOfZeroKeepsTheRestOfTheMessage) {
  OpenDatabase();
  LiveSession.TrackLength = 2.5;
  for (const char* number : {"7", "8"}) {
    TCompetitorInfo& car = CarNamed(number);
    car.Laps = 2;
    car.TrackStatus = "G";
    car.LapTimes.resize(3);
    car.LapTimes[1].FuelUsed = 2.0;
  }
  CarNamed("7").FuelEconomyGreen = 0;
  CarNamed("8").FuelEconomyGreen = 5;
  const std::string laps = R"({"laps":{"a":{"participant":"7","laps":{"0":{)" + AnalysisLap(1) + "},\"1\":{" +
                           AnalysisLap(2) + R"(}}},"b":{"participant":"8","laps":{"0":{)" + AnalysisLap(1) + "}}}}}";
  Analysis(laps);
  EXPECT_THAT(ParsedWith("Error"), IsEmpty());
  EXPECT_DOUBLE_EQ(CarNamed("7").LapTimes[2].FuelUsed, 2.0);
  EXPECT_DOUBLE_EQ(CarNamed("8").LapTimes[2].FuelUsed, 2.5);
  EXPECT_THAT(Sql("SELECT Number, Laps FROM SessionLog ORDER BY Number, Laps"), ElementsAre("7|1", "7|2", "8|1"));
}

TEST_F(AnalysisLapsTest, AFailedLapEndsTheLapsButNotTheMessage) {
  OpenDatabase();
  struct Case {
    const char* what;
    std::string bad;
  };
  const Case cases[] = {
      {"position", R"("lapNum":2,"position":"7a","time":90000)"},
      {"sections", AnalysisLap(2) + R"(,"sections":[1])"},
      {"sectors", AnalysisLap(2) + R"(,"sectors":"S1")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetLiveModel();
    parsed.clear();
    client.calls.clear();
    // Rows of the previous case would otherwise still be there and satisfy the check on lap 1.
    SqlExec("DELETE FROM SessionLog");
    Analysis(CarLaps("7", {AnalysisLap(1), c.bad, AnalysisLap(3)}));
    const std::vector<std::string> errors = ParsedWith("Error timing.analysis.laps message:laps - {");
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_EQ(CarNamed("7").LapTimes.at(1).Lap, 1);
    EXPECT_LT(CarNamed("7").LapTimes.size(), 4u) << "lap 3 comes after the failure";
    // Asking for the smallest lap rather than a count leaves open whether the failing lap 2 wrote
    // a row before the error.
    EXPECT_EQ(SqlOne("SELECT MIN(Laps) FROM SessionLog"), "1");
    EXPECT_THAT(client.calls, ElementsAre("lap"));
  }
}

// An entry needs a nonblank participant to make a car: 12, 13 and 14 do, even though none of them
// brings a usable lap. Three values have the wrong type, d, the array of e and the lap of f, but
// only two captions appear.
TEST_F(AnalysisLapsTest, EntriesAndCarsOfTheLapsObject) {
  RecordCaptions();
  Analysis(R"({"laps":{"a":{"participant":"  "},"b":{"participant":"12"},"c":{"laps":{}},"d":5,)"
           R"("e":{"participant":"13","laps":[1]},"f":{"participant":"14","laps":{"0":3}}}})");
  EXPECT_EQ(LiveCompetitors.size(), 3u);
  EXPECT_GE(Car("12"), 0);
  EXPECT_THAT(captions, ElementsAre("ERROR: Parse Laps, JSONObject.MemberValue NOT JSONObject.",
                                    "ERROR: Parse Laps, JSONObject.MemberValue.MemberValue NOT JSONObject."));
  EXPECT_THAT(client.calls, ElementsAre("lap"));
}

TEST_F(AnalysisLapsTest, RoutingOfTheMembers) {
  struct Case {
    const char* what;
    bool stintsBox, pitBox;
    std::string analysis;
    std::vector<std::string> logged;  // processing-log lines, from their start
    // One for a message with a "laps" member, even when its value is empty or no object; stints
    // and pit lists give none.
    size_t lapEvents;
  };
  const Case cases[] = {
      {"only stints", true, true, R"({"stints":{}})", {}, 0},
      {"empty laps", true, true, R"({"laps":{}})", {}, 1},
      {"laps not an object", true, true, R"({"laps":7})", {"Error timing.analysis.laps message:laps - 7"}, 1},
      {"stints box off", false, true, R"({"stints":5})", {}, 0},
      {"stints not an object", true, true, R"({"stints":5})", {"Error timing.analysis.stints message:stints - 5"}, 0},
      {"pitOut array", true, true, R"({"pitOut":[1]})", {"Error timing.analysis.pitOut Not TJSONObject:pitOut - ["}, 0},
      {"pitIn array", true, true, R"({"pitIn":[1]})", {"Error timing.analysis.pitIn message:pitIn - ["}, 0},
      {"pit box off", true, false, R"({"pitIn":[1],"pitOut":[1]})", {}, 0},
      {"unknown member", false, false, R"({"combined":{"a":1},"stints":5})",
       {"Unknown timing.analysis message:combined - {"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    parsed.clear();
    client.calls.clear();
    // A member whose box is off is passed over without checking its value, so even a wrong type
    // logs nothing.
    aks.Options.TimingStints = c.stintsBox;
    aks.Options.TimingPitInOut = c.pitBox;
    Analysis(c.analysis);
    // The loop below indexes both lists with the same i, so differing sizes must stop the test
    // here. It compares only the beginning of each line.
    ASSERT_EQ(parsed.size(), c.logged.size());
    for (size_t i = 0; i < parsed.size(); ++i) EXPECT_EQ(parsed[i].rfind(c.logged[i], 0), 0u) << parsed[i];
    EXPECT_EQ(LapEvents(), c.lapEvents);
  }
}

TEST_F(AnalysisLapsTest, FirstMessageSinceTheCacheWasEmptied) {
  LiveSession.RunType = "R";
  for (const char* number : {"1", "2"}) CarNamed(number);
  PositionOrder.assign(3, TScoreboard());
  PositionOrder[1].CompetitorIndex = Car("1");
  PositionOrder[1].Value = 2;  // the leader's laps
  PositionOrder[2].CompetitorIndex = Car("2");
  const std::string laps = R"({"laps":{"a":{"participant":"1","laps":{"0":{)" + AnalysisLap(1, 1) + "},\"1\":{" +
                           AnalysisLap(2, 1) + R"(}}},"b":{"participant":"2","laps":{"0":{)" + AnalysisLap(1, 2) +
                           "}}}}}";
  Analysis(laps);
  const std::string first = aks.Data;
  EXPECT_EQ(aks.Caches.timingcache, first);
  // Car 1 holds position 1 on laps 1 and 2, which makes two laps led.
  EXPECT_EQ(CarNamed("1").LapsLed, 2);

  CarNamed("1").LapsLed = 99;
  Analysis(CarLaps("2", {AnalysisLap(3, 1)}));
  EXPECT_EQ(aks.Caches.timingcache, first) << "only the first message is kept";
  EXPECT_EQ(CarNamed("1").LapsLed, 99) << "laps led follow the first message only";

  // Emptying the cache makes the next message count as a first one, so it is stored and replaces
  // the planted 99.
  aks.Caches.Clear();  // joined again
  Analysis(CarLaps("2", {AnalysisLap(4, 1)}));
  EXPECT_EQ(aks.Caches.timingcache, aks.Data);
  EXPECT_NE(CarNamed("1").LapsLed, 99);
}

TEST_F(AnalysisLapsTest, SectorListsOfTheLap) {
  TSectionData s2;
  s2.Name = "S2";
  // The lap's section record is expected at the index the section has in the track's list, here 1,
  // not at its place in the message, where it is "0".
  TrackData.SectionList.insert(TrackData.SectionList.begin() + 1, s2);
  Analysis(CarLaps("7", {AnalysisLap(1) + R"(,"sections":{"0":{"name":"S2"}},"sectors":{})"}));
  const TLapTimes& lap = CarNamed("7").LapTimes.at(1);
  ASSERT_GE(lap.Sections.size(), 2u);
  EXPECT_EQ(lap.Sections[1].Section, "S2");
  EXPECT_EQ(lap.Sections[1].Lap, 1);
  EXPECT_THAT(crossings, ElementsAre(-1));
}

TEST_F(AnalysisLapsTest, TopSpeedIsLoggedOnly) {
  Analysis(CarLaps("7", {AnalysisLap(1) + R"(,"topSpeed":"201.5")"}));
  EXPECT_THAT(errors, ElementsAre("lap topSpeed found 201.5"));
}

TEST_F(AnalysisLapsTest, RowsShareTheConsumersTransaction) {
  OpenDatabase();
  {
    // With a transaction already open the message must write inside it. A commit of its own would
    // leave two rows standing after the rollback.
    DbTransaction drain(*SessionDatabase);
    Analysis(CarLaps("7", {AnalysisLap(1), AnalysisLap(2)}));
    // Seeing both rows here proves that the zero below comes from the rollback and not from a
    // failure to write.
    EXPECT_EQ(SqlOne("SELECT COUNT(*) FROM SessionLog"), "2");
    drain.Rollback();
  }
  EXPECT_EQ(SqlOne("SELECT COUNT(*) FROM SessionLog"), "0") << "the drain's rollback takes the rows with it";
  Analysis(CarLaps("7", {AnalysisLap(3)}));
  EXPECT_EQ(SqlOne("SELECT COUNT(*) FROM SessionLog"), "1") << "without a drain the message commits its own";
}
