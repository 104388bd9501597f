#include "engine/input/InputShutdown.h"

#include "engine/input/InputThread.h"
#include "engine/input/MainCore.h"
#include "model/DebugLog.h"

std::string InputThreadNotEndedLine(int LimitMs) {
  return "*** Shut-down: the input thread did not end within " + std::to_string(LimitMs / 1000) + "." +
         std::to_string(LimitMs % 1000 / 100) + " s; closing without waiting for it.";
}

bool StopInputThreads(TfrmMain& Core, TInputThread* Thread, int LimitMs) {
  // No new drain starts on the processing thread once the timer is off.
  Core.tmrProcessInput.SetEnabled(false);
  Core.StopProcessInputThread();
  if (!Thread) return true;
  bool Ended = true;
  try {
    Ended = Thread->Stop(LimitMs);
  } catch (...) {
    // A hand-off that threw while it was served: the thread is told to end
    // all the same; what counts is whether it did.
    Ended = !Thread->Running();
  }
  if (!Ended) {
    try {
      DebugLog(InputThreadNotEndedLine(LimitMs));
    } catch (...) {
    }
  }
  return Ended;
}
