// The analysis pit lists: the laps of a stop, the car's status and last pit
// lap, the pit-section record of the in-lap and the car's stop list.

#include "AnalysisTest.h"
#include "feeds/supplier/JsonValues.h"
#include "model/CompetitorRecords.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Measured from kNoon, which SetUp makes the session start, the entry is at 600000 and the exit at
// 630000, 30000 ms apart like the pitTime sent with it.
constexpr int64_t kPitInAt = kNoon + 600000;
constexpr int64_t kPitOutAt = kNoon + 630000;

// A "pitIn" or "pitOut" member for one car with one pit entry.
std::string CarPit(const char* list, const std::string& car, const std::string& entry) {
  return std::string(R"({")") + list + R"(":{"0":{"participant":")" + car + R"(","pits":{"0":{)" + entry + "}}}}}";
}
std::string PitEntryAt(int32_t lap, int64_t dayTime) {
  return R"("lapNumber":)" + std::to_string(lap) + R"(,"dayTime":)" + std::to_string(dayTime);
}

}  // namespace

class AnalysisPitsTest : public AnalysisTest {
 protected:
  void SetUp() override {
    AnalysisTest::SetUp();
    LiveSession.StartDateTime = aks::FeedTimeToLocal(kNoon, 0);
    RecordCaptions();
    TCompetitorInfo& car = CarNamed("7");
    car.Laps = 12;
    car.Status = "Active";
  }
  // Index 1 is the pit section in the fixture's track. Both calls to at throw when the lap or
  // section was not recorded, so the test fails instead of reading past the list.
  const TSectionTimes& PitOf(int32_t lap) { return CarNamed("7").LapTimes.at(size_t(lap)).Sections.at(1); }
};

TEST_F(AnalysisPitsTest, AStopInAndOut) {
  Analysis(CarPit("pitIn", "7", PitEntryAt(12, kPitInAt)));
  TCompetitorInfo& car = CarNamed("7");
  EXPECT_EQ(car.Status, "In Pit");
  EXPECT_EQ(car.LapTimes.at(12).LapStatus, "P");
  EXPECT_EQ(PitOf(12).StartElapsed, 600000);
  EXPECT_DOUBLE_EQ(PitOf(12).LoopTime, aks::FeedTimeToLocal(kPitInAt, 0));
  ASSERT_EQ(car.PitStopList.size(), 1u);
  EXPECT_EQ(car.PitStopList[0].StartElapsed, 600000);
  EXPECT_EQ(car.PitStopList[0].Lap, 12);

  // The exit is reported on lap 13 but completes the pit record of lap 12, the lap before it. The
  // stop list keeps its single entry, whose lap moves from 12 to 13, and the loop time changes
  // from entry to exit.
  Analysis(CarPit("pitOut", "7", PitEntryAt(13, kPitOutAt) + R"(,"pitTime":30000)"));
  TCompetitorInfo& out = CarNamed("7");
  EXPECT_EQ(out.Status, "Active");
  EXPECT_EQ(out.LastPitLap, 13);
  EXPECT_EQ(out.PitStops, 0) << "stops are counted by the standings";
  ASSERT_EQ(out.LapTimes.size(), 14u);
  EXPECT_EQ(PitOf(12).ElapsedTime, 630000);
  EXPECT_EQ(PitOf(12).EndElapsed, 630000);
  EXPECT_EQ(PitOf(12).SectionTime, 30000);
  EXPECT_DOUBLE_EQ(PitOf(12).LoopTime, aks::FeedTimeToLocal(kPitOutAt, 0));
  ASSERT_EQ(out.PitStopList.size(), 1u);
  EXPECT_EQ(out.PitStopList[0].StartElapsed, 600000);
  EXPECT_EQ(out.PitStopList[0].EndElapsed, 630000);
  EXPECT_EQ(out.PitStopList[0].SectionTime, 30000);
  EXPECT_EQ(out.PitStopList[0].Lap, 13);
  EXPECT_GT(client.stamps.timingPitInOutTimestamp, 0);
}

TEST_F(AnalysisPitsTest, LapsOfTheEntriesAndExits) {
  struct Case {
    const char* what;
    std::string analysis;
    std::string status;
    int64_t lastPitLap;
    int32_t pitLap;  // the lap marked "P"; 0: none
  };
  // The car is on 12 laps. An entry for lap 8 marks that lap but is too old to change the status,
  // and an entry without a lap falls back to 12. An exit on lap 5 marks lap 4 and leaves the last
  // pit lap at 9; without a lap, or on lap 0, it marks nothing.
  const Case cases[] = {
      {"entry before the car's lap", CarPit("pitIn", "7", PitEntryAt(8, kPitInAt)), "Active", 9, 8},
      {"entry without a lap", CarPit("pitIn", "7", R"("dayTime":1)"), "In Pit", 9, 12},
      {"entry on lap 0", CarPit("pitIn", "7", PitEntryAt(0, kPitInAt)), "Active", 9, 0},
      {"exit below the last pit lap", CarPit("pitOut", "7", PitEntryAt(5, kPitOutAt)), "Active", 9, 4},
      {"exit without a lap", CarPit("pitOut", "7", R"("dayTime":1)"), "Active", 9, 0},
      {"exit on lap 0", CarPit("pitOut", "7", PitEntryAt(0, kPitOutAt)), "Active", 9, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TCompetitorInfo& car = CarNamed("7");
    car.LapTimes.clear();
    car.PitStopList.clear();
    car.Status = "Active";
    car.LastPitLap = 9;
    Analysis(c.analysis);
    EXPECT_EQ(CarNamed("7").Status, c.status);
    EXPECT_EQ(CarNamed("7").LastPitLap, c.lastPitLap);
    size_t marked = 0;
    // Each comparison adds 0 or 1. Counting over the whole list also catches a mark set on a
    // second, wrong lap.
    for (const TLapTimes& lap : CarNamed("7").LapTimes) marked += lap.LapStatus == "P";
    EXPECT_EQ(marked, c.pitLap ? 1u : 0u);
    if (c.pitLap) {
      EXPECT_EQ(CarNamed("7").LapTimes.at(size_t(c.pitLap)).LapStatus, "P");
    }
  }
}

TEST_F(AnalysisPitsTest, ValuesThatEndTheList) {
  struct Case {
    const char* list;
    std::string entry;
  };
  // Numbers given as strings are refused here, and so is a lap of 10001; either ends the whole
  // list, not just the entry.
  const Case cases[] = {
      {"pitIn", R"("lapNumber":"12")"},   {"pitIn", R"("lapNumber":12,"dayTime":"1")"},
      {"pitIn", R"("lapNumber":12,"driver":"1")"}, {"pitIn", R"("lapNumber":10001)"},
      {"pitOut", R"("lapNumber":"13")"},  {"pitOut", R"("lapNumber":13,"pitTime":"1")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    parsed.clear();
    // The second car's entry comes after the failure.
    std::string analysis = CarPit(c.list, "7", c.entry);
    // The text ends in five braces, for entry, pits, car, list and message. Going in before the
    // last two puts car 8 beside car 7 in the same list.
    analysis.insert(analysis.size() - 2, R"(,"1":{"participant":"8","pits":{"0":{"lapNumber":3}}})");
    Analysis(analysis);
    EXPECT_EQ(ParsedWith(std::string("Error timing.analysis.") + c.list + " message:" + c.list + " - {").size(), 1u);
    EXPECT_THAT(CarNamed("8").LapTimes, IsEmpty());
  }
}

// Unlike a bad lapNumber or pitTime, an unreadable exit time is only shown as a caption. The stop
// is still completed with its time in the pit and its lap.
TEST_F(AnalysisPitsTest, AnExitTimeThatDoesNotConvert) {
  Analysis(CarPit("pitIn", "7", PitEntryAt(12, kPitInAt)));
  Analysis(CarPit("pitOut", "7", R"("lapNumber":13,"dayTime":"x","pitTime":30000)"));
  EXPECT_THAT(captions, ElementsAre("LAP: 13, UTC Time: \"x\""));
  EXPECT_THAT(ParsedWith("Error"), IsEmpty());
  EXPECT_EQ(PitOf(12).SectionTime, 30000);
  ASSERT_EQ(CarNamed("7").PitStopList.size(), 1u);
  EXPECT_EQ(CarNamed("7").PitStopList[0].SectionTime, 30000);
  EXPECT_EQ(CarNamed("7").PitStopList[0].Lap, 13);
}

TEST_F(AnalysisPitsTest, WithoutASessionStart) {
  LiveSession.StartDateTime = 0;
  Analysis(CarPit("pitIn", "7", PitEntryAt(12, kPitInAt)));
  EXPECT_DOUBLE_EQ(PitOf(12).LoopTime, aks::FeedTimeToLocal(kPitInAt, 0));
  EXPECT_EQ(PitOf(12).StartElapsed, 0);
  // No elapsed time can be worked out without a session start, so the exit takes this recorded
  // value as its end. With a pit time of 30000 the stop then starts at 4444 - 30000 = -25556.
  CarNamed("7").LapTimes[12].Sections[1].ElapsedTime = 4444;
  Analysis(CarPit("pitOut", "7", PitEntryAt(13, kPitOutAt) + R"(,"pitTime":30000)"));
  EXPECT_DOUBLE_EQ(PitOf(12).LoopTime, aks::FeedTimeToLocal(kPitOutAt, 0));
  EXPECT_EQ(PitOf(12).EndElapsed, 4444);
  ASSERT_EQ(CarNamed("7").PitStopList.size(), 1u);
  EXPECT_EQ(CarNamed("7").PitStopList[0].StartElapsed, 4444 - 30000) << "the start follows from the exit";
}

TEST_F(AnalysisPitsTest, ATrackWithoutAPitSectionSkipsEveryCar) {
  // The pit section is the last one of the track. Without it no index can be found, and both lists
  // leave status and laps untouched.
  TrackData.SectionList.pop_back();
  Analysis(CarPit("pitIn", "7", PitEntryAt(12, kPitInAt)));
  Analysis(CarPit("pitOut", "7", PitEntryAt(13, kPitOutAt)));
  EXPECT_EQ(CarNamed("7").Status, "Active");
  EXPECT_THAT(CarNamed("7").LapTimes, IsEmpty());
  EXPECT_EQ(PitSectionIndex, -1);
}

TEST_F(AnalysisPitsTest, DriverOfTheStopsLaps) {
  struct Case {
    int32_t driver;
    const char* name;
  };
  // Pit lists take the display name alone: driver 2 has only a last name and gives an empty text.
  // Number 0 and number 4, past the three entries, leave the earlier name.
  const Case cases[] = {{2, ""}, {1, "Ann"}, {0, "before"}, {4, "before"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.driver);
    TCompetitorInfo& car = CarNamed("7");
    car.Drivers.assign(3, TTeamDriver());
    car.Drivers[0].DisplayName = "Ann";
    car.Drivers[1].LastName = "Two";
    car.LapTimes.assign(15, TLapTimes());
    car.LapTimes[12].Driver = "before";
    car.LapTimes[14].Driver = "before";
    const std::string d = R"(,"driver":)" + std::to_string(c.driver);
    Analysis(CarPit("pitIn", "7", PitEntryAt(12, kPitInAt) + d));
    Analysis(CarPit("pitOut", "7", PitEntryAt(14, kPitOutAt) + d));
    EXPECT_EQ(CarNamed("7").LapTimes[12].Driver, c.name);
    EXPECT_EQ(CarNamed("7").LapTimes[14].Driver, c.name);
  }
}

TEST(AnalysisNotices, EachDistinctTextIsShownOnce) {
  TAKSContext context;
  std::vector<std::string> shown, logged;
  context.Notice = [&](const std::string& text) { shown.push_back(text); };
  context.ErrorLog = [&](const std::string& text) { logged.push_back(text); };
  for (const char* text : {"Should not get here: 1", "Should not get here: 1", "Should not get here: 2"})
    context.ShowNotice(text);
  EXPECT_THAT(shown, ElementsAre("Should not get here: 1", "Should not get here: 2"));
  EXPECT_EQ(logged.size(), 3u);
  // Twice the limit of new texts is sure to overrun it. The two texts shown before count towards
  // the limit, so the total shown ends at kMaxNotices exactly.
  for (size_t i = 0; i < 2 * TAKSContext::kMaxNotices; ++i) context.ShowNotice("text " + std::to_string(i));
  EXPECT_EQ(shown.size(), TAKSContext::kMaxNotices) << "ever new texts stop being shown";
  EXPECT_EQ(logged.size(), 3 + 2 * TAKSContext::kMaxNotices) << "but are all logged";
}
