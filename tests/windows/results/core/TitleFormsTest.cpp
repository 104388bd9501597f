// Columns whose title carries an argument: the forms, their order and
// argument parsing, and each form's renderer.

#include "ColumnsFixture.h"
#include "model/CompetitorRecords.h"

using TitleFormsTest = ColumnsTest;

TEST_F(TitleFormsTest, TitlesTakenApart) {
  // Titles are compared with the track's section names, so the sections must exist before the
  // first match. The second section answers to two names, "S2" and "Trap", which both give index
  // 1.
  TwoSections();
  using F = TResultColumnForm;
  struct Case {
    const char* title;
    F form;
    // False where a form was recognised but its argument is not a number, as in "LAP_x". A title
    // that fits no form at all, such as "BL_S9" without a ninth section, stays true and has the
    // form None.
    bool readable;
    int32_t number;
    int32_t section;
  };
  const Case cases[] = {
      {"1stFTime", F::NthFastTime, true, 1, -1},
      {"3rdFTime", F::NthFastTime, true, 3, -1},
      {" 12th FTime ", F::NthFastTime, true, 12, -1},
      {"FTime", F::NthFastTime, false, 0, -1},
      {"LAP_0", F::LapN, true, 0, -1},
      {"LAP_ 17", F::LapN, true, 17, -1},
      {"LAP_x", F::LapN, false, 0, -1},
      {"LRank_12", F::LapRankN, true, 12, -1},
      {"QRank_2", F::QRankN, true, 2, -1},
      {"TOP_5", F::TopNAverage, true, 5, -1},
      {"TOP_", F::TopNAverage, false, 0, -1},
      {"S1", F::SectionTime, true, 0, 0},
      {"s1", F::SectionTime, true, 0, 0},
      {"Trap", F::SectionTime, true, 0, 1},
      {"BL_S1", F::BestLapSection, true, 0, 0},
      {"BLD_S2", F::BestLapSectionDelta, true, 0, 1},
      {"BS_Trap", F::BestSection, true, 0, 1},
      {"BSD_S1", F::BestSectionDelta, true, 0, 0},
      {"BL_S9", F::None, true, 0, -1},
      {"BL_", F::None, true, 0, -1},
      {"", F::None, true, 0, -1},
      {"laps", F::None, true, 0, -1},
  };
  for (const Case& c : cases) {
    const TResultTitleForm f = MatchResultColumnForm(c.title);
    EXPECT_EQ(f.Form, c.form) << c.title;
    EXPECT_EQ(f.Readable, c.readable) << c.title;
    // The number of an unreadable title carries no meaning and is left unchecked.
    if (c.readable) {
      EXPECT_EQ(f.Number, c.number) << c.title;
    }
    EXPECT_EQ(f.Section, c.section) << c.title;
  }
  // Fixed keys never reach the forms; keys are compared with case.
  for (const char* key : {"2ndFTime", "NTFTime", "QRank", "Section", "Laps"})
    EXPECT_NE(FindResultColumnKey(key), nullptr) << key;
  EXPECT_EQ(FindResultColumnKey("laps"), nullptr);
}

TEST_F(TitleFormsTest, TopPercentTakesItsShareOfEachCarsLaps) {
  const TResultTitleForm f = MatchResultColumnForm("TOP_10%");
  ASSERT_EQ(f.Form, TResultColumnForm::TopNAverage);
  ASSERT_TRUE(f.Readable && f.Percent);
  struct Case {
    int32_t laps, n;
  };
  // Halves go to the even number; never below one lap.
  for (const Case& c : {Case{4, 1}, Case{25, 2}, Case{35, 4}, Case{23, 2}, Case{3, 1}, Case{0, 1}}) {
    TCompetitorInfo car = Car();
    car.Laps = c.laps;
    // Ten percent of 25 laps is 2.5 and becomes 2, of 35 it is 3.5 and becomes 4, and of 23 it is
    // 2.3 and becomes 2. Four laps give 0.4, which would round to none and is raised to 1.
    EXPECT_EQ(ResultFormNumber(f, car), c.n) << c.laps << " laps";
  }
  EXPECT_FALSE(MatchResultColumnForm("TOP_x%").Readable);
  // Without the percent sign the number is taken as it stands, whatever the car's laps.
  EXPECT_EQ(ResultFormNumber(MatchResultColumnForm("TOP_5"), Car()), 5);
}

TEST_F(TitleFormsTest, LapsOfTheSortedAndNumberedLists) {
  // The best lap, 90100, is entry 1. "1stFTime" therefore reads entry 2, which is 90400, and
  // "3rdFTime" entry 4, which is 91300.
  auto sorted = [](TCompetitorInfo& c) {
    c.LapsByTime = ByTime({0, 90100, 90400, 90900, 91300, 95000});
    c.FastTime = 90100;
  };
  auto numbered = [](TCompetitorInfo& c) {
    c.LapTimes = Laps({0, 91000, 90000, 92000});
    // Laps 1, 2 and 3 get the ranks 3, 2 and 1. The last entry has both a time and a rank, so the
    // empty results for LAP_3 and LRank_3 show that the end of this list is deliberately not read.
    for (int32_t i = 0; i < 4; ++i) c.LapTimes[size_t(i)].Rank = i == 0 ? 0 : 4 - i;
    c.QRollingLapList = Laps({95000, 40000, 40100});
    // This is the last entry of the run's list, and unlike the last entry of LapTimes it is read:
    // QRank_2 shows 3.
    c.QRollingLapList[2].Rank = 3;
  };
  Check({
      // n places after the best lap, not the n-th fastest.
      {"one after the best", "1stFTime", sorted, "90.400"},
      {"three after the best", "3rdFTime", sorted, "91.300"},
      {"beyond the list", "9thFTime", sorted, "0.000"},
      {"as speed", "1stFTime",
       [&](TCompetitorInfo& c) {
         sorted(c);
         // The speed belongs to the same lap of 90.4 s: 2.5 miles x 3600 / 90.4 gives 99.558.
         options.ShowAsSpeed = true;
       },
       "99.558"},
      {"lap 0", "LAP_0", numbered, "0.000"},
      {"lap 2", "LAP_2", numbered, "90.000"},
      {"the list's last entry", "LAP_3", numbered, "0.000"},
      {"beyond the list", "LAP_40", numbered, "0.000"},
      {"negative lap", "LAP_-1", numbered, "0.000"},
      {"rank at the end of lap 1", "LRank_1", numbered, "3"},
      {"rank 0", "LRank_0", numbered, ""},
      {"rank of the list's last entry", "LRank_3", numbered, ""},
      {"rank of the run's last lap", "QRank_2", numbered, "3"},
      {"rank of a run lap without one", "QRank_1", numbered, ""},
      {"rank beyond the run", "QRank_3", numbered, ""},
  });
}

TEST_F(TitleFormsTest, AverageOfTheBestLaps) {
  auto laps = [](TCompetitorInfo& c) {
    // Both 3599999 and 3600000 stand for a lap without a time, as does the 0. Two valid laps
    // remain, and TOP_3 then shows nothing instead of an average of two.
    c.LapsByTime = ByTime({0, 90000, 91000, 3599999, 3600000});
    // The percent form starts from this count: half of 4 laps is 2, so TOP_50% gives the same
    // average as TOP_2.
    c.Laps = 4;
  };
  Check({
      {"two best", "TOP_2", laps, "90.500"},
      {"the best", "TOP_1", laps, "90.000"},
      // Laps without a time and laps of no time are skipped, not counted.
      {"fewer valid laps than asked", "TOP_3", laps, ""},
      {"none asked", "TOP_0", laps, ""},
      {"share of the laps", "TOP_50%", laps, "90.500"},
      {"as speed", "TOP_2",
       [&](TCompetitorInfo& c) {
         laps(c);
         options.ShowAsSpeed = true;
       },
       "99.448"},
  });
}

TEST_F(TitleFormsTest, AverageFollowsTheLiveSessionsDecimals) {
  TCompetitorInfo car = Car();
  // The average is 90501. Its last digit would be lost with one decimal, so the text shows whose
  // Decimals were used.
  car.LapsByTime = ByTime({90000, 91002});
  TSessionInfo replay = LiveSession;
  replay.Decimals = 1;
  EXPECT_EQ(TextIn("TOP_2", car, replay), "90.501");
  // The other forms follow the session they are handed.
  EXPECT_EQ(TextIn("LAP_0", car, replay), "0.0");
}

TEST_F(TitleFormsTest, SectionAsLastRun) {
  auto run = [](std::vector<int32_t> current, std::vector<int32_t> last, std::vector<const char*> flags = {}) {
    // The returned function runs after run has ended, so it holds copies of the lists and not
    // references to them.
    return [=](TCompetitorInfo& c) {
      TwoSections();
      SessionBestSectors = SectionLap({30000, 2000});
      // A time equal to the car's best gets "*" and one below the session best "**". S1 in 32000
      // is neither and shows its flag; 31000 under yellow shows "*" in place of the "Y".
      c.BestSectors = SectionLap({31000, 2100});
      // Entry 0 is a blank lap, entry 1 the last lap and entry 2 the lap in progress, matching
      // Laps = 1 and CurrentLap = 2 below. If the two did not agree, the column would read the
      // wrong lap.
      c.LapTimes = {TLapTimes{}, SectionLap(last, flags), SectionLap(current, flags)};
      c.Laps = 1;
      c.CurrentLap = 2;
    };
  };
  Check({
      {"from the lap in progress", "S1", run({32000}, {33000}), "32.000"},
      {"from the last lap when the current has none", "S1", run({0}, {33000}), "33.000"},
      {"from the last lap when the current lacks the section", "S1", run({}, {33000}), "33.000"},
      {"under yellow", "S1", run({32000}, {}, {"Y"}), "Y32.000"},
      {"a personal best under yellow", "S1", run({31000}, {}, {"Y"}), "*31.000"},
      {"a session best", "S1", run({29500}, {}), "**29.500"},
      {"speed trap", "Trap", run({32000, 2400}, {}), "150.000"},
      {"speed trap, metric", "S2",
       [&](TCompetitorInfo& c) {
         run({32000, 2400}, {})(c);
         // The same 2400 ms through the trap is 150 mph, and 150 x 1.609344 gives 241.402 km/h.
         LiveSession.Metric = true;
       },
       "241.402"},
      {"no time anywhere", "S1", run({0}, {0}), ""},
      {"no laps", "S1", [](TCompetitorInfo&) { TwoSections(); }, ""},
  });
}

TEST_F(TitleFormsTest, SectionOnTheBestLapAndBestSection) {
  auto best = [](int32_t onBestLap, const char* flag = "G") {
    return [=](TCompetitorInfo& c) {
      TwoSections();
      SessionBestSectors = SectionLap({30000, 2000});
      c.BestSectors = SectionLap({31000, 2100});
      // The trap time of 2200 ms gives 163.636, as 2000 ms would give 180. The time in S1 differs
      // from the car's best section, so the BL_ and BS_ columns cannot be mistaken for each other.
      c.BestLap = SectionLap({onBestLap, 2200}, {flag, "G"});
    };
  };
  Check({
      {"best-lap section", "BL_S1", best(31500), "31.500"},
      {"best-lap section under yellow", "BL_S1", best(31500, "Y"), "Y31.500"},
      {"best-lap section, personal best", "BL_S1", best(31000), "*31.000"},
      {"best-lap section of an hour", "BL_S1", best(3600000), ""},
      {"best-lap section of none", "BL_S1", best(0), ""},
      {"best-lap trap", "BL_S2", best(31500), "163.636"},
      {"best section", "BS_S1", best(31500), "*31.000"},
      {"best section, session best", "BS_S1",
       [&](TCompetitorInfo& c) {
         best(31500)(c);
         // Equal to the session best, which is enough for "**"; the double mark wins over the "*"
         // for the car's own best.
         c.BestSectors.Sections[0].SectionTime = 30000;
       },
       "**30.000"},
      {"section beyond the car's lists", "BS_S2",
       [&](TCompetitorInfo& c) {
         best(31500)(c);
         // The track still has two sections but the car has only one, so index 1 must be checked
         // against the car's own list.
         c.BestSectors.Sections.resize(1);
       },
       ""},
  });
}

TEST_F(TitleFormsTest, SectionAgainstTheReferenceCar) {
  // P1 has best laps and best sections of its own; the car runs 0.5 s
  // slower in S1 and 0.2 s slower through the trap.
  auto field = [](TCompetitorInfo& c) {
    TwoSections();
    SessionBestSectors = SectionLap({30000, 2000});
    TCompetitorInfo p1 = Car("1");
    p1.BestLap = SectionLap({31000, 2000});
    p1.BestSectors = SectionLap({30000, 2000});
    p1.ClassIndex = 0;
    // P1 is the first car added and becomes LiveCompetitors[0], which the cases below use to reach
    // it. It heads the overall order and so serves as the reference car.
    PositionOrder = Order({AddCar(p1)});
    c.BestLap = SectionLap({31500, 2200});
    // The best sections differ by 31200 - 30000 = 1200, the best laps in S1 by 31500 - 31000 =
    // 500, so each delta column has a value of its own.
    c.BestSectors = SectionLap({31200, 2100});
    c.ClassIndex = 1;
  };
  auto ownClass = [&](TCompetitorInfo& c) {
    field(c);
    // With other classes excluded the reference is the leader of the car's own class and no longer
    // P1.
    ExcludeOtherClasses = 1;
    ClassList.resize(2);
    ClassList[0].LeaderIndex = 0;
    // The car is copied into the model here, so field must have filled it in first.
    ClassList[1].LeaderIndex = AddCar(c);
  };
  Check({
      {"best-lap delta", "BLD_S1", field, "0.500"},
      {"best-section delta", "BSD_S1", field, "1.200"},
      // Speed difference: the car's 163.636 mph against P1's 180 mph.
      {"best-lap trap delta", "BLD_S2", field, "-16.364"},
      {"best-lap trap delta, metric", "BLD_S2",
       [&](TCompetitorInfo& c) {
         field(c);
         // The difference is converted, not only the speeds: -16.364 x 1.609344 gives -26.335.
         LiveSession.Metric = true;
       },
       "-26.335"},
      {"the reference car's own row", "BLD_S1",
       [&](TCompetitorInfo& c) {
         field(c);
         // The car becomes a copy of P1. The reference car shows its own time in angle brackets
         // instead of a difference of zero.
         c = LiveCompetitors[0];
       },
       "<31.000>"},
      {"the reference car's own trap", "BSD_S2",
       [&](TCompetitorInfo& c) {
         field(c);
         // The marks for a best stand before the bracket, since 2000 ms equals the session best.
         c = LiveCompetitors[0];
       },
       "**<180.000>"},
      {"a session best against the reference", "BSD_S1",
       [&](TCompetitorInfo& c) {
         field(c);
         c = LiveCompetitors[0];
         // With another number the copy no longer counts as the reference car, although all its
         // times are the same. It gets a plain difference of 0.000, and still "**" for the session
         // best.
         c.Number = "77";
       },
       "**0.000"},
      {"a class leader is its own reference", "BLD_S1", ownClass, "<31.500>"},
      {"no time and no reference time", "BLD_S1",
       [&](TCompetitorInfo& c) {
         field(c);
         c.BestLap = TLapTimes{};
         // Neither side has a time now, and the cell shows empty brackets although this car is not
         // the reference.
         LiveCompetitors[0].BestLap = TLapTimes{};
       },
       "<>"},
      {"no reference car", "BLD_S1",
       [&](TCompetitorInfo& c) {
         field(c);
         // Only the unused slot 0 is left, so nobody leads and there is nothing to compare with.
         PositionOrder.assign(1, TScoreboard{});
       },
       "0.000"},
  });
}
