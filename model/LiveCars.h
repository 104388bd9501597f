#pragma once
// The live competitor list and the user's team car.

#include <cstdint>
#include <string>

#include "model/RecordsFwd.h"

extern ArrayOfCompetitors LiveCompetitors;  // a car's index in it is its identity
extern TCompetitorInfo TeamCarInfo;         // copy of the team car, refreshed by the status timer
extern int32_t TeamCarIndex;                // index of the team car in LiveCompetitors; -1 when none
extern std::string TeamCarNumbers;          // the user's team car numbers; the first is the team car
