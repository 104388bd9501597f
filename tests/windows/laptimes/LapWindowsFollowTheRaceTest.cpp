// The lap windows in the real main window read only what changed since their
// last refresh (the model's change marks): after every display cycle of a
// race fed through the main window's own drain, F3's grid, the lap chart,
// the laps led and a time card of a car are what a build from nothing shows: over a generated race,
// over the recorded Sebring race, and across the edits that change laps
// already shown (a lap invalidated, the per-lap order rebuilt by elapsed
// time, Restore Session, a new session). The card writes only the rows
// whose values changed, also where the feed writes a lap again as it was.
#include "tests/windows/splits/SplitsFixture.h"

#include <QApplication>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "engine/input/MainCore.h"
#include "model/CompetitorRecords.h"
#include "model/Competitors.h"
#include "model/FeedBuffer.h"
#include "model/LapData.h"
#include "model/LiveCars.h"
#include "model/LiveLaps.h"
#include "model/LiveOrders.h"
#include "model/ModelView.h"
#include "model/ReplayCopy.h"
#include "model/Settings.h"
#include "platform/db/DbQuery.h"
#include "platform/export/Dataset.h"
#include "platform/ui/DbGrid.h"
#include "platform/ui/StringGrid.h"
#include "tests/support/TestPaths.h"
#include "tools/feed-sim/RaceGenerator.h"
#include "windows/frame/host/LayoutWidget.h"
#include "windows/frame/host/services/TimeCards.h"
#include "windows/lapchart/LapChartWindow.h"
#include "windows/laptimes/LapTimesWindow.h"
#include "windows/laptimes/core/LapTimesLooks.h"
#include "windows/stints/DriverPerformanceReport.h"
#include "windows/timecards/TimeCardWindow.h"
#include "windows/timecards/core/TimeCardTable.h"

namespace {

// Laps led and the per-lap order as the model holds them.
struct TLapsLedFacts {
  std::vector<int64_t> LapsLed;
  int32_t Most = 0;
  std::vector<std::string> Order;  // per lap: the numbers in slot order
  std::vector<std::string> Ranks;  // per car: each lap's class rank
  std::vector<int64_t> LeaderLaps;
  bool operator==(const TLapsLedFacts&) const = default;
};

TLapsLedFacts LapsLedFacts() {
  TLapsLedFacts F;
  for (const TCompetitorInfo& C : LiveCompetitors) {
    F.LapsLed.push_back(C.LapsLed);
    std::string R;
    for (size_t K = 0; K < C.LapTimes.size(); ++K) R += std::to_string(std::as_const(C.LapTimes)[K].ClassRank) + ",";
    F.Ranks.push_back(R);
  }
  F.Most = MaxLapsLed;
  for (const auto& Lap : PerLapOrder) {
    std::string N;
    for (const TLapInfo& E : Lap) N += E.Number + ":" + E.TrackStatus + ":" + std::to_string(E.ElapsedTime) + ",";
    F.Order.push_back(N);
  }
  for (size_t K = 0; K < LeaderLapList.size(); ++K)
    F.LeaderLaps.push_back(std::as_const(LeaderLapList)[K].ElapsedTime);
  return F;
}

std::vector<std::vector<std::string>> GridTexts(const TStringGrid& G) {
  std::vector<std::vector<std::string>> Out(static_cast<size_t>(G.RowCount()));
  for (int R = 0; R < G.RowCount(); ++R)
    for (int C = 0; C < G.ColCount(); ++C) Out[static_cast<size_t>(R)].push_back(G.Cell(C, R));
  return Out;
}

std::vector<std::vector<std::string>> CellTexts(const TLapTimesCells& G) {
  std::vector<std::vector<std::string>> Out(static_cast<size_t>(G.RowCount()));
  for (int R = 0; R < G.RowCount(); ++R)
    for (int C = 0; C < G.ColCount(); ++C) Out[static_cast<size_t>(R)].push_back(G.Cell(C, R));
  return Out;
}

// A time card's rows in the table's order, each field as "name=text" in the
// order of the names (a card made before the track's sections came in
// order keeps its columns in the order it had).
std::vector<std::vector<std::string>> CardRows(DbTable* T) {
  std::vector<std::vector<std::string>> Out;
  if (!T || !T->Active()) return Out;
  for (T->First(); !T->Eof(); T->Next()) {
    std::vector<std::string>& Row = Out.emplace_back();
    for (int F = 0; F < T->FieldCount(); ++F) Row.push_back(T->Field(F).Name() + "=" + T->Field(F).Value().AsString());
    std::sort(Row.begin(), Row.end());
  }
  return Out;
}

// The first cell where two grids differ, as text ("" when none).
std::string FirstDifference(const std::vector<std::vector<std::string>>& Shown,
                            const std::vector<std::vector<std::string>>& Fresh) {
  if (Shown.size() != Fresh.size())
    return std::to_string(Shown.size()) + " rows, a fresh build " + std::to_string(Fresh.size());
  for (size_t R = 0; R < Shown.size(); ++R) {
    if (Shown[R].size() != Fresh[R].size()) return "row " + std::to_string(R) + " has other columns";
    for (size_t C = 0; C < Shown[R].size(); ++C)
      if (Shown[R][C] != Fresh[R][C])
        return "column " + std::to_string(C) + " row " + std::to_string(R) + ": \"" + Shown[R][C] +
               "\", a fresh build \"" + Fresh[R][C] + "\"";
  }
  return {};
}

// (The split windows' fixture: the registry's windows, closed quietly.)
class LapWindowsFollowTheRaceTest : public TSplitWindowsTest {
 protected:
  // A new user's program over a session file, F3 and the lap chart shown.
  void StartWithLapWindows(const std::string& Settings = "") {
    Seed(Settings);
    Start({"-offline"});
    ASSERT_TRUE(OpenSessionDatabase(DatabasesFolder + "Race.abs", true));
    Action("mnuLapTimes")->trigger();
    Action("mnuLapChart")->trigger();
    ASSERT_TRUE(Window<TF3>("TF3").isVisible());
    ASSERT_TRUE(Window<TfrmLapChart>("TfrmLapChart").isVisible());
    Action("mnuDriverPerformanceReport")->trigger();
    TfrmDriverPerformance& Report = Window<TfrmDriverPerformance>("TfrmDriverPerformance");
    ASSERT_TRUE(Report.isVisible());

  }
  // The lines through the feed buffer, the drain and a display cycle.
  void Cycle(const std::vector<std::string>& Lines) {
    {
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      for (const std::string& L : Lines) FeedBuffer += L + "\r\n";
    }
    Main->Core().ProcessInString();
    if (InTurns)
      TickInTurns();
    else
      Main->Cycle().UpdateDisplays();
    QApplication::processEvents();
  }
  // The display timer's tick, its steps at turns of their own, to the end.
  void TickInTurns() {
    ASSERT_TRUE(QMetaObject::invokeMethod(Main->tmrDisplay, "timeout", Qt::DirectConnection));
    ASSERT_TRUE(Main->Cycle().InTurns());
    for (int Turn = 0; Turn < 1000 && Main->Cycle().InTurns(); ++Turn) QApplication::processEvents();
    ASSERT_FALSE(Main->Cycle().InTurns());
    EXPECT_TRUE(Main->tmrDisplay->isActive());  // started again after the last turn
  }
  bool InTurns = false;
  // What each window shows against a build from nothing, after the cycle
  // named What; the live marks go on from there.
  void Compare(const std::string& What) {
    ++Compared;
    TF3& F3 = Window<TF3>("TF3");
    TfrmLapChart& Chart = Window<TfrmLapChart>("TfrmLapChart");
    // Each refresh as the laps refresh runs it (a cycle without a new lap
    // leaves the windows as they were): what it reads is what changed since.
    F3.UpdateLapTimes();
    Chart.FormShow();
    CompareCard(What);
    CompareDriverPerformance(What);
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    // Laps led: the count against a count of every lap.
    if (LiveSession.RunType == "R") {
      UpdateLapsLed(false);
      const TLapsLedFacts Shown = LapsLedFacts();
      LapsLedMarks = TLapsLedMarks();
      UpdateLapsLed(false);
      const TLapsLedFacts Fresh = LapsLedFacts();
      if (!(Shown == Fresh)) {
        ++Stale;
        ADD_FAILURE() << "laps led after " << What << ": " << (Shown.LapsLed != Fresh.LapsLed ? "laps led " : "")
                      << (Shown.Order != Fresh.Order ? "per-lap order " : "")
                      << (Shown.Ranks != Fresh.Ranks ? "class ranks " : "")
                      << (Shown.LeaderLaps != Fresh.LeaderLaps ? "leader laps" : "");
      }
    }
    // F3: the grid on the screen against a core of its own that never built.
    {
      TLapTimesCore Fresh;
      Fresh.SectionIndex = F3.Core.SectionIndex;
      Fresh.SectionName = F3.Core.SectionName;
      Fresh.MinStintLaps = F3.Core.MinStintLaps;
      Fresh.LapsToAverage = F3.Core.LapsToAverage;
      Fresh.AverageFraction = F3.Core.AverageFraction;
      TLapTimesOptions O = F3.ReadOptions();
      TLapTimesLimits Limits;
      Limits.MaxLapTime = MaxLapTime;
      Limits.TowThreshold = TowThreshold;
      const TModelReadGuard Read;
      Fresh.Build(Read.View(), O, Limits);
      // The ranking rows above the car numbers come from the averages
      // table, kept from build to build (cars of an earlier session stay in
      // it): they are compared as the table's rows of the cars built.
      auto Shown = GridTexts(*F3.sgdResults), Built = CellTexts(Fresh.Grid);
      for (auto* G : {&Shown, &Built})
        for (int R = 1; R < F3.Core.CarNumberRow && static_cast<size_t>(R) < G->size(); ++R)
          for (size_t C = 1; C < (*G)[static_cast<size_t>(R)].size(); ++C) (*G)[static_cast<size_t>(R)][C].clear();
      std::string D = FirstDifference(Shown, Built);
      // Each built car's row of the averages table; an average of no lap is
      // not written (the row keeps what it held), so that one counts only
      // where the fresh build wrote it.
      const auto Averages = [](TLapTimesCore& Core) {
        std::map<std::string, std::pair<std::string, std::string>> Rows;
        DbQuery Q(Core.AverageTable().Database(),
                  "SELECT Nr, AverageTime, TotalTime, ValidLaps, YellowTime, YellowLaps, BestTime, AverageTopTimes "
                  "FROM " + TLapTimesCore::AverageTableName());
        Q.Open();
        for (Q.First(); !Q.Eof(); Q.Next()) {
          std::string Row;
          for (int F = 1; F < 7; ++F) Row += Q.Field(F).AsString() + ",";
          Rows[Q.Field(0).AsString()] = {Row, Q.Field(7).AsString()};
        }
        return Rows;
      };
      const auto Mine = Averages(F3.Core);
      for (const auto& [Nr, Row] : Averages(Fresh)) {
        const auto It = Mine.find(Nr);
        if (!D.empty()) break;
        if (It == Mine.end())
          D = "car " + Nr + " has no averages";
        else if (It->second.first != Row.first || (!Row.second.empty() && It->second.second != Row.second))
          D = "car " + Nr + "'s averages " + It->second.first + It->second.second + ", a fresh build " + Row.first +
              Row.second;
      }
      if (!D.empty()) {
        ++Stale;
        ADD_FAILURE() << "F3 after " << What << ": " << D;
      }
    }
    // The lap chart: its chart and its grid against a chart built anew.
    if (Chart.Chart().Race) {
      const TLapChart Fresh = BuildLapChart(TLapChartFilter());
      std::string D;
      if (Fresh.Laps.size() != Chart.Chart().Laps.size()) D = "another number of laps";
      for (size_t K = 0; D.empty() && K < Fresh.Laps.size(); ++K) {
        const auto& A = Chart.Chart().Laps[K];
        const auto& B = Fresh.Laps[K];
        if (A.size() != B.size()) D = "lap " + std::to_string(K) + " has other rows";
        for (size_t R = 0; D.empty() && R < A.size(); ++R)
          if (A[R].Text != B[R].Text || A[R].Car != B[R].Car || A[R].Elapsed != B[R].Elapsed)
            D = "lap " + std::to_string(K) + " row " + std::to_string(R + 1) + ": " + A[R].Text + ", anew " + B[R].Text;
        const TStringGrid& G = *Chart.sgdResults;
        for (int R = 1; D.empty() && R < G.RowCount(); ++R) {
          const std::string Want = static_cast<size_t>(R - 1) < B.size() ? B[static_cast<size_t>(R - 1)].Text : "";
          if (G.Cell(static_cast<int>(K) + 1, R) != Want) D = "grid lap " + std::to_string(K) + " row " + std::to_string(R);
        }
      }
      if (!D.empty()) {
        ++Stale;
        ADD_FAILURE() << "lap chart after " << What << ": " << D;
      }
    }
  }
  // The time card of the leader (opened as "Time Card" opens one, at the
  // first cycle with a leader), refreshed as its live update refreshes it,
  // against a card of the same car filled once from nothing.
  void CompareCard(const std::string& What) {
    if (!Card) {
      std::string Leader;
      {
        std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
        if (PositionOrder.size() > 1 && PositionOrder[1].CompetitorIndex >= 0)
          Leader = LiveCompetitors[size_t(PositionOrder[1].CompetitorIndex)].Number;
      }
      if (Leader.empty()) return;
      ITimeCards* Cards = Main->Host().Services().Find<ITimeCards>();
      ASSERT_NE(Cards, nullptr);
      Cards->ShowTimeCard(Leader);
      QApplication::processEvents();
      for (QWidget* W : QApplication::allWidgets())
        if (auto* C = dynamic_cast<TfrmTimeCard*>(W); C && C->Core.Tag >= 0 && C->Core.CarList == Leader) Card = C;
      ASSERT_NE(Card, nullptr);
      CardCar = Leader;
    }
    Card->Rebuild(true);
    TTimeCardTable Fresh(9000);
    Fresh.Options = Card->Core.Options;
    Fresh.Floating = false;
    Fresh.RefreshTimeCard(CardCar);
    const auto Shown = CardRows(Card->Core.Table());
    std::string D = FirstDifference(Shown, CardRows(Fresh.Table()));
    if (D.empty() && Card->dbgResults->RowCount() != static_cast<int>(Shown.size()) + 1)
      D = "the grid has " + std::to_string(Card->dbgResults->RowCount() - 1) + " rows, the table " +
          std::to_string(Shown.size());
    // The grid reads again only the rows a fill changed: every row it kept
    // shows what its record holds (each row read here is kept from now on).
    if (D.empty()) D = FirstDifference(GridTexts(*Card->dbgResults), CardGridTexts());
    if (!D.empty()) {
      ++Stale;
      ADD_FAILURE() << "time card of car " << CardCar << " after " << What << ": " << D;
    }
    CardRowsSeen = std::max(CardRowsSeen, Shown.size());
    CountCardRows(What, CardRows(Fresh.Table()));
  }
  // With CountCardWrites: the rows the card wrote and took out since the
  // last compare against the rows that differ between the two fresh builds
  // (a changed row is taken out and written again), so that a lap written
  // again with the values it had costs the card no row.
  void CountCardRows(const std::string& What, const std::vector<std::vector<std::string>>& Fresh) {
    std::map<std::string, std::string> Rows;  // by car and elapsed time
    for (const std::vector<std::string>& Row : Fresh) {
      std::string Key, Text;
      for (const std::string& Field : Row) {
        if (Field.starts_with("Car=") || Field.starts_with("ElapsedTime=")) Key += Field + ";";
        Text += Field + ";";
      }
      Rows[Key] = Text;
    }
    const uint64_t Changes = Card->Core.Changes();
    if (CountCardWrites && CardCounted) {
      uint64_t Needed = 0;
      for (const auto& [Key, Text] : Rows) {
        const auto Was = FreshCardRows.find(Key);
        Needed += Was == FreshCardRows.end() ? 1 : Was->second != Text ? 2 : 0;
      }
      for (const auto& [Key, Text] : FreshCardRows) Needed += Rows.count(Key) ? 0 : 1;
      if (Changes - CardChanges > Needed) {
        ++Stale;
        ADD_FAILURE() << "time card of car " << CardCar << " after " << What << ": " << Changes - CardChanges
                      << " rows written or taken out where " << Needed << " changed";
      }
      CardRowsChanged += Needed;
      CardRowsChangedLast = Needed;
    }
    FreshCardRows = std::move(Rows);
    CardChanges = Changes;
    CardCounted = true;
  }
  bool CountCardWrites = false;
  bool CardCounted = false;
  std::map<std::string, std::string> FreshCardRows;
  uint64_t CardChanges = 0;
  uint64_t CardRowsChanged = 0;
  uint64_t CardRowsChangedLast = 0;
  // Driver performance, refreshed after the cycle (the figures of the cars
  // whose laps changed read again), against its figures all read from
  // nothing.
  void CompareDriverPerformance(const std::string& What) {
    TfrmDriverPerformance& Report = Window<TfrmDriverPerformance>("TfrmDriverPerformance");
    // Every car's drivers (a new user has no team car to report): the
    // report's refresh as the laps refresh runs it, over a list of them all.
    {
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      Report.Cars.clear();
      for (const TCompetitorInfo& C : LiveCompetitors) Report.Cars.push_back(C.Number);
    }
    Report.RefreshReport();
    const auto Shown = CardRows(Report.Core.Table());
    Report.Figures.Clear();
    Report.RefreshReport();
    const std::string D = FirstDifference(Shown, CardRows(Report.Core.Table()));
    if (!D.empty()) {
      ++Stale;
      ADD_FAILURE() << "driver performance after " << What << ": " << D;
    }
    DriverRowsSeen = std::max(DriverRowsSeen, Shown.size());
  }
  size_t DriverRowsSeen = 0;
  // The card's table as its grid shows it from nothing: titles, then each
  // record's texts in the grid's columns.
  std::vector<std::vector<std::string>> CardGridTexts() {
    TDbGrid& G = *Card->dbgResults;
    std::vector<std::vector<std::string>> Out(1);
    for (int C = 0; C < G.ColCount(); ++C) Out[0].push_back(G.Cell(C, 0));
    TDbTableDataset D(*Card->Core.Table());
    for (D.First(); !D.Eof(); D.Next()) {
      std::vector<std::string>& Row = Out.emplace_back();
      for (int C = 0; C < G.ColCount(); ++C)
        Row.push_back(G.FieldIndex(C) >= 0 ? TDbGrid::DisplayText(D, G.FieldIndex(C)) : std::string());
    }
    return Out;
  }
  TfrmTimeCard* Card = nullptr;
  std::string CardCar;
  size_t CardRowsSeen = 0;
  // The race second by second, compared after every cycle; stops early after
  // a few stale cycles.
  void FollowRace(TRaceGenerator& Race, int Seconds) {
    for (int S = 0; S < Seconds && !Race.Finished() && Stale < 4; ++S) {
      std::vector<std::string> Lines = Race.NextSecond();
      // A car held back: its records (those naming its number) wait until
      // the release, so that it joins a race under way.
      if (!HeldCar.empty() && Race.FeedSecond() < ReleaseAt)
        std::erase_if(Lines, [&](const std::string& L) { return L.find('"' + HeldCar + '"') != std::string::npos; });
      Cycle(Lines);
      Compare("second " + std::to_string(Race.FeedSecond()));
    }
  }
  int Stale = 0;
  int Compared = 0;
  std::string HeldCar;
  int64_t ReleaseAt = 0;
};

TRaceOptions Race() {
  TRaceOptions O;
  O.Cars = 14;
  O.Laps = 12;
  O.PitEvery = 4;
  O.Lines = 4;
  O.Sections = 5;
  return O;
}

// Every second of a race with passes, pit stops, driver changes and yellows:
// each window shows what a build from nothing shows.
// The time card writes only the rows whose values changed.
TEST_F(LapWindowsFollowTheRaceTest, EveryDisplayCycleShowsWhatAFreshBuildShows) {
  StartWithLapWindows();
  CountCardWrites = true;
  TRaceGenerator R(Race());
  FollowRace(R, 100000);
  EXPECT_TRUE(R.Finished());
  EXPECT_GT(Compared, 100);
  EXPECT_GT(CardRowsSeen, 5u);
  EXPECT_GT(CardRowsChanged, 5u);
  EXPECT_GT(DriverRowsSeen, 5u);
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  EXPECT_GT(MaxLapsLed, 0);
}

// The display timer's update, each window at a turn of its own: after the
// last turn every window shows what a build from nothing shows.
TEST_F(LapWindowsFollowTheRaceTest, TheDisplayTimersTurnsShowWhatAFreshBuildShows) {
  StartWithLapWindows();
  InTurns = true;
  TRaceGenerator R(Race());
  FollowRace(R, 100000);
  EXPECT_TRUE(R.Finished());
  EXPECT_GT(Compared, 100);
}

// A car that joins a race under way takes a column between the others: the
// columns after it hold other cars' laps from then on.
TEST_F(LapWindowsFollowTheRaceTest, ACarJoiningTheRaceFollows) {
  StartWithLapWindows();
  TRaceGenerator R(Race());
  HeldCar = R.Cars()[3].Number;
  ReleaseAt = 400;
  const TF3& F3 = Window<TF3>("TF3");
  const auto Shown = [&] {
    for (int C = 1; C < F3.Core.Grid.ColCount(); ++C)
      if (F3.Core.Grid.Cell(C, F3.Core.CarNumberRow) == HeldCar) return true;
    return false;
  };
  while (R.FeedSecond() + 1 < ReleaseAt && !R.Finished() && Stale == 0) FollowRace(R, 1);
  EXPECT_GT(F3.Core.Grid.ColCount(), 5);
  EXPECT_FALSE(Shown()) << "car " << HeldCar << " held back";
  FollowRace(R, 100000);
  EXPECT_TRUE(R.Finished());
  EXPECT_TRUE(Shown()) << "car " << HeldCar << " has a column";
}

// The options that change what the lap rows read: the stint averages, the
// short stints left out, the speeds, "1/100th" and the section analysis.
TEST_F(LapWindowsFollowTheRaceTest, TheLapRowOptionsFollowToo) {
  StartWithLapWindows();
  TF3& F3 = Window<TF3>("TF3");
  TRaceGenerator R(Race());
  FollowRace(R, 400);
  for (const char* Item : {"mnuStintAverages", "mnuShowSpeed", "mnuHundredths"}) {
    SCOPED_TRACE(Item);
    QAction* A = F3.Menus().Action(F3.Menus().Find(Item));
    if (!A) continue;
    A->trigger();
    Compare(std::string("a click on ") + Item);
    FollowRace(R, 200);
  }
  F3.Core.MinStintLaps = 5;
  if (QAction* A = F3.Menus().Action(F3.Menus().Find("mnuExcludeShortStint"))) {
    Prompts.Expect(TPromptAnswer::Input("5"));
    A->trigger();
  }
  Compare("Exclude Short Stint");
  FollowRace(R, 100000);
  EXPECT_TRUE(R.Finished());
}

// Edits of laps already shown: a lap invalidated (as F3's "Invalidate Lap"
// does it), the per-lap order rebuilt by elapsed time, then a new session
// of other cars on the same program.
TEST_F(LapWindowsFollowTheRaceTest, EditsOfShownLapsAndANewSessionFollow) {
  StartWithLapWindows();
  TRaceGenerator R(Race());
  FollowRace(R, 600);
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    ASSERT_GT(PositionOrder.size(), 3u);
    const int32_t Index = PositionOrder[2].CompetitorIndex;
    ASSERT_GT(LiveCompetitors[size_t(Index)].Laps, 3);
    ASSERT_TRUE(InvalidateLap(Index, 2).Done);
  }
  Main->Core().RefreshLapWindows();
  Compare("a lap invalidated");
  FollowRace(R, 200);
  // A lap of the card's car: the lap checks write every lap of every car
  // again, and the card rewrites the one row whose status changed.
  CountCardWrites = true;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    const int32_t Index = FindCompetitor(CardCar, -1, false);
    ASSERT_GE(Index, 0);
    ASSERT_GT(LiveCompetitors[size_t(Index)].Laps, 3);
    ASSERT_TRUE(InvalidateLap(Index, 3).Done);
  }
  Main->Core().RefreshLapWindows();
  Compare("a lap of the card's car invalidated");
  EXPECT_EQ(CardRowsChangedLast, 2u);
  CountCardWrites = false;
  FollowRace(R, 200);
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    UpdateLapsLed(true);
  }
  Main->Core().RefreshLapWindows();
  Compare("the order rebuilt by elapsed time");
  FollowRace(R, 100000);
  EXPECT_TRUE(R.Finished());
  // Another race, another field: the session changes under the windows.
  TRaceOptions O = Race();
  O.Seed = 9;
  O.Cars = 9;
  O.Laps = 5;
  TRaceGenerator Next(O);
  FollowRace(Next, 100000);
  EXPECT_TRUE(Next.Finished());
  EXPECT_EQ(Stale, 0);
}

// Restore Session of a stored race under windows that followed another
// race: what they show next is the restored race, whole.
TEST_F(LapWindowsFollowTheRaceTest, RestoreSessionFollows) {
  StartWithLapWindows();
  TRaceGenerator R(Race());
  FollowRace(R, 900);
  const std::string Stored = PathOf("Stored.abs");
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    ASSERT_NE(SessionDatabase, nullptr);
    SessionDatabase->Execute("PRAGMA wal_checkpoint(TRUNCATE)");
    std::filesystem::copy_file(SessionDatabase->FileName(), Stored);
  }
  FollowRace(R, 100000);
  Prompts.Expect(TPromptAnswer::OpenFile(Stored));
  Action("mnuRestoreSession")->trigger();
  Main->Core().RefreshLapWindows();
  Main->Cycle().UpdateDisplays();
  QApplication::processEvents();
  Compare("Restore Session");
  EXPECT_EQ(Stale, 0);
}

// The recorded Sebring race (a real timing system's feed, with its own
// passing and pit records) fed in cycles of 400 lines.
TEST_F(LapWindowsFollowTheRaceTest, TheRecordedSebringRaceFollows) {
  StartWithLapWindows();
  std::vector<std::string> Lines;
  std::ifstream In(std::string(KorvaneFeedsDir()) + "/2009_Sebring_ALMS_Session_4.txt", std::ios::binary);
  for (std::string L; std::getline(In, L);) {
    if (!L.empty() && L.back() == '\r') L.pop_back();
    Lines.push_back(L);
  }
  ASSERT_GT(Lines.size(), 1000u);
  for (size_t At = 0; At < Lines.size() && Stale < 4; At += 400) {
    const std::vector<std::string> Piece(Lines.begin() + static_cast<std::ptrdiff_t>(At),
                                         Lines.begin() + static_cast<std::ptrdiff_t>(std::min(Lines.size(), At + 400)));
    Cycle(Piece);
    Compare("line " + std::to_string(At + Piece.size()));
  }
  EXPECT_GT(CardRowsSeen, 5u);
  EXPECT_EQ(Stale, 0);
}

}  // namespace
