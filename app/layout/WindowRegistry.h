#pragma once
// The registry of the program's analysis windows and the walks over it: the
// layout template's load and save, "Undock All" and "Close All Popups".
//
// Every window kind has a row: its class, its template section, the
// "PopUps" item that toggles it and what a template load does with it.
// Single-copy windows register under their class when they are created
// (and register null when they go); the multi-copy kinds (scoreboards,
// clock windows, extra maps, graph windows, time cards) have a factory and
// a list whose slot is the window's tag. The walks only talk to
// ILayoutWindow, so tests register fakes that record the calls.
//
//   TWindowRegistry R;
//   R.SetWindow("TF1", &SplitAnalysis);
//   R.SetFactory(TWindowList::Scoreboards, [](int32_t) { return NewScoreboard(); });
//   LoadTemplateWindows(R, Ini, FileName, Actions);
//
// Section names: "TimingWindow_"i for scoreboard i, "Clock_"i for clock i,
// the window's own name for extra maps and graph windows, the row's section
// for single-copy windows (a best-time map's section is its class:
// "BestLap", "BestSplits", "BestRollingLap"). A window is released (timers
// stopped, freed from the event loop) when a load or "Close All Popups"
// empties its list.

#include <string>
#include <vector>

#include "windows/frame/host/core/WindowRegistry.h"

// The single-copy kinds, in the order of a template load.
const std::vector<TWindowKind>& SingleWindowKinds();
const TWindowKind* FindWindowKind(const std::string& Class);
// The class the toggle item shows ("" when no window answers to it).
std::string ToggledClass(const std::string& Item);

// The main window's side of the walks; an empty callback is skipped.
struct TLayoutActions {
  // The shared toggle of the "PopUps" items (its window's show, hide or bring up).
  std::function<void(const std::string& Item)> Toggle;
  // A best-time map opened with an empty sender (created when missing).
  std::function<void(const std::string& Class)> ShowBestMap;
  // A docked window brought forward: its tab activated, its host shown.
  std::function<void(ILayoutWindow& Window)> BringUp;
  // The save's progress text appended to the main window's caption.
  std::function<void(const std::string& Text)> Caption;
  // The file the scoreboards' own sections are read from (the current template file).
  std::function<const IniFile&()> ScoreboardSettings;
  // A scoreboard about to be shown (see OpenTimingWindow).
  std::function<void(ILayoutWindow&)> PrepareScoreboard;
  // Before each scoreboard a load opens: the results grid's columns and
  // popup checks into the main settings file (as "Scoreboard" does).
  std::function<void()> SaveResultsColumns;
};

// "Scoreboard": reuses the first hidden scoreboard, else a new one; tag i,
// name "F7_"i, shown, and its section "TimingWindow_"i read from Settings.
// The slot, -1 when no scoreboard could be made.
// Prepare runs on the scoreboard after its tag and name are set and before
// it is shown (its font, row height and spacing, its columns).
int32_t OpenTimingWindow(TWindowRegistry& R, const IniFile& Settings,
                         const std::function<void(ILayoutWindow&)>& Prepare = {});

// The window steps of a template load: the four lists emptied, the
// single-copy windows shown or hidden as wanted, the lists rebuilt from 0,
// the maps, the running order, the graph windows and the linear map.
void LoadTemplateWindows(TWindowRegistry& R, const IniFile& Ini, const std::string& FileName,
                         const TLayoutActions& Actions);
// The window steps of a template save; "Application" "TimingWindows",
// "Maps", "Graphs" and "Clock" "Number" get the numbers written. The stint
// report and flag times write their sections into the file FileName by
// themselves: what they wrote there is taken into Ini, so writing Ini
// afterwards keeps it.
void SaveTemplateWindows(TWindowRegistry& R, IniFile& Ini, const std::string& FileName, const TLayoutActions& Actions);

// "Undock All": every docked window floated, the primary map left in place.
void UndockAllWindows(TWindowRegistry& R);
// "Close All Popups": scoreboards, clocks and time cards freed; the rest
// closed when floating or always, as each is named.
void CloseAllPopupWindows(TWindowRegistry& R);
