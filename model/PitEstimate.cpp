#include "model/CompetitorRecords.h"
#include "model/PitEstimate.h"

#include <algorithm>

#include "common/Numeric.h"
#include "model/Limits.h"
#include "model/LiveCars.h"
#include "model/LiveSessionRecord.h"

bool UseIndividualMaxLaps = false;

double ComputePitWindowLaps(TCompetitorInfo& Competitor) {
  const double length = LiveSession.TrackLength;
  const double capacity = Competitor.FuelCapacity;
  const double economy = Competitor.FuelEconomyGreen;
  if (!(length > 0)) return length;
  if (!(capacity > 0)) return capacity;
  if (!(economy > 0)) return economy;

  int64_t lastLap = 0;
  if (UseIndividualMaxLaps) {
    lastLap = static_cast<int64_t>(Competitor.ProjectedLaps) + Competitor.Laps;
  } else if (LiveSession.SessionLaps >= 1) {
    lastLap = LiveSession.SessionLaps;
  } else {
    lastLap = static_cast<int64_t>(LiveSession.LeaderLap) + LiveSession.LapsToGoEstimate - 1;
  }
  const double lapsPerTank = capacity * economy / length;
  // A tank that lasts less than a lap plans no stops (every stop would fall
  // on the same lap), and no race is longer than a session can be: either
  // leaves the list as it was.
  if (!(lapsPerTank >= 1) || lastLap > kMaxSessionLaps) return lapsPerTank;
  const int64_t wholeLaps = Trunc(lapsPerTank);
  // At most one stop per lap of the race.
  const int64_t stops = std::min<int64_t>(Trunc(static_cast<double>(lastLap + LiveSession.PaceLaps) / lapsPerTank),
                                          std::max<int64_t>(lastLap, 0));
  // Filled in place: every car's list is refreshed on each new lap of any
  // car, and keeps its storage from one refresh to the next.
  std::vector<int32_t>& laps = Competitor.PitWindowLaps;
  laps.resize(static_cast<size_t>(std::max<int64_t>(stops, 0)));
  for (int64_t n = stops; n >= 1; --n)
    laps[static_cast<size_t>(stops - n)] = static_cast<int32_t>(lastLap - n * wholeLaps);
  return lapsPerTank;
}

void SetPitEstimate() {
  for (auto& car : LiveCompetitors) ComputePitWindowLaps(car);
}
