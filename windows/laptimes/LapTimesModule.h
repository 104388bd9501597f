#pragma once
// The lap times window's module: "F3 - Lap Times" made at start-up, hidden,
// under its class, toggled by "Lap Times" (F3); rebuilt by the laps refresh
// group while it is visible and "Manual Update" is off, and after every
// change of the results grid's check marks while it is visible.

#include "windows/frame/host/core/WindowModule.h"

TWindowModule LapTimesModule();
