#pragma once
// The split analysis in the program: the window "F1" made at start-up,
// hidden, under its class; "Best Splits" toggles it, the split refresh group
// refreshes it while it is visible and a change of the results grid's check
// marks refills it while it is visible.

#include "windows/frame/host/core/WindowModule.h"

TWindowModule SplitsModule();
