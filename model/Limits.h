#pragma once
// The largest session the live feed builds: a track, a field and a race
// beyond these are not real ones. A value read from outside (a snapshot, a
// stored session, a setting) that exceeds them is refused, so that no list
// of the model is sized from a damaged number.

#include <cstdint>

#include "model/Classes.h"  // kMaxClassNumber: the largest class number

// Sections of a track definition.
constexpr int32_t kMaxTrackSections = 250;
// Timing lines of a track: each section has its two, pit lane and speed
// traps included.
constexpr int32_t kMaxTrackTimeLines = 2 * kMaxTrackSections;
// Laps of one session (a lap list holds laps 0 to kMaxSessionLaps).
constexpr int32_t kMaxSessionLaps = 10000;
// Cars of one session.
constexpr int32_t kMaxSessionCars = 900;
// Decimals of a shown time: a microsecond (the live feed gives 3).
constexpr int32_t kMaxTimeDecimals = 6;
// The time factor k of a session (times count 1/(1000 k) s): a nanosecond
// clock at most (the live feed gives 1).
constexpr int32_t kMaxTimeFactor = 1000000;
