#pragma once
// One display update of the main window, as plain code: the display lock
// (recursive, taken only by the main thread), the busy flag that keeps a
// nested update (one started by message processing inside a step) from
// doing display work, the guarded steps with their error texts, and the
// replay gate that leaves only the caption and the status grid at replay
// speed 99. The main window fills the steps; an empty step is skipped.
//
//   TDisplayCycle Cycle;
//   Cycle.Steps.UpdateSessionInfo = [&] { ... };
//   Cycle.UpdateDisplays();   // from the display timer's tick, or an option change

#include <functional>
#include <mutex>
#include <string>
#include <vector>

// A guarded step of a window family (the pit windows' "RefreshPitStops"):
// a throw is reported under its name and the update goes on.
struct TDisplayStep {
  std::string Name;
  std::function<void()> Run;
};

struct TDisplaySteps {
  std::function<bool()> Visible;                // the main window is shown
  std::function<std::string()> ComposeCaption;  // the caption of this update
  std::function<void(const std::string&)> SetCaption;
  std::function<void(const std::string&)> DebugLog;
  // The guarded steps.
  std::function<void()> UpdateSessionInfo;
  std::function<void()> UpdateScoreboard;
  std::function<void()> RefreshLiveSections;
  // The window families' steps, in the order they were added.
  std::vector<TDisplayStep> WindowSteps;
  std::function<void()> DisplayTimeCard;  // run when PendingTimeCards says so
  std::function<bool()> PendingTimeCards;
  // Replay open at speed 99: the update ends after the status grid.
  std::function<bool()> FastReplay;
  // Not guarded: the refresh groups and the class sub-menus.
  std::function<void()> RefreshGroups;
  std::function<void()> ClassMenus;
  // Runs around each step (it calls the step it is given once) with the
  // step's name: a measuring tool's way to see what each step costs.
  std::function<void(const char* Name, const std::function<void()>& Step)> StepScope;
};

class TDisplayCycle {
 public:
  TDisplaySteps Steps;

  // The whole update; returns false when it did no display work (window
  // hidden, or busy: nested or data being cleared).
  bool UpdateDisplays();

  // The busy flag: set while the steps run, and by the clearing of session
  // data while it clears.
  bool DisplayBusy() const { return FBusy; }
  void SetDisplayBusy(bool Busy) { FBusy = Busy; }
  std::recursive_mutex& DisplayLock() { return FLock; }

  // Runs a step; a throw sets the caption to "Error in " + Name and writes
  // "*** Error in " + Name to the diagnostic log. True when it ran cleanly.
  bool Guard(const char* Name, const std::function<void()>& Step);

  int Updates() const { return FUpdates; }

 private:
  std::recursive_mutex FLock;
  bool FBusy = false;
  int FUpdates = 0;
};
