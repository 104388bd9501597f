#pragma once
// The results grid's module: the main window's results grid with its popup
// menu's car and column commands, its part of the display tick and its
// column layout for the main window's saves.

#include "windows/frame/host/core/WindowModule.h"

TWindowModule ResultsModule();
