#pragma once
// The session record and its name/value pairs.
//
// In memory these are plain C++ values: texts are UTF-8 std::string, lists are
// std::vector, times are int64_t/int32_t milliseconds, date-times are days
// since 1899-12-30. See model/RecordBasics.h for how members relate to the
// packed layout of the session snapshot (model/RecordLayouts.h).

#include <array>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "model/LapRecords.h"
#include "model/RecordBasics.h"

// The value half of a name/value pair of the session record. The record
// streaming cannot write it: a session record is streamed with its Values
// list empty.
using TVariant = std::variant<std::monostate, bool, int64_t, double, std::string>;

// One name/value pair of the session record.
struct TValuePair {
  std::string Name;  // name
  TVariant Value;    // value (a 24-byte variant; the record streaming cannot write it)
};

// The session.
struct TSessionInfo {
  std::string RunDescription;  // description of the last run record, quotes removed; a session loaded from the database
                               // takes it from the SessionInfo column "Venue"
  int32_t LapsToGo = 0;        // laps to go; 99999 when SessionLaps is 0; 0 at reset
  std::string SessionCode;     // session code; key of every session table row; cleared at reset
  std::string TimeToGo;        // time to go as text; "0" at reset
  std::string TimeOfDay;       // time of day as text; "0:00:00" at reset
  std::string RaceTime;        // race time as text; "0:00:00" at reset
  std::string TrackStatus;     // current flag letter (G, Y, R, K, U ...); "U" at reset
  std::string SessionState;    // session state letter; "U" at reset
  // +60: text slot that is always empty
  std::string EventName;  // event name
  // +76: text slot that is always empty
  std::string TrackName;  // track name
  std::string Series;     // series name; "Series" when empty at reset
  std::string RunName;    // run name ("Race", "Qualifying", "Practice" ...); "Unknown" when empty at reset
  std::string RunType;    // run type letter: "R" race, "Q" qualifying, "P" practice, "W" warm-up, "T" test, "U" unknown
  std::string StatusText;   // status text; "Waiting to Begin" at reset
  int32_t RunSequence = 0;  // number of the run within its kind, taken from the number that follows the run kind in the
                            // run description (1 when there is none); 0 at reset
  int32_t LeaderLap = 0;    // leader's current lap; 0 at reset
  int32_t SessionLaps = 0;  // scheduled laps; 0 at reset
  int32_t NumYellows = 0;   // number of yellow periods; 0 at reset
  int32_t SpareCount = 0;   // set to 0 at reset; nothing else uses it
  int32_t LeaderCount = 0;  // number of cars with at least one lap led, recounted at every lead change; 1 at reset
  int32_t LeadChanges = 0;  // number of lead changes; 0 at reset
  int32_t UtcOffset = 0;    // offset of the feed's day times
  int32_t RunNr = 0;        // run number
  double ElapsedSeconds = 0;      // race time in seconds; 0 at reset
  double TimeToGoSeconds = 0;     // time to go in seconds; 0 at reset
  double SessionDuration = 0;     // session length in seconds; 0 at reset
  double TrackLength = 0;         // track length in miles
  double AverageSpeed = 0;        // average speed of the session
  int32_t QRollingLaps = 0;       // laps of the qualifying rolling average
  int32_t StartDate = 0;          // start date in whole days; 0 at reset
  int32_t StartTime = 0;          // start time of day; 0 at reset
  TDateTime StartDateTime = 0;    // start date and time; 0 at reset
  TDateTime CurrentDateTime = 0;  // start date-time plus elapsed time; 0 at reset
  int32_t TODAdjust = 0;          // offset added to start time plus elapsed time when a time of day is shown
  bool LapUnderYellow =
      false;               // the leader's current lap runs under yellow (race record; cleared by a green flag record)
  double GreenTime = 0;    // accumulated green time, seconds; 0 at reset
  double YellowTime = 0;   // accumulated yellow time, seconds; 0 at reset
  double RedTime = 0;      // accumulated red time, seconds; 0 at reset
  int32_t GreenLaps = 0;   // green laps
  int32_t YellowLaps = 0;  // yellow laps
  std::array<uint8_t, 4> Reserved265{};  // carried as raw bytes
  double FlagStart = 0;                  // elapsed seconds at which the current flag period began; 0 at reset
  int32_t PitLaps = 0;                   // pit laps
  std::array<uint8_t, 4> Reserved281{};  // carried as raw bytes
  std::string Leader;                    // number of the leading car
  char16_t PitLaneOpen = 0;  // "O" when the announcements report the pits open, "C" when they report them closed
  int32_t EventID = 0;       // external event id
  std::array<uint8_t, 4> Reserved299{};  // carried as raw bytes
  int32_t SessionID = 0;                 // external session id
  std::array<uint8_t, 4> Reserved307{};  // carried as raw bytes
  int32_t TimeFactor = 0;                // time factor k (times count 1/(1000 k) s); set to 1 at reset when below 1
  int32_t Decimals = 0;                  // decimals shown in times
  int32_t PaceLaps = 0;                  // pace laps
  int64_t FeedTimeOfDay = 0;             // time of day from the feed
  int32_t TODOffsetHours = 0;            // hours added to shown times of day
  std::array<uint8_t, 4> Reserved335{};  // carried as raw bytes
  int32_t LeaderProjectedLaps =
      0;  // laps the leader is projected to complete (view selection); 0 at the checkered flag
  std::array<uint8_t, 4> Reserved343{};   // carried as raw bytes
  double AmbTemp = 0;                     // ambient temperature
  double TrackTemp = 0;                   // track temperature
  double Humidity = 0;                    // humidity
  double Pressure = 0;                    // air pressure
  double WindSpeed = 0;                   // wind speed
  std::string WindDirection;              // wind direction
  std::array<uint8_t, 32> Reserved395{};  // carried as raw bytes
  double DewPoint = 0;                    // dew point
  double HeatIndex = 0;                   // heat index
  TDateTime WeatherTime = 0;              // time of the last weather report
  int32_t NonTowBestCar = 0;       // competitor index of the best non-tow lap (slot 1 of NonTowOrder), -1 when none
  int32_t NonTowBestTime = 0;      // that car's NonTowFastTime, 0 when none
  bool Metric = false;             // show metric units
  double ProjectedFinish = 0;      // elapsed seconds at which the leader is projected to finish
  int32_t YellowStartElapsed = 0;  // elapsed time at which the current yellow began; 0 when a flag change is read
  TLapTimes SpareLapA;             // lap record that nothing fills
  TLapTimes SpareLapB;             // lap record that nothing fills
  bool CombineQ = false;           // copy of the main window's option mnuCombineQ
  int32_t TotalPasses = 0;         // total passes of the session, shown by the clock window's total-passes option
  std::vector<TValuePair>
      Values;  // name/value pairs shown by the clock window; emptied before the session record is streamed
  int32_t LineChartPosition =
      0;  // read position of the line chart in the crossing log; -1 after the line chart's reset
  std::array<uint8_t, 12> Reserved1125{};  // carried as raw bytes
  int32_t WarningThreshold = 0;            // warning threshold (setup)
  int32_t AlertThreshold = 0;              // alert threshold (setup)
  int32_t LastLeadLapCar =
      0;  // competitor index of the last car on the lead lap after every crossing refresh, -1 when none
  int32_t FirstCarChecker = 0;            // first car to take the checkered flag; -1 at reset
  std::array<uint8_t, 8> Reserved1153{};  // carried as raw bytes
  // Not part of the streamed layout:
  int32_t LapsToGoEstimate = 0;  // laps still to go as the clock window estimates them; 0 at the checkered flag
};
