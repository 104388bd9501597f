#pragma once
// The main window's controller without the window: the program-wide
// settings and their file, the checkable options with their shared handler,
// the team car and class commands, and the settings save. The main window
// (and the tests) give it the menu items, the hooks that reach the displays
// and the prompts; the subsystems register their sections of the save.
//
//   TMainController Main(Menu, Prompts);
//   Main.SettingsBase = ...;                   // the own file is SettingsBase + ".ini"
//   Main.Hooks.UpdateDisplays = [&] { ... };   // and the other hooks
//   Main.LoadProgramSettings(Limits);          // the file into the settings and the model
//   Main.toggleMenuItem(NoMenuItem);           // applies every option
//   Menu.SetTriggerHandler([&](TMenuItem I) { Main.HandleMenuItem(I); });
//
// Every model write holds FeedBufferLock, and no prompt is shown while it is
// held. Everything runs on the main thread.

#include <functional>
#include <string>

#include "app/settings/MainSettings.h"
#include "platform/ui/core/MenuItems.h"
#include "windows/frame/host/core/SaveParticipants.h"
#include "app/settings/ShellHooks.h"

class IUserPrompts;

class TMainController {
 public:
  TMainController(IMenuItems& Menu, IUserPrompts& Prompts);

  IMenuItems& Menu() { return FMenu; }

  TMainSettings Settings;
  TShellHooks Hooks;
  TSaveParticipants Participants;

  // The own settings file is SettingsBase + ".ini"; ExecutableBase + ".ini"
  // is read when the own file does not exist yet.
  std::string SettingsBase;
  std::string ExecutableBase;
  // The car number the two car delta items measure against.
  std::string CompareCar;
  // The column of the results grid under the last mouse press; -1 none.
  int32_t PopupCol = -1;
  // Seconds on a steady clock, for the save's captions.
  std::function<double()> Clock;

  // ---- The main settings file ----------------------------------------
  // Reads the main settings file (the own file, else the executable's,
  // see MainSettingsFileForReading), sets the model's settings block, the fixed delta colour scale,
  // the captions that show settings, and the menu checks (section "Menu",
  // then "frmMain"). The window fills Settings' window-owned values first.
  void LoadProgramSettings(const TLayoutLimits& Limits);
  // Every named item's check from Section (a missing key keeps the check).
  void LoadMenuChecks(const IniFile& Ini, const std::string& Section);
  // Every named item's check into Section, as 1 or 0.
  void SaveMenuChecks(IniFile& Ini, const std::string& Section) const;

  // Writes the main settings file with the windows' sections, reporting
  // each step in the caption. Throws when the file cannot be written; the
  // file on disk then keeps its previous content.
  void saveProgramSettings();
  const std::string& Caption() const { return FCaption; }

  // ---- Menu clicks ----------------------------------------------------
  // Runs the handler of a clicked item (its check already flipped).
  void HandleMenuItem(TMenuItem Item);

  // The checkable options' shared handler; NoMenuItem = no sender.
  void toggleMenuItem(TMenuItem Sender);

  // ---- Session and car commands ----------------------------------------
  void setTeamCar(TMenuItem Sender);
  void FillClassesSubMenu(TMenuItem Popup);
  void ClearClassesSubMenu(TMenuItem Popup);
  void SelectAllClasses(TMenuItem Sender);
  void SelectMyClass(TMenuItem Sender);
  void mnuOverRideAverageLaptimeClick(TMenuItem Sender);
  void SetLapFactor(TMenuItem Sender);
  void mnuCalculateQRollingLapAverageClick(TMenuItem Sender);
  void SetFuelEconomy(TMenuItem Sender);
  void mnuHideAllCarsClick(TMenuItem Sender);
  void mnuUnstickCarsClick(TMenuItem Sender);

  // The name a class item of a "Classes" sub-menu gets.
  static std::string ClassItemName(const std::string& ClassName);

 private:
  bool Is(TMenuItem Item, const char* Name) const;
  std::string SenderName(TMenuItem Sender) const;
  bool Checked(const char* Name) const { return IsChecked(FMenu, Name); }
  // The "Classes" item of a popup (the last top-level item so captioned).
  TMenuItem ClassesItem(TMenuItem Popup) const;
  // The items of a "Classes" sub-menu other than its two fixed ones.
  std::vector<TMenuItem> ClassItems(TMenuItem Classes) const;
  bool IsFixedClassItem(TMenuItem Item) const;
  bool IsClassesMenu(TMenuItem Item) const;
  // An item that a class sub-menu made for a class.
  bool IsClassItem(TMenuItem Item) const;
  // ClassItemName, unless another item of the menus has that name: then
  // "_Class" is appended until none has, so a class item never stands for
  // (or is saved as) an option.
  std::string FreeClassItemName(const std::string& ClassName) const;
  void CheckClassItems(TMenuItem Classes, const std::function<bool(const std::string& Caption)>& Check);
  void WriteClassChecks();
  // Looks the team car up and copies it; an empty list clears the number.
  void ApplyTeamCar();
  void UpdateOverRideCaption(int32_t Value);
  void SetCaption(const std::string& Caption);
  void Call(const std::function<void()>& Hook) const {
    if (Hook) Hook();
  }

  IMenuItems& FMenu;
  IUserPrompts& FPrompts;
  std::string FCaption;
};
