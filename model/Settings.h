#pragma once
// Program-wide settings of timing, pit stops and the track's special lines,
// with their built-in values. The shell replaces them from the main settings
// file (with that file's own defaults where a key is missing) and layout
// templates may replace them again. Times are in milliseconds. Colours and
// fonts are in model/ColorSettings.h.

#include <cstdint>
#include <string>

// The user's replacement of the feed's track definition record (8-bit
// text, "" when none): while set, the decoder applies it in place of every
// "$T" record of the feed, and the pit lane is not centred on the control line.
extern std::string CustomTrackRecord;
// The session code filter (8-bit text, upper case; empty: none), shown in
// the main window's caption; set by the setup dialog, never saved.
extern std::string SessionFilter;
extern int32_t PitStopTime;   // time a pit stop costs: the post-pit projection's default loss
extern int32_t PitStopRange;  // width of the post-pit band
extern double FuelFlowRate;   // refuelling rate, fuel units per second; 0 or less: refuelling takes no time
extern int32_t MinimumPitStopTime;  // shortest pit-lane time that counts as a stop
extern int32_t MinimumRequiredTime;
extern int32_t PitBoxToPitOutTime;
extern uint8_t HideInactive;
extern double FuelCapacity;  // default tank capacity of a new car
extern int32_t MaxLapTime;   // longest lap that counts in an average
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
extern uint8_t ShowMinutes;  // the "m:ss.nnn" option: gap texts use FormatSeconds
