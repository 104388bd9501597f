/*
 * Holds the connected log pointers without owning them; connecting returns the former set.
 */
#include "model/SessionLogs.h"

namespace {

TSessionLogs Connected;

}  // namespace

TSessionLogs ConnectSessionLogs(const TSessionLogs& Logs) {
  const TSessionLogs before = Connected;
  Connected = Logs;
  return before;
}

const TSessionLogs& SessionLogs() { return Connected; }
