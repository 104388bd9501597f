#pragma once
// The scoreboards' module: the start-up board "F7", the boards "Scoreboard"
// opens in the registry's scoreboard list, and their display update step.

#include "windows/frame/host/core/WindowModule.h"

TWindowModule ScoreboardsModule();
