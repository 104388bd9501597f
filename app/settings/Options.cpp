// The checkable options' shared handler.
#include <mutex>

#include "app/settings/MainController.h"
#include "app/settings/MainMenus.h"
#include "generated/MenuNames.h"
#include "model/CompetitorRecords.h"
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
const char* const kTemplateItems[] = {mnu::PracticeOval,   mnu::PracticeRoad, mnu::QualifyingOval,
                                      mnu::QualifyingRoad, mnu::RaceOval,     mnu::RaceRoad};
// Senders after which the live sections columns are sized again.
const char* const kSizingSenders[] = {
    mnu::HideDeltas,     mnu::OnlyDeltas,      mnu::SnTn,     mnu::Ln, mnu::In, mnu::Pn, mnu::SpeedSections,
    mnu::CustomSections, mnu::BasicFieldsOnly, mnu::Telemetry};
}  // namespace

void TMainController::toggleMenuItem(TMenuItem Sender) {
  const std::string Name = SenderName(Sender);

  // The two car delta items ask for the car to compare with.
  if (Name == mnu::VsCarBestSplits || Name == mnu::vsCarBestLap) {
    if (CompareCar.empty()) {
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      CompareCar = TeamCarInfo.Number;
    }
    CompareCar = FPrompts.InputBox("Compare vs Specific Car", "Enter Car to compare with", CompareCar);
    FMenu.SetChecked(Sender, true);
  }
  // "All" and "My Class" as senders.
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
  // "Auto" takes the choice of the layout template.
  if (Name == mnu::AutoTemplate)
    for (const char* Item : kTemplateItems) ::SetChecked(FMenu, Item, false);
  // The class filter is kept in "ClassMenus.ini".
  WriteClassChecks();
  // Program-wide copies.
  Settings.UseAlternateSectionNames = Checked(mnu::UseAlternateSectionNames);
  Settings.SectionRankByPercent = Checked(mnu::SectionRankByPercent);
  Settings.Metric = Checked(mnu::Metric);
  Settings.ExcludeOtherClasses = Checked(mnu::ExcludeOtherClasses);
  ApplyOptionCopiesToModel(Settings);
  if (Name == mnu::UseIndividualMaxLaps) {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    SetPitEstimate();
  }
  // The laps-to-go caption, the live sections' columns and the displays follow the change.
  if (Hooks.SetLapsToGoCaption) Hooks.SetLapsToGoCaption(Name);
  if (Hooks.SetupLiveSectionsColumns) Hooks.SetupLiveSectionsColumns(Name);
  Call(Hooks.UpdateDisplays);
  // Docking.
  const bool Locked = Checked(mnu::DisableDocking);
  ::SetCaption(FMenu, mnu::DisableDocking, Locked ? "Docking Locked" : "Docking Unlocked");
  if (Hooks.SetDockingAllowed) Hooks.SetDockingAllowed(!Locked);
  // Panels and grid lines.
  if (Hooks.ShowAnnouncements) Hooks.ShowAnnouncements(!Checked(mnu::HideAnnouncements));
  if (Hooks.FlipWithTrackMap) Hooks.FlipWithTrackMap(Checked(mnu::FlipwithTrackMap));
  if (Hooks.SetResultsGridLineWidth) Hooks.SetResultsGridLineWidth(Checked(mnu::Gridborders) ? 1 : 0);
  // A change of the race kind forgets the scheduled laps.
  if (Name == mnu::DistanceRace || Name == mnu::TimeDistanceRace) {
    {
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      LiveSession.SessionLaps = 0;
    }
    Call(Hooks.ResetSeenSessionLaps);
  }
  // Minutes, the tow filter and inactive cars; hiding inactive cars recounts the active stints.
  Settings.ShowMinutes = Checked(mnu::ShowMinutes);
  Settings.TowFilter = Checked(mnu::TowFilter);
  Settings.HideInactive = Checked(mnu::HideInactive);
  ApplyOptionCopiesToModel(Settings);
  if (Hooks.SetMapHideInactive) Hooks.SetMapHideInactive(Settings.HideInactive != 0);
  if (Name == mnu::HideInactive && Settings.HideInactive) {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    UpdateActiveStints();
  }
  // The team car.
  ApplyTeamCar();
  // Deltas as percentages.
  Settings.DeltaPercentage = Checked(mnu::DeltaPercentage);
  ApplyOptionCopiesToModel(Settings);
  // "Hide Deltas" and "Only Deltas" exclude each other.
  if (Name == mnu::HideDeltas && Checked(mnu::HideDeltas)) ::SetChecked(FMenu, mnu::OnlyDeltas, false);
  if (Checked(mnu::OnlyDeltas)) ::SetChecked(FMenu, mnu::HideDeltas, false);
  // The items that change the live sections' columns size them anew.
  for (const char* Item : kSizingSenders) {
    if (Name == Item) {
      if (Hooks.SizeLiveSectionsColumns) Hooks.SizeLiveSectionsColumns(Name);
      break;
    }
  }
  // The status bar's time title.
  if (Hooks.SetStatusTimeTitle) Hooks.SetStatusTimeTitle(Checked(mnu::SessionTime) ? "Session" : "Elapsed");
  // What depends on the options is computed again.
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    CheckLapValidity();
    RecalcAllSectionBests();
  }
  Call(Hooks.RefreshBestLapWindows);
  Call(Hooks.RefreshSplitWindows);
  Call(Hooks.RefreshLapWindows);
  Call(Hooks.RefreshSetup);
  if (Name == mnu::SortColumnTitles && Hooks.RefillFieldList) Hooks.RefillFieldList(Checked(mnu::SortColumnTitles));
  // The telemetry log and the elapsed-time filter stay hidden.
  if (const TMenuItem Log = FMenu.Find(mnu::LogTelemetry)) {
    FMenu.SetVisible(Log, false);
    FMenu.SetChecked(Log, false);
  }
  ::SetVisible(FMenu, mnu::IgnoreXElapsedTIme, false);
}
