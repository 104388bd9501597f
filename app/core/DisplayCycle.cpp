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
