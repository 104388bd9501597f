// A session played message by message through the session router into a
// real session database, as the timing channel hands it "session" objects:
// information, a status with nulls, a track first without and then with
// sections, classes with all four colours, an entry list with drivers and
// current drivers, and a starting grid whose "positions" come last.

#include "SupplierTest.h"
#include "model/CompetitorRecords.h"

namespace {

// Order matters here: each message builds on what the ones before it left in the model. The last
// status carries neither a start time nor a running state, so those still come from the first
// message, while its finalLaps of 40 replaces the earlier null. The section lengths add up to 2100
// + 2000 + 1700 = 5800, against a track length of 5.8.
const char* const kSessionMessages[] = {
    R"({"info": {"champName": "ORVA", "eventName": "Spring Sprint", "type": "Sunday RACE", "utcOffset": -5,
                 "date": 1717252215250, "averageType": "x"},
        "status": {"sessionStartTime": null, "finalTime": 7200000, "finalLaps": null, "finalType": "TIME",
                   "currentFlag": "GREEN", "currentFlagTime": null, "currentLap": null, "isClosed": false,
                   "isFinished": false, "isSessionRunning": true, "stoppedSeconds": 0}})",
    R"({"track": {"info": {"name": "Road Course", "shortName": "RC", "length": 5.8, "numberOfSectors": 3,
                           "numberOfTimingLoops": 4, "timingLoops": {
                               "0": {"name": "FL", "index": 0}, "1": {"name": "IM1", "index": 1},
                               "2": {"name": "IM2", "index": 2}, "3": {"name": "IM3", "index": 3}}}}})",
    R"({"track": {"info": {"sections": {"a": {"name": "S01", "length": 2100}, "b": {"name": "S02", "length": 2000},
                                        "c": {"name": "S03", "length": 1700}}}}})",
    R"({"classes": {"1": {"name": "GTP", "background": "#FF0000", "foreground": "#FFFFFF",
                          "lightBackground": "#FFC0C0", "lightForeground": "#000000", "order": 1},
                    "2": {"name": "GTD", "background": "#00A000", "foreground": "#000000",
                          "lightBackground": "#C0FFC0", "lightForeground": "#202020", "order": 2}}})",
    R"({"entry": {"1": {"number": "01", "class": "GTP", "team": "Blue Team", "manufacturer": "Make A",
                        "transponderCode": "1001", "currentDriver": 1,
                        "drivers": {"1": {"number": 1, "firstName": "Ann", "lastName": "Able", "country": "USA"},
                                    "2": {"number": 2, "firstName": "Ben", "lastName": "Baker", "country": "GBR"},
                                    "3": {"number": 3, "firstName": "Cy", "lastName": "Cole", "country": "FRA"}}},
                  "2": {"number": "33", "class": "GTD", "team": "Green Team", "currentDriver": 2,
                        "drivers": {"1": {"number": 1, "firstName": "Dee", "lastName": "Dunn"},
                                    "2": {"number": 2, "firstName": "Eve", "lastName": "Egan", "country": "CAN"}}}}})",
    R"({"startingGrid": {"name": "Grid", "positions": {"1": {"participant": "33", "position": 1, "qpDriver": 2,
                                                             "time": "1:49.012"},
                                                       "2": {"participant": "01", "position": 2, "time": "1:50.5"}}}})",
    R"({"status": {"currentFlag": "FULL_YELLOW", "finalLaps": 40, "currentLap": 10, "stoppedMilliseconds": 90500}})",
};

}  // namespace

TEST_F(SupplierTest, SessionFixtureFillsTheModelAndTheTables) {
  OpenDatabase();
  for (const char* message : kSessionMessages) {
    SCOPED_TRACE(message);
    Session(message);
  }
  // Members without a use in the model, such as averageType, must pass without reaching the log of
  // unknown members.
  EXPECT_TRUE(parsed.empty());
  EXPECT_TRUE(errors.empty());
  EXPECT_TRUE(aks.NewEntryList);

  EXPECT_EQ(LiveSession.RunType, "R");
  // 1717252215250 is 14:30:15.250 UTC, or 52215250 ms into the day; five hours (18000000 ms) less
  // gives 34215250. The null sessionStartTime in the same message does not touch this value.
  EXPECT_EQ(LiveSession.StartTime, 34215250);
  EXPECT_EQ(LiveSession.TrackStatus, "YELLOW");
  // 40 final laps less lap 10, plus one because the current lap still has to be finished.
  EXPECT_EQ(LiveSession.LapsToGo, 31);
  EXPECT_EQ(LiveSession.StatusText, "In Progress");
  // 90500 ms as seconds, replacing the 0 that the first status sent as stoppedSeconds.
  EXPECT_DOUBLE_EQ(LiveSession.RedTime, 90.5);

  // The track: the sections the supplier named, along its loops.
  EXPECT_EQ(TrackData.TrackName, "Road Course");
  for (const char* name : {"S01", "S02", "S03"}) {
    // Fatal on purpose, since the next line dereferences the pointer.
    ASSERT_NE(Section(name), nullptr) << name;
    EXPECT_EQ(Section(name)->SectionType, "L") << name;
  }
  EXPECT_DOUBLE_EQ(Section("S02")->Length, 2000);
  EXPECT_GE(FindTimeLine("IM2", false), 0);

  ASSERT_EQ(ClassList.size(), 2u);
  // "#FF0000" is stored with red in the lowest byte, hence 0x0000FF. The grey 0x202020 below reads
  // the same in either byte order, so this line alone pins the order down.
  EXPECT_EQ(ClassList[static_cast<size_t>(FindRaceClass("GTP", false))].Color, 0x0000FFu);
  EXPECT_EQ(ClassList[static_cast<size_t>(FindRaceClass("GTD", false))].LightFontColor, 0x202020u);

  const TCompetitorInfo& gtd = LiveCompetitors.at(static_cast<size_t>(Car("33")));
  // currentDriver 2 picks the second driver. The grid's qpDriver is 2 as well, so the name alone
  // does not tell which of them set it.
  EXPECT_EQ(gtd.DriverName, "Eve Egan");
  EXPECT_EQ(gtd.StartPosition, 1);
  // "1:49.012" is 60000 + 49012 ms.
  EXPECT_EQ(gtd.QualifyingTime, 109012);

  // The rows read back.
  const auto info = Rows(*SessionInfoTable);
  ASSERT_EQ(info.size(), 1u);
  EXPECT_EQ(info[0].at("EventName"), "Spring Sprint");
  EXPECT_EQ(info[0].at("RunName"), "Sunday RACE");
  // The track name arrives one message after the session information, so the row must be written
  // or rewritten after that, and still be a single row.
  EXPECT_EQ(info[0].at("TrackName"), "Road Course");
  const auto competitors = Rows(*CompetitorsTable);
  ASSERT_EQ(competitors.size(), 2u);
  // Keyed by car number so that the checks do not depend on the order in which the table returns
  // its rows.
  std::map<std::string, std::map<std::string, std::string>> byNumber;
  for (const auto& row : competitors) byNumber[row.at("Number")] = row;
  EXPECT_EQ(byNumber["01"].at("FullName"), "Ann Able/Ben Baker/Cy Cole");
  EXPECT_EQ(byNumber["01"].at("ShortName"), "Ann Able");
  EXPECT_EQ(byNumber["01"].at("TransponderID"), "1001");
  EXPECT_EQ(byNumber["01"].at("TeamName"), "Blue Team");
  // The first driver of car 33 has no country, so CAN can only come from the second, who is the
  // current one.
  EXPECT_EQ(byNumber["33"].at("Nation"), "CAN");
  EXPECT_EQ(byNumber["33"].at("Class"), "GTD");
  EXPECT_EQ(byNumber["33"].at("SessionCode"), "AKS1");
}
