/*
 * Checks ImportEntryList, which fills a car's team and driver data from a list file named after
 * its class. It prefers the ini form and otherwise reads a text file whose fields are split by
 * bars, commas or tabs. The car's shown number picks the section or line, and values the file
 * lacks leave the car as it was. Files looked up once are remembered, so a file that appears later
 * is seen only after ForgetEntryListFiles.
 */
#include <gtest/gtest.h>

#include "StandingsFixture.h"
#include "model/Classes.h"
#include "model/CompetitorRecords.h"
#include "model/EntryList.h"

namespace {

using EntryListTest = StandingsTest;

// ClassIndex is -1 so that ClassName alone selects the file; a test that wants the class list to
// decide sets the index itself.
TCompetitorInfo Car(const std::string& number, const std::string& className) {
  TCompetitorInfo c{};
  c.Number = number;
  c.CarNumber = number;
  c.ClassIndex = -1;
  c.ClassName = className;
  return c;
}

TEST_F(EntryListTest, IniFormReadsTheSectionOfTheShownNumber) {
  WriteFile("GT.ini",
            "[07]\nTeam=Blue Team\nMake=Orva\nNumDrivers=2\nDriver0_DisplayName=A. One\nDriver0_Grade=Gold\n"
            "Driver1_DisplayName=B. Two\nDriver1_Nationality=NL\n"
            "[7]\nTeam=Wrong Team\n");
  TCompetitorInfo c = Car("7", "GT");
  c.CarNumber = "07";  // feed key "7", shown as "07"
  // The section has no Sponsor key, so this value must survive the import.
  c.Sponsor = "kept";
  ImportEntryList(c);
  EXPECT_EQ(c.TeamName, "Blue Team");
  EXPECT_EQ(c.Make, "Orva");
  EXPECT_EQ(c.Sponsor, "kept");
  ASSERT_EQ(c.Drivers.size(), 2u);
  EXPECT_EQ(c.Drivers[0].DisplayName, "A. One");
  EXPECT_EQ(c.Drivers[0].Grade, "Gold");
  EXPECT_EQ(c.Drivers[1].DisplayName, "B. Two");
  EXPECT_EQ(c.Drivers[1].Nationality, "NL");
}

TEST_F(EntryListTest, IniDriverCountOutsideReasonLeavesTheDrivers) {
  // A negative, a huge and a non-numeric count must not resize the list. The two drivers already
  // there are still filled from their keys, which is why Driver0 becomes "New".
  for (const char* count : {"-1", "100000000", "x"}) {
    WriteFile("GT.ini", std::string("[5]\nNumDrivers=") + count + "\nDriver0_DisplayName=New\n");
    TCompetitorInfo c = Car("5", "GT");
    c.Drivers.resize(2);
    ImportEntryList(c);
    ASSERT_EQ(c.Drivers.size(), 2u) << count;
    EXPECT_EQ(c.Drivers[0].DisplayName, "New") << count;
  }
}

TEST_F(EntryListTest, IniFormWithoutTheCarChangesNothing) {
  WriteFile("GT.ini", "[8]\nTeam=Other\n");
  // The text list does contain car 9, so an empty team shows that it is not used as a second
  // choice.
  WriteFile("GT.txt", "Num|a|b|Team\n9|x|y|Text Team\n");
  TCompetitorInfo c = Car("9", "GT");
  ImportEntryList(c);
  EXPECT_EQ(c.TeamName, "") << "the ini form, when present, is the only one read";
}

TEST_F(EntryListTest, BarForm) {
  const std::string header = "No|Entrant|Class|Team|Make|Sponsor|Drivers|Name|Town|Nat|Grade\n";
  struct Case {
    const char* name;
    std::string line;
    const char* make;
    size_t drivers;
  };
  // The car starts as "Orva GT3". A listed "Orva" is already part of that and an empty make adds
  // nothing, so both keep the longer text, while "Vestra" replaces it.
  const Case cases[] = {
      {"two drivers, second with its name only",
       "44|x|GT|  Red Racing |Vestra|Acme|2|\"A. One\"| Town | DE | Gold |B. Two|||", "Vestra", 2},
      {"make already contained is kept", "44|x|GT|Red Racing|Orva|Acme|1|A. One|||", "Orva GT3", 1},
      {"driver count of 10 leaves the drivers", "44|x|GT|Red Racing|Orva|Acme|10|A. One|||", "Orva GT3", 3},
      {"driver count not a number", "44|x|GT|Red Racing||Acme|x|A. One|||", "Orva GT3", 3},
  };
  for (const auto& c : cases) {
    // The line for car 4 comes first as a decoy: its number is the start of "44", so only a
    // comparison of the whole field reaches the right line.
    WriteFile("GT.txt", header + "4|x|GT|Wrong|W|W|1|W|||\n" + c.line + "\n");
    TCompetitorInfo car = Car("44", "GT");
    car.Make = "Orva GT3";
    // Starting with three drivers tells the outcomes apart: 1 or 2 means the file's count was
    // applied, 3 means it was rejected.
    car.Drivers.resize(3);
    car.Drivers[1].Hometown = "Old Town";
    ImportEntryList(car);
    EXPECT_EQ(car.TeamName, "Red Racing") << c.name;
    EXPECT_EQ(car.Sponsor, "Acme") << c.name;
    EXPECT_EQ(car.Make, c.make) << c.name;
    ASSERT_EQ(car.Drivers.size(), c.drivers) << c.name;
  }
  // The first line is read again for a car with one driver, so the list has to grow to two. It
  // also shows the quotes around the name and the blanks around the town being removed, and the
  // old town overwritten.
  WriteFile("GT.txt", header + cases[0].line + "\n");
  TCompetitorInfo car = Car("44", "GT");
  car.Drivers.resize(1);
  car.Drivers[0].Hometown = "Old Town";
  ImportEntryList(car);
  ASSERT_EQ(car.Drivers.size(), 2u);
  EXPECT_EQ(car.Drivers[0].DisplayName, "A. One");
  EXPECT_EQ(car.Drivers[0].Hometown, "Town");
  EXPECT_EQ(car.Drivers[0].Nationality, "DE");
  EXPECT_EQ(car.Drivers[0].Grade, "Gold");
  EXPECT_EQ(car.Drivers[1].DisplayName, "B. Two");
  EXPECT_EQ(car.Drivers[1].Hometown, "");
}

TEST_F(EntryListTest, QuotedForms) {
  // The number is the first field and seven unused ones follow, so the make is the ninth. After it
  // come country, team, sponsor, home town, chassis, engine and tires.
  const char* fields =
      "\"x\",\"x\",\"x\",\"x\",\"x\",\"x\",\"x\",\" Orva \",\"USA\",\"Team "
      "Q\",\"Spon\",\"Austin\",\"C1\",\"E1\",\"T1\"";
  struct Case {
    const char* name;
    std::string text;
    bool read;
  };
  // "120" begins with "12", so the second case passes only if the quoted number is compared as a
  // whole.
  const Case cases[] = {
      {"comma", std::string("Number,a,b\n\"12\",") + fields + "\n", true},
      {"line of another car", std::string("Number,a\n\"120\",") + fields + "\n", false},
  };
  for (const auto& c : cases) {
    WriteFile("GT.txt", c.text);
    TCompetitorInfo car = Car("12", "GT");
    car.TeamName = "before";
    ImportEntryList(car);
    if (c.read) {
      EXPECT_EQ(car.Make, "Orva") << c.name;
      EXPECT_EQ(car.Country, "USA");
      EXPECT_EQ(car.TeamName, "Team Q");
      EXPECT_EQ(car.Sponsor, "Spon");
      EXPECT_EQ(car.HomeTown, "Austin");
      EXPECT_EQ(car.Chassis, "C1");
      EXPECT_EQ(car.Engine, "E1");
      EXPECT_EQ(car.Tires, "T1");
    } else {
      EXPECT_EQ(car.TeamName, "before") << c.name;
    }
  }
  // Tab-separated fields are cut at tabs.
  std::string tabbed = "\"12\"";
  // The columns have the same order as in the comma form, but the line ends after the team; the
  // fields that would follow are simply absent.
  for (const char* f : {"x", "x", "x", "x", "x", "x", "x", "Make T", "CH", "Tab Team"})
    tabbed += std::string("\t\"") + f + "\"";
  WriteFile("GT.txt", "Number\tTeam\n" + tabbed + "\n");
  TCompetitorInfo car = Car("12", "GT");
  ImportEntryList(car);
  EXPECT_EQ(car.Make, "Make T");
  EXPECT_EQ(car.TeamName, "Tab Team");
}

TEST_F(EntryListTest, AFileWrittenAfterALookUpIsReadOnceTheLookUpsAreForgotten) {
  TCompetitorInfo before = Car("5", "LMP");
  ImportEntryList(before);  // no file yet: remembered as missing
  WriteFile("LMP.txt", "Num|a|b|Team\n5|x|y|Late Team\n");
  TCompetitorInfo remembered = Car("5", "LMP");
  // LMP.txt exists by now, but the earlier miss is still remembered, so the team stays empty until
  // the lookups are forgotten.
  ImportEntryList(remembered);
  EXPECT_EQ(remembered.TeamName, "");
  ForgetEntryListFiles();
  TCompetitorInfo after = Car("5", "LMP");
  ImportEntryList(after);
  EXPECT_EQ(after.TeamName, "Late Team");
}

TEST_F(EntryListTest, ClassNameChoosesTheFile) {
  WriteFile("LMP2.txt", "No|a|b|Team\n5|x|y|Slash Team\n");
  WriteFile("GT_Pro.txt", "No|a|b|Team\n5|x|y|Clean Team\n");
  struct Case {
    const char* className;
    int32_t classIndex;
    const char* team;
  };
  // A class name is cut at the slash and trimmed, so " LMP2 / Pro-Am" reads LMP2.txt. The colon in
  // "GT:Pro" becomes an underscore, which leads to GT_Pro.txt.
  const Case cases[] = {
      {" LMP2 / Pro-Am", -1, "Slash Team"},  // part before the slash, trimmed
      {"GT:Pro", -1, "Clean Team"},          // made a plain file name
      {"", 0, "Slash Team"},                 // class name from the class list
      {"", -1, ""},                          // no class: untouched
  };
  // This makes LMP2 class 0, the index that the case with an empty class name depends on.
  FindRaceClass("LMP2", true);
  for (const auto& c : cases) {
    TCompetitorInfo car = Car("5", c.className);
    car.ClassIndex = c.classIndex;
    ImportEntryList(car);
    EXPECT_EQ(car.TeamName, c.team) << c.className;
  }
}

}  // namespace
