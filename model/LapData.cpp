#include "model/CompetitorRecords.h"
#include "model/LapData.h"

#include <algorithm>
#include <utility>

#include "model/BlockList.h"
#include "model/ChampionshipPoints.h"
#include "model/ClassRanks.h"
#include "model/Competitors.h"
#include "model/FlagPeriods.h"
#include "model/LiveCars.h"
#include "model/LiveClasses.h"
#include "model/LiveLaps.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"

namespace {

// Whether the cars, their classes and the class list are those the last
// count read: each car's lap list and the values the per-lap order takes
// from the car.
bool SameCarsAsLastCount(const TLapsLedMarks& M) {
  if (M.Point == 0 || M.Cars.size() != LiveCompetitors.size() || M.ClassCount != ClassList.size()) return false;
  for (size_t I = 0; I < LiveCompetitors.size(); ++I) {
    const TCompetitorInfo& C = LiveCompetitors[I];
    const TLapsLedMarks::TCar& K = M.Cars[I];
    if (K.Id != C.LapTimes.Id() || K.Number != C.Number || K.ClassIndex != C.ClassIndex || K.ClassName != C.ClassName)
      return false;
  }
  return true;
}

// The laps whose order the count reads again: those of a block of any car's
// laps written since the last count, laps gained or lost, and laps whose
// order was written.
std::vector<char> LapsChangedSinceLastCount(const TLapsLedMarks& M) {
  std::vector<char> Changed(PerLapOrder.size(), 0);
  const auto Mark = [&Changed](size_t From, size_t To) {
    for (size_t K = From; K < std::min(To, Changed.size()); ++K) Changed[K] = 1;
  };
  for (size_t I = 0; I < LiveCompetitors.size(); ++I) {
    const TLapTimesArray& Laps = LiveCompetitors[I].LapTimes;
    Laps.ForEachChangedSince(M.Point, Mark);
    const size_t Was = M.Cars[I].Size;
    if (Laps.size() != Was) Mark(std::min(Laps.size(), Was), std::max(Laps.size(), Was));
  }
  for (size_t K = 0; K < PerLapOrder.size(); ++K)
    if (K >= M.Laps || LapOrderChangedSince(K, M.Point)) Changed[K] = 1;
  return Changed;
}

}  // namespace

void UpdateLapsLed(bool Rebuild) {
  if (LiveSession.RunType != "R" || PositionOrder.size() < 3 || LiveCompetitors.empty()) return;
  TLapsLedMarks& M = LapsLedMarks;
  // Only the laps changed since the last count are read again; a rebuild by
  // elapsed time, other cars or another class list read every lap.
  std::vector<char> Changed;
  if (!Rebuild && SameCarsAsLastCount(M)) {
    Changed = LapsChangedSinceLastCount(M);
    RebuildPerLapOrderLaps(Changed);
  } else {
    RebuildPerLapOrder(Rebuild);
    Changed.assign(PerLapOrder.size(), 1);
  }
  Changed.resize(PerLapOrder.size(), 1);
  M.Leaders.resize(PerLapOrder.size(), -1);
  if (LeaderLapList.size() < PerLapOrder.size()) LeaderLapList.resize(PerLapOrder.size());
  for (size_t K = 1; K < PerLapOrder.size(); ++K) {
    if (!Changed[K]) continue;
    int32_t& Leader = M.Leaders[K];
    Leader = -1;
    if (PerLapOrder[K].size() < 2 || PerLapOrder[K][1].Number.empty()) continue;
    const int32_t I = FindCompetitor(PerLapOrder[K][1].Number, -1, false);
    if (I < 0 || size_t(I) >= LiveCompetitors.size()) continue;
    Leader = I;
    const TCompetitorInfo& C = LiveCompetitors[size_t(I)];
    if (K < C.LapTimes.size()) LeaderLapList[K] = std::as_const(C.LapTimes)[K];
  }
  for (TCompetitorInfo& C : LiveCompetitors) C.LapsLed = 0;
  int64_t Most = 0;
  for (size_t K = 1; K < M.Leaders.size(); ++K)
    if (M.Leaders[K] >= 0) Most = std::max(Most, ++LiveCompetitors[size_t(M.Leaders[K])].LapsLed);
  MaxLapsLed = int32_t(Most);
  // What this count read; its own writes come before the read point.
  M.Cars.resize(LiveCompetitors.size());
  for (size_t I = 0; I < LiveCompetitors.size(); ++I) {
    const TCompetitorInfo& C = LiveCompetitors[I];
    M.Cars[I] = {C.LapTimes.Id(), C.LapTimes.size(), C.Number, C.ClassIndex, C.ClassName};
  }
  M.ClassCount = ClassList.size();
  M.Laps = PerLapOrder.size();
  M.Point = BlockListReadPoint();
}

void ComputeFlagPeriods() { ApplyFlagPeriods(); }
