#pragma once
// The main window's option and command items: where they sit (the menu bar,
// the results grid's popup "ppmSessionResults", the live sections grid's
// popup "ppmLiveSections"), their names, captions, shortcuts, hints,
// default checks and radio groups, and which handler a click runs. The
// window lays these rows out together with its other items
// (BuildMenuBar / BuildPopupMenu); the headless TMenuModel is built from the
// same rows.

#include "platform/ui/core/MenuItems.h"

#include <string_view>
#include <vector>

enum class TMenuHandler {
  None,  // the item only changes its check (or opens its sub-menu)
  Toggle,
  SetTeamCar,
  OverRideAverageLaptime,
  SetFuelEconomy,
  CalculateQRollingLapAverage,
  HideAllCars,
  UnstickCars,
  SetLapFactor,
  SelectAllClasses,
  SelectMyClass,
  SaveSettings,
};

struct TMainMenuItem {
  TMenuRow Row;
  TMenuHandler Handler = TMenuHandler::None;
};

// Root names of the three trees.
inline constexpr const char* kMainMenuRoot = "MainMenu";
inline constexpr const char* kResultsPopupRoot = "ppmSessionResults";
inline constexpr const char* kLiveSectionsPopupRoot = "ppmLiveSections";

const std::vector<TMainMenuItem>& MainMenuBarItems();
const std::vector<TMainMenuItem>& ResultsPopupItems();
const std::vector<TMainMenuItem>& LiveSectionsPopupItems();

// The rows of a table, for the menu builders.
std::vector<TMenuRow> MenuRows(const std::vector<TMainMenuItem>& Items);

// The handler of a table item by name; None for a name of no table.
TMenuHandler MenuHandlerOf(std::string_view Name);

// The two "Classes" sub-menus, each with its fixed "My Class" and "All".
struct TClassesMenu {
  const char* Popup;
  const char* Classes;
  const char* MyClass;
  const char* All;
};
const std::vector<TClassesMenu>& ClassesMenus();

// Builds the headless model of all three trees.
void AddMainMenus(TMenuModel& Model);
