#pragma once
// On-track passes, derived from the line-crossing log: between two consecutive
// timing lines a car crossed, every other car that crossed both lines strictly
// inside the same time window entered the stretch after it and left before
// it, so it passed the car.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/RecordsFwd.h"
#include "model/SessionLogs.h"  // TPassCrossing

// Counts the passes made on car C over one stretch, from its crossing of
// fromLine at fromElapsed to its crossing of toLine at toElapsed: each passing
// car's lap (and its entries of the sections ending at toLine) gets Passes + 1,
// C's current lap (and its entries) PassedCount + 1. Reads the crossing
// log (model/SessionLogs.h); does nothing without one.
void UpdatePasses(TCompetitorInfo& C, int64_t fromElapsed, const std::string& fromLine, int64_t toElapsed,
                  const std::string& toLine);

// The same count over crossings already read from the log (any order).
// passedLap is the lap of C that is credited with being passed.
void UpdatePassesFrom(const std::vector<TPassCrossing>& log, TCompetitorInfo& C, int32_t passedLap, int64_t fromElapsed,
                      const std::string& fromLine, int64_t toElapsed, const std::string& toLine);

// The same count for many stretches over one log, indexed once.
class TPassCounter {
 public:
  explicit TPassCounter(const std::vector<TPassCrossing>& log);
  ~TPassCounter();
  void Count(TCompetitorInfo& C, int32_t passedLap, int64_t fromElapsed, const std::string& fromLine, int64_t toElapsed,
             const std::string& toLine) const;

 private:
  struct Index;
  std::unique_ptr<Index> index_;
};

// Sets the pass counters of every lap and section time of every live car
// to 0.
void ZeroPassCounts();

// The recalculation of every pass of the session: zeroes the counters of every
// live car, then counts every stretch between consecutive crossings (in time
// order) of every lap, skipping a stretch when the previous lap's flag is "K"
// or the flag of its second crossing is "U", "C" or "R". The log is given, or
// read once from the crossing log.
void RecalculatePasses(const std::vector<TPassCrossing>& log);
void RecalculatePasses();

// The rows of the crossing log (empty without one).
std::vector<TPassCrossing> ReadPassCrossings();
