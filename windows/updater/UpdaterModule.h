#pragma once
// The updater's module: the updater window ("About"), made at the start-up's
// end as the last window of the start-up, with its check for a newer
// version at the first show and its stop at the shut-down.

#include "windows/frame/host/core/WindowModule.h"

TWindowModule UpdaterModule();
