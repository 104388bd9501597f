/*
 * Checks the lap time, section and average lap time charts, and their per-driver forms, against
 * hand-made laps. The fixture replaces the program-wide session, track data, tow threshold and log
 * sink, and puts them back when a test ends. A test adds cars with laps, sets the car list, ticks
 * menu items, refreshes, and compares the points, titles and axes. The driver tests read their
 * laps from an in-memory database instead of the car records. Expected values depend on point
 * order, which differs by chart: lap time charts run newest first, section, average and
 * laps-since-pit charts oldest first.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "SeriesValues.h"
#include "model/CompetitorRecords.h"
#include "model/DebugLog.h"
#include "model/LapOrder.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "model/Settings.h"
#include "platform/db/DbQuery.h"
#include "windows/graphs/core/LapCharts.h"

namespace {

// Colours hold red in the lowest byte, so 255 is pure red and 65535 is red plus green.
constexpr uint32_t kYellow = 65535, kRed = 255;

// A graph core over a hand-made session: the view list, the live list the
// car search grows, the track's sections and the session's units.
struct TLapChartFixture : ::testing::Test {
  TChartModel Chart;
  TMenuModel Menus;
  std::vector<TCompetitorInfo> Cars;
  std::vector<TCompetitorInfo> Live;
  TCompetitorInfo Team;
  std::vector<uint32_t> Colors = {0x111111, 0x222222};
  std::unique_ptr<TGraphCore> Core;
  // These initialisers run before the constructor body, so they catch the globals as they were
  // before the fixture overwrites them.
  TSessionInfo SavedSession = LiveSession;
  TTrackData SavedTrack = TrackData;
  int32_t SavedTow = TowThreshold;
  std::vector<std::string> Log;
  TDebugLogSink SavedSink;

  TLapChartFixture() {
    Menus.AddRoot("ppmChart", ChartMenuRows());
    TGraphSession S;
    S.Locked = [](const std::function<void()>& Work) { Work(); };
    S.View = [this]() -> const std::vector<TCompetitorInfo>& { return Cars; };
    S.FindOrAdd = [this](const std::string& Number) {
      for (size_t I = 0; I < Live.size(); ++I)
        if (Live[I].Number == Number) return int32_t(I);
      if (Number.empty()) return -1;
      TCompetitorInfo C;
      C.Number = Number;
      Live.push_back(C);
      return int32_t(Live.size() - 1);
    };
    S.TeamCar = [this]() -> const TCompetitorInfo& { return Team; };
    S.ClassCount = [] { return 0; };
    S.DefaultCarColor = [] { return 32768u; };
    S.Colors = [this]() -> const std::vector<uint32_t>& { return Colors; };
    Core = std::make_unique<TGraphCore>(Chart, Menus, S);
    // Registers the builders on the core; a chart type without one would draw no series.
    RegisterLapCharts(*Core);
    // In custom mode the chart follows the list set through Cars_, so tests choose cars and their
    // order without touching selection flags.
    SetChecked(Menus, "mnuCustomCarList", true);
    LiveSession = TSessionInfo{};
    LiveSession.TimeFactor = 1;
    // Two miles make the sums easy: a lap of 60 s is 120 mph.
    LiveSession.TrackLength = 2;
    // AddCar's gap of 5000 lies above this limit and so is no tow; tests set 100 or 10 to make a
    // lap one.
    TowThreshold = 1000;
    TrackData = TTrackData{};
    SavedSink = SetDebugLogSink([this](std::string_view L) { Log.emplace_back(L); });
  }
  // The sink captures this, so the old one must be back before the fixture is gone. A derived
  // fixture's database is already destroyed when this body runs, so the pointer may be cleared
  // here but not queried through.
  ~TLapChartFixture() override {
    LiveSession = SavedSession;
    TrackData = SavedTrack;
    TowThreshold = SavedTow;
    SetDebugLogSink(SavedSink);
    SetChartDatabase(nullptr);
  }

  // A car in both lists with laps 1..Times.size() of those lap times (ms),
  // green, on track, far from the car ahead.
  TCompetitorInfo& AddCar(const std::string& Number, const std::vector<int64_t>& Times = {}) {
    TCompetitorInfo C;
    C.Number = Number;
    C.LastName = "Driver" + Number;
    C.Engine = "Make" + Number;
    C.GraphColor = C.GraphShape = C.GraphSize = C.GraphWidth = -1;
    // One slot more than there are laps, so that the index equals the lap number; slot 0 holds no
    // lap.
    C.LapTimes.resize(Times.size() + 1);
    for (size_t I = 0; I < Times.size(); ++I) {
      TLapTimes& L = C.LapTimes[I + 1];
      L.Lap = int32_t(I + 1);
      L.LapTime = Times[I];
      L.LapStatus = "T";
      L.TrackStatus = "G";
      L.GapOnTrack = 5000;
      // Time of day and elapsed time advance one minute a lap whatever the lap time is: lap 1 ends
      // at 10:01:00 with 60000 ms elapsed.
      L.TOD = 36000000 + int64_t(I + 1) * 60000;
      L.ElapsedTime = int64_t(I + 1) * 60000;
    }
    C.Laps = int32_t(Times.size());
    // The order is built from finished lap times and before the car is copied into the lists.
    // Changing a lap time afterwards through the returned reference would leave this order stale;
    // changing a status or gap does not.
    BuildLapTimeOrder(C.LapsByTime, C.LapTimes);
    Cars.push_back(C);
    Live.push_back(C);
    // Refers to the view's copy only, and stays valid just until the next AddCar may reallocate
    // the list.
    return Cars.back();
  }
  void On(const std::string& Item) { SetChecked(Menus, Item, true); }
  void Cars_(std::vector<std::string> L) { Core->CarList = std::move(L); }
  void Refresh() { Core->RefreshChart("Chart"); }
  std::vector<double> Ys(size_t S) const { return SeriesYs(Chart, S); }
  std::vector<double> Xs(size_t S) const { return SeriesXs(Chart, S); }
  std::vector<std::string> Titles() const { return SeriesTitles(Chart); }
  void FixLeft(double Lo, double Hi) {
    TChartAxis& L = Chart.Axis(TAxisSide::Left);
    // All three flags are cleared, so that neither end is taken from the data and the limits given
    // here hold.
    L.Automatic = L.AutomaticMinimum = L.AutomaticMaximum = false;
    L.SetMinMax(Lo, Hi);
  }
};

// ---- Shared pieces ------------------------------------------------------------

TEST(LapChartPieces, PointColourRedWinsOverYellow) {
  TMenuModel M;
  M.AddRoot("ppmChart", ChartMenuRows());
  struct Case {
    bool Yellow, Pit, Caution, PitLap;
    uint32_t Want;
  } Cases[] = {
      {false, false, true, true, kSeriesColor},
      {true, false, true, false, kYellow},
      {true, false, false, false, kSeriesColor},
      {false, true, false, true, kRed},
      {true, true, true, true, kRed},
      {true, true, true, false, kYellow},
  };
  for (const Case& C : Cases) {
    SetChecked(M, "mnuYellowLaps", C.Yellow);
    SetChecked(M, "mnuPitStops", C.Pit);
    EXPECT_EQ(LapPointColor(ReadChartOptions(M), C.Caution, C.PitLap), C.Want)
        << C.Yellow << C.Pit << C.Caution << C.PitLap;
  }
}

TEST(LapChartPieces, TitlesValuesAndRange) {
  TMenuModel M;
  M.AddRoot("ppmChart", ChartMenuRows());
  TCompetitorInfo Car;
  Car.Number = "12";
  Car.LastName = "Smith";
  Car.Engine = "Ford";
  // The options are read from the menu again for each check, so that items ticked in between take
  // effect.
  EXPECT_EQ(CarSeriesTitle(ReadChartOptions(M), Car), "12");
  SetChecked(M, "mnuChartDriverName", true);
  SetChecked(M, "mnuChartMake", true);
  EXPECT_EQ(CarSeriesTitle(ReadChartOptions(M), Car), "12-Smith-Ford");
  EXPECT_EQ(DriverSeriesTitle(ReadChartOptions(M), Car, "Jones"), "12-Jones-Ford");

  TChartUnits U;
  U.TrackLength = 2;
  // Lap times are in milliseconds and charted in seconds. As speed, 2 miles in 60000 ms, a
  // sixtieth of an hour, gives 120 mph.
  EXPECT_DOUBLE_EQ(LapValue(ReadChartOptions(M), U, 2, 60000), 60.0);
  SetChecked(M, "mnuGraphAsSpeed", true);
  EXPECT_DOUBLE_EQ(LapValue(ReadChartOptions(M), U, 2, 60000), 120.0);
  U.Metric = true;
  EXPECT_NEAR(LapValue(ReadChartOptions(M), U, 2, 60000), 120.0 * 1.609344, 1e-9);
  U.TrackLength = 0;  // no track length: times under the speed titles
  EXPECT_DOUBLE_EQ(LapValue(ReadChartOptions(M), U, 2, 60000), 60.0);

  TChartAxis Left;
  // An automatic axis has no limits to fall outside of, so even 1e9 is in range. With fixed limits
  // both ends, 80 and 90, belong to the range.
  EXPECT_TRUE(InLeftRange(ReadChartOptions(M), Left, 1e9));
  Left.Automatic = false;
  Left.SetMinMax(80, 90);
  EXPECT_TRUE(InLeftRange(ReadChartOptions(M), Left, 80));
  EXPECT_TRUE(InLeftRange(ReadChartOptions(M), Left, 90));
  EXPECT_FALSE(InLeftRange(ReadChartOptions(M), Left, 95));
  SetChecked(M, "mnuIncludeOutOfRange", true);
  EXPECT_TRUE(InLeftRange(ReadChartOptions(M), Left, 95));
}

// ---- Lap time analysis ---------------------------------------------------------------

TEST_F(TLapChartFixture, MaxLapsTakesTheNewestTimedLapsAndExcludedTowLapsStillCount) {
  TCompetitorInfo& C = AddCar("12", {90000, 91000, 0, 92000, 93000, 94000, 95000, 96000});
  C.LapTimes[8].GapOnTrack = 100;  // tow
  C.LapTimes[6].GapOnTrack = 100;  // tow
  Cars_({"12"});
  On("mnuMaxLaps");
  On("mnuExcludeTow");
  // The limit is applied before the tow filter, so three points remain and the chart does not
  // reach back to older laps to make up five.
  Core->MaxLapsToGraph = 5;
  Refresh();
  ASSERT_EQ(Chart.SeriesCount(), 1u);
  // Newest five with a time: laps 8, 7, 6, 5, 4; 8 and 6 are tows.
  EXPECT_EQ(Xs(0), (std::vector<double>{7, 5, 4}));
  EXPECT_EQ(Chart.TitleText(), "Lap Times (s)");
  EXPECT_EQ(Chart.Axis(TAxisSide::Bottom).Title, "Lap");
}

TEST_F(TLapChartFixture, FixedLeftAxisDropsOutOfRangeLapsUnlessIncluded) {
  AddCar("12", {85000, 95000, 88000});
  Cars_({"12"});
  FixLeft(80, 90);
  Refresh();
  // Newest first: lap 3 and then lap 1, with the 95 s of lap 2 above the limit of 90.
  EXPECT_EQ(Ys(0), (std::vector<double>{88, 85}));
  On("mnuIncludeOutOfRange");
  Refresh();
  EXPECT_EQ(Ys(0), (std::vector<double>{88, 95, 85}));
}

TEST_F(TLapChartFixture, SpeedsAreMetricTimesTheMilesPerHour) {
  AddCar("12", {60000, 120000});
  Cars_({"12"});
  On("mnuGraphAsSpeed");
  Refresh();
  // Copied because the next refresh overwrites the points with metric values.
  const std::vector<double> Mph = Ys(0);
  EXPECT_EQ(Chart.TitleText(), "Lap Speed (mph)");
  LiveSession.Metric = true;
  Refresh();
  EXPECT_EQ(Chart.TitleText(), "Lap Speed (Kph)");
  EXPECT_EQ(Chart.Axis(TAxisSide::Left).Title, "Lap Speed (Kph)");
  ASSERT_EQ(Ys(0).size(), Mph.size());
  for (size_t I = 0; I < Mph.size(); ++I) EXPECT_NEAR(Ys(0)[I], Mph[I] * 1.609344, 1e-9);
  EXPECT_NEAR(Ys(0)[1], 193.12128, 1e-9);  // lap 1: 2 miles in 60 s
}

TEST_F(TLapChartFixture, PointColoursFollowTheLaps) {
  TCompetitorInfo& C = AddCar("12", {90000, 91000, 92000});
  C.LapTimes[1].TrackStatus = "Y";
  C.LapTimes[2].TrackStatus = "Y";
  // Lap 2 is now both a caution and a pit lap, and red has to win for it.
  C.LapTimes[2].LapStatus = "P";
  Cars_({"12"});
  On("mnuYellowLaps");
  On("mnuPitStops");
  Refresh();
  const auto& P = Chart.Series(0).Points();  // newest first
  ASSERT_EQ(P.size(), 3u);
  EXPECT_EQ(P[0].Color, kSeriesColor);
  EXPECT_EQ(P[1].Color, kRed);
  EXPECT_EQ(P[2].Color, kYellow);
}

TEST_F(TLapChartFixture, ElapsedTimeRangeEndsAreTimesOfDayFromTheSessionStart) {
  AddCar("12", {90000, 91000});
  Cars_({"12"});
  On("mnuvsElapsedTime");
  // The session start is in milliseconds but the range start in seconds of the day. From 9:30 to
  // 10:00 is 1800 s, and the axis counts in days, hence 1800 / 86400.
  LiveSession.StartTime = (9 * 3600 + 30 * 60) * 1000;
  Core->TimeRangeStart = 10 * 3600;
  Refresh();
  const TChartAxis& B = Chart.Axis(TAxisSide::Bottom);
  EXPECT_FALSE(B.MinimumFromData());
  // No range end was set, so the right end still comes from the data.
  EXPECT_TRUE(B.MaximumFromData());
  EXPECT_DOUBLE_EQ(B.Minimum(), 1800.0 / 86400.0);
  EXPECT_EQ(FormatDayTime(B.Minimum(), "h:nn:ss"), "0:30:00");
  EXPECT_TRUE(Chart.Series(0).XIsDateTime);
  EXPECT_DOUBLE_EQ(Xs(0)[0], 120000.0 / 86400000.0);
  EXPECT_EQ(Chart.Series(0).Points()[0].Label, "2:00");
}

TEST_F(TLapChartFixture, SortedSeriesAreNumberedFromZeroByValue) {
  AddCar("12", {93000, 91000, 92000});
  Cars_({"12"});
  On("mnuSortByLapTimes");
  Refresh();
  // X is the rank within the series, not the lap number.
  EXPECT_EQ(Xs(0), (std::vector<double>{0, 1, 2}));
  EXPECT_EQ(Ys(0), (std::vector<double>{91, 92, 93}));
  EXPECT_EQ(Chart.TitleText(), "Lap Times (s) (Sorted)");
  On("mnuGraphAsSpeed");
  Refresh();
  // The laps stay ordered by time, so the same order read as speeds runs downwards.
  EXPECT_GT(Ys(0)[0], Ys(0)[2]);  // fastest first
}

TEST_F(TLapChartFixture, ACarOutsideTheViewListGetsNoSeries) {
  // The search runs over the live list, which holds one more car than the
  // (replay) view: that car's index lies beyond the view.
  AddCar("7", {90000});
  AddCar("12", {90000, 91000});
  TCompetitorInfo Extra;
  Extra.Number = "99";
  Live.push_back(Extra);
  Cars_({"99", "7", "12"});
  for (const char* Type : {"mnuLapTimeAnalysis", "mnuSectionAnalysis", "mnuAverageLaptimes"}) {
    SetChecked(Menus, Type, true);
    if (std::string(Type) == "mnuSectionAnalysis") {
      TSectionData S;
      S.Name = S.Alias = "S1";
      TrackData.SectionList = {S};
      TMenuItem Parent = Menus.Find("mnuSelectSection");
      // Without a ticked section the chart would ask for one and draw no series. The caption has
      // to equal the alias to be recognised.
      Menus.AddItem(Parent, "mnuSectionS1", "S1", true);
    }
    Refresh();
    // The laps hold no section times, yet the section chart still creates and titles a series for
    // each car in the view.
    EXPECT_EQ(Titles(), (std::vector<std::string>{"7", "12"})) << Type;
  }
}

TEST_F(TLapChartFixture, LapsSincePitRestartAfterEveryPitLapEvenAnExcludedOne) {
  std::vector<int64_t> T(14, 90000);
  TCompetitorInfo& C = AddCar("12", T);
  C.LapTimes[10].LapStatus = "P";
  C.LapTimes[12].LapStatus = "P";
  C.LapTimes[12].GapOnTrack = 10;  // a tow lap
  On("mnuvsLSP");
  On("mnuExcludeTow");
  Cars_({"12"});
  Refresh();
  ASSERT_EQ(Chart.SeriesCount(), 1u);
  EXPECT_EQ(Chart.Series(0).Kind(), TSeriesKind::Point);
  const auto& P = Chart.Series(0).Points();
  // Fourteen laps less the excluded lap 12, so from index 11 on the points are two behind the lap
  // numbers.
  ASSERT_EQ(P.size(), 13u);
  // A pit lap is counted before the count restarts, so lap 10 still shows 10 and lap 11 shows 1.
  EXPECT_EQ(P[9].X, 10);  // lap 10
  EXPECT_EQ(P[9].Label, "10");
  EXPECT_EQ(P[10].X, 1);  // lap 11
  EXPECT_EQ(P[11].X, 1);  // lap 13: lap 12 had no point but was a pit lap
  EXPECT_EQ(P[11].Label, "13");
  EXPECT_EQ(Chart.TitleText(), "Lap Times (s) (vs LSP)");
}

// ---- Section analysis -------------------------------------------------------------

struct TSectionFixture : TLapChartFixture {
  TSectionFixture() {
    // A section's position in this list is also the index of its time in a lap's Sections. The
    // menu shows the alias, while the name is the key in the database.
    for (const auto& [Name, Alias, Length] : {std::tuple{"S1", "Turn 1", 0.5}, std::tuple{"S2", "Back", 1.0}}) {
      TSectionData S;
      S.Name = Name;
      S.Alias = Alias;
      S.Length = Length;
      TrackData.SectionList.push_back(S);
    }
    On("mnuSectionAnalysis");
  }
  TMenuItem AddSectionItem(const std::string& Caption, bool Ticked) {
    // The running number keeps item names distinct; the chart finds the section through the
    // caption.
    return Menus.AddItem(Menus.Find("mnuSelectSection"), "mnuSec" + std::to_string(++Items), Caption, Ticked);
  }
  // Replaces the lap's section times; Times[I] belongs to the track's section I. A shorter list
  // stands for a lap without the later sections.
  static void SetSections(TCompetitorInfo& C, size_t Lap, std::vector<int32_t> Times) {
    C.LapTimes[Lap].Sections.resize(Times.size());
    for (size_t I = 0; I < Times.size(); ++I) C.LapTimes[Lap].Sections[I].SectionTime = Times[I];
  }
  int Items = 0;
};

TEST_F(TSectionFixture, TheLastTickedItemIsChartedWithoutItsAccelerator) {
  TCompetitorInfo& C = AddCar("12", {90000, 91000, 92000});
  SetSections(C, 1, {30000, 60000});
  SetSections(C, 2, {31000});  // too short for the second section
  SetSections(C, 3, {32000, 61000});
  Cars_({"12"});
  AddSectionItem("Turn 1", true);
  // Without the ampersand the caption is Back, the alias of the second section. Both items are
  // ticked, and the later one decides.
  AddSectionItem("B&ack", true);
  FixLeft(0, 10);  // the per-car chart draws out of range too
  Refresh();
  EXPECT_EQ(Chart.TitleText(), "Back Section Times (s)");
  EXPECT_EQ(Chart.Axis(TAxisSide::Left).Title, "Section Time (s)");
  // Lap 2 has no second section time, so it is skipped instead of being drawn as zero.
  EXPECT_EQ(Xs(0), (std::vector<double>{1, 3}));
  EXPECT_EQ(Ys(0), (std::vector<double>{60, 61}));
}

TEST_F(TSectionFixture, NoSectionOrAnUnknownCaptionAsksForOne) {
  AddCar("12", {90000});
  Cars_({"12"});
  Refresh();
  EXPECT_EQ(Chart.TitleText(), "Section Analysis - please select section");
  EXPECT_EQ(Chart.SeriesCount(), 0u);
  // A ticked caption that matches no alias is treated like no choice at all.
  AddSectionItem("Gone", true);
  Refresh();
  EXPECT_EQ(Chart.TitleText(), "Section Analysis - please select section");
  EXPECT_EQ(Chart.SeriesCount(), 0u);
}

TEST_F(TSectionFixture, MetricSpeedsUseTheSectionLength) {
  TCompetitorInfo& C = AddCar("12", {90000});
  SetSections(C, 1, {30000, 60000});
  Cars_({"12"});
  AddSectionItem("Turn 1", true);
  On("mnuGraphAsSpeed");
  LiveSession.Metric = true;
  Refresh();
  EXPECT_EQ(Chart.TitleText(), "Turn 1 Section Speed (Kph)");
  // Half a mile in 30 s is 60 mph, about 96.56 Kph. The track length of 2 must not enter the sum.
  EXPECT_NEAR(Ys(0)[0], 0.5 * 1.609344 / (30.0 / 3600.0), 1e-9);
}

// ---- Average lap times ------------------------------------------------------------

TEST_F(TLapChartFixture, TheAverageRestartsAfterAPitLapLeavingOutTheLapAfterIt) {
  const std::vector<int64_t> T = {90000, 91000, 92000, 93000, 120000, 94000, 95000, 96000, 97000, 98000};
  TCompetitorInfo& C = AddCar("12", T);
  C.LapTimes[5].LapStatus = "P";
  On("mnuAverageLaptimes");
  Cars_({"12"});
  Refresh();
  const auto& P = Chart.Series(0).Points();
  ASSERT_EQ(P.size(), 10u);
  // Lap 5 is the pit lap and lap 6, the one after it, is left out, so the average at lap 8 covers
  // laps 7 and 8: 95.5. Both laps still have a point, which is why there are ten.
  EXPECT_DOUBLE_EQ(P[7].Y, (95 + 96) / 2.0);  // lap 8
  EXPECT_DOUBLE_EQ(P[3].Y, (90 + 91 + 92 + 93) / 4.0);
  EXPECT_EQ(Chart.TitleText(), "Average Lap Times (s)");
}

TEST_F(TLapChartFixture, SortedAveragesAreOverTheFastestLaps) {
  AddCar("12", {95000, 91000, 99000, 92000, 93000});
  On("mnuAverageLaptimes");
  On("mnuSortByLapTimes");
  Cars_({"12"});
  Refresh();
  const auto& P = Chart.Series(0).Points();
  ASSERT_GE(P.size(), 3u);
  // X is the number of laps averaged: the third point is the mean of the three fastest, 92,
  // whatever order they were driven in.
  EXPECT_DOUBLE_EQ(P[2].X, 3);
  EXPECT_DOUBLE_EQ(P[2].Y, (91 + 92 + 93) / 3.0);
  EXPECT_EQ(Chart.TitleText(), "Average Lap Times (s) (Sorted)");
  EXPECT_EQ(Chart.Axis(TAxisSide::Bottom).Title, "Laps Averaged");
}

// ---- By Driver ---------------------------------------------------------------------

struct TDriverFixture : TSectionFixture {
  // An in-memory database lives as long as its connection, so each test starts with empty tables
  // and leaves nothing behind.
  DbDatabase Db{"VnK", ":memory:"};
  TDriverFixture() {
    // Opened before the tables are created, and handed to the charts once both exist.
    Db.Open();
    DbQuery(
        &Db,
        "CREATE TABLE \"SessionLog\" (\"Number\" TEXT, \"Driver\" TEXT, \"Laps\" INTEGER, \"LapTime\" INTEGER, "
        "\"ElapsedTime\" INTEGER, \"TOD\" INTEGER, \"LapStatus\" TEXT, \"TrackStatus\" TEXT, \"GapOnTrack\" INTEGER)")
        .ExecSQL();
    DbQuery(&Db,
            "CREATE TABLE \"SectionLog\" (\"Number\" TEXT, \"Driver\" TEXT, \"Section\" TEXT, \"SectionTime\" INTEGER, "
            "\"Lap\" INTEGER, \"ElapsedTime\" INTEGER, \"TOD\" INTEGER, \"LapStatus\" TEXT, \"TrackStatus\" TEXT, "
            "\"GapOnTrack\" INTEGER)")
        .ExecSQL();
    SetChartDatabase(&Db);
    On("mnuByDriver");
  }
  void Lap(const std::string& Car, const std::string& Driver, int Lap, int64_t Time, int Gap = 5000) {
    // The statuses are literals between the sixth and seventh parameters, so the gap is ?7
    // although its column is the ninth.
    DbQuery Q(&Db, "INSERT INTO \"SessionLog\" VALUES (?1, ?2, ?3, ?4, ?5, ?6, 'T', 'G', ?7)");
    Q.SetParams({DbValue(Car), DbValue(Driver), DbValue(int64_t(Lap)), DbValue(Time), DbValue(int64_t(Lap) * 60000),
                 DbValue(36000000 + int64_t(Lap) * 60000), DbValue(int64_t(Gap))});
    Q.ExecSQL();
  }
  void Section(const std::string& Car, const std::string& Driver, const std::string& Name, int Lap, int64_t Time) {
    // The section time comes before the lap here, matching the column order of SectionLog.
    DbQuery Q(&Db, "INSERT INTO \"SectionLog\" VALUES (?1, ?2, ?3, ?4, ?5, 0, 0, 'T', 'G', 5000)");
    Q.SetParams({DbValue(Car), DbValue(Driver), DbValue(Name), DbValue(Time), DbValue(int64_t(Lap))});
    Q.ExecSQL();
  }
};

TEST_F(TDriverFixture, LapTimesGiveOneSeriesPerDriverInNameOrder) {
  // Replaces the section chart that the base fixture ticked.
  SetChecked(Menus, "mnuLapTimeAnalysis", true);
  AddCar("12");
  AddCar("7");
  AddCar("3");
  Lap("12", "Zed", 1, 90000);
  Lap("12", "Abe", 2, 91000);
  Lap("12", "Zed", 3, 92000);
  Lap("12", "", 4, 92000);  // no driver: no row
  Lap("3", "Cy", 1, 95000);
  Cars_({"12", "7", "3"});
  // Repeated to show that a refresh over existing series gives the same titles in the same order.
  // Cars follow the list, drivers the alphabet, and car 7 without rows takes no series.
  for (int Refresh_ = 0; Refresh_ < 3; ++Refresh_) {
    Refresh();
    EXPECT_EQ(Titles(), (std::vector<std::string>{"12-Abe", "12-Zed", "3-Cy"}));
  }
  EXPECT_EQ(Xs(1), (std::vector<double>{3, 1}));  // newest first
  EXPECT_EQ(Ys(1), (std::vector<double>{92, 90}));
}

TEST_F(TDriverFixture, LapLimitIsPerDriverAndTowRowsAreCounted) {
  SetChecked(Menus, "mnuLapTimeAnalysis", true);
  AddCar("12");
  // Abe drives laps 1 to 3 and Zed 4 to 6; lap 6 has a gap of 10, below the tow threshold. With
  // two laps each, Abe keeps 3 and 2, while Zed's 6 and 5 lose the tow.
  for (int L = 1; L <= 6; ++L) Lap("12", L <= 3 ? "Abe" : "Zed", L, 90000 + L * 1000, L == 6 ? 10 : 5000);
  On("mnuMaxLaps");
  On("mnuExcludeTow");
  Core->MaxLapsToGraph = 2;
  Cars_({"12"});
  Refresh();
  EXPECT_EQ(Xs(0), (std::vector<double>{3, 2}));
  EXPECT_EQ(Xs(1), (std::vector<double>{5}));  // lap 6, a tow, still takes a slot
}

TEST_F(TDriverFixture, SectionRowsMatchTheNameOfTheTickedAlias) {
  AddCar("12");
  AddCar("7");
  Section("12", "Zed", "S1", 1, 30000);
  Section("12", "Abe", "S1", 2, 31000);
  Section("12", "Abe", "S2", 2, 61000);
  Section("12", "Abe", "Turn 1", 3, 99000);  // the alias is no section name
  Cars_({"7", "12"});
  AddSectionItem("Turn 1", true);
  Refresh();
  // The ticked alias Turn 1 is turned into the name S1 for the query, so the row stored under the
  // alias must not match.
  EXPECT_EQ(Titles(), (std::vector<std::string>{"12-Abe", "12-Zed"}));
  EXPECT_EQ(Ys(0), (std::vector<double>{31}));
}

TEST_F(TDriverFixture, AFailedQueryEndsTheDriverSeriesWithOneLine) {
  SetChecked(Menus, "mnuLapTimeAnalysis", true);
  AddCar("12");
  AddCar("7");
  Cars_({"12", "7"});
  DbQuery(&Db, "DROP TABLE \"SessionLog\"").ExecSQL();
  Refresh();
  EXPECT_EQ(Chart.SeriesCount(), 0u);
  // Two cars but one log line: after the first failure the second car is not queried.
  EXPECT_EQ(Log.size(), 1u);
}

TEST_F(TDriverFixture, DriverAveragesRestartPerDriver) {
  SetChecked(Menus, "mnuAverageLaptimes", true);
  AddCar("12");
  Lap("12", "Abe", 1, 90000);
  Lap("12", "Abe", 2, 92000);
  Lap("12", "Zed", 3, 80000);
  Cars_({"12"});
  Refresh();
  EXPECT_EQ(Titles(), (std::vector<std::string>{"12-Abe", "12-Zed"}));
  EXPECT_EQ(Ys(0), (std::vector<double>{90, 91}));
  // Carried over from Abe, the average would be (90 + 92 + 80) / 3, about 87.3; 80 shows that Zed
  // starts afresh.
  EXPECT_EQ(Ys(1), (std::vector<double>{80}));
}

// ---- Reaching the builders ----------------------------------------------------------

TEST(LapChartMenus, ChartTypesWithoutABuilderAreDisabled) {
  TChartModel Chart;
  TMenuModel Menus;
  Menus.AddRoot("ppmChart", ChartMenuRows());
  TGraphCore Core(Chart, Menus);
  // The builders are registered first because the disabling goes by what the core can build.
  RegisterLapCharts(Core);
  DisableUnbuiltChartTypes(Menus, Core);
  auto Enabled = [&](const char* N) { return Menus.Enabled(Menus.Find(N)); };
  // Telemetry and weather stay enabled although they name no builder; gap analysis names one that
  // is not registered here, so it is disabled.
  for (const char* N : {"mnuLapTimeAnalysis", "mnuSectionAnalysis", "mnuAverageLaptimes", "mnuTelemetry", "mnuWeather"})
    EXPECT_TRUE(Enabled(N)) << N;
  EXPECT_FALSE(Enabled("mnuGapAnalysis"));
}

}  // namespace
