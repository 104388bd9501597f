// The standings as the overall order gives them: car numbers by position.
#pragma once

#include "model/CompetitorRecords.h"
#include "model/FeedBuffer.h"
#include "model/LiveCars.h"
#include "model/LiveOrders.h"
#include "model/Orders.h"

#include <mutex>
#include <string>
#include <vector>

// Rebuilds the overall scoreboard under the feed buffer's lock and returns the car numbers from
// position 1 on. Entry 0 of PositionOrder is skipped, so an order of size 1 gives an empty list;
// an index outside LiveCompetitors gives "?".
inline std::vector<std::string> Standings() {
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  BuildOverallScoreboard();
  std::vector<std::string> Numbers;
  for (size_t P = 1; P < PositionOrder.size(); ++P) {
    const int32_t I = PositionOrder[P].CompetitorIndex;
    Numbers.push_back(I >= 0 && static_cast<size_t>(I) < LiveCompetitors.size()
                          ? LiveCompetitors[static_cast<size_t>(I)].Number
                          : "?");
  }
  return Numbers;
}
