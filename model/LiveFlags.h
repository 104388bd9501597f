#pragma once
// The flag periods of the live session.

#include "model/FlagRecords.h"

extern ArrayOfFlagInfo FlagPeriods;
