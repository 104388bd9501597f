// The best lap table and its grid texts from a generated race and the
// recorded Sebring session: per car, by driver and from the session
// database; the reference lap, the section pass, the filters, the layout
// and the texts the filler writes.
#include <unistd.h>

#include <algorithm>
#include <map>

#include "BestLapsFixture.h"
#include "common/Numeric.h"
#include "common/StringHelpers.h"
#include "model/DerivedState.h"
#include "model/LapValidity.h"
#include "windows/frame/core/FrameCore.h"

TEST_F(BestLapsCoreTest, TheTableIsNamedWithTheProcessId) {
  EXPECT_EQ(BestLapsTableName(4242), "T4242FastestLaps");
  EXPECT_EQ(Table.TableName(), "T" + std::to_string(::getpid()) + "FastestLaps");
  DecodeRace();
  Table.Checks.ShowAll = true;
  Rebuild();
  ASSERT_NE(Table.Table(), nullptr);
  EXPECT_TRUE(Table.Table()->Exists());
}

TEST_F(BestLapsCoreTest, PerCarRowsMeasureEveryCarAgainstTheLeadersBestLap) {
  DecodeRace();
  Table.Checks.ShowAll = true;
  const TBestLapsOutcome O = Rebuild();
  EXPECT_TRUE(O.LaidOut);
  EXPECT_FALSE(O.ShowAllNeeded);
  EXPECT_EQ(O.Rows, 8u);
  const TBestLapsLayout L = Layout();
  const TBestLapsGrid G = Fill(L);
  ASSERT_EQ(G.Cells.size(), 8u);
  // The leader (slot 1 of the order) is the reference: its own delta is
  // empty, every other car's the difference of the best laps.
  const TCompetitorInfo Leader = Car("25");
  ASSERT_EQ(Leader.Rank, 1);
  EXPECT_EQ(Table.ReferenceLap().LapTime, Leader.FastTime);
  const int Delta = Column(L, "Delta"), Best = Column(L, "BestTime"), No = Column(L, "No");
  for (const std::string N : {"25", "58", "99", "6", "43"}) {
    SCOPED_TRACE(N);
    const int R = RowOf(G, N);
    ASSERT_GE(R, 0);
    const TCompetitorInfo C = Car(N);
    const std::vector<std::string>& Row = G.Cells[static_cast<size_t>(R)];
    EXPECT_EQ(Row[static_cast<size_t>(Best)], FormatFixed(C.FastTime / 1000.0, 3));
    EXPECT_EQ(Row[static_cast<size_t>(Delta)],
              N == "25" ? std::string() : FormatFixed((C.FastTime - Leader.FastTime) / 1000.0, 3));
    // Numbers take three characters, right-aligned.
    EXPECT_EQ(Row[static_cast<size_t>(No)].size(), 3u);
    EXPECT_EQ(Trim(Row[static_cast<size_t>(No)]), N);
  }
  // The rows come in the order of "Rank": the cars' positions.
  EXPECT_EQ(G.Cars.front().Number, "25");
}

TEST_F(BestLapsCoreTest, TheSectionPassRanksEverySectionAndMeasuresAgainstTheReference) {
  DecodeRace();
  Table.Checks.ShowAll = true;
  Rebuild();
  const TBestLapsLayout L = Layout();
  const TBestLapsGrid G = Fill(L);
  const int S02 = Column(L, "S02");
  ASSERT_GE(S02, 7);
  EXPECT_EQ(L.Titles[static_cast<size_t>(S02 + 1)], "Delta");
  EXPECT_EQ(L.Titles[static_cast<size_t>(S02 + 2)], "R02");
  // Ranks 1 .. 8 once each; the fastest row's time is the smallest.
  std::map<int, double> ByRank;
  for (const auto& Row : G.Cells) ByRank[std::stoi(Row[static_cast<size_t>(S02 + 2)])] = std::stod(Row[S02]);
  ASSERT_EQ(ByRank.size(), 8u);
  EXPECT_EQ(ByRank.begin()->first, 1);
  for (auto It = std::next(ByRank.begin()); It != ByRank.end(); ++It) EXPECT_LE(std::prev(It)->second, It->second);
  // The reference car's own section deltas are 0; "Delta vs Best
  // SectionTime" measures against the fastest row instead.
  const int Leader = RowOf(G, "25");
  EXPECT_EQ(G.Cells[static_cast<size_t>(Leader)][static_cast<size_t>(S02 + 1)], "0.000");
  Table.Checks.DeltaVsBestSectionTime = true;
  Rebuild(true);
  const TBestLapsGrid V = Fill(L);
  for (const auto& Row : V.Cells) {
    const double Gap = std::stod(Row[static_cast<size_t>(S02 + 1)]);
    EXPECT_NEAR(Gap, std::stod(Row[S02]) - ByRank.begin()->second, 0.0011);
    if (Row[static_cast<size_t>(S02 + 2)] == "1") {
      EXPECT_EQ(Row[static_cast<size_t>(S02 + 1)], "0.000");
    }
  }
}

TEST_F(BestLapsCoreTest, TheLayoutFollowsTheTrackAndTheOptions) {
  DecodeRace();
  EXPECT_EQ(Layout().Titles,
            (std::vector<std::string>{"", "P", "No", "Class", "Driver", "BestTime", "Delta", "ACC", "Delta", "RCC",
                                      "S01", "Delta", "R01", "S02", "Delta", "R02", "S03", "Delta", "R03", "Engine",
                                      "FL", "Tow", "ElapsedTime", "TOD"}));
  Table.Checks.ShowSpeed = true;
  Table.Checks.ShowByDrivers = true;
  Table.Program.DeltaPercentage = true;
  const TBestLapsLayout L = Layout();
  EXPECT_EQ(L.Titles[5], "BestSpeed");
  EXPECT_EQ(L.Titles[6], "Delta %");
  EXPECT_EQ(L.Titles[8], "Delta %");
  EXPECT_EQ(L.Titles.back(), "Rating");
  EXPECT_FALSE(DeltaTitlesStale(L.Titles, true));
  EXPECT_TRUE(DeltaTitlesStale(L.Titles, false));
  // One standard section: the ten columns "FL" to "Average", 17 in all.
  DecodeRace("", 1);
  Table.Checks = TBestLapsChecks();
  Table.Program = TBestLapsProgram();
  EXPECT_EQ(Layout().Titles,
            (std::vector<std::string>{"", "P", "No", "Class", "Driver", "BestTime", "Delta", "FL", "Laps", "LapTime",
                                      "\xC2\xB1 FLT", "PTS", "PTime", "\xC2\xB1 PT", "ElapsedTime", "TOD",
                                      "Average"}));
}

TEST_F(BestLapsCoreTest, TheWidthsFollowTheSectionKindsAndTheHideOptions) {
  DecodeRace();
  struct TCase {
    const char* Name;
    void (*Set)(TBestLapsChecks&);
    // Samples of: Delta (lap), ACC, its delta, RCC, S01, its delta, R01, Engine, Tow.
    std::vector<std::string> Expected;
  };
  const TCase Cases[] = {
      {"defaults", [](TBestLapsChecks&) {},
       {"000.0000", "000.0000", "000.000", "000", "000.0000", "000.000", "000", "", "00.0000"}},
      {"hide deltas", [](TBestLapsChecks& C) { C.HideDeltas = true; },
       {"", "000.0000", "", "000", "000.0000", "", "000", "", "00.0000"}},
      {"hide times and ranks", [](TBestLapsChecks& C) { C.HideSectionTimes = C.HideSectionRank = true; },
       {"000.0000", "", "000.000", "", "", "000.000", "", "", "00.0000"}},
      {"standard off, engine on", [](TBestLapsChecks& C) { C.StandardSections = false; C.Engine = true; },
       {"000.0000", "", "", "", "", "", "", "XXXXXXXXXX", "00.0000"}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    Table.Checks = TBestLapsChecks();
    C.Set(Table.Checks);
    const TBestLapsLayout L = Layout();
    const std::vector<std::string> W = BestLapsWidthSamples(L, Track(), Table.Checks);
    const std::vector<std::string> Got = {W[6],  W[7],  W[8],  W[9],  W[10], W[11], W[12],
                                          W[static_cast<size_t>(Column(L, "Engine"))],
                                          W[static_cast<size_t>(Column(L, "Tow"))]};
    EXPECT_EQ(Got, C.Expected);
    EXPECT_EQ(W[0], "");
    EXPECT_EQ(W[4], "XXXXXXXXXXXXXXXX");
  }
}

TEST_F(BestLapsCoreTest, ByDriverEveryCarAndDriverGetsARowRankedByTheirBestLap) {
  DecodeRace();
  Table.Checks.ShowAll = true;
  Table.Checks.ShowByDrivers = true;
  std::vector<std::string> Met;
  Table.Choices.Classification = [](const std::string& Driver) {
    return Driver.rfind("Ana", 0) == 0 ? std::string("Gold") : std::string();
  };
  Table.Choices.RatingCounts = [&Met](const std::string& Rating) {
    if (std::find(Met.begin(), Met.end(), Rating) == Met.end()) Met.push_back(Rating);
    return true;
  };
  const TBestLapsOutcome O = Rebuild();
  EXPECT_EQ(O.Rows, 16u);
  EXPECT_EQ(Met, (std::vector<std::string>{"Gold", ""}));
  const TBestLapsLayout L = Layout();
  const TBestLapsGrid G = Fill(L);
  const int Driver = Column(L, "Driver"), P = Column(L, "P"), Rating = Column(L, "Rating"), FL = Column(L, "FL");
  // Each driver's best is the fastest of the laps recorded under that name.
  const TCompetitorInfo C = Car("99");
  std::map<std::string, std::pair<int64_t, int>> Best;
  for (size_t I = 0; I < C.LapTimes.size(); ++I) {
    const TLapTimes& Lap = C.LapTimes[I];
    if (Lap.Driver.empty() || Lap.LapTime < 1) continue;
    auto& B = Best[Lap.Driver];
    if (B.first == 0 || Lap.LapTime < B.first) B = {Lap.LapTime, Lap.Lap};
  }
  ASSERT_EQ(Best.size(), 2u);
  int Rows = 0;
  for (const auto& Row : G.Cells) {
    if (Trim(Row[2]) != "99") continue;
    ++Rows;
    const auto& B = Best.at(Row[static_cast<size_t>(Driver)]);
    EXPECT_EQ(Row[5], FormatFixed(B.first / 1000.0, 3));
    EXPECT_EQ(Row[static_cast<size_t>(FL)], std::to_string(B.second));
    EXPECT_EQ(Row[static_cast<size_t>(Rating)], Row[static_cast<size_t>(Driver)] == "Ana Berg" ? "Gold" : "");
  }
  EXPECT_EQ(Rows, 2);
  // Ranked 1 .. 16 by best time.
  EXPECT_EQ(G.Cells.front()[static_cast<size_t>(P)], "1");
  EXPECT_EQ(G.Cells.back()[static_cast<size_t>(P)], "16");
  // A rating that does not count leaves its drivers out.
  Table.Choices.RatingCounts = [](const std::string& Rating) { return Rating != "Gold"; };
  EXPECT_EQ(Rebuild().Rows, 15u);
}

TEST_F(BestLapsCoreTest, NumbersAreFilteredByTheirPrefixesAndCutToTheirField) {
  // Cars of the entry list the race never ran: one lap each after the race.
  std::string More;
  for (const char* N : {"P12", "Pos1", "UN5", "12345"})
    More += std::string("$A,\"") + N + "\",\"" + N + "\",0,\"A\",\"Driver\",\"Car\",1\r\n$G,20,\"" + N +
            "\",1,\"00:30:00.000\"\r\n$J,\"" + N + "\",\"00:02:10.000\",\"00:30:00.000\"\r\n$H,20,\"" + N +
            "\",1,\"00:02:10.000\"\r\n";
  DecodeRace(More);
  Table.Checks.ShowAll = true;
  Table.Checks.ExcludeOtherClasses = false;
  Rebuild();
  const TBestLapsGrid G = Fill(Layout());
  std::vector<std::string> Numbers;
  for (const auto& Row : G.Cells) Numbers.push_back(Row[2]);
  EXPECT_NE(std::find(Numbers.begin(), Numbers.end(), "P12"), Numbers.end());
  EXPECT_NE(std::find(Numbers.begin(), Numbers.end(), "1234"), Numbers.end());
  EXPECT_NE(std::find(Numbers.begin(), Numbers.end(), "  6"), Numbers.end());
  for (const char* Out : {"Pos1", "UN5"}) EXPECT_EQ(std::find(Numbers.begin(), Numbers.end(), Out), Numbers.end());
}

TEST_F(BestLapsCoreTest, AnEmptyModelAsksForShowAllCarsOnceThenShowsAnEmptyGrid) {
  const TBestLapsOutcome First = Rebuild();
  EXPECT_TRUE(First.ShowAllNeeded);
  Table.Checks.ShowAll = true;
  const TBestLapsOutcome Second = Rebuild();
  EXPECT_FALSE(Second.ShowAllNeeded);
  const TBestLapsGrid G = Fill(Layout());
  EXPECT_TRUE(G.Cells.empty());
  EXPECT_EQ(G.RowCount(), 2);
  // Cars not selected for graphs are left out without "Show All Cars".
  DecodeRace();
  Table.Checks.ShowAll = false;
  EXPECT_TRUE(Rebuild().ShowAllNeeded);
}

TEST_F(BestLapsCoreTest, DeltaPercentFollowsTheFirstRowOfTheCurrentSort) {
  DecodeRace();
  Table.Checks.ShowAll = true;
  Table.Program.DeltaPercentage = true;
  Rebuild();
  const TBestLapsLayout L = Layout();
  const double Leader = Car("25").FastTime, Second = Car("58").FastTime, Six = Car("6").FastTime;
  TBestLapsGrid G = Fill(L);
  EXPECT_EQ(G.Cells[static_cast<size_t>(RowOf(G, "58"))][6], FormatFixed(-(Second - Leader) / Leader * 100, 3));
  // Sorted by number, "  6" is the first row and the base.
  TSortState Sort;
  ASSERT_TRUE(SelectIndex(*Table.Table(), Sort, "No"));
  G = Fill(L);
  EXPECT_EQ(G.Cars.front().Number, "6");
  EXPECT_EQ(G.Cells[static_cast<size_t>(RowOf(G, "58"))][6], FormatFixed(-(Second - Leader) / Six * 100, 3));
  // The sort survives a rebuild.
  Rebuild();
  EXPECT_EQ(Fill(L).Cars.front().Number, "6");
}

TEST_F(BestLapsCoreTest, TheDatabaseModeTakesEveryCarsBestLapFromTheSessionFile) {
  ResetSessionModel();
  ASSERT_TRUE(OpenSessionDatabase(DatabasesFolder + "Sebring.abs", true));
  DecodeFeedFile(std::string(KorvaneFeedsDir()) + "/2009_Sebring_ALMS_Session_4.txt");
  Table.SessionDb = SessionDatabase;
  Table.Checks.ShowAll = true;
  Table.Checks.UseDatabase = true;
  Rebuild();
  const TBestLapsLayout L = Layout();
  const TBestLapsGrid G = Fill(L);
  ASSERT_FALSE(G.Cells.empty());
  // A car with a recorded best lap has it from the file too.
  int Checked = 0;
  for (const auto& Row : G.Cells) {
    SCOPED_TRACE(Row[2]);
    const TCompetitorInfo C = Car(Row[2]);
    if (C.FastLap < 1) continue;
    ++Checked;
    EXPECT_EQ(Row[5], FormatFixed(C.FastTime / 1000.0, 3));
  }
  EXPECT_GE(Checked, 5);
  EXPECT_EQ(G.Cells.front()[1], "1");
  EXPECT_EQ(G.Cells.front()[6], "");
}

TEST_F(BestLapsCoreTest, TheDatabaseModeReadsEverySessionOfTheFileAndAddsTheCarsItFinds) {
  ResetSessionModel();
  ASSERT_TRUE(OpenSessionDatabase(DatabasesFolder + "Weekend.abs", true));
  DecodeFeedFile(std::string(KorvaneFeedsDir()) + "/2009_Sebring_ALMS_Session_4.txt");
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    // The next session of the file: a fresh live model, the same file.
    ResetLiveModel();
    ResetSessionInfo();
    PositionOrder.assign(1, TScoreboard());
    BestLapOrder.assign(1, TScoreboard());
    LiveSession.TimeFactor = 1;
  }
  std::string More;
  for (const char* N : {"P12", "UN5"})
    More += std::string("$A,\"") + N + "\",\"" + N + "\",0,\"A\",\"Driver\",\"Car\",1\r\n$G,20,\"" + N +
            "\",1,\"00:30:00.000\"\r\n$J,\"" + N + "\",\"00:02:10.000\",\"00:30:00.000\"\r\n$H,20,\"" + N +
            "\",1,\"00:02:10.000\"\r\n";
  DecodeFeedText(RaceLogText(RaceOptions()) + More, true);
  EXPECT_EQ(Car("40").Number, "");
  Table.SessionDb = SessionDatabase;
  Table.Checks.ShowAll = true;
  Table.Checks.UseDatabase = true;
  Rebuild();
  const TBestLapsLayout L = Layout();
  const TBestLapsGrid G = Fill(L);
  std::map<std::string, int> Rows;
  for (const auto& Row : G.Cells) ++Rows[Row[2]];
  // A car of the earlier session only is there once (the file lists it
  // under two classes), and joined the live list.
  EXPECT_EQ(Rows["40"], 1);
  EXPECT_EQ(Car("40").Number, "40");
  EXPECT_EQ(Rows["25"], 1);
  // Numbers beginning with "P" or "UN" are left out here.
  EXPECT_EQ(Rows.count("P12"), 0u);
  EXPECT_EQ(Rows.count("UN5"), 0u);
  // Ranked by best time over both sessions.
  for (size_t I = 0; I < G.Cells.size(); ++I) EXPECT_EQ(G.Cells[I][1], std::to_string(I + 1));
}

TEST_F(BestLapsCoreTest, ACarWithoutABestLapHasARowButIsNotShown) {
  DecodeSebring();
  Table.Checks.ShowAll = true;
  Table.Checks.ExcludeOtherClasses = false;
  const TBestLapsOutcome O = Rebuild();
  const TBestLapsGrid G = Fill(Layout());
  // Every car with a position has a row; only those with a best lap show.
  size_t Ranked = 0, Timed = 0;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    for (const TCompetitorInfo& C : LiveCompetitors) {
      if (C.Rank < 1) continue;
      ++Ranked;
      if (C.FastLap >= 0 && static_cast<size_t>(C.FastLap) < C.LapTimes.size() &&
          C.LapTimes[static_cast<size_t>(C.FastLap)].LapTime > 0)
        ++Timed;
    }
  }
  EXPECT_EQ(O.Rows, Ranked);
  EXPECT_EQ(G.Cells.size(), Timed);
  EXPECT_LT(Timed, Ranked);
  for (const std::string Untimed : {"21", "9", "7"}) EXPECT_EQ(RowOf(G, Untimed), -1) << Untimed;
  EXPECT_GE(RowOf(G, "40"), 0);
}

TEST_F(BestLapsCoreTest, ExcludeOtherClassesShowsTheTeamCarsClassAgainstItsLeader) {
  DecodeRace();
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    RefreshTeamCarCopy("8");
  }
  ASSERT_EQ(Car("8").ClassName, "GTC");
  Table.Checks.ShowAll = true;
  Rebuild();
  const TBestLapsLayout L = Layout();
  const TBestLapsGrid G = Fill(L);
  ASSERT_EQ(G.Cells.size(), 2u);
  // Its class leader is the reference; positions are the class positions
  // and the sections are ranked within the class.
  const TCompetitorInfo Leader = Car("43"), Team = Car("8");
  EXPECT_EQ(Table.ReferenceLap().LapTime, Leader.FastTime);
  const int S02 = Column(L, "S02");
  for (const auto& Row : G.Cells) {
    const std::string N = Trim(Row[2]);
    EXPECT_EQ(Row[1], std::to_string(Car(N).ClassRank));
    EXPECT_EQ(Row[6], N == "43" ? std::string() : FormatFixed((Team.FastTime - Leader.FastTime) / 1000.0, 3));
    EXPECT_TRUE(Row[static_cast<size_t>(S02 + 2)] == "1" || Row[static_cast<size_t>(S02 + 2)] == "2");
  }
  // Without the option every class is back, against the overall leader.
  Table.Checks.ExcludeOtherClasses = false;
  Rebuild(true);
  EXPECT_EQ(Fill(Layout()).Cells.size(), 8u);
  EXPECT_EQ(Table.ReferenceLap().LapTime, Car("25").FastTime);
}

TEST_F(BestLapsCoreTest, TheTowFilterTakesEveryCarsBestNonTowLap) {
  DecodeRace();
  TowFilter = 1;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    CheckLapValidity();
  }
  Table.Checks.ShowAll = true;
  Table.Checks.ExcludeOtherClasses = false;
  Rebuild();
  const TBestLapsGrid G = Fill(Layout());
  ASSERT_FALSE(G.Cells.empty());
  for (const auto& Row : G.Cells) {
    const TCompetitorInfo C = Car(Trim(Row[2]));
    SCOPED_TRACE(C.Number);
    EXPECT_EQ(Row[5], FormatFixed(C.BestNonTowLap.LapTime / 1000.0, 3));
    EXPECT_EQ(Row[1], std::to_string(C.NonTowRank));
  }
}

TEST_F(BestLapsCoreTest, ATableMadeForAnotherTrackIsFilledUntilTheRefreshMakesItAnew) {
  DecodeRace();
  Table.Checks.ShowAll = true;
  Table.Checks.ExcludeOtherClasses = false;
  Rebuild();
  ASSERT_TRUE(Table.HasSectionField(Track().ByName("S03")->Index, "S03"));
  // The next session runs on a track of fewer sections: the fields of the
  // sections it lacks stay empty.
  DecodeSebring();
  const TBestLapsOutcome Kept = Rebuild();
  EXPECT_FALSE(Kept.LaidOut);
  EXPECT_GT(Kept.Rows, 0u);
  EXPECT_FALSE(Fill(Layout()).Cells.empty());
  const TBestLapsOutcome Made = Rebuild(true);
  EXPECT_TRUE(Made.LaidOut);
  EXPECT_FALSE(Table.Table()->HasField(SectionField(6)));
}

TEST_F(BestLapsCoreTest, ByDriverTheEarlierOfTwoEqualLapsStaysTheBest) {
  DecodeRace();
  const TCompetitorInfo Before = Car("99");
  // Two more laps of 90 s each, faster than any of the race.
  const auto Clock = [](int64_t Ms) {
    char T[32];
    std::snprintf(T, sizeof T, "%02d:%02d:%02d.%03d", int(Ms / 3600000), int(Ms / 60000 % 60), int(Ms / 1000 % 60),
                  int(Ms % 1000));
    return std::string(T);
  };
  std::string More;
  for (int I = 1; I <= 2; ++I)
    More += "$G," + std::to_string(Before.Rank) + ",\"99\"," + std::to_string(Before.Laps + I) + ",\"" +
            Clock(Before.ElapsedTime + I * 90000) + "\"\r\n$J,\"99\",\"00:01:30.000\",\"" +
            Clock(Before.ElapsedTime + I * 90000) + "\"\r\n";
  DecodeFeedText(More, true);
  const TCompetitorInfo After = Car("99");
  std::vector<int32_t> Equal;
  std::string Driver;
  for (size_t I = 0; I < After.LapTimes.size(); ++I)
    if (After.LapTimes[I].LapTime == 90000) {
      Equal.push_back(After.LapTimes[I].Lap);
      Driver = After.LapTimes[I].Driver;
    }
  ASSERT_EQ(Equal.size(), 2u);
  ASSERT_FALSE(Driver.empty());
  Table.Checks.ShowAll = true;
  Table.Checks.ShowByDrivers = true;
  Rebuild();
  const TBestLapsLayout L = Layout();
  const TBestLapsGrid G = Fill(L);
  const int FL = Column(L, "FL");
  int Found = 0;
  for (const auto& Row : G.Cells)
    if (Trim(Row[2]) == "99" && Row[4] == Driver) {
      ++Found;
      EXPECT_EQ(Row[static_cast<size_t>(FL)], std::to_string(Equal.front()));
      EXPECT_EQ(Row[5], "90.000");
    }
  EXPECT_EQ(Found, 1);
}

TEST_F(BestLapsCoreTest, ASectionTheBestLapLacksShowsThreeEmptyCells) {
  DecodeRace();
  Table.Checks.ShowAll = true;
  Rebuild();
  const TBestLapsLayout L = Layout();
  const TBestLapsGrid G = Fill(L);
  // The race's best laps carry no time for the section after the line.
  const int S01 = Column(L, "S01");
  const int32_t Index = Track().ByName("S01")->Index;
  DbTable& T = *Table.Table();
  T.SetFiltered(false);
  T.First();
  ASSERT_FALSE(T.Eof());
  EXPECT_EQ(T.Get(SectionField(Index)).AsInt64(), kBestLapsNoTime);
  for (const auto& Row : G.Cells)
    for (int C = S01; C < S01 + 3; ++C) EXPECT_EQ(Row[static_cast<size_t>(C)], "") << C;
  // The next section's values stand under their own titles.
  const int S02 = Column(L, "S02");
  for (const auto& Row : G.Cells) EXPECT_FALSE(Row[static_cast<size_t>(S02)].empty());
}

// The reference lap without a time in a section (the leader's best lap has
// not run it, early in a race): no row's Delta in that section is its time
// less the "no time" of an hour; they measure against the fastest row.
TEST_F(BestLapsCoreTest, AReferenceWithoutASectionTimeGivesNoHourLongDelta) {
  DecodeRace();
  Table.Checks.ShowAll = true;
  const int32_t Index = Track().ByName("S02")->Index;
  for (const int64_t Missing : {int64_t{kBestLapsNoTime}, int64_t{0}}) {
    SCOPED_TRACE(Missing);
    {
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      for (TCompetitorInfo& C : LiveCompetitors)
        if (C.Number == "25" && static_cast<size_t>(Index) < C.BestLap.Sections.size())
          C.BestLap.Sections[static_cast<size_t>(Index)].SectionTime = Missing;
    }
    Rebuild(true);
    const TBestLapsLayout L = Layout();
    const TBestLapsGrid G = Fill(L);
    const int S02 = Column(L, "S02");
    ASSERT_GE(S02, 0);
    double Fastest = 1e9;
    for (const auto& Row : G.Cells)
      if (!Row[static_cast<size_t>(S02)].empty()) Fastest = std::min(Fastest, std::stod(Row[static_cast<size_t>(S02)]));
    for (const auto& Row : G.Cells) {
      const std::string& Delta = Row[static_cast<size_t>(S02 + 1)];
      if (Row[static_cast<size_t>(S02)].empty() || Delta.empty()) continue;
      EXPECT_NEAR(std::stod(Delta), std::stod(Row[static_cast<size_t>(S02)]) - Fastest, 0.0011) << Delta;
    }
  }
}
