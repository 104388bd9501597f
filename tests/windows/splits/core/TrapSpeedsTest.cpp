// The trap speeds over a generated race whose track gains speed traps: a
// trap over the second section's lines (a quarter mile), one of length 0
// and a pit trap; the rows of each mode, ranks, deltas, speeds, titles,
// widths and the sort of a title double click.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>

#include "common/DataFolder.h"
#include "model/DerivedState.h"
#include "model/FeedBuffer.h"
#include "model/LiveCars.h"
#include "model/LiveClasses.h"
#include "model/LiveSessionRecord.h"
#include "model/ModelView.h"
#include "model/ReplayCopy.h"
#include "model/Settings.h"
#include "model/LiveTrack.h"
#include "model/Classes.h"
#include "store/SessionDatabase.h"
#include "tests/support/RecordedFeed.h"
#include "tools/feed-sim/RaceGenerator.h"
#include "windows/splits/core/SplitLooks.h"
#include "windows/splits/core/TrapSpeeds.h"

namespace {

// The race's track record with traps added after its sections: each trap
// takes the lines of a section of the record ("S02" ...) and its own length
// in inches.
struct TrapAdded {
  const char* Name;
  const char* LinesOf;
  int Inches;
};

std::vector<std::string> TrapSplitCsv(const std::string& Line) {
  std::vector<std::string> Out;
  std::string Cur;
  for (char C : Line) {
    if (C == ',') {
      Out.push_back(Cur);
      Cur.clear();
    } else {
      Cur += C;
    }
  }
  Out.push_back(Cur);
  return Out;
}

std::string TrapRaceText(const std::vector<TrapAdded>& Traps, const std::string& WithoutLineOfCar = {}) {
  TRaceOptions O;
  O.Laps = 8;
  O.Cars = 8;
  O.PitEvery = 3;
  O.Sections = 3;
  std::istringstream In(RaceLogText(O));
  std::string Out, Line, DropLine;
  while (std::getline(In, Line)) {
    if (!Line.empty() && Line.back() == '\r') Line.pop_back();
    if (Line.rfind("$T,", 0) == 0) {
      std::vector<std::string> F = TrapSplitCsv(Line);
      const int Count = std::stoi(F[4]);
      std::string Added;
      for (const TrapAdded& T : Traps) {
        for (size_t G = 5; G + 3 < F.size(); G += 4) {
          if (F[G] != std::string("\"") + T.LinesOf + "\"") continue;
          Added += ",\"" + std::string(T.Name) + "\"," + F[G + 1] + "," + F[G + 2] + "," + std::to_string(T.Inches);
          if (DropLine.empty()) DropLine = F[G + 2];
        }
      }
      F[4] = std::to_string(Count + static_cast<int>(Traps.size()));
      Line.clear();
      for (size_t I = 0; I < F.size(); ++I) Line += (I ? "," : "") + F[I];
      Line += Added;
    } else if (!WithoutLineOfCar.empty() && Line.rfind("$L,", 0) == 0) {
      // The car's crossings of the first trap's end line are lost.
      const std::vector<std::string> F = TrapSplitCsv(Line);
      if (F.size() > 2 && F[1] == "\"" + WithoutLineOfCar + "\"" && F[2] == DropLine) continue;
    }
    Out += Line + "\r\n";
  }
  return Out;
}

class TrapCoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static int Counter = 0;
    Dir = std::filesystem::temp_directory_path() /
          ("korvane_traps_" + std::to_string(::getpid()) + "_" + std::to_string(Counter++));
    std::filesystem::remove_all(Dir);
    std::filesystem::create_directories(Dir);
    SavedDataFolder = DataFolder;
    DataFolder = Dir.string() + "/";
    Decode({{"SP1", "S02", 15840}, {"SP2", "S03", 0}, {"SP3", "S03", 7920}});
    // The hand-made part of the track: the second trap has no length, the
    // third is a pit trap.
    EditTrack("SP2", "T", 0);
    EditTrack("SP3", "TP", 0.125);
  }
  static void EditTrack(const std::string& Name, const std::string& Type, double Length) {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    for (auto* List : {&TrackData.SectionList, &TrackData.SpeedTraps})
      for (TSectionData& S : *List)
        if (S.Name == Name) {
          S.SectionType = Type;
          S.Length = Length;
        }
  }
  void TearDown() override {
    ResetSessionModel();
    DataFolder = SavedDataFolder;
    std::error_code Ec;
    std::filesystem::remove_all(Dir, Ec);
  }
  static void Decode(const std::vector<TrapAdded>& Traps, const std::string& WithoutLineOfCar = {}) {
    ResetSessionModel();
    DecodeFeedText(TrapRaceText(Traps, WithoutLineOfCar), true);
  }
  TTrapOutcome Show(bool Refresh = true) {
    TModelReadGuard G;
    return T.FormShow(G.View(), Refresh);
  }
  TTrapGrid Fill() {
    TModelReadGuard G;
    return T.FillGrid(G.View());
  }
  std::vector<std::map<std::string, DbValue>> Records() {
    std::vector<std::map<std::string, DbValue>> Out;
    TResultTable& R = *T.ResultsTable();
    for (R.Table().First(); !R.Table().Eof(); R.Table().Next()) {
      std::map<std::string, DbValue> M;
      for (const std::string& L : R.Labels()) M[L] = R.Get(L);
      Out.push_back(std::move(M));
    }
    return Out;
  }
  static std::set<std::string> ListedCars() {
    std::set<std::string> Out;
    for (const TCompetitorInfo& C : ModelViewUnderLock().LiveCompetitors()) {
      if (C.Number.rfind("P", 0) == 0 || C.Number.rfind("UN", 0) == 0 || C.Laps == 0 || C.Rank <= 0) continue;
      Out.insert(C.Number);
    }
    return Out;
  }
  static const TCompetitorInfo& Car(const std::string& Number) {
    for (const TCompetitorInfo& C : ModelViewUnderLock().LiveCompetitors())
      if (C.Number == Number) return C;
    static TCompetitorInfo None;
    return None;
  }
  static const TSectionData& Section(const std::string& Name) {
    static TSectionData None;
    for (const TSectionData& S : ModelViewUnderLock().Track().SectionList)
      if (S.Name == Name) return S;
    return None;
  }
  static std::string Fixed3(double V) {
    char B[32];
    std::snprintf(B, sizeof B, "%.3f", V);
    return B;
  }
  // The column of a title, from Start.
  int Column(const std::string& Title, size_t Start = 0) const {
    for (size_t C = Start; C < T.Layout.Titles.size(); ++C)
      if (T.Layout.Titles[C] == Title) return static_cast<int>(C);
    return -1;
  }
  TTrapSpeeds T;
  std::filesystem::path Dir;
  std::string SavedDataFolder;
};

TEST(TrapSpeedsMath, SpeedsAndDeltas) {
  struct Case {
    double Miles;
    int64_t Ms;
    double K, Want;
  } Cases[] = {{0.25, 10000, 1, 90}, {0.25, 12500, 1, 72}, {1, 36000, 1, 100}, {0.25, 0, 1, 0}, {0.25, 20000, 2, 90}};
  for (const Case& C : Cases) EXPECT_DOUBLE_EQ(TrapSpeed(C.Miles, C.Ms, C.K), C.Want) << C.Miles << " " << C.Ms;
  // The delta the table keeps is per mile: 12.5 s against 10 s is -72, -18
  // miles per hour over a quarter mile.
  const double Delta = (1.0 / 12500 - 1.0 / 10000) * 3600000;
  EXPECT_NEAR(Delta, -72, 1e-9);
  EXPECT_NEAR(0.25 * Delta, TrapSpeed(0.25, 12500, 1) - TrapSpeed(0.25, 10000, 1), 1e-9);

  EXPECT_EQ(TrapCaption(false, false, "R1", 100), "F2 - Trap Speeds");
  EXPECT_EQ(TrapCaption(true, false, "R1", 100), "F2 - Driver Trap Speeds");
  EXPECT_EQ(TrapCaption(false, true, "R1", 0), "F2 - Trap Speeds");
  EXPECT_EQ(TrapCaption(false, true, "R1", 3723.5), "F2 - Trap Speeds [R1 at 1:02:03.500]");
}

TEST(TrapSpeedsTitles, LayOutTheShownTraps) {
  const std::vector<TTrapInfo> Traps = {{"SP1", 0, 5, 0.25, false}, {"SP3", 2, 7, 0.1, true}};
  struct Case {
    const char* Name;
    size_t TrapCount;
    bool SortByTop, Pit, Drivers, Engine;
    std::vector<std::string> Want;
  } Cases[] = {
      {"one trap", 1, false, false, false, false,
       {"", "P", "Nr", "Class", "Driver", "Best Time", "SP1", "Delta", "R", "Lap", "Elapsed", "TOD"}},
      {"one trap sorted by top speed", 1, true, false, false, false,
       {"", "P", "Nr", "Class", "Driver", "Best Time", "TopSpeed", "SP1", "Delta", "R", "Lap", "Elapsed", "TOD"}},
      {"pit traps, drivers, engine", 3, false, true, true, true,
       {"", "P", "Nr", "Class", "Driver", "Best Time", "TopSpeed", "SP1", "Delta", "R", "Lap", "Elapsed", "TOD",
        "SP3", "Delta", "R", "Lap", "Elapsed", "TOD", "Rating", "Engine"}},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    TTrapChecks K;
    K.SortByTopSpeed = C.SortByTop;
    K.ShowPitTraps = C.Pit;
    K.ShowByDrivers = C.Drivers;
    K.Engine = C.Engine;
    const TTrapLayout L = TrapTitleRow(Traps, C.TrapCount, K);
    EXPECT_EQ(L.Titles, C.Want);
    EXPECT_EQ(L.Traps.size(), C.Pit ? 2u : 1u);
    // The sort field of each column.
    const size_t First = C.SortByTop || C.TrapCount > 1 ? 7 : 6;
    EXPECT_EQ(TrapSortFieldOf(L, 1), "Rank");
    EXPECT_EQ(TrapSortFieldOf(L, 2), "Nr");
    EXPECT_EQ(TrapSortFieldOf(L, 5), "LapTime");
    EXPECT_EQ(TrapSortFieldOf(L, 0), "");
    for (size_t O = 0; O < 6; ++O) EXPECT_EQ(TrapSortFieldOf(L, static_cast<int32_t>(First + O)), "SP1");
    if (First == 7) {
      EXPECT_EQ(TrapSortFieldOf(L, 6), "TopSpeed");
    }
  }
}

TEST(TrapSpeedsWidths, OptionsAndRatingsSetTheWidths) {
  const std::vector<std::string> Titles = {"",        "P",   "Nr",  "Class",   "Driver", "Best Time", "TopSpeed",
                                           "SP1",     "Delta", "R", "Lap",     "Elapsed", "TOD",      "Rating", "Engine"};
  const auto Width = [](const std::string& S) { return static_cast<int32_t>(S.size() * 10); };
  struct Case {
    const char* Name;
    bool Lap, Elapsed, Tod, Rating;
    int32_t WantLap, WantElapsed, WantTod, WantRating;
  } Cases[] = {
      {"all off", false, false, false, false, 0, 0, 0, 0},
      {"all on", true, true, true, true, 34, 134, 134, 84},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    TTrapChecks K;
    K.IncludeLap = C.Lap;
    K.IncludeElapsedTime = C.Elapsed;
    K.IncludeTOD = C.Tod;
    const auto W = TrapColumnWidths(Titles, K, Width, 300, C.Rating);
    EXPECT_EQ(W[0], 0);
    EXPECT_EQ(W[1], 24);
    EXPECT_EQ(W[2], 44);
    EXPECT_EQ(W[3], 54);
    EXPECT_EQ(W[4], 304) << "the widest driver text";
    EXPECT_EQ(W[5], 84);
    EXPECT_EQ(W[6], 84);
    EXPECT_EQ(W[9], 24);
    EXPECT_EQ(W[10], C.WantLap);
    EXPECT_EQ(W[11], C.WantElapsed);
    EXPECT_EQ(W[12], C.WantTod);
    EXPECT_EQ(W[13], C.WantRating);
    EXPECT_EQ(W[14], 84);
  }
  EXPECT_EQ(TrapColumnWidths(Titles, TTrapChecks{}, Width, 10, false)[4], 154) << "at least 15 X";
}

// The trap speed rows look as the split rows do: the first team car (not
// car 1 for 12) with its colour and grown font, the class colour in "P",
// "Nr", "Class" and "Driver", and a trap ranked 1 in "SessionBest" across
// its six cells, with or without the top speed column.
TEST(TrapSpeedsLooks, TeamCarsClassesAndTheSessionBestTrap) {
  TSplitPaint P;
  P.WindowColor = 0xFFFFFF;
  P.TeamCars = "12,7";
  P.TeamCarColor = 42495;
  P.HighlightColor = 1234;
  P.GrowFont = 2;
  P.SessionBestColor = 8388736;
  const TSplitCarColors Car{true, 32768, 0, 777};
  for (const bool Top : {false, true}) {
    SCOPED_TRACE(Top ? "with TopSpeed" : "without");
    const TTrapLayout L = TrapTitleRow({{"SP1", 0, 5, 0.25, false}}, 1, [&] {
      TTrapChecks K;
      K.SortByTopSpeed = Top;
      return K;
    }());
    const int32_t First = Top ? 7 : 6;
    for (int32_t C = First; C < First + 6; ++C) {
      EXPECT_EQ(SplitCellLook(P, L.Titles, C, 1, "1", Car, "1", std::nullopt, 0).Background, P.SessionBestColor) << C;
      EXPECT_EQ(SplitCellLook(P, L.Titles, C, 1, "1", Car, "2", std::nullopt, 0).Background, P.WindowColor) << C;
    }
    const TSplitCellLook Team = SplitCellLook(P, L.Titles, 5, 1, "12", Car, "", std::nullopt, 0);
    EXPECT_EQ(Team.Background, P.TeamCarColor);
    EXPECT_EQ(Team.FontGrow, 2);
    EXPECT_EQ(SplitCellLook(P, L.Titles, 5, 1, "7", Car, "", std::nullopt, 0).Background, P.HighlightColor);
    const TSplitCellLook One = SplitCellLook(P, L.Titles, 5, 1, "1", Car, "", std::nullopt, 0);
    EXPECT_EQ(One.Background, P.WindowColor) << "car 1 is not car 12";
    EXPECT_EQ(One.FontGrow, 0);
    for (int32_t C = 1; C <= 4; ++C)
      EXPECT_EQ(SplitCellLook(P, L.Titles, C, 1, "1", Car, "", std::nullopt, 0).Background, 777u) << L.Titles[C];
  }
}

// Per car: every listed car makes a row; each trap holds the car's best
// pass through it, ranked, with the speed short of the fastest per mile;
// the top speed is the best of every trap, the pit trap's too.
TEST_F(TrapCoreTest, PerCarRowsRankEveryTrapAndTakeTheTopSpeed) {
  T.Checks.ExcludeOtherClasses = false;
  T.Checks.ShowAll = true;
  const TTrapOutcome O = Show();
  EXPECT_TRUE(O.Built);
  ASSERT_EQ(T.Layout.Traps.size(), 1u) << "SP2 has no length, SP3 is a pit trap";
  EXPECT_EQ(T.Layout.Titles[6], "TopSpeed") << "three traps on the track";
  EXPECT_EQ(T.Layout.Titles[7], "SP1");
  const auto Rows = Records();
  std::set<std::string> Seen;
  const double L1 = Section("SP1").Length, L3 = Section("SP3").Length;
  ASSERT_NEAR(L1, 0.25, 1e-9);
  int64_t Best = 0;
  for (auto R : Rows) {
    if (R["SR0"].AsInt64() == 1) Best = R["SP1"].AsInt64();
  }
  ASSERT_GT(Best, 0);
  for (auto R : Rows) {
    const std::string No = R["Nr"].AsString();
    Seen.insert(No);
    const TCompetitorInfo& C = Car(No);
    const int32_t P1 = FindSection("SP1"), P3 = FindSection("SP3");
    const int64_t T1 = C.BestSectors.Sections[static_cast<size_t>(P1)].SectionTime;
    const int64_t T3 = C.BestSectors.Sections[static_cast<size_t>(P3)].SectionTime;
    EXPECT_EQ(R["SP1"].AsInt64(), T1) << No;
    EXPECT_EQ(R["S0_Lap"].AsInt64(), C.BestSectors.Sections[static_cast<size_t>(P1)].Lap) << No;
    EXPECT_NEAR(R["Delta0"].AsFloat(), (1.0 / T1 - 1.0 / Best) * 3600000, 1e-6) << No;
    EXPECT_NEAR(R["TopSpeed"].AsFloat(), std::max(TrapSpeed(L1, T1, 1), TrapSpeed(L3, T3, 1)), 1e-9) << No;
    EXPECT_EQ(R["LapTime"].AsInt64(), C.FastTime) << "without the tow filter";
    EXPECT_EQ(R["Rank"].AsInt64(), C.Rank);
    EXPECT_FALSE(R.count("SP2")) << "no field for a trap without length";
  }
  EXPECT_EQ(Seen, ListedCars());

  // The grid: speeds, deltas and the top speed in miles per hour.
  const TTrapGrid G = Fill();
  ASSERT_EQ(G.Cells.size(), Rows.size() + 1);
  for (size_t I = 0; I < Rows.size(); ++I) {
    auto R = Rows[I];
    const auto& Cells = G.Cells[I + 1];
    const int64_t T1 = R["SP1"].AsInt64();
    EXPECT_EQ(Cells[2], R["Nr"].AsString());
    EXPECT_EQ(Cells[6], Fixed3(R["TopSpeed"].AsFloat()));
    EXPECT_EQ(Cells[7], Fixed3(TrapSpeed(L1, T1, 1)));
    EXPECT_EQ(Cells[8], Fixed3(L1 * R["Delta0"].AsFloat()));
    EXPECT_EQ(Cells[9], std::to_string(R["SR0"].AsInt64()));
    if (R["SR0"].AsInt64() == 1) {
      EXPECT_EQ(Cells[8], "0.000");
    }
  }
  EXPECT_EQ(G.ColCount, static_cast<int32_t>(T.Layout.Titles.size()));

  // The pit trap's columns come with "Show Pit Traps".
  T.Checks.ShowPitTraps = true;
  Show(false);
  EXPECT_EQ(T.Layout.Traps.size(), 2u);
  EXPECT_EQ(Column("SP3"), 13);
}

// "Metric (L, Km)" with 4 report digits: kilometres per hour with 3
// decimals, in the trap and the top speed.
TEST_F(TrapCoreTest, MetricShowsKilometresPerHour) {
  T.Checks.ExcludeOtherClasses = false;
  T.Checks.ShowAll = true;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    LiveSession.Metric = true;
    PointViewAtModel();
  }
  Show();
  const TTrapGrid G = Fill();
  const auto Rows = Records();
  ASSERT_FALSE(Rows.empty());
  for (size_t I = 0; I < Rows.size(); ++I) {
    auto R = Rows[I];
    EXPECT_EQ(G.Cells[I + 1][7], Fixed3(1.609344 * TrapSpeed(0.25, R["SP1"].AsInt64(), 1)));
    EXPECT_EQ(G.Cells[I + 1][6], Fixed3(1.609344 * R["TopSpeed"].AsFloat()));
  }
  EXPECT_EQ(Fixed3(1.609344 * 90), "144.841");
}

// A car that never crossed the trap's end line: its optimal lap has no time
// there, so the trap holds 999999, ranks after every real time and its six
// cells and its rank are empty.
TEST_F(TrapCoreTest, ACarWithoutATrapTimeRanksLastWithEmptyCells) {
  const std::string Lost = *ListedCars().rbegin();
  Decode({{"SP1", "S02", 15840}}, Lost);
  T.Checks.ExcludeOtherClasses = false;
  T.Checks.ShowAll = true;
  Show();
  EXPECT_EQ(T.Layout.Titles.size(), 12u + 1) << "one trap, no top speed column, engine";
  EXPECT_EQ(T.Layout.Titles[6], "SP1");
  const auto Rows = Records();
  int64_t MaxRank = 0, LostRank = 0;
  size_t LostRow = 0;
  for (size_t I = 0; I < Rows.size(); ++I) {
    auto R = Rows[I];
    MaxRank = std::max(MaxRank, R["SR0"].AsInt64());
    if (R["Nr"].AsString() == Lost) {
      EXPECT_EQ(R["SP1"].AsInt64(), kSplitNoTime);
      LostRank = R["SR0"].AsInt64();
      LostRow = I + 1;
    }
  }
  EXPECT_EQ(LostRank, MaxRank) << "after every real time";
  ASSERT_GT(LostRow, 0u);
  const TTrapGrid G = Fill();
  for (size_t C = 6; C < 12; ++C) EXPECT_EQ(G.Cells[LostRow][C], "") << C;

  // Sorted by top speed: the column comes and the rows follow it, highest first.
  T.Checks.SortByTopSpeed = true;
  Show(false);
  EXPECT_EQ(T.Layout.Titles[6], "TopSpeed");
  EXPECT_EQ(T.Layout.Titles[7], "SP1");
  double Last = 1e9;
  for (auto R : Records()) {
    EXPECT_LE(R["TopSpeed"].AsFloat(), Last);
    Last = R["TopSpeed"].AsFloat();
  }
}

// "Include Invalidated Laps": each trap the car's fastest pass over all its
// laps, with the lap that set it.
TEST_F(TrapCoreTest, IncludeInvalidatedLapsTakesTheFastestPassOfAnyLap) {
  T.Checks.ExcludeOtherClasses = false;
  T.Checks.ShowAll = true;
  T.Checks.IncludeInvalidatedLaps = true;
  Show();
  const int32_t P1 = FindSection("SP1");
  size_t Checked = 0;
  for (auto R : Records()) {
    const TCompetitorInfo& C = Car(R["Nr"].AsString());
    int64_t Best = 0, Lap = 0;
    for (const TLapTimes& L : C.LapTimes) {
      if (static_cast<size_t>(P1) >= L.Sections.size()) continue;
      const TSectionTimes& E = L.Sections[static_cast<size_t>(P1)];
      if (E.SectionTime > 0 && (Best == 0 || E.SectionTime < Best)) {
        Best = E.SectionTime;
        Lap = E.Lap;
      }
    }
    EXPECT_EQ(R["SP1"].AsInt64(), Best);
    EXPECT_EQ(R["S0_Lap"].AsInt64(), Lap);
    ++Checked;
  }
  EXPECT_GT(Checked, 0u);
}

// Drivers: one row per car and driver, the same "Nr" for two drivers of one
// car; the rows rank together; the rating column needs a rated driver.
TEST_F(TrapCoreTest, DriversModeMakesARowPerDriver) {
  T.Checks.ExcludeOtherClasses = false;
  T.Checks.ShowAll = true;
  T.Checks.ShowByDrivers = true;
  T.Choices.Rating = [](const std::string& D) { return D.find('a') != std::string::npos ? std::string("Gold") : ""; };
  Show();
  const auto Rows = Records();
  std::map<std::string, std::set<std::string>> Drivers;
  for (auto R : Rows) {
    Drivers[R["Nr"].AsString()].insert(R["Driver"].AsString());
    EXPECT_EQ(R["Engine"].AsString(), "") << "no engine in drivers mode";
    // The driver's best pass over the laps they drove.
    const TCompetitorInfo& C = Car(R["Nr"].AsString());
    const int32_t P1 = FindSection("SP1");
    int64_t Best = 0;
    for (const TLapTimes& L : C.LapTimes) {
      if (L.Driver != R["Driver"].AsString() || static_cast<size_t>(P1) >= L.Sections.size()) continue;
      const int64_t V = L.Sections[static_cast<size_t>(P1)].SectionTime;
      if (V > 0 && (Best == 0 || V < Best)) Best = V;
    }
    EXPECT_EQ(R["SP1"].AsInt64(), Best) << R["Driver"].AsString();
  }
  EXPECT_TRUE(std::any_of(Drivers.begin(), Drivers.end(), [](const auto& D) { return D.second.size() == 2; }));
  EXPECT_EQ(T.Layout.Titles[T.Layout.Titles.size() - 2], "Rating");
  EXPECT_EQ(T.Layout.Titles.back(), "Engine");
  EXPECT_TRUE(Fill().RatingShown);
  T.Choices.Rating = {};
  Show();
  EXPECT_FALSE(Fill().RatingShown);
  // An unchecked rating is listed only while "All" is checked.
  T.Choices.Rating = [](const std::string&) { return std::string("Bronze"); };
  T.Choices.RatingCounts = [](const std::string& R) { return R != "Bronze"; };
  Show();
  EXPECT_EQ(Records().size(), 0u);
}

// "Exclude Other Classes" with a team car of a class: only its class, ranked
// by class position; none: every car together. Without a row and "Show
// All" off, the option is checked and the table filled again.
TEST_F(TrapCoreTest, TheTeamClassAndShowAll) {
  T.Checks.ShowAll = false;  // no car is selected in a fresh model
  const TTrapOutcome O = Show();
  EXPECT_TRUE(O.ShowAllChecked);
  EXPECT_TRUE(T.Checks.ShowAll);
  EXPECT_EQ(Records().size(), ListedCars().size()) << "no team class: every car";

  std::string Team;
  std::map<std::string, int> Count;
  for (const std::string& N : ListedCars()) ++Count[Car(N).ClassName];
  for (const std::string& N : ListedCars())
    if (Count[Car(N).ClassName] > 1 && Count[Car(N).ClassName] < static_cast<int>(ListedCars().size())) Team = N;
  ASSERT_FALSE(Team.empty());
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    RefreshTeamCarCopy(Team);
  }
  Show();
  const std::string Class = Car(Team).ClassName;
  int64_t Rank = 0;
  for (auto R : Records()) {
    EXPECT_EQ(R["Class"].AsString(), Class);
    EXPECT_EQ(R["Rank"].AsInt64(), Car(R["Nr"].AsString()).ClassRank);
    Rank = std::max(Rank, R["SR0"].AsInt64());
  }
  EXPECT_EQ(Rank, Count[Class]) << "ranked within the class";
  EXPECT_EQ(Fill().Rows, static_cast<size_t>(Count[Class]));
}

// Title double clicks: "P" twice sorts by rank descending then ascending,
// "Nr" next by number with the rank second, a trap's "R" by its time; each
// turns "Sort By Top Speed" off.
TEST_F(TrapCoreTest, TitleDoubleClicksSort) {
  T.Checks.ExcludeOtherClasses = false;
  T.Checks.ShowAll = true;
  T.Checks.SortByTopSpeed = true;
  Show();
  struct Step {
    int32_t Col;
    const char* Sort;
    const char* Previous;
  } Steps[] = {{1, "Rank DESC", ""}, {1, "Rank", ""}, {2, "Nr", "Rank"}};
  for (const Step& S : Steps) {
    ASSERT_TRUE(T.TitleDoubleClick(S.Col));
    EXPECT_EQ(T.Sort.SortField, S.Sort);
    EXPECT_EQ(T.Sort.PreviousSortField, S.Previous);
    EXPECT_FALSE(T.Checks.SortByTopSpeed);
  }
  ASSERT_TRUE(T.TitleDoubleClick(Column("R")));
  EXPECT_EQ(T.Sort.SortField, "SP1");
  int64_t Last = 0;
  for (auto R : Records()) {
    EXPECT_GE(R["SP1"].AsInt64(), Last);
    Last = R["SP1"].AsInt64();
  }
  EXPECT_FALSE(T.TitleDoubleClick(0));
}

// A track whose only trap has no length gives the fixed fields only; an
// empty table leaves the titles and columns 0 to 4. The session clear drops
// the table and the next refresh builds one for the new track.
TEST_F(TrapCoreTest, NoTrapNoTrapFieldsAndTheClearDropsTheTable) {
  Decode({{"SP2", "S03", 0}});
  EditTrack("SP2", "T", 0);
  T.Checks.ShowAll = true;
  Show();
  EXPECT_EQ(T.ResultsTable()->Labels(),
            (std::vector<std::string>{"IDX", "Rank", "Nr", "Class", "Rating", "Engine", "Driver", "LapTime", "TopSpeed"}));
  EXPECT_EQ(T.ResultsTable()->TableName(), ResultTableName("TrapSpeed"));
  EXPECT_NE(T.ResultsTable()->TableName().find(std::to_string(::getpid()) + "TrapSpeed"), std::string::npos);
  T.ClearData();
  EXPECT_EQ(T.ResultsTable(), nullptr);
  Decode({{"SP1", "S02", 15840}});
  Show(false);
  ASSERT_NE(T.ResultsTable(), nullptr);
  EXPECT_TRUE(T.ResultsTable()->HasField("SP1"));

  // No car at all.
  ResetSessionModel();
  Show();
  const TTrapGrid G = Fill();
  EXPECT_EQ(G.Rows, 0u);
  EXPECT_EQ(G.ColCount, 5);
}

}  // namespace
