#pragma once
// Colour and font settings, and the delta colour scale. Colours are
// 0x00BBGGRR. Built-in values; the shell replaces them from the main
// settings file and layout templates may replace them again.

#include <cstdint>

#include "model/HeatMapRecords.h"

extern uint32_t Shaded;
extern uint32_t Title;
extern uint32_t LappedCar;
extern uint32_t DeltaR1;
extern uint32_t DeltaR2;
extern uint32_t DeltaR3;
extern uint32_t DeltaR;
extern uint32_t DeltaG;
extern uint32_t SessionBest;
extern uint32_t PersonalBest;
extern uint32_t MapCarColor;
extern uint32_t Warn;
extern uint32_t Alert;
extern uint32_t AlternateTireColor;
extern uint32_t PassAroundColor;
extern uint32_t DefaultCarColor;  // colour of a car without its own colour entry
extern int32_t GrowFont;
extern uint8_t BoldFont;

extern ArrayOfHeatMap HeatMap;  // the 14-row delta colour scale
