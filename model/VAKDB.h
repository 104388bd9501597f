#pragma once
// The session model: the one shared state of the program. The feed decoders,
// the session loaders, the replay and the status timer write it; every window
// reads it through the view (ViewCompetitors, ViewScoreboard, ViewSession).
//
// The model has no lock of its own: FeedBufferLock (model/Services.h) guards
// all of it. Including this header gives the records, the globals and the
// neighbour services.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "model/Records.h"
#include "model/Services.h"

// ---- Live model -------------------------------------------------------

extern ArrayOfCompetitors LiveCompetitors;  // a car's index in it is its identity
extern TCompetitorInfo TeamCarInfo;         // copy of the team car, refreshed by the status timer
extern int32_t TeamCarIndex;                // index of the team car in LiveCompetitors; -1 when none
extern TSessionInfo LiveSession;
extern TTrackData TrackData;

// The nine sorted orders, in this order. Slot 0 of each stays empty.
extern TArrayOfScoreboard PositionOrder;  // overall
extern TArrayOfScoreboard BestLapOrder;   // by best lap
extern TArrayOfScoreboard QRollingOrder;  // by qualifying rolling average
extern TArrayOfScoreboard NonTowOrder;    // by best non-tow lap
extern TArrayOfScoreboard ClassOrder;     // grouped by class in running order
extern TArrayOfScoreboard StatusOrder;    // by last-lap ranks
extern TArrayOfScoreboard TrackOrder;     // cars on track by position on the lap
extern TArrayOfScoreboard PitOrder;       // cars in the pit lane
extern TArrayOfScoreboard CombinedOrder;  // track order followed by pit order

extern ArrayOfLeaders ClassList;     // the race classes, in order of first sight
extern ArrayOfLeaders ClassLeaders;  // per class index, the class leader

// Per lap, the cars in running order at the end of that lap.
extern std::vector<std::vector<TLapInfo>> PerLapOrder;

extern TLapTimes SessionBestSectors;  // best time of every section over the session
extern TLapTimes DefaultLap;          // the session's green average lap per section
extern TLapTimes YellowLap;           // the session's yellow-flag section times
// Per section the time to cover it at 250 mph: the floor of a valid section best.
extern std::vector<TSectionTimes> MinimumSectionTimes;

extern std::vector<TLapDetails> CrossingsByLap;      // per lap, the crossings by line
extern std::vector<TLineCrossings> CrossingsByLine;  // per line, in elapsed-time order
extern TLapTimesArray LeaderLapList;                 // per lap, the leader's lap record when it completed it

extern int32_t ProjectionLapTime;   // lap time of the leader's finish projection
extern std::string TeamCarNumbers;  // the user's team car numbers; the first is the team car
extern uint8_t ShowMinutes;         // the "m:ss.nnn" option: gap texts use FormatSeconds

extern ArrayOfFlagInfo FlagPeriods;
extern TReplayState ReplayState;
extern ArrayOfTelemLog TelemetryLogs;
extern ArrayOfHeatMap HeatMap;

// The view that windows read. ViewCompetitors and ViewScoreboard point at the
// live lists or at the replay copy's; ViewSession is a copy of the chosen
// session record. They start on the live model.
extern ArrayOfCompetitors* ViewCompetitors;
extern TArrayOfScoreboard* ViewScoreboard;
extern TSessionInfo ViewSession;

// Notes from the decoders and the model to the main window ("INVALID..."
// notes, posting errors, announcements after "->"); the dispatch clears it.
extern std::string FeedMessage;

extern int32_t MaxLapsLed;                     // the largest LapsLed of any car
extern std::vector<int32_t> PointsByPosition;  // points per finishing position (index = position)
extern int32_t LapLedBonus;                    // points for a car that led a lap
extern int32_t MostLedBonus;                   // points for the car with MaxLapsLed

// Two blocks of session counters, zeroed when the competitor list is cleared.
extern std::array<uint8_t, 32> SessionCountersA;
extern std::array<uint8_t, 32> SessionCountersB;

// ---- Refresh flags (0 or 1) -------------------------------------------
// Set by the writers of the model, cleared by their consumers once run.

extern uint8_t SplitsChanged;       // section times changed: split windows
extern uint8_t LapsChanged;         // laps changed: lap windows
extern uint8_t BestLapsChanged;     // best laps changed: best-lap windows
extern uint8_t ExcelExportPending;  // the team car completed a lap: spreadsheet link
extern uint8_t ClassesChanged;      // a class was added or renamed: class sub-menus

// ---- Settings block ---------------------------------------------------
// Program-wide settings with their built-in values. The shell replaces them
// from the main settings file (with that file's own defaults where a key is
// missing) and layout templates may replace them again. Times are in
// milliseconds, colours are 0x00BBGGRR.

extern std::string TrackInfoOverride;  // 8-bit text; replaces the feed's track record when set
extern int32_t PitStopRange;
extern int32_t MinimumPitStopTime;  // shortest pit-lane time that counts as a stop
extern int32_t MinimumRequiredTime;
extern int32_t PitBoxToPitOutTime;
extern uint8_t HideInactive;
extern double FuelCapacity;  // default tank capacity of a new car
extern uint32_t Shaded;
extern uint32_t Title;
extern uint32_t LappedCar;
extern uint32_t DeltaR1;
extern uint32_t DeltaR2;
extern uint32_t DeltaR3;
extern uint32_t DeltaR;
extern uint32_t DeltaG;
extern uint32_t SessionBest;
extern uint32_t PersonalBest;
extern uint32_t MapCarColor;
extern uint32_t Warn;
extern uint32_t Alert;
extern uint32_t AlternateTireColor;
extern uint32_t PassAroundColor;
extern uint32_t DefaultCarColor;  // colour of a car without its own colour entry
extern int32_t GrowFont;
extern uint8_t BoldFont;
extern int32_t MaxLapTime;  // longest lap that counts in an average
extern int32_t MaxTrackTime;
extern int32_t TimeDecimals;  // decimals of shown times
extern int32_t MaxStintTime;
extern int32_t TowThreshold;  // a gap on track not above it is a tow
extern uint8_t TowFilter;     // towed times do not count as bests
extern int32_t RowsToShade;
extern uint8_t SectionRankByPercent;
extern uint8_t ExcludeOtherClasses;
extern std::string StraightLines;  // lines whose gaps count as gaps on the straights
extern int32_t TemplateValue;
extern int32_t MapCarValue;
extern int32_t LapFactor;
extern int32_t FastLapMargin;
extern int32_t PitLaneState;  // -1 unknown; set by the pits open/closed announcements
extern int32_t QTargetValue;
extern int32_t LapsToAverage;  // laps of a car's rolling average
extern int32_t YellowLapsToAverage;
extern std::string PitSectionName;  // the section whose times are pit stops
extern std::string PitInLine;
extern std::string PitOutLine;
extern int32_t PitInLineIndex;
extern int32_t PitOutLineIndex;
extern int32_t PitSectionIndex;
extern std::string PitInCommitLine;
extern std::string BlendLine;
extern uint8_t IgnoreInLapSectionTimes;
extern uint8_t UseSectionTime;
extern double BlueFlagThreshold;

// ---- Operations -------------------------------------------------------

// Resets LiveSession for a new session: run name and type, clock texts, flag
// and state, counters and flag-period totals; clears MaxLapsLed and ClassList.
// Call with FeedBufferLock held.
void ResetSessionInfo();

// Releases every competitor's owned objects (picture, telemetry lists), then
// empties LiveCompetitors, cuts PositionOrder and BestLapOrder to slot 0,
// empties ClassList and zeroes the session counters. A picture whose release
// fails is still dropped. Call with FeedBufferLock held.
void FreeCompetitorObjects();
