// Qualifying run, projection, position, tow and further lap-time columns.

#include "ColumnsFixture.h"
#include "windows/results/core/ResultText.h"
#include "model/CompetitorRecords.h"

using QualifyingColumnsTest = ColumnsTest;

namespace {

// A session of 4-lap runs; the car's run complete with a warm-up lap of
// 95 s and run laps of 40.0 to 40.3 s.
void CompleteRun(TCompetitorInfo& c) {
  LiveSession.QRollingLaps = 4;
  // Index 0 holds the warm-up lap, so run lap n sits at index n and a four-lap run needs five
  // entries.
  c.QRollingLapList = ColumnsTest::Laps({95000, 40000, 40100, 40200, 40300});
  c.QRollingLaps = 4;
  // The total covers the run laps only: 40000 + 40100 + 40200 + 40300 = 160600, without the 95000
  // of the warm-up.
  c.QRollingTotal = 160600;
}

// A run not complete yet: the car's own laps stand in.
void OwnLaps(TCompetitorInfo& c) {
  LiveSession.QRollingLaps = 4;
  // The index is the lap number here too: QL1 reads 91000 at index 1, while QL3 asks for index 3,
  // past the three entries, and gets N/A.
  c.LapTimes = ColumnsTest::Laps({0, 91000, 92000});
}

}  // namespace

TEST_F(QualifyingColumnsTest, RunLaps) {
  // Each row gives a case name, a column title, a setup and the expected text. Setups also change
  // the session and the options, and later rows expect the defaults again: "own lap 1" wants a
  // time although an earlier row turned speeds on.
  Check({
      {"warm-up lap of a complete run", "QWU", CompleteRun, "95.000"},
      {"first run lap", "QL1", CompleteRun, "40.000"},
      {"last run lap", "QL4", CompleteRun, "40.300"},
      {"run lap as speed", "QL1",
       [&](TCompetitorInfo& c) {
         CompleteRun(c);
         // The speed is 9000 divided by the lap's seconds on the fixture's track: 9000 / 40 = 225.
         // The other speed rows of this file follow the same ratio.
         options.ShowAsSpeed = true;
       },
       "225.000"},
      {"run lap of no time", "QL2",
       [](TCompetitorInfo& c) {
         CompleteRun(c);
         // A zero inside the run's list gives a dash, whereas a zero among the car's own laps
         // gives N/A.
         c.QRollingLapList[2].LapTime = 0;
       },
       "-"},
      // A run of two laps holds no third or fourth lap.
      {"beyond a complete two-lap run", "QL3",
       [](TCompetitorInfo& c) {
         LiveSession.QRollingLaps = 2;
         // The warm-up and two run laps fill indexes 0 to 2, so QL3 would read past the end of the
         // list.
         c.QRollingLapList = Laps({95000, 40000, 40100});
       },
       "-"},
      {"beyond a two-lap run held longer", "QL4",
       [](TCompetitorInfo& c) {
         CompleteRun(c);
         // The list still has an entry for lap 4, so its length alone would let 40.300 through;
         // the session's lap count has to rule it out.
         LiveSession.QRollingLaps = 2;
       },
       "-"},
      {"own lap 0 without a time", "QWU", OwnLaps, "N/A"},
      {"own lap 1", "QL1", OwnLaps, "91.000"},
      {"own lap not run yet", "QL3", OwnLaps, "N/A"},
  });
}

TEST_F(QualifyingColumnsTest, RunTotals) {
  // Sets only the counts and the total, no lap list. The session's run stays at 4 laps, so a count
  // of 4 makes the run complete and a count of 2 leaves it open. QLTime divides the total by the
  // car's count, 161000 / 4 = 40250, and a count or total of 0 gives N/A.
  auto run = [](int32_t laps, int32_t total) {
    return [=](TCompetitorInfo& c) {
      LiveSession.QRollingLaps = 4;
      c.QRollingLaps = laps;
      c.QRollingTotal = total;
    };
  };
  auto asSpeed = [&](auto setup) {
    // The returned setup runs after this helper has ended, so it must hold its own copy of the
    // wrapped setup; a reference to the parameter would dangle. The fixture pointer is captured
    // for the options.
    return [=, this](TCompetitorInfo& c) {
      setup(c);
      options.ShowAsSpeed = true;
    };
  };
  auto inMinutes = [](auto setup) {
    return [=](TCompetitorInfo& c) {
      setup(c);
      // Only times of a minute or more look different in minutes form: 161 s turns into 2:41.000,
      // but a run lap of 40.250 reads the same either way.
      ShowMinutes = 1;
    };
  };
  Check({
      {"lap time of the run", "QLTime", run(4, 161000), "40.250"},
      {"lap time of the run in minutes form", "QLTime", inMinutes(run(4, 161000)), "40.250"},
      {"lap time keeps the fraction", "QLTime", run(4, 161004), "40.251"},
      {"lap time without a total", "QLTime", run(4, 0), "N/A"},
      {"lap time without laps", "QLTime", run(0, 161000), "N/A"},
      {"total", "QTotal", run(4, 161000), "161.000"},
      {"total in minutes form", "QTotal", inMinutes(run(4, 161000)), "2:41.000"},
      {"total as speed", "QTotal", asSpeed(run(4, 161000)), "223.602"},
      {"no total as speed", "QTotal", asSpeed(run(4, 0)), "0.000"},
      {"speed", "QSpeed", run(4, 161000), "223.602"},
      {"speed without a total", "QSpeed", run(4, 0), "N/A"},
      {"laps", "QLaps", run(3, 0), "3"},
      {"state text", "QStatus", [](TCompetitorInfo& c) { c.QRollingText = "Calc."; }, "Calc."},
      {"rank", "QRank", [](TCompetitorInfo& c) { c.QualifyingPosition = 4; }, "4"},
      {"attempt", "QAttempt", [](TCompetitorInfo&) {}, "0"},
      {"day", "QDay", [](TCompetitorInfo& c) { c.QDay = 2; }, "2"},
      // The projected total while the run is not complete, never in
      // minutes form.
      {"projected total", "QTotal+", inMinutes([&](TCompetitorInfo& c) {
         // Two of the four laps are done, so the projection applies. As a speed it counts the
         // distance of the whole run: 4 * 9000 / 161 = 223.602.
         run(2, 80000)(c);
         c.QTotalPlusBase = 161000;
       }),
       "161.000"},
      {"projected total as speed", "QTotal+", asSpeed([&](TCompetitorInfo& c) {
         run(2, 80000)(c);
         c.QTotalPlusBase = 161000;
       }),
       "223.602"},
      {"projected total of a complete run", "QTotal+",
       [&](TCompetitorInfo& c) {
         // The projection is still set, but the car's count now equals the session's, and that
         // alone blanks the column.
         run(4, 161000)(c);
         c.QTotalPlusBase = 161000;
       },
       ""},
      {"no projection", "QTotal+", run(2, 80000), ""},
  });
}

TEST_F(QualifyingColumnsTest, TargetTime) {
  // The target car has 2 laps in 80000 and this car 4 laps in 161000. The expected 40.500 is the
  // difference spread over the two laps between them: (161000 - 80000) / 2 = 40500. As a speed
  // that is 9000 / 40.5 = 222.222.
  auto target = [](TCompetitorInfo& c) {
    TCompetitorInfo t = Car("9");
    t.QRollingLaps = 2;
    t.QRollingTotal = 80000;
    // The target is held as an index into the car list, not as a car number. An index past the end
    // of the list must give the same placeholder as no target at all.
    QTargetCar = AddCar(t);
    c.QRollingLaps = 4;
    c.QRollingTotal = 161000;
  };
  Check({
      {"no target car", "QTarget", [](TCompetitorInfo&) {}, "-.----"},
      {"no target car as speed", "QTarget", [&](TCompetitorInfo&) { options.ShowAsSpeed = true; }, "-.---"},
      {"target time", "QTarget", target, "40.500"},
      {"target as speed", "QTarget",
       [&](TCompetitorInfo& c) {
         target(c);
         options.ShowAsSpeed = true;
       },
       "222.222"},
      {"target car outside the list", "QTarget", [](TCompetitorInfo&) { QTargetCar = 4; }, "-.----"},
  });
}

TEST_F(QualifyingColumnsTest, ProjectedLap) {
  // 100 s into the session; the car crossed `ago` ms ago after a 91 s lap
  // and projects 89 s for the lap in progress against a best of 90 s.
  auto projected = [](int64_t ago) {
    return [=](TCompetitorInfo& c) {
      LiveSession.ElapsedSeconds = 100;
      // A crossing 3000 ms ago lies within the hold of 5000, so the column still shows the
      // finished lap; one 8000 ms ago lies past it and the projection takes over. The session
      // clock counts seconds, the car's crossing time milliseconds.
      HoldTime = 5000;
      c.ElapsedTime = 100000 - ago;
      c.LapTime = 91000;
      c.ProjectedLapTime = 89000;
      c.BestLap.LapTime = 90000;
    };
  };
  Check({
      {"held after the crossing", "Proj.", projected(3000), "91.000"},
      {"held as speed", "Proj.",
       [&](TCompetitorInfo& c) {
         projected(3000)(c);
         // The speed comes from the held lap, not from the projection: 9000 / 91 = 98.901.
         options.ShowAsSpeed = true;
       },
       "98.901"},
      {"below the car's best", "Proj.", projected(8000), "*89.000"},
      {"below the class best", "Proj.",
       [&](TCompetitorInfo& c) {
         projected(8000)(c);
         ClassList.resize(1);
         // The projection of 89000 beats both the car's best of 90000 and this class best, which
         // raises the mark from one star to two.
         ClassList[0].ClassBestTime = 89500;
         c.ClassIndex = 0;
       },
       "**89.000"},
      {"slower than the best", "Proj.",
       [&](TCompetitorInfo& c) {
         projected(8000)(c);
         c.ProjectedLapTime = 92000;
       },
       "92.000"},
      {"no projection", "Proj.",
       [&](TCompetitorInfo& c) {
         projected(8000)(c);
         // The hold must be over in this row and the next two, or the finished lap of 91.000 would
         // show in place of the blank they expect.
         c.ProjectedLapTime = 0;
       },
       ""},
      {"projection of an hour", "Proj.",
       [&](TCompetitorInfo& c) {
         projected(8000)(c);
         c.ProjectedLapTime = 3600000;
       },
       ""},
      {"in the pit", "Proj.",
       [&](TCompetitorInfo& c) {
         projected(8000)(c);
         c.Status = "In Pit";
       },
       ""},
  });
}

TEST_F(QualifyingColumnsTest, ProjectedAndLivePositions) {
  // Overall and class fields get the same numbers, so one setup serves both P+ and PIC+. A live
  // position smaller than the rank earns a star, as 3 against 5 does; a position of 0 or a retired
  // car leaves the cell blank, while a car in the pit keeps its text.
  auto live = [](const char* status, int32_t position, int32_t rank) {
    return [=](TCompetitorInfo& c) {
      LiveSession.RunType = "R";
      c.Status = status;
      c.LivePosition = position;
      c.Rank = rank;
      c.LiveClassPosition = position;
      c.ClassRank = rank;
    };
  };
  auto ovalQualifying = [](int32_t lineRank) {
    return [=](TCompetitorInfo& c) {
      LiveSession.RunType = "Q";
      TrackData.Venue = "O";
      // With this run type and venue both columns show the line rank without a mark. The live
      // position 3 and rank 5 are set so that a wrong choice of source would show up as "*3".
      c.PPlusBase = lineRank;
      c.LivePosition = 3;
      c.Rank = 5;
    };
  };
  auto slot = [](int32_t v, int32_t rank) {
    return [=](TCompetitorInfo& c) {
      // LP+ reads this field as the car's slot and compares it with the rank: a larger slot gets a
      // minus, a smaller one a star, an equal one or a rank of 0 no mark. Imp does not take its
      // number from here.
      c.PlacesGained = v;
      c.Rank = rank;
    };
  };
  Check({
      {"projected ahead", "P+", live("Active", 3, 5), "*3"},
      {"projected behind", "P+", live("Active", 5, 3), "5"},
      {"no live position", "P+", live("Active", 0, 3), ""},
      {"in the pit", "P+", live("In Pit", 3, 5), "*3"},
      {"retired", "P+", live("Retired", 3, 5), ""},
      {"in class", "PIC+", live("Active", 1, 2), "*1"},
      {"line rank in oval qualifying", "P+", ovalQualifying(2), "2"},
      {"no line rank", "P+", ovalQualifying(-1), "-"},
      {"line rank of the class column", "PIC+", ovalQualifying(4), "4"},
      {"class order slot behind its place", "LP+", slot(7, 4), "-7"},
      {"class order slot ahead of its place", "LP+", slot(2, 4), "*2"},
      {"class order slot at its place", "LP+", slot(4, 4), "4"},
      {"no position", "LP+", slot(3, 0), "3"},
      {"no slot", "LP+", slot(0, 4), ""},
      {"last-lap rank", "LLR", [](TCompetitorInfo& c) { c.LastLapRank = 3; }, "3"},
      {"no last-lap rank", "LLR", [](TCompetitorInfo&) {}, "-"},
      {"no start position", "Imp", slot(0, 3), "-3"},
      {"places gained", "Imp",
       [](TCompetitorInfo& c) {
         // Imp is the start position less the rank, 8 - 3 = 5. Without a start position the same
         // sum gives 0 - 3 = -3, as the row above expects.
         c.StartPosition = 8;
         c.Rank = 3;
       },
       "5"},
  });
}

TEST_F(QualifyingColumnsTest, NonTowAndTowLaps) {
  auto tow = [](TCompetitorInfo& c) {
    c.LapTimes = Laps({0, 91000, 90000, 92000});
    c.LapTimes[2].MinimumGap = 1200;
    c.LapTimes[2].TowStatus = "12";
    // The gap is over a minute on purpose: only then can the minutes option show that Tow LL
    // ignores it and prints 65.000, not 1:05.000.
    c.LapTimes[3].MinimumGap = 65000;
    c.LapTimes[3].TowStatus = "3";
    // Tow FL looks up the lap numbered by FastLap and Tow LL the one numbered by Laps. The list
    // ends at index 3, so a FastLap of 9 or a Laps of 4 gives N/A.
    c.FastLap = 2;
    c.Laps = 3;
  };
  auto withTowCar = [&](TCompetitorInfo& c) {
    tow(c);
    options.IncludeTowCar = true;
  };
  auto nonTow = [](int32_t time, int32_t lap) {
    return [=](TCompetitorInfo& c) {
      c.NonTowFastTime = time;
      c.NonTowFastLap = lap;
      // The rank is set even where there is no non-tow lap, so the dash expected from NTR has to
      // come from the missing lap and not from an empty rank.
      c.NonTowRank = 6;
    };
  };
  Check({
      {"gap on the best lap", "Tow FL", tow, "1.200"},
      {"gap on the best lap with the tow car", "Tow FL", withTowCar, "1.200 [12]"},
      {"best lap not in the list", "Tow FL",
       [&](TCompetitorInfo& c) {
         tow(c);
         c.FastLap = 9;
       },
       "N/A"},
      {"gap on the last lap, never in minutes form", "Tow LL",
       [&](TCompetitorInfo& c) {
         withTowCar(c);
         ShowMinutes = 1;
       },
       "65.000 [3]"},
      {"last lap not in the list", "Tow LL",
       [&](TCompetitorInfo& c) {
         tow(c);
         c.Laps = 4;
       },
       "N/A"},
      {"non-tow best", "NTFTime", nonTow(90000, 4), "90.000"},
      {"non-tow best not set", "NTFTime", nonTow(9999999, -1), "9999.999"},
      {"non-tow speed", "NTFSpeed", nonTow(90000, 4), "100.000"},
      {"no non-tow speed", "NTFSpeed", nonTow(0, -1), "---.---"},
      {"non-tow lap", "NTFLap", nonTow(90000, 4), "4"},
      {"no non-tow lap", "NTFLap", nonTow(9999999, -1), "-"},
      {"non-tow rank", "NTR", nonTow(90000, 4), "6"},
      {"no non-tow rank", "NTR", nonTow(9999999, -1), "-"},
  });
}

TEST_F(QualifyingColumnsTest, GapsOnTrack) {
  // Three cars on the road in this order, each with its gap to the car
  // that crossed just before it.
  auto road = [](const char* thirdStatus) {
    return [=](TCompetitorInfo& c) {
      const int32_t gaps[] = {1100, 2200, 3300};
      std::vector<int32_t> indexes;
      for (int i = 0; i < 3; ++i) {
        TCompetitorInfo other = Car(std::to_string(i + 1));
        other.GapOnTrack = gaps[i];
        // Track positions count from 1 and match the slots of the order, so the car behind the
        // second car is found in slot 3.
        other.TrackPosition = i + 1;
        indexes.push_back(AddCar(other));
      }
      // With the third car in the pit, the search from the second car passes over it and wraps
      // round to the first, whose gap is 1100.
      LiveCompetitors[2].Status = thirdStatus;
      CombinedOrder = Order(indexes);
      // The row's car becomes a copy of the second list entry, taken once the list is filled. A
      // status that a row sets afterwards changes this copy only, not the entry in the list.
      c = LiveCompetitors[1];
    };
  };
  Check({
      {"own gap", "GapOnTrack", road("Active"), "2.200"},
      {"own gap of a car in the pit", "GapOnTrack",
       [&](TCompetitorInfo& c) {
         road("Active")(c);
         c.Status = "In Pit";
       },
       "In Pit"},
      {"gap of the car behind", "GapToNext", road("Active"), "3.300"},
      {"car behind in the pit", "GapToNext", road("In Pit"), "1.100"},
      {"the last car wraps round", "GapToNext",
       [&](TCompetitorInfo& c) {
         road("Active")(c);
         c = LiveCompetitors[2];
       },
       "1.100"},
      {"a car in the pit", "GapToNext",
       [&](TCompetitorInfo& c) {
         road("Active")(c);
         c.Status = "In Pit";
       },
       "In Pit"},
      {"an empty order", "GapToNext", [](TCompetitorInfo&) {}, "-"},
      {"a slot holding no car", "GapToNext",
       [&](TCompetitorInfo& c) {
         road("Active")(c);
         // Slot 3 now names a car beyond the three in the list; the column must give a dash and
         // not read that entry.
         CombinedOrder[3].CompetitorIndex = 40;
       },
       "-"},
  });
}

TEST_F(QualifyingColumnsTest, LapsToPassTheTeamCar) {
  // The result is the gap over the difference in average lap: (95000 - 100000) / (91000 - 90000) =
  // -5. The slower car, losing 1 s a lap, gets 86 instead: the team car's 91 s lap less the 5 s it
  // is already ahead.
  auto teamCar = [](TCompetitorInfo& c) {
    TCompetitorInfo team = Car("50");
    team.ElapsedTime = 95000;
    team.RollingAverage = 91000;
    team.LapTime = 91000;
    TeamCarIndex = AddCar(team);
    // The team car is kept twice, as an index into the list and as a copy. Both must be usable: a
    // copy without a number gives a dash even though the index is good, and so does a bad index
    // beside a good copy.
    TeamCarInfo = team;
    c.ElapsedTime = 100000;
    c.RollingAverage = 90000;
  };
  Check({
      // 5 s behind, a second a lap faster: five laps.
      {"faster car behind", "L2Pass", teamCar, "-5.000"},
      {"slower car", "L2Pass",
       [&](TCompetitorInfo& c) {
         teamCar(c);
         c.RollingAverage = 92000;
       },
       "86.000"},
      {"the team car itself", "L2Pass",
       [&](TCompetitorInfo& c) {
         teamCar(c);
         c = LiveCompetitors[size_t(TeamCarIndex)];
       },
       "-"},
      {"no team car number", "L2Pass",
       [&](TCompetitorInfo& c) {
         teamCar(c);
         TeamCarInfo.Number.clear();
       },
       "-"},
      {"team car index outside the list", "L2Pass",
       [&](TCompetitorInfo& c) {
         teamCar(c);
         TeamCarIndex = 3;
       },
       "-"},
  });
}

TEST_F(QualifyingColumnsTest, ProjectionsMarkersAndLapTimes) {
  // MaxL adds laps done and laps projected, 150 + 60 = 210, and caps the sum at the scheduled laps
  // only in a race that has them. L2G shows the projected 60 uncapped, even with 50 laps left to
  // the scheduled 200.
  auto onLap = [](const char* runType, int32_t scheduled) {
    return [=](TCompetitorInfo& c) {
      LiveSession.RunType = runType;
      LiveSession.SessionLaps = scheduled;
      c.Laps = 150;
      c.ProjectedLaps = 60;
    };
  };
  // Codes 4 and 5 become a symbol with a star or a minus before it, 0 becomes a blank, and other
  // codes such as 2 or the initial -1 print as numbers.
  auto marker = [](int32_t code) { return [=](TCompetitorInfo& c) { c.MarkerRank = code; }; };
  auto sorted = [](std::vector<int64_t> times, int64_t best) {
    return [=](TCompetitorInfo& c) {
      // The list starts with the untimed lap 0, so the fastest lap is at index 1 and the
      // second-fastest at index 2. Lists too short for that give 0.000.
      c.LapsByTime = ByTime(times);
      c.FastTime = best;
    };
  };
  Check({
      {"most laps in a 200-lap race", "MaxL", onLap("R", 200), "200"},
      {"most laps in an open race", "MaxL", onLap("R", 0), "210"},
      {"most laps in practice", "MaxL", onLap("P", 200), "210"},
      {"laps to go", "L2G", onLap("R", 200), "60"},
      {"marker never set", "MKR", [](TCompetitorInfo&) {}, "-1"},
      {"no marker", "MKR", marker(0), ""},
      {"gained", "MKR", marker(4), "*\xE2\xAE\x9D"},
      {"lost", "MKR", marker(5), "-\xE2\xAE\x9F"},
      {"other code", "MKR", marker(2), "2"},
      {"rolling average", "RollAvg", [](TCompetitorInfo& c) { c.RollingAverage = 90000; }, "90.000"},
      {"rolling average as speed", "RollAvg",
       [&](TCompetitorInfo& c) {
         c.RollingAverage = 90000;
         options.ShowAsSpeed = true;
       },
       "100.000"},
      {"no rolling average as speed", "RollAvg", [&](TCompetitorInfo&) { options.ShowAsSpeed = true; }, "0.000"},
      {"second-fastest lap", "2ndFTime", sorted({0, 90100, 90400, 95000}, 90100), "90.400"},
      {"only one timed lap", "2ndFTime", sorted({0, 90100}, 90100), "0.000"},
      {"no laps", "2ndFTime", sorted({}, 0), "0.000"},
  });
}
