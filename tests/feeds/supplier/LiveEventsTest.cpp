// The live events of the timing channel: finish-line and loop crossings
// with their gaps on track, the crossing log rows in a real session
// database, the line lists, pit entries and exits, and the unknown members.

#include <clocale>

#include "DispatchTest.h"
#include "model/CompetitorRecords.h"
#include "model/Competitors.h"
#include "model/LiveLaps.h"
#include "model/Settings.h"
#include "store/SessionDatabase.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Midnight at the end of the day of kNoon, in feed milliseconds; times on either side of it fall
// on different days.
constexpr int64_t kMidnight = kNoon + 12 * 3600000LL;

std::string Ms(int64_t v) { return std::to_string(v); }

// A liveEvents object of one event.
std::string Live(const std::string& kind, const std::string& fields) {
  return R"({"liveEvents":{")" + kind + R"(":{)" + fields + "}}}";
}
std::string Loop(const std::string& car, const std::string& loopName, int64_t dayTime, int32_t accum = 0) {
  return Live("loop", R"("participant":")" + car + R"(","loopName":")" + loopName + R"(","accumTime":)" +
                          std::to_string(accum) + R"(,"dayTime":)" + Ms(dayTime));
}

}  // namespace

class LiveEventsTest : public DispatchTest {
 protected:
  void SetUp() override {
    DispatchTest::SetUp();
    std::setlocale(LC_NUMERIC, "C");
    WriteToDatabase = 1;
    TrackData.TimeLines.clear();
    CrossingsByLine.clear();
    // FindTimeLine adds the lines in this order to a list just cleared, which fixes their indexes:
    // SF 0, T2 1, PI 2, PO 3. The tests and the pit fixture use these numbers directly, so a new
    // line belongs at the end.
    for (const char* line : {"SF", "T2", "PI", "PO"}) FindTimeLine(line, true);
    TrackData.ControlLine = "SF";
    TrackData.ControlLineIndex = 0;
    LiveSession.TrackStatus = "G";
    LiveSession.UtcOffset = 0;
  }
  void Timing(const std::string& json) {
    aks.Data = json;
    processtiming(client, Json(json));
  }
  // An unknown car gives index -1, which at() turns into an exception after the failed check, not
  // a read outside the list. The reference is into LiveCompetitors itself, so look the car up
  // again after a message that may add one.
  TCompetitorInfo& CarOf(const std::string& number) {
    const int32_t idx = Car(number);
    EXPECT_GE(idx, 0) << number;
    return LiveCompetitors.at(static_cast<size_t>(idx));
  }
  std::vector<std::string> ParsedStarting(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const std::string& line : parsed)
      if (line.rfind(prefix, 0) == 0) out.push_back(line);
    return out;
  }
};

TEST(GapOnTrack, OnlyMidnightAddsADay) {
  struct Case {
    int64_t tod, last;
    int32_t gap;
  };
  // A last time of 0 stands for no car before, so the gap is 0 and not 43,200,000. A negative
  // difference also gives 0 unless midnight lies between: 500 - 86,399,500 + 86,400,000 = 1000.
  const Case cases[] = {
      {43200000, 0, 0},                    // first car over the line
      {43201234, 43200000, 1234},          // 1.234 s behind
      {43200000, 43200000, 0},             // equal times: no gap, not a day
      {43199000, 43200000, 0},             // a late report: not a day
      {500, 86399500, 1000},               // 0.5 s either side of midnight
      {1000, 86400000 - 12 * 3600000, 0},  // exactly 12 h below is no midnight
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.tod) + " behind " + std::to_string(c.last));
    EXPECT_EQ(GapOnTrackMs(c.tod, c.last), c.gap);
  }
}

TEST_F(LiveEventsTest, CrossingsGiveGapsPriorCarsAndLogRows) {
  OpenDatabase();
  Timing(Loop("1", "T2", kNoon, 30000));
  Timing(Loop("2", "T2", kNoon + 1234, 31000));
  Timing(Loop("3", "T2", kNoon + 1234, 32000));  // same time as car 2
  // Car 1 is the first over T2, so it has neither gap nor prior car. Car 3 shares car 2's time and
  // still takes car 2 as its prior car with gap 0: the order of arrival decides, and the last car
  // to arrive becomes the line's LastCar.
  EXPECT_EQ(CarOf("1").GapOnTrack, 0);
  EXPECT_EQ(CarOf("1").PriorCar, "");
  EXPECT_EQ(CarOf("2").GapOnTrack, 1234);
  EXPECT_EQ(CarOf("2").PriorCar, "1");
  EXPECT_EQ(CarOf("3").GapOnTrack, 0);
  EXPECT_EQ(CarOf("3").PriorCar, "2");
  EXPECT_EQ(CarOf("2").Live.LastTimeLine, 1);
  EXPECT_EQ(CarOf("2").Live.LastLineName, "T2");
  EXPECT_EQ(CarOf("2").TimeToLine, 31000);
  EXPECT_EQ(TrackData.TimeLines[1].LastCar, "3");
  EXPECT_TRUE(TrackData.TimeLines[1].NewCrossing);
  ASSERT_GE(CrossingsByLine.size(), 2u);
  ASSERT_EQ(CrossingsByLine[1].Crossings.size(), 3u);

  const auto rows = Rows(*LineCrossingLogTable);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1].at("Number"), "2");
  EXPECT_EQ(rows[1].at("TimeLine"), "T2");
  EXPECT_EQ(rows[1].at("Source"), "AKS");
  EXPECT_EQ(rows[1].at("GapOnTrack"), "1234");
  EXPECT_EQ(rows[1].at("PriorCar"), "1");
  EXPECT_EQ(rows[1].at("CrossingStatus"), "T");
  EXPECT_EQ(rows[1].at("TimeToLine"), "31000");
  // TOD is in milliseconds of the day: noon is 43,200,000, plus 1,234.
  EXPECT_EQ(rows[1].at("TOD"), std::to_string(43201234));
}

TEST_F(LiveEventsTest, ACrossingGivesTheCarsOnTrackGapText) {
  LiveSession.Decimals = 3;
  for (const char* number : {"1", "2"})
    LiveCompetitors.at(static_cast<size_t>(FindCompetitor(number, -1, true))).Status = "Active";
  Timing(Loop("1", "T2", kNoon));
  Timing(Loop("2", "T2", kNoon + 1234));
  EXPECT_EQ(CarOf("2").LiveGapToAhead, "1.234");
  Timing(Loop("1", "SF", kNoon + 60000));
  Timing(Loop("2", "SF", kNoon + 60200));
  // At the finish line the gap of 60,200 - 60,000 = 200 ms is written with a plus sign; at the
  // loop T2 it had none.
  EXPECT_EQ(CarOf("2").LiveGapToAhead, "+0.200");
}

TEST_F(LiveEventsTest, MidnightGapAndUnflaggedCrossings) {
  OpenDatabase();
  Timing(Loop("1", "T2", kMidnight - 500));
  Timing(Loop("2", "T2", kMidnight + 500));
  EXPECT_EQ(CarOf("2").GapOnTrack, 1000);

  LiveSession.TrackStatus = "U";
  Timing(Loop("3", "SF", kMidnight + 900));
  LiveSession.TrackStatus = "UNFLAGGED";
  Timing(Loop("4", "SF", kMidnight + 950));
  EXPECT_EQ(Rows(*LineCrossingLogTable).size(), 4u);
  // Crossings under U and UNFLAGGED are logged but kept out of the line's list. That list may not
  // have grown to index 0, hence the size check first.
  EXPECT_TRUE(CrossingsByLine.size() < 1 || CrossingsByLine[0].Crossings.empty());
}

TEST_F(LiveEventsTest, OldLoopIsLoggedOnceAndChangesNothing) {
  OpenDatabase();
  Timing(Loop("1", "T2", kNoon + 5000, 1000));
  parsed.clear();
  // This crossing is 1 s before the car's last one, so the report gives both: Loop:0 is SF, the
  // line of this message, and the brackets hold the last line, index 1, T2 at 12:00:05. The car
  // keeps T2 and the log keeps its one row.
  Timing(Loop("1", "SF", kNoon + 4000, 2000));
  EXPECT_EQ(ParsedStarting("liveEvent (old) - Car# ").size(), 1u);
  EXPECT_EQ(
      ParsedStarting("liveEvent (old) - Car# 1 Loop:0 (1 - T2 @ 12:00:05.000) accumTime:00:00:02.000 @ 12:00:04.000")
          .size(),
      1u);
  EXPECT_EQ(CarOf("1").Live.LastLineName, "T2");
  EXPECT_EQ(Rows(*LineCrossingLogTable).size(), 1u);
}

TEST_F(LiveEventsTest, LoopWithoutNameKeepsTheSupplierLoopNumber) {
  // Without loopName the number 7 is stored as it came. It is outside the four lines set up, so no
  // line gets a LastCar.
  Timing(Live("loop", R"("participant":"5","loop":7,"dayTime":)" + Ms(kNoon)));
  EXPECT_EQ(CarOf("5").Live.LastTimeLine, 7);
  EXPECT_EQ(CarOf("5").Live.LastLineName, "");
  for (const TTimeLine& line : TrackData.TimeLines) EXPECT_EQ(line.LastCar, "");
}

TEST_F(LiveEventsTest, FinishLineSetsLapsDriverAndSessionStart) {
  Timing(Live("fl", R"("participant":"9","lapNumber":4,"elapsedTime":600000,"lapTime":91234,"dayTime":)" + Ms(kNoon) +
                        R"(,"lapTimeValid":true)"));
  TCompetitorInfo& car = CarOf("9");
  // Four laps done means lap 5 is being driven. LapTimes is indexed by lap number, so lap 4 needs
  // at least five entries.
  EXPECT_EQ(car.Laps, 4);
  EXPECT_EQ(car.CurrentLap, 5);
  EXPECT_EQ(car.LapTime, 91234);
  ASSERT_GE(car.LapTimes.size(), 5u);
  EXPECT_EQ(car.LapTimes[4].LapTime, 91234);
  EXPECT_EQ(car.Live.LastLineName, "SF");
  EXPECT_EQ(car.Live.LastLineElapsed, 600000);
  // The start is the time of day less the elapsed time: 43,200,000 - 600,000 = 42,600,000, or
  // 11:50.
  EXPECT_EQ(LiveSession.StartTime, 43200000 - 600000);
  EXPECT_THAT(ParsedStarting("Unknown"), IsEmpty());

  // The second driver of two: the live driver index 1 and its names.
  car.Drivers.resize(2);
  car.Drivers[1].FirstName = "Ann";
  car.Drivers[1].LastName = "Lee";
  Timing(Live("fl", R"("participant":"9","lapNumber":5,"driver":2,"dayTime":)" + Ms(kNoon + 90000)));
  EXPECT_EQ(CarOf("9").LiveDriverID, 1);
  EXPECT_EQ(CarOf("9").FirstName, "Ann");
  EXPECT_EQ(CarOf("9").LapTimes[5].Driver, "Ann Lee");
  // The feed counts drivers from 1. Number 3 is beyond the two known, so the live index becomes -1
  // while the names of the last good driver stay.
  Timing(Live("fl", R"("participant":"9","driver":3)"));
  EXPECT_EQ(CarOf("9").LiveDriverID, -1);
  EXPECT_EQ(CarOf("9").FirstName, "Ann");
}

TEST_F(LiveEventsTest, LapBeyondTheRangeGrowsNothing) {
  // This is the largest int32_t. The car is still added, but the lap ends in an error and LapTimes
  // is not resized to hold it.
  Timing(Live("fl", R"("participant":"9","lapNumber":2147483647,"dayTime":)" + Ms(kNoon)));
  ASSERT_GE(Car("9"), 0);
  EXPECT_LT(CarOf("9").LapTimes.size(), 2u);
  EXPECT_THAT(errors, ElementsAre("ERROR processing timing.liveEvents:", ::testing::_));
}

TEST_F(LiveEventsTest, BadCarNumbersCountAsBlank) {
  // The first number has eleven characters; the second decodes to 1, the control character U+0001,
  // and 2. Neither adds a car.
  Timing(Loop("12345678901", "T2", kNoon));
  Timing(Loop("1\\u00012", "T2", kNoon));
  EXPECT_THAT(LiveCompetitors, IsEmpty());
}

TEST_F(LiveEventsTest, UnknownMembersAndIgnoredEvents) {
  Timing(R"({"liveEvents":{"safetyCar":{"x":1},"bogus":{"a":2}}})");
  EXPECT_EQ(ParsedStarting("Unknown timing.liveEvents message:").size(), 1u);
  EXPECT_EQ(ParsedStarting("Unknown timing.liveEvents message:bogus - ").size(), 1u);

  // With "Live Events" off the member is skipped silently.
  parsed.clear();
  aks.Options.LiveEvents = false;
  Timing(R"({"liveEvents":{"bogus":1}})");
  EXPECT_THAT(parsed, IsEmpty());
}

TEST_F(LiveEventsTest, GuardedEventsFailAloneAndTopSpeedIsLogged) {
  // pitIn holds a number where an object is expected. Its error carries the member's name and raw
  // value, and topSpeed in the same message is still handled.
  Timing(R"({"liveEvents":{"pitIn":5,"topSpeed":{"participant":"4","speed":"181.25"}}})");
  EXPECT_THAT(errors, ElementsAre("ERROR processing timing.liveEvents.pitIn:", "5"));
  EXPECT_THAT(ParsedStarting("liveEvent - Car# "), ElementsAre("liveEvent - Car# 4 Top Speed:181.25"));
}

// Adds a PIT section from PI to PO to the lines of the base fixture; the indexes 2 and 3 must
// match the order in which that SetUp adds them.
class PitEventsTest : public LiveEventsTest {
 protected:
  void SetUp() override {
    LiveEventsTest::SetUp();
    TSectionData pit;
    pit.Name = "PIT";
    pit.StartLine = "PI";
    pit.EndLine = "PO";
    TrackData.SectionList.push_back(pit);
    PitSectionName = "PIT";
    PitInLine = "PI";
    PitInLineIndex = 2;
    PitOutLine = "PO";
    PitOutLineIndex = 3;
  }
  void TearDown() override {
    // TrackData and the indexes are globals that outlive the test, so they are reset here;
    // otherwise a later test in the same process could still see a pit section.
    TrackData.SectionList.clear();
    PitInLineIndex = PitOutLineIndex = PitSectionIndex = -1;
    LiveEventsTest::TearDown();
  }
};

TEST_F(PitEventsTest, PitOutGapBehindTheCarBefore) {
  OpenDatabase();
  LiveSession.StartDateTime = 0;
  Timing(Live("pitOut", R"("participant":"1","lapNumber":3,"dayTime":)" + Ms(kNoon + 100)));
  Timing(Live("pitOut", R"("participant":"2","lapNumber":3,"dayTime":)" + Ms(kNoon + 750)));
  EXPECT_EQ(CarOf("2").GapOnTrack, 650);
  EXPECT_EQ(CarOf("2").PriorCar, "1");
  EXPECT_EQ(CarOf("2").Status, "Active");
  // Without a session start the session times are 0, not the whole date.
  EXPECT_EQ(CarOf("2").Live.LastLineElapsed, 0);
  EXPECT_EQ(CarOf("2").TimeToLine, 0);
  EXPECT_EQ(CarOf("2").LapTimes[3].Sections[0].ElapsedTime, 0);
  const auto rows = Rows(*LineCrossingLogTable);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1].at("CrossingStatus"), "P");
  EXPECT_EQ(rows[1].at("TimeLine"), "PO");
  EXPECT_EQ(CarOf("2").Live.LastCrossingDateTime, 0);  // pit events leave the last event time
}

TEST_F(PitEventsTest, PitInLapAndStatus) {
  struct Case {
    const char* fields;
    int32_t lap;
    const char* status;
  };
  // Without a lapNumber the current lap 6 is taken and the car goes In Pit. Lap 4 is already
  // behind the 5 laps done, so it is marked P but the status stays Active.
  const Case cases[] = {
      {R"("participant":"7")", 6, "In Pit"},
      {R"("participant":"7","lapNumber":4)", 4, "Active"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fields);
    LiveCompetitors.clear();
    const int32_t idx = FindCompetitor("7", -1, true);
    LiveCompetitors[idx].Laps = 5;
    LiveCompetitors[idx].CurrentLap = 6;
    LiveCompetitors[idx].Status = "Active";
    Timing(Live("pitIn", c.fields));
    ASSERT_GT(CarOf("7").LapTimes.size(), static_cast<size_t>(c.lap));
    EXPECT_EQ(CarOf("7").LapTimes[c.lap].LapStatus, "P");
    EXPECT_EQ(CarOf("7").Status, c.status);
  }
}

TEST_F(PitEventsTest, PitInBeforeTheStartLeavesSessionTimesZero) {
  LiveSession.StartDateTime = 0;
  Timing(Live("pitIn", R"("participant":"3","lapNumber":1,"dayTime":)" + Ms(kNoon)));
  EXPECT_EQ(CarOf("3").Live.LastLineElapsed, 0);
  EXPECT_EQ(CarOf("3").Live.LastLineName, "PI");
  ASSERT_GE(CrossingsByLine.size(), 3u);
  EXPECT_EQ(CrossingsByLine[2].Crossings.size(), 1u);
}

TEST_F(PitEventsTest, NoPitSectionChangesOnlyChannelAndStamp) {
  TrackData.SectionList.clear();
  Timing(Live("pitIn", R"("participant":"3","lapNumber":1,"dayTime":)" + Ms(kNoon)));
  EXPECT_EQ(aks.AKSProcessingChannel, "livePitIn");
  EXPECT_GT(client.stamps.timingPitInOutTimestamp, 0);
  ASSERT_GE(Car("3"), 0);  // the car is found or added before the section is looked up
  // The channel and the stamp are set even so, but nothing is written to the car's laps or its
  // last line.
  EXPECT_TRUE(CarOf("3").LapTimes.size() < 2u);
  EXPECT_EQ(CarOf("3").Live.LastLineName, "");
}

// The pit exit completes the stop list's entry that the entry lap's pit
// record names, or adds one when there is none.
TEST_F(PitEventsTest, PitOutCompletesTheStopListEntryOfTheEntryLap) {
  struct Case {
    const char* name;
    bool entryLapRecord;  // lap 4 holds a pit record with elapsed time 500,000
    int32_t listElapsed;  // the stop list's one entry before the exit
    int32_t listStart;
    size_t entries;       // entries after the exit
    int32_t start;        // the completed entry's start
  };
  // The exit on lap 5 looks at lap 4's pit record and seeks a stop with the same elapsed time,
  // 500,000. If one is found it is completed, and a start other than 0 is kept, as 123 is;
  // otherwise an entry is added at the end. A missing start is the exit less the pit time: 560,000
  // - 30,000 = 530,000.
  const Case cases[] = {
      {"matching entry without start", true, 500000, 0, 1, 560000 - 30000},
      {"matching entry keeps its start", true, 500000, 123, 1, 123},
      {"no entry matches", true, 400000, 0, 2, 560000 - 30000},
      {"entry lap without pit record", false, 500000, 0, 2, 560000 - 30000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LiveCompetitors.clear();
    // Puts the start 560,000 ms before the noon exit, which makes the exit's elapsed time 560,000.
    LiveSession.StartDateTime = aks::FeedTimeToLocal(kNoon - 560000, LiveSession.UtcOffset);
    const int32_t idx = FindCompetitor("9", -1, true);
    TCompetitorInfo& car = LiveCompetitors[idx];
    car.Laps = 5;
    car.LapTimes.resize(6);
    if (c.entryLapRecord) {
      car.LapTimes[4].Sections.resize(1);
      car.LapTimes[4].Sections[0].ElapsedTime = 500000;
    }
    TSectionTimes entry;
    entry.ElapsedTime = c.listElapsed;
    entry.StartElapsed = c.listStart;
    entry.Lap = 4;
    car.PitStopList.push_back(entry);
    Timing(Live("pitOut", R"("participant":"9","lapNumber":5,"pitTime":30000,"dayTime":)" + Ms(kNoon)));
    const TCompetitorInfo& after = CarOf("9");
    ASSERT_EQ(after.PitStopList.size(), c.entries);
    const TSectionTimes& done = c.entries == 1 ? after.PitStopList[0] : after.PitStopList[1];
    EXPECT_EQ(done.Lap, 5);
    EXPECT_EQ(done.ElapsedTime, 560000);
    EXPECT_EQ(done.EndElapsed, 560000);
    EXPECT_EQ(done.SectionTime, 30000);
    EXPECT_EQ(done.StartElapsed, c.start);
    EXPECT_GT(done.LoopTime, 0);
    if (c.entries == 2) {
      EXPECT_EQ(after.PitStopList[0].Lap, 4);  // the unmatched entry is left alone
    }
  }
}

TEST_F(LiveEventsTest, TimeStampBeyondTheCalendarDoesNotConvert) {
  Timing(Loop("1", "T2", 253402300800000));  // 10000-01-01
  EXPECT_THAT(errors, ElementsAre("ERROR processing timing.liveEvents:", ::testing::_));
  EXPECT_EQ(LiveSession.TimeOfDay, "0:00:00");
  // The car is added before the time stamp is converted, so it exists after the error, with its
  // last crossing time still 0.
  ASSERT_GE(Car("1"), 0);
  EXPECT_EQ(CarOf("1").Live.LastCrossingDateTime, 0);
}
