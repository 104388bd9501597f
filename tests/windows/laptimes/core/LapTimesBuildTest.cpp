// The lap times grid's build over decoded sessions: the header rows, the
// lap cells with their markers in the three layouts, green and yellow laps,
// the stint rules, the tow filter, the averages and the two rankings, the
// maximum lap time and the switch to "Show All".

#include "tests/windows/laptimes/core/LapTimesFixture.h"

#include <algorithm>
#include <set>

#include "common/Numeric.h"
#include "common/TimeText.h"
#include "model/Competitors.h"
#include "model/LiveLaps.h"

namespace {

std::string LapTimesSecondsText(int64_t Ms) { return FormatFixed(static_cast<double>(Ms) / 1000.0, 3); }

TEST_F(LapTimesCoreTest, HeaderRowsFollowTheAveragesAndTheTowRows) {
  struct {
    const char* Name;
    bool ShowAverages, HighlightTow, VsLaps;
    int Sections;
    int CarNumberRow, FirstLapRow;
    std::vector<std::string> Labels;  // column 0 from row 0 to the first lap row
  } Cases[] = {
      {"plain", false, false, true, 7, 1, 2, {"RANK", "Lap/Car"}},
      {"time layout", false, false, false, 7, 1, 2, {"RANK", "Time/Car"}},
      {"averages", true, false, true, 7, 5, 8,
       {"RANK", "Car #", "AVERAGE", "CAR #", "FASTTIME", "Lap/Car", "G Avg", "Y Avg"}},
      {"tow rows", true, true, true, 7, 7, 10,
       {"RANK", "Car #", "AVERAGE", "CAR #", "FASTTIME", "NON-TOW", "TOW DELTA", "Lap/Car", "G Avg", "Y Avg"}},
      {"five sections, no tow rows", true, true, true, 3, 5, 8,
       {"RANK", "Car #", "AVERAGE", "CAR #", "FASTTIME", "Lap/Car", "G Avg", "Y Avg"}},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    DecodeRace(12, 6, 4, C.Sections);
    if (C.Sections < 7) {
      ASSERT_LE(TrackData.Sections, 5);
    }
    TLapTimesCore Fresh;
    Options = TLapTimesOptions();
    Options.ShowAverages = C.ShowAverages;
    Options.HighlightTow = C.HighlightTow;
    Options.VsLaps = C.VsLaps;
    TLapTimesResult R;
    {
      const TModelReadGuard Read;
      R = Fresh.Build(Read.View(), Options, {MaxLapTime, TowThreshold});
    }
    EXPECT_EQ(Fresh.CarNumberRow, C.CarNumberRow);
    EXPECT_EQ(Fresh.FirstLapRow, C.FirstLapRow);
    for (size_t Row = 0; Row < C.Labels.size(); ++Row) EXPECT_EQ(Fresh.Grid.Cell(0, int(Row)), C.Labels[Row]) << Row;
    for (int Col = 1; Col < Fresh.Grid.ColCount(); ++Col) EXPECT_EQ(Fresh.Grid.Cell(Col, 0), std::to_string(Col));
    EXPECT_EQ(R.HighestCol, 6);
  }
}

TEST_F(LapTimesCoreTest, SebringLapCellsHoldEachLapWithItsPitMarkerInRunningOrder) {
  DecodeSebring();
  const TLapTimesResult R = Build();
  // The columns: the running order's cars that have laps.
  std::vector<std::string> Expected;
  for (size_t Slot = 1; Slot < PositionOrder.size(); ++Slot) {
    const TCompetitorInfo& C = LiveCompetitors[size_t(PositionOrder[Slot].CompetitorIndex)];
    if (C.Laps > 0) Expected.push_back(C.Number);
  }
  ASSERT_GE(Expected.size(), 10u);
  ASSERT_EQ(R.HighestCol, int(Expected.size()));
  size_t Pits = 0;
  for (int Col = 1; Col <= R.HighestCol; ++Col) {
    const TCompetitorInfo& C = Car(Core.Grid.Cell(Col, Core.CarNumberRow));
    EXPECT_EQ(C.Number, Expected[size_t(Col - 1)]);
    for (int Lap = 1; Lap <= C.Laps && size_t(Lap) < C.LapTimes.size(); ++Lap) {
      const TLapTimes& L = LapOf(C, size_t(Lap));
      std::string Want;
      if (L.LapTime > 0 && L.LapTime < 3599999) {
        Want = LapTimesSecondsText(L.LapTime);
        if (L.LapStatus == "P") {
          Want += "P";
          ++Pits;
        }
      }
      EXPECT_EQ(Core.Grid.Cell(Col, Core.FirstLapRow + Lap - 1), Want) << C.Number << " lap " << Lap;
    }
    // Below the car's last lap its column is empty.
    for (int Row = Core.FirstLapRow + C.Laps; Row < Core.Grid.RowCount(); ++Row)
      EXPECT_EQ(Core.Grid.Cell(Col, Row), "") << C.Number << " row " << Row;
  }
  EXPECT_GT(Pits, 10u);
  for (int Row = Core.FirstLapRow; Row < Core.Grid.RowCount(); ++Row)
    EXPECT_EQ(Core.Grid.Cell(0, Row), std::to_string(Row - Core.FirstLapRow + 1));
  EXPECT_EQ(R.Caption, "F3 - Lap Times per Driver [" + LiveSession.SessionCode + " at " +
                           FormatSeconds(LiveSession.ElapsedSeconds, true, 3) + "]");
}

TEST_F(LapTimesCoreTest, TheTimeLayoutPutsALapInTheRowOfItsElapsedTime) {
  DecodeSebring();
  for (const bool TimeOfDay : {false, true}) {
    SCOPED_TRACE(TimeOfDay ? "time of day" : "session time");
    Options.VsLaps = false;
    Options.TimeOfDay = TimeOfDay;
    const TLapTimesResult R = Build();
    ASSERT_GT(R.Step, 0);
    // The leader's best lap gives the step (the session has no optimal lap).
    EXPECT_EQ(R.Step, LiveCompetitors[size_t(PositionOrder[1].CompetitorIndex)].BestLap.LapTime);
    int Checked = 0;
    for (int Col = 1; Col <= R.HighestCol; ++Col) {
      const TCompetitorInfo& C = Car(Core.Grid.Cell(Col, Core.CarNumberRow));
      for (int Lap = 1; Lap <= C.Laps && size_t(Lap) < C.LapTimes.size(); ++Lap) {
        const TLapTimes& L = LapOf(C, size_t(Lap));
        if (!(L.LapTime > 0 && L.LapTime < 3599999)) continue;
        const int64_t Slice = L.ElapsedTime / R.Step;
        // The last lap written into a row stays there.
        if (size_t(Lap) + 1 < C.LapTimes.size() && Lap + 1 <= C.Laps &&
            LapOf(C, size_t(Lap) + 1).ElapsedTime / R.Step == Slice)
          continue;
        const int Row = Core.FirstLapRow + 1 + int(Slice);
        EXPECT_EQ(Core.Grid.Cell(Col, Row).substr(0, LapTimesSecondsText(L.LapTime).size()),
                  LapTimesSecondsText(L.LapTime))
            << C.Number << " lap " << Lap;
        double Label = double((Slice + 2) * R.Step) / 1000.0;
        if (TimeOfDay) Label += LiveSession.StartTime / 1000.0;
        EXPECT_EQ(Core.Grid.Cell(0, Row), LapTimesClockLabel(double(RoundHalfEven(Label))));
        ++Checked;
      }
    }
    EXPECT_GT(Checked, 100);
    // No lap falls into the first lap row.
    for (int Col = 1; Col <= R.HighestCol; ++Col) EXPECT_EQ(Core.Grid.Cell(Col, Core.FirstLapRow), "");
  }
}

TEST_F(LapTimesCoreTest, TheSortedLayoutListsEachCarsLapsFastestFirstAndEndsWithLapZero) {
  DecodeSebring();
  Options.SortByLapTimes = true;
  const TLapTimesResult R = Build();
  for (int Col = 1; Col <= R.HighestCol; ++Col) {
    const TCompetitorInfo& C = Car(Core.Grid.Cell(Col, Core.CarNumberRow));
    std::vector<int64_t> Times;
    const size_t Entries = std::min(size_t(C.Laps) + 1, C.LapTimes.size());
    for (size_t K = 0; K < Entries; ++K) Times.push_back(LapOf(C, K).LapTime);
    std::stable_sort(Times.begin(), Times.end(), [](int64_t A, int64_t B) {
      return (A > 0 ? A : INT64_MAX) < (B > 0 ? B : INT64_MAX);
    });
    for (size_t P = 0; P < Times.size(); ++P) {
      const std::string Cell = Core.Grid.Cell(Col, Core.FirstLapRow + int(P));
      if (Times[P] > 0 && Times[P] < 3599999)
        EXPECT_EQ(Cell.substr(0, LapTimesSecondsText(Times[P]).size()), LapTimesSecondsText(Times[P]));
      else
        EXPECT_EQ(Cell, "") << C.Number << " place " << P;
    }
    // The fastest lap heads the column: the car's fast time.
    if (C.FastTime > 0 && C.FastTime < 3599999) {
      EXPECT_EQ(Core.Grid.Cell(Col, Core.FirstLapRow).substr(0, LapTimesSecondsText(C.FastTime).size()),
                LapTimesSecondsText(C.FastTime));
    }
  }
}

// The generated race: car "99" stops on laps 2, 6, 10, 14 and 18, car "58"
// on 3, 7, 11, 15 and 19; the field runs lap 5 under yellow.
class LapTimesRaceTest : public LapTimesCoreTest {
 protected:
  void SetUp() override {
    LapTimesCoreTest::SetUp();
    DecodeRace();
    std::string Statuses99, Statuses58;
    for (size_t K = 1; K <= 20; ++K) {
      Statuses99 += LapOf(Car("99"), K).LapStatus + LapOf(Car("99"), K).TrackStatus + " ";
      Statuses58 += LapOf(Car("58"), K).LapStatus + LapOf(Car("58"), K).TrackStatus + " ";
    }
    ASSERT_EQ(Statuses99, "TG PG TG TG TY PG TG TG TG PG TG TG TG PG TG TG TG PG TG TK ");
    ASSERT_EQ(Statuses58, "TG TG PG TG TY TG PG TG TG TG PG TG TG TG PG TG TG TG PG TK ");
  }
  std::string Average(const std::string& Number, const std::vector<int>& Laps) {
    int64_t Sum = 0;
    for (int L : Laps) Sum += LapOf(Car(Number), size_t(L)).LapTime;
    return LapTimesSecondsText(RoundHalfEven(double(Sum) / double(Laps.size())));
  }
};

TEST_F(LapTimesRaceTest, GreenLapsFollowAGreenTrackLapAndYellowLapsAYellowOne) {
  Build();
  struct {
    const char* Car;
    std::vector<int> Green;  // never lap 1, a lap after a pit lap or after the yellow lap
  } Cases[] = {
      {"99", {4, 8, 9, 12, 13, 16, 17, 20}},
      {"58", {2, 9, 10, 13, 14, 17, 18}},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Car);
    const int Col = ColumnOf(C.Car);
    ASSERT_GT(Col, 0);
    EXPECT_EQ(Core.Grid.Cell(Col, Core.CarNumberRow + 1), Average(C.Car, C.Green));
    // A single yellow lap has no yellow lap before it.
    EXPECT_EQ(Core.Grid.Cell(Col, Core.CarNumberRow + 2), "");
    EXPECT_EQ(Core.Grid.Cell(Col, Core.FirstLapRow + 4), LapTimesSecondsText(LapOf(Car(C.Car), 5).LapTime) + "Y");
  }
  // The table row of a car holds its counts.
  DbTable& T = Core.AverageTable();
  ASSERT_TRUE(T.Locate("Nr", {DbValue("99")}));
  EXPECT_EQ(T.Get("ValidLaps").AsInt32(), 8);
  EXPECT_EQ(T.Get("YellowLaps").AsInt32(), 0);
  EXPECT_EQ(T.Get("BestTime").AsInt64(), Car("99").FastTime);
}

TEST_F(LapTimesRaceTest, AnInvalidatedLapCountsGreenButTheLapAfterItDoesNot) {
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    LiveCompetitors[size_t(FindCompetitor("99"))].LapTimes[8].LapStatus = "INVALIDATED";
  }
  Build();
  EXPECT_EQ(Core.Grid.Cell(ColumnOf("99"), Core.CarNumberRow + 1), Average("99", {4, 8, 12, 13, 16, 17, 20}));
}

TEST_F(LapTimesRaceTest, ShortStintsAreBlankedAndStintAveragesFillThePitLap) {
  const TCompetitorInfo& C99 = Car("99");
  const TCompetitorInfo& C58 = Car("58");
  const auto Text = [](const TCompetitorInfo& C, int Lap) { return LapTimesSecondsText(LapOf(C, size_t(Lap)).LapTime); };
  struct {
    const char* Name;
    bool Exclude, Averages;
    int MinStint;
    // Car 99's laps 1 and 2 (stint of 1 lap and the pit lap: count 3) and
    // car 58's laps 1 to 3 (2 laps and the pit lap: count 4).
    std::vector<std::string> Car99, Car58;
  } Cases[] = {
      {"off", false, false, 4, {Text(C99, 1), Text(C99, 2) + "P"}, {Text(C58, 1), Text(C58, 2), Text(C58, 3) + "P"}},
      {"minimum 4", true, false, 4, {"", "P"}, {Text(C58, 1), Text(C58, 2), Text(C58, 3) + "P"}},
      {"minimum 5", true, false, 5, {"", "P"}, {"", "", "P"}},
      {"minimum 0 blanks nothing", true, false, 0, {Text(C99, 1), Text(C99, 2) + "P"},
       {Text(C58, 1), Text(C58, 2), Text(C58, 3) + "P"}},
      {"stint averages", false, true, 0,
       {Text(C99, 1),
        FormatFixed(double(LapOf(C99, 1).LapTime + 2 * LapOf(C99, 2).LapTime) / 3 / 1000.0, 3) + "P"},
       {Text(C58, 1), Text(C58, 2),
        FormatFixed(double(LapOf(C58, 1).LapTime + LapOf(C58, 2).LapTime + 2 * LapOf(C58, 3).LapTime) / 4 / 1000.0, 3) +
            "P"}},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    TLapTimesCore Fresh;
    Options = TLapTimesOptions();
    Options.ExcludeShortStint = C.Exclude;
    Options.StintAverages = C.Averages;
    Fresh.MinStintLaps = C.MinStint;
    {
      const TModelReadGuard Read;
      Fresh.Build(Read.View(), Options, {MaxLapTime, TowThreshold});
    }
    const auto Column = [&](const std::string& Number) {
      for (int Col = 1; Col < Fresh.Grid.ColCount(); ++Col)
        if (Fresh.Grid.Cell(Col, Fresh.CarNumberRow) == Number) return Col;
      return 0;
    };
    for (size_t I = 0; I < C.Car99.size(); ++I)
      EXPECT_EQ(Fresh.Grid.Cell(Column("99"), Fresh.FirstLapRow + int(I)), C.Car99[I]) << "99 lap " << I + 1;
    for (size_t I = 0; I < C.Car58.size(); ++I)
      EXPECT_EQ(Fresh.Grid.Cell(Column("58"), Fresh.FirstLapRow + int(I)), C.Car58[I]) << "58 lap " << I + 1;
    // The second stint of car 99 (laps 3 to 6) is long enough in every case.
    EXPECT_EQ(Fresh.Grid.Cell(Column("99"), Fresh.FirstLapRow + 2), Text(C99, 3));
  }
}

TEST_F(LapTimesRaceTest, ExcludeSlowLapsKeepsASlowPitLapsMarkerAndClosesItsStint) {
  // A maximum at car 58's first pit lap: it and every slower lap are left out.
  const TCompetitorInfo& C = Car("58");
  MaxLapTime = int32_t(LapOf(C, 3).LapTime);
  Options.ExcludeSlowLaps = true;
  Options.ExcludeShortStint = true;
  // The first stint (2 laps and the pit lap: count 4) is short, the others
  // (3 laps and the pit lap: count 5) are not.
  Core.MinStintLaps = 5;
  Build();
  const int Col = ColumnOf("58");
  size_t Slow = 0;
  for (int Lap = 1; Lap <= 19; ++Lap) {
    const TLapTimes& L = LapOf(C, size_t(Lap));
    std::string Want = Lap <= 3 || L.LapTime >= MaxLapTime ? "" : LapTimesSecondsText(L.LapTime);
    if (L.LapStatus == "P") Want += "P";
    if (L.TrackStatus == "Y") Want += "Y";
    Slow += L.LapTime >= MaxLapTime;
    EXPECT_EQ(Core.Grid.Cell(Col, Core.FirstLapRow + Lap - 1), Want) << "lap " << Lap;
  }
  EXPECT_GE(Slow, 5u);
  // The item's rule also holds the averages to the maximum.
  EXPECT_NE(Core.Grid.Cell(Col, Core.CarNumberRow + 1), "");
}

TEST_F(LapTimesRaceTest, TheTowFilterLeavesOutLapsBelowTheThresholdAndWritesNoCellForThem) {
  Options.ShowAverages = false;
  Build();
  const int Col = ColumnOf("58");
  std::vector<std::string> Before;
  for (int Lap = 1; Lap <= 19; ++Lap) Before.push_back(Core.Grid.Cell(Col, Core.FirstLapRow + Lap - 1));
  // A threshold between the car's gaps on the straights.
  std::vector<int32_t> Gaps;
  for (int Lap = 1; Lap <= 19; ++Lap) Gaps.push_back(LapOf(Car("58"), size_t(Lap)).MinGapOnStraights);
  std::vector<int32_t> Sorted = Gaps;
  std::sort(Sorted.begin(), Sorted.end());
  ASSERT_LT(Sorted.front(), Sorted.back());
  TowThreshold = Sorted[Sorted.size() / 2];
  // Each lap row holds a marker of the build it came from.
  for (int Row = Core.FirstLapRow; Row < Core.Grid.RowCount(); ++Row) Core.Grid.SetCell(Col, Row, "earlier");
  Options.TowFilter = true;
  Build();
  size_t Skipped = 0;
  for (int Lap = 1; Lap <= 18; ++Lap) {
    const std::string Cell = Core.Grid.Cell(Col, Core.FirstLapRow + Lap - 1);
    if (Gaps[size_t(Lap - 1)] < TowThreshold) {
      EXPECT_EQ(Cell, "earlier") << "lap " << Lap;
      ++Skipped;
    } else {
      EXPECT_EQ(Cell, Before[size_t(Lap - 1)]) << "lap " << Lap;
    }
  }
  EXPECT_GT(Skipped, 0u);
  // Every lap below the threshold: the column is emptied from row 1 down,
  // its number included.
  TowThreshold = INT32_MAX;
  Build();
  for (int Row = 1; Row < Core.Grid.RowCount(); ++Row) EXPECT_EQ(Core.Grid.Cell(Col, Row), "") << Row;
}

TEST_F(LapTimesRaceTest, HighlightTowMarksLapsWhoseSmallestGapIsATow) {
  Options.HighlightTow = true;
  Build();
  const int Col = ColumnOf("58");
  size_t Tows = 0, Plain = 0;
  for (int Lap = 1; Lap <= 20; ++Lap) {
    const TLapTimes& L = LapOf(Car("58"), size_t(Lap));
    const bool Tow = L.MinimumGap > 0 && ((L.MinGapOnStraights == 0 && L.MinimumGap < TowThreshold) ||
                                          (L.MinGapOnStraights > 0 && L.MinGapOnStraights < TowThreshold));
    const std::string Cell = Core.Grid.Cell(Col, Core.FirstLapRow + Lap - 1);
    EXPECT_EQ(!Cell.empty() && Cell.back() == 'T', Tow) << "lap " << Lap << " " << Cell;
    (Tow ? Tows : Plain) += 1;
  }
  EXPECT_GT(Tows + Plain, 0u);
}

TEST_F(LapTimesRaceTest, RankingsListTheTableByBestTimeAndByTopAverageWithTheGapInPercent) {
  const TLapTimesResult R = Build();
  // N: no team car, so the session leader's lap minus one.
  EXPECT_EQ(Core.LapsToAverage, LiveSession.LeaderLap - 1);
  EXPECT_EQ(R.LapsToAverageCaption, "# Laps To Average (" + std::to_string(LiveSession.LeaderLap - 1) + "Laps, 100%)");
  // By best time: ascending fast times.
  std::vector<int64_t> Best;
  for (int Col = 1; Col <= R.HighestCol; ++Col) Best.push_back(Car(Core.Grid.Cell(Col, Core.CarNumberRow)).FastTime);
  std::sort(Best.begin(), Best.end());
  for (size_t K = 0; K < Best.size(); ++K) {
    EXPECT_EQ(Core.Grid.Cell(int(K) + 1, 4), LapTimesSecondsText(Best[K]));
    EXPECT_EQ(Car(Core.Grid.Cell(int(K) + 1, 3)).FastTime, Best[K]);
  }
  // By the top-N average: the first car alone, each later one with how much
  // slower it is in per cent of its own average.
  DbTable& T = Core.AverageTable();
  const auto TopOf = [&T](const std::string& Nr) {
    EXPECT_TRUE(T.Locate("Nr", {DbValue(Nr)}));
    return T.Get("AverageTopTimes").AsInt64();
  };
  const std::string First = Core.Grid.Cell(1, 1);
  ASSERT_EQ(First.find('('), std::string::npos);
  const double Reference = double(TopOf(First));
  for (int K = 2; K <= R.HighestCol; ++K) {
    const std::string Cell = Core.Grid.Cell(K, 1);
    const std::string Nr = Cell.substr(0, Cell.find(' '));
    const double A = double(TopOf(Nr));
    EXPECT_GE(A, Reference);
    EXPECT_EQ(Cell, Nr + " (" + FormatFixed((A - Reference) / A * 100, 2) + ")");
    EXPECT_EQ(Core.Grid.Cell(K, 2), LapTimesSecondsText(int64_t(A)));
  }
}

TEST_F(LapTimesRaceTest, NComesFromTheShareOrTheEnteredLapCount) {
  struct {
    double Fraction;
    int32_t Laps;
    int32_t WantN;
    const char* Caption;
  } Cases[] = {
      {1.0, 0, 20, "# Laps To Average (20Laps, 100%)"},
      {0.25, 0, 4, "# Laps To Average (4Laps, 25%)"},  // Round(0.25 x 21 - 1)
      {0, 12, 12, "# Laps To Average (12Laps)"},
      {0, 0, 0, "# Laps To Average (0Laps)"},
  };
  ASSERT_EQ(LiveSession.LeaderLap, 21);
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Caption);
    Core.AverageFraction = C.Fraction;
    Core.LapsToAverage = C.Laps;
    Core.EmptyAverages();
    const TLapTimesResult R = Build();
    EXPECT_EQ(Core.LapsToAverage, C.WantN);
    EXPECT_EQ(R.LapsToAverageCaption, C.Caption);
    if (C.WantN == 0) {
      // No lap is taken: the average ranking uses the green averages.
      EXPECT_EQ(Core.Grid.Cell(1, 1).find('('), std::string::npos);
      EXPECT_EQ(Core.Grid.Cell(2, 1).find('('), std::string::npos);
    }
  }
}

TEST_F(LapTimesRaceTest, TheMaximumLapTimeFollowsTheOptimalLapUpNeverDown) {
  // The generated track's speed trap counts as a standard section without a
  // time, so the decoded session has no optimal lap: the sum of its car's
  // best sections stands in.
  int64_t Optimal = 0;
  for (size_t S = 0; S < TrackData.SectionList.size(); ++S)
    if (TrackData.SectionList[S].SectionType == "S") Optimal += SessionBestSectors.Sections[S].SectionTime;
  ASSERT_GT(Optimal, 0);
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    SessionBestSectors.LapTime = Optimal;
  }
  struct {
    int32_t Before, After;
  } Cases[] = {
      {1000, int32_t(RoundHalfEven(1.5 * double(Optimal)))},
      {int32_t(Optimal) - 1, int32_t(RoundHalfEven(1.5 * double(Optimal)))},
      {int32_t(Optimal), int32_t(Optimal)},
      {1200000, 1200000},
  };
  for (const auto& C : Cases) {
    MaxLapTime = C.Before;
    EXPECT_EQ(Build().MaxLapTime, C.After) << C.Before;
  }
}

TEST_F(LapTimesRaceTest, ShowAllIsSwitchedOnWhenNoCarIsSelected) {
  Options.ShowAll = false;
  TLapTimesResult R = Build();
  EXPECT_TRUE(R.ShowAllSwitched);
  EXPECT_TRUE(Options.ShowAll);
  EXPECT_EQ(R.HighestCol, 8);
  // One car selected: that car alone, "Show All" stays off.
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    LiveCompetitors[size_t(FindCompetitor("58"))].Selected = true;
  }
  Options.ShowAll = false;
  TLapTimesCore Fresh;
  {
    const TModelReadGuard Read;
    R = Fresh.Build(Read.View(), Options, {MaxLapTime, TowThreshold});
  }
  EXPECT_FALSE(R.ShowAllSwitched);
  EXPECT_EQ(R.HighestCol, 1);
  EXPECT_EQ(Fresh.Grid.Cell(1, Fresh.CarNumberRow), "58");
}

TEST_F(LapTimesCoreTest, AnEmptyOrderAddsNoColumnAndLeavesShowAllAlone) {
  ResetSessionModel();
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    PointViewAtModel();
  }
  Options.ShowAll = false;
  const TLapTimesResult R = Build();
  EXPECT_FALSE(R.ShowAllSwitched);
  EXPECT_FALSE(Options.ShowAll);
  EXPECT_EQ(R.HighestCol, 0);
  EXPECT_EQ(Core.Grid.Cell(0, 0), "RANK");
}

TEST_F(LapTimesRaceTest, SectionModeShowsTheChosenSectionsTimes) {
  Options.SectionAnalysis = true;
  Core.SectionIndex = 1;
  Core.SectionName = TrackData.SectionList[1].Name;
  const TLapTimesResult R = Build();
  const TCompetitorInfo& C = Car("99");
  const int Col = ColumnOf("99");
  for (int Lap = 1; Lap <= 20; ++Lap) {
    const auto& S = LapOf(C, size_t(Lap)).Sections;
    const int64_t T = S.size() > 1 && S[1].SectionTime > 0 ? S[1].SectionTime : 3599999;
    const std::string Cell = Core.Grid.Cell(Col, Core.FirstLapRow + Lap - 1);
    if (T < 3599999)
      EXPECT_EQ(Cell.substr(0, LapTimesSecondsText(T).size()), LapTimesSecondsText(T)) << Lap;
    else
      EXPECT_EQ(Cell, "") << Lap;
  }
  EXPECT_NE(R.Caption.find("F3 - Section Analysis (" + Core.SectionName + ") ["), std::string::npos);
  // Without a chosen name the caption asks for one.
  Core.SectionName.clear();
  EXPECT_NE(Build().Caption.find("F3 - Section Analysis (Please Select Section) ["), std::string::npos);
}

}  // namespace

namespace {

// A replay positioned mid-session: the copy's cars keep no laps of their
// own, so the grid reads the live cars' laps up to each copy's lap count.
TEST_F(LapTimesCoreTest, AReplayPositionedMidSessionShowsTheLapsUpToItsTime) {
  DecodeSebring();
  int64_t ReplayPoint = 0;  // the replay copy's elapsed time, from the decoded race
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    // Half way through the leader's laps.
    const TCompetitorInfo& Leader = LiveCompetitors[size_t(PositionOrder[1].CompetitorIndex)];
    ReplayPoint = LapOf(Leader, size_t(Leader.Laps / 2)).ElapsedTime + 1;
    BuildReplayCopy(ReplayPoint);
    ASSERT_TRUE(ReplayState.Active);
  }
  const TLapTimesResult R = Build();
  ASSERT_GT(R.HighestCol, 3);
  int Fewer = 0;
  for (int Col = 1; Col <= R.HighestCol; ++Col) {
    const std::string Number = Core.Grid.Cell(Col, Core.CarNumberRow);
    const TCompetitorInfo* Copy = nullptr;
    for (const TCompetitorInfo& C : ReplayState.Competitors)
      if (C.Number == Number) Copy = &C;
    ASSERT_NE(Copy, nullptr) << Number;
    EXPECT_TRUE(Copy->LapTimes.empty());
    const TCompetitorInfo& Live = Car(Number);
    EXPECT_LE(Copy->Laps, Live.Laps) << Number;
    Fewer += Copy->Laps < Live.Laps;
    // The copy holds exactly the laps the car had ended by the replay point
    // (lap ends in the decoded race's own time).
    int Ended = 0;
    while (Ended < Live.Laps && LapOf(Live, size_t(Ended + 1)).ElapsedTime <= ReplayPoint) ++Ended;
    EXPECT_EQ(Copy->Laps, Ended) << Number;
    for (int Lap = 1; Lap <= Copy->Laps; ++Lap) {
      const TLapTimes& L = LapOf(Live, size_t(Lap));
      if (L.LapTime > 0 && L.LapTime < 3599999) {
        EXPECT_EQ(Core.Grid.Cell(Col, Core.FirstLapRow + Lap - 1).substr(0, LapTimesSecondsText(L.LapTime).size()),
                  LapTimesSecondsText(L.LapTime));
      }
    }
    for (int Row = Core.FirstLapRow + Copy->Laps; Row < Core.Grid.RowCount(); ++Row)
      EXPECT_EQ(Core.Grid.Cell(Col, Row), "") << Number << " row " << Row;
  }
  EXPECT_GT(Fewer, 3);
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  LeaveReplayCopy();
}

}  // namespace

namespace {

TEST_F(LapTimesRaceTest, HundredthsCutTheLapAndAverageTextsAndTheRankingsKeepTheirDigits) {
  Options.HighlightTow = true;  // the tow rows: seven sections
  Options.ReportDigits = 4;
  const TLapTimesResult Full = Build();
  const TLapTimesCells Before = Core.Grid;
  Options.Hundredths = true;
  Core.EmptyAverages();
  Build();
  const int Col = ColumnOf("58");
  // A lap cell loses its third decimal; its markers (the car runs lap 2 in
  // a tow) follow.
  const std::string Lap2 = Before.Cell(Col, Core.FirstLapRow + 1);
  const size_t Third = Lap2.find_last_of("0123456789");
  ASSERT_NE(Third, std::string::npos) << Lap2;
  EXPECT_EQ(Core.Grid.Cell(Col, Core.FirstLapRow + 1), Lap2.substr(0, Third) + Lap2.substr(Third + 1));
  const std::string Green = Before.Cell(Col, Core.CarNumberRow + 1);
  EXPECT_EQ(Core.Grid.Cell(Col, Core.CarNumberRow + 1), Green.substr(0, Green.size() - 1));
  for (int K = 1; K <= Full.HighestCol; ++K) {
    const std::string Fast = Before.Cell(K, 4);
    EXPECT_EQ(Core.Grid.Cell(K, 4), Fast.substr(0, Fast.size() - 1));
    // The top-N average with two decimals, fixed-point.
    const std::string Average = Core.Grid.Cell(K, 2);
    ASSERT_NE(Average.find('.'), std::string::npos);
    EXPECT_EQ(Average.size() - Average.find('.'), 3u) << Average;
    // The tow rows with the report digits.
    const std::string NonTow = Core.Grid.Cell(K, 5);
    if (!NonTow.empty()) {
      EXPECT_EQ(NonTow.size() - NonTow.find('.'), 5u) << NonTow;
    }
  }
}

}  // namespace
