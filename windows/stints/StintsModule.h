#pragma once
// The stint windows' module: the drive times report, made hidden at
// start-up under its class and toggled by "Drive Times"; it follows the
// laps refresh group and the results grid's check marks while it shows.
// The stint report likewise under "Stint Report", and the driver
// performance report under "Driver Performance Report" (the laps refresh
// group while it shows; its setup port on its layout adapter).

#include "windows/frame/host/core/WindowModule.h"

TWindowModule StintsModule();
