#include "app/core/DisplayCycle.h"

namespace {
// Clears the busy flag on every way out of the steps, but only when this
// update set it.
struct TBusyScope {
  explicit TBusyScope(TDisplayCycle& C) : Cycle(C) { Cycle.SetDisplayBusy(true); }
  ~TBusyScope() { Cycle.SetDisplayBusy(false); }
  TDisplayCycle& Cycle;
};
}  // namespace

bool TDisplayCycle::Guard(const char* Name, const std::function<void()>& Step) {
  if (!Step) return true;
  try {
    if (Steps.StepScope)
      Steps.StepScope(Name, Step);
    else
      Step();
    return true;
  } catch (...) {
    if (Steps.SetCaption) Steps.SetCaption(std::string("Error in ") + Name);
    try {
      if (Steps.DebugLog) Steps.DebugLog(std::string("*** Error in ") + Name);
    } catch (...) {
    }
    return false;
  }
}

bool TDisplayCycle::UpdateDisplays() {
  if (Steps.Visible && !Steps.Visible()) return false;
  std::lock_guard<std::recursive_mutex> Lock(FLock);
  // A nested update (or one during a clear) does nothing and leaves the
  // flag to its owner.
  if (FBusy) return false;
  // This update does what the turns left would have done.
  FParts.clear();
  if (Steps.ComposeCaption && Steps.SetCaption) Steps.SetCaption(Steps.ComposeCaption());
  TBusyScope Busy(*this);
  ++FUpdates;
  Guard("UpdateSessionInfo", Steps.UpdateSessionInfo);
  if (Steps.FastReplay && Steps.FastReplay()) return true;
  Guard("UpdateScoreboard", Steps.UpdateScoreboard);
  Guard("RefreshLiveSections", Steps.RefreshLiveSections);
  // A copy: a step may add or remove steps.
  const std::vector<TDisplayStep> WindowSteps = Steps.WindowSteps;
  for (const TDisplayStep& S : WindowSteps) Guard(S.Name.c_str(), S.Run);
  if (Steps.PendingTimeCards && Steps.PendingTimeCards()) Guard("DisplayTimeCard", Steps.DisplayTimeCard);
  // The refresh groups name their own groups to the scope.
  if (Steps.RefreshGroups) Steps.RefreshGroups();
  if (Steps.ClassMenus) {
    if (Steps.StepScope)
      Steps.StepScope("ClassMenus", Steps.ClassMenus);
    else
      Steps.ClassMenus();
  }
  return true;
}

bool TDisplayCycle::UpdateDisplaysInTurns(std::function<void()> Ended) {
  if (!Steps.Turn) {
    const bool Did = UpdateDisplays();
    if (Did && Ended) Ended();
    return Did;
  }
  if (FInTurns) return false;
  if (Steps.Visible && !Steps.Visible()) return false;
  std::lock_guard<std::recursive_mutex> Lock(FLock);
  if (FBusy) return false;
  if (Steps.ComposeCaption && Steps.SetCaption) Steps.SetCaption(Steps.ComposeCaption());
  {
    TBusyScope Busy(*this);
    ++FUpdates;
    Guard("UpdateSessionInfo", Steps.UpdateSessionInfo);
  }
  FInTurns = true;
  FEnded = std::move(Ended);
  FParts.clear();
  if (!(Steps.FastReplay && Steps.FastReplay())) {
    FParts.push_back({{"UpdateScoreboard", Steps.UpdateScoreboard}});
    FParts.push_back({{"RefreshLiveSections", Steps.RefreshLiveSections}});
    for (const TDisplayStep& S : Steps.WindowSteps) FParts.push_back({S});
    FParts.push_back({{"DisplayTimeCard", [this] {
                         if (Steps.PendingTimeCards && Steps.PendingTimeCards() && Steps.DisplayTimeCard)
                           Steps.DisplayTimeCard();
                       }}});
    FParts.push_back({{"RefreshGroups", Steps.RefreshGroups}, false, true});
    FParts.push_back({{"ClassMenus", Steps.ClassMenus}, false});
  }
  ++FChain;
  Steps.Turn([this, Chain = FChain] { NextTurn(Chain); });
  return true;
}

void TDisplayCycle::EndTurns() {
  FParts.clear();
  FInTurns = false;
  std::function<void()> Ended = std::move(FEnded);
  FEnded = nullptr;
  if (Ended) Ended();
}

void TDisplayCycle::StopTurns() {
  ++FChain;
  FParts.clear();
  FInTurns = false;
  FEnded = nullptr;
}

void TDisplayCycle::RunPart(const TDisplayStep& Part, bool Guarded) {
  if (!Part.Run) return;
  if (Guarded) {
    Guard(Part.Name.c_str(), Part.Run);
    return;
  }
  try {
    if (Steps.StepScope)
      Steps.StepScope(Part.Name.c_str(), Part.Run);
    else
      Part.Run();
  } catch (...) {
    // As in the update at once: the step's failure ends only that step.
  }
}

void TDisplayCycle::NextTurn(uint64_t Chain) {
  // A turn of an update stopped since it was posted.
  if (!FInTurns || Chain != FChain) return;
  // Skip the steps without work to the next one with some.
  while (!FParts.empty() && !FParts.front().Step.Run) FParts.pop_front();
  if (FParts.empty() || (Steps.Visible && !Steps.Visible())) {
    EndTurns();
    return;
  }
  {
    std::lock_guard<std::recursive_mutex> Lock(FLock);
    // A clear under way: this update ends; the next one shows what it left.
    if (FBusy) {
      FParts.clear();
    } else {
      TPart Part = std::move(FParts.front());
      FParts.pop_front();
      TBusyScope Busy(*this);
      if (Steps.BeforePart) Steps.BeforePart();
      if (Part.Groups && Steps.RefreshGroupParts) {
        // The groups due now, each member at a turn of its own; the first
        // runs in this turn.
        std::vector<TDisplayStep> Members = Steps.RefreshGroupParts();
        for (auto It = Members.rbegin(); It != Members.rend(); ++It) FParts.push_front({std::move(*It), false});
        if (!FParts.empty() && FParts.front().Step.Run) {
          Part = std::move(FParts.front());
          FParts.pop_front();
          RunPart(Part.Step, Part.Guarded);
        }
      } else {
        RunPart(Part.Step, Part.Guarded);
      }
    }
  }
  if (FParts.empty()) {
    EndTurns();
    return;
  }
  Steps.Turn([this, Chain] { NextTurn(Chain); });
}
