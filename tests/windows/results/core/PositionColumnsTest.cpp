// Position, lap, time and gap columns: the markers the painter reads, the
// fallbacks of missing data and the reference cars.

#include "ColumnsFixture.h"
#include "windows/results/core/ResultText.h"
#include "model/CompetitorRecords.h"

using PositionColumnsTest = ColumnsTest;

namespace {

// A car that moved from `before` to `now` at a crossing 100 s into the
// session, on a lap of 90 s; the session clock at `clock` seconds.
auto Moved(int32_t before, int32_t now, double clock) {
  // ElapsedTime is in milliseconds and the clock in seconds, so the crossing at 100 s plus the 90
  // s lap puts the end of the marker at 190 s.
  return [=](TCompetitorInfo& c) {
    c.PreviousRank = before;
    c.Rank = now;
    c.ElapsedTime = 100000;
    c.LapTime = 90000;
    LiveSession.ElapsedSeconds = clock;
  };
}

}  // namespace

// A star marks a gain and a minus a loss, so "-5" is fifth place after a drop. The marker needs a
// clock past the crossing: 150 is inside the window, while 100 and 191 are outside. PR puts the
// same marker before the previous position. A missing previous position, an unchanged one or a car
// yet to cross gives the bare number.
TEST_F(PositionColumnsTest, PositionMarkerLastsOneLapAfterTheCrossing) {
  Check({
      {"gained, in the lap after", "P", Moved(5, 3, 150), "*3"},
      {"gained, a lap later", "P", Moved(5, 3, 191), "3"},
      {"gained, at the crossing itself", "P", Moved(5, 3, 100), "3"},
      {"lost", "P", Moved(3, 5, 150), "-5"},
      {"no previous position", "P", Moved(0, 5, 150), "5"},
      {"unchanged", "P", Moved(4, 4, 150), "4"},
      {"not crossed yet", "P",
       [](TCompetitorInfo& c) {
         Moved(5, 3, 150)(c);
         // Set after Moved, which stores a crossing at 100 s. The move from 5th to 3rd remains, so
         // the missing star is due to the missing crossing.
         c.ElapsedTime = -1;
       },
       "3"},
      {"previous position column", "PR", Moved(5, 3, 150), "*5"},
      {"best position is the position", "BP",
       [](TCompetitorInfo& c) {
         // BP shows the star when the present position equals the best one; 4th with a best of 2nd
         // gives a plain "2".
         c.Rank = 2;
         c.BestPosition = 2;
       },
       "*2"},
      {"best position above it", "BP",
       [](TCompetitorInfo& c) {
         c.Rank = 4;
         c.BestPosition = 2;
       },
       "2"},
      {"selected", "CK", [](TCompetitorInfo& c) { c.Selected = true; }, "X"},
      {"not selected", "CK", [](TCompetitorInfo&) {}, ""},
  });
}

// The prefix needs both sides: a session under K, C or U and a car flag of K or C. The letter is
// the car's, as the unknown session shows: "U" with "K" gives "K7".
TEST_F(PositionColumnsTest, NumberCarriesCautionFlagOfTheCar) {
  auto flags = [](const char* session, const char* car) {
    return [=](TCompetitorInfo& c) {
      LiveSession.TrackStatus = session;
      c.TrackStatus = car;
    };
  };
  Check({
      {"checkered session, checkered car", "Nr", flags("K", "K"), "K7"},
      {"caution session, caution car", "Nr", flags("C", "C"), "C7"},
      {"unknown session, checkered car", "Nr", flags("U", "K"), "K7"},
      {"green session", "Nr", flags("G", "K"), "7"},
      {"car under yellow", "Nr", flags("K", "Y"), "7"},
      {"car without a flag", "Nr", flags("K", ""), "7"},
      {"session without a flag", "Nr", flags("", "K"), "7"},
  });
}

// The usual form is the initial and the last name, both trimmed. DriverName replaces it when the
// last name lists several drivers, or when FullName is set. The initial is a whole UTF-8
// character: the two bytes C3 85 stay together, since cutting after the first would leave broken
// text.
TEST_F(PositionColumnsTest, NameOfTheDriver) {
  auto names = [](const char* first, const char* last, const char* display) {
    return [=](TCompetitorInfo& c) {
      c.FirstName = first;
      c.LastName = last;
      c.DriverName = display;
    };
  };
  Check({
      {"initial and last name", "Name", names("Anna", "Berg", ""), "A Berg"},
      {"display name not asked for", "Name", names("Anna", "Berg", "Anna Berg (SWE)"), "A Berg"},
      {"several drivers", "Name", names("Anna", "Berg / Cole", "Berg/Cole"), "Berg/Cole"},
      {"last name only", "Name", names("", " Berg ", ""), "Berg"},
      {"first name only", "Name", names(" Anna", "", ""), "Anna"},
      {"first letter beyond ASCII", "Name", names("\xC3\x85sa", "Berg", ""), "\xC3\x85 Berg"},
  });
  // Clears what the last case of the table left in the model. It does not touch the options, which
  // are still at their defaults because none of the cases above changes them.
  ResetModel();
  TCompetitorInfo car = Car();
  names("Anna", "Berg", "Anna Berg (SWE)")(car);
  options.FullName = true;
  EXPECT_EQ(Text("Name", car), "Anna Berg (SWE)");
}

// The value 3599000 means no time in the best-lap, optimal and difference columns. The last-lap
// column has no such upper bound and prints 3600000 as "3600.000". Differences are the last lap
// minus the reference: 91250 - 90000 gives "1.250", and 88000 - 89000 gives "-1.000".
TEST_F(PositionColumnsTest, LapAndBestTimes) {
  auto times = [](int64_t fast, int64_t last) {
    return [=](TCompetitorInfo& c) {
      c.FastTime = fast;
      c.LapTime = last;
    };
  };
  Check({
      {"best lap", "FastTime", times(90123, 0), "90.123"},
      // A car without a best lap holds 0: no time, not "0.000".
      {"no best lap yet", "FastTime", times(0, 0), ""},
      {"no time", "FastTime", times(3599000, 0), ""},
      {"last lap", "LapTime", times(0, 91000), "91.000"},
      {"last lap under its other key", "LastTime", times(0, 91000), "91.000"},
      {"last lap without a bound", "LapTime", times(0, 3600000), "3600.000"},
      {"off the best", "\xC2\xB1 FLT", times(90000, 91250), "1.250"},
      {"no lap yet", "\xC2\xB1 FLT", times(90000, 0), ""},
      {"best is no time", "\xC2\xB1 FLT", times(3599000, 91000), ""},
      {"optimal lap", "Optimal", [](TCompetitorInfo& c) { c.BestSectors.LapTime = 88500; }, "88.500"},
      {"optimal of no time", "Optimal", [](TCompetitorInfo& c) { c.BestSectors.LapTime = 3599000; }, ""},
      {"previous best", "PTime", [](TCompetitorInfo& c) { c.PrevBestTime = 89000; }, "89.000"},
      {"against previous best", "\xC2\xB1 PT",
       [](TCompetitorInfo& c) {
         c.PrevBestTime = 89000;
         c.LapTime = 88000;
       },
       "-1.000"},
      {"overall best", "BestTime", [](TCompetitorInfo& c) { c.OverallBestTime = 89500; }, "89.500"},
      {"fast lap number", "FL", [](TCompetitorInfo& c) { c.FastLap = 12; }, "12"},
      {"laps", "Laps", [](TCompetitorInfo& c) { c.Laps = 150; }, "150"},
  });
}

// TOD adds the start time, the elapsed time and the adjustment: 8:00:00 + 1:02:03.400 + 1 s =
// 9:02:04.400. An ElapsedTime of -1 must be caught before the sum, or it would show as a time just
// short of the start.
TEST_F(PositionColumnsTest, TimesOfDayAlwaysInMinutesForm) {
  auto at = [](int64_t elapsed) {
    return [=](TCompetitorInfo& c) {
      c.ElapsedTime = elapsed;
      LiveSession.StartTime = 8 * 3600000;
      LiveSession.TODAdjust = 1000;
    };
  };
  Check({
      {"elapsed", "ElapsedTime", at(3723400), "1:02:03.400"},
      {"elapsed before the first crossing", "ElapsedTime", at(-1), ""},
      {"time of day", "TOD", at(3723400), "9:02:04.400"},
      {"time of day before the first crossing", "TOD", at(-1), ""},
  });
}

// Ranks from 1 to 65534 are shown; 0 and 65535 count as no rank, and the cases sit on both edges
// of that range.
TEST_F(PositionColumnsTest, RankColumnsAndClass) {
  auto overall = [](int32_t rank) { return [=](TCompetitorInfo& c) { c.OverallRank = rank; }; };
  Check({
      {"overall rank", "OR", overall(12), "12"},
      {"highest overall rank", "OR", overall(65534), "65534"},
      {"overall rank 0", "OR", overall(0), ""},
      {"overall rank of 65,535", "OR", overall(65535), ""},
      {"class position", "PIC", [](TCompetitorInfo& c) { c.ClassRank = 2; }, "2"},
      {"class name", "CLASS", [](TCompetitorInfo& c) { c.ClassName = "GT2"; }, "GT2"},
      {"class from the class list", "CLASS",
       [](TCompetitorInfo& c) {
         // ClassList is indexed from 0, so two entries are needed for index 1 to be valid. The
         // list is consulted here because ClassName is empty; an index outside it gives empty
         // text.
         ClassList.resize(2);
         ClassList[1].Name = "LMP1";
         c.ClassIndex = 1;
       },
       "LMP1"},
      {"class index outside the list", "CLASS", [](TCompetitorInfo& c) { c.ClassIndex = 5; }, ""},
  });
}

// Each column has its own rule for showing the status. Diff does so in a race whose status text is
// "In Progress", CLSDiff in a race even after it has finished, and Gap and CLSGap in practice and
// qualifying too. "In Pit", "Classified" and "Finished" still give the gap in the cases here.
TEST_F(PositionColumnsTest, GapsShowTheStatusOfACarNotRunning) {
  // The four gap fields hold four different texts, so each expected string also tells which field
  // was read.
  auto gap = [](const char* runType, const char* statusText, const char* status) {
    return [=](TCompetitorInfo& c) {
      LiveSession.RunType = runType;
      LiveSession.StatusText = statusText;
      c.Status = status;
      c.GapToLeader = "1 L";
      c.ClassGapToLeader = "2.500";
      c.GapToAhead = "0.800";
      c.ClassGapToAhead = "3.100";
    };
  };
  Check({
      {"retired in a race in progress", "Diff", gap("R", "In Progress", "Retired"), "Retired"},
      {"retired after the race", "Diff", gap("R", "Finished", "Retired"), "1 L"},
      {"retired in practice", "Diff", gap("P", "In Progress", "Retired"), "1 L"},
      {"in the pit", "Diff", gap("R", "In Progress", "In Pit"), "1 L"},
      {"classified", "Diff", gap("R", "In Progress", "Classified"), "1 L"},
      {"class gap, retired after the race", "CLSDiff", gap("R", "Finished", "Retired"), "Retired"},
      {"class gap in practice", "CLSDiff", gap("P", "", "Retired"), "2.500"},
      {"gap ahead in practice", "Gap", gap("P", "", "Retired"), "Retired"},
      {"gap ahead", "Gap", gap("R", "In Progress", "Finished"), "0.800"},
      {"class gap ahead", "CLSGap", gap("Q", "", "Grid"), "Grid"},
      {"class gap ahead of a running car", "CLSGap", gap("Q", "", "Active"), "3.100"},
  });
}

// Diff SPD works from the lap times: 2.5 miles in 90 s is 100 and in 91 s is 98.901, a difference
// of 1.099. Gap SPD subtracts the stored BestSpeed values, 100.0 - 98.5 = 1.5. Both are empty in a
// race, and metric multiplies the result by 1.609344.
TEST_F(PositionColumnsTest, SpeedDifferences) {
  // P1 with a best lap of 90 s, the car 91 s: 2.5 mi at those times.
  auto behindP1 = [](const char* runType) {
    return [=](TCompetitorInfo& c) {
      LiveSession.RunType = runType;
      TCompetitorInfo p1 = Car("1");
      p1.FastTime = 90000;
      p1.BestSpeed = 100.0;
      // The braces evaluate from left to right, so P1 is added first and gets index 0, and car 2
      // gets index 1, which the next line relies on.
      PositionOrder = Order({AddCar(p1), AddCar(Car("2"))});
      // The listed car 2 is a separate record from `c`. Its 99.0 differs from the 98.5 of `c`, so
      // a Gap SPD that read the listed record would give 1.000 and not 1.500.
      LiveCompetitors[1].BestSpeed = 99.0;
      c.FastTime = 91000;
      c.BestSpeed = 98.5;
      c.Rank = 2;
    };
  };
  Check({
      {"to P1 in practice", "Diff SPD", behindP1("P"), "1.099"},
      {"to P1 in a race", "Diff SPD", behindP1("R"), ""},
      {"to P1 without a best lap", "Diff SPD",
       [&](TCompetitorInfo& c) {
         behindP1("P")(c);
         c.FastTime = 0;
       },
       ""},
      {"without P1", "Diff SPD",
       [&](TCompetitorInfo& c) {
         behindP1("P")(c);
         PositionOrder.assign(1, TScoreboard{});
       },
       ""},
      {"to P1 metric", "Diff SPD",
       [&](TCompetitorInfo& c) {
         behindP1("Q")(c);
         LiveSession.Metric = true;
       },
       "1.769"},
      // The car ahead (slot 1 for a car in 2nd place).
      {"to the car ahead", "Gap SPD", behindP1("P"), "1.500"},
      {"to the car ahead, metric", "Gap SPD",
       [&](TCompetitorInfo& c) {
         behindP1("P")(c);
         LiveSession.Metric = true;
       },
       "2.414"},
      {"to the car ahead in a race", "Gap SPD", behindP1("R"), ""},
      {"leader has no one ahead", "Gap SPD",
       [&](TCompetitorInfo& c) {
         behindP1("P")(c);
         c.Rank = 1;
       },
       ""},
      // Oval qualifying compares the rolling-average runs.
      {"oval qualifying to the best-lap leader", "Diff SPD",
       [](TCompetitorInfo& c) {
         LiveSession.RunType = "Q";
         TrackData.OvalTrack = true;
         TCompetitorInfo leader = Car("1");
         // The average lap is the total over the laps: 360000 / 4 = 90 s against 364000 / 4 = 91
         // s, which leads to the same 1.099 as in practice. The leader comes from BestLapOrder,
         // and PositionOrder is left without cars.
         leader.QRollingLaps = 4;
         leader.QRollingTotal = 360000;
         BestLapOrder = Order({AddCar(leader)});
         c.QRollingLaps = 4;
         c.QRollingTotal = 364000;
       },
       "1.099"},
      {"oval qualifying without a run", "Diff SPD",
       [](TCompetitorInfo&) {
         LiveSession.RunType = "Q";
         TrackData.OvalTrack = true;
         TCompetitorInfo leader = Car("1");
         leader.QRollingLaps = 4;
         leader.QRollingTotal = 360000;
         BestLapOrder = Order({AddCar(leader)});
       },
       ""},
  });
}

TEST_F(PositionColumnsTest, LapsDownAndPace) {
  // P1's lap of 90.000, the car's 91.500, its Pace and its LastSpeed all differ, so each expected
  // text of the Pace column points to one source.
  auto race = [](TCompetitorInfo& c) {
    LiveSession.RunType = "R";
    TCompetitorInfo p1 = Car("1");
    p1.LapTime = 90000;
    p1.Rank = 1;
    PositionOrder = Order({AddCar(p1)});
    c.GapToLeaderLaps = 2;
    c.ClassGapToLeaderLaps = 1;
    c.Rank = 5;
    c.LapTime = 91500;
    c.Pace = 2.25;
    c.LastSpeed = 120;
  };
  Check({
      {"laps down", "LapsDown", race, "2"},
      {"laps down, other key", "LD", race, "2"},
      {"laps down in class", "LD",
       [&](TCompetitorInfo& c) {
         race(c);
         // Switches LD from GapToLeaderLaps, 2, to ClassGapToLeaderLaps, 1.
         ExcludeOtherClasses = 1;
       },
       "1"},
      {"laps down in practice", "LD",
       [&](TCompetitorInfo& c) {
         race(c);
         LiveSession.RunType = "P";
       },
       "---"},
      {"laps down without P1", "LD",
       [&](TCompetitorInfo& c) {
         race(c);
         // Index 9 lies past the one car in the list, so P1 counts as missing and LD gives dashes,
         // as it does outside a race.
         PositionOrder[1].CompetitorIndex = 9;
       },
       "---"},
      {"pace to P1", "Pace", race, "1.500"},
      {"pace of P1 itself", "Pace",
       [&](TCompetitorInfo& c) {
         race(c);
         // P1 has nobody to be compared with, so the column shows its own last lap, or its
         // LastSpeed when speeds are asked for. Any other car shows the difference to P1, 91.500 -
         // 90.000, or its Pace field as a speed.
         c.Rank = 1;
       },
       "91.500"},
      {"pace as speed", "Pace",
       [&](TCompetitorInfo& c) {
         race(c);
         options.ShowAsSpeed = true;
       },
       "2.250"},
      {"pace of P1 as speed", "Pace",
       [&](TCompetitorInfo& c) {
         race(c);
         options.ShowAsSpeed = true;
         c.Rank = 1;
       },
       "120.000"},
      {"pace without P1", "Pace", [](TCompetitorInfo&) {}, "-.---"},
  });
}

// One star means that less than the threshold is left, two that the car is overdue. Without
// LTRThreshold the threshold is a tenth of the lap, here 9000, so 8000 gets the star and 9400 does
// not. Seconds are cut, not rounded: 9400 gives "9". A car in the pit gets a "P" after the time,
// and a retired one gets no text.
TEST_F(PositionColumnsTest, LapTimeRemaining) {
  // 100 s into the session; a car that crossed at E on an average lap of
  // 90 s has E + 90 000 - 100 000 units left.
  auto left = [](int64_t remaining, const char* status = "Active") {
    return [=](TCompetitorInfo& c) {
      LiveSession.ElapsedSeconds = 100;
      c.Status = status;
      c.RollingAverage = 90000;
      // Solves the formula above for the crossing time: for 8000 left the car crossed at 18000,
      // and 18000 + 90000 - 100000 = 8000.
      c.ElapsedTime = remaining + 10000;
    };
  };
  Check({
      {"under a tenth of a lap", "LTR", left(8000), "*8"},
      {"over a tenth of a lap", "LTR", left(9400), "9"},
      {"overdue", "LTR", left(-2000), "**-2"},
      {"in the pit", "LTR", left(30000, "In Pit"), "30P"},
      {"retired", "LTR", left(30000, "Retired"), ""},
      {"threshold in time units", "LTR",
       [&](TCompetitorInfo& c) {
         left(9400)(c);
         // A threshold above 0 replaces the tenth of a lap: 9400 is under 10000 and gets the star
         // it lacked before.
         options.LTRThreshold = 10000;
       },
       "*9"},
      {"threshold in time units, well clear", "LTR",
       [&](TCompetitorInfo& c) {
         left(12000)(c);
         options.LTRThreshold = 10000;
       },
       "12"},
      // Best lap mode without a best lap: the track's default lap.
      {"best-lap mode falls back to the default lap", "LTR",
       [&](TCompetitorInfo& c) {
         left(0)(c);
         // Replaces the crossing time that left(0) set, so what remains depends on the lap chosen:
         // 40000 + 80000 - 100000 = 20 s. The rolling average of 90000 would give 30, so the text
         // shows that this mode does not use it.
         c.ElapsedTime = 40000;
         options.LTRMode = 1;
         DefaultLap.LapTime = 80000;
       },
       "20"},
      {"best-lap mode without any lap", "LTR",
       [&](TCompetitorInfo& c) {
         left(0)(c);
         // With neither a best lap nor a default lap the text is empty, although the car has a
         // RollingAverage; this mode does not fall back to it.
         options.LTRMode = 1;
       },
       ""},
      {"yellow tries the yellow lap first", "LTR",
       [&](TCompetitorInfo& c) {
         left(0)(c);
         c.ElapsedTime = 40000;
         LiveSession.TrackStatus = "Y";
         // Under yellow this lap goes before both DefaultLap and the rolling average: 40000 +
         // 120000 - 100000 = 60 s, shown as "1:00".
         YellowLap.LapTime = 120000;
         DefaultLap.LapTime = 80000;
       },
       "1:00"},
      {"yellow with the car's caution lap", "LTR",
       [&](TCompetitorInfo& c) {
         left(0)(c);
         c.ElapsedTime = 40000;
         LiveSession.TrackStatus = "Y";
         // The car's own ReferenceLap comes before YellowLap under yellow: 40000 + 100000 - 100000
         // = 40 s, where YellowLap would give a minute.
         c.ReferenceLap.LapTime = 100000;
         YellowLap.LapTime = 120000;
       },
       "40"},
      {"P1's best lap", "LTR",
       [&](TCompetitorInfo& c) {
         left(0)(c);
         c.ElapsedTime = 40000;
         TCompetitorInfo p1 = Car("1");
         p1.FastTime = 85000;
         PositionOrder = Order({AddCar(p1)});
         // Mode 4 reads the best lap of the car in slot 1 of PositionOrder: 40000 + 85000 - 100000
         // = 25 s.
         options.LTRMode = 4;
       },
       "25"},
      {"P1's last lap without P1", "LTR",
       [&](TCompetitorInfo& c) {
         left(0)(c);
         c.ElapsedTime = 40000;
         // Mode 5 wants P1's last lap. PositionOrder holds just its filler slot here, so the
         // default lap steps in and gives 20 s.
         options.LTRMode = 5;
         DefaultLap.LapTime = 80000;
       },
       "20"},
  });
}

TEST_F(PositionColumnsTest, TeamCarColumnsEmptyWithoutTeamCar) {
  for (const char* title : {"Gap2Us", "TrackGap2Us", "BehindUs", "AheadUs"}) {
    TCompetitorInfo car = Car();
    AddCar(car);
    // An index of -1 means that no team car is chosen. The model still holds a car, so the empty
    // texts are due to the index and not to an empty list.
    TeamCarIndex = -1;
    EXPECT_EQ(Text(title, car), "") << title;
  }
}

// Both 0 and 3599000 count as no lap. As a speed, 2.5 miles in 90 s is 2.5 * 3600 / 90 = 100.
TEST_F(PositionColumnsTest, BestRollingLap) {
  auto rolling = [](int64_t t) { return [=](TCompetitorInfo& c) { c.BestRollingLap.LapTime = t; }; };
  Check({
      {"time", "BRollLap", rolling(90000), "90.000"},
      {"none", "BRollLap", rolling(0), ""},
      {"no time", "BRollLap", rolling(3599000), ""},
      {"as speed", "BRollLap",
       [&](TCompetitorInfo& c) {
         rolling(90000)(c);
         options.ShowAsSpeed = true;
       },
       "100.000"},
      {"status", "Status", [](TCompetitorInfo& c) { c.Status = "In Pit"; }, "In Pit"},
  });
}
