// The generated race as supplier lines, played in order through the session
// readers into a real session database: after every lap the finish-line,
// live and class orders, the laps and the gap texts equal the race's own,
// and the crossing car's lap, sectors, best lap and stops its own; at the
// end the flag periods and their FlagTimes rows equal the race's flag
// records, and the stops and the driver change are in the model and the
// Competitors rows.

#include <clocale>
#include <cmath>

#include "SupplierTest.h"
#include "model/LiveFlags.h"
#include "model/Settings.h"
#include "tests/feeds/supplier/race/SupplierRace.h"

namespace {

// A column's text as a number; an empty (null) column is not a number.
double Number(const std::string& text) { return text.empty() ? std::nan("") : std::stod(text); }

class SupplierRaceTest : public SupplierTest {
 protected:
  void SetUp() override {
    SupplierTest::SetUp();
    std::setlocale(LC_NUMERIC, "C");  // gap texts use the locale's separator
    LiveSession.Decimals = 3;
    LiveSession.TimeFactor = 1;
    ShowMinutes = 0;
    OpenDatabase();
  }

  // What the dispatcher does with one of these lines until it lands: cut
  // TYPE:ID:CHANNEL:DATA at the first three colons, parse DATA and hand its
  // "timing"."session" to the session router with the line's DATA, guarded
  // as the timing routine guards it.
  void Play(const std::string& line) {
    size_t at = 0;
    for (int colon = 0; colon < 3; ++colon) {
      at = line.find(':', at);
      ASSERT_NE(at, std::string::npos) << line;
      ++at;
    }
    const std::string data = line.substr(at);
    const TJsonPtr root = TJsonParser().Parse(data);
    ASSERT_TRUE(root && root->IsObject()) << data;
    const TJsonObject& message = static_cast<const TJsonObject&>(*root);
    const TJson* timing = message.GetMember("timing");
    ASSERT_TRUE(timing && timing->IsObject()) << data;
    const TJson* session = static_cast<const TJsonObject*>(timing)->GetMember("session");
    ASSERT_NE(session, nullptr) << data;
    std::lock_guard<std::recursive_mutex> lock(FeedBufferLock);
    aks.Data = data;
    try {
      ProcessSession(aks, session);
    } catch (const std::exception& e) {
      ADD_FAILURE() << "ERROR processing timing.session: " << e.what() << "\n" << data;
    }
  }
};

TEST_F(SupplierRaceTest, GeneratedRaceGivesItsStandingsAfterEveryLapAndItsFlagPeriods) {
  const TSupplierRace race = GenerateSupplierRace(TSupplierRaceOptions());
  ASSERT_EQ(race.Cars, 20u);
  // Every car's laps (the leader's 30, the rest up to the flag) and the
  // periods: the start, the yellow, the safety car, its note, the green, the
  // checkered flag.
  ASSERT_GT(race.Laps.size(), 20u * 25);
  ASSERT_EQ(race.Flags.size(), 6u);
  ASSERT_FALSE(race.DriverChangeCar.empty());

  const std::vector<std::string> classes = SupplierRaceClasses();
  size_t played = 0;
  for (const TSupplierLap& lap : race.Laps) {
    for (; played < lap.Lines; ++played) {
      Play(race.Lines[played]);
      ASSERT_FALSE(HasFatalFailure());
    }
    SCOPED_TRACE("car " + lap.Car + " lap " + std::to_string(lap.Lap) + " after line " + std::to_string(lap.Lines));
    TSupplierStandings model;
    std::string car;
    {
      std::lock_guard<std::recursive_mutex> lock(FeedBufferLock);
      model = SupplierTruthOfModel(classes);
      car = SupplierCarOfModel(lap.Car, lap.Lap, 3);
    }
    // The car that crossed: its lap with the lap's sectors, best lap, stops.
    EXPECT_EQ(car, lap.CarTruth);
    EXPECT_EQ(model.Overall, lap.Truth.Overall);
    EXPECT_EQ(model.Live, lap.Truth.Live);
    EXPECT_EQ(model.Classes, lap.Truth.Classes);
    EXPECT_EQ(model.FlagPeriods, lap.Truth.FlagPeriods);
    if (HasFailure()) break;  // the first lap that differs tells it
  }
  for (; played < race.Lines.size(); ++played) Play(race.Lines[played]);
  EXPECT_TRUE(errors.empty()) << errors.front();
  EXPECT_TRUE(parsed.empty()) << parsed.front();

  std::lock_guard<std::recursive_mutex> lock(FeedBufferLock);
  // The periods, in time order, as the records gave them.
  ASSERT_EQ(FlagPeriods.size(), race.Flags.size());
  for (size_t k = 0; k < race.Flags.size(); ++k) {
    SCOPED_TRACE("period " + std::to_string(k));
    const TSupplierFlagPeriod& truth = race.Flags[k];
    const double tod = truth.TimeMs / 86400000.0 + 25569 + race.UtcOffset / 24.0;
    EXPECT_NEAR(FlagPeriods[k].TOD, tod, 1e-9);
    EXPECT_EQ(FlagPeriods[k].ElapsedTime, truth.ElapsedMs);
    EXPECT_EQ(FlagPeriods[k].TrackStatus, truth.TrackStatus);
    EXPECT_EQ(FlagPeriods[k].Comment, truth.Comment);
  }
  EXPECT_EQ(LiveSession.TrackStatus, "CHECKERED");
  EXPECT_EQ(LiveSession.StatusText, "Finished");

  // One FlagTimes row a period, each the period's, its Duration the seconds
  // to the next period. (The periods' leaders and totals come from the
  // laps' ranks, which the analysis channel gives, not these standings.)
  auto rows = Rows(*FlagTimesTable);
  ASSERT_EQ(rows.size(), FlagPeriods.size());
  std::sort(rows.begin(), rows.end(),
            [](const auto& a, const auto& b) { return Number(a.at("TOD")) < Number(b.at("TOD")); });
  for (size_t k = 0; k < rows.size(); ++k) {
    SCOPED_TRACE("row " + std::to_string(k));
    const TFlagInfo& period = FlagPeriods[k];
    const auto& row = rows[k];
    EXPECT_EQ(row.at("SessionCode"), "AKS1");
    EXPECT_EQ(row.at("TrackStatus"), period.TrackStatus);
    EXPECT_EQ(row.at("Comment"), period.Comment);
    EXPECT_NEAR(Number(row.at("TOD")), period.TOD, 1e-9);
    EXPECT_NEAR(Number(row.at("ElapsedTime")), race.Flags[k].ElapsedMs / 1000.0, 1e-6);
    EXPECT_EQ(row.at("Leader"), period.Leader);
    for (const auto& [column, value] :
         std::vector<std::pair<std::string, int32_t>>{{"LeaderLap", period.LeaderLap},
                                                      {"GreenTime", period.GreenTime},
                                                      {"GreenLaps", period.GreenLaps},
                                                      {"YellowTime", period.YellowTime},
                                                      {"YellowLaps", period.YellowLaps},
                                                      {"RedTime", period.RedTime},
                                                      {"NumYellows", period.NumYellows},
                                                      {"LeadChanges", period.LeadChanges}}) {
      EXPECT_EQ(Number(row.at(column)), value) << column;
    }
    if (k + 1 < rows.size()) {
      const double seconds = (race.Flags[k + 1].ElapsedMs - race.Flags[k].ElapsedMs) / 1000.0;
      EXPECT_NEAR(Number(row.at("Duration")), seconds, 1e-3);
    }
  }

  // Every car stopped once; the driver change is in the car and its row.
  for (const TCompetitorInfo& car : LiveCompetitors) {
    EXPECT_EQ(car.PitStops, 1) << car.Number;
    EXPECT_GT(car.LastPitLap, 0) << car.Number;
    EXPECT_EQ(car.Status, "Active") << car.Number;
  }
  const TCompetitorInfo& changed = LiveCompetitors.at(static_cast<size_t>(Car(race.DriverChangeCar)));
  EXPECT_EQ(changed.DriverName, race.SecondDriver);
  const auto competitors = Rows(*CompetitorsTable);
  ASSERT_EQ(competitors.size(), race.Cars);
  for (const auto& row : competitors) {
    if (row.at("Number") == race.DriverChangeCar) {
      EXPECT_EQ(row.at("ShortName"), race.SecondDriver);
    }
  }
}

TEST(SupplierRaceWriterTest, TheSeedMakesTheRace) {
  TSupplierRaceOptions options;
  options.Laps = 8;
  const TSupplierRace a = GenerateSupplierRace(options);
  const TSupplierRace b = GenerateSupplierRace(options);
  options.Seed = 2;
  const TSupplierRace c = GenerateSupplierRace(options);
  EXPECT_EQ(a.Lines, b.Lines);
  ASSERT_EQ(a.Laps.size(), b.Laps.size());
  EXPECT_EQ(a.Laps.back().Truth, b.Laps.back().Truth);
  EXPECT_NE(a.Lines, c.Lines);
  // Every lap boundary lies within the lines, in order.
  for (size_t k = 1; k < a.Laps.size(); ++k) EXPECT_LT(a.Laps[k - 1].Lines, a.Laps[k].Lines);
  EXPECT_LE(a.Laps.back().Lines, a.Lines.size());
}

}  // namespace
