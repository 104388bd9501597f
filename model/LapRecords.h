#pragma once
// Lap records: section times, timing-line crossings, laps and the per-lap
// and per-line crossing lists.
//
// In memory these are plain C++ values: texts are UTF-8 std::string, lists are
// std::vector, times are int64_t/int32_t milliseconds, date-times are days
// since 1899-12-30. See model/RecordBasics.h for how members relate to the
// packed layout of the session snapshot (model/RecordLayouts.h).

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "common/SharedText.h"
#include "model/BlockList.h"
#include "model/RecordBasics.h"

// One section time of a car. (Members are ordered so that the entry has no
// padding beyond its end: a lap holds one per section, a 24-hour race
// about a million.)
struct TSectionTimes {
  int32_t Lap = 0;          // lap of the section time
  int32_t SectionTime = 0;  // section time
  int32_t SectionRank = 0;  // rank of this section time across the field (kept beside the time: the field's section
                            // ranking reads both for every car on each crossing)
  int32_t ElapsedTime = 0;  // elapsed time at the section end
  TSharedText Section;      // section name
  int64_t TOD = 0;          // time of day at the section end
  int32_t StartElapsed = 0;  // time at the section start: time of day (low 32 bits) for live crossings, elapsed time
                             // when rebuilt from stored crossings
  int32_t EndElapsed = 0;    // time at the section end, in the same unit as StartElapsed; SectionTime = end minus start
                             // (plus 86,400,000 across midnight)
  TDateTime StartDateTime = 0;  // start of the section
  TDateTime EndDateTime = 0;    // end of the section
  int32_t GapOnTrack = 0;       // gap on track at the section end
  int32_t PassedCount = 0;      // times the car was passed in the section
  TSharedText PriorCar;         // car ahead at the section end
  TSharedText Status;           // car status at the section end
  TSharedText TrackStatus;      // flag
  TDateTime LoopTime = 0;       // time stamp set by the supplier feed's loop, pit-in and pit-out events
  int32_t Passes = 0;           // passes the car made in the section
  int32_t PushToPassCount = 0;  // push-to-pass count at the section line (from the crossing)
  int32_t PushToPassUsed = 0;  // push-to-pass used in the section: count at the start line minus count at the end line
  std::array<uint8_t, 1> Reserved92{};    // carried as raw bytes
  std::array<uint8_t, 20> Reserved101{};  // carried as raw bytes
};

// One timing-line crossing. (Ordered like a section entry, without padding.)
struct TCrossingInfo {
  TSharedText Car;          // car number
  int64_t ElapsedTime = 0;  // elapsed time of the crossing
  int64_t TOD = 0;  // time of the crossing: milliseconds of the day plus whole days since StartDate in a lap's list,
                    // milliseconds of the day in a line's list
  TSharedText TrackStatus;     // flag
  TSharedText CrossingStatus;  // first character of the line name in a lap's list ("T" track, "P" pit, "S"...); "P" or
                               // "T" from the line's Pit flag in a line's list
  // +40: text slot that is always empty
  int32_t Lap = 0;                       // lap number
  int32_t PushToPassCount = 0;           // push-to-pass count at the crossing
  TSharedText PriorCar;                  // car that crossed just before
  int64_t GapOnTrack = 0;                // gap to that car
  TSharedText TimeLine;                  // line name
  TDateTime CrossingDateTime = 0;        // date-time of the crossing
  int32_t SectionRank = 0;               // rank carried to the section time
  std::array<uint8_t, 5> Reserved68{};   // carried as raw bytes
  std::array<uint8_t, 16> Reserved85{};  // carried as raw bytes
  std::array<uint8_t, 8> Reserved105{};  // carried as raw bytes
};

// One lap of a car. The same record serves as a car's best lap, its optimal
// lap of best sections (Sections then holds one best entry per section and
// LapTime their sum) and its differences to a reference car (signed times).
struct TLapTimes {
  int32_t Rank = 0;                       // overall position at the end of the lap
  int32_t ClassRank = 0;                  // class position at the end of the lap
  int32_t Lap = 0;                        // lap number
  int64_t LapTime = 0;                    // lap time
  int64_t ElapsedTime = 0;                // elapsed time at the end of the lap
  int64_t TOD = 0;                        // time of day at the end of the lap
  std::string GapToLeader;                // gap to the leader as text at the end of the lap
  std::string GapToAhead;                 // gap to the car ahead as text at the end of the lap
  int32_t Passes = 0;                     // passes the car made on the lap
  int32_t PassedCount = 0;                // times the car was passed on the lap
  std::string LapStatus;                  // "T" track, "P" pit, "INVALIDATED", "TOWLAP"
  std::string TrackStatus;                // flag of the lap
  std::string Driver;                     // driver of the lap
  int32_t GapOnTrack = 0;                 // gap on track at the end of the lap
  int32_t MinimumGap = 0;                 // smallest gap on track during the lap
  int32_t MinGapOnStraights = 0;          // smallest gap on the straights (tow test)
  std::string PriorCar;                   // car ahead at the line
  std::string TowStatus;                  // tow text of the lap (columns "Tow FL" and "Tow LL")
  int32_t LeaderLap = 0;                  // leader's lap when this lap ended
  int32_t ClassLeaderLap = 0;             // class leader's lap when this lap ended
  std::array<uint8_t, 20> Reserved120{};  // carried as raw bytes
  double FuelUsed = 0;                    // fuel used on the lap
  double FuelTotal = 0;                   // fuel value of the columns "LMPG", "TotalFuel" and "LFuelUsed"
  std::string StopInfo;  // text read by the stint update, the pit windows' stop list and the column "FTwoA"
  std::array<uint8_t, 4> Reserved164{};   // carried as raw bytes
  int32_t PushToPassRemaining = 0;        // push-to-pass remaining at the end of the lap
  int32_t FTwoOTValue = 0;                // value of the columns "FTwOT" and "FTwoOT"
  std::array<uint8_t, 6> Reserved176{};   // carried as raw bytes
  double TrackTemp = 0;                   // track temperature
  double AmbTemp = 0;                     // ambient temperature
  double Humidity = 0;                    // humidity
  double Pressure = 0;                    // air pressure
  double WindSpeed = 0;                   // wind speed
  std::string WindDirection;              // wind direction
  std::array<uint8_t, 8> Reserved230{};   // carried as raw bytes
  double WindChill = 0;                   // wind chill
  double RainToday = 0;                   // rain today
  double RainYesterday = 0;               // rain yesterday
  std::array<uint8_t, 24> Reserved262{};  // carried as raw bytes
  std::vector<TSectionTimes> Sections;    // section times of the lap, by section index
  std::vector<TCrossingInfo> Crossings;   // line crossings of the lap
  TTelemetryListRef Telemetry;            // telemetry samples of the lap, owned
  TDateTime TimeStamp = 0;                // when the lap was recorded
};

// A car's laps, indexed by lap number (entry 0 is lap 0, the start). The
// laps are held in blocks made when one of their laps is first written, so a
// car first seen at a late lap holds only the laps it has data for; the laps
// before read as empty entries (see model/BlockList.h).
using TLapTimesArray = TBlockList<TLapTimes, 16>;

// The crossings of one timing line.
struct TLineCrossings {
  std::string TimeLine;                  // line name
  std::string LastCar;                   // number of the car with the latest crossing of the line
  int64_t LastElapsed = 0;               // elapsed time of that latest crossing
  std::array<uint8_t, 8> Reserved24{};   // carried as raw bytes
  std::vector<TCrossingInfo> Crossings;  // crossings of the line
};

// The crossings of one lap, by line.
struct TLapDetails {
  std::array<uint8_t, 8> Reserved0{};  // carried as raw bytes
  std::vector<TLineCrossings> Lines;   // crossings of the lap, by line
};

// One car in the per-lap running order.
struct TLapInfo {
  std::string Number;       // car number
  std::string TrackStatus;  // flag of the lap
  std::string LapStatus;    // lap status of the lap (per-lap order build) or the car's running status (race record);
                            // nothing reads it
  int32_t ElapsedTime = 0;  // elapsed time at the end of the lap
  int64_t LapTime = 0;      // 0 in unused slots; nothing reads it
  TDateTime TimeStamp = 0;  // when the lap was recorded
};
