#pragma once
// The best lap window's two commands on the live model, without widgets:
// "Invalidate Fast Lap" strikes a car's best lap out ("TOWLAP" under the
// tow filter, else "INVALIDATED") and finds its best lap again; "Reset
// Invalidated Laps" gives the struck laps back their plain status ("P" for
// a lap with a pass through the pit section, else "T") and finds the best
// lap again. Both recompute the best non-tow laps and rebuild the orders.
// The window asks first; these run afterwards under FeedBufferLock, which
// the caller holds.
//
//   int32_t Car, Lap;
//   { lock; Car = FindCompetitor(Number); Lap = OfferedLap(LiveCompetitors[Car], TowFilter); }
//   if (Prompts.Ask(InvalidateQuestion(Lap, Number)) == Yes) {
//     TInvalidateResult R;
//     { lock; R = InvalidateFastLap(Car, Lap, TowFilter); }
//     rebuild; if (!R.Message.empty()) show R.Message;
//   }

#include <cstdint>
#include <string>

struct TCompetitorInfo;

// The lap offered for invalidation: the best non-tow lap under the tow
// filter, else the best lap; -1 when it lies outside the car's laps.
int32_t OfferedLap(const TCompetitorInfo& Car, bool TowFilter);

// "Invalidate Lap #" + lap + " for Car #" + number + "?"
std::string InvalidateQuestion(int32_t Lap, const std::string& Number);

struct TInvalidateResult {
  bool Done = false;       // the car and the lap were there
  int32_t OldFastLap = 0;  // the lap struck out
  int32_t NewFastLap = 0;  // the car's best lap afterwards
  std::string Message;     // shown after the rebuild ("" none: the tow filter)
};
// Car: an index into LiveCompetitors; Number as the window read it.
TInvalidateResult InvalidateFastLap(int32_t Car, int32_t Lap, bool TowFilter, const std::string& Number);

// Car: an index into LiveCompetitors. False when there is no such car.
bool ResetInvalidatedLaps(int32_t Car, bool TowFilter);
