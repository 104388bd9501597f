/*
 * Holds every save callback in one flat list and filters it by slot when asked. The save gets its
 * order from two fixed tables of slots, while the list only decides the order within a slot. The
 * id from Add is the key for the later Remove.
 */
#include "windows/frame/host/core/SaveParticipants.h"

#include <algorithm>

int TSaveParticipants::Add(TSaveSlot Slot, TSaveParticipant Participant) {
  const int Id = FNextId++;
  FEntries.push_back({Id, Slot, std::move(Participant)});
  return Id;
}

void TSaveParticipants::Remove(int Id) {
  // The remaining entries keep their order, which Of passes on; an unknown id changes nothing.
  FEntries.erase(std::remove_if(FEntries.begin(), FEntries.end(), [Id](const TEntry& E) { return E.Id == Id; }),
                 FEntries.end());
}

std::vector<const TSaveParticipants::TEntry*> TSaveParticipants::Of(TSaveSlot Slot) const {
  std::vector<const TEntry*> Out;
  // The pointers aim into FEntries, so they must be used up before the next Add or Remove.
  for (const TEntry& E : FEntries)
    if (E.Slot == Slot) Out.push_back(&E);
  return Out;
}

const std::vector<TSaveWindowStep>& SaveWindowSteps() {
  static const std::vector<TSaveWindowStep> Steps = {
      {TSaveSlot::PrimaryMap, "Primary Map", "."},       {TSaveSlot::BestLapMap, "BestLap Map", "."},
      {TSaveSlot::BestSplitsMap, "BestSplits Map", "."}, {TSaveSlot::BestRollingLapMap, "BestRollingLap Map", "."},
      {TSaveSlot::GraphAnalysis, "Graph Analysis", "."}, {TSaveSlot::PitStopAnalysis, "Pit Stop Analysis", "."},
      {TSaveSlot::Scoreboard, "Scoreboard", ""},         {TSaveSlot::LapChart, "LapChart", ""},
      {TSaveSlot::RunningOrder, "RunningOrder", ""},
  };
  return Steps;
}

const std::vector<TSaveSlot>& AnalysisSaveSlots() {
  static const std::vector<TSaveSlot> Slots = {TSaveSlot::SplitAnalysis, TSaveSlot::TrapSpeeds, TSaveSlot::FlagTimes,
                                              TSaveSlot::PitLaneMonitor, TSaveSlot::TimeLineAudit};
  return Slots;
}
