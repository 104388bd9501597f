#include "model/DebugLog.h"

#include <mutex>
#include <utility>

namespace {

std::mutex& DebugLogSinkLock() {
  static std::mutex lock;
  return lock;
}

TDebugLogSink& DebugLogSinkSlot() {
  static TDebugLogSink sink;
  return sink;
}

}  // namespace

TDebugLogSink SetDebugLogSink(TDebugLogSink Sink) {
  std::lock_guard<std::mutex> guard(DebugLogSinkLock());
  return std::exchange(DebugLogSinkSlot(), std::move(Sink));
}

void DebugLog(std::string_view Line) {
  try {
    std::lock_guard<std::mutex> guard(DebugLogSinkLock());
    if (DebugLogSinkSlot()) DebugLogSinkSlot()(Line);
  } catch (...) {
    // A log that cannot be written never interrupts the step that writes.
  }
}
