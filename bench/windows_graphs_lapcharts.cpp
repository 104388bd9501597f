// The lap and section chart builders over 60 cars of 300 laps with 10
// sections: one refresh of each chart type for the whole field (the figure
// per car is the time divided by 60); the By Driver lap-time chart over a
// lap table of 18,000 rows; the five weather overlays over 20,000 rows.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "model/CompetitorRecords.h"
#include "model/LapOrder.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "platform/db/DbQuery.h"
#include "windows/graphs/core/LapCharts.h"
#include "bench/GraphBench.h"

namespace {

// Times full refreshes of the lap, section, average and weather charts. TField sets the shared
// session and track data and holds the cars; TBench puts a graph core with one checked chart type
// on top of it, and the timed loops do nothing but call RefreshChart. The By Driver and weather
// runs first fill an in-memory database and hand it to the charts through a global setter, which
// they reset to null before the database is destroyed.
struct TField {
  std::vector<TCompetitorInfo> Cars;
  std::vector<uint32_t> Colors{0x111111, 0x222222, 0x333333};
  TField() {
    LiveSession.TimeFactor = 1;
    LiveSession.TrackLength = 3.7;
    // The track is shared by all runs and each builds a new TField, so without this the list would
    // grow by 10 sections each time. Ten sections of 0.37 add up to the track length of 3.7.
    TrackData.SectionList.clear();
    for (int S = 0; S < 10; ++S) {
      TSectionData D;
      D.Name = D.Alias = "S" + std::to_string(S + 1);
      D.Length = 0.37;
      D.SectionType = "S";
      TrackData.SectionList.push_back(D);
    }
    Cars = BenchLapField(true);
  }
  TGraphSession Session() { return BenchGraphSession(Cars, Colors); }
};

struct TBench {
  TField Field;
  TChartModel Chart;
  TMenuModel Menus;
  std::unique_ptr<TGraphCore> Core;
  // Core is declared last, so it is destroyed before the field, chart and menus it was built on.
  // The type is checked only after AddRoot has made the menu rows.
  explicit TBench(const char* Type) {
    Menus.AddRoot("ppmChart", ChartMenuRows());
    Core = std::make_unique<TGraphCore>(Chart, Menus, Field.Session());
    RegisterLapCharts(*Core);
    SetChecked(Menus, "mnuCustomCarList", true);
    SetChecked(Menus, Type, true);
    for (const TCompetitorInfo& C : Field.Cars) Core->CarList.push_back(C.Number);
    // The entry bears the name TField gives the fifth section. It is added only if the menu has a
    // parent for it.
    if (TMenuItem P = Menus.Find("mnuSelectSection")) Menus.AddItem(P, "mnuSectionS5", "S5", true);
  }
};

// The setup stays outside the loop, and each round refreshes the same chart, so from the second
// round on it starts with the series of the round before.
void Run(benchmark::State& State, const char* Type) {
  TBench B(Type);
  for (auto _ : State) B.Core->RefreshChart("Chart");
  State.counters["series"] = double(B.Chart.SeriesCount());
}

void BM_LapTimes60x300(benchmark::State& S) { Run(S, "mnuLapTimeAnalysis"); }
void BM_SectionTimes60x300x10(benchmark::State& S) { Run(S, "mnuSectionAnalysis"); }
void BM_AverageLaps60x300(benchmark::State& S) { Run(S, "mnuAverageLaptimes"); }
BENCHMARK(BM_LapTimes60x300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SectionTimes60x300x10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AverageLaps60x300)->Unit(benchmark::kMillisecond);

// 60 cars of 3 drivers, 100 laps each: 18,000 rows.
void BM_ByDriverLapTimes18000Rows(benchmark::State& State) {
  DbDatabase Db("VnK", ":memory:");
  Db.Open();
  DbQuery(&Db,
          "CREATE TABLE \"SessionLog\" (\"Number\" TEXT, \"Driver\" TEXT, \"Laps\" INTEGER, \"LapTime\" INTEGER, "
          "\"ElapsedTime\" INTEGER, \"TOD\" INTEGER, \"LapStatus\" TEXT, \"TrackStatus\" TEXT, \"GapOnTrack\" INTEGER)")
      .ExecSQL();
  // With car, driver and lap in this order, the rows of one driver in one car can be read in lap
  // order without a sort.
  DbQuery(&Db, "CREATE INDEX \"Car\" ON \"SessionLog\" (\"Number\", \"Driver\", \"Laps\")").ExecSQL();
  // One transaction around all 18,000 inserts spares a commit per row.
  DbQuery(&Db, "BEGIN").ExecSQL();
  DbQuery Insert(&Db, "INSERT INTO \"SessionLog\" VALUES (?1, ?2, ?3, ?4, ?5, ?6, 'T', 'G', 2000)");
  for (int C = 1; C <= 60; ++C)
    for (int L = 1; L <= 300; ++L) {
      // The integer division changes the driver every 100 laps: lap 100 gives 99 / 100 = Driver0,
      // lap 101 gives Driver1. That makes 180 pairs of car and driver.
      Insert.SetParams({DbValue(std::to_string(C)), DbValue("Driver" + std::to_string((L - 1) / 100)),
                        DbValue(int64_t(L)), DbValue(int64_t(100000 + L % 4000)), DbValue(int64_t(L) * 100000),
                        DbValue(int64_t(36000000) + L * 100000)});
      Insert.ExecSQL();
    }
  DbQuery(&Db, "COMMIT").ExecSQL();
  SetChartDatabase(&Db);
  TBench B("mnuLapTimeAnalysis");
  SetChecked(B.Menus, "mnuByDriver", true);
  for (auto _ : State) B.Core->RefreshChart("Chart");
  State.counters["series"] = double(B.Chart.SeriesCount());
  // Db is local, so the charts must let go of it here, before a later benchmark refreshes.
  SetChartDatabase(nullptr);
}
BENCHMARK(BM_ByDriverLapTimes18000Rows)->Unit(benchmark::kMillisecond);

void Weather(benchmark::State& State, std::vector<const char*> Channels) {
  DbDatabase Db("Weather", ":memory:");
  Db.Open();
  DbQuery(&Db,
          "CREATE TABLE \"Weather\" (\"IDX\" INTEGER PRIMARY KEY, \"TOD\" REAL, \"AmbientTemp\" REAL, "
          "\"TrackTemp\" REAL, \"Pressure\" REAL, \"Humidity\" REAL, \"WindSpeed\" INTEGER)")
      .ExecSQL();
  DbQuery(&Db, "CREATE INDEX \"TOD\" ON \"Weather\" (\"TOD\")").ExecSQL();
  DbQuery(&Db, "BEGIN").ExecSQL();
  // Only TOD changes from row to row; the channels hold constant values. IDX is left out because
  // SQLite numbers an INTEGER PRIMARY KEY by itself.
  DbQuery Insert(&Db,
                 "INSERT INTO \"Weather\" (\"TOD\", \"AmbientTemp\", \"TrackTemp\", \"Pressure\", "
                 "\"Humidity\", \"WindSpeed\") VALUES (?1, 20, 30, 1013, 0.45, 5)");
  for (int I = 0; I < 20000; ++I) {
    // The times rise in even steps of 0.00001, from 0.3 to 0.49999 in the last row, so no two rows
    // share one.
    Insert.SetParam(1, DbValue(0.3 + I / 100000.0));
    Insert.ExecSQL();
  }
  DbQuery(&Db, "COMMIT").ExecSQL();
  SetWeatherDatabase(&Db);
  TBench B("mnuWeather");
  // TBench has listed all 60 cars; the list is emptied so that the run is about the weather and
  // not the field.
  B.Core->CarList.clear();
  SetChecked(B.Menus, "mnuSynchronizeCarList", true);
  SetChecked(B.Menus, "mnuvsTimeOfDay", true);
  for (const char* I : Channels) SetChecked(B.Menus, I, true);
  for (auto _ : State) B.Core->RefreshChart("Chart");
  State.counters["series"] = double(B.Chart.SeriesCount());
  SetWeatherDatabase(nullptr);
}
// Both weather runs fill their tables alike, so the difference between their times is the cost of
// four more channels.
void BM_WeatherOverlays20000Rows(benchmark::State& S) {
  Weather(S, {"mnuAmbientTemp", "mnuTrackTemp", "mnuPressure", "mnuWindSpeed", "mnuHumidity"});
}
// One channel: the table's reading and one series.
void BM_WeatherOneOverlay20000Rows(benchmark::State& S) { Weather(S, {"mnuAmbientTemp"}); }
BENCHMARK(BM_WeatherOverlays20000Rows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WeatherOneOverlay20000Rows)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
