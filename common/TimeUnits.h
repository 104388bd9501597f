#pragma once
// The session's time units.
//
// Times count in milliseconds times the session's time factor k (1 unless a
// session says otherwise). Two rules every layer shares live here.

#include <cstdint>

// The "no time" value of a lap or best time: 3,599,999 units, one unit short
// of an hour at factor 1. A car that has not set the time carries it.
inline constexpr int64_t kNoTime = 3599999;

// The time factor to compute with: the stored factor when it is positive,
// 1 otherwise. An unset factor (0) and a negative one from a damaged record
// both count as 1, so no time is ever scaled to zero or flipped in sign.
constexpr int32_t TimeFactorOrOne(int32_t factor) { return factor > 0 ? factor : 1; }
