#pragma once
// The track map family's module: the primary track map, the extra maps,
// the best-time maps, the legend, the linear map and the track editor page.

#include <string>

#include "windows/frame/host/core/WindowModule.h"

class QWidget;
class TWindowRegistry;
class TfrmCarTracker;

TWindowModule MapsModule();

// The map window a registry entry holds ("PrimaryTrackMap", "BestSplits"), null when none.
TfrmCarTracker* MapWindowOf(TWindowRegistry& Registry, const std::string& Class);

// The legend window, null when none.
QWidget* MapLegendOf(TWindowRegistry& Registry);
