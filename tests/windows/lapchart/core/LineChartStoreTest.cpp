// The line chart's crossing store over real rows: a generated race stored in
// a session file read at once, piece by piece and again after "Refresh"; the
// recorded Sebring test session with its pit control line crossings; the
// placement rules a race's leader lap, repeated rows and safety vehicles
// meet; the texts and looks the window takes from it.
#include "LapChartCoreFixture.h"

#include <algorithm>
#include <map>
#include <set>

#include "common/TimeText.h"
#include "model/Classes.h"
#include "model/CompetitorRecords.h"
#include "model/Competitors.h"
#include "model/LiveCars.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "windows/lapchart/core/LineChartStore.h"

namespace {

class LineChartStoreTest : public LapChartCoreTest {
 protected:
  // The store's clock: one second a call, so stamps never depend on the
  // machine.
  TLineChartStore MakeStore() {
    TLineChartStore S;
    S.Now = [this] { return Clock += 1.0 / 86400.0; };
    return S;
  }
  static void Read(TLineChartStore& S) {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    ASSERT_TRUE(S.ReadCrossings(*SessionDatabase));
  }
  double Clock = 46000;
};

TEST_F(LineChartStoreTest, LineNamesOnlyALeadingPCountsAtItsTrackLine) {
  const struct {
    const char* Given;
    const char* Counted;
  } Cases[] = {{"P1", "T1"}, {"P12", "T12"}, {"SP1", "SP1"}, {"T1", "T1"}, {"SF", "SF"}, {"", ""}, {"PIT", "TIT"}};
  for (const auto& C : Cases) EXPECT_EQ(LineChartLineName(C.Given), C.Counted) << C.Given;
}

TEST_F(LineChartStoreTest, AGeneratedRaceIsPlacedOnceAPieceAtATimeAsAtOnceAndAgainAfterRefresh) {
  TRaceGenerator Race(SmallRace());
  Feed(Race);
  // The stored rows arrive a few at a time in a log of their own, as the
  // feed writes them during the race.
  DbDatabase Log("Pieces", ":memory:");
  Log.Open();
  {
    DbQuery Attach(&Log, "ATTACH DATABASE ?1 AS Source");
    Attach.SetParam(1, DbValue(SessionDatabase->FileName()));
    Attach.ExecSQL();
    DbQuery(&Log, "CREATE TABLE LineCrossingLog AS SELECT * FROM Source.LineCrossingLog WHERE 0").ExecSQL();
  }
  const int64_t Rows = LogRows();
  ASSERT_GT(Rows, 20);
  TLineChartStore Pieces = MakeStore();
  for (int64_t From = 0; From < Rows + 7; From += 7) {
    DbQuery Copy(&Log, "INSERT INTO LineCrossingLog SELECT * FROM Source.LineCrossingLog WHERE IDX > ?1 AND IDX <= ?2");
    Copy.SetParams({DbValue(From), DbValue(From + 7)});
    Copy.ExecSQL();
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    ASSERT_TRUE(Pieces.ReadCrossings(Log));
  }
  const std::vector<std::string> Incremental = Placed();
  const int32_t Slots = Pieces.Slots();
  // Every row of a known line and of a car is in the store once.
  int64_t Known = 0;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    DbQuery Q(SessionDatabase, "SELECT Number, TimeLine, IDX FROM LineCrossingLog");
    int64_t MaxIdx = 0;
    Q.ForEachRow([&](const DbRowView& R) {
      const std::string N = R.Field(0).AsString(), L = R.Field(1).AsString();
      MaxIdx = std::max(MaxIdx, R.Field(2).AsInt64());
      if (!N.starts_with("SC") && !N.starts_with("E") && FindTimeLine(LineChartLineName(L), false) >= 0) ++Known;
    });
    EXPECT_EQ(LiveSession.LineChartPosition, MaxIdx);
  }
  EXPECT_EQ(static_cast<int64_t>(Incremental.size()), Known);
  std::set<std::string> Unique(Incremental.begin(), Incremental.end());
  EXPECT_EQ(Unique.size(), Incremental.size());
  // A slot a lap: the race's laps, the start's block and the lap in progress at most.
  EXPECT_GE(Slots, 4);
  EXPECT_LE(Slots, 4 + 2);
  // Inside each line of a slot, a car crosses once (its pit-in line counts
  // at the start/finish line besides).
  for (const TLapDetails& D : LineCrossingOrder)
    for (const TLineCrossings& L : D.Lines) {
      std::set<std::string> Cars;
      for (const TCrossingInfo& C : L.Crossings)
        if (!C.TimeLine.starts_with("P")) {
          EXPECT_TRUE(Cars.insert(C.Car).second) << C.Car << " " << C.TimeLine;
        }
    }
  // "Refresh": every row read again from the first gives the same chart.
  TLineChartStore Again = MakeStore();
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    Again.StartOver();
    EXPECT_EQ(LiveSession.LineChartPosition, 0);
    EXPECT_TRUE(LineCrossingOrder.empty());
  }
  Read(Again);
  EXPECT_EQ(Placed(), Incremental);
  // The session clear: nothing left, the read position before the first row.
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    Again.ResetCrossings();
    EXPECT_TRUE(LineCrossingOrder.empty());
    EXPECT_EQ(LiveSession.LineChartPosition, -1);
    EXPECT_EQ(Again.MaxElapsed, -1);
  }
}

TEST_F(LineChartStoreTest, ARaceIsNotReadBeforeItsLeaderIsKnown) {
  TRaceGenerator Race(SmallRace());
  Feed(Race, 3);
  TLineChartStore S = MakeStore();
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    PositionOrder.assign(1, TScoreboard());
  }
  Read(S);
  EXPECT_TRUE(LineCrossingOrder.empty());
  EXPECT_TRUE(S.RaceLeader.empty());
}

TEST_F(LineChartStoreTest, PitControlLineCrossingsOfATestSessionCountAtTheTrackLine) {
  DecodeSebring();
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    ASSERT_NE(LiveSession.RunType, "R");
  }
  TLineChartStore S = MakeStore();
  Read(S);
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  ASSERT_GT(S.Slots(), 1);
  std::map<std::string, int> ByGiven;
  for (const TLapDetails& D : LineCrossingOrder)
    for (size_t A = 0; A < D.Lines.size(); ++A)
      for (const TCrossingInfo& C : D.Lines[A].Crossings) {
        ++ByGiven[C.TimeLine];
        // Each crossing sits at the line its name counts at.
        EXPECT_EQ(TrackData.TimeLines[A].Name, LineChartLineName(C.TimeLine)) << C.Car;
      }
  // "P1" counts at "T1"; "P2" and "P3" name no line of the track ("T2",
  // "T3") and are left out.
  EXPECT_GT(ByGiven["P1"], 0);
  EXPECT_EQ(ByGiven.count("P2"), 0u);
  EXPECT_EQ(ByGiven.count("P3"), 0u);
  // Outside races a car crosses a line once a slot, in crossing order.
  for (const TLapDetails& D : LineCrossingOrder)
    for (const TLineCrossings& L : D.Lines) {
      std::set<std::string> Cars;
      for (const TCrossingInfo& C : L.Crossings) EXPECT_TRUE(Cars.insert(C.Car).second) << C.Car;
    }
}

// Rows given one by one after the race's opening records made its track
// and cars.
class LineChartPlacementTest : public LineChartStoreTest {
 protected:
  void SetUp() override {
    LineChartStoreTest::SetUp();
    TRaceGenerator Race(SmallRace());
    Feed(Race);
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    ASSERT_GE(TrackData.TimeLines.size(), 2u);
    ASSERT_GE(LiveCompetitors.size(), 3u);
    LiveSession.RunType = "R";
    Line0 = "T1";
    Line1 = "I1";
    A0 = static_cast<size_t>(FindTimeLine(Line0, false));
    A1 = static_cast<size_t>(FindTimeLine(Line1, false));
    ASSERT_EQ(A0, static_cast<size_t>(TrackData.ControlLineIndex));
    for (int I = 0; I < 3; ++I) Car[I] = LiveCompetitors[static_cast<size_t>(I)].Number;
  }
  void Add(const std::string& Line, const std::string& Number, int64_t Elapsed, int32_t Lap, int32_t LeaderLap,
           const std::string& Flag = "G", const std::string& Status = "T") {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    Store.AddCrossing({Line, Number, Elapsed, Lap, Flag, Status, 40000000 + Elapsed, LeaderLap});
  }
  static std::vector<std::string> CarsAt(size_t Slot, size_t Line) {
    std::vector<std::string> Out;
    if (Slot < LineCrossingOrder.size())
      for (const TCrossingInfo& C : LineCrossingOrder[Slot].Lines[Line].Crossings) Out.push_back(C.Car);
    return Out;
  }
  TLineChartStore Store = MakeStore();
  std::string Line0, Line1, Car[3];
  size_t A0 = 0, A1 = 0;
};

TEST_F(LineChartPlacementTest, SafetyVehiclesAndUnknownLinesAreLeftOut) {
  Add(Line0, "SC1", 1000, 1, 1);
  Add(Line0, "E7", 1000, 1, 1);
  Add("XX9", Car[0], 1000, 1, 1);
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  EXPECT_TRUE(Placed().empty());
}

TEST_F(LineChartPlacementTest, ASecondRowOfACarWithTheSameTimeReplacesItsEntry) {
  Add(Line0, Car[0], 90000, 2, 2);
  Add(Line0, Car[1], 91000, 2, 2);
  Add(Line0, Car[0], 90000, 2, 2, "Y");
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  EXPECT_EQ(CarsAt(2, A0), (std::vector<std::string>{Car[0], Car[1]}));
  EXPECT_EQ(LineCrossingOrder[2].Lines[A0].Crossings[0].TrackStatus, "Y");
  EXPECT_EQ(Store.Cell(2 * Store.Lines() + static_cast<int32_t>(A0) + 1, 2).Text, Car[0] + "Y");
}

TEST_F(LineChartPlacementTest, ALappedCarCrossingBeforeTheLeaderGoesToThePreviousSlot) {
  // The leader starts lap 3 at line 0; a car on its lap 2 crosses line 1
  // before the leader reached it.
  Add(Line0, Car[0], 180000, 3, 3);
  Add(Line1, Car[1], 185000, 2, 3);
  Add(Line1, Car[0], 190000, 3, 3);
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  EXPECT_EQ(CarsAt(3, A1), std::vector<std::string>{Car[0]});
  EXPECT_EQ(CarsAt(2, A1), std::vector<std::string>{Car[1]});
  EXPECT_EQ(LiveCompetitors[static_cast<size_t>(FindCompetitor(Car[1]))].LineChartCursor, 2 * Store.Lines() + static_cast<int32_t>(A1));
}

TEST_F(LineChartPlacementTest, CrossingsSortByElapsedTimeAndAreMarkedLappedAndPit) {
  Add(Line0, Car[0], 200000, 3, 3);
  Add(Line0, Car[1], 199000, 3, 3, "Y", "P");
  Add(Line0, Car[2], 205000, 2, 3);
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  const int32_t Col = 3 * Store.Lines() + static_cast<int32_t>(A0) + 1;
  EXPECT_EQ(CarsAt(3, A0), (std::vector<std::string>{Car[1], Car[0], Car[2]}));
  const TLineChartCell First = Store.Cell(Col, 2), Third = Store.Cell(Col, 4);
  EXPECT_EQ(First.Text, Car[1] + "YP");
  EXPECT_EQ(First.Car, Car[1]);
  EXPECT_TRUE(First.Pit);
  EXPECT_TRUE(Third.Lapped);
  EXPECT_EQ(Third.Text, Car[2] + "-");
  EXPECT_EQ(Store.SlotLabel(3), "3 L (" + FormatSeconds((40000000 + 199000) / 1000.0, true, 4) + ")");
  EXPECT_EQ(Store.IndexRow(3), (std::vector<std::string>{"  3", FormatSeconds((40000000 + 199000) / 1000.0, false, 0)}));
  EXPECT_EQ(Store.ColumnOfLap(3), 3 * Store.Lines() + 1);
  const std::set<int32_t> Changed = Store.TakeChangedColumns();
  EXPECT_TRUE(Changed.count(Col));
  EXPECT_TRUE(Store.TakeChangedColumns().empty());
}

TEST_F(LineChartPlacementTest, SlotStampsKeepIncreasingWhenTheClockStandsStill) {
  Store.Now = [] { return 46000.0; };
  Add(Line0, Car[0], 400000, 6, 6);
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  ASSERT_EQ(Store.Slots(), 7);
  for (size_t I = 1; I < Store.Created.size(); ++I) EXPECT_GT(Store.Created[I], Store.Created[I - 1]);
}

TEST_F(LineChartPlacementTest, DetailsNameTheCarsAroundACrossing) {
  Add(Line0, Car[0], 200000, 3, 3);
  Add(Line0, Car[1], 201500, 3, 3);
  Add(Line0, Car[2], 203000, 3, 3);
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  LiveSession.TimeFactor = 1;
  LiveSession.Decimals = 3;
  const int32_t Col = 3 * Store.Lines() + static_cast<int32_t>(A0) + 1;
  const TLineChartDetails D = LineChartDetails(Store, Col, 3);
  EXPECT_EQ(D.Nr, Car[1]);
  EXPECT_EQ(D.Lap, "3 - " + Line0);
  EXPECT_EQ(D.CarInFront, "# " + Car[0]);
  EXPECT_EQ(D.GapBehind, "-1.500");
  EXPECT_EQ(D.CarBehind, "# " + Car[2]);
  EXPECT_EQ(D.GapLead, "+1.500");
  const TLineChartDetails Missing = LineChartDetails(Store, Col, 9);
  EXPECT_TRUE(Missing.Nr.empty());
}

TEST_F(LineChartStoreTest, CellLooksFollowFlagsLappedCarsPaceCarAndControlLine) {
  TLineChartPaint P;
  P.WindowColor = 0x00FFFFFF;
  P.ShadeColor = 0x00C0C0C0;
  P.ControlLine = "SF";
  P.TeamCars = "7";
  struct {
    const char* Name;
    TLineChartCell Cell;
    int32_t Row;
    const char* Line;
    TColor Background, Text;
    bool Bold;
  } Cases[] = {
      {"yellow", {"9Y", "9", 'Y'}, 3, "T1", 0x0000FFFF, 0, false},
      {"lapped on yellow", {"9Y-", "9", 'Y', false, true}, 3, "T1", 0x0000FFFF, 0x000000FF, false},
      {"lapped on white", {"9-", "9", 0, false, true}, 3, "T1", 0x00A9A9A9, 0x0000FFFF, false},
      {"lapped on shade", {"9-", "9", 0, false, true}, 2, "T1", 0x00C0C0C0, 0x0000FFFF, false},
      {"red", {"9R", "9", 'R'}, 3, "T1", 0x000000FF, 0x00FFFFFF, false},
      {"pace car", {"PC1", "PC1"}, 3, "T1", 0x00FFFFFF, 0x000000FF, false},
      {"team car", {"7", "7"}, 3, "T1", 0x00FFFFFF, 0, true},
      {"control line", {"9", "9"}, 3, "SF", 0x00FFFFFF, 0, true},
  };
  for (const auto& C : Cases) {
    const TLineChartLook L = LineChartCellLook(P, C.Row, C.Line, C.Cell, nullptr);
    EXPECT_EQ(L.Background, C.Background) << C.Name;
    EXPECT_EQ(L.TextColor, C.Text) << C.Name;
    EXPECT_EQ(L.Bold, C.Bold) << C.Name;
    EXPECT_EQ(L.Text, C.Cell.Car) << C.Name;
  }
  const struct {
    const char* Flag;
    TColor Background;
  } Names[] = {{"C", 0x00800000}, {"G", 0x0000FF00}, {"K", 0}, {"R", 0x000000FF}, {"U", 0x00FFFF00},
               {"Y", 0x0000FFFF}, {"", P.TitleColor}, {"X", P.TitleColor}};
  for (const auto& N : Names) EXPECT_EQ(LineChartNameLook(P, "T1", N.Flag).Background, N.Background) << N.Flag;
  const TLineChartLook SF = LineChartNameLook(P, "SF", "G");
  EXPECT_EQ(SF.Text, "S/F");
  EXPECT_TRUE(SF.Bold);
  EXPECT_FALSE(LineChartNameLook(P, "T1", "G").Bold);
}

}  // namespace
