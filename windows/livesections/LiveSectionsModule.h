#pragma once
// The live sections family's module: the "Live Sections" tab's live
// sections and fastest splits grids with their popups, their part of the
// display tick, of the options dialog and of the track definition's
// changes.

#include "windows/frame/host/core/WindowModule.h"

TWindowModule LiveSectionsModule();
