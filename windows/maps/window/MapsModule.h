#pragma once
// The track map family's module: the primary track map, the extra maps,
// the best-time maps, the legend, the linear map and the track editor page.

#include "windows/frame/host/core/WindowModule.h"

TWindowModule MapsModule();
