#pragma once
// A family of windows as the host sees it: one descriptor a family, declared
// in the family's own folder. The host (the main window) collects every
// family's descriptor at start-up (the build lists them: no host source
// names a family), calls each one's Create with its host interface, and
// loops over the descriptors wherever every window takes part: the display
// tick, the session clear, "Load Settings", the start-up's end, the
// shut-down and the availability of the menu items. A menu item that toggles a window is enabled only while a
// registered module claims it.
//
//   TWindowModule M;
//   M.Name = "pitwall";
//   M.Classes = {"TfrmRunningOrder"};
//   M.ToggleItems = {"mnuRunningOrder"};
//   M.Refresh = {TModuleRefresh::Crossings};
//   M.Create = [](IWindowHost& Host) { ... Host.Registry().SetWindow(...); };
//
// The descriptor is plain data and callbacks; the host interface it is
// handed is windows/frame/host/WindowHost.h.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class IniFile;
class IWindowHost;

// The refresh groups a family's windows join: the feed's new laps, best
// laps, split times and line crossings, the display timer's tick, and a
// change of the team car.
enum class TModuleRefresh { Laps, BestLaps, Splits, Crossings, DisplayTick, TeamCar };

struct TWindowModule {
  // The family, as its folder is named ("pitwall").
  std::string Name;
  // The window classes its windows register under (TWindowRegistry).
  std::vector<std::string> Classes;
  // The menu items that show, toggle or make its windows; each is disabled
  // while no registered module claims it.
  std::vector<std::string> ToggleItems;
  // The refresh groups its windows join.
  std::vector<TModuleRefresh> Refresh;
  // Makes and wires the family's windows at start-up (main thread).
  std::function<void(IWindowHost& Host)> Create;
  // The session clear: before the model is cleared and after it
  // (ReloadTrackFile: the track file is read again).
  std::function<void()> ClearBefore;
  std::function<void(bool ReloadTrackFile)> ClearAfter;
  // "Load Settings": the family's windows read their sections of the file.
  std::function<void(const IniFile& Ini, const std::string& FileName)> ReloadSettings;
  // The start-up's end (main thread), after every module's Create: the data
  // folder, the settings file and the program's version are known and the
  // shell's own menu items exist. A window that needs them (the updater) is
  // made here, in the module order.
  std::function<void(IWindowHost& Host)> Started;
  // The shut-down's start, once the timers stopped and before the input
  // threads end: a family ends what would keep the shut-down waiting (a
  // running transfer), in the module order.
  std::function<void()> ShutDown;
};

// The registered modules, in the order the build lists them.
class TWindowModules {
 public:
  void Add(TWindowModule Module);
  const std::vector<TWindowModule>& All() const { return FModules; }
  std::vector<TWindowModule>& All() { return FModules; }
  const TWindowModule* Find(const std::string& Name) const;
  // The module whose windows register under the class (null: none).
  const TWindowModule* OwnerOfClass(const std::string& Class) const;
  // The module that claims the menu item (null: none).
  const TWindowModule* OwnerOfItem(const std::string& Item) const;
  // Whether some module joins the group.
  bool Joins(TModuleRefresh Group) const;

 private:
  std::vector<TWindowModule> FModules;
};

// Every module the build lists, in its order (the function is generated
// into the program from the families' declarations).
void RegisterWindowModules(TWindowModules& Modules);

// The modules a program adds after the build's list (a test program's own
// family), each made by its function when the main window makes the
// modules. Filled before the main window is made.
std::vector<std::function<TWindowModule()>>& ProgramWindowModules();
