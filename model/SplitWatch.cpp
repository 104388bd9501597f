#include "model/SplitWatch.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "model/CompetitorRecords.h"
#include "model/DriverRecords.h"
#include "model/LapRecords.h"
#include "model/LiveCars.h"
#include "model/LiveTrack.h"
#include "model/RefreshFlags.h"
#include "model/TrackRecords.h"

namespace {

struct TMix {
  uint64_t H = 1469598103934665603ull;
  void Add(uint64_t V) { H = (H ^ V) * 1099511628211ull + 0x9e3779b97f4a7c15ull; }
  void Add(const std::string& S) { Add(static_cast<uint64_t>(std::hash<std::string>{}(S))); }
};

uint64_t CarValues(const TCompetitorInfo& C) {
  TMix M;
  M.Add(C.Number);
  // Each completed lap: the drivers' rows and the trap speeds over every
  // lap read the laps themselves, not only the car's bests.
  M.Add(static_cast<uint64_t>(static_cast<uint32_t>(C.Laps)));
  M.Add(static_cast<uint64_t>(static_cast<uint32_t>(C.Rank)));
  M.Add(static_cast<uint64_t>(static_cast<uint32_t>(C.ClassRank)));
  M.Add(C.ClassName);
  M.Add(C.FirstName);
  M.Add(C.LastName);
  M.Add(C.DriverName);
  for (const TTeamDriver& D : C.Drivers) M.Add(D.DisplayName);
  M.Add(C.Engine);
  M.Add(static_cast<uint64_t>(C.Selected));
  M.Add(static_cast<uint64_t>(C.CarColor) << 32 | C.PenColor);
  M.Add(static_cast<uint64_t>(C.BestLap.LapTime));
  M.Add(static_cast<uint64_t>(C.BestSectors.LapTime));
  M.Add(static_cast<uint64_t>(C.BestRollingLap.LapTime));
  // The section times of the last two completed laps: a section that ends
  // after the lap's line (the pit lane's) comes after the lap, and the
  // drivers' rows read every lap's times, not only the car's bests.
  const auto& Laps = std::as_const(C.LapTimes);
  for (int32_t L = std::max(1, C.Laps - 1); L <= C.Laps && L < static_cast<int32_t>(Laps.size()); ++L)
    for (const TSectionTimes& S : Laps[static_cast<size_t>(L)].Sections) M.Add(static_cast<uint64_t>(S.SectionTime));
  return M.H;
}

uint64_t TrackValues() {
  TMix M;
  for (const TSectionData& S : TrackData.SectionList) {
    M.Add(S.Name);
    M.Add(S.SectionType);
  }
  return M.H;
}

// The values at the last call: the track's, then one per live car.
std::vector<uint64_t> Last;

}  // namespace

void NoteSplitValues() {
  const size_t Cars = LiveCompetitors.size();
  bool Changed = Last.size() != Cars + 1;
  Last.resize(Cars + 1);
  const auto Put = [&Changed](uint64_t& Slot, uint64_t V) {
    if (Slot != V) Changed = true;
    Slot = V;
  };
  Put(Last[0], TrackValues());
  for (size_t I = 0; I < Cars; ++I) Put(Last[I + 1], CarValues(std::as_const(LiveCompetitors)[I]));
  if (Changed) SplitsChanged = 1;
}
