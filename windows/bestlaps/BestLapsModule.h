#pragma once
// The best lap analysis in the program: the window "F4" made at start-up,
// hidden, under its class; "Best Laps" toggles it, the best-lap refresh
// group rebuilds it while it is visible and a change of the results grid's
// check marks refills it while it is visible.

#include "windows/frame/host/core/WindowModule.h"

TWindowModule BestLapsModule();
