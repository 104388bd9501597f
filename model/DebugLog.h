#pragma once
// The diagnostic log.

#include <functional>
#include <string_view>

// Where DebugLog lines go. The shell installs a sink that appends the line
// to its log file and flushes; without one, lines are dropped.
using TDebugLogSink = std::function<void(std::string_view Line)>;

// Replaces the sink (an empty function drops lines). Returns the old one.
TDebugLogSink SetDebugLogSink(TDebugLogSink Sink);

// Appends one line to the diagnostic log. A failing sink is ignored: the
// step that writes goes on.
void DebugLog(std::string_view Line);
