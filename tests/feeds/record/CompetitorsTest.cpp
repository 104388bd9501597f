// Competitor records "$A" and "$COMP", and the result record "$D", in the
// model.

#include "DecoderTest.h"
#include "model/CompetitorRecords.h"
#include "model/LiveCars.h"
#include "model/LiveModel.h"
#include "model/LiveSessionRecord.h"
#include "model/RefreshFlags.h"

namespace {

// Records go through the decoder one at a time, and the checks then read the shared car list
// LiveCompetitors and the notes in FeedMessage. The two builders here supply fields a test does
// not care about; records with a missing or broken field are written out by hand. The fixture
// resets the model before each test, so the first car lands in slot 0. Within a test the records
// build on each other, so their order matters.
std::string A(const std::string& number, const std::string& first, const std::string& last,
              const std::string& status = "", const std::string& classNr = "1",
              const std::string& transponder = "1234") {
  return "$A,\"" + number + "\",\"" + number + "\"," + transponder + ",\"" + first + "\",\"" + last + "\",\"" + status +
         "\"," + classNr;
}

// The lap counts stay unquoted, and the last two fields are fixed: lap 4 and 01:41.000 come back
// in ResultRecords as the second best lap and 101000 ms.
std::string D(const std::string& number, int laps, const std::string& elapsed, int bestLap,
              const std::string& best = "01:26.000") {
  return "$D,\"" + number + "\",\"" + number + "\",1," + std::to_string(laps) + ",\"" + elapsed + "\",\"T\"," +
         std::to_string(bestLap) + ",\"" + best + "\",4,\"01:41.000\"";
}

}  // namespace

using CompetitorTest = DecoderTest;

TEST_F(CompetitorTest, NewCarFromANamesRecord) {
  // The class record goes first, so that class number 1 in the names record can be resolved to the
  // name GTO.
  Decode("$C,1,\"GTO\"");
  EXPECT_EQ(Decode(A("12", "Jo", "Smith")), 1);
  ASSERT_EQ(LiveCompetitors.size(), 1u);
  const TCompetitorInfo& car = LiveCompetitors[0];
  EXPECT_EQ(car.Number, "12");
  EXPECT_EQ(car.CarNumber, "12");
  EXPECT_EQ(car.TransponderID, 1234);
  EXPECT_EQ(car.FirstName, "Jo");
  EXPECT_EQ(car.LastName, "Smith");
  EXPECT_EQ(car.DriverName, "Jo Smith");
  EXPECT_EQ(car.ClassIndex, 1);
  EXPECT_EQ(car.ClassName, "GTO");
  ASSERT_EQ(car.Drivers.size(), 1u);
  EXPECT_EQ(car.Drivers[0].DisplayName, "Jo Smith");
}

TEST_F(CompetitorTest, RecordsTheReadersLeaveOut) {
  Decode("$C,1,\"GTO\"");
  Decode("$C,2,\"X2\"");
  struct Case {
    std::string record;
    bool added;
  };
  // The number rule shows in pairs: 9X12 and 9x12 are refused while the shorter 9X1 becomes a car.
  // Car 13 fails through its class, named X2 above, car 14 through its last name, and car 15
  // because its record ends after the first name.
  const Case cases[] = {
      {A("Tx12", "Jo", "Smith"), false},
      {A("", "Jo", "Smith"), false},
      {A("9X12", "Jo", "Smith"), false},
      {A("9x12", "Jo", "Smith"), false},
      {A("9X1", "Jo", "Smith"), true},
      {A("13", "Jo", "Smith", "", "2"), false},
      {A("14", "Jo", "--- Unrelated ---"), false},
      {"$A,\"15\",\"15\",1234,\"Jo\"", false},
      {"$COMP,\"9X12\",\"9X12\",1,\"Jo\",\"Smith\",\"\",\"\"", false},
      {"$COMP,\"16\",\"16\",2,\"Jo\",\"Smith\",\"\",\"\"", false},
      {"$COMP,\"17\",\"17\",1,\"Jo\",\"--- Unrelated ---\",\"\",\"\"", false},
      {D("9X12", 3, "00:05:00.000", 2), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record);
    // The size is taken anew for each record, because the accepted 9X1 stays in the list for the
    // cases after it.
    const size_t before = LiveCompetitors.size();
    Decode(c.record);
    EXPECT_EQ(LiveCompetitors.size(), before + (c.added ? 1 : 0));
  }
  // With the filter off, an unrelated entry is a car like any other.
  decoder.SetFilter(TRMON::BoxFilterUnrelated, false);
  Decode(A("14", "Jo", "--- Unrelated ---"));
  EXPECT_GE(CarIndex("14"), 0);
}

TEST_F(CompetitorTest, TrackNameEntriesAreNotCars) {
  // The track name must be known first: the entry is left out because its number, SEB, equals that
  // name.
  Decode("$E,\"TRACKNAME\",\"SEB\"");
  Decode(A("SEB", "Track", "Info"));
  EXPECT_TRUE(LiveCompetitors.empty());
}

TEST_F(CompetitorTest, DriverChangesAndStints) {
  Decode(A("12", "Jo", "Smith"));
  TCompetitorInfo& car = LiveCompetitors[0];
  // Set by hand, since a names record with an empty status does not say that the car is running,
  // and the stint below depends on it.
  car.Status = "Active";
  // The same names: nothing about the driver changes, no stint opens.
  Decode(A("12", "Jo", "Smith"));
  EXPECT_TRUE(LiveCompetitors[0].Stints.empty());
  // Another driver while running opens the stint of the new driver.
  Decode(A("12", "Ann", "Jones"));
  EXPECT_EQ(LiveCompetitors[0].DriverName, "Ann Jones");
  ASSERT_FALSE(LiveCompetitors[0].Stints.empty());
  EXPECT_EQ(LiveCompetitors[0].Stints.back().DriverName, "Ann Jones");
  EXPECT_EQ(LiveCompetitors[0].Drivers.size(), 2u);
}

TEST_F(CompetitorTest, RetirementClosesTheStintOnce) {
  Decode(A("12", "Jo", "Smith"));
  LiveCompetitors[0].Status = "Active";
  // This time in ms becomes the end of the stint at the first "Ret". The clock is then moved to
  // 2000000 before the same record is repeated, so a stint closed a second time would show the
  // later value.
  LiveCompetitors[0].ElapsedTime = 1000000;
  Decode(A("12", "Jo", "Smith", "Ret"));
  EXPECT_EQ(LiveCompetitors[0].Status, "Retired");
  ASSERT_FALSE(LiveCompetitors[0].Stints.empty());
  EXPECT_EQ(LiveCompetitors[0].Stints.back().EndTime, 1000000);
  LiveCompetitors[0].ElapsedTime = 2000000;
  Decode(A("12", "Jo", "Smith", "Ret"));
  EXPECT_EQ(LiveCompetitors[0].Stints.back().EndTime, 1000000);
}

TEST_F(CompetitorTest, RunNinetyFiveKeepsDriverNames) {
  Decode(A("12", "Jo", "Smith"));
  // The run number changes after the first record, so the car already has a name that the second
  // record could overwrite.
  LiveSession.RunNr = 95;
  Decode(A("12", "Ann", "Jones"));
  EXPECT_EQ(LiveCompetitors[0].DriverName, "Jo Smith");
  EXPECT_EQ(LiveCompetitors[0].FirstName, "Jo");
}

TEST_F(CompetitorTest, TransponderAndClassFields) {
  struct Case {
    std::string record;
    int32_t transponder;
    int32_t classIndex;
    const char* note;
  };
  // One car passes through the whole table, so each row starts from what the row before left. The
  // transponder goes from 777, kept by the empty field, to -1 at "abc"; 555 is then not taken
  // because the class number is unreadable. In the $A row with "x" the class stays 1, while "y" in
  // $COMP sets it to -1. The highest number accepted here is 9999; 10000 is refused.
  const Case cases[] = {
      {A("12", "Jo", "Smith", "", "1", "777"), 777, 1, ""},
      // An empty transponder keeps the one the car has.
      {A("12", "Jo", "Smith", "", "1", ""), 777, 1, ""},
      {A("12", "Jo", "Smith", "", "1", "abc"), -1, 1, "INVALID Message:abc\r\n"},
      // An unreadable class number drops the rest of the record.
      {A("12", "Jo", "Smith", "", "x", "555"), -1, 1, "INVALID ClassNr:x for Jo Smith\r\n"},
      {"$COMP,\"12\",\"12\",y,\"Jo\",\"Smith\",\"\",\"\"", -1, -1, "INVALID ClassNr:y\r\n"},
      // Class numbers no class list can hold are refused like unreadable ones.
      {A("12", "Jo", "Smith", "", "2000000000", "555"), -1, -1, "INVALID ClassNr:2000000000 for Jo Smith\r\n"},
      {"$COMP,\"12\",\"12\",10000,\"Jo\",\"Smith\",\"\",\"\"", -1, -1, "INVALID ClassNr:10000\r\n"},
      {"$COMP,\"12\",\"12\",9999,\"Jo\",\"Smith\",\"\",\"\"", -1, 9999, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record);
    FeedMessage.clear();
    Decode(c.record);
    ASSERT_EQ(LiveCompetitors.size(), 1u);
    EXPECT_EQ(LiveCompetitors[0].TransponderID, c.transponder);
    EXPECT_EQ(LiveCompetitors[0].ClassIndex, c.classIndex);
    EXPECT_EQ(FeedMessage, c.note);
  }
}

TEST_F(CompetitorTest, CompetitorInfoRecords) {
  Decode("$C,1,\"GTO\"");
  Decode("$COMP,\"12\",\"12\",1,\"Jo\",\"Smith\",\"Ret\",\"Ferrari of Houston\"");
  ASSERT_EQ(LiveCompetitors.size(), 1u);
  EXPECT_EQ(LiveCompetitors[0].ClassName, "GTO");
  EXPECT_EQ(LiveCompetitors[0].Status, "Retired");
  EXPECT_EQ(LiveCompetitors[0].Country, "Ferrari of Houston");
  EXPECT_EQ(LiveCompetitors[0].DriverName, "Jo Smith");
  // Unlike $A, which lists its driver, $COMP sets the driver name on the car without adding to the
  // driver list.
  EXPECT_TRUE(LiveCompetitors[0].Drivers.empty());
}

TEST_F(CompetitorTest, RaceGridBeforeTheStart) {
  struct Case {
    const char* status;
    const char* statusText;
    const char* after;
  };
  const Case cases[] = {
      {"IN PIT", "Waiting to Begin", "Grid"},
      {"Active", "Waiting to Begin", "Active"},
      {"", "In Progress", "IN PIT"},
      {"IN PIT", "In Progress", "IN PIT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.status) + "/" + c.statusText);
    ResetDecoderModel();
    Decode(A("12", "Jo", "Smith"));
    // The status is set after the car exists and before $COMP, which is the record that turns "IN
    // PIT" into "Grid" while a race is waiting to begin. An empty status becomes "IN PIT" once it
    // is in progress.
    LiveCompetitors[0].Status = c.status;
    LiveSession.RunType = "R";
    LiveSession.StatusText = c.statusText;
    Decode("$COMP,\"12\",\"12\",1,\"Jo\",\"Smith\",\"\",\"\"");
    EXPECT_EQ(LiveCompetitors[0].Status, c.after);
  }
}

TEST_F(CompetitorTest, ResultRecords) {
  struct Step {
    std::string record;
    int32_t result;
    char16_t trend;
    int64_t elapsed;
    int32_t laps;
  };
  // The result is 100 plus the car's slot, so car 13 gives 101. The trend is '+' where the best
  // lap number moves, from none to 3 and from 3 to 7, and '|' where it stays. Elapsed times are in
  // ms: 00:11:40.000 is 700000.
  const Step steps[] = {
      {D("12", 5, "00:10:00.000", 3), 100, u'+', 600000, 5},
      {D("12", 6, "00:11:40.000", 3), 100, u'|', 700000, 6},
      {D("12", 7, "00:13:20.000", 7), 100, u'+', 800000, 7},
      // Laps 0 with the "no time" elapsed time: no elapsed time yet.
      {D("13", 0, "00:59:59.999", 0, "00:00.000"), 101, u'|', -1, 0},
      // An empty elapsed time keeps the one known.
      {D("12", 8, "", 7), 100, u'|', 800000, 8},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.record);
    EXPECT_EQ(Decode(s.record), s.result);
    const TCompetitorInfo& car = LiveCompetitors[s.result - 100];
    EXPECT_EQ(car.BestLapTrend, s.trend);
    EXPECT_EQ(car.ElapsedTime, s.elapsed);
    EXPECT_EQ(car.Laps, s.laps);
  }
  const TCompetitorInfo& car = LiveCompetitors[0];
  EXPECT_EQ(car.FastTime, 86000);
  EXPECT_EQ(car.SecondBestTime, 101000);
  EXPECT_EQ(car.SecondBestLap, 4);
  EXPECT_EQ(car.LapStatus, "T");
  EXPECT_EQ(car.OverallBestTime, 86000);
  // Unreadable numbers drop the record with a note naming the command.
  FeedMessage.clear();
  EXPECT_EQ(Decode("$D,\"12\",\"12\",1,x,\"00:10:00.000\",\"T\",3,\"01:26.000\",4,\"01:41.000\""), 2);
  EXPECT_EQ(FeedMessage, "INVALID Message:$D\r\n");
}

TEST_F(CompetitorTest, UnrelatedResultLeavesTheCarAlone) {
  EXPECT_EQ(Decode(D("12345", 5, "00:10:00.000", 3)), 100);
  LiveCompetitors[0].CarNumber = "1234";
  // The result code is 100 whether the record is applied or ignored, so the lap count has to tell
  // the two apart: 0 if ignored, 9 if taken.
  LiveCompetitors[0].Laps = 0;
  // A car without a name whose numbers are long is not part of the session.
  EXPECT_EQ(Decode(D("12345", 9, "00:20:00.000", 3)), 100);
  EXPECT_EQ(LiveCompetitors[0].Laps, 0);
  decoder.SetFilter(TRMON::BoxFilterUnrelated, false);
  EXPECT_EQ(Decode(D("12345", 9, "00:20:00.000", 3)), 100);
  EXPECT_EQ(LiveCompetitors[0].Laps, 9);
}

TEST_F(CompetitorTest, StatusRecordAddsACar) {
  decoder.SetFilter(TRMON::BoxLapRank, true);
  // The result is 0 although the record adds a car, so the list has to be checked as well.
  EXPECT_EQ(Decode("$STATUS,\"88\",\"Run\""), 0);
  ASSERT_EQ(LiveCompetitors.size(), 1u);
  EXPECT_EQ(LiveCompetitors[0].Status, "Active");
}
