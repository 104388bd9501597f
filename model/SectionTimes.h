#pragma once
// Section times: turning a car's timing-line crossings into the times of the
// track sections that start or end at the crossed line, its pit stops, its
// stints at the control and pit lines, the SectionLog rows, the section
// averages (the car's projection lap, the session's default and yellow laps)
// and the personal section bests.

#include <cstdint>
#include <string>

#include "model/RecordsFwd.h"
#include "model/LapRecords.h"

// The SectionLog rows that could not be written since the last row that
// was (a dropped or damaged table): the first failing row's car and the
// error. The feed pump tells the user once per such run (Told); a row that
// is written again ends the run. Read and changed under FeedBufferLock.
struct TSectionLogFailures {
  int64_t Rows = 0;
  std::string Number;
  std::string Error;
  bool Told = false;
};
TSectionLogFailures& SectionLogFailures();

// Processes one crossing X of car C (a car of the live list, changed in place).
void ProcessSectionTime(TCompetitorInfo& C, const TCrossingInfo& X);

// Refreshes the car's projection lap and the session's default and yellow laps
// for section s from C's laps.
void UpdateAverageSectionTimes(TCompetitorInfo& C, int32_t s);

// all = true rebuilds every section time of every lap from the lap's stored
// crossings; all = false processes the car's last crossing again.
void RebuildCompetitorSectionTimes(TCompetitorInfo& C, bool all);

// True when a crossing of `crossedLine` counts as a crossing of `line`: the
// same name, or the same after the first "P" of the crossed name becomes "T"
// (a pit-lane line stands for the track line beside it).
bool CrossingMatchesLine(const std::string& crossedLine, const std::string& line);

// Time from one time of day to a later one, a day added when the end lies
// before the start (a section that spans midnight).
int64_t TimeOfDaySpan(int64_t startTod, int64_t endTod);

// Removes every pit stop of every car whose section time is 0 (a pit lane
// entry without its exit), keeping the order of the others, and sets each
// car's PitStops to the list's new length, so that the next stop the feed
// brings is added after the list instead of bringing the empty ones back.
// Call with FeedBufferLock held.
void DeleteEmptyPitStops(ArrayOfCompetitors& Cars);
