#pragma once
// The stint report's corrections of a car's stints, over a copy of its
// stint list: the boxes of "Edit Stint" and "Insert Stint", the rules that
// keep the neighbours of an edited stint apart from it, and the merge of
// "Delete Stint". The window asks the boxes on a copy of the stint with no
// lock held, then, under FeedBufferLock, finds the stint again by its laps
// and driver, puts the copy in and applies the neighbour rules.
//
//   TStint Copy = Car.Stints[J];                       // read under the lock
//   EditStintBoxes(Copy, "Lap_IN", Ask, Session, Crossings);  // no lock
//   { lock; Car.Stints[Found] = Copy; ApplyStintNeighbours(Car.Stints, Found, ...); }
//
// Times are time units (ms times the time factor); times of day are date-times.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "model/DriverRecords.h"
#include "model/RecordsFwd.h"

// What the boxes read of the session.
struct TStintEditSession {
  int64_t SessionStart = 0;  // the session's start time of day (time units)
  double StartDateTime = 0;  // the session's start date and time
  double TimeFactor = 1;
  int64_t DayUnits() const;
  // StartDateTime + Elapsed as a date-time.
  double TimeOfDay(int64_t Elapsed) const;
};

// The elapsed times of a car's pit-out and pit-in crossings, by lap (0 for a
// lap without one).
struct TStintLapCrossings {
  std::vector<int64_t> PitOut, PitIn;
  int64_t PitOutOf(int32_t Lap) const;
  int64_t PitInOf(int32_t Lap) const;
};
// The crossings of the car's laps at the lines of the given indexes (-1: no
// such line).
TStintLapCrossings StintLapCrossingsOf(const TCompetitorInfo& Car, int32_t PitOutIndex, int32_t PitInIndex);

// An input box: the answer, or Default when cancelled.
using TStintAsk = std::function<std::string(const std::string& Caption, const std::string& Prompt,
                                            const std::string& Default)>;

// The first stint of the list with these laps and driver; -1 when none.
int32_t FindStint(const std::vector<TStint>& Stints, int32_t StartLap, int32_t EndLap, const std::string& Driver);

// The boxes of "Edit Stint" for one field of the report ("TOD_IN", "Lap_IN",
// "Elapsed_IN", "Driver", "TOD_OUT", "Lap_OUT", "Elapsed_OUT"; empty: all
// but the two elapsed groups), changing S. A cancelled box stores its
// proposal; a lap answer that is no whole number keeps the lap, a time
// answer that reads as no time keeps the time (an empty one is 0).
void EditStintBoxes(TStint& S, const std::string& Field, const TStintAsk& Ask, const TStintEditSession& Session,
                    const TStintLapCrossings& Crossings);
// The boxes of "Insert Stint" for the new stint S (a copy of the selected one).
void InsertStintBoxes(TStint& S, const TStintAsk& Ask, const TStintEditSession& Session,
                      const TStintLapCrossings& Crossings);

// After stint J was edited or inserted: a previous stint that reaches into
// it ends before it (at J's start, or at the pit-in crossing of its own end
// lap), a next stint that starts after J's end starts there (or at the
// pit-out crossing of its start lap); a next stint that overlaps J keeps its
// start time. The moved ends' times of day and durations follow.
void ApplyStintNeighbours(std::vector<TStint>& Stints, size_t J, const TStintEditSession& Session,
                          const TStintLapCrossings& Crossings);

// "Insert Stint": New becomes the stint after J, then the neighbour rules.
void InsertStintAfter(std::vector<TStint>& Stints, size_t J, const TStint& New, const TStintEditSession& Session,
                      const TStintLapCrossings& Crossings);

// "Delete Stint" of stint J: merged into the previous stint (which takes its
// end and the row's driver); the first of several takes the second's end
// instead; the only stint is removed.
void DeleteStintAt(std::vector<TStint>& Stints, size_t J, const std::string& RowDriver);

// The question of "Delete Stint".
std::string DeleteStintQuestion(const std::string& Car, int32_t StartLap, int32_t EndLap);
