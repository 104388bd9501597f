#pragma once
// The records of the session model: cars, laps, section times, crossings,
// stints, telemetry, the session, the track, classes, flag periods, orders
// and the replay copy.
//
// In memory these are plain C++ values: texts are UTF-8 std::string, lists are
// std::vector, times are int64_t/int32_t milliseconds, date-times are days
// since 1899-12-30. The packed byte layout that the session snapshot uses is
// described separately, field by field, in model/RecordLayouts.h. A record's
// members are declared in the order of that layout; "ReservedNNN" members
// are spans at byte NNN of the layout that nothing in the program reads or
// sets but that a snapshot carries through unchanged. Text slots of the
// layout that nothing sets have no member at all (they stream as empty).
//
// Every member starts zero or empty: a new record equals the zero-filled
// record the rest of the program expects, and whoever creates a record
// (FindCompetitor, FindRaceClass, FindTimeLine...) sets its starting values.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

using TDateTime = double;  // days since 1899-12-30, the time of day as the fraction

// An object a record owns through a handle: a car-number picture or a list of
// telemetry samples. The model only holds, copies and releases the handle;
// the layer that makes the object (a window, a feed reader) derives from this
// class. Release() is called when the model drops the object; a failure there
// is ignored by the model.
class TOwnedObject {
 public:
  virtual ~TOwnedObject() = default;
  virtual void Release() {}
};
using TObjectRef = std::shared_ptr<TOwnedObject>;

struct TTelemetryData;
class TTelemetrySampleList;
using TTelemetryListRef = std::shared_ptr<TTelemetrySampleList>;

// The value half of a name/value pair of the session record. The record
// streaming cannot write it: a session record is streamed with its Values
// list empty.
using TVariant = std::variant<std::monostate, bool, int64_t, double, std::string>;

// One driver of an entry.
struct TTeamDriver {
  int32_t DriverID = 0;      // driver id (supplier feed)
  int32_t DriverNumber = 0;  // driver number within the entry
  std::string FirstName;     // first name
  // +16: text slot that is always empty
  std::string LastName;     // last name
  std::string ShortName;    // short name
  std::string DisplayName;  // display name; the key by which AddDriver finds the driver
  std::string Hometown;     // home town
  std::string Nationality;  // nationality
  std::string Grade;        // grade or licence
  int32_t FastTime = 0;     // the driver's best lap time in this entry; 0 until the first lap
  int32_t FastLap = 0;      // lap number (Laps + 1 at that moment) of that best lap
  int32_t Laps = 0;  // number of laps on which the driver set a new FastTime (the passing record counts only those)
  std::array<uint8_t, 8> Reserved84{};  // carried as raw bytes
};

// One driver stint of a car; a row of the Stints table.
struct TStint {
  std::string SessionCode;    // session code
  std::string Number;         // car number
  int32_t TransponderID = 0;  // transponder
  std::string DriverName;     // driver
  int32_t StartLap = 0;       // first lap
  int32_t EndLap = 0;         // last lap
  TDateTime StartTOD = 0;     // start time of day
  TDateTime EndTOD = 0;       // end time of day
  int32_t StartTime = 0;      // elapsed time at start
  int32_t EndTime = 0;        // elapsed time at end
  int32_t Duration = 0;       // EndTime minus StartTime
  std::string Status;         // "RUNNING" while the stint runs, "COMPLETED" once it has an end
  int32_t StartRank = 0;      // position at start
  int32_t EndRank = 0;        // position at end
  int32_t GreenLaps = 0;      // green laps of the stint
  int32_t YellowLaps = 0;     // yellow laps of the stint
  int32_t FastLap = 0;        // lap number of the stint's fastest lap
  double AverageLapTime = 0;  // average lap time
  double GreenLapTime = 0;    // average green lap time
  double YellowLapTime = 0;   // average yellow lap time
  double FastLapTime = 0;     // fastest lap time of the stint
                              // +124: text slot that is always empty
  // Not part of the stored record:
  std::string Tires;  // tyre type of the stint (the car's tyre type when the stint was written)
};

// The latest telemetry channels and position state of a car; also one sample
// of a telemetry log.
struct TTelemetryData {
  bool HasPosition = false;  // set when a position sample arrives; cleared by the telemetry table's reset
  TDateTime LastCrossingDateTime =
      0;  // date-time of the latest passing or crossing (session start date-time plus elapsed time); the elapsed-time
          // update and the overall order compare it with the session's StartDateTime
  int32_t SampleCount = 0;  // samples received
  double FirstSampleTime =
      0;  // time of the first sample (the telemetry table shows SampleCount over the time since it as "Freq.")
  double LastLineTime = 0;              // time of day of the last line crossing, in seconds
  double Distance = 0;                  // lap distance at the last line crossing, metres
  std::array<uint8_t, 8> Reserved37{};  // carried as raw bytes
  double Speed = 0;                     // speed channel
  double RPM = 0;                       // engine speed channel
  double Gear = 0;                      // gear channel
  double Brake = 0;                     // brake channel
  double Throttle = 0;                  // throttle channel
  double Steering = 0;                  // steering channel
  double SpareChannel = 0;              // channel cleared by the telemetry table's reset and not shown
  double TirePressureFL = 0;            // front-left tyre value (telemetry table "FL")
  double TireTempFL = 0;                // front-left tyre temperature ("FLT")
  double TirePressureFR = 0;            // front-right tyre value ("FR")
  double TireTempFR = 0;                // front-right tyre temperature ("FRT")
  double TirePressureRL = 0;            // rear-left tyre value ("RL")
  double TireTempRL = 0;                // rear-left tyre temperature ("RLT")
  double TirePressureRR = 0;            // rear-right tyre value ("RR")
  double TireTempRR = 0;                // rear-right tyre temperature ("RRT")
  // +165: text slot that is always empty
  // +173: text slot that is always empty
  // +181: text slot that is always empty
  // +189: text slot that is always empty
  double FuelUsed = 0;                    // fuel used
  double PushToPassTime = 0;              // push-to-pass time left
  std::array<uint8_t, 8> Reserved213{};   // carried as raw bytes
  double StageValue1 = 0;                 // value read by the scoreboard stage colouring
  double StageValue2 = 0;                 // value read by the scoreboard stage colouring
  std::array<uint8_t, 8> Reserved237{};   // carried as raw bytes
  double StageValue3 = 0;                 // value read by the scoreboard stage colouring
  std::array<uint8_t, 24> Reserved253{};  // carried as raw bytes
  double MaxSpeed = 0;                    // highest speed ("MaxSpeed")
  std::string TireCompound;               // tyre text ("Tire")
  double PushToPassValue = 0;             // push-to-pass channel ("P2P")
  bool PushToPassOn = false;              // push-to-pass active
  int32_t PositionStatus = 0;             // status number of the latest position sample (supplier position feed)
  std::array<uint8_t, 8> Reserved306{};   // carried as raw bytes
  double EstimatedDistance = 0;           // estimated distance along the lap, metres
  double EstimateTime = 0;                // time of the estimate
  std::array<uint8_t, 24> Reserved330{};  // carried as raw bytes
  int32_t CurrentSection = 0;             // section the car is in
  int32_t LastTimeLine = 0;               // index of the last timing line crossed
  int32_t LastTrackLineIndex =
      0;  // index of the track line that corresponds to the last line crossed (its name with the first "P" made "T")
  std::string LastLineName;               // name of the last timing line crossed
  std::string LastLineFlag;               // session flag when the last line was crossed
  int32_t LastLineElapsed = 0;            // elapsed time at the last line crossed
  double MaxRPM = 0;                      // highest engine speed ("MaxRPM")
  std::array<uint8_t, 8> Reserved394{};   // carried as raw bytes
  double MaxValue = 0;                    // maximum shown beside the altitude
  std::array<uint8_t, 40> Reserved410{};  // carried as raw bytes
  double SampleTOD = 0;                   // time of day of the applied position sample, milliseconds ("TOD")
  std::array<uint8_t, 20> Reserved458{};  // carried as raw bytes
  double MapPosition = 0;                 // value read by the linear map when it places the car
  std::array<uint8_t, 32> Reserved486{};  // carried as raw bytes
  std::string Source;                     // text naming the position source ("LoA", "X2", "Ostra")
  double Altitude = 0;                    // GPS altitude
  double Latitude = 0;                    // GPS latitude
  double Longitude = 0;                   // GPS longitude
  double NewAltitude = 0;                 // altitude of the latest position sample, not yet applied
  double NewLatitude = 0;   // latitude of the latest position sample (degrees; the feed's value divided by 1,000,000)
  double NewLongitude = 0;  // longitude of the latest position sample (degrees; the feed's value divided by 1,000,000)
  TDateTime PositionTime = 0;     // arrival time of the applied position sample
  TDateTime NewPositionTime = 0;  // arrival time of the latest position sample
};

// A telemetry sample list owned by a car or a lap (the samples of one lap).
class TTelemetrySampleList : public TOwnedObject {
 public:
  std::vector<TTelemetryData> Samples;
  int64_t Count() const { return static_cast<int64_t>(Samples.size()); }
  void Clear() { Samples.clear(); }
};

// One car's telemetry log (a record, not a list).
struct ArrayOfTelemetryData {
  std::string Number;                   // car number of the log
  std::array<uint8_t, 4> Reserved8{};   // carried as raw bytes
  std::vector<TTelemetryData> Samples;  // the samples
};

// All cars' telemetry logs, one per car.
using ArrayOfTelemLog = std::vector<ArrayOfTelemetryData>;

// One section time of a car.
struct TSectionTimes {
  int32_t Lap = 0;           // lap of the section time
  std::string Section;       // section name
  int32_t SectionTime = 0;   // section time
  int32_t ElapsedTime = 0;   // elapsed time at the section end
  int64_t TOD = 0;           // time of day at the section end
  int32_t StartElapsed = 0;  // time at the section start: time of day (low 32 bits) for live crossings, elapsed time
                             // when rebuilt from stored crossings
  int32_t EndElapsed = 0;    // time at the section end, in the same unit as StartElapsed; SectionTime = end minus start
                             // (plus 86,400,000 across midnight)
  TDateTime StartDateTime = 0;          // start of the section
  TDateTime EndDateTime = 0;            // end of the section
  int32_t GapOnTrack = 0;               // gap on track at the section end
  std::string PriorCar;                 // car ahead at the section end
  std::string Status;                   // car status at the section end
  std::string TrackStatus;              // flag
  int32_t SectionRank = 0;              // rank of this section time across the field
  int32_t PassedCount = 0;              // times the car was passed in the section
  int32_t Passes = 0;                   // passes the car made in the section
  std::array<uint8_t, 1> Reserved92{};  // carried as raw bytes
  int32_t PushToPassCount = 0;          // push-to-pass count at the section line (from the crossing)
  int32_t PushToPassUsed = 0;  // push-to-pass used in the section: count at the start line minus count at the end line
  std::array<uint8_t, 20> Reserved101{};  // carried as raw bytes
  TDateTime LoopTime = 0;                 // time stamp set by the supplier feed's loop, pit-in and pit-out events
};

// One timing-line crossing.
struct TCrossingInfo {
  std::string Car;          // car number
  int64_t ElapsedTime = 0;  // elapsed time of the crossing
  int64_t TOD = 0;  // time of the crossing: milliseconds of the day plus whole days since StartDate in a lap's list,
                    // milliseconds of the day in a line's list
  std::string TrackStatus;     // flag
  std::string CrossingStatus;  // first character of the line name in a lap's list ("T" track, "P" pit, "S"...); "P" or
                               // "T" from the line's Pit flag in a line's list
  // +40: text slot that is always empty
  int32_t Lap = 0;                       // lap number
  std::string PriorCar;                  // car that crossed just before
  int64_t GapOnTrack = 0;                // gap to that car
  std::array<uint8_t, 5> Reserved68{};   // carried as raw bytes
  int32_t PushToPassCount = 0;           // push-to-pass count at the crossing
  std::string TimeLine;                  // line name
  std::array<uint8_t, 16> Reserved85{};  // carried as raw bytes
  int32_t SectionRank = 0;               // rank carried to the section time
  std::array<uint8_t, 8> Reserved105{};  // carried as raw bytes
  TDateTime CrossingDateTime = 0;        // date-time of the crossing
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

// A car's laps, indexed by lap number (entry 0 is lap 0, the start).
using TLapTimesArray = std::vector<TLapTimes>;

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
  TLapTimesArray LapsByTime;  // copy of the laps sorted by lap time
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
  int32_t TimeFactor = 0;                // time factor k (times count 1/(1000 k) s); set to 1 at reset when 0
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

// One track section.
struct TSectionData {
  std::string Name;          // section name
  std::string Alias;         // alias
  double Length = 0;         // length in miles
  double StartDistance = 0;  // lap distance of the start line
  double EndDistance = 0;    // lap distance of the end line
  std::string StartLine;     // timing line where it starts
  std::string EndLine;       // timing line where it ends
  int32_t SectionValue = 0;  // set to 0 when a section is read from the stored section table; written by the track
                             // definition record and the setup's line assignment
  int32_t LabelX = 0;        // map label X (-1 = automatic)
  int32_t LabelY = 0;        // map label Y
  bool Active = false;       // section in use
  std::string SectionType;   // type letters (S, T, L, I, P, SP, LT, C ...)
  std::string StatusCode;    // "U" for the pit sections that the track definition record builds
  // +85: text slot that is always empty
  int32_t StartLineIndex = 0;  // index of the start line, written by the section build and the setup's line assignment
  int32_t EndLineIndex = 0;    // index of the end line, written by the setup's line assignment
  double SectionDistance = 0;  // distance written by the setup's line assignment
};

// One timing line.
struct TTimeLine {
  std::string Name;                 // line name
  std::string TrackLine;            // equivalent track line of a pit line
  double LapDistance = 0;           // distance from the control line in metres; -1 when added by name only
  bool Pit = false;                 // line in the pit lane
  bool NewCrossing = false;         // set when a car crossed, cleared by the displays
  int32_t LastCrossingElapsed = 0;  // elapsed time of the last crossing
  int64_t LastCrossingTOD = 0;      // time of day of the last crossing
  std::string LastCar;              // number of the last car that crossed
  int32_t CrossingCount = 0;        // set to 0 at every crossing of the line
  double MapX = 0;                  // value read by the track map when it draws the line
  double MapY = 0;                  // value read by the track map when it draws the line
  int32_t TempLocationX = 0;        // temperature label X on the map
  int32_t TempLocationY = 0;        // temperature label Y on the map
  int32_t AKSLoopIndex = 0;         // supplier timing loop index
  std::string AKSLoopName;          // alias: the supplier's loop name; "FL" for the line "T1"
  TDateTime LastPassingValue = 0;   // computer clock at the latest crossing of the line
};

// The track.
struct TTrackData {
  std::array<uint8_t, 10> Reserved0{};  // carried as raw bytes
  // +10: text slot that is always empty
  std::string SessionCode;  // session code the track belongs to
  std::string TrackName;    // track name
  std::string Venue;        // venue; "O" or "I" marks an oval
  double Length = 0;        // track length in miles
  double MapLapLength =
      0;  // lap length along the track map: the largest timing-line distance, kept by the map's control-line placement
  int32_t Sections = 0;             // number of sections
  int32_t LSections = 0;            // number of lap-line sections
  int32_t SPSections = 0;           // number of speed traps
  int32_t SSections = 0;            // number of standard sections
  int32_t CustomSections = 0;       // number of custom sections
  std::string ControlLine;          // control (start/finish) line name
  int32_t ControlLineIndex = 0;     // index of the control line in TimeLines
  std::string PitControlLine;       // pit control line name
  int32_t PitControlLineIndex = 0;  // index of the pit control line
  std::string StartLine;            // start line name
  int32_t StartLineIndex = 0;       // index of the start line; the running order reads it to find the start of the race
  int32_t MinLapTime =
      0;  // shortest valid lap time: the track length at 250 miles per hour, Round(Length / 250 × 3600000 × TimeFactor)
  std::string OutLap;                    // out-lap section name ("OL")
  std::string InLap;                     // in-lap section name ("IL")
  std::string AccelLane;                 // acceleration-lane section name ("ACC")
  int32_t OutLapIndex = 0;               // index of the out-lap section
  int32_t InLapIndex = 0;                // index of the in-lap section
  int32_t AccelLaneIndex = 0;            // index of the acceleration-lane section
  bool CustomDefined = false;            // track defined by the user's track file
  std::array<uint8_t, 1> Reserved155{};  // carried as raw bytes
  bool PitLinesInOrder = false;  // set by the section build from the lap distances of the two configured pit lines
  bool TrackChanged = false;     // set when the sections were rebuilt
  bool OvalTrack = false;        // oval rules
  std::string TrackDefinition;   // track definition text
  std::string SpareDefinition;   // text cleared with TrackDefinition when the sections are loaded; nothing sets it
  std::vector<TSectionData> SectionList;        // all sections
  std::vector<TSectionData> SpeedTraps;         // speed-trap sections
  std::vector<TSectionData> PitSections;        // pit sections
  std::vector<TSectionData> StandardSections;   // standard sections
  std::vector<TSectionData> CustomSectionList;  // custom sections
  std::vector<TTimeLine> TimeLines;             // timing lines
  // Not part of the streamed layout:
  bool SectionsSaved = false;  // the current sections are stored in the session database
};

// One entry of a sorted order.
struct TScoreboard {
  int32_t CompetitorIndex = 0;  // index into the competitor list
  int32_t Value = 0;            // sort value kept with the entry
};

// A sorted order: slot 0 stays empty, the car in position p stands in slot p.
using TArrayOfScoreboard = std::vector<TScoreboard>;

// One race class.
struct TClassLeader {
  std::string Name;           // class name as first seen
  int32_t LeaderIndex = 0;    // competitor index of the class leader
  int32_t ClassBestTime = 0;  // best FastTime of the class (the class ranks keep the smallest above 0); 0 when added or
                              // when a class record changes its name
  int32_t SortOrder = 0;      // display order of the class; 0 when added
  uint32_t Color = 0;         // class colour
  uint32_t FontColor = 0;     // text colour
  uint32_t LightFontColor = 0;        // light-theme text colour
  uint32_t LightColor = 0;            // light-theme colour
  TLapTimes BestSectors;              // best time of every section within the class
  TLapTimes SpareLap;                 // lap record that nothing fills
  TLapTimes SectionTemplate;          // lap record whose section and crossing lists the section build sizes
  int32_t LeaderLaps = 0;             // laps of the class leader; 0 when added
  int32_t LSPThreshold = 0;           // laps-since-pit threshold
  int32_t MinDriveTime = 0;           // minimum drive time ("ClassColors.ini"; -1 for a class added by a class record)
  int32_t MaxDriveTime = 0;           // maximum drive time ("ClassColors.ini"; -1 for a class added by a class record)
  TArrayOfScoreboard ClassStandings;  // running order of the class
  TArrayOfScoreboard LiveStandings;   // order of the class kept by the supplier feed's standings
};

using ArrayOfLeaders = std::vector<TClassLeader>;

// One flag period; a row of the FlagTimes table.
struct TFlagInfo {
  std::array<uint8_t, 4> Reserved0{};   // carried as raw bytes
  std::string TrackStatus;              // flag
  TDateTime TOD = 0;                    // time of day the period began
  int32_t ElapsedTime = 0;              // elapsed time the period began
  std::string Leader;                   // leader's number
  int32_t LeaderLap = 0;                // leader's lap
  int32_t GreenTime = 0;                // green time so far
  int32_t GreenLaps = 0;                // green laps so far
  int32_t YellowTime = 0;               // yellow time so far
  int32_t YellowLaps = 0;               // yellow laps so far
  int32_t RedTime = 0;                  // red time so far
  int32_t NumYellows = 0;               // yellow periods so far
  int32_t LeadChanges = 0;              // lead changes so far
  double AverageSpeed = 0;              // average speed
  std::array<uint8_t, 8> Reserved72{};  // carried as raw bytes
  std::string Comment;                  // comment
};

using ArrayOfFlagInfo = std::vector<TFlagInfo>;

// One row of the 14-row delta colour scale.
struct THeatMap {
  double Threshold = 0;                 // upper delta in seconds
  uint32_t Color = 0;                   // colour of deltas up to the threshold
  std::array<uint8_t, 4> Reserved12{};  // carried as raw bytes
};

using ArrayOfHeatMap = std::vector<THeatMap>;

// The frozen copy of the model that windows show while a replay is
// positioned; the nine orders stand in the order of the live orders.
struct TReplayState {
  bool Active = false;               // a replay is positioned: windows show this copy
  TSessionInfo Session;              // session at the replay time
  ArrayOfCompetitors Competitors;    // competitors at the replay time
  TCompetitorInfo TeamCar;           // team car at the replay time
  TArrayOfScoreboard PositionOrder;  // overall order
  TArrayOfScoreboard BestLapOrder;   // best-lap order
  TArrayOfScoreboard QRollingOrder;  // qualifying rolling-average order
  TArrayOfScoreboard NonTowOrder;    // non-tow order
  TArrayOfScoreboard ClassOrder;     // class order
  TArrayOfScoreboard StatusOrder;    // status order
  TArrayOfScoreboard TrackOrder;     // track order
  TArrayOfScoreboard PitOrder;       // pit-lane order
  TArrayOfScoreboard CombinedOrder;  // combined order
  ArrayOfLeaders ClassList;          // copy of the class list
  ArrayOfLeaders ClassLeaders;       // second class list of the copy
  TLapTimes LapRecordA;              // lap record carried with the copy
  TLapTimes LapRecordB;              // lap record carried with the copy
  TLapTimes LapRecordC;              // lap record carried with the copy
};
