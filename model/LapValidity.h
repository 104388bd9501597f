#pragma once
// Lap validity: every lap's smallest gaps to the car ahead (over the lap and on
// the straights), each car's best lap without a tow and its optimal lap from
// the section times that count, the session's best sections, and last the
// non-tow order.

#include <cstddef>
#include <cstdint>
#include <functional>

// Recomputes all of it for every car of the view (the live list, or the replay
// copy while a replay is positioned).
void CheckLapValidity();
// The same, with BetweenCars called after each car (a long work's turn of
// the event loop).
void CheckLapValidity(const std::function<void()>& BetweenCars);

// The user's minimum time of the section at Entry of MinimumSectionTimes
// (time units), then CheckLapValidity. Nothing for an entry outside the list.
void SetMinimumSectionTime(size_t Entry, int32_t Time);
