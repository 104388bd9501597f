// The split analysis over a generated race: the rows of each
// mode, the class filter and its references, the section ranks, the texts
// of the grid and the columns the options hide.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "common/DataFolder.h"
#include "model/Competitors.h"
#include "model/DerivedState.h"
#include "platform/db/DbQuery.h"
#include "model/Settings.h"
#include "store/SessionDatabase.h"
#include "store/SessionLogs.h"
#include "model/FeedBuffer.h"
#include "model/LiveCars.h"
#include "model/LiveClasses.h"
#include "model/ModelView.h"
#include "tests/support/RecordedFeed.h"
#include "tests/support/TestPaths.h"
#include "tools/feed-sim/RaceGenerator.h"
#include "windows/splits/core/SplitAnalysis.h"
#include "windows/splits/core/SplitLooks.h"

namespace {

// Decodes a generated race into the shared session model and a scratch database, then compares the
// split analysis's result table and grid texts with values worked out again from the model or from
// hand-written log rows. A test sets checks on an analysis, calls Show to fill the table under the
// model's read guard and reads it back through Records; Fill turns that same table into grid
// cells, so it comes after Show. The folder names, the log connection and the session model are
// globals, so SetUp replaces them and TearDown puts the saved values back. Tests that loop over
// modes build a new analysis per case, so no check carries over.
class SplitsCoreTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {}
  // A generated race (8 cars in 3 classes, three standard sections, drivers
  // changing at every stop) decoded with a session database open in a
  // private folder, as a run stores it: the bests and the section log agree.
  void SetUp() override {
    // The process id keeps parallel test processes apart, and the counter keeps apart the tests
    // that run one after another in the same process.
    static int Counter = 0;
    Dir = std::filesystem::temp_directory_path() /
          ("korvane_splits_" + std::to_string(::getpid()) + "_" + std::to_string(Counter++));
    // Process ids are reused, so a folder of the same name may be left from an earlier run.
    // Clearing it first makes the race start with an empty database.
    std::filesystem::remove_all(Dir);
    std::filesystem::create_directories(Dir / "Databases");
    // The globals must be copied before the assignments below overwrite them, since TearDown has
    // no other source for the old values.
    SavedDataFolder = DataFolder;
    SavedDatabasesFolder = DatabasesFolder;
    SavedSettingsBase = SettingsBase;
    DataFolder = Dir.string() + "/";
    // Built from the new DataFolder, so it has to follow that assignment; the other way round the
    // database would open in the folder used before the test.
    DatabasesFolder = DataFolder + "Databases/";
    SettingsBase = DataFolder + "korvane";
    ResetSessionModel();
    OpenSessionDatabase(DatabasesFolder + "Race.abs", true);
    // The logs are connected before the race is decoded, because rows are stored while the laps
    // come in. The call hands back the previous connection, which TearDown needs.
    SavedLogs = ConnectSessionLogs(StoreSessionLogs());
    TRaceOptions O;
    O.Laps = 8;
    O.Cars = 8;
    O.PitEvery = 3;
    O.Sections = 3;
    // Decoding comes last: by now the model is empty, the database is open and the logs are
    // connected, so the model and the section log are fed by the same laps.
    DecodeFeedText(RaceLogText(O), true);
  }
  void TearDown() override {
    // The earlier log connection returns before the model is reset and the folder removed, so
    // nothing later writes through this test's logs.
    ConnectSessionLogs(SavedLogs);
    ResetSessionModel();
    DataFolder = SavedDataFolder;
    DatabasesFolder = SavedDatabasesFolder;
    SettingsBase = SavedSettingsBase;
    // With an error code the removal reports a failure instead of throwing, so a file that can't
    // be deleted does not fail a test that has passed.
    std::error_code Ec;
    std::filesystem::remove_all(Dir, Ec);
  }
  static void SetTeam(const std::string& Cars) {
    // The team car copy is changed under the feed buffer's lock. The lock is recursive, so a
    // thread that already holds it can take it again.
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    RefreshTeamCarCopy(Cars);
  }
  TSplitOutcome Show(bool Refresh = true) { return Show(A, Refresh); }
  static TSplitOutcome Show(TSplitAnalysis& X, bool Refresh = true) {
    // The guard lives until the return value has been made, so the whole fill sees one unchanging
    // state of the model.
    TModelReadGuard G;
    return X.FormShow(G.View(), Refresh);
  }
  TSplitGrid Fill() {
    // Builds the cells from the table as the last Show left it; calling it does not run the
    // analysis again.
    TModelReadGuard G;
    return A.FillGrid(G.View());
  }
  // Every record in the table's current order, each field by label.
  std::vector<std::map<std::string, DbValue>> Records() { return Records(A); }
  static std::vector<std::map<std::string, DbValue>> Records(TSplitAnalysis& X) {
    std::vector<std::map<std::string, DbValue>> Out;
    TResultTable& R = *X.ResultsTable();
    // Walks the table's own cursor from the first record to the end. The sort tests depend on
    // this, as the rows come out in the order the table has at that moment. The cursor is left at
    // the end.
    for (R.Table().First(); !R.Table().Eof(); R.Table().Next()) {
      std::map<std::string, DbValue> M;
      for (const std::string& L : R.Labels()) M[L] = R.Get(L);
      Out.push_back(std::move(M));
    }
    return Out;
  }
  // The cars a per-car mode lists: not "P…"/"UN…", with a lap and a position.
  static std::set<std::string> ListedCars(const std::string& ClassName = {}) {
    std::set<std::string> Out;
    for (const TCompetitorInfo& C : ModelViewUnderLock().LiveCompetitors()) {
      // A search with rfind from position 0 is a prefix test: "P1" and "UN3" are dropped, while
      // "1P" stays. A car without a lap or without a position is dropped too.
      if (C.Number.rfind("P", 0) == 0 || C.Number.rfind("UN", 0) == 0 || C.Laps == 0 || C.Rank <= 0) continue;
      if (!ClassName.empty() && C.ClassName != ClassName) continue;
      Out.insert(C.Number);
    }
    return Out;
  }
  // Looks the car up by its exact number and returns a reference into the live list, not a copy,
  // so it should not be kept across a change of that list.
  static const TCompetitorInfo& Car(const std::string& Number) {
    for (const TCompetitorInfo& C : ModelViewUnderLock().LiveCompetitors())
      if (C.Number == Number) return C;
    // An unknown number gives this shared empty car, so a wrong number shows up as failed
    // comparisons rather than as a bad reference.
    static TCompetitorInfo None;
    return None;
  }
  // A car of the largest class with more than one listed car.
  static std::string CarOfBigClass() {
    std::map<std::string, int> Count;
    for (const std::string& N : ListedCars()) ++Count[Car(N).ClassName];
    std::string Best;
    // Unnamed classes are skipped and only a larger count replaces the choice, so a tie goes to
    // the first name in sort order: with counts A 3, B 3 and C 2 the result is A.
    for (const auto& [Name, N] : Count)
      if (!Name.empty() && (Best.empty() || N > Count[Best])) Best = Name;
    for (const std::string& N : ListedCars())
      if (Car(N).ClassName == Best) return N;
    return {};
  }
  // The framework builds a new fixture for each test, so this analysis starts with its default
  // checks, sort and averages every time.
  TSplitAnalysis A;
  std::filesystem::path Dir;
  std::string SavedDataFolder, SavedDatabasesFolder, SavedSettingsBase;
  TSessionLogs SavedLogs;
};

TEST_F(SplitsCoreTest, PerCarModesListTheRankedCarsWithTheirLaps) {
  struct Case {
    const char* Name;
    bool Rolling;
  } Cases[] = {{"best splits", false}, {"best rolling lap", true}};
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    // A new analysis per case, so the rolling lap case does not inherit a table or a check from
    // the case before it.
    TSplitAnalysis X;
    X.Checks.ExcludeOtherClasses = false;
    X.Checks.BestRollingLap = C.Rolling;
    const TSplitOutcome O = Show(X);
    EXPECT_TRUE(O.Built);
    std::set<std::string> Seen;
    int64_t LastRank = 0;
    for (auto& R : Records(X)) {
      const std::string No = R["No"].AsString();
      Seen.insert(No);
      const TCompetitorInfo& Cr = Car(No);
      // The two modes differ in the lap they show: the sum of the best sections, or the best
      // rolling lap. The expectations below are the same for both.
      const TLapTimes& Lap = C.Rolling ? Cr.BestRollingLap : Cr.BestSectors;
      EXPECT_EQ(R["LapTime"].AsInt64(), Lap.LapTime) << No;
      // The reference is the session's best sections lap in both modes, also when the row shows a
      // rolling lap.
      EXPECT_EQ(R["DeltaLap"].AsInt64(), Lap.LapTime - ModelViewUnderLock().SessionBestSectors().LapTime) << No;
      // This difference runs the other way from DeltaLap: fastest lap minus the lap shown. With a
      // fastest lap of 92000 and a shown lap of 91500 it is 500.
      EXPECT_EQ(R["DeltaFL2OL"].AsInt64(), Cr.BestLap.LapTime - Lap.LapTime) << No;
      EXPECT_EQ(R["Rank"].AsInt64(), Cr.Rank) << No;
      EXPECT_GE(R["Rank"].AsInt64(), LastRank) << "ordered by Rank";
      LastRank = R["Rank"].AsInt64();
    }
    // Comparing whole sets catches both a missing car and one that should have been left out.
    EXPECT_EQ(Seen, ListedCars());
  }
}

TEST_F(SplitsCoreTest, SectionRanksFollowTheTimesAndDeltasTheFastest) {
  A.Checks.ExcludeOtherClasses = false;
  Show();
  const auto Rows = Records();
  ASSERT_FALSE(Rows.empty());
  ASSERT_FALSE(ModelViewUnderLock().Track().SectionList.empty());
  for (size_t I = 0; I < ModelViewUnderLock().Track().SectionList.size(); ++I) {
    const std::string Name = ModelViewUnderLock().Track().SectionList[I].Name;
    const int32_t Ix = static_cast<int32_t>(I);
    std::vector<std::pair<int64_t, int64_t>> ByRank;  // rank, time
    int64_t Best = 0;
    // Rows is const and the map's [] operator may insert, so each record is copied before its
    // fields are read by name.
    for (auto R : Rows) {
      // A section without a time must have no rank at all; a rank of 0 or a last place would fail
      // here.
      if (R[Name].IsNull() || R[Name].AsInt64() <= 0) {
        EXPECT_TRUE(R[SplitRankField(Ix)].IsNull()) << Name;
        continue;
      }
      ByRank.emplace_back(R[SplitRankField(Ix)].AsInt64(), R[Name].AsInt64());
      if (ByRank.back().first == 1) Best = R[Name].AsInt64();
    }
    std::sort(ByRank.begin(), ByRank.end());
    // The generated race times each car in each section, so the number of ranked cars must equal
    // the number of rows.
    EXPECT_EQ(ByRank.size(), Rows.size()) << "every car timed " << Name;
    for (size_t P = 0; P < ByRank.size(); ++P) {
      // Ranks must run 1, 2, 3 without gaps or repeats, so even two equal times get different
      // ranks. The times may then stay equal from one rank to the next, but not fall.
      EXPECT_EQ(ByRank[P].first, static_cast<int64_t>(P + 1)) << Name;
      if (P > 0) {
        EXPECT_LE(ByRank[P - 1].second, ByRank[P].second) << Name;
      }
    }
    // A second pass is needed because the rank 1 time is known only after the first one. With
    // times 30000 and 31000 the deltas are 0 and 1000.
    for (auto R : Rows) {
      if (!R[Name].IsNull() && R[Name].AsInt64() > 0) {
        EXPECT_EQ(R[SplitDeltaField(Ix)].AsInt64(), R[Name].AsInt64() - Best) << Name;
      }
    }
  }
}

TEST_F(SplitsCoreTest, ExcludeOtherClassesKeepsTheTeamClassAndItsLeader) {
  // Without a team car the overall leader is P1 and every class shows.
  Show();
  // Places in the view order count from 1, so the leader is at index 1 and at least two entries
  // are needed. With fewer, P1Index must be -1.
  EXPECT_EQ(A.P1Index, ModelViewUnderLock().ViewOrder().size() >= 2 ? ModelViewUnderLock().ViewOrder()[1].CompetitorIndex : -1);
  EXPECT_EQ(Records().size(), ListedCars().size());

  const std::string Team = CarOfBigClass();
  ASSERT_FALSE(Team.empty());
  // The class filter is left at its default here. It has no effect until a team car is set, and
  // then the next Show must apply it.
  SetTeam(Team);
  const std::string Class = Car(Team).ClassName;
  Show();
  std::set<std::string> Seen;
  for (auto& R : Records()) {
    Seen.insert(R["No"].AsString());
    EXPECT_EQ(R["Class"].AsString(), Class);
    // With the filter on, the rank is the place within the class, not the overall one.
    EXPECT_EQ(R["Rank"].AsInt64(), Car(R["No"].AsString()).ClassRank);
  }
  EXPECT_EQ(Seen, ListedCars(Class));
  // The filtered list must be shorter than the full one; otherwise a filter that did nothing could
  // pass when the field has one class.
  EXPECT_LT(Seen.size(), ListedCars().size());
  ASSERT_GE(Car(Team).ClassIndex, 0);
  // The reference moves from the overall leader to the leader of the team car's class, found
  // through the class index that was checked just above.
  EXPECT_EQ(A.P1Index, ModelViewUnderLock().ClassList()[static_cast<size_t>(Car(Team).ClassIndex)].LeaderIndex);
  // The grid shows the same rows.
  EXPECT_EQ(Fill().Cells.size(), Seen.size() + 1);
}

TEST_F(SplitsCoreTest, VsCarMeasuresAgainstTheCarEntered) {
  A.Checks.ExcludeOtherClasses = false;
  A.Checks.VsCar = true;
  // The last number in string order, so "9" would come after "12". Which car it is does not
  // matter, as long as it is listed.
  const std::string Other = *ListedCars().rbegin();
  A.CompareCarText = Other;
  Show();
  EXPECT_GE(A.CompareCarIndex, 0);
  for (auto& R : Records())
    EXPECT_EQ(R["DeltaLap"].AsInt64(), R["LapTime"].AsInt64() - Car(Other).BestSectors.LapTime);
  // A number that no car has must clear the index to -1 and not leave the car found by the
  // previous Show.
  A.CompareCarText = "NOSUCH";
  Show();
  EXPECT_EQ(A.CompareCarIndex, -1);
}

TEST_F(SplitsCoreTest, DriversModeKeepsEachDriversBestSectionsAndRanksTheirSum) {
  A.Checks.ExcludeOtherClasses = false;
  A.Checks.ShowByDrivers = true;
  Show();
  const auto Rows = Records();
  ASSERT_FALSE(Rows.empty());
  EXPECT_GT(Rows.size(), ListedCars().size()) << "drivers change at the stops";
  // Recompute one car's drivers from its laps: best time, earlier lap on a tie.
  for (auto R : Rows) {
    const TCompetitorInfo& Cr = Car(R["No"].AsString());
    const std::string Driver = R["Driver"].AsString();
    for (size_t I = 0; I < ModelViewUnderLock().Track().SectionList.size(); ++I) {
      int64_t Best = 0, BestLap = 0;
      bool First = true;
      // LapTimes is indexed by lap number, so entry 0 is passed over and the last index is the
      // size minus 1. The smaller of that and the lap count keeps the loop inside the list, and an
      // empty list gives -1 and no pass.
      const int32_t Last = std::min<int32_t>(Cr.Laps, static_cast<int32_t>(Cr.LapTimes.size()) - 1);
      for (int32_t L = 1; L <= Last; ++L) {
        const TLapTimes& Lp = Cr.LapTimes[static_cast<size_t>(L)];
        if (Lp.Driver != Driver) continue;
        const int64_t T = I < Lp.Sections.size() ? Lp.Sections[I].SectionTime : 0;
        // The driver's first lap is taken even when its time is 0, so a lap number exists in any
        // case. Times of 0, 31000, 30500 and 30500 on laps 1 to 4 give lap 1, then 2, then 3; the
        // tie on lap 4 changes nothing.
        if (First) {
          Best = T;
          BestLap = L;
          First = false;
        } else if (T > 0 && (Best == 0 || T < Best)) {
          Best = T;
          BestLap = L;
        }
      }
      const std::string Name = ModelViewUnderLock().Track().SectionList[I].Name;
      EXPECT_EQ(R[Name].AsInt64(), Best) << R["No"].AsString() << " " << Driver << " " << Name;
      EXPECT_EQ(R[SplitLapField(static_cast<int32_t>(I))].AsInt64(), BestLap) << Name;
    }
  }
  // "Rank" orders the theoretical laps, 0 (a standard section without a time) first.
  std::vector<std::pair<int64_t, int64_t>> ByRank;
  for (auto R : Rows) ByRank.emplace_back(R["Rank"].AsInt64(), R["LapTime"].AsInt64());
  std::sort(ByRank.begin(), ByRank.end());
  for (size_t P = 0; P < ByRank.size(); ++P) {
    EXPECT_EQ(ByRank[P].first, static_cast<int64_t>(P + 1));
    if (P > 0) {
      EXPECT_LE(ByRank[P - 1].second, ByRank[P].second);
    }
  }
  // The reference is the lap of rank 1. If that lap is 0, the delta of each row equals its own lap
  // time.
  for (auto R : Rows) EXPECT_EQ(R["DeltaLap"].AsInt64(), R["LapTime"].AsInt64() - ByRank.front().second);
}

TEST_F(SplitsCoreTest, NoRowWithoutShowAllChecksItAndFillsAgain) {
  A.Checks.ExcludeOtherClasses = false;
  A.Checks.ShowAll = false;  // no car is selected in a fresh model
  const TSplitOutcome O = Show();
  // With nothing selected the first fill finds no row, so the analysis checks ShowAll itself and
  // fills again. The outcome reports this, and its row count is that of the second fill.
  EXPECT_TRUE(O.ShowAllChecked);
  EXPECT_TRUE(A.Checks.ShowAll);
  EXPECT_EQ(O.Rows, ListedCars().size());
  EXPECT_EQ(Records().size(), ListedCars().size());
}

TEST_F(SplitsCoreTest, GridTextsFollowTheTable) {
  A.Checks.ExcludeOtherClasses = false;
  Show();
  const TSplitGrid G = Fill();
  ASSERT_EQ(G.Cells.size(), Records().size() + 1);
  EXPECT_EQ(G.Cells[0][1], "Pos");
  const auto Rows = Records();
  for (size_t R = 0; R < Rows.size(); ++R) {
    auto Rec = Rows[R];
    const auto& Row = G.Cells[R + 1];
    EXPECT_EQ(Row[2], Rec["No"].AsString());
    const int64_t L = Rec["LapTime"].AsInt64();
    if (L > 0) {
      char Buf[32];
      // Times are whole thousandths of a second, so 91234 with three decimals reads "91.234". The
      // number of decimals comes from the session.
      std::snprintf(Buf, sizeof Buf, "%.*f", LiveSession.Decimals, static_cast<double>(L) / 1000);
      EXPECT_EQ(Row[5], Buf);
    } else {
      // Without a theoretical lap both differences that depend on it stay blank as well, instead
      // of showing a number measured from 0.
      EXPECT_EQ(Row[5], "");
      EXPECT_EQ(Row[6], "");
      EXPECT_EQ(Row[7], "");
    }
    // A negative difference to the fastest lap is blanked in the grid although the table keeps the
    // number.
    if (Rec["DeltaFL2OL"].AsInt64() < 0) {
      EXPECT_EQ(Row[7], "");
    }
  }
}

TEST_F(SplitsCoreTest, SortBySectionsPutsEachSectionsRankOneFirst) {
  A.Checks.ExcludeOtherClasses = false;
  A.Checks.SortBySections = true;
  Show();
  const TSplitGrid G = Fill();
  const auto Rows = Records();
  for (size_t I = 0; I < ModelViewUnderLock().Track().SectionList.size(); ++I) {
    // Eight fixed columns come first and each section takes six, so the sections start at columns
    // 8, 14 and 20.
    const size_t Col = 8 + I * 6;
    EXPECT_EQ(G.Cells[0][Col], "Nr");
    for (auto R : Rows) {
      const DbValue Rank = R[SplitRankField(static_cast<int32_t>(I))];
      // In this mode each section's block has its own order, so the first row under a block must
      // show the car ranked first in that section, whatever car the fixed columns show.
      if (!Rank.IsNull() && Rank.AsInt64() == 1) {
        EXPECT_EQ(G.Cells[1][Col], R["No"].AsString()) << ModelViewUnderLock().Track().SectionList[I].Name;
      }
    }
  }
}

// A section shows a speed with "Show as Speed" or when it is a speed trap,
// provided it has a length; a time otherwise.
TEST_F(SplitsCoreTest, SectionCellsShowSpeedsOnlyWithALength) {
  const auto& Sections = ModelViewUnderLock().Track().SectionList;
  ASSERT_FALSE(Sections.empty());
  for (const bool Speed : {false, true}) {
    SCOPED_TRACE(Speed ? "Show as Speed" : "times");
    TSplitAnalysis X;
    X.Checks.ExcludeOtherClasses = false;
    X.Checks.ShowAsSpeed = Speed;
    Show(X);
    TSplitGrid G;
    {
      // The guard is held just for the fill and is released at the end of this block, before the
      // table is read back.
      TModelReadGuard Guard;
      G = X.FillGrid(Guard.View());
    }
    const auto Rows = Records(X);
    size_t Checked = 0;
    for (size_t I = 0; I < Sections.size(); ++I) {
      const TSectionData& S = Sections[I];
      const bool AsSpeed = (Speed || S.SectionType.find('T') != std::string::npos) && S.Length > 0;
      for (size_t R = 0; R < Rows.size(); ++R) {
        const DbValue V = Rows[R].at(S.Name);
        const std::string& Text = G.Cells[R + 1][8 + I * 6];
        // An empty cell stands for no value, for 0 and for the marker kSplitNoTime, so the marker
        // is not printed as a time.
        if (V.IsNull() || V.AsInt64() <= 0 || V.AsInt64() >= kSplitNoTime) {
          EXPECT_EQ(Text, "") << S.Name;
          continue;
        }
        char Buf[32];
        const double T = static_cast<double>(V.AsInt64());
        // Length divided by thousandths of a second, times 3600000, is a speed per hour. A length
        // of 1.5 in 60000 gives 90.000, or 144.841 with the metric factor 1.609344.
        if (AsSpeed)
          std::snprintf(Buf, sizeof Buf, "%.3f", (LiveSession.Metric ? 1.609344 : 1.0) * S.Length / T * 3600000);
        else
          std::snprintf(Buf, sizeof Buf, "%.3f", T / 1000);
        EXPECT_EQ(Text, Buf) << S.Name;
        ++Checked;
      }
    }
    // Ensures that the comparison above ran, since a grid of empty cells would skip it entirely.
    EXPECT_GT(Checked, 0u);
  }
}

// The leader's own sections are even with the reference; other cars'
// percentages follow their best times; the hint names where a best was set.
TEST_F(SplitsCoreTest, HeatMapPercentagesAndSectionHints) {
  const TModelView& V = ModelViewUnderLock();
  ASSERT_GE(V.ViewOrder().size(), 2u);
  const int32_t Leader = V.ViewOrder()[1].CompetitorIndex;
  const auto& Sections = V.Track().SectionList;
  size_t Checked = 0;
  for (size_t S = 0; S < Sections.size(); ++S) {
    const auto& LS = V.ViewCompetitors()[static_cast<size_t>(Leader)].BestSectors.Sections;
    // Sections in which the leader has no time, or one of an hour or more, can't serve as a
    // reference and are passed over.
    if (S >= LS.size() || LS[S].SectionTime <= 0 || LS[S].SectionTime >= 3600000) continue;
    const auto P = SplitHeatPercent(V, Leader, static_cast<int32_t>(S), false);
    ASSERT_TRUE(P.has_value());
    EXPECT_DOUBLE_EQ(*P, 0) << Sections[S].Name;
    for (size_t C = 0; C < V.ViewCompetitors().size(); ++C) {
      const auto& OS = V.ViewCompetitors()[C].BestSectors.Sections;
      if (S >= OS.size() || OS[S].SectionTime < 1) continue;
      const auto Q = SplitHeatPercent(V, static_cast<int32_t>(C), static_cast<int32_t>(S), false);
      ASSERT_TRUE(Q.has_value());
      // Written as an equality of two conditions, so it also demands that a slower or equal time
      // is not positive.
      EXPECT_EQ(*Q > 0, OS[S].SectionTime < LS[S].SectionTime) << "faster is positive";
      ++Checked;
    }
  }
  EXPECT_GT(Checked, 0u);
  EXPECT_FALSE(SplitHeatPercent(V, Leader, -1, false).has_value());

  // With averages the reference is the leader's row of the table and the
  // car's value the number its cell shows.
  int32_t Timed = -1;
  for (size_t S = 0; S < Sections.size(); ++S) {
    const auto& LS = V.ViewCompetitors()[static_cast<size_t>(Leader)].BestSectors.Sections;
    // The index is overwritten on each match, so the last section with a usable leader time
    // remains.
    if (S < LS.size() && LS[S].SectionTime > 0 && LS[S].SectionTime < 3600000) Timed = static_cast<int32_t>(S);
  }
  ASSERT_GE(Timed, 0);
  const std::string LeaderNo = V.ViewCompetitors()[static_cast<size_t>(Leader)].Number;
  // Stands in for the averaged table and answers to the leader's number alone, so asking for any
  // other car's row would leave no reference.
  const auto Table = [&](const std::string& No) -> std::optional<int64_t> {
    if (No == LeaderNo) return 100000;
    return std::nullopt;
  };
  struct AvgCase {
    const char* Text;
    // The reference is 100000, or 100.000 seconds. A cell of 99.700 is 0.3 percent faster and
    // 115.000 is 15 percent slower, hence the minus sign. Text that is not a number gives 0, not a
    // missing value.
    std::optional<double> Want;
  } AvgCases[] = {{"100.000", 0.0}, {"99.700", 0.3}, {"115.000", -15.0}, {"abc", 0.0}};
  for (const AvgCase& C : AvgCases) {
    SCOPED_TRACE(C.Text);
    const auto P = SplitHeatPercentAveraged(V, Leader, Timed, false, Table, C.Text);
    ASSERT_TRUE(P.has_value());
    EXPECT_NEAR(*P, *C.Want, 1e-9);
  }
  EXPECT_FALSE(SplitHeatPercentAveraged(V, Leader, Timed, false, {}, "100.000").has_value()) << "no leader row";

  // The hint of the leader's first timed section.
  const TCompetitorInfo& L = V.ViewCompetitors()[static_cast<size_t>(Leader)];
  for (size_t S = 0; S < Sections.size() && S < L.BestSectors.Sections.size(); ++S) {
    const TSectionTimes& E = L.BestSectors.Sections[S];
    if (E.SectionTime <= 0) continue;
    const std::string H = SplitSectionHint(V, L.Number, Sections[S].Name, "12.345", false, 4);
    // The test is for a prefix: car, section, cell text and lap must match exactly, while the
    // elapsed time's value is left open. Lines are separated by a carriage return and a line feed.
    EXPECT_EQ(H.rfind("Car #" + L.Number + "\r\n" + Sections[S].Name + " - 12.345\r\nLap " + std::to_string(E.Lap) +
                          "\r\nElapsed Time: ",
                      0),
              0u)
        << H;
    EXPECT_NE(H.find("\r\nTOD: "), std::string::npos);
    EXPECT_EQ(SplitSectionHint(V, L.Number, Sections[S].Name, "12.345", true, 4), "") << "none with averages";
    EXPECT_EQ(SplitSectionHint(V, "NOSUCH", Sections[S].Name, "12.345", false, 4), "");
    break;
  }
}

// Title double clicks: "Pos" twice sorts by rank then by rank descending,
// "Nr" next by number with the descending rank second; the order survives a
// refresh.
TEST_F(SplitsCoreTest, TitleSortsOrderTheRowsAndSurviveARefresh) {
  A.Checks.ExcludeOtherClasses = false;
  Show();
  const auto Ranks = [&] {
    std::vector<int64_t> Out;
    for (auto& R : Records()) Out.push_back(R["Rank"].AsInt64());
    return Out;
  };
  A.Sort = {"LapTime", ""};
  struct Step {
    const char* Field;
    const char* Sort;
    // Traced from LapTime: a new field takes over and the old sort becomes the second key; the
    // same field again adds DESC and keeps the second key; the next new field pushes "Rank DESC"
    // down whole, with its direction.
    const char* Previous;
  } Steps[] = {{"Rank", "Rank", "LapTime"}, {"Rank", "Rank DESC", "LapTime"}, {"No", "No", "Rank DESC"}};
  for (const Step& St : Steps) {
    ASSERT_TRUE(A.SelectSort(St.Field));
    EXPECT_EQ(A.Sort.SortField, St.Sort);
    EXPECT_EQ(A.Sort.PreviousSortField, St.Previous);
  }
  // A field the table does not have is refused through the return value.
  EXPECT_FALSE(A.SelectSort("NoSuchField"));
  A.Sort = {"Rank", ""};
  ASSERT_TRUE(A.SelectSort("Rank"));
  auto Desc = Ranks();
  // Ascending when read from the back means that the ranks fall, or stay equal, from the first row
  // to the last.
  EXPECT_TRUE(std::is_sorted(Desc.rbegin(), Desc.rend()));
  Show(false);
  EXPECT_EQ(Ranks(), Desc) << "kept by the refresh";
}

// The section log's rows of one car and section, replaced by hand-made
// ones: the averages and the database mode read exactly these.
struct SplitsLogTime {
  int64_t Time;
  const char* Status;
  // False stores a null lap number. The row still takes up a number in the count, so the rows
  // after it keep their places.
  bool HasLap;
};

void SplitsReplaceLog(const std::string& Number, const std::string& Section, const std::vector<SplitsLogTime>& Times,
                      const std::string& SessionCode = "R1") {
  // The delete does not name a session, so it removes the rows of this car and section from all of
  // them. Without it the decoded race's times would mix with the hand-made ones.
  DbQuery Del(SessionDatabase, "DELETE FROM SectionLog WHERE Number = ?1 AND Section = ?2");
  Del.SetParams({DbValue(Number), DbValue(Section)});
  Del.ExecSQL();
  DbQuery Add(SessionDatabase,
              "INSERT INTO SectionLog (SessionCode, Number, Driver, Section, SectionTime, Lap, ElapsedTime, TOD, "
              "TrackStatus) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");
  int64_t Lap = 1;
  for (const SplitsLogTime& T : Times) {
    // Lap, elapsed time and time of day all follow from the row's place: the second row has lap 2,
    // 200000 and 200005. Tests can therefore tell which row a best came from.
    Add.SetParams({DbValue(SessionCode), DbValue(Number), DbValue(std::string("Log Driver")), DbValue(Section),
                   DbValue(T.Time), T.HasLap ? DbValue(Lap) : DbValue(), DbValue(Lap * 100000),
                   DbValue(Lap * 100000 + 5), DbValue(std::string(T.Status))});
    Add.ExecSQL();
    ++Lap;
  }
}

std::vector<SplitsLogTime> SplitsGreen(std::initializer_list<int64_t> Times) {
  std::vector<SplitsLogTime> Out;
  for (int64_t T : Times) Out.push_back({T, "G", true});
  return Out;
}

// "Average Times" and the database mode average the best green times of a
// section: the best count (above 1) or the best fraction (at most 1), the
// fraction reading up to the first position above it; yellow times and
// times of 0 never count, in the database mode neither a time without a lap.
TEST_F(SplitsCoreTest, AveragesTakeTheBestGreenTimesOfTheSectionLog) {
  const std::string No = *ListedCars().begin();
  const auto& List = ModelViewUnderLock().Track().SectionList;
  ASSERT_FALSE(List.empty());
  const std::string Section = List[0].Name;
  std::vector<SplitsLogTime> Mixed = SplitsGreen({50000, 40000});
  Mixed.push_back({30000, "Y", true});
  Mixed.push_back({0, "G", true});
  // The fastest valid-looking time has no lap. It counts in the plain averages but not in the
  // database mode, which is what tells the two apart below.
  Mixed.push_back({35000, "G", false});
  struct Case {
    const char* Name;
    std::vector<SplitsLogTime> Times;
    bool Average;
    double Count;
    bool Database;
    int64_t Expected;
  } Cases[] = {
      {"4 times at 0.5 use 3", SplitsGreen({1000, 2000, 3000, 9000}), true, 0.5, false, 2000},
      {"10 times at 0.5 use 6", SplitsGreen({1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000, 10000}), true, 0.5,
       false, 3500},
      {"at 1 all", SplitsGreen({1000, 2000, 3000, 9000}), true, 1, false, 3750},
      {"at 0.1 the best", SplitsGreen({1000, 2000, 3000, 9000}), true, 0.1, false, 1000},
      {"7 with 3 times uses the 3", SplitsGreen({1000, 2000, 6000}), true, 7, false, 3000},
      {"2 of 3 best", SplitsGreen({1000, 2000, 6000}), true, 2, false, 1500},
      {"one time", SplitsGreen({31234}), true, 3, false, 31234},
      {"a half rounds to even down", SplitsGreen({30000, 30101}), true, 2, false, 30050},
      {"a half rounds to even up", SplitsGreen({30000, 30103}), true, 2, false, 30052},
      {"yellow and zero never count", Mixed, true, 1, false, 41667},
      {"no green time", {{30000, "Y", true}}, true, 1, false, kSplitNoTime},
      {"database best", Mixed, false, 0, true, 40000},
      {"database averages skip a time without a lap", Mixed, true, 1, true, 45000},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    SplitsReplaceLog(No, Section, C.Times);
    TSplitAnalysis X;
    X.SessionDb = SessionDatabase;
    X.Checks.ExcludeOtherClasses = false;
    X.Checks.ShowAll = true;
    X.Checks.AverageTimes = C.Average;
    X.Checks.UseDatabase = C.Database;
    X.AverageCount = C.Count;
    // Cars from the database are joined to the live list before the fill, so that Show has them to
    // list.
    X.JoinDatabaseCars();
    Show(X);
    bool Found = false;
    for (auto& R : Records(X)) {
      if (R["No"].AsString() != No) continue;
      Found = true;
      EXPECT_EQ(R[Section].AsInt64(), C.Expected);
      // Where the best was set comes only with the database's best time.
      if (C.Database && !C.Average) {
        // The best green time with a lap, 40000, is the second row of the hand-made log, which
        // gives these three values.
        EXPECT_EQ(R[SplitLapField(0)].AsInt64(), 2);
        EXPECT_EQ(R[SplitElapsedField(0)].AsInt64(), 200000);
        EXPECT_EQ(R[SplitTodField(0)].AsInt64(), 200005);
      } else if (!C.Database) {
        EXPECT_TRUE(R[SplitLapField(0)].IsNull());
      }
    }
    // Without this flag a table that lacks the car would pass, because the loop would skip every
    // row.
    EXPECT_TRUE(Found);
  }
}

// A count above 1 keeps no lap, elapsed time or time of day in the
// database mode; the theoretical lap of the averages sums the standard
// sections, 999999 for a section without times, and ranks the rows by it.
TEST_F(SplitsCoreTest, AveragedRowsRankByTheirTheoreticalLap) {
  A.SessionDb = SessionDatabase;
  A.Checks.ExcludeOtherClasses = false;
  A.Checks.AverageTimes = true;
  A.AverageCount = 3;
  const std::string Slow = *ListedCars().rbegin();
  const auto& List = ModelViewUnderLock().Track().SectionList;
  // A standard section the car has green times in.
  const auto Standard = std::find_if(List.begin(), List.end(), [&](const TSectionData& S) {
    // The type must be exactly "S", and the car needs at least one green time there, so that
    // replacing its rows really takes a time away.
    if (S.SectionType != "S") return false;
    DbQuery Q(SessionDatabase, "SELECT COUNT(*) FROM SectionLog WHERE Number = ?1 AND Section = ?2 AND TrackStatus = 'G'");
    Q.SetParams({DbValue(Slow), DbValue(S.Name)});
    int64_t N = 0;
    Q.ForEachRow([&](const DbRowView& V) { N = V.Field(0).AsInt64(); });
    return N > 0;
  });
  ASSERT_NE(Standard, List.end());
  // One yellow row is left, so the section has log rows but none that count and its average
  // becomes the no-time marker.
  SplitsReplaceLog(Slow, Standard->Name, {{30000, "Y", true}});
  Show();
  const auto Rows = Records();
  ASSERT_EQ(Rows.size(), ListedCars().size());
  int64_t LastLap = -1, Rank = 0;
  for (auto R : Rows) {
    int64_t Sum = 0;
    for (const TSectionData& S : List)
      if (S.SectionType.find('S') != std::string::npos) Sum += R[S.Name].AsInt64();
    EXPECT_EQ(R["LapTime"].AsInt64(), Sum) << R["No"].AsString();
    EXPECT_EQ(R["FLapTime"].AsInt64(), Car(R["No"].AsString()).BestLap.LapTime);
    if (R["No"].AsString() == Slow) {
      EXPECT_EQ(R[Standard->Name].AsInt64(), kSplitNoTime);
    }
    // Compared with a running count, so the rows must come in rank order, without gaps or repeats.
    EXPECT_EQ(R["Rank"].AsInt64(), ++Rank) << "ordered by rank";
    EXPECT_GE(R["LapTime"].AsInt64(), LastLap);
    LastLap = R["LapTime"].AsInt64();
  }
  // One more section without times than any other row orders it last.
  EXPECT_EQ(Rows.back().at("No").AsString(), Slow);
  // Half the marker is a margin far above normal gaps between laps, so this shows that the marker
  // is part of the sum.
  EXPECT_GT(Rows.back().at("LapTime").AsInt64(), Rows.front().at("LapTime").AsInt64() + kSplitNoTime / 2);

  A.Checks.UseDatabase = true;
  Show();
  for (auto& R : Records()) EXPECT_TRUE(R[SplitLapField(0)].IsNull()) << "no lap with a count above 1";
}

// The database mode lists every car the database holds, also one of an
// earlier session only, which joins the live list; its captions name each
// row in turn; the engine comes from the competitors table.
TEST_F(SplitsCoreTest, DatabaseModeListsTheCarsOfEverySession) {
  {
    DbQuery Add(SessionDatabase, "INSERT INTO Competitors (SessionCode, Number, Class, Engine) VALUES (?1, ?2, ?3, ?4)");
    Add.SetParams({DbValue(std::string("Q9")), DbValue(std::string("977")), DbValue(std::string("GTX")),
                   DbValue(std::string("V12"))});
    Add.ExecSQL();
  }
  const auto& List = ModelViewUnderLock().Track().SectionList;
  // The log rows carry the earlier session's code as well, so the car is known in the database
  // under that session alone.
  SplitsReplaceLog("977", List[0].Name, SplitsGreen({45000, 44000}), "Q9");
  EXPECT_LT(ModelViewUnderLock().FindLiveCar("977"), 0);
  std::vector<std::string> Captions;
  A.SessionDb = SessionDatabase;
  // The callback refers to a local list, so it must not be called after this test's body has
  // ended. It stays connected for the later Show too.
  A.Progress = [&](const std::string& T) { Captions.push_back(T); };
  A.Checks.ExcludeOtherClasses = false;
  A.Checks.ShowAll = true;
  A.Checks.UseDatabase = true;
  // Must come before Show: until this call the car is absent from the live list, as the check
  // above proves.
  A.JoinDatabaseCars();
  EXPECT_GE(ModelViewUnderLock().FindLiveCar("977"), 0) << "joined the live list";
  Show();
  ASSERT_FALSE(Captions.empty());
  EXPECT_EQ(Captions.front(), "Updating using database...");
  EXPECT_EQ(std::count(Captions.begin(), Captions.end(), "Updating GTX Car 977 using database..."), 1);
  bool Seen = false;
  std::set<std::string> Numbers;
  for (auto R : Records()) {
    Numbers.insert(R["No"].AsString());
    if (R["No"].AsString() != "977") continue;
    Seen = true;
    EXPECT_EQ(R["Class"].AsString(), "GTX");
    EXPECT_EQ(R["Engine"].AsString(), "V12");
    // The faster of 45000 and 44000 is the second row, hence lap 2 below. The other sections have
    // no log rows for this car and show the marker.
    EXPECT_EQ(R[List[0].Name].AsInt64(), 44000);
    EXPECT_EQ(R[SplitLapField(0)].AsInt64(), 2);
    for (size_t I = 1; I < List.size(); ++I) EXPECT_EQ(R[List[I].Name].AsInt64(), kSplitNoTime);
  }
  EXPECT_TRUE(Seen);
  for (const std::string& N : ListedCars()) EXPECT_TRUE(Numbers.count(N)) << N;
  // Per-row captions follow the rows in number order.
  EXPECT_EQ(Captions.size(), Numbers.size() + 1);

  // Drivers form: one row per car and driver of the laps' log.
  A.Checks.ShowByDrivers = true;
  Show();
  std::set<std::pair<std::string, std::string>> Pairs;
  for (auto R : Records()) Pairs.insert({R["No"].AsString(), R["Driver"].AsString()});
  EXPECT_GT(Pairs.size(), ListedCars().size()) << "drivers change at the stops";
  // The set drops repeated pairs, so equal sizes mean that no car and driver pair has two rows.
  EXPECT_EQ(Pairs.size(), Records().size());
}

}  // namespace
