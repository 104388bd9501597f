#pragma once
// Championship points of the results grid.

#include <cstdint>
#include <vector>

extern int32_t MaxLapsLed;                     // the largest LapsLed of any car
extern std::vector<int32_t> PointsByPosition;  // points per finishing position (index = position)
extern int32_t LapLedBonus;                    // points for a car that led a lap
extern int32_t MostLedBonus;                   // points for the car with MaxLapsLed
