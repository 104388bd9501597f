#pragma once
// The live session record and the session's counters.

#include <array>
#include <cstdint>

#include "model/SessionRecords.h"

extern TSessionInfo LiveSession;

extern int32_t ProjectionLapTime;  // lap time of the leader's finish projection

// Two blocks of session counters, zeroed when the competitor list is cleared.
extern std::array<uint8_t, 32> SessionCountersA;
extern std::array<uint8_t, 32> SessionCountersB;
