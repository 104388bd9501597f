#pragma once
// The graph windows' module: the "Graphs" list's factory (so "Add Graph" and
// layout templates make them), their part in the settings save, the lap and
// crossing refresh groups, the results grid's graph check marks and the
// session clear.

#include <functional>

#include "windows/frame/host/core/WindowModule.h"

class TWindowRegistry;
class TfrmGraphAnalysis;

TWindowModule GraphsModule();

// The graph window that commands of other windows reach ("Add To LapTime
// Chart", the setup dialog's "Max Laps"): the one activated last, else the
// window of slot 0; when none exists, AddGraph (when given) opens one.
TfrmGraphAnalysis* CommandGraphWindow(TWindowRegistry& Registry, const std::function<void()>& AddGraph);
