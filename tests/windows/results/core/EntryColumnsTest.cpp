// Entry, driver, tyre, fuel and track-position columns.

#include "ColumnsFixture.h"
#include "windows/results/core/EntryColumns.h"
#include "common/DataFolder.h"
#include "model/CompetitorRecords.h"

using EntryColumnsTest = ColumnsTest;

namespace {

// Fields not passed here stay zero or empty through the value-initialisation. A fast lap and fast
// time of 0 stand for a listed driver without a best lap, which the DriverFL and DriverFLTime
// cases expect as empty text.
TTeamDriver Driver(const char* name, int32_t fastLap, int32_t fastTime, const char* grade = "") {
  TTeamDriver d{};
  d.DisplayName = name;
  d.FastLap = fastLap;
  d.FastTime = fastTime;
  d.Grade = grade;
  return d;
}

}  // namespace

TEST_F(EntryColumnsTest, EntryTextsAndDriver) {
  // The texts carry blanks and a tab at one end or both, so the expected strings also prove the
  // trimming.
  auto entry = [](TCompetitorInfo& c) {
    c.TeamName = " Team Blue ";
    c.Sponsor = "\tAcme ";
    c.Engine = "V8 ";
    c.Make = " Ford";
    c.LiveDriverID = -1;
    c.Passes = 3;
  };
  // The car's own best, lap 30 in 89.000, differs from both listed drivers. "12" and "90.000" can
  // therefore come from nothing but the list entry whose DisplayName equals DriverName, and an
  // unlisted name gives empty text, not the car's figures.
  auto drivers = [](const char* current) {
    return [=](TCompetitorInfo& c) {
      c.Drivers = {Driver("Anna Berg", 12, 90000, "Gold"), Driver("Carl Dahl", 0, 0)};
      c.DriverName = current;
      c.FastLap = 30;
      c.FastTime = 89000;
    };
  };
  // Drivers stays empty here, which makes the columns fall back to the car's own FastLap and
  // FastTime. In this path a time of 0 prints as "0.000", while a lap of 0 and a time of 3599000
  // print nothing.
  auto own = [](int32_t lap, int64_t time) {
    return [=](TCompetitorInfo& c) {
      c.DriverName = "Anna Berg";
      c.FastLap = lap;
      c.FastTime = time;
    };
  };
  Check({
      {"team", "Team", entry, "Team Blue"},
      {"sponsor", "Sponsor", entry, "Acme"},
      {"engine without a picture", "Engine", entry, "V8"},
      {"make without a picture", "Make", entry, "Ford"},
      {"driver index of a single driver", "DriverID", entry, "-1"},
      {"passes", "Passes", entry, "3"},
      {"licence", "License", drivers("Anna Berg"), "Gold"},
      {"licence of a driver not listed", "License", drivers("Eva Falk"), ""},
      {"the driver's best lap", "DriverFL", drivers("Anna Berg"), "12"},
      {"the driver's best time", "DriverFLTime", drivers("Anna Berg"), "90.000"},
      {"a driver without a best lap", "DriverFL", drivers("Carl Dahl"), ""},
      {"a driver without a best time", "DriverFLTime", drivers("Carl Dahl"), ""},
      {"a driver not listed", "DriverFLTime", drivers("Eva Falk"), ""},
      {"no drivers listed: the car's best lap", "DriverFL", own(5, 91000), "5"},
      {"no drivers listed: the car's best time", "DriverFLTime", own(5, 91000), "91.000"},
      {"no drivers listed, no best lap", "DriverFL", own(0, 0), ""},
      {"no drivers listed, a best time of 0", "DriverFLTime", own(0, 0), "0.000"},
      {"no drivers listed, no time", "DriverFLTime", own(5, 3599000), ""},
  });
}

// The text reads primaries/alternates/wets. A closed stint counts both its ends, so laps 1 to 10
// make 10. An open one counts CurrentLap minus StartLap under the car's present TireType, so 15 -
// 11 = 4. In the wet case the closed 5 laps and the open 12 - 10 = 2 add up to 7. A stint that
// starts after the current lap adds 0, not a negative number.
TEST_F(EntryColumnsTest, LapsOnEachKindOfTyre) {
  auto stints = [](std::vector<TStint> list, const char* tyre, int32_t current) {
    return [=](TCompetitorInfo& c) {
      c.Stints = list;
      c.TireType = tyre;
      c.CurrentLap = current;
    };
  };
  Check({
      {"primaries, then alternates running", "TireLaps", stints({Stint(1, 10, "P"), Stint(11, 0, "")}, "A", 15),
       "10/4/0"},
      {"no stints", "TireLaps", stints({}, "P", 15), "0/0/0"},
      {"wets, then alternates", "TireLaps", stints({Stint(1, 5, "W"), Stint(6, 9, "Alt"), Stint(10, 0, "")}, "W", 12),
       "0/4/7"},
      {"a stint not begun", "TireLaps", stints({Stint(20, 0, "")}, "A", 15), "0/0/0"},
  });
}

TEST_F(EntryColumnsTest, BestLapsByTyreAndOvertakeCount) {
  auto laps = [](bool withCount) {
    return [=](TCompetitorInfo& c) {
      // Lap 0 is the fastest at 80.000 and lap 4 holds 0. Both would win a plain minimum, so the
      // expected texts depend on both being skipped.
      c.LapTimes = Laps({80000, 91000, 92000, 90500, 0});
      c.LapTimes[1].StopInfo = "A";
      // A count on lap 3 takes its 90.500 out of FTwoOT, which then falls back to 91.000 of lap 1.
      // FTwOT prints that same lap with the count in brackets.
      c.LapTimes[3].FTwoOTValue = withCount ? 2 : 0;
    };
  };
  Check({
      // Lap 0 is never looked at.
      {"without alternates", "FTwoA", laps(true), "90.500"},
      {"with a count", "FTwOT", laps(true), "90.500(2)"},
      {"without a count", "FTwoOT", laps(true), "91.000"},
      {"no lap with a count", "FTwOT", laps(false), ""},
      {"no lap with a count: from lap 1 on", "FTwoOT", laps(false), "90.500"},
      {"no laps", "FTwoA", [](TCompetitorInfo&) {}, ""},
  });
}

TEST_F(EntryColumnsTest, FuelFigures) {
  // A 2.5-mile track; the car on lap `laps`, its last stop on lap 10.
  auto fuel = [](int32_t laps, double usedSinceStop, double totalBefore, double totalNow, bool metric) {
    // The captures are copies because the returned setup runs later, inside Check, when the
    // parameters of this helper are gone.
    return [=](TCompetitorInfo& c) {
      LiveSession.Metric = metric;
      LiveSession.LapsToGo = 20;
      c.FuelCapacity = 18.5;
      c.Laps = laps;
      c.LastPitLap = 10;
      // One record more than the lap number, since laps are indexed from 0 and the columns read
      // the record of lap `laps` itself.
      c.LapTimes.resize(size_t(laps) + 1);
      c.LapTimes[size_t(laps)].FuelUsed = usedSinceStop;
      c.LapTimes[size_t(laps)].FuelTotal = totalNow;
      // On lap 0 there is no record before, and the unsigned index would wrap round. LMPG and
      // LFuelUsed take the difference of these two totals: 41 - 40 is one litre for 2.5 miles, or
      // 9.464 miles per gallon.
      if (laps > 0) c.LapTimes[size_t(laps) - 1].FuelTotal = totalBefore;
    };
  };
  Check({
      // 5 gallons left for 20 laps of 2.5 miles.
      {"mileage to finish", "TMPG", fuel(15, 13.5, 0, 0, false), "10.000"},
      {"mileage to finish, metric", "TMPG", fuel(15, 13.5, 0, 0, true), "23.521"},
      {"no laps to go, metric", "TMPG",
       [&](TCompetitorInfo& c) {
         // The base setup has to run first, as it sets LapsToGo to 20 and would overwrite the 0
         // below. The other cases that build on a helper keep the same order.
         fuel(15, 13.5, 0, 0, true)(c);
         LiveSession.LapsToGo = 0;
       },
       ""},
      {"no fuel left", "TMPG", fuel(15, 18.5, 0, 0, false), ""},
      {"last lap's mileage", "LMPG", fuel(15, 0, 40.0, 41.0, false), "9.464"},
      {"last lap's mileage, metric", "LMPG", fuel(15, 0, 40.0, 41.0, true), "24.855"},
      {"last lap without fuel", "LMPG", fuel(15, 0, 40.0, 40.0, false), ""},
      {"no lap yet", "LMPG", fuel(0, 0, 0, 1.0, false), ""},
      {"mileage since the stop", "MPG", fuel(15, 2.5, 0, 0, false), "5.000"},
      {"mileage since the stop, metric", "MPG", fuel(15, 2.5, 0, 0, true), "47.043"},
      {"on the lap of the stop, metric", "MPG", fuel(10, 2.5, 0, 0, true), ""},
      {"no fuel used", "MPG", fuel(15, 0, 0, 0, false), ""},
      {"total fuel", "TotalFuel", fuel(15, 0, 0, 37.854118, false), "10.00"},
      {"total fuel, metric", "TotalFuel", fuel(15, 0, 0, 37.854118, true), "37.85"},
      {"no total fuel", "TotalFuel", fuel(15, 0, 0, 0, false), "0.00"},
      {"fuel used", "FuelUsed", fuel(15, 2.5, 0, 0, false), "2.50"},
      {"fuel used, metric", "FuelUsed", fuel(15, 2.5, 0, 0, true), "9.46"},
      {"no fuel used", "FuelUsed", fuel(15, 0, 0, 0, false), "0.00"},
      {"last lap's fuel", "LFuelUsed", fuel(15, 0, 40.0, 43.7854118, false), "1.00"},
      {"last lap's fuel, metric", "LFuelUsed", fuel(15, 0, 40.0, 43.7854118, true), "3.79"},
      {"last lap's fuel, no lap yet", "LFuelUsed", fuel(0, 0, 0, 0, false), ""},
  });
}

// The speeds come from the 0.1-mile section of type "ST": 2000 ms gives 0.1 * 3600 / 2 = 180, and
// 2400 ms gives 150. LastTrap needs a best trap time as well as the last one, and is empty without
// either.
TEST_F(EntryColumnsTest, TrapSpeeds) {
  auto traps = [](int32_t best, int32_t last) {
    return [=](TCompetitorInfo& c) {
      TwoSections();
      c.BestSectors = SectionLap({30000, best});
      // The empty record fills lap 0, so that Laps = 1 points at the lap with the trap time. With
      // Laps = 5 the index lies past the records and the text is empty.
      c.LapTimes = {TLapTimes{}, SectionLap({31000, last})};
      c.Laps = 1;
    };
  };
  Check({
      {"top speed", "TopSpeed", traps(2000, 2400), "180.000"},
      {"top speed, metric", "TopSpeed",
       [&](TCompetitorInfo& c) {
         traps(2000, 2400)(c);
         LiveSession.Metric = true;
       },
       "289.682"},
      {"no trap time", "TopSpeed", traps(0, 2400), "0.000"},
      {"a trap time of an hour", "TopSpeed", traps(3600000, 2400), "0.000"},
      {"last trap", "LastTrap", traps(2000, 2400), "150.000"},
      {"last trap without a best", "LastTrap", traps(0, 2400), ""},
      {"last trap without a time", "LastTrap", traps(2000, 0), ""},
      {"last trap without the lap", "LastTrap",
       [&](TCompetitorInfo& c) {
         traps(2000, 2400)(c);
         c.Laps = 5;
       },
       ""},
  });
}

TEST_F(EntryColumnsTest, WhereTheCarIsNow) {
  // The name is plain when the last line is the section's StartLine and stands between question
  // marks otherwise. Section 2 is just past the two that TwoSections defines, so -1 and 2 test
  // both ends of the range.
  auto at = [](int32_t section, const char* line) {
    return [=](TCompetitorInfo& c) {
      TwoSections();
      c.Live.CurrentSection = section;
      c.Live.LastLineName = line;
    };
  };
  // The car's ProjectionLap comes first. If its time is 0, DefaultLap supplies the speed and a "~"
  // marks it as the field's; if both are 0 the text is "N/A".
  auto average = [](int32_t own, int32_t field) {
    return [=](TCompetitorInfo& c) {
      TwoSections();
      c.Live.CurrentSection = 1;
      c.ProjectionLap = SectionLap({0, own});
      DefaultLap = SectionLap({0, field});
    };
  };
  Check({
      {"the section's name", "Section", at(0, "SF"), "S1"},
      {"past another line", "Sec", at(0, "S1P"), "?S1?"},
      {"current section", "CurrentSection", at(1, "T1"), "S2"},
      {"no section", "Section", at(-1, "SF"), "N/A"},
      {"beyond the sections", "Section", at(2, "SF"), "N/A"},
      {"last line", "LastLine", at(0, "SF"), "SF"},
      {"last line, other key", "Line", at(0, "T1"), "T1"},
      {"own average speed", "SectionSpeed", average(2000, 2400), "180.000"},
      {"own average speed, metric", "SecSpd",
       [&](TCompetitorInfo& c) {
         average(2000, 2400)(c);
         LiveSession.Metric = true;
       },
       "289.682"},
      {"the field's speed", "SectionSpeed", average(0, 2400), "~150.000"},
      {"no average", "SectionSpeed", average(0, 0), "N/A"},
  });
}

// The text becomes a file name only when it has no slash, backslash or colon and no blank at
// either end; otherwise the path is empty. An inner blank is kept, and ".." is harmless as a name
// because the extension turns it into "...png".
TEST_F(EntryColumnsTest, PictureNamesStayInTheImagesFolder) {
  DataFolder = "/data/korvane/";
  struct Case {
    const char* text;
    const char* path;
  };
  const Case cases[] = {
      {"Ford", "/data/korvane/images/Ford.png"},
      {"Judd V8", "/data/korvane/images/Judd V8.png"},
      {"..", "/data/korvane/images/...png"},
      {"Ford ", ""},  // a trailing blank names another file
      {" Ford", ""},
      {"../../etc/passwd", ""},
      {"..\\x", ""},
      {"a/b", ""},
      {"/abs", ""},
      {"a:b", ""},
      {"", ""},
  };
  // EXPECT lets the loop go on after a mismatch, so the clearing of the shared DataFolder below is
  // still reached.
  for (const Case& c : cases) EXPECT_EQ(EntryPicturePath(c.text), c.path) << c.text;
  DataFolder.clear();
}
