// The team car, class filter and session commands of the main window.
#include <algorithm>
#include <cstdint>
#include <mutex>

#include "app/settings/MainController.h"
#include "app/settings/MainMenus.h"
#include "common/FileNames.h"
#include "common/Numeric.h"
#include "common/TimeText.h"
#include "common/TimeUnits.h"
#include "generated/MenuNames.h"
#include "model/Classes.h"
#include "model/CompetitorRecords.h"
#include "model/Competitors.h"
#include "model/DataFiles.h"
#include "model/TeamCars.h"
#include "common/StringHelpers.h"
#include "model/DebugLog.h"
#include "model/FeedBuffer.h"
#include "model/LiveCars.h"
#include "model/LiveClasses.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "model/Settings.h"
#include "model/ViewModel.h"
#include "platform/ini/IniFile.h"
#include "platform/prompts/UserPrompts.h"

namespace {
// WriteClassChecks writes this file and FillClassesSubMenu reads it back, under the same section
// and the item's name as key, so both must go on sharing these constants.
constexpr const char* kClassMenusFile = "ClassMenus.ini";
constexpr const char* kMainWindowSection = "frmMain";
constexpr const char* kOverRideCaption = "OverRide Average Laptime";

// A value outside the int32 range stops at its limit instead of wrapping: 3000000000 gives
// 2147483647.
int32_t ClampToInt32(int64_t V) { return static_cast<int32_t>(std::clamp<int64_t>(V, INT32_MIN, INT32_MAX)); }
}  // namespace

// ---- Team car -----------------------------------------------------------

void TMainController::ApplyTeamCar() {
  // Held to the end, so that the index and the copied record come from the same state of the car
  // list.
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  TeamCarNumbers = Settings.TeamCars;
  if (Settings.TeamCars.empty()) {
    // No team car: no grid, column or class filter may go on using the
    // last one, so its copy goes as a whole, number and class included.
    TeamCarIndex = -1;
    TeamCarInfo = TCompetitorInfo{};
    TeamCarInfo.ClassIndex = -1;
    return;
  }
  // The copy is taken only for a car that is in the list, because -1 is no valid subscript.
  TeamCarIndex = FindCompetitor(TeamCarNumber(Settings.TeamCars), -1, false);
  if (TeamCarIndex >= 0) TeamCarInfo = LiveCompetitors[TeamCarIndex];
}

// Only a click on the "Set Team Car" item asks for a number; with another sender, or none, the
// stored list is applied again without a prompt.
void TMainController::setTeamCar(TMenuItem Sender) {
  if (Is(Sender, mnu::SetTeamCar))
    Settings.TeamCars = FPrompts.InputBox("Set Team Car", "Enter Car Number", Settings.TeamCars);
  // Normalised first, since the caption and ApplyTeamCar both work from the stored text.
  Settings.TeamCars = NormaliseTeamCars(Settings.TeamCars);
  ::SetCaption(FMenu, mnu::SetTeamCar, TeamCarCaption(Settings.TeamCars));
  ApplyTeamCar();
  // The windows are refreshed after ApplyTeamCar has let go of the lock, when the model already
  // holds the new car.
  Call(Hooks.LayoutSplitsPanel);
  Call(Hooks.RefreshBestLapWindows);
  Call(Hooks.RefreshSplitWindows);
  Call(Hooks.RefreshLapWindows);
  Call(Hooks.RefreshTeamCarWindows);
}

// ---- Class sub-menus ----------------------------------------------------

std::string TMainController::ClassItemName(const std::string& ClassName) { return ::ClassItemName(ClassName); }

// The search goes by caption because the two popups name this item differently (mnuClasses and
// mnuLiveSectionClasses).
TMenuItem TMainController::ClassesItem(TMenuItem Popup) const {
  TMenuItem Found = NoMenuItem;
  for (TMenuItem Item : FMenu.Children(Popup))
    if (PlainCaption(FMenu.Caption(Item)) == "Classes") Found = Item;
  return Found;
}

bool TMainController::IsClassesMenu(TMenuItem Item) const {
  if (Item == NoMenuItem) return false;
  const std::string Name = FMenu.Name(Item);
  for (const TClassesMenu& M : ClassesMenus())
    if (Name == M.Classes) return true;
  return false;
}

// The parent is tested before the name, so an item counts as fixed only inside a "Classes"
// sub-menu. The caller has to rule out NoMenuItem, as IsClassItem does.
bool TMainController::IsFixedClassItem(TMenuItem Item) const {
  if (!IsClassesMenu(FMenu.Parent(Item))) return false;
  const std::string Name = FMenu.Name(Item);
  for (const TClassesMenu& M : ClassesMenus())
    if (Name == M.MyClass || Name == M.All) return true;
  return false;
}

bool TMainController::IsClassItem(TMenuItem Item) const {
  return Item != NoMenuItem && IsClassesMenu(FMenu.Parent(Item)) && !IsFixedClassItem(Item);
}

// A name held by another class item counts as free, so the same class in both popups gets one name
// and one key in the file. If the derived name were mnuMetric, which an option holds, the result
// would be mnuMetric_Class.
std::string TMainController::FreeClassItemName(const std::string& ClassName) const {
  std::string Name = ClassItemName(ClassName);
  for (;;) {
    const TMenuItem Found = FMenu.Find(Name);
    if (Found == NoMenuItem || IsClassItem(Found)) return Name;
    Name += "_Class";
  }
}

// Returns a list of its own, so callers can add or remove menu items while they walk through it.
std::vector<TMenuItem> TMainController::ClassItems(TMenuItem Classes) const {
  std::vector<TMenuItem> Out;
  for (TMenuItem Item : FMenu.Children(Classes))
    if (!IsFixedClassItem(Item)) Out.push_back(Item);
  return Out;
}

// Hidden class items are set too, and Check is given the caption exactly as the menu holds it.
void TMainController::CheckClassItems(TMenuItem Classes, const std::function<bool(const std::string&)>& Check) {
  for (TMenuItem Item : ClassItems(Classes)) FMenu.SetChecked(Item, Check(FMenu.Caption(Item)));
}

// Only the results popup's sub-menu is saved. Nothing is written while it is hidden, has no class
// items or there are fewer than two classes, so the checks already in the file survive a
// single-class session.
void TMainController::WriteClassChecks() {
  const TMenuItem Classes = FMenu.Find(mnu::Classes);
  if (Classes == NoMenuItem || !FMenu.Visible(Classes)) return;
  size_t ClassCount;
  {
    // The lock covers just the count; the file is written without it, so the feed does not wait
    // for the disk.
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    ClassCount = ClassList.size();
  }
  if (ClassCount < 2) return;
  const std::vector<TMenuItem> Items = ClassItems(Classes);
  if (Items.empty()) return;
  IniFile Ini(DataFilePath(kClassMenusFile));
  bool AnyChecked = false;
  for (TMenuItem Item : Items) {
    Ini.WriteBool(kMainWindowSection, FMenu.Name(Item), FMenu.Checked(Item));
    AnyChecked = AnyChecked || FMenu.Checked(Item);
  }
  std::string Error;
  // A failed write is logged and the command goes on; the checks in the menu are unaffected.
  if (!Ini.UpdateFile(&Error)) DebugLog("*** " + std::string(kClassMenusFile) + " not written: " + Error);
  // A filter that shows no class at all shows them all again.
  if (!AnyChecked) SelectAllClasses(FMenu.Find(mnu::AllClasses));
}

// Accepts a top-level popup only. The class names are copied under the lock, then the menu is
// matched to them: known classes are shown again with the check they had, and new ones get an
// item.
void TMainController::FillClassesSubMenu(TMenuItem Popup) {
  if (Popup == NoMenuItem || FMenu.Parent(Popup) != NoMenuItem) return;
  const TMenuItem Classes = ClassesItem(Popup);
  if (Classes == NoMenuItem) return;
  std::vector<std::string> Names;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    for (const TClassLeader& C : ClassList) Names.push_back(C.Name);
  }
  if (Names.size() < 2) {
    FMenu.SetVisible(Classes, false);
  } else {
    FMenu.SetVisible(Classes, true);
    // Read only for items that are new; a class without a key starts checked, so an unknown class
    // is not filtered out.
    const IniFile Ini(DataFilePath(kClassMenusFile));
    std::vector<TMenuItem> Items = ClassItems(Classes);
    {
      // An item whose class is no longer found is hidden rather than removed, which keeps its
      // check for when the class comes back.
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      for (TMenuItem Item : Items)
        if (FindRaceClass(PlainCaption(FMenu.Caption(Item)), false) < 0) FMenu.SetVisible(Item, false);
    }
    for (const std::string& ClassName : Names) {
      if (ClassName.empty()) continue;
      const std::string Plain = PlainCaption(ClassName);
      // Both sides go through PlainCaption, so they are compared in the same form and a listed
      // class gets no second item.
      auto It = std::find_if(Items.begin(), Items.end(),
                             [&](TMenuItem Item) { return SameText(PlainCaption(FMenu.Caption(Item)), Plain); });
      if (It != Items.end()) {
        FMenu.SetVisible(*It, true);
        continue;
      }
      const std::string ItemName = FreeClassItemName(ClassName);
      // The new item joins Items too, so a name that occurs twice in the class list finds it on
      // the second pass.
      Items.push_back(FMenu.AddItem(Classes, ItemName, ClassName, Ini.ReadBool(kMainWindowSection, ItemName, true)));
    }
  }
  // The item for deleting a column is offered only if the last mouse press hit one; column 0
  // counts, -1 does not.
  if (FMenu.Name(Popup) == kResultsPopupRoot) ::SetVisible(FMenu, mnu::DeleteColumn, PopupCol >= 0);
}

void TMainController::ClearClassesSubMenu(TMenuItem Popup) {
  const TMenuItem Classes = ClassesItem(Popup);
  if (Classes == NoMenuItem) return;
  const std::vector<TMenuItem> Items = ClassItems(Classes);
  // ClassItems leaves out the two fixed items, so these stay and the sub-menu can be filled again.
  for (auto It = Items.rbegin(); It != Items.rend(); ++It) FMenu.RemoveItem(*It);
}

// The sender's parent decides which popup's classes are checked, so one handler serves both.
void TMainController::SelectAllClasses(TMenuItem Sender) {
  if (Sender == NoMenuItem) return;
  CheckClassItems(FMenu.Parent(Sender), [](const std::string&) { return true; });
  // "All" is a command, not a state: the check that the click gave it is taken off before the
  // options are applied.
  FMenu.SetChecked(Sender, false);
  toggleMenuItem(NoMenuItem);
}

// With an empty class name no item matches and all are unchecked, as FillClassesSubMenu makes no
// item for an empty name.
void TMainController::SelectMyClass(TMenuItem Sender) {
  if (Sender == NoMenuItem) return;
  std::string MyClass;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    MyClass = TeamCarInfo.ClassName;
  }
  CheckClassItems(FMenu.Parent(Sender), [&](const std::string& Caption) { return Caption == MyClass; });
  FMenu.SetChecked(Sender, false);
  toggleMenuItem(NoMenuItem);
}

// ---- Session values -----------------------------------------------------

void TMainController::UpdateOverRideCaption(int32_t Value) {
  // Built from the bare text each time, so an old value in brackets never stays behind. With a
  // time factor of 10 and 3 decimals, 905000 shows as 90.500 in brackets; 0 or less shows none.
  std::string Caption = kOverRideCaption;
  if (Value > 0) {
    int32_t TimeFactor, Decimals;
    {
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      TimeFactor = TimeFactorOrOne(LiveSession.TimeFactor);
      Decimals = LiveSession.Decimals;
    }
    Caption += " [" + FormatFixed(Value / 1000.0 / TimeFactor, Decimals, LocaleDecimalSeparator()) + "]";
  }
  ::SetCaption(FMenu, mnu::OverRideAverageLaptime, Caption);
}

// Works in three stages: the car's values are copied under the lock, the box is shown without it,
// and the answer is stored under a new lock. Another sender skips the box and applies the car's
// present value again.
void TMainController::mnuOverRideAverageLaptimeClick(TMenuItem Sender) {
  std::string Number;
  int32_t Value, Preset, TimeFactor, Decimals;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    Number = TeamCarInfo.Number;
    const int32_t Index = Number.empty() ? -1 : FindCompetitor(Number, -1, false);
    if (Index < 0) return;
    const TCompetitorInfo& Car = LiveCompetitors[Index];
    Value = Car.AverageLapOverride;
    Preset = Value > 0 ? Value : Car.RollingAverage;
    TimeFactor = TimeFactorOrOne(LiveSession.TimeFactor);
    Decimals = LiveSession.Decimals;
  }
  if (Is(Sender, mnu::OverRideAverageLaptime)) {
    // The box offers the rolling average while no value is set; an answer
    // that is no number leaves the value as it was before the command.
    const char Separator = LocaleDecimalSeparator();
    const std::string Answer = Trim(FPrompts.InputBox("Use Custom Team Average Laptime for Laps To Go",
                                                      "Custom Team Average Laptime (m:ss.nnn or ss.nnnn), 0 to clear",
                                                      FormatFixed(Preset / 1000.0 / TimeFactor, Decimals, Separator)));
    // A colon selects the minutes form. With a time factor of 10, 1:30.500 is 90500 ms and is
    // stored as 905000; 90.5 without a colon gives the same.
    if (Answer.find(':') != std::string::npos) {
      int32_t Ms = 0;
      if (!TryTimeTextToMs(Answer, Separator, Ms)) return;
      Value = ClampToInt32(int64_t(Ms) * TimeFactor);
    } else {
      double Seconds;
      if (!TryStrToFloat(Answer, Seconds, Separator)) return;
      Value = ClampToInt32(RoundHalfEven(Seconds * 1000.0 * TimeFactor));
    }
  }
  UpdateOverRideCaption(Value);
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  // The box let the feed run: the car is looked up again.
  const int32_t Index = FindCompetitor(Number, -1, false);
  if (Index < 0) return;
  TCompetitorInfo& Car = LiveCompetitors[Index];
  Car.AverageLapOverride = Value;
  SelectViewModel(Car);
  // Copied last, so that the team car's record carries the new override.
  TeamCarInfo = Car;
}

// An answer that is no whole number changes nothing. A valid one is stored twice, in the settings
// and, under the lock, in the model.
void TMainController::SetLapFactor(TMenuItem) {
  const std::string Answer =
      FPrompts.InputBox("Lap Factor for Outing Laps", "Laps per marker", std::to_string(Settings.LapFactor));
  int32_t Value;
  if (!TryStrToInt(Answer, Value)) return;
  Settings.LapFactor = Value;
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  ::LapFactor = Value;
}

// The item is checkable and its check has already flipped, so the work is done only when it was
// switched on. Without a sender the named item's check decides.
void TMainController::mnuCalculateQRollingLapAverageClick(TMenuItem Sender) {
  if (!(Sender != NoMenuItem ? FMenu.Checked(Sender) : Checked(mnu::CalculateQRollingLapAverage))) return;
  std::string RunType;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    RunType = LiveSession.RunType;
  }
  // The run type was copied so that this question can be asked with the lock released; answering
  // no leaves the model untouched.
  if ((RunType == "Q" || RunType == "I") &&
      !FPrompts.AskYesNo("Currently in Qualifying Session, are you sure you want to overwrite RP data?"))
    return;
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  // The average needs at least two laps here: 0 or 1 becomes 2, a higher number stays. The order
  // is built after the loop, once each car has been worked through.
  if (LiveSession.QRollingLaps < 2) LiveSession.QRollingLaps = 2;
  for (TCompetitorInfo& Car : LiveCompetitors) BestRollingLapAverage(Car, 1);
  BuildQRollingAverageOrder();
}

void TMainController::SetFuelEconomy(TMenuItem) { Call(Hooks.ShowSetupPitStops); }

void TMainController::mnuHideAllCarsClick(TMenuItem) {
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  for (TCompetitorInfo& Car : LiveCompetitors) Car.Status = Car.Status == "Active" ? "(Active)" : "(Pit)";
}

// The cars' and the time lines' last times are cleared under one lock, so the feed never sees only
// half of them reset. The pump is started after its release.
void TMainController::mnuUnstickCarsClick(TMenuItem) {
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    for (TCompetitorInfo& Car : LiveCompetitors) Car.Live.LastLineElapsed = 0;
    for (TTimeLine& Line : TrackData.TimeLines) Line.LastCrossingElapsed = 0;
  }
  Call(Hooks.StartFeedPump);
}
