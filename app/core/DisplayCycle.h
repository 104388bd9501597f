#pragma once
// One display update of the main window, as plain code: the display lock
// (recursive, taken only by the main thread), the busy flag that keeps a
// nested update (one started by message processing inside a step) from
// doing display work, the guarded steps with their error texts, and the
// replay gate that leaves only the caption and the status grid at replay
// speed 99. The main window fills the steps; an empty step is skipped.
// The display timer's update runs in turns: one step a turn of the event
// loop (each refresh group's member its own), so that the feed and the
// paints go on between the windows' refreshes.
//
//   TDisplayCycle Cycle;
//   Cycle.Steps.UpdateSessionInfo = [&] { ... };
//   Cycle.UpdateDisplays();   // an option change: every step at once
//   Cycle.Steps.Turn = [&](std::function<void()> Next) { QTimer::singleShot(0, &W, Next); };
//   Cycle.UpdateDisplaysInTurns([&] { Timer.start(); });   // the timer's tick

#include <cstdint>
#include <deque>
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
  // The update in turns. Turn hands a call to the event loop's next turn.
  // RefreshGroupParts gives the refresh groups due now, a part a member (at
  // the turn the groups come to; empty: RefreshGroups is one part).
  // BeforePart runs before each turn's step (the view of the model it reads).
  std::function<void(std::function<void()> Next)> Turn;
  std::function<std::vector<TDisplayStep>()> RefreshGroupParts;
  std::function<void()> BeforePart;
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

  // The same update, a step a turn: the caption and the session info now,
  // each further step at a turn of its own through Steps.Turn; Ended runs
  // after the last (also when the update stops early: the window hidden, a
  // clear under way). False, and Ended not run, when it did not start
  // (hidden, busy, or an update in turns still running). An update at once
  // meanwhile does every step, and the turns left end without work.
  bool UpdateDisplaysInTurns(std::function<void()> Ended);
  bool InTurns() const { return FInTurns; }
  // Drops the turns left without running Ended (the displays paused).
  void StopTurns();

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
  void NextTurn(uint64_t Chain);
  void EndTurns();
  // A step of the update in turns; a throw out of it ends only that step.
  void RunPart(const TDisplayStep& Part, bool Guarded);

  std::recursive_mutex FLock;
  bool FBusy = false;
  int FUpdates = 0;
  struct TPart {
    TDisplayStep Step;
    bool Guarded = true;
    bool Groups = false;  // stands for the refresh groups: expanded at its turn
  };
  std::deque<TPart> FParts;
  std::function<void()> FEnded;
  bool FInTurns = false;
  uint64_t FChain = 0;  // the update in turns the posted turns belong to
};
