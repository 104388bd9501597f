// The standings: finish-line and live order, participant details and the
// class orders.

#include <clocale>

#include "SupplierTest.h"
#include "model/CompetitorRecords.h"
#include "model/Competitors.h"
#include "model/RefreshFlags.h"
#include "model/Settings.h"

using ::testing::ElementsAre;

// Gives the standings tests fixed number formatting and two shortcuts: one wraps a fragment as a
// complete session message, the other fetches a car by its number. The messages still take the
// whole way through the session router, so the logs and caches of the base fixture can be checked
// here too.
class StandingsReaderTest : public SupplierTest {
 protected:
  void SetUp() override {
    // The base comes first, so that the settings below have the last word. With three decimals and
    // no minutes, 12345 ms reads "12.345".
    SupplierTest::SetUp();
    std::setlocale(LC_NUMERIC, "C");  // gap texts use the locale's separator
    LiveSession.Decimals = 3;
    LiveSession.TimeFactor = 1;
    ShowMinutes = 0;
  }
  void Standings(const std::string& standings) { Session(R"({"standings": )" + standings + "}"); }
  // EXPECT instead of ASSERT, because a fatal check cannot be used in a function that returns a
  // value. A car that is not found has a negative index, which turns into a huge size_t, and at()
  // throws. The reference points into LiveCompetitors, so do not keep it across a clear().
  TCompetitorInfo& CarOf(const std::string& number) {
    const int32_t idx = Car(number);
    EXPECT_GE(idx, 0) << number;
    return LiveCompetitors.at(static_cast<size_t>(idx));
  }
};

TEST_F(StandingsReaderTest, FinishLineEntryAddsTheCarAndItsSlot) {
  struct Case {
    const char* runType;
    int32_t value;
  };
  // Only in a race does the overall slot take the lap number as its value; in qualifying the 99
  // put there beforehand must survive.
  const Case cases[] = {{"R", 40}, {"Q", 99}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.runType);
    LiveCompetitors.clear();
    LiveSession.RunType = c.runType;
    // Positions count from 1 and index the order directly, so three slots reach position 2 and
    // slot 0 stands for no car.
    PositionOrder.assign(3, TScoreboard());
    PositionOrder[2].Value = 99;
    Standings(R"({"overall": {"finishLine": {"2": {"participant": "7", "gapFirstLaps": 1, "lapNumber": 40}}}})");
    const TCompetitorInfo& car = CarOf("7");
    EXPECT_EQ(car.Rank, 2);
    EXPECT_EQ(car.Laps, 40);
    // lapNumber counts finished laps, so the car is on the next one: 40 + 1.
    EXPECT_EQ(car.CurrentLap, 41);
    EXPECT_EQ(car.GapToLeaderLaps, 1);
    // The finish-line text has no blank before the L; the live text does, as in "1 L".
    EXPECT_EQ(car.GapToLeader, "1L");
    EXPECT_EQ(PositionOrder[2].CompetitorIndex, Car("7"));
    EXPECT_EQ(PositionOrder[2].Value, c.value);
  }
}

TEST_F(StandingsReaderTest, FinishLineGapTexts) {
  struct Case {
    const char* gaps;
    const char* text;
  };
  // Whole laps win over the time, the time counts only when there are no laps, and nothing or zero
  // gives an empty text. The cases share one car, so the empty texts also prove that the text of
  // the case before is cleared.
  const Case cases[] = {
      {R"("gapFirstLaps": 0, "gapFirstTime": 12345)", "12.345"},
      {R"("gapFirstLaps": 0, "gapFirstTime": 0)", ""},
      {R"("gapFirstLaps": 2, "gapFirstTime": 12345)", "2L"},
      {R"("gapFirstLaps": null, "gapFirstTime": null)", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gaps);
    Standings(std::string(R"({"overall": {"finishLine": {"3": {"participant": "7", )") + c.gaps + "}}}}");
    EXPECT_EQ(CarOf("7").GapToLeader, c.text);
  }
  // The texts are rebuilt from the stored numbers when an entry sends none.
  Standings(R"({"overall": {"finishLine": {"3": {"participant": "7", "gapPreviousTime": 1500}}}})");
  // Only the gap to the car ahead is sent here, 1500 ms.
  EXPECT_EQ(CarOf("7").GapToAhead, "1.500");
  Standings(R"({"overall": {"finishLine": {"3": {"participant": "7"}}}})");
  EXPECT_EQ(CarOf("7").GapToAhead, "1.500");
}

TEST_F(StandingsReaderTest, LiveGapTexts) {
  struct Case {
    const char* gaps;
    const char* text;
  };
  // The live rule differs from the finish-line one: a lap count that is present decides alone, so
  // 0 gives "0 L" and null gives an empty text even with a time beside it. The time is used only
  // when the lap member is absent.
  const Case cases[] = {
      {R"("gapFirstLaps": 1, "gapFirstTime": 500)", "1 L"},
      {R"("gapFirstLaps": 0)", "0 L"},
      {R"("gapFirstTime": 12345)", "12.345"},
      {R"("gapFirstLaps": null, "gapFirstTime": 500)", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gaps);
    Standings(std::string(R"({"overall": {"active": {"2": {"participant": "7", )") + c.gaps + "}}}}");
    EXPECT_EQ(CarOf("7").LiveGapToLeader, c.text);
    EXPECT_EQ(CarOf("7").LivePosition, 2);
    // The overall live order is held in ClassOrder, again indexed by position; PositionOrder
    // belongs to the finish line.
    EXPECT_EQ(ClassOrder.at(2).CompetitorIndex, Car("7"));
  }
  LiveSession.Decimals = 1;
  ShowMinutes = 1;  // the live texts keep three decimals whatever the options
  Standings(R"({"overall": {"active": {"2": {"participant": "7", "gapFirstTime": 61000}}}})");
  // With the options in force, one decimal and minutes, 61000 ms would not read 61.000.
  EXPECT_EQ(CarOf("7").LiveGapToLeader, "61.000");
  Standings(R"({"overall": {"active": {"2": {"participant": "7"}}}})");
  EXPECT_EQ(CarOf("7").LiveGapToLeader, "61.000");  // absent: unchanged
}

TEST_F(StandingsReaderTest, EntriesWithoutACarChangeNothing) {
  Standings(R"({"overall": {"finishLine": {"1": {"participant": "5", "lapNumber": 3}}}})");
  // Slot 0 and the slot of car 5. This size is what puts key 7 of the next message past the end.
  ASSERT_EQ(PositionOrder.size(), 2u);
  // Key 0 and a key past the order have no car; a key that is no number ends
  // the block silently; the live standings and the details are still read.
  Standings(R"({"overall": {"finishLine": {"0": {"lapNumber": 9}, "7": {"lapNumber": 9},
                                           "abc": {"participant": "5"}, "1": {"lapNumber": 11}},
                            "active": {"1": {"participant": "5", "LapNumber": 20, "lapTime": 90000}},
                            "participantDetails": {"5": {"pitStops": 2}}}})");
  const TCompetitorInfo& car = CarOf("5");
  // Member names are case-sensitive, so the live entry's "LapNumber" of 20 is passed over, while
  // its lapTime is taken.
  EXPECT_EQ(car.Laps, 3);  // neither the empty keys nor the entry after "abc", nor "LapNumber"
  EXPECT_EQ(car.LapTime, 90000);
  EXPECT_EQ(car.PitStops, 2);
  // Entries that find no car must not add one either.
  EXPECT_EQ(LiveCompetitors.size(), 1u);
  EXPECT_TRUE(errors.empty());

  // Without a participant, the car of the slot: its rank stays.
  Standings(R"({"overall": {"finishLine": {"1": {"lapNumber": 12, "status": "CLASSIFIED"}}}})");
  EXPECT_EQ(car.Laps, 12);
  EXPECT_EQ(car.Rank, 1);
  // In the standings CLASSIFIED is stored as Active; the participant details store the same word
  // unchanged.
  EXPECT_EQ(car.Status, "Active");
}

TEST_F(StandingsReaderTest, PositionsAndLapsBeyondTheBoundsAreRefused) {
  struct Case {
    const char* standings;
    size_t orderSize;
  };
  // A position member outweighs the key, so the second case fails on 1000000 and not on "1".
  // Refused positions leave the order at its single slot. The refused laps come after the slot was
  // made, so the order has grown to 2 by then, but the car's laps stay 0.
  const Case cases[] = {
      {R"({"overall": {"finishLine": {"901": {"participant": "5"}}}})", 1},
      {R"({"overall": {"finishLine": {"1": {"participant": "5", "position": 1000000}}}})", 1},
      {R"({"overall": {"finishLine": {"-3": {"participant": "5"}}}})", 1},
      {R"({"overall": {"finishLine": {"1": {"participant": "5", "lapNumber": 10001}}}})", 2},
      {R"({"overall": {"finishLine": {"1": {"participant": "5", "lapNumber": -1}}}})", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.standings);
    LiveCompetitors.clear();
    PositionOrder.assign(1, TScoreboard());
    Standings(c.standings);
    EXPECT_EQ(PositionOrder.size(), c.orderSize);
    for (const TCompetitorInfo& car : LiveCompetitors) EXPECT_EQ(car.Laps, 0);
  }
  // The cases above may have logged errors of their own; only the next message counts.
  errors.clear();
  Standings(R"({"overall": {"participantDetails": {"5": {"currentLap": 20000, "lastLap": {"time": 1}}}}})");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].rfind("Error processing participant (0 : 0) {", 0), 0u) << errors[0];
  // The lap number is refused before the lap list is sized by it, so a damaged value cannot make
  // the list grow by thousands of entries.
  EXPECT_LE(CarOf("5").LapTimes.size(), 1u);
}

TEST_F(StandingsReaderTest, ParticipantStatusAndLaps) {
  struct Case {
    const char* status;
    const char* stored;
    int64_t lastPitLap;
  };
  // TRACK and OUT_LAP become Active, BOX becomes In Pit, and other words are stored as sent. Only
  // BOX notes a pit stop, on the lap count of 12 set below.
  const Case cases[] = {
      {"TRACK", "Active", 0}, {"OUT_LAP", "Active", 0}, {"BOX", "In Pit", 12}, {"CLASSIFIED", "CLASSIFIED", 0},
      {"STOPPED", "STOPPED", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    LiveCompetitors.clear();
    // The list was just cleared, so this call adds car 9 and returns its index.
    const int32_t idx = FindCompetitor("9", -1, true, -1, false);
    LiveCompetitors[static_cast<size_t>(idx)].Laps = 12;
    Standings(std::string(R"({"overall": {"participantDetails": {"9": {"status": ")") + c.status + "\"}}}}");
    EXPECT_EQ(CarOf("9").Status, c.stored);
    EXPECT_EQ(CarOf("9").LastPitLap, c.lastPitLap);
  }
}

TEST_F(StandingsReaderTest, CurrentLapRaisesTheLapFlagsOnlyGoingUp) {
  const int32_t idx = FindCompetitor("9", -1, true, -1, false);
  // Makes car 9 the team car, the one whose new lap also asks for the Excel export.
  TeamCarInfo.Number = "9";
  LiveCompetitors[static_cast<size_t>(idx)].CurrentLap = 9;
  LapsChanged = 0;
  ExcelExportPending = false;
  Standings(R"({"overall": {"participantDetails": {"9": {"currentLap": 10, "elapsedLaps": 9,
                                                         "currentLapStartTime": 1717252215250}}}})");
  EXPECT_EQ(CarOf("9").CurrentLap, 10);
  EXPECT_EQ(CarOf("9").Laps, 9);
  EXPECT_EQ(LapsChanged, 1);
  EXPECT_TRUE(ExcelExportPending);
  // 45444 is midnight of 2024-06-01 and the feed time is 14:30 that day, so the fraction shows
  // that the time of day was kept.
  EXPECT_GT(CarOf("9").CurrentLapStartTime, 45444);

  LapsChanged = 0;
  ExcelExportPending = false;
  // A lap number that goes down is still stored, but raises no flag. The null elapsedLaps leaves
  // the 9 laps in place.
  Standings(R"({"overall": {"participantDetails": {"9": {"currentLap": 9, "elapsedLaps": null}}}})");
  EXPECT_EQ(CarOf("9").CurrentLap, 9);
  EXPECT_EQ(CarOf("9").Laps, 9);
  EXPECT_EQ(LapsChanged, 0);
  EXPECT_FALSE(ExcelExportPending);

  // Another car than the team car raises only the lap windows.
  FindCompetitor("10", -1, true, -1, false);
  Standings(R"({"overall": {"participantDetails": {"10": {"currentLap": 3}}}})");
  EXPECT_EQ(LapsChanged, 1);
  EXPECT_FALSE(ExcelExportPending);
}

TEST_F(StandingsReaderTest, LastLapAndSectorsOfTheLapInProgress) {
  Standings(R"({"overall": {"participantDetails": {"9": {"currentLap": 4,
      "lastLap": {"dayTime": 1717252215250, "time": 91234, "sectors": {"a": {"number": 1, "time": 30000}}},
      "lastSectors": {"a": {"number": 1, "time": 29000}},
      "loopSectors": {"a": {"number": 2, "time": 15000}}}}}})");
  const TCompetitorInfo& car = CarOf("9");
  // The list is indexed by lap number, so lap 4 in progress needs entries 0 to 4. The completed
  // lap goes to entry 3, and both lists of newer sectors go to entry 4.
  ASSERT_EQ(car.LapTimes.size(), 5u);
  EXPECT_EQ(car.LapTimes[3].LapTime, 91234);
  EXPECT_EQ(car.LapTime, 91234);
  EXPECT_EQ(car.LapTimes[3].Lap, 3);
  // The sector number 1 leads to section S01, and the lap's own sector time is kept apart from the
  // newer 29000 in entry 4.
  EXPECT_EQ(car.LapTimes[3].Sections.at(static_cast<size_t>(FindSection("S01"))).SectionTime, 30000);
  EXPECT_EQ(car.LapTimes[4].Sections.at(static_cast<size_t>(FindSection("S01"))).SectionTime, 29000);
  EXPECT_EQ(car.LapTimes[4].Sections.at(static_cast<size_t>(FindSection("S02"))).SectionTime, 15000);
  EXPECT_EQ(crossings.size(), 3u);  // one per sector list

  // A longer list is not shortened.
  Standings(R"({"overall": {"participantDetails": {"9": {"currentLap": 1, "loopSectors": {}}}}})");
  EXPECT_EQ(CarOf("9").LapTimes.size(), 5u);
}

TEST_F(StandingsReaderTest, BestLap) {
  const int32_t idx = FindCompetitor("9", -1, true, -1, false);
  // Stays usable through the whole test because the messages name only car 9, which is already
  // there, so the list does not grow.
  TCompetitorInfo& car = LiveCompetitors[static_cast<size_t>(idx)];
  car.Drivers.resize(2);
  car.Drivers[0].DisplayName = "First";
  car.Drivers[1].DisplayName = "Second";
  // Entries 0 to 3: lap 2 is held with its own time, lap 7 further down is not.
  car.LapTimes.resize(4);
  car.LapTimes[2].Lap = 2;
  car.LapTimes[2].LapTime = 88000;
  car.LapTimes[2].Driver = "Old";
  // The number the first message sends, so that message brings no new best lap.
  car.FastLap = 2;

  // Its own best-lap number: no flag; lap held: copied, FastTime keeps "time".
  BestLapsChanged = 0;
  Standings(R"({"overall": {"participantDetails": {"9": {"bestLap": {"time": 87000, "number": 2, "driver": 2}}}}})");
  EXPECT_EQ(BestLapsChanged, 0);
  // The stored lap's 88000 replaces the 87000 that was sent, yet FastTime below keeps the sent
  // time. The two may therefore differ.
  EXPECT_EQ(car.BestLap.LapTime, 88000);
  // The driver number counts from 1, so 2 is Drivers[1]; it also replaces the "Old" copied along
  // with the lap.
  EXPECT_EQ(car.BestLap.Driver, "Second");
  EXPECT_EQ(car.FastTime, 87000);

  // A lap the list does not hold keeps what was just set; drivers 0 and 3
  // are no drivers.
  for (const char* driver : {"0", "3"}) {
    SCOPED_TRACE(driver);
    // Cleared in each pass, so the check after the loop sees just the second one.
    BestLapsChanged = 0;
    Standings(std::string(R"({"overall": {"participantDetails": {"9": {"bestLap": {"dayTime": 1717252215250,
        "time": 86000, "number": 7, "driver": )") + driver + "}}}}}");
    EXPECT_EQ(car.BestLap.LapTime, 86000);
    EXPECT_EQ(car.BestLap.Lap, 7);
    EXPECT_GT(car.BestLap.TimeStamp, 45444);
    EXPECT_EQ(car.BestLap.Driver, "Second");
    EXPECT_EQ(car.FastLap, 7);
  }
  EXPECT_EQ(BestLapsChanged, 0);  // the second pass named the same lap again
}

TEST_F(StandingsReaderTest, OneFailingBlockOfAParticipantIsLoggedAndTheNextIsRead) {
  TrackData.SectionList.resize(1);  // a known sector: no rebuild recomputes the best sectors
  TrackData.SectionList[0].Name = "S01";
  SplitsChanged = 0;
  // Three kinds of entry in a row: two that can be read, one that is no object and is skipped
  // without an error, and one whose best lap fails on the number "x" while its best sectors are
  // good.
  Standings(R"({"overall": {"participantDetails": {
      "1": {"status": "TRACK"}, "2": {"status": "TRACK"}, "3": 7,
      "4": {"bestLap": {"dayTime": 1, "time": 2, "number": "x"},
            "bestSectors": {"a": {"number": 1, "time": 30000}}}}}})");
  ASSERT_EQ(errors.size(), 1u);
  const TJson* fourth = trees.back()->GetItem("standings")->GetItem("overall")->GetItem("participantDetails")->GetItem("4");
  // The 3 is the zero-based place among the members. The second number is only 2 because the plain
  // 7 under "3" does not count. The report quotes the whole participant, not just the failing
  // block.
  EXPECT_EQ(errors[0], "Error processing participant BestLap (3 : 2) " + fourth->ToString(true, false, 2));
  // The best sectors behind the failed best lap were still applied, and raised their flag.
  EXPECT_EQ(SplitsChanged, 1);
  EXPECT_EQ(CarOf("4").BestSectors.Sections.at(static_cast<size_t>(FindSection("S01"))).SectionTime, 30000);
}

TEST_F(StandingsReaderTest, ClassStandingsWithoutOverall) {
  // The overall order leaves its value alone outside a race; the class orders must not follow that
  // rule.
  LiveSession.RunType = "P";  // the class orders take the laps in every kind of session
  Standings(R"({"byClass": {
      "finishLine": {"GTD": {"standings": {"1": {"participant": "7", "gapFirstTime": 0, "lapNumber": 5},
                                           "2": {"participant": "8", "gapFirstTime": 1500, "gapFirstLaps": 0,
                                                 "lapNumber": 5, "status": "CLASSIFIED"}}},
                     "GTO": 5},
      "active": {"GTD": {"standings": {"1": {"participant": "8", "lapNumber": 6}, "2": {"participant": "7"}}}}}})");
  const int32_t gtd = FindRaceClass("GTD", false);
  ASSERT_GE(gtd, 0);
  EXPECT_GE(FindRaceClass("GTO", false), 0);  // added though its value is no object
  const TClassLeader& cls = ClassList[static_cast<size_t>(gtd)];
  // Slot 0 again stands for no car, so two positions make three slots.
  ASSERT_EQ(cls.ClassStandings.size(), 3u);
  EXPECT_EQ(cls.ClassStandings[1].CompetitorIndex, Car("7"));
  EXPECT_EQ(cls.ClassStandings[2].CompetitorIndex, Car("8"));
  EXPECT_EQ(cls.ClassStandings[2].Value, 5);
  ASSERT_EQ(cls.LiveStandings.size(), 3u);
  EXPECT_EQ(cls.LiveStandings[1].CompetitorIndex, Car("8"));
  // The live entry's lapNumber of 6, kept apart from the 5 in the finish-line order of the same
  // class.
  EXPECT_EQ(cls.LiveStandings[1].Value, 6);
  EXPECT_EQ(CarOf("8").ClassRank, 2);
  EXPECT_EQ(CarOf("8").LiveClassPosition, 1);
  EXPECT_EQ(CarOf("8").ClassGapToLeaderTime, 1500);
  EXPECT_EQ(CarOf("8").Status, "Active");
  EXPECT_EQ(CarOf("7").ClassIndex, -1);  // the standings set no class
  // Class standings leave the overall order at its initial single slot.
  EXPECT_EQ(PositionOrder.size(), 1u);

  // Without a participant: the car of the class slot; a class position
  // past the order grows it with slots that name no car, so its entry
  // changes no car (not the first of the list, car 7).
  Standings(R"({"byClass": {"finishLine": {"GTD": {"standings": {"2": {"lapNumber": 7}, "4": {"lapNumber": 1}}}}}})");
  EXPECT_EQ(CarOf("8").Laps, 7);
  const TClassLeader& grown = ClassList[static_cast<size_t>(gtd)];
  ASSERT_EQ(grown.ClassStandings.size(), 5u);
  EXPECT_EQ(grown.ClassStandings[4].CompetitorIndex, -1);
  EXPECT_EQ(CarOf("7").ClassRank, 1);
  EXPECT_EQ(CarOf("7").Laps, 5);
  // A live class entry at a position past the order likewise.
  Standings(R"({"byClass": {"active": {"GTD": {"standings": {"3": {"lapNumber": 9}}}}}})");
  EXPECT_EQ(grown.LiveStandings.at(3).CompetitorIndex, -1);
  // Still the position from the first message; the entry at position 3 must not reach car 7.
  EXPECT_EQ(CarOf("7").LiveClassPosition, 2);
  EXPECT_EQ(CarOf("7").Laps, 5);
  EXPECT_EQ(CarOf("8").Laps, 7);
}

TEST_F(StandingsReaderTest, CacheKeepsTheFirstMessage) {
  Standings(R"({"overall": {}})");
  const std::string first = aks.Caches.standingscache;
  // The cache holds the whole message, with the member name around the standings, and not just the
  // inner object.
  EXPECT_EQ(first, R"({"standings": {"overall": {}}})");
  Standings(R"({"byClass": {}})");
  // A later message with another block neither replaces the cached text nor is merged into it.
  EXPECT_EQ(aks.Caches.standingscache, first);
  EXPECT_EQ(aks.AKSProcessingChannel, "standings");
}
