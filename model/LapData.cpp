#include "model/CompetitorRecords.h"
#include "model/LapData.h"

#include <algorithm>
#include <utility>

#include "model/ChampionshipPoints.h"
#include "model/ClassRanks.h"
#include "model/Competitors.h"
#include "model/FlagPeriods.h"
#include "model/LiveCars.h"
#include "model/LiveLaps.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"

void UpdateLapsLed(bool Rebuild) {
  if (LiveSession.RunType != "R" || PositionOrder.size() < 3 || LiveCompetitors.empty()) return;
  RebuildPerLapOrder(Rebuild);
  for (TCompetitorInfo& C : LiveCompetitors) C.LapsLed = 0;
  int64_t Most = 0;
  if (LeaderLapList.size() < PerLapOrder.size()) LeaderLapList.resize(PerLapOrder.size());
  for (size_t K = 1; K < PerLapOrder.size(); ++K) {
    if (PerLapOrder[K].size() < 2 || PerLapOrder[K][1].Number.empty()) continue;
    const int32_t I = FindCompetitor(PerLapOrder[K][1].Number, -1, false);
    if (I < 0 || size_t(I) >= LiveCompetitors.size()) continue;
    TCompetitorInfo& Leader = LiveCompetitors[size_t(I)];
    Most = std::max(Most, ++Leader.LapsLed);
    if (K < Leader.LapTimes.size()) LeaderLapList[K] = std::as_const(Leader.LapTimes)[K];
  }
  MaxLapsLed = int32_t(Most);
}

void ComputeFlagPeriods() { ApplyFlagPeriods(); }
