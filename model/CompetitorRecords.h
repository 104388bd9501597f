#pragma once
// Competitor records: the car. Its drivers and stints are in
// model/DriverRecords.h, its laps in model/LapRecords.h.
//
// In memory these are plain C++ values: texts are UTF-8 std::string, lists are
// std::vector, times are int64_t/int32_t milliseconds, date-times are days
// since 1899-12-30. See model/RecordBasics.h for how members relate to the
// packed layout of the session snapshot (model/RecordLayouts.h).

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "model/DriverRecords.h"
#include "model/LapOrder.h"
#include "model/LapRecords.h"
#include "model/RecordBasics.h"
#include "model/LapScans.h"
#include "model/TelemetryRecords.h"

// One car of the session. Times are milliseconds. CarImage,
// CurrentLapTelemetry, LastLapTelemetry and every lap's Telemetry are owned
// by the car and released by FreeCompetitorObjects.
struct TCompetitorInfo {
  std::string Number;  // competitor key: the car number under which the feeds and every session table key the car; set
                       // at creation
  std::string CarNumber;  // car number as shown; set to the key at creation, replaced by the competitor records' second
                          // number field
  int32_t TransponderID = 0;            // transponder number; set at creation from the caller
  std::array<uint8_t, 4> Reserved20{};  // carried as raw bytes
  // +24: text slot that is always empty
  std::string FirstName;             // current driver's first name
  std::string LastName;              // current driver's last name
  std::string Country;               // driver's country as the feeds send it
  std::string LapStatus;             // status letter of the last crossing: "P" pit, "T" track
  std::string Make;                  // manufacturer
  std::string DriverName;            // current driver's display name
  std::vector<TTeamDriver> Drivers;  // the entry's drivers
  int32_t ClassIndex = 0;            // index into the class list; -1 at creation and when the car has no class
  int32_t Rank = 0;                  // overall position
  int32_t PreviousRank = 0;          // position before the last update
  int32_t Laps = 0;                  // completed laps; 0 at creation
  int32_t FastLap = 0;               // lap number of the best lap
  int32_t SecondBestLap = 0;         // lap number of the second best lap
  int32_t TrackPosition = 0;  // slot of the car in CombinedOrder (cars on track by position on the lap, then cars in
                              // the pit lane); set to 0 for every car before each rebuild
  int32_t GapOnTrack = 0;     // time to the car that crossed the same line just before
  int32_t MinimumGap = 0;     // smallest GapOnTrack of the lap in progress
  int32_t MinGapOnStraights =
      0;  // the car's smallest gap on the straights; the line-crossing ranking copies it into BestRollingLap
  int32_t TrackGapToTeamCar = 0;  // on-road gap to the team car, accumulated along CombinedOrder from the team car
                                  // (negative ahead of it, positive behind)
  std::array<uint8_t, 8> Reserved132{};  // carried as raw bytes
  int32_t ProjectedLaps = 0;   // laps the car can still complete in the remaining time (results-grid column "L2G";
                               // "MaxL" shows Laps plus this)
  int64_t ElapsedTime = 0;     // session elapsed time at the last crossing; -1 at creation
  int64_t LapTime = 0;         // last lap time
  int64_t FastTime = 0;        // best lap time
  int64_t SecondBestTime = 0;  // second best lap time
  int64_t TOD = 0;             // time of day of the last crossing
  int64_t LapsLed = 0;         // laps led
  int64_t StartPosition = 0;   // starting position
  int64_t PitStops = 0;        // pit stops
  int64_t LastPitLap = 0;      // lap of the last pit stop
  int32_t TCLValue =
      0;  // value shown by the results-grid column "TCL"; the column "LST" combines it with Laps and LastPitLap
  int32_t NonTowFastTime = 0;  // best lap time without a tow; 9999999 while none
  int32_t NonTowFastLap = 0;   // lap index of the best non-tow lap; -1 while none
  int32_t NonTowRank = 0;      // rank by best non-tow lap
  int32_t AverageLapTime = 0;  // average lap time
  int32_t RollingAverage = 0;  // average of the last three green-flag track laps
  int32_t AverageLapOverride =
      0;  // custom team average lap time for laps to go, entered by the user (the setup dialog and the main menu store
          // TimeFactor times the entered milliseconds); the finish projection uses it for the team car
  std::string GapToLeader;  // gap to the leader as text; a " L" ending means laps
  std::string GapToAhead;   // gap to the car ahead as text
  std::string Status;  // running state: "Active", "IN PIT", "In Pit", "Retired", "Finished", "Grid", "Stationed"; "IN
                       // PIT" at creation
  std::string GapToReference;            // gap to the reference car as text ("-.---" when there is none)
  int32_t GapToLeaderLaps = 0;           // laps behind the leader
  int32_t GapToAheadLaps = 0;            // laps behind the car ahead
  int64_t GapToLeaderTime = 0;           // time behind the leader
  int64_t GapToAheadTime = 0;            // time behind the car ahead
  std::string LiveGapToLeader;           // gap to the leader in the on-track standings, as text
  std::string LiveGapToAhead;            // gap to the car ahead in the on-track standings, as text
  std::string PriorCar;                  // number of the car that crossed the line just before this one
  std::string TowStatus;                 // tow text of the car; the line-crossing ranking copies it into BestRollingLap
  double LastSpeed = 0;                  // speed of the last lap
  double BestSpeed = 0;                  // speed of the best lap
  double Pace = 0;                       // pace value shown by the results-grid column "Pace" and the scoreboards
  int32_t ClassRank = 0;                 // position in class
  int32_t ClassGapToLeaderLaps = 0;      // laps behind the class leader
  int32_t ClassGapToAheadLaps = 0;       // laps behind the class car ahead
  int32_t ClassGapToLeaderTime = 0;      // time behind the class leader
  int32_t ClassGapToAheadTime = 0;       // time behind the class car ahead
  int32_t FrozenClassGapLaps = 0;        // copy of ClassGapToLeaderLaps taken when the running order freezes the field
  bool FrozenLapsDown = false;           // set when FrozenClassGapLaps is not zero
  bool PassAround = false;               // pass-around flag set by the running order
  std::string TrackStatus;               // flag at the last lap
  int32_t Points = 0;                    // championship points
  std::array<uint8_t, 4> Reserved394{};  // carried as raw bytes
  int32_t EntrantPoints = 0;             // entrant points (results-grid column "EntrantPTS")
  int32_t ChassisPoints = 0;             // chassis points (column "ChassisPTS")
  int32_t EnginePoints = 0;              // engine points (column "EnginePTS")
  bool Hidden = false;  // when set, the pit windows grid and the track map pass the car over; cleared for every car of
                        // a replay copy
  std::array<uint8_t, 8> Reserved411{};  // carried as raw bytes
  // +419: text slot that is always empty
  std::string HomeTown;   // home town
  std::string Chassis;    // chassis
  std::string Aero;       // aero package (column "Aero")
  std::string Engine;     // engine
  std::string Tires;      // tyre make (column "TireSupplier")
  std::string Nation;     // nation as stored in the competitors table
  std::string Sponsor;    // sponsor
  std::string TeamName;   // team name
  std::string ClassName;  // class name
  // +499: text slot that is always empty
  std::array<uint8_t, 1> Reserved507{};  // carried as raw bytes
  char16_t RankTrend = 0;  // a vertical bar at every race record, "+" when it improved the position (Laps above 0 and
                           // the new position below Rank); the practice and qualifying records also write "-"
  char16_t BestLapTrend = 0;      // "+" when the latest lap (beyond lap 1) is the car's best lap, else "-"; the result
                                  // record writes "+" when it changed the best-lap number, else a vertical bar
  char16_t LapTimeTrend = 0;      // "+" when the new lap time is below the previous one, else "-"
  char16_t GapToLeaderTrend = 0;  // "+" when the gap to the leader shrank (old gap above the new), "-" otherwise and
                                  // when the old gap text is in laps, a vertical bar when the car is laps down
  char16_t GapToAheadTrend = 0;   // a vertical bar first; "+" when the gap to the car ahead shrank, "-" when it grew, a
                                  // vertical bar when unchanged or laps down
  int64_t OverallBestTime = 0;    // smaller of FastTime and PrevBestTime
  int64_t QualifyingTime = 0;     // qualifying time taken from the supplier feed's starting grid
  int64_t PrevBestTime = 0;       // best time of earlier sessions
  int64_t BestTimeTieBreak = 0;  // tie-break of the best-lap order between equal OverallBestTime values: used when 1 or
                                 // more, the smaller first
  int32_t QualifyingPosition = 0;         // qualifying position
  int32_t OverallRank = 0;                // overall rank
  int32_t OverallBestLap = 0;             // lap number of the overall best time
  int32_t QRollingFirstLap = 0;           // first lap of the best run of the qualifying rolling average
  int32_t RaceRecordLaps = 0;             // Laps as it stood before the last race record; nothing reads it
  std::string ClassGapToLeader;           // gap to the class leader as text
  std::string ClassGapToAhead;            // gap to the class car ahead as text
  double OverallBestSpeed = 0;            // speed of the overall best lap
  std::array<uint8_t, 20> Reserved594{};  // carried as raw bytes
  std::vector<std::string> DriverIDs;     // driver identifiers of the entry (column "DriverID", joined with "/")
  std::array<uint8_t, 32> Reserved622{};  // carried as raw bytes
  double TrackOrderKey = 0;  // read by the pit-lane merge test of the track order; nothing sets it, so it stays 0
  std::array<uint8_t, 20> Reserved662{};  // carried as raw bytes
  int32_t GreenFlagStops = 0;             // green-flag pit stops
  int32_t PushToPass = 0;                 // push-to-pass value from the result record
  int32_t MarkerRank = 0;     // position remembered for the position-change marker of the column "MKR"; -1 at creation
  TLapTimesArray LapTimes;    // all laps, index = lap number
  TLapTimeOrder LapsByTime;   // the laps in lap-time order, as places into LapTimes
  std::vector<TSectionTimes> PitStopList;  // one entry per pit stop: the time spent in the section named
                                           // PitSectionName; PitStops is its length
  TLapTimes BestLap;                       // copy of the best lap
  TLapTimes BestLapDelta;           // section and lap differences between BestLap and the reference car's best lap
  TLapTimes BestSectors;            // optimal lap: the best time of every section; its lap time is their sum
  TLapTimes BestSectorsDelta;       // differences between BestSectors and the reference car's BestSectors
  TLapTimes BestSectorsClassDelta;  // differences between BestSectors and the class (or session) best sections
  TLapTimes BestRollingLap;         // best lap measured between two passes of the same line
  TLapTimes BestRollingLapDelta;    // differences between BestRollingLap and the reference car's
  TLapTimes ProjectionLap;  // the car's average green section times: per section the mean of the last LapsToAverage
                            // green track times; its Lap and each section's Lap are Laps + 1; the passing records keep
                            // its section list as long as the track's
  TLapTimes SpareLap1;      // lap record that nothing fills (all zero, empty lists)
  TLapTimes SpareLap2;      // lap record that nothing fills
  TLapTimes BestNonTowLap;  // copy of the best lap without a tow
  bool Selected = false;    // selected for graphs ("CarColors.ini" key "Selected")
  double FuelEconomyGreen = 0;            // fuel economy under green ("FuelEconomy.ini" "Green", default 3.25)
  double FuelEconomyYellow = 0;           // fuel economy under yellow (default 7)
  double FuelCapacity = 0;                // tank capacity (default: the setting fuel capacity)
  std::vector<int32_t> PitWindowLaps;     // latest lap of each remaining fuel stop, last stop last
  TLapScanMemo LapScans;          // what the section averages remember of the older laps (not stored; a
                                          // copy starts empty)
  int32_t LineChartCursor = 0;            // read position of the line chart in the car's crossings; 0 at creation
  int32_t CurrentLap = 0;                 // lap in progress; 0 at creation
  std::array<uint8_t, 1> Reserved4257{};  // carried as raw bytes
  uint32_t CarColor = 0;                  // car colour
  uint32_t PenColor = 0;                  // outline colour
  TObjectRef CarImage;                    // car-number picture, owned; nil at creation
  int32_t GraphColor = 0;                 // graph colour; -1 = automatic
  int32_t GraphShape = 0;                 // graph point shape; -1 = automatic
  int32_t GraphSize = 0;                  // graph point size; -1 = automatic
  int32_t GraphWidth = 0;                 // graph line width; -1 = automatic
  int32_t StintMark =
      0;  // elapsed time at which the current stint began; -1 at creation; the passing record sets it when it is below
          // 0, the stint change when it is below 0 or the time is above 0; the columns "STINT" and "TSP" read it
  std::array<uint8_t, 8> Reserved4294{};  // carried as raw bytes
  std::vector<TStint> Stints;             // driver stints
  int64_t LastRecordElapsed =
      0;  // elapsed time of the car's last control-line passing (race and passing records; the crossing record on a new
          // control-line crossing); TimeToLine = LastLineTime minus this
  int64_t LastLineTime = 0;  // time of the last timing-line crossing (tie-break of the orders)
  int64_t TimeToLine = 0;    // time to line
  int32_t PPlusBase =
      0;  // row number of the car's crossing in the line-crossing query; the columns "P+" and "PIC+" compare it
  int32_t LastLapRank = 0;       // rank by last lap time
  int32_t LastLapClassRank = 0;  // class rank by last lap time
  int32_t PPlusMark = 0;         // marker value of the columns "P+" and "PIC+"
  int32_t LeaderDelta = 0;       // time to the last line minus the reference car's time to that line in its best lap
  int32_t SectionDelta = 0;      // sum of the lap's section-time differences against the car's reference lap
  int32_t LiveDelta = 0;         // time to the last line minus the same time in the car's reference lap
  int32_t ProjectedLapTime = 0;  // projected time of the lap in progress
  int32_t ClassOrderMark = 0;  // the car's rank at the chosen line on the chosen lap (line-crossing ranking); the class
                               // order sorts by it outside races, 0 last
  int32_t QTotalPlusBase = 0;  // projected qualifying total; column "QTotal+"
  int32_t LivePosition = 0;    // position in the on-track running order
  int32_t PlacesGained = 0;    // slot of the car in ClassOrder (its live running position), written by the class order
                               // build in every session; read by the column "LP+" and the telemetry table's "P+"
  int32_t LiveClassPosition = 0;  // position in class in the on-track running order
  int32_t RollingLapTime = 0;     // time since the car crossed the same line one lap earlier
  // +4390: text slot that is always empty
  int32_t QRollingLaps = 0;               // laps of the car's qualifying rolling average
  TLapTimesArray QRollingLapList;         // laps of the best run of consecutive green track laps
  int32_t QRollingTotal = 0;              // total time of that run
  std::string QRollingText;               // state text of the qualifying rolling average
  int32_t QAttempt = 0;                   // qualifying attempt (column "QAttempt")
  bool Highlighted = false;               // flag tested by the main grid's cell colouring
  int32_t QDay = 0;                       // qualifying day (column "QDay"; also read by the line-crossing ranking)
  int32_t QualifyingDriverID = 0;         // driver id of the qualifying driver
  std::string TireType;                   // tyre type
  int32_t PushToPassCount = 0;            // push-to-pass count
  bool PushToPassActive = false;          // flag shown with the column "P2P"
  int32_t Passes = 0;                     // passes (column "Passes")
  std::array<uint8_t, 4> Reserved4452{};  // carried as raw bytes
  int32_t BestPosition = 0;               // best position reached
  int32_t WorstPosition = 0;              // worst position reached
  std::string PitInCommitFlag;  // session flag followed by the pit-lane state character when the car last crossed the
                                // pit-in commit line
  int32_t CrossingRecordValue = 0;        // elapsed time of the car's last pit-in commit crossing
  TTelemetryData Live;                    // latest telemetry and position state
  std::array<uint8_t, 2> Reserved5066{};  // carried as raw bytes
  TTelemetryData SpareTelemetry;          // telemetry record that nothing fills
  TTelemetryListRef CurrentLapTelemetry;  // telemetry samples of the lap in progress, owned
  TTelemetryListRef LastLapTelemetry;     // telemetry samples of the last lap, owned
  TLapTimes SpareLap3;                    // lap record that nothing fills
  TLapTimes ReferenceLap;   // lap record whose LapTime the column "LTR" takes from the leading car when it is above 0
  TLapTimes TelemetryLapA;  // lap record used only for its Telemetry object, released with the competitor
  TLapTimes TelemetryLapB;  // lap record used only for its Telemetry object, released with the competitor
  std::array<uint8_t, 24> Reserved6946{};  // carried as raw bytes
  // +6970: text slot that is always empty
  std::array<uint8_t, 4> Reserved6978{};  // carried as raw bytes
  int32_t LiveDriverID = 0;  // index in Drivers of the current driver (found or added by AddDriver), -1 when none; the
                             // supplier feed's live events also write it; column "DriverID"
  std::array<uint8_t, 4> Reserved6986{};  // carried as raw bytes
  TDateTime CurrentLapStartTime = 0;      // start time of the lap in progress (supplier feed)
};

// A competitor list; a car's index in the live list is its identity.
using ArrayOfCompetitors = std::vector<TCompetitorInfo>;
