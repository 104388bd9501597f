#pragma once
// The stint windows' module: the drive times report, made hidden at
// start-up under its class and toggled by "Drive Times"; it follows the
// laps refresh group and the results grid's check marks while it shows.

#include "windows/frame/host/core/WindowModule.h"

TWindowModule StintsModule();
