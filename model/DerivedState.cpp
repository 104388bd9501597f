/*
 * Brings the team car's copy level with the live list, then uses that copy's class to decide
 * whether section bests need propagating again.
 */
#include "model/DerivedState.h"

#include "model/CompetitorRecords.h"
#include "model/CarCopy.h"
#include "model/Competitors.h"
#include "model/LiveCars.h"
#include "model/LiveClasses.h"
#include "model/LiveTrack.h"
#include "model/SectionBests.h"
#include "model/Settings.h"
#include "model/TeamCars.h"
#include "model/TrackSections.h"

void RefreshTeamCarCopy(std::string_view TeamCars) {
  const std::string Listed = TeamCarNumber(TeamCars);
  // The copy's own number wins over the list, so a changed TeamCars has no effect while the copy
  // has one.
  const std::string Number = TeamCarInfo.Number.empty() ? Listed : TeamCarInfo.Number;
  // Returns with TeamCarIndex untouched, not set to -1.
  if (Number.empty()) return;
  TeamCarIndex = FindCompetitor(Number);
  if (TeamCarIndex >= 0 && size_t(TeamCarIndex) < LiveCompetitors.size())
    LevelCarCopy(TeamCarInfo, LiveCompetitors[size_t(TeamCarIndex)]);
}

void UpdateDerivedState(std::string_view TeamCars) {
  FinishDeferredRealignment();  // a drain stopped before its end
  RefreshTeamCarCopy(TeamCars);
  if (!ExcludeOtherClasses || TeamCarInfo.Number.empty()) return;
  const int32_t Class = TeamCarInfo.ClassIndex;
  if (Class < 0 || size_t(Class) >= ClassList.size()) return;
  const int32_t Leader = ClassList[size_t(Class)].LeaderIndex;
  if (Leader < 0 || size_t(Leader) >= LiveCompetitors.size()) return;
  // A class lap time of 0 means not filled yet; while it is nonzero, the loop over cars and
  // sections is skipped.
  if (LiveCompetitors[size_t(Leader)].BestSectors.LapTime <= 0 || ClassList[size_t(Class)].BestSectors.LapTime != 0)
    return;
  for (TCompetitorInfo& C : LiveCompetitors)
    for (size_t J = 0; J < TrackData.SectionList.size(); ++J) UpdateBestSection(C, int32_t(J));
}
