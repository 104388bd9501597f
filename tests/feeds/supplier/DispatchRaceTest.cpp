// The generated race as received lines through the dispatcher: the timing
// member reaches the session readers, so after every lap the standings
// equal the race's own, and nothing is logged as unknown or failed.

#include <clocale>

#include "DispatchTest.h"
#include "model/Settings.h"
#include "tests/feeds/supplier/race/SupplierRace.h"

TEST_F(DispatchTest, GeneratedRaceThroughTheDispatcherGivesItsStandings) {
  std::setlocale(LC_NUMERIC, "C");
  LiveSession.Decimals = 3;
  LiveSession.TimeFactor = 1;
  ShowMinutes = 0;
  OpenDatabase();
  TSupplierRaceOptions options;
  options.Laps = 8;
  const TSupplierRace race = GenerateSupplierRace(options);
  const std::vector<std::string> classes = SupplierRaceClasses();
  size_t played = 0;
  for (const TSupplierLap& lap : race.Laps) {
    for (; played < lap.Lines; ++played) ProcessPacket(client, race.Lines[played], played % 2 == 1);
    SCOPED_TRACE("car " + lap.Car + " lap " + std::to_string(lap.Lap));
    std::lock_guard<std::recursive_mutex> lock(FeedBufferLock);
    const TSupplierStandings model = SupplierTruthOfModel(classes);
    EXPECT_EQ(model.Overall, lap.Truth.Overall);
    EXPECT_EQ(model.Live, lap.Truth.Live);
    if (HasFailure()) break;
  }
  EXPECT_TRUE(errors.empty()) << errors.front();
  EXPECT_TRUE(parsed.empty()) << parsed.front();
}
