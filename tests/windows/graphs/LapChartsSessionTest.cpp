// The lap-time charts over a recorded session decoded into a session
// database, checked against the database's own lap rows.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <algorithm>
#include <map>
#include <set>

#include "common/DataFolder.h"
#include "feeds/record/LogDecoder.h"
#include "feeds/record/RecordDecoder.h"
#include "model/CompetitorRecords.h"
#include "model/Competitors.h"
#include "model/LiveCars.h"
#include "model/LiveModel.h"
#include "model/LiveSessionRecord.h"
#include "store/SessionDatabase.h"
#include "store/SessionLogs.h"
#include "support/TestPaths.h"
#include "windows/graphs/core/LapCharts.h"
#include "tests/windows/graphs/ChartCopyCheck.h"

namespace {

namespace fs = std::filesystem;

// Compares two routes to the same lap times: Rows queries the SessionLog table, Points reads the
// drawn series, and both give lists of TRow. The recorded log is decoded once for the suite into a
// database in a temporary folder, and the tests only read it. Each test gets a fresh chart, menu
// model and core from the constructor. TRow compares seconds as exact doubles, so the conversion
// in Rows must give the very value the chart holds.
struct TRow {
  int64_t Lap;
  double Seconds;
  bool operator==(const TRow&) const = default;
};

class LapChartsSessionTest : public ::testing::Test {
 protected:
  // The order matters: the folders are set, the store is connected and the database is open before
  // the log is decoded, because decoding is what writes the rows.
  static void SetUpTestSuite() {
    // mkdtemp overwrites the six X's in place, so the pattern must end in them and be writable.
    std::string Pattern = (fs::temp_directory_path() / "korvane_lapcharts_XXXXXX").string();
    Folder = mkdtemp(Pattern.data());
    DataFolder = Folder + "/";
    DatabasesFolder = DataFolder;
    ResetLiveModel();
    ConnectSessionStore();
    const std::string File = DataFolder + "sebring.db";
    std::string Why;
    ASSERT_TRUE(DbDatabase::CreateDatabaseFile(File, &Why)) << Why;
    ASSERT_TRUE(OpenExactSessionDatabase(File, true, &Why)) << Why;
    std::string Text, Error;
    ASSERT_TRUE(ReadLogFile(std::string(KORVANE_FEEDS_DIR) + "/2009_Sebring_ALMS_Session_4.txt", Text, Error)) << Error;
    TRMON Decoder;
    Decoder.CreateFilters(std::string());
    const TLogDecodeResult R = DecodeLogText(Decoder, Text);
    ASSERT_FALSE(R.DatabaseFailed) << R.Message;
  }
  // The database is closed before its folder is removed. The error code overload does not throw,
  // so a failed removal does not fail the tests.
  static void TearDownTestSuite() {
    CloseSessionDatabase();
    ResetLiveModel();
    std::error_code Ec;
    fs::remove_all(Folder, Ec);
  }

  // The menu rows come first, since SetChecked needs the item to be there. With mnuCustomCarList
  // checked, the charts draw the CarList filled here, and cars without a number or a completed lap
  // are kept out of it.
  LapChartsSessionTest() {
    Menus.AddRoot("ppmChart", ChartMenuRows());
    Core = std::make_unique<TGraphCore>(Chart, Menus);
    RegisterLapCharts(*Core);
    SetChecked(Menus, "mnuCustomCarList", true);
    for (const TCompetitorInfo& C : LiveCompetitors)
      if (!C.Number.empty() && C.Laps > 0) Core->CarList.push_back(C.Number);
  }

  // A car's rows with a lap time, newest first, by driver ("" = all).
  static std::map<std::string, std::vector<TRow>> Rows(const std::string& Number, bool ByDriver) {
    DbQuery Q(SessionDatabase,
              "SELECT \"Driver\", \"Laps\", \"LapTime\" FROM \"SessionLog\" WHERE \"Number\" = ?1 AND \"LapTime\" > 0 "
              "ORDER BY \"Driver\", \"Laps\" DESC");
    Q.SetParam(1, DbValue(Number));
    Q.Open();
    std::map<std::string, std::vector<TRow>> Out;
    for (Q.First(); !Q.Eof(); Q.Next()) {
      const std::string Driver = Q.FieldByName("Driver").AsString();
      // A row without a driver belongs to no driver's series, but it still counts when the car is
      // taken as a whole.
      if (ByDriver && Driver.empty()) continue;
      // With a TimeFactor of 1 a stored 83500 becomes 83.5.
      Out[ByDriver ? Driver : ""].push_back(
          {Q.FieldByName("Laps").AsInt64(), Q.FieldByName("LapTime").AsInt64() / 1000.0 / LiveSession.TimeFactor});
    }
    // The query sorts by driver first, so a whole car's laps arrive in groups: 9, 5 of one driver
    // and then 7, 2 of another become 9, 7, 5, 2. A lap written twice keeps its two rows in the
    // order read.
    if (!ByDriver)
      for (auto& [D, L] : Out)
        std::stable_sort(L.begin(), L.end(), [](const TRow& A, const TRow& B) { return A.Lap > B.Lap; });
    return Out;
  }
  std::vector<TRow> Points(size_t S) const {
    std::vector<TRow> Out;
    for (const TChartPoint& P : Chart.Series(S).Points()) Out.push_back({int64_t(P.X), P.Y});
    return Out;
  }

  static inline std::string Folder;
  TChartModel Chart;
  TMenuModel Menus;
  std::unique_ptr<TGraphCore> Core;
};

TEST_F(LapChartsSessionTest, EveryCarsLapTimesAreItsSessionLogRows) {
  // The log holds 24 cars, of which those with completed laps are charted.
  ASSERT_EQ(LiveCompetitors.size(), 24u);
  ASSERT_GE(Core->CarList.size(), 10u);
  Core->RefreshChart("Chart");
  ASSERT_EQ(Chart.SeriesCount(), Core->CarList.size());
  for (size_t I = 0; I < Core->CarList.size(); ++I) {
    const std::string& Number = Core->CarList[I];
    // A plain lookup that adds nothing; the number was taken from this same list.
    const TCompetitorInfo& Car = LiveCompetitors[size_t(FindCompetitor(Number, -1, false))];
    EXPECT_EQ(Chart.Series(I).Title, Number);
    // The table may hold a row of a lap the car's lap list does not hold
    // (the lap under way, or the last one) and a lap written twice: every
    // point is a row of its lap, and every lap of the list with a row has
    // its one point.
    const std::vector<TRow> Want = Rows(Number, false)[""];
    const std::vector<TRow> Got = Points(I);
    for (const TRow& P : Got)
      EXPECT_NE(std::find(Want.begin(), Want.end(), P), Want.end()) << "car " << Number << " lap " << P.Lap;
    std::set<int64_t> Laps, Drawn;
    // Keeps the index into LapTimes within bounds and stops at the completed laps. A list of 31
    // entries with Laps at 29 gives 29, and an empty list gives -1, so no row qualifies.
    const int64_t Last = std::min<int64_t>(int64_t(Car.LapTimes.size()) - 1, Car.Laps);
    for (const TRow& R : Want)
      if (R.Lap >= 1 && R.Lap <= Last && Car.LapTimes[size_t(R.Lap)].LapTime > 0) Laps.insert(R.Lap);
    for (const TRow& P : Got) Drawn.insert(P.Lap);
    EXPECT_EQ(Drawn, Laps) << "car " << Number;
    // The set drops repeats, so equal sizes mean that no lap was drawn twice.
    EXPECT_EQ(Drawn.size(), Got.size()) << "car " << Number;
  }
}

TEST_F(LapChartsSessionTest, TheCopyHoldsEveryLapOfEveryCarBesideItsLap) {
  Core->RefreshChart("Chart");
  ASSERT_GE(Chart.SeriesCount(), 10u);
  // The series hold their laps newest first.
  const auto& First = Chart.Series(0).Points();
  // Two points at least, or the newest-first check would compare a point with itself. Descending
  // laps make sure the copy has to place values by lap and not by position.
  ASSERT_GE(First.size(), 2u);
  ASSERT_GT(First.front().X, First.back().X);
  ExpectCopyHoldsEveryPointAtItsX(Chart, 3);
}

TEST_F(LapChartsSessionTest, ByDriverGivesEachDriversRowsUnderTheSameTitlesEveryRefresh) {
  SetChecked(Menus, "mnuByDriver", true);
  std::vector<std::string> Want;
  std::vector<std::vector<TRow>> WantPoints;
  size_t SeveralDrivers = 0;
  for (const std::string& Number : Core->CarList) {
    const auto R = Rows(Number, true);
    // Adds 1 for each car with more than one driver. Without such a car the split by driver would
    // go untested, hence the assertion after the loop.
    SeveralDrivers += R.size() > 1;
    // The map yields drivers in sorted order, so car 7 with drivers A and B expects the series 7-A
    // and then 7-B.
    for (const auto& [Driver, L] : R) {
      Want.push_back(Number + "-" + Driver);
      WantPoints.push_back(L);
    }
  }
  ASSERT_GT(SeveralDrivers, 0u);
  // The second pass shows that a refresh neither appends to the points already there nor changes
  // titles or order.
  for (int Refresh = 0; Refresh < 2; ++Refresh) {
    Core->RefreshChart("Chart");
    ASSERT_EQ(Chart.SeriesCount(), Want.size());
    for (size_t I = 0; I < Want.size(); ++I) {
      EXPECT_EQ(Chart.Series(I).Title, Want[I]);
      EXPECT_EQ(Points(I), WantPoints[I]) << Want[I];
    }
  }
}

}  // namespace
