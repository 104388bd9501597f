// The generated race as supplier lines, played in order through the session
// readers into a real session database: after every lap the finish-line,
// live and class orders, the laps and the gap texts equal the race's own,
// and the crossing car's lap, sectors, best lap and stops its own; at the
// end the flag periods and their FlagTimes rows equal the race's flag
// records, and the stops and the driver change are in the model and the
// Competitors rows.

#include <clocale>

#include "SupplierTest.h"
#include "model/Settings.h"
#include "tests/feeds/supplier/race/SupplierRace.h"
#include "tests/feeds/supplier/race/SupplierRaceChecks.h"

namespace {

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
    if (!ExpectSupplierLapTruth(lap, classes)) break;  // the first lap that differs tells it
  }
  for (; played < race.Lines.size(); ++played) Play(race.Lines[played]);
  EXPECT_TRUE(errors.empty()) << errors.front();
  EXPECT_TRUE(parsed.empty()) << parsed.front();
  ExpectSupplierRaceEnd(race);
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
