/*
 * Loads the program's settings into the menu and the model, and passes each clicked menu item on
 * to its command. Loading goes from the file to the settings and the checks, and from there to the
 * model, so the order of its steps matters. Class items are kept apart throughout: their checks
 * are neither loaded nor saved with the options, and a click on one goes straight to the shared
 * option handler.
 */
#include "app/settings/MainController.h"

#include <chrono>
#include <mutex>

#include "app/settings/MainMenus.h"
#include "common/DataFolder.h"
#include "common/TimeUnits.h"
#include "generated/MenuNames.h"
#include "model/ColorSettings.h"
#include "model/FeedBuffer.h"
#include "model/LiveSessionRecord.h"
#include "platform/ini/IniFile.h"
#include "store/SessionDatabase.h"

namespace {
// "data" becomes "data/" and "data/" stays. An empty folder stays empty, so that a name appended
// to it does not turn into a path from the root.
std::string WithSeparator(std::string Folder) {
  if (!Folder.empty() && Folder.back() != '/') Folder += '/';
  return Folder;
}
}  // namespace

TMainController::TMainController(IMenuItems& Menu, IUserPrompts& Prompts) : FMenu(Menu), FPrompts(Prompts) {
  // The steady clock has an arbitrary zero and ignores changes of the system time, so only
  // differences between two readings mean anything.
  Clock = [] { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); };
}

// NoMenuItem matches no name, which lets a command tell a click on its own item from a call
// without a sender.
bool TMainController::Is(TMenuItem Item, const char* Name) const {
  return Item != NoMenuItem && FMenu.Name(Item) == Name;
}

std::string TMainController::SenderName(TMenuItem Sender) const {
  return Sender == NoMenuItem ? std::string() : FMenu.Name(Sender);
}

void TMainController::SetCaption(const std::string& Caption) {
  // Kept even when no hook is set, so Caption() answers without a window.
  FCaption = Caption;
  if (Hooks.SetCaption) Hooks.SetCaption(Caption);
}

void TMainController::LoadProgramSettings(const TLayoutLimits& Limits) {
  const IniFile Ini(MainSettingsFileForReading(SettingsBase, ExecutableBase));
  // The folders' defaults are the folders in use, else the data folder's own.
  if (Settings.LogFolder.empty()) Settings.LogFolder = WithSeparator(DataFolder) + "Logfiles/";
  if (Settings.DatabasesFolder.empty())
    Settings.DatabasesFolder = ::DatabasesFolder.empty() ? WithSeparator(DataFolder) + "databases/" : ::DatabasesFolder;
  int32_t TimeFactor;
  {
    // The corrected factor is stored in the live session and copied out, so the file can be read
    // after the lock is released.
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    LiveSession.TimeFactor = TimeFactorOrOne(LiveSession.TimeFactor);
    TimeFactor = LiveSession.TimeFactor;
  }
  ReadMainSettings(Ini, Settings, Limits, TimeFactor);
  // With no layout template in use the main file is the layout file too.
  ReadLayoutRows(Ini, Settings);

  // A key found in both sections ends up with the value from "frmMain", which is read last.
  LoadMenuChecks(Ini, "Menu");
  LoadMenuChecks(Ini, "frmMain");
  // These settings follow their menu checks, so they are copied after both sections are read and
  // before ApplySettingsToModel passes them on.
  Settings.ShowMinutes = Checked(mnu::ShowMinutes);
  Settings.TowFilter = Checked(mnu::TowFilter);
  Settings.HideInactive = Checked(mnu::HideInactive);
  Settings.Metric = Checked(mnu::Metric);

  ApplySettingsToModel(Settings);
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    HeatMap = FixedHeatMap();
  }
  ::SetCaption(FMenu, mnu::SetTeamCar, TeamCarCaption(Settings.TeamCars));
  ::SetCaption(FMenu, mnu::RelayServer, RelayServerCaption(Settings.RelayPort));
  ::SetCaption(FMenu, mnu::PlaybackSpeed, PlaybackSpeedCaption(Settings.PlaybackSpeed));
}

void TMainController::LoadMenuChecks(const IniFile& Ini, const std::string& Section) {
  if (!Ini.SectionExists(Section)) return;
  for (TMenuItem Item : FMenu.NamedItems()) {
    // The class items' checks live in "ClassMenus.ini" only.
    if (!FMenu.Checkable(Item) || IsClassItem(Item)) continue;
    const std::string Name = FMenu.Name(Item);
    if (Ini.ValueExists(Section, Name)) FMenu.SetChecked(Item, Ini.ReadBool(Section, Name, FMenu.Checked(Item)));
  }
}

// Items that cannot be checked are written as well; LoadMenuChecks passes over their keys.
void TMainController::SaveMenuChecks(IniFile& Ini, const std::string& Section) const {
  for (TMenuItem Item : FMenu.NamedItems())
    if (!IsClassItem(Item)) Ini.WriteBool(Section, FMenu.Name(Item), FMenu.Checked(Item));
}

void TMainController::HandleMenuItem(TMenuItem Item) {
  if (Item == NoMenuItem) return;
  // A class item runs the option handler whatever its generated name is.
  if (IsClassesMenu(FMenu.Parent(Item)) && !IsFixedClassItem(Item)) {
    toggleMenuItem(Item);
    return;
  }
  // A name in none of the menu tables yields None, so clicking such an item does nothing.
  switch (MenuHandlerOf(FMenu.Name(Item))) {
    case TMenuHandler::None:
      break;
    case TMenuHandler::Toggle:
      toggleMenuItem(Item);
      break;
    case TMenuHandler::SetTeamCar:
      setTeamCar(Item);
      break;
    case TMenuHandler::OverRideAverageLaptime:
      mnuOverRideAverageLaptimeClick(Item);
      break;
    case TMenuHandler::SetFuelEconomy:
      SetFuelEconomy(Item);
      break;
    case TMenuHandler::CalculateQRollingLapAverage:
      mnuCalculateQRollingLapAverageClick(Item);
      break;
    case TMenuHandler::HideAllCars:
      mnuHideAllCarsClick(Item);
      break;
    case TMenuHandler::UnstickCars:
      mnuUnstickCarsClick(Item);
      break;
    case TMenuHandler::SetLapFactor:
      SetLapFactor(Item);
      break;
    case TMenuHandler::SelectAllClasses:
      SelectAllClasses(Item);
      break;
    case TMenuHandler::SelectMyClass:
      SelectMyClass(Item);
      break;
    case TMenuHandler::SaveSettings:
      // An exception from a failed save passes through to the caller of HandleMenuItem.
      saveProgramSettings();
      break;
  }
}
