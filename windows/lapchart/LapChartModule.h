#pragma once
// The lap chart and the line chart in the program: both made at start-up,
// hidden, under their classes; the lap chart rebuilt by the laps refresh
// group in races while it is shown, the line chart by the crossing refresh
// group while the track has sections and timing lines and "Update LineChart"
// is checked; a session clear empties the crossing store.

#include "windows/frame/host/core/WindowModule.h"

TWindowModule LapChartModule();
