#pragma once
// The live team-car export's cycle without widgets: the copy of the model
// it works from (taken under the model's read guard, used after it is
// released), the captions, the update interval, one update cycle, the live
// timer's tick and the two update buttons, all over ISpreadsheet.
//
//   TLiveTeam Team;
//   TLiveCopy Copy;
//   { TModelReadGuard G; Team = CopyLiveTeam(G.View()); Copy = CopyLiveModel(G.View(), From, Team.Laps); }
//   LiveTick(Target, State, Team, Copy, Options, Summary, View);

#include <cstdint>
#include <functional>
#include <string>

#include "windows/spreadsheet/core/LiveExport.h"

class TModelView;

// What the cycle reads of the team car and the leader.
struct TLiveTeam {
  std::string Number;     // empty: no team car
  std::string CarNumber;  // as shown
  int32_t Laps = 0;
  int32_t LapEntries = 0;  // entries of its lap list
  int64_t RollingAverage = 0;
  bool HasLeader = false;  // the position order holds a leader in the live list
  int32_t LeaderLaps = 0;
  int64_t LeaderRollingAverage = 0;
  double TimeFactor = 1;
  int32_t Decimals = 3;
  std::string TimeOfDay;
};

// The team car and the leader, from the model (caller holds the read guard).
TLiveTeam CopyLiveTeam(const TModelView& View);
// The copy the fields need to write laps First to Last (and Gap Ahead's
// refill of First - 1): only those laps and the orders they read.
TLiveCopy CopyLiveModel(const TModelView& View, int32_t First, int32_t Last);

// The counters the window keeps.
struct TLiveState {
  int32_t LastLapUpdated = 0;
  int32_t LastLapP1Updated = 0;
  bool UpdateNewLaps = false;
  // Set by a cycle: something was written (the workbook wants storing), and
  // the workbook was loaded again and lacks laps written before: the last
  // written lap went back to the last one it holds, and the laps after it
  // are written by the next cycle.
  bool Wrote = false;
  bool Rewound = false;
  // The update buttons: the refusal their caption shows ("" when none).
  std::string Failure;
};

// One summary cell: its box on, its sheet entry (-1: the box names no
// sheet) and its cell edit's text.
struct TLiveSummaryCell {
  bool On = false;
  int32_t SheetEntry = -1;
  std::string Cell;
  std::string Sheet;  // the box's text, as TLiveFieldSetting::Sheet
};
struct TLiveSummary {
  TLiveSummaryCell TeamAverage, TeamLaps, P1Average, P1Laps;
  std::string UpdateInterval = "1";
  std::string P1UpdateInterval = "1";
  bool LiveUpdate = false;  // "Enabled"
};

// What the cycle shows.
struct TLiveView {
  std::function<void(const std::string&)> Caption;     // the window's caption
  std::function<void(const std::string&)> LiveCaption;  // the "Enabled" box's caption
  std::function<void(bool)> Red;                       // window colour red or back to normal
  std::function<double()> Clock;                       // seconds, for the durations shown
};

// The "Enabled" box's caption from the team car.
std::string LiveEnabledCaption(const TLiveTeam& Team);
// An interval edit's text: a whole number, anything else 1; 0 or below
// count as 1.
int32_t LiveInterval(const std::string& Text);
// Whether the team part of a tick runs a cycle now.
bool LiveCycleDue(int32_t Laps, int32_t Last, int32_t Interval);

// The last lap (up to Last) whose lap cell shows its number in the
// workbook, 0 when none does or the title cell is empty; Last when the lap
// field is not written (nothing to read it by).
int32_t LastLapHeld(TLiveTarget& Target, const TLiveOptions& Options, int32_t Last);
// After a load of the live workbook (the user's or the cycle's own): when
// it holds fewer laps than were written (opened again from a file stored
// before them), the last written lap goes back to the last one it holds
// and Rewound is set. True when it went back.
bool RewindToHeldLaps(TLiveTarget& Target, TLiveState& State, const TLiveOptions& Options);
// One update cycle: calculation to manual, the titles when nothing is
// written yet, every pending lap, calculation back to automatic. A
// workbook loaded again first is read for the laps it still holds.
void LiveUpdate(TLiveTarget& Target, TLiveState& State, const TLiveTeam& Team, const TLiveCopy& Copy,
                const TLiveOptions& Options, const TLiveView& View);
// The team part of the live timer's tick: the live workbook loaded again
// when it is gone or empty, then the summary cells, the leader's cells and
// the cycle every interval laps. False when a summary write was refused
// (the rest of the tick waits for the next one; the caption gives the
// reason).
bool LiveTick(TLiveTarget& Target, TLiveState& State, const TLiveTeam& Team, const TLiveCopy& Copy,
              const TLiveOptions& Options, const TLiveSummary& Summary, const TLiveView& View);
// "Update All Laps" (All) or "Update New": the titles and every lap from 1
// or from the last written one the workbook holds (the copy holds every
// lap). False when calculation could not be switched to manual (the whole
// button ends there). A refused title or lap ends in a caption with the
// reason, never in "Update took".
bool LiveUpdateAllLaps(TLiveTarget& Target, TLiveState& State, const TLiveTeam& Team, const TLiveCopy& Copy,
                       const TLiveOptions& Options, bool All, const TLiveView& View);
