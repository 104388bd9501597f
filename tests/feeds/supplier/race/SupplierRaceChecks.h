#pragma once
// The checks of a generated supplier race played into the live model and a
// real session database, shared by the tests that play it (straight through
// the session readers, or through the supplier feed client): after a lap its
// standings and the crossing car equal the lap's truth; at the end the flag
// periods, their FlagTimes rows, the stops and the driver change equal the
// race's.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "model/CompetitorRecords.h"
#include "model/FeedBuffer.h"
#include "model/LiveCars.h"
#include "model/LiveFlags.h"
#include "model/LiveSessionRecord.h"
#include "store/SessionDatabase.h"
#include "tests/feeds/supplier/race/SupplierRace.h"
#include "tests/support/TableRows.h"

// A column's text as a number; an empty (null) column is not a number.
inline double SupplierColumnNumber(const std::string& text) { return text.empty() ? std::nan("") : std::stod(text); }

// The model after a lap's lines equals the lap's truth: the car that
// crossed (its lap with the lap's sectors, best lap, stops), the
// finish-line, live and class orders with their laps and gap texts, and the
// count of flag periods. False when anything differs (the first lap that
// differs tells it).
inline bool ExpectSupplierLapTruth(const TSupplierLap& lap, const std::vector<std::string>& classes) {
  SCOPED_TRACE("car " + lap.Car + " lap " + std::to_string(lap.Lap) + " after line " + std::to_string(lap.Lines));
  TSupplierStandings model;
  std::string car;
  {
    std::lock_guard<std::recursive_mutex> lock(FeedBufferLock);
    model = SupplierTruthOfModel(classes);
    car = SupplierCarOfModel(lap.Car, lap.Lap, 3);
  }
  bool same = true;
  auto expect = [&same](const auto& actual, const auto& truth, const char* what) {
    EXPECT_EQ(actual, truth) << what;
    same = same && actual == truth;
  };
  expect(car, lap.CarTruth, "the crossing car");
  expect(model.Overall, lap.Truth.Overall, "finish-line order");
  expect(model.Live, lap.Truth.Live, "live order");
  expect(model.Classes, lap.Truth.Classes, "class orders");
  expect(model.FlagPeriods, lap.Truth.FlagPeriods, "flag periods");
  return same;
}

// After the whole race: the periods in time order as the records gave them,
// one FlagTimes row a period (its Duration the seconds to the next period),
// the checkered flag, one stop a car and the driver change in the car and
// its Competitors row.
inline void ExpectSupplierRaceEnd(const TSupplierRace& race) {
  std::lock_guard<std::recursive_mutex> lock(FeedBufferLock);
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

  // The rows hold each period's own values. (The periods' leaders and
  // totals come from the laps' ranks, which the analysis channel gives,
  // not these standings.)
  auto rows = TableRows(*FlagTimesTable);
  ASSERT_EQ(rows.size(), FlagPeriods.size());
  std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
    return SupplierColumnNumber(a.at("TOD")) < SupplierColumnNumber(b.at("TOD"));
  });
  for (size_t k = 0; k < rows.size(); ++k) {
    SCOPED_TRACE("row " + std::to_string(k));
    const TFlagInfo& period = FlagPeriods[k];
    const auto& row = rows[k];
    EXPECT_EQ(row.at("SessionCode"), "AKS1");
    EXPECT_EQ(row.at("TrackStatus"), period.TrackStatus);
    EXPECT_EQ(row.at("Comment"), period.Comment);
    EXPECT_NEAR(SupplierColumnNumber(row.at("TOD")), period.TOD, 1e-9);
    EXPECT_NEAR(SupplierColumnNumber(row.at("ElapsedTime")), race.Flags[k].ElapsedMs / 1000.0, 1e-6);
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
      EXPECT_EQ(SupplierColumnNumber(row.at(column)), value) << column;
    }
    if (k + 1 < rows.size()) {
      const double seconds = (race.Flags[k + 1].ElapsedMs - race.Flags[k].ElapsedMs) / 1000.0;
      EXPECT_NEAR(SupplierColumnNumber(row.at("Duration")), seconds, 1e-3);
    }
  }

  // Every car stopped once; the driver change is in the car and its row.
  const TCompetitorInfo* changed = nullptr;
  for (const TCompetitorInfo& car : LiveCompetitors) {
    EXPECT_EQ(car.PitStops, 1) << car.Number;
    EXPECT_GT(car.LastPitLap, 0) << car.Number;
    EXPECT_EQ(car.Status, "Active") << car.Number;
    if (car.Number == race.DriverChangeCar) changed = &car;
  }
  ASSERT_NE(changed, nullptr) << race.DriverChangeCar;
  EXPECT_EQ(changed->DriverName, race.SecondDriver);
  const auto competitors = TableRows(*CompetitorsTable);
  ASSERT_EQ(competitors.size(), race.Cars);
  for (const auto& row : competitors) {
    if (row.at("Number") == race.DriverChangeCar) {
      EXPECT_EQ(row.at("ShortName"), race.SecondDriver);
    }
  }
}
