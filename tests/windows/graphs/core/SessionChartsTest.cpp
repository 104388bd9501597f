/*
 * Checks the tow, push-to-pass, pass and weather charts by comparing the chart model after a
 * refresh with values worked out by hand. The base fixture feeds a graph core from its own car
 * list through callbacks and registers the lap charts; the weather fixture adds an in-memory
 * database. A test adds sections, then cars, checks menu items, calls RefreshChart and reads the
 * series back. Settings and track are globals shared with other tests, so the fixture replaces
 * them at the start and puts them back at the end.
 */
#include <gtest/gtest.h>

#include "model/CompetitorRecords.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "model/Settings.h"
#include "platform/db/DbQuery.h"
#include "windows/graphs/core/LapCharts.h"

namespace {

// A graph core over a hand-made view list and track, with the window's
// hidden chart types reached by setting the menu state directly.
struct TSessionChartFixture : ::testing::Test {
  TChartModel Chart;
  TMenuModel Menus;
  std::vector<TCompetitorInfo> Cars;
  TCompetitorInfo Team;
  std::vector<uint32_t> Colors = {0x111111, 0x222222, 0x333333};
  // Declared after the chart, menus and lists it works on, so it is destroyed before them.
  std::unique_ptr<TGraphCore> Core;
  // These two copies are taken before the constructor body runs, which is where the globals are
  // overwritten.
  TSessionInfo SavedSession = LiveSession;
  TTrackData SavedTrack = TrackData;

  TSessionChartFixture() {
    Menus.AddRoot("ppmChart", ChartMenuRows());
    TGraphSession S;
    // Runs the work directly: the cars belong to the fixture, so there is no lock to take.
    S.Locked = [](const std::function<void()>& Work) { Work(); };
    S.View = [this]() -> const std::vector<TCompetitorInfo>& { return Cars; };
    S.FindOrAdd = [this](const std::string& Number) {
      for (size_t I = 0; I < Cars.size(); ++I)
        if (Cars[I].Number == Number) return int32_t(I);
      // An unknown number gives -1 and, despite the callback's name, adds no car.
      return -1;
    };
    S.TeamCar = [this]() -> const TCompetitorInfo& { return Team; };
    S.ClassCount = [] { return 0; };
    S.DefaultCarColor = [] { return 32768u; };
    S.Colors = [this]() -> const std::vector<uint32_t>& { return Colors; };
    Core = std::make_unique<TGraphCore>(Chart, Menus, S);
    RegisterLapCharts(*Core);
    // Makes the charts take their cars from Core->CarList, which AddCar fills and a test may
    // replace.
    SetChecked(Menus, "mnuCustomCarList", true);
    LiveSession = TSessionInfo{};
    LiveSession.TimeFactor = 1;
    LiveSession.TrackLength = 2;
    TrackData = TTrackData{};
  }
  ~TSessionChartFixture() override {
    LiveSession = SavedSession;
    TrackData = SavedTrack;
    // The database pointer is global too; clearing it here keeps it from reaching the next test.
    SetWeatherDatabase(nullptr);
  }
  // Adds a car whose laps are all plottable, so a test only changes the laps it is about. The
  // reference points into Cars, and the next AddCar may move the elements and invalidate it.
  TCompetitorInfo& AddCar(const std::string& Number, int Laps) {
    TCompetitorInfo C;
    C.Number = Number;
    C.GraphColor = C.GraphShape = C.GraphSize = C.GraphWidth = -1;
    // One extra element, because laps are indexed by their number from 1; element 0 is the state
    // before the first lap.
    C.LapTimes.resize(size_t(Laps) + 1);
    for (int I = 1; I <= Laps; ++I) {
      TLapTimes& L = C.LapTimes[size_t(I)];
      L.Lap = I;
      L.LapTime = 60000;
      L.LapStatus = "T";
      L.TrackStatus = "G";
      L.MinimumGap = 1500;
      // Sized from the track as it is now, so every AddSection must come before AddCar.
      L.Sections.resize(TrackData.SectionList.size());
    }
    C.Laps = Laps;
    Cars.push_back(C);
    Core->CarList.push_back(Number);
    return Cars.back();
  }
  void Type(const std::string& Item) { SetChecked(Menus, Item, true); }
  void AddSection(const std::string& Name, const std::string& Alias, const std::string& Type_) {
    TSectionData S;
    S.Name = Name;
    S.Alias = Alias;
    S.SectionType = Type_;
    S.Length = 1;
    TrackData.SectionList.push_back(S);
  }
  struct TBar {
    double X, Y;
    std::string Label;
    bool operator==(const TBar&) const = default;
  };
  // Copies position, value and label together, so one comparison also catches a missing, extra or
  // misplaced bar.
  std::vector<TBar> Points(size_t S) const {
    std::vector<TBar> Out;
    for (const TChartPoint& P : Chart.Series(S).Points()) Out.push_back({P.X, P.Y, P.Label});
    return Out;
  }
};

// ---- Tow ---------------------------------------------------------------------

TEST_F(TSessionChartFixture, TowPlotsGreenTrackLapsOnlyUpToTheCompletedLaps) {
  TCompetitorInfo& C = AddCar("12", 15);
  // Laps 11 to 15 keep their records but lie past the completed count, so they must not be
  // plotted.
  C.Laps = 10;
  C.LapTimes[2].TrackStatus = "Y";
  C.LapTimes[3].LapStatus = "P";
  C.LapTimes[4].LapTime = 0;
  C.LapTimes[5].LapStatus = "INVALIDATED";
  // Unlike the four laps spoiled above, a gap of 0 does not drop the lap: it is the second point,
  // at X 0.
  C.LapTimes[6].MinimumGap = 0;
  Type("mnuTowAnalysis");
  Type("mnuGraphAsSpeed");
  LiveSession.Metric = true;
  Core->RefreshChart("Chart");
  ASSERT_EQ(Chart.SeriesCount(), 1u);
  const TChartSeries& S = Chart.Series(0);
  EXPECT_FALSE(S.LineVisible);
  ASSERT_EQ(S.Count(), 6u);  // laps 1, 6, 7, 8, 9, 10
  EXPECT_EQ(S.Points()[1].X, 0);
  // A length of 2 in 60000 ms is 120 an hour; times 1.609344 for metric gives 193.12128.
  EXPECT_NEAR(S.Points()[0].Y, 193.12128, 1e-9);
  EXPECT_EQ(S.Points()[0].Label, "1.50");
  EXPECT_EQ(Chart.TitleText(), "Tow Analysis -  Lap Speed vs. Minimum Gap");
  EXPECT_EQ(Chart.Axis(TAxisSide::Bottom).Title, "Tow (minimum Gap during lap)");
}

TEST(TowLabels, ThreeSignificantDigitsWithTwoDecimals) {
  // The value is rounded to three significant digits first and then written with two decimals, so
  // 12.345 becomes 12.3 and shows as 12.30. From 1000 on, three digits no longer reach the units
  // and the exponent form appears.
  const std::pair<double, const char*> Cases[] = {{0, "0.00"},       {1.5, "1.50"},       {1.234, "1.23"},
                                                  {12.345, "12.30"}, {123.456, "123.00"}, {1234.5, "1.23E+003"}};
  for (const auto& [X, Want] : Cases) EXPECT_EQ(TowGapLabel(X), Want) << X;
}

// ---- Push-to-pass --------------------------------------------------------------

TEST_F(TSessionChartFixture, PushToPassRemainingAndUsedPerLap) {
  TCompetitorInfo& C = AddCar("12", 5);
  // A bar is the previous lap's remainder minus the lap's own, so element 0 supplies the start:
  // lap 1 is 200 - 180 = 20.
  const int Remaining[] = {200, 180, 180, 150, 0, 0};
  for (int I = 0; I <= 5; ++I) C.LapTimes[size_t(I)].PushToPassRemaining = Remaining[I];
  Type("mnuP2PUsed");
  Core->RefreshChart("Chart");
  ASSERT_EQ(Chart.SeriesCount(), 1u);
  EXPECT_EQ(Chart.Series(0).Kind(), TSeriesKind::Bar);
  // Lap 5 follows a lap of 0: no bar.
  EXPECT_EQ(Points(0), (std::vector<TBar>{{1, 20, "1"}, {2, 0, "2"}, {3, 30, "3"}, {4, 150, "4"}}));
  C.LapTimes[5].PushToPassRemaining = 0;
  C.LapTimes[4].PushToPassRemaining = 160;
  C.LapTimes[3].PushToPassRemaining = 150;
  Core->RefreshChart("Chart");
  // A remainder that rises from 150 to 160 gives a negative bar; it is not cut off at 0.
  EXPECT_EQ(Points(0)[3], (TBar{4, -10, "4"}));

  const int Left[] = {0, 200, 0, 150};
  for (int I = 0; I <= 3; ++I) C.LapTimes[size_t(I)].PushToPassRemaining = Left[I];
  C.Laps = 3;
  Type("mnuP2PRemaining");
  Core->RefreshChart("Chart");
  ASSERT_EQ(Chart.SeriesCount(), 1u);
  EXPECT_EQ(Chart.Series(0).Kind(), TSeriesKind::Line);
  // Lap 2 has 0 remaining and is left out, so the line runs straight from lap 1 to lap 3.
  EXPECT_EQ(Points(0), (std::vector<TBar>{{1, 200, "1"}, {3, 150, "3"}}));
  EXPECT_EQ(Chart.TitleText(), "P2P Remaining");
}

TEST_F(TSessionChartFixture, PushToPassPerSectionShowsStandardSectionsOnly) {
  AddSection("S1", "Turn One", "S");
  AddSection("SP1", "", "SP");
  AddSection("S2", "", "S");
  TCompetitorInfo& C = AddCar("12", 2);
  for (int L = 1; L <= 2; ++L)
    for (int S = 0; S < 3; ++S) C.LapTimes[size_t(L)].Sections[size_t(S)].PushToPassUsed = (S + 1) * 10;
  Type("mnuP2PUsedPerSection");
  Core->RefreshChart("Chart");
  // Bars add up both laps: 10 + 10 and 30 + 30. The "SP" section is skipped and X counts only the
  // bars shown, so S2 is 2. An empty alias falls back to the name.
  EXPECT_EQ(Points(0), (std::vector<TBar>{{1, 20, "Turn One"}, {2, 60, "S2"}}));
}

TEST_F(TSessionChartFixture, AFixedLeftAxisLeavesOutBarsUnlessIncluded) {
  TCompetitorInfo& C = AddCar("12", 3);
  C.LapTimes[2].Passes = 4;
  Type("mnuPassesPerLap");
  TChartAxis& Left = Chart.Axis(TAxisSide::Left);
  Left.Automatic = false;
  Left.SetMinMax(1, 10);
  Core->RefreshChart("Chart");
  // Laps 1 and 3 have 0 passes, below the axis minimum of 1, so only lap 2 remains.
  EXPECT_EQ(Points(0), (std::vector<TBar>{{2, 4, "2"}}));
  SetChecked(Menus, "mnuIncludeOutOfRange", true);
  Core->RefreshChart("Chart");
  EXPECT_EQ(Points(0).size(), 3u);
}

// ---- Passes --------------------------------------------------------------------

TEST_F(TSessionChartFixture, PassesShowWhatTheRecountLeft) {
  AddSection("S1", "Turn One", "S");
  AddSection("SP1", "", "SP");
  AddSection("S3", "", "S");
  TCompetitorInfo& C = AddCar("12", 10);
  Type("mnuPassesPerSection");
  Core->RefreshChart("Chart");
  // Before any recount every bar is 0.
  EXPECT_EQ(Points(0), (std::vector<TBar>{{1, 0, "Turn One"}, {2, 0, "SP1"}, {3, 0, "S3"}}));
  C.LapTimes[4].Sections[2].Passes = 2;
  C.LapTimes[4].Passes = 2;
  C.LapTimes[9].Sections[2].Passes = 1;
  C.LapTimes[9].Passes = 1;
  Core->RefreshChart("Chart");
  // The section's bar sums its laps, 2 from lap 4 and 1 from lap 9. Here "SP1" keeps its place, so
  // S3 stands at X 3.
  EXPECT_EQ(Points(0)[2], (TBar{3, 3, "S3"}));
  Type("mnuPassesPerLap");
  Core->RefreshChart("Chart");
  ASSERT_EQ(Points(0).size(), 10u);
  EXPECT_EQ(Points(0)[3], (TBar{4, 2, "4"}));
  EXPECT_EQ(Points(0)[8], (TBar{9, 1, "9"}));
  EXPECT_EQ(Points(0)[0].Y, 0);
  EXPECT_FALSE(Chart.Series(0).XIsDateTime);
}

// ---- Weather -------------------------------------------------------------------

struct TWeatherFixture : TSessionChartFixture {
  DbDatabase Db{"Weather", ":memory:"};
  TWeatherFixture() {
    Db.Open();
    DbQuery(&Db,
            "CREATE TABLE \"Weather\" (\"IDX\" INTEGER PRIMARY KEY, \"TOD\" REAL, \"AmbientTemp\" REAL, "
            "\"TrackTemp\" REAL, \"Pressure\" REAL, \"Humidity\" REAL, \"WindSpeed\" INTEGER)")
        .ExecSQL();
    SetWeatherDatabase(&Db);
    Type("mnuvsTimeOfDay");
  }
  // Stores one value in all the channels; WindSpeed is an integer column, so it gets the value
  // with its fraction cut off. TOD is a fraction of a day: 0.5 is 12:00:00.
  void Row(double TOD, double Value) {
    DbQuery Q(&Db,
              "INSERT INTO \"Weather\" (\"TOD\", \"AmbientTemp\", \"TrackTemp\", \"Pressure\", \"Humidity\", "
              "\"WindSpeed\") VALUES (?1, ?2, ?2, ?2, ?2, ?3)");
    Q.SetParams({DbValue(TOD), DbValue(Value), DbValue(int64_t(Value))});
    Q.ExecSQL();
  }
  void All() {
    for (const char* I : {"mnuAmbientTemp", "mnuTrackTemp", "mnuPressure", "mnuWindSpeed", "mnuHumidity"})
      SetChecked(Menus, I, true);
  }
};

TEST_F(TWeatherFixture, EveryChannelOnTheRightAxisReadsWeatherThenItsTags) {
  Row(0.5, 0.45);
  All();
  Type("mnuWeather");
  // Repeated refreshes must neither add series nor append the tags to the axis titles again.
  for (int I = 0; I < 10; ++I) Core->RefreshChart("tmrUpdate");
  EXPECT_EQ(Chart.Axis(TAxisSide::Right).Title, "Weather (Atmospheric Pressure) (Wind Speed) (Humidity %)");
  EXPECT_EQ(Chart.Axis(TAxisSide::Left).Title, "(Ambient Temperature) (Track Temperature)");
  ASSERT_EQ(Chart.SeriesCount(), 5u);
  EXPECT_EQ(Chart.Series(4).Title, "Humidity");
  // Humidity is stored as a fraction and drawn as a percentage: 0.45 becomes 45.
  EXPECT_DOUBLE_EQ(Chart.Series(4).Points()[0].Y, 45);
  EXPECT_EQ(Chart.Series(2).VerticalAxis, TAxisSide::Right);
  EXPECT_EQ(Chart.Series(0).VerticalAxis, TAxisSide::Left);
  EXPECT_TRUE(Chart.Series(0).XIsDateTime);
  EXPECT_EQ(Chart.Series(0).Points()[0].Label, "12:00:00");
}

TEST_F(TWeatherFixture, EachRefreshDrawsEveryRowOnceAfterTheCars) {
  for (int I = 0; I < 100; ++I) Row(0.4 + I / 10000.0, 20 + I);
  AddCar("12", 3);
  AddCar("7", 3);
  AddCar("3", 3);
  SetChecked(Menus, "mnuTrackTemp", true);
  for (int I = 0; I < 10; ++I) {
    Core->RefreshChart("Chart");
    ASSERT_EQ(Chart.SeriesCount(), 4u);
    EXPECT_EQ(Chart.Series(3).Title, "Track Temp");
    EXPECT_EQ(Chart.Series(3).Count(), 100u);
  }
  EXPECT_EQ(Chart.Axis(TAxisSide::Left).Title, "Lap Time (s) (Track Temperature)");
  // The colour follows the series' position and wraps round: 3 % 3 is 0, the first colour.
  EXPECT_EQ(Chart.Series(3).Color, Colors[3 % Colors.size()]);
}

TEST_F(TWeatherFixture, NoWeatherAgainstElapsedTimeNorWithoutTheTable) {
  Row(0.5, 10);
  All();
  AddCar("12", 2);
  SetChecked(Menus, "mnuvsElapsedTime", true);
  Core->RefreshChart("Chart");
  // Only the car's line is left, although all five channels are still checked and the table has a
  // row.
  EXPECT_EQ(Chart.SeriesCount(), 1u);
  SetChecked(Menus, "mnuvsTimeOfDay", true);
  DbQuery(&Db, "DROP TABLE \"Weather\"").ExecSQL();
  Core->RefreshChart("Chart");
  EXPECT_EQ(Chart.SeriesCount(), 1u);
  // rfind from position 0 tests for a prefix: the title still starts with "Weather" though the
  // table is gone.
  EXPECT_EQ(Chart.Axis(TAxisSide::Right).Title.rfind("Weather", 0), 0u);
}

TEST_F(TWeatherFixture, AnOverlayTakesThePlaceOfABarSeriesLeftBehind) {
  Row(0.5, 10);
  AddCar("12", 2);
  AddCar("7", 2);
  Type("mnuPassesPerLap");
  Core->RefreshChart("Chart");
  ASSERT_EQ(Chart.SeriesCount(), 2u);
  // With one car fewer, the second bar series is left over, and the weather line needs that same
  // position. The count therefore stays 2 while the kind of series 1 must change from bar to line.
  Core->CarList = {"12"};
  SetChecked(Menus, "mnuAmbientTemp", true);
  Core->RefreshChart("Chart");
  ASSERT_EQ(Chart.SeriesCount(), 2u);
  EXPECT_EQ(Chart.Series(1).Kind(), TSeriesKind::Line);
  EXPECT_EQ(Chart.Series(1).Title, "Ambient Temp");
}

}  // namespace
