// The checkable options' shared handler.
#include <mutex>

#include "app/shell/settings/MainController.h"
#include "app/shell/settings/MainMenus.h"
#include "model/Housekeeping.h"
#include "model/LapValidity.h"
#include "model/SectionBests.h"
#include "model/FeedBuffer.h"
#include "model/LiveCars.h"
#include "model/LiveSessionRecord.h"
#include "model/PitEstimate.h"
#include "platform/prompts/UserPrompts.h"

namespace {
// The six layout template items, unchecked when "Auto" is clicked.
const char* const kTemplateItems[] = {"mnuPracticeOval",   "mnuPracticeRoad", "mnuQualifyingOval",
                                      "mnuQualifyingRoad", "mnuRaceOval",     "mnuRaceRoad"};
// Senders after which the live sections columns are sized again.
const char* const kSizingSenders[] = {
    "mnuHideDeltas",     "mnuOnlyDeltas",      "mnuSnTn",     "mnuLn", "mnuIn", "mnuPn", "mnuSpeedSections",
    "mnuCustomSections", "mnuBasicFieldsOnly", "mnuTelemetry"};
}  // namespace

void TMainController::toggleMenuItem(TMenuItem Sender) {
  const std::string Name = SenderName(Sender);

  // 1. The two car delta items ask for the car to compare with.
  if (Name == "mnuVsCarBestSplits" || Name == "mnuvsCarBestLap") {
    if (CompareCar.empty()) {
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      CompareCar = TeamCarInfo.Number;
    }
    CompareCar = FPrompts.InputBox("Compare vs Specific Car", "Enter Car to compare with", CompareCar);
    FMenu.SetChecked(Sender, true);
  }
  // 2., 3. "All" and "My Class" as senders.
  if (Sender != NoMenuItem && IsFixedClassItem(Sender)) {
    const TMenuItem Classes = FMenu.Parent(Sender);
    bool IsAll = false;
    for (const TClassesMenu& M : ClassesMenus()) IsAll = IsAll || Name == M.All;
    if (IsAll) {
      CheckClassItems(Classes, [](const std::string&) { return true; });
    } else {
      std::string MyClass;
      {
        std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
        MyClass = TeamCarInfo.ClassName;
      }
      CheckClassItems(Classes, [&](const std::string& Caption) { return Caption == MyClass; });
    }
    FMenu.SetChecked(Sender, false);
  }
  // 4. "Auto" takes the choice of the layout template.
  if (Name == "mnuAutoTemplate")
    for (const char* Item : kTemplateItems) ::SetChecked(FMenu, Item, false);
  // 5. The class filter is kept in "ClassMenus.ini".
  WriteClassChecks();
  // 6. Program-wide copies.
  Settings.UseAlternateSectionNames = Checked("mnuUseAlternateSectionNames");
  Settings.SectionRankByPercent = Checked("mnuSectionRankByPercent");
  Settings.Metric = Checked("mnuMetric");
  Settings.ExcludeOtherClasses = Checked("mnuExcludeOtherClasses");
  ApplyOptionCopiesToModel(Settings);
  if (Name == "mnuUseIndividualMaxLaps") {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    SetPitEstimate();
  }
  // 7.
  if (Hooks.SetLapsToGoCaption) Hooks.SetLapsToGoCaption(Name);
  if (Hooks.SetupLiveSectionsColumns) Hooks.SetupLiveSectionsColumns(Name);
  Call(Hooks.UpdateDisplays);
  // 8. Docking.
  const bool Locked = Checked("mnuDisableDocking");
  ::SetCaption(FMenu, "mnuDisableDocking", Locked ? "Docking Locked" : "Docking Unlocked");
  if (Hooks.SetDockingAllowed) Hooks.SetDockingAllowed(!Locked);
  // 9. - 11. Panels and grid lines.
  if (Hooks.ShowAnnouncements) Hooks.ShowAnnouncements(!Checked("mnuHideAnnouncements"));
  if (Hooks.FlipWithTrackMap) Hooks.FlipWithTrackMap(Checked("mnuFlipwithTrackMap"));
  if (Hooks.SetResultsGridLineWidth) Hooks.SetResultsGridLineWidth(Checked("mnuGridborders") ? 1 : 0);
  // 12. A change of the race kind forgets the scheduled laps.
  if (Name == "mnuDistanceRace" || Name == "mnuTimeDistanceRace") {
    {
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      LiveSession.SessionLaps = 0;
    }
    Call(Hooks.ResetSeenSessionLaps);
  }
  // 13.
  Settings.ShowMinutes = Checked("mnuShowMinutes");
  Settings.TowFilter = Checked("mnuTowFilter");
  Settings.HideInactive = Checked("mnuHideInactive");
  ApplyOptionCopiesToModel(Settings);
  if (Hooks.SetMapHideInactive) Hooks.SetMapHideInactive(Settings.HideInactive != 0);
  if (Name == "mnuHideInactive" && Settings.HideInactive) {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    UpdateActiveStints();
  }
  // 14. The team car.
  ApplyTeamCar();
  // 15.
  Settings.DeltaPercentage = Checked("mnuDeltaPercentage");
  ApplyOptionCopiesToModel(Settings);
  // 16. "Hide Deltas" and "Only Deltas" exclude each other.
  if (Name == "mnuHideDeltas" && Checked("mnuHideDeltas")) ::SetChecked(FMenu, "mnuOnlyDeltas", false);
  if (Checked("mnuOnlyDeltas")) ::SetChecked(FMenu, "mnuHideDeltas", false);
  // 17.
  for (const char* Item : kSizingSenders) {
    if (Name == Item) {
      if (Hooks.SizeLiveSectionsColumns) Hooks.SizeLiveSectionsColumns(Name);
      break;
    }
  }
  // 18.
  if (Hooks.SetStatusTimeTitle) Hooks.SetStatusTimeTitle(Checked("mnuSessionTime") ? "Session" : "Elapsed");
  // 19. What depends on the options is computed again.
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    CheckLapValidity();
    RecalcAllSectionBests();
  }
  Call(Hooks.RefreshBestLapWindows);
  Call(Hooks.RefreshSplitWindows);
  Call(Hooks.RefreshLapWindows);
  // 20.
  Call(Hooks.RefreshSetup);
  // 21.
  if (Name == "mnuSortColumnTitles" && Hooks.RefillFieldList) Hooks.RefillFieldList(Checked("mnuSortColumnTitles"));
  // 22.
  if (const TMenuItem Log = FMenu.Find("mnuLogTelemetry")) {
    FMenu.SetVisible(Log, false);
    FMenu.SetChecked(Log, false);
  }
  ::SetVisible(FMenu, "mnuIgnoreXElapsedTIme", false);
}
