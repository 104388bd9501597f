#include "model/CompetitorRecords.h"
#include "model/LapData.h"

#include <algorithm>
#include <functional>
#include <string>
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

TLapsLedMarks::TLapRead LapReadOf(const TLapTimes& L) {
  const std::hash<std::string> Hash;
  return {L.Rank, L.ClassRank, L.ElapsedTime, L.TimeStamp, Hash(L.TrackStatus) * 31 + Hash(L.LapStatus)};
}

// The laps whose order the count reads again: those where a car's lap
// written since the last count now holds other values than the order read
// (or is the lap of that lap's leader, whose whole lap the count copies),
// laps gained or lost, and laps whose order was written. A lap written with
// the same values (a section time of a lap under way) is not read again.
std::vector<char> LapsChangedSinceLastCount(const TLapsLedMarks& M) {
  std::vector<char> Changed(PerLapOrder.size(), 0);
  const auto Mark = [&Changed](size_t From, size_t To) {
    for (size_t K = From; K < std::min(To, Changed.size()); ++K) Changed[K] = 1;
  };
  for (size_t I = 0; I < LiveCompetitors.size(); ++I) {
    const TLapTimesArray& Laps = LiveCompetitors[I].LapTimes;
    const TLapsLedMarks::TCar& Car = M.Cars[I];
    Laps.ForEachChangedSince(M.Point, [&](size_t From, size_t To) {
      for (size_t K = From; K < std::min(To, Changed.size()); ++K)
        if (!Changed[K] && (K >= Car.Laps.size() || (K < M.Leaders.size() && M.Leaders[K] == int32_t(I)) ||
                            !(Car.Laps[K] == LapReadOf(Laps[K]))))
          Changed[K] = 1;
    });
    const size_t Was = Car.Size;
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
  // What this count read, each car's laps of the laps read again with the
  // class ranks the count wrote; its own writes come before the read point.
  std::vector<size_t> ReadAgain;
  for (size_t K = 0; K < Changed.size(); ++K)
    if (Changed[K]) ReadAgain.push_back(K);
  M.Cars.resize(LiveCompetitors.size());
  for (size_t I = 0; I < LiveCompetitors.size(); ++I) {
    const TCompetitorInfo& C = LiveCompetitors[I];
    TLapsLedMarks::TCar& K = M.Cars[I];
    const bool Same = K.Id == C.LapTimes.Id();
    K.Id = C.LapTimes.Id();
    K.Size = C.LapTimes.size();
    K.Number = C.Number;
    K.ClassIndex = C.ClassIndex;
    K.ClassName = C.ClassName;
    const size_t Kept = Same ? std::min(K.Laps.size(), K.Size) : 0;
    K.Laps.resize(K.Size);
    const TLapTimesArray& Laps = C.LapTimes;
    for (const size_t L : ReadAgain)
      if (L < std::min(Kept, Changed.size())) K.Laps[L] = LapReadOf(Laps[L]);
    for (size_t L = std::min(Kept, Changed.size()); L < K.Size; ++L) K.Laps[L] = LapReadOf(Laps[L]);
  }
  M.ClassCount = ClassList.size();
  M.Laps = PerLapOrder.size();
  M.Point = BlockListReadPoint();
}

void ComputeFlagPeriods() { ApplyFlagPeriods(); }
