// The analysis stints: the car's stint list, its session times and ranks,
// and the Stints row found, edited or inserted in a real session database.

#include "AnalysisTest.h"
#include "feeds/supplier/JsonValues.h"
#include "model/CompetitorRecords.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Counted from kNoon, the session start of the fixture, the stint runs from 60000 to 1860000, a
// duration of 1800000 ms.
constexpr int64_t kStintStart = kNoon + 60000;
constexpr int64_t kStintEnd = kNoon + 1860000;

// A "stints" member for one car with one stint named by its start.
std::string CarStint(const std::string& car, const std::string& fields, int64_t name = kStintStart) {
  // Here the car is the member name itself, not a participant field, and the stint is named by its
  // start in feed milliseconds.
  return R"({"stints":{")" + car + R"(":{"stints":{")" + std::to_string(name) + R"(":{)" + fields + "}}}}}";
}

// A finishTime of "0" means that the stint is still running: its end and duration stay 0 in memory
// and its end columns null in the row.
const char* const kTrackStint = R"("type":"TRACK","openLapNumber":1,"finishTime":"0")";

}  // namespace

class AnalysisStintsTest : public AnalysisTest {
 protected:
  void SetUp() override {
    AnalysisTest::SetUp();
    LiveSession.StartDateTime = aks::FeedTimeToLocal(kNoon, 0);
    RecordCaptions();
  }
  static TDateTime Local(int64_t ms) { return aks::FeedTimeToLocal(ms, 0); }
};

TEST_F(AnalysisStintsTest, ATrackStintIsAddedAndItsRowInserted) {
  OpenDatabase();
  TCompetitorInfo& car = CarNamed("7");
  car.TransponderID = 77;
  car.ClassName = "GT";
  car.Drivers.resize(1);
  car.Drivers[0].DisplayName = "Ann";
  Analysis(CarStint("7", std::string(kTrackStint) + R"(,"driver":1)"));
  ASSERT_EQ(CarNamed("7").Stints.size(), 1u);
  const TStint& stint = CarNamed("7").Stints[0];
  EXPECT_DOUBLE_EQ(stint.StartTOD, Local(kStintStart));
  EXPECT_EQ(stint.EndTOD, 0);
  EXPECT_EQ(stint.StartTime, 60000);
  EXPECT_EQ(stint.EndTime, 0);
  EXPECT_EQ(stint.Duration, 0);
  EXPECT_EQ(stint.StartLap, 1);
  EXPECT_EQ(stint.DriverName, "Ann");
  EXPECT_DOUBLE_EQ(LiveSession.CurrentDateTime, 0) << "the member name does not advance the clock";
  EXPECT_THAT(Sql("SELECT SessionCode, Number, Class, TransponderID, DriverName, StartTime, StartLap, EndTime, EndTOD, "
                  "Status FROM Stints"),
              ElementsAre("AKS1|7|GT|77|Ann|60000|1|null|null|RUNNING"));

  // The same stint again, ended: one entry, one row, still "RUNNING".
  const std::string ended = R"("type":"TRACK","openLapNumber":1,"closeLapNumber":20,"finishTime":)" +
                            std::to_string(kStintEnd);
  // Sent twice, so that the second message finds a row that already has an end. It must edit that
  // row, whose start is the stint's own, and not add another.
  Analysis(CarStint("7", ended));
  Analysis(CarStint("7", ended));
  ASSERT_EQ(CarNamed("7").Stints.size(), 1u);
  EXPECT_EQ(CarNamed("7").Stints[0].EndTime, 1860000);
  EXPECT_EQ(CarNamed("7").Stints[0].Duration, 1800000);
  EXPECT_DOUBLE_EQ(LiveSession.CurrentDateTime, Local(kStintEnd));
  EXPECT_THAT(Sql("SELECT StartLap, EndLap, EndTime, Status FROM Stints"), ElementsAre("1|20|1860000|RUNNING"));
}

TEST_F(AnalysisStintsTest, TypeOfTheStint) {
  struct Case {
    const char* what;
    bool known;  // the car has a stint of that start already
    std::string fields;
    size_t stints;
    int32_t startLap;
    std::vector<std::string> captions;
  };
  // A pit stint is not added and leaves a known one as it was, so the start lap stays 1 instead of
  // 3. Without a type a known stint is updated, but a new one is refused with a caption.
  const Case cases[] = {
      {"pit stint, new", false, R"("type":"PIT","openLapNumber":3)", 0, 0, {}},
      {"pit stint, known", true, R"("type":"PIT","openLapNumber":3)", 1, 1, {}},
      {"no type, new", false, R"("openLapNumber":3)", 0, 0, {"non-Track stint"}},
      {"no type, known", true, R"("openLapNumber":3)", 1, 3, {}},
      {"track, known", true, R"("type":"TRACK","openLapNumber":3)", 1, 3, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetLiveModel();
    captions.clear();
    if (c.known) {
      CarNamed("7").Stints.resize(1);
      // A stint is recognised by its start, so this must equal the time in the member name that
      // CarStint sends.
      CarNamed("7").Stints[0].StartTOD = Local(kStintStart);
      CarNamed("7").Stints[0].StartLap = 1;
    }
    Analysis(CarStint("7", c.fields));
    ASSERT_EQ(CarNamed("7").Stints.size(), c.stints);
    if (c.stints) {
      EXPECT_EQ(CarNamed("7").Stints[0].StartLap, c.startLap);
    }
    EXPECT_EQ(captions, c.captions);
  }
}

TEST_F(AnalysisStintsTest, StartOfTheStint) {
  struct Case {
    const char* what;
    std::string name;  // the stint's member name
    std::string fields;
    TDateTime start;
  };
  // A startTime wins over the member name. When the text used is no number the stint is still
  // added, with -1 as its start.
  const Case cases[] = {
      {"member name", std::to_string(kStintStart), R"("type":"TRACK")", Local(kStintStart)},
      {"startTime overrides", std::to_string(kStintStart), R"("type":"TRACK","startTime":")" +
                                                                std::to_string(kStintEnd) + "\"",
       Local(kStintEnd)},
      {"name no number", "x", R"("type":"TRACK")", -1},
      {"startTime no number", std::to_string(kStintStart), R"("type":"TRACK","startTime":"y")", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetLiveModel();
    Analysis(R"({"stints":{"7":{"stints":{")" + c.name + R"(":{)" + c.fields + "}}}}}");
    ASSERT_EQ(CarNamed("7").Stints.size(), 1u);
    EXPECT_DOUBLE_EQ(CarNamed("7").Stints[0].StartTOD, c.start);
  }
}

TEST_F(AnalysisStintsTest, LapsAndRanksOfTheStint) {
  struct Case {
    const char* what;
    std::string fields;
    int32_t startLap, startRank, endLap, endRank;
    bool logged;
  };
  // A rank is read from the slot before the lap named: lap 1 gives slot 0 with 100, lap 30 gives
  // slot 29 with 129. Lap 0 and lap 45 have no such slot among the 30, so the lap is stored and
  // the rank kept. A bad close lap fails after the open lap is stored.
  const Case cases[] = {
      {"open 1", R"("openLapNumber":1)", 1, 100, 0, -5, false},
      {"open 0", R"("openLapNumber":0)", 0, -5, 0, -5, false},
      {"open 45", R"("openLapNumber":45)", 45, -5, 0, -5, false},
      {"close 30", R"("openLapNumber":2,"closeLapNumber":30)", 2, 101, 30, 129, false},
      {"open as a string", R"("openLapNumber":"12")", -7, -5, 0, -5, true},
      {"open beyond the lap range", R"("openLapNumber":10001)", -7, -5, 0, -5, true},
      {"close as a string", R"("openLapNumber":12,"closeLapNumber":"13")", 12, 111, 0, -5, true},
      {"open 12", R"("openLapNumber": 12)", 12, 111, 0, -5, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetLiveModel();
    parsed.clear();
    TCompetitorInfo& car = CarNamed("7");
    car.LapTimes.resize(30);
    for (int32_t k = 0; k < 30; ++k) car.LapTimes[size_t(k)].Rank = 100 + k;
    car.Stints.resize(1);
    car.Stints[0].StartTOD = Local(kStintStart);
    // Values that no case produces, so that a field left alone can be told from one written.
    car.Stints[0].StartLap = -7;
    car.Stints[0].StartRank = -5;
    car.Stints[0].EndRank = -5;
    Analysis(CarStint("7", std::string(R"("type":"TRACK",)") + c.fields));
    const TStint& stint = CarNamed("7").Stints.at(0);
    EXPECT_EQ(stint.StartLap, c.startLap);
    EXPECT_EQ(stint.StartRank, c.startRank);
    EXPECT_EQ(stint.EndLap, c.endLap);
    EXPECT_EQ(stint.EndRank, c.endRank);
    EXPECT_EQ(ParsedWith("Error timing.analysis.stints message:stints - {").size(), c.logged ? 1u : 0u);
  }
}

TEST_F(AnalysisStintsTest, ARowFollowingAClosedRowOfTheSameStartLap) {
  OpenDatabase();
  struct Case {
    const char* what;
    std::string status, trackStatus;
    std::vector<std::string> rows;  // StartLap, StartTime, EndLap by IDX
    int32_t startLap;
  };
  // The closed row ends at lap 20 and time 1500000, so on track the next row starts from there, at
  // lap 21, and the stint in memory moves to lap 21 too. In the pit lane the stint's own start,
  // lap 1 and 60000, is used. A checkered car gets no new row.
  const Case cases[] = {
      {"on track", "Active", "G", {"1|0|20", "21|1500000|null"}, 21},
      {"in the pit lane", "In Pit", "G", {"1|0|20", "1|60000|null"}, 1},
      {"checkered", "Active", "K", {"1|0|20"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetLiveModel();
    // Set after the reset, because the 60000 expected in the pit lane case is counted from it.
    LiveSession.StartDateTime = Local(kNoon);
    SqlExec("DELETE FROM Stints");
    // This row shares the start lap but starts at 0, not at the stint's 60000, so it is not the
    // stint's own row.
    SqlExec("INSERT INTO Stints (SessionCode, Number, StartLap, StartTime, EndLap, EndTime, Status) "
            "VALUES ('AKS1', '7', 1, 0, 20, 1500000, 'RUNNING')");
    TCompetitorInfo& car = CarNamed("7");
    car.Status = c.status;
    car.TrackStatus = c.trackStatus;
    car.CurrentLap = 25;
    Analysis(CarStint("7", R"("type":"TRACK","openLapNumber":1)"));
    EXPECT_EQ(Sql("SELECT StartLap, StartTime, EndLap FROM Stints ORDER BY IDX"), c.rows);
    EXPECT_EQ(CarNamed("7").Stints.at(0).StartLap, c.startLap);
  }
}

// The checkered status blocks only new rows. The row inserted before it still receives its closing
// lap.
TEST_F(AnalysisStintsTest, ACheckeredCarsRowIsStillEdited) {
  OpenDatabase();
  Analysis(CarStint("7", kTrackStint));
  CarNamed("7").TrackStatus = "K";
  Analysis(CarStint("7", R"("type":"TRACK","openLapNumber":1,"closeLapNumber":9)"));
  EXPECT_THAT(Sql("SELECT StartLap, EndLap FROM Stints"), ElementsAre("1|9"));
}

TEST_F(AnalysisStintsTest, CarsAndListsOfTheStintsObject) {
  // The quotes inside the first name are stripped, giving car 12, and a blank name gives no car,
  // so six members leave four cars. Three values have the wrong type but only two captions appear,
  // and the stints time stamp is still set.
  Analysis(R"({"stints":{"\"12\"":{"stints":{}},"  ":{"stints":{}},"5":7,"13":{"stints":[1]},)"
           R"("14":{"stints":{"1":2}},"15":{}}})");
  EXPECT_GE(Car("12"), 0);
  EXPECT_EQ(LiveCompetitors.size(), 4u);
  EXPECT_THAT(captions, ElementsAre("ERROR: Parse Stints JSONObject.MemberValue NOT JSONObject.",
                                    "ERROR: Parse Stints StintsObject.MemberValue NOT JSONObject."));
  EXPECT_GT(client.stamps.timingStintsTimestamp, 0);
}
