// The best lap grid's cell looks, heat map colours, captions, sorts and
// fixed columns, and the two commands on the live model of a generated race.
#include <mutex>

#include "BestLapsFixture.h"
#include "model/LiveCars.h"
#include "model/LapValidity.h"
#include "windows/bestlaps/core/BestLapsCommands.h"

TEST(BestLapsHeatMap, TheWalkPicksTheRowOfTheDifference) {
  const ArrayOfHeatMap Rows = BestLapsHeatRows();
  struct TCase {
    const char* Name;
    double Car;  // seconds, against a base of 100
    TColor Expected;
  } const Cases[] = {
      {"3 % slower", 103, 0x008CFF},   {"level", 100, 0x800080},      {"no time", 0, 0x800080},
      {"0.3 % faster", 99.7, 0x98FB98}, {"15 % slower", 115, 0x0000FF}, {"7 % faster", 93, 0x9AFA00},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(HeatColor(Rows, 100, C.Car), C.Expected);
  }
}

TEST(BestLapsCaption, TheCaptionNamesTheModeAndTheSessionWhileFloating) {
  struct TCase {
    bool Tow, Drivers, Floating;
    double Elapsed;
    const char* Expected;
  } const Cases[] = {
      {false, false, true, 754.5, "F4 - Best Lap Analysis [R1 at 12:34.500]"},
      {false, true, true, 754.5, "F4 - Driver Best Lap Analysis [R1 at 12:34.500]"},
      {true, true, true, 754.5, "F4 - Best Non-Tow Lap Analysis (70.00 ) [R1 at 12:34.500]"},
      {false, false, false, 754.5, "F4 - Best Lap Analysis"},
      {true, false, true, 0, "F4 - Best Non-Tow Lap Analysis"},
      {false, true, true, 0, "F4 - Driver Best Lap Analysis"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Expected);
    EXPECT_EQ(BestLapsCaption(C.Tow, C.Drivers, C.Floating, 70000, 1, "R1", C.Elapsed), C.Expected);
  }
}

TEST(BestLapsNumbers, FixedPointWithAtMostSevenSignificantDigits) {
  EXPECT_EQ(BestLapsNumber(98.584, 3), "98.584");
  EXPECT_EQ(BestLapsNumber(-1, 3), "-1.000");
  EXPECT_EQ(BestLapsNumber(12345.6789, 4), "12345.6800");
  EXPECT_EQ(BestLapsNumber(0, 2), "0.00");
}

class BestLapsLooksTest : public BestLapsCoreTest {
 protected:
  void SetUp() override {
    BestLapsCoreTest::SetUp();
    DecodeRace();
    Table.Checks.ShowAll = true;
    Rebuild();
    L = Layout();
    G = Fill(L);
    T = Track();
  }
  TBestLapsCellLook Look(const TBestLapsPaint& P, int Col, const std::string& Number) {
    const int R = RowOf(G, Number);
    return BestLapsCellLook(P, L, T, Col, R + 1, &G.Cells[static_cast<size_t>(R)], &G.Cars[static_cast<size_t>(R)]);
  }
  TBestLapsLayout L;
  TBestLapsGrid G;
  TBestLapsTrack T;
};

TEST_F(BestLapsLooksTest, TeamCarsClassColoursAndSessionBestRanks) {
  TBestLapsPaint P;
  P.TeamCars = "58,6";
  P.TeamCarColor = 0x0000FF;
  P.HighlightColor = 0x00FF00;
  const int S01 = Column(L, "S02");
  // The team car's colour in the name columns and across its row.
  EXPECT_EQ(Look(P, 2, "58").Background, 0x0000FFu);
  EXPECT_EQ(Look(P, 5, "58").Background, 0x0000FFu);
  EXPECT_EQ(Look(P, 3, "6").Background, 0x00FF00u);
  // Another car's name columns take its class colour.
  const TBestLapsRowCar& Other = G.Cars[static_cast<size_t>(RowOf(G, "43"))];
  ASSERT_TRUE(Other.Found);
  EXPECT_EQ(Look(P, 3, "43").Background, Other.ClassColor);
  // The group of a section whose rank reads "1" in the session best colour.
  for (size_t R = 0; R < G.Cells.size(); ++R) {
    const bool First = G.Cells[R][static_cast<size_t>(S01 + 2)] == "1";
    const TBestLapsCellLook C = BestLapsCellLook(P, L, T, S01, int(R) + 1, &G.Cells[R], &G.Cars[R]);
    EXPECT_EQ(C.Background == P.SessionBestColor, First);
  }
  // Placement: column 0 draws nothing, 1 and 3 centred, the driver left,
  // multiples of 3 and the times right.
  EXPECT_FALSE(Look(P, 0, "43").DrawText);
  EXPECT_EQ(Look(P, 1, "43").Align, TCellTextAlign::Center);
  EXPECT_EQ(Look(P, 4, "43").Align, TCellTextAlign::Left);
  EXPECT_EQ(Look(P, 6, "43").Align, TCellTextAlign::Right);
  EXPECT_EQ(Look(P, Column(L, "TOD"), "43").Align, TCellTextAlign::Right);
  EXPECT_EQ(Look(P, 7, "43").Align, TCellTextAlign::Center);
  EXPECT_TRUE(Look(P, 5, "43").RightLine);
}

TEST_F(BestLapsLooksTest, TheHeatMapColoursSectionCellsAgainstTheLeader) {
  TBestLapsPaint P;
  P.HeatMap = true;
  const int S02 = Column(L, "S02");
  // The leader's own cells are purple (level), unless they are session bests.
  const TBestLapsCellLook Own = Look(P, S02, "25");
  EXPECT_EQ(Own.Background, 0x800080u);
  // Every car slower than the leader in the section is on the red side.
  const TCompetitorInfo Leader = Car("25");
  const TBestLapsTrack Tr = Track();
  const size_t Index = static_cast<size_t>(Tr.ByName("S02")->Index);
  for (const std::string N : {"43", "8"}) {
    const TCompetitorInfo C = Car(N);
    const double Share =
        (Leader.BestLap.Sections[Index].SectionTime - C.BestLap.Sections[Index].SectionTime) * 100.0 /
        Leader.BestLap.Sections[Index].SectionTime;
    EXPECT_EQ(Look(P, S02, N).Background, BestLapsHeatRows()[HeatMapRow(BestLapsHeatRows(), Share)].Color);
  }
  // Without the option the cells keep the row's colours.
  P.HeatMap = false;
  EXPECT_EQ(Look(P, S02, "43").Background, P.WindowColor);
}

TEST_F(BestLapsLooksTest, TitlesShowAliasesWhileSortsUseTheNames) {
  TBestLapsPaint P;
  P.UseAlternateSectionNames = true;
  TBestLapsTrack Aliased = T;
  for (TBestLapsSection& S : Aliased.List) S.Alias = "Turn " + S.Name;
  const int S01 = Column(L, "S01");
  EXPECT_EQ(BestLapsCellLook(P, L, Aliased, S01, 0, nullptr, nullptr).Text, "Turn S01");
  EXPECT_EQ(BestLapsCellLook(P, L, Aliased, S01, 0, nullptr, nullptr).Background, P.TitleColor);
  EXPECT_EQ(BestLapsSortField(L, Aliased, S01), SectionField(Aliased.ByName("S01")->Index));
  EXPECT_EQ(BestLapsSortField(L, Aliased, S01 + 2), SectionField(Aliased.ByName("S01")->Index));
  EXPECT_EQ(BestLapsSortField(L, Aliased, 0), "");
  EXPECT_EQ(BestLapsSortField(L, Aliased, 4), "Driver");
  EXPECT_EQ(BestLapsSortField(L, Aliased, 6), "BestTime");
  // The fixed columns shrink to one on the title row's left columns.
  EXPECT_EQ(BestLapsFixedColumns(L.Titles, 5, 3, 0), 1);
  EXPECT_EQ(BestLapsFixedColumns(L.Titles, 1, 10, 3), 5);
  EXPECT_EQ(BestLapsFixedColumns(L.Titles, 5, 10, 3), 5);
}

class BestLapsCommandsTest : public BestLapsCoreTest {
 protected:
  static int32_t IndexOf(const std::string& Number) {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    for (size_t I = 0; I < LiveCompetitors.size(); ++I)
      if (LiveCompetitors[I].Number == Number) return static_cast<int32_t>(I);
    return -1;
  }
  static TInvalidateResult Invalidate(const std::string& Number, bool Tow) {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    const int32_t I = IndexOf(Number);
    return InvalidateFastLap(I, OfferedLap(LiveCompetitors[static_cast<size_t>(I)], Tow), Tow, Number);
  }
  static void Reset(const std::string& Number, bool Tow) {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    ResetInvalidatedLaps(IndexOf(Number), Tow);
  }
};

TEST_F(BestLapsCommandsTest, InvalidatingTheBestLapFindsTheNextBestAndTheNonTowBestToo) {
  DecodeRace();
  const TCompetitorInfo Before = Car("25");
  EXPECT_EQ(InvalidateQuestion(Before.FastLap, "25"), "Invalidate Lap #" + std::to_string(Before.FastLap) +
                                                          " for Car #25?");
  // The next best lap among the others.
  int32_t Next = 0;
  int64_t NextTime = 0;
  for (size_t I = 1; I < Before.LapTimes.size(); ++I) {
    const TLapTimes& L = Before.LapTimes[I];
    if (int32_t(I) != Before.FastLap && L.LapTime > 0 && (NextTime == 0 || L.LapTime < NextTime))
      Next = int32_t(I), NextTime = L.LapTime;
  }
  const TInvalidateResult R = Invalidate("25", false);
  EXPECT_EQ(R.Message, "Refresh displays for updated Fast Lap for Car #25. Changed from " +
                           std::to_string(Before.FastLap) + " to " + std::to_string(Next) + ".");
  const TCompetitorInfo After = Car("25");
  EXPECT_EQ(After.LapTimes[static_cast<size_t>(Before.FastLap)].LapStatus, "INVALIDATED");
  EXPECT_EQ(After.FastLap, Next);
  EXPECT_EQ(After.FastTime, NextTime);
  EXPECT_EQ(After.BestLap.Lap, Next);
  // The best non-tow lap leaves the struck lap as well.
  EXPECT_NE(After.NonTowFastLap, Before.FastLap);
  // Striking every timed lap leaves lap 0 and one hour.
  for (int I = 0; I < 20 && Car("25").FastLap > 0; ++I) Invalidate("25", false);
  EXPECT_EQ(Car("25").FastLap, 0);
  EXPECT_EQ(Car("25").FastTime, 3600000);
  // The reset gives every struck lap its plain status and the best lap back.
  std::vector<size_t> Struck;
  const TCompetitorInfo Down = Car("25");
  for (size_t I = 1; I < Down.LapTimes.size(); ++I)
    if (Down.LapTimes[I].LapStatus == "INVALIDATED") Struck.push_back(I);
  EXPECT_GE(Struck.size(), 5u);
  Reset("25", false);
  const TCompetitorInfo Back = Car("25");
  EXPECT_EQ(Back.FastLap, Before.FastLap);
  for (size_t I : Struck) {
    SCOPED_TRACE(I);
    bool Pit = false;
    for (const TSectionTimes& S : Back.PitStopList) Pit = Pit || S.Lap == int32_t(I);
    EXPECT_EQ(Back.LapTimes[I].LapStatus, Pit ? "P" : "T");
  }
}

TEST_F(BestLapsCommandsTest, UnderTheTowFilterTheLapBecomesATowLapWithoutAMessage) {
  DecodeRace();
  TowFilter = 1;
  std::string Number;  // the first car with a best lap without a tow
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    CheckLapValidity();
    for (const TCompetitorInfo& C : LiveCompetitors)
      if (Number.empty() && OfferedLap(C, true) >= 1) Number = C.Number;
  }
  ASSERT_FALSE(Number.empty());
  const TCompetitorInfo Before = Car(Number);
  const int32_t Lap = OfferedLap(Before, true);
  const TInvalidateResult R = Invalidate(Number, true);
  EXPECT_TRUE(R.Done);
  EXPECT_EQ(R.Message, "");
  EXPECT_EQ(Car(Number).LapTimes[static_cast<size_t>(Lap)].LapStatus, "TOWLAP");
  EXPECT_NE(Car(Number).NonTowFastLap, Lap);
  // The best lap itself stays.
  EXPECT_EQ(Car(Number).FastLap, Before.FastLap);
  Reset(Number, true);
  EXPECT_NE(Car(Number).LapTimes[static_cast<size_t>(Lap)].LapStatus, "TOWLAP");
  EXPECT_EQ(Car(Number).NonTowFastLap, Before.NonTowFastLap);
}
