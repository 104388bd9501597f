#pragma once
// What the mouse does on a graph window's chart, headless: the bottom-axis
// limit prompts, highlighting a car's series, Shift+wheel zoom of the value
// axis and thinning of point texts on the bottom axis.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/chart/ChartModel.h"

class TGraphCore;
class IUserPrompts;

// A click on the bottom axis: the axis made automatic, then the minimum and
// maximum prompts ("vs Lap": lap numbers, else times); "Lock Scale" follows
// the answers. Stops quietly at an unreadable answer or a refused limit.
void BottomAxisPrompts(TGraphCore& Core, IUserPrompts* Prompts);

// Highlights series Index (a click on its line or legend row): without
// Shift every series is first reset to its car's width and size; with Shift
// a highlighted series goes back to normal. Gives the hint text ("" none).
// PointText is the clicked point's "(x,y)" part, "" for a legend click.
std::string HighlightSeries(TGraphCore& Core, size_t Index, bool Shift, const std::string& PointText);

// The legend row under a pointer: (Y - Top) div (Height div Rows).
int32_t LegendRowAt(int32_t Y, int32_t Top, int32_t Height, int32_t Rows);

// Shift+wheel over the value axis: P the pointer's pixels from the axis's
// start (its top), L the axis length; forward narrows the range by a tenth,
// shared so that the value under the pointer stays.
void WheelZoom(TChartAxis& Axis, double P, double L, int32_t Delta);

// Point texts along the bottom axis as (centre pixel, text width): a text
// whose span shares a pixel column with one kept before it is emptied.
// Gives which texts are kept.
std::vector<bool> ThinAxisLabels(const std::vector<std::pair<int32_t, int32_t>>& Labels);
