// Classes, the entry list and the starting grid.

#include "SupplierTest.h"
#include "model/Classes.h"
#include "model/CompetitorRecords.h"
#include "model/Competitors.h"

using ::testing::ElementsAre;

using EntryReaderTest = SupplierTest;

// IgnoreClassColors keeps the colours the class already has and wins over UseLightColors.
// Otherwise UseLightColors decides which pair of the record becomes Color and FontColor. The
// expected values are in 0xBBGGRR order, so #FF0000 appears as 0x0000FF.
TEST_F(EntryReaderTest, ClassColoursFollowTheOptions) {
  struct Case {
    bool ignore;
    bool light;
    uint32_t color, fontColor;
  };
  // background #FF0000, foreground #00FF00, light #0000FF and #102030.
  const Case cases[] = {
      {false, false, 0x0000FF, 0x00FF00},
      {true, false, 0x111111, 0x222222},
      {true, true, 0x111111, 0x222222},
      {false, true, 0xFF0000, 0x302010},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.ignore) + std::to_string(c.light));
    // Each case begins with an empty list, so the size check below counts this case's classes
    // alone.
    ClassList.clear();
    ClassListReplaced();
    // The class exists with colours found nowhere in the record, which tells a colour left alone
    // from one written again.
    const int32_t idx = FindRaceClass("GTD", true);
    ClassList[static_cast<size_t>(idx)].Color = 0x111111;
    ClassList[static_cast<size_t>(idx)].FontColor = 0x222222;
    aks.Options.IgnoreClassColors = c.ignore;
    aks.Options.UseLightColors = c.light;
    // The member "n" is no object, yet the call still returns true. The name matches GTD after
    // trimming and without regard to case, and the blank before #102030 does no harm either.
    EXPECT_TRUE(ProcessClasses(aks, Json(R"({"c1": {"name": " gtd ", "background": "#FF0000", "foreground": "#00FF00",
        "lightBackground": "#0000FF", "lightForeground": " #102030", "order": 3, "shortName": "G"}, "n": 1})")));
    ASSERT_EQ(ClassList.size(), 1u);  // " gtd " is the class GTD
    const TClassLeader& cls = ClassList[0];
    EXPECT_EQ(cls.Color, c.color);
    EXPECT_EQ(cls.FontColor, c.fontColor);
    // The light pair is stored whatever the options say; they affect Color and FontColor.
    EXPECT_EQ(cls.LightColor, 0xFF0000u);
    EXPECT_EQ(cls.LightFontColor, 0x302010u);
    EXPECT_EQ(cls.SortOrder, 3);
  }
  EXPECT_EQ(aks.AKSProcessingChannel, "Classes");
}

TEST_F(EntryReaderTest, OneBadClassIsReportedAndTheNextIsRead) {
  aks.Data = "DATA";
  // Class "a" fails on a digit that is not hexadecimal and "b" on an order given as text. One
  // failure is enough for a false result, but the loop goes on to "c" and "d".
  EXPECT_FALSE(ProcessClasses(aks, Json(R"({"a": {"name": "GTD", "background": "#GG0000"},
                                            "b": {"name": "GTO", "order": "2"}, "c": {"name": "LMP", "order": 4},
                                            "d": {"background": "#FFFFFF"}})")));
  ASSERT_EQ(parsed.size(), 2u);
  // The log entry names the failing member and then gives its value as indented JSON with CR LF
  // line ends.
  EXPECT_EQ(parsed[0], "Error processing Session Classes message:a - {\r\n  \"name\": \"GTD\",\r\n  \"background\": \"#GG0000\"\r\n}");
  EXPECT_EQ(parsed[1].rfind("Error processing Session Classes message:b - ", 0), 0u);
  // Index 1 shows that GTD, too, was added before its colour failed.
  EXPECT_EQ(FindRaceClass("GTO", false), 1);  // added before its order failed
  ASSERT_GE(FindRaceClass("LMP", false), 0);
  EXPECT_EQ(ClassList[static_cast<size_t>(FindRaceClass("LMP", false))].SortOrder, 4);
  EXPECT_EQ(ClassList.size(), 3u);  // the record without a name is skipped
  // The message text is cached even though two of its classes failed.
  EXPECT_EQ(aks.Caches.classescache, "DATA");

  parsed.clear();
  // A value that is no object is logged, but it doesn't count as a failure.
  EXPECT_TRUE(ProcessClasses(aks, Json(R"(7)")));
  EXPECT_THAT(parsed, ElementsAre("->\"7\""));
}

TEST_F(EntryReaderTest, EntryFillsTheCarAndItsCompetitorsRow) {
  OpenDatabase();
  Session(R"({"entry": {"a": {"number": "12", "class": "GTD", "name": "Team Car", "sponsor": "Acme",
      "manufacturer": "Make", "team": "Team", "vehicle": "Chassis", "tires": "Tyre", "transponderCode": "4711",
      "currentDriver": 2,
      "drivers": {"x": {"number": 1, "firstName": "F1", "lastName": "L1", "country": "USA", "license": "Gold",
                        "ORVA_DriverRatingLong": "Platinum", "shortName": "FL1", "ORVA_DriverId": "99"},
                  "y": {"number": 2, "firstName": "F2", "lastName": "L2", "country": "CAN"},
                  "z": {"firstName": "No", "lastName": "Number"}}},
      "b": {"number": "14", "name": "Solo Driver", "drivers": {"x": {"number": 1, "firstName": "Only"}}}}})");
  // Texts such as "4711" and "99" are turned into numbers for TransponderID and DriverID.
  const int32_t idx = Car("12");
  ASSERT_GE(idx, 0);
  const TCompetitorInfo& car = LiveCompetitors[static_cast<size_t>(idx)];
  EXPECT_EQ(car.ClassName, "GTD");
  EXPECT_EQ(car.ClassIndex, FindRaceClass("GTD", false));
  EXPECT_EQ(car.Sponsor, "Acme");
  EXPECT_EQ(car.Make, "Make");
  EXPECT_EQ(car.TeamName, "Team");
  EXPECT_EQ(car.Chassis, "Chassis");
  EXPECT_EQ(car.Tires, "Tyre");
  EXPECT_EQ(car.TransponderID, 4711);
  ASSERT_EQ(car.Drivers.size(), 2u);  // the driver without a number has no slot
  EXPECT_EQ(car.Drivers[0].DisplayName, "F1 L1");
  EXPECT_EQ(car.Drivers[0].Grade, "Platinum");  // the rating replaces the licence
  EXPECT_EQ(car.Drivers[0].ShortName, "FL1");
  EXPECT_EQ(car.Drivers[0].DriverID, 99);
  // Slots follow the driver number: number 2 sits at index 1.
  EXPECT_EQ(car.Drivers[1].DriverNumber, 2);
  // The current driver, though it came before the drivers in the record.
  EXPECT_EQ(car.DriverName, "F2 L2");
  EXPECT_EQ(car.FirstName, "F2");
  EXPECT_EQ(car.Country, "CAN");

  ASSERT_TRUE(CompetitorsTable->Locate("SessionCode;Number", {DbValue("AKS1"), DbValue("12")}));
  // With several drivers, FullName joins their names with a slash and the entry's own name "Team
  // Car" isn't used. ShortName holds the current driver.
  EXPECT_EQ(CompetitorsTable->Get("FullName").AsString(), "F1 L1/F2 L2");
  EXPECT_EQ(CompetitorsTable->Get("ShortName").AsString(), "F2 L2");
  EXPECT_EQ(CompetitorsTable->Get("Class").AsString(), "GTD");
  EXPECT_EQ(CompetitorsTable->Get("Nation").AsString(), "CAN");
  EXPECT_EQ(CompetitorsTable->Get("TransponderID").AsString(), "4711");
  // The entry says nothing about fuel, so the row is compared with the value the car itself holds.
  EXPECT_DOUBLE_EQ(CompetitorsTable->Get("FuelEconomy_G").AsFloat(), car.FuelEconomyGreen);
  ASSERT_TRUE(CompetitorsTable->Locate("SessionCode;Number", {DbValue("AKS1"), DbValue("14")}));
  // Car 14 has one driver, "Only", and here FullName is the entry's name instead. It has no class
  // either, which the row stores as -1.
  EXPECT_EQ(CompetitorsTable->Get("FullName").AsString(), "Solo Driver");
  EXPECT_EQ(CompetitorsTable->Get("ClassNr").AsString(), "-1");
  EXPECT_TRUE(aks.NewEntryList);
  EXPECT_TRUE(parsed.empty());
}

// The second message must update the row found by session code and number. An insert would give
// two rows for car 12.
TEST_F(EntryReaderTest, TheSameEntryTwiceKeepsOneRow) {
  OpenDatabase();
  const char* entry = R"({"entry": {"a": {"number": "12", "name": "A"}}})";
  Session(entry);
  Session(R"({"entry": {"a": {"number": "12", "name": "B"}}})");
  const auto rows = Rows(*CompetitorsTable);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].at("ShortName"), "B");
  EXPECT_EQ(LiveCompetitors.size(), 1u);
}

TEST_F(EntryReaderTest, NewEntryListOnlyForAListThatChanged) {
  const char* first = R"({"entry": {"a": {"number": "12", "name": "A"}}})";
  const char* second = R"({"entry": {"a": {"number": "12", "name": "B"}}})";
  struct Step {
    const char* session;
    bool announced;
  };
  // A list is compared with the one read just before it, not with all those seen so far. That is
  // why the first list is announced again once the second has come between.
  const Step steps[] = {{first, true}, {first, false}, {second, true}, {first, true}, {first, false}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.session);
    aks.NewEntryList = false;  // the health tick clears it
    Session(step.session);
    EXPECT_EQ(aks.NewEntryList, step.announced);
  }
}

TEST_F(EntryReaderTest, OneBadCarIsReportedTheOthersAreReadAndNoListIsAnnounced) {
  // Three cars fail: "a" on a driver number far too large, "b" on a currentDriver given as text,
  // "e" on driver number 0. "c" and "d" are skipped with a note in the memo, and "f" is read to
  // its end.
  Session(R"({"entry": {"a": {"number": "7", "drivers": {"x": {"number": 100000, "firstName": "Big"}}},
                        "b": {"number": "8", "currentDriver": "1"},
                        "c": "plain", "d": {"name": "No number"},
                        "e": {"number": "9", "drivers": {"x": {"number": 0}}},
                        "f": {"number": "10", "name": "Fine", "currentDriver": 3}}})");
  ASSERT_EQ(parsed.size(), 3u);
  EXPECT_EQ(parsed[0].rfind("Error processing Session Entry message:a - {", 0), 0u) << parsed[0];
  EXPECT_EQ(parsed[1].rfind("Error processing Session Entry message:b - {", 0), 0u) << parsed[1];
  EXPECT_EQ(parsed[2].rfind("Error processing Session Entry message:e - {", 0), 0u) << parsed[2];
  // Car 7 was added before its drivers were read, so it stays in the list without any.
  ASSERT_GE(Car("7"), 0);
  EXPECT_TRUE(LiveCompetitors[static_cast<size_t>(Car("7"))].Drivers.empty());  // no list sized from 100000
  ASSERT_GE(Car("10"), 0);
  // When currentDriver matches no driver, the entry's name serves as the driver's name.
  EXPECT_EQ(LiveCompetitors[static_cast<size_t>(Car("10"))].DriverName, "Fine");  // driver 3 is no driver
  EXPECT_EQ(aks.AKSResult.find("** Entry Member Object NOT TJSONObject. >\r\n"), 0u);
  EXPECT_NE(aks.AKSResult.find("\r\n*** Entry number not found >{"), std::string::npos);
  // Car 10 was read in full, but a failure in any car of the list holds the announcement back.
  EXPECT_FALSE(aks.NewEntryList);
}

TEST_F(EntryReaderTest, EntryThatIsNoObject) {
  Session(R"({"entry": [1]})");
  // Once from the entry reader, once from the member loop (an array is no
  // fixed member).
  EXPECT_THAT(parsed, ElementsAre("->\"1\"", "->\"1\""));
  EXPECT_FALSE(aks.NewEntryList);
}

TEST_F(EntryReaderTest, StartingGrid) {
  // Car 5 is known beforehand and car 77 is not, so the grid has to both update a car and add one.
  FindCompetitor("5", -1, true, -1, false);
  Session(R"({"startingGrid": {"name": "grid", "positions": {
      "1": {"time": "1:23.456", "participant": "5", "position": 1, "qpDriver": 2},
      "2": {"participant": "77", "position": 2, "time": "late"},
      "3": {"position": 3}, "4": 5}}})");
  ASSERT_GE(Car("77"), 0);  // added
  const TCompetitorInfo& five = LiveCompetitors[static_cast<size_t>(Car("5"))];
  EXPECT_EQ(five.StartPosition, 1);
  EXPECT_EQ(five.QualifyingDriverID, 2);
  // Times are kept in milliseconds: 1:23.456 is 60000 + 23456 = 83456.
  EXPECT_EQ(five.QualifyingTime, 83456);
  EXPECT_EQ(LiveCompetitors[static_cast<size_t>(Car("77"))].StartPosition, 2);
  // A time that can't be read gives 0 and does not fail the position.
  EXPECT_EQ(LiveCompetitors[static_cast<size_t>(Car("77"))].QualifyingTime, 0);
  // Position "3" names no participant and "4" is no object; neither adds a car.
  EXPECT_EQ(LiveCompetitors.size(), 2u);
  EXPECT_EQ(aks.AKSProcessingChannel, "startingGrid");

  // Inside the grid a wrong type throws out of the session reader, be it positions as a number or
  // a position as text. A startingGrid that is itself no object is passed over.
  EXPECT_THROW(Session(R"({"startingGrid": {"positions": 4}})"), std::exception);
  EXPECT_THROW(Session(R"({"startingGrid": {"positions": {"1": {"participant": "5", "position": "1"}}}})"),
               std::exception);
  EXPECT_NO_THROW(Session(R"({"startingGrid": 4})"));
}
