#pragma once
// The pit-wall family's module: the running order, the pit lane monitor,
// the pit stop analysis, the fuel economy page with the post-pit car window
// and the pit windows window.

#include "windows/frame/host/core/WindowModule.h"

TWindowModule PitwallModule();
