#pragma once
// The quick print's module: the dialog made at start-up under its class
// (File > "Quick Print" shows it), its grids found through the window
// registry, its maps through the track map service.

#include "windows/frame/host/core/WindowModule.h"

TWindowModule QuickPrintModule();
