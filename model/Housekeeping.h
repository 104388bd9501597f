#pragma once
// Small services on the session model: cars that stopped reporting, the
// section a car is in, lap and integer sorts, the distinct colours of chart
// series and a driver's licence text.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/RecordsFwd.h"
#include "model/LapRecords.h"

// Distinct colours of chart series, 99 after start-up (BuildColorList).
extern std::vector<uint32_t> ColorList;

// With `HideInactive` on, marks "Active" cars that stopped reporting as
// "(Active)" and closes their running stint at their elapsed time.
void UpdateActiveStints();

// Resolves the car's current section (and last line) from the last timing
// line it crossed.
void ResolveCurrentSection(TCompetitorInfo& c);

// Sorts a lap list by lap time, fastest first; a lap without a time (0)
// sorts as 3,599,999 and keeps its stored time of 0.
void SortLapsByTime(TLapTimesArray& laps);
void QuickSortLapsByTime(TLapTimesArray& laps, int32_t lo, int32_t hi);

// Sorts entries 0 to high of values ascending; nothing when high < 1.
void SortIntegers(std::vector<int32_t>& values, int32_t high);
void QuickSortIntegers(std::vector<int32_t>& values, int32_t lo, int32_t hi);

// Fills `ColorList` with n distinct colours (golden-ratio hues, lightness by
// blocks of 13). A hue or lightness argument other than 0 is used for every
// entry instead.
void BuildColorList(int32_t n, double hue, double lightness, double saturation);

// The program's car colours: 99 entries at full saturation, the list every
// window reads for a car without a colour of its own.
void BuildCarColorList();

// The grade of the driver called name in the car's driver list; empty when
// the driver is unknown. The car is not changed.
std::string DriverLicenseText(std::string_view name, const TCompetitorInfo& c);
